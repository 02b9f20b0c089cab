/*
 * Hosts a component in a top-level JUCE window whose peer exists only in memory. The constructor
 * sizes the window to the content, adds the content as a child and puts the window on the desktop,
 * which makes JUCE call createNewPeer and receive the nested Peer. The Peer keeps its bounds and
 * answers geometry queries from them. Every drawing, focus and window-state request becomes a
 * no-op or a fixed answer. The content stays owned by the caller: the destructor detaches it
 * rather than deleting it.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{

/** A top-level window that lives only in memory: its peer draws nothing and talks to no
    display, so a component inside it has a window handle, and with it JUCE's accessibility
    handlers, in a test without an X server. */
class OffscreenWindow : public juce::Component
{
public:
    explicit OffscreenWindow (juce::Component& content)
    {
        /* The size is copied once, here. Later resizes of the content are not followed by the
           window. */
        setSize (content.getWidth(), content.getHeight());
        addAndMakeVisible (content);
        setVisible (true);
        /* Style flags 0 request no native decoration. This call creates the peer through
           createNewPeer below. */
        addToDesktop (0);
    }

    ~OffscreenWindow() override
    {
        /* Removes the peer first, then detaches the content without deleting it, leaving it to its
           owner. */
        removeFromDesktop();
        removeAllChildren();
    }

    /* Called from addToDesktop. The returned Peer belongs to the component and is deleted when the
       window leaves the desktop. */
    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override { return new Peer (*this, styleFlags); }

private:
    struct Peer : public juce::ComponentPeer
    {
        Peer (juce::Component& c, int flags) : ComponentPeer (c, flags), bounds (c.getBounds()) {}

        /* Returns the peer's own address, so the handle is never null and differs between windows. */
        void* getNativeHandle() const override                      { return const_cast<Peer*> (this); }
        void setVisible (bool) override                             {}
        void setTitle (const juce::String&) override                {}
        void setBounds (const juce::Rectangle<int>& b, bool) override { bounds = b; }
        juce::Rectangle<int> getBounds() const override             { return bounds; }
        /* Local points are shifted by the bounds' top-left corner. For example, a window at (100,
           50) maps local (10, 10) to (110, 60). */
        juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
        juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
        void setMinimised (bool) override                           {}
        bool isMinimised() const override                           { return false; }
        void setFullScreen (bool) override                          {}
        bool isFullScreen() const override                          { return false; }
        void setIcon (const juce::Image&) override                  {}
        /* Tests points in the window's local coordinates, so (0, 0) is inside whenever the window
           has a non-zero size. */
        bool contains (juce::Point<int> p, bool) const override     { return bounds.withZeroOrigin().contains (p); }
        OptionalBorderSize getFrameSizeIfPresent() const override   { return {}; }
        juce::BorderSize<int> getFrameSize() const override         { return {}; }
        bool setAlwaysOnTop (bool) override                         { return false; }
        void toFront (bool) override                                {}
        void toBehind (ComponentPeer*) override                     {}
        /* Always reports focus, so code that checks focus behaves as it would in a focused window. */
        bool isFocused() const override                             { return true; }
        void grabFocus() override                                   {}
        void repaint (const juce::Rectangle<int>&) override         {}
        void performAnyPendingRepaintsNow() override                {}
        void setAlpha (float) override                              {}
        juce::StringArray getAvailableRenderingEngines() override   { return {}; }
        void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

        /* Starts as the component's bounds at the moment the peer is made and changes only through
           setBounds. */
        juce::Rectangle<int> bounds;
    };
};

}
