/*
 * Manages keyboard focus for a window and draws a ring around the focused control. setReadingOrder
 * gives each listed control an explicit focus order. keyPressed lets Tab and Shift+Tab enter that
 * order when only the window itself has the focus. Every focus change in the application arrives
 * through the Desktop listener and walks up to the nearest listed control. The ring, an overlay
 * that ignores clicks, is then moved into that control's parent and kept around it as the control
 * moves or resizes.
 */
#include "KeyboardFocus.h"

struct KeyboardFocus::Ring : public juce::Component
{
    // The ring takes no mouse clicks, for itself or its children, so clicks reach the control
    // beneath it; it is also kept out of the accessibility tree.
    Ring() { setInterceptsMouseClicks (false, false); setAccessible (false); setComponentID ("focusRing"); }

    void paint (juce::Graphics& g) override
    {
        // The wide outer stroke is drawn one pixel in from the edge, and the thinner inner stroke
        // one pixel further in, with a smaller corner radius.
        const auto r = getLocalBounds().toFloat().reduced (1.0f);
        g.setColour (juce::Colour (0x5a7ff8ef));
        g.drawRoundedRectangle (r, 7.0f, 3.0f);
        g.setColour (juce::Colour (0xffbdf8ef));
        g.drawRoundedRectangle (r.reduced (1.0f), 6.0f, 1.5f);
    }
};

KeyboardFocus::KeyboardFocus (juce::Component& w) : window (w), ring (std::make_unique<Ring>())
{
    // The window must accept focus so that a click on its background focuses it; keyPressed then
    // starts Tab from there.
    window.setWantsKeyboardFocus (true);
    window.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    window.addKeyListener (this);
    // The Desktop listener hears focus changes in every window, so focusMovedTo must ignore
    // components outside the reading order.
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

KeyboardFocus::~KeyboardFocus()
{
    // Listeners are removed in reverse order of registration. followed is a SafePointer, so a
    // control that has already been deleted reads as null and is skipped.
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    window.removeKeyListener (this);
    if (followed != nullptr)
        followed->removeComponentListener (this);
}

juce::Component& KeyboardFocus::getRing() noexcept { return *ring; }

void KeyboardFocus::setReadingOrder (const std::vector<juce::Component*>& controls)
{
    // The raw pointers are kept, so these controls must outlive this object or be replaced by a
    // later call. Numbering starts at 1: three controls get the orders 1, 2 and 3.
    order = controls;
    int position = 0;
    for (auto* c : order)
    {
        c->setWantsKeyboardFocus (true);
        c->setExplicitFocusOrder (++position);
    }
}

bool KeyboardFocus::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // From the window itself (nothing inside focused yet) Tab enters at either end; from a
    // control, JUCE moves the focus along the reading order.
    if (key.getKeyCode() != juce::KeyPress::tabKey || order.empty())
        return false;
    // When a control already has the focus, returning false leaves Tab to JUCE's own traversal in
    // the explicit order.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && focused != &window)
        return false;
    // Shift+Tab enters at the last control and Tab at the first.
    auto* target = key.getModifiers().isShiftDown() ? order.back() : order.front();
    if (target->isShowing())
        target->grabKeyboardFocus();
    // The key counts as handled even when the target is hidden and nothing takes the focus.
    return true;
}

void KeyboardFocus::globalFocusChanged (juce::Component* focused) { focusMovedTo (focused); }

void KeyboardFocus::focusMovedTo (juce::Component* focused)
{
    juce::Component* control = nullptr;
    // The walk climbs parents from the focused component and stops at the first ancestor in the
    // order. Focus inside a control, such as its text editor, therefore rings the whole control.
    // With no match, control stays null and follow hides the ring.
    for (auto* c = focused; c != nullptr && control == nullptr; c = c->getParentComponent())
        if (std::find (order.begin(), order.end(), c) != order.end())
            control = c;
    follow (control);
}

void KeyboardFocus::follow (juce::Component* control)
{
    // The old listener is always removed first, so re-following the same control leaves exactly
    // one registration.
    if (followed != nullptr)
        followed->removeComponentListener (this);
    followed = control;
    // A control with no parent gives the ring nowhere to live.
    if (control == nullptr || control->getParentComponent() == nullptr)
    {
        ring->setVisible (false);
        return;
    }
    control->addComponentListener (this);
    auto* parent = control->getParentComponent();
    // The ring becomes a sibling of the control, so the control's bounds are already in the ring's
    // coordinate space.
    if (ring->getParentComponent() != parent)
        parent->addChildComponent (*ring);
    // The ring grows 3 px on each side and is clipped to the parent: a control at (10, 10, 100,
    // 20) gets a ring at (7, 7, 106, 26).
    ring->setBounds (control->getBounds().expanded (3).getIntersection (parent->getLocalBounds()));
    // toFront (false) raises the ring above its siblings without taking the focus.
    ring->toFront (false);
    ring->setVisible (true);
}

void KeyboardFocus::componentMovedOrResized (juce::Component& c, bool, bool)
{
    // Only the followed control matters; re-running follow recomputes the ring's bounds.
    if (&c == followed.getComponent())
        follow (&c);
}
