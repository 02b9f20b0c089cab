// A separate process that saves user presets, for the test of several processes writing the
// one store at once: halcyra_store_writer DATA_ROOT PREFIX COUNT saves PREFIX-0 … PREFIX-(COUNT-1);
// a save that fails prints why and exits with 1.

#include "plugin/PluginProcessor.h"
#include "plugin/UserPresetFile.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: halcyra_store_writer DATA_ROOT PREFIX COUNT\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    velmora::UserPresetFile::setDataRootOverride (juce::File (juce::String (argv[1])));

    VelmoraSynthAudioProcessor proc { VelmoraSynthAudioProcessor::MotionInput::controllersOnly };
    const int count = juce::String (argv[3]).getIntValue();
    for (int k = 0; k < count; ++k)
        if (const auto saved = proc.saveUserPreset (juce::String (argv[2]) + "-" + juce::String (k)); saved.failed())
        {
            std::cerr << "save failed: " << saved.getErrorMessage() << "\n";
            return 1;
        }
    return 0;
}
