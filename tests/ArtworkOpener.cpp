// A separate process that opens the plug-in window on one picture file, as a host would, so that
// a picture that crashed or hung the reader would take down only this process:
//   halcyra_artwork_opener DATA_ROOT FILE
// First a restored host state names FILE as the artwork and the window is opened on it; then a
// fresh window is given FILE through its ART button. It prints what each showed and exits 0.

#include "plugin/PluginEditor.h"
#include "plugin/UserPresetFile.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
constexpr int waitMs = 20000;

using Editor = VelmoraSynthAudioProcessorEditor;

std::unique_ptr<Editor> openWindow (VelmoraSynthAudioProcessor& processor)
{
    return std::unique_ptr<Editor> (static_cast<Editor*> (processor.createEditor()));
}

juce::String describe (const juce::Image& artwork)
{
    return artwork.isValid() ? juce::String (artwork.getWidth()) + "x" + juce::String (artwork.getHeight()) : juce::String ("none");
}
}

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: halcyra_artwork_opener DATA_ROOT FILE\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    velmora::UserPresetFile::setDataRootOverride (juce::File (juce::String (argv[1])));
    const juce::String path (argv[2]);
    constexpr auto offline = VelmoraSynthAudioProcessor::MotionInput::controllersOnly;

    // Through a host's saved state.
    {
        juce::MemoryBlock state;
        {
            VelmoraSynthAudioProcessor saving { offline };
            saving.setCustomArtworkPath (path);
            saving.getStateInformation (state);
        }
        VelmoraSynthAudioProcessor processor { offline };
        processor.setStateInformation (state.getData(), (int) state.getSize());
        auto window = openWindow (processor);
        if (! window->waitForArtwork (waitMs))
        {
            std::cout << "state: still reading\n";
            return 3;
        }
        // The window paints whatever it shows.
        juce::Image canvas (juce::Image::ARGB, window->getWidth(), window->getHeight(), true);
        juce::Graphics g (canvas);
        window->paint (g);
        std::cout << "state: " << describe (window->getCustomArtwork()) << "\n";
    }

    // Through ART.
    {
        VelmoraSynthAudioProcessor processor { offline };
        auto window = openWindow (processor);
        int failures = 0;
        Editor::ArtworkAnswer answer;
        window->reportArtworkLoadFailure = [&failures] { ++failures; };
        window->askForArtworkFile = [&answer] (Editor::ArtworkAnswer a) { answer = std::move (a); };
        if (auto* art = dynamic_cast<juce::Button*> (window->getDesign().findChildWithID ("Load Art")))
            art->triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        if (answer == nullptr)
        {
            std::cout << "art: not asked\n";
            return 4;
        }
        answer (juce::File (path));
        if (! window->waitForArtwork (waitMs))
        {
            std::cout << "art: still reading\n";
            return 3;
        }
        std::cout << "art: " << describe (window->getCustomArtwork()) << " failures " << failures << " path \""
                  << processor.getParameterState().state["customArtworkPath"].toString() << "\"\n";
    }
    return 0;
}
