// The voice's filters and their coefficients, in the plain formulas' float operations and order.
// This file is compiled without fused multiply-adds (see CMakeLists.txt): the filters feed back,
// so a state that rounded differently even once in a while would wander off.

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
