#pragma once

#include "motion/MotionState.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VelmoraSynthAudioProcessor;

/** The live view of the hand-motion input in the NODE panel: five bars per hand (palm X, lift,
    pinch, openness, gate), repainted about 30 times a second from the motion record the audio
    thread publishes. A pure view: it takes no input and writes nothing back. */
class MotionDisplay : public juce::Component, private juce::Timer
{
public:
    explicit MotionDisplay (VelmoraSynthAudioProcessor& processor);
    ~MotionDisplay() override;

    void paint (juce::Graphics&) override;

    /** How far the title starts right of the display's frame: past its cut corner and the
        corner bracket inside it. */
    static constexpr float titleIndent = 24.0f;

    /** Draws the display for a motion record into a width × height area (what paint does with
        the processor's record; tests and benchmarks give their own). */
    static void paintMotion (juce::Graphics&, int width, int height, const velmora::MotionState& motion);

private:
    void timerCallback() override;

    VelmoraSynthAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MotionDisplay)
};
