#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>
#include <vector>

class VelmoraSynthAudioProcessor;

namespace halcyra
{

/** The longest render, in seconds (events and tail): a damaged MIDI file's huge delta times must
    not ask for hours of rendering or gigabytes of disk (or of memory, where a render is held
    whole). 30 minutes at 384 kHz still counts its samples in an int. */
constexpr double maxRenderSeconds = 1800.0;

/** A MIDI event at an absolute sample position of the render. */
struct TimedMidi
{
    juce::int64 sample = 0;
    juce::MidiMessage message;
};

/** Level figures of a rendered buffer. */
struct RenderStats
{
    double seconds = 0.0;
    float peak = 0.0f;
    float rms = 0.0f;
    bool finite = true;
};

/** Level figures gathered block by block, so a render need not be held whole to be measured. */
class StatsMeter
{
public:
    void add (const juce::AudioBuffer<float>& audio, int numSamples);
    RenderStats result (double sampleRate) const;

private:
    juce::int64 samples = 0, values = 0;
    double sumSquares = 0.0;
    float peak = 0.0f;
    bool finite = true;
};

RenderStats measure (const juce::AudioBuffer<float>& audio, double sampleRate);

/** Reads a Standard MIDI File into sample-positioned events (all tracks merged, meta events and
    malformed messages dropped). Returns false with a message when the file is missing, not a
    MIDI file, has a time division of zero or an event past maxRenderSeconds. */
bool readMidiFile (const juce::File& file, double sampleRate, std::vector<TimedMidi>& events, juce::String& error);

/** Reads a motion log (CSV: time in ms, then the ten motion values; '#' lines are comments) into
    controller messages 20–29 at their sample positions, the processor's own controller path.
    Each row is sent again every 500 ms until the next one (and until untilSample after the
    last), so the two-second controller hold never lapses. */
bool readMotionLog (const juce::File& file, double sampleRate, juce::int64 untilSample,
                    std::vector<TimedMidi>& events, juce::String& error);

/** Drives the real processor block by block, exactly as a host would, and collects its output. */
class OfflineRenderer
{
public:
    OfflineRenderer (double sampleRate, int blockSize, int numChannels = 2);
    ~OfflineRenderer();

    VelmoraSynthAudioProcessor& processor() noexcept { return *proc; }

    /** Sets a parameter in its own units. Returns false with a message for an unknown ID or a
        value outside the parameter's range; choice parameters also take their choice text. */
    bool setParameter (const juce::String& id, const juce::String& valueText, juce::String& error);

    /** Renders the events followed by tailSeconds of release. */
    juce::AudioBuffer<float> render (std::vector<TimedMidi> events, double tailSeconds);

    /** How many samples render() makes of these events and tail. */
    juce::int64 renderLength (const std::vector<TimedMidi>& events, double tailSeconds) const;

    /** Takes each rendered block as it comes (the block, and how many of its samples are new);
        false stops the render. */
    using BlockSink = std::function<bool (const juce::AudioBuffer<float>& block, int numSamples)>;

    /** Renders as renderSamples does, handing the output to sink block by block instead of
        holding it: memory stays the same whatever the length. False when sink stopped it. */
    bool renderInto (std::vector<TimedMidi> events, juce::int64 totalSamples, const BlockSink& sink);

    /** Renders a fixed number of samples (no events after the list). Calls follow one another:
        a second call carries on where the first stopped, its events timed from its own start. */
    juce::AudioBuffer<float> renderSamples (std::vector<TimedMidi> events, juce::int64 totalSamples);

    /** Renders the events, then goes on until the sound has died away: until a stretch of
        0.5 s stays below silenceThreshold (−80 dBFS by default), or maxTailSeconds have passed. */
    juce::AudioBuffer<float> renderUntilSilent (std::vector<TimedMidi> events, double maxTailSeconds,
                                                float silenceThreshold = 1.0e-4f);

    /** Fixes every random source of the processor (voice phases and detune, the arpeggiator's
        "Random" pattern, the humanizer), so that the same render comes out the same. */
    void seedRandomSources (juce::int64 seed);

    /** Gives the processor a play head that reports this tempo and the render position, as a
        playing host transport does. Without one the processor sees no play head. */
    void setTempo (double bpm);

    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept     { return blockSize; }
    int getNumChannels() const noexcept   { return numChannels; }

private:
    struct RenderPlayHead : juce::AudioPlayHead
    {
        double bpm = 120.0, sampleRate = 48000.0;
        juce::int64 position = 0;
        juce::Optional<PositionInfo> getPosition() const override;
    };

    double sampleRate;
    int blockSize, numChannels;
    std::unique_ptr<VelmoraSynthAudioProcessor> proc;
    std::unique_ptr<RenderPlayHead> playHead;
    juce::int64 renderedSamples = 0;   // since the first call: the clock and the play head's position
};

} // namespace halcyra
