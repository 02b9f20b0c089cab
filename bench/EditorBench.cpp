// What the editor's drawing costs on the message thread: one repaint of the motion display at
// its editor size (it repaints about 30 times a second while the window is open), and each
// control kind drawn once through the look and feel. Software rendering into an image, as JUCE
// paints on Linux.

#include "plugin/PluginEditor.h"
#include "plugin/UserPresetFile.h"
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

/** A window on a fresh instance, its user data in a throw-away folder. */
struct Window
{
    Window()
    {
        root.getFile().createDirectory();
        velmora::UserPresetFile::setDataRootOverride (root.getFile());
        editor.reset (processor.createEditor());
    }
    ~Window()
    {
        editor.reset();
        velmora::UserPresetFile::setDataRootOverride ({});
    }

    juce::TemporaryFile root;
    VelmoraSynthAudioProcessor processor { VelmoraSynthAudioProcessor::MotionInput::controllersOnly };
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

void WindowFullPaint (benchmark::State& state)
{
    Window window;
    juce::Image image (juce::Image::ARGB, 1560, 900, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        window.editor->paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}

/** What each of the display's 30 repaints a second costs: the window's layers behind its area
    (it is not opaque) and the display itself. */
void WindowMotionDisplayArea (benchmark::State& state)
{
    Window window;
    juce::Image image (juce::Image::ARGB, 1560, 900, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (892, 280, 632, 92);
        window.editor->paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (900, 300));
    }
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

BENCHMARK (WindowFullPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (WindowMotionDisplayArea)->Unit (benchmark::kMicrosecond);
BENCHMARK (MotionDisplayRepaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (BarSlider)->Name ("Control/BarSlider")->Unit (benchmark::kMicrosecond);
BENCHMARK (Knob)->Name ("Control/Knob")->Unit (benchmark::kMicrosecond);
BENCHMARK (Toggle)->Name ("Control/Toggle")->Unit (benchmark::kMicrosecond);
BENCHMARK (Button)->Name ("Control/Button")->Unit (benchmark::kMicrosecond);
BENCHMARK (ComboSegmented)->Name ("Control/ComboSegmented")->Unit (benchmark::kMicrosecond);
BENCHMARK (ComboList)->Name ("Control/ComboList")->Unit (benchmark::kMicrosecond);
