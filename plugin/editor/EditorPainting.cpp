// Everything in the window that is not a control: the background art, the panels and their
// titles, the header's scanner screen and texts, and the user's own artwork. Every paint draws
// all layers afresh; only the decoded pictures are kept (from JUCE's image cache).

#include "plugin/PluginEditor.h"

#include "EditorImages.h"
#include "ScannerPath.h"
#include "StarField.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
using juce::Colour;

// An unknown name gives a null pointer and so an invalid image, which each caller checks before
// drawing. Otherwise JUCE's image cache decodes the bytes and reuses an earlier decode of the same
// data.
juce::Image cachedResource (const char* name)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (name, size);
    return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}

// The first stop's colour sits at `from` and the last stop's at `to`, whatever their positions;
// only stops strictly between 0 and 1 go in between. The list must not be empty. When radial,
// `from` is the centre and its distance to `to` is the radius.
juce::ColourGradient gradient (juce::Point<float> from, juce::Point<float> to, std::initializer_list<std::pair<double, Colour>> stops,
                               bool radial = false)
{
    const auto& first = *stops.begin();
    const auto& last = *(stops.end() - 1);
    juce::ColourGradient g (first.second, from, last.second, to, radial);
    for (const auto& [position, colour] : stops)
        if (position > 0.0 && position < 1.0)
            g.addColour (position, colour);
    return g;
}

juce::Rectangle<float> circleAt (float cx, float cy, float diameter)
{
    return { cx - diameter * 0.5f, cy - diameter * 0.5f, diameter, diameter };
}

// Mitred joins and butt ends keep the corners of stroked outlines sharp.
const juce::PathStrokeType mitred (float thickness)
{
    return juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
}
}

// A missing resource leaves its image invalid; painting then skips that layer, or, for the logo,
// draws the name as text.
void VelmoraSynthAudioProcessorEditor::loadImages()
{
    waveImage = cachedResource ("chatgpt_wave_png");
    faceplateImage = cachedResource ("halcyra_faceplate_concept_light_png");
    keyedLogo = makeKeyedLogo (cachedResource ("halcyra_logo_lockup_dark_png"));
}

void VelmoraSynthAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Everything below the header's texts depends only on the pictures and the layout: it is
    // painted once into an image and copied after that (the motion display repaints 30 times a
    // second, and the window behind it with it). The image is painted at the scale it is shown
    // at (the zoom times the screen's and the host's scale), so it stays as sharp as painting
    // the layers afresh; at 100 % on a plain screen the copy is pixel for pixel the same.
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // When the cache is off, or the context's scale is not finite and positive, every layer is
    // painted straight into g instead.
    if (backgroundCacheEnabled && std::isfinite (pixelScale) && pixelScale > 0.0f)
    {
        // The cache is sized in physical pixels: a window 1200 wide at scale 1.5 gives 1800.
        const int w = juce::roundToInt ((float) getWidth() * pixelScale), h = juce::roundToInt ((float) getHeight() * pixelScale);
        // Rebuilt only when it is empty or the wrong size, as after a zoom or screen-scale change;
        // layoutDesign empties it, so a new layout repaints it too.
        if (! backgroundCache.isValid() || backgroundCache.getWidth() != w || backgroundCache.getHeight() != h)
        {
            // RGB without clearing is enough because the first layer fills the image with opaque
            // colours; jmax keeps the image at least 1 by 1.
            backgroundCache = juce::Image (juce::Image::RGB, juce::jmax (1, w), juce::jmax (1, h), false);
            juce::Graphics cacheGraphics (backgroundCache);
            cacheGraphics.addTransform (juce::AffineTransform::scale (zoom * pixelScale));
            paintBackgroundLayers (cacheGraphics);
        }
        // At scale 1, cache pixels match screen pixels. Otherwise, shrinking by the pixel scale
        // cancels the context's own scale, so each cache pixel still lands on one screen pixel.
        if (pixelScale == 1.0f)
            g.drawImageAt (backgroundCache, 0, 0);
        else
            g.drawImageTransformed (backgroundCache, juce::AffineTransform::scale (1.0f / pixelScale));
    }
    else
    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::scale (zoom));
        paintBackgroundLayers (g);
    }
    // The header's texts show the current preset name, so they are painted afresh on each call,
    // over the cached or fresh layers, under a single zoom transform.
    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::scale (zoom));
    paintHeaderTexts (g);
}

// Layers are drawn back to front in design coordinates, each covering those before it; paint
// supplies the zoom or the cache's scale.
void VelmoraSynthAudioProcessorEditor::paintBackgroundLayers (juce::Graphics& g)
{
    const float w = (float) WindowZoom::designWidth, h = (float) WindowZoom::designHeight;
    const auto window = design.getLocalBounds().toFloat();

    // Background, faceplate underlay and veil, hazes.
    g.setGradientFill (gradient ({ 0, 0 }, { w, h }, { { 0.0, Colour (0xff010102) }, { 0.42, Colour (0xff040506) },
                                                        { 0.82, Colour (0xff090b0c) }, { 1.0, Colour (0xff050607) } }));
    g.fillAll();
    if (faceplateImage.isValid())
    {
        // The opacity is set back to 1 after the image so that later fills are not dimmed as well.
        g.setOpacity (0.62f);
        g.drawImage (faceplateImage, window, juce::RectanglePlacement::stretchToFit);
        g.setOpacity (1.0f);
        // The veil is most transparent at 36 % of the height and darkest at the foot.
        g.setGradientFill (gradient ({ 0, 0 }, { 0, h }, { { 0.0, Colour (0xcc020304) }, { 0.36, Colour (0xa5030808) },
                                                            { 0.72, Colour (0xda020304) }, { 1.0, Colour (0xee010102) } }));
        g.fillAll();
    }
    g.setGradientFill (gradient ({ 0, 0 }, { w, 0.64f * h }, { { 0.0, Colour (0x40105255) }, { 0.42, Colour (0x241c2638) },
                                                                { 0.78, Colour (0x160b1d20) }, { 1.0, Colour (0x00000000) } }));
    g.fillAll();
    // Clear for the first 35 % of the way from the top edge's middle, then strongest at the
    // bottom-right corner.
    g.setGradientFill (gradient ({ 0.5f * w, 0 }, { w, h }, { { 0.0, Colour (0x00d6cb82) }, { 0.35, Colour (0x00000000) },
                                                               { 0.84, Colour (0x12bdf8ef) }, { 1.0, Colour (0x18d6cb82) } }));
    g.fillAll();

    // Stars and the two orbit rings.
    for (const auto& star : makeStarField (w, h))
    {
        g.setColour (star.colour);
        g.fillEllipse (star.x, star.y, star.diameter, star.diameter);
    }
    // The ring spans from 0.10 h above the top to 0.06 h below the bottom, so only its side arcs
    // fall inside the window.
    const juce::Rectangle<float> ringA (0.19f * w, -0.10f * h, 0.78f * w, 1.16f * h);
    g.setColour (Colour (0x0ebdf8ef));
    g.drawEllipse (ringA, 1.0f);
    g.setColour (Colour (0x0dd6cb82));
    g.drawEllipse (ringA.reduced (130.0f, 44.0f).translated (-120.0f, 24.0f), 1.0f);

    // The user's artwork, or else the faint wave picture.
    if (customArtwork.isValid())
    {
        // The artwork is scaled to fit, with its proportions kept, in a box inset 54 and 28; it
        // replaces the wave picture rather than adding to it.
        g.setOpacity (0.18f);
        g.drawImage (customArtwork, { 54.0f, 28.0f, w - 108.0f, h - 56.0f }, juce::RectanglePlacement::centred);
        g.setOpacity (1.0f);
    }
    else if (waveImage.isValid())
    {
        g.setOpacity (0.025f);
        g.drawImage (waveImage, { 200.0f, 70.0f, w - 400.0f, h - 140.0f }, juce::RectanglePlacement::centred);
        g.setOpacity (1.0f);
    }

    // Grid, frame, window brackets, dividers.
    g.setColour (Colour (0x05f1f4f2));
    // Rows every 12 units from y = 26, and below them columns every 128 units from x = 34: 34,
    // 162, 290 and so on.
    for (int y = 26; y < WindowZoom::designHeight; y += 12)
        g.drawHorizontalLine (y, 26.0f, w - 26.0f);
    g.setColour (Colour (0x08f1f4f2));
    for (int x = 34; x < WindowZoom::designWidth; x += 128)
        g.drawVerticalLine (x, 28.0f, h - 28.0f);
    g.setColour (Colour (0x12f1f4f2));
    g.strokePath (makeScannerPath (window.reduced (12.0f), 14.0f), mitred (1.2f));
    g.setColour (Colour (0x66f1f4f2));
    drawCornerBrackets (g, { 22.0f, 22.0f, w - 44.0f, h - 44.0f }, 18.0f, 1.2f);
    g.setColour (Colour (0x52d9ebe6));
    // An 8-unit gap under the header panel, then a rule 34 in from each side; the next line splits
    // the header's inner area in half.
    g.drawLine (34.0f, (float) headerArea.getBottom() + 8.0f, w - 34.0f, (float) headerArea.getBottom() + 8.0f, 1.0f);
    const float dividerX = (float) (headerInnerArea.getX() + headerInnerArea.getWidth() / 2);
    g.drawLine (dividerX, 34.0f, dividerX, (float) headerInnerArea.getBottom() + 16.0f, 1.0f);

    // Panels.
    const Colour plainFill (0x22000000), plainOutline (0x20f1f4f2), white (0xfff1f4f2), mint (0xffd9ebe6);
    // The header panel gets a fainter black fill than the rest; the other panels follow in array
    // order, with MATRIX and NODE using fills and outlines of their own.
    drawPanel (g, headerArea.toFloat(), Colour (0x18000000), plainOutline, mint);
    const std::tuple<juce::Rectangle<int>, Colour, Colour, Colour> panels[] = {
        { presetBarArea, plainFill, plainOutline, white }, { ampArea, plainFill, plainOutline, white },
        { envArea, plainFill, plainOutline, mint },        { toneArea, plainFill, plainOutline, white },
        { oscArea, plainFill, plainOutline, mint },        { filterArea, plainFill, plainOutline, white },
        { matrixArea, Colour (0xdd0f1416), Colour (0x557f8e89), mint },
        { fxArea, plainFill, plainOutline, white },        { arpArea, plainFill, plainOutline, mint },
        { nodeArea, Colour (0xdd0c1212), Colour (0x5563977f), mint },
    };
    for (const auto& [area, fill, outline, accent] : panels)
        drawPanel (g, area.toFloat(), fill, outline, accent);

    // The faceplate's faint sheen over the panels: any stronger and it lifts their dark ground
    // to grey, where the grey panel codes fade.
    if (faceplateImage.isValid())
    {
        g.setOpacity (0.07f);
        g.drawImage (faceplateImage, window, juce::RectanglePlacement::stretchToFit);
        g.setOpacity (1.0f);
    }

    // Titles are drawn after the sheen so that it does not dim them; the preset bar and the header
    // get no title.
    const std::tuple<juce::Rectangle<int>, const char*, const char*, Colour> headers[] = {
        { ampArea, "AMP", "A-01", white },     { envArea, "ENV", "E-02", mint },       { toneArea, "TONE", "T-03", white },
        { oscArea, "OSC", "O-04", mint },      { filterArea, "FILTER", "F-05", white }, { matrixArea, "MATRIX", "M-06", mint },
        { fxArea, "LITE FX", "TAPE", white },  { arpArea, "ARP / MIRROR", "R-08", mint }, { nodeArea, "NODE", "N-09", mint },
    };
    for (const auto& [area, title, code, accent] : headers)
        drawSectionHeader (g, area, title, code, accent);

    // The header's scanner screen.
    {
        const auto inner = headerInnerArea.toFloat();
        const float ix = inner.getX(), iy = inner.getY(), iw = inner.getWidth(), R = inner.getRight(), B = inner.getBottom();
        const float cx = inner.getCentreX(), cy = inner.getCentreY();
        const auto screenPath = makeScannerPath (inner, 14.0f);

        g.setColour (Colour (0x12000000));
        g.fillPath (screenPath);
        g.setColour (Colour (0x1ff1f4f2));
        g.strokePath (screenPath, mitred (1.0f));
        g.setColour (Colour (0x4cf1f4f2));
        drawCornerBrackets (g, inner.reduced (8.0f), 15.0f, 1.0f);
        // Centred 10 above the middle, with a radius reaching the bottom edge: clear at the centre
        // and near black from 90 % out, which darkens the rim.
        g.setGradientFill (gradient ({ cx, cy - 10.0f }, { cx, B }, { { 0.0, Colour (0x00000000) }, { 0.42, Colour (0x48000000) },
                                                                       { 0.9, Colour (0xe4000000) }, { 1.0, Colour (0xd9000000) } }, true));
        g.fillPath (screenPath);

        g.setColour (Colour (0x2ef1f4f2));
        g.drawLine (cx, iy + 10.0f, cx, B - 10.0f, 1.0f);
        g.drawLine (ix + 24.0f, cy, R - 24.0f, cy, 1.0f);
        g.drawLine (ix + 120.0f, iy + 18.0f, ix + 120.0f, B - 18.0f, 0.8f);
        g.drawLine (R - 120.0f, iy + 18.0f, R - 120.0f, B - 18.0f, 0.8f);

        // The right part of the area inset 28 and 14, at most 42 % of the inner width: an inner
        // width of 1000 gives min(944, 420) = 420.
        auto screen = inner.reduced (28.0f, 14.0f);
        screen = screen.removeFromRight (juce::jmin (screen.getWidth(), 0.42f * iw));
        g.setColour (Colour (0x14bdf8ef));
        g.drawRoundedRectangle (screen, 18.0f, 1.0f);

        const auto E = screen.reduced (8.0f);
        const Colour orbitColours[] = { Colour (0x21bdf8ef), Colour (0x1dd6cb82), Colour (0x18bdf8ef), Colour (0x13d6cb82), Colour (0x0fbdf8ef) };
        // Each ellipse is 28 narrower and 9 shorter on each side than the one before it, and
        // fainter.
        for (int k = 0; k < 5; ++k)
        {
            g.setColour (orbitColours[k]);
            g.drawEllipse (E.reduced (28.0f * (float) k, 9.0f * (float) k), 1.1f);
        }

        // r is 0.34 of the shorter side of E: a box 80 high gives r of about 27.
        const float ox = E.getCentreX(), oy = E.getCentreY(), r = 0.34f * juce::jmin (E.getWidth(), E.getHeight());
        // The glow's radius is the distance to (ox + 2r, oy + 1.6r), about 2.56 r. That is wider
        // than the 1.8 r circle it fills, so the glow is not yet clear at the circle's edge.
        g.setGradientFill (gradient ({ ox, oy }, { ox + 2.0f * r, oy + 1.6f * r }, { { 0.0, Colour (0x50bdf8ef) }, { 1.0, Colour (0x00000000) } }, true));
        g.fillEllipse (circleAt (ox, oy, 3.6f * r));
        // The orb's brightest point sits 0.45 r left of and 0.55 r above its middle.
        g.setGradientFill (gradient ({ ox - 0.45f * r, oy - 0.55f * r }, { ox + r, oy + r },
                                     { { 0.0, Colour (0xfff4fffb) }, { 0.34, Colour (0xff9ff5eb) }, { 0.7, Colour (0xff1f353a) }, { 1.0, Colour (0xff132027) } }, true));
        g.fillEllipse (circleAt (ox, oy, 1.42f * r));
        g.setColour (Colour (0x99071012));
        g.drawEllipse (circleAt (ox, oy, 1.42f * r), 1.4f);

        g.setColour (Colour (0x6bd6cb82));
        g.drawLine (screen.getX() + 20.0f, oy, screen.getRight() - 20.0f, oy, 1.0f);
        g.drawLine (ox, screen.getY() + 12.0f, ox, screen.getBottom() - 12.0f, 1.0f);

        juce::Path trail;
        trail.startNewSubPath (screen.getX() + 36.0f, screen.getBottom() - 24.0f);
        trail.cubicTo (screen.getX() + 120.0f, screen.getY() + 28.0f, screen.getRight() - 150.0f, screen.getBottom() - 10.0f,
                       screen.getRight() - 38.0f, screen.getY() + 30.0f);
        g.setColour (Colour (0x3dbdf8ef));
        g.strokePath (trail, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        g.setColour (Colour (0xc2f6fff9));
        g.fillEllipse (screen.getRight() - 62.0f, screen.getY() + 25.0f, 4.0f, 4.0f);
        g.setColour (Colour (0xc7d6cb82));
        g.fillEllipse (screen.getX() + 70.0f, screen.getBottom() - 48.0f, 3.5f, 3.5f);
    }

}

// Positions are relative to the header panel's top-left corner, in design units under paint's zoom
// transform.
void VelmoraSynthAudioProcessorEditor::paintHeaderTexts (juce::Graphics& g)
{
    const int hx = headerArea.getX(), hy = headerArea.getY();
    g.setColour (Colour (0xd68f9594));
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText ("HX-40   MIRROR SYNTH", hx + 30, hy + 18, 300, 18, juce::Justification::left, true);
    // The logo is fitted, with its proportions kept, into a 500 by 56 box; without a valid logo,
    // the name is drawn as text in its place.
    if (keyedLogo.isValid())
    {
        g.setOpacity (0.98f);
        // Above the row of the artwork mode and the preset name, not into it.
        g.drawImage (keyedLogo, juce::Rectangle<float> ((float) hx + 34.0f, (float) hy + 26.0f, 500.0f, 56.0f), juce::RectanglePlacement::centred);
        g.setOpacity (1.0f);
    }
    else
    {
        g.setColour (Colour (0xfff5f7f6));
        g.setFont (juce::Font (40.0f, juce::Font::bold));
        g.drawText ("HALCYRA", hx + 30, hy + 40, 470, 44, juce::Justification::left, true);
    }
    g.setColour (Colour (0xebf1f4f2));
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText (customArtwork.isValid() ? "CUSTOM ART MODE" : "SCANNER CORE", hx + 30, hy + 84, 220, 18, juce::Justification::left, true);
    g.setColour (Colour (0xffd9ebe6));
    // The preset name is trimmed, upper-cased and squeezed onto one line of the 330-wide box.
    g.drawFittedText (processor.getCurrentPresetDisplayName().trim().toUpperCase(), hx + 170, hy + 84, 330, 18, juce::Justification::left, 1);
}

void VelmoraSynthAudioProcessorEditor::drawPanel (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour fill,
                                                  juce::Colour outline, juce::Colour accent) const
{
    // A shadow: the panel's shape moved 6 down, filled before the body.
    g.setColour (Colour (0x22000000));
    g.fillPath (makeScannerPath (area.translated (0.0f, 6.0f), 12.0f));

    const auto body = makeScannerPath (area, 12.0f);
    // Only the gradient's ends carry the panel's own fill, lightened at the top-left and darkened
    // at the bottom-right; the middle stops use the same dark tones for every panel.
    g.setGradientFill (gradient (area.getTopLeft(), area.getBottomRight(),
                                 { { 0.0, fill.brighter (0.08f).withAlpha ((juce::uint8) 0x8a) }, { 0.18, Colour (0x4c11181a) },
                                   { 0.74, Colour (0x6b020304) }, { 1.0, fill.darker (0.18f).withAlpha ((juce::uint8) 0x57) } }));
    g.fillPath (body);

    const juce::Rectangle<float> sheen (area.getX() + 1.0f, area.getY() + 1.0f, area.getWidth() - 2.0f, 0.44f * area.getHeight());
    g.setGradientFill (gradient (sheen.getTopLeft(), sheen.getBottomLeft(), { { 0.0, Colour (0x18f1f4f2) }, { 1.0, Colour (0x0015f7f0) } }));
    g.fillPath (makeScannerPath (sheen, 11.0f));

    // withAlpha replaces the outline's own alpha, so every outline is stroked at 0x8f whatever
    // alpha the caller passed.
    g.setColour (outline.withAlpha ((juce::uint8) 0x8f));
    g.strokePath (body, mitred (1.15f));

    const auto plate = makeScannerPath (area.reduced (9.0f), 8.0f);
    g.setColour (Colour (0x101d2022));
    g.strokePath (plate, juce::PathStrokeType (0.8f));
    g.setColour (accent.withAlpha ((juce::uint8) 0x0a));
    g.fillPath (plate);

    g.setColour (accent.withAlpha ((juce::uint8) 0x42));
    drawCornerBrackets (g, area.reduced (11.0f), 10.0f, 1.0f);

    // A 3-unit bar, 22 in from the sides and 16 from the top, fading from the accent to clear.
    const auto topBar = area.reduced (22.0f, 16.0f).removeFromTop (3.0f);
    g.setGradientFill (gradient (topBar.getTopLeft(), topBar.getTopRight(),
                                 { { 0.0, accent.withAlpha ((juce::uint8) 0x9e) }, { 1.0, accent.withAlpha ((juce::uint8) 0x00) } }));
    g.fillRect (topBar);

    // Brightens from its left end to its centre; its right half stays clear.
    const auto bottomLine = area.reduced (28.0f, 18.0f).removeFromBottom (1.0f);
    // The gradient is clear at both ends, and the stop at 0.999 makes it peak just before the
    // centre; past that end point the clear end colour holds, so nothing shows beyond it.
    juce::ColourGradient lineWithClearEnd (accent.withAlpha ((juce::uint8) 0x00), bottomLine.getTopLeft(),
                                           accent.withAlpha ((juce::uint8) 0x00), { bottomLine.getCentreX(), bottomLine.getY() }, false);
    lineWithClearEnd.addColour (0.999, accent.withAlpha ((juce::uint8) 0x3d));
    g.setGradientFill (lineWithClearEnd);
    g.fillRect (bottomLine);
}

void VelmoraSynthAudioProcessorEditor::drawSectionHeader (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                                                          const juce::String& code, juce::Colour accent) const
{
    // A 28-high row inset 18 and 14; its right 42 units hold the code and the rest holds the
    // title, each ending in an ellipsis if too long.
    auto row = area.reduced (18, 14).removeFromTop (28);
    const auto codeCell = row.removeFromRight (42);
    g.setColour (accent);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText (title, row, juce::Justification::centredLeft, true);
    g.setColour (Colour (0xf0b4bcba));
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.drawText (code, codeCell, juce::Justification::centredRight, true);
}
