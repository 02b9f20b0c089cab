// The voice's drive. Nothing computed here feeds back, so fused multiply-adds are welcome (see
// CMakeLists.txt); every result stays within about 4e-7 of the plain formulas.

#include "VoiceKernels.h"
#include "Dispatch.h"
#include "LaneMath.h"

#include <algorithm>

namespace velmora::voicekernels
{

namespace
{
    using namespace velmora::lanes;

    /** tanh x within 4e-7: an odd rational function of degree 13 over 6, clamped where tanh is
        1 to float precision. Cheaper than the exponential form and accurate enough for a signal
        that nothing feeds back. */
    HALCYRA_LANES_INLINE F8 tanhRational (F8 x) noexcept
    {
        constexpr float edge = 7.90531110763549805f;
        // Past ±edge the input is pinned to the edge, so larger inputs and infinities give the
        // edge's output; a NaN fails both comparisons and passes through.
        x = select (x > edge, splat<F8> (edge), select (x < -edge, splat<F8> (-edge), x));
        const F8 x2 = x * x;
        // p and q are polynomials in x², so x * p / q is odd: a negated input gives exactly the
        // negated output.
        F8 p = x2 * -2.76076847742355e-16f + 2.00018790482477e-13f;
        p = p * x2 - 8.60467152213735e-11f;
        p = p * x2 + 5.12229709037114e-08f;
        p = p * x2 + 1.48572235717979e-05f;
        p = p * x2 + 6.37261928875436e-04f;
        p = p * x2 + 4.89352455891786e-03f;
        F8 q = x2 * 1.19825839466702e-06f + 1.18534705686654e-04f;
        q = q * x2 + 2.26843463243900e-03f;
        q = q * x2 + 4.89352518554385e-03f;
        return x * p / q;
    }

    HALCYRA_LANES_INLINE void driveLanes (const DriveSettings& d, const float* left, const float* right, const float* noise,
                                          const float* air, const float* env, float* outLeft, float* outRight) noexcept
    {
        // One noise draw per sample feeds both channels, scaled by the shared grain amount.
        const F8 grain = d.grainAmount * load<F8> (noise);
        const F8 a = load<F8> (air);
        // The envelope and velocity scale the summed input ahead of both drive gains, so a zero
        // envelope gives zero output for finite inputs; the air input reaches the right channel
        // only after scaling by airRight.
        const F8 amp = 0.22f * load<F8> (env) * d.velocity;
        store (outLeft, tanhRational ((load<F8> (left) + grain + a) * amp * d.drive * d.characterDrive));
        store (outRight, tanhRational ((load<F8> (right) + grain + d.airRight * a) * amp * d.drive * d.characterDrive));
    }

    HALCYRA_DISPATCH (driveDispatched,
                      (const DriveSettings& d, const float* left, const float* right, const float* noise,
                       const float* air, const float* env, int numSamples, float* outLeft, float* outRight),
                      (d, left, right, noise, air, env, numSamples, outLeft, outRight))
    {
        // Whole groups of eight are read and written in place in the caller's buffers.
        int start = 0;
        for (; start + 8 <= numSamples; start += 8)
            driveLanes (d, left + start, right + start, noise + start, air + start, env + start, outLeft + start, outRight + start);

        // The last one to seven samples go through zero-filled scratch rows so no lane reads past
        // the caller's ends, and only those samples are copied back; for 21 samples, 0–15 run in
        // place and 16–20 take scratch lanes 0–4.
        if (start < numSamples)
        {
            // out needs no fill: driveLanes writes all eight lanes of both rows.
            alignas (32) float in[5][8] {}, out[2][8];
            const int count = numSamples - start;
            for (int j = 0; j < count; ++j)
            {
                in[0][j] = left[start + j];
                in[1][j] = right[start + j];
                in[2][j] = noise[start + j];
                in[3][j] = air[start + j];
                in[4][j] = env[start + j];
            }
            driveLanes (d, in[0], in[1], in[2], in[3], in[4], out[0], out[1]);
            std::copy (out[0], out[0] + count, outLeft + start);
            std::copy (out[1], out[1] + count, outRight + start);
        }
    }
}

void driveRun (const DriveSettings& d, const float* left, const float* right, const float* noise, const float* air,
               const float* env, int numSamples, float* outLeft, float* outRight) noexcept
{
    driveDispatched (d, left, right, noise, air, env, numSamples, outLeft, outRight);
}

} // namespace velmora::voicekernels
