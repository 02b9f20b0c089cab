#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <deque>
#include <functional>

namespace velmora
{

/** The window's undo and redo: a bounded list of steps, each the sound before and after one
    change the user made (a control's whole drag, a menu choice, a preset load, the artwork).
    A step is opened at the change's start and closed at its end; it is kept only when the
    sound differs. Host automation opens no step, so it is never recorded (nor undone).

    The processor owns one, on the message thread, so that it outlives a closed window; it is
    not saved with the project. Restoring a snapshot sets the parameters the way a preset load
    does, and nothing else reaches the audio thread. */
class SoundHistory
{
public:
    using Capture = std::function<juce::ValueTree()>;
    using Restore = std::function<void (const juce::ValueTree&)>;

    static constexpr size_t maxSteps = 100;

    SoundHistory (Capture, Restore);

    /** Opens a step (closing one left open first). */
    void begin();
    /** Closes the open step, keeping it when the sound changed; nothing when none is open. */
    void end();
    bool isOpen() const noexcept { return open; }

    /** Runs `change` as one step. */
    void perform (const std::function<void()>& change);

    bool canUndo() const noexcept { return ! undoSteps.empty(); }
    bool canRedo() const noexcept { return ! redoSteps.empty(); }
    size_t size() const noexcept { return undoSteps.size(); }

    /** Goes one step back or forward; false when there is none. */
    bool undo();
    bool redo();

    void clear();

    /** Told after every change of what can be undone or redone (for the window's buttons). */
    std::function<void()> onChange;

private:
    void changed() { if (onChange) onChange(); }

    struct Step
    {
        juce::ValueTree before, after;
    };

    Capture capture;
    Restore restore;
    std::deque<Step> undoSteps, redoSteps;
    juce::ValueTree openedWith;
    bool open = false;
};

} // namespace velmora
