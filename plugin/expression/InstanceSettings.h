#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace velmora
{

/** The settings that belong to an instance rather than to its sound: host state keeps them with
    the project, but a user preset neither stores them nor changes them when it is loaded. */
namespace InstanceSettings
{
    /** Whether MIDI program changes pick factory presets (bool; a state without it: off). */
    inline const juce::Identifier midiProgramChanges { "midiProgramChanges" };

    // MPE mode (see MpeZone): the switch, each zone's member channels, the bend ranges of the
    // two zones ("lower upper", in semitones) and the pressure and slide depths.
    inline const juce::Identifier mpeEnabled { "mpeEnabled" };
    inline const juce::Identifier mpeLowerMembers { "mpeLowerMembers" };
    inline const juce::Identifier mpeUpperMembers { "mpeUpperMembers" };
    inline const juce::Identifier mpeMemberBendRange { "mpeMemberBendRange" };
    inline const juce::Identifier mpeMasterBendRange { "mpeMasterBendRange" };
    inline const juce::Identifier mpePressureDepth { "mpePressureDepth" };
    inline const juce::Identifier mpeSlideDepth { "mpeSlideDepth" };

    /** The tuning: a Scala scale's and keyboard mapping's text (not their paths, so that a
        project plays the same on another machine); empty for standard tuning. */
    inline const juce::Identifier tuningScale { "tuningScale" };
    inline const juce::Identifier tuningMapping { "tuningMapping" };

    /** The MIDI-learn bindings, as "controller:parameterId" pairs separated by spaces. */
    inline const juce::Identifier midiLearn { "midiLearn" };

    inline const juce::Identifier all[] = { midiProgramChanges, mpeEnabled, mpeLowerMembers, mpeUpperMembers,
                                            mpeMemberBendRange, mpeMasterBendRange, mpePressureDepth, mpeSlideDepth,
                                            tuningScale, tuningMapping, midiLearn };

    /** Copies the instance settings `from` holds into `to`, and drops from `to` those it lacks. */
    inline void carry (const juce::ValueTree& from, juce::ValueTree& to)
    {
        for (const auto& name : all)
        {
            if (from.hasProperty (name))
                to.setProperty (name, from[name], nullptr);
            else
                to.removeProperty (name, nullptr);
        }
    }

    /** A user preset's tree holds none of them. */
    inline void strip (juce::ValueTree& tree)
    {
        for (const auto& name : all)
            tree.removeProperty (name, nullptr);
    }
}

} // namespace velmora
