/*
 * Builds a target ComboBox's popup in two passes. Labels without " | " become items straight under
 * the heading. Labels with it are grouped into one sub-menu per prefix, in the order each prefix
 * first appears.
 */
#include "TargetMenus.h"

void fillTargetMenu (juce::ComboBox& menu, const juce::String& heading,
                     const std::vector<VelmoraSynthAudioProcessor::MotionTargetChoice>& choices)
{
    auto* root = menu.getRootMenu();
    root->addSectionHeader (heading);

    juce::StringArray sections;
    for (const auto& choice : choices)
    {
        const juce::String label (choice.label);
        if (label.contains (" | "))
            sections.addIfNotAlreadyThere (label.upToFirstOccurrenceOf (" | ", false, false));
    }

    // Each item's ID is 100 + its position, wherever it ends up, so the third choice (k = 2) is
    // 102.
    for (size_t k = 0; k < choices.size(); ++k)
        if (! juce::String (choices[k].label).contains (" | "))
            root->addItem (100 + (int) k, choices[k].label);

    for (const auto& section : sections)
    {
        juce::PopupMenu sub;
        for (size_t k = 0; k < choices.size(); ++k)
        {
            const juce::String label (choices[k].label);
            if (label.upToFirstOccurrenceOf (" | ", false, false) == section && label.contains (" | "))
                sub.addItem (100 + (int) k, label);
        }
        root->addSubMenu (section, sub);
    }
}
