// MPE: the zone configuration and bend ranges as a controller sends them, each note's own bend,
// pressure and slide acting on that note alone, the master channel for the whole zone, the
// note-keeping stages keyed by channel and note, and a dense MPE stream that loses no note.

#include "TestHelpers.h"
#include "plugin/expression/InstanceSettings.h"
#include "plugin/expression/MpeZone.h"
#include "plugin/transforms/Humanizer.h"

#include <gtest/gtest.h>

using namespace testsupport;
using velmora::MpeLayout;
using velmora::MpeZone;
using velmora::PadSynthVoice;

namespace
{
// Selects a registered parameter with CC 101 and CC 100, carrying the number's upper and lower 7
// bits, then sends its value with data entry CC 6. CC 38 follows when lsb is not negative. For
// example, number 6 sends 101 = 0 and 100 = 6.
void addRpn (juce::MidiBuffer& b, int channel, int number, int msb, int at = 0, int lsb = -1)
{
    b.addEvent (juce::MidiMessage::controllerEvent (channel, 101, number >> 7), at);
    b.addEvent (juce::MidiMessage::controllerEvent (channel, 100, number & 0x7f), at);
    b.addEvent (juce::MidiMessage::controllerEvent (channel, 6, msb), at);
    if (lsb >= 0)
        b.addEvent (juce::MidiMessage::controllerEvent (channel, 38, lsb), at);
}

// RPN 6 is the MPE configuration message. Sent on channel 1 it sets the lower zone's member count;
// sent on 16 it sets the upper zone's.
juce::MidiBuffer configuration (int master, int members)
{
    juce::MidiBuffer b;
    addRpn (b, master, 6, members);
    return b;
}

// Returns the first active voice on that channel and note, or nullptr. It is keyed by both because
// in MPE the same note can sound on two channels at once.
PadSynthVoice* voiceOf (juce::Synthesiser& synth, int channel, int note)
{
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* v = dynamic_cast<PadSynthVoice*> (synth.getVoice (i));
            v->isVoiceActive() && v->isPlayingChannel (channel) && v->getCurrentlyPlayingNote() == note)
            return v;
    return nullptr;
}

/** The 14-bit bend that asks for `semitones` over ±range. */
int wheelFor (float semitones, float range)
{
    // 8192 is the centre. Upward bends scale by 8191, so the full range lands on 16383; downward
    // bends scale by 8192, so it lands on 0. For example, 12 over 48 gives 8192 + 2048 = 10240,
    // and −24 over 48 gives 4096.
    return 8192 + juce::roundToInt (semitones / range * (semitones > 0 ? 8191.0f : 8192.0f));
}

double rmsOf (const juce::AudioBuffer<float>& b)
{
    // A single RMS taken across every channel and sample together.
    double sum = 0.0;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            sum += (double) b.getSample (ch, i) * b.getSample (ch, i);
    return std::sqrt (sum / (double) (b.getNumChannels() * b.getNumSamples()));
}
}

TEST (MpeZone, FollowsConfigurationAndBendRangeMessages)
{
    struct Step { int channel, rpn, msb, lsb; };
    struct Case { const char* what; std::vector<Step> steps; bool enabled; int lower, upper; float member0, master0, member1; };
    // The ranges show defaults of 48 semitones for members and 2 for masters. An MSB of 127 is
    // limited to 96, a 0 is raised to 1, and cents ride in the LSB: 24 + 50/100 = 24.5. Index 0 of
    // each range array is the lower zone and index 1 the upper. A zone that is off still reports
    // 15 lower members until it is set to none. An upper zone of 7 on channels 9–15 leaves the
    // lower zone channels 2–8.
    const Case cases[] = {
        { "a lower zone of 15", { { 1, 6, 15, -1 } }, true, 15, 0, 48.0f, 2.0f, 48.0f },
        { "an upper zone shrinks the lower", { { 1, 6, 15, -1 }, { 16, 6, 7, -1 } }, true, 7, 7, 48.0f, 2.0f, 48.0f },
        { "a configuration on a member channel is no configuration", { { 3, 6, 15, -1 } }, false, 15, 0, 48.0f, 2.0f, 48.0f },
        { "both zones set to none switch it off", { { 1, 6, 15, -1 }, { 1, 6, 0, -1 } }, false, 0, 0, 48.0f, 2.0f, 48.0f },
        { "a member's bend range with cents", { { 1, 6, 15, -1 }, { 5, 0, 24, 50 } }, true, 15, 0, 24.5f, 2.0f, 48.0f },
        { "the master's bend range", { { 1, 6, 15, -1 }, { 1, 0, 12, -1 } }, true, 15, 0, 48.0f, 12.0f, 48.0f },
        { "ranges are limited", { { 1, 6, 15, -1 }, { 2, 0, 127, -1 } }, true, 15, 0, 96.0f, 2.0f, 48.0f },
        { "a member range of 0 is 1", { { 1, 6, 15, -1 }, { 2, 0, 0, -1 } }, true, 15, 0, 1.0f, 2.0f, 48.0f },
        { "a new configuration resets the ranges", { { 1, 6, 15, -1 }, { 2, 0, 12, -1 }, { 1, 6, 15, -1 } }, true, 15, 0, 48.0f, 2.0f, 48.0f },
        { "bend range outside MPE is ignored", { { 2, 0, 12, -1 } }, false, 15, 0, 48.0f, 2.0f, 48.0f },
        { "the upper zone's own member range", { { 16, 6, 4, -1 }, { 14, 0, 36, -1 } }, true, 0, 4, 48.0f, 2.0f, 36.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MpeZone zone;
        for (const auto& s : c.steps)
        {
            juce::MidiBuffer b;
            // Each step goes in its own buffer, so the zone must carry its state across read
            // calls; the later ranges depend on the configuration read before them.
            addRpn (b, s.channel, s.rpn, s.msb, 0, s.lsb);
            zone.read (b);
        }
        const auto l = zone.layout();
        EXPECT_EQ (l.enabled, c.enabled);
        EXPECT_EQ (l.lowerMembers, c.lower);
        EXPECT_EQ (l.upperMembers, c.upper);
        EXPECT_FLOAT_EQ (l.memberBendRange[0], c.member0);
        EXPECT_FLOAT_EQ (l.masterBendRange[0], c.master0);
        EXPECT_FLOAT_EQ (l.memberBendRange[1], c.member1);
    }

    // A non-registered number in between deselects: its data entry changes nothing.
    MpeZone zone;
    juce::MidiBuffer b;
    b.addEvent (juce::MidiMessage::controllerEvent (1, 101, 0), 0);
    b.addEvent (juce::MidiMessage::controllerEvent (1, 100, 6), 0);
    // CC 99 selects a non-registered parameter, so the data entry that follows no longer targets
    // RPN 6.
    b.addEvent (juce::MidiMessage::controllerEvent (1, 99, 0), 0);
    b.addEvent (juce::MidiMessage::controllerEvent (1, 6, 15), 0);
    zone.read (b);
    EXPECT_FALSE (zone.layout().enabled);
}

TEST (Mpe, EachNoteBendsPressesAndSlidesAlone)
{
    ProcessorRig rig;
    auto& synth = rig.proc.getPolySynth();
    EXPECT_TRUE (rig.proc.supportsMPE());

    juce::MidiBuffer start = configuration (1, 15);
    // As a controller plays: each note's first pressure and slide before its note-on.
    start.addEvent (juce::MidiMessage::channelPressureChange (2, 0), 1);
    start.addEvent (juce::MidiMessage::controllerEvent (2, 74, 64), 1);
    start.addEvent (juce::MidiMessage::noteOn (2, 60, 0.8f), 2);
    start.addEvent (juce::MidiMessage::channelPressureChange (3, 127), 3);
    start.addEvent (juce::MidiMessage::controllerEvent (3, 74, 127), 3);
    start.addEvent (juce::MidiMessage::noteOn (3, 64, 0.8f), 4);
    rig.block (start);

    auto* a = voiceOf (synth, 2, 60);
    auto* b = voiceOf (synth, 3, 64);
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    EXPECT_TRUE (a->hasExpression());
    // At the depth of 0.5, pressure 0 gives (1 − 0.5) + 0.5 × 0 = 0.5, and pressure 127 gives 1.
    EXPECT_FLOAT_EQ (a->getPressureLevel(), 0.5f);   // depth 50 %: half level without pressure
    EXPECT_NEAR (b->getPressureLevel(), 1.0f, 1.0e-4f);
    // Slide is measured from centre 64: (127 − 64) / 64 × 0.5 × 4 ≈ 1.97 octaves, while note 60's
    // slide of 64 gives 0.
    EXPECT_NEAR (b->getSlideOctaves(), 4.0f * 0.5f * 63.0f / 64.0f, 0.01f);
    EXPECT_FLOAT_EQ (a->getSlideOctaves(), 0.0f);

    // An octave up on note 60's channel alone, over the 48-semitone member range.
    juce::MidiBuffer bend;
    bend.addEvent (juce::MidiMessage::pitchWheel (2, wheelFor (12.0f, 48.0f)), 0);
    // Only the first of the eight blocks carries the bend; the rest run empty before the check.
    for (int i = 0; i < 8; ++i)
        rig.block (i == 0 ? bend : juce::MidiBuffer());
    EXPECT_NEAR (a->getBendSemitones(), 12.0f, 0.01f);
    EXPECT_FLOAT_EQ (b->getBendSemitones(), 0.0f);

    // The master channel bends both, over its own ±2, on top of each note's bend.
    juce::MidiBuffer master;
    // 16383 is the full upward bend, +2 over the master's default range. It is added to each
    // note's own bend, giving 12 + 2 and 0 + 2.
    master.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 0);
    for (int i = 0; i < 8; ++i)
        rig.block (i == 0 ? master : juce::MidiBuffer());
    EXPECT_NEAR (a->getBendSemitones(), 14.0f, 0.01f);
    EXPECT_NEAR (b->getBendSemitones(), 2.0f, 0.01f);

    // A note started now takes the master's bend and its own channel's at once.
    juce::MidiBuffer late;
    // A bend sent before the note-on applies from the start: −24 on the channel plus +2 from the
    // master gives −22.
    late.addEvent (juce::MidiMessage::pitchWheel (4, wheelFor (-24.0f, 48.0f)), 0);
    late.addEvent (juce::MidiMessage::noteOn (4, 67, 0.8f), 1);
    rig.block (late);
    auto* c = voiceOf (synth, 4, 67);
    ASSERT_NE (c, nullptr);
    EXPECT_NEAR (c->getBendSemitones(), -22.0f, 0.01f);
}

TEST (Mpe, PressureSwellsTheLevelByItsDepth)
{
    // The same note alone, held with a pressure: the level follows (1 − depth) + depth × pressure.
    auto levelWith = [] (bool mpe, int pressure, float depth) {
        // Each call builds a fresh rig. After seedVoices, 60 blocks pass, and only then are 20
        // blocks measured and averaged.
        ProcessorRig rig;
        seedVoices (rig.proc);
        rig.proc.getMpeZone().setPressureDepth (depth);
        juce::MidiBuffer m = mpe ? configuration (1, 15) : juce::MidiBuffer();
        m.addEvent (juce::MidiMessage::channelPressureChange (2, pressure), 1);
        m.addEvent (juce::MidiMessage::noteOn (2, 57, 0.8f), 2);
        rig.block (m);
        for (int i = 0; i < 60; ++i)
            rig.block();
        double sum = 0.0;
        for (int i = 0; i < 20; ++i)
            sum += rmsOf (rig.block());
        return sum / 20.0;
    };

    // Each level is a ratio to the same note without MPE. Pressure 127 gives full level, pressure
    // 0 at depth 0.5 gives half, depth 0 ignores pressure, and depth 1 with no pressure is silent.
    const double plain = levelWith (false, 0, 0.5f);
    EXPECT_NEAR (levelWith (true, 127, 0.5f) / plain, 1.0, 1.0e-3);
    EXPECT_NEAR (levelWith (true, 0, 0.5f) / plain, 0.5, 3.0e-3);
    EXPECT_NEAR (levelWith (true, 0, 0.0f) / plain, 1.0, 1.0e-3);
    EXPECT_LT (levelWith (true, 0, 1.0f) / plain, 1.0e-3);
    EXPECT_NEAR (levelWith (false, 0, 1.0f) / plain, 1.0, 1.0e-6);   // outside MPE pressure is a route source only
}

TEST (Mpe, TheMasterChannelsPedalHoldsTheZone)
{
    ProcessorRig rig;
    // A short release, so released voices end within the 20 blocks run after the pedal lifts.
    setParam (rig.proc, "release", 0.05f);
    auto& synth = rig.proc.getPolySynth();
    juce::MidiBuffer m = configuration (1, 15);
    m.addEvent (juce::MidiMessage::noteOn (2, 60, 0.8f), 1);
    m.addEvent (juce::MidiMessage::noteOn (3, 64, 0.8f), 1);
    // Sustain on master channel 1 must hold notes on every member channel, including the note on
    // channel 5 that is pressed and released while the pedal is down.
    m.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 2);
    m.addEvent (juce::MidiMessage::noteOff (2, 60), 3);
    m.addEvent (juce::MidiMessage::noteOff (3, 64), 3);
    m.addEvent (juce::MidiMessage::noteOn (5, 67, 0.8f), 4);   // pressed under the pedal
    m.addEvent (juce::MidiMessage::noteOff (5, 67), 5);
    rig.block (m);
    for (int i = 0; i < 20; ++i)
        rig.block();
    EXPECT_EQ (countActiveVoices (synth), 3);
    // With the pedal down, none of the three voices may have reached its release stage.
    for (auto [ch, note] : { std::pair { 2, 60 }, { 3, 64 }, { 5, 67 } })
        EXPECT_NE (voiceOf (synth, ch, note)->getEnvelope().getStage(), velmora::LinearEnvelope::Stage::release);

    juce::MidiBuffer lift;
    lift.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 0);
    // Lifting the pedal on the master channel releases all three notes at once.
    rig.block (lift);
    for (int i = 0; i < 20; ++i)
        rig.block();
    EXPECT_EQ (countActiveVoices (synth), 0);
}

TEST (Mpe, MonoHandsBackToTheNoteOnItsOwnChannel)
{
    ProcessorRig rig;
    setParam (rig.proc, "monoMode", 1.0f);
    auto& mono = rig.proc.getMonoSynth();
    juce::MidiBuffer m = configuration (1, 15);
    m.addEvent (juce::MidiMessage::pitchWheel (2, wheelFor (5.0f, 48.0f)), 1);
    m.addEvent (juce::MidiMessage::noteOn (2, 60, 0.8f), 2);
    // The channel 3 key takes the mono voice from sample 100 and lets go at 200. The voice must
    // then return to channel 2's note and carry its +5 bend with it.
    m.addEvent (juce::MidiMessage::noteOn (3, 60, 0.8f), 100);   // the same note on another channel is another key
    m.addEvent (juce::MidiMessage::noteOff (3, 60), 200);
    rig.block (m);
    for (int i = 0; i < 8; ++i)
        rig.block();

    auto* v = dynamic_cast<PadSynthVoice*> (mono.getVoice (0));
    ASSERT_TRUE (v->isVoiceActive());
    EXPECT_TRUE (v->isPlayingChannel (2));   // back on the first key, with its own bend
    EXPECT_NEAR (v->getBendSemitones(), 5.0f, 0.01f);

    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (2, 60), 0);
    rig.block (off);
    for (int i = 0; i < 400; ++i)
        rig.block();
    EXPECT_FALSE (v->isVoiceActive());
}

TEST (Mpe, ArpeggiatedNotesPlayOnTheMasterChannel)
{
    ProcessorRig rig;
    setParam (rig.proc, "arpEnabled", 1.0f);
    // An upper zone: master channel 16 with 15 members. The note is played on member channel 14.
    juce::MidiBuffer m = configuration (16, 15);
    m.addEvent (juce::MidiMessage::noteOn (14, 60, 0.8f), 1);
    rig.block (m);
    for (int i = 0; i < 20; ++i)
        rig.block();
    bool onMaster = false, elsewhere = false;
    // Every active voice is sorted as either on the master channel or elsewhere; arpeggiated
    // output must land on channel 16 alone.
    for (int i = 0; i < rig.proc.getPolySynth().getNumVoices(); ++i)
        if (auto* v = rig.proc.getPolySynth().getVoice (i); v->isVoiceActive())
            (v->isPlayingChannel (16) ? onMaster : elsewhere) = true;
    EXPECT_TRUE (onMaster);
    EXPECT_FALSE (elsewhere);
}

TEST (Mpe, HumanizerKeysByChannelAndCarriesTheExpression)
{
    MpeLayout layout;
    layout.enabled = true;
    layout.lowerMembers = 15;
    // Fifty seeds give fifty different timing shifts, and each must keep the ordering checked
    // below.
    for (juce::int64 seed = 1; seed <= 50; ++seed)
    {
        velmora::Humanizer h;
        h.setMpeLayout (layout);
        h.setRandomSeed (seed);
        juce::MidiBuffer in, out;
        in.addEvent (juce::MidiMessage::pitchWheel (2, 12000), 40);
        in.addEvent (juce::MidiMessage::channelPressureChange (2, 90), 40);
        in.addEvent (juce::MidiMessage::noteOn (2, 60, 0.8f), 41);
        in.addEvent (juce::MidiMessage::noteOn (3, 60, 0.8f), 41);
        in.addEvent (juce::MidiMessage::pitchWheel (2, 9000), 60);
        in.addEvent (juce::MidiMessage::noteOff (3, 60), 80);
        h.process (in, out, 512, 1.0f);

        int bendAt = -1, pressureAt = -1, noteAt = -1, laterBendAt = -1;
        for (const auto meta : out)
        {
            const auto msg = meta.getMessage();
            if (msg.getChannel() != 2) continue;
            if (msg.isPitchWheel()) (msg.getPitchWheelValue() == 12000 ? bendAt : laterBendAt) = meta.samplePosition;
            if (msg.isChannelPressure()) pressureAt = meta.samplePosition;
            if (msg.isNoteOn()) noteAt = meta.samplePosition;
        }
        // A bend and a pressure sent before the note stay at or before it, however far the note
        // moves.
        EXPECT_LE (bendAt, noteAt);
        EXPECT_LE (pressureAt, noteAt);
        // The later bend keeps its distance of 60 − 41 = 19 samples from the note-on, so channel
        // 2's messages shift together with channel 2's note.
        EXPECT_EQ (laterBendAt - noteAt, 60 - 41 + 0) << "the later bend moved as its note did";
        // Offsets are kept per note and channel, and channel 3's note-off ends that entry, so it
        // reads 0.
        EXPECT_EQ (h.getOffset (60, 3), 0);   // channel 3's note ended
    }
}

TEST (Mpe, AFloodOfExpressionLosesNoNoteOrPedal)
{
    // Every member channel sends bend, pressure and slide at every sample while ten notes start,
    // a pedal holds them, they are let go and the pedal is lifted: all ten must sound, and end.
    ProcessorRig rig;
    setParam (rig.proc, "release", 0.05f);
    rig.block (configuration (1, 15));
    // Each flood carries 512 × 15 × 3 = 23040 messages: a bend, a pressure and a slide on channels
    // 2–16 at every sample, their values cycling through the modulo expressions.
    auto flood = [] (juce::MidiBuffer& b) {
        for (int i = 0; i < 512; ++i)
            for (int ch = 2; ch <= 16; ++ch)
            {
                b.addEvent (juce::MidiMessage::pitchWheel (ch, 8192 + (i * 7 + ch) % 400), i);
                b.addEvent (juce::MidiMessage::channelPressureChange (ch, (i + ch) % 128), i);
                b.addEvent (juce::MidiMessage::controllerEvent (ch, 74, (i * 3 + ch) % 128), i);
            }
    };

    juce::MidiBuffer on;
    flood (on);
    // Notes start on channels 2–11 at samples 17 + 41k, the last at 386, all before the pedal at
    // 480.
    for (int k = 0; k < 10; ++k)
        on.addEvent (juce::MidiMessage::noteOn (2 + k, 48 + k * 3, 0.8f), 17 + k * 41);
    on.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 480);
    rig.block (on);
    EXPECT_EQ (countActiveVoices (rig.proc.getPolySynth()), 10);

    juce::MidiBuffer off;
    flood (off);
    // Note-offs come at 3 + 29k, the last at 264, all buried inside the flood.
    for (int k = 0; k < 10; ++k)
        off.addEvent (juce::MidiMessage::noteOff (2 + k, 48 + k * 3), 3 + k * 29);
    rig.block (off);
    for (int i = 0; i < 10; ++i)
        rig.block();
    EXPECT_EQ (countActiveVoices (rig.proc.getPolySynth()), 10);   // the pedal holds them

    juce::MidiBuffer lift;
    flood (lift);
    lift.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 300);
    rig.block (lift);
    for (int i = 0; i < 20; ++i)
        rig.block();
    EXPECT_EQ (countActiveVoices (rig.proc.getPolySynth()), 0);
}

TEST (Mpe, SettingsAreTheInstancesAndOlderStatesPlayWithoutIt)
{
    ScopedUserDataFolder folder;
    ProcessorRig rig;
    // The zone stays off until it is configured or switched on.
    EXPECT_FALSE (rig.proc.getMpeZone().isEnabled());   // a new instance starts without it
    // Upper zone with 5 members, sent through the audio path as a controller would send it.
    rig.block (configuration (16, 5));
    rig.proc.getMpeZone().setPressureDepth (0.25f);
    rig.proc.getMpeZone().setMemberBendRange (24.0f);
    const auto saved = stateOf (rig.proc);

    // A user preset saved now and loaded later leaves MPE as the instance has it.
    ASSERT_TRUE (rig.proc.saveUserPreset ("Keys"));
    // Switching MPE off after saving and then loading the preset leaves it off, so a user preset
    // carries no MPE setting.
    rig.proc.getMpeZone().setEnabled (false);
    rig.proc.loadUserPreset (rig.proc.findUserPresetIndexByName ("Keys"));
    EXPECT_FALSE (rig.proc.getMpeZone().isEnabled());

    ProcessorRig other;
    other.proc.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto l = other.proc.getMpeZone().layout();
    // A processor restored from the saved state takes over the instance settings: upper zone of 5,
    // no lower zone, depth 0.25, and a 24-semitone range at the upper zone's index 1.
    EXPECT_TRUE (l.enabled);
    EXPECT_EQ (l.upperMembers, 5);
    EXPECT_EQ (l.lowerMembers, 0);
    EXPECT_FLOAT_EQ (l.pressureDepth, 0.25f);
    EXPECT_FLOAT_EQ (l.memberBendRange[1], 24.0f);

    // A state from before MPE: the same tree without its settings.
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    // Removing each attribute in InstanceSettings::all from the saved XML gives a state without
    // MPE settings. Loading it switches MPE off even on an instance that had it on.
    for (const auto& name : velmora::InstanceSettings::all)
        xml->removeAttribute (name);
    juce::MemoryBlock older;
    juce::AudioProcessor::copyXmlToBinary (*xml, older);
    other.proc.setStateInformation (older.getData(), (int) older.getSize());
    EXPECT_FALSE (other.proc.getMpeZone().isEnabled());
}
