/*
 * Renders every factory preset offline through the same MIDI phrase, then writes each one's WAV
 * and spectrogram PNG beside a single index.html grid that shows and plays them. Before any
 * render, auditionFactoryPresets weighs the whole batch's worst case (estimateAuditionBytes, built
 * on longestRender and the fixed PNG and page bounds) against the size limit and the free space,
 * and tries every --set on a throwaway renderer. spectralCentroid and makeSpectrogram both read
 * the magnitude frames that frames() produces. Any failure returns false with error set, and files
 * already written stay on disk.
 */
#include "Audition.h"
#include "WavFile.h"
#include "WholeFile.h"

#include "plugin/PluginProcessor.h"

#include <juce_dsp/juce_dsp.h>

namespace halcyra
{
namespace
{
    // 2048-sample frames, so with the half-frame hop a new frame starts every 1024 samples.
    constexpr int fftOrder = 11, fftSize = 1 << fftOrder;

    juce::String htmlText (const juce::String& text)
    {
        return text.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;");
    }

    /** Magnitude spectra of Hann-windowed frames of channel 0, hop = fftSize / 2. */
    std::vector<std::vector<float>> frames (const juce::AudioBuffer<float>& audio)
    {
        juce::dsp::FFT fft (fftOrder);
        std::vector<std::vector<float>> out;
        // Twice fftSize because JUCE's frequency-only transform works in place on a buffer of 2 ×
        // size; only the first half carries samples.
        std::vector<float> frame (2 * fftSize);
        for (int start = 0; start + fftSize <= audio.getNumSamples(); start += fftSize / 2)
        {
            // The transform overwrote the whole buffer last time, so the upper half must be zeroed
            // again before each frame.
            std::fill (frame.begin(), frame.end(), 0.0f);
            // Hann window 0.5 − 0.5·cos(2πi/N); audio shorter than 2048 samples yields no frames
            // at all.
            for (int i = 0; i < fftSize; ++i)
                frame[(size_t) i] = audio.getSample (0, start + i) * (0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / fftSize));
            fft.performFrequencyOnlyForwardTransform (frame.data());
            // Bins 0 … 1023 are kept; the mirrored upper half adds nothing for real input.
            out.emplace_back (frame.begin(), frame.begin() + fftSize / 2);
        }
        return out;
    }
}

// Magnitude-weighted mean frequency over all frames and bins, skipping DC (bin 0); bin k stands
// for k·sampleRate/2048 Hz, e.g. bin 10 at 48 kHz is about 234 Hz. Silence or no frames gives 0.
double spectralCentroid (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    double weighted = 0.0, total = 0.0;
    for (const auto& spectrum : frames (audio))
        for (size_t k = 1; k < spectrum.size(); ++k)
        {
            weighted += spectrum[k] * (double) k * sampleRate / fftSize;
            total += spectrum[k];
        }
    return total > 0.0 ? weighted / total : 0.0;
}

// Columns pick frames by x·count/width (640 columns over 100 frames: x = 320 shows frame 50); rows
// are log-spaced from 30 Hz at the bottom to 20 kHz or Nyquist at the top. With no frames the
// image stays black.
juce::Image makeSpectrogram (const juce::AudioBuffer<float>& audio, double sampleRate, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    const auto spectra = frames (audio);
    if (spectra.empty())
        return image;

    const double lowHz = 30.0, highHz = juce::jmin (20000.0, sampleRate / 2.0);
    for (int x = 0; x < width; ++x)
    {
        const auto& spectrum = spectra[(size_t) juce::jmin ((int) spectra.size() - 1, x * (int) spectra.size() / width)];
        for (int y = 0; y < height; ++y)
        {
            const double hz = lowHz * std::pow (highHz / lowHz, (double) (height - 1 - y) / (height - 1));
            // Nearest bin, kept in 1 … 1023: 30 Hz at 48 kHz is 1.28, so bin 1.
            const auto bin = (size_t) juce::jlimit (1, fftSize / 2 - 1, (int) std::round (hz * fftSize / sampleRate));
            // With a Hann window a full-scale sine on a bin reads about fftSize/4 = 512, so
            // dividing by it puts such a sine near 0 dB.
            const float dB = juce::Decibels::gainToDecibels (spectrum[bin] / (fftSize / 4.0f), -100.0f);
            // −90 dB … 0 dB maps to 0 … 1; −45 dB gives level 0.5, a hue of 0.35 at half
            // brightness, and silence stays black at hue 0.7.
            const float level = juce::jlimit (0.0f, 1.0f, (dB + 90.0f) / 90.0f);
            image.setPixelAt (x, y, juce::Colour::fromHSV (0.7f - 0.7f * level, 0.85f, level, 1.0f));
        }
    }
    return image;
}

std::vector<TimedMidi> makeAuditionPhrase (double sampleRate)
{
    std::vector<TimedMidi> e;
    // Seconds to the nearest sample: 2.2 s at 48 kHz is 105600.
    auto at = [sampleRate] (double s) { return (juce::int64) std::llround (s * sampleRate); };
    for (int n : { 48, 55, 60, 64, 71 })
    {
        e.push_back ({ at (0.0), juce::MidiMessage::noteOn (1, n, (juce::uint8) 96) });
        e.push_back ({ at (2.0), juce::MidiMessage::noteOff (1, n) });
    }
    // Six notes 0.2 s long, one every 0.25 s from 2 s on; the last ends at 3.45 s.
    const int line[] = { 60, 62, 64, 67, 69, 72 };
    for (int i = 0; i < 6; ++i)
    {
        e.push_back ({ at (2.0 + 0.25 * i), juce::MidiMessage::noteOn (1, line[i], (juce::uint8) 88) });
        e.push_back ({ at (2.2 + 0.25 * i), juce::MidiMessage::noteOff (1, line[i]) });
    }
    // The stable sort keeps the insertion order of events at the same sample, so the chord's
    // note-off for 60 at 2 s stays ahead of the line's note-on for 60 at that same sample.
    std::stable_sort (e.begin(), e.end(), [] (const TimedMidi& a, const TimedMidi& b) { return a.sample < b.sample; });
    return e;
}

namespace
{
    constexpr int spectrogramWidth = 640, spectrogramHeight = 240;

    /** The most a spectrogram's PNG can take: its rows unfiltered and stored uncompressed, with
        zlib's and PNG's framing. */
    constexpr juce::int64 maxPngBytes = (juce::int64) spectrogramHeight * (1 + 3 * spectrogramWidth) * 1001 / 1000 + 4096;
    constexpr juce::int64 maxPageBytes = 64 * 1024;

    /** The nearest folder that exists: the one whose volume the audition will fill. */
    juce::File existingFolderOf (juce::File folder)
    {
        // Climbs until a folder exists or the root is reached, where the parent equals itself.
        while (! folder.isDirectory() && folder.getParentDirectory() != folder)
            folder = folder.getParentDirectory();
        return folder;
    }

    /** Hidden temporary files of ours (".NN-name_temp….wav" or .png) that a killed run left. */
    void removeLeftoverTemporaries (const juce::File& folder)
    {
        // Only this folder, not its subfolders; the extension test narrows the name pattern to WAV
        // and PNG.
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, ".*_temp*"))
            if (f.hasFileExtension ("wav;png"))
                f.deleteFile();
    }

    /** The longest one preset's render can be, in samples: the phrase, then the tail given or
        the longest a sound may ring on. */
    juce::int64 longestRender (const AuditionOptions& options)
    {
        const auto phrase = options.phrase.empty() ? makeAuditionPhrase (options.sampleRate) : options.phrase;
        // The phrase's last element is taken as its latest event, plus one sample for the event
        // itself.
        const juce::int64 lastEvent = phrase.empty() ? 0 : phrase.back().sample;
        const double tail = options.tailSeconds >= 0.0 ? options.tailSeconds : auditionMaxTailSeconds;
        // E.g. the default phrase at 48 kHz with a 4 s tail: 165600 + 1 + 192000 = 357601 samples.
        return lastEvent + 1 + (juce::int64) std::ceil (tail * options.sampleRate);
    }
}

juce::int64 estimateAuditionBytes (const AuditionOptions& options)
{
    // A stereo WAV of the longest render at the chosen bit depth, plus the largest PNG; the page
    // is counted once.
    const auto perPreset = WavFileWriter::fileSizeFor (longestRender (options), 2, options.bits) + maxPngBytes;
    return auditionPresetCount * perPreset + maxPageBytes;
}

bool auditionFactoryPresets (const juce::File& folder, const AuditionOptions& options,
                             std::vector<AuditionResult>& results, juce::String& error)
{
    const double sampleRate = options.sampleRate;
    const auto phrase = options.phrase.empty() ? makeAuditionPhrase (sampleRate) : options.phrase;

    // The whole batch is weighed before the first render: refusing after an hour and 30 GB
    // helps nobody.
    const auto needed = estimateAuditionBytes (options);
    const auto what = juce::String (auditionPresetCount) + " renders of up to "
                    + juce::String ((double) longestRender (options) / sampleRate, 1) + " s at "
                    + juce::String (sampleRate, 0) + " Hz, " + juce::String (options.bits) + " bits";
    if (needed > maxAuditionBytes && ! options.allowLarge)
    {
        error = "the audition would write up to " + juce::File::descriptionOfSizeInBytes (needed) + " (" + what + "), more than the "
              + juce::File::descriptionOfSizeInBytes (maxAuditionBytes) + " limit: pass --allow-large to write it anyway, or use a shorter file, "
                "a shorter --tail, a lower --rate or fewer --bits";
        return false;
    }
    // The target folder may not exist yet, so its free space is read from the nearest folder that
    // does.
    const auto volume = existingFolderOf (folder);
    const auto free = volume.getBytesFreeOnVolume();
    if (needed > free)
    {
        error = "the audition would write up to " + juce::File::descriptionOfSizeInBytes (needed) + " (" + what + "), but only " + juce::File::descriptionOfSizeInBytes (free)
              + " are free on the volume of " + volume.getFullPathName();
        return false;
    }

    // A bad --set must be refused before 52 renders, not after the first.
    {
        OfflineRenderer check (sampleRate, options.blockSize);
        for (const auto& [id, value] : options.sets)
            if (! check.setParameter (id, value, error))
                return false;
    }
    // Created only after every check passes, so a refused audition leaves nothing behind.
    if (! folder.createDirectory())
    {
        error = "cannot create " + folder.getFullPathName();
        return false;
    }

    // Cleared before the new files are written, so they are never swept up with the leftovers.
    removeLeftoverTemporaries (folder);

    const auto played = options.phrase.empty() ? juce::String ("the same phrase (a held chord, then a rising line)")
                                               : "\"" + options.phraseName + "\"";
    const auto ending = options.tailSeconds >= 0.0 ? " with " + juce::String (options.tailSeconds, 1) + " s after it"
                                                   : juce::String (" until its sound has died away");
    juce::String html;
    html << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Halcyra factory presets</title>\n"
         << "<style>body{background:#0d1412;color:#d9ebe6;font-family:sans-serif}"
         << ".grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(330px,1fr));gap:14px}"
         << ".p{background:#17211e;padding:8px;border-radius:6px}.p img{width:100%}"
         << ".n{font-weight:bold}.m{font-size:12px;color:#8fb3a8}</style></head><body>\n"
         << "<h1>Halcyra factory presets</h1><p>Each preset plays " << htmlText (played)
         << ending << ", at " << juce::String (options.bpm, 0) << " BPM, " << juce::String (sampleRate, 0) << " Hz.</p>\n<div class=\"grid\">\n";

    for (int index = 0; index < auditionPresetCount; ++index)
    {
        // A fresh renderer per preset, so no voice, tail or parameter carries over from the
        // previous one.
        OfflineRenderer renderer (sampleRate, options.blockSize);
        renderer.setTempo (options.bpm);
        // Without a given seed each preset gets 1000 + its index, so repeated runs produce the
        // same audio.
        renderer.seedRandomSources (options.seed >= 0 ? options.seed : 1000 + index);   // the same page every time
        renderer.processor().setCurrentProgram (index);
        // Each value was already accepted by the check renderer above, so the result is not tested
        // here.
        for (const auto& [id, value] : options.sets)
            renderer.setParameter (id, value, error);

        // A tail ≥ 0 renders exactly that long; otherwise rendering runs until the sound dies
        // away, capped at auditionMaxTailSeconds.
        const auto audio = options.tailSeconds >= 0.0 ? renderer.render (phrase, options.tailSeconds)
                                                      : renderer.renderUntilSilent (phrase, auditionMaxTailSeconds);

        AuditionResult r;
        r.index = index;
        r.name = renderer.processor().getProgramName (index);
        r.bank = renderer.processor().getSelectedFactoryBank();
        r.stats = measure (audio, sampleRate);
        r.centroid = spectralCentroid (audio, sampleRate);

        // Index 3 named "Warm Pad" becomes 03-Warm-Pad; the zero-padded index keeps the files
        // sorted and the names unique.
        const auto stem = juce::String (index).paddedLeft ('0', 2) + "-" + juce::File::createLegalFileName (r.name).replaceCharacter (' ', '-');
        r.wavFile = stem + ".wav";
        r.pngFile = stem + ".png";
        if (! writeWav (folder.getChildFile (r.wavFile), audio, sampleRate, error, options.bits))
            return false;
        const auto picture = makeSpectrogram (audio, sampleRate, spectrogramWidth, spectrogramHeight);
        if (! writeWholeFile (folder.getChildFile (r.pngFile),
                              [&picture] (juce::OutputStream& out) { return juce::PNGImageFormat().writeImageToStream (picture, out); },
                              error))
            return false;

        html << "<div class=\"p\"><div class=\"n\">" << index << ". " << htmlText (r.name) << "</div>"
             << "<div class=\"m\">Bank " << r.bank << " &middot; " << juce::String (r.stats.seconds, 1) << " s &middot; peak "
             << juce::String (r.stats.peak, 3) << " &middot; RMS " << juce::String (r.stats.rms, 4)
             << " &middot; centroid " << juce::String ((int) r.centroid) << " Hz</div>"
             << "<img src=\"" << r.pngFile << "\" alt=\"spectrogram of " << htmlText (r.name) << "\">"
             << "<audio controls src=\"" << r.wavFile << "\"></audio></div>\n";
        results.push_back (r);
    }

    html << "</div></body></html>\n";
    // The page is written last, so it exists only once every preset has rendered.
    return writeWholeFile (folder.getChildFile ("index.html"),
                           [&html] (juce::OutputStream& out) { return out.writeText (html, false, false, nullptr); },
                           error);
}

} // namespace halcyra
