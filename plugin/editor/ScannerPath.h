#pragma once

#include <juce_graphics/juce_graphics.h>

/** The chamfered outline the editor draws its screens and panels with: the rectangle with each
    corner cut off at 45° by `cut` pixels along both edges (not limited to the rectangle's size). */
inline juce::Path makeScannerPath (juce::Rectangle<float> area, float cut)
{
    const float x = area.getX(), y = area.getY(), r = area.getRight(), b = area.getBottom();
    juce::Path p;
    p.startNewSubPath (x + cut, y);
    p.lineTo (r - cut, y);
    p.lineTo (r, y + cut);
    p.lineTo (r, b - cut);
    p.lineTo (r - cut, b);
    p.lineTo (x + cut, b);
    p.lineTo (x, b - cut);
    p.lineTo (x, y + cut);
    p.closeSubPath();
    p.setUsingNonZeroWinding (true);
    return p;
}
