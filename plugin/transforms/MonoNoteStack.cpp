#include "MonoNoteStack.h"
#include "MidiSanity.h"

namespace velmora
{

MonoNoteStack::MonoNoteStack()
{
    monoNoteStack.reserve ((size_t) PedalHold::numKeys);   // every key of every channel, so it never grows while playing
}

void MonoNoteStack::reset()
{
    monoNoteStack.clear();
    monoNoteVelocities.fill (0.0f);
    soundingChannel = 1;
    pedals.reset();
}

void MonoNoteStack::release (int key, int channel, int t, juce::MidiBuffer& output)
{
    monoNoteStack.erase (std::remove (monoNoteStack.begin(), monoNoteStack.end(), key), monoNoteStack.end());

    if (monoNoteStack.empty())
    {
        // The voice plays the key's note, started on the channel of the last note-on it was
        // given; a note-off on another channel would not reach it.
        output.addEvent (juce::MidiMessage::noteOff (soundingChannel, key % 128, (juce::uint8) 0), t);
    }
    else
    {
        handBack (channel, t, output);
    }
}

void MonoNoteStack::handBack (int channel, int t, juce::MidiBuffer& output)
{
    const int previous = monoNoteStack.back();
    const int velocity = juce::jmax (0, juce::roundToInt (juce::jmin (1.0f, monoNoteVelocities[(size_t) previous]) * 127.0f));
    if (keyByChannel)
        channel = previous / 128 + 1;
    output.addEvent (juce::MidiMessage::noteOn (channel, previous % 128, (juce::uint8) juce::jmin (127, velocity)), t);
    soundingChannel = channel;
}

void MonoNoteStack::liftPedal (const juce::MidiMessage& pedal, int t, juce::MidiBuffer& output)
{
    // The keys let go meanwhile leave the stack; the voice hands back to the newest key still
    // held, or ends, and plays on untouched when its own key is still down.
    const int sounding = monoNoteStack.empty() ? -1 : monoNoteStack.back();
    bool soundingLeft = false;
    pedals.pedal (pedal, [&] (int n) {
        soundingLeft = soundingLeft || n == sounding;
        monoNoteStack.erase (std::remove (monoNoteStack.begin(), monoNoteStack.end(), n), monoNoteStack.end());
    });

    if (sounding < 0)
        return;
    if (monoNoteStack.empty())
        output.addEvent (juce::MidiMessage::noteOff (soundingChannel, sounding % 128, (juce::uint8) 0), t);
    else if (soundingLeft)
        handBack (pedal.getChannel(), t, output);
}

void MonoNoteStack::process (const juce::MidiBuffer& input, juce::MidiBuffer& output)
{
    output.clear();

    for (const auto meta : input)
    {
        if (! isWellFormedMidi (meta))
            continue;
        const auto m = meta.getMessage();
        const int t = meta.samplePosition;

        if (PedalHold::isPedal (m))
        {
            // The pedals work here, on the stack; the voice never sees them, or it would hold
            // notes the stack has already handed on.
            liftPedal (m, t, output);
            continue;
        }

        if (! m.isNoteOnOrOff())
        {
            if (m.isAllNotesOff() || m.isAllSoundOff())
                pedals.reset();
            output.addEvent (meta.data, meta.numBytes, t);
            continue;
        }

        const int n = keyOf (m.getChannel(), m.getNoteNumber());
        if (m.isNoteOn())
        {
            monoNoteStack.erase (std::remove (monoNoteStack.begin(), monoNoteStack.end(), n), monoNoteStack.end());
            pedals.keyDown (n);
            monoNoteStack.push_back (n);
            monoNoteVelocities[(size_t) n] = (float) m.getVelocity() / 127.0f;
            const int velocity = juce::jlimit (0, 127, juce::roundToInt (monoNoteVelocities[(size_t) n] * 127.0f));
            output.addEvent (juce::MidiMessage::noteOn (m.getChannel(), n % 128, (juce::uint8) velocity), t);
            soundingChannel = m.getChannel();
        }
        else if (std::find (monoNoteStack.begin(), monoNoteStack.end(), n) == monoNoteStack.end())
        {
            release (n, m.getChannel(), t, output);   // a key the stack no longer holds: as before
        }
        else if (! pedals.keyUp (n))   // one a pedal keeps stays, and sounds on if it is the voice's
        {
            release (n, m.getChannel(), t, output);
        }
    }
}

} // namespace velmora
