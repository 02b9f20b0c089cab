#pragma once

// The engine voice held against the plain formulas (ReferencePadVoice): the same chord through
// ten voices of each, seeded alike, compared sample by sample and phase by phase.

#include "engine/PadSynthVoice.h"
#include "engine/Waveshapes.h"
#include "ReferencePadVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <vector>

namespace velmora::comparison
{
/** Changes the record before block number `block` (the block driver may hand over a new one with
    every block). */
using ConfigChange = std::function<void (velmora::VoiceRenderConfig&, int block)>;

/** Ten voices in a synthesiser, seeded alike, rendered block by block as the block driver does. */
template <typename Voice, typename Synth = juce::Synthesiser>
struct Rig
{
    double rate;
    Synth synth;
    std::vector<Voice*> voices;

    explicit Rig (const velmora::VoiceRenderConfig& config, double sampleRate = 48000.0) : rate (sampleRate)
    {
        for (int i = 0; i < 10; ++i)
        {
            auto* v = new Voice();
            synth.addVoice (v);
            voices.push_back (v);
        }
        synth.addSound (new velmora::PadSynthSound());
        synth.setCurrentPlaybackSampleRate (rate);
        for (size_t i = 0; i < voices.size(); ++i)
        {
            voices[i]->prepare (rate, 512);
            voices[i]->setRandomSeed (4242 + (juce::int64) i);
            voices[i]->setRenderConfig (config);
        }
    }

    void render (juce::AudioBuffer<float>& out, int pos, int n, const juce::MidiBuffer& midi,
                 const velmora::VoiceRenderConfig& config)
    {
        for (auto* v : voices)
            v->setRenderConfig (config);   // as the block driver does, every block
        synth.renderNextBlock (out, midi, pos, n);
    }
};

inline juce::MidiBuffer chordOf (std::initializer_list<int> notes)
{
    juce::MidiBuffer midi;
    int velocity = 70;
    for (int n : notes)
        midi.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) (velocity += 5)), 17);
    return midi;
}

template <typename Voice, typename Synth = juce::Synthesiser>
juce::AudioBuffer<float> render (velmora::VoiceRenderConfig config, double seconds, std::initializer_list<int> notes,
                                 int blockSize = 512, ConfigChange change = {}, double rate = 48000.0)
{
    Rig<Voice, Synth> rig (config, rate);
    const int total = (int) (seconds * rate);
    juce::AudioBuffer<float> out (2, total);
    out.clear();
    const auto midi = chordOf (notes);
    for (int pos = 0, block = 0; pos < total; pos += blockSize, ++block)
    {
        if (change)
            change (config, block);
        rig.render (out, pos, juce::jmin (blockSize, total - pos), pos == 0 ? midi : juce::MidiBuffer(), config);
    }
    return out;
}

/** How far the engine strays from the plain formulas over a held chord. */
struct Comparison
{
    float largest = 0, peak = 0;   // sample difference (outside the edge samples) and level
    float largestAnywhere = 0;     // edge samples included
    long edgeSamples = 0, samples = 0;
    double differenceEnergy = 0, energy = 0;   // Σ of the difference's squares and the formulas'

    /** The level of the whole difference signal against the formulas' signal. */
    double differenceDb() const { return 10.0 * std::log10 (std::max (differenceEnergy, 1e-300) / std::max (energy, 1e-300)); }
    double partialCycles = 0, wobbleCycles = 0, oscillatorCycles = 0;   // largest phase differences
};

inline double cyclesApart (double a, double b)
{
    const double d = std::abs (a - b) / (double) velmora::twoPi;
    return std::min (d, 1.0 - d);   // both wrapped into one turn
}

/** The engine against the plain formulas, sample by sample and phase by phase. A sample further
    apart than 1e-4 counts as an edge sample: where a hard-edged wave (saw, square, pulse, a sync
    reset) switches one sample earlier in one render than in the other. */
inline Comparison compareWithFormulas (const velmora::VoiceRenderConfig& config, double seconds, std::initializer_list<int> notes,
                                       double rate = 48000.0)
{
    Rig<velmora::PadSynthVoice> fast (config, rate);
    Rig<velmora::reference::ReferencePadVoice> plain (config, rate);
    const int blockSize = 512, total = (int) (seconds * rate);
    juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);
    const auto midi = chordOf (notes);
    Comparison result;
    for (int pos = 0; pos < total; pos += blockSize)
    {
        const int n = juce::jmin (blockSize, total - pos);
        a.clear();
        b.clear();
        fast.render (a, 0, n, pos == 0 ? midi : juce::MidiBuffer(), config);
        plain.render (b, 0, n, pos == 0 ? midi : juce::MidiBuffer(), config);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const float d = std::abs (a.getSample (ch, i) - b.getSample (ch, i));
                result.peak = std::max (result.peak, std::abs (b.getSample (ch, i)));
                result.largestAnywhere = std::max (result.largestAnywhere, d);
                result.differenceEnergy += (double) d * (double) d;
                result.energy += (double) b.getSample (ch, i) * (double) b.getSample (ch, i);
                ++result.samples;
                if (d > 1e-4f)
                    ++result.edgeSamples;
                else
                    result.largest = std::max (result.largest, d);
            }
    }

    const int copies = velmora::PadSynthVoice::unisonCount (config.unisonVoices);
    for (size_t v = 0; v < fast.voices.size(); ++v)
        for (int u = 0; u < copies && fast.voices[v]->isVoiceActive(); ++u)   // an idle voice holds its last note's phases
        {
            result.oscillatorCycles = std::max (result.oscillatorCycles,
                                                cyclesApart (fast.voices[v]->getPhaseA (u), plain.voices[v]->getPhaseA (u)));
            for (int k = 0; k < 12; ++k)
            {
                result.partialCycles = std::max (result.partialCycles, cyclesApart (fast.voices[v]->getPartialPhase (u, k),
                                                                                    plain.voices[v]->getPartialPhase (u, k)));
                result.wobbleCycles = std::max (result.wobbleCycles, cyclesApart (fast.voices[v]->getWobblePhase (u, k),
                                                                                  plain.voices[v]->getWobblePhase (u, k)));
            }
        }
    std::cout << "largest difference " << result.largest << " at a peak of " << result.peak << ", edge samples "
              << result.edgeSamples << " of " << result.samples << "; phases apart (cycles): partials "
              << result.partialCycles << ", wobbles " << result.wobbleCycles << ", oscillator A "
              << result.oscillatorCycles << "; difference level " << result.differenceDb() << " dB, largest "
              << result.largestAnywhere << " with the edge samples\n";
    return result;
}

/** The accuracy the fast kernels keep: samples within 1e-4 of the formulas' (hard-edge samples
    left out, counted, at most 1 in 10,000), every phase within 1e-6 of a cycle. */
inline void expectCloseToFormulas (const Comparison& c, bool hardEdges)
{
    EXPECT_GT (c.peak, 0.1f);
    EXPECT_LE (c.largest, 1e-4f);
    EXPECT_LE (c.edgeSamples * 10000, hardEdges ? c.samples : 0);
    EXPECT_LE (c.partialCycles, 1e-6);
    EXPECT_LE (c.wobbleCycles, 1e-6);
    EXPECT_LE (c.oscillatorCycles, 1e-6);
    EXPECT_LT (c.differenceDb(), -80.0);
}

} // namespace velmora::comparison
