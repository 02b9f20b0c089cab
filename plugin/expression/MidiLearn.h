#pragma once

#include "../../engine/MpeLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

namespace velmora
{

/** MIDI learn: which controller (CC 0 … 127) moves which parameter.

    The window arms a parameter; the next controller moved on the audio thread binds it (or is
    refused, with a reason the window shows). A bound controller answers on any channel (in MPE
    mode: on a zone's master channel only) and moves its parameter on the audio thread as host
    automation does, with soft takeover: it takes hold only once it reaches the parameter's
    present value, so the sound never jumps. The message thread then tells the host and the
    window, as one gesture per move. */
class MidiLearn
{
public:
    static constexpr int numControllers = 128;

    explicit MidiLearn (std::vector<juce::RangedAudioParameter*> parametersToMove);

    /** Why a controller cannot be learned, or an empty text when it can. */
    static juce::String refusalOf (int controller, bool mpe);

    // Message thread ---------------------------------------------------------
    void arm (int parameterIndex) noexcept;
    void disarm() noexcept                        { armed.store (-1); }
    int armedParameter() const noexcept          { return armed.load(); }
    /** The last controller refused while armed (−1: none since the last call). */
    int takeRefusal() noexcept                   { return refused.exchange (-1); }

    /** Binds `controller` to a parameter (−1 unbinds the controller); a parameter has one controller. */
    void bind (int controller, int parameterIndex) noexcept;
    void forget (int parameterIndex) noexcept;
    void forgetAll() noexcept;
    int controllerOf (int parameterIndex) const noexcept;
    int parameterOf (int controller) const noexcept;
    /** Every binding as (controller, parameter index), by controller. */
    std::vector<std::pair<int, int>> bindings() const;
    /** A change of bindings happened since the last call (learned on the audio thread, or set here). */
    bool takeMapChanged() noexcept               { return mapChanged.exchange (false); }

    /** "controller:parameterId" pairs separated by spaces, by controller. */
    juce::String toText() const;
    /** Replaces the map with what a text holds; pairs that do not read, name no parameter or a
        controller that cannot be learned are left out. */
    void fromText (const juce::String& text);

    /** Tells the host and the window of the moves since the last call, in gestures that close
        after `ticksToCloseGesture` calls without a move. */
    void publishMoves (int ticksToCloseGesture = 15);
    /** Closes any open gesture (before the state is replaced, or on the way out). */
    void closeGestures();

    // Audio thread -----------------------------------------------------------
    /** Binds an armed parameter or moves bound ones from the block's controller messages. */
    void read (const juce::MidiBuffer& host, int numSamples, const MpeLayout& mpe) noexcept;

private:
    bool answers (int channel, const MpeLayout& mpe) const noexcept;
    void move (int controller, int parameterIndex, float target) noexcept;
    int indexOfId (const juce::String& id) const noexcept;

    const std::vector<juce::RangedAudioParameter*> parameters;
    std::array<std::atomic<int>, numControllers> parameterOfController;
    std::atomic<int> armed { -1 }, refused { -1 };
    std::atomic<bool> mapChanged { false };

    // Soft takeover (audio thread): where each controller was last, whether it has caught its
    // parameter, and the value it last wrote (a move from elsewhere releases the hold).
    std::array<float, numControllers> lastPosition {}, lastWritten {};
    std::array<bool, numControllers> caught {};

    std::unique_ptr<std::atomic<bool>[]> moved;   // per parameter: moved by a controller since last published
    std::vector<int> gestureTicksLeft;            // per parameter (message thread); 0: no gesture open
};

} // namespace velmora
