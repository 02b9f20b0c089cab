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

    inline const juce::Identifier all[] = { midiProgramChanges };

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
