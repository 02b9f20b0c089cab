// Motion logs (CSV) as the renderer reads them.

#include "FuzzSupport.h"
#include "render/OfflineRenderer.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // The same file is overwritten with every input, as the log reader takes a file rather than
    // bytes.
    static const juce::File file = velmora::UserPresetFile::dataRoot().getChildFile ("fuzz.csv");
    file.replaceWithData (data, size);

    std::vector<halcyra::TimedMidi> events;
    juce::String error;
    // Rejected logs end the run.
    if (! halcyra::readMotionLog (file, 48000.0, 48000, events, error))
        return 0;

    juce::int64 previous = 0;
    for (const auto& e : events)
    {
        const auto& m = e.message;
        // Every accepted event must be a controller numbered 20 to 29 with a value up to 127, and
        // sample positions must never decrease.
        fuzzsupport::require (e.sample >= previous && m.isController() && m.getControllerNumber() >= 20
                              && m.getControllerNumber() <= 29 && m.getControllerValue() <= 127);
        previous = e.sample;
    }
    return 0;
}
