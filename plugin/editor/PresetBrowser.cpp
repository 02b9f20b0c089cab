/*
 * Keeps a popup list of factory and user presets that the search field, the tag buttons and the
 * favourites narrow down. Each change of search text, filter or favourites goes through rebuild.
 * rebuild refills all from the factory table and the processor's user store, then copies into
 * shown the entries that match every typed word and the filter; the list box draws shown and
 * selects its first row. While open, the component listens to every mouse click on the desktop so
 * that a click elsewhere closes it. Choosing an entry closes the browser before the choose
 * callback runs.
 */
#include "PresetBrowser.h"

#include "plugin/FactoryPresets.h"
#include "plugin/UserSettingsFile.h"

namespace
{
using juce::Colour;
// Width of the favourite mark column at the left of each row, which also takes the clicks that
// toggle a favourite, and the height of the tag button row.
constexpr int starWidth = 24, filterRowHeight = 26;

// Returns the favourite mark for a starred or an unstarred entry; used both on the favourites
// filter button and in each row.
juce::String starOf (bool on) { return on ? juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85")) : juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x86")); }
}

PresetBrowser::PresetBrowser (VelmoraSynthAudioProcessor& p, std::function<void (const Entry&)> c)
    : processor (p), choose (std::move (c))
{
    setComponentID ("presetBrowser");
    searchField.setComponentID ("presetSearch");
    searchField.setTitle ("Search Presets");
    searchField.setTextToShowWhenEmpty ("Search", Colour (0x88f1f4f2));
    searchField.setFont (juce::Font (12.0f, juce::Font::plain));
    searchField.setIndents (6, 6);
    searchField.setColour (juce::TextEditor::backgroundColourId, Colour (0xff07090a));
    searchField.setColour (juce::TextEditor::outlineColourId, Colour (0x44f1f4f2));
    searchField.setColour (juce::TextEditor::textColourId, Colour (0xfff5f7f6));
    // Typing goes straight into setSearchText, which opens the list and rebuilds it for the new
    // text.
    searchField.onTextChange = [this] { setSearchText (searchField.getText()); };
    searchField.onReturnKey = [this] { chooseHighlighted(); };
    searchField.onEscapeKey = [this] { close(); };
    // The field forwards its keys and clicks here: Up and Down move the list highlight while focus
    // stays in the field, and a click in the field opens the list.
    searchField.addKeyListener (this);
    searchField.addMouseListener (this, false);

    list.setModel (this);
    list.setRowHeight (22);
    list.setColour (juce::ListBox::backgroundColourId, Colour (0x00000000));
    list.setTitle ("Presets Found");
    list.addKeyListener (this);
    addAndMakeVisible (list);

    // The buttons come in the order all, favourites, then the factory tag vocabulary, so
    // filterButtons[0] is the all button switched on below.
    juce::StringArray filters { "all", favouritesFilter };
    filters.addArray (velmora::getFactoryTagVocabulary());
    for (const auto& word : filters)
    {
        auto* b = filterButtons.add (new juce::TextButton (word == favouritesFilter ? starOf (true) : word));
        b->setComponentID ("presetFilter:" + word);
        b->setTitle (word == favouritesFilter ? juce::String ("Favourites") : "Tag " + word);
        b->setClickingTogglesState (true);
        // All filter buttons share one radio group, so clicking one switches the others off.
        b->setRadioGroupId (41);
        b->setColour (juce::TextButton::textColourOffId, Colour (0xffd9ebe6));
        b->setColour (juce::TextButton::textColourOnId, Colour (0xff090909));
        // The all button maps to an empty filter, which rebuild treats as no tag restriction.
        b->onClick = [this, word] { setFilter (word == "all" ? juce::String() : word); };
        addAndMakeVisible (b);
    }
    filterButtons[0]->setToggleState (true, juce::dontSendNotification);
    // Starts closed; open makes it visible.
    setVisible (false);
}

PresetBrowser::~PresetBrowser()
{
    // Removed here too, in case the browser is destroyed while open, since open registered it with
    // the desktop.
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    searchField.removeKeyListener (this);
    searchField.removeMouseListener (this);
}

void PresetBrowser::open()
{
    // Favourites are read from the settings file, and the global listener is added, only on the
    // step from closed to open; calling open again while visible just rebuilds.
    if (! isVisible())
    {
        favourites = velmora::UserSettingsFile::favourites();
        setVisible (true);
        toFront (false);
        juce::Desktop::getInstance().addGlobalMouseListener (this);
    }
    rebuild();
}

void PresetBrowser::close()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    setVisible (false);
}

void PresetBrowser::setFilter (const juce::String& tagOrFavourites)
{
    filter = tagOrFavourites;
    for (auto* b : filterButtons)
        b->setToggleState (b->getComponentID() == "presetFilter:" + (filter.isEmpty() ? juce::String ("all") : filter), juce::dontSendNotification);
    rebuild();
}

void PresetBrowser::setSearchText (const juce::String& text)
{
    // The text is written only when it differs and without a change message, so a call from the
    // field's own onTextChange does not loop.
    if (searchField.getText() != text)
        searchField.setText (text, false);
    open();
}

void PresetBrowser::rebuild()
{
    all.clear();
    const auto& factory = velmora::getFactoryPresets();
    for (size_t i = 0; i < factory.size(); ++i)
        all.push_back ({ false, (int) i, factory[i].name, velmora::sanitiseFactoryBankId (factory[i].bankId),
                         velmora::getFactoryPresetTags (factory[i].name), juce::String ("factory:") + factory[i].name });
    const auto& user = processor.getUserPresets();
    for (size_t u = 0; u < user.size(); ++u)
        all.push_back ({ true, (int) u, user[u].name, "User", {}, "user:" + user[u].name });

    // Splits the text on whitespace into words, each of which must appear in the name, ignoring
    // case: "warm pad" keeps "Warm Glass Pad" and drops "Warm Lead". An empty field gives no
    // words, and all_of then passes every entry.
    const auto words = juce::StringArray::fromTokens (searchField.getText(), true);
    shown.clear();
    for (const auto& e : all)
    {
        const bool named = std::all_of (words.begin(), words.end(), [&e] (const juce::String& w) { return e.name.containsIgnoreCase (w); });
        // An empty filter passes everything; the favourites filter matches the entry's key against
        // the favourites, and any other filter matches its tags.
        const bool filtered = filter.isEmpty() || (filter == favouritesFilter ? favourites.contains (e.key) : e.tags.contains (filter));
        if (named && filtered)
            shown.push_back (e);
    }
    list.updateContent();
    // The first match is highlighted so Enter chooses it at once; with no matches the selection is
    // cleared.
    list.selectRow (shown.empty() ? -1 : 0);
    repaint();
}

int PresetBrowser::getHighlighted() const
{
    return list.getSelectedRow();
}

void PresetBrowser::moveHighlight (int delta)
{
    if (! isOpen())
        open();
    if (shown.empty())
        return;
    // With no row selected, the count starts from row 0, and the result is held inside the list:
    // with 5 rows, row 4 and delta +1 stays at 4, while no selection and delta -1 gives 0.
    const int row = juce::jlimit (0, (int) shown.size() - 1, juce::jmax (0, list.getSelectedRow()) + delta);
    list.selectRow (row);
}

void PresetBrowser::chooseHighlighted()
{
    const int row = list.getSelectedRow();
    // Does nothing when closed or when no valid row is selected.
    if (! isOpen() || ! juce::isPositiveAndBelow (row, (int) shown.size()))
        return;
    // Copied out of shown, since rebuild clears and refills that vector.
    const auto entry = shown[(size_t) row];
    close();
    choose (entry);
}

void PresetBrowser::toggleFavourite (const juce::String& key)
{
    if (favourites.contains (key))
        favourites.removeString (key);
    else
        favourites.add (key);
    // Each toggle is written to the settings file at once, then the list is rebuilt so that a
    // favourites filter drops or adds the row.
    velmora::UserSettingsFile::setFavourites (favourites);
    rebuild();
}

bool PresetBrowser::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key == juce::KeyPress::downKey || key == juce::KeyPress::upKey)
    {
        moveHighlight (key == juce::KeyPress::downKey ? 1 : -1);
        return true;
    }
    if (key == juce::KeyPress::escapeKey)
    {
        close();
        return true;
    }
    // Other keys are left unhandled so typed characters reach the search field.
    return false;
}

void PresetBrowser::mouseDown (const juce::MouseEvent& e)
{
    // A click in the field opens (or rebuilds) the list instead of closing it.
    if (e.eventComponent == &searchField)
    {
        open();
        return;
    }
    // A click anywhere outside the list and its field closes it.
    if (isOpen() && e.eventComponent != this && ! isParentOf (e.eventComponent) && e.eventComponent != &searchField)
        close();
}

void PresetBrowser::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    g.setColour (Colour (0xff080b0c));   // opaque: the panels under it would show through
    g.fillRoundedRectangle (b, 8.0f);
    g.setColour (Colour (0x66d9ebe6));
    g.drawRoundedRectangle (b.reduced (0.5f), 8.0f, 1.0f);
    if (shown.empty())
    {
        g.setColour (Colour (0xaaf1f4f2));
        g.setFont (juce::Font (12.0f, juce::Font::plain));
        // The message sits below the tag button row, where the empty list would be.
        g.drawText ("No preset matches", getLocalBounds().withTrimmedTop (filterRowHeight + 16), juce::Justification::centredTop);
    }
}

void PresetBrowser::resized()
{
    auto area = getLocalBounds().reduced (8);
    auto row = area.removeFromTop (filterRowHeight);
    juce::Font font (12.0f, juce::Font::bold);
    for (auto* b : filterButtons)
    {
        // Each button is as wide as its text plus 10 pixels, but no narrower than 28: text 40
        // pixels wide gives a 50-pixel slot, less 1 pixel on each side for the button.
        const int w = juce::jmax (28, juce::roundToInt (font.getStringWidthFloat (b->getButtonText())) + 10);
        b->setBounds (row.removeFromLeft (w).reduced (1, 2));
    }
    area.removeFromTop (6);
    list.setBounds (area);
}

void PresetBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (! juce::isPositiveAndBelow (row, (int) shown.size()))
        return;
    const auto& e = shown[(size_t) row];
    if (selected)
    {
        g.setColour (Colour (0x3398f5eb));
        g.fillRoundedRectangle (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height).reduced (1.0f), 4.0f);
    }
    const bool star = favourites.contains (e.key);
    g.setColour (star ? Colour (0xffd6cb82) : Colour (0x88f1f4f2));
    g.setFont (juce::Font (15.0f, juce::Font::plain));
    g.drawText (starOf (star), 0, 0, starWidth, height, juce::Justification::centred);

    g.setColour (Colour (0xfff5f7f6));
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    // Row layout: the 24-pixel mark column, then the name, then a third of the width for the bank
    // and tags at the right. At width 300 the name gets 170 pixels from x 26, and the info 100
    // pixels from x 196.
    const int infoWidth = width / 3;
    g.drawFittedText (e.name, starWidth + 2, 0, width - starWidth - infoWidth - 6, height, juce::Justification::centredLeft, 1);
    g.setColour (Colour (0xaa9fb3ad));
    g.setFont (juce::Font (10.5f, juce::Font::plain));
    // User presets show "User" and factory presets "Bank" with their bank, followed by their tags
    // separated by spaces.
    const auto info = (e.user ? juce::String ("User") : "Bank " + e.bank) + (e.tags.isEmpty() ? juce::String() : "  " + e.tags.joinIntoString (" "));
    g.drawFittedText (info, width - infoWidth - 4, 0, infoWidth, height, juce::Justification::centredRight, 1);
}

void PresetBrowser::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    if (! juce::isPositiveAndBelow (row, (int) shown.size()))
        return;
    // A click in the mark column toggles the favourite without choosing the preset; a click
    // anywhere else selects and chooses it.
    if (e.x < starWidth)
    {
        toggleFavourite (shown[(size_t) row].key);
        return;
    }
    list.selectRow (row);
    chooseHighlighted();
}

void PresetBrowser::returnKeyPressed (int)
{
    // Enter while the list itself has focus chooses, just as Enter in the search field does.
    chooseHighlighted();
}
