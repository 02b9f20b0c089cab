// What the editor's drawing costs on the message thread: one repaint of the motion display at
// its editor size (it repaints about 30 times a second while the window is open), and each
// control kind drawn once through the look and feel. Software rendering into an image, as JUCE
// paints on Linux.

#include "plugin/editor/HalcyraLookAndFeel.h"
#include "plugin/editor/MotionDisplay.h"

#include <benchmark/benchmark.h>

namespace
{
void paintRepeatedly (benchmark::State& state, juce::Component& c)
{
    HalcyraLookAndFeel lnf;
    c.setLookAndFeel (&lnf);
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
    c.setLookAndFeel (nullptr);
}

void MotionDisplayRepaint (benchmark::State& state)
{
    velmora::MotionState m;
    m.left = { 0.3f, 0.8f, 0.4f, 0.9f, true };
    juce::Image image (juce::Image::ARGB, 632, 92, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        MotionDisplay::paintMotion (g, 632, 92, m);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}

void BarSlider (benchmark::State& state)
{
    juce::Slider s (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    s.setRange (0.0, 1.0);
    s.setValue (0.6);
    s.getProperties().set (HalcyraLookAndFeel::alwaysShowValueProperty, true);
    s.setBounds (0, 0, 240, 44);
    paintRepeatedly (state, s);
}

void Knob (benchmark::State& state)
{
    juce::Slider s (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    s.setRange (0.0, 1.0);
    s.setValue (0.6);
    s.setBounds (0, 0, 112, 112);
    paintRepeatedly (state, s);
}

void Toggle (benchmark::State& state)
{
    juce::ToggleButton t ("Mono");
    t.setToggleState (true, juce::dontSendNotification);
    t.setBounds (0, 0, 120, 30);
    paintRepeatedly (state, t);
}

void Button (benchmark::State& state)
{
    juce::TextButton b ("SAVE");
    b.setBounds (0, 0, 80, 30);
    paintRepeatedly (state, b);
}

void ComboSegmented (benchmark::State& state)
{
    juce::ComboBox c;
    c.addItemList ({ "Up", "Down", "Up/Down", "Random", "Chord" }, 1);
    c.setSelectedItemIndex (2, juce::dontSendNotification);
    c.setBounds (0, 0, 180, 30);
    paintRepeatedly (state, c);
}

void ComboList (benchmark::State& state)
{
    juce::ComboBox c;
    for (int i = 1; i <= 47; ++i)
        c.addItem ("Target " + juce::String (i), i);
    c.setSelectedItemIndex (5, juce::dontSendNotification);
    c.setBounds (0, 0, 200, 30);
    paintRepeatedly (state, c);
}
}

BENCHMARK (MotionDisplayRepaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (BarSlider)->Name ("Control/BarSlider")->Unit (benchmark::kMicrosecond);
BENCHMARK (Knob)->Name ("Control/Knob")->Unit (benchmark::kMicrosecond);
BENCHMARK (Toggle)->Name ("Control/Toggle")->Unit (benchmark::kMicrosecond);
BENCHMARK (Button)->Name ("Control/Button")->Unit (benchmark::kMicrosecond);
BENCHMARK (ComboSegmented)->Name ("Control/ComboSegmented")->Unit (benchmark::kMicrosecond);
BENCHMARK (ComboList)->Name ("Control/ComboList")->Unit (benchmark::kMicrosecond);
