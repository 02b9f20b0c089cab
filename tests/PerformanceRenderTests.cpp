// A player's performance, as a MIDI file a keyboard and an MPE controller would leave: the mod
// wheel, breath, expression, channel and polyphonic aftertouch, the three pedals, a program
// change and an MPE phrase with its own bends, pressure and slide, through the renderer in
// every note mode. It stays finite, it sounds, and every note it starts ends.

#include "TestHelpers.h"
#include "render/OfflineRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testsupport;

namespace
{
juce::MidiMessageSequence performance()
{
    juce::MidiMessageSequence s;
    auto at = [&s] (double seconds, juce::MidiMessage m) { s.addEvent (m, seconds * 960.0); };   // 960 ticks a second

    // A chord under a rising mod wheel, breath and expression, swelled by aftertouch.
    for (int note : { 60, 64, 67 })
        at (0.0, juce::MidiMessage::noteOn (1, note, (juce::uint8) 96));
    for (int k = 0; k <= 40; ++k)
    {
        const double t = 0.05 * k;
        at (t, juce::MidiMessage::controllerEvent (1, 1, k * 3));
        at (t, juce::MidiMessage::controllerEvent (1, 33, (k * 7) % 128));
        at (t + 0.01, juce::MidiMessage::controllerEvent (1, 2, 127 - k * 3));
        at (t + 0.02, juce::MidiMessage::controllerEvent (1, 11, 64 + k));
        at (t + 0.03, juce::MidiMessage::channelPressureChange (1, k * 3));
        at (t + 0.04, juce::MidiMessage::aftertouchChange (1, 64, (k * 5) % 128));
    }

    // Sustain: the chord released under the pedal, another note played and released, pedal up.
    at (1.0, juce::MidiMessage::controllerEvent (1, 64, 127));
    for (int note : { 60, 64, 67 })
        at (1.5, juce::MidiMessage::noteOff (1, note));
    at (1.8, juce::MidiMessage::noteOn (1, 72, (juce::uint8) 80));
    at (2.2, juce::MidiMessage::noteOff (1, 72));
    at (2.5, juce::MidiMessage::controllerEvent (1, 64, 0));

    // Sostenuto holds the bass, not the notes after it; the soft pedal softens a note.
    at (2.6, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 90));
    at (2.7, juce::MidiMessage::controllerEvent (1, 66, 127));
    at (2.8, juce::MidiMessage::noteOff (1, 48));
    at (2.9, juce::MidiMessage::noteOn (1, 55, (juce::uint8) 90));
    at (3.1, juce::MidiMessage::noteOff (1, 55));
    at (3.3, juce::MidiMessage::controllerEvent (1, 66, 0));
    at (3.4, juce::MidiMessage::controllerEvent (1, 67, 127));
    at (3.5, juce::MidiMessage::noteOn (1, 62, (juce::uint8) 110));
    at (4.0, juce::MidiMessage::noteOff (1, 62));
    at (4.05, juce::MidiMessage::controllerEvent (1, 67, 0));

    // A bank select and a program change mid-performance, with a note held across it.
    at (4.1, juce::MidiMessage::noteOn (1, 65, (juce::uint8) 90));
    at (4.2, juce::MidiMessage::controllerEvent (1, 0, 0));
    at (4.2, juce::MidiMessage::controllerEvent (1, 32, 0));
    at (4.2, juce::MidiMessage::programChange (1, 12));
    at (4.6, juce::MidiMessage::noteOff (1, 65));

    // An MPE phrase: the configuration (lower zone, 15 members), three notes on their own
    // channels, each bending, pressing and sliding on its own, then released while bent.
    at (5.0, juce::MidiMessage::controllerEvent (1, 101, 0));
    at (5.0, juce::MidiMessage::controllerEvent (1, 100, 6));
    at (5.0, juce::MidiMessage::controllerEvent (1, 6, 15));
    for (int v = 0; v < 3; ++v)
    {
        const int channel = 2 + v, note = 57 + 4 * v;
        const double start = 5.1 + 0.1 * v;
        at (start - 0.001, juce::MidiMessage::pitchWheel (channel, 8192));
        at (start - 0.001, juce::MidiMessage::channelPressureChange (channel, 0));
        at (start - 0.001, juce::MidiMessage::controllerEvent (channel, 74, 64));
        at (start, juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100));
        for (int k = 1; k <= 60; ++k)
        {
            const double t = start + 0.02 * k;
            at (t, juce::MidiMessage::pitchWheel (channel, 8192 + (int) (3000.0 * std::sin (0.2 * k + v))));
            at (t, juce::MidiMessage::channelPressureChange (channel, (k * 2 + 20 * v) % 128));
            at (t, juce::MidiMessage::controllerEvent (channel, 74, (64 + k + 10 * v) % 128));
        }
        at (start + 1.3, juce::MidiMessage::noteOff (channel, note));
    }
    at (5.6, juce::MidiMessage::pitchWheel (1, 12000));   // the master bend moves them all
    at (6.6, juce::MidiMessage::pitchWheel (1, 8192));
    s.updateMatchedPairs();
    return s;
}

int activeVoices (VelmoraSynthAudioProcessor& proc)
{
    return countActiveVoices (proc.getPolySynth()) + countActiveVoices (proc.getMonoSynth());
}
}

TEST (PerformanceRender, APlayersPerformanceEndsEveryNoteInEveryMode)
{
    ScopedUserDataFolder folder;
    const auto midiPath = folder.root.getChildFile ("performance.mid");
    {
        juce::MidiFile file;
        file.setTicksPerQuarterNote (480);   // at the file's default 120 bpm: 960 ticks a second
        file.addTrack (performance());
        juce::FileOutputStream out (midiPath);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (file.writeTo (out));
    }

    struct Mode { const char* what; std::vector<std::pair<const char*, const char*>> settings; };
    const Mode modes[] = {
        { "poly", {} },
        { "mono legato", { { "monoMode", "1" } } },
        { "arpeggiator", { { "arpEnabled", "1" } } },
        { "Mirror", { { "mirrorEnabled", "1" } } },
        { "Mirror and arpeggiator", { { "mirrorEnabled", "1" }, { "arpEnabled", "1" } } },
    };
    for (const auto& mode : modes)
    {
        SCOPED_TRACE (mode.what);
        halcyra::OfflineRenderer renderer (48000.0, 256);
        renderer.seedRandomSources (7);
        juce::String error;
        std::vector<halcyra::TimedMidi> events;
        ASSERT_TRUE (halcyra::readMidiFile (midiPath, 48000.0, events, error)) << error;
        for (const auto& [id, value] : mode.settings)
            ASSERT_TRUE (renderer.setParameter (id, value, error)) << error;
        renderer.processor().setMidiProgramChangesEnabled (true);

        const auto audio = renderer.renderUntilSilent (events, 90.0);
        bool finite = true;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                finite = finite && std::isfinite (audio.getSample (c, i));
        EXPECT_TRUE (finite);
        EXPECT_GT (audio.getMagnitude (0, 0, 48000 * 4), 0.01f) << "it sounds";
        EXPECT_GT (audio.getMagnitude (0, 48000 * 5, 48000), 0.001f) << "the MPE phrase sounds";
        EXPECT_LT (audio.getMagnitude (0, audio.getNumSamples() - 24000, 24000), 1.0e-4f) << "it dies away";
        EXPECT_EQ (activeVoices (renderer.processor()), 0) << "every note ended";
        EXPECT_EQ (renderer.processor().getCurrentProgram(), 12);
        EXPECT_TRUE (renderer.processor().getMpeZone().isEnabled());
    }
}
