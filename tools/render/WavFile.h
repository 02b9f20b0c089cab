#pragma once

#include "WholeFile.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace juce { class AudioFormatWriter; }

namespace halcyra
{

/** A WAV file written block by block as a render produces it: 32-bit float (bits = 32), or
    integer PCM of 16 or 24 bits; 16-bit samples get triangular dither. The header carries the
    extensible format chunk with the channel layout.

    Everything goes into a hidden temporary file beside the target. finish() checks that every
    write reached the disk and that the file reads back with every sample, and only then moves it
    over the target. Destroyed without a successful finish() (a failure, an exception), it removes
    the temporary file: the target is either the whole new file or left as it was. */
class WavFileWriter
{
public:
    /** totalSamples is the length the render will have: the dither of each channel is a
        stretch of one sequence, so a file comes out the same whether written whole or in blocks. */
    WavFileWriter (const juce::File& target, double sampleRate, int numChannels, int bits, juce::int64 totalSamples);
    ~WavFileWriter();

    /** Creates the temporary file. False with a message when the folder cannot take it. */
    bool open (juce::String& error);

    /** Appends the first numSamples of every channel of block. */
    bool write (const juce::AudioBuffer<float>& block, int numSamples, juce::String& error);

    /** Completes the file and puts it in place of the target. */
    bool finish (juce::String& error);

    /** The size of a file of this many samples, header included. */
    static juce::int64 fileSizeFor (juce::int64 samples, int numChannels, int bits) noexcept;

private:
    const juce::File target;
    const double sampleRate;
    const int numChannels, bits;
    const juce::int64 totalSamples;
    juce::int64 written = 0;
    CheckedFileStream::Status status;  // outlives the stream, which the writer owns and deletes
    std::unique_ptr<juce::TemporaryFile> temp;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::vector<juce::Random> dither;  // one generator per channel, each at its stretch of the sequence
    juce::AudioBuffer<float> scratch;

    juce::String failureText() const;

    JUCE_DECLARE_NON_COPYABLE (WavFileWriter)
};

/** Writes a whole buffer as a WAV file through WavFileWriter. */
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error,
               int bits = 32);

} // namespace halcyra
