#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace velmora
{

/** One sound in a small file of its own (".halcyra"), for passing presets between machines and
    people: XML with a format version, the preset's name, every parameter's value in its own
    units, the motion routes, the LFO targets and the controller routes. The artwork is left out
    (its path means nothing on another machine), and so are the instance's own settings.

    The reader is the one the window, the renderer and the fuzz target share. It takes the
    whole file first (refusing anything over `maxBytes`), parses it with the store's bounded XML
    reader, and refuses a damaged, foreign or newer-format file with a message that names the
    file; nothing is changed then. Parameters it does not know are skipped (a newer version's),
    those it lacks take their defaults, and routes it lacks take a new sound's routes. */
namespace PresetFile
{
    constexpr int formatVersion = 1;
    constexpr const char* extension = ".halcyra";
    constexpr size_t maxBytes = 1u << 20;

    struct Preset
    {
        juce::String name;
        juce::ValueTree state;   // a whole state tree, as the user store keeps a patch
    };

    /** The file's text for a sound (a state tree as the processor snapshots it). */
    juce::String toText (const juce::String& name, const juce::ValueTree& state);

    /** Writes the file whole or not at all. */
    juce::Result write (const juce::File& file, const juce::String& name, const juce::ValueTree& state);

    /** Reads a file; on failure `preset` is left as it was and the message names the file. */
    juce::Result read (const juce::File& file, Preset& preset);

    /** Reads a file's bytes; `fileName` is what a failure's message calls it. */
    juce::Result parse (const void* data, size_t numBytes, const juce::String& fileName, Preset& preset);

    /** The preset files a list of dropped or chosen paths holds: the files themselves, and the
        preset files directly inside the folders among them, sorted by name. */
    juce::Array<juce::File> collect (const juce::StringArray& paths);
}

} // namespace velmora
