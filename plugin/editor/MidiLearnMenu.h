#pragma once

#include "../PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Right-click (or the platform's context click) on any control of a parameter offers "Learn
    MIDI controller" and "Forget"; while learning, and after it binds or refuses a controller, a
    banner at the top of the window says what happened.

    It lies over the whole window but takes only context clicks on a parameter's control, so the
    controls themselves never see them (a right-click would otherwise start a drag or open a
    list). Everything else passes through to the controls underneath. */
class MidiLearnMenu : public juce::Component, private juce::Timer
{
public:
    /** The component property that names the parameter a control moves. */
    static constexpr const char* parameterProperty = "halcyraParameterId";
    static void tag (juce::Component& control, const juce::String& parameterId)
    {
        control.getProperties().set (parameterProperty, parameterId);
    }

    explicit MidiLearnMenu (VelmoraSynthAudioProcessor&);
    ~MidiLearnMenu() override;

    /** The parameter whose control lies under a point of the parent (empty: none). */
    juce::String parameterAt (juce::Point<int> pointInParent);
    /** The menu for a parameter's control; `chosen` handles its result. */
    juce::PopupMenu menuFor (const juce::String& parameterId) const;
    void handleChoice (const juce::String& parameterId, int itemId);
    enum Items { learnItem = 1, cancelItem, forgetItem };

    juce::String getBannerText() const { return banner; }

    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;
    void showBanner (const juce::String& text, int forTicks);
    juce::Rectangle<int> bannerArea() const;

    VelmoraSynthAudioProcessor& processor;
    bool lookingThrough = false;
    int armedParameter = -1;
    juce::String banner;
    int bannerTicksLeft = 0;   // 0: stays while learning
};
