/*
 * Converts a sound's state tree to and from a small XML preset file, and gathers preset files from
 * dropped or chosen paths. toText walks the parameter specs, the motion routes, the LFO targets
 * and, when the state has them, the controller routes, writing one child element per entry; write
 * hands that text to SafeFileWrite. read checks that the file exists and is not too large, loads
 * its bytes and passes them to parse. parse checks the root tag and format number, then lays each
 * recognised row over a fresh default tree from newSoundTree, so anything the file omits keeps its
 * default value. A malformed recognised row aborts the whole parse, and `preset` is assigned only
 * at the very end.
 */
#include "PresetFile.h"

#include "Parameters.h"
#include "PluginProcessor.h"
#include "RoutingDefaults.h"
#include "SafeFileWrite.h"
#include "SafeXml.h"
#include "expression/ControllerRouteState.h"
#include "../motion/NumberText.h"

#include <cmath>

namespace velmora
{
namespace
{
    // toText writes this tag and parse requires it, so changing it makes every existing file
    // unreadable.
    constexpr const char* rootTag = "HalcyraPreset";
    // maxNameLength caps the cleaned preset name; maxTextLength caps every route source and target
    // text that parse accepts.
    constexpr int maxNameLength = 128, maxTextLength = 128;
    const juce::Identifier idName ("id"), valueName ("value");

    using Processor = VelmoraSynthAudioProcessor;

    /** A number from an attribute; nullopt-like NaN when it is missing or not a finite number. */
    double numberOf (const juce::XmlElement& e, const char* attribute)
    {
        // A missing attribute is answered here without parsing; present text is handed to
        // readNumberText as its UTF-8 bytes and length.
        if (! e.hasAttribute (attribute))
            return std::nan ("");
        const auto text = e.getStringAttribute (attribute);
        return readNumberText (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    /** A short text attribute; a longer one is damage (no target or source is that long). */
    bool textOf (const juce::XmlElement& e, const char* attribute, juce::String& text)
    {
        // A missing attribute gives an empty string, which passes; only length fails, so a
        // 129-character target is refused and a 128-character one is kept.
        text = e.getStringAttribute (attribute);
        return text.length() <= maxTextLength;
    }

    // Control characters below 0x20 and DEL become spaces, so a name cannot carry tabs or
    // newlines. The name is trimmed, cut to 128 characters, then trimmed again because the cut can
    // leave trailing spaces; e.g. "\tWarm\nPad " becomes " Warm Pad " and then "Warm Pad".
    juce::String cleanName (const juce::String& raw)
    {
        juce::String name;
        for (auto c : raw)
            name += (c < 0x20 || c == 0x7f) ? juce::juce_wchar (' ') : c;
        return name.trim().substring (0, maxNameLength).trim();
    }

    // Every failure message begins with the quoted file name, e.g. "Pads.xml" was not found.
    juce::Result refuse (const juce::String& fileName, const juce::String& why)
    {
        return juce::Result::fail ("\"" + fileName + "\" " + why);
    }

    // Builds the baseline that parse overlays: a PARAMETERS tree with one PARAM child per spec at
    // its default value, plus each motion route's default target and depth, each LFO's default
    // target, and the controller route properties from addMissing.
    juce::ValueTree newSoundTree()
    {
        juce::ValueTree tree ("PARAMETERS");
        for (const auto& spec : parameterSpecs())
        {
            juce::ValueTree param ("PARAM");
            param.setProperty (idName, spec.id, nullptr);
            param.setProperty (valueName, (double) spec.defaultValue, nullptr);
            tree.appendChild (param, nullptr);
        }
        for (int i = 0; i < ModulationRouting::numMotionRoutes; ++i)
        {
            tree.setProperty (Processor::motionTargetPropertyNameForIndex (i), motionRouteDefaults[i].target, nullptr);
            tree.setProperty (Processor::motionDepthPropertyNameForIndex (i), (double) motionRouteDefaults[i].depth, nullptr);
        }
        for (int k = 0; k < ModulationRouting::numLfos; ++k)
            tree.setProperty (Processor::lfoTargetPropertyNameForIndex (k), lfoDefaults[k].target, nullptr);
        ControllerRouteState::addMissing (tree);
        return tree;
    }

    /** The index attribute of a route row when it names one of `count` rows, else −1. */
    int indexOf (const juce::XmlElement& e, int count)
    {
        // Only whole numbers in [0, count) are accepted; with count 10, "3" gives 3, while "3.5",
        // "-1", "10" or a missing attribute give -1.
        const double index = numberOf (e, "index");
        return std::isfinite (index) && index == std::floor (index) && index >= 0.0 && index < (double) count ? (int) index : -1;
    }
}

namespace PresetFile
{
// Each spec's PARAM child is looked up by id; when it is absent or has no value, the spec's
// default is written, so the file always lists every known parameter.
juce::String toText (const juce::String& name, const juce::ValueTree& state)
{
    juce::XmlElement root (rootTag);
    root.setAttribute ("format", formatVersion);
    root.setAttribute ("name", cleanName (name));

    auto* parameters = root.createNewChildElement ("Parameters");
    for (const auto& spec : parameterSpecs())
    {
        const auto child = state.getChildWithProperty (idName, juce::String (spec.id));
        auto* p = parameters->createNewChildElement ("Parameter");
        p->setAttribute (idName, spec.id);
        p->setAttribute (valueName, child.isValid() && child.hasProperty (valueName) ? (double) child[valueName] : (double) spec.defaultValue);
    }

    auto* motion = root.createNewChildElement ("MotionRoutes");
    for (int i = 0; i < ModulationRouting::numMotionRoutes; ++i)
    {
        auto* route = motion->createNewChildElement ("Route");
        route->setAttribute ("index", i);
        // A missing route property reads as an empty var, which is written as an empty target and
        // a depth of 0.
        route->setAttribute ("target", state[juce::Identifier (Processor::motionTargetPropertyNameForIndex (i))].toString());
        route->setAttribute ("depth", (double) state[juce::Identifier (Processor::motionDepthPropertyNameForIndex (i))]);
    }
    auto* lfos = root.createNewChildElement ("LfoTargets");
    for (int k = 0; k < ModulationRouting::numLfos; ++k)
    {
        auto* lfo = lfos->createNewChildElement ("Lfo");
        lfo->setAttribute ("index", k);
        lfo->setAttribute ("target", state[juce::Identifier (Processor::lfoTargetPropertyNameForIndex (k))].toString());
    }
    // Only where the sound has them (a state from before they existed has none).
    if (state.hasProperty (ControllerRouteState::sourceProperty (0)))
    {
        // The presence of route 0's source property stands for all controller routes; when it is
        // absent, no ControllerRoutes element is written and a reader keeps its defaults.
        auto* controllers = root.createNewChildElement ("ControllerRoutes");
        for (int i = 0; i < ControllerRoutes::numRoutes; ++i)
        {
            auto* route = controllers->createNewChildElement ("Route");
            route->setAttribute ("index", i);
            route->setAttribute ("source", state[ControllerRouteState::sourceProperty (i)].toString());
            route->setAttribute ("target", state[ControllerRouteState::targetProperty (i)].toString());
            route->setAttribute ("depth", (double) state[ControllerRouteState::depthProperty (i)]);
        }
    }
    return root.toString();
}

juce::Result write (const juce::File& file, const juce::String& name, const juce::ValueTree& state)
{
    return SafeFileWrite::replace (file, toText (name, state));
}

juce::Result read (const juce::File& file, Preset& preset)
{
    const auto fileName = file.getFileName();
    if (! file.existsAsFile())
        return refuse (fileName, "was not found");
    // The size is checked before loading, so an oversized file is never read into memory; parse
    // repeats the check for callers that pass bytes directly.
    if (file.getSize() > (juce::int64) maxBytes)
        return refuse (fileName, "is too large to be a preset file");

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return refuse (fileName, "could not be read");
    return parse (bytes.getData(), bytes.getSize(), fileName, preset);
}

juce::Result parse (const void* data, size_t numBytes, const juce::String& fileName, Preset& preset)
{
    if (numBytes > maxBytes)
        return refuse (fileName, "is too large to be a preset file");
    const auto xml = SafeXml::parse (data, numBytes);
    if (xml == nullptr)
        return refuse (fileName, "is damaged or not a preset file");
    if (! xml->hasTagName (rootTag))
        return refuse (fileName, "is not a Halcyra preset");

    // The format must be finite, at least 1 and no greater than formatVersion. "1" passes; "0" or
    // a missing attribute is refused as having no version, and "2" or even "1.5" is refused as
    // newer.
    const double format = numberOf (*xml, "format");
    if (! std::isfinite (format) || format < 1.0)
        return refuse (fileName, "has no format version");
    if (format > (double) formatVersion)
        return refuse (fileName, "was written by a newer Halcyra; update Halcyra to read it");

    auto tree = newSoundTree();
    // Built once here and returned from whichever loop first meets a recognised row with
    // unreadable data.
    const auto damaged = refuse (fileName, "is damaged");

    // The first occurrence of an id wins; later rows with the same id are skipped even when valid.
    // Unknown ids are skipped before their value is checked, so their bad values never fail the
    // file.
    juce::StringArray seen;
    for (auto* parameters : xml->getChildWithTagNameIterator ("Parameters"))
        for (auto* p : parameters->getChildWithTagNameIterator ("Parameter"))
        {
            const auto id = p->getStringAttribute (idName);
            const int index = findParameterIndex (id);
            if (index < 0 || seen.contains (id))
                continue;   // a newer version's parameter, or a repeat
            const double value = numberOf (*p, "value");
            if (! std::isfinite (value))
                return damaged;
            seen.add (id);
            const auto& spec = parameterSpecs()[(size_t) index];
            // The value is clamped to the spec's range and then snapped to a legal value through
            // float; e.g. for a range of 0 to 1, 1.7 becomes 1.0.
            tree.getChildWithProperty (idName, id).setProperty (valueName, (double) spec.range.snapToLegalValue ((float) juce::jlimit ((double) spec.range.start, (double) spec.range.end, value)), nullptr);
        }

    // Motion routes keep no seen list, so when several rows name the same index the last one read
    // wins.
    for (auto* routes : xml->getChildWithTagNameIterator ("MotionRoutes"))
        for (auto* route : routes->getChildWithTagNameIterator ("Route"))
        {
            const int i = indexOf (*route, ModulationRouting::numMotionRoutes);
            juce::String target;
            // Depth is read before the index check, but a row with a bad index is skipped before
            // its depth or target is judged.
            const double depth = numberOf (*route, "depth");
            if (i < 0)
                continue;
            if (! textOf (*route, "target", target) || ! std::isfinite (depth))
                return damaged;
            tree.setProperty (Processor::motionTargetPropertyNameForIndex (i), target, nullptr);
            // Motion depths are clamped to 0..1, e.g. 1.4 is stored as 1.0.
            tree.setProperty (Processor::motionDepthPropertyNameForIndex (i), juce::jlimit (0.0, 1.0, depth), nullptr);
        }
    for (auto* lfos : xml->getChildWithTagNameIterator ("LfoTargets"))
        for (auto* lfo : lfos->getChildWithTagNameIterator ("Lfo"))
        {
            const int k = indexOf (*lfo, ModulationRouting::numLfos);
            juce::String target;
            // LFO rows carry only a target; an out-of-range index is skipped like the other route
            // rows.
            if (k < 0)
                continue;
            if (! textOf (*lfo, "target", target))
                return damaged;
            tree.setProperty (Processor::lfoTargetPropertyNameForIndex (k), target, nullptr);
        }
    for (auto* routes : xml->getChildWithTagNameIterator ("ControllerRoutes"))
        for (auto* route : routes->getChildWithTagNameIterator ("Route"))
        {
            const int i = indexOf (*route, ControllerRoutes::numRoutes);
            juce::String source, target;
            const double depth = numberOf (*route, "depth");
            if (i < 0)
                continue;
            if (! textOf (*route, "source", source) || ! textOf (*route, "target", target) || ! std::isfinite (depth))
                return damaged;
            tree.setProperty (ControllerRouteState::sourceProperty (i), source, nullptr);
            tree.setProperty (ControllerRouteState::targetProperty (i), target, nullptr);
            // Controller depths are clamped to -1..1, unlike the 0..1 of motion routes, so a
            // stored -0.5 survives.
            tree.setProperty (ControllerRouteState::depthProperty (i), juce::jlimit (-1.0, 1.0, depth), nullptr);
        }

    // The name falls back from the attribute to the file name without its extension, then to a
    // fixed text; e.g. a blank name attribute in "Warm Pad.xml" gives "Warm Pad".
    auto name = cleanName (xml->getStringAttribute ("name"));
    if (name.isEmpty())
        name = cleanName (juce::File::createFileWithoutCheckingPath (fileName).getFileNameWithoutExtension());
    if (name.isEmpty())
        name = "Imported Patch";
    // This is the only write to `preset`, so every earlier return leaves the caller's value
    // untouched.
    preset = { name, tree };
    return juce::Result::ok();
}

juce::Array<juce::File> collect (const juce::StringArray& paths)
{
    juce::Array<juce::File> files;
    for (const auto& path : paths)
    {
        // Relative paths are dropped, as are paths that are neither a folder nor an existing file.
        if (! juce::File::isAbsolutePath (path))
            continue;
        const juce::File f (path);
        if (f.isDirectory())
        {
            // Folders are searched one level deep for names ending in the extension, and each
            // folder's files are sorted before being appended. Files named directly are kept
            // whatever their extension, in the given order, and duplicates are not removed.
            auto inside = f.findChildFiles (juce::File::findFiles, false, juce::String ("*") + extension);
            inside.sort();
            files.addArray (inside);
        }
        else if (f.existsAsFile())
        {
            files.add (f);
        }
    }
    return files;
}
}

} // namespace velmora
