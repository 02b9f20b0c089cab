/*
 * Unit tests for the MIDI transforms: the arpeggiator, mirror, mono note stack, soft pedal and
 * humanizer. Each test builds a juce::MidiBuffer of input, passes it to a transform's process or
 * processMidi call, and compares the output with numbers worked out by hand. The arpeggiator and
 * mirror keep notes, queues and clock position between calls. Their tests therefore call them
 * block after block and use collect to turn block-relative positions into absolute sample times.
 * Timing cases assume 48 kHz and 120 BPM, where a quarter note is 24000 samples and a 1/16 step is
 * 6000.
 */
#include "plugin/expression/SoftPedal.h"
#include "plugin/transforms/Arpeggiator.h"
#include "plugin/transforms/Humanizer.h"
#include "plugin/transforms/MirrorTransform.h"
#include "plugin/transforms/MonoNoteStack.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

using namespace velmora;

namespace
{
// One note-on or note-off as the tests compare it, flattened out of a juce::MidiMessage.
struct Ev
{
    // Absolute sample position: the block's start plus the event's position inside the block.
    long long at;
    bool on;
    int note, velocity, channel;
};

// Appends only note-ons and note-offs, so controllers and pitch bend in the output are ignored.
// JUCE reports a note-on of velocity 0 as not a note-on, so such an event is recorded with on set
// to false.
void collect (const juce::MidiBuffer& out, long long blockStart, std::vector<Ev>& into)
{
    for (const auto meta : out)
    {
        const auto m = meta.getMessage();
        if (m.isNoteOnOrOff())
            into.push_back ({ blockStart + meta.samplePosition, m.isNoteOn(), m.getNoteNumber(), m.getVelocity(), m.getChannel() });
    }
}

// Pitches of the note-ons in output order; note-offs are dropped, so patterns can be compared step
// by step.
std::vector<int> onNotes (const std::vector<Ev>& evs)
{
    std::vector<int> notes;
    for (const auto& e : evs)
        if (e.on)
            notes.push_back (e.note);
    return notes;
}

// All keys go on channel 1 at velocity 100 and at the same position. A MidiBuffer keeps events of
// equal position in the order they were added, so the list order is the order the transform sees.
juce::MidiBuffer keys (std::initializer_list<int> notes, bool down = true, int at = 0)
{
    juce::MidiBuffer b;
    for (int n : notes)
        b.addEvent (down ? juce::MidiMessage::noteOn (1, n, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, n), at);
    return b;
}

/** Runs the arpeggiator block by block: `first` in block 0, nothing after. */
std::vector<Ev> runArp (Arpeggiator& arp, const juce::MidiBuffer& first, int blocks, const Arpeggiator::Settings& s,
                        int blockSize = 512, double rate = 48000.0, double bpm = 120.0)
{
    std::vector<Ev> evs;
    juce::MidiBuffer out;
    for (int b = 0; b < blocks; ++b)
    {
        out.clear();
        // Blocks after the first get an empty buffer, so no note-off is ever sent and the keys
        // stay held for the whole run.
        arp.processMidi (b == 0 ? first : juce::MidiBuffer(), out, blockSize, rate, bpm, s);
        // Block b starts at b × blockSize. With the default 512, an event at position 88 of block
        // 3 is recorded at 1624.
        collect (out, (long long) b * blockSize, evs);
    }
    return evs;
}
}

// The keys are pressed as 67, 60, 64, yet the expected patterns start from the lowest pitch. The
// order therefore follows pitch, not the order of pressing.
TEST (Arpeggiator, PatternsOverHeldNotes)
{
    struct Case { int pattern, octaves; std::vector<int> expected; };
    const Case cases[] = {
        { Arpeggiator::up, 2, { 60, 64, 67, 72, 76, 79, 60, 64 } },
        { Arpeggiator::upDown, 1, { 60, 64, 67, 64, 60, 64, 67, 64 } },
        { Arpeggiator::down, 1, { 67, 64, 60, 67, 64, 60, 67, 64 } },
        { Arpeggiator::chord, 2, { 60, 64, 67, 72, 76, 79, 60, 64 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pattern);
        Arpeggiator arp;
        Arpeggiator::Settings s;
        s.pattern = c.pattern;
        s.octaves = c.octaves;
        // 8 × 6000 / 512 + 1 is 94 blocks, or 48128 samples. That covers the eighth step, which
        // starts at 7 × 6000 = 42000.
        auto notes = onNotes (runArp (arp, keys ({ 67, 60, 64 }), 8 * 6000 / 512 + 1, s));
        // Only the first eight steps are compared, which cuts off whatever the run produced past
        // them.
        notes.resize (8);
        EXPECT_EQ (notes, c.expected);
    }
}

TEST (Arpeggiator, StepLengthsSwingAndGate)
{
    struct Case { int rate; float swing; std::vector<long long> starts; };
    // In the swung case, 3060 is 6000 × (1 − 0.49), so the first step of each pair is 3060 samples
    // and the second is 8940. Each pair still spans 12000, and every other step stays on the
    // straight grid. For rate 1, a triplet eighth is two thirds of 12000, which gives 8000.
    const Case cases[] = {
        { 2, 0.0f, { 0, 6000, 12000, 18000 } },        // 1/16 at 120 BPM, 48 kHz
        { 1, 0.0f, { 0, 8000, 16000, 24000 } },        // 1/8T
        { 2, 0.49f, { 0, 3060, 12000, 15060 } },       // swung: short first, then long
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        Arpeggiator arp;
        Arpeggiator::Settings s;
        s.rate = c.rate;
        s.swing = c.swing;
        std::vector<long long> starts;
        // A single held key gives one note per step, so the note-on times are the step starts.
        for (const auto& e : runArp (arp, keys ({ 60 }), 60, s))
            if (e.on)
                starts.push_back (e.at);
        starts.resize (4);
        EXPECT_EQ (starts, c.starts);
    }

    // Minimum gate: a tenth of the step.
    Arpeggiator arp;
    Arpeggiator::Settings s;
    // A gate of 0.1 on a 6000-sample step should end each note 600 samples after it starts.
    s.gate = 0.1f;
    const auto evs = runArp (arp, keys ({ 60 }), 20, s);
    ASSERT_GE (evs.size(), 2u);
    EXPECT_TRUE (evs[0].on);
    EXPECT_FALSE (evs[1].on);
    EXPECT_EQ (evs[1].at - evs[0].at, 600);
    // The key was pressed at velocity 100, but the arpeggiator plays at 110, so the key's velocity
    // is not passed on.
    EXPECT_EQ (evs[0].velocity, 110);
    EXPECT_EQ (evs[0].channel, 1);
}

TEST (Arpeggiator, CeilingReleasesAndForeignEvents)
{
    Arpeggiator::Settings s;
    {
        Arpeggiator arp;   // octave shifts above 127 play as 127
        auto notes = onNotes (runArp (arp, keys ({ 120, 124 }), 50, s));
        notes.resize (4);
        // With these settings, the third and fourth steps would be 132 and 136, which are past the
        // MIDI range. Both are expected as 127.
        EXPECT_EQ (notes, (std::vector<int> { 120, 124, 127, 127 }));
    }
    {
        Arpeggiator arp;   // pressed and released within one block: never played
        auto both = keys ({ 60 });
        both.addEvent (juce::MidiMessage::noteOff (1, 60), 200);
        // The note-on at 0 and the note-off at 200 fall in the same block, before any step plays.
        // Nothing is expected for the next 30 blocks either.
        EXPECT_TRUE (runArp (arp, both, 30, s).empty());
    }
    {
        Arpeggiator arp;   // the last key released: every active note ends at sample 0
        juce::MidiBuffer out;
        arp.processMidi (keys ({ 60, 64 }), out, 512, 48000.0, 120.0, s);
        // A 512-sample block holds only the first 6000-sample step, so exactly one note is
        // sounding.
        ASSERT_EQ (arp.getActiveNotes().size(), 1u);
        out.clear();
        // Both keys are released at sample 400 of the second block. No new step falls inside this
        // block.
        arp.processMidi (keys ({ 60, 64 }, false, 400), out, 512, 48000.0, 120.0, s);
        std::vector<Ev> evs;
        collect (out, 0, evs);
        ASSERT_EQ (evs.size(), 1u);
        EXPECT_FALSE (evs[0].on);
        // The note-off is expected at the block's start, not at sample 400 where the keys went up.
        EXPECT_EQ (evs[0].at, 0);
    }
    {
        Arpeggiator arp;   // controllers, pitch bend and the keys themselves never pass
        auto in = keys ({ 60 });
        in.addEvent (juce::MidiMessage::controllerEvent (1, 20, 64), 3);
        in.addEvent (juce::MidiMessage::pitchWheel (1, 1000), 4);
        juce::MidiBuffer out;
        arp.processMidi (in, out, 512, 48000.0, 120.0, s);
        // The one event left is the arpeggiator's own step. The key's note-on at velocity 100,
        // controller 20 and the pitch wheel are all absent from the output.
        EXPECT_EQ (out.getNumEvents(), 1);
        for (const auto meta : out)
            EXPECT_TRUE (meta.getMessage().isNoteOn() && meta.getMessage().getVelocity() == 110);
    }
}

TEST (Arpeggiator, ReleasedKeysAndDegenerateClocksAreSafe)
{
    Arpeggiator::Settings s;
    s.octaves = 1;
    Arpeggiator arp;
    juce::MidiBuffer out;
    // 12010 samples take in the steps at 0, 6000 and 12000, but not the one at 18000.
    arp.processMidi (keys ({ 60, 64, 67, 72 }), out, 6000 * 2 + 10, 48000.0, 120.0, s);   // steps 60 64 67; index 3 next
    out.clear();
    juce::MidiBuffer release = keys ({ 67, 72 }, false);
    // Releasing 67 and 72 leaves two keys while the pattern index stands at 3.
    arp.processMidi (release, out, 6000, 48000.0, 120.0, s);
    std::vector<Ev> evs;
    collect (out, 0, evs);
    ASSERT_FALSE (onNotes (evs).empty());
    // Because index 3 is past the end of a two-key list, it starts again from 0, which is 60.
    EXPECT_EQ (onNotes (evs)[0], 60);   // index wrapped to the start of the shorter list

    // "Down" keeps its index: max(0, 2 - 1 - 3) reads the lowest of the two keys left.
    Arpeggiator::Settings downSettings = s;
    downSettings.pattern = Arpeggiator::down;
    Arpeggiator downArp;
    out.clear();
    // The same first block in "down" order plays 72, 67 and 64 from four keys.
    downArp.processMidi (keys ({ 60, 64, 67, 72 }), out, 6000 * 2 + 10, 48000.0, 120.0, downSettings);   // 72 67 64
    out.clear();
    downArp.processMidi (release, out, 6000, 48000.0, 120.0, downSettings);
    evs.clear();
    collect (out, 0, evs);
    ASSERT_FALSE (onNotes (evs).empty());
    EXPECT_EQ (onNotes (evs)[0], 60);

    // A sample rate of zero or below is expected to produce no events, not even the first step.
    for (double rate : { 0.0, -48000.0 })
    {
        Arpeggiator a;
        juce::MidiBuffer o;
        a.processMidi (keys ({ 60 }), o, 512, rate, 120.0, s);
        EXPECT_EQ (o.getNumEvents(), 0);
    }
    Arpeggiator fast;
    juce::MidiBuffer o;
    // At 10^12 BPM a step is far shorter than one sample.
    fast.processMidi (keys ({ 60 }), o, 512, 48000.0, 1.0e12, s);   // returns, plays nothing
    EXPECT_EQ (o.getNumEvents(), 0);
}

TEST (Mirror, PowerFifthDepthAndPairedNoteOffs)
{
    MirrorTransform mirror;
    MirrorTransform::Settings s;   // Power 5th, range 0, depth 0.72
    s.delayMs = 0.0f;
    juce::MidiBuffer in, out;
    in.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    mirror.process (in, out, 512, 48000.0, s);
    std::vector<Ev> evs;
    collect (out, 0, evs);
    ASSERT_EQ (evs.size(), 2u);
    // With no delay, the source note comes out unchanged at its own position.
    EXPECT_EQ (evs[0].note, 60); EXPECT_EQ (evs[0].velocity, 100); EXPECT_EQ (evs[0].at, 10);
    // Power 5th adds seven semitones, so 60 becomes 67. Its velocity is 100 × 0.72 = 72.
    EXPECT_EQ (evs[1].note, 67); EXPECT_EQ (evs[1].velocity, 72);  EXPECT_EQ (evs[1].at, 10);

    in.clear();
    in.addEvent (juce::MidiMessage::noteOff (1, 60), 30);
    mirror.process (in, out, 512, 48000.0, s);
    evs.clear();
    collect (out, 0, evs);
    ASSERT_EQ (evs.size(), 2u);
    EXPECT_FALSE (evs[0].on); EXPECT_EQ (evs[0].note, 60);
    EXPECT_FALSE (evs[1].on); EXPECT_EQ (evs[1].note, 67);

    in.clear();   // a key pressed before the mirror came on passes alone
    in.addEvent (juce::MidiMessage::noteOff (1, 50), 0);
    mirror.process (in, out, 512, 48000.0, s);
    // Key 50 was never seen going down, so its note-off gets no mirror partner.
    EXPECT_EQ (out.getNumEvents(), 1);
}

TEST (Mirror, DelayAcrossTwoBlockBoundaries)
{
    MirrorTransform mirror;
    MirrorTransform::Settings s;   // 26 ms at 48 kHz = 1248 samples
    juce::MidiBuffer out;
    std::vector<Ev> evs;
    for (int b = 0; b < 4; ++b)
    {
        juce::MidiBuffer in;
        if (b == 0)
            in.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 100);
        mirror.process (in, out, 512, 48000.0, s);
        collect (out, b * 512, evs);
    }
    ASSERT_EQ (evs.size(), 2u);
    EXPECT_EQ (evs[1].note, 67);
    // The note-on at 100 plus 1248 samples is 1348, which is past two block boundaries: 512 × 2 +
    // 324.
    EXPECT_EQ (evs[1].at, 2 * 512 + 324);
    // Once its note has been placed, the pending queue is expected to be empty.
    EXPECT_TRUE (mirror.getPending().empty());
}

TEST (Mirror, ShortenedDelayNeverPutsANoteOffBeforeItsNoteOn)
{
    // The delay falls from 250 ms to 0 while the key is down (a knob, a hand or an LFO): the
    // mirror note-off waits for its own note-on, in the queue and in the block alike.
    for (int releaseBlock : { 1, 30 })
    {
        SCOPED_TRACE (releaseBlock);
        MirrorTransform mirror;
        MirrorTransform::Settings s;
        std::vector<Ev> evs;
        juce::MidiBuffer out;
        for (int b = 0; b < 40; ++b)
        {
            // The delay is 250 ms, or 12000 samples, only in block 0. From block 1 on it is 0.
            s.delayMs = b == 0 ? 250.0f : 0.0f;
            juce::MidiBuffer in;
            if (b == 0) in.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            if (b == releaseBlock) in.addEvent (juce::MidiMessage::noteOff (1, 60), 5);
            mirror.process (in, out, 512, 48000.0, s);
            collect (out, (long long) b * 512, evs);
        }
        std::vector<Ev> mirrorEvents;
        for (const auto& e : evs)
            if (e.note == 67)
                mirrorEvents.push_back (e);
        ASSERT_EQ (mirrorEvents.size(), 2u);
        EXPECT_TRUE (mirrorEvents[0].on);
        // The mirror note-on keeps the time it was queued with, 0 + 12000, even though the delay
        // has since dropped to 0.
        EXPECT_EQ (mirrorEvents[0].at, 12000);
        EXPECT_FALSE (mirrorEvents[1].on);
        // When the key is released in block 1, at sample 517, the mirror note-off has to wait
        // until 12000. When it is released in block 30, at sample 15365, the note-off comes at
        // that sample, because the note-on already came at 12000.
        EXPECT_EQ (mirrorEvents[1].at, juce::jmax (12000LL, releaseBlock * 512LL + 5));
        EXPECT_TRUE (mirror.getPending().empty());
    }
}

TEST (Mirror, NotesForModesAxesAndRanges)
{
    struct Case { int mode, axis, range; std::vector<int> held; int source, expected; };
    // Worked cases: 10 + 7 − 24 = −7, which is held at 0, and 60 + 7 − 24 = 43. With root 55, 60
    // mirrors to 55 − 5 = 50. Around 64, 60 becomes 68 and 62 becomes 66. From 58, the candidates
    // 52 and 64 are both 6 away, so the lower one, 52, is used, giving 52 − 6 = 46.
    const Case cases[] = {
        { MirrorTransform::power5th, 0, -2, { 10 }, 10, 0 },           // below 0 plays as 0
        { MirrorTransform::octaveFlip, 0, 2, { 120 }, 120, 127 },       // above 127 plays as 127
        { MirrorTransform::power5th, 0, -2, { 60 }, 60, 43 },
        { MirrorTransform::rootMirror, 0, 0, { 55, 60 }, 60, 50 },
        { MirrorTransform::rootMirror, 0, 1, { 55 }, 55, 67 },          // the root itself: doubled R away
        { MirrorTransform::axisMirror, 0, 0, { 55, 60 }, 60, 50 },      // "Played Root" = root mirror
        { MirrorTransform::axisMirror, 5, 0, { 60 }, 60, 68 },          // around E: 64 is nearest
        { MirrorTransform::axisMirror, 5, 0, { 62 }, 62, 66 },
        { MirrorTransform::axisMirror, 5, 0, { 58 }, 58, 46 },          // tie between 52 and 64: lower
        { 9, 0, 0, { 60 }, 60, 67 },                                     // unknown mode: Power 5th
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << " axis " << c.axis << " source " << c.source);
        MirrorTransform mirror;
        MirrorTransform::Settings s;
        s.mode = c.mode; s.axis = c.axis; s.range = c.range; s.delayMs = 0.0f;
        juce::MidiBuffer in, out;
        for (int n : c.held)
            in.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 90), 0);
        mirror.process (in, out, 64, 48000.0, s);
        // The first argument is 0 in every case, and the note looked up is the source key.
        EXPECT_EQ (mirror.getMappedNote (0, c.source), c.expected);
    }
}

TEST (Mirror, RetriggerEndsTheEarlierMirrorNoteFirst)
{
    MirrorTransform mirror;
    MirrorTransform::Settings s;
    s.delayMs = 0.0f;
    juce::MidiBuffer in, out;
    in.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), 0);
    in.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), 50);
    // Two note-ons for the same key on channel 2, 50 samples apart, with no note-off in between.
    mirror.process (in, out, 512, 48000.0, s);
    std::vector<Ev> evs;
    collect (out, 0, evs);
    ASSERT_EQ (evs.size(), 5u);
    EXPECT_TRUE (evs[2].on); EXPECT_EQ (evs[2].note, 60);
    // Before the second mirror note-on, the earlier mirror note 67 is ended on the channel it
    // sounded on. The repeated source note-on, in contrast, is passed on without a note-off of its
    // own.
    EXPECT_FALSE (evs[3].on); EXPECT_EQ (evs[3].note, 67); EXPECT_EQ (evs[3].channel, 2);
    EXPECT_TRUE (evs[4].on); EXPECT_EQ (evs[4].note, 67);
}

TEST (MonoStack, HandsTheVoiceBackLegato)
{
    struct Step { int note; bool down; };
    struct Case { std::vector<Step> steps; std::vector<std::pair<bool, int>> expected; };
    // In the second case, releasing 60 while 64 sounds is expected to send a note-on for 64 again,
    // not a note-off.
    const Case cases[] = {
        { { { 60, true }, { 64, true }, { 64, false }, { 60, false } }, { { true, 60 }, { true, 64 }, { true, 60 }, { false, 60 } } },
        { { { 60, true }, { 64, true }, { 60, false } }, { { true, 60 }, { true, 64 }, { true, 64 } } },
    };
    for (const auto& c : cases)
    {
        MonoNoteStack mono;
        juce::MidiBuffer in, out;
        int t = 0;
        for (const auto& st : c.steps)
            in.addEvent (st.down ? juce::MidiMessage::noteOn (1, st.note, (juce::uint8) 90) : juce::MidiMessage::noteOff (1, st.note), t += 10);
        mono.process (in, out);
        std::vector<Ev> evs;
        collect (out, 0, evs);
        ASSERT_EQ (evs.size(), c.expected.size());
        for (size_t i = 0; i < evs.size(); ++i)
        {
            EXPECT_EQ (evs[i].on, c.expected[i].first);
            EXPECT_EQ (evs[i].note, c.expected[i].second);
            EXPECT_EQ (evs[i].at, (long long) (i + 1) * 10);
        }
    }

    // The last note-off goes to the channel the sounding note was started on.
    MonoNoteStack mono;
    juce::MidiBuffer in, out;
    in.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
    in.addEvent (juce::MidiMessage::noteOn (2, 64, (juce::uint8) 90), 1);
    // The voice now sounding is 64, but it was started by the note-on on channel 1.
    in.addEvent (juce::MidiMessage::noteOff (1, 60), 2);   // hands back E on channel 1
    in.addEvent (juce::MidiMessage::noteOff (2, 64), 3);
    mono.process (in, out);
    std::vector<Ev> evs;
    collect (out, 0, evs);
    ASSERT_EQ (evs.size(), 4u);
    EXPECT_FALSE (evs[3].on);
    // The final note-off goes to the channel of the note-on just before it, not to the channel of
    // the key that was released.
    EXPECT_EQ (evs[3].channel, evs[2].channel);
}

TEST (MonoStack, PedalsKeepReleasedKeysUntilLifted)
{
    // Steps: a key down or up, or a pedal (64 sustain, 66 sostenuto) down or up. The expected
    // output lists the notes the voice is told, in order ("+60" on, "-60" off); the pedals
    // themselves never reach the voice.
    struct Step { int what; bool down; };   // what: a note, or -64 / -66 for a pedal
    struct Case { const char* name; std::vector<Step> steps; const char* expected; };
    const Case cases[] = {
        { "released under sustain: still sounds, ends at the lift",
          { { -64, true }, { 60, true }, { 60, false }, { -64, false } }, "+60 -60" },
        { "legato follows what sounds: the released top key stays on until the lift",
          { { 60, true }, { -64, true }, { 64, true }, { 64, false }, { -64, false }, { 60, false } }, "+60 +64 +60 -60" },
        { "a held key under a lifted pedal keeps the voice where it is",
          { { 60, true }, { -64, true }, { 64, true }, { 60, false }, { -64, false }, { 64, false } }, "+60 +64 -64" },
        { "a key pressed again under the pedal is held again",
          { { -64, true }, { 60, true }, { 60, false }, { 60, true }, { -64, false }, { 60, false } }, "+60 +60 -60" },
        { "sostenuto holds only the keys down when it was pressed",
          { { 60, true }, { -66, true }, { 64, true }, { 60, false }, { 64, false }, { -66, false } }, "+60 +64 +60 -60" },
        { "sostenuto and sustain: a key is let go once neither holds it",
          { { 60, true }, { -66, true }, { -64, true }, { 60, false }, { -64, false }, { -66, false } }, "+60 -60" },
        { "without pedals, as before",
          { { 60, true }, { 64, true }, { 64, false }, { 60, false } }, "+60 +64 +60 -60" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MonoNoteStack mono;
        juce::MidiBuffer in, out;
        int t = 0;
        // A negative step becomes controller 64 or 66 on channel 1, with 127 for down and 0 for
        // up. Anything else becomes a key.
        for (const auto& st : c.steps)
            in.addEvent (st.what < 0 ? juce::MidiMessage::controllerEvent (1, -st.what, st.down ? 127 : 0)
                                     : st.down ? juce::MidiMessage::noteOn (1, st.what, (juce::uint8) 90) : juce::MidiMessage::noteOff (1, st.what),
                         t += 10);
        mono.process (in, out);
        juce::StringArray told;
        for (const auto meta : out)
        {
            const auto m = meta.getMessage();
            EXPECT_FALSE (m.isController()) << "a pedal reached the voice";
            if (m.isNoteOnOrOff())
                told.add ((m.isNoteOn() ? "+" : "-") + juce::String (m.getNoteNumber()));
        }
        EXPECT_EQ (told.joinIntoString (" "), c.expected);
        // After every case ends with all keys and pedals up, the stack is expected to be empty.
        EXPECT_TRUE (mono.getStack().empty());
    }
}

TEST (Arpeggiator, PedalsKeepReleasedKeysPlaying)
{
    Arpeggiator::Settings s;
    s.pattern = Arpeggiator::up;
    s.octaves = 1;
    Arpeggiator arp;
    juce::MidiBuffer in, out;
    // Each call clears in and out and puts every message at position 0, in list order. The order
    // within the block then decides, for example, whether a key went down before or after a pedal.
    auto block = [&] (std::initializer_list<juce::MidiMessage> list) {
        in.clear();
        out.clear();
        for (const auto& m : list)
            in.addEvent (m, 0);
        arp.processMidi (in, out, 512, 48000.0, 120.0, s);
    };

    block ({ juce::MidiMessage::controllerEvent (1, 64, 127), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100),
             juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) });
    block ({ juce::MidiMessage::noteOff (1, 60), juce::MidiMessage::noteOff (1, 64) });
    // Both keys went up under sustain but still count as held.
    EXPECT_EQ (arp.getHeldNotes(), (std::vector<int> { 60, 64 }));   // still arpeggiating
    // 67 goes down before the pedal lifts, so only it survives the lift.
    block ({ juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100), juce::MidiMessage::controllerEvent (1, 64, 0) });
    EXPECT_EQ (arp.getHeldNotes(), (std::vector<int> { 67 }));       // the lift lets 60 and 64 go
    block ({ juce::MidiMessage::noteOff (1, 67) });
    EXPECT_TRUE (arp.getHeldNotes().empty());

    // Sostenuto catches the keys down when it is pressed, and only those.
    block ({ juce::MidiMessage::noteOn (1, 50, (juce::uint8) 100), juce::MidiMessage::controllerEvent (1, 66, 127),
             juce::MidiMessage::noteOn (1, 53, (juce::uint8) 100) });
    block ({ juce::MidiMessage::noteOff (1, 50), juce::MidiMessage::noteOff (1, 53) });
    // 53 went down after sostenuto was pressed, so its release lets it go at once.
    EXPECT_EQ (arp.getHeldNotes(), (std::vector<int> { 50 }));
    block ({ juce::MidiMessage::controllerEvent (1, 66, 0) });
    EXPECT_TRUE (arp.getHeldNotes().empty());
    // 20 empty blocks are 10240 samples, more than one 6000-sample step, so any note still playing
    // can reach its note-off.
    for (int b = 0; b < 20; ++b)
        block ({});
    EXPECT_TRUE (arp.getActiveNotes().empty());
}

TEST (SoftPedal, NotesStartedUnderItAreAThirdSofter)
{
    SoftPedal soft;
    juce::MidiBuffer in, out;
    in.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
    // The pedal is on channel 2, but it still softens the channel 1 notes that follow it.
    in.addEvent (juce::MidiMessage::controllerEvent (2, 67, 127), 1);
    in.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 90), 2);
    // A velocity of 1 is expected to stay 1, not fall to 0.
    in.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 1), 3);
    in.addEvent (juce::MidiMessage::noteOff (1, 60, (juce::uint8) 90), 4);
    in.addEvent (juce::MidiMessage::controllerEvent (2, 67, 0), 5);
    in.addEvent (juce::MidiMessage::noteOn (1, 65, (juce::uint8) 90), 6);
    soft.process (in, out);

    std::vector<int> velocities;
    int events = 0;
    for (const auto meta : out)
    {
        ++events;
        if (meta.getMessage().isNoteOn())
            velocities.push_back (meta.getMessage().getVelocity());
    }
    EXPECT_EQ (events, 7);   // everything passes on, the pedal too
    // 90 × 2/3 = 60 while the pedal is down. The note started after the lift returns to 90.
    EXPECT_EQ (velocities, (std::vector<int> { 90, 60, 1, 90 }));
}

TEST (Humanizer, OffsetsFollowNoteOffsAndVelocitiesStayAudible)
{
    Humanizer h;
    std::set<int> seen;
    for (int trial = 0; trial < 400; ++trial)
    {
        juce::MidiBuffer in, out;
        in.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) (trial % 2 == 0 ? 1 : 127)), 0);
        in.addEvent (juce::MidiMessage::noteOff (1, 60), 100);
        // The last argument is 1.0f in every call in this test.
        h.process (in, out, 512, 1.0f);
        std::vector<Ev> evs;
        collect (out, 0, evs);
        ASSERT_EQ (evs.size(), 2u);
        EXPECT_GE (evs[0].at, 0);
        // Offsets reach up to 18 samples either way. The note-on starts at 0, so only the positive
        // side shows up here.
        EXPECT_LE (evs[0].at, 18);
        EXPECT_GE (evs[0].velocity, 1);
        EXPECT_LE (evs[0].velocity, 127);
        seen.insert ((int) evs[0].at);
        // The note-off moved by the note-on's own (unclamped) offset.
        EXPECT_GE (evs[1].at, 100 - 18);
        EXPECT_LE (evs[1].at, 100 + 18);
        // When the note-on was clamped to 0, its real offset is unknown, so any note-off within
        // the range is accepted. Otherwise the note-off must have moved by exactly the same number
        // of samples.
        EXPECT_EQ (evs[1].at - 100, evs[0].at == 0 ? evs[1].at - 100 : evs[0].at);
        // After its note-off, no offset is kept for note 60.
        EXPECT_EQ (h.getOffset (60), 0);
    }
    EXPECT_EQ (seen.size(), 19u);   // every position 0 … 18 occurs (negative offsets clamp to 0)

    // A chord pressed and released within a sample, and a key pressed twice before its release:
    // no note-off lands before a note-on of its note that the block placed.
    for (int trial = 0; trial < 200; ++trial)
    {
        juce::MidiBuffer chord, result;
        for (int n : { 60, 64, 67 })
            chord.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), 100);
        for (int n : { 60, 64, 67 })
            chord.addEvent (juce::MidiMessage::noteOff (1, n), 101);
        chord.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100), 200);   // pressed twice (as the mono
        chord.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100), 201);   // stack hands a key back),
        chord.addEvent (juce::MidiMessage::noteOff (1, 72), 202);                     // released once
        h.process (chord, result, 512, 1.0f);
        // Only the last event seen for each pitch is kept. A note-off placed before its note-on
        // would leave that pitch marked as sounding.
        std::array<bool, 128> sounding {};   // as a synthesiser sees it: a note-on starts, a note-off ends
        for (const auto meta : result)
        {
            const auto m = meta.getMessage();
            // Note-ons and note-offs are the only events this input produces, so every event sets
            // the state of its pitch.
            sounding[(size_t) m.getNoteNumber()] = m.isNoteOn();
        }
        for (int n : { 60, 64, 67, 72 })
            ASSERT_FALSE (sounding[(size_t) n]) << n << " left sounding";
    }

    juce::MidiBuffer in, out;   // positions at the end of the block clamp to its last sample
    // A note-on at the block's last sample with a positive offset would otherwise land past the
    // block.
    in.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 90), 511);
    for (int i = 0; i < 50; ++i)
    {
        // The 50 calls give the random offset many tries at pushing the note past the end of the
        // block.
        h.process (in, out, 512, 1.0f);
        for (const auto meta : out)
            EXPECT_LE (meta.samplePosition, 511);
    }
}
