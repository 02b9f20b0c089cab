// The window's MIDI side: the page over the panels and the learn menu above the controls.

#include "../PluginEditor.h"

void VelmoraSynthAudioProcessorEditor::showMidiPage()
{
    if (midiPage == nullptr)
    {
        midiPage = std::make_unique<MidiPage> (processor);
        midiPage->onClose = [this] {
            // Closed from its own button: let the click finish before the page goes.
            juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<VelmoraSynthAudioProcessorEditor> (this)] {
                if (safe != nullptr)
                    safe->midiPage.reset();
            });
        };
        midiPage->saveDefaultLearnMap = [this] (const juce::String&) { return processor.saveMidiLearnMapAsDefault(); };
        design.addAndMakeVisible (*midiPage);
    }
    midiPage->refresh();
    placeMidiOverlays();
    midiPage->grabKeyboardFocus();
}

void VelmoraSynthAudioProcessorEditor::placeMidiOverlays()
{
    if (midiPage != nullptr)
    {
        midiPage->setBounds (design.getLocalBounds());
        midiPage->toFront (false);
    }
    learnMenu.setBounds (design.getLocalBounds());
    learnMenu.toFront (false);
}
