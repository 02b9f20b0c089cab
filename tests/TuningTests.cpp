// Tunings: Scala scales and keyboard mappings a tuning user would load, played through the real
// processor against frequencies worked out by hand; damaged files refused by line; the tuning
// kept whole in the host state.

#include "TestHelpers.h"
#include "plugin/expression/InstanceSettings.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
// Scala text with leading ! comment lines, then the description, the count 12 and twelve ratios
// ending at the 2/1 octave. With no mapping the cases below show key 69 playing degree 0 at
// concert A, so key 76, seven steps up, plays 3/2 × 440 = 660 Hz.
const char* justIntonation = "! ji-12.scl\n!\n5-limit just intonation\n 12\n!\n 16/15\n 9/8\n 6/5\n 5/4\n 4/3\n 45/32\n 3/2\n 8/5\n 5/3\n 9/5\n 15/8\n 2/1\n";
// Thirteen ratios whose last, 3/1, is the period, so key 69 + 13 = 82 plays 3 × 440 = 1320 Hz and
// key 75, degree 6, plays 5/3 × 440.
const char* bohlenPierce = "Bohlen-Pierce just\n13\n27/25\n25/21\n9/7\n7/5\n75/49\n5/3\n9/5\n49/25\n15/7\n7/3\n63/25\n25/9\n3/1\n";
// One step of 78 cents that is also the period, so each key moves 78 cents and twelve keys land
// 936 cents up, not on an octave.
const char* carlosAlpha = "Carlos alpha, no octave\n1\n78.0 cents\n";

// Builds Scala text for `steps` equal divisions: a description, the count, then k × 1200 / steps
// cents to six decimals for k = 1..steps, so the last line, 1200.000000, is the octave; for 19
// steps the first is 63.157895.
juce::String equalTemperament (int steps)
{
    juce::String s = juce::String (steps) + "-tone equal temperament\n" + juce::String (steps) + "\n";
    for (int k = 1; k <= steps; ++k)
        s << juce::String (1200.0 * k / steps, 6) << "\n";
    return s;
}

/** The frequency a key plays at (without glide), or 0 when it plays nothing. */
double frequencyOf (ProcessorRig& rig, int key)
{
    // With no glide the frequency read after the block does not depend on the key that was played
    // before it.
    setParam (rig.proc, "glideTimeMs", 0.0f);
    juce::MidiBuffer on;
    on.addEvent (juce::MidiMessage::noteOn (1, key, 0.8f), 0);
    rig.block (on);
    double hz = 0.0;
    // Keeps the frequency of an active voice playing `key`; when none is, as for a key the mapping
    // leaves unmapped, the result stays 0.
    for (int i = 0; i < rig.proc.getPolySynth().getNumVoices(); ++i)
        if (auto* v = dynamic_cast<velmora::PadSynthVoice*> (rig.proc.getPolySynth().getVoice (i));
            v->isVoiceActive() && v->getCurrentlyPlayingNote() == key)
            hz = v->getCurrentFrequency();
    // Releases through MIDI and also directly without tail-off, so no voice from this key is still
    // active when the next call scans for its own key.
    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    rig.block (off);
    rig.proc.getPolySynth().allNotesOff (0, false);
    return hz;
}
}

TEST (Tuning, ScalesPlayTheFrequenciesWorkedOutByHand)
{
    const auto kbm = [] (const char* mapping) { return juce::String (mapping); };
    // An empty `scale` and `mapping` mean none: with both empty the processor plays standard
    // tuning from concert A, and a mapping alone maps twelve-tone equal steps.
    struct Case { const char* what; juce::String scale, mapping; float a4; std::vector<std::pair<int, double>> keys; };
    // Traces: in the 432 mapping key 60 takes degree 0 and key 69, degree 9 = 5/3, is pinned at
    // 432 Hz, so key 60 = 432 / (5/3) = 259.2 and key 72 = 518.4; in the x mapping only keys 40 to
    // 100 are mapped, degree 1 plays nothing so keys 61 and 73 give 0, and key 62 gets 264 × 9/8 =
    // 297 Hz.
    const Case cases[] = {
        { "standard", {}, {}, 440.0f, { { 69, 440.0 }, { 60, 261.625565 }, { 81, 880.0 } } },
        { "12-tone equal from a file", equalTemperament (12), {}, 440.0f, { { 69, 440.0 }, { 60, 261.625565 }, { 57, 220.0 } } },
        { "concert A still moves a scale alone", equalTemperament (12), {}, 432.0f, { { 69, 432.0 }, { 81, 864.0 } } },
        { "just intonation", justIntonation, {}, 440.0f,
          { { 69, 440.0 }, { 76, 660.0 }, { 72, 528.0 }, { 73, 550.0 }, { 68, 412.5 }, { 57, 220.0 }, { 45, 110.0 } } },
        { "19-tone equal: key 88 is the octave", equalTemperament (19), {}, 440.0f,
          { { 88, 880.0 }, { 75, 440.0 * std::exp2 (6.0 / 19.0) }, { 50, 220.0 } } },
        { "Bohlen-Pierce repeats at the tritave", bohlenPierce, {}, 440.0f, { { 82, 1320.0 }, { 75, 440.0 * 5.0 / 3.0 }, { 56, 440.0 / 3.0 } } },
        { "a scale without octaves", carlosAlpha, {}, 440.0f,
          { { 70, 440.0 * std::exp2 (78.0 / 1200.0) }, { 81, 440.0 * std::exp2 (12.0 * 78.0 / 1200.0) }, { 68, 440.0 * std::exp2 (-78.0 / 1200.0) } } },
        { "a mapping's reference holds whatever concert A says", justIntonation,
          kbm ("! 432.kbm\n12\n0\n127\n60\n69\n432.0\n12\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n"), 440.0f,
          { { 69, 432.0 }, { 60, 259.2 }, { 72, 518.4 }, { 48, 129.6 } } },
        { "a mapping alone maps twelve-tone equal", {},
          kbm ("0\n0\n127\n60\n60\n256\n12\n"), 440.0f, { { 60, 256.0 }, { 72, 512.0 }, { 67, 256.0 * std::exp2 (7.0 / 12.0) } } },
        { "keys outside the mapped range or marked x play nothing", justIntonation,
          kbm ("12\n40\n100\n60\n69\n440\n12\n0\nx\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n"), 440.0f,
          { { 61, 0.0 }, { 73, 0.0 }, { 39, 0.0 }, { 101, 0.0 }, { 62, 440.0 / (5.0 / 3.0) * 9.0 / 8.0 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorRig rig;
        // Concert A is set before the tuning, and in the 432 mapping case the mapping's own
        // reference wins though a4Hz stays 440.
        setParam (rig.proc, "a4Hz", c.a4);
        ASSERT_TRUE (rig.proc.setTuning (c.scale, c.mapping).wasOk());
        // The tolerance is 2 parts per million of the expected frequency plus 1e-9, the absolute
        // term being what lets a silent key's 0 match; 660 Hz allows about ±0.00132.
        for (const auto& [key, hz] : c.keys)
            EXPECT_NEAR (frequencyOf (rig, key), hz, hz * 2.0e-6 + 1.0e-9) << "key " << key;
    }
}

TEST (Tuning, DamagedFilesAreRefusedByLineAndChangeNothing)
{
    struct Case { const char* what; const char* scale; const char* mapping; const char* expected; };
    const Case cases[] = {
        { "nothing but a comment", "! just a comment", "", "no description and size" },
        { "size not a number", "desc\nabc\n", "", "line 2" },
        { "size too large", "desc\n100000\n", "", "line 2" },
        { "a ratio over zero", "desc\n2\n3/0\n2/1\n", "", "line 3" },
        { "a negative ratio", "desc\n2\n-3/2\n2/1\n", "", "line 3" },
        { "text for a pitch", "desc\n2\nhello\n2/1\n", "", "line 3" },
        { "two dots", "desc\n1\n1.2.3\n", "", "line 3" },
        { "fewer pitches than said", "desc\n5\n100.0\n200.0\n", "", "ends after 2 of its 5" },
        { "a period at or below unison", "desc\n2\n100.0\n-50.0\n", "", "line 4" },
        { "a cents value far out", "desc\n1\n1e300\n", "", "line 3" },
        { "a mapping cut short", "", "12\n0\n127\n", "ends before the middle key" },
        { "a key over 127", "", "12\n0\n128\n60\n69\n440\n12\n", "line 3" },
        { "a frequency of nothing", "", "0\n0\n127\n60\n69\n-5\n12\n", "line 6" },
        { "a degree that is not one", "", "2\n0\n127\n60\n69\n440\n12\n0\nseven\n", "line 9" },
        { "first key after the last", "", "0\n100\n20\n60\n69\n440\n12\n", "line 2" },
    };

    // One rig serves every case, with just intonation loaded first, so each refusal is also
    // checked against what the cases before it left in place.
    ProcessorRig rig;
    ASSERT_TRUE (rig.proc.setTuning (justIntonation, {}).wasOk());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = rig.proc.setTuning (c.scale, c.mapping);
        ASSERT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.expected)) << result.getErrorMessage();
        EXPECT_EQ (rig.proc.getTuning().getScaleText(), juce::String (justIntonation));   // nothing changed
        // Key 76 still at 660 Hz shows the old scale still sounds, not only that its text was
        // kept.
        EXPECT_NEAR (frequencyOf (rig, 76), 660.0, 1.0e-3);
    }
}

TEST (Tuning, KeptWholeInTheInstancesState)
{
    ScopedUserDataFolder folder;
    ProcessorRig rig;
    ASSERT_TRUE (rig.proc.setTuning (bohlenPierce, {}).wasOk());
    EXPECT_TRUE (rig.proc.getTuning().describe().contains ("13 steps"));
    const auto saved = stateOf (rig.proc);

    // A user preset leaves the tuning as the instance has it.
    ASSERT_TRUE (rig.proc.saveUserPreset ("BP"));
    // Empty scale and mapping restore standard tuning, so the preset load below could bring
    // Bohlen-Pierce back only if presets carried the tuning.
    ASSERT_TRUE (rig.proc.setTuning ({}, {}).wasOk());
    EXPECT_EQ (rig.proc.getTuning().describe(), "Standard tuning");
    rig.proc.loadUserPreset (rig.proc.findUserPresetIndexByName ("BP"));
    EXPECT_TRUE (rig.proc.getTuning().isStandard());

    // A fresh processor given the saved state gets the exact scale text back and plays key 82 at
    // the tritave, 3 × 440 = 1320 Hz.
    ProcessorRig other;
    other.proc.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (other.proc.getTuning().getScaleText(), juce::String (bohlenPierce));
    EXPECT_NEAR (frequencyOf (other, 82), 1320.0, 1.0e-2);

    // A state whose tuning text is damaged plays standard and keeps the text for the user.
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    // Only the scale attribute is replaced, with text whose count line does not parse.
    xml->setAttribute (velmora::InstanceSettings::tuningScale, "damaged\nnot a number\n");
    juce::MemoryBlock damaged;
    juce::AudioProcessor::copyXmlToBinary (*xml, damaged);
    other.proc.setStateInformation (damaged.getData(), (int) damaged.getSize());
    EXPECT_TRUE (other.proc.getTuning().isStandard());
    EXPECT_NEAR (frequencyOf (other, 81), 880.0, 1.0e-2);
    // Saving again keeps the damaged text, so a state whose tuning fails to parse sounds standard
    // without losing what the user had.
    const auto again = stateOf (other.proc);
    EXPECT_TRUE (juce::AudioProcessor::getXmlFromBinary (again.getData(), (int) again.getSize())
                     ->getStringAttribute (velmora::InstanceSettings::tuningScale).startsWith ("damaged"));

    // Files are read with care: a folder, a FIFO-like special file or a huge file are refused.
    juce::String text;
    // readFile refuses a folder and /dev/zero, a special file that never ends.
    EXPECT_TRUE (velmora::Tuning::readFile (folder.root, text).failed());
    EXPECT_TRUE (velmora::Tuning::readFile (juce::File ("/dev/zero"), text).failed());
    const auto big = folder.root.getChildFile ("big.scl");
    // 300 × 1024 comment characters make a file over the size readFile accepts, though every line
    // is a valid Scala comment.
    big.replaceWithText (juce::String::repeatedString ("!", 300 * 1024));
    EXPECT_TRUE (velmora::Tuning::readFile (big, text).failed());
    const auto latin = folder.root.getChildFile ("latin.scl");
    // The 18 bytes are the literal without its terminator; its description holds a byte above
    // 0x7F, and the file must still be read and accepted as a scale.
    latin.replaceWithData ("Gamme \xe9gale\n1\n2/1\n", 18);
    ASSERT_TRUE (velmora::Tuning::readFile (latin, text).wasOk());
    EXPECT_TRUE (rig.proc.setTuning (text, {}).wasOk());
}
