// MIDI program changes pick factory presets at a block boundary, while the instance's switch
// allows them; the switch belongs to the instance, not to its sounds.

#include "TestHelpers.h"
#include "render/OfflineRenderer.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace testsupport;

namespace
{
juce::MidiBuffer one (const juce::MidiMessage& m, int at = 0)
{
    juce::MidiBuffer b;
    b.addEvent (m, at);
    return b;
}
}

TEST (ProgramChanges, PickFactoryPresetsBetweenBlocks)
{
    ProcessorRig rig;
    EXPECT_TRUE (rig.proc.getMidiProgramChangesEnabled());

    struct Case { const char* what; juce::MidiBuffer midi; int expected; };
    juce::MidiBuffer twoInOneBlock;
    twoInOneBlock.addEvent (juce::MidiMessage::programChange (1, 7), 10);
    twoInOneBlock.addEvent (juce::MidiMessage::programChange (2, 9), 20);
    juce::MidiBuffer withBank;
    withBank.addEvent (juce::MidiMessage::controllerEvent (1, 0, 3), 0);
    withBank.addEvent (juce::MidiMessage::controllerEvent (1, 32, 1), 0);
    withBank.addEvent (juce::MidiMessage::programChange (1, 12), 0);
    const Case cases[] = {
        { "a program change", one (juce::MidiMessage::programChange (1, 5)), 5 },
        { "the last of a block wins", twoInOneBlock, 9 },
        { "the last factory preset", one (juce::MidiMessage::programChange (16, 51)), 51 },
        { "beyond the factory presets: ignored", one (juce::MidiMessage::programChange (1, 52)), 51 },
        { "bank select is ignored without harm", withBank, 12 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        rig.block (c.midi);
        rig.proc.applyPendingProgramChange();   // the message thread's turn
        EXPECT_EQ (rig.proc.getCurrentProgram(), c.expected);
        EXPECT_EQ (rig.proc.getParameterState().state["currentPreset"].toString(), juce::String (c.expected));
    }

    // Nothing changes on the audio thread itself: the program waits for the message thread.
    rig.block (one (juce::MidiMessage::programChange (1, 2)));
    EXPECT_EQ (rig.proc.getCurrentProgram(), 12);
    rig.proc.applyPendingProgramChange();
    EXPECT_EQ (rig.proc.getCurrentProgram(), 2);
    rig.proc.applyPendingProgramChange();   // taken once
    EXPECT_EQ (rig.proc.getCurrentProgram(), 2);

    // Switched off, they are ignored, and one noted before the switch is dropped.
    rig.block (one (juce::MidiMessage::programChange (1, 4)));
    rig.proc.setMidiProgramChangesEnabled (false);
    rig.block (one (juce::MidiMessage::programChange (1, 6)));
    rig.proc.applyPendingProgramChange();
    EXPECT_EQ (rig.proc.getCurrentProgram(), 2);
}

TEST (ProgramChanges, TheSwitchBelongsToTheInstance)
{
    const ScopedUserDataFolder folder;
    {
        VelmoraSynthAudioProcessor proc { offline };

        // Host state keeps it both ways.
        proc.setMidiProgramChangesEnabled (false);
        const auto off = stateOf (proc);
        VelmoraSynthAudioProcessor other { offline };
        other.setStateInformation (off.getData(), (int) off.getSize());
        EXPECT_FALSE (other.getMidiProgramChangesEnabled());
        other.setMidiProgramChangesEnabled (true);
        const auto on = stateOf (other);
        proc.setStateInformation (on.getData(), (int) on.getSize());
        EXPECT_TRUE (proc.getMidiProgramChangesEnabled());

        // A state saved before the switch existed: off, as its host may send programs on load.
        auto xml = juce::AudioProcessor::getXmlFromBinary (on.getData(), (int) on.getSize());
        xml->removeAttribute ("midiProgramChanges");
        juce::MemoryBlock older;
        juce::AudioProcessor::copyXmlToBinary (*xml, older);
        proc.setStateInformation (older.getData(), (int) older.getSize());
        EXPECT_FALSE (proc.getMidiProgramChangesEnabled());

        // A user preset neither stores it nor changes it.
        proc.setMidiProgramChangesEnabled (true);
        ASSERT_TRUE (proc.saveUserPreset ("Mine"));
        EXPECT_FALSE (proc.getUserPresetStoreFile().loadFileAsString().contains ("midiProgramChanges"));
        proc.setMidiProgramChangesEnabled (false);
        proc.loadUserPreset (proc.findUserPresetIndexByName ("Mine"));
        EXPECT_FALSE (proc.getMidiProgramChangesEnabled());
        proc.setCurrentProgram (3);
        EXPECT_FALSE (proc.getMidiProgramChangesEnabled());
    }
}

TEST (ProgramChanges, TheRendererLoadsThemAtTheSameBlockEveryTime)
{
    // A phrase with a program change in its middle: the sound changes there, and two renders
    // of it come out the same to the sample.
    std::vector<halcyra::TimedMidi> events {
        { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
        { 24000, juce::MidiMessage::programChange (1, 20) },
        { 30000, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) },
        { 60000, juce::MidiMessage::noteOff (1, 60) },
        { 60000, juce::MidiMessage::noteOff (1, 64) },
    };
    auto render = [&events] (int& programAfter) {
        halcyra::OfflineRenderer renderer (48000.0, 512);
        renderer.seedRandomSources (7);
        auto audio = renderer.renderSamples (events, 72000);
        programAfter = renderer.processor().getCurrentProgram();
        return audio;
    };
    int first = -1, second = -1;
    const auto a = render (first), b = render (second);
    EXPECT_EQ (first, 20);
    EXPECT_EQ (second, 20);
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        EXPECT_EQ (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()), 0) << ch;
}
