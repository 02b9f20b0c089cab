// Each unison copy's pitch and its four oscillators (A, B, the FM modulator and the sub) over a
// run of up to 64 samples.
//
// Pitch and the phases kept between runs are worked out in double precision, so that a note
// holds its pitch however long it is held: a float phase carried on from step to step rounds
// every step, which moves a low note's pitch by up to a tenth of a cent and lets two renders
// drift apart. Within a run the phases of smooth shapes are float, as each run starts again from
// the double phase (within 1e-5 of a cycle of it); hard-edged shapes keep double phases. The pitch power
// moves slowly: it is worked out exactly four times a run and followed along a cubic between.
// The phases after each sample come from running sums of the steps. Only the shapes, which
// nothing accumulates, are worked out in float.
// The shapes' float operations follow the formulas' in order, without fused multiply-adds (see
// CMakeLists.txt): a hard edge fed a phase one rounding apart would switch a sample early.

#include "VoiceKernels.h"
#include "Dispatch.h"
#include "LaneMath.h"
#include "Waveshapes.h"

#include <algorithm>
#include <cmath>

namespace velmora::voicekernels
{

namespace
{
    using namespace velmora::lanes;

    constexpr double wrapTurn = (double) twoPi;   // what the phases wrap by

    /** x wrapped into [0, 2π) however many turns it holds. */
    double wrappedFar (double x) noexcept
    {
        x -= wrapTurn * std::floor (x / wrapTurn);
        return x >= wrapTurn ? x - wrapTurn : (x < 0.0 ? x + wrapTurn : x);
    }

    /** A phase after each sample, from where it started and the run's running sums of steps,
        less its whole turns. Where rounding leaves it a hair below 0 or at 2π, it lies on the
        shapes' wrap, which is an edge already (or none): no shape tells a hair below 0 from 0,
        and a hair past 2π from 2π. So it needs none of wrapLanes' corrections. */
    HALCYRA_LANES_INLINE void phasesAlong (const double* sums, int count, double start, double ratio, float* to) noexcept
    {
        for (int j = 0; j < count; j += 4)
        {
            const D4 x = start + ratio * loadD4 (sums + j);
            const D4 turns = ((x * (1.0 / wrapTurn) - 0.5) + wholeShifter) - wholeShifter;   // floor, but where rounding decides
            store (to + j, __builtin_convertvector (x - turns * wrapTurn, F4));
        }
    }

    /** phasesAlong in float, from the run's sums rounded to float once: each run still starts
        from the double phase, so nothing carries from one run to the next. The whole turns come
        off in two parts, the first exact in float. A phase may be 256 rad along, where a float
        rounds by 1.5e-5 rad (2.4e-6 cycle); farther runs (a high note times a high ratio) take
        the double path. Returns false, writing nothing, where the run reaches farther. */
    HALCYRA_LANES_INLINE bool phasesAlongFloat (const float* sums, double total, int count, double start, double ratio,
                                                float* to) noexcept
    {
        if (! (start + ratio * total < 256.0))
            return false;
        constexpr float turnHigh = 6.28125f, turnLow = twoPi - turnHigh;   // turnHigh · turns is exact below 2^16 turns
        const float first = (float) start, r = (float) ratio;
        for (int j = 0; j < count; j += 8)
        {
            const F8 x = first + r * load<F8> (sums + j);
            const F8 turns = ((x * (1.0f / twoPi) - 0.5f) + wholeShifterF) - wholeShifterF;   // floor, where rounding decides
            store (to + j, (x - turns * turnHigh) - turns * turnLow);
        }
        return true;
    }

    /** Shapes without a hard edge: a phase a float rounding apart moves them by as little. A
        saw, square or pulse fed one switches a whole sample early now and then, which the
        difference from the formulas would hear (a low note's sub steps by a few 1e-3 rad,
        against a rounding of 2.4e-7). */
    bool smoothShape (int shape) noexcept
    {
        return shape == sine || shape == triangle || shape == noise;
    }

    /** phasesAlongFloat for a smooth shape where the run allows, else phasesAlong. */
    HALCYRA_LANES_INLINE void phasesOf (bool smooth, const double* sums, const float* sumsF, int count, double total,
                                        double start, double ratio, float* to) noexcept
    {
        if (! (smooth && phasesAlongFloat (sumsF, total, count, start, ratio, to)))
            phasesAlong (sums, count, start, ratio, to);
    }

    double wrapped (double x) noexcept
    {
        if (! (std::abs (x) < 64.0 * wrapTurn))   // far off, or not a number: never loops
            return wrappedFar (x);
        while (x >= wrapTurn)
            x -= wrapTurn;
        while (x < 0.0)
            x += wrapTurn;
        return x;
    }

    /** Where B ends a run under sync without working out its samples: it starts again from 0
        wherever A wraps, so it ends holding the steps since A's last wrap in the run, or all of
        them on top of where it was if A never wraps. a is A's phase before the run (in [0, 2π)),
        sums the run's running sums of steps. */
    double syncedEnd (double a, double b, const double* sums, int m) noexcept
    {
        const double end = a + sums[m - 1];
        if (end < wrapTurn)
            return wrappedFar (b + sums[m - 1]);
        const double lastTurn = wrapTurn * std::floor (end / wrapTurn);
        int j = m - 1;   // the first sample at A's last turn
        while (j > 0 && a + sums[j - 1] >= lastTurn)
            --j;
        return wrappedFar (sums[m - 1] - (j > 0 ? sums[j - 1] : 0.0));
    }

    /** +1 where sin φ ≥ 0, else −1, for every float φ in [0, 2π]: the float 2π lies just past the
        true 2π, where the sine is positive again (a double phase just below 2π rounds up to it). */
    template <typename V>
    HALCYRA_LANES_INLINE V squareLanes (V phase) noexcept
    {
        const V one = splat<V> (1.0f), minusOne = splat<V> (-1.0f);
        return select ((phase < pi) | (phase >= twoPi), one, minusOne);
    }

    /** The waveform shapes on phases in [0, 2π]: triangle and square are the exact piecewise forms
        of (2/π)·asin(sin φ) and of the sign of sin φ there; a pulse falls at pulseEdge (width). */
    template <typename V>
    HALCYRA_LANES_INLINE V shapeLanes (int shape, V phase, float edge, V r) noexcept
    {
        const V one = splat<V> (1.0f), minusOne = splat<V> (-1.0f);
        switch (shape)
        {
            case triangle:
            {
                const V t = phase * (2.0f / pi);   // 0 … 4 over the cycle
                return select (t < 1.0f, t, select (t < 3.0f, 2.0f - t, t - 4.0f));
            }
            case saw:    return phase * (2.0f / twoPi) - 1.0f;   // within a rounding of 2φ/2π − 1
            case square: return squareLanes (phase);
            case pulse:  return select (phase < edge, one, minusOne);
            case noise:  return r;
            default:     return sinNear (phase);
        }
    }

    /** One copy's pitch steps for m active samples: the drift moves on by its step each sample
        (wrapping as the phase passes 2π), cents = base + depth·(sin d + 0.35·sin(0.47·d + offset)),
        step = 2^(cents/1200) · frequency · 2π / rate. */
    HALCYRA_LANES_INLINE void pitchSteps (const OscillatorSettings& s, int u, double& drift, const float* frequency, int m,
                                          double* inc, double* cubic, bool& hasCubic) noexcept
    {
        hasCubic = false;
        const double step = (double) s.driftStep, depth = (double) s.driftDepth;
        const double base = (double) s.centsBase[u], offset = (double) s.detuneOffset[u];
        const double toStep = wrapTurn / s.sampleRate;
        const double start = drift;
        const bool smallPitch = std::abs (base) + 1.36 * std::abs (depth) < 75.0;

        if (start + (double) (runLength + 1) * step < wrapTurn && smallPitch)
        {
            // The pitch power moves slowly and smoothly: worked out exactly at four samples
            // 21 apart and followed along the cubic through them (within 1e-14; its fourth
            // derivative is below 1e-17 per sample⁴).
            const D4 d = start + D4 { 1.0, 22.0, 43.0, 64.0 } * step;
            const D4 s1 = sinDouble (d), s2 = sinDouble (0.47 * d + offset);
            const D4 y = exp2Double ((base + depth * (s1 + 0.35 * s2)) * (1.0 / 1200.0));

            // In t = (i − cubicCentre) / cubicSpacing the four lie at −3, −1, 1 and 3.
            const double c0 = (-y[0] + 9.0 * y[1] + 9.0 * y[2] - y[3]) * (1.0 / 16.0);
            const double cLinear = (y[0] - 27.0 * y[1] + 27.0 * y[2] - y[3]) * (1.0 / 48.0);
            const double cSquare = (y[0] - y[1] - y[2] + y[3]) * (1.0 / 16.0);
            const double cCube = (-y[0] + 3.0 * y[1] - 3.0 * y[2] + y[3]) * (1.0 / 48.0);
            const int whole = (m + 7) & ~7;
            if (m == runLength && s.steadyFrequency)
            {
                const double scale = (double) frequency[0] * toStep;
                cubic[0] = c0 * scale;
                cubic[1] = cLinear * scale;
                cubic[2] = cSquare * scale;
                cubic[3] = cCube * scale;
                hasCubic = true;
            }
            for (int i = 0; i < whole; i += 4)
            {
                const D4 t = (D4 { 0.0, 1.0, 2.0, 3.0 } + ((double) i - OscillatorRun::cubicCentre)) * (1.0 / OscillatorRun::cubicSpacing);
                const D4 f = __builtin_convertvector (load<F4> (frequency + i), D4);
                storeD4 (inc + i, (c0 + t * (cLinear + t * (cSquare + t * cCube))) * f * toStep);
            }
            drift = start + (double) m * step;
            return;
        }

        // The drift wraps within the run (once every few seconds), or the pitch reaches far:
        // sample by sample.
        double d = start;
        for (int j = 0; j < m; ++j)
        {
            d = wrapped (d + step);
            const double cents = base + depth * (std::sin (d) + 0.35 * std::sin (0.47 * d + offset));
            inc[j] = std::pow (2.0, cents / 1200.0) * (double) frequency[j] * toStep;
        }
        drift = d;
    }

    HALCYRA_DISPATCH (oscillatorsDispatched,
                      (const OscillatorSettings& s, CopyPhases ph, const float* frequency, const float* noise,
                       int numSamples, OscillatorRun& out),
                      (s, ph, frequency, noise, numSamples, out))
    {
        const int numCopies = s.numCopies;

        const bool needFm = s.fmIndex != 0.0f, needA = s.aLevel != 0.0f, needB = s.bLevel != 0.0f;
        const bool needSub = s.subLevel != 0.0f, needFat = s.fatLevel != 0.0f;
        const bool anyLayer = needA || needB || needSub || needFat;
        const double fmRatio = (double) s.fmRatio, subDivisor = (double) s.subDivisor;
        if (anyLayer)
        {
            // Copies write whole vectors, at most 8 values past the run.
            std::fill (out.oscL, out.oscL + numSamples + 8, 0.0f);
            std::fill (out.oscR, out.oscR + numSamples + 8, 0.0f);
        }

        for (int u = 0; u < numCopies; ++u)
        {
            // A copy waits out its start delay one sample at a time, as the formulas count it.
            int first = 0;
            float delay = ph.startDelay[u];
            while (delay > 0.0f && first < numSamples)
            {
                delay -= 1.0f;
                ++first;
            }
            ph.startDelay[u] = delay;
            out.firstActive[u] = first;
            std::fill (out.inc[u], out.inc[u] + first, 0.0);
            std::fill (out.fm[u], out.fm[u] + first, 0.0f);

            const int m = std::min (numSamples - first, runLength);
            out.hasStepCubic[u] = false;
            if (m <= 0)
                continue;

            // The steps go straight into the copy's row (it has room for whole vectors past the
            // run wherever the copy starts); frequency and noise are read likewise.
            double* inc = out.inc[u] + first;
            const int whole = (m + 7) & ~7;   // vectors read this far
            pitchSteps (s, u, ph.drift[u], frequency + first, m, inc, out.stepCubic[u], out.hasStepCubic[u]);
            std::fill (inc + m, inc + whole, 0.0);

            // Each phase after every sample: where it started plus the run's running sum of steps.
            alignas (32) double sums[runLength + 8];
            double carry = 0;
            for (int j = 0; j < whole; j += 4)
            {
                D4 v = loadD4 (inc + j);
                v += __builtin_shufflevector (v, D4 {}, 4, 0, 1, 2);
                v += __builtin_shufflevector (v, D4 {}, 4, 4, 0, 1);
                v += carry;
                storeD4 (sums + j, v);
                carry = v[3];
            }
            const double sum = sums[m - 1];
            alignas (32) float sumsF[runLength + 8];
            for (int j = 0; j < whole; j += 4)
                store (sumsF + j, __builtin_convertvector (loadD4 (sums + j), F4));

            alignas (32) float a[runLength + 8], b[runLength + 8], fmPhase[runLength + 8], sub[runLength + 8];
            const float* r = noise + first;
            if (needA)
                phasesOf (smoothShape (s.aShape), sums, sumsF, whole, sum, ph.a[u], 1.0, a);
            if (needFm)
                phasesOf (smoothShape (s.bShape) && (smoothShape (s.aShape) || ! needA),   // it moves A's phase too
                          sums, sumsF, whole, sum, ph.fm[u], fmRatio, fmPhase);
            if (needSub || needFat)
                phasesOf (smoothShape (s.subShape) && ! needFat, sums, sumsF, whole, sum, ph.sub[u], 1.0 / subDivisor, sub);

            if (s.sync && ! needB)
                ph.b[u] = syncedEnd (ph.a[u], ph.b[u], sums, m);   // silent, B only follows A's wraps
            else if (s.sync)
            {
                // B starts again from 0 wherever A wraps: sample by sample, as the formulas go.
                double A = ph.a[u], B = ph.b[u];
                for (int j = 0; j < m; ++j)
                {
                    const double oldA = A;
                    A = wrapped (A + inc[j]);
                    if (A < oldA)
                        B = 0.0;
                    B = wrapped (B + inc[j]);
                    b[j] = (float) B;
                }
                std::fill (b + m, b + whole, 0.0f);
                ph.b[u] = B;
            }
            else
            {
                if (needB)
                    phasesOf (smoothShape (s.bShape), sums, sumsF, whole, sum, ph.b[u], 1.0, b);
                ph.b[u] = wrappedFar (ph.b[u] + sum);
            }
            ph.a[u] = wrappedFar (ph.a[u] + sum);
            ph.fm[u] = wrappedFar (ph.fm[u] + fmRatio * sum);
            ph.sub[u] = wrappedFar (ph.sub[u] + sum / subDivisor);

            if (! (anyLayer || needFm))
                continue;

            const F8 zero {};
            float* fmOut = out.fm[u] + first;
            float* left = out.oscL + first;
            float* right = out.oscR + first;
            for (int e = 0; e < m; e += 8)   // lanes past m land in the rows' spare room
            {
                const F8 rv = load<F8> (r + e);
                const F8 fm = needFm ? s.fmIndex * shapeLanes (s.bShape, load<F8> (fmPhase + e), s.pulseEdgeB, rv) : zero;
                store (fmOut + e, fm);
                if (! anyLayer)
                    continue;

                F8 av = zero, bv = zero, sv = zero, fat = zero;
                if (needA)
                {
                    F8 aPhase = load<F8> (a + e) + 1.5f * fm;   // |1.5·fm| < 4: one turn either way is enough
                    aPhase = select (aPhase >= twoPi, aPhase - twoPi, aPhase);
                    aPhase = select (aPhase < 0.0f, aPhase + twoPi, aPhase);
                    av = shapeLanes (s.aShape, aPhase, s.pulseEdgeA, rv) * s.aLevel;
                }
                if (needB)
                    bv = shapeLanes (s.bShape, load<F8> (b + e), s.pulseEdgeB, rv) * s.bLevel;
                if (needSub || needFat)
                {
                    const F8 sb = load<F8> (sub + e);
                    sv = needSub ? shapeLanes (s.subShape, sb, s.pulseEdgeSub, rv) * s.subLevel : zero;
                    fat = needFat ? squareLanes (sb) * s.fatLevel : zero;
                }
                const F8 ring = av * bv * s.ringLevel;
                // Lanes past m add to the spare room, which nobody reads.
                store (left + e, load<F8> (left + e) + (0.62f * av + 0.54f * bv + 0.52f * sv + 0.18f * fat + 0.52f * ring));
                store (right + e, load<F8> (right + e) + (0.54f * av + 0.62f * bv + 0.52f * sv + 0.18f * fat + 0.52f * ring));
            }
        }
    }
}

void runOscillators (const OscillatorSettings& s, CopyPhases ph, const float* frequency, const float* noise,
                     int numSamples, OscillatorRun& out) noexcept
{
    oscillatorsDispatched (s, ph, frequency, noise, std::min (numSamples, runLength), out);
}

} // namespace velmora::voicekernels
