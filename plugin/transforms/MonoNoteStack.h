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
    that pedal is lifted, so legato follows what sounds. */
class MonoNoteStack
{
public:
    MonoNoteStack();

    void reset();

    /** Rewrites one block: the working MIDI in, its replacement out (cleared first). */
    void process (const juce::MidiBuffer& input, juce::MidiBuffer& output);

    const std::vector<int>& getStack() const noexcept { return monoNoteStack; }

private:
    void release (int note, int channel, int at, juce::MidiBuffer& output);
    void handBack (int channel, int at, juce::MidiBuffer& output);
    void liftPedal (const juce::MidiMessage& pedal, int at, juce::MidiBuffer& output);

    std::vector<int> monoNoteStack;
    PedalHold pedals;
    std::array<float, 128> monoNoteVelocities {};
    int soundingChannel = 1;   // channel of the last note-on sent to the voice
};

} // namespace velmora
