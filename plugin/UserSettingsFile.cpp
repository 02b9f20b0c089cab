/*
 * Keeps named settings sections in one XML file beside the preset store. getSection reads the file
 * without a lock and returns a copy of a section's first child element. updateSection takes the
 * preset store's lock, reads the file again, hands the section's current content to the caller's
 * change function and writes the whole file back through SafeFileWrite. The zoom and favourites
 * functions build on these two, each owning one section.
 */
#include "UserSettingsFile.h"

#include "SafeFileWrite.h"
#include "SafeXml.h"
#include "UserPresetFile.h"

#include <cmath>

namespace velmora
{
namespace
{
    constexpr const char* rootTag = "HalcyraSettings";
    constexpr const char* sectionTag = "Section";
    // Stamped on the root at every update; reading does not check it.
    constexpr int formatVersion = 1;

    std::unique_ptr<juce::XmlElement> readRoot (const juce::File& f)
    {
        auto xml = SafeXml::parseFile (f);
        if (xml != nullptr && xml->hasTagName (rootTag))
            return xml;
        return nullptr;
    }

    juce::XmlElement* findSection (const juce::XmlElement& root, const juce::String& name)
    {
        // Names compare exactly, case included, and with duplicate sections the first one is used.
        for (auto* e : root.getChildWithTagNameIterator (sectionTag))
            if (e->getStringAttribute ("name") == name)
                return e;
        return nullptr;
    }

    const juce::String zoomSection ("zoom"), favouritesSection ("favourites");
}

namespace UserSettingsFile
{
juce::File file()
{
    return UserPresetFile::currentFile().getSiblingFile ("Settings.xml");
}

std::unique_ptr<juce::XmlElement> getSection (const juce::String& name)
{
    const auto root = readRoot (file());
    if (root == nullptr)
        return nullptr;
    // Only a section's first child element is its content, so a section with no child reads as
    // nullptr.
    if (auto* section = findSection (*root, name))
        if (auto* content = section->getFirstChildElement())
            return std::make_unique<juce::XmlElement> (*content);
    return nullptr;
}

juce::Result updateSection (const juce::String& name, const std::function<void (std::unique_ptr<juce::XmlElement>&)>& change)
{
    if (name.isEmpty())
        return juce::Result::fail ("a settings section needs a name");

    const auto target = file();
    // The settings file and the lock file share this folder, so creating it here serves both.
    target.getParentDirectory().createDirectory();
    // Takes the preset store's lock rather than one for this file, so settings updates and preset
    // saves from every instance run one at a time.
    return UserPresetFile::underLock (UserPresetFile::currentFile(), [&] {
        auto root = target.exists() ? readRoot (target) : nullptr;
        if (root == nullptr)
        {
            // Something that is not our settings file (or a damaged one) is kept, not overwritten.
            if (target.exists() && ! target.moveFileTo (UserPresetFile::backupFileFor (target)))
                return juce::Result::fail ("the unreadable settings file " + target.getFullPathName() + " could not be kept aside");
            root = std::make_unique<juce::XmlElement> (rootTag);
        }
        root->setAttribute ("version", formatVersion);

        auto* section = findSection (*root, name);
        if (section == nullptr)
        {
            section = root->createNewChildElement (sectionTag);
            section->setAttribute ("name", name);
        }
        std::unique_ptr<juce::XmlElement> content;
        // change works on a copy; the file's tree changes only after change returns.
        if (auto* old = section->getFirstChildElement())
            content = std::make_unique<juce::XmlElement> (*old);
        change (content);
        // Every child of the section is dropped, not just the first, so the section ends with at
        // most one element.
        section->deleteAllChildElements();
        if (content != nullptr)
            section->addChildElement (content.release());
        return SafeFileWrite::replace (target, root->toString());
    });
}

juce::Result writeSection (const juce::String& name, const juce::XmlElement& content)
{
    return updateSection (name, [&content] (auto& c) { c = std::make_unique<juce::XmlElement> (content); });
}

bool setSection (const juce::String& name, const juce::XmlElement& content)
{
    return writeSection (name, content).wasOk();
}

std::optional<float> rememberedZoom (const juce::String& screen)
{
    if (const auto zoom = getSection (zoomSection))
        for (auto* e : zoom->getChildWithTagNameIterator ("Screen"))
            if (e->getStringAttribute ("size") == screen)
            {
                // A missing, non-finite or non-positive zoom is skipped and the search goes on, so
                // a later Screen with the same size and a good value can still be used.
                const double value = e->getDoubleAttribute ("zoom", 0.0);
                if (std::isfinite (value) && value > 0.0)
                    return (float) value;
            }
    return std::nullopt;
}

bool rememberZoom (const juce::String& screen, float zoom)
{
    // Changed under the lock, so two instances remembering two screens keep both.
    return updateSection (zoomSection, [&] (std::unique_ptr<juce::XmlElement>& section) {
        // A section with any other tag is replaced, and its content is lost.
        if (section == nullptr || ! section->hasTagName ("Zoom"))
            section = std::make_unique<juce::XmlElement> ("Zoom");
        juce::XmlElement* entry = nullptr;
        // The last matching Screen is updated; any earlier duplicates stay as they are.
        for (auto* e : section->getChildWithTagNameIterator ("Screen"))
            if (e->getStringAttribute ("size") == screen)
                entry = e;
        if (entry == nullptr)
        {
            entry = section->createNewChildElement ("Screen");
            entry->setAttribute ("size", screen);
        }
        // Written to four decimal places.
        entry->setAttribute ("zoom", juce::String (zoom, 4));
    }).wasOk();
}

juce::StringArray favourites()
{
    juce::StringArray keys;
    if (const auto section = getSection (favouritesSection))
        for (auto* e : section->getChildWithTagNameIterator ("Preset"))
        {
            const auto key = e->getStringAttribute ("key");
            // Empty keys and repeats are dropped, and each key keeps its first position.
            if (key.isNotEmpty())
                keys.addIfNotAlreadyThere (key);
        }
    return keys;
}

bool setFavourites (const juce::StringArray& keys)
{
    // The whole section is replaced by this list.
    juce::XmlElement section ("Favourites");
    for (const auto& key : keys)
        section.createNewChildElement ("Preset")->setAttribute ("key", key);
    return setSection (favouritesSection, section);
}
}

} // namespace velmora
