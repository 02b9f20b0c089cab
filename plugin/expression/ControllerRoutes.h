#pragma once

#include "ControllerSources.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace velmora
{

/** Six routes from the player's controllers to parameters: each a source, a target (a parameter
    ID from the motion routes' target list) and a depth from −1 to +1. The offset a route adds is
    value × depth × 0.5 in the target's normalised range, counted from 0, so a controller at rest
    leaves its target at the knob. The message thread sets them; the audio thread reads plain
    atomics once per block, so it never waits and never sees a half-written route. */
class ControllerRoutes
{
public:
    static constexpr int numRoutes = 6;
    using Resolver = int (*) (const juce::String&);

    explicit ControllerRoutes (Resolver r) : resolve (r)
    {
        for (auto& s : source) s.store (ControllerSources::none);
        for (auto& t : targetIndex) t.store (-1);
        for (auto& d : depth) d.store (0.0f);
    }

    // Message thread -------------------------------------------------------------------------
    bool set (int index, int newSource, const juce::String& targetId, float newDepth)
    {
        if (! juce::isPositiveAndBelow (index, numRoutes))
            return false;
        const auto i = (size_t) index;
        targets[i] = targetId.trim();
        source[i].store (juce::isPositiveAndBelow (newSource, (int) ControllerSources::numSources) ? newSource : ControllerSources::none);
        targetIndex[i].store (resolve (targets[i]));
        // Out of range (infinities too) clamps to −1 … +1; not a number means no depth.
        depth[i].store (std::isnan (newDepth) ? 0.0f : juce::jlimit (-1.0f, 1.0f, newDepth));
        return true;
    }

    int getSource (int i) const noexcept               { return source[(size_t) i].load(); }
    const juce::String& getTarget (int i) const        { return targets[(size_t) i]; }
    float getDepth (int i) const noexcept              { return depth[(size_t) i].load(); }

    // Audio thread ---------------------------------------------------------------------------
    struct Snapshot
    {
        std::array<int, numRoutes> source {};
        std::array<int, numRoutes> target {};
        std::array<float, numRoutes> depth {};
    };

    Snapshot snapshot() const noexcept
    {
        Snapshot s;
        for (size_t i = 0; i < (size_t) numRoutes; ++i)
        {
            s.source[i] = source[i].load (std::memory_order_acquire);
            s.target[i] = targetIndex[i].load (std::memory_order_acquire);
            s.depth[i] = depth[i].load (std::memory_order_acquire);
        }
        return s;
    }

private:
    Resolver resolve;
    std::array<juce::String, numRoutes> targets;
    std::array<std::atomic<int>, numRoutes> source;
    std::array<std::atomic<int>, numRoutes> targetIndex;
    std::array<std::atomic<float>, numRoutes> depth;
};

/** The routes a new instance starts with: the mod wheel opens the filter, aftertouch swells the
    sound through the filter's drive (louder and richer). */
struct ControllerRouteDefault { int source; const char* target; float depth; };
inline constexpr ControllerRouteDefault controllerRouteDefaults[ControllerRoutes::numRoutes] = {
    { ControllerSources::modWheel, "cutoff", 0.5f },
    { ControllerSources::channelPressure, "filterDrive", 0.3f },
    { ControllerSources::none, "", 0.0f }, { ControllerSources::none, "", 0.0f },
    { ControllerSources::none, "", 0.0f }, { ControllerSources::none, "", 0.0f },
};

} // namespace velmora
