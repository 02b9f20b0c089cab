// The painted window, as a person would see it: painted headless into images and compared
// where text, pictures and panels must or must not show.

#include "plugin/PluginEditor.h"
#include "plugin/UserPresetFile.h"
#include "plugin/editor/StarField.h"
#include "TestHelpers.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
class EditorPainting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousRoot = velmora::UserPresetFile::dataRoot();
        root = juce::File::createTempFile ("halcyra-paint");
        root.createDirectory();
        velmora::UserPresetFile::setDataRootOverride (root);
        processor = std::make_unique<VelmoraSynthAudioProcessor> (offline);
        editor.reset (static_cast<VelmoraSynthAudioProcessorEditor*> (processor->createEditor()));
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
        velmora::UserPresetFile::setDataRootOverride (previousRoot);
        root.deleteRecursively();
    }

    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    /** The window painted alone, without its controls (what paint draws). */
    juce::Image paintOnly()
    {
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g (image);
        editor->paint (g);
        return image;
    }

    void reopen()
    {
        editor.reset (static_cast<VelmoraSynthAudioProcessorEditor*> (processor->createEditor()));
    }

    juce::File writeImage (const juce::String& name, int w, int h, juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics (image).fillAll (colour);
        const auto file = root.getChildFile (name);
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
        return file;
    }

    void useArtwork (const juce::File& file)
    {
        processor->setCustomArtworkPath (file.getFullPathName());
        reopen();
        editor->waitForArtwork();   // read off the message thread
    }

    juce::File root, previousRoot;
    std::unique_ptr<VelmoraSynthAudioProcessor> processor;
    std::unique_ptr<VelmoraSynthAudioProcessorEditor> editor;
};

/** The share of the text's own glyph pixels that show bright in the image: near 1 where the
    text is drawn there, well below where something else is. */
float textShows (const juce::Image& image, const juce::String& text, juce::Font font, juce::Rectangle<int> box, juce::Justification j, bool fitted = false)
{
    juce::Image mask (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
    {
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        if (fitted)
            g.drawFittedText (text, box, j, 1);
        else
            g.drawText (text, box, j, true);
    }
    int glyph = 0, bright = 0;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            if (mask.getPixelAt (x, y).getAlpha() > 200)
            {
                ++glyph;
                bright += image.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
            }
    return glyph > 0 ? (float) bright / (float) glyph : 0.0f;
}

int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int tolerance = 2)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (std::abs (p.getRed() - q.getRed()) > tolerance || std::abs (p.getGreen() - q.getGreen()) > tolerance
                || std::abs (p.getBlue() - q.getBlue()) > tolerance)
                ++n;
        }
    return n;
}

const juce::Rectangle<int> modeBox (50, 104, 220, 18), nameBox (190, 104, 330, 18);
const juce::Font headerFont (12.0f, juce::Font::bold);
}

TEST_F (EditorPainting, TheSameEveryTimeWithItsFixedStars)
{
    const auto first = snapshot(), second = snapshot();
    EXPECT_EQ (differingPixels (first, second, first.getBounds(), 0), 0);

    // The fixed layers are copied from a picture painted once; painted afresh, they are the same.
    editor->setBackgroundCacheEnabled (false);
    EXPECT_EQ (differingPixels (first, snapshot(), first.getBounds(), 0), 0);

    const auto stars = makeStarField (1560.0f, 900.0f);
    EXPECT_NEAR (stars[0].x, 1532.22f, 0.01f);
    for (size_t i = 0; i < stars.size(); ++i)
    {
        const auto rgb = stars[i].colour.withAlpha ((juce::uint8) 255).getARGB();
        EXPECT_EQ (rgb, i % 5 == 0 ? 0xffd6cb82u : 0xffdffdfau) << i;
        EXPECT_GE (stars[i].colour.getFloatAlpha(), 0.078f);
        EXPECT_LE (stars[i].colour.getFloatAlpha(), 0.301f);
    }
}

TEST_F (EditorPainting, HeaderShowsArtworkModeAndPresetName)
{
    auto image = paintOnly();
    EXPECT_GT (textShows (image, "SCANNER CORE", headerFont, modeBox, juce::Justification::left), 0.9f);
    EXPECT_GT (textShows (image, "MIRROR CORE", headerFont, nameBox, juce::Justification::left, true), 0.9f);

    // A user preset with spaces and lower case shows trimmed and in capitals.
    processor->saveUserPreset ("  night pad  ");
    reopen();
    image = paintOnly();
    EXPECT_GT (textShows (image, "NIGHT PAD", headerFont, nameBox, juce::Justification::left, true), 0.9f);

    // A long name stays on its one line: nothing is written below it.
    processor->saveUserPreset ("An Extremely Long User Preset Name That Goes On And On Past Its Room");
    reopen();
    const auto longName = paintOnly();
    processor->saveUserPreset ("Short");
    reopen();
    const auto shortName = paintOnly();
    EXPECT_EQ (differingPixels (longName, shortName, { 190, 123, 330, 6 }), 0);

    // With artwork: "CUSTOM ART MODE"; after CLR, "SCANNER CORE" again.
    useArtwork (writeImage ("art.png", 300, 200, juce::Colours::orange));
    image = paintOnly();
    EXPECT_GT (textShows (image, "CUSTOM ART MODE", headerFont, modeBox, juce::Justification::left), 0.9f);
    EXPECT_LT (textShows (image, "SCANNER CORE", headerFont, modeBox, juce::Justification::left), 0.8f);
    dynamic_cast<juce::Button*> (editor->getDesign().findChildWithID ("Clear Art"))->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_GT (textShows (paintOnly(), "SCANNER CORE", headerFont, modeBox, juce::Justification::left), 0.9f);
}

TEST_F (EditorPainting, ArtworkFitsItsAreaAndTakesTheWavesPlace)
{
    // Plain pictures everywhere else, so only the artwork makes a difference.
    editor->replacePictures ({}, {}, {});
    const auto plain = paintOnly();

    // Much wider than the window: scaled down into (54, 28, 1452, 844), centred vertically
    // (145 pixels high from y 377).
    useArtwork (writeImage ("wide.png", 2000, 200, juce::Colours::white));
    editor->replacePictures ({}, {}, {});
    auto image = paintOnly();
    EXPECT_GT (differingPixels (image, plain, { 60, 390, 10, 120 }), 1000);
    EXPECT_EQ (differingPixels (image, plain, { 60, 340, 10, 30 }), 0);
    EXPECT_EQ (differingPixels (image, plain, { 60, 530, 10, 30 }), 0);

    // A small square: scaled up to 844 × 844, centred horizontally (x 358 … 1202).
    useArtwork (writeImage ("small.png", 10, 10, juce::Colours::white));
    editor->replacePictures ({}, {}, {});
    image = paintOnly();
    EXPECT_GT (differingPixels (image, plain, { 370, 400, 20, 20 }), 300);
    EXPECT_EQ (differingPixels (image, plain, { 330, 400, 20, 20 }), 0);

    // With artwork the wave picture is not drawn: a clear artwork over a window with or
    // without its wave picture looks the same.
    int size = 0;
    const auto* data = BinaryData::getNamedResource ("chatgpt_wave_png", size);
    const auto wave = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    useArtwork (writeImage ("clear.png", 100, 100, juce::Colours::transparentBlack));
    editor->replacePictures (wave, {}, {});
    const auto withWave = paintOnly();
    editor->replacePictures ({}, {}, {});
    EXPECT_EQ (differingPixels (withWave, paintOnly(), withWave.getBounds(), 0), 0);
}

TEST_F (EditorPainting, PanelsAndPicturesThatFailToDecode)
{
    editor->replacePictures ({}, {}, {});
    const auto image = paintOnly();

    // MATRIX starts from its own brightened fill, brighter than TONE's near-black at the same spot.
    EXPECT_GT (image.getPixelAt (974 + 20, 522 + 14).getBrightness(), image.getPixelAt (20 + 20, 522 + 14).getBrightness());

    // The AMP panel's bottom accent line (y 491, x 48 … 296) shows in its left half only.
    auto lift = [&image] (int x) { return image.getPixelAt (x, 491).getBrightness() - image.getPixelAt (x, 489).getBrightness(); };
    EXPECT_GT (lift (165), 0.03f);
    EXPECT_NEAR (lift (250), 0.0f, 0.01f);

    // A logo that did not decode: the text wordmark instead.
    EXPECT_GT (textShows (image, "HALCYRA", juce::Font (40.0f, juce::Font::bold), { 50, 60, 470, 44 }, juce::Justification::left), 0.9f);

    // Everything else is still there: the header's texts and the panels' titles.
    EXPECT_GT (textShows (image, "SCANNER CORE", headerFont, modeBox, juce::Justification::left), 0.9f);
    EXPECT_GT (textShows (image, "AMP", juce::Font (13.0f, juce::Font::bold), { 38, 224, 226, 28 }, juce::Justification::centredLeft), 0.9f);

    // With the pictures, the keyed logo takes the wordmark's place.
    reopen();
    EXPECT_LT (textShows (paintOnly(), "HALCYRA", juce::Font (40.0f, juce::Font::bold), { 50, 60, 470, 44 }, juce::Justification::left), 0.7f);
}

TEST_F (EditorPainting, GoldenWindow)
{
    // The whole default window against the committed picture, loosely enough for another
    // machine's font rendering. HALCYRA_UPDATE_GOLDEN=1 writes the picture anew.
    const auto actual = snapshot();
    const auto golden = juce::File (HALCYRA_SOURCE_DIR).getChildFile ("tests/golden/window-default.png");
    if (juce::SystemStats::getEnvironmentVariable ("HALCYRA_UPDATE_GOLDEN", {}).isNotEmpty())
    {
        golden.getParentDirectory().createDirectory();
        golden.deleteFile();
        juce::FileOutputStream out (golden);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (actual, out));
        return;
    }

    const auto expected = juce::ImageFileFormat::loadFrom (golden);
    ASSERT_TRUE (expected.isValid()) << "no golden picture: run with HALCYRA_UPDATE_GOLDEN=1";
    ASSERT_EQ (expected.getBounds(), actual.getBounds());

    double total = 0.0;
    int far = 0;
    for (int y = 0; y < actual.getHeight(); ++y)
        for (int x = 0; x < actual.getWidth(); ++x)
        {
            const auto p = actual.getPixelAt (x, y), q = expected.getPixelAt (x, y);
            const int d = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()) });
            total += d;
            far += d > 48 ? 1 : 0;
        }
    const double pixels = (double) actual.getWidth() * actual.getHeight();
    EXPECT_LT (total / pixels, 2.0) << "mean difference";
    EXPECT_LT (far / pixels, 0.01) << "share of pixels far off";
    if (HasFailure())
    {
        const auto out = juce::File::getCurrentWorkingDirectory().getChildFile ("window-actual.png");
        out.deleteFile();
        juce::FileOutputStream stream (out);
        juce::PNGImageFormat().writeImageToStream (actual, stream);
        ADD_FAILURE() << "the window as painted now: " << out.getFullPathName();
    }
}
