/*
 * Checks the factory preset table, program loading and the host state that the processor saves and
 * restores. The table tests check names, banks, column counts, column positions and each value
 * against its parameter's range, using a processor only to look parameters up. The Programs test
 * shows that loading a program resets every parameter and then sets the listed values, counting
 * host gestures with GestureCounter. The HostState tests turn XML into host bytes with wrap, and
 * cover byte-identical round trips, completion of older or foreign trees, repair of odd values,
 * refusal of damaged or hostile bytes with the state unchanged, non-finite values, and program
 * loads racing a rendering thread.
 */
#include "plugin/FactoryPresets.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

using namespace velmora;
using namespace testsupport;

namespace
{
float raw (VelmoraSynthAudioProcessor& proc, const char* id)
{
    // The plain, unnormalised value, read from the parameter's atomic.
    return proc.getParameterState().getRawParameterValue (id)->load();
}

/** Counts the change gestures the host would see. */
struct GestureCounter : juce::AudioProcessorListener
{
    // Counts of gesture begins, gesture ends and value changes. audioProcessorChanged is
    // overridden empty because the listener interface requires it.
    int begins = 0, ends = 0, changes = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
};
}

TEST (FactoryPresets, TableNamesBanksAndColumns)
{
    const auto& presets = getFactoryPresets();
    // 52 presets: indices 0 to 43 form bank A and 44 to 51 form bank B.
    ASSERT_EQ (presets.size(), 52u);
    EXPECT_STREQ (presets[0].name, "Mirror Core");
    EXPECT_STREQ (presets[25].name, "Halcyra Shard Arp");
    EXPECT_STREQ (presets[43].name, "Halcyra Tape Ensemble");
    EXPECT_STREQ (presets[44].name, "Rored Odudovi Ember Weave");
    EXPECT_STREQ (presets[51].name, "Rored Odudovi Murk Bloom");

    // Expected count of (id, value) pairs for preset i. For example, i = 27 falls in 25..30 and
    // gives 35, while i = 32 matches no branch and gives 29.
    auto columns = [] (int i) -> size_t {
        if (i == 0) return 28;
        if (i <= 24) return 25;
        if (i <= 30) return 35;
        if (i == 33 || i == 36 || i == 37) return 32;
        if (i == 39) return 34;
        if (i >= 40 && i <= 43) return 31;
        if (i >= 44) return 50;
        return 29;   // 31, 32, 34, 35, 38
    };
    // For presets 25 to 30, one row each: the three 1-based LFO numbers whose rate and depth the
    // preset lists.
    const int lfos[6][3] = { { 1, 6, 7 }, { 1, 3, 5 }, { 2, 6, 7 }, { 1, 4, 8 }, { 3, 5, 7 }, { 2, 6, 8 } };

    VelmoraSynthAudioProcessor proc { testsupport::offline };
    for (int i = 0; i < 52; ++i)
    {
        const auto& p = presets[(size_t) i];
        SCOPED_TRACE (p.name);
        EXPECT_STREQ (p.bankId, i < 44 ? "A" : "B");
        ASSERT_EQ (p.values.size(), columns (i));
        EXPECT_STREQ (p.values[0].first, "masterVolume");
        // Column 0 is always masterVolume and column 7 always noiseMix.
        EXPECT_STREQ (p.values[7].first, "noiseMix");

        for (const auto& [id, value] : p.values)
        {
            auto* param = proc.getParameterState().getParameter (id);
            // The assert stops the loop on an unknown id before the range is read through a null
            // pointer.
            ASSERT_NE (param, nullptr) << id;
            const auto& range = param->getNormalisableRange();
            EXPECT_GE (value, range.start) << id;
            EXPECT_LE (value, range.end) << id;
        }

        if (i >= 25 && i <= 30)
            for (int k = 0; k < 3; ++k)
            {
                // LFO k's rate and depth sit at columns 29+2k and 30+2k. Example: preset 26 uses
                // row { 1, 3, 5 }, so for k = 2 (LFO 5) values[33] must be lfoRate[4] and
                // values[34] must be lfoDepth[4].
                EXPECT_STREQ (p.values[29 + 2 * (size_t) k].first, paramIDs::lfoRate[lfos[i - 25][k] - 1]);
                EXPECT_STREQ (p.values[30 + 2 * (size_t) k].first, paramIDs::lfoDepth[lfos[i - 25][k] - 1]);
            }
    }
}

TEST (FactoryPresets, BankIdsAndAccessors)
{
    // Traced: " b " is trimmed and upper-cased to "B", and "c" and "g" become "C" and "G". An
    // empty id, "H", "AB" and "Bank B" all fall back to "A".
    const std::pair<const char*, const char*> cases[] = { { " b ", "B" }, { "c", "C" }, { "", "A" }, { "H", "A" },
                                                          { "AB", "A" }, { "Bank B", "A" }, { "g", "G" } };
    for (const auto& [in, out] : cases)
        EXPECT_EQ (sanitiseFactoryBankId (in), out) << "'" << in << "'";

    VelmoraSynthAudioProcessor proc { testsupport::offline };
    // There are seven bank ids, but E holds no presets. An unknown bank such as "Z" gives bank A's
    // list, and display names are looked up through the same sanitising.
    EXPECT_EQ (proc.getFactoryBankIds(), juce::StringArray ({ "A", "B", "C", "D", "E", "F", "G" }));
    EXPECT_EQ (proc.getFactoryPresetIndicesForBank ("b").size(), 8);
    EXPECT_EQ (proc.getFactoryPresetIndicesForBank ("b").getFirst(), 44);
    EXPECT_TRUE (proc.getFactoryPresetIndicesForBank ("E").isEmpty());
    EXPECT_EQ (proc.getFactoryPresetIndicesForBank ("Z"), proc.getFactoryPresetIndicesForBank ("A"));
    EXPECT_EQ (proc.getFactoryPresetIndicesForBank ("A").size(), 44);
    EXPECT_EQ (proc.getFactoryBankDisplayName ("x"), "Bank A | Halcyra Core");
    EXPECT_EQ (proc.getFactoryBankDisplayName (" b"), "Bank B | Rored Odudovi");
}

TEST (Programs, ApplyResetsEverythingThenSetsTheListedValues)
{
    VelmoraSynthAudioProcessor proc { testsupport::offline };
    EXPECT_EQ (proc.getNumPrograms(), 52);
    // A program index past either end has an empty name.
    EXPECT_EQ (proc.getProgramName (52), "");
    EXPECT_EQ (proc.getProgramName (-1), "");
    EXPECT_EQ (proc.getProgramName (7), "Halcyra Solar Arp");

    // Values that program 0 does not list are changed first, so only a full reset can bring them
    // back.
    setParam (proc, "unisonVoices", 5.0f);
    setParam (proc, "monoMode", 1.0f);
    for (int k = 0; k < 8; ++k)
        setParam (proc, paramIDs::lfoDepth[k], 0.9f);
    proc.setMotionRouteTarget (2, "resonance");
    proc.setCustomArtworkPath ("/tmp/art.png");

    GestureCounter gestures;
    proc.addListener (&gestures);
    proc.setCurrentProgram (0);
    proc.removeListener (&gestures);
    // 81 parameters each get one gesture from the reset, plus one more for each of program 0's 28
    // listed values. Begins and ends must pair up.
    EXPECT_EQ (gestures.begins, 81 + 28);
    EXPECT_EQ (gestures.ends, 81 + 28);

    EXPECT_EQ (raw (proc, "unisonVoices"), 2.0f);
    EXPECT_EQ (raw (proc, "monoMode"), 0.0f);
    EXPECT_NEAR (raw (proc, "cutoff"), 7200.0f, 0.01f);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (raw (proc, paramIDs::lfoDepth[k]), 0.0f);
    EXPECT_EQ (proc.getMotionRouteTarget (2), "resonance");   // routes and artwork are not part of a preset
    EXPECT_EQ (proc.getParameterState().state["customArtworkPath"].toString(), "/tmp/art.png");

    proc.setCurrentProgram (25);
    EXPECT_NEAR (raw (proc, "lfo1Depth"), 0.18f, 1e-6f);
    EXPECT_NEAR (raw (proc, "lfo6Depth"), 0.22f, 1e-6f);
    EXPECT_NEAR (raw (proc, "lfo7Depth"), 0.2f, 1e-6f);
    // paramIDs::lfoDepth is zero-based: indices 1, 2, 3, 4 and 7 are LFOs 2, 3, 4, 5 and 8, the
    // ones program 25 does not list.
    for (int k : { 1, 2, 3, 4, 7 })
        EXPECT_EQ (raw (proc, paramIDs::lfoDepth[k]), 0.0f);

    std::vector<float> once;
    // Loading the same program twice must give identical normalised values, so nothing left from
    // the first load leaks into the second.
    for (auto* p : proc.getParameters()) once.push_back (p->getValue());
    proc.setCurrentProgram (25);
    std::vector<float> twice;
    for (auto* p : proc.getParameters()) twice.push_back (p->getValue());
    EXPECT_EQ (once, twice);

    // Out-of-range indices clamp: -5 gives 0 and 99 gives 51. The selected bank follows to B, and
    // renaming a factory program is ignored.
    proc.setCurrentProgram (-5);
    EXPECT_EQ (proc.getCurrentProgram(), 0);
    proc.setCurrentProgram (99);
    EXPECT_EQ (proc.getCurrentProgram(), 51);
    EXPECT_EQ (proc.getSelectedFactoryBank(), "B");
    proc.changeProgramName (51, "Renamed");
    EXPECT_EQ (proc.getProgramName (51), "Rored Odudovi Murk Bloom");
}

TEST (HostState, FreshInstanceProperties)
{
    VelmoraSynthAudioProcessor proc { testsupport::offline };
    const auto& s = proc.getParameterState().state;
    EXPECT_EQ ((int) s["currentPreset"], 0);
    EXPECT_EQ (s["selectedPresetCollection"].toString(), "factory");
    EXPECT_EQ (s["selectedFactoryBank"].toString(), "A");
    // A fresh tree already holds every route property, with an empty target and a depth of 1. It
    // carries no user preset name.
    EXPECT_TRUE (s.hasProperty ("motionRoute4Target"));
    EXPECT_EQ (s["motionRoute4Target"].toString(), "");
    EXPECT_EQ ((double) s["motionRoute4Depth"], 1.0);
    EXPECT_EQ (s["lfoRoute6Target"].toString(), "filterMorph");
    EXPECT_FALSE (s.hasProperty ("selectedUserPresetName"));
    EXPECT_EQ (proc.getCurrentPresetDisplayName(), "Mirror Core");
}

TEST (HostState, RoundTripRestoresEverythingAndSavesIdentically)
{
    VelmoraSynthAudioProcessor a { testsupport::offline };
    // Program 30 is loaded and then edited, so the restore must bring back the edits and the
    // program number together.
    a.setCurrentProgram (30);
    setParam (a, "cutoff", 1234.5f);
    setParam (a, "oscAShape", 4.0f);
    setParam (a, "lfo3Depth", 0.37f);
    a.setMotionRouteTarget (0, "resonance");
    a.setMotionRouteDepth (3, 0.123f);
    a.setLfoTarget (7, "delayTone");
    a.setSelectedFactoryBank ("e");
    // The stored bank "e" must come back as "E", and the artwork path without its surrounding
    // spaces.
    a.setCustomArtworkPath ("  /home/me/Art work.png ");

    juce::MemoryBlock saved;
    a.getStateInformation (saved);

    VelmoraSynthAudioProcessor b { testsupport::offline };
    b.setStateInformation (saved.getData(), (int) saved.getSize());
    // Every one of the 81 normalised values must match exactly, not just closely.
    for (int i = 0; i < 81; ++i)
        EXPECT_EQ (b.getParameters()[i]->getValue(), a.getParameters()[i]->getValue()) << i;
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ (b.getMotionRouteTarget (i), a.getMotionRouteTarget (i));
        EXPECT_FLOAT_EQ (b.getMotionRouteDepth (i), a.getMotionRouteDepth (i));
    }
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (b.getLfoTarget (k), a.getLfoTarget (k));
    EXPECT_EQ (b.getCurrentProgram(), 30);
    EXPECT_EQ (b.getSelectedFactoryBank(), "E");
    EXPECT_EQ (b.getParameterState().state["customArtworkPath"].toString(), "/home/me/Art work.png");

    juce::MemoryBlock again;
    b.getStateInformation (again);
    // Saving the restored instance must give the same bytes, so restoring neither adds nor drops
    // anything.
    EXPECT_EQ (again, saved);

    // Same instance: the bytes restore into it unchanged too.
    a.setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock third;
    a.getStateInformation (third);
    EXPECT_EQ (third, saved);
}

namespace
{
juce::MemoryBlock wrap (const juce::String& xml)
{
    // The XML is parsed and written with copyXmlToBinary, so the block has the same layout as
    // bytes a host hands back.
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
    return block;
}

}

TEST (HostState, OlderAndForeignTreesAreCompleted)
{
    struct Case { const char* xml; int program; const char* bank; };
    // Each case omits parts of a newer tree. currentPreset 80 clamps to 51 but still gets bank A.
    // The padded " d " is trimmed to "D".
    const Case cases[] = {
        { "<PARAMETERS><PARAM id=\"cutoff\" value=\"900\"/></PARAMETERS>", 0, "A" },
        { "<PARAMETERS currentPreset=\"44\"/>", 44, "B" },
        { "<PARAMETERS currentPreset=\"80\"/>", 51, "A" },   // the bank default comes from the unclamped 80
        { "<PARAMETERS currentPreset=\"3\" selectedFactoryBank=\" d \"/>", 3, "D" },
        { "<Whatever currentPreset=\"2\"/>", 2, "A" },        // any root tag is taken
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        VelmoraSynthAudioProcessor proc { testsupport::offline };
        const auto data = wrap (c.xml);
        proc.setStateInformation (data.getData(), (int) data.getSize());
        const auto& s = proc.getParameterState().state;
        EXPECT_EQ (proc.getCurrentProgram(), c.program);
        EXPECT_EQ (s["selectedFactoryBank"].toString(), c.bank);
        EXPECT_EQ (s["selectedPresetCollection"].toString(), "factory");
        // Whatever the tree leaves out takes the fresh values: route 0 to cutoff at 0.82, and LFO
        // 7 (index 6) to filterMorph.
        EXPECT_EQ (proc.getMotionRouteTarget (0), "cutoff");
        EXPECT_FLOAT_EQ (proc.getMotionRouteDepth (0), 0.82f);
        EXPECT_EQ (proc.getLfoTarget (6), "filterMorph");
    }

    VelmoraSynthAudioProcessor proc { testsupport::offline };
    auto data = wrap ("<PARAMETERS><PARAM id=\"cutoff\" value=\"900\"/></PARAMETERS>");
    proc.setStateInformation (data.getData(), (int) data.getSize());
    EXPECT_NEAR (raw (proc, "cutoff"), 900.0f, 0.01f);
}

TEST (HostState, SelectionDepthsAndTargetsAreRepairedOnRestore)
{
    VelmoraSynthAudioProcessor proc { testsupport::offline };
    // A user collection whose preset is not in the store falls back to factory, drops the name and
    // gives index -1. Depths 1.7 and -0.2 clamp into 0..1, and the clamped values are what gets
    // saved again.
    auto data = wrap ("<PARAMETERS selectedPresetCollection=\"user\" selectedUserPresetName=\"Not Here\""
                      " motionRoute1Depth=\"1.7\" motionRoute2Depth=\"-0.2\" motionRoute5Target=\" cutoff \"/>");
    proc.setStateInformation (data.getData(), (int) data.getSize());
    const auto& s = proc.getParameterState().state;
    EXPECT_EQ (s["selectedPresetCollection"].toString(), "factory");
    EXPECT_FALSE (s.hasProperty ("selectedUserPresetName"));
    EXPECT_EQ (proc.getSelectedUserPresetIndex(), -1);
    EXPECT_FLOAT_EQ (proc.getMotionRouteDepth (1), 1.0f);
    EXPECT_FLOAT_EQ (proc.getMotionRouteDepth (2), 0.0f);
    EXPECT_EQ (proc.getMotionRouteTarget (5), " cutoff ");   // restored as stored

    juce::MemoryBlock next;
    proc.getStateInformation (next);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (next.getData(), (int) next.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getDoubleAttribute ("motionRoute1Depth"), 1.0);
    EXPECT_EQ (xml->getDoubleAttribute ("motionRoute2Depth"), 0.0);

    VelmoraSynthAudioProcessor capital { testsupport::offline };   // 'User' is not "user"
    data = wrap ("<PARAMETERS selectedPresetCollection=\"User\" selectedUserPresetName=\"X\"/>");
    capital.setStateInformation (data.getData(), (int) data.getSize());
    EXPECT_EQ (capital.getParameterState().state["selectedPresetCollection"].toString(), "factory");
}

TEST (HostState, DamagedBytesChangeNothing)
{
    VelmoraSynthAudioProcessor proc { testsupport::offline };
    proc.setCurrentProgram (12);
    proc.setMotionRouteTarget (1, "fmAmount");
    const auto before = stateOf (proc);

    std::vector<juce::MemoryBlock> bad;
    // Each entry damages one part of real saved bytes: only the first 8 bytes kept, the first and
    // fourth bytes swapped, or the length field (bytes 4 to 7) zeroed.
    bad.emplace_back (before.getData(), 8);                                     // too short
    auto swapped = before;
    std::swap (static_cast<char*> (swapped.getData())[0], static_cast<char*> (swapped.getData())[3]);
    bad.push_back (swapped);                                                    // magic out of order
    auto zeroLength = before;
    for (int i = 4; i < 8; ++i) static_cast<char*> (zeroLength.getData())[i] = 0;
    bad.push_back (zeroLength);                                                 // length 0
    // Whole XML of another sound behind a length that reads negative: still damaged.
    VelmoraSynthAudioProcessor other { testsupport::offline };
    other.setCurrentProgram (3);
    for (const juce::uint8 top : { (juce::uint8) 0xff, (juce::uint8) 0x80 })
    {
        auto negative = stateOf (other);
        // Bytes 4 to 6 become 0xff and byte 7 becomes top. Both lengths have the top bit set, so
        // read as a signed 32-bit int they are negative.
        for (int i = 4; i < 8; ++i) static_cast<unsigned char*> (negative.getData())[i] = i == 7 ? top : 0xff;
        bad.push_back (negative);                                               // length 0xFFFFFFFF, 0x80FFFFFF
    }
    bad.push_back (wrap ("<PARAMETERS/>"));
    // One character at offset 9, inside the text after the 8-byte header, is overwritten so that
    // the text no longer parses.
    static_cast<char*> (bad.back().getData())[9] = '!';                         // not XML any more
    juce::MemoryBlock noise (4096);
    // A fixed seed, so the 4096 noise bytes are the same on every run.
    juce::Random r (3);
    for (size_t i = 0; i < noise.getSize(); ++i) static_cast<char*> (noise.getData())[i] = (char) r.nextInt (256);
    bad.push_back (noise);

    for (auto& b : bad)
        proc.setStateInformation (b.getData(), (int) b.getSize());
    // A null pointer and a negative size are passed as well, alongside the damaged blocks.
    proc.setStateInformation (nullptr, 100);
    proc.setStateInformation (before.getData(), -5);

    // After all of these, the saved state must still equal the one taken before.
    EXPECT_EQ (stateOf (proc), before);
}

TEST (HostState, HostileXmlIsRefusedInBoundedTime)
{
    // Each of these once hung a host in setStateInformation or crashed it.
    VelmoraSynthAudioProcessor proc { testsupport::offline };
    proc.setCurrentProgram (7);
    const auto before = stateOf (proc);

    // Builds the header by hand: a four-byte tag, then a length that counts the text plus its
    // trailing zero byte. Hostile text reaches setStateInformation as is, without first passing
    // juce::parseXML.
    auto wrapRaw = [] (const juce::MemoryBlock& text) {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getSize() + 1);
        out.write (text.getData(), text.getSize());
        out.writeByte (0);
        return out.getMemoryBlock();
    };
    auto bytesOf = [] (const char* text) { return juce::MemoryBlock (text, std::strlen (text)); };
    juce::String deep;
    // 40000 nested opening tags, none of them closed.
    for (int i = 0; i < 40000; ++i) deep << "<PARAMETERS>";

    for (const auto& text : { bytesOf ("<S><?" "?>o"), bytesOf (deep.toRawUTF8()),
                              bytesOf ("<!DOCTYPE x SYSTEM \"/dev/zero\"><PARAMETERS>&x;</PARAMETERS>"),
                              bytesOf ("<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]><PARAMETERS v=\"&b;\"/>"),
                              bytesOf ("<PARAMETERS a=\"\xe2\x82") })
    {
        const auto data = wrapRaw (text);
        proc.setStateInformation (data.getData(), (int) data.getSize());
    }
    EXPECT_EQ (stateOf (proc), before);
}

TEST (HostState, NonFiniteStoredValuesTakeTheirDefaults)
{
    // "nan" reads as a number in JUCE and would pass the parameters' range clamping; in the tape
    // stage it became an index and crashed the host, in the volume it silenced the instrument
    // and was saved again.
    VelmoraSynthAudioProcessor proc { testsupport::offline };
    juce::String params;
    for (const auto* id : { "tapeWow", "tapeFlutter", "vintageAmount", "lfo4Depth", "lfo5Depth", "masterVolume", "cutoff" })
        params << "<PARAM id=\"" << id << "\" value=\"" << (juce::String (id) == "cutoff" ? "-nan" : "nan") << "\"/>";
    // (The fuzzer found the last one: JUCE takes a value from any child whose id names a parameter.)
    const auto data = wrap ("<PARAMETERS motionRoute0Depth=\"inf\" motionRoute1Depth=\"1e39\" motionRoute2Depth=\"nan\""
                            " motionRoute3Depth=\"1e9999999999\">" + params + "<PARAM id=\"fmAmount\" value=\"1e99999999999\"/>"
                            "<PpRAM id=\"lfo6Depth\" value=\"nan\"/></PARAMETERS>");
    proc.setStateInformation (data.getData(), (int) data.getSize());

    // Every parameter's plain value must be finite after the restore, including those the tree
    // never named.
    for (auto* p : proc.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        const float v = proc.getParameterState().getRawParameterValue (ranged->getParameterID())->load();
        ASSERT_TRUE (std::isfinite (v)) << ranged->getParameterID();
    }
    EXPECT_FLOAT_EQ (raw (proc, "masterVolume"), proc.getParameterState().getParameter ("masterVolume")->convertFrom0to1 (
                                                     proc.getParameterState().getParameter ("masterVolume")->getDefaultValue()));
    // An overflowing value clamps to the top of fmAmount's range; it is not reset to the default.
    EXPECT_FLOAT_EQ (raw (proc, "fmAmount"), proc.getParameterState().getParameter ("fmAmount")->getNormalisableRange().end);
    EXPECT_FLOAT_EQ (proc.getMotionRouteDepth (0), 1.0f);   // infinities clamp to the range
    EXPECT_FLOAT_EQ (proc.getMotionRouteDepth (1), 1.0f);
    EXPECT_FLOAT_EQ (proc.getMotionRouteDepth (2), 0.0f);   // not a number: no depth
    EXPECT_FLOAT_EQ (proc.getMotionRouteDepth (3), 1.0f);
    // No "nan" is written back into the saved state.
    EXPECT_FALSE (stateOf (proc).toString().containsIgnoreCase ("nan"));

    // And it plays: finite, audible output through the tape stage.
    ProcessorRig rig;
    // A separate processor restores the same bytes and plays a note for 40 blocks. Each sample
    // must be finite, and the peak above 0.001 shows the output is not silent.
    rig.proc.setStateInformation (data.getData(), (int) data.getSize());
    rig.proc.prepareToPlay (rig.sampleRate, rig.blockSize);
    rig.noteOn (60);
    float peak = 0.0f;
    for (int b = 0; b < 40; ++b)
    {
        const auto& out = rig.block();
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (ch, i)));
        peak = std::max (peak, peakOf (out));
    }
    EXPECT_GT (peak, 0.001f);
}

TEST (HostState, ParametersSetToNotANumberByAHostPlayAsTheirDefaults)
{
    // A host may write anything through the parameter interface; the engines never see NaN.
    ProcessorRig rig;
    for (const auto* id : { "tapeWow", "tapeFlutter", "vintageAmount", "masterVolume", "cutoff", "unisonDetune", "lfo4Rate" })
        rig.proc.getParameterState().getParameter (id)->setValue (std::numeric_limits<float>::quiet_NaN());
    rig.noteOn (60);
    for (int b = 0; b < 40; ++b)
    {
        const auto& out = rig.block();
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (ch, i)));
    }
}

TEST (HostState, PresetsAndRestoresWhileAnotherThreadRenders)
{
    // The message thread loads every factory preset, restores host states and rewires routes
    // while the audio thread renders chords: the output stays finite and bounded throughout.
    ProcessorRig rig;
    auto& proc = rig.proc;

    std::vector<juce::MemoryBlock> states;
    // Four saved states, each from a different program, with route i % 10 aimed at cutoff. The
    // message loop below restores them while the audio thread runs.
    for (int i : { 3, 25, 44, 47 })
    {
        proc.setCurrentProgram (i);
        proc.setMotionRouteTarget (i % 10, "cutoff");
        states.push_back ({});
        proc.getStateInformation (states.back());
    }

    std::atomic<bool> running { true }, bad { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        // Random MIDI with a fixed seed: a note-on in about one block of eight, a note-off in one
        // of eight, and a controller 20 to 29 in one of six.
        juce::AudioBuffer<float> buffer (2, 256);
        juce::Random rng (5);
        while (running.load())
        {
            juce::MidiBuffer midi;
            if (rng.nextInt (8) == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 40 + rng.nextInt (40), (juce::uint8) 100), rng.nextInt (256));
            if (rng.nextInt (8) == 0)
                midi.addEvent (juce::MidiMessage::noteOff (1, 40 + rng.nextInt (40)), rng.nextInt (256));
            if (rng.nextInt (6) == 0)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 20 + rng.nextInt (10), rng.nextInt (128)), 0);
            // The arguments keep the size, do not clear extra space and avoid reallocating.
            // Contents are not kept, so each block starts from whatever processBlock left.
            buffer.setSize (2, 256, false, false, true);
            proc.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                {
                    const float s = buffer.getSample (ch, i);
                    // bad is only ever set, never cleared, so a single bad sample fails the test.
                    if (! std::isfinite (s) || std::abs (s) > 2.0f)   // +6 dB over a full-scale tape stage
                        bad = true;
                }
            ++blocks;
        }
    });

    // Three rounds: every program is loaded, an LFO is aimed at a target and set to full depth and
    // rate 12, with a 1 ms sleep between loads. After each pass the saved states are restored.
    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < proc.getNumPrograms(); ++i)
        {
            proc.setCurrentProgram (i);
            proc.setLfoTarget (i % 8, i % 2 == 0 ? "shimmer" : "delayTone");
            setParam (proc, paramIDs::lfoDepth[i % 8], 1.0f);
            setParam (proc, paramIDs::lfoRate[i % 8], 12.0f);
            juce::Thread::sleep (1);
        }
        for (auto& s : states)
            proc.setStateInformation (s.getData(), (int) s.getSize());
    }
    // The audio thread is stopped and joined before the atomics are read, so the counts are final.
    running = false;
    audio.join();

    EXPECT_FALSE (bad.load());
    EXPECT_GT (blocks.load(), 20);   // the two threads really overlapped
}
