// The ordinary controllers as modulation sources (mod wheel, breath, expression, aftertouch) and
// the six controller routes: what each source reads, how a route moves its target, where the
// routes are kept, and that the two routes a new instance starts with are plainly heard.

#include "plugin/expression/ControllerRouteState.h"
#include "TestHelpers.h"

#include <juce_dsp/juce_dsp.h>
#include <gtest/gtest.h>

using namespace testsupport;
using velmora::ControllerSources;

namespace
{
juce::MidiBuffer messages (std::initializer_list<juce::MidiMessage> list)
{
    juce::MidiBuffer b;
    int at = 0;
    for (const auto& m : list)
        b.addEvent (m, at++);
    return b;
}

/** The state of a build that had no controller routes: the same tree without their properties. */
juce::MemoryBlock olderStateOf (VelmoraSynthAudioProcessor& proc)
{
    const auto state = stateOf (proc);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    for (int i = 0; i < velmora::ControllerRoutes::numRoutes; ++i)
        for (const auto& name : { velmora::ControllerRouteState::sourceProperty (i), velmora::ControllerRouteState::targetProperty (i),
                                  velmora::ControllerRouteState::depthProperty (i) })
            xml->removeAttribute (name);
    juce::MemoryBlock b;
    juce::AudioProcessor::copyXmlToBinary (*xml, b);
    return b;
}
}

TEST (ControllerSources, EachReadsItsMessages)
{
    struct Case { const char* what; juce::MidiBuffer midi; int source; float expected; };
    const Case cases[] = {
        { "mod wheel, coarse", messages ({ juce::MidiMessage::controllerEvent (1, 1, 127) }), ControllerSources::modWheel, 127.0f * 128.0f / 16383.0f },
        { "mod wheel, fine part", messages ({ juce::MidiMessage::controllerEvent (3, 1, 64), juce::MidiMessage::controllerEvent (3, 33, 127) }),
          ControllerSources::modWheel, (64.0f * 128.0f + 127.0f) / 16383.0f },
        { "a coarse value clears the fine part", messages ({ juce::MidiMessage::controllerEvent (1, 33, 100), juce::MidiMessage::controllerEvent (1, 1, 10) }),
          ControllerSources::modWheel, 10.0f * 128.0f / 16383.0f },
        { "breath", messages ({ juce::MidiMessage::controllerEvent (16, 2, 100) }), ControllerSources::breath, 100.0f / 127.0f },
        { "expression", messages ({ juce::MidiMessage::controllerEvent (2, 11, 127) }), ControllerSources::expression, 1.0f },
        { "channel aftertouch", messages ({ juce::MidiMessage::channelPressureChange (1, 90) }), ControllerSources::channelPressure, 90.0f / 127.0f },
        { "the highest key pressure of the keys held",
          messages ({ juce::MidiMessage::noteOn (1, 60, 0.8f), juce::MidiMessage::noteOn (2, 64, 0.8f),
                      juce::MidiMessage::aftertouchChange (1, 60, 40), juce::MidiMessage::aftertouchChange (2, 64, 100) }),
          ControllerSources::polyPressure, 100.0f / 127.0f },
        { "a released key's pressure no longer counts",
          messages ({ juce::MidiMessage::noteOn (1, 60, 0.8f), juce::MidiMessage::noteOn (1, 64, 0.8f),
                      juce::MidiMessage::aftertouchChange (1, 60, 40), juce::MidiMessage::aftertouchChange (1, 64, 100),
                      juce::MidiMessage::noteOff (1, 64) }),
          ControllerSources::polyPressure, 40.0f / 127.0f },
        { "reset all controllers", messages ({ juce::MidiMessage::controllerEvent (1, 1, 127), juce::MidiMessage::controllerEvent (1, 121, 0) }),
          ControllerSources::modWheel, 0.0f },
        { "the hand controllers are not these", messages ({ juce::MidiMessage::controllerEvent (1, 20, 127) }), ControllerSources::modWheel, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ControllerSources sources;
        sources.read (c.midi, 512);
        EXPECT_FLOAT_EQ (sources.value (c.source), c.expected);
        for (int other = 1; other < ControllerSources::numSources; ++other)
            if (other != c.source)
            {
                EXPECT_EQ (sources.value (other), 0.0f) << ControllerSources::idOf (other);
            }
    }

    // A value holds from block to block until its controller moves again.
    ControllerSources sources;
    sources.read (messages ({ juce::MidiMessage::controllerEvent (1, 2, 64) }), 512);
    sources.read ({}, 512);
    EXPECT_FLOAT_EQ (sources.value (ControllerSources::breath), 64.0f / 127.0f);
}

TEST (ControllerRoutes, OffsetsCountFromZeroAndAreLimitedOnce)
{
    VelmoraSynthAudioProcessor proc { offline };
    resetToDefaults (proc);
    for (int i = 0; i < 10; ++i)
        proc.setMotionRouteDepth (i, 0.0f);
    for (int k = 0; k < 8; ++k)
        proc.setLfoTarget (k, "");
    auto* cutoff = proc.getParameterState().getParameter ("cutoff");
    setParam (proc, "cutoff", cutoff->convertFrom0to1 (0.4f));
    const velmora::MotionState rest;
    auto normalisedCutoff = [&] { return cutoff->convertTo0to1 (proc.getEffectiveParameterValue ("cutoff", rest)); };

    // At rest the knob holds; at full the default mod wheel route adds half the range.
    EXPECT_NEAR (normalisedCutoff(), 0.4f, 1e-5f);
    ProcessorRig rig;   // a processor that reads MIDI: the same routes, driven by blocks
    resetToDefaults (rig.proc);
    for (int i = 0; i < 10; ++i)
        rig.proc.setMotionRouteDepth (i, 0.0f);
    for (int k = 0; k < 8; ++k)
        rig.proc.setLfoTarget (k, "");
    setParam (rig.proc, "cutoff", cutoff->convertFrom0to1 (0.4f));
    auto cutoffAfter = [&] (std::initializer_list<juce::MidiMessage> list) {
        rig.block (messages (list));
        return cutoff->convertTo0to1 (rig.proc.getEffectiveParameterValue ("cutoff", rest));
    };
    const float fullWheel = 127.0f * 128.0f / 16383.0f;   // coarse 127, no fine part
    EXPECT_NEAR (cutoffAfter ({ juce::MidiMessage::controllerEvent (1, 1, 127) }), 0.4f + fullWheel * 0.5f * 0.5f, 1e-5f);
    EXPECT_NEAR (cutoffAfter ({ juce::MidiMessage::controllerEvent (1, 1, 0) }), 0.4f, 1e-5f);

    // A negative depth closes; routes on one target add to the hand and LFO offsets, and the
    // sum is limited once.
    rig.proc.setControllerRoute (2, ControllerSources::breath, "cutoff", -0.6f);
    EXPECT_NEAR (cutoffAfter ({ juce::MidiMessage::controllerEvent (1, 2, 127) }), 0.4f - 0.3f, 1e-5f);
    rig.proc.setControllerRoute (3, ControllerSources::expression, "cutoff", -1.0f);
    EXPECT_NEAR (cutoffAfter ({ juce::MidiMessage::controllerEvent (1, 11, 127) }), 0.0f, 1e-6f);   // 0.4 − 0.3 − 0.5, limited
    velmora::MotionState leftHandRight;
    leftHandRight.left.palmX = 1.0f;
    rig.proc.setMotionRouteDepth (0, 1.0f);   // left palm X on cutoff: +0.5 at the right
    EXPECT_NEAR (cutoff->convertTo0to1 (rig.proc.getEffectiveParameterValue ("cutoff", leftHandRight)), 0.4f + 0.5f - 0.3f - 0.5f, 1e-5f);
    rig.proc.setMotionRouteDepth (0, 0.0f);
    EXPECT_NEAR (cutoffAfter ({ juce::MidiMessage::controllerEvent (1, 2, 0), juce::MidiMessage::controllerEvent (1, 11, 0) }), 0.4f, 1e-5f);

    // Out-of-range depths clamp, not-a-number is no depth, unknown sources move nothing.
    rig.proc.setControllerRoute (4, ControllerSources::modWheel, "resonance", 7.0f);
    EXPECT_EQ (rig.proc.getControllerRoutes().getDepth (4), 1.0f);
    rig.proc.setControllerRoute (4, ControllerSources::modWheel, "resonance", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (rig.proc.getControllerRoutes().getDepth (4), 0.0f);
    rig.proc.setControllerRoute (4, 99, "resonance", 1.0f);
    EXPECT_EQ (rig.proc.getControllerRoutes().getSource (4), ControllerSources::none);
}

TEST (ControllerRoutes, NewInstancesGetTheDefaultsOlderStatesAndPresetsNone)
{
    VelmoraSynthAudioProcessor fresh { offline };
    const auto& routes = fresh.getControllerRoutes();
    EXPECT_EQ (routes.getSource (0), ControllerSources::modWheel);
    EXPECT_EQ (routes.getTarget (0), "cutoff");
    EXPECT_FLOAT_EQ (routes.getDepth (0), 0.5f);
    EXPECT_EQ (routes.getSource (1), ControllerSources::channelPressure);
    EXPECT_EQ (routes.getTarget (1), "filterDrive");
    EXPECT_FLOAT_EQ (routes.getDepth (1), 0.3f);
    for (int i = 2; i < velmora::ControllerRoutes::numRoutes; ++i)
        EXPECT_EQ (routes.getSource (i), ControllerSources::none);

    // A state of its own comes back whole; a program change leaves the routes alone.
    fresh.setControllerRoute (3, ControllerSources::breath, "shimmer", -0.25f);
    fresh.setCurrentProgram (5);
    EXPECT_EQ (fresh.getControllerRoutes().getTarget (3), "shimmer");
    const auto saved = stateOf (fresh);
    VelmoraSynthAudioProcessor restored { offline };
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (restored.getControllerRoutes().getSource (3), ControllerSources::breath);
    EXPECT_FLOAT_EQ (restored.getControllerRoutes().getDepth (3), -0.25f);
    EXPECT_EQ (stateOf (restored), saved);

    // A state from before controller routes existed restores with none, and writes them empty.
    const auto older = olderStateOf (fresh);
    VelmoraSynthAudioProcessor old { offline };
    old.setStateInformation (older.getData(), (int) older.getSize());
    for (int i = 0; i < velmora::ControllerRoutes::numRoutes; ++i)
        EXPECT_EQ (old.getControllerRoutes().getSource (i), ControllerSources::none) << i;
    EXPECT_EQ (old.getParameterState().state["controllerRoute0Source"].toString(), "");
}

TEST (ControllerRoutes, UserPresetsCarryThemAndOlderPresetsHaveNone)
{
    const ScopedUserDataFolder folder;
    {
        VelmoraSynthAudioProcessor proc { offline };
        proc.setControllerRoute (0, ControllerSources::expression, "release", 0.75f);
        ASSERT_TRUE (proc.saveUserPreset ("Expressive"));
        proc.setControllerRoute (0, ControllerSources::modWheel, "cutoff", 0.5f);
        proc.loadUserPreset (proc.findUserPresetIndexByName ("Expressive"));
        EXPECT_EQ (proc.getControllerRoutes().getSource (0), ControllerSources::expression);
        EXPECT_EQ (proc.getControllerRoutes().getTarget (0), "release");

        // A patch written before controller routes existed loads with none.
        const auto store = proc.getUserPresetStoreFile();
        ASSERT_TRUE (store.replaceWithText ("<UserPresetBank><Patch name=\"Old\"><PARAMETERS currentPreset=\"3\"/></Patch></UserPresetBank>"));
        proc.loadUserPresetsFromDisk();
        proc.loadUserPreset (0);
        for (int i = 0; i < velmora::ControllerRoutes::numRoutes; ++i)
            EXPECT_EQ (proc.getControllerRoutes().getSource (i), ControllerSources::none) << i;
    }
}

TEST (ControllerRoutes, TheDefaultRoutesArePlainlyHeard)
{
    // A held chord, rendered twice from the same seeds: once with the controller at rest, once
    // fully on from the start: the level, and the level above 3 kHz.
    struct Measure { double level, highs; };
    auto render = [] (bool everyDefault, const juce::MidiMessage& controller, bool move) {
        ProcessorRig rig (48000.0, 512, 2, everyDefault);
        seedVoices (rig.proc);
        rig.proc.getArpeggiator().setRandomSeed (5);
        rig.proc.getHumanizer().setRandomSeed (6);
        std::vector<float> out;
        for (int b = 0; b < 300; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
            {
                if (move)
                    midi.addEvent (controller, 0);
                for (int n : { 48, 55, 60, 64 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), 0);
            }
            const auto& buffer = rig.block (midi);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                out.push_back (buffer.getSample (0, i));
        }

        // Four windows over the last 2.7 s, so no one moment of the arpeggio decides.
        constexpr int order = 15, size = 1 << order, windows = 4;
        juce::dsp::FFT fft (order);
        std::vector<float> spectrum (2 * size, 0.0f);
        Measure m { 0.0, 0.0 };
        for (int w = 0; w < windows; ++w)
        {
            const size_t from = out.size() - (size_t) (windows - w) * size;
            std::fill (spectrum.begin(), spectrum.end(), 0.0f);
            for (int i = 0; i < size; ++i)
                spectrum[(size_t) i] = out[from + (size_t) i] * (0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / size));
            fft.performFrequencyOnlyForwardTransform (spectrum.data());
            for (int k = 1; k < size / 2; ++k)
            {
                const double power = (double) spectrum[(size_t) k] * spectrum[(size_t) k];
                m.level += power;
                m.highs += k * 48000.0 / size >= 3000.0 ? power : 0.0;
            }
        }
        return m;
    };

    // Not listed: the mod wheel on "Mirror Core", whose filter already stands at 7.2 kHz above a
    // quiet, dark arpeggio; opening it further changes the level by 0.1 dB and only a trace of
    // highs near the noise floor.
    struct Case { const char* what; bool everyDefault; juce::MidiMessage controller; bool highs; double atLeastDb; };
    const Case cases[] = {
        { "mod wheel opens the filter, every parameter at its default", true, juce::MidiMessage::controllerEvent (1, 1, 127), true, 6.0 },
        { "aftertouch swells, every parameter at its default", true, juce::MidiMessage::channelPressureChange (1, 127), false, 2.0 },
        { "aftertouch swells, \"Mirror Core\"", false, juce::MidiMessage::channelPressureChange (1, 127), false, 2.0 },
    };
    for (const auto& c : cases)
    {
        const auto still = render (c.everyDefault, c.controller, false);
        const auto moved = render (c.everyDefault, c.controller, true);
        const double levelDb = 10.0 * std::log10 (moved.level / still.level);
        const double highsDb = 10.0 * std::log10 (moved.highs / still.highs);
        std::cout << c.what << ": level " << levelDb << " dB, above 3 kHz " << highsDb << " dB\n";
        EXPECT_GT (c.highs ? highsDb : levelDb, c.atLeastDb) << c.what;
    }
}
