// What a user must be able to read in the painted window: the panel codes against their panels,
// the header's logo clear of the preset name, the motion display's title clear of its corner.

#include "plugin/editor/EditorImages.h"
#include "WindowTest.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
double luminance (juce::Colour c)
{
    auto linear = [] (juce::uint8 v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
}

/** The contrast ratio of a text's glyph pixels against the rest of its box, as the window
    paints them (the mean of the brightest glyph pixels against the mean background). */
double contrastOf (const juce::Image& image, const juce::String& text, juce::Font font, juce::Rectangle<int> box, juce::Justification j)
{
    juce::Image mask (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
    {
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawText (text, box, j, true);
    }
    double glyph = 0.0, ground = 0.0;
    int glyphs = 0, grounds = 0;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
        {
            const auto a = mask.getPixelAt (x, y).getAlpha();
            if (a > 230) { glyph += luminance (image.getPixelAt (x, y)); ++glyphs; }
            else if (a == 0) { ground += luminance (image.getPixelAt (x, y)); ++grounds; }
        }
    if (glyphs == 0 || grounds == 0)
        return 0.0;
    return (glyph / glyphs + 0.05) / (ground / grounds + 0.05);
}

juce::Image resource (const char* name)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (name, size);
    return juce::ImageCache::getFromMemory (data, size);
}

class EditorLegibility : public WindowTest
{
protected:
    juce::Image paintOnly()
    {
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g (image);
        editor->paint (g);
        return image;
    }
};
}

TEST_F (EditorLegibility, PanelCodesStandOutFromTheirPanels)
{
    const auto image = paintOnly();
    struct Code { const char* text; juce::Rectangle<int> panel; };
    const Code codes[] = {
        { "A-01", { 20, 210, 304, 300 } },  { "E-02", { 336, 210, 238, 300 } }, { "R-08", { 586, 210, 278, 300 } },
        { "N-09", { 876, 210, 664, 300 } }, { "T-03", { 20, 522, 286, 358 } },  { "O-04", { 318, 522, 346, 358 } },
        { "F-05", { 676, 522, 286, 358 } }, { "M-06", { 974, 522, 308, 358 } }, { "TAPE", { 1294, 522, 246, 358 } },
    };
    for (const auto& c : codes)
    {
        SCOPED_TRACE (c.text);
        const auto cell = c.panel.reduced (18, 14).removeFromTop (28).removeFromRight (42);
        // 4.5 : 1 is what small text needs to be read comfortably.
        EXPECT_GT (contrastOf (image, c.text, juce::Font (10.0f, juce::Font::bold), cell, juce::Justification::centredRight), 4.5);
    }
}

TEST_F (EditorLegibility, LogoStaysAboveThePresetNameRow)
{
    const auto wave = resource ("chatgpt_wave_png"), faceplate = resource ("halcyra_faceplate_concept_light_png");
    const auto logo = makeKeyedLogo (resource ("halcyra_logo_lockup_dark_png"));
    ASSERT_TRUE (logo.isValid());
    juce::Image blank (juce::Image::ARGB, logo.getWidth(), logo.getHeight(), true);

    editor->replacePictures (wave, faceplate, logo);
    const auto withLogo = paintOnly();
    editor->replacePictures (wave, faceplate, blank);
    const auto without = paintOnly();

    // The row of the artwork mode and the preset name starts 84 pixels into the header (y 104).
    int lowest = -1;
    for (int y = 20; y < 140; ++y)
        for (int x = 20; x < 760; ++x)
            if (withLogo.getPixelAt (x, y) != without.getPixelAt (x, y))
                lowest = std::max (lowest, y);
    EXPECT_GT (lowest, 60);
    EXPECT_LT (lowest, 104);
}

TEST (MotionDisplayTitle, ClearOfTheCutCornerAndItsBracket)
{
    juce::Image image (juce::Image::ARGB, 632, 92, true);
    {
        juce::Graphics g (image);
        MotionDisplay::paintMotion (g, 632, 92, velmora::MotionState {});
    }
    // The corner's bracket runs along y 12 from x 12 to 23; the title starts after it.
    juce::Image mask (juce::Image::ARGB, 632, 92, true);
    {
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (11.5f, juce::Font::bold));
        g.drawText ("NODE // LIVE", juce::Rectangle<float> (4.0f + MotionDisplay::titleIndent, 4.0f, 600.0f, 18.0f).toNearestInt(),
                    juce::Justification::centredLeft, true);
    }
    int left = 1000, glyph = 0, bright = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x)
            if (mask.getPixelAt (x, y).getAlpha() > 200)
            {
                left = std::min (left, x);
                ++glyph;
                bright += image.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
            }
    EXPECT_GT (left, 23 + 2);
    EXPECT_GT ((float) bright / (float) glyph, 0.9f);
}
