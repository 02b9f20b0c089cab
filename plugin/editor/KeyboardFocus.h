#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Keyboard use of the window: Tab and Shift+Tab walk the controls in reading order (panel by
    panel, each from top to bottom and left to right), arrows then change the focused control
    (the controls' own keys), and a ring drawn around the focused control shows where the keys
    go. The keys only arrive where the host passes them to the window. */
class KeyboardFocus : private juce::FocusChangeListener,
                      private juce::KeyListener,
                      private juce::ComponentListener
{
public:
    /** `window` holds the controls; it takes the keyboard focus itself when its background is
        clicked, so that Tab can start from there. */
    explicit KeyboardFocus (juce::Component& window);
    ~KeyboardFocus() override;

    /** Every control that takes keys, in the order Tab visits them. */
    void setReadingOrder (const std::vector<juce::Component*>&);

    /** The ring around the focused control (hidden when no control has the focus). */
    juce::Component& getRing() noexcept;

    /** Where the focus now is; focus changes come through here (and tests may call it). */
    void focusMovedTo (juce::Component*);

private:
    struct Ring;

    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    void globalFocusChanged (juce::Component*) override;
    void componentMovedOrResized (juce::Component&, bool, bool) override;
    void follow (juce::Component*);

    juce::Component& window;
    std::vector<juce::Component*> order;
    std::unique_ptr<Ring> ring;
    juce::Component::SafePointer<juce::Component> followed;
};
