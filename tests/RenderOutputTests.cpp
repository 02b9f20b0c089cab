/*
 * Tests for the WAV output of renders: the extensible format header and read-back accuracy at each
 * supported depth, 16-bit dither, stopping a render once its tail is silent, dither that comes out
 * identical however the audio is split into writes, and writes that leave nothing behind when they
 * fail or are abandoned. The helpers build test signals and walk the RIFF chunks of written files,
 * so the header fields are checked directly, byte by byte, and not only through JUCE's reader.
 */
#include "render/OfflineRenderer.h"
#include "render/WavFile.h"
#include "TestHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

namespace
{
// Gives each test its own empty folder, deleted with everything in it when the test ends.
struct TempFolder
{
    TempFolder()  { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    // createTempFile only picks an unused name, so the constructor must still create the folder.
    juce::File folder = juce::File::createTempFile ("halcyra-render-output");
};

// Channel ch is offset by ch radians, so the channels differ and a swapped or copied channel would
// show up.
juce::AudioBuffer<float> quietSine (int channels, int samples, float amplitude)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, amplitude * std::sin (0.01f * (float) i + (float) ch));
    return b;
}

// Little-endian, as RIFF stores its numbers.
unsigned readU16 (const juce::MemoryBlock& m, size_t at) { return (unsigned) (juce::uint8) m[at] | ((unsigned) (juce::uint8) m[at + 1] << 8); }

/** Offset of a RIFF chunk's header, or 0. */
size_t findChunk (const juce::MemoryBlock& m, const char* name)
{
    // Starts past the 12-byte RIFF/size/WAVE header; because no chunk can begin at 0, returning 0
    // means "not found".
    for (size_t at = 12; at + 8 <= m.getSize();)
    {
        if (std::memcmp (static_cast<const char*> (m.getData()) + at, name, 4) == 0)
            return at;
        // Joins two 16-bit halves into the 32-bit chunk size.
        const size_t size = readU16 (m, at + 4) | ((size_t) readU16 (m, at + 6) << 16);
        // Odd-sized chunks carry a pad byte; for example, size 17 moves the scan 8 + 17 + 1 = 26
        // bytes on.
        at += 8 + size + (size & 1);
    }
    return 0;
}
}

TEST (RenderOutput, WavFilesCarryTheExtensibleFormatAndReadBackAsWritten)
{
    TempFolder tmp;
    struct Case { int bits, channels; bool isFloat; float tolerance; };
    // Float must be exact; the integer depths are allowed a few steps of rounding and, at 16 bits,
    // dither.
    for (const auto& c : { Case { 32, 2, true, 0.0f }, Case { 24, 2, false, 1.5f / 8388608.0f },
                           Case { 16, 2, false, 2.5f / 32768.0f }, Case { 32, 1, true, 0.0f } })
    {
        SCOPED_TRACE (juce::String (c.bits) + " bits, " + juce::String (c.channels) + " channels");
        const auto audio = quietSine (c.channels, 4800, 0.3f);
        const auto file = tmp.folder.getChildFile ("out.wav");
        juce::String error;
        ASSERT_TRUE (halcyra::writeWav (file, audio, 48000.0, error, c.bits)) << error;

        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        const auto fmt = findChunk (bytes, "fmt ");
        ASSERT_GT (fmt, 0u);
        // Offsets count from the chunk header: the tag sits at +8, channels at +10 and bits per
        // sample at +22; the sub-format GUID starts at +32, and its first two bytes are the format
        // code.
        EXPECT_EQ (readU16 (bytes, fmt + 8), 0xfffeu);                  // WAVE_FORMAT_EXTENSIBLE
        EXPECT_EQ (readU16 (bytes, fmt + 10), (unsigned) c.channels);
        EXPECT_EQ (readU16 (bytes, fmt + 22), (unsigned) c.bits);
        EXPECT_EQ (readU16 (bytes, fmt + 32), c.isFloat ? 3u : 1u);     // sub-format: IEEE float or PCM

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ ((int) reader->bitsPerSample, c.bits);
        EXPECT_EQ (reader->usesFloatingPointData, c.isFloat);
        juce::AudioBuffer<float> back (c.channels, 4800);
        reader->read (&back, 0, 4800, 0, true, true);
        float worst = 0.0f;
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < 4800; ++i)
                worst = std::max (worst, std::abs (back.getSample (ch, i) - audio.getSample (ch, i)));
        EXPECT_LE (worst, c.tolerance);
    }

    juce::String error;
    // An unsupported depth must fail before anything reaches the disk.
    EXPECT_FALSE (halcyra::writeWav (tmp.folder.getChildFile ("x.wav"), quietSine (2, 10, 0.1f), 48000.0, error, 8));
    EXPECT_FALSE (tmp.folder.getChildFile ("x.wav").exists());
}

TEST (RenderOutput, SixteenBitsAreDitheredSoAFadeNeverFreezesOnOneStep)
{
    // A sine of a third of a step: plain rounding writes it as silence; dither keeps it, as noise.
    TempFolder tmp;
    // A third of a 16-bit step, so plain rounding alone would write zeros.
    const auto audio = quietSine (1, 48000, 0.33f / 32768.0f);
    const auto file = tmp.folder.getChildFile ("quiet.wav");
    juce::String error;
    ASSERT_TRUE (halcyra::writeWav (file, audio, 48000.0, error, 16)) << error;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> back (1, 48000);
    reader->read (&back, 0, 48000, 0, true, false);

    double correlation = 0.0, energy = 0.0;
    for (int i = 0; i < 48000; ++i)
    {
        correlation += back.getSample (0, i) * audio.getSample (0, i);
        energy += audio.getSample (0, i) * audio.getSample (0, i);
    }
    EXPECT_GT (back.getMagnitude (0, 0, 48000), 0.0f);
    // A projection ratio near 1 shows the sine survives inside the noise rather than being lost or
    // scaled.
    EXPECT_NEAR (correlation / energy, 1.0, 0.25);   // on average the signal is still there
}

TEST (RenderOutput, RenderingUntilSilentStopsWhenTheReleaseHasDiedAway)
{
    struct Case { float release; double atLeast, atMost; };
    // A short and a long release; each tail must fall inside its own window, so neither stops
    // early nor runs on.
    for (const auto& c : { Case { 0.05f, 0.0, 3.0 }, Case { 6.0f, 4.0, 20.0 } })
    {
        SCOPED_TRACE (c.release);
        halcyra::OfflineRenderer renderer (24000.0, 512);
        juce::String error;
        ASSERT_TRUE (renderer.setParameter ("release", juce::String (c.release), error)) << error;
        ASSERT_TRUE (renderer.setParameter ("attack", "0.01", error)) << error;
        std::vector<halcyra::TimedMidi> phrase { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                                                 { 12000, juce::MidiMessage::noteOff (1, 60) } };
        const auto audio = renderer.renderUntilSilent (phrase, 40.0);
        // The note is held for 12000 samples at 24 kHz (0.5 s), so the rest of the length is the
        // release tail.
        const double tail = audio.getNumSamples() / 24000.0 - 0.5;
        EXPECT_GE (tail, c.atLeast);
        EXPECT_LE (tail, c.atMost);
        // It ends quiet: the last half second is below −80 dBFS.
        EXPECT_LT (audio.getMagnitude (0, audio.getNumSamples() - 12000, 12000), 1.0e-4f);
    }
}

namespace
{
juce::MemoryBlock fileBytes (const juce::File& f)
{
    juce::MemoryBlock m;
    f.loadFileAsData (m);
    return m;
}
}

TEST (RenderOutput, SixteenBitsWrittenInBlocksCarryOneDitherSequenceChannelAfterChannel)
{
    // The dither sequence files have always had: one generator, every sample of channel 0 and
    // then of channel 1, two draws a sample. Written whole, in stretches or block by block (the
    // renderer's way), the file must be that one, byte for byte.
    TempFolder tmp;
    // 100000 samples cross the 65536-sample stretch once; 300-sample blocks give 333 full writes
    // and a final write of 100.
    const int samples = 100000;   // past writeWav's stretch of 65536
    const auto audio = quietSine (2, samples, 0.2f);

    auto dithered = audio;
    // Reference dither: one generator, every sample of channel 0 before any of channel 1, and the
    // difference of two uniform draws scaled to one 16-bit step.
    juce::Random random (0x4861);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < samples; ++i)
        {
            const float first = random.nextFloat();
            const float second = random.nextFloat();
            dithered.getWritePointer (ch)[i] += (1.0f / 32768.0f) * (first - second);
        }
    const auto expectedFile = tmp.folder.getChildFile ("expected.wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (expectedFile), 48000.0, 2, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (dithered, 0, samples));
    }
    const auto expected = fileBytes (expectedFile);
    // Only the sample data is compared, so headers that differ in layout do not matter, but total
    // sizes must match: 4 bytes per stereo 16-bit frame.
    const size_t header = 104;
    ASSERT_EQ (expected.getSize(), header + (size_t) samples * 4);

    juce::String error;
    const auto whole = tmp.folder.getChildFile ("whole.wav");
    ASSERT_TRUE (halcyra::writeWav (whole, audio, 48000.0, error, 16)) << error;

    const auto blocks = tmp.folder.getChildFile ("blocks.wav");
    {
        halcyra::WavFileWriter out (blocks, 48000.0, 2, 16, samples);
        ASSERT_TRUE (out.open (error)) << error;
        for (int start = 0; start < samples; start += 300)
        {
            const int n = std::min (300, samples - start);
            // This constructor wraps the source channels at an offset without copying them, so
            // each block is a view of the same audio.
            const juce::AudioBuffer<float> part (const_cast<float* const*> (audio.getArrayOfReadPointers()), 2, start, n);
            ASSERT_TRUE (out.write (part, n, error)) << error;
        }
        ASSERT_TRUE (out.finish (error)) << error;
    }

    for (const auto& f : { whole, blocks })
    {
        SCOPED_TRACE (f.getFileName());
        const auto got = fileBytes (f);
        ASSERT_EQ (got.getSize(), expected.getSize());
        // Byte equality proves the dither sequence does not restart or interleave at block or
        // stretch boundaries.
        EXPECT_EQ (std::memcmp (static_cast<const char*> (got.getData()) + header,
                                static_cast<const char*> (expected.getData()) + header, (size_t) samples * 4), 0);
    }
}

TEST (RenderOutput, AWriteThatDoesNotFinishLeavesTheFolderAsItWas)
{
    struct Case { const char* what; int blocksWritten; bool targetExists; };
    for (const auto& c : { Case { "abandoned before any sample", 0, false }, Case { "abandoned midway", 3, false },
                           Case { "abandoned midway over an older file", 3, true } })
    {
        SCOPED_TRACE (c.what);
        TempFolder tmp;
        const auto target = tmp.folder.getChildFile ("out.wav");
        if (c.targetExists)
        {
            ASSERT_TRUE (target.replaceWithText ("an older render"));
        }
        {
            juce::String error;
            halcyra::WavFileWriter out (target, 48000.0, 2, 16, 4800);
            ASSERT_TRUE (out.open (error)) << error;
            const auto block = quietSine (2, 512, 0.1f);
            for (int b = 0; b < c.blocksWritten; ++b)
                ASSERT_TRUE (out.write (block, 512, error)) << error;
        }   // destroyed unfinished, as when a render fails or throws

        // After the writer is destroyed, no temporary or partial file may remain; only an older
        // file that was already there is kept.
        const auto left = tmp.folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
        ASSERT_EQ (left.size(), c.targetExists ? 1 : 0);
        if (c.targetExists)
        {
            // The older file must be left untouched, not truncated or replaced.
            EXPECT_EQ (target.loadFileAsString(), "an older render");
        }
    }

    TempFolder tmp;
    juce::String error;
    // A missing parent folder must fail with an error message that names the cause, not with a
    // silent false.
    EXPECT_FALSE (halcyra::writeWav (tmp.folder.getChildFile ("no/such/folder/out.wav"), quietSine (2, 10, 0.1f), 48000.0, error, 16));
    EXPECT_TRUE (error.contains ("folder does not exist")) << error;
}
