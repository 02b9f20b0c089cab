// halcyra-lv2-meta: completes the LV2 bundle's dsp.ttl after JUCE has written it.
//   - units (units:hz, units:ms, units:db, units:cent, units:s), so hosts show "440 Hz";
//   - the scale points of choice and int parameters in the parameters' own values: JUCE 7.0.5
//     writes them normalised (0 … 1), but LV2 hosts send and show plain values (0 … n−1), so a
//     host choosing "Square" from the list would set "Triangle";
//   - an input buffer that holds the largest burst of events the plug-in handles in one block:
//     JUCE asks for 14 024 bytes, about 585 MIDI events, and hosts drop the rest.
// Runs after each link of the LV2 target; running it twice changes nothing. A file that is not
// whole (cut short, or missing what JUCE always writes) is refused and left as it is.

#include "TurtleShape.h"
#include "render/WholeFile.h"

#include "plugin/Parameters.h"

#include <iostream>
#include <map>

namespace
{
const char* unitFor (const juce::String& id)
{
    static const std::map<juce::String, const char*> units {
        { "masterVolume", "db" }, { "masterTune", "cent" }, { "a4Hz", "hz" }, { "glideTimeMs", "ms" },
        { "unisonDetune", "cent" }, { "attack", "s" }, { "release", "s" }, { "cutoff", "hz" },
        { "mirrorDelayMs", "ms" }, { "delayTimeMs", "ms" }, { "reverbPreDelayMs", "ms" },
    };
    if (const auto it = units.find (id); it != units.end())
        return it->second;
    if (id.startsWith ("lfo") && id.endsWith ("Rate"))
        return "hz";
    return nullptr;
}

int fail (const juce::String& message)
{
    std::cerr << "halcyra-lv2-meta: " << message << "\n";
    return 1;
}

/** Bytes the MIDI input port asks the host for. In one block the plug-in takes up to 2048
    note-offs, 2048 other note, pedal and channel-mode messages and the merged controllers
    (one per controller, bend and pressure on each of 16 channels: 16 × 258): about 8 300
    three-byte events. Each takes 24 bytes in an atom sequence (16 of event header, 3 of data,
    padded to 8), so 8 300 need about 199 000 bytes; the next power of two leaves room for the
    host's parameter and transport messages. */
constexpr int inputBufferBytes = 262144;

const char* const resizePrefix = "@prefix rsz:   <http://lv2plug.in/ns/ext/resize-port#> .";

/** Gives the MIDI input port (the first input atom port) an rsz:minimumSize of at least
    inputBufferBytes, adding the resize-port prefix when missing. False when there is no
    such port. */
bool askForInputBuffer (juce::StringArray& lines)
{
    int port = -1;
    for (int i = 0; i < lines.size() && port < 0; ++i)
        if (lines[i].trim() == "a lv2:InputPort , atom:AtomPort ;")
            port = i;
    if (port < 0)
        return false;

    int end = port + 1;
    while (end < lines.size() && ! lines[end].trim().startsWith ("]"))
        ++end;
    bool midi = false, sized = false;
    const auto indent = lines[port].upToFirstOccurrenceOf ("a lv2:", false, false);
    for (int i = port + 1; i < end; ++i)
    {
        const auto t = lines[i].trim();
        midi = midi || t.startsWith ("midi:MidiEvent");
        if (t.startsWith ("rsz:minimumSize"))
        {
            sized = true;
            if (t.fromFirstOccurrenceOf ("rsz:minimumSize", false, false).getIntValue() < inputBufferBytes)
                lines.set (i, indent + "rsz:minimumSize " + juce::String (inputBufferBytes) + " ;");
        }
    }
    if (! midi)
        return false;
    if (! sized)
        lines.insert (port + 1, indent + "rsz:minimumSize " + juce::String (inputBufferBytes) + " ;");

    int lastPrefix = -1;
    for (int i = 0; i < lines.size(); ++i)
    {
        if (lines[i].startsWith ("@prefix rsz:"))
            return true;
        if (lines[i].startsWith ("@prefix "))
            lastPrefix = i;
    }
    lines.insert (lastPrefix + 1, resizePrefix);
    return true;
}
}

int main (int argc, char** argv)
{
    if (argc != 2)
        return fail ("usage: halcyra-lv2-meta BUNDLE/dsp.ttl");

    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! file.existsAsFile())
        return fail ("cannot read " + file.getFullPathName());
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || bytes.isEmpty())
        return fail ("cannot read " + file.getFullPathName() + " (or it is empty)");
    const auto text = bytes.toString();

    juce::String why;
    if (! halcyra::isWholeTurtle (text, why))
        return fail (file.getFullPathName() + " is not whole Turtle: " + why + "; left unchanged (rebuild the LV2 target)");

    // Written back with the file's own line ends and one line end at the close, however often
    // it runs.
    const juce::String eol = text.contains ("\r\n") ? "\r\n" : "\n";
    juce::StringArray lines;
    lines.addLines (text);
    while (! lines.isEmpty() && lines[lines.size() - 1].isEmpty())
        lines.remove (lines.size() - 1);
    juce::StringArray out;
    const velmora::ParameterSpec* current = nullptr;
    int scalePoint = 0, unitsAdded = 0, pointsFixed = 0, blocksFound = 0;

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];

        // "plug:<id>" followed by "a lv2:Parameter ;" opens a parameter's block; a line ending
        // in " ." closes it.
        if (line.startsWith ("plug:") && i + 1 < lines.size() && lines[i + 1].trim() == "a lv2:Parameter ;")
        {
            const auto index = velmora::findParameterIndex (line.fromFirstOccurrenceOf ("plug:", false, false).trim());
            current = index >= 0 ? &velmora::parameterSpecs()[(size_t) index] : nullptr;
            scalePoint = 0;
            blocksFound += current != nullptr ? 1 : 0;
        }

        if (current != nullptr && line.trim().startsWith ("units:unit"))
            continue;   // written again below, from the table

        if (current != nullptr && line.trim().startsWith ("rdf:value") && current->kind != velmora::ParamKind::floating)
        {
            const int plain = (int) current->range.start + scalePoint++;
            out.add (line.upToFirstOccurrenceOf ("rdf:value", false, false) + "rdf:value " + juce::String (plain) + " ;");
            ++pointsFixed;
            continue;
        }

        out.add (line);

        if (current != nullptr && line.trim() == "rdfs:range atom:Float ;")
            if (const auto* unit = unitFor (current->id))
            {
                out.add (line.upToFirstOccurrenceOf ("rdfs:range", false, false) + "units:unit units:" + unit + " ;");
                ++unitsAdded;
            }

        if (line.trimEnd().endsWith (" ."))
            current = nullptr;
    }

    if (unitsAdded == 0)
        return fail ("no parameter blocks found in " + file.getFullPathName() + " (has JUCE's Turtle changed?); left unchanged");
    if (blocksFound != (int) velmora::parameterSpecs().size())
        return fail (file.getFullPathName() + " describes " + juce::String (blocksFound) + " of the "
                     + juce::String ((int) velmora::parameterSpecs().size()) + " parameters (cut short?); left unchanged (rebuild the LV2 target)");
    if (! askForInputBuffer (out))
        return fail ("no MIDI input port in " + file.getFullPathName() + " (cut short, or has JUCE's Turtle changed?); left unchanged");

    const auto result = out.joinIntoString (eol) + eol;
    const bool changed = result != text;
    if (changed && ! halcyra::writeWholeFile (file, [&result] (juce::OutputStream& o) { return o.writeText (result, false, false, nullptr); }, why))
        return fail (why);
    std::cout << "halcyra-lv2-meta: " << unitsAdded << " units, " << pointsFixed << " scale points, input buffer "
              << inputBufferBytes << " bytes" << (changed ? "" : " (already complete: file unchanged)") << "\n";
    return 0;
}
