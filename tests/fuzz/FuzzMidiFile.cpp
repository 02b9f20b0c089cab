// Standard MIDI Files as the renderer reads them, then played through the processor.

#include "FuzzSupport.h"
#include "render/OfflineRenderer.h"

// Runs once before any input, so the throw-away data root is in place before the static file path
// below is first taken from it.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // One file on disk is reused for every input. Its contents are replaced each time, because the
    // reader takes a file rather than bytes.
    static const juce::File file = velmora::UserPresetFile::dataRoot().getChildFile ("fuzz.mid");
    static auto& proc = *new VelmoraSynthAudioProcessor (VelmoraSynthAudioProcessor::MotionInput::controllersOnly);   // never torn down
    // Prepared once, at 48 kHz with 256-sample blocks, which matches the buffer size used below.
    static const bool prepared = [] { proc.setRateAndBufferSizeDetails (48000.0, 256); proc.prepareToPlay (48000.0, 256); return true; }();
    juce::ignoreUnused (prepared);

    file.replaceWithData (data, size);
    std::vector<halcyra::TimedMidi> events;
    juce::String error;
    // A file the reader rejects ends the run. Only accepted event lists are checked.
    if (! halcyra::readMidiFile (file, 48000.0, events, error))
        return 0;

    juce::int64 previous = 0;
    for (const auto& e : events)
    {
        // Events must come in non-decreasing sample order and end no later than the render limit
        // at 48 kHz, with one sample of slack.
        fuzzsupport::require (e.sample >= previous && e.sample <= (juce::int64) (halcyra::maxRenderSeconds * 48000.0) + 1);
        previous = e.sample;
    }

    // The first events, folded into a few blocks, through the real block driver.
    juce::AudioBuffer<float> buffer (2, 256);
    // At most 4096 events, 512 per block, so at most eight blocks. Each sample position is folded
    // into the block: sample 1000 lands at offset 1000 % 256 = 232.
    for (size_t start = 0; start < std::min (events.size(), (size_t) 4096); start += 512)
    {
        juce::MidiBuffer midi;
        for (size_t i = start; i < std::min (events.size(), start + 512); ++i)
            midi.addEvent (events[i].message, (int) (events[i].sample % 256));
        // The output is checked after each block, so a non-finite value is caught in the block
        // that produced it.
        proc.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                fuzzsupport::require (std::isfinite (buffer.getSample (ch, i)));
    }
    return 0;
}
