// Pitch, every phase that accumulates over a note, and the filters, in the plain formulas' float
// operations and order. This file is compiled without fused multiply-adds (see CMakeLists.txt): a
// phase that rounded differently even once in a while would wander off over a long note.

#include "VoiceKernels.h"
#include "Dispatch.h"
#include "LaneMath.h"
#include "Waveshapes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmora::voicekernels
{

namespace
{
    using namespace velmora::lanes;

    template <typename V>
    HALCYRA_LANES_INLINE V wrapUp (V x, int turns) noexcept
    {
        for (int i = 0; i < turns; ++i)
            x = select (x >= twoPi, x - twoPi, x);
        return x;
    }

    /** wrapUp where the caller knows at compile time whether one turn is enough (it mostly is:
        a step below 2π), so the common case has no loop around the comparison. */
    template <bool oneTurn, typename V>
    HALCYRA_LANES_INLINE V wrapSteps (V x, int turns) noexcept
    {
        if constexpr (oneTurn)
            return select (x >= twoPi, x - twoPi, x);
        else
            return wrapUp (x, turns);
    }

    /** The waveform shapes on phases in [0, 2π): triangle and square are the exact piecewise forms
        of (2/π)·asin(sin φ) and of the sign of sin φ there. */
    template <typename V>
    HALCYRA_LANES_INLINE V shapeLanes (int shape, V phase, float width, V r) noexcept
    {
        const V one = splat<V> (1.0f), minusOne = splat<V> (-1.0f);
        switch (shape)
        {
            case triangle:
            {
                const V t = phase * (2.0f / pi);   // 0 … 4 over the cycle
                return select (t < 1.0f, t, select (t < 3.0f, 2.0f - t, t - 4.0f));
            }
            case saw:    return 2.0f * phase / twoPi - 1.0f;
            case square: return select (phase < pi, one, minusOne);
            case pulse:  return select (width > phase / twoPi, one, minusOne);
            case noise:  return r;
            default:     return sinNear (phase);
        }
    }

    using L4 = long long __attribute__ ((vector_size (32)));

    /** All-ones lanes where a double, rounded to float, lies within 2^zoneBits of the midpoint of
        the 29 mantissa bits the rounding drops (the midpoint is where they read 2^28; shifted by
        2^zoneBits below it, "near" is below 2^(zoneBits + 1)). There another result a few steps of
        the double away could round the other way. */
    template <int zoneBits>
    HALCYRA_LANES_INLINE L4 nearFloatMidpoint (D4 v) noexcept
    {
        L4 bits;
        __builtin_memcpy (&bits, &v, sizeof (bits));
        constexpr long long half = 1LL << 28, zone = 1LL << zoneBits;
        return (((bits & 0x1fffffff) - (half - zone)) & ~(2 * zone - 1)) == 0;
    }

    /** 2^x rounded to float, and 1 where the exact value lies within 1/256 of a float step of a
        rounding midpoint (2^21 of the dropped bits), too near to be sure powf rounds it the same way. */
    HALCYRA_LANES_INLINE F4 powerOfTwo (F4 x, F4& nearMidpoint) noexcept
    {
        const D4 exact = exp2Small (x);
        const D4 flags = select (nearFloatMidpoint<21> (exact), D4 {} + 1.0, D4 {});
        nearMidpoint = __builtin_convertvector (flags, F4);
        return __builtin_convertvector (exact, F4);
    }

    /** Whether any of eight flags (1.0 or 0.0) is set: their bits read as four words. */
    inline bool anyFlag (const float* flags) noexcept
    {
        std::uint64_t words[4];
        std::memcpy (words, flags, sizeof (words));
        return ((words[0] | words[1]) | (words[2] | words[3])) != 0;
    }

    /** Stores the lanes of the copies that play; the others keep their phases for when the unison
        count rises again. */
    template <typename V>
    HALCYRA_LANES_INLINE void keepCopies (float* state, V values, int numCopies) noexcept
    {
        for (int u = 0; u < numCopies; ++u)
            state[u] = values[u];
    }

    /** Scratch for one run, [sample · stride + copy] like OscillatorRun. */
    struct OscillatorScratch
    {
        static constexpr int capacity = OscillatorRun::capacity;
        alignas (64) float drift[capacity];
        alignas (64) float waiting[capacity];    // 1 while the copy waits out its start delay
        alignas (64) float frequency[capacity];
        alignas (64) float noise[capacity];
        alignas (64) float x[capacity];          // cents / 1200
        alignas (64) float centsBase[capacity], detuneOffset[capacity];
        alignas (64) float nearMidpoint[capacity];   // 1 where powf must decide the rounding
        alignas (64) float a[capacity], b[capacity], fm[capacity], sub[capacity];
    };

    /** Pass 3 of the oscillators without sync, for up to four copies: the A, B, FM and sub phases
        packed side by side into whole vectors, one chain where there were four. Each lane takes
        the plain formula's steps: inc, inc, fmRatio · inc and inc / divisor (the divisor is 2 or
        4, so multiplying by its inverse gives the same float). Lanes past the copy count carry
        whatever follows in the step array and are never stored back. */
    template <bool oneTurn>
    HALCYRA_LANES_INLINE void packedPhases (const OscillatorSettings& s, CopyPhases ph, int numSamples,
                                            const OscillatorRun& out, OscillatorScratch& w, bool storeValues,
                                            int turns) noexcept
    {
        const int n = s.numCopies;
        const float subFactor = 1.0f / s.subDivisor;

        if (n == 1)
        {
            F4 P { ph.a[0], ph.b[0], ph.fm[0], ph.sub[0] };
            const F4 factor { 1.0f, 1.0f, s.fmRatio, subFactor };
            for (int i = 0; i < numSamples; ++i)
            {
                P = wrapSteps<oneTurn> (P + splat<F4> (out.inc[i]) * factor, turns);
                if (storeValues)
                {
                    w.a[i] = P[0];
                    w.b[i] = P[1];
                    w.fm[i] = P[2];
                    w.sub[i] = P[3];
                }
            }
            ph.a[0] = P[0];
            ph.b[0] = P[1];
            ph.fm[0] = P[2];
            ph.sub[0] = P[3];
        }
        else if (n == 2)
        {
            // [A0 A1 B0 B1 F0 F1 S0 S1]; a sample's two steps are one 64-bit load, repeated.
            F8 P { ph.a[0], ph.a[1], ph.b[0], ph.b[1], ph.fm[0], ph.fm[1], ph.sub[0], ph.sub[1] };
            const F8 factor { 1.0f, 1.0f, 1.0f, 1.0f, s.fmRatio, s.fmRatio, subFactor, subFactor };
            for (int i = 0; i < numSamples; ++i)
            {
                double pair;
                __builtin_memcpy (&pair, out.inc + 2 * i, sizeof (pair));
                const D4 pairs = D4 {} + pair;
                F8 inc;
                __builtin_memcpy (&inc, &pairs, sizeof (inc));
                P = wrapSteps<oneTurn> (P + inc * factor, turns);
                if (storeValues)
                {
                    // Four lanes each: the two past a copy pair are overwritten by the next sample.
                    store (w.a + 2 * i, lowHalf (P));
                    store (w.b + 2 * i, __builtin_shufflevector (P, P, 2, 3, 4, 5));
                    store (w.fm + 2 * i, highHalf (P));
                    store (w.sub + 2 * i, __builtin_shufflevector (P, P, 6, 7, 4, 5));
                }
            }
            for (int u = 0; u < 2; ++u)
            {
                ph.a[u] = P[u];
                ph.b[u] = P[2 + u];
                ph.fm[u] = P[4 + u];
                ph.sub[u] = P[6 + u];
            }
        }
        else
        {
            // [A0 … A3 B0 … B3] and [F0 … F3 S0 … S3].
            F8 AB = join (load<F4> (ph.a), load<F4> (ph.b)), FS = join (load<F4> (ph.fm), load<F4> (ph.sub));
            const F8 fsFactor = join (splat<F4> (s.fmRatio), splat<F4> (subFactor));
            for (int i = 0; i < numSamples; ++i)
            {
                const F4 inc = load<F4> (out.inc + n * i);
                const F8 both = join (inc, inc);
                AB = wrapSteps<oneTurn> (AB + both, turns);
                FS = wrapSteps<oneTurn> (FS + both * fsFactor, turns);
                if (storeValues)
                {
                    store (w.a + n * i, lowHalf (AB));
                    store (w.b + n * i, highHalf (AB));
                    store (w.fm + n * i, lowHalf (FS));
                    store (w.sub + n * i, highHalf (FS));
                }
            }
            for (int u = 0; u < n; ++u)
            {
                ph.a[u] = AB[u];
                ph.b[u] = AB[4 + u];
                ph.fm[u] = FS[u];
                ph.sub[u] = FS[4 + u];
            }
        }
    }

    /** The oscillators over a run in four passes: the drift phases (serial, copies as lanes), the
        pitch steps (independent per sample, eight values at a time), the oscillator phases
        (serial) and the shapes (independent again). Splitting the serial chains from the long
        independent arithmetic lets the processor overlap samples instead of waiting on each one.
        Values are packed with a stride of the copy count, so the independent passes compute no
        empty lanes: the serial passes store whole vectors at each sample's offset, and the lanes
        past the copy count are overwritten by the next sample (the last ones land in padding). */
    template <typename V, bool smallPitch>
    HALCYRA_LANES_INLINE void oscillatorLanes (const OscillatorSettings& s, CopyPhases ph, const float* frequency,
                                               const float* noise, int numSamples, OscillatorRun& out,
                                               OscillatorScratch& w) noexcept
    {
        const int stride = s.numCopies;
        const int count = numSamples * stride;
        const int padded = (count + 15) & ~15;
        out.stride = stride;

        // Pass 1: start delays and drift phases.
        {
            V drift = load<V> (ph.drift), delay = load<V> (ph.startDelay), waited {};
            const V one = splat<V> (1.0f), zero {};
            const V base = load<V> (s.centsBase), detune = load<V> (s.detuneOffset);
            // Mostly no copy waits and no drift phase can reach 2π within the run: then each
            // step is the bare addition (the same float operation the wrap would start with).
            float largestDrift = 0.0f, largestDelay = 0.0f;
            for (int u = 0; u < stride; ++u)
            {
                largestDrift = std::max (largestDrift, drift[u]);
                largestDelay = std::max (largestDelay, delay[u]);
            }
            const bool plain = largestDelay <= 0.0f && largestDrift + (float) (numSamples + 1) * s.driftStep * 1.01f < twoPi;

            for (int i = 0; i < numSamples; ++i)
            {
                if (plain)
                {
                    drift = drift + s.driftStep;
                }
                else
                {
                    const auto waiting = delay > 0.0f;
                    delay = select (waiting, delay - 1.0f, delay);
                    waited = select (waiting, waited + 1.0f, waited);
                    const V d = drift + s.driftStep;
                    drift = select (waiting, drift, select (d >= twoPi, d - twoPi, d));
                    store (w.waiting + i * stride, select (waiting, one, zero));
                }

                store (w.drift + i * stride, drift);
                store (w.frequency + i * stride, splat<V> (frequency[i]));
                store (w.noise + i * stride, splat<V> (noise[i]));
                store (w.centsBase + i * stride, base);
                store (w.detuneOffset + i * stride, detune);
            }
            if (plain)
                std::fill (w.waiting, w.waiting + count, 0.0f);
            for (int e = count; e < padded; ++e)
                w.drift[e] = w.waiting[e] = w.frequency[e] = w.noise[e] = w.centsBase[e] = w.detuneOffset[e] = 0.0f;

            keepCopies (ph.drift, drift, stride);
            keepCopies (ph.startDelay, delay, stride);
            for (int u = 0; u < stride; ++u)
                out.firstActive[u] = (int) waited[u];
        }

        // Pass 2: cents and pitch steps.
        {
            for (int e = 0; e < padded; e += 8)
            {
                const F8 drift = load<F8> (w.drift + e);
                const F8 cents = load<F8> (w.centsBase + e)
                               + s.driftDepth * (sinNear (drift) + 0.35f * sinNear (0.47f * drift + load<F8> (w.detuneOffset + e)));
                const F8 x = cents / 1200.0f;
                F8 power;
                if constexpr (smallPitch)
                {
                    // Rounded to float, the double result is the correctly rounded power. The C
                    // library's powf, which the plain formulas call, rounds the other way only
                    // when the exact value lies within 0.002 of a float step from a rounding
                    // midpoint (checked for every float x with 5·10⁻¹⁰ ≤ |x| ≤ 1/16); those rare
                    // values are passed to powf below, so both give the same step to the last bit.
                    F4 nearLow, nearHigh;
                    power = join (powerOfTwo (lowHalf (x), nearLow), powerOfTwo (highHalf (x), nearHigh));
                    store (w.nearMidpoint + e, join (nearLow, nearHigh));
                }
                else
                {
                    for (int l = 0; l < 8; ++l)
                        power[l] = std::pow (2.0f, x[l]);
                }

                const F8 inc = power * load<F8> (w.frequency + e) * twoPi / s.sampleRate;
                store (out.inc + e, select (load<F8> (w.waiting + e) != 0.0f, F8 {}, inc));
                store (w.x + e, x);
            }

            std::fill (out.inc + padded, out.inc + padded + 4, 0.0f);   // read by the packed phases' spare lanes

            if constexpr (smallPitch)
                for (int group = 0; group < padded / 8; ++group)
                    if (anyFlag (w.nearMidpoint + group * 8))
                        for (int e = group * 8; e < std::min (count, group * 8 + 8); ++e)
                            if (w.nearMidpoint[e] != 0.0f && w.waiting[e] == 0.0f)
                                out.inc[e] = std::pow (2.0f, w.x[e]) * w.frequency[e] * twoPi / s.sampleRate;
        }

        const bool needFm = s.fmIndex != 0.0f, needA = s.aLevel != 0.0f, needB = s.bLevel != 0.0f;
        const bool needSub = s.subLevel != 0.0f, needFat = s.fatLevel != 0.0f;
        const bool anyShape = needFm || needA || needB || needSub || needFat;

        // Pass 3: the oscillator phases. A step of 0 (waiting) leaves every phase where it was.
        // With every layer silent and no FM they still advance, but nothing reads them per sample.
        if (! s.sync && stride <= 4)
        {
            const int turns = std::max (s.wrapsA, s.wrapsFm);   // a spare turn changes nothing
            if (turns == 1) packedPhases<true>  (s, ph, numSamples, out, w, anyShape, turns);
            else            packedPhases<false> (s, ph, numSamples, out, w, anyShape, turns);
        }
        else
        {
            V A = load<V> (ph.a), B = load<V> (ph.b), F = load<V> (ph.fm), S = load<V> (ph.sub);
            const V zero {};
            for (int i = 0; i < numSamples; ++i)
            {
                const V inc = load<V> (out.inc + i * stride);
                const V oldA = A;
                A = wrapUp (A + inc, s.wrapsA);
                if (s.sync)
                    B = select (A < oldA, zero, B);
                B = wrapUp (B + inc, s.wrapsA);
                F = wrapUp (F + s.fmRatio * inc, s.wrapsFm);
                S = wrapUp (S + inc / s.subDivisor, s.wrapsA);
                if (! anyShape)
                    continue;
                store (w.a + i * stride, A);
                store (w.b + i * stride, B);
                store (w.fm + i * stride, F);
                store (w.sub + i * stride, S);
            }

            keepCopies (ph.a, A, stride);
            keepCopies (ph.b, B, stride);
            keepCopies (ph.fm, F, stride);
            keepCopies (ph.sub, S, stride);
        }
        for (int e = count; e < padded; ++e)
            w.a[e] = w.b[e] = w.fm[e] = w.sub[e] = 0.0f;

        // Pass 4: the shapes.
        if (! anyShape)
        {
            std::fill (out.fm, out.fm + padded, 0.0f);
            std::fill (out.oscL, out.oscL + padded, 0.0f);
            std::fill (out.oscR, out.oscR + padded, 0.0f);
        }
        else
        {
            const F8 zero {}, one = splat<F8> (1.0f), minusOne = splat<F8> (-1.0f);

            for (int e = 0; e < padded; e += 8)
            {
                const auto waiting = load<F8> (w.waiting + e) != 0.0f;
                const F8 r = load<F8> (w.noise + e);
                const F8 fm = needFm ? s.fmIndex * shapeLanes (s.bShape, load<F8> (w.fm + e), s.pwB, r) : zero;
                store (out.fm + e, select (waiting, zero, fm));

                if (! (needA || needB || needSub || needFat))
                {
                    store (out.oscL + e, zero);
                    store (out.oscR + e, zero);
                    continue;
                }

                F8 aPhase = load<F8> (w.a + e) + 1.5f * fm;   // |1.5·fm| < 4: one turn either way is enough
                aPhase = select (aPhase >= twoPi, aPhase - twoPi, aPhase);
                aPhase = select (aPhase < 0.0f, aPhase + twoPi, aPhase);
                const F8 sub = load<F8> (w.sub + e);

                const F8 a = needA ? shapeLanes (s.aShape, aPhase, s.pw, r) * s.aLevel : zero;
                const F8 b = needB ? shapeLanes (s.bShape, load<F8> (w.b + e), s.pwB, r) * s.bLevel : zero;
                const F8 sb = needSub ? shapeLanes (s.subShape, sub, 0.5f, r) * s.subLevel : zero;
                const F8 fat = needFat ? select (sub < pi, one, minusOne) * s.fatLevel : zero;
                const F8 ring = a * b * s.ringLevel;
                const F8 l = 0.62f * a + 0.54f * b + 0.52f * sb + 0.18f * fat + 0.52f * ring;
                const F8 rr = 0.54f * a + 0.62f * b + 0.52f * sb + 0.18f * fat + 0.52f * ring;
                store (out.oscL + e, select (waiting, zero, l));
                store (out.oscR + e, select (waiting, zero, rr));
            }
        }
    }

    HALCYRA_DISPATCH (filtersDispatched,
                      (FilterLanes& f, const float (*inL)[FilterLanes::lanes], const float (*inR)[FilterLanes::lanes],
                       int numSamples, float (*outL)[FilterLanes::lanes], float (*outR)[FilterLanes::lanes]),
                      (f, inL, inR, numSamples, outL, outR))
    {
        F8 s1[4], s2[4], g[4], h[4], r2[4];
        for (int k = 0; k < 4; ++k)
        {
            s1[k] = load<F8> (f.s1[k]);
            s2[k] = load<F8> (f.s2[k]);
            g[k] = load<F8> (f.g[k]);
            h[k] = load<F8> (f.h[k]);
            r2[k] = load<F8> (f.r2[k]);
        }
        const F8 morph = load<F8> (f.morph);
        const auto morphOn = morph > 0.002f;

        // TptFilter::processSample, lane by lane.
        auto step = [&] (int k, F8 x, bool bandpass)
        {
            const F8 yHP = h[k] * (x - s1[k] * (g[k] + r2[k]) - s2[k]);
            const F8 yBP = yHP * g[k] + s1[k];
            s1[k] = yHP * g[k] + yBP;
            const F8 yLP = yBP * g[k] + s2[k];
            s2[k] = yBP * g[k] + yLP;
            return bandpass ? yBP : yLP;
        };

        for (int i = 0; i < numSamples; ++i)
        {
            const F8 xL = load<F8> (inL[i]), xR = load<F8> (inR[i]);
            F8 oL = step (0, xL, false);
            F8 oR = step (1, xR, false);

            if (f.anyMorph)
            {
                // Lanes whose morph is off neither run the band-pass pair nor change it.
                const F8 keep1L = s1[2], keep2L = s2[2], keep1R = s1[3], keep2R = s2[3];
                const F8 bL = step (2, xL, true);
                const F8 bR = step (3, xR, true);
                s1[2] = select (morphOn, s1[2], keep1L);
                s2[2] = select (morphOn, s2[2], keep2L);
                s1[3] = select (morphOn, s1[3], keep1R);
                s2[3] = select (morphOn, s2[3], keep2R);
                oL = select (morphOn, oL + morph * (0.72f * oL + 1.08f * bL - oL), oL);
                oR = select (morphOn, oR + morph * (0.72f * oR + 1.08f * bR - oR), oR);
            }

            store (outL[i], oL);
            store (outR[i], oR);
        }

        for (int k = 0; k < 4; ++k)
        {
            store (f.s1[k], s1[k]);
            store (f.s2[k], s2[k]);
        }
    }

    /** tan x for 0 ≤ x ≤ 1.45 as sin x / cos x, each a Taylor series in x² (the next terms are
        below 1e-17 there). */
    HALCYRA_LANES_INLINE D4 tanLanes (D4 x) noexcept
    {
        const D4 z = x * x;
        D4 sn = z * -(1.0 / 121645100408832000.0) + (1.0 / 355687428096000.0);   // x¹⁹ / 19!, x¹⁷ / 17!
        sn = sn * z - (1.0 / 1307674368000.0);
        sn = sn * z + (1.0 / 6227020800.0);
        sn = sn * z - (1.0 / 39916800.0);
        sn = sn * z + (1.0 / 362880.0);
        sn = sn * z - (1.0 / 5040.0);
        sn = sn * z + (1.0 / 120.0);
        sn = sn * z - (1.0 / 6.0);
        sn = sn * z + 1.0;
        D4 cs = z * (1.0 / 2432902008176640000.0) - (1.0 / 6402373705728000.0);   // x²⁰ / 20!, x¹⁸ / 18!
        cs = cs * z + (1.0 / 20922789888000.0);
        cs = cs * z - (1.0 / 87178291200.0);
        cs = cs * z + (1.0 / 479001600.0);
        cs = cs * z - (1.0 / 3628800.0);
        cs = cs * z + (1.0 / 40320.0);
        cs = cs * z - (1.0 / 720.0);
        cs = cs * z + (1.0 / 24.0);
        cs = cs * z - 0.5;
        cs = cs * z + 1.0;
        return x * sn / cs;
    }

    HALCYRA_DISPATCH (tangentsDispatched,
                      (const double* x, double* out, int count),
                      (x, out, count))
    {
        int e = 0;
        for (; e + 4 <= count; e += 4)
        {
            D4 v;
            __builtin_memcpy (&v, x + e, sizeof (v));
            const D4 t = tanLanes (v);
            __builtin_memcpy (out + e, &t, sizeof (t));
        }
        for (; e < count; ++e)
            out[e] = tanLanes (D4 {} + x[e])[0];
    }

    /** TptFilter::computeCoefficients for four settings, in the same double operations. */
    HALCYRA_LANES_INLINE void coefficientLanes (const float* cutoff, const float* resonance, double sampleRate, float* g,
                                                float* h, float* r2) noexcept
    {
        const D4 angle = 3.141592653589793 * __builtin_convertvector (load<F4> (cutoff), D4) / sampleRate;
        D4 tangent = tanLanes (angle);
        // Within 1/2^17 of a float step of a midpoint the C library decides (the series is within
        // a few 1e-15, far inside that).
        long long near[4];
        const L4 flags = nearFloatMidpoint<12> (tangent);
        __builtin_memcpy (&near, &flags, sizeof (near));
        if ((near[0] | near[1]) | (near[2] | near[3]))
            for (int l = 0; l < 4; ++l)
                if (near[l] != 0)
                    tangent[l] = std::tan (angle[l]);

        const F4 gs = __builtin_convertvector (tangent, F4);
        const F4 rs = __builtin_convertvector (1.0 / __builtin_convertvector (load<F4> (resonance), D4), F4);
        const D4 gd = __builtin_convertvector (gs, D4), rd = __builtin_convertvector (rs, D4);
        store (g, gs);
        store (r2, rs);
        store (h, __builtin_convertvector (1.0 / (1.0 + rd * gd + gd * gd), F4));
    }

    HALCYRA_DISPATCH (coefficientsDispatched,
                      (const float* cutoff, const float* resonance, double sampleRate, int count, float* g, float* h,
                       float* r2),
                      (cutoff, resonance, sampleRate, count, g, h, r2))
    {
        int e = 0;
        for (; e + 4 <= count; e += 4)
            coefficientLanes (cutoff + e, resonance + e, sampleRate, g + e, h + e, r2 + e);

        if (e < count)
        {
            alignas (16) float fc[4] { 1000.0f, 1000.0f, 1000.0f, 1000.0f }, q[4] { 1.0f, 1.0f, 1.0f, 1.0f }, out[3][4];
            std::copy (cutoff + e, cutoff + count, fc);
            std::copy (resonance + e, resonance + count, q);
            coefficientLanes (fc, q, sampleRate, out[0], out[1], out[2]);
            std::copy (out[0], out[0] + (count - e), g + e);
            std::copy (out[1], out[1] + (count - e), h + e);
            std::copy (out[2], out[2] + (count - e), r2 + e);
        }
    }

    HALCYRA_DISPATCH (powersDispatched,
                      (const float* x, float* out, int count),
                      (x, out, count))
    {
        int e = 0;
        for (; e + 4 <= count; e += 4)
        {
            F4 near;
            const F4 power = powerOfTwo (load<F4> (x + e), near);
            for (int l = 0; l < 4; ++l)
                out[e + l] = near[l] != 0.0f ? std::pow (2.0f, x[e + l]) : power[l];
        }
        for (; e < count; ++e)
            out[e] = std::pow (2.0f, x[e]);
    }

    HALCYRA_DISPATCH (oscillatorsDispatched,
                      (const OscillatorSettings& s, CopyPhases ph, const float* frequency, const float* noise,
                       int numSamples, bool smallPitch, OscillatorRun& out),
                      (s, ph, frequency, noise, numSamples, smallPitch, out))
    {
        OscillatorScratch scratch;
        if (s.numCopies <= 4)
        {
            if (smallPitch) oscillatorLanes<F4, true>  (s, ph, frequency, noise, numSamples, out, scratch);
            else            oscillatorLanes<F4, false> (s, ph, frequency, noise, numSamples, out, scratch);
        }
        else
        {
            if (smallPitch) oscillatorLanes<F8, true>  (s, ph, frequency, noise, numSamples, out, scratch);
            else            oscillatorLanes<F8, false> (s, ph, frequency, noise, numSamples, out, scratch);
        }
    }
}

void runOscillators (const OscillatorSettings& s, CopyPhases ph, const float* frequency, const float* noise,
                     int numSamples, OscillatorRun& out) noexcept
{
    // The fast power holds for |cents| up to 75 (|x| ≤ 1/16); the parameters allow about 41.
    float largestBase = 0.0f;
    for (int u = 0; u < s.numCopies; ++u)
        largestBase = std::max (largestBase, std::abs (s.centsBase[u]));
    const bool smallPitch = largestBase + 1.36f * std::abs (s.driftDepth) < 75.0f;

    oscillatorsDispatched (s, ph, frequency, noise, numSamples, smallPitch, out);
}

void powersOfTwo (const float* x, float* out, int count) noexcept
{
    powersDispatched (x, out, count);
}

void tptCoefficients (const float* cutoff, const float* resonance, double sampleRate, int count, float* g, float* h,
                      float* r2) noexcept
{
    coefficientsDispatched (cutoff, resonance, sampleRate, count, g, h, r2);
}

void tangents (const double* x, double* out, int count) noexcept
{
    tangentsDispatched (x, out, count);
}

void filterLanesRun (FilterLanes& f, const float (*inL)[FilterLanes::lanes], const float (*inR)[FilterLanes::lanes],
                     int numSamples, float (*outL)[FilterLanes::lanes], float (*outR)[FilterLanes::lanes]) noexcept
{
    filtersDispatched (f, inL, inR, numSamples, outL, outR);
}

} // namespace velmora::voicekernels
