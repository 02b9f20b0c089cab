#pragma once

#include "engine/PadSynthVoice.h"

// The pad voice rendered with its plain per-sample formulas: std::sin, std::pow and std::tanh for
// every value of every sample, one unison copy and one partial at a time, with pitch and phases
// in double precision. Note starts, envelopes,
// filter settings and random draws are the engine voice's own; only rendering differs, so the
// tests can hold the engine's fast kernels against it.
namespace velmora::reference
{

class ReferencePadVoice : public velmora::PadSynthVoice
{
public:
    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    /** Partials fade out between 0.45 and 0.5 cycles per sample, their level set at each copy's
        first sample in every 64 of a call (as the engine's runs go). Off, they fold back above
        half the sample rate as they did before the fade: the tests hear what it takes away. */
    bool fadeNearNyquist = true;
};

} // namespace velmora::reference
