// The window's zoom: its size at every step and under a host's scale, the first choice on a
// screen, the choice remembered per user, and the design painted sharp at 75 % and 200 %.

#include "plugin/UserSettingsFile.h"
#include "WindowTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace testsupport;

namespace
{
class WindowZoomTest : public WindowTest
{
protected:
    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }
};

juce::Image golden()
{
    return juce::ImageFileFormat::loadFrom (juce::File (HALCYRA_SOURCE_DIR).getChildFile ("tests/golden/window-default.png"));
}

/** Mean and share of far-off pixels between two pictures of the same size, as the golden
    picture is compared. */
std::pair<double, double> difference (const juce::Image& a, const juce::Image& b)
{
    double total = 0.0;
    int far = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const int d = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()) });
            total += d;
            far += d > 48 ? 1 : 0;
        }
    const double pixels = (double) a.getWidth() * a.getHeight();
    return { total / pixels, far / pixels };
}

juce::Image resized (const juce::Image& image, int w, int h)
{
    return image.rescaled (w, h, juce::Graphics::highResamplingQuality);
}

/** How steep the steepest edges in an area are: the 98th percentile of the brightness step
    between neighbouring pixels. Text drawn at the scale it is shown at keeps its edges a pixel
    wide; a smaller picture enlarged spreads them over two or more. */
float edgeSteepness (const juce::Image& image, juce::Rectangle<int> area)
{
    std::vector<float> steps;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x + 1 < area.getRight(); ++x)
            steps.push_back (std::abs (image.getPixelAt (x + 1, y).getBrightness() - image.getPixelAt (x, y).getBrightness()));
    std::sort (steps.begin(), steps.end());
    return steps.empty() ? 0.0f : steps[(size_t) ((double) steps.size() * 0.98)];
}
}

TEST (WindowZoom, LargestStepThatFitsTheScreen)
{
    struct Case { int w, h; float hostScale, expected; };
    const Case cases[] = {
        { 1366, 740, 1.0f, 0.75f },    // a 1366 × 768 laptop, less its panel
        { 1440, 860, 1.0f, 0.75f },
        { 1600, 860, 1.0f, 0.75f },    // 900 high does not fit under a panel
        { 1920, 1040, 1.0f, 1.0f },
        { 2560, 1400, 1.0f, 1.5f },
        { 3840, 2120, 1.0f, 2.0f },
        { 3840, 2120, 2.0f, 1.0f },    // the host doubles the window already
        { 3840, 2120, 1.5f, 1.5f },
        { 800, 600, 1.0f, 0.75f },     // nothing fits: the smallest step
    };
    for (const auto& c : cases)
        EXPECT_EQ (WindowZoom::largestFittingStep ({ 0, 0, c.w, c.h }, c.hostScale), c.expected) << c.w << " x " << c.h << " at " << c.hostScale;

    EXPECT_EQ (WindowZoom::limit (0.1f), 0.75f);
    EXPECT_EQ (WindowZoom::limit (9.0f), 2.0f);
    EXPECT_EQ (WindowZoom::limit (std::numeric_limits<float>::quiet_NaN()), 1.0f);
}

TEST_F (WindowZoomTest, EveryStepScalesTheWholeDesign)
{
    auto& design = editor->getDesign();
    auto& presetMenu = *design.findChildWithID ("combo:preset");
    const auto menuInDesign = presetMenu.getBounds();

    for (auto step : WindowZoom::steps)
    {
        SCOPED_TRACE (step);
        editor->setZoom (step);
        EXPECT_EQ (editor->getWidth(), juce::roundToInt (1560 * step));
        EXPECT_EQ (editor->getHeight(), juce::roundToInt (900 * step));
        EXPECT_EQ (design.getBounds(), juce::Rectangle<int> (0, 0, 1560, 900));   // positions hold in design pixels
        EXPECT_EQ (presetMenu.getBounds(), menuInDesign);
        const auto shown = editor->getLocalArea (&presetMenu, presetMenu.getLocalBounds().toFloat());
        const auto scaled = menuInDesign.toFloat() * step;
        EXPECT_NEAR (shown.getX(), scaled.getX(), 0.01f);
        EXPECT_NEAR (shown.getY(), scaled.getY(), 0.01f);
        EXPECT_NEAR (shown.getWidth(), scaled.getWidth(), 0.01f);
        EXPECT_NEAR (shown.getHeight(), scaled.getHeight(), 0.01f);
    }

    // The host's display scale multiplies the zoom: the window in the host's frame is both.
    editor->setZoom (1.25f);
    editor->setScaleFactor (1.5f);
    EXPECT_EQ (editor->getWidth(), 1950);
    EXPECT_EQ (editor->getBoundsInParent(), juce::Rectangle<int> (0, 0, 2925, 1688));

    // Dragging the corner zooms continuously, the aspect ratio kept and the range respected.
    editor->setScaleFactor (1.0f);
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 1560.0 / 900.0, 1e-9);
    EXPECT_EQ (constrainer->getMinimumWidth(), 1170);
    EXPECT_EQ (constrainer->getMaximumWidth(), 3120);
    editor->setSize (1716, 990);
    EXPECT_FLOAT_EQ (editor->getZoom(), 1.1f);
    EXPECT_FLOAT_EQ (design.getTransform().mat00, 1.1f);
}

TEST_F (WindowZoomTest, FirstOpeningFitsTheScreenAndTheChoiceIsRememberedPerScreen)
{
    const juce::Rectangle<int> laptop (0, 0, 1366, 768), laptopUser (0, 28, 1366, 740);
    const juce::Rectangle<int> uhd (0, 0, 3840, 2160), uhdUser (0, 40, 3840, 2120);

    editor->showOnScreen (laptop, laptopUser);
    EXPECT_EQ (editor->getZoom(), 0.75f);
    EXPECT_EQ (editor->getWidth(), 1170);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (800);   // longer than a corner drag takes to settle
    EXPECT_FALSE (velmora::UserSettingsFile::rememberedZoom ("1366x768").has_value()) << "chosen by nobody";
    editor->showOnScreen (uhd, uhdUser);
    EXPECT_EQ (editor->getZoom(), 2.0f);

    // The user's choice on the big screen is offered again to a new instance there, and only there.
    editor->setZoom (1.5f);
    open();
    editor->showOnScreen (uhd, uhdUser);
    EXPECT_EQ (editor->getZoom(), 1.5f);
    editor->showOnScreen (laptop, laptopUser);
    EXPECT_EQ (editor->getZoom(), 0.75f);

    // Kept in the settings file beside the user presets, with other sections left alone.
    const auto file = velmora::UserSettingsFile::file();
    EXPECT_EQ (file.getParentDirectory(), velmora::UserPresetFile::currentFile().getParentDirectory());
    ASSERT_TRUE (file.existsAsFile());
    juce::XmlElement learn ("LearnMap");
    learn.setAttribute ("cc", 74);
    ASSERT_TRUE (velmora::UserSettingsFile::setSection ("midi learn", learn));
    editor->showOnScreen (uhd, uhdUser);
    editor->setZoom (1.75f);
    const auto kept = velmora::UserSettingsFile::getSection ("midi learn");
    ASSERT_NE (kept, nullptr);
    EXPECT_TRUE (kept->isEquivalentTo (&learn, false));
    EXPECT_EQ (velmora::UserSettingsFile::rememberedZoom ("3840x2160").value_or (0.0f), 1.75f);
    EXPECT_FALSE (velmora::UserSettingsFile::rememberedZoom ("1366x768").has_value());
}

TEST (UserSettingsFile, DamagedOrForeignFilesAreKeptAsideAndReadAsEmpty)
{
    ScopedUserDataFolder folder;
    const auto file = velmora::UserSettingsFile::file();
    file.getParentDirectory().createDirectory();

    const char* damaged[] = { "", "<HalcyraSettings version=\"1\"><Section name=\"zoom\">", "<!DOCTYPE x [<!ENTITY a \"b\">]><HalcyraSettings/>",
                              "<UserPresetBank/>", "\xff\xfegarbage" };
    for (const auto* text : damaged)
    {
        SCOPED_TRACE (text);
        for (const auto& f : file.getParentDirectory().findChildFiles (juce::File::findFiles, false))
            f.deleteFile();
        ASSERT_TRUE (std::strlen (text) == 0 ? file.create().wasOk() : file.replaceWithData (text, std::strlen (text)));
        EXPECT_EQ (velmora::UserSettingsFile::getSection ("zoom"), nullptr);
        EXPECT_TRUE (velmora::UserSettingsFile::favourites().isEmpty());

        EXPECT_TRUE (velmora::UserSettingsFile::setFavourites ({ "factory:Glass Choir" }));
        EXPECT_EQ (velmora::UserSettingsFile::favourites(), juce::StringArray ({ "factory:Glass Choir" }));
        const auto aside = file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "Settings.unreadable-*");
        ASSERT_EQ (aside.size(), 1);
        juce::MemoryBlock kept;
        aside[0].loadFileAsData (kept);
        EXPECT_EQ (kept.toString(), juce::MemoryBlock (text, std::strlen (text)).toString());
    }
}

TEST_F (WindowZoomTest, PaintedSharpAtEveryZoomAndLikeTheGoldenPicture)
{
    const auto expected = golden();
    ASSERT_TRUE (expected.isValid());

    editor->setZoom (2.0f);
    const auto large = snapshot();
    ASSERT_EQ (large.getWidth(), 3120);
    editor->setBackgroundCacheEnabled (false);   // the cache is painted at the shown scale: the same pixels
    const auto largeFresh = snapshot();
    editor->setBackgroundCacheEnabled (true);
    EXPECT_EQ (difference (large, largeFresh).first, 0.0);

    // Halved again, it is the window at 100 %, within the golden picture's tolerance.
    const auto [mean200, far200] = difference (resized (large, 1560, 900), expected);
    EXPECT_LT (mean200, 2.0);
    EXPECT_LT (far200, 0.01);

    // Text drawn at the target scale, not a 100 % picture enlarged: the "AMP" title's and the
    // bank caption's edges are steeper than in the golden picture enlarged.
    const auto upscaledGolden = resized (expected, 3120, 1800);
    for (const juce::Rectangle<int> area : { juce::Rectangle<int> (38, 224, 60, 28), juce::Rectangle<int> (36, 158, 42, 28) })
    {
        const auto at200 = area * 2;
        EXPECT_GT (edgeSteepness (large, at200), 1.3f * edgeSteepness (upscaledGolden, at200)) << area.toString();
    }

    editor->setZoom (0.75f);
    const auto small = snapshot();
    ASSERT_EQ (small.getWidth(), 1170);
    const auto [mean75, far75] = difference (small, resized (expected, 1170, 675));
    EXPECT_LT (mean75, 3.0);
    EXPECT_LT (far75, 0.02);

    if (HasFailure())
        for (const auto& [name, image] : { std::pair { "window-200.png", large }, std::pair { "window-75.png", small } })
        {
            const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (name);
            out.deleteFile();
            juce::FileOutputStream stream (out);
            juce::PNGImageFormat().writeImageToStream (image, stream);
        }
}
