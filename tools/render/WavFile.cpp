#include "WavFile.h"
#include "WholeFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>

namespace halcyra
{
namespace
{
    constexpr juce::int64 headerBytes = 104;   // RIFF, JUNK or ds64, extensible fmt, data chunk header

    /** JUCE 7 writes a plain format chunk for one or two channels, but readers expect float
        data (and any speaker layout) under WAVE_FORMAT_EXTENSIBLE. JUCE pads its plain header
        with a JUNK chunk exactly as large as the extension, so the chunk is rewritten in place:
        same size, same data offset. A file already extensible (RF64, past 4 GB) is left alone. */
    bool makeFormatExtensible (const juce::File& file, int channels, int bits)
    {
        constexpr int headerSize = 12 + 8 + 52 + 8 + 16;
        juce::MemoryBlock header;
        {
            juce::FileInputStream in (file);
            if (! in.openedOk() || in.readIntoMemoryBlock (header, headerSize) != (size_t) headerSize)
                return false;
        }
        auto* h = static_cast<char*> (header.getData());
        auto le32 = [h] (int at) { return juce::ByteOrder::littleEndianInt (h + at); };
        if (std::memcmp (h, "RF64", 4) == 0)
            return true;
        if (std::memcmp (h, "RIFF", 4) != 0 || std::memcmp (h + 12, "JUNK", 4) != 0 || le32 (16) != 52
            || std::memcmp (h + 72, "fmt ", 4) != 0 || le32 (76) != 16)
            return false;

        juce::MemoryOutputStream out;   // everything after "RIFF", its size and "WAVE"
        out.write ("JUNK", 4);
        out.writeInt (28);
        out.writeRepeatedByte (0, 28);
        out.write ("fmt ", 4);
        out.writeInt (40);
        out.writeShort ((short) (juce::uint16) 0xfffe);
        out.write (h + 72 + 10, 14);                                   // channels, rate, bytes/s, align, bits
        out.writeShort (22);
        out.writeShort ((short) bits);                                 // valid bits
        out.writeInt (channels == 1 ? 0x4 : channels == 2 ? 0x3 : 0);  // centre, or front left + right
        out.writeInt (bits == 32 ? 3 : 1);                             // IEEE float or PCM sub-format
        out.writeShort (0);
        out.writeShort (0x10);
        const juce::uint8 tail[8] { 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
        out.write (tail, 8);
        if (out.getDataSize() != (size_t) (headerSize - 12))
            return false;

        juce::FileOutputStream patch (file);
        if (! patch.openedOk() || ! patch.setPosition (12))
            return false;
        patch.write (out.getData(), out.getDataSize());
        patch.flush();
        return ! patch.getStatus().failed();
    }

    /** The state of juce::Random's generator after `steps` draws from `seed`: its step is
        s -> a·s + c (mod 2^48), and steps compose by squaring. */
    juce::int64 advanceRandomSeed (juce::int64 seed, juce::uint64 steps) noexcept
    {
        constexpr juce::uint64 mask = 0xffffffffffffULL;
        juce::uint64 a = 0x5deece66dULL, c = 11, totalA = 1, totalC = 0;
        for (; steps != 0; steps >>= 1)
        {
            if ((steps & 1) != 0)
            {
                totalA = (totalA * a) & mask;
                totalC = (totalC * a + c) & mask;
            }
            c = (c * a + c) & mask;
            a = (a * a) & mask;
        }
        return (juce::int64) ((totalA * (juce::uint64) seed + totalC) & mask);
    }
}

WavFileWriter::WavFileWriter (const juce::File& file, double rate, int channels, int bitDepth, juce::int64 samples)
    : target (file), sampleRate (rate), numChannels (channels), bits (bitDepth), totalSamples (samples)
{
}

WavFileWriter::~WavFileWriter()
{
    writer.reset();
    temp.reset();   // removes the temporary file unless finish() moved it into place
}

juce::int64 WavFileWriter::fileSizeFor (juce::int64 samples, int channels, int bitDepth) noexcept
{
    const auto data = samples * channels * (bitDepth / 8);
    return headerBytes + data + (data & 1);
}

juce::String WavFileWriter::failureText() const
{
    return describeWriteFailure (target, status.errorNumber);
}

bool WavFileWriter::open (juce::String& error)
{
    if (bits != 16 && bits != 24 && bits != 32)
    {
        error = "a WAV file holds 16 or 24-bit integers or 32-bit floats, not " + juce::String (bits) + " bits";
        return false;
    }
    if (! target.getParentDirectory().isDirectory())
    {
        error = "cannot write " + target.getFullPathName() + ": folder does not exist";
        return false;
    }
    if (target.isDirectory())
    {
        error = "cannot write " + target.getFullPathName() + ": it is a folder";
        return false;
    }

    // Hidden, so that a run killed mid-write leaves no file that looks like a render.
    temp = std::make_unique<juce::TemporaryFile> (target, juce::TemporaryFile::useHiddenFile);
    auto out = std::make_unique<CheckedFileStream> (temp->getFile(), status);
    if (! out->openedOk())
    {
        error = failureText();
        return false;
    }

    juce::WavAudioFormat wav;
    writer.reset (wav.createWriterFor (out.get(), sampleRate, (unsigned int) numChannels, bits, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot create a WAV writer for " + target.getFullPathName();
        return false;
    }
    out.release();   // the writer owns it now
    if (status.errorNumber != 0)
    {
        error = failureText();
        return false;
    }

    // 16 bits: triangular dither of one step's width before rounding, so quiet tails fade into
    // noise instead of stepping into distortion. One sequence from a fixed seed runs through
    // channel 0, then channel 1 and so on (two draws a sample), so files are repeatable.
    if (bits == 16)
        for (int ch = 0; ch < numChannels; ++ch)
            dither.emplace_back (advanceRandomSeed (0x4861, 2 * (juce::uint64) totalSamples * (juce::uint64) ch));
    return true;
}

bool WavFileWriter::write (const juce::AudioBuffer<float>& block, int numSamples, juce::String& error)
{
    jassert (block.getNumChannels() == numChannels && numSamples <= block.getNumSamples());
    if (writer == nullptr)
    {
        error = "cannot write " + target.getFullPathName() + ": not open";
        return false;
    }

    const auto* toWrite = &block;
    if (bits == 16)
    {
        scratch.setSize (numChannels, numSamples, false, false, true);
        const float step = 1.0f / 32768.0f;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto* in = block.getReadPointer (ch);
            auto* x = scratch.getWritePointer (ch);
            auto& random = dither[(size_t) ch];
            for (int i = 0; i < numSamples; ++i)
            {
                const float first = random.nextFloat();
                const float second = random.nextFloat();
                x[i] = in[i] + step * (first - second);
            }
        }
        toWrite = &scratch;
    }

    if (! writer->writeFromAudioSampleBuffer (*toWrite, 0, numSamples) || status.errorNumber != 0)
    {
        error = failureText();
        return false;
    }
    written += numSamples;
    return true;
}

bool WavFileWriter::finish (juce::String& error)
{
    if (writer == nullptr)
    {
        error = "cannot write " + target.getFullPathName() + ": not open";
        return false;
    }
    jassert (written == totalSamples);

    writer.reset();   // writes the final header; the stream syncs and closes
    if (! status.closedOk)
    {
        error = failureText();
        return false;
    }

    const auto file = temp->getFile();
    if (file.getSize() != fileSizeFor (written, numChannels, bits) || ! makeFormatExtensible (file, numChannels, bits))
    {
        error = failureText();
        return false;
    }
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
        if (reader == nullptr || reader->lengthInSamples != written || (int) reader->numChannels != numChannels)
        {
            error = failureText();
            return false;
        }
    }

    if (! temp->overwriteTargetFileWithTemporary())
    {
        error = "cannot replace " + target.getFullPathName();
        return false;
    }
    return true;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error, int bits)
{
    WavFileWriter out (file, sampleRate, audio.getNumChannels(), bits, audio.getNumSamples());
    if (! out.open (error))
        return false;

    // In stretches, so the 16-bit dither's copy stays small whatever the length.
    constexpr int stretch = 1 << 16;
    for (int start = 0; start < audio.getNumSamples(); start += stretch)
    {
        const int n = juce::jmin (stretch, audio.getNumSamples() - start);
        const juce::AudioBuffer<float> part (const_cast<float* const*> (audio.getArrayOfReadPointers()), audio.getNumChannels(), start, n);
        if (! out.write (part, n, error))
            return false;
    }
    return out.finish (error);
}

} // namespace halcyra
