/*
 * Maps the controller routes to flat ValueTree properties, three per route index, named by the
 * three property helpers. writeDefaults and store overwrite them from the defaults table or the
 * live routes. addMissing fills only absent ones with empty text or 0. restore reads them back
 * into ControllerRoutes.
 */
#include "ControllerRouteState.h"
#include "../../motion/NumberText.h"

namespace velmora
{
namespace ControllerRouteState
{
// Index 2 gives "controllerRoute2Source"; the other two helpers differ only in the suffix.
juce::Identifier sourceProperty (int index) { return "controllerRoute" + juce::String (index) + "Source"; }
juce::Identifier targetProperty (int index) { return "controllerRoute" + juce::String (index) + "Target"; }
juce::Identifier depthProperty (int index)  { return "controllerRoute" + juce::String (index) + "Depth"; }

void writeDefaults (juce::ValueTree& tree)
{
    for (int i = 0; i < ControllerRoutes::numRoutes; ++i)
    {
        const auto& d = controllerRouteDefaults[i];
        tree.setProperty (sourceProperty (i), ControllerSources::idOf (d.source), nullptr);
        tree.setProperty (targetProperty (i), d.target, nullptr);
        tree.setProperty (depthProperty (i), (double) d.depth, nullptr);
    }
}

void addMissing (juce::ValueTree& tree)
{
    for (int i = 0; i < ControllerRoutes::numRoutes; ++i)
        for (const auto& [name, empty] : { std::pair { sourceProperty (i), juce::var (juce::String()) },
                                           std::pair { targetProperty (i), juce::var (juce::String()) },
                                           std::pair { depthProperty (i), juce::var (0.0) } })
            if (! tree.hasProperty (name))
                tree.setProperty (name, empty, nullptr);
}

void restore (const juce::ValueTree& tree, ControllerRoutes& routes)
{
    for (int i = 0; i < ControllerRoutes::numRoutes; ++i)
    {
        const auto depthText = tree[depthProperty (i)].toString();
        // A missing depth is 0 without parsing; a present one is read from its text form with
        // readNumberText, whatever type the var holds.
        const double depth = tree.hasProperty (depthProperty (i)) ? readNumberText (depthText.toRawUTF8(), depthText.getNumBytesAsUTF8()) : 0.0;
        // Missing source or target properties read as empty text and are passed on as they are.
        routes.set (i, ControllerSources::fromId (tree[sourceProperty (i)].toString()), tree[targetProperty (i)].toString(), (float) depth);
    }
}

void store (const ControllerRoutes& routes, int index, juce::ValueTree& tree)
{
    // An index outside 0 … numRoutes − 1 writes nothing.
    if (! juce::isPositiveAndBelow (index, ControllerRoutes::numRoutes))
        return;
    tree.setProperty (sourceProperty (index), ControllerSources::idOf (routes.getSource (index)), nullptr);
    tree.setProperty (targetProperty (index), routes.getTarget (index), nullptr);
    tree.setProperty (depthProperty (index), (double) routes.getDepth (index), nullptr);
}

void store (const ControllerRoutes& routes, juce::ValueTree& tree)
{
    for (int i = 0; i < ControllerRoutes::numRoutes; ++i)
        store (routes, i, tree);
}
}

} // namespace velmora
