// The window's geometry as a user meets it: no control or caption covers another anywhere in
// the component tree.

#include "plugin/PluginEditor.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
bool isControl (const juce::Component& c)
{
    return dynamic_cast<const juce::Slider*> (&c) != nullptr || dynamic_cast<const juce::ComboBox*> (&c) != nullptr
        || dynamic_cast<const juce::Button*> (&c) != nullptr || dynamic_cast<const juce::Label*> (&c) != nullptr
        || dynamic_cast<const juce::TextEditor*> (&c) != nullptr || c.getNumChildComponents() == 0;
}

/** Every visible control under `parent` (not the parts a control is made of), in window pixels. */
void collectControls (juce::Component& window, juce::Component& parent, std::vector<std::pair<juce::Component*, juce::Rectangle<int>>>& out)
{
    for (auto* c : parent.getChildren())
    {
        if (! c->isVisible() || c->getComponentID() == "midiLearnMenu")   // lies over everything, takes only context clicks
            continue;
        if (isControl (*c))
        {
            const auto bounds = window.getLocalArea (c, c->getLocalBounds());
            if (! bounds.isEmpty())
                out.emplace_back (c, bounds);
        }
        else
        {
            collectControls (window, *c, out);
        }
    }
}

juce::String nameOf (const juce::Component& c)
{
    return c.getComponentID().isNotEmpty() ? c.getComponentID() : c.getName();
}
}

TEST (EditorGeometry, NoControlOrCaptionCoversAnother)
{
    ScopedUserDataFolder folder;
    VelmoraSynthAudioProcessor processor (offline);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

    std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> controls;
    collectControls (*editor, *editor, controls);
    ASSERT_GT (controls.size(), 150u);

    for (size_t a = 0; a < controls.size(); ++a)
    {
        EXPECT_TRUE (editor->getLocalBounds().contains (controls[a].second)) << nameOf (*controls[a].first);
        for (size_t b = a + 1; b < controls.size(); ++b)
            EXPECT_FALSE (controls[a].second.intersects (controls[b].second))
                << nameOf (*controls[a].first) << " " << controls[a].second.toString() << " / "
                << nameOf (*controls[b].first) << " " << controls[b].second.toString();
    }
}
