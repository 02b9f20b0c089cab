#pragma once

// The fixture the window's tests share: a window over a processor of its own, with the user's
// data in a temporary folder, and its controls found by their IDs.

#include "plugin/PluginEditor.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace testsupport
{
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override { open(); }
    void TearDown() override { editor.reset(); }

    /** Opens the window, closing the one open before. */
    void open() { editor.reset (static_cast<VelmoraSynthAudioProcessorEditor*> (processor.createEditor())); }

    template <typename T = juce::Component>
    T& child (const juce::String& id)
    {
        auto* c = dynamic_cast<T*> (editor->getDesign().findChildWithID (id));
        if (c == nullptr)
            throw std::runtime_error (("no control " + id).toStdString());
        return *c;
    }

    ScopedUserDataFolder folder;
    VelmoraSynthAudioProcessor processor { offline };
    std::unique_ptr<VelmoraSynthAudioProcessorEditor> editor;
};
} // namespace testsupport
