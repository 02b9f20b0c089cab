/*
 * Turns control events into steps of a SoundHistory. Slider drags map straight to begin and end.
 * Presses and keys on menus and buttons begin a step that endSoon closes on a later message-loop
 * pass. watch registers on a root's direct child controls and keeps SafePointers, so the
 * destructor unregisters only from those still alive. A shared flag makes any queued close do
 * nothing once the recorder is gone.
 */
#include "UndoRecorder.h"

#include <algorithm>

namespace
{
bool skipped (const juce::Component& c) { return (bool) c.getProperties()[UndoRecorder::skipProperty]; }
}

UndoRecorder::UndoRecorder (velmora::SoundHistory& h, std::function<void()> r) : history (h), restored (std::move (r)) {}

// The flag is cleared first, so a close still queued by endSoon skips history.end() on a destroyed
// recorder.
UndoRecorder::~UndoRecorder()
{
    *alive = false;
    history.end();   // a drag cut short by the window closing still counts
    for (auto& c : watched)
    {
        if (c == nullptr)
            continue;
        if (auto* slider = dynamic_cast<juce::Slider*> (c.getComponent()))
            slider->removeListener (this);
        else if (auto* combo = dynamic_cast<juce::ComboBox*> (c.getComponent()))
            combo->removeListener (this);
        c->removeMouseListener (this);
        c->removeKeyListener (this);
    }
}

void UndoRecorder::watch (juce::Component& root)
{
    for (auto* c : root.getChildren())
    {
        if (skipped (*c))
            continue;
        if (auto* slider = dynamic_cast<juce::Slider*> (c))
            slider->addListener (this);
        else if (auto* combo = dynamic_cast<juce::ComboBox*> (c))
            combo->addListener (this);
        else if (dynamic_cast<juce::Button*> (c) == nullptr)
            continue;

        // Sliders report through sliderDragStarted and sliderDragEnded, so only menus and buttons
        // get mouse and key listening. Passing true also delivers presses on their inner child
        // components.
        if (dynamic_cast<juce::Slider*> (c) == nullptr)
        {
            c->addMouseListener (this, true);
            c->addKeyListener (this);
        }
        watched.emplace_back (c);
    }
}

void UndoRecorder::sliderDragStarted (juce::Slider*) { history.begin(); }
void UndoRecorder::sliderDragEnded (juce::Slider*)   { history.end(); }

void UndoRecorder::comboBoxChanged (juce::ComboBox*)
{
    // Only closes a step that a press or key opened; a change with no step open records nothing.
    if (history.isOpen())
        endSoon();
}

void UndoRecorder::mouseDown (const juce::MouseEvent&) { history.begin(); }

void UndoRecorder::mouseUp (const juce::MouseEvent& e)
{
    // A menu's choice comes when its popup closes (comboBoxChanged); a button has acted by now.
    const auto* c = e.eventComponent;
    if (dynamic_cast<const juce::ComboBox*> (c) == nullptr && c->findParentComponentOfClass<juce::ComboBox>() == nullptr)
        endSoon();
}

void UndoRecorder::endSoon()
{
    // The lambda holds its own copy of the shared_ptr, so the flag outlives the recorder and the
    // check stays valid.
    juce::MessageManager::callAsync ([this, alive = alive] {
        if (*alive)
            history.end();
    });
}

void UndoRecorder::undo()
{
    if (history.undo() && restored)
        restored();
}

void UndoRecorder::redo()
{
    if (history.redo() && restored)
        restored();
}

bool UndoRecorder::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    const auto mods = key.getModifiers();
    const bool command = mods.isCommandDown() && ! mods.isAltDown();
    const auto code = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());
    if (command && code == 'z')
    {
        mods.isShiftDown() ? redo() : undo();
        return true;
    }
    if (command && ! mods.isShiftDown() && code == 'y')
    {
        redo();
        return true;
    }

    // Any other key on a watched menu or button may change it: a step, closed once it landed.
    if (origin != nullptr && std::any_of (watched.begin(), watched.end(), [origin] (const auto& c) { return c == origin; }))
    {
        history.begin();
        endSoon();
    }
    // Returning false lets the key still reach the control itself.
    return false;
}
