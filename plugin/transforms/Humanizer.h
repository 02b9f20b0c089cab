#pragma once

#include "../../engine/MpeLayout.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace velmora
{

/** Moves every note-on by a few random samples (up to 18 at full amount) and varies its
    velocity; each note-off follows its note-on by the same offset, and never comes before a
    note-on of its note that this block already placed. In MPE mode notes are keyed by channel
    and note, and a member channel's bend, pressure and controllers move with its note, never
    ahead of the note-on they lead up to. */
class Humanizer
{
public:
    Humanizer() : humanizeRandom (juce::Random::getSystemRandom().nextInt64()) {}

    void reset() noexcept { humanizeNoteOffsets.fill (0); channelOffset.fill (0); }

    /** Rewrites one block: the working MIDI in, its replacement out (cleared first). */
    void process (const juce::MidiBuffer& input, juce::MidiBuffer& output, int numSamples, float amount);

    int getOffset (int note, int channel = 1) const noexcept { return humanizeNoteOffsets[(size_t) keyOf (channel, note)]; }

    /** Keys notes by channel in MPE mode, members of `layout`'s zones carrying their expression. */
    void setMpeLayout (const MpeLayout& layout) noexcept { mpe = layout; }
    void setRandomSeed (juce::int64 seed) noexcept { humanizeRandom.setSeed (seed); }

private:
    int keyOf (int channel, int note) const noexcept { return mpe.enabled ? (channel - 1) * 128 + note : note; }

    MpeLayout mpe;
    std::array<int, 16 * 128> humanizeNoteOffsets {};
    std::array<int, 16 * 128> lastNoteOnAt {};
    std::array<int, 16> channelOffset {}, lastChannelEventAt {};
    juce::Random humanizeRandom;
};

} // namespace velmora
