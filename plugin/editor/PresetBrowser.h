#pragma once

#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The preset browser: a search field in the preset bar and, while it is in use, a list below
    the bar of the factory and user presets whose names hold every word typed, across all
    banks, narrowed by a tag or to the favourites. Up and Down move through the list, Enter (or
    a click) chooses, Escape closes. Each row has a star; the favourites are kept per user in
    the settings file beside the user presets. */
class PresetBrowser : public juce::Component,
                      private juce::ListBoxModel,
                      private juce::KeyListener
{
public:
    struct Entry
    {
        bool user = false;
        int index = 0;            // in the factory list or the user store
        juce::String name, bank;  // bank: "A" … or "User"
        juce::StringArray tags;
        juce::String key;         // "factory:Name" or "user:Name", as favourites are kept
    };

    /** `choose` loads an entry; the browser closes after it. */
    PresetBrowser (VelmoraSynthAudioProcessor&, std::function<void (const Entry&)> choose);
    ~PresetBrowser() override;

    /** The field that goes in the preset bar (its owner places it). */
    juce::TextEditor& getSearchField() noexcept { return searchField; }

    void open();
    void close();
    bool isOpen() const noexcept { return isVisible(); }

    /** "" shows every tag; `favouritesFilter` only the starred presets. */
    static constexpr const char* favouritesFilter = "favourites";
    void setFilter (const juce::String& tagOrFavourites);
    void setSearchText (const juce::String& text);

    const std::vector<Entry>& getShown() const noexcept { return shown; }
    int getHighlighted() const;
    void toggleFavourite (const juce::String& key);
    bool isFavourite (const juce::String& key) const { return favourites.contains (key); }

    /** Moves the highlight (arrows) and chooses the highlighted entry (Enter). */
    void moveHighlight (int delta);
    void chooseHighlighted();

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void rebuild();
    int getNumRows() override { return (int) shown.size(); }
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int row) override;
    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;

    VelmoraSynthAudioProcessor& processor;
    std::function<void (const Entry&)> choose;
    juce::TextEditor searchField;
    juce::ListBox list;
    juce::OwnedArray<juce::TextButton> filterButtons;
    juce::String filter;
    juce::StringArray favourites;
    std::vector<Entry> all, shown;

    JUCE_DECLARE_NON_COPYABLE (PresetBrowser)
};
