#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** How the editor's controls are drawn: dark, softly lit bars and knobs whose colour warms from
    mint to sand to pale gold as the value rises, pill toggles, dark gradient buttons, combo boxes
    that show short lists as a row of segments, and a value badge over sliders. The editor owns
    one and installs it as its own look and feel, so every child control draws through it. */
class HalcyraLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The slider property that keeps a slider's value badge on screen at all times. */
    static constexpr const char* alwaysShowValueProperty = "halcyraAlwaysShowValue";
    /** The button property that draws its text, a single symbol, larger. */
    static constexpr const char* symbolButtonProperty = "halcyraSymbolButton";

    /** The slider property that says its value is shown outside it (over its caption): the
        slider then draws no badge, and a bar centres its track in its height. */
    static constexpr const char* valueShownOutsideProperty = "halcyraValueShownOutside";

    HalcyraLookAndFeel();
    ~HalcyraLookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    /** Where a combo box drawn as a plain menu puts its text, its position mark (with a dot
        of the given diameter) and its chevron: the three never touch. */
    struct ComboFace
    {
        juce::Rectangle<int> text;
        juce::Rectangle<float> mark, chevron;
        float dot = 4.0f;
    };
    static ComboFace comboFace (int width, int height);

    /** Whether a combo box of this width and number of items is drawn as a row of segments,
        and which segment lies under x (pixels from its left edge; -1 for none). */
    static bool usesSegments (int width, int numItems);
    static int segmentAt (int width, int numItems, float x);

    /** The text a combo box segment shows for an item: a short form for the known long names,
        else the text itself when shorter than six characters, else its first five. */
    static juce::String segmentText (const juce::String& itemText);

    /** A value badge: its width for a text, and the badge itself in a rectangle. */
    static float badgeWidth (const juce::String& text);
    static void drawBadge (juce::Graphics&, const juce::String& text, juce::Rectangle<float> badge, juce::Colour accent);

    /** The bar slider's accent for a proportion 0 … 1: mint, sand at half, pale gold at the top. */
    static juce::Colour barAccent (float proportion);

    /** The knob's accent for a proportion 0 … 1. */
    static juce::Colour knobAccent (float proportion);
};
