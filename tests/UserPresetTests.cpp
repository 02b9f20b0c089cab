/*
 * Tests the user preset store, an XML bank file that each processor reads when built and rewrites
 * on each save or delete. A fixture points UserPresetFile at a fresh temporary data root per test
 * and restores the former root afterwards, so processors built in a test see only the files it
 * wrote. Tests write bank files by hand, build processors offline, then check the processor's list
 * and selection and the names the file holds. They cover first save, the legacy copy, lenient
 * reading, merging across instances and processes, unreadable files kept aside, failed writes and
 * stale temporary files.
 */
#include "plugin/UserPresetFile.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace testsupport;

namespace
{
/** Each test gets an empty user data folder of its own. */
class UserPresets : public ::testing::Test
{
protected:
    // createTempFile only picks an unused name; createDirectory makes it, and the override must be
    // in place before any processor is built, since construction already reads the store.
    void SetUp() override
    {
        previous = UserPresetFile::dataRoot();
        root = juce::File::createTempFile ("halcyra-user");
        root.createDirectory();
        UserPresetFile::setDataRootOverride (root);
    }

    // The former root comes back before the folder is deleted, so nothing later resolves paths
    // into a removed folder.
    void TearDown() override
    {
        UserPresetFile::setDataRootOverride (previous);
        root.deleteRecursively();
    }

    juce::File store() const   { return root.getChildFile ("Marrowfen/Halcyra/UserPatches.xml"); }
    juce::File legacy() const  { return root.getChildFile ("Quenmara/Halcyra/UserPatches.xml"); }

    // One Patch whose PARAMETERS tag records currentPreset 5 and holds cutoff 777; `extra` is
    // pasted raw inside that tag, so it needs its own leading space.
    static juce::String patch (const juce::String& name, const juce::String& extra = {})
    {
        return "<Patch name=\"" + name + "\"><PARAMETERS currentPreset=\"5\"" + extra + "><PARAM id=\"cutoff\" value=\"777\"/></PARAMETERS></Patch>";
    }

    // `rootTag` lets a test write a lowercase or foreign root element; the ASSERT leaves only this
    // helper on failure, so the calling test keeps running.
    void writeStore (const juce::File& file, const juce::String& body, const juce::String& rootTag = "UserPresetBank")
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\"?>\n<" + rootTag + ">" + body + "</" + rootTag + ">"));
    }

    static juce::StringArray namesOf (const VelmoraSynthAudioProcessor& proc)
    {
        juce::StringArray names;
        for (const auto& p : proc.getUserPresets())
            names.add (p.name);
        return names;
    }

    // Names in file order from every child element whatever its tag, blank ones included; a file
    // that does not parse gives an empty list.
    static juce::StringArray namesInFile (const juce::File& file)
    {
        juce::StringArray names;
        if (auto xml = juce::XmlDocument::parse (file))
            for (auto* p : xml->getChildIterator())
                names.add (p->getStringAttribute ("name"));
        return names;
    }

    juce::File root, previous;
};
}

TEST_F (UserPresets, FirstSaveCreatesTheStore)
{
    // With no store on disk the list starts empty and no file is made; the store appears only at
    // the first save.
    VelmoraSynthAudioProcessor proc { offline };
    EXPECT_TRUE (proc.getUserPresets().empty());
    EXPECT_FALSE (store().exists());

    EXPECT_TRUE (proc.saveUserPreset ("Pad 1"));
    ASSERT_TRUE (store().existsAsFile());
    EXPECT_EQ (namesInFile (store()), juce::StringArray ({ "Pad 1" }));
    const auto xml = juce::XmlDocument::parse (store());
    EXPECT_EQ (xml->getTagName(), "UserPresetBank");
    // The Patch element wraps the PARAMETERS tree as its first child, the same shape the patch
    // helper writes.
    EXPECT_EQ (xml->getFirstChildElement()->getFirstChildElement()->getTagName(), "PARAMETERS");
    EXPECT_EQ (store().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.xml").size(), 1);   // no temp left
}

// The first processor copies the legacy bank to the new path and leaves the legacy file in place;
// once the new store exists the legacy file is not read, so 'Older Pad' never shows.
TEST_F (UserPresets, LegacyStoreIsCopiedOnceAndKept)
{
    writeStore (legacy(), patch ("Old Pad"));
    {
        VelmoraSynthAudioProcessor proc { offline };
        EXPECT_EQ (namesOf (proc), juce::StringArray ({ "Old Pad" }));
        EXPECT_TRUE (store().existsAsFile());
        EXPECT_TRUE (legacy().existsAsFile());
    }
    writeStore (legacy(), patch ("Older Pad"));   // both present: the legacy file is ignored
    VelmoraSynthAudioProcessor proc { offline };
    EXPECT_EQ (namesOf (proc), juce::StringArray ({ "Old Pad" }));
}

TEST_F (UserPresets, LenientReadingTrimmingAndOrder)
{
    // Of ten children only five count: Alpha in an uppercase PATCH is read, while Name instead of
    // name, a blank name, a Patch with no child and Other are skipped; the root tag is lowercase
    // too.
    writeStore (store(), patch ("beta") + "<PATCH name=\"Alpha\"><PARAMETERS/></PATCH>" + patch ("gamma")
                            + "<Patch Name=\"Capital\"><PARAMETERS/></Patch>"   // not the name attribute
                            + "<Patch name=\"   \"><PARAMETERS/></Patch><Patch name=\"Childless\"/>"
                            + patch (" Warm ") + patch ("Warm") + "<Other/>",
                "userpresetbank");
    VelmoraSynthAudioProcessor proc { offline };
    // The list is sorted ignoring case, and ' Warm ' is trimmed yet kept beside 'Warm' as a second
    // entry.
    EXPECT_EQ (namesOf (proc), juce::StringArray ({ "Alpha", "beta", "gamma", "Warm", "Warm" }));
    // Lookup trims and ignores case and returns the first match, so 'warm' gives 3 though index 4
    // matches too.
    EXPECT_EQ (proc.findUserPresetIndexByName ("warm"), 3);
    EXPECT_EQ (proc.findUserPresetIndexByName (" GAMMA "), 2);
    EXPECT_EQ (proc.findUserPresetIndexByName ("nope"), -1);
    // Each entry read from the file carries the user collection and its own name in its state, so
    // loading it also selects it.
    EXPECT_EQ (proc.getUserPresets()[0].state["selectedPresetCollection"].toString(), "user");
    EXPECT_EQ (proc.getUserPresets()[0].state["selectedUserPresetName"].toString(), "Alpha");
}

TEST_F (UserPresets, SaveNamesSelectionAndOverwrite)
{
    writeStore (store(), patch ("Warm"));
    VelmoraSynthAudioProcessor proc { offline };

    // A name that trims to nothing is refused and the file stays as it was.
    EXPECT_FALSE (proc.saveUserPreset ("   "));
    EXPECT_EQ (namesInFile (store()), juce::StringArray ({ "Warm" }));

    // ' Night ' is stored trimmed, sorts ahead of Warm and becomes the selection at index 0.
    EXPECT_TRUE (proc.saveUserPreset (" Night "));
    EXPECT_EQ (namesOf (proc), juce::StringArray ({ "Night", "Warm" }));
    EXPECT_EQ (proc.getSelectedUserPresetIndex(), 0);
    EXPECT_EQ (proc.getParameterState().state["selectedUserPresetName"].toString(), "Night");

    setParam (proc, "cutoff", 2222.0f);
    // A name matching an entry ignoring case overwrites it: the list and display keep the stored
    // 'Warm', while the state records the name as typed.
    EXPECT_TRUE (proc.saveUserPreset ("WARM"));
    EXPECT_EQ (namesOf (proc), juce::StringArray ({ "Night", "Warm" }));
    EXPECT_EQ (proc.getParameterState().state["selectedUserPresetName"].toString(), "WARM");
    EXPECT_EQ (proc.getCurrentPresetDisplayName(), "Warm");
    EXPECT_EQ (namesInFile (store()), juce::StringArray ({ "Night", "Warm" }));

    // A new processor reads the file afresh, so cutoff 2222 there shows the overwrite reached the
    // disk.
    VelmoraSynthAudioProcessor reread { offline };
    const int i = reread.findUserPresetIndexByName ("warm");
    reread.loadUserPreset (i);
    EXPECT_NEAR (reread.getParameterState().getRawParameterValue ("cutoff")->load(), 2222.0f, 0.01f);
}

TEST_F (UserPresets, LoadRestoresSoundRoutesAndProgram)
{
    VelmoraSynthAudioProcessor author { offline };
    author.setCurrentProgram (9);
    author.setMotionRouteTarget (0, "resonance");
    author.setLfoTarget (2, "fmAmount");
    setParam (author, "cutoff", 3333.0f);
    ASSERT_TRUE (author.saveUserPreset ("Mine"));

    // Built after the author's save, this processor reads a bank of one, so index 5 is out of
    // range and the program stays 0.
    VelmoraSynthAudioProcessor proc { offline };
    proc.loadUserPreset (5);   // out of range: nothing happens
    EXPECT_EQ (proc.getCurrentProgram(), 0);
    proc.loadUserPreset (0);
    EXPECT_EQ (proc.getCurrentProgram(), 9);
    EXPECT_EQ (proc.getCurrentPresetDisplayName(), "Mine");
    EXPECT_EQ (proc.getMotionRouteTarget (0), "resonance");
    EXPECT_EQ (proc.getLfoTarget (2), "fmAmount");
    EXPECT_NEAR (proc.getParameterState().getRawParameterValue ("cutoff")->load(), 3333.0f, 0.01f);
    EXPECT_EQ (proc.getParameterState().state["selectedPresetCollection"].toString(), "user");

    // Host state naming a user preset this machine has: the selection comes back as "user".
    juce::MemoryBlock saved;
    // The host state names the selected user preset; another processor on the same data root finds
    // it in its bank and selects index 0.
    proc.getStateInformation (saved);
    VelmoraSynthAudioProcessor other { offline };
    other.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (other.getSelectedUserPresetIndex(), 0);
    EXPECT_EQ (other.getCurrentPresetDisplayName(), "Mine");
}

TEST_F (UserPresets, DeletingTheOnlyPresetLeavesAnEmptyBank)
{
    VelmoraSynthAudioProcessor proc { offline };
    proc.deleteSelectedUserPreset();   // no selection: nothing happens
    EXPECT_FALSE (store().exists());
    ASSERT_TRUE (proc.saveUserPreset ("Only"));
    // Deleting the last preset rewrites the bank with an empty root instead of removing the file,
    // and returns the selection to the factory collection.
    proc.deleteSelectedUserPreset();
    EXPECT_TRUE (proc.getUserPresets().empty());
    const auto xml = juce::XmlDocument::parse (store());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "UserPresetBank");
    EXPECT_EQ (xml->getNumChildElements(), 0);
    EXPECT_EQ (proc.getSelectedUserPresetIndex(), -1);
    EXPECT_EQ (proc.getParameterState().state["selectedPresetCollection"].toString(), "factory");
    EXPECT_FALSE (proc.getParameterState().state.hasProperty ("selectedUserPresetName"));
}

TEST_F (UserPresets, OtherInstancesAndSkippedPatchesSurviveWrites)
{
    // The empty-named and childless patches are never listed, yet each rewrite must keep them in
    // the file.
    writeStore (store(), patch ("Shared") + "<Patch name=\"\"><PARAMETERS/></Patch><Patch name=\"NoChild\"/>");
    VelmoraSynthAudioProcessor a { offline }, b { offline };

    ASSERT_TRUE (b.saveUserPreset ("From B"));
    // Each save merges into what the file holds at that moment, so b's preset, written after a was
    // built, survives a's save.
    ASSERT_TRUE (a.saveUserPreset ("From A"));   // a never read "From B", and must not drop it
    const auto names = namesInFile (store());
    for (const auto* n : { "From A", "From B", "Shared", "", "NoChild" })
        EXPECT_TRUE (names.contains (n)) << n;

    a.loadUserPreset (a.findUserPresetIndexByName ("From A"));
    a.deleteSelectedUserPreset();
    const auto after = namesInFile (store());
    EXPECT_FALSE (after.contains ("From A"));
    EXPECT_TRUE (after.contains ("From B"));
    EXPECT_TRUE (after.contains ("NoChild"));
}

TEST_F (UserPresets, UnreadableStoreIsKeptAsideNotOverwritten)
{
    store().getParentDirectory().createDirectory();
    // Cut off inside an attribute, this text does not parse, so the processor starts with an empty
    // list.
    const juce::String damaged = "<UserPresetBank><Patch name=\"Half";   // a file cut short
    ASSERT_TRUE (store().replaceWithText (damaged));

    VelmoraSynthAudioProcessor proc { offline };
    EXPECT_TRUE (proc.getUserPresets().empty());
    ASSERT_TRUE (proc.saveUserPreset ("New"));

    EXPECT_EQ (namesInFile (store()), juce::StringArray ({ "New" }));
    // The unreadable file is renamed aside byte for byte before the new store is written.
    const auto backups = store().getParentDirectory().findChildFiles (juce::File::findFiles, false, "UserPatches.unreadable-*.xml");
    ASSERT_EQ (backups.size(), 1);
    EXPECT_EQ (backups[0].loadFileAsString(), damaged);

    // A file of another kind is treated the same way.
    writeStore (store(), patch ("X"), "SomethingElse");
    VelmoraSynthAudioProcessor second { offline };
    ASSERT_TRUE (second.saveUserPreset ("Y"));
    EXPECT_EQ (store().getParentDirectory().findChildFiles (juce::File::findFiles, false, "UserPatches.unreadable-*.xml").size(), 2);
}

TEST_F (UserPresets, AnInstanceOverwritesOnlyWhatItChanged)
{
    writeStore (store(), patch ("Warm"));
    VelmoraSynthAudioProcessor a { offline }, b { offline };   // both hold "Warm" (cutoff 777)

    setParam (b, "cutoff", 1234.0f);
    ASSERT_TRUE (b.saveUserPreset ("warm"));   // B changes "Warm"
    // a's save rereads the file first, so its own copy of Warm at 777 does not replace b's 1234.
    ASSERT_TRUE (a.saveUserPreset ("Other"));  // A saves something else: B's "Warm" must stay

    std::vector<UserPresetEntry> entries;
    ASSERT_EQ (UserPresetFile::read (store(), entries), UserPresetFile::ReadStatus::ok);
    ASSERT_EQ (entries.size(), 2u);
    for (const auto& e : entries)
        if (e.name == "Warm")
        {
            EXPECT_NEAR ((double) e.state.getChildWithProperty ("id", "cutoff")["value"], 1234.0, 0.5);
        }

    // A now lists what the file holds, B's change included, and still has its own selected.
    EXPECT_EQ (namesOf (a), juce::StringArray ({ "Other", "Warm" }));
    // After merging, a's selection follows the preset it saved by name, not by its former index.
    EXPECT_EQ (a.getSelectedUserPresetIndex(), a.findUserPresetIndexByName ("Other"));

    // A deletion by B is not undone by A's next save, though A still held the patch.
    b.loadUserPreset (b.findUserPresetIndexByName ("Warm"));
    b.deleteSelectedUserPreset();
    // a still held Warm, yet its save writes back only Other and Third, so b's deletion stands in
    // the file and in a's list.
    ASSERT_TRUE (a.saveUserPreset ("Third"));
    EXPECT_EQ (namesInFile (store()).joinIntoString ("|"), "Other|Third");
    EXPECT_EQ (namesOf (a).joinIntoString ("|"), "Other|Third");
}

TEST_F (UserPresets, ProcessesSavingAtOnceLoseNothing)
{
    // Four helper processes save forty presets each into the same root at once, each given the
    // root, a prefix P0 to P3 and the count.
    constexpr int processes = 4, each = 40;
    std::vector<std::unique_ptr<juce::ChildProcess>> writers;
    for (int p = 0; p < processes; ++p)
    {
        writers.push_back (std::make_unique<juce::ChildProcess>());
        ASSERT_TRUE (writers.back()->start (juce::StringArray { HALCYRA_STORE_WRITER, root.getFullPathName(),
                                                                "P" + juce::String (p), juce::String (each) }, 0));
    }
    for (auto& w : writers)
    {
        ASSERT_TRUE (w->waitForProcessToFinish (120000));
        EXPECT_EQ (w->getExitCode(), 0u);
    }

    const auto names = namesInFile (store());
    // 4 × 40 = 160 names must all be there, and the absence of any unreadable backup shows no
    // reader met a half-written store.
    EXPECT_EQ (names.size(), processes * each);
    for (int p = 0; p < processes; ++p)
        for (int k = 0; k < each; ++k)
            EXPECT_TRUE (names.contains ("P" + juce::String (p) + "-" + juce::String (k))) << p << "-" << k;
    EXPECT_TRUE (store().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.unreadable-*").isEmpty());
}

TEST_F (UserPresets, HostileStoreFilesAreRefusedAndKeptAside)
{
    // Each of these once hung or crashed every new instance at construction.
    juce::String deep;
    // 40 000 opening tags, 120 000 bytes, never closed.
    for (int i = 0; i < 40000; ++i) deep << "<a>";
    // The block holds the literal's bytes without the terminator, so the backup can be compared
    // byte for byte.
    auto bytesOf = [] (const char* text) { return juce::MemoryBlock (text, std::strlen (text)); };
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "a processing instruction without a target", bytesOf ("<S><?" "?>o") },
        { "40 000 nested elements", bytesOf (deep.toRawUTF8()) },
        { "an external DOCTYPE naming /dev/zero", bytesOf ("<!DOCTYPE x SYSTEM \"/dev/zero\"><UserPresetBank>&x;</UserPresetBank>") },
        { "a text ending inside a UTF-8 sequence", bytesOf ("<UserPresetBank a=\"\xe2\x82") },
    };

    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE (name);
        // Each case starts from an empty root, so exactly one backup is expected.
        root.deleteRecursively();
        root.createDirectory();
        store().getParentDirectory().createDirectory();
        ASSERT_TRUE (store().replaceWithData (bytes.getData(), bytes.getSize()));

        VelmoraSynthAudioProcessor proc { offline };
        EXPECT_TRUE (proc.getUserPresets().empty());
        ASSERT_TRUE (proc.saveUserPreset ("After"));
        EXPECT_EQ (namesInFile (store()), juce::StringArray ({ "After" }));
        const auto backups = store().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.unreadable-*");
        ASSERT_EQ (backups.size(), 1);
        juce::MemoryBlock kept;
        backups[0].loadFileAsData (kept);
        EXPECT_TRUE (kept == bytes);
    }
}

TEST_F (UserPresets, NonFiniteValuesInAPresetFileTakeTheDefault)
{
    // nan, -nan and an exponent far past the float range.
    writeStore (store(), "<Patch name=\"Broken\"><PARAMETERS><PARAM id=\"masterVolume\" value=\"nan\"/>"
                         "<PARAM id=\"tapeWow\" value=\"-nan\"/><PARAM id=\"cutoff\" value=\"1e99999999999\"/></PARAMETERS></Patch>");
    VelmoraSynthAudioProcessor proc { offline };
    proc.loadUserPreset (0);
    auto& state = proc.getParameterState();
    // nan takes the parameter's default, converted from its normalised value into the real range.
    EXPECT_FLOAT_EQ (state.getRawParameterValue ("masterVolume")->load(), state.getParameter ("masterVolume")->convertFrom0to1 (state.getParameter ("masterVolume")->getDefaultValue()));
    EXPECT_TRUE (std::isfinite (state.getRawParameterValue ("tapeWow")->load()));
    // The huge value lands at the top of cutoff's range rather than on its default.
    EXPECT_FLOAT_EQ (state.getRawParameterValue ("cutoff")->load(), state.getParameter ("cutoff")->getNormalisableRange().end);
}

TEST_F (UserPresets, SavesThatCannotReachTheDiskSaySoAndOfferNothing)
{
    writeStore (store(), patch ("Kept"));
    VelmoraSynthAudioProcessor proc { offline };
    proc.loadUserPreset (0);
    setParam (proc, "cutoff", 2345.0f);
    const auto sound = proc.getParameterState().copyState();   // flushed: the tree as the host would save it

    // The folder the store lives in is replaced by a file: nothing can be written there.
    const auto folder = store().getParentDirectory();
    // A plain file where the folder should be makes every write under that path fail.
    ASSERT_TRUE (folder.deleteRecursively());
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    const auto saved = proc.saveUserPreset ("New");
    EXPECT_FALSE (saved.wasOk());
    EXPECT_TRUE (saved.getErrorMessage().contains (folder.getFullPathName())) << saved.getErrorMessage();
    EXPECT_EQ (namesOf (proc), juce::StringArray ({ "Kept" }));   // not offered: it is on no disk
    EXPECT_EQ (proc.getSelectedUserPresetIndex(), 0);
    // The failed save leaves the list, the selection and the parameter tree exactly as they were.
    EXPECT_TRUE (proc.getParameterState().copyState().isEquivalentTo (sound));

    const auto deleted = proc.deleteSelectedUserPreset();
    EXPECT_FALSE (deleted.wasOk());
    EXPECT_EQ (namesOf (proc), juce::StringArray ({ "Kept" }));
    EXPECT_EQ (proc.getSelectedUserPresetIndex(), 0);
    EXPECT_TRUE (proc.getParameterState().copyState().isEquivalentTo (sound));

    // Once the folder is back, the next save writes only what was asked for then.
    ASSERT_TRUE (folder.deleteFile());
    writeStore (store(), patch ("Kept"));
    // The refused save of New is not retried later: only Later joins Kept.
    ASSERT_TRUE (proc.saveUserPreset ("Later"));
    EXPECT_EQ (namesInFile (store()), juce::StringArray ({ "Kept", "Later" }));
}

TEST_F (UserPresets, TemporaryFilesOfAKilledSaveAreRemovedWhenStale)
{
    writeStore (store(), patch ("Kept"));
    const auto folder = store().getParentDirectory();
    // `ours` marks a name in a form the store's writers use for temporaries, `old` one dated five
    // minutes back; a file is expected gone only when both hold.
    struct Case { const char* name; bool ours; bool old; };
    const Case cases[] = {
        { "UserPatches.xml.saving-1f2e3d4c5b6a7980", true, true },
        { "UserPatches_temp7a3b9c.xml", true, true },             // an older build's writer
        { "UserPatches.xml.saving-0abc", true, false },            // perhaps a save in progress
        { "UserPatches.xml.saving-notours", false, true },
        { "UserPatches_tempo.xml", false, true },
        { "Notes.txt", false, true },
    };
    for (const auto& c : cases)
    {
        const auto f = folder.getChildFile (c.name);
        ASSERT_TRUE (f.replaceWithText ("partial"));
        // Five minutes back makes the file stale; the 0abc file keeps the current time, as a save
        // still running might.
        if (c.old)
            f.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (5));
    }

    VelmoraSynthAudioProcessor proc { offline };
    ASSERT_TRUE (proc.saveUserPreset ("New"));
    for (const auto& c : cases)
        EXPECT_EQ (folder.getChildFile (c.name).exists(), ! (c.ours && c.old)) << c.name;
    EXPECT_EQ (namesInFile (store()), juce::StringArray ({ "Kept", "New" }));
}
