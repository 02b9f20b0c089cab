// MIDI learn through the real processor: a controller binds the armed parameter (or is refused
// with a reason), moves it with soft takeover as host automation would, is told to the host in
// gestures, and the map stays with the instance in its host state.

#include "TestHelpers.h"
#include "plugin/expression/InstanceSettings.h"
#include "plugin/UserSettingsFile.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
juce::MidiBuffer cc (int controller, int value, int channel = 1)
{
    juce::MidiBuffer b;
    b.addEvent (juce::MidiMessage::controllerEvent (channel, controller, value), 0);
    return b;
}

int indexOf (const char* id) { return velmora::findParameterIndex (id); }

float normalised (VelmoraSynthAudioProcessor& proc, const char* id)
{
    return proc.getParameterState().getParameter (id)->getValue();
}

/** Where a controller's position puts a parameter: on its own steps. */
float stepped (VelmoraSynthAudioProcessor& proc, const char* id, int position)
{
    auto* p = proc.getParameterState().getParameter (id);
    return p->convertTo0to1 (p->convertFrom0to1 ((float) position / 127.0f));
}

/** What a host sees of a processor's parameters. */
struct HostView : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
    int changes = 0, begins = 0, ends = 0;
};
}

TEST (MidiLearn, RefusesReservedControllersAndBindsTheNextOne)
{
    ProcessorRig rig;
    auto& learn = rig.proc.getMidiLearn();
    learn.arm (indexOf ("cutoff"));

    for (const int reserved : { 20, 25, 29, 64, 66, 67, 0, 32, 6, 38, 96, 99, 101, 120, 123, 127 })
    {
        SCOPED_TRACE (reserved);
        rig.block (cc (reserved, 64));
        EXPECT_EQ (learn.takeRefusal(), reserved);
        EXPECT_FALSE (velmora::MidiLearn::refusalOf (reserved, false).isEmpty());
        EXPECT_EQ (learn.armedParameter(), indexOf ("cutoff"));   // still waiting
    }
    EXPECT_TRUE (velmora::MidiLearn::refusalOf (74, false).isEmpty());
    EXPECT_TRUE (velmora::MidiLearn::refusalOf (74, true).contains ("MPE"));

    rig.block (cc (16, 3, 9));   // any channel
    EXPECT_EQ (learn.armedParameter(), -1);
    EXPECT_EQ (learn.controllerOf (indexOf ("cutoff")), 16);
    rig.proc.applyPendingMessageWork();
    EXPECT_EQ (rig.proc.getParameterState().state[velmora::InstanceSettings::midiLearn].toString(), "16:cutoff");

    // Learning again moves the parameter to the new controller; forget unbinds it.
    learn.arm (indexOf ("cutoff"));
    rig.block (cc (17, 3));
    EXPECT_EQ (learn.controllerOf (indexOf ("cutoff")), 17);
    EXPECT_EQ (learn.parameterOf (16), -1);
    learn.forget (indexOf ("cutoff"));
    EXPECT_TRUE (learn.bindings().empty());
}

TEST (MidiLearn, SoftTakeoverNeverMakesTheParameterJump)
{
    ProcessorRig rig;
    auto& learn = rig.proc.getMidiLearn();
    learn.bind (16, indexOf ("resonance"));
    rig.proc.getParameterState().getParameter ("resonance")->setValueNotifyingHost (0.5f);

    HostView host;
    rig.proc.addListener (&host);

    rig.block (cc (16, 0));
    rig.block (cc (16, 40));
    EXPECT_FLOAT_EQ (normalised (rig.proc, "resonance"), 0.5f) << "below the value: no hold yet";
    rig.block (cc (16, 70));   // passes 0.5 (63.5): takes hold
    EXPECT_FLOAT_EQ (normalised (rig.proc, "resonance"), stepped (rig.proc, "resonance", 70));
    rig.block (cc (16, 10));
    EXPECT_FLOAT_EQ (normalised (rig.proc, "resonance"), stepped (rig.proc, "resonance", 10));
    EXPECT_EQ (host.changes, 0) << "the host hears of it on the message thread";

    rig.proc.applyPendingMessageWork();
    EXPECT_EQ (host.begins, 1);
    EXPECT_GE (host.changes, 1);
    for (int tick = 0; tick < 20; ++tick)
        rig.proc.applyPendingMessageWork();
    EXPECT_EQ (host.ends, 1) << "the gesture closes once the controller rests";

    // Moved from elsewhere (the window), the controller has to catch the new value again.
    rig.proc.getParameterState().getParameter ("resonance")->setValueNotifyingHost (0.9f);
    rig.block (cc (16, 30));
    EXPECT_FLOAT_EQ (normalised (rig.proc, "resonance"), 0.9f);
    rig.block (cc (16, 127));
    EXPECT_FLOAT_EQ (normalised (rig.proc, "resonance"), 1.0f);

    // A choice moves in its own steps.
    learn.bind (18, indexOf ("oscAShape"));
    auto* shape = rig.proc.getParameterState().getParameter ("oscAShape");
    rig.block (cc (18, (int) std::round (shape->getValue() * 127.0f)));
    rig.block (cc (18, 127));
    EXPECT_FLOAT_EQ (shape->getValue(), 1.0f);
    rig.block (cc (18, 60));
    EXPECT_FLOAT_EQ (shape->getValue(), stepped (rig.proc, "oscAShape", 60));
    rig.proc.removeListener (&host);
}

TEST (MidiLearn, InMpeModeOnlyTheMasterChannelMovesBindings)
{
    ProcessorRig rig;
    auto& learn = rig.proc.getMidiLearn();
    learn.bind (16, indexOf ("resonance"));
    rig.proc.getParameterState().getParameter ("resonance")->setValueNotifyingHost (0.0f);
    rig.proc.getMpeZone().setEnabled (true);

    rig.block (cc (16, 0, 1));
    rig.block (cc (16, 100, 5));   // a member channel
    EXPECT_FLOAT_EQ (normalised (rig.proc, "resonance"), 0.0f);
    rig.block (cc (16, 100, 1));   // the master channel
    EXPECT_FLOAT_EQ (normalised (rig.proc, "resonance"), stepped (rig.proc, "resonance", 100));

    learn.arm (indexOf ("cutoff"));
    rig.block (cc (74, 10, 1));
    EXPECT_EQ (learn.takeRefusal(), 74) << "each note's slide in MPE mode";
    rig.block (cc (12, 10, 4));
    EXPECT_EQ (learn.armedParameter(), indexOf ("cutoff")) << "a member channel does not bind";
}

TEST (MidiLearn, TheMapStaysWithTheInstance)
{
    ScopedUserDataFolder folder;
    juce::MemoryBlock saved;
    {
        ProcessorRig rig;
        auto& learn = rig.proc.getMidiLearn();
        learn.arm (indexOf ("cutoff"));
        rig.block (cc (16, 3));
        learn.bind (1, indexOf ("attack"));
        rig.proc.storeMidiLearnMap();

        // A program, a factory preset or a user preset leaves the map alone.
        ASSERT_TRUE (rig.proc.saveUserPreset ("Mine").wasOk());
        rig.proc.setCurrentProgram (7);
        rig.proc.loadUserPreset (rig.proc.findUserPresetIndexByName ("Mine"));
        EXPECT_EQ (learn.toText(), "1:attack 16:cutoff");
        saved = stateOf (rig.proc);
    }

    ProcessorRig restored;
    restored.proc.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (restored.proc.getMidiLearn().toText(), "1:attack 16:cutoff");

    // Stored text is data: what does not read, names nothing or cannot be learned is dropped.
    auto& learn = restored.proc.getMidiLearn();
    learn.fromText ("x 200:cutoff 21:cutoff 64:attack 5:noSuchParameter 7 7: :7 3:release 3:attack 0099:resonance");
    EXPECT_EQ (learn.toText(), "3:attack");

    // An older state without a map restores with none.
    auto tree = restored.proc.getParameterState().copyState();
    tree.removeProperty (velmora::InstanceSettings::midiLearn, nullptr);
    juce::MemoryBlock older;
    restored.proc.copyXmlToBinary (*tree.createXml(), older);
    restored.proc.setStateInformation (older.getData(), (int) older.getSize());
    EXPECT_TRUE (restored.proc.getMidiLearn().bindings().empty());
}

TEST (MidiLearn, TheUsersDefaultMapGoesToNewInstancesOnly)
{
    ScopedUserDataFolder folder;
    juce::MemoryBlock older;
    {
        ProcessorRig before;   // made before any default: its state has no bindings
        older = stateOf (before.proc);
    }
    {
        ProcessorRig rig;
        rig.proc.getMidiLearn().bind (16, indexOf ("cutoff"));
        ASSERT_TRUE (rig.proc.saveMidiLearnMapAsDefault().wasOk());
    }

    ProcessorRig fresh;
    EXPECT_EQ (fresh.proc.getMidiLearn().toText(), "16:cutoff");
    fresh.proc.setStateInformation (older.getData(), (int) older.getSize());
    EXPECT_TRUE (fresh.proc.getMidiLearn().bindings().empty()) << "a project keeps its own map";

    // A damaged settings file: new instances start without a map, and the file is kept aside.
    const auto settings = velmora::UserSettingsFile::file();
    ASSERT_TRUE (settings.replaceWithText ("<?xml version=\"1.0\"?><HalcyraSettings><midiLearn map=\"16:cutoff\""));
    ProcessorRig afterDamage;
    EXPECT_TRUE (afterDamage.proc.getMidiLearn().bindings().empty());
    afterDamage.proc.getMidiLearn().bind (17, indexOf ("attack"));
    EXPECT_TRUE (afterDamage.proc.saveMidiLearnMapAsDefault().wasOk());
    ProcessorRig next;
    EXPECT_EQ (next.proc.getMidiLearn().toText(), "17:attack");
}
