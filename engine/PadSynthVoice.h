#pragma once

#include "LinearEnvelope.h"
#include "MpeLayout.h"
#include "TuningTable.h"
#include "TptFilter.h"
#include "VoiceKernels.h"
#include "VoiceRenderConfig.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace velmora
{

/** The one sound every pad voice plays: any note, any channel. */
class PadSynthSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override    { return true; }
    bool appliesToChannel (int) override { return true; }
};

/** A pad voice: up to five detuned copies of a twelve-partial additive core with two waveform
    oscillators (FM, sync, ring), a sub and a fat square, through a linear envelope, tanh drive
    and a low-pass / band-pass morphing filter pair per channel. */
class PadSynthVoice : public juce::SynthesiserVoice
{
public:
    static constexpr int maxUnison = 5;
    static constexpr int numPartials = 12;
    static constexpr int partialLanes = 16;   // the partial tables padded to whole vector registers
    static constexpr float bendRangeSemitones = 2.0f;
    static constexpr float bendSmoothingSeconds = 0.004f;   // how fast the pitch follows the wheel

    /** Semitones of bend for a 14-bit pitch-wheel value: 8192 is none, 0 and 16383 the full range. */
    static float bendSemitonesFor (int pitchWheelValue) noexcept;

    PadSynthVoice();

    bool canPlaySound (juce::SynthesiserSound*) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int currentPitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newPitchWheelValue) override;
    void controllerMoved (int controllerNumber, int value) override;
    void channelPressureChanged (int value) override;

    /** An MPE note's own expression, given by the synthesiser right after the note starts: its
        member channel's bend (over that zone's member range) plus the master channel's, and its
        pressure and slide (CC 74) with their depths. A note never given one plays as before. */
    struct NoteExpression
    {
        float memberRange = 48.0f, masterSemitones = 0.0f;
        int memberWheel = 8192, pressure = 0, slide = 64;
        float pressureDepth = 0.5f, slideDepth = 0.5f;
        bool onMasterChannel = false;   // a master channel's note bends with the master alone
    };
    void beginExpression (const NoteExpression& expression) noexcept;
    void setMasterBend (float semitones) noexcept;
    void setExpressionDepths (float pressureDepth, float slideDepth) noexcept;
    bool hasExpression() const noexcept        { return expressionActive; }
    float getPressureLevel() const noexcept    { return pressureLevel; }
    float getSlideOctaves() const noexcept     { return slideOctaves; }
    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    void setRenderConfig (const VoiceRenderConfig& newConfig) noexcept;
    /** The tuning new notes take their pitch from (the owner's table, read on the audio thread;
        null or inactive: twelve-tone equal temperament from concert A). */
    void setTuning (const TuningTable* table) noexcept { tuning = table; }
    void prepare (double newSampleRate, int maximumBlockSize);

    /** renderNextBlock in two steps, so that a synthesiser can run several voices' filters side
        by side: renderSource renders everything before the filters into the voice's own buffers
        (at most getSourceCapacity() samples), filterTogether runs the filters of the voices given
        over what they rendered and adds them to the output (either pointer may be null), and
        finishBlock frees a voice whose note has ended. */
    void renderSource (int numSamples) noexcept;
    static void filterTogether (PadSynthVoice* const* voices, int count, float* left, float* right, int numSamples) noexcept;
    void finishBlock() noexcept;
    int getSourceCapacity() const noexcept   { return (int) sourceL.size(); }

    /** Replaces the random source (tests seed it to make a voice reproducible). */
    void setRandomSeed (juce::int64 seed) noexcept { random.setSeed (seed); }

    // Read-only views for tests and the display.
    const VoiceRenderConfig& getConfig() const noexcept   { return config; }
    const LinearEnvelope& getEnvelope() const noexcept     { return envelope; }
    float getCurrentFrequency() const noexcept             { return currentFrequency; }
    float getVelocity() const noexcept                     { return velocity; }
    float getStartDelay (int copy) const noexcept          { return startDelay[copy]; }
    double getPhaseA (int copy) const noexcept             { return phaseA[copy]; }
    double getPartialPhase (int copy, int k) const noexcept   { return partialPhase[copy][k]; }
    double getWobblePhase (int copy, int k) const noexcept    { return partialWobblePhase[copy][k]; }
    float getPartialGain (int k) const noexcept            { return partialGain[k]; }
    bool isLegatoPending() const noexcept                  { return legatoPending; }
    float getBendSemitones() const noexcept                { return bendSemitones; }

    /** Ends the note at once, whatever the mode (a mono voice would otherwise hold it for legato). */
    void silence() noexcept;
    const TptFilter& getFilter (int index) const noexcept  { return filters[(size_t) index]; }

    /** Pan position −1 … +1 of copy u when n copies play, and the stack's gain 1/√n. */
    static float unisonPosition (int u, int unisonVoices) noexcept;
    static float unisonNorm (int unisonVoices) noexcept;
    static int unisonCount (int unisonVoices) noexcept { return unisonVoices < 2 ? 1 : juce::jmin (unisonVoices, maxUnison); }

protected:
    // Protected so that the tests' reference voice can render the same state with the plain
    // per-sample formulas (tests/reference); nothing else derives from this class.
    void initialiseVoiceState() noexcept;
    void updateFilters (float env, float morph, float frequency) noexcept;
    /** The settings updateFilters gives the filters, slot by slot: the low-pass pair, and the
        band-pass pair where the morph is on. Returns how many filters take them (2 or 4). */
    int filterTargets (float env, float morph, float frequency, float (&cutoff)[4], float (&resonance)[4]) noexcept;
    float uniform() noexcept  { return juce::jmin (random.nextFloat(), 0.9999999f); }
    float bipolar() noexcept  { return 2.0f * uniform() - 1.0f; }
    void noiseDraws (float* out, int count) noexcept;   // count bipolar() values

    VoiceRenderConfig config;
    const TuningTable* tuning = nullptr;
    LinearEnvelope envelope;

    // Low-pass pair, then the band-pass pair the morph blends in.
    enum FilterSlot { filterL, filterR, morphFilterL, morphFilterR };
    std::array<TptFilter, 4> filters;

    juce::Random random;
    double sampleRate = 44100.0;

    float currentFrequency = 440.0f;
    float glideStartFrequency = 440.0f, glideTargetFrequency = 440.0f;
    float glideSamplesRemaining = 0.0f, glideSamplesTotal = 0.0f;
    float velocity = 1.0f;
    float noiseLowpass = 0.0f;

    // Pitch bend: the wheel's target, where the pitch is now (both in semitones) and the factor
    // the oscillators' frequency was last multiplied by. The glide works on the unbent pitch.
    float bendTarget = 0.0f, bendSemitones = 0.0f, bendFactor = 1.0f;
    /** Moves the bend on by n samples and writes the factor for each into out; returns false
        (and writes nothing) while there is no bend, so an unbent voice is untouched. */
    bool bendFactors (float* out, int n) noexcept;
    int glideFrequencies (float* to, int n) noexcept;
    int glideStretch() const noexcept;
    bool legatoPending = false, startedLegato = false;

    // MPE expression (see NoteExpression). The level follows pressure and the cutoff follows
    // slide through short smoothing, so a controller's 7-bit steps make no zipper noise.
    bool expressionActive = false, expressionOnMaster = false;
    float memberRange = 48.0f, memberSemitones = 0.0f, masterSemitones = 0.0f;
    int pressureValue = 0, slideValue = 64;
    float pressureDepth = 0.5f, slideDepth = 0.5f;
    float pressureLevel = 1.0f, slideOctaves = 0.0f, slideFactor = 1.0f;
    float pressureTarget() const noexcept;
    float slideTarget() const noexcept;
    void applyPressure (float* left, float* right, int n) noexcept;

    // One slot per unison copy.
    static constexpr int copySlots = voicekernels::copyLanes;
    // The phases are kept in double precision: a float phase rounds every step, which moves a low
    // note's pitch and lets it wander over a long note.
    alignas (32) double phaseA[copySlots] {}, phaseB[copySlots] {}, phaseFm[copySlots] {}, phaseSub[copySlots] {};
    alignas (32) double driftPhase[copySlots] {};
    alignas (32) float panOffset[copySlots] {}, detuneOffset[copySlots] {}, startDelay[copySlots] {};
    // Lanes 12 … 15 have ratio and gain 0: they compute nothing audible. Each run adds its exact
    // sum to the partial phases.
    alignas (64) double partialPhase[maxUnison][partialLanes] {};
    alignas (64) double partialWobblePhase[maxUnison][partialLanes] {};
    alignas (64) float partialGain[partialLanes] {};
    alignas (64) static constexpr float partialRatio[partialLanes] { 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 8.0f,
                                                                     10.0f, 12.0f, 14.0f, 16.0f, 0.0f, 0.0f, 0.0f, 0.0f };

    float gainsTilt = -1.0f, gainsShimmer = -1.0f;   // what the partial gains were computed for

    /** A copy's partial gains for a run whose pitch steps by `step` radians per sample at the
        copy's first sample in it: gains itself where no partial reaches 0.45 cycles per sample,
        else the gains faded by nyquistFade in `faded`; null where every partial is silent. */
    static const float* fadedGains (const float* gains, double step, float* faded) noexcept;

    // What renderSource leaves for the filters: the drive output, and the envelope and frequency
    // at every 8th sample.
    std::vector<float> sourceL, sourceR, sourceEnv, sourceFrequency;
    float sourceMorph = 0.0f;
    void filterSource (float* left, float* right, int numSamples) noexcept;
    static void filterGroup (PadSynthVoice* const* voices, int count, float* left, float* right, int numSamples) noexcept;

    /** The filter settings of up to eight voices over up to 16 update steps (128 samples),
        worked out ahead of the filters, with the coefficients of every setting that moved
        computed in one batch; apply hands a step's new settings to their filters. */
    struct FilterStretch
    {
        static constexpr int maxSteps = 16, most = maxSteps * 8 * 4;

        void plan (PadSynthVoice* const* voices, int count, int start, int end) noexcept;
        void apply (int step) noexcept;

        double rate = 44100.0;
        int numChanged = 0;
        int changedAtStep[maxSteps + 1] {};
        float cutoffs[most], resonances[most], g[most], h[most], r2[most];
        TptFilter* changedFilters[most];
        int changedLanes[most];   // voice × 4 + filter, within the group
    };
    void sizeSources (int capacity);

    // 8-sample steps from one filter update to the next: every step at 44.1 and 48 kHz, and as
    // often per second above (the filter's sound is defined in time, not in samples).
    int filterUpdateSteps = 1;

    // The filter update's key factor, kept while frequency and key tracking stay the same.
    float keyFactorBase = -1.0f, keyFactorTrack = -1.0f, keyFactor = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadSynthVoice)
};

} // namespace velmora
