/*
 * Paints the editor's buttons, pill toggles, combo boxes and horizontal and rotary sliders by
 * overriding LookAndFeel_V4 drawing calls with gradients, rounded rectangles, ellipses and paths.
 * A few static helpers hold geometry that both painting and hit-testing rely on: segmentPitch,
 * usesSegments and segmentAt use the same numbers drawComboBox lays its segments out with, so a
 * click x maps back to the segment drawn there, and comboFace places a plain combo's text, mark
 * and chevron. Each slider takes an accent colour from barAccent or knobAccent by its proportion
 * and hands it to drawValueBadge, which reads the slider's properties to decide whether to draw a
 * badge through badgeWidth and drawBadge. positionComboBoxText hides the box's own label because
 * drawComboBox draws the text itself.
 */
#include "HalcyraLookAndFeel.h"

namespace
{
using juce::Colour;

// JUCE 7 spelling of a default-typeface font at a height.
juce::Font boldFont (float height)  { return juce::Font (height, juce::Font::bold); }
juce::Font plainFont (float height) { return juce::Font (height, juce::Font::plain); }

// Segments of a combo box: the first starts 5.5 pixels in, each a pitch wide.
constexpr float segmentStart = 5.5f;
// The 9 pixels taken off are the 5.5 before the first segment plus 3.5 after the last, and the
// rest is split evenly: width 120 with 3 items gives 111 / 3 = 37. Its callers reach it only after
// usesSegments has required at least 2 items, so n is never zero here.
float segmentPitch (int width, int n) { return (float) juce::jmax (width - 9, 0) / (float) n; }

// Returns the square bounding a circle of this diameter centred on (cx, cy), the form fillEllipse
// and drawEllipse take.
juce::Rectangle<float> circle (float cx, float cy, float diameter)
{
    return { cx - diameter * 0.5f, cy - diameter * 0.5f, diameter, diameter };
}

// Both points share r's x, so the gradient runs straight down from r's top edge to its bottom;
// false makes it linear rather than radial.
juce::ColourGradient vertical (Colour top, Colour bottom, juce::Rectangle<float> r)
{
    return juce::ColourGradient (top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false);
}

/** The floating value over a slider: only while the mouse is over it, it is dragged or focused,
    or always when the slider carries the always-show property; never when the window shows the
    value outside the slider. */
void drawValueBadge (juce::Graphics& g, juce::Slider& slider, juce::Rectangle<float> area, Colour accent)
{
    // The outside property is checked first, so it overrides the always-show property when both
    // are set.
    if ((bool) slider.getProperties().getWithDefault (HalcyraLookAndFeel::valueShownOutsideProperty, false))
        return;
    const bool always = (bool) slider.getProperties().getWithDefault (HalcyraLookAndFeel::alwaysShowValueProperty, false);
    // Passing true to hasKeyboardFocus also counts focus held by one of the slider's children.
    if (! (always || slider.isMouseOverOrDragging() || slider.hasKeyboardFocus (true)))
        return;

    const auto text = slider.getTextFromValue (slider.getValue());
    const float w = HalcyraLookAndFeel::badgeWidth (text);
    // The badge is centred on the area and 18 pixels tall; its left edge is clamped at 0, so a
    // 46-wide badge over a centre at x 20 would start at -3 and is moved to 0.
    HalcyraLookAndFeel::drawBadge (g, text, { juce::jmax (0.0f, area.getCentreX() - w * 0.5f), area.getY(), w, 18.0f }, accent);
}

void strokeRounded (juce::Graphics& g, const juce::Path& p, float thickness)
{
    g.strokePath (p, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
}

//==============================================================================
HalcyraLookAndFeel::HalcyraLookAndFeel()
{
    // Popup menus drawn through this look and feel take these colours; every other colour ID keeps
    // the LookAndFeel_V4 value.
    setColour (juce::PopupMenu::backgroundColourId, Colour (0xf40a0d10));
    setColour (juce::PopupMenu::textColourId, Colour (0xfff5f7f6));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Colour (0xff20363a));
    setColour (juce::PopupMenu::highlightedTextColourId, Colour (0xfffbfcfc));
}

HalcyraLookAndFeel::~HalcyraLookAndFeel() = default;

float HalcyraLookAndFeel::badgeWidth (const juce::String& text)
{
    // Text width in the 11-point bold badge font plus 16 of padding, held to 46 … 92: a 20-pixel
    // text gives 46, a 90-pixel text gives 92.
    return juce::jlimit (46.0f, 92.0f, boldFont (11.0f).getStringWidthFloat (text) + 16.0f);
}

void HalcyraLookAndFeel::drawBadge (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> badge, juce::Colour accent)
{
    const float h = badge.getHeight();
    g.setColour (Colour (0x6b000000));
    // The shadow is the same rounded shape moved 2 pixels down and painted first, so the body
    // covers all of it except a strip along the bottom.
    g.fillRoundedRectangle (badge.translated (0.0f, 2.0f), 5.0f);
    g.setGradientFill (juce::ColourGradient (Colour (0xee0a1012), 0.0f, badge.getY(), Colour (0xee1b2629), 0.0f, badge.getY() + h, false));
    g.fillRoundedRectangle (badge, 5.0f);
    g.setColour (accent.withAlpha ((juce::uint8) 0x9e));
    g.drawRoundedRectangle (badge, 5.0f, 1.0f);

    g.setColour (Colour (0xfff5f7f6));
    // The font is 11 high unless the badge is shorter than 14, when it shrinks to 3 less than the
    // height; the usual 18-high badge gets 11.
    g.setFont (boldFont (juce::jmin (11.0f, h - 3.0f)));
    // The text keeps 5 pixels clear on each side, with the width held at 0 or more, and is fitted
    // onto one line.
    g.drawFittedText (text, juce::roundToInt (badge.getX()) + 5, juce::roundToInt (badge.getY()),
                      juce::jmax (0, juce::roundToInt (badge.getWidth()) - 10), juce::roundToInt (h), juce::Justification::centred, 1);
}

juce::Colour HalcyraLookAndFeel::barAccent (float q)
{
    // Two straight blends meeting at the middle colour: q 0.25 lies halfway between the first and
    // middle colours, q 0.75 halfway between the middle and last.
    return q < 0.5f ? Colour (0xff8df9ed).interpolatedWith (Colour (0xffd6cb82), 2.0f * q)
                    : Colour (0xffd6cb82).interpolatedWith (Colour (0xfffff7d7), 2.0f * q - 1.0f);
}

juce::Colour HalcyraLookAndFeel::knobAccent (float q)
{
    // Same two-half scheme as barAccent, ending at different colours on either side of the shared
    // middle one.
    return q < 0.5f ? Colour (0xffbdf8ef).interpolatedWith (Colour (0xffd6cb82), 2.0f * q)
                    : Colour (0xffd6cb82).interpolatedWith (Colour (0xfffffbdb), 2.0f * q - 1.0f);
}

HalcyraLookAndFeel::ComboFace HalcyraLookAndFeel::comboFace (int width, int height)
{
    ComboFace face;
    // A 12 by 7 box whose left edge is 21 pixels in from the right, centred vertically.
    face.chevron = { (float) width - 21.0f, (float) height / 2.0f - 3.5f, 12.0f, 7.0f };
    if (height < 26)
    {
        // Too low for a mark under the text: a thin one along the foot, clear of the chevron.
        face.text = { 8, 0, juce::jmax (0, width - 36), juce::jmax (0, height - 5) };
        // The mark starts at 10.5 and runs width - 42, so it ends at width - 31.5, ahead of the
        // chevron box that starts at width - 21.
        face.mark = { 10.5f, (float) height - 4.75f, (float) juce::jmax (width - 42, 0), 1.5f };
        face.dot = 3.0f;
    }
    else
    {
        face.text = { 8, 1, juce::jmax (0, width - 36), juce::jmax (0, height - 5) };
        // Here height is at least 26, so height - 13 is at least 13 and bh comes out 3; the mark's
        // top is then height - 9.5, e.g. 20.5 for a 30-high box.
        const float bh = juce::jmin ((float) juce::jmax (height - 13, 0), 3.0f);
        face.mark = { 10.5f, (float) juce::jmax (height - 13, 0) + 6.5f - bh, (float) juce::jmax (width - 21, 0), bh };
        face.dot = 4.0f;
    }
    return face;
}

bool HalcyraLookAndFeel::usesSegments (int width, int n)
{
    // Segments need 2 to 6 items and at least 29 pixels of the full width per item: width 120
    // takes 4 items (30 each) but not 5 (24 each).
    return n >= 2 && n <= 6 && (float) width / (float) n >= 29.0f;
}

int HalcyraLookAndFeel::segmentAt (int width, int n, float x)
{
    if (! usesSegments (width, n))
        return -1;
    // This inverts drawComboBox's segment start, segmentStart + i * pitch: width 120 with 3 items
    // has pitch 37, so x 50 gives 44.5 / 37 = 1.2, segment 1. An x left of 5.5 goes negative and
    // gives -1, and the 2-pixel gap after a cell still counts as that cell.
    const float index = (x - segmentStart) / segmentPitch (width, n);
    return index >= 0.0f && index < (float) n ? (int) index : -1;
}

juce::String HalcyraLookAndFeel::segmentText (const juce::String& itemText)
{
    // Names are matched against the whole trimmed text ignoring case, and the first match wins;
    // two different names both shorten to the same text.
    static const std::pair<const char*, const char*> shortForms[] = {
        { "Triangle", "Tri" }, { "Square", "Sqr" }, { "Pulse", "Pul" }, { "Noise", "Nse" },
        { "Linear", "Lin" }, { "Exponential", "Exp" }, { "S-Curve", "S" }, { "Up/Down", "U/D" },
        { "Random", "Rnd" }, { "Chord", "Chd" }, { "Power 5th", "P5" }, { "Root Mirror", "Root" },
        { "Axis Mirror", "Axis" }, { "Oct Flip", "Oct" }, { "Played Root", "Root" },
    };
    const auto text = itemText.trim();
    for (const auto& [name, shown] : shortForms)
        if (text.equalsIgnoreCase (name))
            return shown;
    // Text not in the table is kept when under six characters, else cut to its first five:
    // "Sawtooth" shows as "Sawto".
    return text.length() < 6 ? text : text.substring (0, 5);
}

//==============================================================================
void HalcyraLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool highlighted, bool down)
{
    // Inset by half a pixel so the 1-pixel outline stroked on this rectangle stays inside the
    // button's bounds.
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) button.getWidth() - 1.0f, (float) button.getHeight() - 1.0f);
    // A button held down is drawn the same as one toggled on.
    const bool on = button.getToggleState() || down;

    g.setGradientFill (juce::ColourGradient (Colour (on ? 0xff26353a : 0xff101417), 0.0f, 0.5f,
                                             Colour (on ? 0xff101f24 : 0xff050607), 0.0f, (float) button.getHeight() - 0.5f, false));
    g.fillRoundedRectangle (r, 7.0f);

    g.setColour (Colour (highlighted ? 0xffbdf8ef : 0xfff1f4f2).withAlpha ((juce::uint8) (on ? 0xc7 : 0x6b)));
    g.drawRoundedRectangle (r, 7.0f, on ? 1.5f : 1.0f);

    // The inner ring appears on hover or when on, more opaque when on.
    if (highlighted || on)
    {
        g.setColour (Colour (on ? 0x2e7ff8ef : 0x1a7ff8ef));
        g.drawRoundedRectangle (r.reduced (2.0f), 5.0f, 1.0f);
    }
}

void HalcyraLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The colour comes from the button's own on or off text colour, chosen by its toggle state.
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    // The symbol buttons (undo, redo, the menu) draw their one glyph larger.
    g.setFont (boldFont ((bool) button.getProperties()[symbolButtonProperty] ? 18.0f : 12.0f));
    // Buttons narrower than 44 keep only 2 pixels each side: a 30-wide button gets a 26-wide text
    // area.
    const int margin = button.getWidth() < 44 ? 2 : 8;   // the small buttons need their whole width
    g.drawFittedText (button.getButtonText(), margin, 0, button.getWidth() - 2 * margin, button.getHeight(), juce::Justification::centred, 1);
}

void HalcyraLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    auto b = button.getLocalBounds().toFloat().reduced (1.0f);
    // The first 34 pixels of the bounds hold the switch; removeFromLeft leaves the rest of b for
    // the label.
    const auto pill = b.removeFromLeft (34.0f);
    const auto track = pill.reduced (1.0f, 6.0f);
    const bool on = button.getToggleState();

    g.setGradientFill (vertical (Colour (on ? 0xff24464a : 0xff050607), Colour (on ? 0xff071014 : 0xff121719), track));
    g.fillRoundedRectangle (track, 8.0f);
    g.setColour (Colour ((highlighted || down) ? 0xffbdf8ef : 0xfff1f4f2).withAlpha ((juce::uint8) (on ? 0xb8 : 0x42)));
    g.drawRoundedRectangle (track, 8.0f, 1.0f);

    // The knob sits 8 pixels in from the track's right end when on and from its left end when off.
    const float kx = on ? track.getRight() - 8.0f : track.getX() + 8.0f, ky = track.getCentreY();
    g.setColour (Colour (on ? 0xb2d6cb82 : 0xb230383b));
    // A 19-pixel halo is painted first, then the 13-pixel knob and its dark outline on top.
    g.fillEllipse (circle (kx, ky, 19.0f));
    g.setColour (Colour (on ? 0xfff8fff8 : 0xff87918e));
    g.fillEllipse (circle (kx, ky, 13.0f));
    g.setColour (Colour (0x9e000000));
    g.drawEllipse (circle (kx, ky, 13.0f), 1.0f);

    g.setColour (Colour (on ? 0xfaf5f7f6 : 0xd6f5f7f6));
    g.setFont (boldFont (11.5f));
    g.drawFittedText (button.getButtonText(), b.reduced (4.0f, 0.0f).toNearestInt(), juce::Justification::centredLeft, 1);
}

void HalcyraLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                       int, int, int, int, juce::ComboBox& box)
{
    // Same half-pixel inset as the buttons, so the 1-pixel outline lands inside the box.
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);
    g.setGradientFill (juce::ColourGradient (Colour (0xd8040708), 0.0f, 0.0f,
                                             Colour (isButtonDown ? 0xff1d3034 : 0xd9101719), 0.0f, (float) height, false));
    g.fillRoundedRectangle (r, 8.0f);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId).withAlpha ((juce::uint8) (isButtonDown ? 0xcc : 0x7a)));
    g.drawRoundedRectangle (r, 8.0f, 1.0f);
    g.setColour (Colour (0x14bdf8ef));
    g.drawRoundedRectangle (r.reduced (2.0f), 6.0f, 1.0f);

    const int n = box.getNumItems();
    // getSelectedItemIndex returns -1 with nothing selected: no segment is then lit, and the bar
    // below puts its dot at the start.
    const int s = box.getSelectedItemIndex();

    if (usesSegments (width, n))
    {
        // Short lists: every choice visible as a segment, the selected one lit.
        const float p = segmentPitch (width, n);
        // Each cell is 2 pixels narrower than the pitch, leaving a gap between cells, and spans
        // the height less 9 from y 4.5.
        const float cw = juce::jmax (p - 2.0f, 0.0f), ch = (float) juce::jmax (height - 9, 0);
        g.setFont (boldFont (10.2f));
        for (int i = 0; i < n; ++i)
        {
            const float xi = segmentStart + (float) i * p;
            if (i == s)
            {
                const juce::Rectangle<float> cell (xi, 4.5f, cw, ch);
                g.setGradientFill (vertical (Colour (0xff20353a), Colour (0xff071012), cell));
                g.fillRoundedRectangle (cell, 5.0f);
                g.setColour (Colour (0xdbd6cb82));
                g.drawRoundedRectangle (cell, 5.0f, 1.0f);
                g.setColour (Colour (0xf5fbfcfc));
            }
            else
            {
                // Unselected segments after the first get a thin divider at their left edge, only
                // when cells are tall enough for one of height ch - 6 starting at 7.5.
                if (i > 0 && ch > 6.0f)
                {
                    g.setColour (Colour (0x1ff1f4f2));
                    g.fillRect (juce::Rectangle<float> ((float) juce::roundToInt (xi), 7.5f, 1.0f, ch - 6.0f));
                }
                g.setColour (Colour (0xc28f9594));
            }
            // The text colour was set by whichever branch ran above; the text keeps 2 pixels clear
            // on each side of the cell.
            g.drawFittedText (segmentText (box.getItemText (i)), juce::roundToInt (xi) + 2, 4,
                              juce::jmax (0, juce::roundToInt (cw) - 4), juce::roundToInt (ch), juce::Justification::centred, 1);
        }
        return;
    }

    // Longer lists: the current text, a position bar with a dot, and a chevron.
    const auto face = comboFace (width, height);
    // m is the number of positions on the bar, capped at 8 and at least 2, so m - 1 below is never
    // zero: 0 or 1 items give 2, 20 items give 8.
    int m = juce::jmin (n, 8);
    if (m < 3)
        m = 2;
    const auto bar = face.mark;
    g.setColour (Colour (0xb2253236));
    g.fillRoundedRectangle (bar, 2.0f);

    // Indices past the last position land on the bar's right end, and -1 lands on its left.
    const int k = juce::jlimit (0, m - 1, s);
    g.setColour (Colour (0xe6d6cb82));
    // The dot's x is the bar's left plus its width times k / (m - 1): a 100-wide bar with m 5 and
    // k 2 puts it 50 in.
    g.fillEllipse (circle (bar.getX() + bar.getWidth() * (float) k / (float) (m - 1), bar.getCentreY(), face.dot));

    g.setColour (Colour (0xf0f5f7f6));
    g.setFont (boldFont (12.0f));
    // The text may be squeezed to 85% width on its one line before it is cut short.
    g.drawFittedText (box.getText(), face.text, juce::Justification::centredLeft, 1, 0.85f);

    // a is 3 pixels left of the chevron box, so the path runs from the box's left edge to its
    // right edge, 12 wide, with the point 6 pixels below the ends.
    const float a = face.chevron.getX() - 3.0f, mid = face.chevron.getCentreY();
    juce::Path chevron;
    chevron.startNewSubPath (a + 3.0f, mid - 2.5f);
    chevron.lineTo (a + 9.0f, mid + 3.5f);
    chevron.lineTo (a + 15.0f, mid - 2.5f);
    g.setColour (Colour (0xffc7fff7));
    strokeRounded (g, chevron, 1.8f);
}

void HalcyraLookAndFeel::positionComboBoxText (juce::ComboBox&, juce::Label& label)
{
    // drawComboBox draws the text itself; the box's own label stays out of sight.
    label.setBounds (0, 0, 0, 0);
    // A 1-high font and transparent colour keep the label unseen on top of its zero size.
    label.setFont (plainFont (1.0f));
    label.setColour (juce::Label::textColourId, juce::Colours::transparentBlack);
    label.setJustificationType (juce::Justification::centredLeft);
}

void HalcyraLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float, float, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Only horizontal bars are drawn here; every other style goes to LookAndFeel_V4, with 0 passed
    // for the min and max positions.
    if (style != juce::Slider::LinearHorizontal)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, 0.0f, 0.0f, style, slider);
        return;
    }

    const juce::Rectangle<float> a ((float) x + 2.0f, (float) y + 4.0f, (float) juce::jmax (width - 4, 0), (float) juce::jmax (height - 8, 0));
    // Below the middle, to leave room for the badge above, unless the value is shown elsewhere.
    const bool badgeOutside = (bool) slider.getProperties().getWithDefault (valueShownOutsideProperty, false);
    // l is the track's vertical centre: 4 below the middle of a, or the middle itself when the
    // value badge is shown outside.
    const float l = a.getCentreY() + (badgeOutside ? 0.0f : 4.0f);
    const float t = juce::jlimit (a.getX(), a.getRight(), sliderPos);
    // q is the thumb's proportion along a, whose width is width - 4: x 0, width 104 and sliderPos
    // 52 give t 52 and q 0.5; widths of 4 or less give 0.
    const float q = width > 4 ? (t - a.getX()) / (float) (width - 4) : 0.0f;
    const auto accent = barAccent (q);

    g.setColour (Colour (0x6b000000));
    // The shadow is 22 high against the track's 18, both from l - 9, so it shows 4 pixels below
    // the track.
    g.fillRoundedRectangle (a.getX(), l - 9.0f, a.getWidth(), 22.0f, 9.0f);
    const juce::Rectangle<float> track (a.getX(), l - 9.0f, a.getWidth(), 18.0f);
    g.setColour (Colour (0xff0c1214));
    g.fillRoundedRectangle (track, 8.0f);
    g.setColour (Colour (0xff28363a));
    g.drawRoundedRectangle (track, 8.0f, 1.0f);

    // The fill is drawn only once the thumb is past the start, 12 high and centred on l, blending
    // from the first bar colour at the start to the accent at the thumb.
    if (t > a.getX())
    {
        g.setGradientFill (juce::ColourGradient (Colour (0xff8df9ed), a.getX(), 0.0f, accent, t, 0.0f, false));
        g.fillRoundedRectangle (a.getX(), l - 6.0f, t - a.getX(), 12.0f, 6.0f);
    }

    g.setColour (accent.withAlpha ((juce::uint8) 0x47));
    // Thumb layers from the back: a 32-pixel accent halo, the 20-pixel thumb and its dark edge,
    // then a 24-pixel accent ring.
    g.fillEllipse (circle (t, l, 32.0f));
    g.setColour (Colour (0xfff7fffb));
    g.fillEllipse (circle (t, l, 20.0f));
    g.setColour (Colour (0xb2081010));
    g.drawEllipse (circle (t, l, 20.0f), 1.0f);
    g.setColour (accent.withAlpha ((juce::uint8) 0xd1));
    g.drawEllipse (circle (t, l, 24.0f), 1.0f);

    // The badge area starts 2 below the slider's top, so the badge sits above a track that was
    // pushed 4 below the middle.
    drawValueBadge (g, slider, { (float) x + 2.0f, (float) y + 2.0f, a.getWidth(), a.getHeight() }, accent);
}

void HalcyraLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float startAngle, float endAngle, juce::Slider& slider)
{
    // The knob diameter is the smaller side less 12, never below 0.
    const float D = (float) juce::jmax (0, juce::jmin (width - 12, height - 12));
    const float R = D * 0.5f;
    const auto centre = juce::Rectangle<float> ((float) x + 6.0f, (float) y + 6.0f, (float) width - 12.0f, (float) height - 12.0f).getCentre();
    const float cx = centre.x, cy = centre.y;
    const auto B = circle (cx, cy, D - 2.0f);
    // angle moves linearly from startAngle to endAngle as sliderPos goes from 0 to 1.
    const float angle = startAngle + sliderPos * (endAngle - startAngle);
    const auto accent = knobAccent (sliderPos);
    // Angles are measured clockwise from straight up: theta 0 gives the point directly above the
    // centre at this radius.
    auto at = [cx, cy] (float radius, float theta) { return juce::Point<float> (cx + radius * std::sin (theta), cy - radius * std::cos (theta)); };

    g.setColour (Colour (0x80000000));
    g.fillEllipse (B.translated (0.0f, 4.0f));

    // A radial gradient (true) centred on the knob's top point that fades over twice the radius,
    // painted in a circle 16 wider than the knob.
    g.setGradientFill (juce::ColourGradient (Colour (0x4011d7d5), cx, cy - R, Colour (0x00202024), cx, cy - R + 2.0f * R, true));
    g.fillEllipse (circle (cx, cy, D + 16.0f));

    // The body shades diagonally from top-left to bottom-right, with two extra stops at 0.46 and
    // 0.7.
    juce::ColourGradient body (Colour (0xff222b30), cx - R, cy - R, Colour (0xff040607), cx + R, cy + R, false);
    body.addColour (0.46, Colour (0xff10171a));
    body.addColour (0.7, Colour (0xff050708));
    g.setGradientFill (body);
    g.fillEllipse (B);

    g.setColour (Colour (0x1ff6fff9));
    g.drawEllipse (circle (cx, cy, D + 5.0f), 1.0f);
    g.setColour (Colour (0x147cfff0));
    g.drawEllipse (circle (cx, cy, (D - 2.0f) - 0.32f * R), 1.0f);

    // Eleven ticks spread evenly from start to end angle; i of 0, 5 and 10, the two ends and the
    // middle, are the major ones.
    for (int i = 0; i <= 10; ++i)
    {
        const float theta = startAngle + (float) i * (endAngle - startAngle) / 10.0f;
        const bool major = i % 5 == 0;
        g.setColour (Colour (major ? 0x70d6cb82 : 0x38bdf8ef));
        g.drawLine ({ at (0.84f * R, theta), at (0.94f * R, theta) }, major ? 1.2f : 0.8f);
    }

    juce::Path trackArc;
    // The track covers the full range at 0.76 of the radius, and the value arc traces the same
    // circle from the start only up to the current angle.
    trackArc.addCentredArc (cx, cy, 0.76f * R, 0.76f * R, 0.0f, startAngle, endAngle, true);
    g.setColour (Colour (0xff151c20));
    strokeRounded (g, trackArc, 3.4f);

    juce::Path valueArc;
    valueArc.addCentredArc (cx, cy, 0.76f * R, 0.76f * R, 0.0f, startAngle, angle, true);
    g.setGradientFill (juce::ColourGradient (Colour (0xf5bdf8ef), B.getX(), B.getBottom(),
                                             accent.withAlpha ((juce::uint8) 0xfa), B.getRight(), B.getY(), false));
    strokeRounded (g, valueArc, 4.2f);
    g.setColour (accent.withAlpha ((juce::uint8) 0x40));
    // A wider, faint stroke painted over the value arc to make it glow.
    strokeRounded (g, valueArc, 8.0f);

    juce::Path pointer;
    // The pointer is built pointing straight up, spanning 0.74R to 0.40R from the centre, then
    // rotated by angle and moved to the centre.
    pointer.addRoundedRectangle (-1.4f, -0.74f * R, 2.8f, 0.34f * R, 1.4f);
    g.setColour (Colour (0xfffbfcfc));
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (cx, cy));

    // The dot sits at the pointer's outer tip, on the same radius.
    const auto dot = at (0.74f * R, angle);
    g.setColour (accent.withAlpha ((juce::uint8) 0x47));
    g.fillEllipse (circle (dot.x, dot.y, 0.34f * R));
    g.setColour (Colour (0xfff7fffb));
    g.fillEllipse (circle (dot.x, dot.y, 0.2f * R));
    g.setColour (accent.withAlpha ((juce::uint8) 0xf5));
    g.drawEllipse (circle (dot.x, dot.y, 0.2f * R), 1.0f);

    g.setColour (Colour (0xffd6cb82).interpolatedWith (accent, 0.55f).withAlpha ((juce::uint8) 0xf0));
    // The centre cap blends 55% of the way from the middle knob colour toward the current accent.
    g.fillEllipse (circle (cx, cy, 0.14f * R));

    g.setColour (Colour (0xb8f7fffb));
    g.drawEllipse (B, 1.1f);
    g.setColour (Colour (0x6b000000));
    g.drawEllipse (B.reduced (2.0f), 1.0f);

    // Unlike the bar, the knob passes its whole bounds, so the badge's top lines up with the
    // slider's top.
    drawValueBadge (g, slider, { (float) x, (float) y, (float) width, (float) height }, accent);
}
