#pragma once

#include <juce_graphics/juce_graphics.h>

/** The logo keyed by brightness for drawing over the dark header: the near-black ground becomes
    transparent, dim edges fade in, bright letters stay nearly opaque with a slight cool tint.
    Takes the decoded logo; an invalid image gives an invalid image. */
juce::Image makeKeyedLogo (const juce::Image& decodedLogo);

/** The alpha the keying gives a pixel of this colour, 0 … 1. */
float keyedLogoAlpha (juce::Colour pixel);
