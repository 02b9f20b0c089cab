#pragma once

#include "plugin/PluginProcessor.h"

/** Fills a route or LFO target menu: "None" at the top, then one sub-menu per section that the
    targets' labels name before " | " ("Amp", "Tone", …) in the list's order, each holding that
    section's targets under their full labels (the box shows the chosen one's full label). Item
    IDs are 100 + the target's position in the list, as the rows expect. */
void fillTargetMenu (juce::ComboBox&, const juce::String& heading,
                     const std::vector<VelmoraSynthAudioProcessor::MotionTargetChoice>& choices);
