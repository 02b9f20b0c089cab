#pragma once

// The pad voice's inner loops, run over one run of up to 64 samples at a time. The voice
// (PadSynthVoice.cpp) prepares the per-call values and mixes the results; these functions do the
// per-sample work, with the unison copies or the partials side by side in vector lanes.
//
// Four files implement them, split by job and by how they may round:
// - VoiceOscillatorKernels.cpp: pitch and the four oscillators, their phases kept in double
//   precision between runs (float within a run, where that stays within 1e-5 of a cycle).
// - VoicePartialKernels.cpp: the pad core's partials. Their phases are summed exactly in double
//   precision once per run, and their sines come from rotations within it.
// - VoicePhaseKernels.cpp: the filters, which feed back: they repeat the plain formulas' float
//   operations in the same order (no fused multiply-adds), or they would drift apart.
// - VoiceWaveKernels.cpp: the drive. Nothing there feeds back, so fused multiply-adds and
//   a rational tanh only move the result by a few 1e-7.

#include "Waveshapes.h"

#include <algorithm>

namespace velmora::voicekernels
{

constexpr int runLength = 64;     // samples per run
constexpr int copyLanes = 8;      // slots for unison copies (five at most are used)
constexpr int partialLanes = 16;  // twelve partials padded to whole vector registers

/** Per-call oscillator values, the same for every copy, and the per-copy constants. */
struct OscillatorSettings
{
    int numCopies = 1;
    double sampleRate = 48000;
    float driftStep = 0, driftDepth = 0, fmRatio = 2, subDivisor = 2, fmIndex = 0;
    float aLevel = 0, bLevel = 0, subLevel = 0, fatLevel = 0, ringLevel = 0;
    // The phases where A's, B's and the sub's pulses fall: pulseEdge of their widths, worked
    // out once per call rather than per run (these defaults are widths 0.5, 0.42, 0.5 unrounded).
    float pulseEdgeA = pi, pulseEdgeB = 0.42f * twoPi, pulseEdgeSub = pi;
    int aShape = 0, bShape = 0, subShape = 0;
    bool sync = false;
    bool steadyFrequency = false;   // the frequency is the same at every sample of the run
    alignas (32) float centsBase[copyLanes] {};      // unison detune × position + spread × detune offset
    alignas (32) float detuneOffset[copyLanes] {};
};

/** The per-copy phases a voice keeps between runs, one slot per copy (radians, in double
    precision so that the pitch of a long note never wanders). */
struct CopyPhases
{
    double* drift;
    double* a;
    double* b;
    double* fm;
    double* sub;
    float* startDelay;
};

/** One run's oscillator results. Each copy's pitch steps and frequency modulation lie in a row
    of their own (0 where the copy still waits out its start delay), with room for whole vectors
    past the run; the layers' sound is summed over the copies. */
struct OscillatorRun
{
    static constexpr int rowLength = 2 * runLength + 16;   // a copy that starts late still writes whole vectors

    alignas (64) double inc[copyLanes][rowLength];
    alignas (64) float fm[copyLanes][rowLength];
    alignas (64) float oscL[rowLength];   // Σ over the copies of 0.62·a + 0.54·b + 0.52·s + 0.18·fat + 0.52·ring
    alignas (64) float oscR[rowLength];
    int firstActive[copyLanes];   // the samples each copy still spent waiting out its start delay

    // Where a copy played a whole run at a steady frequency, its steps follow a cubic in
    // t = (i − cubicCentre) / cubicSpacing: inc[i] = Σₚ stepCubic[p]·tᵖ to rounding, so their sums
    // have a closed form.
    static constexpr double cubicCentre = (runLength - 1) / 2.0, cubicSpacing = (runLength - 1) / 6.0;
    alignas (32) double stepCubic[copyLanes][4];
    bool hasStepCubic[copyLanes];
};

/** Drift, pitch step, the four oscillator phases and their shapes for every copy over a run.
    frequency and noise hold one value per sample, with room for runLength + 16 values (whole
    vectors are read past the run; what they read there is never used). */
void runOscillators (const OscillatorSettings&, CopyPhases, const float* frequency, const float* noise,
                     int numSamples, OscillatorRun&) noexcept;

/** A partial's level near half the sample rate: whole up to 0.45 cycles per sample, falling
    straight to nothing at 0.5 and nothing above, where it would only fold back as aliasing. */
inline float nyquistFade (double cyclesPerSample) noexcept
{
    return (float) std::clamp ((0.5 - cyclesPerSample) * 20.0, 0.0, 1.0);
}

/** One unison copy's pad core over a run. */
struct PartialRunSettings
{
    const float* wobbleSteps = nullptr;   // per partial: the wobble phase's step
    float wobbleDepth = 0;
    int glideSamples = 0;                 // how many of the run's first samples the pitch glides through
    int glideStretch = 16;                // samples the partials follow one straight-line step for, while it glides
    const float* gains = nullptr;   // the twelve partials' gains; null where the core is silent
    float gainLeft = 0, gainRight = 0;
    const double* stepCubic = nullptr;   // the run's steps as a cubic (see OscillatorRun), or null
};

/** Moves one copy's twelve partial phases and wobbles (kept in double precision) on by a run of
    numSamples pitch steps (inc holds zeros past them up to the next multiple of 4, as
    runOscillators leaves its rows), and, where gains are given, adds Σₖ sin(phaseₖ + (0.06 + 0.02·(k+1))·fm)·gain[k]
    times gainLeft and gainRight into left and right. fm holds one value per sample, with room for
    whole 8-sample blocks past the run (the oscillator rows have it), or is null where no frequency
    modulation plays. */
void renderPartials (double* phases, double* wobbles, const double* inc, const float* fm, int numSamples,
                     const PartialRunSettings&, float* left, float* right) noexcept;

/** Up to eight voices' filters side by side, one voice per lane: the four filters (low-pass
    left and right, then the band-pass morph pair) with their states, which each step updates with
    exactly the operations of TptFilter::processSample. */
struct FilterLanes
{
    static constexpr int lanes = 8;
    alignas (32) float s1[4][lanes] {}, s2[4][lanes] {};
    alignas (32) float g[4][lanes] {}, h[4][lanes] {}, r2[4][lanes] {};   // this stretch's coefficients
    alignas (32) float morph[lanes] {};
    bool anyMorph = false;   // some lane's morph above 0.002: only those lanes run the morph pair
};

/** Filters numSamples (at most 8) samples of every lane: in[sample][lane] in, out[sample][lane]
    out (the low-pass output, blended with the band-pass one where the lane's morph is on). */
void filterLanesRun (FilterLanes&, const float (*inL)[FilterLanes::lanes], const float (*inR)[FilterLanes::lanes],
                     int numSamples, float (*outL)[FilterLanes::lanes], float (*outR)[FilterLanes::lanes]) noexcept;

/** TptFilter's coefficients for count settings (cutoffs below half the sample rate), equal to
    the last bit to what the filter computes itself: the tangent in double lanes, and the C
    library's tan wherever the result lies too near a float rounding midpoint to be sure. */
void tptCoefficients (const float* cutoff, const float* resonance, double sampleRate, int count, float* g, float* h,
                      float* r2) noexcept;

/** tan x for 0 ≤ x ≤ 1.45 in double lanes, within a few 1e-15 relative (a test hook). */
void tangents (const double* x, double* out, int count) noexcept;

/** The voice's drive: tanh((x + grain + air) · amp · drive · character drive) for both sides. */
struct DriveSettings
{
    float grainAmount, velocity, airRight, drive, characterDrive;
};

void driveRun (const DriveSettings&, const float* left, const float* right, const float* noise, const float* air,
               const float* env, int numSamples, float* outLeft, float* outRight) noexcept;

} // namespace velmora::voicekernels
