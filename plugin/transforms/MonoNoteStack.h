#pragma once

#include "PedalHold.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace velmora
{

/** The mono stage: keeps the held keys, oldest first, so that releasing the newest hands the
    single voice back to the one before, legato (as a note-on the voice takes over). A key
    released under the sustain pedal (or under sostenuto that caught it) stays in the stack until
    that pedal is lifted, so legato follows what sounds. In MPE mode keys are a channel and a
    note, and a key handed back plays on its own channel (with its own expression). */
class MonoNoteStack
{
public:
    MonoNoteStack();

    void reset();

    /** Rewrites one block: the working MIDI in, its replacement out (cleared first). */
    void process (const juce::MidiBuffer& input, juce::MidiBuffer& output);

    /** The stack's keys: notes, or (channel − 1) × 128 + note while keyed by channel. */
    const std::vector<int>& getStack() const noexcept { return monoNoteStack; }

    /** Keys by channel and note (MPE) or by note alone; a change starts afresh (reset first). */
    void setKeyByChannel (bool byChannel) noexcept { keyByChannel = byChannel; }
    int keyOf (int channel, int note) const noexcept { return keyByChannel ? (channel - 1) * 128 + note : note; }

private:
    void release (int note, int channel, int at, juce::MidiBuffer& output);
    void handBack (int channel, int at, juce::MidiBuffer& output);
    void liftPedal (const juce::MidiMessage& pedal, int at, juce::MidiBuffer& output);

    std::vector<int> monoNoteStack;
    PedalHold pedals;
    std::array<float, PedalHold::numKeys> monoNoteVelocities {};
    bool keyByChannel = false;
    int soundingChannel = 1;   // channel of the last note-on sent to the voice
};

} // namespace velmora
