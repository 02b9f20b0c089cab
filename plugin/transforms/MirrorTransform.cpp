/*
 * Adds mirror notes to the played stream, one block at a time. process first releases queued
 * events that fall due in this block, then copies each well-formed input event through and, for
 * note-ons and note-offs, updates the sorted held-note list and the per-channel map from source
 * key to its sounding mirror note. Mirror events go through addKeyEvent, which keeps each key's
 * events in order on a running stream clock (blockStartSample, advanced at the end of process),
 * and then through addMirrorEventWithDelay, which places or queues them. reset clears the map, the
 * queue and the key clocks together.
 */
#include "MirrorTransform.h"
#include "MidiSanity.h"

namespace velmora
{

MirrorTransform::MirrorTransform()
{
    mirrorHeldNotes.reserve (256);
    reserveQueue();
    reset();
}

void MirrorTransform::reset()
{
    mirrorHeldNotes.clear();
    pendingMirrorEvents.clear();   // keeps its capacity
    for (auto& channel : mirrorNoteMap)
        channel.fill (-1);
    for (auto& channel : lastDueSample)
        channel.fill (0);
    blockStartSample = 0;
}

void MirrorTransform::addMirrorEventWithDelay (juce::MidiBuffer& output, const juce::MidiMessage& message,
                                               int samplePosition, int delaySamples, int numSamples)
{
    // A delay below one sample leaves the event at its own position.
    const int t = delaySamples >= 1 ? samplePosition + delaySamples : samplePosition;
    if (t < numSamples)
        output.addEvent (message, t);
    else
        pendingMirrorEvents.push_back ({ t - numSamples, message });
}

void MirrorTransform::addKeyEvent (juce::MidiBuffer& output, const juce::MidiMessage& message, int ch, int n,
                                   int samplePosition, int delaySamples, int numSamples)
{
    auto& lastDue = lastDueSample[(size_t) ch][(size_t) n];
    // Times here are stream samples. If a note-on was due at 1200 and a shortened delay would put
    // its note-off at 1100, the note-off moves to 1200.
    const juce::int64 wanted = blockStartSample + samplePosition + (delaySamples >= 1 ? delaySamples : 0);
    const juce::int64 due = std::max (wanted, lastDue);
    lastDue = due;
    // Keys wait at most the longest delay plus one block, so the difference fits an int.
    addMirrorEventWithDelay (output, message, samplePosition, (int) (due - blockStartSample - samplePosition), numSamples);
}

int MirrorTransform::mirrorNoteFor (int n, const Settings& s) const noexcept
{
    const int R = 12 * s.range;
    // The list is kept sorted, so the root is the lowest held note.
    const int root = mirrorHeldNotes.empty() ? n : mirrorHeldNotes.front();

    switch (s.mode)
    {
        case rootMirror:
            // Example: root 60, n 64, range 0 gives 56.
            return 2 * root - n + R;

        case axisMirror:
        {
            if (s.axis < 1 || s.axis > 12)
                return 2 * root - n + R;

            // The nearest MIDI note of the axis pitch class; on a tie the lower one.
            const int pitchClass = s.axis - 1;
            // The double modulo keeps the remainder non-negative for any n. With axis 1 (C) and n
            // 64, below is 60 and above is 72; 60 is nearer, so the result is 2 × 60 − 64 = 56.
            const int below = n - (((n - pitchClass) % 12) + 12) % 12;
            const int above = below + 12;
            int a = (n - below <= above - n) ? below : above;
            // These two checks keep the axis note itself inside 0 … 127.
            if (a < 0) a = above;
            if (a > 127) a = below;
            return 2 * a - n + R;
        }

        case octaveFlip:
            return n + 12 + R;

        case power5th:
        default:
            return n + 7 + R;
    }
}

void MirrorTransform::process (const juce::MidiBuffer& input, juce::MidiBuffer& output, int numSamples,
                               double sampleRate, const Settings& s)
{
    output.clear();

    const float depth = juce::jlimit (0.0f, 1.0f, s.depth);
    const int delay = sampleRate > 0.0
                    ? (int) std::nearbyint (juce::jlimit (0.0, 250.0, (double) s.delayMs) * 0.001 * sampleRate)
                    : 0;

    // Events due in this block leave the queue, in order; the rest wait on.
    size_t kept = 0;
    for (size_t i = 0; i < pendingMirrorEvents.size(); ++i)
    {
        auto& e = pendingMirrorEvents[i];
        // With 18 samples left and a 512-sample block it is emitted at 18; one with 600 left waits
        // on with 88.
        if (e.samplesUntilDue - numSamples >= 0)
        {
            e.samplesUntilDue -= numSamples;
            if (kept != i)
                pendingMirrorEvents[kept] = std::move (e);
            ++kept;
        }
        else
        {
            output.addEvent (e.message, juce::jmax (0, e.samplesUntilDue));
        }
    }
    pendingMirrorEvents.erase (pendingMirrorEvents.begin() + (std::ptrdiff_t) kept, pendingMirrorEvents.end());

    for (const auto meta : input)
    {
        if (! isWellFormedMidi (meta))
            continue;
        const int t = meta.samplePosition;
        output.addEvent (meta.data, meta.numBytes, t);

        const auto m = meta.getMessage();
        if (! m.isNoteOnOrOff())
            continue;

        const int n = m.getNoteNumber();
        // Clamped so the channel always indexes the 16-entry map.
        const int ch = juce::jlimit (0, 15, m.getChannel() - 1);
        auto& mapped = mirrorNoteMap[(size_t) ch][(size_t) n];

        if (m.isNoteOff())
        {
            // The key leaves the held list even when it has no mirror note, so the root follows
            // what is held.
            mirrorHeldNotes.erase (std::remove (mirrorHeldNotes.begin(), mirrorHeldNotes.end(), n), mirrorHeldNotes.end());
            if (mapped >= 0)
            {
                addKeyEvent (output, juce::MidiMessage::noteOff (ch + 1, mapped, (juce::uint8) 0), ch, n, t, delay, numSamples);
                mapped = -1;
            }
            continue;
        }

        // Erasing first keeps a retriggered key in the list only once.
        mirrorHeldNotes.erase (std::remove (mirrorHeldNotes.begin(), mirrorHeldNotes.end(), n), mirrorHeldNotes.end());
        mirrorHeldNotes.push_back (n);
        std::sort (mirrorHeldNotes.begin(), mirrorHeldNotes.end());

        if (mapped >= 0)   // a retriggered key ends its earlier mirror note first
            addKeyEvent (output, juce::MidiMessage::noteOff (ch + 1, mapped, (juce::uint8) 0), ch, n, t, delay, numSamples);

        // Limiting here means a large range can pin the mirror note at 0 or 127.
        mapped = juce::jlimit (0, 127, mirrorNoteFor (n, s));

        if (depth > 0.001f)
        {
            // A note-on of velocity 0 would act as a note-off; the softest mirror note is 1.
            const int velocity = juce::jlimit (1, 127, (int) std::nearbyint ((double) m.getVelocity() / 127.0 * depth * 127.0));
            addKeyEvent (output, juce::MidiMessage::noteOn (ch + 1, mapped, (juce::uint8) velocity), ch, n, t, delay, numSamples);
        }
    }

    // Advances the stream clock; jmax keeps a negative block size from moving it back.
    blockStartSample += juce::jmax (0, numSamples);
}

} // namespace velmora
