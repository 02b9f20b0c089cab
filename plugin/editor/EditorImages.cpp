/*
 * Keys a decoded logo by brightness: it is drawn into a new cleared ARGB image, whose pixels are
 * then tinted a fifth of the way toward a light colour and given an alpha from their own
 * luminance.
 */
#include "EditorImages.h"

float keyedLogoAlpha (juce::Colour c)
{
    const float luminance = 0.299f * c.getRed() / 255.0f + 0.587f * c.getGreen() / 255.0f + 0.114f * c.getBlue() / 255.0f;
    // Luminance 0.13 maps to 0 and 0.71 to 1; for example 0.42 gives t = 0.5 and an alpha of about
    // 0.71.
    const float t = juce::jlimit (0.0f, 1.0f, (luminance - 0.13f) / 0.58f);
    return t < 0.045f ? 0.0f : std::sqrt (t);
}

juce::Image makeKeyedLogo (const juce::Image& decodedLogo)
{
    if (! decodedLogo.isValid())
        return {};

    juce::Image keyed (juce::Image::ARGB, decodedLogo.getWidth(), decodedLogo.getHeight(), true);
    {
        juce::Graphics g (keyed);
        g.drawImageAt (decodedLogo, 0, 0);
    }

    const juce::Colour tint (0xfff1f4f2);
    const juce::Image::BitmapData pixels (keyed, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
        {
            const auto c = pixels.getPixelColour (x, y);
            pixels.setPixelColour (x, y, c.interpolatedWith (tint, 0.2f).withAlpha (keyedLogoAlpha (c)));
        }
    return keyed;
}
