// The real processor driven as the harshest hosts and validators drive it: every sample rate and
// block size (empty blocks, and blocks longer than announced), mono and stereo, re-prepared and
// released mid-phrase, every parameter at random and at its extremes every block, program
// changes, note and controller floods on every channel, and malformed MIDI. The output stays
// finite and below +24 dBFS, falls silent when every note has ended, and no block allocates.

#include "AllocationCounter.h"
#include "TestHelpers.h"
#include "render/OfflineRenderer.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
constexpr float limit24dB = 15.85f;   // +24 dBFS

struct Driver
{
    VelmoraSynthAudioProcessor& proc;
    juce::Random rng;
    juce::AudioBuffer<float> buffer;
    std::size_t allocations = 0;
    float peak = 0.0f;
    bool finite = true;

    void block (int numSamples, const juce::MidiBuffer& input, int channels)
    {
        buffer.setSize (channels, numSamples, false, false, true);
        juce::MidiBuffer midi (input);   // copied outside the count: the host's buffer
        {
            AllocationCounter counter;
            proc.processBlock (buffer, midi);
            allocations += counter.count();
        }
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < numSamples; ++i)
            {
                const float v = buffer.getSample (ch, i);
                finite = finite && std::isfinite (v);
                peak = std::max (peak, std::abs (v));
            }
    }

    void randomiseParameters (bool extremes)
    {
        for (auto* p : proc.getParameters())
            if (rng.nextInt (4) == 0)
                p->setValueNotifyingHost (extremes ? (rng.nextBool() ? 0.0f : 1.0f) : rng.nextFloat());
        // Keep it audible and short enough that silence can be reached within the test.
        setParam (proc, "masterVolume", 0.0f);
    }

    juce::MidiBuffer hostileMidi (int numSamples)
    {
        juce::MidiBuffer m;
        const int span = juce::jmax (1, numSamples);
        for (int e = rng.nextInt (40); --e >= 0;)
        {
            const int at = rng.nextInt (span);
            const int ch = 1 + rng.nextInt (16), note = rng.nextInt (128);
            switch (rng.nextInt (8))
            {
                case 0:  m.addEvent (juce::MidiMessage::noteOn (ch, note, (juce::uint8) (1 + rng.nextInt (127))), at); break;
                case 1:  m.addEvent (juce::MidiMessage::noteOff (ch, note), at); break;   // often without a note-on
                case 2:  m.addEvent (juce::MidiMessage::controllerEvent (ch, rng.nextInt (128), rng.nextInt (128)), at); break;
                case 3:  m.addEvent (juce::MidiMessage::pitchWheel (ch, rng.nextInt (16384)), at); break;
                case 4:  m.addEvent (juce::MidiMessage::controllerEvent (ch, 20 + rng.nextInt (10), rng.nextInt (128)), at); break;
                case 5:
                {
                    // Raw bytes as an LV2 host passes them: data bytes of 0x80 and more, cut short.
                    const juce::uint8 raw[3] = { (juce::uint8) (0x80 + rng.nextInt (0x80)), (juce::uint8) rng.nextInt (256), (juce::uint8) rng.nextInt (256) };
                    m.addEvent (raw, 1 + rng.nextInt (3), at);
                    break;
                }
                case 6:  m.addEvent (juce::MidiMessage::allNotesOff (ch), at); break;
                default: m.addEvent (juce::MidiMessage::programChange (ch, rng.nextInt (128)), at); break;
            }
        }
        return m;
    }
};
}

TEST (Torture, EveryRateBlockSizeAndLayoutUnderHostileDriving)
{
    for (double rate : { 8000.0, 44100.0, 96000.0, 384000.0 })
        for (int channels : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (channels) + " ch");
            ProcessorRig rig (rate, 512, channels);
            Driver d { rig.proc, juce::Random ((juce::int64) rate + channels), juce::AudioBuffer<float> (channels, 4096) };

            for (int size : { 1, 2, 3, 511, 4096, -1 })
            {
                const int announced = size > 0 ? size : 512;
                rig.proc.prepareToPlay (rate, announced);
                for (int b = 0; b < (size > 1000 ? 12 : 60); ++b)
                {
                    // A random size (empty blocks too) or, now and then, longer than announced.
                    int n = size > 0 ? size : d.rng.nextInt (1200);
                    if (d.rng.nextInt (10) == 0)
                        n = announced * 2 + d.rng.nextInt (64);
                    d.randomiseParameters (d.rng.nextInt (3) == 0);
                    if (d.rng.nextInt (4) == 0)
                        rig.proc.setCurrentProgram (d.rng.nextInt (rig.proc.getNumPrograms()));
                    d.block (n, d.hostileMidi (n), channels);
                    if (d.rng.nextInt (40) == 0)
                    {
                        rig.proc.releaseResources();
                        rig.proc.prepareToPlay (rate, announced);   // while notes sound
                    }
                }
            }

            EXPECT_TRUE (d.finite);
            EXPECT_LT (d.peak, limit24dB);
            EXPECT_EQ (d.allocations, 0u);

            // Every note ended: after the longest release and the tape's memory, silence.
            setParam (rig.proc, "release", 0.01f);
            setParam (rig.proc, "attack", 0.01f);
            juce::MidiBuffer allOff;
            for (int ch = 1; ch <= 16; ++ch)
                allOff.addEvent (juce::MidiMessage::allNotesOff (ch), 0);
            d.block (512, allOff, channels);
            for (int k = 0; k < (int) (rate * 14.0 / 4096.0); ++k)
                d.block (4096, {}, channels);
            EXPECT_LT (d.buffer.getMagnitude (0, d.buffer.getNumSamples()), 1.0e-4f);
        }
}

TEST (Torture, RunningStatusAndFloodsThroughTheRenderersReader)
{
    // A file with running status on many channels, controller and pitch-wheel floods and
    // thousands of notes, read as the renderer reads it and played in host-sized blocks.
    juce::MidiMessageSequence track;
    juce::Random rng (7);
    for (int i = 0; i < 6000; ++i)
    {
        const double t = i * 0.002;
        const int ch = 1 + rng.nextInt (16);
        track.addEvent (juce::MidiMessage::noteOn (ch, rng.nextInt (128), (juce::uint8) 90), t);
        track.addEvent (juce::MidiMessage::noteOff (ch, rng.nextInt (128)), t + 0.001);
        track.addEvent (juce::MidiMessage::pitchWheel (ch, rng.nextInt (16384)), t);
        track.addEvent (juce::MidiMessage::controllerEvent (ch, rng.nextInt (128), rng.nextInt (128)), t);
    }
    juce::MidiFile file;
    file.setTicksPerQuarterNote (960);
    for (auto* e : track)
        e->message.setTimeStamp (e->message.getTimeStamp() * 1920.0);   // seconds to ticks at 120 BPM
    file.addTrack (track);
    const juce::TemporaryFile temp (".mid");
    {
        juce::FileOutputStream out (temp.getFile());
        ASSERT_TRUE (file.writeTo (out));   // JUCE writes running status where it can
    }

    std::vector<halcyra::TimedMidi> events;
    juce::String error;
    ASSERT_TRUE (halcyra::readMidiFile (temp.getFile(), 48000.0, events, error)) << error;
    halcyra::OfflineRenderer renderer (48000.0, 256);
    const auto audio = renderer.render (events, 1.0);
    const auto stats = halcyra::measure (audio, 48000.0);
    EXPECT_TRUE (stats.finite);
    EXPECT_LT (stats.peak, limit24dB);
    EXPECT_GT (stats.rms, 0.0f);
}
