#pragma once

#include "OfflineRenderer.h"

#include <juce_graphics/juce_graphics.h>

namespace halcyra
{

/** Magnitude-weighted mean frequency of a buffer's first channel, in Hz. */
double spectralCentroid (const juce::AudioBuffer<float>& audio, double sampleRate);

/** A spectrogram picture: time left to right, log frequency bottom to top, level as colour. */
juce::Image makeSpectrogram (const juce::AudioBuffer<float>& audio, double sampleRate, int width = 640, int height = 240);

/** The short phrase every preset is auditioned with: a held chord, then a rising line. */
std::vector<TimedMidi> makeAuditionPhrase (double sampleRate);

struct AuditionResult
{
    int index = 0;
    juce::String name, bank, wavFile, pngFile;
    RenderStats stats;
    double centroid = 0.0;
};

struct AuditionOptions
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    double bpm = 120.0;
    double tailSeconds = -1.0;       // after the phrase; below 0: until the sound has died away
    juce::int64 seed = -1;           // below 0: a fixed seed of each preset's own
    std::vector<TimedMidi> phrase;   // empty: makeAuditionPhrase
    juce::String phraseName;         // for the page, when a phrase is given
    std::vector<std::pair<juce::String, juce::String>> sets;   // parameter ID, value text
    int bits = 32;
    bool allowLarge = false;         // past maxAuditionBytes (the free space is always checked)
};

/** The largest batch an audition writes unless allowed: larger ones are nearly always a mistake
    (a long MIDI file, a high rate), and fill a disk for an hour before anyone notices. */
constexpr juce::int64 maxAuditionBytes = (juce::int64) 4 << 30;

/** The most an audition of these options writes (every WAV, PNG and the page), estimated from
    the phrase's length and the longest tail before anything is rendered. */
juce::int64 estimateAuditionBytes (const AuditionOptions& options);

/** The longest a preset may ring on after the phrase when no tail is given. */
constexpr double auditionMaxTailSeconds = 40.0;

constexpr int auditionPresetCount = 52;

/** Renders every factory preset into `folder` (a WAV and a spectrogram each, and index.html
    showing them side by side) and fills results with the figures of each render. Returns false
    with a message when an option cannot be applied, or when the batch would not fit the free
    space or exceeds maxAuditionBytes without allowLarge (checked before anything is rendered).
    Every file appears whole or not at all; temporary files a killed run left are removed. */
bool auditionFactoryPresets (const juce::File& folder, const AuditionOptions& options,
                             std::vector<AuditionResult>& results, juce::String& error);

} // namespace halcyra
