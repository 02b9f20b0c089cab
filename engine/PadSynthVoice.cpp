#include "PadSynthVoice.h"
#include "LaneMath.h"
#include "Waveshapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora
{
PadSynthVoice::PadSynthVoice()
{
    sizeSources (512);
    setRenderConfig (config);
    initialiseVoiceState();
}

bool PadSynthVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<PadSynthSound*> (sound) != nullptr;
}

void PadSynthVoice::sizeSources (int capacity)
{
    // Whole runs of 64, so that pieces of a longer call keep the filters' 8-sample rhythm.
    const auto size = (size_t) ((juce::jmax (capacity, 512) + 63) / 64 * 64);
    sourceL.assign (size, 0.0f);
    sourceR.assign (size, 0.0f);
    sourceEnv.assign (size / 8, 0.0f);
    sourceFrequency.assign (size / 8, 0.0f);
}

void PadSynthVoice::prepare (double newSampleRate, int maximumBlockSize)
{
    sizeSources (maximumBlockSize);

    sampleRate = newSampleRate;
    envelope.setSampleRate (newSampleRate);   // rates follow at the next setRenderConfig
    filterUpdateSteps = juce::jmax (1, (int) std::lround (newSampleRate / 48000.0));

    for (auto& f : filters)
        f.prepare (newSampleRate);

    filters[filterL].setType (TptFilter::Type::lowpass);
    filters[filterR].setType (TptFilter::Type::lowpass);
    filters[morphFilterL].setType (TptFilter::Type::bandpass);
    filters[morphFilterR].setType (TptFilter::Type::bandpass);
}

void PadSynthVoice::setRenderConfig (const VoiceRenderConfig& newConfig) noexcept
{
    config = newConfig;

    LinearEnvelope::Settings s;
    s.attack  = juce::jmax (config.attack, 0.001f);
    s.decay   = 1.2f + 2.2f * config.movement;
    s.sustain = juce::jlimit (0.42f, 0.98f, 0.74f + 0.12f * config.shimmer);
    s.release = juce::jmax (config.release, 0.01f);
    envelope.applySettings (s);

    // Every block brings a record; the gains only change with tilt and shimmer.
    if (config.spectralTilt == gainsTilt && config.shimmer == gainsShimmer)
        return;

    gainsTilt = config.spectralTilt;
    gainsShimmer = config.shimmer;
    const float exponent = 0.85f + 2.15f * config.spectralTilt;
    for (int k = 0; k < numPartials; ++k)
    {
        const int n = k + 1;
        const float divisor = n == 1 ? 1.0f : std::pow ((float) n, exponent);
        partialGain[k] = (1.0f + 0.22f * config.shimmer * std::sin (1.61f * (float) n)) / divisor;
    }
}

void PadSynthVoice::initialiseVoiceState() noexcept
{
    const float m = juce::jlimit (0.0f, 1.0f, 0.35f * config.vintageAmount + config.unisonDetune / 24.0f);

    for (size_t u = 0; u < (size_t) maxUnison; ++u)
    {
        driftPhase[u] = twoPi * uniform();
        phaseA[u]     = twoPi * uniform();
        phaseB[u]     = twoPi * uniform();
        phaseFm[u]    = twoPi * uniform();
        phaseSub[u]   = twoPi * uniform();

        for (size_t k = 0; k < (size_t) numPartials; ++k)
        {
            partialPhase[u][k]       = twoPi * uniform();
            partialWobblePhase[u][k] = twoPi * uniform();
        }

        panOffset[u]    = bipolar();
        detuneOffset[u] = bipolar();
        startDelay[u]   = uniform() * (float) sampleRate * 0.0015f * m;
    }
}

void PadSynthVoice::startNote (int midiNoteNumber, float newVelocity, juce::SynthesiserSound*, int currentPitchWheelPosition)
{
    float f = config.a4Hz * std::pow (2.0f, (config.masterTune / 100.0f + (float) midiNoteNumber - 69.0f) / 12.0f);
    if (tuning != nullptr && tuning->active)
    {
        // A key the tuning leaves out, or one it puts outside what a voice can play, sounds nothing.
        const double hz = tuning->frequency (midiNoteNumber, config.a4Hz) * std::exp2 ((double) config.masterTune / 1200.0);
        if (! (hz >= 1.0 && hz <= 20000.0))
        {
            silence();
            return;
        }
        f = (float) hz;
    }

    const bool legato = config.monoMode && legatoPending;
    legatoPending = false;
    startedLegato = legato;
    expressionActive = false;   // until the synthesiser gives this note its own
    if (! legato)
    {
        pressureLevel = slideFactor = 1.0f;
        slideOctaves = 0.0f;
    }
    velocity = juce::jlimit (0.0f, 1.0f, newVelocity);

    glideTargetFrequency = glideStartFrequency = f;
    glideSamplesRemaining = glideSamplesTotal = 0.0f;
    const float from = currentFrequency > 0.0f ? currentFrequency : f;

    if (config.glideTime > 0.0001f && (legato || currentFrequency > 0.0f))
    {
        const float start = juce::jmax (from, 20.0f);
        glideStartFrequency = currentFrequency = start;
        glideSamplesRemaining = glideSamplesTotal = config.glideTime * (float) sampleRate;
    }
    else
    {
        currentFrequency = f;
    }

    noiseLowpass = 0.0f;

    // A new note starts at the wheel's bend; a legato note keeps the pitch it bends from.
    bendTarget = bendSemitonesFor (currentPitchWheelPosition);
    if (! legato)
    {
        bendSemitones = bendTarget;
        bendFactor = bendTarget == 0.0f ? 1.0f : std::exp2 (bendTarget / 12.0f);
    }

    if (legato)
    {
        // A held note glides on without a new attack; a note whose key was already let go
        // (idle or releasing) is played again, rising from its current level.
        const auto stage = envelope.getStage();
        if (stage == LinearEnvelope::Stage::idle || stage == LinearEnvelope::Stage::release)
            envelope.noteOn();
    }
    else
    {
        initialiseVoiceState();
        envelope.noteOn();
    }
}

void PadSynthVoice::stopNote (float, bool allowTailOff)
{
    if (allowTailOff)
    {
        legatoPending = false;
        envelope.noteOff();
    }
    else if (config.monoMode)
    {
        legatoPending = true;   // the mono synth steals its only voice for every new note
    }
    else
    {
        legatoPending = false;
        envelope.reset();
        clearCurrentNote();
    }
}

float PadSynthVoice::bendSemitonesFor (int value) noexcept
{
    const int offset = juce::jlimit (0, 16383, value) - 8192;
    return bendRangeSemitones * (float) offset / (offset > 0 ? 8191.0f : 8192.0f);
}

void PadSynthVoice::pitchWheelMoved (int newPitchWheelValue)
{
    if (! expressionActive)
    {
        bendTarget = bendSemitonesFor (newPitchWheelValue);
        return;
    }
    if (! expressionOnMaster)
        memberSemitones = MpeLayout::bendSemitones (newPitchWheelValue, memberRange);
    bendTarget = memberSemitones + masterSemitones;
}

bool PadSynthVoice::bendFactors (float* out, int n) noexcept
{
    if (bendTarget == 0.0f && bendSemitones == 0.0f && bendFactor == 1.0f)
        return false;

    // Glides towards the wheel with a short time constant, the factor interpolated across the
    // run, so a wheel that jumps (or a controller that sends coarse steps) makes no zipper noise.
    const float settle = std::exp (-(float) n / (bendSmoothingSeconds * (float) sampleRate));
    float next = bendTarget + (bendSemitones - bendTarget) * settle;
    if (std::abs (next - bendTarget) < 1.0e-4f)
        next = bendTarget;

    const float from = bendFactor;
    const float to = next == 0.0f ? 1.0f : std::exp2 (next / 12.0f);
    const float step = (to - from) / (float) n;
    for (int i = 0; i < n; ++i)
        out[i] = from + step * (float) (i + 1);
    out[n - 1] = to;

    bendSemitones = next;
    bendFactor = to;
    return true;
}

void PadSynthVoice::beginExpression (const NoteExpression& e) noexcept
{
    expressionActive = true;
    expressionOnMaster = e.onMasterChannel;
    memberRange = e.memberRange;
    memberSemitones = e.onMasterChannel ? 0.0f : MpeLayout::bendSemitones (e.memberWheel, e.memberRange);
    masterSemitones = e.masterSemitones;
    pressureValue = e.pressure;
    slideValue = e.slide;
    pressureDepth = e.pressureDepth;
    slideDepth = e.slideDepth;

    // A new note starts where its channel already is (MPE sends a note's first bend, pressure and
    // slide before its note-on); a legato hand-over moves there smoothly.
    bendTarget = memberSemitones + masterSemitones;
    if (! startedLegato)
    {
        bendSemitones = bendTarget;
        bendFactor = bendTarget == 0.0f ? 1.0f : std::exp2 (bendTarget / 12.0f);
        pressureLevel = pressureTarget();
        slideOctaves = slideTarget();
        slideFactor = std::exp2 (slideOctaves);
    }
}

void PadSynthVoice::setMasterBend (float semitones) noexcept
{
    masterSemitones = semitones;
    if (expressionActive)
        bendTarget = memberSemitones + masterSemitones;
}

void PadSynthVoice::setExpressionDepths (float newPressureDepth, float newSlideDepth) noexcept
{
    pressureDepth = newPressureDepth;
    slideDepth = newSlideDepth;
}

void PadSynthVoice::controllerMoved (int controllerNumber, int value)
{
    if (controllerNumber == 74)
        slideValue = juce::jlimit (0, 127, value);
}

void PadSynthVoice::channelPressureChanged (int value)
{
    pressureValue = juce::jlimit (0, 127, value);
}

float PadSynthVoice::pressureTarget() const noexcept
{
    // Depth 0 leaves the level alone; full depth is silence without pressure, full level at full.
    const float d = juce::jlimit (0.0f, 1.0f, pressureDepth);
    return expressionActive ? 1.0f - d + d * (float) pressureValue / 127.0f : 1.0f;
}

float PadSynthVoice::slideTarget() const noexcept
{
    // Up to four octaves either way of the centre value 64 at full depth.
    const float d = juce::jlimit (0.0f, 1.0f, slideDepth);
    return expressionActive ? 4.0f * d * (float) (slideValue - 64) / 64.0f : 0.0f;
}

void PadSynthVoice::applyPressure (float* left, float* right, int n) noexcept
{
    const float target = pressureTarget();
    const float settle = std::exp (-(float) n / (0.006f * (float) sampleRate));
    float next = target + (pressureLevel - target) * settle;
    if (std::abs (next - target) < 1.0e-5f)
        next = target;

    const float step = (next - pressureLevel) / (float) n;
    for (int i = 0; i < n; ++i)
    {
        const float g = pressureLevel + step * (float) (i + 1);
        left[i] *= g;
        right[i] *= g;
    }
    pressureLevel = next;
}

void PadSynthVoice::silence() noexcept
{
    legatoPending = false;
    envelope.reset();
    clearCurrentNote();
}

float PadSynthVoice::unisonPosition (int u, int unisonVoices) noexcept
{
    if (unisonVoices < 2)
        return 0.0f;

    const int n = unisonCount (unisonVoices);
    const float centre = (float) (n - 1) * 0.5f;
    const float halfWidth = juce::jmax (1.0f, centre);
    return ((float) u - centre) / halfWidth;
}

float PadSynthVoice::unisonNorm (int unisonVoices) noexcept
{
    return 1.0f / std::sqrt ((float) unisonCount (unisonVoices));
}

int PadSynthVoice::filterTargets (float env, float morph, float frequency, float (&cutoff)[4], float (&resonance)[4]) noexcept
{
    const auto& c = config;
    const float keyBase = juce::jmax (frequency / juce::jmax (c.a4Hz, 55.0f), 0.25f);
    const float track = juce::jlimit (0.0f, 1.0f, c.filterKeytrack);
    if (keyBase != keyFactorBase || track != keyFactorTrack)   // the same inputs give the same power
    {
        keyFactorBase = keyBase;
        keyFactorTrack = track;
        keyFactor = std::pow (keyBase, track);
    }
    const float envDepth = juce::jlimit (0.0f, 6.0f, (0.85f + 2.6f * velocity * c.velocityFilterAmount) * c.filterEnvAmount);

    if (expressionActive || slideOctaves != 0.0f)
    {
        // Slide moves towards its target over a few milliseconds, one filter step at a time.
        const float target = slideTarget();
        const float next = target + (slideOctaves - target) * std::exp (-8.0f * (float) filterUpdateSteps / (0.005f * (float) sampleRate));
        slideOctaves = std::abs (next - target) < 1.0e-4f ? target : next;
        slideFactor = std::exp2 (slideOctaves);
    }

    const float fc = juce::jlimit (120.0f, 18000.0f,
                                   keyFactor * c.cutoff * slideFactor * (1.0f + envDepth * env)
                                       * (0.58f + 0.9f * c.leftPalmX + 0.16f * c.leftPinch));
    const float q = juce::jlimit (0.1f, 1.18f, c.resonance + 0.12f * c.filterDrive + 0.08f * c.leftOpen);

    // The tangent form needs the cutoff below Nyquist; at low host rates the raised right-hand
    // cutoffs (and 18 kHz itself) would pass it.
    const float limit = 0.45f * (float) sampleRate;
    cutoff[filterL] = juce::jmin (fc, limit);
    cutoff[filterR] = juce::jmin (fc * (1.0f + 0.05f * c.spread), limit);
    resonance[filterL] = resonance[filterR] = q;

    if (morph <= 0.002f)
        return 2;

    const float fc2 = juce::jlimit (160.0f, 18000.0f, fc * (1.0f + 3.2f * morph + 0.25f * c.filterDrive));
    const float q2 = juce::jlimit (0.14f, 1.2f, q + 0.16f * morph + 0.1f * c.filterDrive);
    cutoff[morphFilterL] = juce::jmin (fc2, limit);
    cutoff[morphFilterR] = juce::jmin (fc2 * (1.0f + 0.04f * c.spread), limit);
    resonance[morphFilterL] = resonance[morphFilterR] = q2;
    return 4;
}

void PadSynthVoice::updateFilters (float env, float morph, float frequency) noexcept
{
    float cutoff[4], resonance[4];
    const int count = filterTargets (env, morph, frequency, cutoff, resonance);
    for (int f = 0; f < count; ++f)
        filters[(size_t) f].setCutoffAndResonance (cutoff[f], resonance[f]);
}

void PadSynthVoice::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    if (getCurrentlyPlayingNote() < 0)
        return;

    float* left = output.getNumChannels() > 0 ? output.getWritePointer (0) : nullptr;
    float* right = output.getNumChannels() > 1 ? output.getWritePointer (1) : nullptr;

    // In pieces that fit the source buffers; they are multiples of 8 long, so the filters still
    // update on every 8th sample of the call.
    const int piece = getSourceCapacity();
    for (int done = 0; done < numSamples; done += piece)
    {
        const int n = juce::jmin (piece, numSamples - done);
        renderSource (n);
        filterSource (left != nullptr ? left + startSample + done : nullptr,
                      right != nullptr ? right + startSample + done : nullptr, n);
    }

    finishBlock();
}

void PadSynthVoice::finishBlock() noexcept
{
    if (envelope.isIdle() && ! legatoPending)
        clearCurrentNote();
}

void PadSynthVoice::noiseDraws (float* out, int count) noexcept
{
    // bipolar() count times, with the generator's step (juce::Random::nextFloat's) written out.
    // Its seed is a linear congruence modulo 2^48, so four steps at once are one congruence too:
    // four interleaved sequences give the same draws without each waiting on the one before.
    constexpr juce::uint64 mask = 0xffffffffffffULL, a = 0x5deece66dULL, c = 11;
    constexpr juce::uint64 a2 = (a * a) & mask, c2 = (a * c + c) & mask;
    constexpr juce::uint64 a4 = (a2 * a2) & mask, c4 = (a2 * c2 + c2) & mask;
    auto draw = [] (juce::uint64 seed)
    {
        float u = (float) (juce::uint32) (int) (seed >> 16) / 4294967296.0f;
        u = u == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : u;
        return 2.0f * juce::jmin (u, 0.9999999f) - 1.0f;
    };

    auto seed = (juce::uint64) random.getSeed() & mask;
    int i = 0;
    if (count >= 4)
    {
        juce::uint64 s0 = (seed * a + c) & mask;
        juce::uint64 s1 = (s0 * a + c) & mask, s2 = (s1 * a + c) & mask, s3 = (s2 * a + c) & mask;
        for (;; i += 4)
        {
            out[i] = draw (s0);
            out[i + 1] = draw (s1);
            out[i + 2] = draw (s2);
            out[i + 3] = draw (s3);
            seed = s3;
            if (i + 8 > count)
                break;
            s0 = (s0 * a4 + c4) & mask;
            s1 = (s1 * a4 + c4) & mask;
            s2 = (s2 * a4 + c4) & mask;
            s3 = (s3 * a4 + c4) & mask;
        }
        i += 4;
    }
    for (; i < count; ++i)
    {
        seed = (seed * a + c) & mask;
        out[i] = draw (seed);
    }
    random.setSeed ((juce::int64) seed);
}

void PadSynthVoice::renderSource (int numSamples) noexcept
{
    jassert (numSamples <= getSourceCapacity());
    numSamples = juce::jmin (numSamples, getSourceCapacity());
    if (numSamples <= 0)
        return;

    using namespace voicekernels;
    const auto& c = config;

    const float pw = juce::jlimit (0.08f, 0.92f, 0.5f + 0.64f * (c.pwmAmount - 0.5f) + 0.14f * c.leftLift);
    const float partialLevel = 1.0f + 0.28f * c.shimmer + 0.08f * c.leftLift;
    const float airAmount = (0.05f + 0.08f * c.leftOpen) * c.noiseMix;
    const float morph = juce::jlimit (0.0f, 1.0f, c.filterMorph);
    const float driftDepth = 0.45f * c.movement + 2.4f * c.driftAmount + 0.9f * c.vintageAmount;
    const float core = juce::jlimit (0.0f, 1.0f, c.padCoreMix);

    const int numCopies = unisonCount (c.unisonVoices);
    const float norm = 1.0f / std::sqrt ((float) numCopies);
    const float centre = (float) (numCopies - 1) / 2.0f;
    const float halfWidth = juce::jmax (1.0f, centre);

    OscillatorSettings osc;
    osc.numCopies = numCopies;
    osc.driftStep = 0.00003f + 0.00014f * c.driftAmount + 0.00005f * c.vintageAmount;
    osc.driftDepth = driftDepth;
    osc.sampleRate = sampleRate;
    osc.fmRatio = juce::jlimit (0.25f, 8.0f, c.fmRatio);
    osc.subDivisor = c.subOctave >= 2 ? 4.0f : 2.0f;
    osc.fmIndex = juce::jlimit (0.0f, 2.6f, 2.2f * c.fmAmount);
    osc.pulseEdgeA = pulseEdge (pw);
    osc.pulseEdgeB = pulseEdge (0.84f * pw);
    osc.pulseEdgeSub = pulseEdge (0.5f);
    osc.aLevel = juce::jlimit (0.0f, 1.0f, c.oscALevel);
    osc.bLevel = juce::jlimit (0.0f, 1.0f, c.oscBLevel);
    osc.subLevel = juce::jlimit (0.0f, 1.0f, c.subLevel);
    osc.fatLevel = juce::jlimit (0.0f, 1.0f, c.fatAmount);
    osc.ringLevel = juce::jlimit (0.0f, 1.0f, c.ringModAmount);
    osc.aShape = c.oscAShape;
    osc.bShape = c.oscBShape;
    osc.subShape = c.subShape;
    osc.sync = c.oscSync;

    const bool oscillatorsSound = osc.aLevel != 0.0f || osc.bLevel != 0.0f || osc.subLevel != 0.0f || osc.fatLevel != 0.0f;
    const float detuneSpread = 0.3f + 0.8f * c.vintageAmount;
    const float panWidth = 0.16f + 0.84f * c.spread;
    float gainL[maxUnison], gainR[maxUnison];
    for (int u = 0; u < numCopies; ++u)
    {
        const float position = c.unisonVoices >= 2 ? ((float) u - centre) / halfWidth : 0.0f;
        osc.centsBase[u] = c.unisonDetune * position + detuneSpread * detuneOffset[u];
        osc.detuneOffset[u] = detuneOffset[u];

        const float pan = position * panWidth + 0.12f * panOffset[u];
        gainL[u] = 0.5f - 0.34f * pan;
        gainR[u] = 0.5f + 0.34f * pan;
    }

    alignas (64) float gains[partialLanes];
    for (int k = 0; k < partialLanes; ++k)
        gains[k] = partialGain[k] * partialLevel;

    const DriveSettings driveSettings { (0.01f + 0.03f * velocity) * c.characterAmount, velocity, 0.94f + 0.08f * c.spread,
                                        1.0f + 3.8f * c.filterDrive + 0.5f * c.vintageAmount,
                                        1.0f + (1.2f + 1.8f * velocity) * c.characterAmount };
    const float wobbleDepth = c.driftAmount + 0.4f * c.vintageAmount;
    const float wobbleStep = 0.00006f + 0.00011f * c.movement;
    alignas (32) float wobbleSteps[partialLanes] {};
    for (int k = 0; k < numPartials; ++k)
        wobbleSteps[k] = wobbleStep + 0.00001f * (float) k;

    // A call is rendered in runs of up to 64 samples: first what the whole voice needs per
    // sample, then the copies' oscillators and partials, then the drive.
    alignas (64) float noiseIn[runLength + 16] {}, airIn[runLength], envAt[runLength], frequencyAt[runLength + 16] {};   // see runOscillators
    alignas (64) float L[runLength], R[runLength];
    alignas (64) OscillatorRun oscRun;
    const CopyPhases phases { driftPhase, phaseA, phaseB, phaseFm, phaseSub, startDelay };

    for (int runStart = 0; runStart < numSamples; runStart += runLength)
    {
        const int n = juce::jmin (runLength, numSamples - runStart);

        // The noise draws first, then noise filter, glide and envelope on local copies, so that
        // their chains stay in registers.
        noiseDraws (noiseIn, n);

        const bool gliding = glideSamplesRemaining > 0.0f && glideSamplesTotal > 0.0f;
        float lowpass = noiseLowpass;
        LinearEnvelope env = envelope;
        for (int i = 0; i < n; ++i)
        {
            const float r = noiseIn[i];
            lowpass = 0.992f * lowpass + 0.008f * r;
            envAt[i] = env.nextSample();
            airIn[i] = airAmount * (r - lowpass);
        }
        noiseLowpass = lowpass;
        envelope = env;
        // Where the glide reaches its target within the run, its steps bend.
        int glideEnd = 0;
        if (gliding)
            glideEnd = glideFrequencies (frequencyAt, n);
        else
            std::fill (frequencyAt, frequencyAt + n, glideTargetFrequency);
        const int stretch = gliding ? glideStretch() : runLength;
        currentFrequency = frequencyAt[n - 1];

        alignas (64) float bend[runLength];
        const bool bent = bendFactors (bend, n);
        if (bent)
            for (int i = 0; i < n; ++i)
                frequencyAt[i] *= bend[i];

        osc.steadyFrequency = ! gliding && ! bent;
        runOscillators (osc, phases, frequencyAt, noiseIn, n, oscRun);

        // The oscillator layers of all copies, then each copy's partials, panned.
        if (! oscillatorsSound)
        {
            std::fill (L, L + n, 0.0f);
            std::fill (R, R + n, 0.0f);
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                L[i] = oscRun.oscL[i] * norm;
                R[i] = oscRun.oscR[i] * norm;
            }
        }

        // Each copy's partials, panned; a silent core still moves their phases on.
        alignas (64) float faded[partialLanes];
        for (int u = 0; u < numCopies; ++u)
        {
            const int first = juce::jmin (oscRun.firstActive[u], n);
            PartialRunSettings partials { wobbleSteps, wobbleDepth, juce::jmax (0, glideEnd - first), stretch };
            partials.stepCubic = oscRun.hasStepCubic[u] ? oscRun.stepCubic[u] : nullptr;
            if (core > 0.0f && first < n)
                partials.gains = fadedGains (gains, oscRun.inc[u][first], faded);
            if (partials.gains != nullptr)
            {
                partials.gainLeft = core * gainL[u] * norm;
                partials.gainRight = core * gainR[u] * norm;
            }
            renderPartials (partialPhase[u], partialWobblePhase[u], oscRun.inc[u] + first,
                            osc.fmIndex != 0.0f ? oscRun.fm[u] + first : nullptr, n - first, partials, L + first, R + first);
        }

        driveRun (driveSettings, L, R, noiseIn, airIn, envAt, n, sourceL.data() + runStart, sourceR.data() + runStart);
        if (expressionActive || pressureLevel != 1.0f)
            applyPressure (sourceL.data() + runStart, sourceR.data() + runStart, n);
        for (int i = 0; i < n; i += 8)
        {
            sourceEnv[(size_t) (runStart + i) / 8] = envAt[i];
            sourceFrequency[(size_t) (runStart + i) / 8] = frequencyAt[i];
        }
    }
    sourceMorph = morph;
}

void PadSynthVoice::filterSource (float* left, float* right, int numSamples) noexcept
{
    // The filters take new coefficients every 8th sample and run on local copies over the 8
    // between, so their states stay in registers.
    const float morph = sourceMorph;
    for (int i = 0; i < numSamples; i += 8)
    {
        const int m = juce::jmin (8, numSamples - i);
        if ((i / 8) % filterUpdateSteps == 0)
            updateFilters (sourceEnv[(size_t) i / 8], morph, sourceFrequency[(size_t) i / 8]);
        TptFilter fL = filters[filterL], fR = filters[filterR];
        float oL[8], oR[8];

        if (morph > 0.002f)
        {
            TptFilter mL = filters[morphFilterL], mR = filters[morphFilterR];
            for (int j = 0; j < m; ++j)
            {
                const float yL = sourceL[(size_t) (i + j)], yR = sourceR[(size_t) (i + j)];
                const float lowL = fL.processSample (yL), lowR = fR.processSample (yR);
                const float bandL = mL.processSample (yL), bandR = mR.processSample (yR);
                oL[j] = lowL + morph * (0.72f * lowL + 1.08f * bandL - lowL);
                oR[j] = lowR + morph * (0.72f * lowR + 1.08f * bandR - lowR);
            }
            filters[morphFilterL] = mL;
            filters[morphFilterR] = mR;
        }
        else
        {
            for (int j = 0; j < m; ++j)
            {
                oL[j] = fL.processSample (sourceL[(size_t) (i + j)]);
                oR[j] = fR.processSample (sourceR[(size_t) (i + j)]);
            }
        }

        filters[filterL] = fL;
        filters[filterR] = fR;

        for (int j = 0; j < m; ++j)
        {
            if (left != nullptr)
                left[i + j] += oL[j];
            if (right != nullptr)
                right[i + j] += oR[j];
        }
    }
}

void PadSynthVoice::filterTogether (PadSynthVoice* const* voices, int count, float* left, float* right, int numSamples) noexcept
{
    if (count == 1)
    {
        voices[0]->filterSource (left, right, numSamples);
        return;
    }

    // Groups of up to eight voices, one after another: each output sample still gets the voices
    // added in voice order.
    for (int first = 0; first < count; first += 8)
        filterGroup (voices + first, juce::jmin (8, count - first), left, right, numSamples);
}

const float* PadSynthVoice::fadedGains (const float* gains, double step, float* faded) noexcept
{
    // The partials' frequencies in cycles per sample; the top one decides whether any fades.
    const double cycles = step / (double) twoPi;
    if (cycles * (double) partialRatio[numPartials - 1] < 0.45)
        return gains;

    bool any = false;
    for (int k = 0; k < partialLanes; ++k)
    {
        faded[k] = k < numPartials ? gains[k] * voicekernels::nyquistFade (cycles * (double) partialRatio[k]) : 0.0f;
        any = any || faded[k] != 0.0f;
    }
    return any ? faded : nullptr;
}

/** How many samples the partials may follow one straight-line step for while the pitch glides.
    Within L samples a top partial (16 × the pitch) strays from that line by up to 16·b·L³/62
    radians, where its steps bend by b per sample²: the linear curve's steps do not bend, the
    x² curve's by 2·s/T², the cosine's by up to s·π²/(2·T²), for a glide of T samples across s
    radians per sample (counted with room for bend, drift and detune). The longest of 64, 32 and
    16 that keeps within 1e-3 radians; 16 whatever the glide, as the shortest. */
int PadSynthVoice::glideStretch() const noexcept
{
    const double span = 1.5 * juce::MathConstants<double>::twoPi
                        * std::abs ((double) glideTargetFrequency - (double) glideStartFrequency) / sampleRate;
    const double t = juce::jmax ((double) glideSamplesTotal, 1.0);
    const int curve = config.glideCurve;
    const double bend = curve == 1 ? 2.0 * span / (t * t)
                      : curve == 2 ? span * juce::MathConstants<double>::pi * juce::MathConstants<double>::pi / (2.0 * t * t)
                      : curve == 0 ? 0.0
                                   : 1e9;   // a curve not known here: the shortest stretch
    for (int length : { 64, 32 })
        if (16.0 * bend * length * length * length / 62.0 <= 1e-3)
            return length;
    return 16;
}

/** The glide's frequency at each of n samples, four at a time: sample i is i samples further
    on, so nothing carries from one sample to the next. The cosine curve's cos(π·x) comes from a
    double-precision series, four at a time, rather than a library call per sample. Returns how
    many of the n samples still glide. */
int PadSynthVoice::glideFrequencies (float* to, int n) noexcept
{
    using namespace velmora::lanes;
    const float total = juce::jmax (glideSamplesTotal, 1.0f), left = glideSamplesRemaining;
    const float from = glideStartFrequency, target = glideTargetFrequency, span = target - from;
    const int curve = config.glideCurve;
    for (int i = 0; i < n; i += 4)
    {
        const F4 remaining = left - (F4 { 0.0f, 1.0f, 2.0f, 3.0f } + (float) i);   // exact: whole steps
        F4 x = 1.0f - remaining / total;
        x = select (x < 0.0f, F4 {}, select (x > 1.0f, splat<F4> (1.0f), x));
        if (curve == 1)
            x = x * x;
        else if (curve == 2)
        {
            // cos in double, rounded once: the library's float cosine is as close, and a pitch
            // one float rounding apart for a whole glide moves high partials' phases measurably.
            const D4 cosine = sinDouble (1.5707963267948966 - __builtin_convertvector (pi * x, D4));
            x = 0.5f - 0.5f * __builtin_convertvector (cosine, F4);
        }
        const F4 f = select (remaining > 0.0f, from + span * x, splat<F4> (target));
        float lanes[4];
        store (lanes, f);
        for (int j = 0; j < 4 && i + j < n; ++j)
            to[i + j] = lanes[j];
    }
    // The formulas count down by one while any is left: ceil(left) steps at most.
    const int gliding = (int) std::min ((float) n, std::ceil (left));
    glideSamplesRemaining = left - (float) gliding;
    return gliding;
}

void PadSynthVoice::FilterStretch::plan (PadSynthVoice* const* voices, int count, int start, int end) noexcept
{
    jassert (count <= 8 && end - start <= 8 * maxSteps);
    rate = voices[0]->filters[0].getSampleRate();
    numChanged = 0;

    float lastCutoff[8][4], lastResonance[8][4];
    for (int v = 0; v < count; ++v)
        for (int f = 0; f < 4; ++f)
        {
            lastCutoff[v][f] = voices[v]->filters[(size_t) f].getCutoff();
            lastResonance[v][f] = voices[v]->filters[(size_t) f].getResonance();
        }

    int step = 0;
    for (int i = start; i < end; i += 8, ++step)
    {
        changedAtStep[step] = numChanged;
        for (int v = 0; v < count; ++v)
        {
            auto& voice = *voices[v];
            if ((i / 8) % voice.filterUpdateSteps != 0)
                continue;   // a high rate: the filters keep this stretch's coefficients
            float cutoff[4], resonance[4];
            const int numFilters = voice.filterTargets (voice.sourceEnv[(size_t) i / 8], voice.sourceMorph,
                                                        voice.sourceFrequency[(size_t) i / 8], cutoff, resonance);
            for (int f = 0; f < numFilters; ++f)
            {
                if (cutoff[f] == lastCutoff[v][f] && resonance[f] == lastResonance[v][f])
                    continue;   // the filter keeps its coefficients
                lastCutoff[v][f] = cutoffs[numChanged] = cutoff[f];
                lastResonance[v][f] = resonances[numChanged] = resonance[f];
                changedLanes[numChanged] = v * 4 + f;
                changedFilters[numChanged++] = &voice.filters[(size_t) f];
            }
        }
    }
    changedAtStep[step] = numChanged;
    voicekernels::tptCoefficients (cutoffs, resonances, rate, numChanged, g, h, r2);
}

void PadSynthVoice::FilterStretch::apply (int step) noexcept
{
    for (int k = changedAtStep[step]; k < changedAtStep[step + 1]; ++k)
    {
        if (changedFilters[k]->getSampleRate() == rate)
            changedFilters[k]->setComputed (cutoffs[k], resonances[k], g[k], h[k], r2[k]);
        else   // not prepared with the others: on its own
            changedFilters[k]->setCutoffAndResonance (cutoffs[k], resonances[k]);
    }
}

void PadSynthVoice::filterGroup (PadSynthVoice* const* voices, int count, float* left, float* right, int numSamples) noexcept
{
    // Each filter's state update is a chain of about 24 cycles per sample that nothing else in
    // its voice can overlap. Here the voices are vector lanes (voicekernels::filterLanesRun):
    // every lane takes exactly the operations of TptFilter::processSample, in its order, so each
    // filter computes what it would alone, while eight voices' chains run as one.
    using voicekernels::FilterLanes;
    FilterLanes lanes;
    for (int v = 0; v < count; ++v)
    {
        for (int f = 0; f < 4; ++f)
        {
            lanes.s1[f][v] = voices[v]->filters[(size_t) f].getS1();
            lanes.s2[f][v] = voices[v]->filters[(size_t) f].getS2();
        }
        lanes.morph[v] = voices[v]->sourceMorph;
        lanes.anyMorph = lanes.anyMorph || voices[v]->sourceMorph > 0.002f;
    }
    auto takeCoefficients = [&lanes, voices] (int v, int f)
    {
        const auto& filter = voices[v]->filters[(size_t) f];
        lanes.g[f][v] = filter.getG();
        lanes.h[f][v] = filter.getH();
        lanes.r2[f][v] = filter.getR2();
    };
    for (int v = 0; v < count; ++v)
        for (int f = 0; f < 4; ++f)
            takeCoefficients (v, f);

    alignas (32) float inL[8][FilterLanes::lanes] {}, inR[8][FilterLanes::lanes] {};
    alignas (32) float outL[8][FilterLanes::lanes], outR[8][FilterLanes::lanes];

    // The filters take new settings every 8th sample. Those of a stretch of steps are worked out
    // first, and the coefficients of every setting that moved come in one batch: a tangent's
    // long chain of multiplications then overlaps with the others.
    FilterStretch stretch;
    for (int start = 0; start < numSamples; start += 8 * FilterStretch::maxSteps)
    {
        const int end = juce::jmin (numSamples, start + 8 * FilterStretch::maxSteps);
        stretch.plan (voices, count, start, end);

        int step = 0;
        for (int i = start; i < end; i += 8, ++step)
        {
            const int m = juce::jmin (8, numSamples - i);
            stretch.apply (step);
            for (int k = stretch.changedAtStep[step]; k < stretch.changedAtStep[step + 1]; ++k)   // only what moved
                takeCoefficients (stretch.changedLanes[k] / 4, stretch.changedLanes[k] % 4);

            for (int v = 0; v < count; ++v)
            {
                auto& voice = *voices[v];
                for (int j = 0; j < m; ++j)
                {
                    inL[j][v] = voice.sourceL[(size_t) (i + j)];
                    inR[j][v] = voice.sourceR[(size_t) (i + j)];
                }
            }

            voicekernels::filterLanesRun (lanes, inL, inR, m, outL, outR);

            for (int j = 0; j < m; ++j)
            {
                float sumL = left != nullptr ? left[i + j] : 0.0f;
                float sumR = right != nullptr ? right[i + j] : 0.0f;
                for (int v = 0; v < count; ++v)
                {
                    sumL += outL[j][v];
                    sumR += outR[j][v];
                }
                if (left != nullptr)
                    left[i + j] = sumL;
                if (right != nullptr)
                    right[i + j] = sumR;
            }
        }
    }

    for (int v = 0; v < count; ++v)
        for (int f = 0; f < 4; ++f)
            voices[v]->filters[(size_t) f].setState (lanes.s1[f][v], lanes.s2[f][v]);
}

} // namespace velmora
