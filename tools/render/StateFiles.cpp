/*
 * Loads a processor's state from a file, or finds a factory preset by index or name. loadStateFile
 * takes JUCE host state, a state XML, or a UserPresetBank XML, where an optional "#name" suffix
 * picks one patch. loadPresetFile takes the PresetFile format. Both turn the result into JUCE's
 * binary XML form and pass it to setStateInformation. Relative paths resolve against the working
 * directory.
 */
#include "StateFiles.h"

#include "plugin/PluginProcessor.h"
#include "plugin/PresetFile.h"
#include "plugin/SafeXml.h"

namespace halcyra
{

bool loadStateFile (const juce::String& source, VelmoraSynthAudioProcessor& processor, juce::String& error)
{
    // "bank.xml#Warm Pad" splits into the path "bank.xml" and the patch "Warm Pad"; without '#',
    // the whole source is the path.
    const auto path = source.upToLastOccurrenceOf ("#", false, false);
    const auto patchName = source.containsChar ('#') ? source.fromLastOccurrenceOf ("#", false, false).trim() : juce::String();
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (source.containsChar ('#') ? path : source);

    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
    {
        error = "state file not found or unreadable: " + file.getFullPathName();
        return false;
    }

    // Host state starts with JUCE's 4-byte marker and a length; anything else is taken as XML text.
    const bool hostState = bytes.getSize() > 8 && std::memcmp (bytes.getData(), "VC2!", 4) == 0;
    // Eight bytes or fewer are always parsed as text.
    auto xml = hostState ? velmora::SafeXml::fromBinary (bytes.getData(), bytes.getSize())
                         : velmora::SafeXml::parse (bytes.getData(), bytes.getSize());

    if (xml == nullptr)
    {
        error = file.getFileName() + " is neither host state nor a state or preset XML file";
        return false;
    }

    // With no name given, the first Patch that has a child element is chosen. With a name, the
    // first case-insensitive match is chosen. Every candidate's name is gathered for the error.
    if (xml->getTagName().equalsIgnoreCase ("UserPresetBank"))
    {
        const juce::XmlElement* chosen = nullptr;
        juce::StringArray names;
        for (auto* patch : xml->getChildIterator())
        {
            if (! patch->getTagName().equalsIgnoreCase ("Patch") || patch->getFirstChildElement() == nullptr)
                continue;
            const auto name = patch->getStringAttribute ("name").trim();
            names.add (name);
            if (chosen == nullptr && (patchName.isEmpty() || name.equalsIgnoreCase (patchName)))
                chosen = patch->getFirstChildElement();
        }
        if (chosen == nullptr)
        {
            error = patchName.isEmpty() ? "no patch in " + file.getFileName()
                                        : "no patch named '" + patchName + "' in " + file.getFileName() + " (it has: " + names.joinIntoString (", ") + ")";
            return false;
        }
        // chosen points inside xml, so the copy is made before the assignment frees the old tree.
        xml = std::make_unique<juce::XmlElement> (*chosen);
    }

    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*xml, state);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    return true;
}

bool loadPresetFile (const juce::String& path, VelmoraSynthAudioProcessor& processor, juce::String& error)
{
    velmora::PresetFile::Preset preset;
    const auto read = velmora::PresetFile::read (juce::File::getCurrentWorkingDirectory().getChildFile (path), preset);
    if (read.failed())
    {
        error = read.getErrorMessage();
        return false;
    }
    const auto xml = preset.state.createXml();
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*xml, state);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    return true;
}

// Text made only of digits is an index ("0012" gives 12); anything else is matched
// case-insensitively against program names, first match winning. A miss gives -1.
int findFactoryPreset (VelmoraSynthAudioProcessor& processor, const juce::String& text)
{
    const auto t = text.trim();
    if (t.isNotEmpty() && t.containsOnly ("0123456789"))
    {
        // Read as a whole number; digits past what an index can be never wrap round to one.
        const auto index = t.length() <= 9 ? t.getIntValue() : -1;
        return index >= 0 && index < processor.getNumPrograms() ? index : -1;
    }
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        if (processor.getProgramName (i).equalsIgnoreCase (t))
            return i;
    return -1;
}

} // namespace halcyra
