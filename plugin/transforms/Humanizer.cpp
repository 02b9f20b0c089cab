#include "Humanizer.h"
#include "MidiSanity.h"
#include "PedalHold.h"

namespace velmora
{

void Humanizer::process (const juce::MidiBuffer& input, juce::MidiBuffer& output, int numSamples, float amount)
{
    output.clear();

    const float h = juce::jmin (1.0f, amount);
    const float spread = 0.16f * h;
    const int maxOffset = (int) std::nearbyint (18.0f * h);
    const int last = juce::jmax (1, numSamples) - 1;

    // Where each note's latest note-on landed in this block: a note-off never goes before it,
    // or a random offset could end a note before it starts and leave it sounding.
    lastNoteOnAt.fill (-1);
    lastChannelEventAt.fill (-1);

    for (const auto meta : input)
    {
        if (! isWellFormedMidi (meta))
            continue;
        const auto m = meta.getMessage();
        const int t = meta.samplePosition;

        const int ch = m.getChannel();
        const bool member = mpe.isMember (ch);
        if (m.isNoteOn())
        {
            const int n = m.getNoteNumber(), key = keyOf (ch, n);
            const int d = maxOffset > 0 ? humanizeRandom.nextInt (2 * maxOffset + 1) - maxOffset : 0;
            const float j = 2.0f * humanizeRandom.nextFloat() - 1.0f;
            const float v = (float) m.getVelocity() / 127.0f + j * spread;
            const int velocity = v < 0.01f ? 1 : juce::jlimit (0, 127, juce::roundToInt (juce::jmin (1.0f, v) * 127.0f));
            humanizeNoteOffsets[(size_t) key] = d;
            int at = juce::jlimit (0, last, t + d);
            if (member)
            {
                // Its first bend, pressure and slide came before it, and stay before it.
                at = juce::jmax (at, lastChannelEventAt[(size_t) ch - 1]);
                channelOffset[(size_t) ch - 1] = at - t;
                lastChannelEventAt[(size_t) ch - 1] = at;
            }
            lastNoteOnAt[(size_t) key] = juce::jmax (lastNoteOnAt[(size_t) key], at);
            output.addEvent (juce::MidiMessage::noteOn (m.getChannel(), n, (juce::uint8) velocity), at);
        }
        else if (m.isNoteOff())
        {
            const int n = m.getNoteNumber(), key = keyOf (ch, n);
            const int moved = t + humanizeNoteOffsets[(size_t) key];
            humanizeNoteOffsets[(size_t) key] = 0;
            const int at = juce::jmax (lastNoteOnAt[(size_t) key], juce::jlimit (0, last, moved));
            output.addEvent (juce::MidiMessage::noteOff (m.getChannel(), n, (juce::uint8) 0), at);
        }
        else if (member && ! PedalHold::isPedal (m))
        {
            // A member channel's expression belongs to its note: it moves as the note moved.
            const int at = juce::jmax (lastChannelEventAt[(size_t) ch - 1], juce::jlimit (0, last, t + channelOffset[(size_t) ch - 1]));
            lastChannelEventAt[(size_t) ch - 1] = at;
            output.addEvent (meta.data, meta.numBytes, at);
        }
        else
        {
            output.addEvent (meta.data, meta.numBytes, t);
        }
    }
}

} // namespace velmora
