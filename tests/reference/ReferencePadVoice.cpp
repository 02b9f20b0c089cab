/*
 * Renders one pad voice directly from the formulas, sample by sample with double-precision phases,
 * as the plain side of the engine comparison. Each sample draws one noise value and advances the
 * glide and envelope. It then sums every unison copy's oscillators and partials with per-copy
 * panning, saturates the sum through tanh and the voice's filters, and adds the result into the
 * output. Per-copy phases, start delays and drift persist in members between blocks. The
 * near-Nyquist fades are recomputed at the start of every voicekernels::runLength samples.
 */
#include "ReferencePadVoice.h"

#include "engine/VoiceKernels.h"
#include "engine/Waveshapes.h"

namespace velmora::reference
{

namespace
{
    // Brings a phase into [0, 2π) by whole turns. Callers add one step at a time, so usually a
    // single pass is enough: 7.0 becomes about 0.717.
    double wrapDouble (double x) noexcept
    {
        while (x >= (double) twoPi) x -= (double) twoPi;
        while (x < 0.0) x += (double) twoPi;
        return x;
    }
}

void ReferencePadVoice::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    // With no note playing, nothing is rendered and the idle check at the end is not reached
    // either.
    if (getCurrentlyPlayingNote() < 0)
        return;

    // A zero-length block skips rendering but still reaches the idle check below.
    if (numSamples > 0)
    {
        const auto& c = config;

        // With pwmAmount 0.5 and leftLift 0, pw is 0.5. With both at 1, it is 0.5 + 0.32 + 0.14 =
        // 0.96, which is clamped to 0.92.
        const float pw = juce::jlimit (0.08f, 0.92f, 0.5f + 0.64f * (c.pwmAmount - 0.5f) + 0.14f * c.leftLift);
        const float pwB = 0.84f * pw;
        const float partialLevel = 1.0f + 0.28f * c.shimmer + 0.08f * c.leftLift;
        const float airAmount = (0.05f + 0.08f * c.leftOpen) * c.noiseMix;
        const float grainAmount = (0.01f + 0.03f * velocity) * c.characterAmount;
        const float morph = juce::jlimit (0.0f, 1.0f, c.filterMorph);
        // The FM index reaches its 2.6 cap once fmAmount passes about 1.18.
        const float fmIndex = juce::jlimit (0.0f, 2.6f, 2.2f * c.fmAmount);
        const float driftDepth = 0.45f * c.movement + 2.4f * c.driftAmount + 0.9f * c.vintageAmount;
        const float characterDrive = 1.0f + (1.2f + 1.8f * velocity) * c.characterAmount;
        const float drive = 1.0f + 3.8f * c.filterDrive + 0.5f * c.vintageAmount;
        const float core = juce::jlimit (0.0f, 1.0f, c.padCoreMix);

        const int numCopies = unisonCount (c.unisonVoices);
        // Equal-power scaling across copies: four copies give 0.5 each.
        const float norm = 1.0f / std::sqrt ((float) numCopies);
        const float centre = (float) (numCopies - 1) / 2.0f;
        // With five copies, centre is 2, so positions run from -1 to 1. With one copy, halfWidth
        // stays at 1 so the division below never divides by zero.
        const float halfWidth = juce::jmax (1.0f, centre);

        const float aLevel = juce::jlimit (0.0f, 1.0f, c.oscALevel);
        const float bLevel = juce::jlimit (0.0f, 1.0f, c.oscBLevel);
        const float subLevel = juce::jlimit (0.0f, 1.0f, c.subLevel);
        const float fatLevel = juce::jlimit (0.0f, 1.0f, c.fatAmount);
        const float ringLevel = juce::jlimit (0.0f, 1.0f, c.ringModAmount);
        const float fmRatio = juce::jlimit (0.25f, 8.0f, c.fmRatio);
        // A subOctave of 2 or more runs the sub at a quarter of the frequency, otherwise at half.
        const float subDivisor = c.subOctave >= 2 ? 4.0f : 2.0f;
        const float driftStep = 0.00003f + 0.00014f * c.driftAmount + 0.00005f * c.vintageAmount;
        const float wobbleDepth = c.driftAmount + 0.4f * c.vintageAmount;
        const float wobbleStepBase = 0.00006f + 0.00011f * c.movement;
        const float panWidth = 0.16f + 0.84f * c.spread;
        const float airRight = 0.94f + 0.08f * c.spread;

        // A mono buffer receives only the left signal, and a buffer with no channels receives
        // nothing.
        float* left = output.getNumChannels() > 0 ? output.getWritePointer (0) : nullptr;
        float* right = output.getNumChannels() > 1 ? output.getWritePointer (1) : nullptr;

        // Filled lazily per copy: a copy's fades are read only after fadeSet marks them computed.
        float fade[maxUnison][numPartials];
        bool fadeSet[maxUnison] {};

        for (int i = 0; i < numSamples; ++i)
        {
            // Resets at the start of each run of voicekernels::runLength samples, so the fades
            // follow the pitch at the first sample of each run. The count restarts with every
            // block.
            if (i % voicekernels::runLength == 0)
                std::fill (fadeSet, fadeSet + maxUnison, false);

            // Exactly one noise value per sample is shared by the waveshapes, grain and air of
            // every copy. Two voices seeded alike stay in step only while that count matches.
            const float r = bipolar();
            // A slow one-pole lowpass of the noise. Subtracting it below leaves high-passed noise
            // for the air.
            noiseLowpass = 0.992f * noiseLowpass + 0.008f * r;

            if (glideSamplesRemaining > 0.0f && glideSamplesTotal > 0.0f)
            {
                // Glide progress runs from 0 to 1. With a total of 100 and 25 remaining, x is
                // 0.75. Curve 1 makes it 0.5625, and curve 2 makes it 0.5 − 0.5·cos(0.75π) ≈
                // 0.854.
                float x = juce::jlimit (0.0f, 1.0f, 1.0f - glideSamplesRemaining / juce::jmax (glideSamplesTotal, 1.0f));
                if (c.glideCurve == 1)
                    x = x * x;
                else if (c.glideCurve == 2)
                    x = 0.5f - 0.5f * std::cos (pi * x);

                currentFrequency = glideStartFrequency + (glideTargetFrequency - glideStartFrequency) * x;
                glideSamplesRemaining -= 1.0f;
            }
            else
            {
                // With no glide in progress, the pitch sits on the target.
                currentFrequency = glideTargetFrequency;
            }

            const float env = envelope.nextSample();

            // Filter coefficients follow the envelope and pitch every eighth sample, counted from
            // each block's start: a 20-sample block updates at 0, 8 and 16.
            if (i % 8 == 0)
                updateFilters (env, morph, currentFrequency);

            const float grain = grainAmount * r;
            const float air = airAmount * (r - noiseLowpass);

            float L = 0.0f, R = 0.0f;

            for (int u = 0; u < numCopies; ++u)
            {
                const auto uu = (size_t) u;
                // A copy still waiting out its start delay stays silent, and its phases stay
                // frozen for that sample.
                if (startDelay[uu] > 0.0f)
                {
                    startDelay[uu] -= 1.0f;
                    continue;
                }

                // Positions are decided by unisonVoices itself, not by the copy count: below 2
                // every copy sits at the centre.
                const float position = c.unisonVoices >= 2 ? ((float) u - centre) / halfWidth : 0.0f;

                // Pitch and phases in double precision: a float phase would round every step.
                driftPhase[uu] = wrapDouble (driftPhase[uu] + (double) driftStep);
                const float centsBase = c.unisonDetune * position + (0.3f + 0.8f * c.vintageAmount) * detuneOffset[uu];
                const double cents = (double) centsBase
                                   + (double) driftDepth * (std::sin (driftPhase[uu])
                                                            + 0.35 * std::sin (0.47 * driftPhase[uu] + (double) detuneOffset[uu]));
                // The phase increment is in radians per sample: 440 Hz at 48 kHz with 0 cents
                // gives 2π·440/48000 ≈ 0.0576.
                const double inc = std::pow (2.0, cents / 1200.0) * (double) currentFrequency * (double) twoPi / sampleRate;

                if (! fadeSet[uu])
                {
                    for (int k = 0; k < numPartials; ++k)
                        fade[uu][k] = fadeNearNyquist ? voicekernels::nyquistFade ((double) partialRatio[k] * inc / (double) twoPi) : 1.0f;
                    fadeSet[uu] = true;
                }

                const double oldA = phaseA[uu];
                phaseA[uu] = wrapDouble (oldA + inc);
                // A wrap of A shows as the new phase falling below the old. B then restarts from 0
                // and still advances by one increment in the same sample.
                if (c.oscSync && phaseA[uu] < oldA)
                    phaseB[uu] = 0.0;
                phaseB[uu] = wrapDouble (phaseB[uu] + inc);

                phaseFm[uu] = wrapDouble (phaseFm[uu] + (double) fmRatio * inc);
                phaseSub[uu] = wrapDouble (phaseSub[uu] + inc / (double) subDivisor);

                // The FM source uses B's shape at fmRatio times the pitch. It shifts A's phase by
                // 1.5·fm and each partial's phase by a smaller amount.
                const float fm = fmIndex * waveshape (c.oscBShape, (float) phaseFm[uu], pwB, r);
                const float a = waveshape (c.oscAShape, wrapPhase ((float) phaseA[uu] + 1.5f * fm), pw, r) * aLevel;
                const float b = waveshape (c.oscBShape, (float) phaseB[uu], pwB, r) * bLevel;
                const float s = waveshape (c.subShape, (float) phaseSub[uu], 0.5f, r) * subLevel;
                // A square wave taken from the sign of the sub phase.
                const float fat = (std::sin ((float) phaseSub[uu]) >= 0.0f ? 1.0f : -1.0f) * fatLevel;
                const float ring = a * b * ringLevel;

                const float p = position * panWidth + 0.12f * panOffset[uu];
                const float gainL = 0.5f - 0.34f * p;
                // Position 1 with full spread gives gains of 0.16 left and 0.84 right. panOffset
                // can push p past ±1.
                const float gainR = 0.5f + 0.34f * p;

                float coreL = 0.0f, coreR = 0.0f;
                auto& pp = partialPhase[uu];
                auto& wp = partialWobblePhase[uu];
                for (int k = 0; k < numPartials; ++k)
                {
                    const auto kk = (size_t) k;
                    // The partial phases add up in double precision (a float sum would round
                    // the pitch of a long note away by up to a tenth of a cent).
                    wp[kk] = wrapDouble (wp[kk] + (double) (wobbleStepBase + 0.00001f * (float) k));
                    pp[kk] = wrapDouble (pp[kk] + (double) partialRatio[kk] * inc
                                                   * (1.0 + 0.00018 * std::sin (wp[kk]) * (double) wobbleDepth));
                    // The partial's FM share grows with k: partial 0 gets 0.08·fm, and each
                    // further partial 0.02 more.
                    const float v = (float) std::sin (pp[kk] + (double) ((0.06f + 0.02f * (float) (k + 1)) * fm))
                                  * partialGain[k] * partialLevel * fade[uu][k];
                    coreL += v * gainL;
                    coreR += v * gainR;
                }

                // Oscillator A leans left and B leans right, mirrored on the other channel. Sub,
                // fat and ring are centred.
                L += (core * coreL + 0.62f * a + 0.54f * b + 0.52f * s + 0.18f * fat + 0.52f * ring) * norm;
                R += (core * coreR + 0.54f * a + 0.62f * b + 0.52f * s + 0.18f * fat + 0.52f * ring) * norm;
            }

            const float amp = 0.22f * env * velocity;
            // Noise is added before saturation. The right channel's air is scaled by airRight, so
            // the two sides differ slightly.
            const float yL = std::tanh ((L + grain + air) * amp * drive * characterDrive);
            const float yR = std::tanh ((R + grain + airRight * air) * amp * drive * characterDrive);

            float oL = filters[filterL].processSample (yL);
            float oR = filters[filterR].processSample (yR);

            // At or below this morph level, the morph filters receive no samples and their state
            // holds. At morph 1, the output is 0.72 times the main filter plus 1.08 times the
            // morph filter.
            if (morph > 0.002f)
            {
                const float bL = filters[morphFilterL].processSample (yL);
                const float bR = filters[morphFilterR].processSample (yR);
                oL = oL + morph * (0.72f * oL + 1.08f * bL - oL);
                oR = oR + morph * (0.72f * oR + 1.08f * bR - oR);
            }

            // Adds into the output, so every voice of the synthesiser sums into the same buffer.
            if (left != nullptr)
                left[startSample + i] += oL;
            if (right != nullptr)
                right[startSample + i] += oR;
        }
    }

    // The note is released only once the envelope is idle and no legato note is waiting.
    if (envelope.isIdle() && ! legatoPending)
        clearCurrentNote();
}

} // namespace velmora::reference
