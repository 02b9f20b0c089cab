#include "render/OfflineRenderer.h"
#include "render/WavFile.h"
#include "TestHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

namespace
{
struct TempFolder
{
    TempFolder()  { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File folder = juce::File::createTempFile ("halcyra-render-output");
};

juce::AudioBuffer<float> quietSine (int channels, int samples, float amplitude)
{
    juce::AudioBuffer<float> b (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            b.setSample (ch, i, amplitude * std::sin (0.01f * (float) i + (float) ch));
    return b;
}

unsigned readU16 (const juce::MemoryBlock& m, size_t at) { return (unsigned) (juce::uint8) m[at] | ((unsigned) (juce::uint8) m[at + 1] << 8); }

/** Offset of a RIFF chunk's header, or 0. */
size_t findChunk (const juce::MemoryBlock& m, const char* name)
{
    for (size_t at = 12; at + 8 <= m.getSize();)
    {
        if (std::memcmp (static_cast<const char*> (m.getData()) + at, name, 4) == 0)
            return at;
        const size_t size = readU16 (m, at + 4) | ((size_t) readU16 (m, at + 6) << 16);
        at += 8 + size + (size & 1);
    }
    return 0;
}
}

TEST (RenderOutput, WavFilesCarryTheExtensibleFormatAndReadBackAsWritten)
{
    TempFolder tmp;
    struct Case { int bits, channels; bool isFloat; float tolerance; };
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
    EXPECT_FALSE (halcyra::writeWav (tmp.folder.getChildFile ("x.wav"), quietSine (2, 10, 0.1f), 48000.0, error, 8));
    EXPECT_FALSE (tmp.folder.getChildFile ("x.wav").exists());
}

TEST (RenderOutput, SixteenBitsAreDitheredSoAFadeNeverFreezesOnOneStep)
{
    // A sine of a third of a step: plain rounding writes it as silence; dither keeps it, as noise.
    TempFolder tmp;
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
    EXPECT_NEAR (correlation / energy, 1.0, 0.25);   // on average the signal is still there
}

TEST (RenderOutput, RenderingUntilSilentStopsWhenTheReleaseHasDiedAway)
{
    struct Case { float release; double atLeast, atMost; };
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
        const double tail = audio.getNumSamples() / 24000.0 - 0.5;
        EXPECT_GE (tail, c.atLeast);
        EXPECT_LE (tail, c.atMost);
        // It ends quiet: the last half second is below −80 dBFS.
        EXPECT_LT (audio.getMagnitude (0, audio.getNumSamples() - 12000, 12000), 1.0e-4f);
    }
}
