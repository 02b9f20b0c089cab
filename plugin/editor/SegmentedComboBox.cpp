/*
 * Turns a click on a combo box drawn as segments into a direct choice of the segment under the
 * pointer. It asks the look and feel both whether segments are drawn at the current width and item
 * count, and which segment lies at a given x. In every other case the box keeps its usual list
 * behaviour.
 */
#include "SegmentedComboBox.h"

#include "HalcyraLookAndFeel.h"

bool SegmentedComboBox::showsSegments() const
{
    return HalcyraLookAndFeel::usesSegments (getWidth(), getNumItems());
}

bool SegmentedComboBox::pickSegmentAt (float x)
{
    const int index = HalcyraLookAndFeel::segmentAt (getWidth(), getNumItems(), x);
    // A negative index means x lies over no segment.
    if (index < 0)
        return false;
    if (index != getSelectedItemIndex())
        setSelectedItemIndex (index, juce::sendNotificationSync);
    return true;
}

void SegmentedComboBox::mouseDown (const juce::MouseEvent& e)
{
    // A right-click, or a box drawn as a plain menu, behaves as any combo box.
    if (! showsSegments() || e.mods.isPopupMenu() || ! isEnabled())
    {
        juce::ComboBox::mouseDown (e);
        return;
    }
    pickSegmentAt (e.getEventRelativeTo (this).position.x);
}

void SegmentedComboBox::mouseDrag (const juce::MouseEvent& e)
{
    if (! showsSegments() || e.mods.isPopupMenu())
        juce::ComboBox::mouseDrag (e);
}

void SegmentedComboBox::mouseUp (const juce::MouseEvent& e)
{
    if (! showsSegments() || e.mods.isPopupMenu())
        juce::ComboBox::mouseUp (e);
}
