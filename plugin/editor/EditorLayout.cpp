// Where every control of the window sits: the window is cut strip by strip into the header,
// the preset bar and nine panels, and each panel is cut into its rows and grids.

#include "plugin/PluginEditor.h"

namespace
{
using Rect = juce::Rectangle<int>;

/** A grid of caption-over-bar cells: `columns` columns `pitchX` apart from x, rows `pitchY`
    apart from y; each cell is `cellWidth` wide, its caption `captionHeight` high (from
    `captionOffset` below the row top) over a bar `barHeight` high. */
struct BarGrid
{
    int x, y, pitchX, pitchY, cellWidth, captionOffset, captionHeight, barHeight, columns;

    Rect caption (int index) const
    {
        return { x + (index % columns) * pitchX, y + (index / columns) * pitchY + captionOffset, cellWidth, captionHeight };
    }
    Rect bar (int index) const { return caption (index).translated (0, captionHeight).withHeight (barHeight); }
};
}

void VelmoraSynthAudioProcessorEditor::layoutDesign()
{
    backgroundCache = {};

    auto place = [this] (SliderId id, Rect caption, Rect bar) {
        sliders[(size_t) id].caption.setBounds (caption);
        sliders[(size_t) id].slider.setBounds (bar);
    };
    auto placeReadout = [this] (SliderId id, Rect bounds) {
        if (auto* c = design.findChildWithID (juce::String ("value:") + sliders[(size_t) id].caption.getText()))
            c->setBounds (bounds);
    };
    auto placeGrid = [&place] (const BarGrid& grid, std::initializer_list<SliderId> cells) {
        int index = 0;
        for (auto id : cells)
        {
            place (id, grid.caption (index), grid.bar (index));
            ++index;
        }
    };

    // The window's areas.
    auto area = design.getLocalBounds().reduced (20);
    headerArea = area.removeFromTop (118);
    headerInnerArea = headerArea.reduced (18);
    area.removeFromTop (8);
    presetBarArea = area.removeFromTop (52);
    area.removeFromTop (12);
    auto upper = area.removeFromTop (300);
    area.removeFromTop (12);
    auto lower = area;

    ampArea = upper.removeFromLeft (304);
    upper.removeFromLeft (12);
    envArea = upper.removeFromLeft (238);
    upper.removeFromLeft (12);
    arpArea = upper.removeFromLeft (278);
    upper.removeFromLeft (12);
    nodeArea = upper;

    toneArea = lower.removeFromLeft (286);
    lower.removeFromLeft (12);
    oscArea = lower.removeFromLeft (346);
    lower.removeFromLeft (12);
    filterArea = lower.removeFromLeft (286);
    lower.removeFromLeft (12);
    matrixArea = lower.removeFromLeft (308);
    lower.removeFromLeft (12);
    fxArea = lower;

    // Preset bar.
    {
        auto row = presetBarArea.reduced (16, 12);
        bankLabel.setBounds (row.removeFromLeft (42));
        bankMenu.setBounds (row.removeFromLeft (220).reduced (4, 0));
        row.removeFromLeft (6);
        previousButton.setBounds (row.removeFromLeft (30).reduced (2, 0));
        presetMenu.setBounds (row.removeFromLeft (300).reduced (4, 0));
        nextButton.setBounds (row.removeFromLeft (30).reduced (2, 0));
        row.removeFromLeft (8);
        saveButton.setBounds (row.removeFromLeft (82).reduced (3, 0));
        deleteButton.setBounds (row.removeFromLeft (86).reduced (3, 0));
        row.removeFromLeft (8);
        artButton.setBounds (row.removeFromLeft (96).reduced (3, 0));
        clearArtButton.setBounds (row.removeFromLeft (96).reduced (3, 0));

        // The humanizer has no cell in the ARP / MIRROR grid; the free end of this bar holds it,
        // its caption at its left as the bank's is.
        row.removeFromLeft (24);
        sliders[human].caption.setJustificationType (juce::Justification::centredLeft);
        const auto humanCaption = row.removeFromLeft (52);
        place (human, humanCaption, row.removeFromLeft (220));

        // The bar's last 188 pixels: the preset search, undo and redo, the MIDI page and the
        // window's menu.
        row.removeFromLeft (4);
        presetBrowser.getSearchField().setBounds (row.removeFromLeft (72).reduced (0, 1));
        // The browser's list opens under the bar's right end, over the panels, while in use.
        presetBrowser.setBounds (presetBarArea.getRight() - 480, presetBarArea.getBottom() - 4, 480, 420);
        row.removeFromLeft (4);
        undoButton.setBounds (row.removeFromLeft (24));
        redoButton.setBounds (row.removeFromLeft (24));
        row.removeFromLeft (4);
        midiButton.setBounds (row.removeFromLeft (32));
        menuButton.setBounds (row.removeFromLeft (24));
    }

    // AMP: the mono switch and glide curve, then a two-column grid of bars.
    {
        auto inner = ampArea.reduced (16);
        inner.removeFromTop (54);
        auto row = inner.removeFromTop (34);
        monoToggle.setBounds (row.removeFromLeft (88));
        row.removeFromLeft (8);
        curveLabel.setBounds (row.removeFromLeft (44));
        curveMenu.setBounds (row.removeFromLeft (138).reduced (2, 0));

        // Rows without gaps: each bar needs the whole height of its thumb (values show over
        // the captions, not over the bars).
        const int pitchX = (ampArea.getWidth() - 28) / 2;
        placeGrid ({ ampArea.getX() + 20, row.getBottom() + 8, pitchX, 42, pitchX - 12, 0, 16, 26, 2 },
                   { master, tune, aRef, width, glide, unison, detune, vintage });
    }

    // ENV: two knobs as wide as the panel allows, each with its value below it.
    {
        auto inner = envArea.reduced (16);
        inner.removeFromTop (54);
        const int cellWidth = inner.getWidth() / 2;
        const int captionY = inner.getY() + 2, knobY = captionY + 18;
        int x = inner.getX();
        for (auto id : { attack, release })
        {
            place (id, { x, captionY, cellWidth, 18 }, { x, knobY, cellWidth, 124 });
            placeReadout (id, { x, knobY + 126, cellWidth, 16 });
            x += cellWidth;
        }
    }

    // ARP / MIRROR: four rows of switches and menus, then a grid of six bars.
    {
        auto inner = arpArea.reduced (16);
        inner.removeFromTop (54);

        auto row = inner.removeFromTop (30);
        arpToggle.setBounds (row.removeFromLeft (74));
        row.removeFromLeft (8);
        rateLabel.setBounds (row.removeFromLeft (34).reduced (0, 2));
        row.removeFromLeft (2);
        rateMenu.setBounds (row.removeFromLeft (126));
        inner.removeFromTop (5);

        row = inner.removeFromTop (28);
        patternLabel.setBounds (row.removeFromLeft (58).reduced (0, 2));
        row.removeFromLeft (2);
        patternMenu.setBounds (row.removeFromLeft (184));
        inner.removeFromTop (4);

        row = inner.removeFromTop (30);
        mirrorToggle.setBounds (row.removeFromLeft (74));
        row.removeFromLeft (8);
        modeLabel.setBounds (row.removeFromLeft (42).reduced (0, 2));
        row.removeFromLeft (2);
        modeMenu.setBounds (row.removeFromLeft (118));
        inner.removeFromTop (4);

        row = inner.removeFromTop (28);
        axisLabel.setBounds (row.removeFromLeft (42).reduced (0, 2));
        row.removeFromLeft (2);
        axisMenu.setBounds (row.removeFromLeft (200));
        inner.removeFromTop (6);

        // The arpeggiator's bars over the mirror's, three to a row, so each bar gets the whole
        // height of its thumb.
        const int pitchX = inner.getWidth() / 3;
        const int pitchY = juce::jmax (39, inner.getHeight() / 2);
        placeGrid ({ inner.getX() + 3, inner.getY(), pitchX, pitchY, pitchX - 6, 0, 13, pitchY - 13, 3 },
                   { oct, gate, swing, mDepth, range, mDelay });
    }

    // NODE: the motion display over two columns of route rows (left hand, right hand).
    {
        auto inner = nodeArea.reduced (16);
        inner.removeFromTop (54);
        motionDisplay.setBounds (inner.removeFromTop (92));
        inner.removeFromTop (8);
        const int columnWidth = (inner.getWidth() - 10) / 2;
        for (int i = 0; i < (int) routeLabels.size(); ++i)
        {
            const int column = i / 5, line = i % 5;
            Rect row (inner.getX() + column * (columnWidth + 10), inner.getY() + line * 23, columnWidth, 20);
            routeLabels[(size_t) i].setBounds (row.removeFromLeft (74));
            routeTargets[(size_t) i].setBounds (row.removeFromLeft (144).reduced (2, 0));
            row.removeFromLeft (4);
            routeDepths[(size_t) i].setBounds (row.reduced (0, 1));
        }
    }

    // TONE and FILTER: two-column grids of bars.
    {
        const int pitchX = (toneArea.getWidth() - 28) / 2, pitchY = (toneArea.getHeight() - 80) / 3;
        placeGrid ({ toneArea.getX() + 20, toneArea.getY() + 72, pitchX, pitchY, pitchX - 12, 0, 18, pitchY - 12 - 18, 2 },
                   { bloom, shimmer, motion, drift, air, character });
    }
    {
        const int pitchX = (filterArea.getWidth() - 28) / 2, pitchY = (filterArea.getHeight() - 80) / 4;
        placeGrid ({ filterArea.getX() + 20, filterArea.getY() + 72, pitchX, pitchY, pitchX - 12, 0, 18, pitchY - 12 - 18, 2 },
                   { cutoff, reso, morph, drive, envAmt, velEnv, keyTrk });
    }

    // OSC: three shape rows, the sub octave and sync, then a three-column grid of levels.
    {
        auto inner = oscArea.reduced (14);
        inner.removeFromTop (52);
        const std::pair<juce::Label*, juce::ComboBox*> shapes[] = { { &oscALabel, &oscAMenu }, { &oscBLabel, &oscBMenu }, { &subLabel, &subMenu } };
        for (const auto& [label, menu] : shapes)
        {
            auto row = inner.removeFromTop (28);
            label->setBounds (row.removeFromLeft (52).reduced (0, 3));
            menu->setBounds (row.reduced (2, 1));
            inner.removeFromTop (5);
        }
        inner.removeFromTop (3);   // 8 between the shape rows and the sub octave
        auto row = inner.removeFromTop (36);
        subOctLabel.setBounds (row.removeFromLeft (58));
        subOctMenu.setBounds (row.removeFromLeft (112).reduced (2, 2));
        row.removeFromLeft (10);
        syncToggle.setBounds (row.removeFromLeft (104));

        // The levels start below the sub octave row (not over it) and fill the panel's foot.
        const int pitchX = inner.getWidth() / 3;
        placeGrid ({ inner.getX() + 6, row.getBottom() + 2, pitchX, 44, pitchX - 12, 0, 16, 26, 3 },
                   { core, oscA, oscB, sub, fat, fmAmt, fmRatio, ring, pwm });
    }

    // MATRIX: eight LFO cells in two columns: caption, target menu, then rate and depth.
    {
        auto inner = matrixArea.reduced (16);
        inner.removeFromTop (54);
        const int cellWidth = (inner.getWidth() - 10) / 2;
        for (int j = 0; j < (int) lfoLabels.size(); ++j)
        {
            const int x = inner.getX() + (j / 4) * (cellWidth + 10), y = inner.getY() - 4 + (j % 4) * 68;
            lfoLabels[(size_t) j].setBounds (x, y, cellWidth, 12);
            lfoTargets[(size_t) j].setBounds (x + 1, y + 12, cellWidth - 2, 20);
            // Rate and depth side by side, each named with its value over it: stacked, the
            // depth bar would get the cell's last 2 pixels and could not be seen or used.
            const int half = (cellWidth - 3) / 2;
            if (auto* c = design.findChildWithID ("lfoRateValue:" + juce::String (j)))
                c->setBounds (x, y + 32, half, 10);
            if (auto* c = design.findChildWithID ("lfoDepthValue:" + juce::String (j)))
                c->setBounds (x + cellWidth - half, y + 32, half, 10);
            lfoRates[(size_t) j].setBounds (x, y + 42, half, 26);
            lfoDepths[(size_t) j].setBounds (x + cellWidth - half, y + 42, half, 26);
        }
    }

    // LITE FX: three large knobs in two rows (wow and flutter over saturation), each with
    // its value below it; three in a row were a third of the panel's width each.
    {
        auto inner = fxArea.reduced (16);
        const int cellWidth = inner.getWidth() / 2, top = fxArea.getY() + 72;
        const std::tuple<SliderId, int, int> cells[] = {
            { wow, inner.getX(), top }, { flutter, inner.getX() + cellWidth, top },
            { sat, inner.getCentreX() - cellWidth / 2, top + 132 },
        };
        for (const auto& [id, x, y] : cells)
        {
            place (id, { x, y, cellWidth, 16 }, { x, y + 16, cellWidth, 98 });
            placeReadout (id, { x, y + 114, cellWidth, 14 });
        }
    }

    placeMidiOverlays();
    sliderValues.layOut();
}
