// The window under the pointer and the keyboard: segments picked where they are drawn, arrows
// on the focused control.

#include "OffscreenWindow.h"
#include "WindowTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace testsupport;

namespace
{
// Adds to the window fixture one helper that reads what a control wrote into the processor's
// parameter state.
class EditorInput : public WindowTest
{
protected:
    // Returns the parameter's raw, denormalised value. The id must name an existing parameter,
    // because the returned pointer is dereferenced directly.
    float raw (const char* id) { return processor.getParameterState().getRawParameterValue (id)->load(); }
};
}

TEST_F (EditorInput, AClickPicksTheSegmentDrawnUnderThePointer)
{
    // Pairs each segmented box's component ID with the parameter it drives. The picked segment's
    // index must equal that parameter's rounded raw value.
    const std::pair<const char*, const char*> segmented[] = {
        { "combo:arpPattern", "arpPattern" }, { "combo:mirrorMode", "mirrorMode" }, { "combo:glideCurve", "glideCurve" },
        { "combo:oscAShape", "oscAShape" },   { "combo:oscBShape", "oscBShape" },   { "combo:subShape", "subShape" },
        { "combo:subOctave", "subOctave" },
    };
    for (const auto& [id, param] : segmented)
    {
        SCOPED_TRACE (id);
        auto& box = child<SegmentedComboBox> (id);
        ASSERT_TRUE (box.showsSegments());
        const int n = box.getNumItems();
        // The segments are taken to fill the box's width less 9 pixels, starting at x 5.5. For
        // example, a 145-pixel box with five items gives (145 − 9) / 5 = 27.2 pixels per segment.
        const float pitch = (float) (box.getWidth() - 9) / (float) n;
        // Picks from the last segment down. With pitch 27.2, i = 4 gives x = 5.5 + 4.9 × 27.2 =
        // 138.78, which is still inside that segment's end at 5.5 + 5 × 27.2 = 141.5.
        for (int i = n - 1; i >= 0; --i)
        {
            // Near the segment's right end, where a list would have put another item.
            const float x = 5.5f + ((float) i + 0.9f) * pitch;
            // pickSegmentAt reports whether x fell on a segment. The value check that follows
            // proves it chose segment i.
            ASSERT_TRUE (box.pickSegmentAt (x));
            EXPECT_EQ ((int) std::lround (raw (param)), i);

            // The lit segment is the one under the pointer: its gold outline crosses the top.
            const auto image = box.createComponentSnapshot (box.getLocalBounds());
            for (int k = 0; k < n; ++k)
            {
                const auto p = image.getPixelAt ((int) (5.5f + ((float) k + 0.5f) * pitch), 4);
                // Samples each segment's centre 4 pixels down. A red component more than 40 above
                // blue marks the gold outline, and only the picked segment may show it.
                EXPECT_EQ (p.getRed() > p.getBlue() + 40, k == i) << "segment " << k << " after picking " << i;
            }
        }
        // x 2 lies left of 5.5, where the first segment begins, so no pick is expected.
        EXPECT_FALSE (box.pickSegmentAt (2.0f));   // left of the first segment
    }

    // Drawn as a plain menu (five items in 126 pixels, thirteen items): the list opens instead.
    for (const char* id : { "combo:arpRate", "combo:mirrorAxis" })
    {
        auto& box = child<SegmentedComboBox> (id);
        EXPECT_FALSE (box.showsSegments()) << id;
        // A box that draws no segments refuses a pick even inside its bounds, so the click is left
        // to open the list.
        EXPECT_FALSE (box.pickSegmentAt (20.0f)) << id;
    }
}

TEST_F (EditorInput, ArrowsChangeTheFocusedControl)
{
    auto& pattern = child<juce::ComboBox> ("combo:arpPattern");
    setParam (processor, "arpPattern", 1.0f);
    // keyPressed returns true when the box consumed the key. The message loop then runs for 20 ms
    // before the value is read, so a change delivered through the loop has arrived.
    EXPECT_TRUE (pattern.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ ((int) std::lround (raw ("arpPattern")), 2);
    EXPECT_TRUE (pattern.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ ((int) std::lround (raw ("arpPattern")), 1);

    auto& width = child<juce::Slider> ("slider:Width");
    setParam (processor, "spread", 0.5f);
    EXPECT_TRUE (width.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    // Right raises spread by 0.01 from 0.5. The two down presses that follow bring 0.51 to 0.49,
    // so down steps as far as left does.
    EXPECT_NEAR (raw ("spread"), 0.51f, 0.001f);
    EXPECT_TRUE (width.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_TRUE (width.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_NEAR (raw ("spread"), 0.49f, 0.001f);

    auto& mono = child<juce::Button> ("Mono");
    const bool before = mono.getToggleState();
    EXPECT_TRUE (static_cast<juce::Component&> (mono).keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // Return must flip the toggle state once the message loop has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_NE (mono.getToggleState(), before);
}

TEST_F (EditorInput, TargetMenusGroupedBySectionInSubMenus)
{
    const auto& choices = VelmoraSynthAudioProcessor::getMotionTargetChoicesInternal();
    for (const char* id : { "routeTarget:0", "routeTarget:9", "lfoTarget:0", "lfoTarget:7" })
    {
        SCOPED_TRACE (id);
        auto& box = child<juce::ComboBox> (id);
        EXPECT_EQ (box.getNumItems(), (int) choices.size());

        int subMenus = 0, topItems = 0;
        std::set<int> ids;
        // Walks the root menu's top level only. Entries with itemID 0 are neither sub-menus nor
        // counted as items.
        for (juce::PopupMenu::MenuItemIterator top (*box.getRootMenu()); top.next();)
        {
            const auto& item = top.getItem();
            if (item.subMenu != nullptr)
            {
                ++subMenus;
                for (juce::PopupMenu::MenuItemIterator inner (*item.subMenu); inner.next();)
                {
                    const auto& entry = inner.getItem();
                    // A sub-menu entry's text is its section name, then " | ", then the rest. For
                    // example, an entry "Amp | Stereo Width" belongs in the "Amp" sub-menu.
                    EXPECT_TRUE (entry.text.startsWith (item.text + " | ")) << entry.text;
                    // insert().second is false for a repeated ID, so each ID may appear only once
                    // across all sub-menus and the top level.
                    EXPECT_TRUE (ids.insert (entry.itemID).second);
                    // Item IDs start at 100: itemID 100 shows choices[0]'s label, 101 shows
                    // choices[1]'s, and so on.
                    EXPECT_EQ (entry.text, choices[(size_t) (entry.itemID - 100)].label);
                }
            }
            else if (item.itemID != 0)
            {
                ++topItems;
                EXPECT_TRUE (ids.insert (item.itemID).second);
                EXPECT_FALSE (item.text.contains (" | ")) << item.text;
            }
        }
        // With no repeats allowed, as many distinct IDs as choices means every choice is
        // reachable.
        EXPECT_EQ (ids.size(), choices.size());
        EXPECT_EQ (topItems, 1);   // "None"
        EXPECT_GE (subMenus, 5);
    }
}

TEST (ComboFace, TextMarkAndChevronNeverTouch)
{
    for (auto [w, h] : { std::pair { 140, 20 }, { 131, 20 }, { 292, 28 }, { 212, 28 }, { 126, 30 }, { 200, 28 } })
    {
        SCOPED_TRACE (juce::String (w) + " x " + juce::String (h));
        const auto face = HalcyraLookAndFeel::comboFace (w, h);
        const auto text = face.text.toFloat();
        // Grows the mark by half a dot on each side in x. In y it grows by half a dot less half
        // the mark's height, so the area ends up exactly one dot high, centred on the mark.
        const auto dotArea = face.mark.expanded (face.dot * 0.5f, face.dot * 0.5f - face.mark.getHeight() * 0.5f);
        // The text must end more than 3 pixels before the chevron's left edge.
        EXPECT_LT (text.getRight() + 3.0f, face.chevron.getX());
        EXPECT_FALSE (dotArea.intersects (face.chevron));
        EXPECT_TRUE (juce::Rectangle<float> (0, 0, (float) w, (float) h).contains (dotArea));
        // In a low box the mark runs along the foot, below the letters.
        if (h < 26)
        {
            // For example, in a 20-pixel box the dot area must start at y 13 or lower.
            EXPECT_GE (dotArea.getY(), (float) h - 7.0f);
        }
    }

    // A long label painted in a 20-pixel target menu stops before the chevron.
    HalcyraLookAndFeel look;
    juce::ComboBox box;
    box.setLookAndFeel (&look);
    box.setBounds (0, 0, 140, 20);
    box.addItem ("Amp | Stereo Width", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    const auto image = box.createComponentSnapshot (box.getLocalBounds());
    const auto face = HalcyraLookAndFeel::comboFace (140, 20);
    // Scans rows 2 to 14 between the text's right edge and the chevron. Only dark pixels are
    // allowed, so the long label's glyphs stop at the text rectangle.
    for (int x = face.text.getRight() + 1; x < (int) face.chevron.getX() - 1; ++x)   // the chevron's round cap reaches 1 px left
        for (int y = 2; y < 15; ++y)
            EXPECT_LT (image.getPixelAt (x, y).getBrightness(), 0.5f) << x << ", " << y;
    box.setLookAndFeel (nullptr);
}

TEST_F (EditorInput, TabVisitsEveryControlPanelByPanel)
{
    // The panels in reading order: the preset bar, the upper row, the lower row.
    const juce::Rectangle<int> panels[] = {
        { 20, 146, 1520, 52 },  { 20, 210, 304, 300 },  { 336, 210, 238, 300 }, { 586, 210, 278, 300 }, { 876, 210, 664, 300 },
        { 20, 522, 286, 358 },  { 318, 522, 346, 358 }, { 676, 522, 286, 358 }, { 974, 522, 308, 358 }, { 1294, 522, 246, 358 },
    };
    // Maps a control to the panel holding its centre, or −1 if none does. A −1 always fails the
    // ordering check below, so every visited control must sit in a panel.
    auto panelOf = [&] (juce::Component* c) {
        const auto centre = editor->getLocalArea (c, c->getLocalBounds()).getCentre();
        for (int i = 0; i < (int) std::size (panels); ++i)
            if (panels[i].contains (centre))
                return i;
        return -1;
    };

    juce::KeyboardFocusTraverser traverser;
    std::vector<juce::Component*> visited;
    // Follows getNextComponent from the default component until it returns null. The 500 cap ends
    // the loop should the chain ever cycle.
    for (auto* c = traverser.getDefaultComponent (editor.get()); c != nullptr && visited.size() < 500; c = traverser.getNextComponent (c))
        visited.push_back (c);

    ASSERT_FALSE (visited.empty());
    EXPECT_EQ (visited.front()->getComponentID(), "combo:bank");
    EXPECT_EQ (visited.back()->getComponentID(), "slider:Sat");
    int panel = 0;
    for (auto* c : visited)
    {
        // panel holds the highest index seen so far, so panel indices may never drop. For example,
        // 0, 1, 1, 2 passes, while 0, 2, 1 fails at the 1.
        const int p = panelOf (c);
        EXPECT_GE (p, panel) << c->getComponentID() << " comes after a control of a later panel";
        panel = std::max (panel, p);
    }

    // Every slider, menu and button of the window is on the way, once.
    std::function<void (juce::Component&, int&)> countControls = [&] (juce::Component& parent, int& n) {
        for (auto* c : parent.getChildren())
        {
            if (! c->isVisible())
                continue;
            // A disabled button (DEL with no user preset chosen, CLR with no artwork) is passed over.
            if ((dynamic_cast<juce::Slider*> (c) != nullptr || dynamic_cast<juce::ComboBox*> (c) != nullptr || dynamic_cast<juce::Button*> (c) != nullptr
                 || dynamic_cast<juce::TextEditor*> (c) != nullptr)   // the preset search field
                && c->isEnabled())
            {
                // An enabled control counts once and is not descended into. Anything else,
                // including a disabled control, is searched for controls inside it.
                ++n;
                EXPECT_NE (std::find (visited.begin(), visited.end(), c), visited.end()) << c->getComponentID() << " is not on the way";
            }
            else
                countControls (*c, n);
        }
    };
    int controls = 0;
    countControls (*editor, controls);
    // Every counted control was found on the way. Matching both the list's length and its distinct
    // count means nothing else is visited and nothing twice.
    EXPECT_EQ ((int) visited.size(), controls);
    EXPECT_EQ ((int) std::set<juce::Component*> (visited.begin(), visited.end()).size(), controls);

    // Shift+Tab walks the same way back.
    std::vector<juce::Component*> back;
    // Steps backwards from the last control. The four-iterator std::equal also demands that both
    // walks have the same length.
    for (auto* c = visited.back(); c != nullptr && back.size() < 500; c = traverser.getPreviousComponent (c))
        back.push_back (c);
    EXPECT_TRUE (std::equal (back.begin(), back.end(), visited.rbegin(), visited.rend()));
}

TEST_F (EditorInput, TheFocusedControlIsRingedVisibly)
{
    auto& focus = editor->getKeyboardFocus();
    auto& ring = focus.getRing();
    EXPECT_FALSE (ring.isVisible());

    for (const char* id : { "slider:Gate", "combo:oscAShape", "Mono", "lfoRate:3", "routeTarget:7" })
    {
        SCOPED_TRACE (id);
        auto& control = child (id);
        // Tells the focus tracker directly that the control has focus. The ring must then appear,
        // enclose the control and be wider than it.
        focus.focusMovedTo (&control);
        ASSERT_TRUE (ring.isVisible());
        EXPECT_TRUE (ring.getBounds().contains (control.getBounds()));
        EXPECT_GT (ring.getWidth(), control.getWidth());

        // Drawn: the ring's light outline shows beside the control in the painted window.
        const auto image = editor->createComponentSnapshot (ring.getBounds());
        // Counts pixels in row 1 of the snapshot of the ring's area whose green exceeds 180. More
        // than half the ring's width lit shows the outline is actually painted.
        int lit = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            lit += image.getPixelAt (x, 1).getGreen() > 180 ? 1 : 0;
        EXPECT_GT (lit, ring.getWidth() / 2);
    }
    // A part inside a control (a combo box's label) rings the control.
    focus.focusMovedTo (child ("combo:preset").getChildComponent (0));
    EXPECT_TRUE (ring.getBounds().contains (child ("combo:preset").getBounds()));
    // Focusing the editor itself, rather than a control, hides the ring.
    focus.focusMovedTo (editor.get());
    EXPECT_FALSE (ring.isVisible());
}

TEST_F (EditorInput, ScreenReadersGetATitleAndAValueWithItsUnit)
{
    OffscreenWindow window (*editor);
    std::function<void (juce::Component&)> check = [&] (juce::Component& parent) {
        for (auto* c : parent.getChildren())
        {
            if (! c->isVisible())
                continue;
            const bool control = dynamic_cast<juce::Slider*> (c) != nullptr || dynamic_cast<juce::ComboBox*> (c) != nullptr
                              || dynamic_cast<juce::Button*> (c) != nullptr;
            // Searches non-controls recursively, so controls nested inside panels are checked. A
            // control's own children are not visited.
            if (! control)
            {
                check (*c);
                continue;
            }
            SCOPED_TRACE (c->getComponentID().toStdString());
            auto* handler = c->getAccessibilityHandler();
            ASSERT_NE (handler, nullptr);
            EXPECT_FALSE (handler->isIgnored());
            EXPECT_TRUE (handler->getTitle().trim().isNotEmpty());
            if (auto* s = dynamic_cast<juce::Slider*> (c))
            {
                ASSERT_NE (handler->getValueInterface(), nullptr);
                // The spoken value must equal the slider's own text for its current value, suffix
                // included.
                EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), s->getTextFromValue (s->getValue()));
            }
            if (auto* box = dynamic_cast<juce::ComboBox*> (c))
            {
                ASSERT_NE (handler->getValueInterface(), nullptr);
                EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), box->getText());
                // JUCE titles a combo box by its text; its name is in the description.
                EXPECT_TRUE (handler->getDescription().isNotEmpty());
            }
        }
    };
    check (*editor);

    // Values are read out with their units.
    setParam (processor, "attack", 7.32f);
    // Attack and cutoff are set so their whole spoken values can be compared. The other entries
    // check only the unit at the end.
    setParam (processor, "cutoff", 1000.0f);
    const std::pair<const char*, const char*> spoken[] = {
        { "slider:Attack", "7.32 s" }, { "slider:Cutoff", "1000.00 Hz" }, { "slider:Width", " %" }, { "lfoRate:0", " Hz" },
        { "lfoDepth:2", " %" }, { "routeDepth:0", " %" }, { "slider:Glide", " ms" }, { "slider:Master", " dB" },
    };
    for (const auto& [id, text] : spoken)
        EXPECT_TRUE (child (id).getAccessibilityHandler()->getValueInterface()->getCurrentValueAsString().endsWith (text)) << id;
    // The descriptions and titles are compared whole, as exact strings.
    EXPECT_EQ (child ("combo:arpPattern").getAccessibilityHandler()->getDescription(), "Arp Pattern");
    EXPECT_EQ (child ("routeTarget:2").getAccessibilityHandler()->getDescription(), "Route Target L Pinch");
    EXPECT_EQ (child ("Arp On").getAccessibilityHandler()->getTitle(), "Arpeggiator");
    EXPECT_EQ (child ("slider:M Depth").getAccessibilityHandler()->getTitle(), "M Depth");

    // The value readouts and badges repeat what the controls say: screen readers skip them.
    EXPECT_EQ (child ("value:Attack").getAccessibilityHandler(), nullptr);
    EXPECT_EQ (child ("valueBadge:Master").getAccessibilityHandler(), nullptr);
}
