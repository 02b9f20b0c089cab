// The preset browser: search by name across banks and the user store, tags on every factory
// preset, favourites kept per user, arrows and Enter to choose, Escape to close.

#include "plugin/FactoryPresets.h"
#include "plugin/UserSettingsFile.h"
#include "WindowTest.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
// Fixture over WindowTest, which supplies the processor and its open editor. The helpers go
// through the editor's preset browser.
class Browser : public WindowTest
{
protected:
    PresetBrowser& browser() { return editor->getPresetBrowser(); }
    // Runs the message loop for 20 ms, so anything posted by a key press is handled before the
    // checks that follow.
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

    // Names of the entries the browser shows now, in their shown order.
    juce::StringArray shownNames()
    {
        juce::StringArray names;
        for (const auto& e : browser().getShown())
            names.add (e.name);
        return names;
    }
};
}

TEST (FactoryTags, EveryFactoryPresetHasAFewTagsFromTheVocabulary)
{
    const auto& vocabulary = velmora::getFactoryTagVocabulary();
    std::map<juce::String, int> uses;
    for (const auto& preset : velmora::getFactoryPresets())
    {
        const auto tags = velmora::getFactoryPresetTags (preset.name);
        EXPECT_GE (tags.size(), 1) << preset.name;
        EXPECT_LE (tags.size(), 5) << preset.name;
        for (const auto& t : tags)
        {
            EXPECT_TRUE (vocabulary.contains (t)) << preset.name << ": " << t;
            ++uses[t];
        }
    }
    for (const auto& word : vocabulary)
        EXPECT_GE (uses[word], 3) << word << " should describe several presets";
    EXPECT_TRUE (velmora::getFactoryPresetTags ("Halcyra Prism Choir").contains ("choir"));
    EXPECT_TRUE (velmora::getFactoryPresetTags ("Halcyra Solar Arp").contains ("arpeggio"));
    EXPECT_TRUE (velmora::getFactoryPresetTags ("Halcyra Temple Bowl").contains ("bell"));
}

TEST_F (Browser, TypingFiltersEveryBankAndTheUserStoreAndEnterLoads)
{
    // A user preset is saved first, so the search must reach the user store as well as the factory
    // banks.
    ASSERT_TRUE (processor.saveUserPreset ("My Glass Pad").wasOk());
    auto& field = browser().getSearchField();
    // The search field lives in the design component, not in the browser, and typing into it is
    // what opens the closed browser.
    EXPECT_EQ (field.getParentComponent(), &editor->getDesign());
    EXPECT_FALSE (browser().isOpen());

    browser().setSearchText ("glass");   // typed
    EXPECT_TRUE (browser().isOpen());
    const auto names = shownNames();
    for (const auto* expected : { "Halcyra Choir Glass", "Halcyra Polar Glass", "Rored Odudovi Glass Relay", "My Glass Pad" })
        EXPECT_TRUE (names.contains (expected)) << expected;   // banks A and B and the user's
    for (const auto& n : names)
        EXPECT_TRUE (n.containsIgnoreCase ("glass")) << n;

    // With two words, an entry is shown only if it matches both of them; just one name is left.
    browser().setSearchText ("glass relay");   // every word must match
    ASSERT_EQ (shownNames(), juce::StringArray ("Rored Odudovi Glass Relay"));

    // Arrows and Enter choose; the bank follows, and the choice is one undo step.
    browser().setSearchText ("glass");
    browser().moveHighlight (1);
    // One step down, then five steps up, ends on entry 0: the highlight stops at the first entry.
    browser().moveHighlight (-5);
    EXPECT_EQ (browser().getHighlighted(), 0);
    browser().setSearchText ("relay");
    // The entry is copied before Enter is pressed, and the check below branches on whether it came
    // from the user store or from a factory bank.
    const auto target = browser().getShown()[0];
    field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    settle();
    EXPECT_FALSE (browser().isOpen());
    if (target.user)
        EXPECT_EQ (processor.getUserPresets()[(size_t) processor.getSelectedUserPresetIndex()].name, target.name);
    else
    {
        EXPECT_EQ (processor.getCurrentProgram(), target.index);
        EXPECT_EQ (processor.getSelectedFactoryBank(), target.bank);
    }
    EXPECT_TRUE (processor.getSoundHistory().canUndo());

    // Escape closes without loading anything.
    const int program = processor.getCurrentProgram();
    browser().setSearchText ("choir");
    field.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    settle();
    EXPECT_FALSE (browser().isOpen());
    EXPECT_EQ (processor.getCurrentProgram(), program);
}

TEST_F (Browser, TagsAndFavouritesFilterAndFavouritesAreKeptPerUser)
{
    // Opened without search text; a tag filter alone must show only entries carrying that tag.
    browser().open();
    browser().setFilter ("bell");
    ASSERT_FALSE (browser().getShown().empty());
    for (const auto& e : browser().getShown())
        EXPECT_TRUE (e.tags.contains ("bell")) << e.name;

    // A fresh settings folder has no favourites, so the favourites filter starts empty. Favourite
    // keys take the "factory:" prefix, and the second toggle of Solar Arp takes it off again.
    browser().setFilter (PresetBrowser::favouritesFilter);
    EXPECT_TRUE (browser().getShown().empty());
    browser().toggleFavourite ("factory:Halcyra Deep Shrine");
    browser().toggleFavourite ("factory:Halcyra Solar Arp");
    browser().toggleFavourite ("factory:Halcyra Solar Arp");   // and off again
    EXPECT_EQ (shownNames(), juce::StringArray ("Halcyra Deep Shrine"));

    // Kept in the settings file: a new window (of another instance) shows the same star.
    EXPECT_EQ (velmora::UserSettingsFile::favourites(), juce::StringArray ("factory:Halcyra Deep Shrine"));
    // The first window is destroyed before a second processor builds its own. The star it shows
    // can then only come from the settings file.
    editor.reset();
    VelmoraSynthAudioProcessor other { offline };
    std::unique_ptr<VelmoraSynthAudioProcessorEditor> otherWindow (static_cast<VelmoraSynthAudioProcessorEditor*> (other.createEditor()));
    otherWindow->getPresetBrowser().open();
    EXPECT_TRUE (otherWindow->getPresetBrowser().isFavourite ("factory:Halcyra Deep Shrine"));
}
