#include "engine/PadSynthVoice.h"
#include "engine/PadSynthesiser.h"
#include "engine/VoiceKernels.h"
#include "engine/Waveshapes.h"
#include "reference/ReferencePadVoice.h"
#include "reference/EngineComparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

using namespace velmora::comparison;

namespace
{
/** Every costly part of the voice on. */
velmora::VoiceRenderConfig worstCase()
{
    velmora::VoiceRenderConfig c;
    c.unisonVoices = 5;
    c.unisonDetune = 14.0f;
    c.driftAmount = 0.4f;
    c.vintageAmount = 0.3f;
    c.characterAmount = 0.3f;
    c.oscAShape = 2;  c.oscALevel = 0.6f;
    c.oscBShape = 1;  c.oscBLevel = 0.5f;
    c.subShape = 3;   c.subLevel = 0.4f;
    c.fatAmount = 0.3f;
    c.fmAmount = 0.5f;  c.fmRatio = 2.5f;
    c.ringModAmount = 0.4f;
    c.filterMorph = 0.6f;
    c.filterEnvAmount = 0.4f;  c.velocityFilterAmount = 0.5f;  c.filterKeytrack = 0.3f;
    c.attack = 0.05f;
    c.glideTime = 0.05f;
    c.glideCurve = 2;
    return c;
}

/** Long renders take minutes under an emulator; there a shorter stretch checks the same paths. */
#if HALCYRA_EMULATED_ACCURACY
constexpr double heldSeconds = 1.0;
#else
constexpr double heldSeconds = 10.0;
#endif

}

TEST (VoiceAccuracy, EngineFollowsThePlainFormulasInTheWorstCase)
{
    const auto c = compareWithFormulas (worstCase(), heldSeconds, { 36, 43, 48, 55, 60, 64, 67, 71, 74, 79 });
    expectCloseToFormulas (c, true);
}

TEST (VoiceAccuracy, EveryShapeAndHighNotesStayClose)
{
    for (int shape = 0; shape < 6; ++shape)
    {
        SCOPED_TRACE (shape);
        auto c = worstCase();
        c.oscAShape = shape;
        c.oscBShape = (shape + 2) % 6;
        c.subShape = (shape + 4) % 6;
        c.oscSync = shape % 2 == 0;
        c.subOctave = 1 + shape % 2;
        c.glideCurve = shape % 3;   // from 440 Hz to these notes in 50 ms: where the curves arrive, the steps turn
        const auto notes = { 24, 90, 108, 127 };
        const auto fast = render<velmora::PadSynthVoice> (c, 0.5, notes);
        const auto plain = render<velmora::reference::ReferencePadVoice> (c, 0.5, notes);
        float largest = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < fast.getNumSamples(); ++i)
                largest = std::max (largest, std::abs (fast.getSample (ch, i) - plain.getSample (ch, i)));
        EXPECT_LE (largest, 1e-4f);
    }
}

TEST (VoiceAccuracy, RecordsChangingBetweenBlocksStayClose)
{
    // Unison counts rising and falling mid-note (copies that rest must keep their phases), layers
    // switching on and off, and blocks that are no multiple of the vector widths.
    const ConfigChange change = [] (velmora::VoiceRenderConfig& c, int block)
    {
        const int step = block / 40;
        c.unisonVoices = std::array<int, 6> { 2, 5, 1, 3, 5, 4 }[(size_t) step % 6];
        c.oscALevel = step % 2 == 0 ? 0.6f : 0.0f;
        c.fmAmount = step % 3 == 0 ? 0.5f : 0.0f;
        c.padCoreMix = step == 2 ? 0.0f : 1.0f;
    };
    const auto notes = { 40, 52, 59, 64, 71 };
    const auto fast = render<velmora::PadSynthVoice> (worstCase(), 1.5, notes, 173, change);
    const auto plain = render<velmora::reference::ReferencePadVoice> (worstCase(), 1.5, notes, 173, change);
    float largest = 0.0f, peak = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < fast.getNumSamples(); ++i)
        {
            largest = std::max (largest, std::abs (fast.getSample (ch, i) - plain.getSample (ch, i)));
            peak = std::max (peak, std::abs (plain.getSample (ch, i)));
        }
    EXPECT_GT (peak, 0.1f);
    EXPECT_LE (largest, 1e-4f);
}

TEST (VoiceAccuracy, BatchFilterCoefficientsEqualTheFiltersOwn)
{
    // The synthesiser computes its voices' filter coefficients in batches; a filter must get
    // exactly the coefficients it would compute itself, or side-by-side voices would drift from
    // voices rendered alone. Every 97th float cutoff from 20 Hz to 0.45 × the rate, at five rates
    // and the resonance range's ends and middle.
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        std::vector<float> cutoff, resonance;
        const float top = 0.45f * (float) rate;
        const float qs[] = { 0.1f, 0.7071f, 1.18f, 1.2f };
        int n = 0;
        for (float fc = 20.0f; fc <= top; fc = std::nextafter (fc, 1e9f))
            if (n++ % 97 == 0)
            {
                cutoff.push_back (fc);
                resonance.push_back (qs[cutoff.size() % 4]);
            }
        cutoff.push_back (top);
        resonance.push_back (1.18f);

        std::vector<float> g (cutoff.size()), h (cutoff.size()), r2 (cutoff.size());
        velmora::voicekernels::tptCoefficients (cutoff.data(), resonance.data(), rate, (int) cutoff.size(), g.data(), h.data(), r2.data());

        size_t differing = 0;
        velmora::TptFilter filter;
        filter.prepare (rate);
        for (size_t i = 0; i < cutoff.size(); ++i)
        {
            filter.setCutoffAndResonance (cutoff[i], resonance[i]);
            differing += (g[i] != filter.getG() || h[i] != filter.getH() || r2[i] != filter.getR2()) ? 1u : 0u;
        }
        EXPECT_EQ (differing, 0u) << "of " << cutoff.size() << " at " << rate;
    }

    // The tangent itself, against the C library's, up to past 0.45 π.
    std::vector<double> x, t (20001);
    for (int i = 0; i <= 20000; ++i)
        x.push_back (1.45 * i / 20000.0);
    velmora::voicekernels::tangents (x.data(), t.data(), (int) x.size());
    double worst = 0.0;
    for (size_t i = 1; i < x.size(); ++i)
        worst = std::max (worst, std::abs (t[i] / std::tan (x[i]) - 1.0));
    EXPECT_LT (worst, 4e-15);   // the midpoint check needs 1e-12
}

TEST (VoiceAccuracy, VoicesFilteredSideBySideSoundAsOneAfterAnother)
{
    // The plug-in's synthesiser runs its voices' filters together; every sample must come out as
    // rendering the voices one after another does, to the last bit. Blocks of 300 and 1100
    // samples (the second longer than the voices' own buffers), a morph that comes and goes,
    // and 96 kHz, where the filters take new settings every 16th sample.
    const ConfigChange change = [] (velmora::VoiceRenderConfig& c, int block) { c.filterMorph = block % 3 == 0 ? 0.0f : 0.6f; };
    for (double rate : { 48000.0, 96000.0 })
        for (int blockSize : { 300, 1100 })
        {
            const auto notes = { 36, 48, 55, 64, 67, 72 };
            const auto together = render<velmora::PadSynthVoice, velmora::PadSynthesiser> (worstCase(), 0.6, notes, blockSize, change, rate);
            const auto apart = render<velmora::PadSynthVoice> (worstCase(), 0.6, notes, blockSize, change, rate);
            int differing = 0;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < together.getNumSamples(); ++i)
                    differing += together.getSample (ch, i) != apart.getSample (ch, i) ? 1 : 0;
            EXPECT_EQ (differing, 0) << blockSize << " at " << rate;
        }
}

TEST (VoiceAccuracy, SkippedLayersKeepMovingAndComeBackInPlace)
{
    // A layer at level 0 is not worked out, but its phase moves on (B under sync with A's
    // wraps); when its level rises mid-note it must sound where the formulas, which never skip,
    // have it. The high notes' glides from 440 Hz carry partials through the fade at half the
    // rate into the skip above it, and the whole core of the top notes falls silent there.
    using Set = void (*) (velmora::VoiceRenderConfig&, bool on);
    const std::pair<const char*, Set> cases[] {
        { "B under sync", [] (velmora::VoiceRenderConfig& c, bool on) { c.oscSync = true; c.oscBLevel = on ? 0.5f : 0.0f; } },
        { "A under sync", [] (velmora::VoiceRenderConfig& c, bool on) { c.oscSync = true; c.oscALevel = on ? 0.6f : 0.0f; } },
        { "B without sync", [] (velmora::VoiceRenderConfig& c, bool on) { c.oscBLevel = on ? 0.5f : 0.0f; c.ringModAmount = 0.0f; } },
        { "FM depth", [] (velmora::VoiceRenderConfig& c, bool on) { c.fmAmount = on ? 0.5f : 0.0f; } },
        { "sub and fat", [] (velmora::VoiceRenderConfig& c, bool on) { c.subLevel = on ? 0.4f : 0.0f; c.fatAmount = on ? 0.3f : 0.0f; } },
        { "pad core", [] (velmora::VoiceRenderConfig& c, bool on) { c.padCoreMix = on ? 1.0f : 0.0f; } },
    };
    for (const auto& [name, set] : cases)
    {
        SCOPED_TRACE (name);
        auto start = worstCase();
        set (start, false);
        const ConfigChange change = [set = set] (velmora::VoiceRenderConfig& c, int block) { set (c, block >= 60); };
        const auto notes = { 40, 52, 64, 103, 115 };
        const auto fast = render<velmora::PadSynthVoice> (start, 1.0, notes, 173, change);
        const auto plain = render<velmora::reference::ReferencePadVoice> (start, 1.0, notes, 173, change);
        float largest = 0.0f, peak = 0.0f;
        long edges = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < fast.getNumSamples(); ++i)
            {
                const float d = std::abs (fast.getSample (ch, i) - plain.getSample (ch, i));
                peak = std::max (peak, std::abs (plain.getSample (ch, i)));
                if (d > 1e-4f)
                    ++edges;   // a hard edge a sample apart
                else
                    largest = std::max (largest, d);
            }
        EXPECT_GT (peak, 0.1f);
        EXPECT_LE (largest, 1e-4f);
        EXPECT_LE (edges * 10000, 2L * fast.getNumSamples());
    }
}

TEST (VoiceAccuracy, OscillatorPhasesHoldForAMinuteAndStayCloseWithinRuns)
{
    // Within a run a smooth shape's phase may be float, from the double phase at the run's start:
    // within 1e-5 of a cycle of the double-precision phase at every sample (a sine shows it as
    // its value), and nothing carried on, so that after a minute every run still starts within
    // 1e-6 of a cycle. From the lowest note to the highest, with the FM modulator's top ratio.
    using namespace velmora::voicekernels;
    for (float hz : { 8.18f, 27.5f, 440.0f, 4186.0f, 12543.9f })
    {
        SCOPED_TRACE (hz);
        OscillatorSettings s;
        s.aLevel = 1.0f;
        s.aShape = velmora::sine;
        s.steadyFrequency = true;
        alignas (64) float frequency[runLength + 16], noise[runLength + 16] {};
        std::fill (std::begin (frequency), std::end (frequency), hz);
        double drift[copyLanes] {}, a[copyLanes] { 1.0 }, b[copyLanes] {}, fm[copyLanes] {}, sub[copyLanes] {};
        float delay[copyLanes] {};
        auto run = std::make_unique<OscillatorRun>();

        const double step = (double) hz * (double) velmora::twoPi / 48000.0;
        double phase = 1.0, withinRun = 0.0, atRunStart = 0.0;
        for (int r = 0; r < 60 * 48000 / runLength; ++r)
        {
            atRunStart = std::max (atRunStart, cyclesApart (a[0], phase));
            runOscillators (s, { drift, a, b, fm, sub, delay }, frequency, noise, runLength, *run);
            for (int i = 0; i < runLength; ++i)
            {
                phase += step;
                phase -= phase >= (double) velmora::twoPi ? (double) velmora::twoPi : 0.0;
                // A sine's value moves by at most as much as its phase: cycles × 2π.
                const double apart = std::abs ((double) run->oscL[i] / 0.62 - std::sin (phase)) / (double) velmora::twoPi;
                withinRun = std::max (withinRun, apart);
            }
        }
        EXPECT_LE (atRunStart, 1e-6);
        EXPECT_LE (withinRun, 1e-5);
        std::cout << hz << " Hz for 60 s: run starts within " << atRunStart << " cycle, samples within " << withinRun << "\n";
    }
}

TEST (VoiceAccuracy, FiltersTakeNewSettingsAsOftenPerSecondAtHighRates)
{
    // The filters take new settings every 8th sample at 44.1 and 48 kHz, as the formulas do, and
    // as often per second above (every 16th at 96 kHz, every 32nd at 192 kHz): the formulas'
    // every 8th sample tells them apart only far below the signal.
    for (double rate : { 44100.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        const auto c = compareWithFormulas (worstCase(), 1.0, { 36, 43, 48, 55, 60, 64, 67, 71, 74, 79 }, rate);
        if (rate <= 48000.0)
            expectCloseToFormulas (c, true);
        EXPECT_GT (c.peak, 0.1f);
        EXPECT_LT (c.differenceDb(), -60.0);
    }
}
