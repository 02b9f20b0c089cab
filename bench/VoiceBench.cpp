// Voice engine cost as a real-time factor: seconds of audio rendered per second of CPU, one
// thread, 48 kHz (and, for the rate table, 96 and 192 kHz), 512-sample blocks, through the real
// processor's block driver.

#include "BenchSettings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include <time.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
const int heldNotes[10] = { 36, 43, 48, 52, 55, 59, 62, 64, 67, 71 };

enum class Sound { defaults, worstCase, mirrorCore };

void runHeldChord (benchmark::State& state, Sound sound, double rate = sampleRate)
{
    VelmoraSynthAudioProcessor proc { VelmoraSynthAudioProcessor::MotionInput::controllersOnly };
    proc.setRateAndBufferSizeDetails (rate, blockSize);
    proc.prepareToPlay (rate, blockSize);

    if (sound == Sound::mirrorCore)
        proc.setCurrentProgram (0);
    else
        for (auto* p : proc.getParameters())   // the plain default sound, not the start-up preset
            p->setValueNotifyingHost (p->getDefaultValue());
    if (sound == Sound::worstCase)
        for (const auto& [id, value] : bench::worstCaseSettings())
            bench::setParam (proc, id, value);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer chord, none;
    for (int n : heldNotes)
        chord.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), 0);

    proc.processBlock (buffer, chord);
    for (int i = 0; i < (int) (200 * rate / 48000.0); ++i)   // past the attack, all ten voices sounding
        proc.processBlock (buffer, none);

    // Every block timed on its own too: a spike (denormals, allocation, a lock) shows as a
    // maximum far above the median. The thread's own CPU time leaves out the time the system
    // gave to other programs meanwhile, which a shared machine is full of.
    auto threadSeconds = []
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
    };
    std::vector<double> blockSeconds;
    blockSeconds.reserve (1 << 16);
    for (auto _ : state)
    {
        const double start = threadSeconds();
        proc.processBlock (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
        if (blockSeconds.size() < blockSeconds.capacity())
            blockSeconds.push_back (threadSeconds() - start);
    }

    std::sort (blockSeconds.begin(), blockSeconds.end());
    if (! blockSeconds.empty())
    {
        const double median = blockSeconds[blockSeconds.size() / 2];
        state.counters["max_over_median"] = blockSeconds.back() / median;
        state.counters["p999_over_median"] = blockSeconds[blockSeconds.size() * 999 / 1000] / median;
        // The typical block as a real-time factor: steadier than the mean where other programs
        // take the processor in bursts.
        state.counters["realtime_x_median_block"] = blockSize / rate / median;
    }

    const double audioSeconds = (double) state.iterations() * blockSize / rate;
    state.counters["realtime_x"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    state.counters["core_pct"] = benchmark::Counter (audioSeconds / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** Whether any block costs far more than a typical one while "Mirror Core" is played: its
    arpeggio over chords that change every quarter second, with more notes than voices (voice
    stealing), notes let go into their release, and a program change halfway. The same input is
    played through a new processor several times, and each block's cost is the least it took in
    any pass: time the system gave other programs, which on a shared machine hits some block in
    every pass, rarely hits the same block in all of them, while a cost that belongs to a block
    (an allocation, a lock, denormals, a note start) shows in every pass. */
void playedBlockSpread (benchmark::State& state)
{
    constexpr int passes = 5, warmUpBlocks = 20, blocks = 2400;   // 25.6 s of audio
    constexpr int blocksPerChord = 24;
    const int chords[][5] = { { 48, 55, 60, 64, 67 }, { 45, 52, 57, 60, 64 }, { 41, 48, 53, 57, 60 },
                              { 43, 50, 55, 59, 62 }, { 36, 52, 60, 67, 72 }, { 38, 53, 57, 62, 69 } };

    auto threadSeconds = []
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
    };

    std::vector<double> least ((size_t) blocks, 1e9);
    for (auto _ : state)
    {
        for (int pass = 0; pass < passes; ++pass)
        {
            VelmoraSynthAudioProcessor proc { VelmoraSynthAudioProcessor::MotionInput::controllersOnly };
            proc.setRateAndBufferSizeDetails (sampleRate, blockSize);
            proc.prepareToPlay (sampleRate, blockSize);
            proc.setCurrentProgram (0);

            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            for (int b = 0; b < warmUpBlocks; ++b)
                proc.processBlock (buffer, midi);

            for (int b = 0; b < blocks; ++b)
            {
                midi.clear();
                if (b % blocksPerChord == 0)
                {
                    const int chord = b / blocksPerChord;
                    if (chord > 0)
                        for (int n : chords[(chord - 1) % 6])
                            midi.addEvent (juce::MidiMessage::noteOff (1, n), 0);
                    for (int k = 0; k < 5; ++k)   // a little apart, as hands play them
                        midi.addEvent (juce::MidiMessage::noteOn (1, chords[chord % 6][k], (juce::uint8) (70 + 9 * k)), 40 * k);
                }
                if (b == blocks / 2)
                    proc.setCurrentProgram (1);   // from the message thread in a host; here between blocks

                const double start = threadSeconds();
                proc.processBlock (buffer, midi);
                benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
                least[(size_t) b] = std::min (least[(size_t) b], threadSeconds() - start);
            }
        }
    }

    auto sorted = least;
    std::sort (sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    state.counters["max_over_median"] = sorted.back() / median;
    state.counters["p999_over_median"] = sorted[sorted.size() * 999 / 1000] / median;
    state.counters["median_us"] = median * 1e6;
    state.counters["slowest_block"] = (double) std::distance (least.begin(), std::max_element (least.begin(), least.end()));
}

}

/** Denormals: a block of silence long after a release (filters, envelopes and the tape decaying
    towards zero) against a block of silence on a fresh instance. Reports the ratio of their
    typical costs; it should stay near 1 (the block driver flushes denormals). */
static void SilenceAfterLongRelease (benchmark::State& state)
{
    auto threadSeconds = [] { timespec t {}; clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t); return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec; };
    auto medianBlock = [&] (VelmoraSynthAudioProcessor& proc) {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer none;
        std::vector<double> costs;
        for (int b = 0; b < 400; ++b)
        {
            const double start = threadSeconds();
            proc.processBlock (buffer, none);
            costs.push_back (threadSeconds() - start);
        }
        std::sort (costs.begin(), costs.end());
        return costs[costs.size() / 2];
    };

    double ratio = 0.0;
    for (auto _ : state)
    {
        VelmoraSynthAudioProcessor released { VelmoraSynthAudioProcessor::MotionInput::controllersOnly }, fresh { VelmoraSynthAudioProcessor::MotionInput::controllersOnly };
        for (auto* p : { &released, &fresh })
        {
            p->setRateAndBufferSizeDetails (sampleRate, blockSize);
            p->prepareToPlay (sampleRate, blockSize);
        }
        bench::setParam (released, "release", 6.0f);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer chord, off, none;
        for (int n : heldNotes)
        {
            chord.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), 0);
            off.addEvent (juce::MidiMessage::noteOff (1, n), 0);
        }
        released.processBlock (buffer, chord);
        for (int b = 0; b < 200; ++b) released.processBlock (buffer, none);
        released.processBlock (buffer, off);
        for (int b = 0; b < (int) (20.0 * sampleRate / blockSize); ++b)   // the release, the tape's memory, then long decay
            released.processBlock (buffer, none);
        ratio = medianBlock (released) / medianBlock (fresh);
    }
    state.counters["silence_after_release_over_fresh"] = ratio;
}

static void DefaultSoundTenNotes (benchmark::State& s) { runHeldChord (s, Sound::defaults); }
static void WorstCaseTenVoicesFiveUnison (benchmark::State& s) { runHeldChord (s, Sound::worstCase); }
static void MirrorCoreTenNotes (benchmark::State& s) { runHeldChord (s, Sound::mirrorCore); }
// What a higher sample rate costs: the argument is the rate; twice the rate should cost well
// under twice the time, since the work defined in time (filter settings, smoothing) is not
// counted per sample there.
static void DefaultSoundTenNotesAtRate (benchmark::State& s) { runHeldChord (s, Sound::defaults, (double) s.range (0)); }
static void MirrorCoreTenNotesAtRate (benchmark::State& s) { runHeldChord (s, Sound::mirrorCore, (double) s.range (0)); }

BENCHMARK (DefaultSoundTenNotes)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
BENCHMARK (WorstCaseTenVoicesFiveUnison)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
BENCHMARK (MirrorCoreTenNotes)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
BENCHMARK (DefaultSoundTenNotesAtRate)->Arg (48000)->Arg (96000)->Arg (192000)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
BENCHMARK (MirrorCoreTenNotesAtRate)->Arg (48000)->Arg (96000)->Arg (192000)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
BENCHMARK (playedBlockSpread)->Name ("MirrorCorePlayedBlockSpread")->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (SilenceAfterLongRelease)->Unit (benchmark::kMillisecond)->Iterations (1);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
