// The plug-in window on the real processor, headless, driven through its own controls: where
// every control sits, what the attachments do both ways, the preset bar, the route and LFO
// rows, the user's artwork, and dialogs answered after the window has closed.

#include "plugin/PluginEditor.h"
#include "plugin/UserPresetFile.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

using namespace testsupport;

namespace
{
/** A processor and its window, with the user data folder in a fresh temporary folder. */
class Editor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousRoot = velmora::UserPresetFile::dataRoot();
        root = juce::File::createTempFile ("halcyra-editor");
        root.createDirectory();
        velmora::UserPresetFile::setDataRootOverride (root);
        // The override is set before the processor is constructed, so anything the processor reads
        // or writes from construction on lands in the temporary folder.
        processor = std::make_unique<VelmoraSynthAudioProcessor> (offline);
        open();
    }

    // The order matters: the window goes before the processor it was created from. The data root
    // is restored only after both are gone, and then the temporary folder is removed with
    // everything the test wrote into it.
    void TearDown() override
    {
        editor.reset();
        processor.reset();
        velmora::UserPresetFile::setDataRootOverride (previousRoot);
        root.deleteRecursively();
    }

    // createEditor runs before reset, so the new window is built while any old one still exists,
    // and the old one is destroyed afterwards. The static_cast relies on createEditor returning
    // this plug-in's editor type.
    void open()  { editor.reset (static_cast<VelmoraSynthAudioProcessorEditor*> (processor->createEditor())); }
    // Destroys only the window; the processor and its state live on. This is how tests check what
    // survives a reopen and what late dialog answers do.
    void close() { editor.reset(); }

    // Finds a control by component ID among the design component's children and casts it to T. A
    // missing ID or a wrong type throws, so the test fails naming the ID instead of dereferencing
    // null.
    template <typename T = juce::Component>
    T& child (const juce::String& id)
    {
        auto* c = dynamic_cast<T*> (editor->getDesign().findChildWithID (id));
        if (c == nullptr)
            throw std::runtime_error (("no control " + id).toStdString());
        return *c;
    }

    juce::ComboBox& combo (const juce::String& id) { return child<juce::ComboBox> (id); }
    juce::Slider& slider (const juce::String& id)  { return child<juce::Slider> (id); }
    juce::Button& button (const juce::String& id)  { return child<juce::Button> (id); }

    // Collects the preset menu's item texts by index. Tests use it to see whether a saved name is
    // listed or a deleted one has gone.
    juce::StringArray presetMenuItems()
    {
        juce::StringArray items;
        auto& menu = combo ("combo:preset");
        for (int i = 0; i < menu.getNumItems(); ++i)
            items.add (menu.getItemText (i));
        return items;
    }

    // The folder, under the temporary root, where picked artwork is expected to be copied; stored
    // paths are checked against files in it.
    juce::File artworkFolder() const { return root.getChildFile ("Marrowfen/Halcyra/Artwork"); }

    // Writes a solid orange picture, PNG or JPEG, under root/picked, a folder apart from the
    // artwork folder, so a copy into the artwork folder can be told from the original. The default
    // size is 64 by 32.
    juce::File writeImage (const juce::String& name, bool jpeg, int w = 64, int h = 32)
    {
        juce::Image image (juce::Image::RGB, w, h, true);
        juce::Graphics (image).fillAll (juce::Colours::orange);
        const auto file = root.getChildFile ("picked").getChildFile (name);
        // Creates the picked folder on first use, before the stream opens the file inside it.
        file.getParentDirectory().createDirectory();
        juce::FileOutputStream out (file);
        if (jpeg)
            juce::JPEGImageFormat().writeImageToStream (image, out);
        else
            juce::PNGImageFormat().writeImageToStream (image, out);
        return file;
    }

    juce::File root, previousRoot;
    std::unique_ptr<VelmoraSynthAudioProcessor> processor;
    std::unique_ptr<VelmoraSynthAudioProcessorEditor> editor;
};

// One expected control: its component ID and its bounds in the design component. The ID is a raw
// pointer, so the strings it points to must outlive the vector.
struct Placement { const char* id; int x, y, w, h; };
}

TEST_F (Editor, EveryControlSitsAtItsPlaceInTheFixedWindow)
{
    // The window has one fixed size, 1560 by 900; every placement below is absolute within it.
    EXPECT_EQ (editor->getWidth(), 1560);
    EXPECT_EQ (editor->getHeight(), 900);

    std::vector<Placement> expected = {
        // Preset bar.
        { "label:Bank", 36, 158, 42, 28 }, { "combo:bank", 82, 158, 212, 28 }, { "<", 306, 158, 26, 28 },
        { "combo:preset", 338, 158, 292, 28 }, { ">", 636, 158, 26, 28 }, { "Store", 675, 158, 76, 28 },
        { "Delete", 757, 158, 80, 28 }, { "Load Art", 851, 158, 90, 28 }, { "Clear Art", 947, 158, 90, 28 },
        { "caption:Human", 1064, 158, 52, 28 }, { "slider:Human", 1116, 158, 220, 28 },
        // AMP.
        { "Mono", 36, 280, 88, 34 }, { "label:Curve", 132, 280, 44, 34 }, { "combo:glideCurve", 178, 280, 128, 34 },
        // ENV and LITE FX knobs.
        { "caption:Attack", 352, 282, 103, 18 }, { "slider:Attack", 352, 300, 103, 124 }, { "value:Attack", 352, 426, 103, 16 },
        { "caption:Release", 455, 282, 103, 18 }, { "slider:Release", 455, 300, 103, 124 }, { "value:Release", 455, 426, 103, 16 },
        { "caption:Wow", 1310, 594, 107, 16 }, { "slider:Wow", 1310, 610, 107, 98 }, { "value:Wow", 1310, 708, 107, 14 },
        { "caption:Flutter", 1417, 594, 107, 16 }, { "slider:Flutter", 1417, 610, 107, 98 }, { "value:Flutter", 1417, 708, 107, 14 },
        { "caption:Sat", 1364, 726, 107, 16 }, { "slider:Sat", 1364, 742, 107, 98 }, { "value:Sat", 1364, 840, 107, 14 },
        // ARP / MIRROR.
        { "Arp On", 602, 280, 74, 30 }, { "label:Rate", 684, 282, 34, 26 }, { "combo:arpRate", 720, 280, 126, 30 },
        { "label:Pattern", 602, 317, 58, 24 }, { "combo:arpPattern", 662, 315, 184, 28 },
        { "Mirror", 602, 347, 74, 30 }, { "label:Mode", 684, 349, 42, 26 }, { "combo:mirrorMode", 728, 347, 118, 30 },
        { "label:Axis", 602, 383, 42, 24 }, { "combo:mirrorAxis", 646, 381, 200, 28 },
        // NODE.
        { "motionDisplay", 892, 280, 632, 92 },
        // OSC.
        { "label:Osc A", 332, 591, 52, 22 }, { "combo:oscAShape", 386, 589, 262, 26 },
        { "label:Osc B", 332, 624, 52, 22 }, { "combo:oscBShape", 386, 622, 262, 26 },
        { "label:Sub", 332, 657, 52, 22 }, { "combo:subShape", 386, 655, 262, 26 },
        { "label:Sub Oct", 332, 690, 58, 36 }, { "combo:subOctave", 392, 692, 108, 32 }, { "Sync", 512, 690, 104, 36 },
    };

    // Bar grids: caption and bar of each cell, from the grid's origin, pitches and sizes.
    struct Grid { std::vector<const char*> cells; int x, y, pitchX, pitchY, columns, width, captionY, captionH, barH; };
    // Cells fill each grid row by row: cell k sits at column k % columns and row k / columns, with
    // its caption on top and its bar right below. For example, "Range" is k 4 in a 3-column grid:
    // column 1 and row 1 give x 605 + 82 = 687 and y 415 + 39 = 454. That makes a 13-high caption
    // at 454 and a 26-high bar at 467.
    const Grid grids[] = {
        { { "Master", "Tune", "A Ref", "Width", "Glide", "Unison", "Detune", "Vintage" }, 40, 322, 138, 42, 2, 126, 0, 16, 26 },
        { { "Oct", "Gate", "Swing", "M Depth", "Range", "M Delay" }, 605, 415, 82, 39, 3, 76, 0, 13, 26 },
        { { "Bloom", "Shimmer", "Motion", "Drift", "Air", "Character" }, 40, 594, 129, 92, 2, 117, 0, 18, 62 },
        { { "Core", "Osc A", "Osc B", "Sub", "Fat", "FM Amt", "FM Ratio", "Ring", "PWM" }, 338, 728, 106, 44, 3, 94, 0, 16, 26 },
        { { "Cutoff", "Reso", "Morph", "Drive", "Env Amt", "Vel Env", "Key Trk" }, 696, 594, 129, 69, 2, 117, 0, 18, 39 },
    };
    // The reserve keeps push_back from reallocating, which would move the strings and leave
    // earlier c_str pointers dangling. The 36 grid cells give 72 entries, the routes 30 and the
    // LFOs 48, so 150 entries fit within 200.
    std::vector<std::string> ids;   // the Placement ids point into these
    ids.reserve (200);
    for (const auto& grid : grids)
        for (size_t k = 0; k < grid.cells.size(); ++k)
        {
            const int x = grid.x + (int) (k % (size_t) grid.columns) * grid.pitchX;
            const int y = grid.y + (int) (k / (size_t) grid.columns) * grid.pitchY + grid.captionY;
            ids.push_back (std::string ("caption:") + grid.cells[k]);
            // ids.back() is taken right after its push_back, and the reserve above keeps that
            // pointer valid while later entries are added.
            expected.push_back ({ ids.back().c_str(), x, y, grid.width, grid.captionH });
            ids.push_back (std::string ("slider:") + grid.cells[k]);
            expected.push_back ({ ids.back().c_str(), x, y + grid.captionH, grid.width, grid.barH });
        }
    // Ten route rows in two columns of five: i / 5 picks the column, 321 apart, and i % 5 picks
    // the row, 23 apart. For example, i 7 sits at x 892 + 321 = 1213 and y 380 + 2 × 23 = 426.
    for (int i = 0; i < 10; ++i)
    {
        const int x = 892 + (i / 5) * 321, y = 380 + (i % 5) * 23;
        // Each row holds a label, a target menu and a depth bar at fixed offsets from the row's
        // origin. The bar is inset one pixel top and bottom (dy 1, height 18 in a 20-high row).
        for (const auto& [prefix, dx, dy, w, h] : { std::tuple<const char*, int, int, int, int> { "routeLabel:", 0, 0, 74, 20 },
                                                    { "routeTarget:", 76, 0, 140, 20 }, { "routeDepth:", 222, 1, 89, 18 } })
        {
            ids.push_back (prefix + std::to_string (i));
            expected.push_back ({ ids.back().c_str(), x + dx, y + dy, w, h });
        }
    }
    // Eight LFO cells in two columns of four, 143 apart across and 68 down. For example, j 5
    // starts at x 990 + 143 = 1133 and y 588 + 68 = 656.
    for (int j = 0; j < 8; ++j)
    {
        const int x = 990 + (j / 4) * 143, y = 588 + (j % 4) * 68;
        // Within a cell, the label and target menu stack above two value texts, and each value
        // text sits over its knob. Rate is on the left half and depth is 68 pixels to its right.
        for (const auto& [prefix, dx, dy, w, h] : { std::tuple<const char*, int, int, int, int> { "lfoLabel:", 0, 0, 133, 12 },
                                                    { "lfoTarget:", 1, 12, 131, 20 }, { "lfoRateValue:", 0, 32, 65, 10 },
                                                    { "lfoDepthValue:", 68, 32, 65, 10 }, { "lfoRate:", 0, 42, 65, 26 },
                                                    { "lfoDepth:", 68, 42, 65, 26 } })
        {
            ids.push_back (prefix + std::to_string (j));
            expected.push_back ({ ids.back().c_str(), x + dx, y + dy, w, h });
        }
    }

    for (const auto& p : expected)
    {
        // Names the control in any failure from this iteration.
        SCOPED_TRACE (p.id);
        auto bounds = child (p.id).getBounds();
        // The captions of the bars that always show their value share their row with it.
        const auto id = juce::String (p.id);
        // A caption whose bar has a value badge must end exactly where the badge starts, and the
        // expected box covers both together. The startsWith check keeps IDs without the caption
        // prefix out of this case.
        if (auto* badge = editor->getDesign().findChildWithID ("valueBadge:" + id.fromFirstOccurrenceOf ("caption:", false, false)); badge != nullptr && id.startsWith ("caption:"))
        {
            EXPECT_EQ (bounds.getRight(), badge->getX());
            bounds = bounds.getUnion (badge->getBounds());
        }
        EXPECT_EQ (bounds, juce::Rectangle<int> (p.x, p.y, p.w, p.h));
    }

}

TEST_F (Editor, ControlsAndParametersFollowEachOther)
{
    // The parameter tree, read directly to see what each control wrote.
    auto& state = processor->getParameterState();

    // Host to control.
    setParam (*processor, "cutoff", 3210.0f);
    EXPECT_NEAR (slider ("slider:Cutoff").getValue(), 3210.0, 0.5);
    // Index 0 and index 1 of the axis choice show as "Played Root" and "C", so the menu follows
    // the parameter's choice.
    setParam (*processor, "mirrorAxis", 0.0f);
    EXPECT_EQ (combo ("combo:mirrorAxis").getText(), "Played Root");
    setParam (*processor, "mirrorAxis", 1.0f);
    EXPECT_EQ (combo ("combo:mirrorAxis").getText(), "C");
    setParam (*processor, "arpEnabled", 1.0f);
    EXPECT_TRUE (button ("Arp On").getToggleState());

    // Control to host.
    slider ("slider:Reso").setValue (0.61, juce::sendNotificationSync);
    EXPECT_NEAR (state.getRawParameterValue ("resonance")->load(), 0.61f, 0.01f);
    // Synchronous notification lets the attachment write the parameter before the check, with no
    // message loop run.
    combo ("combo:arpPattern").setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ ((int) state.getRawParameterValue ("arpPattern")->load(), 3);
    // A JUCE triggerClick is delivered asynchronously, so the dispatch loop is run briefly before
    // the result is read; the same pattern recurs after every click below.
    button ("Mono").triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_GT (state.getRawParameterValue ("monoMode")->load(), 0.5f);

    // Value text: the parameter's own, with the suffix after it.
    auto& aRef = slider ("slider:A Ref");
    EXPECT_TRUE (aRef.getTextFromValue (aRef.getValue()).endsWith (" Hz"));
    EXPECT_TRUE (slider ("slider:Cutoff").getTextFromValue (1000.0).endsWith (" Hz"));
    // Route depth is shown on a 0 to 100 scale with a percent sign: 50 shows as "50 %".
    EXPECT_TRUE (slider ("routeDepth:0").getTextFromValue (50.0) == "50 %");

    for (const auto* caption : { "Master", "Tune", "A Ref", "Cutoff" })
        EXPECT_TRUE ((bool) slider (juce::String ("slider:") + caption).getProperties()[HalcyraLookAndFeel::alwaysShowValueProperty]) << caption;
    EXPECT_FALSE ((bool) slider ("slider:Reso").getProperties()[HalcyraLookAndFeel::alwaysShowValueProperty]);

    // The delay, reverb and crusher parameters have no control: moving them moves nothing.
    std::vector<double> before;
    // Records every slider's value in child order. The second loop walks the same children in the
    // same order, so index k pairs each slider with its earlier value.
    for (auto* c : editor->getDesign().getChildren())
        if (auto* s = dynamic_cast<juce::Slider*> (c))
            before.push_back (s->getValue());
    for (const auto* id : { "delayTimeMs", "delayFeedback", "delayTone", "delayMix", "reverbSize", "reverbMix",
                            "reverbDecay", "reverbPreDelayMs", "bitDepth", "sampleRateReduce" })
    {
        auto* p = state.getParameter (id);
        // Moves each parameter to the other side of the middle (above 0.5 goes to 0.1, otherwise
        // to 0.9), so every one of them really changes.
        p->setValueNotifyingHost (p->getValue() > 0.5f ? 0.1f : 0.9f);
    }
    size_t k = 0;
    for (auto* c : editor->getDesign().getChildren())
        if (auto* s = dynamic_cast<juce::Slider*> (c))
        {
            // Exact equality: no slider may have moved at all.
            EXPECT_EQ (s->getValue(), before[k++]) << s->getComponentID();
        }

    // Screen readers get names.
    EXPECT_EQ (combo ("routeTarget:5").getTitle(), "Route Target R Palm X");
    EXPECT_EQ (slider ("slider:Cutoff").getTitle(), "Cutoff");
    EXPECT_EQ (button ("Store").getTitle(), "Save Preset");
}

TEST_F (Editor, PresetBarChoosesStepsSavesAndDeletes)
{
    // Opening shows the stored bank and the current preset.
    EXPECT_EQ (combo ("combo:bank").getSelectedId(), 3000);
    EXPECT_EQ (combo ("combo:preset").getText(), "Mirror Core");
    EXPECT_FALSE (button ("Delete").isEnabled());

    // An empty bank keeps the program and lists only its heading.
    auto& bank = combo ("combo:bank");
    bank.setSelectedId (3002, juce::sendNotificationSync);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getSelectedFactoryBank(), "C");
    EXPECT_EQ (combo ("combo:preset").getNumItems(), 0);
    EXPECT_EQ (combo ("combo:preset").getSelectedId(), 0);

    // Bank B from a bank-A sound goes to B's first preset; from outside the bank ">" picks the
    // second and "<" the last.
    bank.setSelectedId (3001, juce::sendNotificationSync);
    const auto bankB = processor->getFactoryPresetIndicesForBank ("B");
    EXPECT_EQ (processor->getCurrentProgram(), bankB[0]);
    // The bank is set again after the program change, so bank A is the one shown whatever
    // setCurrentProgram did to the selection.
    processor->setSelectedFactoryBank ("A");
    processor->setCurrentProgram (bankB[0]);   // a B sound, bank A shown
    processor->setSelectedFactoryBank ("A");
    button (">").triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    // Starting from a sound outside the shown bank, ">" lands on that bank's second preset, index
    // 1, and "<" lands on its last.
    EXPECT_EQ (processor->getCurrentProgram(), processor->getFactoryPresetIndicesForBank ("A")[1]);
    processor->setCurrentProgram (bankB[2]);
    processor->setSelectedFactoryBank ("A");
    button ("<").triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (processor->getCurrentProgram(), processor->getFactoryPresetIndicesForBank ("A").getLast());

    // SAVE from a factory sound: "<name> User", then " User 2", " User 3"; names differing only
    // in case count as taken (the store would overwrite them).
    processor->setCurrentProgram (0);
    auto& save = button ("Store");
    // Each click from factory program 0 picks the next free name: first "Mirror Core User", then
    // "Mirror Core User 2".
    for (const auto* name : { "Mirror Core User", "Mirror Core User 2" })
    {
        processor->setCurrentProgram (0);
        save.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        EXPECT_EQ (processor->getCurrentPresetDisplayName(), name);
    }
    processor->setCurrentProgram (0);
    // Taking "User 3" in capitals leaves the next click to skip to "User 4", showing that the name
    // check ignores case.
    processor->saveUserPreset ("MIRROR CORE USER 3");
    processor->setCurrentProgram (0);
    save.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (processor->getCurrentPresetDisplayName(), "Mirror Core User 4");
    EXPECT_TRUE (presetMenuItems().contains ("Mirror Core User 4"));
    EXPECT_TRUE (button ("Delete").isEnabled());

    // SAVE on a selected user preset overwrites it and keeps it selected.
    setParam (*processor, "cutoff", 999.0f);
    const int selected = processor->getSelectedUserPresetIndex();
    save.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (processor->getSelectedUserPresetIndex(), selected);
    // There are four presets now: User, User 2, the capitalised User 3 and User 4. Overwriting
    // adds no fifth.
    EXPECT_EQ ((int) processor->getUserPresets().size(), 4);

    // Stepping wraps within the user presets.
    processor->loadUserPreset (0);
    button ("<").triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    // Wrapping: from index 0, "<" goes to index 3, the last of four, and ">" then returns to 0.
    EXPECT_EQ (processor->getSelectedUserPresetIndex(), 3);
    button (">").triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (processor->getSelectedUserPresetIndex(), 0);

    // DEL asks first; confirming removes it from the list and the file, the sound stays.
    VelmoraSynthAudioProcessorEditor::DeleteAnswer pending;
    // Replaces the confirmation dialog with a hook that keeps the answer callback, so the test can
    // answer it later by calling it.
    editor->askToConfirmDelete = [&pending] (auto answer) { pending = std::move (answer); };
    // After the stepping above, index 0 is the selected preset, so it is the one the Delete click
    // asks about.
    const auto doomed = processor->getUserPresets()[0].name;
    const float cutoffBefore = processor->getParameterState().getRawParameterValue ("cutoff")->load();
    button ("Delete").triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    ASSERT_TRUE (pending != nullptr);
    EXPECT_EQ ((int) processor->getUserPresets().size(), 4);   // nothing before the answer
    pending (true);
    EXPECT_EQ ((int) processor->getUserPresets().size(), 3);
    EXPECT_FALSE (presetMenuItems().contains (doomed));
    std::vector<velmora::UserPresetEntry> stored;
    velmora::UserPresetFile::read (processor->getUserPresetStoreFile(), stored);
    EXPECT_EQ (stored.size(), 3u);
    // Deleting leaves the sound as it was: cutoff keeps its exact value.
    EXPECT_EQ (processor->getParameterState().getRawParameterValue ("cutoff")->load(), cutoffBefore);
    EXPECT_FALSE (button ("Delete").isEnabled());
}

TEST_F (Editor, SaveThatFailsSaysWhyAndListsNothing)
{
    juce::StringArray reports;
    // Collects failure reports in place of a message box, as "title: message", so their wording
    // can be checked.
    editor->reportStoreFailure = [&reports] (const juce::String& title, const juce::String& message) { reports.add (title + ": " + message); };

    // The store's folder cannot be made: a file stands where it would be.
    const auto folder = processor->getUserPresetStoreFile().getParentDirectory();
    // Removes the store's folder and writes a plain file at its path, so the folder cannot be
    // created. The parent is created so that replaceWithText can succeed.
    folder.deleteRecursively();
    folder.getParentDirectory().createDirectory();
    ASSERT_TRUE (folder.replaceWithText ("in the way"));

    setParam (*processor, "cutoff", 1500.0f);
    button ("Store").triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    ASSERT_EQ (reports.size(), 1);
    // The report names the default first save name and contains the folder's path.
    EXPECT_TRUE (reports[0].startsWith ("Save Failed: \"Mirror Core User\" could not be saved: ")) << reports[0];
    EXPECT_TRUE (reports[0].contains (folder.getFullPathName())) << reports[0];
    EXPECT_FALSE (presetMenuItems().contains ("Mirror Core User"));
    // The failed save changes nothing visible: the name stays the factory one, Delete stays off
    // and the edited cutoff is kept.
    EXPECT_EQ (processor->getCurrentPresetDisplayName(), "Mirror Core");
    EXPECT_FALSE (button ("Delete").isEnabled());
    EXPECT_NEAR (processor->getParameterState().getRawParameterValue ("cutoff")->load(), 1500.0f, 0.5f);
}

TEST_F (Editor, RoutesAndLfoTargetsThroughTheirRows)
{
    // An identifier that is not a target shows "None".
    processor->setMotionRouteTarget (3, "noSuchParameter");
    close();
    open();
    // In this menu item ID 100 is "None", and higher IDs pick targets; for example, 103 is "Amp |
    // Concert A", as used below.
    EXPECT_EQ (combo ("routeTarget:3").getSelectedId(), 100);
    EXPECT_EQ (combo ("routeTarget:3").getText(), "None");
    EXPECT_EQ (combo ("routeTarget:0").getText(), "Tone | Cutoff");
    // Route 0's default depth shows as 82 on the bar's 0 to 100 scale.
    EXPECT_NEAR (slider ("routeDepth:0").getValue(), 82.0, 0.01);

    // A full bar of 100 is stored as depth 1.0, both through the getter and as the
    // motionRoute2Depth property of the state tree.
    slider ("routeDepth:2").setValue (100.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor->getMotionRouteDepth (2), 1.0f);
    EXPECT_EQ ((double) processor->getParameterState().state["motionRoute2Depth"], 1.0);

    auto& target = combo ("routeTarget:4");
    target.setSelectedId (100 + 3, juce::sendNotificationSync);   // "Amp | Concert A"
    EXPECT_EQ (processor->getMotionRouteTarget (4), "a4Hz");
    combo ("lfoTarget:6").setSelectedId (100 + 1, juce::sendNotificationSync);
    EXPECT_EQ (processor->getLfoTarget (6), "masterVolume");

    // Closing and opening the window, and a host state round trip, keep them.
    close();
    open();
    EXPECT_EQ (combo ("routeTarget:4").getText(), "Amp | Concert A");
    EXPECT_NEAR (slider ("routeDepth:2").getValue(), 100.0, 0.01);
    juce::MemoryBlock saved;
    // A round trip through the host state into a second, independent instance shows that targets
    // and depths live in the processor's saved state.
    processor->getStateInformation (saved);
    VelmoraSynthAudioProcessor other { offline };
    other.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (other.getMotionRouteTarget (4), "a4Hz");
    EXPECT_EQ (other.getLfoTarget (6), "masterVolume");
    EXPECT_FLOAT_EQ (other.getMotionRouteDepth (2), 1.0f);
}

TEST_F (Editor, ArtworkIsCopiedShownAndCleared)
{
    VelmoraSynthAudioProcessorEditor::ArtworkAnswer pending;
    int failures = 0;
    // Installs both hooks: the file chooser becomes a capture of its answer callback, and load
    // failures are counted instead of shown.
    auto arm = [&] {
        editor->askForArtworkFile = [&pending] (auto answer) { pending = std::move (answer); };
        editor->reportArtworkLoadFailure = [&failures] { ++failures; };
    };
    // Clicks Load Art, answers the captured chooser with the given file, then waits for the
    // background read to finish.
    auto choose = [&] (const juce::File& file) {
        arm();
        button ("Load Art").triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        ASSERT_TRUE (pending != nullptr);
        pending (file);
        // Cleared so the next choose asserts on a fresh callback rather than reusing this one.
        pending = nullptr;
        EXPECT_TRUE (editor->waitForArtwork());   // read off the message thread
    };
    // The stored artwork path, read straight from the state tree.
    auto storedPath = [&] { return processor->getParameterState().state["customArtworkPath"].toString(); };

    // No picture: CLR has nothing to clear.
    EXPECT_FALSE (button ("Clear Art").isEnabled());

    // The older folder is copied over when the new one does not exist yet.
    root.getChildFile ("Quenmara/Halcyra").createDirectory();
    ASSERT_TRUE (root.getChildFile ("Quenmara/Halcyra/keep.txt").replaceWithText ("kept"));

    for (const auto& [name, jpeg] : { std::pair<const char*, bool> { "Night Sky.png", false }, { "dawn.jpg", true } })
    {
        SCOPED_TRACE (name);
        choose (writeImage (name, jpeg));
        EXPECT_EQ (storedPath(), artworkFolder().getChildFile (name).getFullPathName());
        EXPECT_TRUE (artworkFolder().getChildFile (name).existsAsFile());
        EXPECT_TRUE (editor->getCustomArtwork().isValid());
        EXPECT_TRUE (button ("Clear Art").isEnabled());
    }
    EXPECT_EQ (root.getChildFile ("Marrowfen/Halcyra/keep.txt").loadFileAsString(), "kept");

    // Picking the stored copy itself keeps it (it is not deleted to copy it onto itself).
    choose (artworkFolder().getChildFile ("dawn.jpg"));
    EXPECT_TRUE (artworkFolder().getChildFile ("dawn.jpg").existsAsFile());
    EXPECT_TRUE (editor->getCustomArtwork().isValid());

    // An undecodable file: the failure box, and nothing else changes.
    const auto before = storedPath();
    // A text file with a picture extension: decoding fails, the failure hook fires once and the
    // stored path keeps its earlier value.
    const auto bogus = root.getChildFile ("picked/notes.png");
    bogus.replaceWithText ("not a picture");
    choose (bogus);
    EXPECT_EQ (failures, 1);
    EXPECT_EQ (storedPath(), before);

    // "CLR" clears and then has nothing to clear.
    button ("Clear Art").triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (storedPath(), "");
    EXPECT_FALSE (editor->getCustomArtwork().isValid());
    EXPECT_FALSE (button ("Clear Art").isEnabled());

    // When the copy cannot be made (a file stands where the Artwork folder would be), the
    // chosen file's own path is stored.
    artworkFolder().deleteRecursively();
    artworkFolder().replaceWithText ("in the way");
    const auto elsewhere = writeImage ("elsewhere.png", false);
    choose (elsewhere);
    EXPECT_EQ (storedPath(), elsewhere.getFullPathName());
    EXPECT_TRUE (editor->getCustomArtwork().isValid());

    // A stored path whose file is gone: no picture, but CLR stays on to clear the dead path.
    elsewhere.deleteFile();
    close();
    open();
    EXPECT_TRUE (editor->waitForArtwork());
    EXPECT_FALSE (editor->getCustomArtwork().isValid());
    EXPECT_TRUE (button ("Clear Art").isEnabled());
}

TEST_F (Editor, DialogsAnsweredAfterTheWindowClosedDoNothing)
{
    processor->saveUserPreset ("Keep Me");
    close();
    open();

    // Both dialogs are opened and their answer callbacks captured, then answered only after the
    // window that asked has been destroyed.
    VelmoraSynthAudioProcessorEditor::DeleteAnswer deleteAnswer;
    VelmoraSynthAudioProcessorEditor::ArtworkAnswer artworkAnswer;
    editor->askToConfirmDelete = [&] (auto answer) { deleteAnswer = std::move (answer); };
    editor->askForArtworkFile = [&] (auto answer) { artworkAnswer = std::move (answer); };
    button ("Delete").triggerClick();
    button ("Load Art").triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    ASSERT_TRUE (deleteAnswer != nullptr && artworkAnswer != nullptr);

    close();
    // These late answers find no window: the preset stays at index 0, no path is stored and the
    // artwork folder is never created.
    deleteAnswer (true);
    artworkAnswer (writeImage ("late.png", false));
    EXPECT_EQ (processor->findUserPresetIndexByName ("Keep Me"), 0);
    EXPECT_EQ (processor->getParameterState().state["customArtworkPath"].toString(), "");
    EXPECT_FALSE (artworkFolder().exists());

    // An answer about a preset that is no longer the selected one deletes nothing either.
    open();
    editor->askToConfirmDelete = [&] (auto answer) { deleteAnswer = std::move (answer); };
    button ("Delete").triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    // The question was asked about "Keep Me". A program change and a new save move the selection
    // elsewhere, so the yes answer must delete nothing, and both presets remain.
    processor->setCurrentProgram (3);
    processor->saveUserPreset ("Other");
    deleteAnswer (true);
    EXPECT_EQ ((int) processor->getUserPresets().size(), 2);
}

TEST_F (Editor, OpeningAndClosingWhileAudioRunsChangesNothing)
{
    // Two seeded instances play the same chord; one has its window opened and closed 200 times
    // meanwhile, on this thread, while another thread renders.
    close();
    // A second instance that never gets a window; its output is the reference.
    VelmoraSynthAudioProcessor quiet { offline };
    for (auto* p : { processor.get(), &quiet })
    {
        // Both instances get the same rate, block size, voice seeding and random seeds for the
        // arpeggiator and humaniser, so equal inputs must give equal outputs.
        p->setRateAndBufferSizeDetails (48000.0, 512);
        p->prepareToPlay (48000.0, 512);
        seedVoices (*p);
        p->getArpeggiator().setRandomSeed (5);
        p->getHumanizer().setRandomSeed (6);
    }

    // Renders 400 blocks of 512 samples, about 4.3 seconds at 48 kHz, with a four-note chord at
    // the very start. It keeps one sample per block (channel 0, index 100), so 400 values are
    // compared.
    auto render = [] (VelmoraSynthAudioProcessor& p, std::vector<float>& out) {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int b = 0; b < 400; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                for (int n : { 48, 55, 60, 64 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), 0);
            buffer.clear();
            p.processBlock (buffer, midi);
            out.push_back (buffer.getSample (0, 100));
        }
    };

    std::vector<float> withWindow, without;
    // The windowed instance renders on its own thread while this thread opens and closes its
    // window 200 times.
    std::thread audio ([&] { render (*processor, withWindow); });
    for (int i = 0; i < 200; ++i)
    {
        open();
        close();
    }
    // The reference is rendered only after the audio thread has finished, in sequence on this
    // thread.
    audio.join();
    render (quiet, without);
    // Exact equality: any effect of the window's life on the audio shows up as a differing value.
    EXPECT_EQ (withWindow, without);
}
