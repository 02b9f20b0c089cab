#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The window's zoom: the fixed design, 1560 × 900, shown scaled as a whole by one transform on
    the component that holds it. The user picks a step from the window's menu or drags the corner
    (any size in between, aspect ratio kept); the host's display scale multiplies the result. */
namespace WindowZoom
{
    constexpr int designWidth = 1560, designHeight = 900;
    constexpr std::array<float, 6> steps { 0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f };
    constexpr float smallest = 0.75f, largest = 2.0f;

    /** A zoom brought into the offered range; anything not a finite number gives 1. */
    float limit (float zoom) noexcept;

    /** The largest step whose window, times the host's scale, fits the user area of a screen;
        the smallest step when none fits. */
    float largestFittingStep (juce::Rectangle<int> userArea, float hostScale = 1.0f) noexcept;

    /** The window's size in its parent at a zoom (before the host's scale). */
    juce::Rectangle<int> windowBounds (float zoom) noexcept;

    /** How a screen is told apart in the settings: the size of its whole area ("1366x768"). */
    juce::String screenKey (juce::Rectangle<int> screenArea);

    /** The menu's label for a zoom ("125 %"). */
    juce::String label (float zoom);
}
