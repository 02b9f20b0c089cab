/*
 * Applies the effects that follow the voices to a block in place, always in the same order: a bit
 * crusher with sample-and-hold feeding a feedback delay, then a reverb send with pre-delay and a
 * high-passed return, then a tape stage whose wow and flutter move a short delay before tanh
 * saturation. prepare sizes the delay, tape, pre-delay and wet lines from the sample rate, which
 * process then uses for every time setting, and calls reset. Write positions, filter states, held
 * crusher samples and tape phases carry over from block to block. The tape head and the saturation
 * are kernels compiled per instruction set through HALCYRA_DISPATCH.
 */
#include "EffectsChain.h"
#include "Dispatch.h"
#include "LaneMath.h"

#include <algorithm>

namespace velmora
{
namespace
{
    // 2π in double: the tape phases are accumulated and wrapped in double.
    constexpr double twoPiDouble = 6.283185307179586;

    inline float clampUnit (float x) noexcept { return juce::jlimit (-1.0f, 1.0f, x); }

    // Clamps each of the eight lanes to [-1, 1], the lane form of clampUnit.
    inline lanes::F8 clampLanes (lanes::F8 x) noexcept
    {
        x = lanes::select (x > 1.0f, lanes::splat<lanes::F8> (1.0f), x);
        return lanes::select (x < -1.0f, lanes::splat<lanes::F8> (-1.0f), x);
    }

    // Rounds halves away from zero.
    inline int nearest (float x) noexcept { return (int) std::round (x); }

    /** The tape head's motion for a block: wow and flutter steps and depths. */
    struct TapeMotion
    {
        // Increments are in radians per sample and depths in milliseconds, as processTape computes
        // them.
        double wowInc, flutterInc, wowDepth, flutterDepth, sampleRate;
        float drive;
    };

    /** The tape's moving read head over a block: wow and flutter phases, their sines by rotation,
        and each channel's line written and read back between two taps. */
    HALCYRA_DISPATCH (tapeHead,
                      (const TapeMotion& m, double* phase, int& writePos, float* const* lines, int length,
                       float* const* out, int channels, int n),
                      (m, phase, writePos, lines, length, out, channels, n))
    {
        // Wow and flutter move slowly: their sines follow by rotation from an exact start each block
        // (in double, a block of rotations stays within 1e-13 of the sine).
        double wowSin = std::sin (phase[0]), wowCos = std::cos (phase[0]);
        double flutterSin = std::sin (phase[1]), flutterCos = std::cos (phase[1]);
        const double wowStepSin = std::sin (m.wowInc), wowStepCos = std::cos (m.wowInc);
        const double flutterStepSin = std::sin (m.flutterInc), flutterStepCos = std::cos (m.flutterInc);
        // The phases advance separately from the rotated sines, so the values stored back are
        // exact angles from which the next block restarts its sines.
        double wowPhase = phase[0], flutterPhase = phase[1];
        int wp = writePos;

        for (int i = 0; i < n; ++i)
        {
            wowPhase += m.wowInc;
            // A single subtraction is enough while an increment stays below 2π, which holds for
            // the few hertz processTape asks for against any audio sample rate.
            if (wowPhase >= twoPiDouble) wowPhase -= twoPiDouble;
            flutterPhase += m.flutterInc;
            if (flutterPhase >= twoPiDouble) flutterPhase -= twoPiDouble;

            // Angle addition gives sin and cos of the next angle from the current pair and the
            // fixed step pair; nextWow keeps the new sine until the cosine has used the old one.
            const double nextWow = wowSin * wowStepCos + wowCos * wowStepSin;
            wowCos = wowCos * wowStepCos - wowSin * wowStepSin;
            wowSin = nextWow;
            const double nextFlutter = flutterSin * flutterStepCos + flutterCos * flutterStepSin;
            flutterCos = flutterCos * flutterStepCos - flutterSin * flutterStepSin;
            flutterSin = nextFlutter;

            if (channels > 0)
            {
                // Written so that a delay that is not a number reads at the nearest tap, never at
                // an index made from NaN.
                const double wanted = 7.0 + (wowSin * m.wowDepth + flutterSin * m.flutterDepth) * m.sampleRate * 0.001;
                // The delay in samples is 7 plus the swing converted from ms. At 48 kHz, a wow
                // depth of 4.5 ms at a sine of 1 gives 7 + 216 = 223. Holding it in [1, length -
                // 2] keeps readPos at most one length below zero.
                const double delay = wanted >= 1.0 ? std::min (wanted, (double) length - 2.0) : 1.0;
                double readPos = (double) wp - delay;
                while (readPos < 0.0)
                    readPos += length;
                // readPos now lies in [0, length] (length itself only by rounding): no division
                // needed to wrap the two taps.
                const double whole = std::floor (readPos);
                // The taps wrap by comparison; i0 wraps only when rounding has brought readPos to
                // length.
                const int i0 = (int) whole >= length ? (int) whole - length : (int) whole;
                const int i1 = i0 + 1 == length ? 0 : i0 + 1;
                const float frac = (float) (readPos - whole);

                for (int ch = 0; ch < channels; ++ch)
                {
                    float* line = lines[ch];
                    // Each channel's input is written at wp before the two taps are interpolated
                    // linearly. The result is multiplied by the drive, so saturate's tanh sees the
                    // driven signal.
                    line[wp] = out[ch][i];
                    out[ch][i] = (line[i0] + (line[i1] - line[i0]) * frac) * m.drive;   // saturated below
                }
            }

            // The write position advances even with no channels, so the head keeps its place in
            // time.
            wp = wp + 1 == length ? 0 : wp + 1;
        }

        // Stored for the next block, which restarts its rotation from these phases.
        phase[0] = wowPhase;
        phase[1] = flutterPhase;
        writePos = wp;
    }

    /** The tape's saturation, which has no memory: the whole block eight samples at a time. */
    HALCYRA_DISPATCH (saturate,
                      (float* x, int n, float normaliser),
                      (x, n, normaliser))
    {
        using lanes::F8;
        int i = 0;
        for (; i + 8 <= n; i += 8)
            lanes::store (x + i, clampLanes (lanes::tanhLanes (lanes::load<F8> (x + i)) / normaliser));
        // A tail shorter than eight samples is padded with zeros in an aligned scratch block and
        // run through the same lane code. Only its first n - i results are copied back, so no load
        // or store passes the end of x.
        if (i < n)
        {
            alignas (32) float rest[8] {};
            std::copy (x + i, x + n, rest);
            const F8 y = clampLanes (lanes::tanhLanes (lanes::load<F8> (rest)) / normaliser);
            for (int j = 0; i + j < n; ++j)
                x[i + j] = y[j];
        }
    }
}

void EffectsChain::sizeBuffer (juce::AudioBuffer<float>& buffer, int channels, int samples)
{
    // Reallocates and clears only when the shape changes; a buffer already at this size keeps its
    // contents.
    if (buffer.getNumChannels() != channels || buffer.getNumSamples() != samples)
    {
        buffer.setSize (channels, samples);
        buffer.clear();   // a resized line starts silent, never with stale or uninitialised data
    }
}

void EffectsChain::prepare (double newSampleRate, int numOutputChannels, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    numChannels = juce::jmax (1, numOutputChannels);

    // At 48 kHz this gives a 4 s delay line of 192000 samples, a 0.12 s tape line of 5760 and a
    // 0.5 s pre-delay line of 24000; the wet buffer holds one largest block.
    sizeBuffer (delayBuffer, numChannels, (int) std::floor (4.0 * sampleRate));
    sizeBuffer (tapeBuffer, numChannels, (int) std::floor (0.12 * sampleRate));
    sizeBuffer (preDelayBuffer, numChannels, (int) std::floor (0.5 * sampleRate));
    sizeBuffer (wetBuffer, numChannels, juce::jmax (1, maximumBlockSize));

    reverb.setSampleRate (sampleRate);   // tuned to the host rate, not left at 44.1 kHz
    reset();
}

void EffectsChain::reset() noexcept
{
    delayBuffer.clear();
    preDelayBuffer.clear();
    wetBuffer.clear();

    // With the hold count back at zero, the crusher captures a new held sample on the first sample
    // it processes.
    delayWritePos = tapeWritePos = preDelayWritePos = crushCounter = 0;
    heldLeft = heldRight = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        reverbHighpass[ch] = delayToneState[ch] = 0.0f;
    tapePhase[0] = tapePhase[1] = 0.0;
    reverb.reset();
}

void EffectsChain::process (juce::AudioBuffer<float>& block, const FxRenderConfig& config) noexcept
{
    if (block.getNumSamples() < 1)
        return;

    // Each stage works in place: the reverb is sent the crushed and delayed signal, and the tape
    // takes the reverb's output.
    processCrusherAndDelay (block, config);
    processReverbSend (block, config);
    processTape (block, config);
}

int EffectsChain::delaySamplesFor (const FxRenderConfig& config) const noexcept
{
    const int length = delayBuffer.getNumSamples();
    // Converts milliseconds to whole samples, capped at length - 1 so the read never lands on the
    // write position, and at least 1. For example, 375 ms at 48 kHz gives 18000, and 0 ms gives 1.
    int d = (int) std::floor ((double) config.delayTimeMs * sampleRate * 0.001);
    d = juce::jmin (d, juce::jmax (2, length) - 1);
    return d <= 0 ? 1 : d;
}

void EffectsChain::processCrusherAndDelay (juce::AudioBuffer<float>& block, const FxRenderConfig& c) noexcept
{
    const int n = block.getNumSamples();
    const float open = juce::jlimit (0.0f, 1.0f, c.leftOpen);
    const float lofi = juce::jlimit (0.0f, 1.0f, c.lofiAmount);

    // Lofi takes away up to 6 bits and adds up to 5 samples of hold. A bit depth of 12 with lofi
    // 0.5 gives 9 bits and 511 levels.
    const int bits = nearest (c.bitDepth - 6.0f * c.lofiAmount);
    const float levels = std::pow (2.0f, (float) juce::jlimit (4, 16, bits)) - 1.0f;
    const int holdUnlimited = nearest (c.sampleRateReduce + 5.0f * c.lofiAmount);
    const int hold = juce::jlimit (1, 32, holdUnlimited);
    // Uses the unclamped values: a computed depth of 16 or more with a hold below 2 leaves the
    // crusher off, and anything else turns it on.
    const bool crusherOn = bits < 16 || holdUnlimited >= 2;

    const int length = delayBuffer.getNumSamples();
    const int d = delaySamplesFor (c);
    // Mix and feedback rise with the open and lofi amounts, but a mix setting at zero keeps the
    // delay off whatever they are.
    const float mix = c.delayMix <= 0.0001f ? 0.0f : juce::jlimit (0.0f, 1.0f, c.delayMix + 0.08f * open + 0.18f * lofi);
    const float feedback = juce::jlimit (0.0f, 0.98f, c.delayFeedback + 0.08f * lofi);
    // A one-pole coefficient of roughly cutoff over sample rate, with the cutoff running from 500
    // Hz to 12 kHz. Tone 0.5 at 48 kHz gives 6250 / 48000, about 0.13.
    const float tone = juce::jlimit (0.001f, 1.0f, (float) ((500.0 + 11500.0 * juce::jlimit (0.0f, 1.0f, c.delayTone)) / sampleRate));
    const bool delayOn = mix > 0.0001f && length > 0;

    if (! crusherOn && ! delayOn)
        return;

    const int blockChannels = block.getNumChannels();
    // The per-channel filter states hold two channels (the processor runs mono or stereo).
    const int nc = juce::jmin (delayBuffer.getNumChannels(), blockChannels, 2);
    // Maps [-1, 1] onto 0..levels, rounds to the nearest step and maps back.
    auto q = [levels] (float x) { return (float) nearest ((0.5f * x + 0.5f) * levels) / levels * 2.0f - 1.0f; };

    for (int i = 0; i < n; ++i)
    {
        if (crusherOn && blockChannels > 0)
        {
            // crushCounter carries across blocks, so a new sample is captured every hold samples
            // and held in between. A mono block uses its left value for both.
            if (crushCounter == 0)
            {
                heldLeft = q (block.getSample (0, i));
                heldRight = blockChannels > 1 ? q (block.getSample (1, i)) : heldLeft;
            }
            crushCounter = (crushCounter + 1) % hold;
        }

        if (nc > 0 && delayOn)
        {
            // The read position is d samples behind the write position, wrapped into the line.
            const int r = (delayWritePos + length - d) % length;
            for (int ch = 0; ch < nc; ++ch)
            {
                const float x = crusherOn ? (ch == 0 ? heldLeft : heldRight) : block.getSample (ch, i);
                const float t = delayBuffer.getSample (ch, r);
                auto& toneState = delayToneState[ch];
                // Only the feedback path goes through toneState's low-pass, so the repeats darken
                // on each pass.
                toneState += (t - toneState) * tone;
                delayBuffer.setSample (ch, delayWritePos, clampUnit (x + toneState * feedback));
                block.setSample (ch, i, clampUnit (x + t * mix));   // the wet tap itself is unfiltered
            }
        }
        else if (crusherOn)
        {
            for (int ch = 0; ch < nc; ++ch)
                block.setSample (ch, i, clampUnit (ch == 0 ? heldLeft : heldRight));
        }

        // Advances once per sample even when no channel was written, keeping the delay in step
        // with time.
        if (delayOn)
            delayWritePos = (delayWritePos + 1) % length;
    }
}

void EffectsChain::processReverbSend (juce::AudioBuffer<float>& block, const FxRenderConfig& c) noexcept
{
    if (c.reverbMix <= 0.0001f)
        return;

    const float open = juce::jlimit (0.0f, 1.0f, c.leftOpen);
    // The send rises with the open amount and is capped at 0.72 below.
    float s = c.reverbMix + 0.05f * open;
    if (s < 0.0f)
        return;
    s = juce::jmin (0.72f, s);
    if (s <= 0.0001f)
        return;

    const int n = block.getNumSamples();
    const int channels = block.getNumChannels();

    // Storage only grows: within the prepared size this reuses what prepare() allocated.
    wetBuffer.setSize (channels, n, false, false, true);
    // A cleared block is silent, so the wet copy is zeroed instead of copied.
    if (block.hasBeenCleared())
        wetBuffer.clear();
    else
        for (int ch = 0; ch < channels; ++ch)
            wetBuffer.copyFrom (ch, 0, block, ch, 0, n);

    const int preLength = preDelayBuffer.getNumSamples();
    // Pre-delay in samples, capped at the line length minus one; 20 ms at 48 kHz gives 960. At 0
    // the loop is skipped and the reverb takes the copy directly.
    const int p = juce::jlimit (0, juce::jmax (1, preLength) - 1, (int) std::floor ((double) c.reverbPreDelayMs * sampleRate * 0.001));
    if (p > 0)
    {
        const int pc = juce::jmin (channels, preDelayBuffer.getNumChannels());
        for (int j = 0; j < n; ++j)
        {
            const int r = (preDelayWritePos + preLength - p) % preLength;
            for (int ch = 0; ch < pc; ++ch)
            {
                preDelayBuffer.setSample (ch, preDelayWritePos, wetBuffer.getSample (ch, j));
                wetBuffer.setSample (ch, j, preDelayBuffer.getSample (ch, r));
            }
            preDelayWritePos = (preDelayWritePos + 1) % preLength;
        }
    }

    juce::Reverb::Parameters params;
    params.roomSize = juce::jlimit (0.0f, 1.0f, c.reverbSize + 0.14f * open);
    params.damping = juce::jlimit (0.0f, 1.0f, 1.0f - 0.78f * c.reverbDecay);
    // The reverb runs fully wet on the copy; the dry signal stays in the block and is mixed in
    // below.
    params.wetLevel = 1.0f;
    params.dryLevel = 0.0f;
    params.width = juce::jlimit (0.55f, 1.0f, 0.86f + 0.12f * open);
    params.freezeMode = 0.0f;
    reverb.setParameters (params);

    if (channels >= 2)
        reverb.processStereo (wetBuffer.getWritePointer (0), wetBuffer.getWritePointer (1), n);
    else if (channels == 1)
        reverb.processMono (wetBuffer.getWritePointer (0), n);

    // With the send at most 0.72, the dry gain stays between 0.935 and 1; a send of 0.5 gives
    // 0.955.
    const float dryGain = juce::jlimit (0.72f, 1.0f, 1.0f - 0.09f * s);
    // A one-pole low-pass near 180 Hz, 0.00375 at 48 kHz. Subtracting it from the wet signal
    // high-passes the reverb's return.
    const float h = juce::jlimit (0.001f, 0.05f, (float) (180.0 / sampleRate));
    // Only the first two channels get the return, one per high-pass state.
    for (int ch = 0; ch < juce::jmin (channels, 2); ++ch)
    {
        auto* out = block.getWritePointer (ch);
        const auto* wet = wetBuffer.getReadPointer (ch);
        auto& hp = reverbHighpass[ch];
        for (int i = 0; i < n; ++i)
        {
            hp += (wet[i] - hp) * h;
            out[i] = clampUnit (out[i] * dryGain + (wet[i] - hp) * s);
        }
    }
}

void EffectsChain::processTape (juce::AudioBuffer<float>& block, const FxRenderConfig& c) noexcept
{
    const int length = tapeBuffer.getNumSamples();
    const int n = block.getNumSamples();
    if (length == 0 || n == 0)
        return;

    // A setting that is not finite plays as none: the head's phases would keep a NaN for ever.
    auto finiteOrZero = [] (float x) { return std::isfinite (x) ? x : 0.0f; };
    const float w = finiteOrZero (c.tapeWow), f = finiteOrZero (c.tapeFlutter);
    const float s = finiteOrZero (c.outputSaturation), v = finiteOrZero (c.vintageAmount);
    // The depths are milliseconds of delay swing and the rates below are in hertz: wow starts at
    // 0.06 Hz and flutter at 2 Hz, each raised by its own setting and by the vintage amount.
    const double wowDepth = 4.5 * w + 1.4 * v;        // ms
    const double flutterDepth = 0.7 * f + 0.12 * v;   // ms
    const float drive = 1.0f + 3.0f * s + 0.9f * v;
    // Taken from lane 0 of the same tanh the kernel uses. With drive 2.5, a full-scale sample
    // becomes tanh(2.5) after tapeHead's gain, and dividing by tanh(2.5) brings it back to 1.
    const float normaliser = lanes::tanhLanes (lanes::splat<lanes::F8> (juce::jmax (drive, 1.0f)))[0];   // full scale stays full scale
    const double wowInc = twoPiDouble * (0.06 + 0.85 * w + 0.12 * v) / sampleRate;
    const double flutterInc = twoPiDouble * (2.0 + 7.0 * f + 0.8 * v) / sampleRate;

    // Only channels that both the block and the tape line have are processed; with none, tapeHead
    // still advances the head.
    const int channels = juce::jmin (block.getNumChannels(), tapeBuffer.getNumChannels());
    float* const* out = block.getArrayOfWritePointers();
    float* const* lines = tapeBuffer.getArrayOfWritePointers();

    // The head runs over the whole block before saturation, which then works on the finished
    // samples eight at a time.
    tapeHead ({ wowInc, flutterInc, wowDepth, flutterDepth, sampleRate, drive }, tapePhase, tapeWritePos, lines, length,
              out, channels, n);
    for (int ch = 0; ch < channels; ++ch)
        saturate (out[ch], n, normaliser);
}

} // namespace velmora
