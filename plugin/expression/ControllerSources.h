#pragma once

#include "../../engine/MpeLayout.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace velmora
{

/** The ordinary controllers a keyboard player owns, as modulation sources: the mod wheel (CC 1,
    with CC 33 as its fine part when sent), breath (CC 2), expression (CC 11), channel aftertouch
    and the highest polyphonic aftertouch of the notes held. Each reads 0 … 1 and starts at 0, so
    a controller nobody touched moves nothing. Read from the host's MIDI once per block, before
    any transform, on any channel; the value a block ends on holds until the next message. */
class ControllerSources
{
public:
    enum Source { none = 0, modWheel, breath, expression, channelPressure, polyPressure, numSources };

    /** The names the state tree stores ("modWheel" …) and the window shows ("Mod Wheel" …). */
    static const char* idOf (int source) noexcept;
    static const char* labelOf (int source) noexcept;
    /** The source a stored name gives; `none` for an empty or unknown name. */
    static int fromId (const juce::String& id) noexcept;

    void read (const juce::MidiBuffer& host, int numSamples) noexcept;
    /** In MPE mode channel aftertouch counts from a zone's master channel alone. */
    void setMpeLayout (const MpeLayout& layout) noexcept { mpe = layout; }
    void reset() noexcept;

    float value (int source) const noexcept
    {
        return juce::isPositiveAndBelow (source, (int) numSources) ? values[(size_t) source] : 0.0f;
    }

private:
    void setModWheel (int channel, int msb, int lsb) noexcept;
    void updatePolyPressure() noexcept;

    MpeLayout mpe;
    std::array<float, numSources> values {};
    std::array<std::int16_t, 16> modWheelMsb {};
    std::array<std::array<std::uint8_t, 128>, 16> keyPressure {};
    std::array<std::array<bool, 128>, 16> held {};
    int heldCount = 0;
};

} // namespace velmora
