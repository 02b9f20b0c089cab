#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

namespace velmora
{

/** The user's own settings, kept in one file beside the user presets ("Settings.xml") and shared
    by every instance: the window's zoom per screen, the favourite presets and any other named
    section a part of the plug-in keeps there. Each section is an XML element of its owner's
    making, stored under its name and handed back as it was given.

    Reads take the whole file through the same bounded reader as the preset store; a missing or
    damaged file reads as empty. Writes happen under the store's lock: the file is read again,
    the one section is replaced and the whole is written through a temporary file, so other
    sections (and other instances' changes to them) are kept. A damaged file is moved aside
    before it is replaced, never overwritten. */
namespace UserSettingsFile
{
    juce::File file();

    /** A copy of the section, or nullptr when there is none (or the file cannot be read). */
    std::unique_ptr<juce::XmlElement> getSection (const juce::String& name);

    /** Stores a copy of `content` as the section `name`, replacing the one there. */
    bool setSection (const juce::String& name, const juce::XmlElement& content);
    juce::Result writeSection (const juce::String& name, const juce::XmlElement& content);

    /** Changes the section in place under the lock: `change` gets its current content (nullptr
        when there is none) and may replace or reset it (reset removes the content). */
    juce::Result updateSection (const juce::String& name, const std::function<void (std::unique_ptr<juce::XmlElement>&)>& change);

    /** The zoom chosen on a screen (see WindowZoom::screenKey), if the user chose one there. */
    std::optional<float> rememberedZoom (const juce::String& screen);
    bool rememberZoom (const juce::String& screen, float zoom);

    /** Favourite presets by key (see PresetBrowser's keys), in the order they were starred. */
    juce::StringArray favourites();
    bool setFavourites (const juce::StringArray& keys);
}

} // namespace velmora
