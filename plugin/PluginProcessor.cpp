#include "PluginProcessor.h"
#include "PluginEditor.h"
#include "FactoryPresets.h"
#include "RenderConfigs.h"
#include "expression/ControllerRouteState.h"
#include "expression/InstanceSettings.h"
#include "transforms/MidiSanity.h"

using namespace velmora;

namespace
{
    constexpr int numPolyVoices = 10;
    // The most the intake passes on, with room for the mirror's tripling of every note and its
    // queue, so the working buffers never grow on the audio thread.
    constexpr int midiBufferReserveBytes = 256 * 1024;
    static_assert (HostMidiIntake::maxOutputBytes + 2 * 9 * (HostMidiIntake::maxNoteOffs + HostMidiIntake::maxOrdered) < midiBufferReserveBytes);
}

juce::AudioProcessorValueTreeState::ParameterLayout VelmoraSynthAudioProcessor::createParameterLayout()
{
    return buildParameterLayout();
}

VelmoraSynthAudioProcessor::VelmoraSynthAudioProcessor (MotionInput motionInput)
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterState (*this, nullptr, "PARAMETERS", createParameterLayout()),
      routing ([] (const juce::String& id) { return findParameterIndex (id); }),
      controllerRoutes ([] (const juce::String& id) { return findParameterIndex (id); }),
      programChanges ((int) getFactoryPresets().size())
{
    motionSources.setNetworkEnabled (motionInput == MotionInput::udpAndControllers);
    if (motionInput == MotionInput::udpAndControllers)
        motionSources.motionReceiver.openSocket();   // a second instance fails here and retries per block

    const auto& specs = parameterSpecs();
    for (size_t i = 0; i < specs.size(); ++i)
    {
        rawValues[i] = parameterState.getRawParameterValue (specs[i].id);
        modulatedRead[i] = isModulatedRead ((int) i);
        parameters[i] = parameterState.getParameter (specs[i].id);
        defaultValues[i] = specs[i].defaultValue;
        jassert (rawValues[i] != nullptr && parameters[i] != nullptr);
    }
    midiLearn = std::make_unique<MidiLearn> (std::vector<juce::RangedAudioParameter*> (parameters.begin(), parameters.end()));

    for (int i = 0; i < numPolyVoices; ++i)
        polySynth.addVoice (new PadSynthVoice());
    monoSynth.addVoice (new PadSynthVoice());

    polySynth.addSound (new PadSynthSound());
    monoSynth.addSound (new PadSynthSound());
    polySynth.setNoteStealingEnabled (true);
    monoSynth.setNoteStealingEnabled (true);

    for (int i = 0; i < numPolyVoices; ++i)
        voices[(size_t) i] = static_cast<PadSynthVoice*> (polySynth.getVoice (i));
    voices[(size_t) numPolyVoices] = static_cast<PadSynthVoice*> (monoSynth.getVoice (0));
    for (auto* v : voices)
        v->setTuning (&tuningTable);

    workingMidi.ensureSize (midiBufferReserveBytes);
    scratchMidi.ensureSize (midiBufferReserveBytes);
    resetMirrorState();

    // The sound a new instance starts with: the user store read, the state tree completed and
    // read back, then program 0. A host restore that follows replaces all of it.
    currentProgram = 0;
    selectedUserPresetIndex = -1;
    loadUserPresetsFromDisk();
    ControllerRouteState::writeDefaults (parameterState.state);   // only a new instance gets them
    parameterState.state.setProperty (InstanceSettings::midiProgramChanges, true, nullptr);
    parameterState.state.setProperty (InstanceSettings::midiLearn, defaultMidiLearnMap(), nullptr);
    ensureExtendedStateProperties (parameterState.state);
    restoreExtendedStateProperties();
    setCurrentProgram (currentProgram);

    programChangeTimer.startTimerHz (30);
}

VelmoraSynthAudioProcessor::~VelmoraSynthAudioProcessor() = default;

//==============================================================================
void VelmoraSynthAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    polySynth.setCurrentPlaybackSampleRate (sampleRate);
    monoSynth.setCurrentPlaybackSampleRate (sampleRate);

    for (auto* v : voices)
        v->prepare (sampleRate, samplesPerBlock);

    effectsChain.prepare (sampleRate, juce::jmax (1, getTotalNumOutputChannels()), juce::jmax (1, samplesPerBlock));
    workingMidi.ensureSize (midiBufferReserveBytes);
    scratchMidi.ensureSize (midiBufferReserveBytes);

    // The arpeggiator and the mirror forget what they switched on; nothing would ever send
    // those notes their note-offs, so they are released here (hosts re-prepare mid-phrase).
    endTransformNotes();
    arpeggiator.reset();
    resetMirrorState();
    mirror.reserveQueue();
}

void VelmoraSynthAudioProcessor::endTransformNotes()
{
    for (int note : arpeggiator.getActiveNotes())
        for (auto* synth : { &polySynth, &monoSynth })
            synth->noteOff (arpeggiator.getOutputChannel(), note, 0.0f, true);

    mirror.forEachSoundingMirrorNote ([this] (int channel, int note) {
        polySynth.noteOff (channel, note, 0.0f, true);
    });
}

void VelmoraSynthAudioProcessor::resetMirrorState()
{
    mirror.reset();
}

void VelmoraSynthAudioProcessor::addMirrorEventWithDelay (juce::MidiBuffer& output, const juce::MidiMessage& message,
                                                          int samplePosition, int delaySamples, int numSamples)
{
    mirror.addMirrorEventWithDelay (output, message, samplePosition, delaySamples, numSamples);
}

void VelmoraSynthAudioProcessor::releaseResources()
{
    effectsChain.reset();
}

bool VelmoraSynthAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

juce::AudioProcessorEditor* VelmoraSynthAudioProcessor::createEditor()
{
    return new VelmoraSynthAudioProcessorEditor (*this);
}

//==============================================================================
float VelmoraSynthAudioProcessor::effectiveValue (int index, const MotionState& motion, const ModulationRouting::Snapshot& routes,
                                                  const ControllerRoutes::Snapshot& controllers) const noexcept
{
    auto* p = parameters[(size_t) index];
    float v = p->getValue();

    for (int i = 0; i < ModulationRouting::numMotionRoutes; ++i)
        if (routes.motionTarget[(size_t) i] == index)
            v += (motion.source (i) - 0.5f) * routes.motionDepth[(size_t) i];

    for (int k = 0; k < ModulationRouting::numLfos; ++k)
        if (routes.lfoTarget[(size_t) k] == index)
        {
            const float depth = juce::jlimit (0.0f, 1.0f, rawValues[(size_t) param::lfoDepthIndex (k)]->load (std::memory_order_relaxed));
            v += (lfoBank.value (k) - 0.5f) * depth;
        }

    // Counted from 0: a controller at rest leaves its target at the knob.
    for (int c = 0; c < ControllerRoutes::numRoutes; ++c)
        if (controllers.target[(size_t) c] == index && controllers.source[(size_t) c] != ControllerSources::none)
            v += controllerSources.value (controllers.source[(size_t) c]) * controllers.depth[(size_t) c] * 0.5f;

    return p->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, v));
}

float VelmoraSynthAudioProcessor::getEffectiveParameterValue (const char* parameterId, const MotionState& motion) const
{
    const int index = findParameterIndex (parameterId);
    return index < 0 ? 0.0f : effectiveValue (index, motion, routing.snapshot(), controllerRoutes.snapshot());
}

void VelmoraSynthAudioProcessor::readBlockParameters (const MotionState& motion) noexcept
{
    const auto routes = routing.snapshot();
    const auto controllers = controllerRoutes.snapshot();
    for (int i = 0; i < param::count; ++i)
    {
        // A value that is not a finite number (a host writing NaN) plays as the default; it
        // never reaches the engines, which make indices and phases from these.
        auto raw = rawValues[(size_t) i]->load (std::memory_order_relaxed);
        if (! std::isfinite (raw))
            raw = defaultValues[(size_t) i];
        const float effective = modulatedRead[(size_t) i] ? effectiveValue (i, motion, routes, controllers) : raw;
        blockParameters.raw[(size_t) i] = raw;
        blockParameters.effective[(size_t) i] = std::isfinite (effective) ? effective : raw;
    }
}

void VelmoraSynthAudioProcessor::readExpression (const juce::MidiBuffer& hostMidi, int numSamples) noexcept
{
    tuning.takeTable (tuningTable);
    mpeZone.read (hostMidi);
    const auto layout = mpeZone.layout();
    if (layout.enabled != mpeLayout.enabled || layout.lowerMembers != mpeLayout.lowerMembers
        || layout.upperMembers != mpeLayout.upperMembers)
    {
        // Notes kept by note alone would never be found again by channel and note, and the
        // other way round: let everything sounding release and start the stages afresh.
        polySynth.allNotesOff (0, true);
        monoSynth.allNotesOff (0, true);
        arpeggiator.forgetActiveNotes();
        arpeggiator.setOutputChannel (layout.mainMasterChannel());
        monoStage.reset();
        monoStage.setKeyByChannel (layout.enabled);
        humanizer.reset();
        resetMirrorState();
    }
    mpeLayout = layout;
    polySynth.setMpeLayout (layout);
    monoSynth.setMpeLayout (layout);
    humanizer.setMpeLayout (layout);
    controllerSources.setMpeLayout (layout);

    controllerSources.read (hostMidi, numSamples);
    programChanges.read (hostMidi, numSamples);
    midiLearn->read (hostMidi, numSamples, layout);   // before the block's parameters are read
}

void VelmoraSynthAudioProcessor::advanceLfos (int numSamples) noexcept
{
    float rates[LfoBank::numLfos];
    for (int k = 0; k < LfoBank::numLfos; ++k)
    {
        const auto index = (size_t) param::lfoRateIndex (k);
        const float rate = rawValues[index]->load (std::memory_order_relaxed);
        rates[k] = std::isfinite (rate) ? rate : defaultValues[index];
    }
    lfoBank.advance (rates, numSamples, getSampleRate());
}

void VelmoraSynthAudioProcessor::handleModeChange() noexcept
{
    const bool mono = blockParameters.rawOn (param::monoMode);
    const bool mirrorOn = blockParameters.rawOn (param::mirrorEnabled);
    if (mono == lastMonoMode && mirrorOn == lastMirrorEnabled)
        return;

    polySynth.allNotesOff (0, false);
    monoSynth.allNotesOff (0, false);

    // A mono voice answers a stop without tail-off by holding its note for legato; a switch of
    // engine must really end it, or it would sound again when mono mode comes back.
    for (auto* v : voices)
        if (v->isVoiceActive())
            v->silence();

    monoStage.reset();
    humanizer.reset();
    resetMirrorState();

    lastMonoMode = mono;
    lastMirrorEnabled = mirrorOn;
}

void VelmoraSynthAudioProcessor::updateVoices (const VoiceRenderConfig& config) noexcept
{
    for (auto* v : voices)
        v->setRenderConfig (config);
}

void VelmoraSynthAudioProcessor::endEverythingOnPanic (const juce::MidiBuffer& hostMidi) noexcept
{
    // "All notes off" and "all sound off" (a host's stop or panic) end every note, whatever the
    // transforms hold: the arpeggiator would otherwise keep playing keys it still thinks are
    // down, and it hides the message from the synthesisers.
    bool panic = false, centreWheel = false;
    for (const auto m : hostMidi)
        if (m.numBytes >= 3 && (m.data[0] & 0xf0) == 0xb0)
        {
            panic = panic || m.data[1] == 120 || m.data[1] == 123;
            centreWheel = centreWheel || m.data[1] == 120 || m.data[1] == 121 || m.data[1] == 123;
        }

    // A panic or "reset all controllers" also lets go of the pitch wheel, on every channel and
    // in both engines, so the next note is not played bent.
    if (centreWheel)
    {
        polySynth.centrePitchWheels();
        monoSynth.centrePitchWheels();
    }

    if (! panic)
        return;

    polySynth.allNotesOff (0, true);
    monoSynth.allNotesOff (0, true);
    arpeggiator.reset();
    monoStage.reset();
    humanizer.reset();
    resetMirrorState();
}

double VelmoraSynthAudioProcessor::hostTempo() const
{
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm(); bpm.hasValue() && *bpm > 1.0)
                return *bpm;
    return 120.0;
}

void VelmoraSynthAudioProcessor::buildWorkingMidi (const juce::MidiBuffer& hostMidi, int numSamples)
{
    const bool arpOn = blockParameters.effOn (param::arpEnabled);

    if (arpOn != lastArpEnabled)
    {
        // Notes started on one side of the switch would never get their note-off from the
        // other: the arpeggiator consumes the keys' note-offs, and its own notes end only when
        // it runs. Let everything sounding release, and start the later stages afresh (a key
        // left in the mono stack would otherwise be handed the voice back with no end).
        polySynth.allNotesOff (0, true);
        monoSynth.allNotesOff (0, true);
        if (! arpOn)
            arpeggiator.forgetActiveNotes();
        monoStage.reset();
        humanizer.reset();
        resetMirrorState();
        lastArpEnabled = arpOn;
    }

    // The host's MIDI as the intake takes it is the first working buffer; the arpeggiator, when
    // on, consumes it and leaves its own notes in its place.
    hostIntake.take (hostMidi, numSamples, scratchMidi);
    softPedal.process (scratchMidi, workingMidi);

    if (arpOn)
    {
        velmora::Arpeggiator::Settings s;
        s.rate = blockParameters.effRounded (param::arpRate);
        s.pattern = blockParameters.effRounded (param::arpPattern);
        s.octaves = blockParameters.effRounded (param::arpOctaves);
        s.gate = blockParameters.eff (param::arpGate);
        s.swing = blockParameters.eff (param::arpSwing);
        scratchMidi.clear();
        arpeggiator.processMidi (workingMidi, scratchMidi, numSamples, getSampleRate(), hostTempo(), s);
        // The arpeggiator plays notes only; the pitch wheel still bends what it plays.
        for (const auto m : workingMidi)
            if ((m.data[0] & 0xf0) == 0xe0)
                scratchMidi.addEvent (m.data, m.numBytes, m.samplePosition);
        workingMidi.swapWith (scratchMidi);
        return;
    }

    arpeggiator.trackHeldNotes (workingMidi);   // so switching it on plays the keys held then
}

void VelmoraSynthAudioProcessor::transformMidi (bool mono, bool mirrorOn, int numSamples)
{
    if (mirrorOn)
    {
        velmora::MirrorTransform::Settings s;
        s.mode = blockParameters.rawRounded (param::mirrorMode);
        s.axis = blockParameters.rawRounded (param::mirrorAxis);
        s.range = blockParameters.effRounded (param::mirrorRange);
        s.depth = blockParameters.eff (param::mirrorDepth);
        s.delayMs = blockParameters.eff (param::mirrorDelayMs);
        mirror.process (workingMidi, scratchMidi, numSamples, getSampleRate(), s);
        workingMidi.swapWith (scratchMidi);
    }

    const float humanize = blockParameters.eff (param::humanizeAmount);
    auto humanizeWorkingMidi = [&] {
        if (humanize > 0.001f)
        {
            humanizer.process (workingMidi, scratchMidi, numSamples, humanize);
            workingMidi.swapWith (scratchMidi);
        }
    };

    if (mono && ! mirrorOn)
    {
        // The keys are humanized before the note stack sees them: moved afterwards, the stack's
        // hand-overs could be reordered so that the one voice ends on a note no key holds.
        humanizeWorkingMidi();
        monoStage.process (workingMidi, scratchMidi);
        workingMidi.swapWith (scratchMidi);
        return;
    }

    humanizeWorkingMidi();
}

void VelmoraSynthAudioProcessor::applyOutputGain (juce::AudioBuffer<float>& buffer) const noexcept
{
    const float dB = blockParameters.eff (param::masterVolume);
    const float gain = dB > -100.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f;

    if (buffer.getNumChannels() > 0 && ! buffer.hasBeenCleared())
        buffer.applyGain (gain);
}

void VelmoraSynthAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();

    if (! buffer.hasBeenCleared())
        buffer.clear();

    motionSources.readControllers (midiMessages);
    readExpression (midiMessages, numSamples);
    motionSources.pollNetwork();
    advanceLfos (numSamples);

    const MotionState motion = motionSources.choose();
    displayMotion.store (motion);

    readBlockParameters (motion);
    const auto voiceConfig = makeVoiceRenderConfig (blockParameters, motion);
    const auto fxConfig = makeFxRenderConfig (blockParameters, motion);

    handleModeChange();
    updateVoices (voiceConfig);

    endEverythingOnPanic (midiMessages);
    buildWorkingMidi (midiMessages, numSamples);

    const bool mono = blockParameters.rawOn (param::monoMode);
    const bool mirrorOn = blockParameters.rawOn (param::mirrorEnabled);
    transformMidi (mono, mirrorOn, numSamples);

    auto& synth = (mono && ! mirrorOn) ? monoSynth : polySynth;
    synth.renderNextBlock (buffer, workingMidi, 0, numSamples);

    if (numSamples > 0)
        effectsChain.process (buffer, fxConfig);

    applyOutputGain (buffer);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelmoraSynthAudioProcessor();
}
