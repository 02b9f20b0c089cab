#include "MotionDisplay.h"

#include "ScannerPath.h"
#include "plugin/PluginProcessor.h"

namespace
{
using juce::Colour;

void drawHand (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& label,
               const velmora::HandMotion& hand, Colour c, float minRowHeight)
{
    g.setColour (c);
    g.setFont (juce::Font (10.5f, juce::Font::bold));
    g.drawText (label, r.removeFromTop (12.0f).toNearestInt(), juce::Justification::centredLeft, true);

    const float rowHeight = juce::jmax ((r.getHeight() - 4.0f) / 5.0f, minRowHeight);
    const float longest = juce::jmax (r.getWidth() - 30.0f, 20.0f);

    const struct { const char* name; float value; Colour colour; } rows[] = {
        { "X", hand.palmX, c },
        { "Lift", hand.lift, Colour (0xffd6cb82) },
        { "Pinch", hand.pinch, Colour (0xff9fb8ff) },
        { "Open", hand.open, Colour (0xfffbfcfc).interpolatedWith (Colour (0xffd9ebe6), 0.45f) },
        { "Gate", hand.gate ? 1.0f : 0.0f, c.brighter (0.2f) },
    };

    g.setFont (juce::Font (9.0f, juce::Font::plain));
    for (const auto& row : rows)
    {
        // A row too low for its track (the Pinch row of the editor's 92-pixel display gets 2)
        // draws nothing: its 9-pixel label would spill over the rows around it.
        auto cell = r.removeFromTop (rowHeight);
        if (cell.getHeight() >= 4.0f)
        {
            g.setColour (Colour (0xd6f5f7f6));
            g.drawText (row.name, cell.removeFromLeft (30.0f).toNearestInt(), juce::Justification::centredLeft, true);

            const auto track = cell.reduced (0.0f, 2.0f);
            g.setColour (Colour (0x33243235));
            g.fillRoundedRectangle (track, 4.0f);

            const float length = juce::jlimit (0.0f, 1.0f, row.value) * longest;
            if (length > 0.0f)
            {
                g.setColour (row.colour.withAlpha ((juce::uint8) 0xf0));
                g.fillRoundedRectangle (track.withWidth (length), 4.0f);
            }
        }
        r.removeFromTop (1.0f);
    }
}
}

MotionDisplay::MotionDisplay (VelmoraSynthAudioProcessor& p) : processor (p)
{
    startTimer (33);
}

MotionDisplay::~MotionDisplay()
{
    stopTimer();
}

void MotionDisplay::timerCallback()
{
    repaint();
}

void MotionDisplay::paint (juce::Graphics& g)
{
    paintMotion (g, getWidth(), getHeight(), processor.getDisplayMotion());   // each field read once
}

void MotionDisplay::paintMotion (juce::Graphics& g, int width, int height, const velmora::MotionState& motion)
{
    const float W = (float) width, H = (float) height;

    auto b = juce::Rectangle<float> (4.0f, 4.0f, W - 8.0f, H - 8.0f);
    const auto outline = makeScannerPath (b, 10.0f);
    g.setGradientFill (juce::ColourGradient (Colour (0xd6090d0f), 4.0f, 4.0f, Colour (0xdd10181b), W - 4.0f, H - 4.0f, false));
    g.fillPath (outline);
    g.setColour (Colour (0x12f1f4f2));
    g.strokePath (outline, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setColour (Colour (0x66d9ebe6));
    drawCornerBrackets (g, { 12.0f, 12.0f, W - 24.0f, H - 24.0f }, 11.0f, 1.0f);

    g.setColour (Colour (0xffd9ebe6));
    g.setFont (juce::Font (11.5f, juce::Font::bold));
    // Clear of the cut corner and its bracket.
    g.drawText ("NODE // LIVE", b.removeFromTop (18.0f).withTrimmedLeft (titleIndent).toNearestInt(), juce::Justification::centredLeft, true);

    // Each hand needs its 12-pixel label and five rows of 9. A display too low for that (the
    // window's own is 92 pixels) drops the legend, which only repeats the row labels, and gives
    // the rows what there is, so that pinch, openness and gate stay in view.
    constexpr float labelHeight = 12.0f, rowsNeeded = 5.0f * 9.0f + 4.0f;
    auto content = b.reduced (10.0f, 8.0f);
    const bool compact = content.getHeight() - 14.0f - 2.0f - labelHeight < rowsNeeded;
    juce::Rectangle<float> legend;
    if (compact)
        content = b.reduced (10.0f, 4.0f);
    else
        legend = content.removeFromBottom (14.0f);

    auto left = content.removeFromLeft ((content.getWidth() - 8.0f) / 2.0f);
    content.removeFromLeft (8.0f);
    auto right = content;

    const float minRowHeight = compact ? 4.0f : 9.0f;
    drawHand (g, left.reduced (1.0f), "LEFT", motion.left, Colour (0xffd9ebe6), minRowHeight);
    drawHand (g, right.reduced (1.0f), "RIGHT", motion.right, Colour (0xfffbfcfc), minRowHeight);

    if (! legend.isEmpty())
    {
        g.setColour (Colour (0xd68f9594));
        g.setFont (juce::Font (9.0f, juce::Font::plain));
        g.drawFittedText ("L/R: X  LIFT  PINCH  OPEN  GATE  |  CC VECTORS: WRIST + INDEX XY",
                          legend.reduced (2.0f, 0.0f).toNearestInt(), juce::Justification::centredLeft, 1);
    }
}
