// halcyra-contact-sheet: every control kind of the editor in its states, and the motion display
// at rest and in motion, drawn into one PNG to look at:
//     build/tools/halcyra-contact-sheet build/contact-sheet.png

#include "plugin/editor/HalcyraLookAndFeel.h"
#include "plugin/editor/MotionDisplay.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <iostream>

namespace
{
using juce::Colour;

// Carries the target graphics and look-and-feel while y marks the top of the current row, moved
// down by heading and by main between rows.
struct Sheet
{
    juce::Graphics& g;
    HalcyraLookAndFeel& lnf;
    int y = 20;

    void caption (const juce::String& text, int x, int atY)
    {
        g.setColour (Colour (0xc28f9594));
        g.setFont (juce::Font (11.0f));
        // Captions are clipped to 240 by 14 px, so longer labels are cut short.
        g.drawText (text, x, atY, 240, 14, juce::Justification::centredLeft);
    }

    void heading (const juce::String& text)
    {
        g.setColour (Colour (0xffd9ebe6));
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.drawText (text, 20, y, 600, 18, juce::Justification::centredLeft);
        // Cells of the row start 24 px below the heading's top.
        y += 24;
    }

    /** Draws `draw` into a cell of the given size at x, with a caption under it. */
    void cell (int x, int w, int h, const juce::String& label, const std::function<void (juce::Graphics&)>& draw)
    {
        {
            // The saved state restores clip and origin after each cell; shifting the origin lets
            // every draw function paint as if its cell began at 0, 0, and the clip keeps it inside
            // the cell.
            juce::Graphics::ScopedSaveState save (g);
            g.reduceClipRegion (x, y, w, h);
            g.setOrigin (x, y);
            draw (g);
        }
        // Drawn after the saved state is restored, so the caption sits 2 px below the cell,
        // outside its clip.
        caption (label, x, y + h + 2);
    }

    void component (int x, juce::Component& c, const juce::String& label)
    {
        // The cell takes its size from the component's bounds, and the look-and-feel is attached
        // only while painting.
        c.setLookAndFeel (&lnf);
        cell (x, c.getWidth(), c.getHeight(), label, [&c] (juce::Graphics& cg) { c.paintEntireComponent (cg, false); });
        c.setLookAndFeel (nullptr);
    }
};
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: halcyra-contact-sheet OUT.png\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    HalcyraLookAndFeel lnf;

    juce::Image image (juce::Image::ARGB, 1420, 900, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (Colour (0xff010102), 0, 0, Colour (0xff090b0c), 1420, 900, false));
    g.fillAll();
    Sheet sheet { g, lnf };

    sheet.heading ("Buttons: plain, hovered, pressed, on");
    {
        // One button serves every state: only the toggle state is set on it, while hover and press
        // are passed straight to the look-and-feel draw calls, so no mouse is involved.
        juce::TextButton button ("SAVE");
        button.setBounds (0, 0, 90, 30);
        button.setColour (juce::TextButton::textColourOffId, Colour (0xfff5f7f6));
        button.setColour (juce::TextButton::textColourOnId, Colour (0xfffbfcfc));
        const struct { bool hover, down, on; const char* name; } states[] = {
            { false, false, false, "plain" }, { true, false, false, "hovered" }, { true, true, false, "pressed" }, { false, false, true, "on" } };
        int x = 20;
        for (const auto& s : states)
        {
            button.setToggleState (s.on, juce::dontSendNotification);
            sheet.cell (x, 90, 30, s.name, [&] (juce::Graphics& cg) {
                lnf.drawButtonBackground (cg, button, {}, s.hover, s.down);
                lnf.drawButtonText (cg, button, s.hover, s.down);
            });
            x += 130;
        }
    }
    // 56 more pixels cover the 30 px cell, its caption and a gap before the next heading.
    sheet.y += 56;

    sheet.heading ("Toggles: off, off hovered, on, on hovered");
    {
        juce::ToggleButton toggle ("Mono Legato");
        toggle.setBounds (0, 0, 150, 30);
        int x = 20;
        for (const auto& [on, hover] : { std::pair<bool, bool> { false, false }, { false, true }, { true, false }, { true, true } })
        {
            toggle.setToggleState (on, juce::dontSendNotification);
            sheet.cell (x, 150, 30, on ? (hover ? "on, hovered" : "on") : (hover ? "off, hovered" : "off"),
                        [&, hover = hover] (juce::Graphics& cg) { lnf.drawToggleButton (cg, toggle, hover, false); });
            x += 180;
        }
    }
    sheet.y += 56;

    sheet.heading ("Menus: segments (pattern, mirror mode), arp rate in 126 px, a long list");
    {
        juce::ComboBox pattern, mode, rate, targets, empty;
        pattern.addItemList ({ "Up", "Down", "Up/Down", "Random", "Chord" }, 1);
        // Item ids start at 1 but the selection is by zero-based index, so index 2 is "Up/Down".
        pattern.setSelectedItemIndex (2, juce::dontSendNotification);
        pattern.setBounds (0, 0, 180, 30);
        mode.addItemList ({ "Power 5th", "Root Mirror", "Axis Mirror", "Oct Flip" }, 1);
        mode.setSelectedItemIndex (0, juce::dontSendNotification);
        mode.setBounds (0, 0, 180, 30);
        rate.addItemList ({ "1/8", "1/8T", "1/16", "1/16T", "1/32" }, 1);
        rate.setSelectedItemIndex (2, juce::dontSendNotification);
        rate.setBounds (0, 0, 126, 30);
        for (int i = 1; i <= 13; ++i)
            targets.addItem (i == 1 ? juce::String ("Played Root") : juce::String ("Pitch class ") + juce::String (i - 1), i);
        // Index 12 is the last of 13 items, "Pitch class 12"; the second list gets the same 13
        // items but no selection.
        targets.setSelectedItemIndex (12, juce::dontSendNotification);
        targets.setBounds (0, 0, 200, 30);
        for (int i = 1; i <= 13; ++i)
            empty.addItem ("Item " + juce::String (i), i);
        empty.setBounds (0, 0, 200, 30);
        sheet.component (20, pattern, "pattern, Up/Down");
        sheet.component (230, mode, "mirror mode, Power 5th");
        sheet.component (440, rate, "arp rate, 1/16");
        sheet.component (600, targets, "13 items, the last");
        sheet.component (830, empty, "13 items, none");
    }
    sheet.y += 56;

    sheet.heading ("Bars: minimum, half, maximum; badge always, badge only on hover (none here)");
    {
        int x = 20;
        for (double v : { 0.0, 0.5, 1.0 })
            for (bool badge : { true, false })
            {
                juce::Slider bar (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
                bar.setRange (0.0, 100.0, 1.0);
                bar.setTextValueSuffix (" %");
                bar.setValue (100.0 * v, juce::dontSendNotification);
                bar.setBounds (0, 0, 200, 44);
                if (badge)
                    bar.getProperties().set (HalcyraLookAndFeel::alwaysShowValueProperty, true);
                // juce::String (v, 1) gives "0.0", "0.5" and "1.0"; the six bars sit 225 px apart.
                sheet.component (x, bar, juce::String (v, 1) + (badge ? ", badge" : ""));
                x += 225;
            }
    }
    sheet.y += 70;

    sheet.heading ("Knobs: minimum, half, maximum, with and without the badge");
    {
        int x = 20;
        for (double v : { 0.0, 0.5, 1.0 })
            for (bool badge : { true, false })
            {
                juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
                knob.setRange (20.0, 20000.0, 1.0);
                knob.setTextValueSuffix (" Hz");
                // Maps 0, 0.5 and 1 to 20, 10010 and 20000 Hz.
                knob.setValue (20.0 + v * 19980.0, juce::dontSendNotification);
                knob.setBounds (0, 0, 112, 112);
                if (badge)
                    knob.getProperties().set (HalcyraLookAndFeel::alwaysShowValueProperty, true);
                sheet.component (x, knob, juce::String (v, 1) + (badge ? ", badge" : ""));
                x += 140;
            }
    }
    sheet.y += 138;

    sheet.heading ("Motion display (632 x 92): at rest, and both hands moving with gates on");
    {
        velmora::MotionState moving;
        moving.left = { 0.2f, 0.9f, 0.6f, 0.75f, true };
        moving.right = { 0.85f, 0.3f, 0.1f, 0.4f, true };
        // The empty brace list paints a default-constructed motion state.
        sheet.cell (20, 632, 92, "at rest", [] (juce::Graphics& cg) { MotionDisplay::paintMotion (cg, 632, 92, {}); });
        sheet.cell (680, 632, 92, "moving", [&] (juce::Graphics& cg) { MotionDisplay::paintMotion (cg, 632, 92, moving); });
    }

    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // FileOutputStream appends to an existing file, so the old sheet is deleted first.
    out.deleteFile();
    juce::FileOutputStream stream (out);
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
    {
        std::cerr << "halcyra-contact-sheet: cannot write " << out.getFullPathName() << "\n";
        return 1;
    }
    std::cout << "wrote " << out.getFullPathName() << "\n";
    return 0;
}
