#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace velmora
{

/** A mirror event that falls past the end of its block, waiting for a later one. */
struct PendingMirrorEvent
{
    int samplesUntilDue = 0;      // from the start of the next block
    juce::MidiMessage message;
};

/** Adds to every played note a derived "mirror" note — a fifth or an octave above, or the note
    reflected around the lowest held key or a chosen pitch class — shifted by whole octaves,
    softer by a depth and later by up to 250 ms. Played notes pass unchanged. Mirror note-offs
    are paired with their note-ons through a per-channel map; events past the block's end wait
    in a queue and are released sample-accurately in a later block. */
class MirrorTransform
{
public:
    enum Mode { power5th, rootMirror, axisMirror, octaveFlip };

    struct Settings
    {
        int mode = power5th;
        int axis = 0;             // 0 "Played Root", 1 … 12 the pitch classes C … B
        int range = 0;            // octaves
        float depth = 0.72f;
        float delayMs = 26.0f;
    };

    /** Room for the queue so that ordinary playing never allocates; a flood may still grow it
        (dropping a queued note-off would leave a stuck note). */
    static constexpr size_t reservedQueue = 4096;

    MirrorTransform();

    void reset();
    void reserveQueue() { pendingMirrorEvents.reserve (reservedQueue); }

    /** Rewrites one block: the working MIDI in, its replacement out (cleared first). */
    void process (const juce::MidiBuffer& input, juce::MidiBuffer& output, int numSamples,
                  double sampleRate, const Settings& settings);

    /** Places message at samplePosition + delaySamples in this block, or queues it. */
    void addMirrorEventWithDelay (juce::MidiBuffer& output, const juce::MidiMessage& message,
                                  int samplePosition, int delaySamples, int numSamples);

    /** The mirror note for source note n before limiting, given the held notes (which include n). */
    int mirrorNoteFor (int n, const Settings& settings) const noexcept;

    const std::vector<int>& getHeldNotes() const noexcept                { return mirrorHeldNotes; }
    const std::vector<PendingMirrorEvent>& getPending() const noexcept   { return pendingMirrorEvents; }
    int getMappedNote (int channel, int note) const noexcept             { return mirrorNoteMap[(size_t) channel][(size_t) note]; }

    /** Every mirror note this transform switched on and not yet off, as (channel 1 … 16, note),
        with their note-offs not yet released: what must be ended when its state is dropped. */
    template <typename Fn>
    void forEachSoundingMirrorNote (Fn&& fn) const
    {
        for (int ch = 0; ch < 16; ++ch)
            for (int n = 0; n < 128; ++n)
                if (mirrorNoteMap[(size_t) ch][(size_t) n] >= 0)
                    fn (ch + 1, mirrorNoteMap[(size_t) ch][(size_t) n]);
        for (const auto& e : pendingMirrorEvents)
            if (e.message.isNoteOff())
                fn (e.message.getChannel(), e.message.getNoteNumber());
    }

private:
    /** Schedules a mirror event of source key (ch, n) no earlier than the key's previous one, so
        a delay shortened while the key is held cannot put its note-off before its note-on. */
    void addKeyEvent (juce::MidiBuffer& output, const juce::MidiMessage& message, int ch, int n,
                      int samplePosition, int delaySamples, int numSamples);

    std::vector<int> mirrorHeldNotes;
    std::array<std::array<int, 128>, 16> mirrorNoteMap;
    std::array<std::array<juce::int64, 128>, 16> lastDueSample;   // stream sample of each key's latest mirror event
    juce::int64 blockStartSample = 0;                             // stream position of the current block
    std::vector<PendingMirrorEvent> pendingMirrorEvents;
};

} // namespace velmora
