/*
 * Runs a transparent overlay over its parent that catches context clicks on controls tagged with a
 * parameter id. It offers learn, cancel or forget for that parameter's MIDI controller through the
 * processor's MidiLearn object, and paints a status banner. hitTest claims a point only when
 * popup-menu modifiers are held and parameterAt finds a tagged control beneath it. A 10 Hz timer
 * polls MidiLearn for refusals and for the end of this overlay's armed learn, stores the map once
 * a binding lands, and counts down timed banners.
 */
#include "MidiLearnMenu.h"

#include "../Parameters.h"

namespace
{
juce::String nameOf (int index)
{
    // Any index outside the spec table, including -1 from a failed lookup, gives an empty name.
    const auto& specs = velmora::parameterSpecs();
    return juce::isPositiveAndBelow (index, (int) specs.size()) ? specs[(size_t) index].name : juce::String();
}
}

MidiLearnMenu::MidiLearnMenu (VelmoraSynthAudioProcessor& p) : processor (p)
{
    setTitle ("MIDI learn");
    setComponentID ("midiLearnMenu");
    setAccessible (false);
    // At 10 Hz one banner tick is 100 ms, so a 30-tick banner stays about three seconds.
    startTimerHz (10);
}

// The window disarms learning only if the learn object still has this overlay's parameter armed,
// so a learn armed for another parameter is left running.
MidiLearnMenu::~MidiLearnMenu()
{
    // A window that closes while learning leaves nothing armed behind.
    if (armedParameter >= 0 && processor.getMidiLearn().armedParameter() == armedParameter)
        processor.getMidiLearn().disarm();
}

juce::String MidiLearnMenu::parameterAt (juce::Point<int> pointInParent)
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return {};
    // While lookingThrough is true, hitTest returns false, so getComponentAt skips this overlay
    // and finds the control below it; the old value is restored on return.
    const juce::ScopedValueSetter<bool> through (lookingThrough, true);
    // The walk runs from the deepest component up to, but not including, the parent. The first
    // tagged ancestor wins, so a part of a tagged control reports that control's parameter.
    for (auto* c = parent->getComponentAt (pointInParent); c != nullptr && c != parent; c = c->getParentComponent())
        if (const auto* id = c->getProperties().getVarPointer (parameterProperty))
            return id->toString();
    return {};
}

bool MidiLearnMenu::hitTest (int x, int y)
{
    // Without popup-menu modifiers the overlay never claims the point, so ordinary clicks, drags
    // and hovers go to the controls.
    if (lookingThrough || ! juce::ModifierKeys::currentModifiers.isPopupMenu())
        return false;
    // Adding this component's position converts local coordinates into the parent's space that
    // parameterAt expects.
    return parameterAt (getBoundsInParent().getPosition() + juce::Point<int> (x, y)).isNotEmpty();
}

juce::PopupMenu MidiLearnMenu::menuFor (const juce::String& parameterId) const
{
    auto& learn = processor.getMidiLearn();
    const int index = velmora::findParameterIndex (parameterId);
    // An unknown id gives index -1, and nameOf then yields an empty header name.
    const int controller = learn.controllerOf (index);

    juce::PopupMenu menu;
    // A bound controller is appended to the header: controller 74 adds " (CC 74)", while -1 adds
    // nothing.
    menu.addSectionHeader (nameOf (index) + (controller >= 0 ? " (CC " + juce::String (controller) + ")" : juce::String()));
    // When this parameter is already armed, the learn item is replaced by cancel.
    if (learn.armedParameter() == index)
        menu.addItem (cancelItem, "Cancel learning");
    else
        menu.addItem (learnItem, "Learn MIDI controller");
    // Forget is disabled when the parameter has no controller.
    menu.addItem (forgetItem, "Forget", controller >= 0);
    return menu;
}

void MidiLearnMenu::handleChoice (const juce::String& parameterId, int itemId)
{
    auto& learn = processor.getMidiLearn();
    const int index = velmora::findParameterIndex (parameterId);
    // Unknown ids return here; a dismissed menu reports 0, which reaches the default case.
    if (index < 0)
        return;
    switch (itemId)
    {
        case learnItem:
            learn.arm (index);
            // The overlay remembers its armed parameter so the timer can tell when that learn
            // ends.
            armedParameter = index;
            // Zero ticks keep the banner up until the timer or another choice replaces it.
            showBanner ("Move a MIDI controller to bind " + nameOf (index) + ".", 0);
            break;
        case cancelItem:
            learn.disarm();
            armedParameter = -1;
            showBanner ({}, 0);
            break;
        case forgetItem:
            learn.forget (index);
            // The map is stored right after forgetting; a completed learn is stored by
            // timerCallback.
            processor.storeMidiLearnMap();
            showBanner (nameOf (index) + " follows no controller now.", 30);
            break;
        default:
            break;
    }
}

void MidiLearnMenu::mouseDown (const juce::MouseEvent& e)
{
    // The click is converted into parent coordinates, the same space that hitTest used.
    const auto parameterId = parameterAt (e.getEventRelativeTo (getParentComponent()).getPosition());
    if (parameterId.isEmpty())
        return;
    // The menu result arrives later, so parameterId is captured by value. The SafePointer turns
    // the callback into a no-op if the overlay was deleted meanwhile.
    menuFor (parameterId).showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                                         [safe = juce::Component::SafePointer<MidiLearnMenu> (this), parameterId] (int result) {
                                             if (safe != nullptr)
                                                 safe->handleChoice (parameterId, result);
                                         });
}

void MidiLearnMenu::timerCallback()
{
    auto& learn = processor.getMidiLearn();
    // A refusal is shown only while this overlay has a learn armed; the banner then stays untimed
    // and asks for another controller.
    if (const int refused = learn.takeRefusal(); refused >= 0 && armedParameter >= 0)
        showBanner (velmora::MidiLearn::refusalOf (refused, processor.getMpeZone().isEnabled())
                        + " Move another controller for " + nameOf (armedParameter) + ".", 0);

    // The armed parameter no longer being ours means the learn ended. A controller now bound means
    // success; none means it was cancelled elsewhere.
    if (armedParameter >= 0 && learn.armedParameter() != armedParameter)
    {
        const int controller = learn.controllerOf (armedParameter);
        if (controller >= 0)
        {
            processor.storeMidiLearnMap();
            showBanner ("CC " + juce::String (controller) + " moves " + nameOf (armedParameter) + ".", 30);
        }
        else
        {
            showBanner ({}, 0);
        }
        armedParameter = -1;
    }

    // The count goes down only while it is positive, and 0 means untimed. A 30-tick banner clears
    // on the tick that reaches 0.
    if (bannerTicksLeft > 0 && --bannerTicksLeft == 0)
        showBanner ({}, 0);
}

void MidiLearnMenu::showBanner (const juce::String& text, int forTicks)
{
    banner = text;
    bannerTicksLeft = forTicks;
    // Only the banner strip is repainted.
    repaint (bannerArea());
}

juce::Rectangle<int> MidiLearnMenu::bannerArea() const
{
    // The banner is a 640 × 34 strip, centred horizontally and placed 10 px from the top.
    return getLocalBounds().withSizeKeepingCentre (640, 34).withY (10);
}

void MidiLearnMenu::paint (juce::Graphics& g)
{
    // With no banner text the overlay paints nothing and is fully transparent.
    if (banner.isEmpty())
        return;
    const auto area = bannerArea().toFloat();
    g.setColour (juce::Colour (0xf00a0d0e));
    g.fillRoundedRectangle (area, 8.0f);
    g.setColour (juce::Colour (0xffd6cb82));
    g.drawRoundedRectangle (area.reduced (0.5f), 8.0f, 1.0f);
    g.setColour (juce::Colour (0xfff1f4f2));
    g.setFont (juce::Font (14.0f));
    // The text is inset 12 px sideways and 2 px vertically, and is fitted on up to two lines.
    g.drawFittedText (banner, bannerArea().reduced (12, 2), juce::Justification::centred, 2);
}
