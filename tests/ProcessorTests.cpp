#include "AllocationCounter.h"
#include "TestHelpers.h"
#include "plugin/transforms/HostMidiIntake.h"
#include "plugin/transforms/Humanizer.h"
#include "plugin/transforms/MirrorTransform.h"
#include "plugin/transforms/MonoNoteStack.h"

#include <functional>

#include <gtest/gtest.h>

#include <set>

using namespace testsupport;

TEST (Processor, HostAnswersAndBusLayouts)
{
    VelmoraSynthAudioProcessor proc { testsupport::offline };
    EXPECT_EQ (proc.getName(), "Halcyra");
    EXPECT_EQ (proc.getTailLengthSeconds(), 12.0);
    EXPECT_TRUE (proc.acceptsMidi());
    EXPECT_FALSE (proc.producesMidi());
    EXPECT_FALSE (proc.isMidiEffect());
    EXPECT_TRUE (proc.supportsMPE());   // member channels carry each note's own bend, pressure and slide
    EXPECT_TRUE (proc.hasEditor());
    EXPECT_EQ (proc.getTotalNumInputChannels(), 0);
    EXPECT_EQ (proc.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (proc.getBus (false, 0)->getName(), "Output");

    using Set = juce::AudioChannelSet;
    EXPECT_TRUE (proc.checkBusesLayoutSupported ({ {}, { Set::stereo() } }));
    EXPECT_TRUE (proc.checkBusesLayoutSupported ({ {}, { Set::mono() } }));
    EXPECT_FALSE (proc.checkBusesLayoutSupported ({ {}, { Set::create5point1() } }));
    EXPECT_FALSE (proc.checkBusesLayoutSupported ({ {}, { Set::disabled() } }));
}

TEST (Processor, FreshInstanceRendersSilence)
{
    ProcessorRig rig;
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ (peakOf (rig.block()), 0.0f);
}

TEST (Processor, MasterVolumeAtItsMinimumIsStillAudible)
{
    auto render = [] (float dB) {
        ProcessorRig rig;
        seedVoices (rig.proc);
        setParam (rig.proc, "masterVolume", dB);
        setParam (rig.proc, "attack", 0.01f);
        juce::AudioBuffer<float> out (2, 8 * 512);
        rig.noteOn (60);
        out.copyFrom (0, 0, rig.buffer, 0, 0, 512);
        for (int b = 1; b < 8; ++b)
            out.copyFrom (0, b * 512, rig.block(), 0, 0, 512);
        return out.getMagnitude (0, 0, out.getNumSamples());
    };

    const float loud = render (0.0f), quiet = render (-24.0f);
    ASSERT_GT (loud, 0.01f);
    EXPECT_NEAR (quiet / loud, 0.0631f, 0.0005f);
}

namespace
{
// The tape stage delays everything by about seven samples, so a cut leaves that much tail.
float peakAfterTapeDelay (const juce::AudioBuffer<float>& b)
{
    float peak = 0.0f;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        peak = std::max (peak, b.getMagnitude (ch, 16, b.getNumSamples() - 16));
    return peak;
}
}

TEST (Processor, SwitchingMonoOrMirrorCutsSoundingNotesOnBothEngines)
{
    ProcessorRig rig;
    setParam (rig.proc, "attack", 0.01f);
    rig.noteOn (60);
    rig.noteOn (64);
    ASSERT_EQ (countActiveVoices (rig.proc.getPolySynth()), 2);

    setParam (rig.proc, "monoMode", 1.0f);
    EXPECT_EQ (peakAfterTapeDelay (rig.block()), 0.0f);   // cut before this block renders, no release tail
    EXPECT_EQ (countActiveVoices (rig.proc.getPolySynth()), 0);

    rig.noteOn (67);
    ASSERT_EQ (countActiveVoices (rig.proc.getMonoSynth()), 1);
    EXPECT_GT (peakOf (rig.block()), 0.0f);

    setParam (rig.proc, "monoMode", 0.0f);    // the mono voice is cut too, not held for legato
    EXPECT_EQ (peakAfterTapeDelay (rig.block()), 0.0f);
    EXPECT_EQ (countActiveVoices (rig.proc.getMonoSynth()), 0);
    setParam (rig.proc, "monoMode", 1.0f);
    EXPECT_EQ (peakAfterTapeDelay (rig.block()), 0.0f);   // nothing comes back when mono returns

    setParam (rig.proc, "monoMode", 0.0f);
    rig.block();
    rig.noteOn (60);
    setParam (rig.proc, "mirrorEnabled", 1.0f);
    EXPECT_EQ (peakAfterTapeDelay (rig.block()), 0.0f);
    EXPECT_EQ (countActiveVoices (rig.proc.getPolySynth()), 0);
}

TEST (Processor, MonoAndMirrorTogetherPlayTheTenVoiceEngine)
{
    ProcessorRig rig;
    setParam (rig.proc, "monoMode", 1.0f);
    setParam (rig.proc, "mirrorEnabled", 1.0f);
    rig.block();
    rig.noteOn (60);
    EXPECT_GE (countActiveVoices (rig.proc.getPolySynth()), 1);
    EXPECT_EQ (countActiveVoices (rig.proc.getMonoSynth()), 0);
}

TEST (Processor, ProcessBlockAllocatesNothing)
{
    ProcessorRig rig;
    setParam (rig.proc, "unisonVoices", 5.0f);
    setParam (rig.proc, "attack", 0.01f);

    // Every MIDI buffer is built before counting starts: only the processor's own work counts.
    std::vector<juce::MidiBuffer> midi (64);
    for (int b = 0; b < 64; ++b)
        for (int k = 0; k < 4; ++k)
        {
            const int note = 40 + (b * 7 + k * 5) % 40;
            midi[(size_t) b].addEvent (juce::MidiMessage::noteOn (1 + k % 2, note, (juce::uint8) (60 + k * 10)), k * 100);
            midi[(size_t) b].addEvent (juce::MidiMessage::noteOff (1 + k % 2, (note + 11) % 128), k * 100 + 50);
        }
    midi[10].addEvent (juce::MidiMessage::controllerEvent (1, 20, 100), 5);
    midi[11].addEvent (juce::MidiMessage::pitchWheel (1, 9000), 5);

    rig.block();   // first block outside the count (lazy one-time set-up in JUCE)

    AllocationCounter counter;
    for (auto& m : midi)
    {
        rig.buffer.setSize (2, rig.blockSize, false, false, true);
        rig.proc.processBlock (rig.buffer, m);
    }
    EXPECT_EQ (counter.count(), 0u);
}

TEST (Processor, MidiTransformsAllocateNothing)
{
    // Mirror with a delay that crosses blocks (its queue), the humanizer, then the arpeggiator.
    ProcessorRig rig;
    setParam (rig.proc, "mirrorEnabled", 1.0f);
    setParam (rig.proc, "mirrorDelayMs", 200.0f);
    setParam (rig.proc, "humanizeAmount", 0.7f);
    rig.block();

    std::vector<juce::MidiBuffer> midi (96);
    for (int b = 0; b < 96; ++b)
        for (int k = 0; k < 6; ++k)
        {
            midi[(size_t) b].addEvent (juce::MidiMessage::noteOn (1 + k % 3, 36 + (b * 5 + k * 7) % 60, (juce::uint8) 90), k * 80);
            midi[(size_t) b].addEvent (juce::MidiMessage::noteOff (1 + k % 3, 36 + (b * 5 + k * 7 + 30) % 60), k * 80 + 40);
        }

    AllocationCounter counter;
    for (int b = 0; b < 96; ++b)
    {
        if (b == 48)
            rig.proc.getParameterState().getParameter ("arpEnabled")->setValue (1.0f);   // audio-thread safe setter
        rig.buffer.setSize (2, rig.blockSize, false, false, true);
        rig.proc.processBlock (rig.buffer, midi[(size_t) b]);
    }
    EXPECT_EQ (counter.count(), 0u);
}

TEST (Processor, OutputStaysFiniteUnderDenseChords)
{
    ProcessorRig rig;
    setParam (rig.proc, "attack", 0.01f);
    setParam (rig.proc, "unisonVoices", 5.0f);
    setParam (rig.proc, "oscALevel", 1.0f);
    setParam (rig.proc, "oscBLevel", 1.0f);
    setParam (rig.proc, "subLevel", 1.0f);
    setParam (rig.proc, "fmAmount", 1.0f);
    setParam (rig.proc, "masterVolume", 0.0f);

    juce::MidiBuffer chord;
    for (int n = 36; n < 96; n += 6)
        chord.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 127), 0);
    rig.block (chord);
    for (int b = 0; b < 100; ++b)
    {
        const auto& out = rig.block();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (ch, i)));
    }
}

TEST (Processor, NoNoteStaysStuckAcrossModesAndSwitches)
{
    // Random keys, pedals and program changes on four channels, and MPE configurations that
    // come and go with per-note bends, pressure and slide, while the arpeggiator, mono,
    // mirror, humanizer and their settings change at random, hand motion and LFOs move the
    // mirror's delay, depth and range through routes, and the host re-prepares now and then;
    // once every key is up and the pedals are lifted, every voice must fall silent.
    for (int seed = 1; seed <= 32; ++seed)
    {
        SCOPED_TRACE (seed);
        juce::Random rng (seed);
        constexpr int maxBlock = 1024;
        ProcessorRig rig (48000.0, maxBlock);
        auto& proc = rig.proc;
        setParam (proc, "attack", 0.01f);
        setParam (proc, "release", 0.2f);
        setParam (proc, "mirrorDelayMs", 120.0f);

        // Right hand lift and pinch (sources 6, 7) on the mirror; a fast square LFO on its delay.
        proc.setMotionRouteTarget (6, "mirrorDelayMs");
        proc.setMotionRouteDepth (6, 1.0f);
        proc.setMotionRouteTarget (7, "mirrorRange");
        proc.setMotionRouteDepth (7, 1.0f);
        const char* lfoTargets[] = { "mirrorDelayMs", "mirrorDepth", "humanizeAmount", "arpRate", "mirrorRange" };

        std::set<std::pair<int, int>> held;   // (channel, note)
        const int channels[] = { 1, 2, 3, 16 };
        juce::AudioBuffer<float> buffer (2, maxBlock);
        auto play = [&] (juce::MidiBuffer& midi, int n) {
            buffer.setSize (2, n, false, false, true);
            proc.processBlock (buffer, midi);
            // A MIDI program change loads at the block boundary (even the program already playing
            // loads afresh); keep the envelope short after it.
            proc.applyPendingProgramChange();
            setParam (proc, "attack", 0.01f);
            setParam (proc, "release", 0.2f);
        };

        for (int b = 0; b < 300; ++b)
        {
            if (rng.nextInt (12) == 0) setParam (proc, "arpEnabled", rng.nextBool() ? 1.0f : 0.0f);
            if (rng.nextInt (15) == 0) setParam (proc, "monoMode", rng.nextBool() ? 1.0f : 0.0f);
            if (rng.nextInt (15) == 0) setParam (proc, "mirrorEnabled", rng.nextBool() ? 1.0f : 0.0f);
            if (rng.nextInt (8) == 0)  setParam (proc, "humanizeAmount", rng.nextBool() ? rng.nextFloat() : (rng.nextBool() ? 1.0f : 0.0f));
            if (rng.nextInt (10) == 0) setParam (proc, "arpPattern", (float) rng.nextInt (5));
            if (rng.nextInt (10) == 0) setParam (proc, "arpRate", (float) rng.nextInt (5));
            if (rng.nextInt (10) == 0) setParam (proc, "mirrorMode", (float) rng.nextInt (4));
            if (rng.nextInt (10) == 0) setParam (proc, "mirrorRange", (float) (rng.nextInt (5) - 2));
            if (rng.nextInt (6) == 0)  setParam (proc, "mirrorDelayMs", rng.nextBool() ? 0.0f : 250.0f * rng.nextFloat());
            if (rng.nextInt (10) == 0) setParam (proc, "mirrorDepth", rng.nextFloat());
            if (rng.nextInt (20) == 0)
            {
                const int k = rng.nextInt (8);
                proc.setLfoTarget (k, rng.nextInt (4) == 0 ? juce::String ("none") : juce::String (lfoTargets[rng.nextInt (5)]));
                setParam (proc, velmora::paramIDs::lfoRate[k], 0.1f + 19.9f * rng.nextFloat());
                setParam (proc, velmora::paramIDs::lfoDepth[k], rng.nextFloat());
            }
            if (rng.nextInt (30) == 0)
                proc.prepareToPlay (48000.0, 64 + rng.nextInt (maxBlock - 63));

            const int n = 32 + rng.nextInt (maxBlock - 31);
            juce::MidiBuffer midi;
            if (rng.nextInt (3) == 0)   // the right hand moves: lift and pinch as controllers 26, 27
            {
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 26, rng.nextInt (128)), 0);
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 27, rng.nextInt (128)), 0);
            }
            int at = 0;   // in time order, so no key is let go before it was pressed
            for (int e = rng.nextInt (5); --e >= 0;)
            {
                at += rng.nextInt (juce::jmax (1, (n - at) / 2));
                if (rng.nextInt (6) == 0)   // the sustain or sostenuto pedal, pressed or lifted
                    midi.addEvent (juce::MidiMessage::controllerEvent (channels[rng.nextInt (4)], rng.nextBool() ? 64 : 66, rng.nextBool() ? 127 : 0), at);
                else if (rng.nextInt (25) == 0)   // an MPE configuration: a zone of 0, 3 or 15 members
                {
                    const int master = rng.nextBool() ? 1 : 16, members = std::array<int, 3> { 0, 3, 15 }[(size_t) rng.nextInt (3)];
                    midi.addEvent (juce::MidiMessage::controllerEvent (master, 101, 0), at);
                    midi.addEvent (juce::MidiMessage::controllerEvent (master, 100, 6), at);
                    midi.addEvent (juce::MidiMessage::controllerEvent (master, 6, members), at);
                }
                else if (rng.nextInt (4) == 0)   // a note's own expression: bend, pressure or slide
                {
                    const int ch = channels[rng.nextInt (4)], kind = rng.nextInt (3);
                    midi.addEvent (kind == 0 ? juce::MidiMessage::pitchWheel (ch, rng.nextInt (16384))
                                 : kind == 1 ? juce::MidiMessage::channelPressureChange (ch, rng.nextInt (128))
                                             : juce::MidiMessage::controllerEvent (ch, 74, rng.nextInt (128)), at);
                }
                else if (rng.nextInt (30) == 0)
                    midi.addEvent (juce::MidiMessage::programChange (1, rng.nextInt (52)), at);
                else if (! held.empty() && rng.nextBool())
                {
                    auto it = held.begin();
                    std::advance (it, rng.nextInt ((int) held.size()));
                    midi.addEvent (juce::MidiMessage::noteOff (it->first, it->second), at);
                    held.erase (it);
                }
                else
                {
                    const int ch = channels[rng.nextInt (4)], note = 40 + rng.nextInt (40);
                    midi.addEvent (juce::MidiMessage::noteOn (ch, note, (juce::uint8) (1 + rng.nextInt (127))), at);
                    held.insert ({ ch, note });
                }
            }
            play (midi, n);
        }

        juce::MidiBuffer release;
        for (const auto& [ch, note] : held)
            release.addEvent (juce::MidiMessage::noteOff (ch, note), 0);
        for (int ch : channels)
            for (int pedal : { 64, 66 })
                release.addEvent (juce::MidiMessage::controllerEvent (ch, pedal, 0), 1);
        play (release, 512);

        juce::MidiBuffer none;
        for (int b = 0; b < 150; ++b)   // 1.6 s: the release, the mirror delay and the tail
            play (none, 512);

        EXPECT_EQ (countActiveVoices (proc.getPolySynth()), 0);
        EXPECT_EQ (countActiveVoices (proc.getMonoSynth()), 0);
    }
}

TEST (Processor, StuckNoteCasesFromPlaying)
{
    // Each case ends with every key up; 1.6 s later nothing may sound.
    struct Case
    {
        const char* name;
        std::function<void (ProcessorRig&)> play;
    };
    const Case cases[] = {
        { "mirror delay cut from 250 ms to 0 with a key down", [] (ProcessorRig& rig) {
              setParam (rig.proc, "mirrorEnabled", 1.0f);
              setParam (rig.proc, "mirrorDelayMs", 250.0f);
              rig.block();
              rig.noteOn (60);
              setParam (rig.proc, "mirrorDelayMs", 0.0f);
              rig.noteOff (60, 10);
          } },
        { "mono chord pressed and released together at humanize 1", [] (ProcessorRig& rig) {
              setParam (rig.proc, "monoMode", 1.0f);
              setParam (rig.proc, "humanizeAmount", 1.0f);
              rig.block();
              for (int k = 0; k < 40; ++k)
              {
                  juce::MidiBuffer on, off;
                  for (int n : { 60, 64, 67, 71 })
                  {
                      on.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), 100);
                      off.addEvent (juce::MidiMessage::noteOff (1, n), 100);
                  }
                  rig.block (on);
                  rig.block (off);
              }
          } },
        { "mono one-sample taps over a held key at humanize 1", [] (ProcessorRig& rig) {
              setParam (rig.proc, "monoMode", 1.0f);
              setParam (rig.proc, "humanizeAmount", 1.0f);
              rig.block();
              rig.noteOn (48);
              for (int k = 0; k < 40; ++k)
              {
                  juce::MidiBuffer tap;
                  tap.addEvent (juce::MidiMessage::noteOn (1, 60 + k % 12, (juce::uint8) 100), 200);
                  tap.addEvent (juce::MidiMessage::noteOff (1, 60 + k % 12), 201);
                  rig.block (tap);
              }
              rig.noteOff (48);
          } },
        { "re-prepared while an arpeggio plays", [] (ProcessorRig& rig) {
              setParam (rig.proc, "arpEnabled", 1.0f);
              rig.block();
              rig.noteOn (60);
              rig.block();
              rig.proc.prepareToPlay (rig.sampleRate, rig.blockSize);
              rig.noteOff (60);
          } },
        { "re-prepared while a mirror note sounds", [] (ProcessorRig& rig) {
              setParam (rig.proc, "mirrorEnabled", 1.0f);
              setParam (rig.proc, "mirrorDelayMs", 0.0f);
              rig.block();
              rig.noteOn (60);
              rig.proc.prepareToPlay (rig.sampleRate, rig.blockSize);
              rig.noteOff (60);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProcessorRig rig;
        setParam (rig.proc, "arpEnabled", 0.0f);
        setParam (rig.proc, "release", 0.2f);
        c.play (rig);
        for (int b = 0; b < 150; ++b)
            rig.block();
        EXPECT_EQ (countActiveVoices (rig.proc.getPolySynth()), 0);
        EXPECT_EQ (countActiveVoices (rig.proc.getMonoSynth()), 0);
    }
}

TEST (Processor, MalformedMidiNeverReachesATable)
{
    // Raw streams (an LV2 host, a damaged file) carry data bytes of 0x80 and above, and notes
    // cut short; indexed by such a note, the humanizer, mirror and mono tables wrote past their
    // ends. Every mode drops them; the keys around them play and end as usual.
    const std::vector<std::vector<juce::uint8>> malformed = {
        { 0x90, 141, 100 }, { 0x80, 200, 0 }, { 0x90, 60 }, { 0x90, 62, 0xff }, { 0x80 }, { 0xb0, 0x90, 5 },
    };
    const char* modes[] = { "humanizeAmount", "mirrorEnabled", "monoMode", "arpEnabled" };
    for (const auto* mode : modes)
    {
        SCOPED_TRACE (mode);
        ProcessorRig rig;
        setParam (rig.proc, "release", 0.1f);
        setParam (rig.proc, mode, 1.0f);
        setParam (rig.proc, "humanizeAmount", 1.0f);
        rig.block();

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
        for (const auto& bytes : malformed)
            midi.addEvent (bytes.data(), (int) bytes.size(), 10);
        rig.block (midi);
        for (int b = 0; b < 10; ++b)
            rig.block();
        rig.noteOff (64);
        for (int b = 0; b < 120; ++b)
            rig.block();
        EXPECT_EQ (countActiveVoices (rig.proc.getPolySynth()) + countActiveVoices (rig.proc.getMonoSynth()), 0);
    }

    // Each stage on its own passes on nothing it cannot read.
    juce::MidiBuffer in, out;
    for (const auto& bytes : malformed)
        in.addEvent (bytes.data(), (int) bytes.size(), 3);
    velmora::Humanizer humanizer;
    humanizer.process (in, out, 512, 1.0f);
    EXPECT_EQ (out.getNumEvents(), 0);
    velmora::MonoNoteStack mono;
    mono.process (in, out);
    EXPECT_EQ (out.getNumEvents(), 0);
    velmora::MirrorTransform mirror;
    mirror.process (in, out, 512, 48000.0, {});
    EXPECT_EQ (out.getNumEvents(), 0);
}

TEST (Processor, MidiFloodsNeverAllocate)
{
    // Far more events than a block can use (a controller flood, a thousand-note cluster, and
    // every note-off): the excess is dropped, note-offs last, and nothing grows on the audio thread.
    ProcessorRig rig;
    setParam (rig.proc, "mirrorEnabled", 1.0f);
    setParam (rig.proc, "humanizeAmount", 0.5f);
    setParam (rig.proc, "mirrorDelayMs", 0.0f);
    rig.block();

    std::vector<juce::MidiBuffer> blocks (3);
    for (int i = 0; i < 6000; ++i)
        blocks[0].addEvent (juce::MidiMessage::controllerEvent (1, 1, i % 128), i % 512);
    for (int i = 0; i < 4000; ++i)
        blocks[1].addEvent (juce::MidiMessage::noteOn (1 + i % 16, i % 128, (juce::uint8) 90), i % 512);
    for (int ch = 1; ch <= 16; ++ch)
        for (int n = 0; n < 128; ++n)
            blocks[2].addEvent (juce::MidiMessage::noteOff (ch, n), 0);

    AllocationCounter counter;
    for (auto& m : blocks)
    {
        rig.buffer.setSize (2, rig.blockSize, false, false, true);
        rig.proc.processBlock (rig.buffer, m);
    }
    EXPECT_EQ (counter.count(), 0u);

    for (int b = 0; b < 200; ++b)
        rig.block();
    EXPECT_EQ (countActiveVoices (rig.proc.getPolySynth()), 0);
}

TEST (Processor, APedalLiftInAControllerFloodEndsEveryHeldNote)
{
    // Ten keys played and released under the sustain pedal; the lift comes inside a flood of
    // pitch-wheel or mod-wheel messages (one per sample, or 1 100 at the lift's instant). The
    // flood is merged, never the pedal: every note ends, with the Mirror on too, at any block.
    struct Case { int blockSize; bool mirror; bool wheelPerSample; };
    const Case cases[] = {
        { 512, false, true }, { 512, true, false }, { 512, false, false },
        { 4096, false, true }, { 4096, true, true }, { 16384, true, true }, { 16384, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("block " + std::to_string (c.blockSize) + (c.mirror ? ", mirror" : "") + (c.wheelPerSample ? ", bend per sample" : ", 1100 mod wheel at once"));
        ProcessorRig rig (48000.0, c.blockSize);
        setParam (rig.proc, "arpEnabled", 0.0f);
        setParam (rig.proc, "mirrorEnabled", c.mirror ? 1.0f : 0.0f);
        setParam (rig.proc, "release", 0.05f);
        rig.block();

        juce::MidiBuffer press;
        press.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
        for (int k = 0; k < 10; ++k)
            press.addEvent (juce::MidiMessage::noteOn (1, 48 + 3 * k, (juce::uint8) 90), 1 + k);
        rig.block (press);
        juce::MidiBuffer release;
        for (int k = 0; k < 10; ++k)
            release.addEvent (juce::MidiMessage::noteOff (1, 48 + 3 * k), k);
        rig.block (release);
        ASSERT_GE (countActiveVoices (rig.proc.getPolySynth()), 10);

        const int lift = c.blockSize / 2;
        juce::MidiBuffer flood;
        if (c.wheelPerSample)
            for (int i = 0; i < c.blockSize; ++i)
                flood.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + (i % 64) * 16), i);
        else
            for (int i = 0; i < 1100; ++i)
                flood.addEvent (juce::MidiMessage::controllerEvent (1, 1, i % 128), lift);
        flood.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), lift);

        {
            rig.buffer.setSize (2, rig.blockSize, false, false, true);
            AllocationCounter counter;
            rig.proc.processBlock (rig.buffer, flood);
            EXPECT_EQ (counter.count(), 0u);
        }
        for (int b = 0; b < 2 * 48000 / c.blockSize + 2; ++b)
            rig.block();
        EXPECT_EQ (countActiveVoices (rig.proc.getPolySynth()), 0);
    }
}

TEST (HostMidiIntake, MergesControllersButKeepsEveryPressAndLift)
{
    velmora::HostMidiIntake intake;
    juce::MidiBuffer host, out;
    out.ensureSize (velmora::HostMidiIntake::maxOutputBytes);

    // Below the flood limit everything passes in order, system messages aside.
    host.addEvent (juce::MidiMessage::pitchWheel (1, 100), 0);
    host.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
    host.addEvent (juce::MidiMessage::midiClock(), 1);
    host.addEvent (juce::MidiMessage::pitchWheel (1, 200), 2);
    intake.take (host, 16, out);
    EXPECT_FALSE (intake.mergedLastBlock());
    EXPECT_EQ (out.getNumEvents(), 3);

    // A flood: 3 000 bends on two channels with pedal presses and lifts, notes and a panic
    // among them. Each channel's bend keeps its last value; every pedal change, note and the
    // mode message stay, in their places.
    host.clear();
    int pedalChanges = 0;
    for (int i = 0; i < 3000; ++i)
    {
        host.addEvent (juce::MidiMessage::pitchWheel (1 + i % 2, i), i);
        if (i % 500 == 250)
        {
            host.addEvent (juce::MidiMessage::controllerEvent (1, 64, (i / 500) % 2 == 0 ? 127 : 0), i);
            host.addEvent (juce::MidiMessage::controllerEvent (1, 64, (i / 500) % 2 == 0 ? 100 : 10), i);   // same state: merged
            ++pedalChanges;
        }
        if (i % 300 == 0)
            host.addEvent (juce::MidiMessage::noteOn (3, i % 128, (juce::uint8) 80), i);
    }
    host.addEvent (juce::MidiMessage::allNotesOff (5), 2999);
    intake.take (host, 3000, out);
    EXPECT_TRUE (intake.mergedLastBlock());

    int bends = 0, pedals = 0, notes = 0, modes = 0, lastBend[2] = { -1, -1 };
    for (const auto m : out)
    {
        const auto msg = m.getMessage();
        if (msg.isPitchWheel())
        {
            ++bends;
            lastBend[msg.getChannel() - 1] = msg.getPitchWheelValue();
        }
        pedals += msg.isSustainPedalOn() || msg.isSustainPedalOff() ? 1 : 0;
        notes += msg.isNoteOn() ? 1 : 0;
        modes += msg.isAllNotesOff() ? 1 : 0;
    }
    EXPECT_EQ (bends, 2);
    EXPECT_EQ (lastBend[0], 2998);
    EXPECT_EQ (lastBend[1], 2999);
    EXPECT_EQ (pedals, pedalChanges + 1);   // every change, and the value the block ends on
    EXPECT_EQ (notes, 10);
    EXPECT_EQ (modes, 1);
}

TEST (Processor, HumanizerAtOrBelowAThousandthDrawsNothing)
{
    ProcessorRig rig;
    setParam (rig.proc, "humanizeAmount", 0.001f);
    rig.proc.getHumanizer().setRandomSeed (99);
    for (int n = 50; n < 60; ++n)
    {
        rig.noteOn (n);
        rig.noteOff (n, 10);
    }
    // Were a number drawn, the offsets table would have been written.
    for (int n = 50; n < 60; ++n)
        EXPECT_EQ (rig.proc.getHumanizer().getOffset (n), 0);

    setParam (rig.proc, "humanizeAmount", 1.0f);
    int moved = 0;
    for (int n = 50; n < 80; ++n)
    {
        rig.noteOn (n, 100, 100);
        moved += rig.proc.getHumanizer().getOffset (n) != 0 ? 1 : 0;
    }
    EXPECT_GT (moved, 20);
}
