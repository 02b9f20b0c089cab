// halcyra-lv2-meta: completes the LV2 bundle's dsp.ttl after JUCE has written it.
//   - units (units:hz, units:ms, units:db, units:cent, units:s), so hosts show "440 Hz";
//   - the scale points of choice and int parameters in the parameters' own values: JUCE 7.0.5
//     writes them normalised (0 … 1), but LV2 hosts send and show plain values (0 … n−1), so a
//     host choosing "Square" from the list would set "Triangle".
// Runs after each link of the LV2 target; running it twice changes nothing.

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
}

int main (int argc, char** argv)
{
    if (argc != 2)
        return fail ("usage: halcyra-lv2-meta BUNDLE/dsp.ttl");

    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    juce::StringArray lines;
    file.readLines (lines);
    if (lines.isEmpty())
        return fail ("cannot read " + file.getFullPathName());

    juce::StringArray out;
    const velmora::ParameterSpec* current = nullptr;
    int scalePoint = 0, unitsAdded = 0, pointsFixed = 0;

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
        return fail ("no parameter blocks found in " + file.getFullPathName() + " (has JUCE's Turtle changed?)");

    if (! file.replaceWithText (out.joinIntoString ("\n") + "\n"))
        return fail ("cannot write " + file.getFullPathName());
    std::cout << "halcyra-lv2-meta: " << unitsAdded << " units, " << pointsFixed << " scale points\n";
    return 0;
}
