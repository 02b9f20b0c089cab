/*
 * Tests the pitch bend of the pad voice. The wheel's 14-bit value maps to ±2 semitones, a bend
 * already present when a note starts applies at once, and a later jump glides and then settles. In
 * mono legato, the current bend carries into the next note. BendRig drives one seeded
 * PadSynthVoice inside a plain juce::Synthesiser, while the ProcessorRig tests run the whole
 * processor in poly, mono, arpeggiator and mirror modes. In those tests, all-notes-off and
 * controller 121 must leave the wheel centred for the next note.
 */
#include "TestHelpers.h"

#include "engine/PadSynthVoice.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace testsupport;

namespace
{
// The channel defaults to 1, the channel every test here plays on.
juce::MidiMessage wheel (int value, int channel = 1) { return juce::MidiMessage::pitchWheel (channel, value); }

// Scans the voices in index order and returns the first one holding the note, or nullptr. The cast
// assumes every voice in the synth is a PadSynthVoice.
PadSynthVoice* voicePlaying (juce::Synthesiser& synth, int note)
{
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (synth.getVoice (i)->getCurrentlyPlayingNote() == note)
            return static_cast<PadSynthVoice*> (synth.getVoice (i));
    return nullptr;
}

/** A synthesiser with one seeded voice, the way the voice tests drive it. */
struct BendRig
{
    // The synthesiser owns the voice and the sound; voice is a plain pointer kept for reading the
    // bend state. The seed is fixed so that two rigs with the same config render the same samples.
    explicit BendRig (VoiceRenderConfig c = {})
    {
        voice = new PadSynthVoice();
        synth.addVoice (voice);
        synth.addSound (new PadSynthSound());
        synth.setCurrentPlaybackSampleRate (48000.0);
        voice->prepare (48000.0, 512);
        voice->setRandomSeed (11);
        voice->setRenderConfig (c);
    }

    // The buffer is cleared first so that it holds only what the synth renders. MIDI times are
    // sample offsets into this one call, and voice state carries over from call to call.
    juce::AudioBuffer<float> play (const juce::MidiBuffer& midi, int numSamples)
    {
        juce::AudioBuffer<float> b (2, numSamples);
        b.clear();
        synth.renderNextBlock (b, midi, 0, numSamples);
        return b;
    }

    juce::Synthesiser synth;
    PadSynthVoice* voice = nullptr;
};
}

TEST (PitchBend, WheelValuesMapToTwoSemitonesEitherWay)
{
    struct Case { int value; float semitones; };
    // The last two values lie outside 0 to 16383 and must clamp to the ends. 12288 and 4096 are a
    // quarter of the range from the centre, one semitone each way.
    for (const auto& c : { Case { 8192, 0.0f }, Case { 0, -2.0f }, Case { 16383, 2.0f }, Case { 12288, 1.0f },
                           Case { 4096, -1.0f }, Case { -5, -2.0f }, Case { 99999, 2.0f } })
        EXPECT_NEAR (PadSynthVoice::bendSemitonesFor (c.value), c.semitones, 2.0e-4f) << c.value;
}

TEST (PitchBend, ANoteStartedBentSoundsAsTheNoteTwoSemitonesUp)
{
    VoiceRenderConfig c;
    c.oscALevel = 0.6f;
    c.subLevel = 0.3f;

    juce::MidiBuffer bent;
    // Added before the note at the same offset, so the voice already has the bend when the note
    // starts.
    bent.addEvent (wheel (16383), 0);
    bent.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    BendRig a (c);
    const auto up = a.play (bent, 24000);

    juce::MidiBuffer plain;
    plain.addEvent (juce::MidiMessage::noteOn (1, 62, 0.8f), 0);
    BendRig b (c);
    const auto two = b.play (plain, 24000);

    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < up.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (up.getSample (ch, i) - two.getSample (ch, i)));
    EXPECT_GT (up.getMagnitude (0, 0, up.getNumSamples()), 0.01f);
    // Both rigs share a seed and a config, so only the routes to the two frequencies differ.
    EXPECT_LT (worst, 2.0e-3f);   // the same sound, but for the last bits of the frequency
}

TEST (PitchBend, AJumpOfTheWheelIsSmoothedAndThenHeld)
{
    BendRig rig;
    juce::MidiBuffer start;
    start.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    rig.play (start, 512);
    EXPECT_EQ (rig.voice->getBendSemitones(), 0.0f);

    juce::MidiBuffer jump;
    jump.addEvent (wheel (16383), 0);
    rig.play (jump, 64);
    const float early = rig.voice->getBendSemitones();
    // 64 samples is about 1.3 ms at 48 kHz.
    EXPECT_GT (early, 0.2f);   // on its way within the first run …
    EXPECT_LT (early, 1.5f);   // … but no step to the end
    rig.play ({}, 4800);
    // 4800 more samples, 0.1 s, must land the smoothing exactly on 2.
    EXPECT_EQ (rig.voice->getBendSemitones(), 2.0f);
}

TEST (PitchBend, ReachesTheVoicesThroughEveryModeAndEndsWithAPanic)
{
    struct Mode { const char* name; bool mono, arp, mirror; };
    for (const auto& mode : { Mode { "poly", false, false, false }, Mode { "mono", true, false, false },
                              Mode { "arpeggiator", false, true, false }, Mode { "mirror", false, false, true } })
    {
        SCOPED_TRACE (mode.name);
        ProcessorRig rig;
        setParam (rig.proc, "monoMode", mode.mono ? 1.0f : 0.0f);
        setParam (rig.proc, "arpEnabled", mode.arp ? 1.0f : 0.0f);
        setParam (rig.proc, "mirrorEnabled", mode.mirror ? 1.0f : 0.0f);
        setParam (rig.proc, "humanizeAmount", 0.0f);
        rig.block();

        juce::MidiBuffer m;
        m.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        // The wheel goes fully down at offset 10, after the note starts. The playing voice must
        // reach -2 within the 20 blocks.
        m.addEvent (wheel (0), 10);
        for (int b = 0; b < 20; ++b)
        {
            rig.block (m);
            m.clear();
        }

        auto& synth = mode.mono ? rig.proc.getMonoSynth() : rig.proc.getPolySynth();
        bool someBent = false;
        for (int i = 0; i < synth.getNumVoices(); ++i)
            if (synth.getVoice (i)->isVoiceActive())
                someBent = someBent || static_cast<PadSynthVoice*> (synth.getVoice (i))->getBendSemitones() == -2.0f;
        EXPECT_TRUE (someBent);

        // "All notes off" lets the wheel go: the next note is not bent.
        m.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        rig.block (m);
        m.clear();
        // Waits up to 2000 blocks for the release tails to end, so that the voice checked below is
        // not one still releasing.
        for (int b = 0; b < 2000 && countActiveVoices (synth) > 0; ++b)
            rig.block();
        m.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
        for (int b = 0; b < 4; ++b)
        {
            rig.block (m);
            m.clear();
        }
        // If no voice is active here, the loop checks nothing and passes.
        for (int i = 0; i < synth.getNumVoices(); ++i)
            if (synth.getVoice (i)->isVoiceActive())
            {
                EXPECT_EQ (static_cast<PadSynthVoice*> (synth.getVoice (i))->getBendSemitones(), 0.0f);
            }
    }
}

TEST (PitchBend, ResetAllControllersCentresTheWheelAndANewInstanceStartsCentred)
{
    ProcessorRig rig;
    juce::MidiBuffer m;
    m.addEvent (wheel (16383), 0);
    rig.block (m);
    m.clear();
    // Controller 121 comes at offset 0 and the note at offset 1, so the reset precedes the note
    // within one block.
    m.addEvent (juce::MidiMessage::controllerEvent (1, 121, 0), 0);
    m.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 1);
    rig.block (m);
    ASSERT_NE (voicePlaying (rig.proc.getPolySynth(), 60), nullptr);
    EXPECT_EQ (voicePlaying (rig.proc.getPolySynth(), 60)->getBendSemitones(), 0.0f);

    // A second processor checks that the wheel starts centred without any reset.
    ProcessorRig fresh;
    fresh.noteOn (67);
    ASSERT_NE (voicePlaying (fresh.proc.getPolySynth(), 67), nullptr);
    EXPECT_EQ (voicePlaying (fresh.proc.getPolySynth(), 67)->getBendSemitones(), 0.0f);
}

TEST (PitchBend, MonoLegatoCarriesTheBendOnWithoutAJump)
{
    VoiceRenderConfig c;
    c.monoMode = true;
    c.glideTime = 0.05f;
    BendRig rig (c);
    // With one voice, the second note can sound only by stealing it, which is the legato path
    // under test.
    rig.synth.setNoteStealingEnabled (true);

    juce::MidiBuffer m;
    m.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    rig.play (m, 512);
    m.clear();
    m.addEvent (wheel (16383), 0);
    rig.play (m, 64);   // part of the way up
    const float partWay = rig.voice->getBendSemitones();
    ASSERT_GT (partWay, 0.0f);
    ASSERT_LT (partWay, 2.0f);

    m.clear();
    m.addEvent (juce::MidiMessage::noteOn (1, 64, 0.8f), 0);   // steals the one voice: legato
    rig.play (m, 1);
    EXPECT_EQ (rig.voice->getCurrentlyPlayingNote(), 64);
    // Within 0.05 semitones of partWay: the bend is neither reset to 0 nor jumped to 2.
    EXPECT_NEAR (rig.voice->getBendSemitones(), partWay, 0.05f);   // carried on, not restarted
    rig.play ({}, 4800);
    EXPECT_EQ (rig.voice->getBendSemitones(), 2.0f);
}
