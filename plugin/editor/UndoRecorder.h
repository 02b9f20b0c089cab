#pragma once

#include "plugin/SoundHistory.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Turns what the user does with the window's controls into steps of the sound history: a
    slider's drag (and its wheel, key and typed changes, which JUCE reports as drags) is one
    step; a click or key on a menu or button opens a step that closes once its change has
    landed. Host automation moves controls without any of these, so it is never recorded.
    Components marked with `skipProperty` (SAVE and DEL, which change the store, not the sound)
    open no step. Also answers Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y wherever it is listening. */
class UndoRecorder : private juce::Slider::Listener,
                     private juce::ComboBox::Listener,
                     public juce::MouseListener,
                     public juce::KeyListener
{
public:
    static constexpr const char* skipProperty = "halcyraNoUndoStep";

    /** `restored` runs after an undo or redo, for the window to bring itself up to date. */
    UndoRecorder (velmora::SoundHistory&, std::function<void()> restored);
    ~UndoRecorder() override;

    /** Listens to every control inside `root` (call once the controls exist). */
    void watch (juce::Component& root);

    void undo();
    void redo();

    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    /** Closes the open step once the change under way has landed (menus and buttons act
        after their listeners are told, and popup menus later still). */
    void endSoon();

    velmora::SoundHistory& history;
    std::function<void()> restored;
    std::vector<juce::Component::SafePointer<juce::Component>> watched;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (UndoRecorder)
};
