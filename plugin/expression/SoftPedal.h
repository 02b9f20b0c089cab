#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace velmora
{

/** The soft pedal (CC 67): while it is down, notes that start are played a third softer. Notes
    already sounding are left as they are; the pedal message itself passes on. */
class SoftPedal
{
public:
    /** Copies `input` into `output` (cleared first), softening note-ons under the pedal. */
    void process (const juce::MidiBuffer& input, juce::MidiBuffer& output) noexcept
    {
        output.clear();
        for (const auto m : input)
        {
            if (m.numBytes >= 3 && (m.data[0] & 0xf0) == 0xb0 && m.data[1] == 67)
                down = m.data[2] >= 64;
            else if (m.numBytes >= 3 && (m.data[0] & 0xf0) == 0xb0 && m.data[1] == 121)
                down = false;   // "reset all controllers" lifts it

            if (down && m.numBytes >= 3 && (m.data[0] & 0xf0) == 0x90 && m.data[2] > 0)
            {
                const juce::uint8 softer[3] = { m.data[0], m.data[1], (juce::uint8) juce::jmax (1, juce::roundToInt (m.data[2] * 2.0f / 3.0f)) };
                output.addEvent (softer, 3, m.samplePosition);
            }
            else
                output.addEvent (m.data, m.numBytes, m.samplePosition);
        }
    }

    void reset() noexcept { down = false; }
    bool isDown() const noexcept { return down; }

private:
    bool down = false;
};

} // namespace velmora
