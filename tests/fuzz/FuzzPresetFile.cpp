// The user preset file ("UserPatches.xml") as users copy it around: read like the store reads
// it, then each readable patch loaded as a sound.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static auto& proc = *new VelmoraSynthAudioProcessor (VelmoraSynthAudioProcessor::MotionInput::controllersOnly);   // never torn down
    static const juce::File file = velmora::UserPresetFile::dataRoot().getChildFile ("fuzz-UserPatches.xml");

    file.replaceWithData (data, size);
    std::vector<velmora::UserPresetEntry> entries;
    velmora::UserPresetFile::read (file, entries);

    for (const auto& e : entries)
    {
        fuzzsupport::require (e.name.trim().isNotEmpty() && e.state.isValid());
        if (auto xml = e.state.createXml())
        {
            juce::MemoryBlock state;
            juce::AudioProcessor::copyXmlToBinary (*xml, state);
            proc.setStateInformation (state.getData(), (int) state.getSize());
            fuzzsupport::requireParametersSound (proc);
        }
    }
    return 0;
}
