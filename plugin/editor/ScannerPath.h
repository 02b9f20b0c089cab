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

/** Corner brackets: at each corner of r two lines `arm` long running inwards along its edges. */
inline void drawCornerBrackets (juce::Graphics& g, juce::Rectangle<float> r, float arm, float thickness)
{
    const float L = r.getX(), T = r.getY(), R = r.getRight(), B = r.getBottom();
    g.drawLine (L, T, L + arm, T, thickness);  g.drawLine (L, T, L, T + arm, thickness);
    g.drawLine (R, T, R - arm, T, thickness);  g.drawLine (R, T, R, T + arm, thickness);
    g.drawLine (L, B, L + arm, B, thickness);  g.drawLine (L, B, L, B - arm, thickness);
    g.drawLine (R, B, R - arm, B, thickness);  g.drawLine (R, B, R, B - arm, thickness);
}
