#pragma once

#include "ControllerRoutes.h"

#include <juce_data_structures/juce_data_structures.h>

namespace velmora
{

/** The controller routes in the state tree, beside the motion routes: "controllerRoute0Source",
    "controllerRoute0Target" and "controllerRoute0Depth" … for routes 0 – 5. They belong to the
    sound, so host state and user presets carry them; a tree written before they existed lacks
    them and reads as six empty routes, so older projects and presets sound as they did. */
namespace ControllerRouteState
{
    juce::Identifier sourceProperty (int index);
    juce::Identifier targetProperty (int index);
    juce::Identifier depthProperty (int index);

    /** The routes a new instance starts with, written over whatever the tree holds. */
    void writeDefaults (juce::ValueTree& tree);

    /** Empty routes for the properties a tree lacks; the others stay as they are. */
    void addMissing (juce::ValueTree& tree);

    /** Reads the tree's routes (texts as stored; unknown sources and targets move nothing). */
    void restore (const juce::ValueTree& tree, ControllerRoutes& routes);

    /** Writes the routes as they are into the tree. */
    void store (const ControllerRoutes& routes, juce::ValueTree& tree);
    void store (const ControllerRoutes& routes, int index, juce::ValueTree& tree);
}

} // namespace velmora
