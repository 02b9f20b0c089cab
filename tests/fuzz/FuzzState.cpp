// Host state bytes (JUCE's XML-in-bytes wrapper) as any host project may hand them back.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::setUp();

    // HALCYRA_WRITE_SEEDS=DIR writes the saved state of every factory preset into DIR (the seed
    // corpus) and exits.
    const auto seeds = juce::SystemStats::getEnvironmentVariable ("HALCYRA_WRITE_SEEDS", {});
    if (seeds.isNotEmpty())
    {
        VelmoraSynthAudioProcessor proc { VelmoraSynthAudioProcessor::MotionInput::controllersOnly };
        for (int p = 0; p < proc.getNumPrograms(); ++p)
        {
            proc.setCurrentProgram (p);
            juce::MemoryBlock state;
            proc.getStateInformation (state);
            juce::File (seeds).getChildFile ("preset-" + juce::String (p).paddedLeft ('0', 2)).replaceWithData (state.getData(), state.getSize());
        }
        std::exit (0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static auto& proc = *new VelmoraSynthAudioProcessor (VelmoraSynthAudioProcessor::MotionInput::controllersOnly);   // never torn down
    static const bool prepared = [] { proc.setRateAndBufferSizeDetails (48000.0, 256); proc.prepareToPlay (48000.0, 256); return true; }();
    juce::ignoreUnused (prepared);

    proc.setStateInformation (data, (int) std::min (size, (std::size_t) std::numeric_limits<int>::max()));
    fuzzsupport::requireParametersSound (proc);
    fuzzsupport::requireFiniteBlock (proc);
    fuzzsupport::requireStateRoundTrip (proc);
    return 0;
}
