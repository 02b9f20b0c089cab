#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** One star of the window's background. */
struct BackgroundStar
{
    float x, y, diameter;
    juce::Colour colour;
};

/** The 180 stars of the background, the same on every paint: a linear congruential sequence
    from a fixed seed places them over a w × h window; every fifth is sand, the rest pale mint. */
inline std::array<BackgroundStar, 180> makeStarField (float w, float h)
{
    juce::uint32 seed = 0x067c0d15;
    auto next = [&seed] { seed = seed * 1664525u + 1013904223u; return seed; };

    std::array<BackgroundStar, 180> stars {};
    for (int i = 0; i < (int) stars.size(); ++i)
    {
        const float x = (float) (next() & 0xffff) / 65535.0f * w;
        const float y = (float) (next() & 0xffff) / 65535.0f * h;
        const float t = (float) (next() & 0xff) / 255.0f;
        const auto rgb = juce::Colour (i % 5 == 0 ? 0xffd6cb82 : 0xffdffdfa);
        stars[(size_t) i] = { x, y, 0.45f + 1.35f * t, rgb.withAlpha (0.08f + 0.22f * t) };
    }
    return stars;
}
