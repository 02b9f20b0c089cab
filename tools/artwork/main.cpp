// halcyra-make-art: draws the five pictures embedded in the plug-in and writes them as PNG files
// into a folder (resources/ in the repository). Run it again after changing a picture here:
//     build/tools/halcyra-make-art resources
// Everything is drawn with JUCE's own graphics from fixed seeds, so the files come out the same
// on every run of the same build.

#include <juce_graphics/juce_graphics.h>
#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
using juce::Colour;

constexpr float twoPi = juce::MathConstants<float>::twoPi;

// FileOutputStream appends to an existing file, so the old file is deleted first; false if the
// stream cannot open or the PNG encoder fails.
bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

/** A line drawn twice: a faint glow under a thin bright core. */
void glowStroke (juce::Graphics& g, const juce::Path& p, Colour c, float core)
{
    // The wide faint stroke, 2.5 times the core width at 28% alpha, goes down first so the bright
    // core is painted over it.
    g.setColour (c.withAlpha (0.28f));
    g.strokePath (p, juce::PathStrokeType (core * 2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (c);
    g.strokePath (p, juce::PathStrokeType (core, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void fourPointStar (juce::Graphics& g, float cx, float cy, float outer, float inner, Colour c)
{
    // Eight vertices at 45 degree steps alternate between the outer and inner radius; angle 0
    // points straight up (sin for x, minus cos for y), so the four tips sit at top, right, bottom
    // and left.
    juce::Path star;
    for (int i = 0; i < 8; ++i)
    {
        const float r = i % 2 == 0 ? outer : inner;
        const float a = (float) i * twoPi / 8.0f;
        const juce::Point<float> p (cx + r * std::sin (a), cy - r * std::cos (a));
        if (i == 0) star.startNewSubPath (p); else star.lineTo (p);
    }
    star.closeSubPath();
    g.setColour (c);
    g.fillPath (star);
}

// Lays glyphs out one character at a time, advancing by that character's width plus spacing, so
// pairs of letters get no kerning.
void spacedText (juce::Graphics& g, const juce::String& text, float x, float baselineY, float spacing)
{
    juce::GlyphArrangement glyphs;
    for (int i = 0; i < text.length(); ++i)
    {
        glyphs.addLineOfText (g.getCurrentFont(), text.substring (i, i + 1), x, baselineY);
        x += g.getCurrentFont().getStringWidthFloat (text.substring (i, i + 1)) + spacing;
    }
    glyphs.draw (g);
}

// Adds spacing only between characters, not after the last, so "HAL" at 14 is width(H) + 14 +
// width(A) + 14 + width(L), the extent spacedText actually covers.
float spacedWidth (const juce::Font& font, const juce::String& text, float spacing)
{
    float w = 0.0f;
    for (int i = 0; i < text.length(); ++i)
        w += font.getStringWidthFloat (text.substring (i, i + 1)) + (i + 1 < text.length() ? spacing : 0.0f);
    return w;
}

//==============================================================================
/** Glowing white mesh waves and sparks on black. */
juce::Image wavePicture()
{
    juce::Image image (juce::Image::RGB, 1536, 1024, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    juce::Random rng (0x5eed01);

    // 18 strands of 97 points; u runs 0 to 1 along a strand, so x goes from -40 to 1576 and every
    // strand runs past both edges of the 1536-wide image.
    constexpr int strands = 18, points = 97;
    std::vector<std::vector<juce::Point<float>>> mesh (strands);
    for (int s = 0; s < strands; ++s)
        for (int i = 0; i < points; ++i)
        {
            const float u = (float) i / (points - 1), v = (float) s / (strands - 1);
            const float x = -40.0f + u * 1616.0f;
            // Two sine waves make the swell; the base line spreads strands from y 300 (v = 0) to y
            // 720 (v = 1), and the swell is scaled by 0.6 + 0.4 sin(3v).
            const float swell = std::sin (u * twoPi * 1.3f + v * 2.2f) * (90.0f + 60.0f * v)
                              + std::sin (u * twoPi * 3.1f - v * 4.0f) * 22.0f;
            mesh[(size_t) s].push_back ({ x, 300.0f + v * 420.0f + swell * (0.6f + 0.4f * std::sin (v * 3.0f)) });
        }

    for (int s = 0; s < strands; ++s)
    {
        juce::Path p;
        p.startNewSubPath (mesh[(size_t) s][0]);
        for (int i = 1; i < points; ++i)
            p.lineTo (mesh[(size_t) s][(size_t) i]);
        // Strand alpha is 0.35 + 0.5 sin(s / 18 * 3.1), about 0.35 for the first strand and near
        // 0.85 around the middle ones.
        glowStroke (g, p, Colour (0xffeaf6f4).withAlpha (0.35f + 0.5f * std::sin ((float) s / strands * 3.1f)), 1.1f);
    }
    // Points 0, 4, ... 96 give 25 cross threads; 96 is divisible by 4, so the last column of
    // points gets one too.
    for (int i = 0; i < points; i += 4)   // the cross threads of the mesh
    {
        juce::Path p;
        p.startNewSubPath (mesh[0][(size_t) i]);
        for (int s = 1; s < strands; ++s)
            p.lineTo (mesh[(size_t) s][(size_t) i]);
        g.setColour (Colour (0x30dff4f0));
        g.strokePath (p, juce::PathStrokeType (0.7f));
    }
    for (int k = 0; k < 90; ++k)   // sparks
    {
        const auto& strand = mesh[(size_t) rng.nextInt (strands)];
        // A spark lands on a random mesh point, offset by up to 15 px each way; its size d runs
        // from 1 to 4 but leans small, being scaled by the product of two uniform draws.
        const auto at = strand[(size_t) rng.nextInt (points)] + juce::Point<float> (rng.nextFloat() * 30.0f - 15.0f, rng.nextFloat() * 30.0f - 15.0f);
        const float d = 1.0f + 3.0f * rng.nextFloat() * rng.nextFloat();
        g.setColour (Colour (0x30ffffff));
        // A halo four times d wide under a core d wide.
        g.fillEllipse (at.x - 2.0f * d, at.y - 2.0f * d, 4.0f * d, 4.0f * d);
        g.setColour (Colour (0xf0ffffff));
        g.fillEllipse (at.x - 0.5f * d, at.y - 0.5f * d, d, d);
    }
    return image;
}

/** An orrery emblem poster carrying the wordmark. */
juce::Image orreryPicture()
{
    juce::Image image (juce::Image::RGB, 1024, 1536, true);
    juce::Graphics g (image);
    // The final true makes the gradient radial, centred at 512, 620 and fading to near black by y
    // 1500.
    g.setGradientFill (juce::ColourGradient (Colour (0xff0a1014), 512.0f, 620.0f, Colour (0xff020304), 512.0f, 1500.0f, true));
    g.fillAll();

    const float cx = 512.0f, cy = 640.0f;
    juce::Random rng (0x0a11e7);
    for (int ring = 1; ring <= 7; ++ring)
    {
        // Seven rings with rx from 118 to 466 and ry at 0.42 of rx; each ring carries one planet
        // at a random angle on its ellipse, in a colour that alternates by ring.
        const float rx = 60.0f + 58.0f * (float) ring, ry = rx * 0.42f;
        g.setColour (Colour (ring % 2 == 0 ? 0x66d6cb82 : 0x66bdf8ef));
        g.drawEllipse (cx - rx, cy - ry, 2.0f * rx, 2.0f * ry, 1.4f);
        const float a = rng.nextFloat() * twoPi;
        // Planet radius runs from 7 to 13, with a halo 2.2 times that radius.
        const float px = cx + rx * std::cos (a), py = cy + ry * std::sin (a), pr = 7.0f + 6.0f * rng.nextFloat();
        g.setColour (Colour (0x40bdf8ef));
        g.fillEllipse (px - 2.2f * pr, py - 2.2f * pr, 4.4f * pr, 4.4f * pr);
        g.setColour (Colour (ring % 2 == 0 ? 0xffd6cb82 : 0xffdff8f2));
        g.fillEllipse (px - pr, py - pr, 2.0f * pr, 2.0f * pr);
    }
    for (int arm = 0; arm < 12; ++arm)   // the brass arms of the machine
    {
        const float a = (float) arm * twoPi / 12.0f;
        g.setColour (Colour (0x33d6cb82));
        // The arms end on an ellipse of 470 by 200, just outside the outermost ring (466 by about
        // 196).
        g.drawLine (cx, cy, cx + 470.0f * std::cos (a), cy + 200.0f * std::sin (a), 1.0f);
    }
    g.setGradientFill (juce::ColourGradient (Colour (0xfffff7d7), cx - 20.0f, cy - 20.0f, Colour (0xff8a7a3a), cx + 50.0f, cy + 50.0f, true));
    g.fillEllipse (cx - 46.0f, cy - 46.0f, 92.0f, 92.0f);
    fourPointStar (g, cx, cy - 360.0f, 40.0f, 9.0f, Colour (0xfff1f4f2));

    g.setFont (juce::Font (84.0f, juce::Font::plain));
    // Measured first so the wordmark can start at cx - w / 2 and sit centred.
    const float w = spacedWidth (g.getCurrentFont(), "HALCYRA", 28.0f);
    g.setColour (Colour (0xfff1f4f2));
    spacedText (g, "HALCYRA", cx - w * 0.5f, 1180.0f, 28.0f);
    g.setFont (juce::Font (22.0f, juce::Font::plain));
    g.setColour (Colour (0xffd6cb82));
    g.drawText ("M I R R O R   S Y N T H", juce::Rectangle<int> (0, 1220, 1024, 40), juce::Justification::centred);
    g.setColour (Colour (0x66d6cb82));
    // The frame is inset 40 px on every side: 1024 - 80 = 944 and 1536 - 80 = 1456.
    g.drawRect (juce::Rectangle<float> (40.0f, 40.0f, 944.0f, 1456.0f), 2.0f);
    return image;
}

/** A pale pearl-and-sand faceplate of the window's layout. */
juce::Image faceplatePicture()
{
    constexpr int W = 1651, H = 953;
    // k = 1651 / 1560, about 1.058; plate positions are given in a 1560-wide layout and scaled by
    // k, but corner radii, offsets and orbit ring sizes are not scaled.
    const float k = (float) W / 1560.0f;   // the window's layout, scaled
    juce::Image image (juce::Image::RGB, W, H, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (Colour (0xffeae6dc), 0.0f, 0.0f, Colour (0xffd8d0bd), 0.0f, (float) H, false));
    g.fillAll();

    // Each plate is a drop shadow 4 px lower, the fill, an inner highlight inset 1.5 px and a
    // faint outer edge, drawn in that order so each layer sits on the one before.
    auto plate = [&] (float x, float y, float w, float h, Colour fill) {
        const juce::Rectangle<float> r (x * k, y * k, w * k, h * k);
        g.setColour (Colour (0x22000000));
        g.fillRoundedRectangle (r.translated (0.0f, 4.0f), 14.0f);
        g.setColour (fill);
        g.fillRoundedRectangle (r, 14.0f);
        g.setColour (Colour (0x80ffffff));
        g.drawRoundedRectangle (r.reduced (1.5f), 13.0f, 1.5f);
        g.setColour (Colour (0x40857a5c));
        g.drawRoundedRectangle (r, 14.0f, 1.0f);
    };

    plate (20.0f, 20.0f, 1520.0f, 118.0f, Colour (0xfff3f1ea));   // header
    plate (20.0f, 156.0f, 1520.0f, 44.0f, Colour (0xffefe9dc));   // preset bar
    // Four 368-wide plates 384 apart leave 16 px gaps and end at x 1540, flush with the full-width
    // plates above.
    const float top[] = { 20.0f, 404.0f, 788.0f, 1172.0f };
    for (float x : top)
        plate (x, 210.0f, 368.0f, 300.0f, Colour (0xfff1ede3));
    // Five 297-wide plates 305 apart; the last ends at 20 + 4 * 305 + 297 = 1537.
    for (int i = 0; i < 5; ++i)
        plate (20.0f + (float) i * 305.0f, 520.0f, 297.0f, 360.0f, Colour (0xffeee8da));

    // oy = 79 is the vertical middle of the header plate (20 + 118 / 2).
    const float ox = 1300.0f * k, oy = 79.0f * k;   // the orbit motif at the header's right
    for (int ring = 0; ring < 4; ++ring)
    {
        g.setColour (Colour (ring % 2 == 0 ? 0x909a8a5a : 0x907c9a94));
        // Ring radii shrink by 36 px across and 8 px down per ring, from 180 by 40 to 72 by 16.
        g.drawEllipse (ox - (180.0f - 36.0f * ring), oy - (40.0f - 8.0f * ring), 2.0f * (180.0f - 36.0f * ring), 2.0f * (40.0f - 8.0f * ring), 1.3f);
    }
    g.setColour (Colour (0xffc9b98a));
    g.fillEllipse (ox - 14.0f, oy - 14.0f, 28.0f, 28.0f);
    return image;
}

/** The wordmark in light, widely spaced capitals around a four-pointed star, on a near-black ground. */
juce::Image logoPicture()
{
    constexpr int W = 528, H = 113;
    juce::Image image (juce::Image::ARGB, W, H, true);
    juce::Graphics g (image);
    g.fillAll (Colour (0xff050607));

    g.setFont (juce::Font (52.0f, juce::Font::plain));
    const float spacing = 14.0f, gap = 64.0f;
    const float leftW = spacedWidth (g.getCurrentFont(), "HAL", spacing), rightW = spacedWidth (g.getCurrentFont(), "CYRA", spacing);
    // x0 centres the whole row, HAL plus the gap plus CYRA, and the star sits at the middle of the
    // gap.
    const float x0 = ((float) W - (leftW + gap + rightW)) * 0.5f, baseline = 76.0f;
    g.setColour (Colour (0xfff1f4f2));
    spacedText (g, "HAL", x0, baseline, spacing);
    spacedText (g, "CYRA", x0 + leftW + gap, baseline, spacing);

    const float sx = x0 + leftW + gap * 0.5f, sy = 58.0f;
    g.setColour (Colour (0x40bdf8ef));
    g.fillEllipse (sx - 18.0f, sy - 18.0f, 36.0f, 36.0f);
    fourPointStar (g, sx, sy, 26.0f, 5.0f, Colour (0xfffff7d7));
    g.setColour (Colour (0x99d6cb82));
    // The underline spans the same total width as the lettering.
    g.drawLine (x0, 94.0f, x0 + leftW + gap + rightW, 94.0f, 1.0f);
    return image;
}
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: halcyra-make-art FOLDER\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;

    // getChildFile resolves a relative argument against the current directory; an absolute one is
    // used as given.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();
    const auto wave = folder.getChildFile ("chatgpt_wave.png");
    // The && chain stops at the first failure, so no later file is written; the second name is a
    // copy of the first PNG just written.
    const bool ok = writePng (wavePicture(), wave)
                 && wave.copyFileTo (folder.getChildFile ("harmonic_scanner_style.png"))   // the same picture twice, by name
                 && writePng (orreryPicture(), folder.getChildFile ("orrey_background.png"))
                 && writePng (faceplatePicture(), folder.getChildFile ("halcyra_faceplate_concept_light.png"))
                 && writePng (logoPicture(), folder.getChildFile ("halcyra_logo_lockup_dark.png"));
    if (! ok)
    {
        std::cerr << "halcyra-make-art: cannot write into " << folder.getFullPathName() << "\n";
        return 1;
    }
    std::cout << "wrote five pictures into " << folder.getFullPathName() << "\n";
    return 0;
}
