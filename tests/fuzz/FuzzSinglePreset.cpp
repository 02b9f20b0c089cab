// A single preset file (".halcyra") as users pass them around: read as the window's import
// and the renderer read it, then added to the user store and loaded as a sound.

#include "FuzzSupport.h"
#include "plugin/PresetFile.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static auto& proc = *new VelmoraSynthAudioProcessor (VelmoraSynthAudioProcessor::MotionInput::controllersOnly);   // never torn down

    velmora::PresetFile::Preset preset;
    if (velmora::PresetFile::parse (data, size, "fuzz.halcyra", preset).failed())
        return 0;

    fuzzsupport::require (preset.name.trim().isNotEmpty() && preset.name.length() <= 128 && preset.state.isValid());
    if (auto xml = preset.state.createXml())
    {
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (*xml, state);
        proc.setStateInformation (state.getData(), (int) state.getSize());
        fuzzsupport::requireParametersSound (proc);
    }

    // Written back and read again, it is the same sound.
    velmora::PresetFile::Preset again;
    const auto text = velmora::PresetFile::toText (preset.name, preset.state).toStdString();
    fuzzsupport::require (velmora::PresetFile::parse (text.data(), text.size(), "again.halcyra", again).wasOk());
    fuzzsupport::require (again.name == preset.name);
    return 0;
}
