#pragma once

// What every fuzz target shares: JUCE set up once, user data in a throw-away folder, and the
// checks that must hold after any input.

#include "engine/PadSynthVoice.h"
#include "plugin/PluginProcessor.h"
#include "plugin/UserPresetFile.h"

#include <juce_events/juce_events.h>

#include <cstdlib>

namespace fuzzsupport
{

inline void setUp()
{
    // Never torn down: libFuzzer leaves through exit(), after which nothing of JUCE may run.
    static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceInitialiser);
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("halcyra-fuzz", "", false);
    root.createDirectory();
    velmora::UserPresetFile::setDataRootOverride (root);
}

/** A failed check is a finding: abort, so libFuzzer keeps the input. */
inline void require (bool condition)
{
    if (! condition)
        std::abort();
}

/** Every parameter finite and within its range. */
inline void requireParametersSound (VelmoraSynthAudioProcessor& proc)
{
    for (auto* p : proc.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        const float v = proc.getParameterState().getRawParameterValue (ranged->getParameterID())->load();
        const auto& range = ranged->getNormalisableRange();
        require (std::isfinite (v) && v >= range.start && v <= range.end);
    }
}

/** One block with a chord: the output is finite. */
inline void requireFiniteBlock (VelmoraSynthAudioProcessor& proc)
{
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100), 10);
    proc.processBlock (buffer, midi);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            require (std::isfinite (buffer.getSample (ch, i)));

    // The next input starts from silence: notes piling up over inputs would make every later
    // block cost ten voices and tie each input's outcome to the ones before it.
    for (auto* synth : { &proc.getPolySynth(), &proc.getMonoSynth() })
        for (int v = 0; v < synth->getNumVoices(); ++v)
            if (auto* voice = dynamic_cast<velmora::PadSynthVoice*> (synth->getVoice (v)))
                voice->silence();
}

/** The state the processor saves restores to the same state. */
inline void requireStateRoundTrip (VelmoraSynthAudioProcessor& proc)
{
    juce::MemoryBlock first, second;
    proc.getStateInformation (first);
    proc.setStateInformation (first.getData(), (int) first.getSize());
    proc.getStateInformation (second);
    require (first == second);
}

} // namespace fuzzsupport
