/*
 * Renders a synth processor offline: MIDI files and motion-log CSVs become sample-positioned
 * TimedMidi lists, and OfflineRenderer feeds them into the processor block by block as a host
 * would. renderInto is the core loop; renderSamples collects its blocks into one buffer, and
 * renderUntilSilent chains renderSamples calls until the output dies away. renderedSamples carries
 * the position across calls, so the motion clock and the play head keep advancing from one call to
 * the next. The motion clock is one file-scope atomic shared by every renderer, set before each
 * block. StatsMeter accumulates peak, RMS and finiteness as blocks arrive; measure applies it to a
 * whole buffer.
 */
#include "OfflineRenderer.h"

#include "plugin/PluginProcessor.h"
#include "motion/NumberText.h"
#include "plugin/transforms/MidiSanity.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>

namespace halcyra
{

// Non-finite samples clear the finite flag and are kept out of peak and sumSquares. They still
// count in values, so RMS divides by every sample offered.
void StatsMeter::add (const juce::AudioBuffer<float>& audio, int numSamples)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        const float* d = audio.getReadPointer (ch);
        for (int i = 0; i < numSamples; ++i)
        {
            if (! std::isfinite (d[i]))
            {
                finite = false;
                continue;
            }
            peak = std::max (peak, std::abs (d[i]));
            sumSquares += (double) d[i] * d[i];
        }
    }
    // samples counts frames and values counts per-channel samples: 512 stereo frames add 512 to
    // samples and 1024 to values.
    samples += numSamples;
    values += (juce::int64) numSamples * audio.getNumChannels();
}

RenderStats StatsMeter::result (double sampleRate) const
{
    RenderStats s;
    // Frames over rate: 48000 frames at 48 kHz give 1.0 s. A rate of zero or less gives 0 rather
    // than a division by zero.
    s.seconds = sampleRate > 0 ? (double) samples / sampleRate : 0.0;
    s.peak = peak;
    // One RMS over all channels together; a meter that has seen nothing reports 0.
    s.rms = values > 0 ? (float) std::sqrt (sumSquares / (double) values) : 0.0f;
    s.finite = finite;
    return s;
}

// One add over the whole buffer, so the figures match a meter fed block by block over the same
// audio.
RenderStats measure (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    StatsMeter meter;
    meter.add (audio, audio.getNumSamples());
    return meter.result (sampleRate);
}

bool readMidiFile (const juce::File& file, double sampleRate, std::vector<TimedMidi>& events, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "MIDI file not found: " + file.getFullPathName();
        return false;
    }

    juce::FileInputStream in (file);
    juce::MidiFile midi;
    if (! in.openedOk() || ! midi.readFrom (in))
    {
        error = "not a readable Standard MIDI File: " + file.getFullPathName();
        return false;
    }

    // A time division of zero makes every tick infinitely long (or zero): no timing to follow.
    const auto division = (juce::uint16) midi.getTimeFormat();
    // With the top bit clear, the word is ticks per quarter note. With it set, it is SMPTE timing:
    // the low byte is ticks per frame and the next seven bits are the frame rate. A zero in either
    // part is rejected.
    if ((division & 0x8000) == 0 ? division == 0 : ((division & 0xff) == 0 || (division & 0x7f00) == 0))
    {
        error = file.getFileName() + " has a time division of zero ticks: it cannot be timed";
        return false;
    }

    // From here on, every timestamp is in seconds, which the loop below converts to samples.
    midi.convertTimestampTicksToSeconds();

    // If a late event fails below, events keeps the messages read before it.
    events.clear();
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const auto* e : *midi.getTrack (t))
        {
            const auto& m = e->message;
            if (m.isMetaEvent() || m.isSysEx() || ! velmora::isWellFormedMidi (m.getRawData(), m.getRawDataSize()))
                continue;   // data bytes of 0x80 and above, or a message cut short: skipped
            const double seconds = m.getTimeStamp();
            // The negated form also rejects a NaN timestamp.
            if (! (seconds >= 0.0 && seconds <= maxRenderSeconds))
            {
                error = file.getFileName() + " has an event at " + juce::String (seconds, 1) + " s; renders are limited to "
                      + juce::String ((int) maxRenderSeconds) + " s";
                return false;
            }
            // Rounded to the nearest sample: 1.25 s at 48 kHz lands on sample 60000.
            events.push_back ({ (juce::int64) std::llround (seconds * sampleRate), m });
        }

    // Tracks are appended one after another, so this sort merges them. Being stable, it keeps
    // events on the same sample in the order they were read.
    std::stable_sort (events.begin(), events.end(), [] (const TimedMidi& a, const TimedMidi& b) { return a.sample < b.sample; });
    return true;
}

bool readMotionLog (const juce::File& file, double sampleRate, juce::int64 untilSample,
                    std::vector<TimedMidi>& events, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "motion log not found: " + file.getFullPathName();
        return false;
    }

    juce::StringArray lines;
    file.readLines (lines);
    // Each row is a sample position and the ten values already scaled to controller range 0 … 127.
    std::vector<std::pair<juce::int64, std::array<int, 10>>> rows;

    for (int n = 0; n < lines.size(); ++n)
    {
        const auto line = lines[n].trim();
        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;

        juce::StringArray t;
        t.addTokens (line, ",", "");
        if (t.size() != 11)
        {
            error = file.getFileName() + " line " + juce::String (n + 1) + ": needs a time and ten values";
            return false;
        }

        std::array<int, 10> cc {};
        for (int i = 0; i < 10; ++i)
        {
            const auto token = t[i + 1].trim();
            const double v = velmora::readNumberText (token.toRawUTF8(), token.getNumBytesAsUTF8());
            if (! std::isfinite (v) || v < 0.0 || v > 1.0)
            {
                error = file.getFileName() + " line " + juce::String (n + 1) + ": value " + juce::String (i + 1) + " is not within 0 … 1";
                return false;
            }
            // Values 5 and 10 (indexes 4 and 9) are switches: above 0.5 sends 127, otherwise 0.
            // The others scale, so 0.25 becomes 32.
            cc[(size_t) i] = i % 5 == 4 ? (v > 0.5 ? 127 : 0) : juce::roundToInt (v * 127.0);
        }
        const auto timeText = t[0].trim();
        char* end = nullptr;
        // The time is parsed after the values, so a bad value on the same line is reported first.
        // end must reach the end of the text, so "12ms" is rejected, and the negated range test
        // also rejects NaN.
        const double ms = std::strtod (timeText.toRawUTF8(), &end);
        if (timeText.isEmpty() || *end != '\0' || ! (ms >= 0.0 && ms <= maxRenderSeconds * 1000.0))
        {
            error = file.getFileName() + " line " + juce::String (n + 1) + ": time '" + timeText + "' must be milliseconds from 0 to "
                  + juce::String ((int) maxRenderSeconds * 1000);
            return false;
        }
        // Milliseconds to samples: 250 ms at 48 kHz gives 12000.
        rows.emplace_back ((juce::int64) std::llround (ms * 0.001 * sampleRate), cc);
    }

    if (rows.empty())
    {
        error = "motion log has no rows: " + file.getFullPathName();
        return false;
    }

    // Half a second in samples, 24000 at 48 kHz. Example at 48 kHz: with rows at 0 and 1.2 s, the
    // first row is sent at 0, 24000 and 48000, stopping before 57600. The last row repeats until
    // untilSample, or is sent once when untilSample is not past it.
    const auto holdStep = (juce::int64) (0.5 * sampleRate);
    for (size_t r = 0; r < rows.size(); ++r)
    {
        const auto end = r + 1 < rows.size() ? rows[r + 1].first : juce::jmax (untilSample, rows[r].first + 1);
        for (auto at = rows[r].first; at < end; at += holdStep)
            for (int i = 0; i < 10; ++i)
                events.push_back ({ at, juce::MidiMessage::controllerEvent (1, 20 + i, rows[r].second[(size_t) i]) });
    }

    // events is never cleared here, so these controllers join whatever it already held (such as a
    // MIDI file's notes), and the sort merges the two.
    std::stable_sort (events.begin(), events.end(), [] (const TimedMidi& a, const TimedMidi& b) { return a.sample < b.sample; });
    return true;
}

//==============================================================================
namespace
{
    // The processor's motion clock follows the render position, so controller holds are
    // measured in rendered time, not in the time the render takes.
    std::atomic<juce::uint32> renderMillis { 0 };
    // Returns whatever renderInto last stored, so every renderer and processor reading this clock
    // sees the latest render's time.
    juce::uint32 renderClock() { return renderMillis.load(); }
    constexpr juce::uint32 clockOrigin = 1000000;   // far from the "never received" value 0
}

// The bus is mono for one channel and stereo for any other count. Layout, rate and non-realtime
// mode are all set before prepareToPlay.
OfflineRenderer::OfflineRenderer (double rate, int block, int channels)
    : sampleRate (rate), blockSize (block), numChannels (channels),
      proc (std::make_unique<VelmoraSynthAudioProcessor> (VelmoraSynthAudioProcessor::MotionInput::controllersOnly))
{
    const auto layout = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    proc->setBusesLayout ({ {}, { layout } });
    proc->setRateAndBufferSizeDetails (sampleRate, blockSize);
    proc->setNonRealtime (true);
    proc->prepareToPlay (sampleRate, blockSize);
    proc->getMotionSources().setClock (&renderClock);
    // Each new renderer restarts the shared clock at its origin.
    renderMillis = clockOrigin;
}

// playHead is declared after proc and is therefore destroyed first. Clearing it here leaves the
// processor no pointer to a destroyed play head.
OfflineRenderer::~OfflineRenderer()
{
    proc->releaseResources();
    proc->setPlayHead (nullptr);
}

// Each voice gets seed + 101 × its index, and mono voices get 7919 more, so the two synths' voices
// differ. With seed 5, poly voice 2 gets 207 and mono voice 2 gets 8126. Voices of any other type
// are left unseeded.
void OfflineRenderer::seedRandomSources (juce::int64 seed)
{
    for (auto* synth : { &proc->getPolySynth(), &proc->getMonoSynth() })
        for (int i = 0; i < synth->getNumVoices(); ++i)
            if (auto* voice = dynamic_cast<velmora::PadSynthVoice*> (synth->getVoice (i)))
                voice->setRandomSeed (seed + 101 * i + (synth == &proc->getMonoSynth() ? 7919 : 0));
    proc->getArpeggiator().setRandomSeed (seed + 1);
    proc->getHumanizer().setRandomSeed (seed + 2);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> OfflineRenderer::RenderPlayHead::getPosition() const
{
    PositionInfo info;
    info.setBpm (bpm);
    info.setTimeInSamples (position);
    info.setTimeInSeconds ((double) position / sampleRate);
    info.setPpqPosition ((double) position / sampleRate * bpm / 60.0);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature {});
    info.setIsPlaying (true);
    return info;
}

// The play head is made once; later calls change only its tempo. renderInto moves its position.
void OfflineRenderer::setTempo (double bpm)
{
    if (playHead == nullptr)
        playHead = std::make_unique<RenderPlayHead>();
    playHead->bpm = bpm;
    playHead->sampleRate = sampleRate;
    proc->setPlayHead (playHead.get());
}

// Text is tried first as a choice name (case-insensitive), then as on/true/off/false for bools,
// and otherwise as a number in the parameter's own units. For a choice of Saw and Square, "square"
// and "1" both give 1.
bool OfflineRenderer::setParameter (const juce::String& id, const juce::String& valueText, juce::String& error)
{
    auto* p = proc->getParameterState().getParameter (id);
    if (p == nullptr)
    {
        error = "unknown parameter ID '" + id + "'";
        return false;
    }

    const auto text = valueText.trim();
    float value = 0.0f;

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p); choice != nullptr && choice->choices.contains (text, true))
    {
        value = (float) choice->choices.indexOf (text, true);
    }
    else if (dynamic_cast<juce::AudioParameterBool*> (p) != nullptr && (text.equalsIgnoreCase ("on") || text.equalsIgnoreCase ("true")))
    {
        value = 1.0f;
    }
    else if (dynamic_cast<juce::AudioParameterBool*> (p) != nullptr && (text.equalsIgnoreCase ("off") || text.equalsIgnoreCase ("false")))
    {
        value = 0.0f;
    }
    else
    {
        const auto chars = text.toRawUTF8();
        char* end = nullptr;
        value = std::strtof (chars, &end);
        // end == chars means nothing was parsed, and trailing text such as "3dB" leaves *end
        // non-zero. isfinite rejects the "inf" and "nan" that strtof accepts.
        if (text.isEmpty() || end == chars || *end != '\0' || ! std::isfinite (value))
        {
            if (auto* choices = dynamic_cast<juce::AudioParameterChoice*> (p))
                error = "value '" + valueText + "' for " + id + " is not one of its choices: "
                      + choices->choices.joinIntoString (", ") + " (or their numbers 0 … " + juce::String (choices->choices.size() - 1) + ")";
            else if (dynamic_cast<juce::AudioParameterBool*> (p) != nullptr)
                error = "value '" + valueText + "' for " + id + " is not on, off, true, false, 1 or 0";
            else
                error = "value '" + valueText + "' for " + id + " is not a number";
            return false;
        }
    }

    const auto& range = p->getNormalisableRange();
    // Checked in the parameter's own units before convertTo0to1 maps the value to 0 … 1.
    if (value < range.start || value > range.end)
    {
        error = "value " + juce::String (value) + " for " + id + " is outside its range "
              + juce::String (range.start) + " … " + juce::String (range.end);
        return false;
    }

    // The gesture brackets the change as one edit, the way a host's automation would.
    p->beginChangeGesture();
    p->setValueNotifyingHost (p->convertTo0to1 (value));
    p->endChangeGesture();
    return true;
}

juce::int64 OfflineRenderer::renderLength (const std::vector<TimedMidi>& events, double tailSeconds) const
{
    // Relies on events being sorted: back() is taken as the latest.
    const juce::int64 lastEvent = events.empty() ? 0 : events.back().sample;
    // A negative tail counts as zero. A last event at 96000 plus a 1.5 s tail at 48 kHz gives
    // 168000 samples, and an empty list with no tail still gives 1.
    const auto total = lastEvent + (juce::int64) std::llround (juce::jmax (0.0, tailSeconds) * sampleRate);
    return juce::jmax ((juce::int64) 1, total);
}

juce::AudioBuffer<float> OfflineRenderer::render (std::vector<TimedMidi> events, double tailSeconds)
{
    const auto total = renderLength (events, tailSeconds);
    return renderSamples (std::move (events), total);
}

juce::AudioBuffer<float> OfflineRenderer::renderSamples (std::vector<TimedMidi> events, juce::int64 totalSamples)
{
    // Callers keep renders within maxRenderSeconds; a count past an int is never truncated.
    jassert (totalSamples <= std::numeric_limits<int>::max());
    // The clamp also turns a negative count into an empty buffer.
    totalSamples = juce::jlimit ((juce::int64) 0, (juce::int64) std::numeric_limits<int>::max(), totalSamples);
    juce::AudioBuffer<float> out (numChannels, (int) totalSamples);
    int at = 0;
    // The sink copies each block to the running offset and never asks to stop.
    renderInto (std::move (events), totalSamples, [&] (const juce::AudioBuffer<float>& block, int n) {
        for (int ch = 0; ch < numChannels; ++ch)
            out.copyFrom (ch, at, block, ch, 0, n);
        at += n;
        return true;
    });
    return out;
}

// Events are timed from this call's start and must be sorted: only those from next onward are
// looked at, and any at or past totalSamples are never sent.
bool OfflineRenderer::renderInto (std::vector<TimedMidi> events, juce::int64 totalSamples, const BlockSink& sink)
{
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;

    size_t next = 0;
    juce::int64 pos = 0;
    for (; pos < totalSamples; pos += blockSize)
    {
        const int n = (int) juce::jmin ((juce::int64) blockSize, totalSamples - pos);
        // The final block is shorter: 1000 samples in 512-sample blocks go as 512 and 488.
        // avoidReallocating keeps the buffer's memory.
        block.setSize (numChannels, n, false, false, true);

        midi.clear();
        while (next < events.size() && events[next].sample < pos + n)
        {
            // An event timed before this block's start is sent at offset 0 rather than dropped.
            const auto at = (int) juce::jmax ((juce::int64) 0, events[next].sample - pos);
            midi.addEvent (events[next].message, at);
            ++next;
        }

        // The clock is set before processBlock, so the block sees its own start time. Rendered
        // position 96000 at 48 kHz reads as origin + 2000 ms.
        renderMillis = clockOrigin + (juce::uint32) ((double) (renderedSamples + pos) * 1000.0 / sampleRate);
        if (playHead != nullptr)
            playHead->position = renderedSamples + pos;
        proc->processBlock (block, midi);
        proc->applyPendingMessageWork();   // a MIDI program change loads here, at this block's end; learned moves reach the state

        if (! sink (block, n))
        {
            // Only what was actually rendered is counted, so a later call carries on from the
            // stopping point.
            renderedSamples += pos + n;
            return false;
        }
    }

    renderedSamples += totalSamples;
    return true;
}

juce::AudioBuffer<float> OfflineRenderer::renderUntilSilent (std::vector<TimedMidi> events, double maxTailSeconds,
                                                             float silenceThreshold)
{
    const juce::int64 lastEvent = events.empty() ? 0 : events.back().sample;
    // Half-second stretches, at least one sample long, so the loop always advances.
    const auto stretch = juce::jmax ((juce::int64) 1, (juce::int64) std::llround (0.5 * sampleRate));
    const auto maxTail = (juce::int64) std::llround (juce::jmax (0.0, maxTailSeconds) * sampleRate);

    // Renders through the last event's own sample; the tail follows in stretches that continue
    // seamlessly, since each renderSamples call carries on from the last.
    auto out = renderSamples (std::move (events), lastEvent + 1);
    for (juce::int64 tail = 0; tail < maxTail; tail += stretch)
    {
        // With a 40 s limit at 48 kHz there are at most 80 stretches of 24000; the last one is cut
        // short when the limit is not a whole number of stretches.
        const auto more = renderSamples ({}, juce::jmin (stretch, maxTail - tail));
        const int at = out.getNumSamples();
        // Keeps the existing audio and grows the buffer by one stretch.
        out.setSize (numChannels, at + more.getNumSamples(), true, false, false);
        float peak = 0.0f;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            out.copyFrom (ch, at, more, ch, 0, more.getNumSamples());
            peak = juce::jmax (peak, more.getMagnitude (ch, 0, more.getNumSamples()));
        }
        // The loop stops on the first stretch whose peak on every channel stays below the
        // threshold; that quiet stretch stays in the output.
        if (peak < silenceThreshold)
            break;
    }
    return out;
}

} // namespace halcyra
