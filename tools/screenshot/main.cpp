// halcyra-screenshot: the plug-in window of a fresh instance, painted headless into a PNG.
//     build/tools/halcyra-screenshot OUT.png [--preset NAME] [--user-preset NAME]
//                                            [--artwork IMAGE] [--motion V1,…,V10] [--zoom Z] [--midi-page]
// The user data folder is a temporary one, so nothing of the user's is read or written.

#include "plugin/PluginEditor.h"
#include "plugin/UserPresetFile.h"
#include "render/StateFiles.h"

#include <juce_events/juce_events.h>

#include <iostream>

// Builds one plug-in instance with no audio device, applies the options given on the command line,
// paints its editor once and saves that as a PNG. The data-root override is set before the
// processor is built, and all state (preset, saved user preset, artwork path, controller block) is
// applied before the editor is created, so the first paint already shows it. Usage errors, unknown
// options and unknown factory presets exit with 2, a failed write with 1, and success with 0.
int main (int argc, char** argv)
{
    // Keeps JUCE's GUI and message system running until main returns; components and snapshots
    // need it.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::String out, preset, userPreset, artwork, motion, zoom;
    bool midiPage = false;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String a (argv[i]);
        // Consumes the following argument by advancing i; an option given last yields an empty
        // string and is then ignored.
        auto value = [&] { return i + 1 < argc ? juce::String (argv[++i]) : juce::String(); };
        if (a == "--preset") preset = value();
        else if (a == "--user-preset") userPreset = value();
        else if (a == "--artwork") artwork = value();
        else if (a == "--motion") motion = value();
        else if (a == "--zoom") zoom = value();
        else if (a == "--midi-page") midiPage = true;
        else if (a.startsWith ("-")) { std::cerr << "halcyra-screenshot: " << a << ": unknown option\n"; return 2; }
        else out = a;
    }
    if (out.isEmpty())
    {
        std::cerr << "usage: halcyra-screenshot OUT.png [--preset NAME] [--user-preset NAME] [--artwork IMAGE] [--motion V1,...,V10] [--zoom 0.75-2] [--midi-page]\n";
        return 2;
    }

    // The temporary file's path is turned into a directory here.
    const juce::TemporaryFile dataRoot;
    dataRoot.getFile().createDirectory();
    velmora::UserPresetFile::setDataRootOverride (dataRoot.getFile());

    VelmoraSynthAudioProcessor processor { VelmoraSynthAudioProcessor::MotionInput::controllersOnly };
    // The 512-sample block size matches the buffer used for the controller block below.
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    if (preset.isNotEmpty())
    {
        const int index = halcyra::findFactoryPreset (processor, preset);
        if (index < 0) { std::cerr << "halcyra-screenshot: no factory preset '" << preset << "'\n"; return 2; }
        processor.setCurrentProgram (index);
    }
    if (userPreset.isNotEmpty())
        processor.saveUserPreset (userPreset);
    if (artwork.isNotEmpty())
        processor.setCustomArtworkPath (juce::File::getCurrentWorkingDirectory().getChildFile (artwork).getFullPathName());
    if (motion.isNotEmpty())
    {
        // As a controller would send it: one block with controllers 20–29 sets the display's record.
        juce::StringArray values;
        values.addTokens (motion, ",", "");
        juce::MidiBuffer midi;
        for (int k = 0; k < juce::jmin (10, values.size()); ++k)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 20 + k, juce::jlimit (0, 127, juce::roundToInt (values[k].getDoubleValue() * 127.0))), 0);
        juce::AudioBuffer<float> buffer (2, 512);
        processor.processBlock (buffer, midi);
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    // If the editor is another type, these steps are skipped but the snapshot is still taken.
    if (auto* window = dynamic_cast<VelmoraSynthAudioProcessorEditor*> (editor.get()))
    {
        if (zoom.isNotEmpty())
            window->setZoom (zoom.getFloatValue());
        if (midiPage)
            window->showMidiPage();
        window->waitForArtwork();   // read off the message thread; the picture is wanted in this one paint
    }
    // Includes child components, at scale 1.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (out);
    // JUCE's FileOutputStream appends to an existing file, so the old one is removed first.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
    {
        std::cerr << "halcyra-screenshot: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }
    std::cout << "wrote " << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return 0;
}
