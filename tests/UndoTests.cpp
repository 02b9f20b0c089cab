// Undo and redo of what the user does in the window: a drag is one step, menus, buttons,
// preset loads and the artwork are steps; host automation and the store's SAVE are not; the
// history lives with the processor, past a closed window.

#include "WindowTest.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
class Undo : public WindowTest
{
protected:
    void SetUp() override
    {
        resetToDefaults (processor);
        open();
    }

    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

    /** As the mouse does it: pressed on the control, the control acts, released. */
    void click (juce::Component& c, const std::function<void()>& act)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &c, &c, now, {}, now, 1, false);
        auto& recorder = editor->getUndoRecorder();
        recorder.mouseDown (e);
        act();
        recorder.mouseUp (e);
        settle();
    }

    /** A drag of a slider from its value through several to `to`, as JUCE reports one. */
    static void drag (juce::Slider& s, double to)
    {
        const juce::Slider::ScopedDragNotification gesture (s);
        for (int k = 1; k <= 4; ++k)
            s.setValue (s.getValue() + (to - s.getValue()) * k / 4.0, juce::sendNotificationSync);
    }

    float value (const char* id) { return processor.getParameterState().getRawParameterValue (id)->load(); }
    bool press (int key, juce::ModifierKeys mods) { return editor->getUndoRecorder().keyPressed (juce::KeyPress (key, mods, 0), editor.get()); }
};
}

TEST (SoundHistory, StepsAreBoundedKeptOnlyWhenTheSoundChangedAndRedoEndsWithANewStep)
{
    juce::ValueTree sound ("S");
    velmora::SoundHistory history ([&] { return sound.createCopy(); }, [&] (const juce::ValueTree& t) { sound = t.createCopy(); });

    history.perform ([] {});
    EXPECT_FALSE (history.canUndo());

    for (int k = 1; k <= 130; ++k)
        history.perform ([&] { sound.setProperty ("v", k, nullptr); });
    EXPECT_EQ (history.size(), velmora::SoundHistory::maxSteps);
    while (history.undo()) {}
    EXPECT_EQ ((int) sound["v"], 30);   // the oldest steps went first

    ASSERT_TRUE (history.redo());
    EXPECT_EQ ((int) sound["v"], 31);
    history.perform ([&] { sound.setProperty ("v", -1, nullptr); });
    EXPECT_FALSE (history.canRedo());
    ASSERT_TRUE (history.undo());
    EXPECT_EQ ((int) sound["v"], 31);
}

TEST_F (Undo, AWholeDragIsOneStepAndHostAutomationIsNone)
{
    auto& cutoff = child<juce::Slider> ("slider:Cutoff");
    const float before = value ("cutoff");
    drag (cutoff, 3000.0);
    EXPECT_NEAR (value ("cutoff"), 3000.0f, 1.0f);
    EXPECT_EQ (processor.getSoundHistory().size(), 1u);

    // The host moves parameters: no step, and the buttons show what can be undone.
    setParam (processor, "resonance", 0.7f);
    setParam (processor, "cutoff", 5000.0f);
    EXPECT_EQ (processor.getSoundHistory().size(), 1u);
    EXPECT_TRUE (child<juce::Button> ("Undo").isEnabled());
    EXPECT_FALSE (child<juce::Button> ("Redo").isEnabled());

    EXPECT_TRUE (press ('z', juce::ModifierKeys::commandModifier));
    EXPECT_NEAR (value ("cutoff"), before, 0.5f);
    EXPECT_NEAR (cutoff.getValue(), before, 0.5);   // the control follows
    EXPECT_TRUE (press ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_NEAR (value ("cutoff"), 3000.0f, 1.0f);
    EXPECT_TRUE (press ('z', juce::ModifierKeys::commandModifier));
    EXPECT_TRUE (press ('y', juce::ModifierKeys::commandModifier));
    EXPECT_NEAR (value ("cutoff"), 3000.0f, 1.0f);
    EXPECT_FALSE (press ('y', juce::ModifierKeys()));
}

TEST_F (Undo, MenusRoutesPresetLoadsAndArtworkAreStepsSaveIsNot)
{
    // A route's target and a shape menu, chosen as the mouse does.
    auto& route = child<juce::ComboBox> ("routeTarget:3");
    const auto routeBefore = processor.getMotionRouteTarget (3);
    click (route, [&] { route.setSelectedItemIndex (7, juce::sendNotificationSync); });
    ASSERT_NE (processor.getMotionRouteTarget (3), routeBefore);
    auto& shape = child<juce::ComboBox> ("combo:oscAShape");
    click (shape, [&] { shape.setSelectedItemIndex (4, juce::sendNotificationSync); });
    EXPECT_EQ ((int) value ("oscAShape"), 4);

    // A preset load from the "<" ">" buttons, and CLR.
    const int program = processor.getCurrentProgram();
    click (child<juce::Button> (">"), [&] { child<juce::Button> (">").triggerClick(); settle(); });
    ASSERT_NE (processor.getCurrentProgram(), program);
    processor.setCustomArtworkPath ("/no/such/art.png");
    open();   // a window shows the path it opens with
    click (child<juce::Button> ("Clear Art"), [&] { child<juce::Button> ("Clear Art").triggerClick(); settle(); });
    EXPECT_TRUE (processor.getParameterState().state["customArtworkPath"].toString().isEmpty());

    // SAVE changes the store, not the sound: no step, and undo never removes the saved preset.
    const auto steps = processor.getSoundHistory().size();
    child<juce::Button> ("Store").triggerClick();
    settle();
    EXPECT_EQ (processor.getSoundHistory().size(), steps);
    ASSERT_EQ (processor.getUserPresets().size(), 1u);

    editor->undo();   // CLR
    EXPECT_EQ (processor.getParameterState().state["customArtworkPath"].toString(), "/no/such/art.png");
    editor->undo();   // the load
    EXPECT_EQ (processor.getCurrentProgram(), program);
    EXPECT_EQ (processor.getSelectedUserPresetIndex(), -1);
    EXPECT_EQ (child<juce::ComboBox> ("combo:preset").getSelectedId(), 1000 + program);
    editor->undo();
    EXPECT_NE ((int) value ("oscAShape"), 4);
    editor->undo();
    EXPECT_EQ (processor.getMotionRouteTarget (3), routeBefore);
    EXPECT_EQ (processor.getUserPresets().size(), 1u);
    EXPECT_FALSE (processor.getSoundHistory().canUndo());
}

TEST_F (Undo, TheHistoryOutlivesTheWindowAndEndsWithTheHostsState)
{
    drag (child<juce::Slider> ("slider:Reso"), 0.9);
    editor.reset();
    open();
    EXPECT_TRUE (child<juce::Button> ("Undo").isEnabled());
    editor->undo();
    EXPECT_LT (value ("resonance"), 0.85f);

    editor->redo();
    const auto state = stateOf (processor);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FALSE (processor.getSoundHistory().canUndo());
    EXPECT_FALSE (child<juce::Button> ("Undo").isEnabled());
}
