// The values the window shows and takes: each with its unit, over the caption while a bar is
// pointed at or focused, at all times under the knobs and in the LFO rows, and typed after a
// double-click.

#include "WindowTest.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
class EditorValues : public WindowTest
{
protected:
    juce::Slider& slider (const juce::String& id) { return dynamic_cast<juce::Slider&> (child (id)); }
};
}

TEST_F (EditorValues, EveryValueCarriesItsUnit)
{
    struct Case { const char* slider; const char* param; float value; const char* text; };
    const Case table[] = {
        { "slider:Attack", "attack", 7.32f, "7.32 s" },        { "slider:Release", "release", 12.5f, "12.50 s" },
        { "slider:Cutoff", "cutoff", 1000.0f, "1000.00 Hz" },  { "slider:Master", "masterVolume", -5.0f, "-5.00 dB" },
        { "slider:Width", "spread", 0.68f, "68 %" },            { "slider:Air", "noiseMix", 0.12f, "12 %" },
        { "slider:Unison", "unisonVoices", 3.0f, "3 voices" },  { "slider:Oct", "arpOctaves", 2.0f, "2 oct" },
        { "slider:Glide", "glideTimeMs", 90.0f, "90.00 ms" },   { "slider:Key Trk", "filterKeytrack", 0.28f, "0.28 x" },
        { "lfoDepth:0", "lfo1Depth", 0.4f, "40 %" },            { "lfoRate:0", "lfo1Rate", 0.25f, "0.250 Hz" },
    };
    for (const auto& c : table)
    {
        SCOPED_TRACE (c.slider);
        setParam (processor, c.param, c.value);
        auto& s = slider (c.slider);
        EXPECT_EQ (s.getTextFromValue (s.getValue()), c.text);
        // What is shown reads back as the same value.
        EXPECT_NEAR (s.getValueFromText (c.text), s.getValue(), 0.006 * (s.getMaximum() - s.getMinimum()));
    }

    // Knobs and LFO bars show theirs at all times.
    setParam (processor, "attack", 7.32f);
    EXPECT_EQ (dynamic_cast<juce::Label&> (child ("value:Attack")).getText(), "7.32 s");
    EXPECT_EQ (dynamic_cast<juce::Label&> (child ("lfoDepthValue:0")).getText(), "Depth 40 %");
    EXPECT_EQ (dynamic_cast<juce::Label&> (child ("lfoRateValue:0")).getText(), "Rate 0.250 Hz");
}

TEST_F (EditorValues, BadgeOverTheCaptionWhilePointedAtOrFocused)
{
    auto& values = editor->getSliderValues();
    auto& badge = values.getFloatingBadge();
    EXPECT_FALSE (badge.isVisible());

    for (const char* name : { "Gate", "M Depth", "Detune", "Core", "Reso", "Human" })
    {
        SCOPED_TRACE (name);
        auto& s = slider (juce::String ("slider:") + name);
        auto& caption = child (juce::String ("caption:") + name);
        values.pointerOver (&s);
        ASSERT_TRUE (badge.isVisible());
        EXPECT_EQ (badge.getBounds().getCentre().y, caption.getBounds().getCentre().y);
        EXPECT_FALSE (badge.getBounds().intersects (s.getBounds())) << "the badge covers its own bar";
        EXPECT_FALSE (badge.getParentComponent() == nullptr);
    }
    values.pointerOver (nullptr);
    EXPECT_FALSE (badge.isVisible());

    // The keyboard focus shows it too; the sliders that always show their value do not need it.
    values.focusMovedTo (&slider ("slider:Swing"));
    EXPECT_TRUE (badge.isVisible());
    values.focusMovedTo (&slider ("slider:Master"));
    EXPECT_FALSE (badge.isVisible());
    for (const char* name : { "Master", "Tune", "A Ref", "Cutoff" })
    {
        SCOPED_TRACE (name);
        auto& fixed = child (juce::String ("valueBadge:") + name);
        EXPECT_TRUE (fixed.isVisible());
        EXPECT_EQ (fixed.getY(), child (juce::String ("caption:") + name).getY());
        EXPECT_FALSE (fixed.getBounds().intersects (slider (juce::String ("slider:") + name).getBounds()));
    }
}

TEST_F (EditorValues, BarsHaveRoomForTheirWholeThumb)
{
    // The look draws a thumb ring 24 pixels across on the bar's middle line.
    int bars = 0;
    for (auto* c : editor->getDesign().getChildren())
        if (auto* s = dynamic_cast<juce::Slider*> (c); s != nullptr && s->getSliderStyle() == juce::Slider::LinearHorizontal
                                                       && (bool) s->getProperties()[HalcyraLookAndFeel::valueShownOutsideProperty])
        {
            ++bars;
            EXPECT_GE (s->getHeight(), 26) << s->getComponentID();
        }
    EXPECT_EQ (bars, 37 + 16);   // the bars of the panels and the preset bar, and the LFO rows' rates and depths
}

TEST_F (EditorValues, DoubleClickTypesAValue)
{
    auto& values = editor->getSliderValues();
    auto& attack = slider ("slider:Attack");

    struct Typed { const char* text; bool keep; float expected; };
    const Typed cases[] = {
        { "2.5", true, 2.5f }, { "3.25 s", true, 3.25f }, { "7s", true, 7.0f },
        { "6", false, 7.0f },          // Escape
        { "fast", true, 7.0f },        // no number: nothing changes
        { "99", true, 8.0f },          // beyond the range: its end
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        values.beginTyping (attack);
        auto* entry = values.getEntry();
        ASSERT_NE (entry, nullptr);
        EXPECT_EQ (entry->getParentComponent(), &editor->getDesign());
        EXPECT_TRUE (entry->getText().endsWith (" s"));
        entry->setText (c.text, false);
        if (c.keep)
            entry->onReturnKey();
        else
            entry->onEscapeKey();
        EXPECT_EQ (values.getEntry(), nullptr);
        EXPECT_NEAR (processor.getParameterState().getRawParameterValue ("attack")->load(), c.expected, 0.001f);
    }

    // A percentage typed into a bar.
    values.beginTyping (slider ("slider:Width"));
    values.getEntry()->setText ("25 %", false);
    values.getEntry()->onReturnKey();
    EXPECT_NEAR (processor.getParameterState().getRawParameterValue ("spread")->load(), 0.25f, 0.001f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    // A field left open when the window closes sets nothing.
    values.beginTyping (slider ("slider:Width"));
    values.getEntry()->setText ("90", false);
    editor.reset();
    EXPECT_NEAR (processor.getParameterState().getRawParameterValue ("spread")->load(), 0.25f, 0.001f);
}
