#pragma once

#include <cmath>
#include <limits>

namespace velmora
{

constexpr float twoPi = 6.2831855f;
constexpr float pi    = 3.1415927f;

enum Waveshape : int { sine, triangle, saw, square, pulse, noise };

/** φ is a phase in [0, 2π), w a pulse width, r this sample's bipolar noise draw. */
inline float waveshape (int shape, float phase, float width, float r) noexcept
{
    switch (shape)
    {
        case triangle: return (2.0f / pi) * std::asin (std::sin (phase));
        case saw:      return 2.0f * phase / twoPi - 1.0f;
        case square:   return std::sin (phase) >= 0.0f ? 1.0f : -1.0f;
        case pulse:    return width > phase / twoPi ? 1.0f : -1.0f;
        case noise:    return r;
        default:       return std::sin (phase);
    }
}

/** The phase where a pulse of this width falls: width > φ / 2π exactly where φ < the result, for
    every float φ (the rounded quotient never falls as φ grows). Lets vector code compare once per
    sample instead of dividing, with the formula's own rounding. */
inline float pulseEdge (float width) noexcept
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    if (! (width == width))
        return -inf;   // never above it: always −1, as the formula gives
    float edge = width * twoPi;
    while (edge > -inf && ! (width > std::nextafter (edge, -inf) / twoPi))   // a lower phase falls too
        edge = std::nextafter (edge, -inf);
    while (edge < inf && width > edge / twoPi)
        edge = std::nextafter (edge, inf);
    return edge;
}

/** Subtracts or adds 2π until the phase lies in [0, 2π). */
inline float wrapPhase (float phase) noexcept
{
    while (phase >= twoPi) phase -= twoPi;
    while (phase < 0.0f)   phase += twoPi;
    return phase;
}

} // namespace velmora
