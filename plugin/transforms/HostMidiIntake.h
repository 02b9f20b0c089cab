#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace velmora
{

/** What one block takes from the host's MIDI: whole, well-formed channel messages within the
    block, in order, in bounded room so the working buffers never grow on the audio thread.

    A controller flood (a pitch wheel or an MPE controller sending at every sample) is merged
    rather than cut: past `maxMergeable` controller-like messages in a block, each controller,
    bend and pressure keeps only its last value of the block (at its own place), and a pedal
    keeps every press and lift besides. Notes, channel-mode messages ("all notes off", "reset
    all controllers"), program and bank changes and parameter-number messages are never merged;
    they have room for every key of every channel. System messages play no part and are left
    out. */
class HostMidiIntake
{
public:
    static constexpr int maxNoteOffs = 16 * 128;
    static constexpr int maxOrdered = 16 * 128;   // note-ons, pedal presses and lifts, mode, program, parameter numbers
    static constexpr int maxMergeable = 1024;     // controller-like messages kept as they come
    static constexpr int keysPerChannel = 128 + 1 + 1 + 128;   // controllers, bend, channel pressure, key pressure

    /** The most bytes `take` can write (each event as a MidiBuffer holds it). */
    static constexpr int maxOutputBytes = (maxNoteOffs + maxOrdered + 16 * keysPerChannel) * 9;

    /** Fills `out` (cleared first) from `host`. Allocates nothing once `out` holds `maxOutputBytes`. */
    void take (const juce::MidiBuffer& host, int numSamples, juce::MidiBuffer& out) noexcept;

    /** Whether the last block's controllers were merged (for tests and diagnostics). */
    bool mergedLastBlock() const noexcept { return merged; }

private:
    enum class Kind { skip, noteOff, ordered, mergeable };
    struct Sorted
    {
        Kind kind = Kind::skip;
        int key = -1;   // for mergeable messages: channel * keysPerChannel + what
    };
    static Sorted sort (const juce::MidiMessageMetadata& m, int numSamples) noexcept;
    static bool isPedal (int key) noexcept;

    std::array<int, 16 * keysPerChannel> lastOrdinal {};
    std::array<std::int8_t, 16 * keysPerChannel> pedalDown {};
    bool merged = false;
};

} // namespace velmora
