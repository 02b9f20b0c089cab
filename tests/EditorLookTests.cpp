// The editor's drawing pieces, painted headless into images: the look and feel's controls, the
// motion display, the scanner outline, the embedded pictures and the keyed logo.

#include "plugin/editor/EditorImages.h"
#include "plugin/editor/HalcyraLookAndFeel.h"
#include "plugin/editor/MotionDisplay.h"
#include "plugin/editor/ScannerPath.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
using juce::Colour;

/** A component painted through the look and feel into an image of its size. */
juce::Image paintThrough (juce::Component& c, HalcyraLookAndFeel& lnf)
{
    c.setLookAndFeel (&lnf);
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    {
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
    }
    c.setLookAndFeel (nullptr);
    return image;
}

bool near (Colour a, Colour b, int tolerance = 6)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

juce::Point<int> pointAt (juce::Point<float> centre, float radius, float angle)
{
    return { juce::roundToInt (centre.x + radius * std::sin (angle)), juce::roundToInt (centre.y - radius * std::cos (angle)) };
}
}

TEST (LookAndFeel, ToggleKnobSitsRightWhenOnLeftWhenOff)
{
    HalcyraLookAndFeel lnf;
    juce::ToggleButton toggle ("Mono");
    toggle.setBounds (0, 0, 120, 30);
    // Pill track (2, 7, 32, 16): the knob centre is 8 in from either end, at y 15.
    for (bool on : { true, false })
    {
        SCOPED_TRACE (on);
        toggle.setToggleState (on, juce::dontSendNotification);
        const auto image = paintThrough (toggle, lnf);
        const auto knob = on ? juce::Point<int> (26, 15) : juce::Point<int> (10, 15);
        const auto other = on ? juce::Point<int> (10, 15) : juce::Point<int> (26, 15);
        EXPECT_EQ (image.getPixelAt (knob.x, knob.y).getARGB(), on ? 0xfff8fff8 : 0xff87918eu);
        EXPECT_NE (image.getPixelAt (other.x, other.y).getARGB(), on ? 0xfff8fff8 : 0xff87918eu);
    }
}

TEST (LookAndFeel, ComboFacesDotsAndShortForms)
{
    HalcyraLookAndFeel lnf;

    // Five items: 126 pixels (25.2 each) keep the normal face, 145 (29 each) show segments. The
    // selected first segment is an opaque cell where the normal face is a translucent body.
    for (const auto& [width, segmented] : { std::pair<int, bool> { 126, false }, { 145, true } })
    {
        SCOPED_TRACE (width);
        juce::ComboBox box;
        box.addItemList ({ "A", "B", "C", "D", "E" }, 1);
        box.setSelectedItemIndex (0, juce::dontSendNotification);
        box.setBounds (0, 0, width, 30);
        const auto image = paintThrough (box, lnf);
        EXPECT_EQ (image.getPixelAt (20, 7).getAlpha() == 255, segmented);
    }

    // The position dot: at the bar's left end with no selection, at its right end for item 12
    // of 13 (every index from 7 on maps to the end). Bar: x 10.5 … 10.5 + (width − 21), y 20.5 … 23.5.
    for (const auto& [selected, atRight] : { std::pair<int, bool> { -1, false }, { 11, true } })
    {
        SCOPED_TRACE (selected);
        juce::ComboBox box;
        for (int i = 1; i <= 13; ++i)
            box.addItem ("Item " + juce::String (i), i);
        box.setSelectedItemIndex (selected, juce::dontSendNotification);
        box.setBounds (0, 0, 200, 30);
        const auto image = paintThrough (box, lnf);
        const auto leftEnd = image.getPixelAt (10, 22), rightEnd = image.getPixelAt (190, 22);
        const auto dot = atRight ? rightEnd : leftEnd, bare = atRight ? leftEnd : rightEnd;
        EXPECT_GT (dot.getRed(), 120) << "the sand dot";
        EXPECT_LT (bare.getRed(), 60);
    }

    const std::pair<const char*, const char*> forms[] = {
        { "Oct Flip", "Oct" }, { "Played Root", "Root" }, { "Sine", "Sine" }, { "Wobble", "Wobbl" },
        { "s-curve", "S" }, { " Up/Down ", "U/D" }, { "Power 5th", "P5" }, { "Saw", "Saw" },
    };
    for (const auto& [item, shown] : forms)
        EXPECT_EQ (HalcyraLookAndFeel::segmentText (item), shown) << item;
}

TEST (LookAndFeel, BarSliderFillThumbAccentAndBadge)
{
    EXPECT_EQ (HalcyraLookAndFeel::barAccent (0.0f).getARGB(), 0xff8df9edu);
    EXPECT_EQ (HalcyraLookAndFeel::barAccent (0.5f).getARGB(), 0xffd6cb82u);
    EXPECT_EQ (HalcyraLookAndFeel::barAccent (1.0f).getARGB(), 0xfffff7d7u);

    HalcyraLookAndFeel lnf;
    juce::Slider bar (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    bar.setRange (0.0, 100.0, 1.0);
    bar.setTextValueSuffix (" %");
    bar.setBounds (0, 0, 240, 44);
    bar.setLookAndFeel (&lnf);
    const auto area = lnf.getSliderLayout (bar).sliderBounds;
    bar.setLookAndFeel (nullptr);
    const int left = area.getX() + 2;
    const int line = juce::roundToInt ((float) area.getY() + 4.0f + (float) (area.getHeight() - 8) * 0.5f + 4.0f);

    // At the minimum: no value fill (the track shows right of the thumb's glow), the thumb's
    // white body at the track's left edge.
    bar.setValue (0.0, juce::dontSendNotification);
    auto image = paintThrough (bar, lnf);
    EXPECT_EQ (image.getPixelAt (left + 60, line).getARGB(), 0xff0c1214u);
    EXPECT_TRUE (near (image.getPixelAt (left, line), Colour (0xfff7fffb), 2));

    // At half, the fill reaches past the same point; the badge is off until asked for.
    bar.setValue (50.0, juce::dontSendNotification);
    image = paintThrough (bar, lnf);
    EXPECT_NE (image.getPixelAt (left + 60, line).getARGB(), 0xff0c1214u);
    const int badgeY = area.getY() + 2 + 9;
    EXPECT_EQ (image.getPixelAt (area.getCentreX() - 20, badgeY).getAlpha(), 0);

    bar.getProperties().set (HalcyraLookAndFeel::alwaysShowValueProperty, true);
    image = paintThrough (bar, lnf);
    EXPECT_GT (image.getPixelAt (area.getCentreX() - 20, badgeY).getAlpha(), 200);
    EXPECT_EQ (bar.getTextFromValue (bar.getValue()), "50 %");

    // A bar narrower than the badge: the badge starts at the slider's left edge, not before.
    juce::Slider narrow (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    narrow.setBounds (0, 0, 30, 44);
    narrow.getProperties().set (HalcyraLookAndFeel::alwaysShowValueProperty, true);
    image = paintThrough (narrow, lnf);
    EXPECT_GT (image.getPixelAt (1, badgeY).getAlpha(), 200);
}

TEST (LookAndFeel, KnobAtItsMinimumPointsAtTheStartAngle)
{
    HalcyraLookAndFeel lnf;
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setRange (0.0, 1.0);
    knob.setValue (0.0, juce::dontSendNotification);
    knob.setBounds (0, 0, 112, 112);
    knob.setLookAndFeel (&lnf);
    const auto area = lnf.getSliderLayout (knob).sliderBounds.toFloat();
    knob.setLookAndFeel (nullptr);
    const auto params = knob.getRotaryParameters();
    const auto centre = juce::Rectangle<float> (area.getX() + 6.0f, area.getY() + 6.0f, area.getWidth() - 12.0f, area.getHeight() - 12.0f).getCentre();
    const float R = juce::jmin (area.getWidth() - 12.0f, area.getHeight() - 12.0f) * 0.5f;

    const auto image = paintThrough (knob, lnf);
    auto at = [&] (float radius, float angle) { const auto p = pointAt (centre, radius, angle); return image.getPixelAt (p.x, p.y); };

    const float start = params.startAngleRadians, end = params.endAngleRadians;
    // The pointer runs from 0.40 R to 0.74 R, the dot's glow covers 0.57 R … 0.91 R.
    EXPECT_TRUE (near (at (0.5f * R, start), Colour (0xfffbfcfc), 12)) << "pointer";
    EXPECT_TRUE (near (at (0.74f * R, start), Colour (0xfff7fffb), 12)) << "value dot";
    EXPECT_LT (at (0.5f * R, end).getRed(), 80) << "no pointer at the end";
    // Ticks are thinner than a pixel: take the brightest pixel around each point.
    auto brightestAround = [&] (float radius, float angle) {
        const auto p = pointAt (centre, radius, angle);
        auto best = image.getPixelAt (p.x, p.y);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (image.getPixelAt (p.x + dx, p.y + dy).getRed() > best.getRed())
                    best = image.getPixelAt (p.x + dx, p.y + dy);
        return best;
    };
    const auto tick = brightestAround (0.93f * R, start), minorTick = brightestAround (0.93f * R, start + (end - start) / 10.0f);
    EXPECT_GT (tick.getRed(), minorTick.getRed()) << "the first tick is a sand major tick";
    EXPECT_GT (tick.getRed(), tick.getBlue());
}

TEST (MotionDisplay, BarsFollowTheHandsWithinTheirRows)
{
    auto paint = [] (int w, int h, const velmora::MotionState& m) {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        MotionDisplay::paintMotion (g, w, h, m);
        return image;
    };
    auto barAt = [] (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getGreen() > 150; };

    // A display with room for five 9-pixel rows per hand (632 × 200): the left hand's tracks
    // start at x 45 and are 266 long; X at y 45 … 68, the gate's at y 150 … 171.
    const velmora::MotionState rest;
    auto image = paint (632, 200, rest);
    EXPECT_TRUE (barAt (image, 45 + 133 - 4, 55));    // X at half length
    EXPECT_FALSE (barAt (image, 45 + 133 + 4, 55));
    EXPECT_TRUE (barAt (image, 351 + 133 - 4, 55));   // the right hand's too
    EXPECT_FALSE (barAt (image, 45 + 266 - 3, 160));  // gate off: no bar

    velmora::MotionState m;
    m.left.palmX = -0.5f;   // below 0: no bar
    m.left.lift = 7.0f;     // above 1: the full bar
    m.left.gate = true;     // on: the full bar
    image = paint (632, 200, m);
    EXPECT_FALSE (barAt (image, 47, 55));
    EXPECT_TRUE (barAt (image, 45 + 266 - 3, 81));
    EXPECT_FALSE (barAt (image, 45 + 266 + 3, 81));
    EXPECT_TRUE (barAt (image, 45 + 266 - 3, 160));

    // The window's own display (632 × 92) is too low for that: the legend gives way and each
    // hand's five rows get 8 pixels (tracks 4 high at y 41, 50, 59, 68, 77), so pinch, openness
    // and gate stay in view.
    m = {};
    m.left = { 1.0f, 1.0f, 1.0f, 1.0f, true };
    image = paint (632, 92, m);
    for (int y : { 43, 52, 61, 70, 79 })
        EXPECT_TRUE (image.getPixelAt (300, y).getAlpha() > 200 && image.getPixelAt (300, y).getBrightness() > 0.6f) << y;
    const auto pinch = image.getPixelAt (300, 61);
    EXPECT_GT (pinch.getBlue(), pinch.getRed() + 20) << "the pinch bar is blue";
    image = paint (632, 92, rest);
    EXPECT_TRUE (barAt (image, 45 + 133 - 4, 43));
    EXPECT_FALSE (barAt (image, 45 + 133 + 4, 43));

    // A narrow display still gives bars 20 pixels: palm X at 1 reaches 20 pixels right of its track.
    m = {};
    m.left.palmX = 1.0f;
    image = paint (100, 120, m);
    EXPECT_TRUE (barAt (image, 15 + 30 + 16, 42 + 4));
}

TEST (MotionDisplay, ScannerPathCorners)
{
    const auto path = makeScannerPath ({ 0.0f, 0.0f, 100.0f, 50.0f }, 10.0f);
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.push_back ({ it.x1, it.y1 });
    const std::vector<juce::Point<float>> expected { { 10, 0 }, { 90, 0 }, { 100, 10 }, { 100, 40 }, { 90, 50 }, { 10, 50 }, { 0, 40 }, { 0, 10 } };
    EXPECT_EQ (points, expected);
    EXPECT_TRUE (path.isUsingNonZeroWinding());
}

TEST (EditorImages, EmbeddedPicturesByName)
{
    struct Picture { const char* name; const char* file; int width, height; bool alpha; };
    const Picture pictures[] = {
        { "chatgpt_wave_png", "chatgpt_wave.png", 1536, 1024, false },
        { "harmonic_scanner_style_png", "harmonic_scanner_style.png", 1536, 1024, false },
        { "orrey_background_png", "orrey_background.png", 1024, 1536, false },
        { "halcyra_faceplate_concept_light_png", "halcyra_faceplate_concept_light.png", 1651, 953, false },
        { "halcyra_logo_lockup_dark_png", "halcyra_logo_lockup_dark.png", 528, 113, true },
    };
    for (const auto& p : pictures)
    {
        SCOPED_TRACE (p.name);
        int size = -1;
        const auto* data = BinaryData::getNamedResource (p.name, size);
        ASSERT_NE (data, nullptr);
        juce::MemoryBlock onDisk;
        ASSERT_TRUE (juce::File (HALCYRA_SOURCE_DIR).getChildFile ("resources").getChildFile (p.file).loadFileAsData (onDisk));
        EXPECT_EQ ((size_t) size, onDisk.getSize());
        EXPECT_EQ (std::memcmp (data, onDisk.getData(), onDisk.getSize()), 0);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (p.name), p.file);

        const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        EXPECT_EQ (image.getWidth(), p.width);
        EXPECT_EQ (image.getHeight(), p.height);
        EXPECT_EQ (image.hasAlphaChannel(), p.alpha);
    }

    int waveSize = 0, scannerSize = 0;
    EXPECT_EQ (std::memcmp (BinaryData::getNamedResource ("chatgpt_wave_png", waveSize),
                            BinaryData::getNamedResource ("harmonic_scanner_style_png", scannerSize), (size_t) waveSize), 0);
    EXPECT_EQ (waveSize, scannerSize);

    for (const char* unknown : { "nothing_png", "", static_cast<const char*> (nullptr) })
    {
        int size = 99;
        EXPECT_EQ (BinaryData::getNamedResource (unknown, size), nullptr);
        EXPECT_EQ (size, 0);
        // JUCE 7.0.5's generated name lookup passes its argument to strcmp: never give it null.
        if (unknown != nullptr)
        {
            EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (unknown), nullptr);
        }
    }
}

TEST (EditorImages, LogoKeyedByBrightness)
{
    EXPECT_FALSE (makeKeyedLogo ({}).isValid());

    // One pixel per luminance: black, near-black ground, just past the knee, middle grey, white.
    const Colour shades[] = { Colour (0xff000000), Colour (0xff141516), Colour (0xff2e2e2e), Colour (0xff808080), Colour (0xffffffff) };
    juce::Image source (juce::Image::ARGB, 5, 1, true);
    for (int i = 0; i < 5; ++i)
        source.setPixelAt (i, 0, shades[i]);
    const auto keyed = makeKeyedLogo (source);
    ASSERT_TRUE (keyed.isValid());

    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (i);
        const auto c = shades[i];
        const float L = 0.299f * c.getRed() / 255.0f + 0.587f * c.getGreen() / 255.0f + 0.114f * c.getBlue() / 255.0f;
        const float t = juce::jlimit (0.0f, 1.0f, (L - 0.13f) / 0.58f);
        const int alpha = t < 0.045f ? 0 : juce::roundToInt (std::sqrt (t) * 255.0f);
        EXPECT_NEAR (keyed.getPixelAt (i, 0).getAlpha(), alpha, 1);
    }
    EXPECT_EQ (keyed.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (keyed.getPixelAt (1, 0).getAlpha(), 0);
    EXPECT_EQ (keyed.getPixelAt (4, 0).getAlpha(), 255);
    const auto grey = keyed.getPixelAt (3, 0), tinted = shades[3].interpolatedWith (Colour (0xfff1f4f2), 0.2f);
    EXPECT_NEAR (grey.getRed(), tinted.getRed(), 1);       // 20 % of the way to the cool white
    EXPECT_NEAR (grey.getGreen(), tinted.getGreen(), 1);
    EXPECT_NEAR (grey.getBlue(), tinted.getBlue(), 1);

    // The embedded logo: its ground vanishes, its letters stay.
    int size = 0;
    const auto* data = BinaryData::getNamedResource ("halcyra_logo_lockup_dark_png", size);
    const auto logo = makeKeyedLogo (juce::ImageFileFormat::loadFrom (data, (size_t) size));
    ASSERT_EQ (logo.getWidth(), 528);
    EXPECT_EQ (logo.getPixelAt (2, 2).getAlpha(), 0);
    int opaque = 0;
    for (int x = 0; x < logo.getWidth(); ++x)
        opaque += logo.getPixelAt (x, 60).getAlpha() > 200 ? 1 : 0;
    EXPECT_GT (opaque, 20);
}
