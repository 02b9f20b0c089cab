#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace velmora
{

/** Which released keys the sustain pedal (CC 64) and sostenuto (CC 66) still hold. Sustain
    holds every key let go while it is down; sostenuto only the keys that were down when it was
    pressed. The stages that keep held keys themselves (the mono stack, the arpeggiator) ask it
    whether a release counts yet, and are told which keys go when a pedal is lifted. A key is a
    note, or in MPE mode a channel and note (see MonoNoteStack::keyOf). */
class PedalHold
{
public:
    static constexpr int numKeys = 16 * 128;

    void reset() noexcept
    {
        sustainDown = sostenutoDown = false;
        down.fill (false);
        kept.fill (false);
        caught.fill (false);
    }

    void keyDown (int note) noexcept
    {
        down[(size_t) note] = true;
        kept[(size_t) note] = false;
    }

    /** A key let go: true when a pedal keeps it held for now. */
    bool keyUp (int note) noexcept
    {
        down[(size_t) note] = false;
        kept[(size_t) note] = sustainDown || (sostenutoDown && caught[(size_t) note]);
        return kept[(size_t) note];
    }

    static bool isPedal (const juce::MidiMessage& m) noexcept
    {
        return m.isSustainPedalOn() || m.isSustainPedalOff() || m.isSostenutoPedalOn() || m.isSostenutoPedalOff();
    }

    /** Follows a pedal message; on a lift, calls letGo (note) for each key no pedal holds now. */
    template <typename LetGo>
    void pedal (const juce::MidiMessage& m, LetGo&& letGo)
    {
        const bool sostenuto = m.isSostenutoPedalOn() || m.isSostenutoPedalOff();
        const bool pressed = m.isSustainPedalOn() || m.isSostenutoPedalOn();
        bool& state = sostenuto ? sostenutoDown : sustainDown;
        if (sostenuto && pressed && ! state)
            caught = down;   // the keys down now
        const bool lifted = state && ! pressed;
        state = pressed;
        if (! lifted)
            return;

        for (int n = 0; n < numKeys; ++n)
        {
            const bool stillHeld = sostenuto ? sustainDown : (sostenutoDown && caught[(size_t) n]);
            if (kept[(size_t) n] && ! stillHeld)
            {
                kept[(size_t) n] = false;
                letGo (n);
            }
        }
        if (sostenuto)
            caught.fill (false);
    }

private:
    bool sustainDown = false, sostenutoDown = false;
    std::array<bool, numKeys> down {}, kept {}, caught {};
};

} // namespace velmora
