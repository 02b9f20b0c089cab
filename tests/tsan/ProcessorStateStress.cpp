// Built with ThreadSanitizer over the whole processor and JUCE: the message thread does what the
// window does (loads factory presets, saves, loads and deletes user presets, rewires routes and
// LFO targets, saves and restores state, opens and paints the window) while the audio thread
// renders. TSan reports any data race between them and fails the run.

#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "plugin/UserPresetFile.h"

#include <atomic>
#include <cstdio>
#include <thread>

// Points the user-preset folder at a fresh temporary directory, then runs the message-thread work
// against a live audio thread and returns the failure count as the exit status: 1 when any
// rendered sample is not finite or fewer than 10 blocks were rendered, 0 otherwise.
int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto userData = juce::File::createTempFile ("halcyra-tsan");
    userData.createDirectory();
    // User presets saved and deleted during the run land in this folder, which is removed
    // recursively once the processor is gone.
    velmora::UserPresetFile::setDataRootOverride (userData);

    int failures = 0;
    {
        // The processor lives in its own scope so it is destroyed before the folder it writes
        // presets into is deleted.
        VelmoraSynthAudioProcessor proc { VelmoraSynthAudioProcessor::MotionInput::controllersOnly };
        proc.setRateAndBufferSizeDetails (48000.0, 256);
        proc.prepareToPlay (48000.0, 256);

        std::vector<juce::MemoryBlock> states;
        // Three states are captured from programs 3, 25 and 44, with route targets 3, 5 and 4 set
        // to resonance, before the audio thread starts; the message loop then restores them in
        // turn.
        for (int i : { 3, 25, 44 })
        {
            proc.setCurrentProgram (i);
            proc.setMotionRouteTarget (i % 10, "resonance");
            states.push_back ({});
            proc.getStateInformation (states.back());
        }
        // Guarantees at least one user preset, so loadUserPreset (0) below always has something to
        // load.
        proc.saveUserPreset ("Stress");

        std::atomic<bool> running { true }, bad { false };
        std::atomic<long> blocks { 0 };
        std::thread audio ([&] {
            juce::AudioBuffer<float> buffer (2, 256);
            // A fixed seed repeats the same MIDI pattern every run, though its interleaving with
            // the message thread still varies.
            juce::Random rng (11);
            while (running.load())
            {
                juce::MidiBuffer midi;
                // Each kind of event comes in roughly one block in six: notes 40 to 79 at any
                // offset in the block, controllers 20 to 29 at sample 0.
                if (rng.nextInt (6) == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 40 + rng.nextInt (40), (juce::uint8) 100), rng.nextInt (256));
                if (rng.nextInt (6) == 0)
                    midi.addEvent (juce::MidiMessage::noteOff (1, 40 + rng.nextInt (40)), rng.nextInt (256));
                if (rng.nextInt (6) == 0)
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20 + rng.nextInt (10), rng.nextInt (128)), 0);
                // Same size every block with avoidReallocating set, so this thread does not
                // allocate here.
                buffer.setSize (2, 256, false, false, true);
                proc.processBlock (buffer, midi);
                for (int i = 0; i < 256; ++i)
                    if (! std::isfinite (buffer.getSample (0, i)))
                        bad = true;
                ++blocks;
            }
        });

        for (int i = 0; i < 4 * proc.getNumPrograms(); ++i)
        {
            proc.setCurrentProgram (i % proc.getNumPrograms());
            proc.setLfoTarget (i % 8, i % 2 == 0 ? "shimmer" : "cutoff");
            proc.setMotionRouteDepth (i % 10, (float) (i % 5) / 4.0f);
            const auto& s = states[(size_t) i % states.size()];
            proc.setStateInformation (s.getData(), (int) s.getSize());
            if (i % 10 == 0)
                proc.loadUserPreset (0);
            if (i % 7 == 0)
                proc.saveUserPreset ("Stress " + juce::String (i % 3));
            // Deletes only when more than one user preset exists, so at least one always remains
            // for the load at index 0.
            if (i % 11 == 0 && proc.getUserPresets().size() > 1)
            {
                proc.loadUserPreset ((int) proc.getUserPresets().size() - 1);
                proc.deleteSelectedUserPreset();
            }
            proc.setMotionRouteTarget (i % 10, i % 3 == 0 ? "cutoff" : (i % 3 == 1 ? "mirrorDelayMs" : ""));
            juce::MemoryBlock saved;
            proc.getStateInformation (saved);
            if (i % 13 == 0)
            {
                // Every 13th pass builds the editor, paints it into an offscreen image and
                // destroys it, so the editor reads processor state while audio renders.
                std::unique_ptr<juce::AudioProcessorEditor> editor (proc.createEditor());
                juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
                juce::Graphics g (image);
                editor->paintEntireComponent (g, false);
            }
        }
        running = false;
        audio.join();

        std::printf ("%ld blocks rendered while 4 x 52 presets, %zu states and a user preset were loaded\n", blocks.load(), states.size());
        // Fewer than 10 blocks would mean the audio thread barely overlapped the message-thread
        // work, so that counts as a failure too.
        failures = (bad.load() || blocks.load() < 10) ? 1 : 0;
        proc.releaseResources();
    }

    userData.deleteRecursively();
    std::printf ("%d passed, %d failed\n", 1 - failures, failures);
    return failures;
}
