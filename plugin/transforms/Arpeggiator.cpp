/*
 * Turns the held keys into an arpeggio on a sample clock. Each block, updateHeldNotes folds note
 * and pedal messages into a sorted list of held keys. processMidi then walks the block: it calls
 * playStep whenever the step countdown runs out, and noteOffsForActive when the gate countdown
 * does. The countdowns, step and octave indices, direction and step counter are members, so
 * pattern and timing continue across blocks; releaseKey and reset restart the pattern.
 */
#include "Arpeggiator.h"
#include "MidiSanity.h"

namespace velmora
{
namespace
{
    constexpr juce::uint8 stepVelocity = 110;
}

Arpeggiator::Arpeggiator()
{
    // Chords and repeated presses within one block stay far below these; nothing allocates then.
    heldNotes.reserve (1024);
    activeNotes.reserve (128);
    chosen.reserve (128);
}

void Arpeggiator::reset()
{
    heldNotes.clear();
    activeNotes.clear();
    pedals.reset();
    // With samplesUntilNextStep at 0, the next held key plays at the start of the next block.
    stepIndex = octaveIndex = stepCounter = 0;
    direction = 1;
    samplesUntilNextStep = 0.0;
    samplesUntilNoteOff = -1.0;
}

double Arpeggiator::beatsForRate (int rate) noexcept
{
    // Rate 0 is an eighth (0.5 beat), 1 an eighth triplet (1/3), 3 a sixteenth triplet (1/6) and 4
    // a thirty-second (0.125); 2 and any other index give 0.25. At 120 bpm and 48 kHz a beat is
    // 24000 samples, so rate 2 steps every 6000.
    switch (rate)
    {
        case 0:  return 0.5;
        case 1:  return 1.0 / 3.0;
        case 3:  return 1.0 / 6.0;
        case 4:  return 0.125;
        default: return 0.25;
    }
}

void Arpeggiator::releaseKey (int note)
{
    // Removes every copy of the note. Once no key is held, index, octave and direction go back to
    // their start, so the next chord begins at the pattern's first step.
    heldNotes.erase (std::remove (heldNotes.begin(), heldNotes.end(), note), heldNotes.end());
    if (heldNotes.empty())
    {
        stepIndex = octaveIndex = 0;
        direction = 1;
    }
}

void Arpeggiator::updateHeldNotes (const juce::MidiBuffer& input)
{
    for (const auto meta : input)
    {
        if (! isWellFormedMidi (meta))
            continue;
        const auto m = meta.getMessage();
        if (m.isNoteOn())
        {
            const int n = m.getNoteNumber();
            pedals.keyDown (n);
            // Once each: a block of thousands of note-ons keeps within the reserved room.
            if (std::find (heldNotes.begin(), heldNotes.end(), n) == heldNotes.end())
                heldNotes.push_back (n);
        }
        else if (m.isNoteOff())
        {
            // The key leaves the list only when pedals.keyUp returns false; otherwise it stays
            // until pedals.pedal calls releaseKey for it.
            if (! pedals.keyUp (m.getNoteNumber()))
                releaseKey (m.getNoteNumber());
        }
        else if (PedalHold::isPedal (m))
        {
            pedals.pedal (m, [this] (int n) { releaseKey (n); });
        }
        else if (m.isAllNotesOff() || m.isAllSoundOff())
        {
            // All-notes-off and all-sound-off clear the pedal state but leave heldNotes as it is.
            pedals.reset();
        }
    }

    // Kept ascending and without duplicates, since the up, down and up/down patterns take their
    // note order from the list's order.
    std::sort (heldNotes.begin(), heldNotes.end());
    heldNotes.erase (std::unique (heldNotes.begin(), heldNotes.end()), heldNotes.end());
}

void Arpeggiator::trackHeldNotes (const juce::MidiBuffer& input)
{
    // The same bookkeeping as processMidi, with no output and the clock left where it was.
    updateHeldNotes (input);
}

void Arpeggiator::noteOffsForActive (juce::MidiBuffer& output, int at)
{
    // Velocity-0 note-offs at sample at, on whatever channel is current now.
    for (int note : activeNotes)
        output.addEvent (juce::MidiMessage::noteOff (outputChannel, note, (juce::uint8) 0), at);
    activeNotes.clear();
}

void Arpeggiator::processMidi (const juce::MidiBuffer& input, juce::MidiBuffer& output, int numSamples,
                               double sampleRate, double bpm, const Settings& s)
{
    updateHeldNotes (input);

    if (heldNotes.empty())
    {
        // With no key held, sounding notes end at the block's start and the clock rearms: a step
        // countdown of 0 plays the next pressed key at once, and -1 means no note-off is pending.
        noteOffsForActive (output, 0);
        samplesUntilNextStep = 0.0;
        samplesUntilNoteOff = -1.0;
        return;
    }

    // jmax keeps a zero or negative tempo from dividing by zero.
    const double samplesPerBeat = sampleRate * 60.0 / juce::jmax (bpm, 1.0);
    const double step = samplesPerBeat * beatsForRate (s.rate);

    // A step shorter than a sample (no sample rate, an absurd tempo) would never let the clock
    // move on: play nothing rather than spin.
    if (! (step >= 1.0) || ! std::isfinite (step) || numSamples <= 0)
        return;

    const double swing = juce::jlimit (0.0, 0.49, (double) s.swing);
    // Swing shortens even steps and lengthens odd ones by the same amount, so each pair still
    // lasts two steps: step 6000 with swing 0.2 gives 4800, then 7200.
    auto lengthOf = [step, swing] (int k) { return k % 2 == 0 ? step * (1.0 - swing) : step * (1.0 + swing); };
    double currentLength = lengthOf (stepCounter);
    // The gate comes from the step length current when the block starts and is used for every step
    // in this block, never below one sample.
    const double gateSamples = juce::jmax (1.0, juce::jlimit (0.05, 0.98, (double) s.gate) * currentLength);
    const int octaves = juce::jlimit (1, 4, s.octaves);

    double pos = 0.0;
    while (pos < numSamples)
    {
        // Each pass moves to the nearest of the next step, the pending note-off and the block's
        // end.
        double advance = juce::jmin (samplesUntilNextStep, (double) numSamples - pos);
        if (samplesUntilNoteOff >= 0.0)
        {
            advance = juce::jmin (advance, samplesUntilNoteOff);
            samplesUntilNoteOff -= advance;
        }

        samplesUntilNextStep -= advance;
        pos += advance;
        // pos can reach numSamples at the block's end; the clamp keeps the event inside the block.
        const int at = juce::jlimit (0, numSamples - 1, (int) pos);

        // Exactly 0 is reached when the advance was the note-off countdown itself, since x - x is
        // 0.
        if (samplesUntilNoteOff == 0.0)
        {
            noteOffsForActive (output, at);
            samplesUntilNoteOff = -1.0;
        }

        if (samplesUntilNextStep <= 0.0)
        {
            playStep (output, at, octaves, s.pattern);
            // Adding rather than assigning keeps the fractional remainder, so step times do not
            // drift over many blocks.
            samplesUntilNextStep += currentLength;
            ++stepCounter;
            currentLength = lengthOf (stepCounter);
            samplesUntilNoteOff = gateSamples;
        }
    }
}

void Arpeggiator::playStep (juce::MidiBuffer& output, int at, int octaves, int pattern)
{
    // The previous step's notes end first, so a gate still open when the next step comes is closed
    // here.
    noteOffsForActive (output, at);

    const int count = (int) heldNotes.size();
    chosen.clear();

    // Keys released while others stay held can leave the index past the end: "Up" and
    // "Up/Down" read the list at it, so they start over. "Down" reads max(0, count - 1 - index),
    // safe as it is; "Random" and "Chord" do not read it.
    const bool readsAtIndex = pattern != down && pattern != random && pattern != chord;
    if (readsAtIndex && (stepIndex >= count || stepIndex < 0))
        stepIndex = 0;

    auto advanceUp = [&] {
        if (++stepIndex >= count)
        {
            stepIndex = 0;
            octaveIndex = (octaveIndex + 1) % octaves;
        }
    };

    switch (pattern)
    {
        case down:
            // Reads from the top: held 60, 64, 67 over two octaves gives 67, 64, 60, then 79, 76,
            // 72.
            chosen.push_back (heldNotes[(size_t) juce::jmax (0, count - 1 - stepIndex)] + 12 * octaveIndex);
            advanceUp();
            break;

        case upDown:
            // Turns at the ends without repeating the end note and moves up an octave at each top:
            // held 60, 64, 67 over two octaves gives 60, 64, 67, 76, 72, 76, 79, 64 and on.
            chosen.push_back (heldNotes[(size_t) stepIndex] + 12 * octaveIndex);
            if (count == 1)
            {
                // With one key the index stays 0 and only the octave moves.
                octaveIndex = (octaveIndex + 1) % octaves;
            }
            else
            {
                stepIndex += direction;
                if (stepIndex >= count)
                {
                    stepIndex = count >= 3 ? count - 2 : 0;
                    direction = -1;
                    octaveIndex = (octaveIndex + 1) % octaves;
                }
                else if (stepIndex < 0)
                {
                    stepIndex = 1;
                    direction = 1;
                }
            }
            break;

        case random:
        {
            // Key and octave are drawn independently; the step and octave indices are left as they
            // are.
            const int i = rng.nextInt (count);
            const int o = rng.nextInt (octaves);
            chosen.push_back (heldNotes[(size_t) i] + 12 * o);
            break;
        }

        case chord:
            // Every held key sounds at once, and the whole chord moves up an octave each step
            // until the octave count wraps.
            for (int note : heldNotes)
                chosen.push_back (note + 12 * octaveIndex);
            octaveIndex = (octaveIndex + 1) % octaves;
            break;

        case up:
        default:
            // Held 60, 64, 67 over two octaves gives 60, 64, 67, 72, 76, 79, then back to 60.
            chosen.push_back (heldNotes[(size_t) stepIndex] + 12 * octaveIndex);
            advanceUp();
            break;
    }

    for (int note : chosen)
    {
        // Notes pushed past 127 by the octave shift are clamped to 127, and activeNotes records
        // the clamped number, so the later note-off matches the note-on.
        const int n = juce::jlimit (0, 127, note);
        output.addEvent (juce::MidiMessage::noteOn (outputChannel, n, stepVelocity), at);
        activeNotes.push_back (n);
    }
}

} // namespace velmora
