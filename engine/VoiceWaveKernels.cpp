// The voice's drive. Nothing computed here feeds back, so fused multiply-adds are welcome (see
// CMakeLists.txt); every result stays within about 1e-7 of the plain formulas.

#include "VoiceKernels.h"
#include "Dispatch.h"
#include "LaneMath.h"

#include <algorithm>

namespace velmora::voicekernels
{

namespace
{
    using namespace velmora::lanes;

    HALCYRA_LANES_INLINE void driveLanes (const DriveSettings& d, const float* left, const float* right, const float* noise,
                                          const float* air, const float* env, float* outLeft, float* outRight) noexcept
    {
        const F8 grain = d.grainAmount * load<F8> (noise);
        const F8 a = load<F8> (air);
        const F8 amp = 0.22f * load<F8> (env) * d.velocity;
        store (outLeft, tanhLanes ((load<F8> (left) + grain + a) * amp * d.drive * d.characterDrive));
        store (outRight, tanhLanes ((load<F8> (right) + grain + d.airRight * a) * amp * d.drive * d.characterDrive));
    }

    HALCYRA_DISPATCH (driveDispatched,
                      (const DriveSettings& d, const float* left, const float* right, const float* noise,
                       const float* air, const float* env, int numSamples, float* outLeft, float* outRight),
                      (d, left, right, noise, air, env, numSamples, outLeft, outRight))
    {
        int start = 0;
        for (; start + 8 <= numSamples; start += 8)
            driveLanes (d, left + start, right + start, noise + start, air + start, env + start, outLeft + start, outRight + start);

        if (start < numSamples)
        {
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
