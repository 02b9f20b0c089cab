/*
 * Shows slider values as small badges over or beside their captions, and lets a double-click type
 * a new value. Each added slider gets an entry, and this object listens to that slider's mouse and
 * value events and to global focus changes. update decides which single slider the floating badge
 * shows, while sliders with a fixed badge or a readout show their value in place. layOut must run
 * after the captions are placed, since it splits their bounds and adds badges to their parent. One
 * text field at a time opens over a caption; it commits on Enter or loss of focus and drops its
 * text on Escape.
 */
#include "SliderValues.h"

#include "HalcyraLookAndFeel.h"

namespace
{
// The badge colour follows the slider's position along its range, from 0 to 1, with separate
// scales for knobs and bars.
juce::Colour accentOf (juce::Slider& slider)
{
    const auto q = (float) slider.valueToProportionOfLength (slider.getValue());
    return slider.isRotary() ? HalcyraLookAndFeel::knobAccent (q) : HalcyraLookAndFeel::barAccent (q);
}
}

/** One badge; the fixed ones sit at the right of their caption row, the floating one over the
    caption of the slider it shows. It takes no clicks: the controls under it keep them. */
struct SliderValues::Badge : public juce::Component
{
    Badge() { setInterceptsMouseClicks (false, false); setAccessible (false); }

    void paint (juce::Graphics& g) override
    {
        // A badge with no slider, as the floating one has while hidden, draws nothing.
        if (slider == nullptr)
            return;
        const auto text = slider->getTextFromValue (slider->getValue());
        const float h = juce::jmin (18.0f, (float) getHeight());
        const float w = juce::jmin ((float) getWidth(), HalcyraLookAndFeel::badgeWidth (text));
        // Height is at most 18 pixels and width at most the component's; fixed badges sit at the
        // right edge, and the floating one is centred.
        const float x = rightAligned ? (float) getWidth() - w : ((float) getWidth() - w) * 0.5f;
        HalcyraLookAndFeel::drawBadge (g, text, { x, ((float) getHeight() - h) * 0.5f, w, h }, accentOf (*slider));
    }

    juce::Slider* slider = nullptr;
    bool rightAligned = false;
};

SliderValues::SliderValues() : floating (std::make_unique<Badge>())
{
    floating->setComponentID ("valueBadge");
    // Focus changes anywhere are followed, so a slider reached by keyboard can show its value.
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

SliderValues::~SliderValues()
{
    // A field still open when the window closes goes without setting anything.
    if (entry != nullptr)
    {
        // Callbacks are cleared before the field is deleted, so losing focus on the way out cannot
        // commit its text.
        entry->onFocusLost = nullptr;
        entry->onReturnKey = nullptr;
        entry->onEscapeKey = nullptr;
        entry.reset();
    }
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    // Every added slider must still exist here, since each one is dereferenced to remove the
    // listeners.
    for (auto& e : entries)
    {
        e->slider->removeMouseListener (this);
        e->slider->removeListener (this);
    }
}

juce::Component& SliderValues::getFloatingBadge() noexcept { return *floating; }

SliderValues::Entry& SliderValues::addEntry (juce::Slider& slider, juce::Label* caption)
{
    // Entries are held by pointer, so the returned reference stays valid when later entries grow
    // the vector.
    auto e = std::make_unique<Entry>();
    e->slider = &slider;
    e->caption = caption;
    // The slider draws no badge of its own: it would cover its own track and thumb.
    slider.getProperties().set (HalcyraLookAndFeel::valueShownOutsideProperty, true);
    slider.addMouseListener (this, false);
    slider.addListener (this);
    entries.push_back (std::move (e));
    return *entries.back();
}

void SliderValues::add (juce::Slider& slider, juce::Label& caption)
{
    auto& e = addEntry (slider, &caption);
    // Only sliders marked to always show their value get a fixed badge; layOut places it, not this
    // method.
    if ((bool) slider.getProperties().getWithDefault (HalcyraLookAndFeel::alwaysShowValueProperty, false))
    {
        e.fixed = std::make_unique<Badge>();
        e.fixed->slider = &slider;
        e.fixed->rightAligned = true;
        e.fixed->setComponentID ("valueBadge:" + caption.getText());
    }
}

juce::Label& SliderValues::addReadout (juce::Slider& slider, const juce::String& prefix)
{
    auto label = std::make_unique<juce::Label>();
    label->setJustificationType (juce::Justification::centred);
    label->setFont (juce::Font (10.0f, juce::Font::bold));
    label->setBorderSize ({ 0, 2, 0, 2 });
    label->setColour (juce::Label::textColourId, juce::Colour (0xe6d9ebe6));
    label->setMinimumHorizontalScale (0.8f);
    label->setAccessible (false);   // the slider itself tells its value
    auto& e = addEntry (slider, label.get());
    e.prefix = prefix;
    // The label is owned by the entry; the caller places it using the returned reference.
    e.readout = std::move (label);
    showReadout (e);
    return *e.readout;
}

void SliderValues::showReadout (Entry& e)
{
    const auto value = e.slider->getTextFromValue (e.slider->getValue());
    e.readout->setText (e.prefix.isEmpty() ? value : e.prefix + " " + value, juce::dontSendNotification);
}

void SliderValues::showAsPercent (juce::Slider& slider)
{
    // Values are stored as fractions and shown as whole percentages: 0.42 shows 42, and typing "42
    // %" keeps "42" and gives back 0.42.
    slider.textFromValueFunction = [] (double v) { return juce::String (juce::roundToInt (v * 100.0)); };
    slider.valueFromTextFunction = [] (const juce::String& text) {
        return text.retainCharacters ("0123456789.-").getDoubleValue() / 100.0;
    };
    slider.setTextValueSuffix (" %");
}

void SliderValues::layOut()
{
    for (auto& e : entries)
    {
        if (e->readout != nullptr)
            showReadout (*e);
        // Readouts are refreshed every time; a fixed badge waits until its caption has a parent.
        if (e->fixed == nullptr || e->caption->getParentComponent() == nullptr)
            continue;
        auto row = e->caption->getBounds();
        // The caption keeps its text width plus 8 pixels, but no more than half the row, and the
        // badge takes the rest: a row 120 wide with text 40 wide leaves 48 for the caption and 72
        // for the badge.
        const int captionWidth = juce::jmin (row.getWidth() / 2,
                                             juce::roundToInt (e->caption->getFont().getStringWidthFloat (e->caption->getText())) + 8);
        e->caption->setJustificationType (juce::Justification::centredLeft);
        e->caption->setBounds (row.removeFromLeft (captionWidth));
        e->caption->getParentComponent()->addAndMakeVisible (*e->fixed);
        e->fixed->setBounds (row);
    }
    update();
}

SliderValues::Entry* SliderValues::find (const juce::Component* c)
{
    // Walks up from c through its parents, so an event on a part inside a slider still finds that
    // slider's entry.
    for (; c != nullptr; c = c->getParentComponent())
        for (auto& e : entries)
            if (e->slider == c)
                return e.get();
    return nullptr;
}

void SliderValues::pointerOver (juce::Slider* s)  { hovered = s; update(); }

void SliderValues::focusMovedTo (juce::Component* c)
{
    auto* e = find (c);
    focused = e != nullptr ? e->slider : nullptr;
    update();
}

void SliderValues::update()
{
    // A slider with a mouse button down wins over the hovered one, and the hovered one wins over
    // the focused one.
    juce::Slider* shown = nullptr;
    for (auto& e : entries)
        if (e->slider->isMouseButtonDown())
            shown = e->slider;
    if (shown == nullptr)
        shown = hovered != nullptr ? hovered : focused;

    auto* e = find (shown);
    // The floating badge is hidden for sliders that show their value elsewhere (a fixed badge or a
    // readout), for captions not yet placed and for hidden sliders.
    if (e == nullptr || e->fixed != nullptr || e->readout != nullptr || e->caption->getParentComponent() == nullptr || ! e->slider->isVisible())
    {
        floating->setVisible (false);
        floating->slider = nullptr;
    }
    else
    {
        auto* parent = e->caption->getParentComponent();
        // The single floating badge moves between parents as the shown slider changes.
        if (floating->getParentComponent() != parent)
            parent->addChildComponent (*floating);
        const auto caption = e->caption->getBounds();
        const int h = juce::jlimit (12, 18, caption.getHeight());
        const int w = juce::jmax (caption.getWidth(), (int) std::ceil (HalcyraLookAndFeel::badgeWidth (e->slider->getTextFromValue (e->slider->getValue()))));
        auto bounds = juce::Rectangle<int> (w, h).withCentre (caption.getCentre());
        // Normally the badge is centred on the caption and at least as wide as it. When the
        // caption ends left of its slider, the badge keeps the caption's right edge and grows
        // leftward, away from the bar: a caption ending at x 100 with an 80-pixel badge puts the
        // badge at x 20.
        if (caption.getRight() <= e->slider->getX())   // a caption beside its bar: grow away from it
            bounds.setPosition (caption.getRight() - w, bounds.getY());
        floating->slider = e->slider;
        floating->setBounds (bounds);
        floating->toFront (false);
        floating->setVisible (true);
    }
    floating->repaint();
    // Fixed badges repaint on every update, since every value change comes through here.
    for (auto& entry : entries)
        if (entry->fixed != nullptr)
            entry->fixed->repaint();
}

void SliderValues::beginTyping (juce::Slider& slider)
{
    auto* e = find (&slider);
    if (e == nullptr || e->caption->getParentComponent() == nullptr)
        return;
    // Any field already open is dropped without setting its value before the new one opens.
    finishTyping (false);

    typingInto = &slider;
    entry = std::make_unique<juce::TextEditor> ("valueEntry");
    entry->setComponentID ("valueEntry");
    entry->setTitle ("Type a value for " + slider.getTitle());
    entry->setJustification (juce::Justification::centred);
    entry->setFont (juce::Font (12.0f, juce::Font::bold));
    entry->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xf00a1012));
    entry->setColour (juce::TextEditor::textColourId, juce::Colour (0xfff5f7f6));
    entry->setColour (juce::TextEditor::outlineColourId, juce::Colour (0x9ed6cb82));
    entry->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xffd6cb82));
    entry->setIndents (4, 1);
    entry->setText (slider.getTextFromValue (slider.getValue()), false);
    entry->onReturnKey = [this] { finishTyping (true); };
    entry->onEscapeKey = [this] { finishTyping (false); };
    // Leaving the field commits it just as Enter does; only Escape discards.
    entry->onFocusLost = [this] { finishTyping (true); };

    const auto caption = e->caption->getBounds();
    const int h = juce::jlimit (16, 20, caption.getHeight() + 2);
    e->caption->getParentComponent()->addAndMakeVisible (*entry);
    // Centred on the caption, at least 92 pixels wide and 16 to 20 pixels high.
    entry->setBounds (juce::Rectangle<int> (juce::jmax (caption.getWidth(), 92), h).withCentre (caption.getCentre()));
    entry->selectAll();
    // Focus is grabbed only when the field is on screen.
    if (entry->isShowing())
        entry->grabKeyboardFocus();
}

void SliderValues::finishTyping (bool keep)
{
    if (entry == nullptr)
        return;
    // Taken out first: setting the value or moving the focus may call back in here.
    auto closing = std::move (entry);
    // typingInto is cleared and onFocusLost detached before the value is set, so a re-entrant call
    // finds nothing open and returns.
    auto* slider = std::exchange (typingInto, nullptr);
    closing->onFocusLost = nullptr;
    if (keep && slider != nullptr)
    {
        const auto text = closing->getText().trim();
        // Text with no digit, empty text included, leaves the value alone.
        if (text.isNotEmpty() && text.containsAnyOf ("0123456789"))
            slider->setValue (slider->getValueFromText (text), juce::sendNotificationSync);
    }
    if (auto* parent = closing->getParentComponent())
        parent->removeChildComponent (closing.get());
    // The field may be the component whose callback is running: delete it afterwards.
    juce::MessageManager::callAsync ([doomed = std::shared_ptr<juce::TextEditor> (closing.release())] {});
}

void SliderValues::mouseEnter (const juce::MouseEvent& e)  { if (auto* x = find (e.eventComponent)) pointerOver (x->slider); }
void SliderValues::mouseExit (const juce::MouseEvent&)     { pointerOver (nullptr); }
// Releasing the button ends the pressed slider's priority, so the badge falls back to the hovered
// or focused one.
void SliderValues::mouseUp (const juce::MouseEvent&)       { update(); }

void SliderValues::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A double-click on any part of a slider opens the field for that slider.
    if (auto* x = find (e.eventComponent))
    {
        // A click on a bar moves it to the pointer: the double-click's first click should not
        // have changed the value the user is about to type over.
        if (x->slider->getSliderStyle() == juce::Slider::LinearHorizontal)
            x->slider->setValue (x->valueBeforeThat, juce::sendNotificationSync);
        beginTyping (*x->slider);
    }
}

void SliderValues::sliderValueChanged (juce::Slider* s)
{
    // A readout is rewritten on each change; the badges follow through update.
    if (auto* e = find (s); e != nullptr && e->readout != nullptr)
        showReadout (*e);
    update();
}

void SliderValues::sliderDragStarted (juce::Slider* s)
{
    if (auto* x = find (s))
    {
        // Keeps the values from before the last two drags. A double-click on a bar starts two
        // drags: the first begins at value A and jumps to B, the second begins at B. That leaves
        // valueBeforeThat at A for mouseDoubleClick to restore.
        x->valueBeforeThat = x->valueBefore;
        x->valueBefore = s->getValue();
    }
    update();
}

void SliderValues::globalFocusChanged (juce::Component* c)  { focusMovedTo (c); }
