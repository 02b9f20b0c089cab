#pragma once

#include "../PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

/** The window's MIDI page, over the panels: the six controller routes, the learned controller
    bindings, MPE mode with its ranges and depths, the program-change switch and the tuning.
    Everything here is read from the processor when the page opens and on a timer, so a
    configuration message, a learned controller or a restored state shows at once. */
class MidiPage : public juce::Component, private juce::Timer
{
public:
    explicit MidiPage (VelmoraSynthAudioProcessor&);
    ~MidiPage() override;

    std::function<void()> onClose;
    /** Saves the learned map as the default for new instances (left empty: no button). */
    std::function<juce::Result (const juce::String& mapText)> saveDefaultLearnMap;

    /** Reads everything shown from the processor again. */
    void refresh();
    /** Loads a .scl or .kbm file as the window's button would (tests call it directly). */
    void loadTuningFile (const juce::File& file);
    juce::String getStatusText() const { return learnStatus.getText(); }
    juce::String getTuningText() const { return tuningStatus.getText(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void timerCallback() override;
    void buildControllerRoutes();
    void buildMpe();
    void buildTuning();
    void chooseTuningFile();
    void applyControllerRoute (int index);
    juce::Rectangle<int> pageArea() const;

    class BindingList;

    VelmoraSynthAudioProcessor& processor;

    juce::TextButton closeButton { "Close" };

    std::array<juce::ComboBox, velmora::ControllerRoutes::numRoutes> routeSources, routeTargets;
    std::array<juce::Slider, velmora::ControllerRoutes::numRoutes> routeDepths;

    std::unique_ptr<BindingList> bindingList;
    juce::Label learnStatus;
    juce::TextButton forgetAllButton { "Forget all" }, saveDefaultButton { "Save as default" };

    juce::ToggleButton mpeToggle { "MPE mode" }, programChangeToggle { "Program changes select factory presets" };
    juce::Label mpeZoneText;
    juce::Slider memberBend, masterBend, pressureDepth, slideDepth;
    juce::Label memberBendLabel, masterBendLabel, pressureLabel, slideLabel;

    juce::Label tuningStatus, tuningNote;
    juce::TextButton loadTuningButton { "Load .scl / .kbm..." }, standardTuningButton { "Standard tuning" };
    std::unique_ptr<juce::FileChooser> tuningChooser;

    juce::String lastBindingsText;
    int lastArmed = -1;
    juce::String learnMessage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiPage)
};
