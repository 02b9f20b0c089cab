// Single preset files: the sound exported from the window and imported again (into another
// instance's store too), names that are taken, and damaged, hostile, foreign and newer files
// refused by name with nothing changed.

#include "plugin/PresetFile.h"
#include "plugin/expression/ControllerSources.h"
#include "render/StateFiles.h"
#include "WindowTest.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
// Fixture for single preset files. SetUp routes the editor's file dialogs and failure reports
// through test code, so export and import run without any dialog and every report can be counted
// and read.
class PresetFiles : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Each failure report is stored as "title: message", so the tests can check both the title
        // and the file name quoted in it.
        editor->reportStoreFailure = [this] (const juce::String& title, const juce::String& message) { reports.add (title + ": " + message); };
        // All written and exported files go to a "files" folder under the test folder root.
        files = folder.root.getChildFile ("files");
        files.createDirectory();
    }

    juce::File exportTo (const juce::String& name)
    {
        const auto file = files.getChildFile (name);
        // The export request is answered at once with the chosen file. The returned path carries
        // PresetFile::extension, which the exporter adds to the chosen name.
        editor->askForExportFile = [file] (auto answer) { answer (file); };
        editor->exportPreset();
        return file.withFileExtension (velmora::PresetFile::extension);
    }

    void importFrom (const juce::Array<juce::File>& chosen)
    {
        // The import request is answered at once with the given files, in that order.
        editor->askForImportFiles = [chosen] (auto answer) { answer (chosen); };
        editor->importPresets();
    }

    juce::File write (const juce::String& name, const juce::String& text)
    {
        const auto file = files.getChildFile (name);
        // replaceWithText creates the file or overwrites an earlier one with the same name.
        file.replaceWithText (text);
        return file;
    }

    /** Every parameter's value and every route of the processor's current sound. */
    std::vector<juce::String> sound()
    {
        // The entries are built in a fixed order: normalised parameter values, then 10 motion
        // routes, 8 LFO targets and every controller route. Two snapshots can therefore be
        // compared entry by entry. Six decimals hide float noise below that precision.
        std::vector<juce::String> s;
        for (auto* p : processor.getParameters())
            s.push_back (dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID() + "=" + juce::String (p->getValue(), 6));
        for (int i = 0; i < 10; ++i)
            s.push_back (processor.getMotionRouteTarget (i) + "@" + juce::String (processor.getMotionRouteDepth (i), 6));
        for (int k = 0; k < 8; ++k)
            s.push_back (processor.getLfoTarget (k));
        const auto& routes = processor.getControllerRoutes();
        for (int i = 0; i < velmora::ControllerRoutes::numRoutes; ++i)
            s.push_back (juce::String (routes.getSource (i)) + ":" + routes.getTarget (i) + "@" + juce::String (routes.getDepth (i), 6));
        return s;
    }

    juce::StringArray storeNames()
    {
        juce::StringArray names;
        for (const auto& p : processor.getUserPresets())
            names.add (p.name);
        return names;
    }

    juce::StringArray reports;
    juce::File files;
};
}

TEST_F (PresetFiles, ExportedSoundImportsAsTheSameSoundEvenInAnotherInstance)
{
    // The sound is changed in every part that a preset file must carry: parameters, a motion
    // route, an LFO target and a controller route. The artwork path and MIDI program changes
    // belong to the instance and must stay out of the file.
    processor.setCurrentProgram (5);
    setParam (processor, "cutoff", 1234.5f);
    setParam (processor, "arpPattern", 3.0f);
    processor.setMotionRouteTarget (2, "shimmer");
    processor.setMotionRouteDepth (2, 0.37f);
    processor.setLfoTarget (4, "filterMorph");
    processor.setControllerRoute (1, velmora::ControllerSources::breath, "noiseMix", -0.4f);
    processor.setCustomArtworkPath (folder.root.getChildFile ("art.png").getFullPathName());
    processor.setMidiProgramChangesEnabled (true);
    // The name and the sound are taken before the export, because the steps below load other
    // sounds into this processor.
    const auto name = processor.getCurrentPresetDisplayName();
    const auto expected = sound();

    const auto file = exportTo ("My Sound");   // the extension is added
    ASSERT_TRUE (file.existsAsFile()) << reports.joinIntoString ("\n");
    // The whole preset must fit in 16 KiB.
    EXPECT_LT (file.getSize(), 16 * 1024);
    const auto text = file.loadFileAsString();
    for (const auto* part : { "<HalcyraPreset", "format=\"1\"", "name=\"", "id=\"cutoff\"", "<MotionRoutes", "<LfoTargets", "<ControllerRoutes", "breath" })
        EXPECT_TRUE (text.contains (part)) << part;
    // Neither the artwork's path nor the instance's own settings travel with the sound.
    for (const auto* part : { "art.png", "customArtworkPath", "midiProgramChanges", "selectedUserPresetName" })
        EXPECT_FALSE (text.contains (part)) << part;

    // Another instance (its own store in the same folder) imports it under the preset's name and plays it.
    VelmoraSynthAudioProcessor other { offline };
    // The second instance stores its presets in the same test folder but keeps a store of its own.
    // Its import must add exactly one preset and select it.
    std::unique_ptr<VelmoraSynthAudioProcessorEditor> otherWindow (static_cast<VelmoraSynthAudioProcessorEditor*> (other.createEditor()));
    otherWindow->askForImportFiles = [file] (auto answer) { answer ({ file }); };
    otherWindow->importPresets();
    ASSERT_EQ (other.getUserPresets().size(), 1u);
    EXPECT_EQ (other.getUserPresets()[0].name, name);
    EXPECT_EQ (other.getSelectedUserPresetIndex(), 0);   // loaded, so it is heard at once
    // The other window is destroyed before this processor's editor is used again.
    otherWindow.reset();

    // Here, the sound moved on; the import brings it back exactly, beside the old name.
    processor.saveUserPreset (name);
    processor.setCurrentProgram (0);
    importFrom ({ file });
    EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("\n");
    EXPECT_EQ (storeNames(), juce::StringArray (name, name + " 2"));
    EXPECT_EQ (processor.getCurrentPresetDisplayName(), name + " 2");
    const auto now = sound();
    ASSERT_EQ (now.size(), expected.size());
    for (size_t i = 0; i < now.size(); ++i)
    {
        // Entries that begin with "midi" are left out of the comparison, since the import is not
        // expected to carry them. The instance's own setting is checked just below.
        if (now[i].startsWith ("midi"))
            continue;
        EXPECT_EQ (now[i], expected[i]);
    }
    EXPECT_TRUE (processor.getMidiProgramChangesEnabled());   // the instance's own setting stays
    EXPECT_TRUE (processor.getParameterState().state["customArtworkPath"].toString().isEmpty());

    // The renderer's loader plays the same sound from the file.
    VelmoraSynthAudioProcessor rendered { offline };
    juce::String error;
    // loadPresetFile reads the file into a fresh processor. Each normalised value must equal this
    // processor's value exactly, and this processor now holds the imported sound.
    ASSERT_TRUE (halcyra::loadPresetFile (file.getFullPathName(), rendered, error)) << error;
    for (auto* p : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID();
        EXPECT_EQ (rendered.getParameterState().getParameter (id)->getValue(), p->getValue()) << id;
    }
    EXPECT_EQ (rendered.getMotionRouteTarget (2), "shimmer");
    EXPECT_EQ (rendered.getControllerRoutes().getTarget (1), "noiseMix");
}

TEST_F (PresetFiles, TakenNamesGetTheFirstFreeNumberIgnoringCase)
{
    // "Glass", "glass 2" and "Drone" are taken, so numbering must match names regardless of case.
    for (const auto* taken : { "Glass", "glass 2", "Drone" })
        ASSERT_TRUE (processor.saveUserPreset (taken).wasOk());

    struct Case { const char* fileName; const char* presetName; const char* expected; };
    // Traced: "GLASS" finds Glass and glass 2 taken and becomes "GLASS 3". The first "Drone"
    // becomes "Drone 2", and the second then finds that taken too and becomes "Drone 3". Spaces
    // around a name are trimmed, and an empty name takes the file's name without its extension.
    const Case cases[] = {
        { "a.halcyra", "GLASS", "GLASS 3" },
        { "b.halcyra", "Drone", "Drone 2" },
        { "c.halcyra", "Drone", "Drone 3" },
        { "d.halcyra", "  New One ", "New One" },
        { "Folder Sound.halcyra", "", "Folder Sound" },   // no name: the file's
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        // The smallest file that is accepted: format 1, a name, and one parameter.
        const auto text = juce::String ("<HalcyraPreset format=\"1\" name=\"") + c.presetName + "\"><Parameters><Parameter id=\"cutoff\" value=\"900\"/></Parameters></HalcyraPreset>";
        editor->importPresetFiles ({ write (c.fileName, text).getFullPathName() });
        EXPECT_TRUE (storeNames().contains (c.expected)) << storeNames().joinIntoString (", ");
    }
    EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("\n");

    // What a file leaves out takes a new sound's value; parameters it does not know are skipped.
    const auto partial = write ("partial.halcyra", "<HalcyraPreset format=\"1\" name=\"Partial\"><Parameters><Parameter id=\"cutoff\" value=\"900\"/>"
                                                   "<Parameter id=\"fromTheFuture\" value=\"3\"/><Parameter id=\"resonance\" value=\"99\"/></Parameters>"
                                                   "<MotionRoutes><Route index=\"99\" target=\"cutoff\" depth=\"1\"/></MotionRoutes></HalcyraPreset>");
    velmora::PresetFile::Preset preset;
    ASSERT_TRUE (velmora::PresetFile::read (partial, preset).wasOk());
    editor->importPresetFiles ({ partial.getFullPathName() });
    EXPECT_NEAR (processor.getParameterState().getRawParameterValue ("cutoff")->load(), 900.0f, 0.01f);
    const auto* reso = processor.getParameterState().getParameter ("resonance");
    // getValue is normalised, so 1.0 is the top of resonance's range.
    EXPECT_EQ (reso->getValue(), 1.0f);   // clamped to its range
    // tapeWow is absent from the file, so it must sit at its default and not keep the previous
    // sound's value.
    EXPECT_EQ (processor.getParameterState().getParameter ("tapeWow")->getValue(), processor.getParameterState().getParameter ("tapeWow")->getDefaultValue());
}

TEST_F (PresetFiles, DamagedHostileForeignAndNewerFilesAreRefusedByNameAndChangeNothing)
{
    // Snapshots of the store file's bytes and of the current sound. Cutoff is changed after
    // saving, so the sound being played differs from anything in the store, and a refused import
    // must leave it alone as well.
    ASSERT_TRUE (processor.saveUserPreset ("Kept").wasOk());
    setParam (processor, "cutoff", 2222.0f);
    const auto store = processor.getUserPresetStoreFile();
    const auto storeBefore = store.loadFileAsString();
    const auto soundBefore = sound();

    juce::String deep;
    // 200 nested elements, none of them closed.
    for (int i = 0; i < 200; ++i)
        deep << "<a>";
    // One kind of bad input per file: empty, cut off mid-attribute, nested entity expansion, deep
    // nesting, a bank root instead of a preset, binary picture bytes, format 2, no format at all,
    // a "nan" value, a 5000-character LFO target, and a name of 2 << 20 = 2,097,152 characters.
    const std::pair<const char*, juce::String> cases[] = {
        { "empty.halcyra", "" },
        { "truncated.halcyra", "<HalcyraPreset format=\"1\" name=\"Cut\"><Parameters><Parameter id=\"cutoff\" val" },
        { "entities.halcyra", "<!DOCTYPE HalcyraPreset [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]><HalcyraPreset format=\"1\" name=\"&b;\"/>" },
        { "deep.halcyra", "<HalcyraPreset format=\"1\">" + deep },
        { "bank.halcyra", "<UserPresetBank><Patch name=\"x\"><PARAMETERS/></Patch></UserPresetBank>" },
        { "picture.halcyra", "\x89PNG\r\n\x1a\n" },
        { "newer.halcyra", "<HalcyraPreset format=\"2\" name=\"Future\"/>" },
        { "unversioned.halcyra", "<HalcyraPreset name=\"Old\"/>" },
        { "nan.halcyra", "<HalcyraPreset format=\"1\" name=\"N\"><Parameters><Parameter id=\"cutoff\" value=\"nan\"/></Parameters></HalcyraPreset>" },
        { "long-target.halcyra", "<HalcyraPreset format=\"1\" name=\"L\"><LfoTargets><Lfo index=\"0\" target=\"" + juce::String::repeatedString ("x", 5000) + "\"/></LfoTargets></HalcyraPreset>" },
        { "huge.halcyra", "<HalcyraPreset format=\"1\" name=\"" + juce::String::repeatedString ("x", 2 << 20) + "\"/>" },
    };
    for (const auto& [fileName, text] : cases)
    {
        SCOPED_TRACE (fileName);
        reports.clear();
        editor->importPresetFiles ({ write (fileName, text).getFullPathName() });
        // Each file gives exactly one report. It starts with "Nothing Imported" and names the file
        // in quotes, and the store's bytes, its names and the sound are all unchanged.
        ASSERT_EQ (reports.size(), 1);
        EXPECT_TRUE (reports[0].startsWith ("Nothing Imported")) << reports[0];
        EXPECT_TRUE (reports[0].contains (juce::String ("\"") + fileName + "\"")) << reports[0];
        EXPECT_EQ (store.loadFileAsString(), storeBefore);
        EXPECT_EQ (storeNames(), juce::StringArray ({ "Kept" }));
        EXPECT_EQ (sound(), soundBefore);
    }
}

TEST_F (PresetFiles, FoldersAndDroppedFilesImportEveryReadableOne)
{
    // "%" in this template is replaced by each preset's name.
    const auto good = "<HalcyraPreset format=\"1\" name=\"%\"><Parameters><Parameter id=\"cutoff\" value=\"700\"/></Parameters></HalcyraPreset>";
    const auto inFolder = files.getChildFile ("pack");
    inFolder.createDirectory();
    inFolder.getChildFile ("one.halcyra").replaceWithText (juce::String (good).replace ("%", "One"));
    inFolder.getChildFile ("two.halcyra").replaceWithText (juce::String (good).replace ("%", "Two"));
    inFolder.getChildFile ("broken.halcyra").replaceWithText ("<HalcyraPreset");
    inFolder.getChildFile ("notes.txt").replaceWithText ("not a preset");

    // A folder or a file with the preset extension is accepted for dragging; a .txt file is not.
    EXPECT_TRUE (editor->isInterestedInFileDrag ({ inFolder.getFullPathName() }));
    EXPECT_TRUE (editor->isInterestedInFileDrag ({ inFolder.getChildFile ("one.halcyra").getFullPathName() }));
    EXPECT_FALSE (editor->isInterestedInFileDrag ({ inFolder.getChildFile ("notes.txt").getFullPathName() }));

    // Dropping the folder imports its readable presets. One report names the broken preset file,
    // while notes.txt is passed over without any mention.
    editor->filesDropped ({ inFolder.getFullPathName() }, 10, 10);
    EXPECT_EQ (storeNames(), juce::StringArray ({ "One", "Two" }));
    ASSERT_EQ (reports.size(), 1);
    EXPECT_TRUE (reports[0].startsWith ("Some Files Not Imported")) << reports[0];
    EXPECT_TRUE (reports[0].contains ("\"broken.halcyra\"")) << reports[0];
    EXPECT_FALSE (reports[0].contains ("notes.txt"));

    // Several files chosen at once, one a repeat of a name now taken.
    reports.clear();
    // "Two" is imported again and becomes "Two 2". The expected store list is in alphabetical
    // order, not in the order of import.
    importFrom ({ inFolder.getChildFile ("two.halcyra"), write ("three.halcyra", juce::String (good).replace ("%", "Three")) });
    EXPECT_EQ (storeNames(), juce::StringArray ({ "One", "Three", "Two", "Two 2" }));
    EXPECT_TRUE (reports.isEmpty()) << reports.joinIntoString ("\n");
}
