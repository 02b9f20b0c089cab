// halcyra-render: plays a MIDI file (or a built-in demo phrase) through the real Halcyra
// processor, block by block as a host would, and writes the result as a WAV (32-bit float, or
// 16/24-bit integers).

#include "Audition.h"
#include "DemoPhrase.h"
#include "OfflineRenderer.h"
#include "StateFiles.h"
#include "WavFile.h"

#include "plugin/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <iostream>
#include <new>

namespace
{
// Printed for -h or --help, which returns at once, so any argument after it is never checked.
const char* usage =
    "usage: halcyra-render [options] [FILE.mid]\n"
    "  FILE.mid               Standard MIDI File to play (default: a built-in demo phrase); with the\n"
    "                         tail a render lasts at most 30 minutes, longer files are refused\n"
    "  -o, --out PATH         output WAV (default: halcyra-render.wav)\n"
    "  --bits 16|24|32        sample format: 32-bit float (default), or integers (16 with dither)\n"
    "  --rate HZ              sample rate (default 48000)\n"
    "  --block N              block size in samples (default 512)\n"
    "  --tail SECONDS         time rendered after the last MIDI event (default 4; with --audition:\n"
    "                         until the sound has died away)\n"
    "  --set ID=VALUE         set a parameter in its own units (repeatable); choices also by name\n"
    "  --motion FILE.csv      hand motion during the render (time_ms + ten values per row)\n"
    "  --bpm TEMPO            host tempo for the arpeggiator (default: no play head, 120)\n"
    "  --preset NAME|INDEX    start from a factory preset (see --list-presets)\n"
    "  --state FILE[#PATCH]   start from a saved sound: host state bytes, a state XML file, or a\n"
    "                         patch of a user preset bank (UserPatches.xml#Name)\n"
    "  --scl FILE.scl         play in a Scala scale (key 69 is its first degree, at concert A)\n"
    "  --kbm FILE.kbm         with a Scala keyboard mapping (its reference key and frequency)\n"
    "  --preset-file FILE     start from a single preset file (.halcyra, as the window exports)\n"
    "  --seed N               fix every random source, so the same render comes out the same\n"
    "  --list-presets         print the factory presets (index, bank, name) and exit\n"
    "  --audition DIR         render every factory preset into DIR: WAV, spectrogram, index.html;\n"
    "                         plays FILE.mid when given (else a built-in phrase), honours --set,\n"
    "                         --tail, --seed, --motion, --bpm, --rate, --block and --bits; the\n"
    "                         batch's size is estimated first, and one that does not fit the\n"
    "                         free space, or is over 4 GB, is refused before anything is rendered\n"
    "  --allow-large          let an --audition write more than 4 GB (it must still fit the disk)\n"
    "  --list-parameters      print every parameter (index, ID, name, range, default, choices)\n"
    "  --version              print the version\n"
    "  -h, --help             this text\n";

// Ctrl-C or a kill ends a render between blocks, so its temporary file is removed like any
// other failure's.
volatile std::sig_atomic_t stopRequested = 0;
// Only stores the flag. The render callback polls it between blocks.
extern "C" void requestStop (int) { stopRequested = 1; }

// Every error goes to stderr with the tool's prefix. Exit status 2 is for bad arguments and failed
// loads, main uses 3 for exceptions, and run returns 1 for non-finite output.
int fail (const juce::String& message, int code = 2)
{
    std::cerr << "halcyra-render: " << message << "\n";
    return code;
}

// True only when the whole trimmed text is one finite number inside [lo, hi]. An empty string
// leaves end at the start, "48k" stops end at 'k', and "inf" or "nan" fail isfinite, so all are
// refused. Exponents pass, so "4.8e4" gives 48000.
bool parseNumber (const juce::String& text, double lo, double hi, double& out)
{
    const auto chars = text.trim().toRawUTF8();
    char* end = nullptr;
    out = std::strtod (chars, &end);
    return end != chars && *end == '\0' && std::isfinite (out) && out >= lo && out <= hi;
}

// Parses every argument first, then loads MIDI or demo events, then either runs an audition batch
// or renders one file. Each failure returns fail()'s status.
int run (int argc, char** argv)
{
    juce::String midiPath, motionPath, presetText, statePath, presetFilePath, auditionPath, sclPath, kbmPath, outPath = "halcyra-render.wav";
    // Doubles so parseNumber can fill them. Seed −1 and bpm 0 mean not given, and whole-number
    // options are cast back to int where used.
    double rate = 48000.0, block = 512.0, tail = 4.0, bpm = 0.0, seed = -1.0, bits = 32.0;
    bool tailGiven = false, outGiven = false, allowLarge = false;
    std::vector<std::pair<juce::String, juce::String>> sets;

    // The help, version and listing options act the moment they are reached, using whatever --rate
    // came before them. Options after them are never parsed.
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        // Consumes the next argument as this option's value. False when the option is last on the
        // line.
        auto needValue = [&] (juce::String& value) {
            if (i + 1 >= argc)
                return false;
            value = argv[++i];
            return true;
        };
        juce::String value;

        if (arg == "-h" || arg == "--help")
        {
            std::cout << usage;
            return 0;
        }
        if (arg == "--version")
        {
            std::cout << "halcyra-render " << JucePlugin_VersionString << "\n";
            return 0;
        }
        if (arg == "--list-presets")
        {
            halcyra::OfflineRenderer renderer (rate, 512);
            auto& proc = renderer.processor();
            for (int p = 0; p < proc.getNumPrograms(); ++p)
            {
                // Each program is selected before its bank is read, since getSelectedFactoryBank
                // takes no program index.
                proc.setCurrentProgram (p);
                std::cout << p << "\t" << proc.getSelectedFactoryBank() << "\t" << proc.getProgramName (p) << "\n";
            }
            return 0;
        }
        if (arg == "--preset")
        {
            if (! needValue (presetText)) return fail ("--preset needs a name or an index");
            continue;
        }
        if (arg == "--state")
        {
            if (! needValue (statePath)) return fail ("--state needs a file");
            continue;
        }
        if (arg == "--preset-file")
        {
            if (! needValue (presetFilePath)) return fail ("--preset-file needs a file");
            continue;
        }
        if (arg == "--audition")
        {
            if (! needValue (auditionPath)) return fail ("--audition needs a folder");
            continue;
        }
        if (arg == "--list-parameters")
        {
            halcyra::OfflineRenderer renderer (rate, 512);
            const auto& params = renderer.processor().getParameters();
            // Parameters that are not RangedAudioParameter are skipped. The default is printed in
            // the parameter's own units, converted from its normalised default.
            for (int p = 0; p < params.size(); ++p)
                if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (params[p]))
                {
                    const auto& range = r->getNormalisableRange();
                    std::cout << p << "\t" << r->getParameterID() << "\t" << r->getName (100) << "\t"
                              << range.start << "\t" << range.end << "\t"
                              << r->convertFrom0to1 (r->getDefaultValue());
                    // The names --set also takes, in value order.
                    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (r))
                        std::cout << "\t" << choice->choices.joinIntoString (", ");
                    else if (dynamic_cast<juce::AudioParameterBool*> (r) != nullptr)
                        std::cout << "\toff, on";
                    std::cout << "\n";
                }
            return 0;
        }
        if (arg == "--allow-large")
        {
            allowLarge = true;
            continue;
        }
        if (arg == "-o" || arg == "--out")
        {
            if (! needValue (outPath)) return fail ("--out needs a path");
            outGiven = true;
        }
        else if (arg == "--bits")
        {
            // The range check alone would let 20 through, so the exact values are tested
            // afterwards. "24.0" parses to 24 and is accepted.
            if (! needValue (value) || ! parseNumber (value, 16.0, 32.0, bits) || (bits != 16.0 && bits != 24.0 && bits != 32.0))
                return fail ("--bits needs 16, 24 or 32");
        }
        else if (arg == "--rate")
        {
            if (! needValue (value) || ! parseNumber (value, 8000.0, 384000.0, rate))
                return fail ("--rate needs a sample rate between 8000 and 384000 Hz");
        }
        else if (arg == "--block")
        {
            // Fractions fail the floor test, so "512.5" is refused even though it lies in range.
            if (! needValue (value) || ! parseNumber (value, 1.0, 16384.0, block) || block != std::floor (block))
                return fail ("--block needs a whole number of samples between 1 and 16384");
        }
        else if (arg == "--tail")
        {
            if (! needValue (value) || ! parseNumber (value, 0.0, 600.0, tail))
                return fail ("--tail needs seconds between 0 and 600");
            tailGiven = true;
        }
        else if (arg == "--seed")
        {
            // The upper bound is the largest 32-bit signed int. Seed stays −1 when this option is
            // absent.
            if (! needValue (value) || ! parseNumber (value, 0.0, 2147483647.0, seed) || seed != std::floor (seed))
                return fail ("--seed needs a whole number from 0");
        }
        else if (arg == "--bpm")
        {
            if (! needValue (value) || ! parseNumber (value, 20.0, 999.0, bpm))
                return fail ("--bpm needs a tempo between 20 and 999");
        }
        else if (arg == "--motion")
        {
            if (! needValue (motionPath)) return fail ("--motion needs a CSV motion log");
        }
        else if (arg == "--scl")
        {
            if (! needValue (sclPath)) return fail ("--scl needs a Scala scale file");
        }
        else if (arg == "--kbm")
        {
            if (! needValue (kbmPath)) return fail ("--kbm needs a Scala keyboard mapping file");
        }
        else if (arg == "--set")
        {
            // Only the first '=' splits, so "ID=a=b" sets ID to "a=b". Both halves are trimmed,
            // and the value itself is only checked later, when it is applied.
            if (! needValue (value) || ! value.containsChar ('='))
                return fail ("--set needs ID=VALUE");
            sets.emplace_back (value.upToFirstOccurrenceOf ("=", false, false).trim(),
                               value.fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (arg.startsWith ("-") && arg.length() > 1)
        {
            // A lone "-" fails the length test, falls through and is taken as the MIDI file name.
            return fail (arg + ": unknown option (see --help)");
        }
        else if (midiPath.isEmpty())
        {
            midiPath = arg;
        }
        else
        {
            // A second non-option argument is an error rather than replacing the first.
            return fail ("only one MIDI file can be rendered at a time");
        }
    }

    juce::String error;

    std::vector<halcyra::TimedMidi> events;
    if (midiPath.isNotEmpty())
    {
        // Relative paths resolve against the working directory. The rate is passed so events come
        // back as sample positions. This works whatever the option order, because parsing finished
        // above.
        if (! halcyra::readMidiFile (juce::File::getCurrentWorkingDirectory().getChildFile (midiPath), rate, events, error))
            return fail (error);
    }
    else
    {
        events = halcyra::makeDemoPhrase (rate);
    }

    if (motionPath.isNotEmpty())
    {
        // The motion log is read up to the last event plus the tail, in samples. With the last
        // event at 96000, a 4 s tail at 48000 Hz gives 96000 + 192000 = 288000.
        const auto until = (events.empty() ? 0 : events.back().sample) + (juce::int64) (tail * rate);
        if (! halcyra::readMotionLog (juce::File::getCurrentWorkingDirectory().getChildFile (motionPath), rate, until, events, error))
            return fail (error);
    }

    if (auditionPath.isNotEmpty())
    {
        // An audition names its own files and starts each render from a factory preset. An output
        // path or a starting sound could not take effect, so they are refused.
        if (outGiven)
            return fail ("--audition writes into its folder: leave out -o");
        if (presetText.isNotEmpty() || statePath.isNotEmpty() || presetFilePath.isNotEmpty())
            return fail ("--audition plays every factory preset: leave out --preset, --state and --preset-file");

        halcyra::AuditionOptions options;
        options.sampleRate = rate;
        options.blockSize = (int) block;
        // Auditions always run with a tempo: 120 when --bpm was not given.
        options.bpm = bpm > 0.0 ? bpm : 120.0;
        // −1 leaves the tail to the audition, which the usage describes as lasting until the sound
        // has died away. Otherwise the given seconds are used.
        options.tailSeconds = tailGiven ? tail : -1.0;
        options.seed = seed >= 0.0 ? (juce::int64) seed : -1;
        options.sets = sets;
        options.bits = (int) bits;
        options.allowLarge = allowLarge;
        // Events are passed on only when a MIDI file or motion log was given. Otherwise the demo
        // phrase built above is dropped and options.phrase keeps its AuditionOptions default. With
        // motion alone, the phrase is still named as the demo phrase.
        if (midiPath.isNotEmpty() || motionPath.isNotEmpty())
        {
            options.phrase = std::move (events);
            options.phraseName = midiPath.isNotEmpty() ? juce::File::getCurrentWorkingDirectory().getChildFile (midiPath).getFileName()
                                                       : juce::String ("the demo phrase");
        }
        // The longest single render is the last event in seconds plus the tail, using
        // auditionMaxTailSeconds as the worst case without --tail. With the last event at 96000
        // samples at 48000 Hz and --tail 4, that is 2 + 4 = 6 s.
        const auto longest = (double) (options.phrase.empty() ? 0 : options.phrase.back().sample) / rate
                           + (tailGiven ? tail : halcyra::auditionMaxTailSeconds);
        if (longest > halcyra::maxRenderSeconds)
            return fail ("each render would last up to " + juce::String (longest, 1) + " s; renders are limited to "
                         + juce::String ((int) halcyra::maxRenderSeconds) + " s");

        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (auditionPath);
        std::cout << "auditioning into " << folder.getFullPathName() << ": at most "
                  << halcyra::estimateAuditionBytes (options) << " bytes" << std::endl;
        std::vector<halcyra::AuditionResult> results;
        if (! halcyra::auditionFactoryPresets (folder, options, results, error))
            return fail (error);
        // One line per preset: index, bank and name padded into columns, then length, peak, RMS
        // and spectral centroid.
        for (const auto& r : results)
            std::cout << juce::String (r.index).paddedLeft (' ', 2) << "  " << r.bank << "  " << r.name.paddedRight (' ', 36)
                      << juce::String (r.stats.seconds, 1).paddedLeft (' ', 5) << " s  peak " << juce::String (r.stats.peak, 3)
                      << "  RMS " << juce::String (r.stats.rms, 4)
                      << "  centroid " << juce::String ((int) r.centroid).paddedLeft (' ', 5) << " Hz\n";
        std::cout << "wrote " << results.size() << " renders and " << folder.getChildFile ("index.html").getFullPathName() << "\n";
        return 0;
    }

    const auto lastEvent = events.empty() ? (juce::int64) 0 : events.back().sample;
    // Compared in samples. With --tail 4 at 48000 Hz and the last event at 480000, the render
    // lasts (480000 + 192000) / 48000 = 14.0 s, the figure the message shows.
    if ((double) lastEvent + tail * rate > halcyra::maxRenderSeconds * rate)
        return fail ("the render would last " + juce::String (((double) lastEvent + tail * rate) / rate, 1) + " s; renders are limited to "
                     + juce::String ((int) halcyra::maxRenderSeconds) + " s");

    // The processor gets blocks of the --block size. Tempo is set only when --bpm was given.
    halcyra::OfflineRenderer renderer (rate, (int) block);
    if (bpm > 0.0)
        renderer.setTempo (bpm);
    if (seed >= 0.0)
        renderer.seedRandomSources ((juce::int64) seed);
    // Starting sounds go in a fixed order: factory preset, then state file, then preset file, then
    // each --set. Later ones overwrite earlier ones, whatever their order on the command line.
    if (presetText.isNotEmpty())
    {
        const int index = halcyra::findFactoryPreset (renderer.processor(), presetText);
        if (index < 0)
            return fail ("no factory preset '" + presetText + "' (see --list-presets)");
        renderer.processor().setCurrentProgram (index);
    }
    if (statePath.isNotEmpty() && ! halcyra::loadStateFile (statePath, renderer.processor(), error))
        return fail (error);
    if (presetFilePath.isNotEmpty() && ! halcyra::loadPresetFile (presetFilePath, renderer.processor(), error))
        return fail (error);
    // Applied in command-line order, so of two --set options for one ID the last wins. The first
    // value the renderer rejects ends the run.
    for (const auto& [id, v] : sets)
        if (! renderer.setParameter (id, v, error))
            return fail (error);
    if (sclPath.isNotEmpty() || kbmPath.isNotEmpty())
    {
        juce::String scale, mapping;
        // Each given file's text is read into the string paired with its path. The first
        // unreadable file ends the run with the reader's message.
        for (auto [path, text] : { std::pair { &sclPath, &scale }, { &kbmPath, &mapping } })
            if (path->isNotEmpty())
                if (const auto read = velmora::Tuning::readFile (juce::File::getCurrentWorkingDirectory().getChildFile (*path), *text); read.failed())
                    return fail (read.getErrorMessage());
        // Where only one is given, the other stays as the state had it.
        const auto& current = renderer.processor().getTuning();
        const auto result = renderer.processor().setTuning (sclPath.isNotEmpty() ? scale : current.getScaleText(),
                                                             kbmPath.isNotEmpty() ? mapping : current.getMappingText());
        // The failure is filed under the scale file's name when one was given and the message
        // mentions a scale. Otherwise it is filed under the mapping file's name.
        if (result.failed())
            return fail (juce::File::getCurrentWorkingDirectory().getChildFile (sclPath.isNotEmpty() && result.getErrorMessage().contains ("scale") ? sclPath : kbmPath).getFileName()
                         + ": " + result.getErrorMessage());
    }

    // Refuse an unwritable destination before spending time on the render.
    const auto outFile = juce::File::getCurrentWorkingDirectory().getChildFile (outPath);
    if (! outFile.getParentDirectory().isDirectory())
        return fail ("cannot write " + outFile.getFullPathName() + ": folder does not exist");
    // Write access to the folder is tested here as well. WavFileWriter::open checks only that the
    // folder exists and the target is not a folder.
    if (outFile.isDirectory() || ! outFile.getParentDirectory().hasWriteAccess())
        return fail ("cannot write " + outFile.getFullPathName() + ": permission denied or not a file");

    // Rendered, measured and written block by block: memory stays small however long the render.
    const auto total = renderer.renderLength (events, tail);
    // The writer needs the full length up front. Its 16-bit dither places each channel at its own
    // stretch of one random sequence, and that stretch depends on the total.
    const int channels = renderer.getNumChannels();
    halcyra::WavFileWriter wav (outFile, rate, channels, (int) bits, total);
    if (! wav.open (error))
        return fail (error);
    halcyra::StatsMeter meter;
    // Installed once the writer is open, so a stop from here on goes through the callback and the
    // writer's cleanup.
    std::signal (SIGINT, requestStop);
    std::signal (SIGTERM, requestStop);
    // Called once per rendered block with its sample count n. Returning false, on a stop or a
    // failed write, ends renderInto early with complete false. Metering comes before writing, so
    // the stats cover every block handed to the file.
    const bool complete = renderer.renderInto (std::move (events), total, [&] (const juce::AudioBuffer<float>& rendered, int n) {
        if (stopRequested != 0)
        {
            error = "stopped before the render was complete; " + outFile.getFullPathName() + " was not written";
            return false;
        }
        meter.add (rendered, n);
        return wav.write (rendered, n, error);
    });
    // finish is reached only after a complete render. On any failure, wav's destructor removes the
    // temporary and the target is left as it was.
    if (! complete || ! wav.finish (error))
        return fail (error);
    const auto stats = meter.result (rate);

    // Zero has no decibel value, so it prints as -inf. A peak of 0.5 shows as -6.0 dBFS.
    auto dB = [] (float x) { return x > 0.0f ? juce::String (juce::Decibels::gainToDecibels (x), 1) + " dBFS" : juce::String ("-inf dBFS"); };
    std::cout << "wrote " << outFile.getFullPathName() << "\n"
              << "length " << juce::String (stats.seconds, 3) << " s (" << total << " samples, "
              << channels << " ch, " << rate << " Hz, blocks of " << (int) block << ", "
              << ((int) bits == 32 ? juce::String ("32-bit float") : juce::String ((int) bits) + "-bit") << ")\n"
              << "peak " << juce::String (stats.peak, 4) << " (" << dB (stats.peak) << "), RMS "
              << juce::String (stats.rms, 4) << " (" << dB (stats.rms) << ")"
              << (stats.finite ? "" : ", NON-FINITE SAMPLES") << "\n";
    // A file with NaN or infinite samples is still written, but the run exits with 1.
    return stats.finite ? 0 : 1;
}
}

int main (int argc, char** argv)
{
    // Caught here, so that every file being written is unwound (its temporary removed) and the
    // user reads why instead of an abort.
    try
    {
        // Created inside the try, so on an exception it is torn down after run()'s writers have
        // removed their temporaries.
        juce::ScopedJuceInitialiser_GUI juce;
        return run (argc, argv);
    }
    catch (const std::bad_alloc&)
    {
        // bad_alloc derives from std::exception, so it must be caught first to get its own advice.
        return fail ("out of memory; no partial file is left behind (a lower --rate or a shorter MIDI file needs less)", 3);
    }
    catch (const std::exception& e)
    {
        return fail (juce::String ("failed: ") + e.what() + "; no partial file is left behind", 3);
    }
}
