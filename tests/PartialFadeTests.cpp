// Partials near and above half the sample rate: they fade out between 0.45 and 0.5 cycles per
// sample instead of folding back. A high note must lose those aliases and nothing else.
#include "engine/PadSynthVoice.h"
#include "engine/VoiceKernels.h"
#include "reference/EngineComparison.h"
#include "reference/ReferencePadVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <iostream>

using namespace velmora::comparison;

namespace
{
/** The plain formulas as they were before the fade: every partial at its full level. */
struct UnfadedVoice : velmora::reference::ReferencePadVoice
{
    UnfadedVoice() { fadeNearNyquist = false; }
};

/** The pad core alone, steady, quiet enough that the drive stays linear to within -100 dB (its
    products of the partials would otherwise land on the aliases' frequencies too). */
velmora::VoiceRenderConfig coreOnly (float a4Hz)
{
    velmora::VoiceRenderConfig c;
    c.a4Hz = a4Hz;
    c.movement = 0.0f;
    c.noiseMix = 0.0f;
    c.filterDrive = 0.0f;
    c.padCoreMix = 0.1f;
    c.attack = 0.01f;
    return c;
}

/** The largest amplitude of the left channel within 6 Hz of hz (the copies' small random detune
    moves the partials by a few Hz), over one second from 0.25 s, through a Hann window. */
double amplitudeNear (const juce::AudioBuffer<float>& b, double hz)
{
    constexpr int start = 12000, length = 48000;
    double best = 0.0;
    for (double f = hz - 6.0; f <= hz + 6.0; f += 1.0)
    {
        const std::complex<double> step = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * f / 48000.0);
        std::complex<double> turn = 1.0, sum = 0.0;
        for (int i = 0; i < length; ++i, turn *= step)
        {
            const double window = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / length);
            sum += window * (double) b.getSample (0, start + i) * turn;
        }
        best = std::max (best, std::abs (sum));
    }
    return best;
}
}

TEST (PartialFade, HighNotesLoseOnlyTheAliases)
{
    constexpr float ratios[] { 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 8.0f, 10.0f, 12.0f, 14.0f, 16.0f };
    struct Case
    {
        const char* name;
        int note;
        float a4Hz;
    };
    const Case cases[] {
        { "2637 Hz: the top four partials above half the rate, the next just below 0.45", 100, 440.0f },
        { "1425 Hz: the top partial at 0.475 cycles per sample, at half its level", 90, 423.67f },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        const auto config = coreOnly (k.a4Hz);
        const auto engine = render<velmora::PadSynthVoice> (config, 1.3, { k.note });
        const auto faded = render<velmora::reference::ReferencePadVoice> (config, 1.3, { k.note });
        const auto unfaded = render<UnfadedVoice> (config, 1.3, { k.note });
        const double f0 = k.a4Hz * std::pow (2.0, (k.note - 69) / 12.0);

        for (float ratio : ratios)
        {
            const double cycles = ratio * f0 / 48000.0;
            SCOPED_TRACE (ratio);
            if (cycles < 0.5)
            {
                // Below half the rate a partial keeps its level, or fades by the straight line.
                const double expected = velmora::voicekernels::nyquistFade (cycles);
                const double before = amplitudeNear (unfaded, cycles * 48000.0);
                EXPECT_NEAR (amplitudeNear (faded, cycles * 48000.0) / before, expected, 0.01);
                EXPECT_NEAR (amplitudeNear (engine, cycles * 48000.0) / before, expected, 0.01);
            }
            else
            {
                // Above it, what folded back to 1 − cycles (there, under the low-pass filter, 40
                // to 70 dB below the note) is gone: 60 dB and more below that.
                const double alias = (1.0 - cycles) * 48000.0, before = amplitudeNear (unfaded, alias);
                std::cout << "alias at " << alias << " Hz: " << 20.0 * std::log10 (before / amplitudeNear (unfaded, f0))
                          << " dB of the note, then " << 20.0 * std::log10 (amplitudeNear (faded, alias) / before)
                          << " dB of that in the formulas and " << 20.0 * std::log10 (amplitudeNear (engine, alias) / before)
                          << " dB in the engine\n";
                EXPECT_GT (before, 1e-4 * amplitudeNear (unfaded, f0));
                EXPECT_LT (amplitudeNear (faded, alias), 0.001 * before);
                EXPECT_LT (amplitudeNear (engine, alias), 0.001 * before);
            }
        }
    }
}
