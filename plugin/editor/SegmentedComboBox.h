#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A combo box that, when the look draws its items as a row of segments, picks the segment
    under the pointer on a click instead of opening the list (the arrow keys step through the
    items as in any combo box). Drawn as a plain menu, it opens its list as usual. */
class SegmentedComboBox : public juce::ComboBox
{
public:
    using juce::ComboBox::ComboBox;

    /** True when the look draws this box as segments at its present size. */
    bool showsSegments() const;

    /** Selects the segment under x (pixels from the box's left edge); false when the box shows
        no segments or x is over none of them. */
    bool pickSegmentAt (float x);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
};
