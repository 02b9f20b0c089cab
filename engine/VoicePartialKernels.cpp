// The pad core: each unison copy's twelve partials over a run of up to 64 samples.
//
// Two jobs, kept apart:
// - The phases and wobbles a voice keeps between runs move on by the exact sum of the run's
//   steps, in double precision: the run's pitch steps are summed once per copy (with the moments
//   the slow wobble needs), and each partial's share follows in closed form. Over a long note the
//   pitch cannot wander, whatever the audio side rounds.
// - The sound: within the run each partial's phase is a quadratic in the sample index (its step
//   a straight line fitted to the run's steps, ending exactly where the exact sum ends), so its
//   sine comes from rotations instead of a sine per sample, by blocks of a few samples: each
//   sample the imaginary part of the block's rotation times a power fixed for the run, the
//   partials side by side in vector lanes (under frequency modulation, the block's samples side
//   by side instead). Every run starts again from the exact path, so rounding never builds up.
// Nothing here feeds back within the audio, so fused multiply-adds are welcome (see CMakeLists.txt).

#include "VoiceKernels.h"
#include "Dispatch.h"
#include "LaneMath.h"
#include "Waveshapes.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace velmora::voicekernels
{

namespace
{
    using namespace velmora::lanes;

    constexpr double turn = 6.283185307179586;   // the true 2π, for sines of sums
    constexpr double wrapTurn = (double) twoPi;  // what the kept phases wrap by
    constexpr int numPartials = 12;
    constexpr int block = 8;   // samples that share one rotation (fewer under frequency modulation on 128-bit vectors)

    alignas (64) constexpr double partialRatio[numPartials] { 0.5, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 8.0, 10.0, 12.0, 14.0, 16.0 };

    /** x − 2π·round(x / 2π), into [−π, π]; |x| far below 2^51 turns. */
    HALCYRA_LANES_INLINE D4 reduceTurns (D4 x) noexcept
    {
        const D4 q = (x * (1.0 / turn) + wholeShifter) - wholeShifter;
        return x - q * turn;
    }

    /** sin and cos of x for |x| ≤ 1 (a reduced quarter turn, or the frequency modulation's
        small shift), by their series: within 1e-8. */
    template <typename V>
    HALCYRA_LANES_INLINE void sinCosSmall (V x, V& s, V& c) noexcept
    {
        const V z = x * x;
        V sp = z * (1.0f / 362880.0f) - (1.0f / 5040.0f);
        sp = sp * z + (1.0f / 120.0f);
        sp = sp * z - (1.0f / 6.0f);
        s = x + x * z * sp;
        V cp = z * (-1.0f / 3628800.0f) + (1.0f / 40320.0f);
        cp = cp * z - (1.0f / 720.0f);
        cp = cp * z + (1.0f / 24.0f);
        cp = cp * z - 0.5f;
        c = cp * z + 1.0f;
    }

    /** sin and cos of y in [−π, π] within a float rounding or two (a few 1e-8): a rotation
        built from them is applied up to sixteen times over, so an error in its length or angle
        would grow with every use. Reduced to the quarter turn around 0, series there. */
    template <typename V>
    HALCYRA_LANES_INLINE void sinCosPi (V y, V& s, V& c) noexcept
    {
        using I = typename LanesOf<V>::Int;
        const V q = (y * 0.636619772f + wholeShifterF) - wholeShifterF;
        const V r = (y - q * 1.57079637f) + q * 4.37113883e-08f;   // π/2 in two parts
        V sn, cs;
        sinCosSmall (r, sn, cs);
        turnByQuadrants (__builtin_convertvector (q, I) & 3, sn, cs, s, c);
    }

    /** What one stretch does to each partial: the phase it ends at, and the quadratic the phase
        follows inside: θ(i) = start + (i + 1)·step + slope·i(i + 1)/2. */
    struct PartialPaths
    {
        alignas (32) double start[16], step[16], slope[16], total[16];
    };

    /** A stretch's steps summed, with their moments about its middle sample. */
    struct StepMoments
    {
        double m0 = 0, m1 = 0, m2 = 0, m3 = 0, m4 = 0, mean = 0, slope = 0, centre = 0;
    };

    template <bool wobbling>
    HALCYRA_LANES_INLINE StepMoments momentsOf (const double* inc, int n) noexcept
    {
        StepMoments m;
        m.centre = 0.5 * (double) (n - 1);
        D4 m0 {}, m1 {}, m2 {}, m3 {}, m4 {};
        D4 t = D4 { 0.0, 1.0, 2.0, 3.0 } - m.centre;
        const double last = m.centre + 0.5;   // t of the stretch's last sample is centre
        for (int i = 0; i < n; i += 4, t += 4.0)
        {
            // A stretch may end mid-vector, with the next one's steps after it.
            const D4 x = select (t < last, loadD4 (inc + i), D4 {});
            m0 += x;
            m1 += x * t;
            if constexpr (wobbling)   // the higher moments serve the wobble's sum only
            {
                const D4 t2 = t * t, xt2 = x * t2;
                m2 += xt2;
                m3 += xt2 * t;
                m4 += xt2 * t2;
            }
        }
        auto total = [] (D4 v) { return (v[0] + v[1]) + (v[2] + v[3]); };
        m.m0 = total (m0);
        m.m1 = total (m1);
        m.m2 = total (m2);
        m.m3 = total (m3);
        m.m4 = total (m4);
        m.mean = m.m0 / n;
        const double spreadSquares = (double) n * ((double) n * n - 1.0) / 12.0;
        m.slope = n > 1 ? m.m1 / spreadSquares : 0.0;
        return m;
    }

    /** Σ over a whole run of tᵠ, t as in OscillatorRun::stepCubic. */
    constexpr double powerSum (int q) noexcept
    {
        double sum = 0;
        for (int i = 0; i < runLength; ++i)
        {
            double t = (i - OscillatorRun::cubicCentre) / OscillatorRun::cubicSpacing, power = 1;
            for (int k = 0; k < q; ++k)
                power *= t;
            sum += power;
        }
        return sum;
    }

    /** The moments of a whole run whose steps follow a cubic (OscillatorRun::stepCubic), in
        closed form: the odd powers of t sum to nothing over the run. */
    HALCYRA_LANES_INLINE StepMoments momentsOfCubic (const double* a) noexcept
    {
        static_assert (runLength == 64, "the cubic's t is centred on a 64-sample run");
        constexpr double t0 = powerSum (0), t2 = powerSum (2), t4 = powerSum (4), t6 = powerSum (6), h = OscillatorRun::cubicSpacing;
        StepMoments m;
        m.centre = OscillatorRun::cubicCentre;
        m.m0 = a[0] * t0 + a[2] * t2;
        m.m1 = h * (a[1] * t2 + a[3] * t4);
        m.m2 = (h * h) * (a[0] * t2 + a[2] * t4);
        m.m3 = (h * h * h) * (a[1] * t4 + a[3] * t6);
        m.m4 = (h * h * h * h) * (a[0] * t4 + a[2] * t6);
        m.mean = m.m0 / runLength;
        m.slope = m.m1 / (runLength * (runLength * runLength - 1.0) / 12.0);
        return m;
    }

    /** Moves phases and wobbles on by a stretch of steps and works out each partial's path. */
    template <bool wobbling>
    HALCYRA_LANES_INLINE void advanceRun (double* phases, double* wobbles, const StepMoments& mo, int n,
                                          const float* wobbleSteps, float wobbleDepth, PartialPaths& paths) noexcept
    {
        const double depth = 0.00018 * (double) wobbleDepth;
        for (int k = 0; k < numPartials; k += 4)
        {
            const D4 w = __builtin_convertvector (load<F4> (wobbleSteps + k), D4), w2 = w * w;
            const D4 wobble = loadD4 (wobbles + k), phase = loadD4 (phases + k), ratio = loadD4 (partialRatio + k);
            D4 s {}, c {};
            if constexpr (wobbling)   // without depth the wobble moves nothing but its own phase
                sinCosDouble (wobble + (mo.centre + 1.0) * w, s, c);

            // Σ inc(i)·sin(middle + (i − centre)·ω) by the sine's series to the fourth power: the
            // wobble turns at most 0.01 rad either side of the middle.
            const D4 sum = s * (mo.m0 - 0.5 * w2 * mo.m2 + (w2 * w2 * (1.0 / 24.0)) * mo.m4)
                         + c * (w * mo.m1 - (w2 * w * (1.0 / 6.0)) * mo.m3);
            const D4 total = ratio * (mo.m0 + depth * sum);
            const D4 slope = ratio * (mo.slope * (1.0 + depth * s) + mo.mean * depth * c * w);

            __builtin_memcpy (paths.start + k, &phase, sizeof (phase));
            __builtin_memcpy (paths.slope + k, &slope, sizeof (slope));
            __builtin_memcpy (paths.total + k, &total, sizeof (total));
            const D4 step = total * (1.0 / n) - slope * mo.centre;
            __builtin_memcpy (paths.step + k, &step, sizeof (step));

            const D4 nextPhase = wrapLanes (phase + total, wrapTurn), nextWobble = wrapLanes (wobble + (double) n * w, wrapTurn);
            __builtin_memcpy (phases + k, &nextPhase, sizeof (nextPhase));
            __builtin_memcpy (wobbles + k, &nextWobble, sizeof (nextWobble));
        }
    }

    /** Lane j of the result is the sum of the lanes of v[j]. */
    HALCYRA_LANES_INLINE F4 sumEachRow (F4 v0, F4 v1, F4 v2, F4 v3) noexcept
    {
        const F4 a = __builtin_shufflevector (v0, v1, 0, 4, 2, 6) + __builtin_shufflevector (v0, v1, 1, 5, 3, 7);
        const F4 b = __builtin_shufflevector (v2, v3, 0, 4, 2, 6) + __builtin_shufflevector (v2, v3, 1, 5, 3, 7);
        return __builtin_shufflevector (a, b, 0, 1, 4, 5) + __builtin_shufflevector (a, b, 2, 3, 6, 7);
    }

    /** A complex value per partial: partials 0 … 7 in one vector, 8 … 11 in another. */
    struct PartialRotors
    {
        F8 lowRe, lowIm;
        F4 highRe, highIm;

        /** e^{jx} for the twelve x, reduced in double first. */
        HALCYRA_LANES_INLINE static PartialRotors of (const double* x) noexcept
        {
            PartialRotors r;
            const F8 low = join (__builtin_convertvector (reduceTurns (loadD4 (x)), F4),
                                 __builtin_convertvector (reduceTurns (loadD4 (x + 4)), F4));
            sinCosPi (low, r.lowIm, r.lowRe);
            sinCosPi (__builtin_convertvector (reduceTurns (loadD4 (x + 8)), F4), r.highIm, r.highRe);
            return r;
        }

        /** The real and imaginary parts, partial by partial. */
        HALCYRA_LANES_INLINE void storeTo (float* re, float* im) const noexcept
        {
            store (re, lowRe);
            store (re + 8, highRe);
            store (im, lowIm);
            store (im + 8, highIm);
        }

        HALCYRA_LANES_INLINE void rotate (const PartialRotors& by) noexcept
        {
            const F8 re = lowRe * by.lowRe - lowIm * by.lowIm;
            lowIm = lowRe * by.lowIm + lowIm * by.lowRe;
            lowRe = re;
            const F4 hr = highRe * by.highRe - highIm * by.highIm;
            highIm = highRe * by.highIm + highIm * by.highRe;
            highRe = hr;
        }
    };

    /** Each partial's rotation before the stretch's first sample, times its gain (rotations are
        linear: the gain rides along). */
    HALCYRA_LANES_INLINE PartialRotors startRotation (const PartialPaths& paths, const float* gains) noexcept
    {
        PartialRotors z = PartialRotors::of (paths.start);
        const F8 gainLow = load<F8> (gains);
        const F4 gainHigh = load<F4> (gains + 8);
        z.lowRe *= gainLow;
        z.lowIm *= gainLow;
        z.highRe *= gainHigh;
        z.highIm *= gainHigh;
        return z;
    }

    /** r^1 … r^B by squaring, so that none is more than three multiplies deep. */
    template <size_t B>
    HALCYRA_LANES_INLINE void powersOf (const PartialRotors& r, PartialRotors (&to)[B]) noexcept
    {
        to[0] = r;
        to[1] = r;
        to[1].rotate (r);
        to[2] = to[1];
        to[2].rotate (r);
        to[3] = to[1];
        to[3].rotate (to[1]);
        for (size_t j = 4; j < B; ++j)
        {
            to[j] = to[3];
            to[j].rotate (to[j - 4]);
        }
    }

    /** How the steps change within a stretch: not enough to matter, slightly (each partial's
        block turns by less than 1e-4 rad, as a slow drift moves them), or more (a glide, a bend). */
    enum class Bend { none, slight, full };

    /** A partial-lane rotation by small angles: e^{ia} ≈ 1 + ia, off by a²/2 (below 5e-9 here). */
    HALCYRA_LANES_INLINE void turnSlightly (PartialRotors& p, F8 low, F4 high) noexcept
    {
        const F8 re = p.lowRe - low * p.lowIm;
        p.lowIm = p.lowIm + low * p.lowRe;
        p.lowRe = re;
        const F4 hr = p.highRe - high * p.highIm;
        p.highIm = p.highIm + high * p.highRe;
        p.highRe = hr;
    }

    /** The sound of a stretch goes by blocks of B samples. The phase within the stretch is
        θ(i) = start + (i + 1)·step + slope·i(i + 1)/2, so from the block starting at sample b,
        sample b + j lies at θ(b − 1) + (j + 1)·(step + slope·b) + slope·j(j + 1)/2: its rotation
        is z·p[j], z the rotation at the block's start and p[j] a power fixed for the block. z
        moves on once per block, by p[B − 1], and where the steps bend each p[j] turns once per
        block, by B·slope·(j + 1). Nothing waits on the sample before. */
    template <Bend bend, int B>
    struct BlockPowers
    {
        PartialRotors p[(size_t) B], turns[(size_t) B];
        F8 slopeLow;
        F4 slopeHigh;

        HALCYRA_LANES_INLINE void prepare (const PartialPaths& paths, int n) noexcept
        {
            alignas (32) double step[16] {};
            alignas (32) float slope[16] {};
            for (int k = 0; k < numPartials; ++k)
            {
                step[k] = bend != Bend::none ? paths.step[k] : paths.total[k] * (1.0 / n);
                slope[k] = (float) paths.slope[k];
            }
            powersOf (PartialRotors::of (step), p);
            slopeLow = load<F8> (slope);
            slopeHigh = load<F4> (slope + 8);
            if constexpr (bend == Bend::slight)
            {
                for (int j = 1; j < B; ++j)   // by slope·j(j + 1)/2
                {
                    const float times = 0.5f * (float) (j * (j + 1));
                    turnSlightly (p[j], slopeLow * times, slopeHigh * times);
                }
            }
            else if constexpr (bend == Bend::full)
            {
                // e^{i·slope·j(j+1)/2} grows by e^{i·slope·j} from one j to the next.
                PartialRotors bends[(size_t) B];
                powersOf (PartialRotors::of (paths.slope), bends);
                PartialRotors curve = bends[0];
                for (int j = 1; j < B; ++j)
                {
                    p[j].rotate (curve);
                    if (j + 1 < B)
                        curve.rotate (bends[j]);
                }
                powersOf (bends[B - 1], turns);
            }
        }

        /** Turns power j on to the next block. */
        HALCYRA_LANES_INLINE void advance (int j) noexcept
        {
            if constexpr (bend == Bend::slight)
                turnSlightly (p[j], slopeLow * ((float) (B * (j + 1))), slopeHigh * ((float) (B * (j + 1))));
            else if constexpr (bend == Bend::full)
                p[j].rotate (turns[j]);
        }
    };

    /** Without frequency modulation only the imaginary part of z·p[j] is needed per sample: a
        multiply and a fused multiply-add per lane, against the four of a complex multiply. */
    template <Bend bend>
    HALCYRA_LANES_INLINE void blockRun (const PartialPaths& paths, int n, const float* gains, F4* rows) noexcept
    {
        BlockPowers<bend, block> powers;
        powers.prepare (paths, n);
        PartialRotors z = startRotation (paths, gains);
        for (int b = 0; b < n; b += block)
        {
            for (int j = 0; j < block; ++j)   // rows has room for whole blocks
            {
                const auto& p = powers.p[j];
                const F8 low = z.lowRe * p.lowIm + z.lowIm * p.lowRe;
                const F4 high = z.highRe * p.highIm + z.highIm * p.highRe;
                rows[b + j] = (lowHalf (low) + highHalf (low)) + high;
            }
            z.rotate (powers.p[block - 1]);
            for (int j = 0; j < block; ++j)
                powers.advance (j);
        }
    }

    /** Column k of as many rows as V has lanes. */
    template <typename V>
    HALCYRA_LANES_INLINE V column (const float (&rows)[laneCount<V>][16], int k) noexcept
    {
        if constexpr (laneCount<V> == 8)
            return V { rows[0][k], rows[1][k], rows[2][k], rows[3][k], rows[4][k], rows[5][k], rows[6][k], rows[7][k] };
        else
            return V { rows[0][k], rows[1][k], rows[2][k], rows[3][k] };
    }

    /** B rotations of the partials (partials in the lanes) as twelve vectors of B lanes each
        (one per partial, the rotations in the lanes). */
    template <typename V, size_t B>
    HALCYRA_LANES_INLINE void byPartial (const PartialRotors (&rows)[B], V (&re)[numPartials], V (&im)[numPartials]) noexcept
    {
        alignas (32) float rowRe[B][16], rowIm[B][16];
        for (size_t j = 0; j < B; ++j)
            rows[j].storeTo (rowRe[j], rowIm[j]);
        for (int k = 0; k < numPartials; ++k)
        {
            re[k] = column<V> (rowRe, k);
            im[k] = column<V> (rowIm, k);
        }
    }

    /** Under frequency modulation partial k sounds sin(θₖ + (0.08 + 0.02·k)·fm): Im(z·p[j]·e^{i·0.08·fm}·u^k)
        with u = e^{i·0.02·fm}. Here the samples of a block lie side by side in the lanes, so that
        the shifts of all twelve partials come from two short series per block and about a complex
        multiply per partial, rather than a series per partial and sample. A block is as many
        samples as V has lanes: four where vectors are 128 bits wide (SSE, NEON), whose eight-lane
        vectors GCC would keep largely in memory here. Writes whole blocks. */
    template <Bend bend, typename V>
    HALCYRA_LANES_INLINE void fmBlockRun (const PartialPaths& paths, const float* fm, int n, const float* gains,
                                          float* sums) noexcept
    {
        constexpr int B = laneCount<V>;
        BlockPowers<bend, B> powers;
        powers.prepare (paths, n);

        // Each partial's B powers (and turns) as one vector over the block's samples.
        V pRe[numPartials], pIm[numPartials], tRe[numPartials], tIm[numPartials];
        byPartial (powers.p, pRe, pIm);
        if constexpr (bend == Bend::full)
            byPartial (powers.turns, tRe, tIm);
        alignas (32) float slope[16];
        store (slope, powers.slopeLow);
        store (slope + 8, powers.slopeHigh);
        V blockTurns {}, slopeTurns[numPartials];   // where the steps bend slightly: each power's turn per block
        for (int j = 0; j < B; ++j)
            blockTurns[j] = (float) (B * (j + 1));
        if constexpr (bend == Bend::slight)
            for (int k = 0; k < numPartials; ++k)
                slopeTurns[k] = slope[k] * blockTurns;

        PartialRotors z = startRotation (paths, gains);
        for (int b = 0; b < n; b += B)
        {
            // e^{i·(0.08 + 0.02·k)·fm} along four chains (k mod 4), each stepping by u⁴, so that
            // no partial waits on the one before.
            const V f = load<V> (fm + b);
            V us, uc;
            sinCosSmall (0.02f * f, us, uc);
            const V u2c = uc * uc - us * us, u2s = 2.0f * us * uc;
            const V u4c = u2c * u2c - u2s * u2s, u4s = 2.0f * u2s * u2c;
            V es[4], ec[4];
            es[0] = u4s;   // e^{i·0.08·fm} = u⁴
            ec[0] = u4c;
            es[1] = es[0] * uc + ec[0] * us;
            ec[1] = ec[0] * uc - es[0] * us;
            es[2] = es[0] * u2c + ec[0] * u2s;
            ec[2] = ec[0] * u2c - es[0] * u2s;
            es[3] = es[1] * u2c + ec[1] * u2s;
            ec[3] = ec[1] * u2c - es[1] * u2s;

            alignas (32) float zRe[16], zIm[16];
            z.storeTo (zRe, zIm);
            // Read back from memory, one broadcast load each, rather than lanes extracted from the
            // registers.
            asm volatile ("" : : "r" (zRe), "r" (zIm) : "memory");

            V sum {};
            for (int k = 0; k < numPartials; ++k)
            {
                const int chain = k & 3;
                const V xr = zRe[k] * pRe[k] - zIm[k] * pIm[k];
                const V xi = zRe[k] * pIm[k] + zIm[k] * pRe[k];
                sum += xi * ec[chain] + xr * es[chain];
                if (k + 4 < numPartials)
                {
                    const V nextC = ec[chain] * u4c - es[chain] * u4s;
                    es[chain] = es[chain] * u4c + ec[chain] * u4s;
                    ec[chain] = nextC;
                }

                if constexpr (bend == Bend::slight)
                {
                    const V a = slopeTurns[k];
                    const V r = pRe[k] - a * pIm[k];
                    pIm[k] = pIm[k] + a * pRe[k];
                    pRe[k] = r;
                }
                else if constexpr (bend == Bend::full)
                {
                    const V r = pRe[k] * tRe[k] - pIm[k] * tIm[k];
                    pIm[k] = pRe[k] * tIm[k] + pIm[k] * tRe[k];
                    pRe[k] = r;
                }
            }
            store (sums + b, sum);
            z.rotate (powers.p[B - 1]);
            powers.advance (B - 1);
        }
    }

    template <bool withFm, typename V>
    HALCYRA_LANES_INLINE void soundRun (const PartialPaths& paths, const float* fm, int n, const float* gains,
                                        float gainLeft, float gainRight, float* left, float* right) noexcept
    {
        // Held at a constant step, a partial strays from its path by at most |slope|·n²/8.
        double stray = 0, steepest = 0;
        for (int k = 0; k < 12; ++k)
        {
            stray += std::abs (paths.slope[k]) * (double) gains[k];
            steepest = std::max (steepest, std::abs (paths.slope[k]));
        }
        const Bend bend = stray * (double) (n * n) / 8.0 <= 1e-6 ? Bend::none
                        : steepest * (double) (block * block) <= 1e-4 ? Bend::slight   // the largest turn of a block's power
                        : Bend::full;

        if constexpr (withFm)
        {
            alignas (32) float sums[runLength + block];
            if (bend == Bend::none)
                fmBlockRun<Bend::none, V> (paths, fm, n, gains, sums);
            else if (bend == Bend::slight)
                fmBlockRun<Bend::slight, V> (paths, fm, n, gains, sums);
            else
                fmBlockRun<Bend::full, V> (paths, fm, n, gains, sums);

            int i = 0;
            for (; i + 8 <= n; i += 8)
            {
                const F8 sum = load<F8> (sums + i);
                store (left + i, load<F8> (left + i) + gainLeft * sum);
                store (right + i, load<F8> (right + i) + gainRight * sum);
            }
            for (; i < n; ++i)
            {
                left[i] += gainLeft * sums[i];
                right[i] += gainRight * sums[i];
            }
            return;
        }

        alignas (32) F4 rows[runLength + block];
        if (bend == Bend::none)
            blockRun<Bend::none> (paths, n, gains, rows);
        else if (bend == Bend::slight)
            blockRun<Bend::slight> (paths, n, gains, rows);
        else
            blockRun<Bend::full> (paths, n, gains, rows);
        for (int i = n; i < ((n + 3) & ~3); ++i)
            rows[i] = F4 {};

        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            const F4 sum = sumEachRow (rows[i], rows[i + 1], rows[i + 2], rows[i + 3]);
            store (left + i, load<F4> (left + i) + gainLeft * sum);
            store (right + i, load<F4> (right + i) + gainRight * sum);
        }
        if (i < n)
        {
            const F4 sum = sumEachRow (rows[i], rows[i + 1], rows[i + 2], rows[i + 3]);
            for (int j = 0; i + j < n; ++j)
            {
                left[i + j] += gainLeft * sum[j];
                right[i + j] += gainRight * sum[j];
            }
        }
    }

    HALCYRA_DISPATCH (partialRunDispatched,
                      (double* phases, double* wobbles, const double* inc, const float* fm, int numSamples,
                       const PartialRunSettings& s, float* left, float* right),
                      (phases, wobbles, inc, fm, numSamples, s, left, right))
    {
        using FmLanes = std::conditional_t<(dispatchTarget >= 3), F8, F4>;   // see fmBlockRun

        // A straight line through the steps fits a held or slowly drifting pitch closely; a glide
        // bends away from it, and then the run goes in stretches as short as the voice asks (see
        // PadSynthVoice::glideStretch), where the line fits again. Where the glide arrives, its
        // steps turn sharply (all but the cosine curve's): a stretch ends there, and the steady
        // rest of the run is one stretch.
        const int glideEnd = std::min (s.glideSamples, numSamples);
        const int glideStretch = std::max (s.glideStretch, 1);
        for (int pos = 0, n = 0; pos < numSamples; pos += n)
        {
            n = pos < glideEnd ? std::min (glideStretch, glideEnd - pos) : numSamples - pos;
            const double* at = inc + pos;
            PartialPaths paths;
            const bool closedForm = s.stepCubic != nullptr && n == runLength;
            if (s.wobbleDepth != 0.0f)
                advanceRun<true> (phases, wobbles, closedForm ? momentsOfCubic (s.stepCubic) : momentsOf<true> (at, n), n,
                                  s.wobbleSteps, s.wobbleDepth, paths);
            else
                advanceRun<false> (phases, wobbles, closedForm ? momentsOfCubic (s.stepCubic) : momentsOf<false> (at, n), n,
                                   s.wobbleSteps, s.wobbleDepth, paths);
            if (s.gains == nullptr)
                continue;
            if (fm != nullptr)
                soundRun<true, FmLanes> (paths, fm + pos, n, s.gains, s.gainLeft, s.gainRight, left + pos, right + pos);
            else
                soundRun<false, FmLanes> (paths, fm, n, s.gains, s.gainLeft, s.gainRight, left + pos, right + pos);
        }
    }
}

void renderPartials (double* phases, double* wobbles, const double* inc, const float* fm, int numSamples,
                     const PartialRunSettings& settings, float* left, float* right) noexcept
{
    if (numSamples > 0)
        partialRunDispatched (phases, wobbles, inc, fm, std::min (numSamples, runLength), settings, left, right);
}

} // namespace velmora::voicekernels
