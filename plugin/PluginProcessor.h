#pragma once

#include "BlockParameters.h"
#include "expression/ControllerRoutes.h"
#include "expression/MidiLearn.h"
#include "expression/MpeZone.h"
#include "expression/Tuning.h"
#include "expression/ProgramChanges.h"
#include "expression/SoftPedal.h"
#include "transforms/Arpeggiator.h"
#include "transforms/HostMidiIntake.h"
#include "transforms/Humanizer.h"
#include "transforms/MirrorTransform.h"
#include "transforms/MonoNoteStack.h"
#include "Parameters.h"
#include "SoundHistory.h"
#include "UserPresetFile.h"
#include "../engine/EffectsChain.h"
#include "../engine/PadSynthesiser.h"
#include "../engine/PadSynthVoice.h"
#include "../engine/VoiceRenderConfig.h"
#include "../motion/LfoBank.h"
#include "../motion/ModulationRouting.h"
#include "../motion/MotionSources.h"
#include "../motion/MotionState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

/** The host-facing instrument. Owns every engine object; processBlock is the block driver that
    runs the stages of one block in a fixed order. */
class VelmoraSynthAudioProcessor : public juce::AudioProcessor
{
public:
    /** Where hand motion may come from. A plug-in in a host listens on UDP as well; offline
        renders, tests and benchmarks take controllers only, so no datagram from another program
        can reach them and they never hold the port a playing instance needs. */
    enum class MotionInput { udpAndControllers, controllersOnly };

    explicit VelmoraSynthAudioProcessor (MotionInput motionInput = MotionInput::udpAndControllers);
    ~VelmoraSynthAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    //==============================================================================
    const juce::String getName() const override { return "Halcyra"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 12.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool supportsMPE() const override { return true; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override;
    int getCurrentProgram() override { return currentProgram; }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}   // factory names are fixed

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** The parameter's value after modulation, in its own units; 0 for an unknown ID. */
    float getEffectiveParameterValue (const char* parameterId, const velmora::MotionState& motion) const;

    // Modulation routing (message thread). Out-of-range indices are ignored.
    void setMotionRouteTarget (int index, const juce::String& parameterId);
    void setMotionRouteDepth (int index, float depth);
    void setLfoTarget (int index, const juce::String& parameterId);
    juce::String getMotionRouteTarget (int index) const;
    float getMotionRouteDepth (int index) const;
    juce::String getLfoTarget (int index) const;

    /** A controller route: a source of velmora::ControllerSources, a target from the motion
        routes' list and a depth from −1 to +1 (message thread; out-of-range indices ignored). */
    void setControllerRoute (int index, int source, const juce::String& parameterId, float depth);
    const velmora::ControllerRoutes& getControllerRoutes() const noexcept { return controllerRoutes; }
    const velmora::ControllerSources& getControllerSources() const noexcept { return controllerSources; }

    /** MIDI program changes pick factory presets while this is on (on for a new instance, off
        for a state saved before the switch existed). It belongs to the instance: host state
        keeps it, presets neither store nor change it. */
    void setMidiProgramChangesEnabled (bool enabled);
    bool getMidiProgramChangesEnabled() const noexcept { return programChanges.isEnabled(); }

    /** MPE mode and its ranges and depths (an instance setting, like the switch above). */
    velmora::MpeZone& getMpeZone() noexcept { return mpeZone; }

    /** Loads a Scala scale and/or keyboard mapping (their text; empty: none), or with both empty
        goes back to standard tuning. A damaged text changes nothing and the result says which
        line. An instance setting, kept whole in the host state. */
    juce::Result setTuning (const juce::String& scaleText, const juce::String& mappingText);
    const velmora::Tuning& getTuning() const noexcept { return tuning; }

    /** Loads the program the last MIDI program change asked for, if any (message thread: a
        timer calls it while the instance lives; an offline renderer calls it between blocks). */
    void applyPendingProgramChange();
    /** The message thread's turn after audio blocks: a pending program change, learned
        controllers' moves told to the host and the window, a learned binding kept in the state. */
    void applyPendingMessageWork();

    /** MIDI learn: controllers bound to parameters (an instance setting, kept in the host state). */
    velmora::MidiLearn& getMidiLearn() noexcept { return *midiLearn; }
    /** Keeps the learn map in the state tree now (after a change made through getMidiLearn()). */
    void storeMidiLearnMap();
    /** Keeps this instance's learn map as the user's default, which new instances start with
        (in the per-user settings file beside the user presets). */
    juce::Result saveMidiLearnMapAsDefault();

    static juce::String motionTargetPropertyNameForIndex (int index);
    static juce::String motionDepthPropertyNameForIndex (int index);
    static juce::String lfoTargetPropertyNameForIndex (int index);

    struct MotionTargetChoice
    {
        const char* parameterId;
        const char* label;
    };
    /** The 47 targets the editor offers, "None" first. */
    static const std::vector<MotionTargetChoice>& getMotionTargetChoicesInternal();

    using PendingMirrorEvent = velmora::PendingMirrorEvent;

    /** Drops queued mirror events and every mirror pairing. */
    void resetMirrorState();
    void addMirrorEventWithDelay (juce::MidiBuffer& output, const juce::MidiMessage& message,
                                  int samplePosition, int delaySamples, int numSamples);

    //==============================================================================
    // Sounds: factory banks, state snapshots and the user preset store.
    struct UserPreset
    {
        juce::String name;
        juce::ValueTree state;
    };

    juce::ValueTree createPresetStateSnapshot (const juce::String& collection, const juce::String& userPresetName);
    static juce::String defaultMidiLearnMap();   // the user's default, for a new instance
    void ensureExtendedStateProperties (juce::ValueTree& tree) const;
    void restoreExtendedStateProperties();
    juce::String getCurrentPresetDisplayName() const;
    void setCustomArtworkPath (const juce::String& path);

    juce::StringArray getFactoryBankIds() const;
    juce::String getFactoryBankDisplayName (const juce::String& bankId) const;
    juce::String getSelectedFactoryBank() const;
    void setSelectedFactoryBank (const juce::String& bankId);
    juce::Array<int> getFactoryPresetIndicesForBank (const juce::String& bankId) const;

    juce::File getUserPresetStoreFile();
    void loadUserPresetsFromDisk();
    int findUserPresetIndexByName (const juce::String& name) const;
    void loadUserPreset (int index);
    /** Saves the current sound under `name` in the user store (replacing one of that name). A
        failure (a full disk, a folder that is not writable) changes neither the store nor the
        list and says why; the sound stays as it is. */
    juce::Result saveUserPreset (const juce::String& name);
    juce::Result deleteSelectedUserPreset();
    /** Adds sounds to the user store as they are (imported preset files), each under its own
        name or, when that is taken (ignoring case, as SAVE compares), the first free of
        "Name 2", "Name 3"…; `namesGiven` receives the names used, in order. The sound and the
        selection stay as they are; a failed write changes nothing and says why. */
    juce::Result addUserPresets (const std::vector<UserPreset>& presets, juce::StringArray& namesGiven);
    /** `wanted` when no user preset has that name, else the first free "wanted 2", "wanted 3"… */
    juce::String freeUserPresetName (const juce::String& wanted) const;
    const std::vector<UserPreset>& getUserPresets() const noexcept { return userPresets; }
    int getSelectedUserPresetIndex() const noexcept { return selectedUserPresetIndex; }

    /** The window's undo and redo (message thread; not saved with the project). */
    velmora::SoundHistory& getSoundHistory() noexcept { return soundHistory; }

    velmora::MotionSources& getMotionSources() noexcept { return motionSources; }
    velmora::Arpeggiator& getArpeggiator() noexcept { return arpeggiator; }
    velmora::MirrorTransform& getMirror() noexcept { return mirror; }
    velmora::Humanizer& getHumanizer() noexcept { return humanizer; }
    const velmora::LfoBank& getLfoBank() const noexcept { return lfoBank; }

    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameterState; }
    /** Tells listeners (the window), on the message thread, that the whole sound was replaced:
        a program or preset loaded, or a state restored by the host. */
    juce::ChangeBroadcaster& getSoundChanges() noexcept { return soundChanges; }
    juce::Synthesiser& getPolySynth() noexcept { return polySynth; }
    juce::Synthesiser& getMonoSynth() noexcept { return monoSynth; }
    velmora::EffectsChain& getEffectsChain() noexcept { return effectsChain; }

    /** The motion record of the last block, for the editor; fields may come from two blocks. */
    velmora::MotionState getDisplayMotion() const noexcept { return displayMotion.load(); }

private:
    float effectiveValue (int index, const velmora::MotionState& motion, const velmora::ModulationRouting::Snapshot& routes,
                          const velmora::ControllerRoutes::Snapshot& controllers) const noexcept;
    void applyFactoryPreset (int index);
    juce::ValueTree captureSound();
    void restoreSound (const juce::ValueTree&);
    void endTransformNotes();
    struct UserPresetSelection
    {
        std::vector<UserPreset> presets;
        juce::StringArray unsyncedSaves, unsyncedRemovals;
        int selectedIndex = -1;
        juce::var collection, userPresetName;
    };
    UserPresetSelection rememberUserPresetSelection() const;
    juce::Result finishStoreChange (const UserPresetSelection& before);
    juce::Result writeUserPresetStore();
    void adoptUserPresets (const std::vector<velmora::UserPresetEntry>& entries);

    // The stages of one block, in the order processBlock runs them.
    void readExpression (const juce::MidiBuffer& hostMidi, int numSamples) noexcept;
    void advanceLfos (int numSamples) noexcept;
    void readBlockParameters (const velmora::MotionState& motion) noexcept;
    void handleModeChange() noexcept;
    void updateVoices (const velmora::VoiceRenderConfig& config) noexcept;
    void endEverythingOnPanic (const juce::MidiBuffer& hostMidi) noexcept;
    void buildWorkingMidi (const juce::MidiBuffer& hostMidi, int numSamples);
    void transformMidi (bool mono, bool mirror, int numSamples);
    double hostTempo() const;
    void applyOutputGain (juce::AudioBuffer<float>& buffer) const noexcept;

    //==============================================================================
    juce::AudioProcessorValueTreeState parameterState;
    velmora::PadSynthesiser polySynth, monoSynth;
    velmora::Arpeggiator arpeggiator;
    velmora::EffectsChain effectsChain;

    velmora::MotionSources motionSources;
    velmora::AtomicMotionState displayMotion;
    velmora::ModulationRouting routing;
    velmora::ControllerSources controllerSources;
    velmora::ControllerRoutes controllerRoutes;
    velmora::ProgramChanges programChanges;
    velmora::MpeZone mpeZone;
    std::unique_ptr<velmora::MidiLearn> midiLearn;
    juce::ChangeBroadcaster soundChanges;
    velmora::MpeLayout mpeLayout;   // the layout the last block played with
    velmora::Tuning tuning;
    velmora::TuningTable tuningTable;   // the audio thread's copy, which the voices read
    velmora::LfoBank lfoBank;

    velmora::MirrorTransform mirror;
    velmora::MonoNoteStack monoStage;
    velmora::Humanizer humanizer;
    velmora::HostMidiIntake hostIntake;
    velmora::SoftPedal softPedal;

    bool lastMonoMode = false, lastMirrorEnabled = false, lastArpEnabled = false;
    int currentProgram = 0;
    int selectedUserPresetIndex = -1;
    std::vector<UserPreset> userPresets;
    juce::StringArray unsyncedSaves, unsyncedRemovals;   // this instance's changes not yet in the store file
    velmora::SoundHistory soundHistory { [this] { return captureSound(); }, [this] (const juce::ValueTree& t) { restoreSound (t); } };

    // Cached at construction so the audio thread never looks parameters up by name.
    std::array<std::atomic<float>*, velmora::param::count> rawValues {};
    std::array<juce::RangedAudioParameter*, velmora::param::count> parameters {};
    std::array<bool, velmora::param::count> modulatedRead {};   // read through modulation by the driver
    std::array<float, velmora::param::count> defaultValues {};

    std::array<velmora::PadSynthVoice*, 11> voices {};
    velmora::BlockParameters blockParameters;
    juce::MidiBuffer workingMidi, scratchMidi;   // each stage writes the other, then they swap

    struct ProgramChangeTimer : juce::Timer
    {
        explicit ProgramChangeTimer (VelmoraSynthAudioProcessor& p) : processor (p) {}
        void timerCallback() override { processor.applyPendingMessageWork(); }
        VelmoraSynthAudioProcessor& processor;
    };
    ProgramChangeTimer programChangeTimer { *this };   // last: it stops before anything it calls goes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoraSynthAudioProcessor)
};
