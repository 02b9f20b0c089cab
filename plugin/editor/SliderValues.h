#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The value of each captioned slider, with its unit: shown in a badge over the slider's caption
    while the pointer is over the slider, while it is dragged and while it has the keyboard focus
    (so the badge never covers the slider's own track or thumb), and always, at the right of the
    caption, for the sliders marked to show their value at all times. A double-click on a slider
    opens a field over its caption to type a value: Return or leaving the field sets it, Escape
    leaves the value as it was. */
class SliderValues : private juce::MouseListener,
                     private juce::Slider::Listener,
                     private juce::FocusChangeListener
{
public:
    SliderValues();
    ~SliderValues() override;

    /** Shows the value of `slider` over `caption`; both must outlive this object. */
    void add (juce::Slider& slider, juce::Label& caption);

    /** Shows the value of `slider` at all times in a label of its own ("Rate 0.25 Hz" with the
        prefix "Rate"), for the window to place; a double-click types into the label's place. */
    juce::Label& addReadout (juce::Slider& slider, const juce::String& prefix);

    /** Shows a 0 … 1 amount as a percentage ("42 %"), and reads one typed back. */
    static void showAsPercent (juce::Slider&);

    /** After the window is laid out: for the sliders that always show their value, the caption
        keeps the left of its row and the value takes the right. */
    void layOut();

    /** The field that a double-click opens (for tests); null when none is open. */
    juce::TextEditor* getEntry() const noexcept { return entry.get(); }

    /** Opens the typing field for a slider, as a double-click does. */
    void beginTyping (juce::Slider&);

    /** The badge that follows the pointer, the drag and the focus. */
    juce::Component& getFloatingBadge() noexcept;

    /** What the pointer is over (null: none of the sliders) and where the keyboard focus is;
        the mouse and focus events come through these (and tests may call them). */
    void pointerOver (juce::Slider*);
    void focusMovedTo (juce::Component*);

private:
    struct Badge;
    struct Entry
    {
        juce::Slider* slider;
        juce::Label* caption;
        std::unique_ptr<Badge> fixed;   // only for a slider that always shows its value
        std::unique_ptr<juce::Label> readout;
        juce::String prefix;
        double valueBefore = 0.0, valueBeforeThat = 0.0;
    };

    Entry& addEntry (juce::Slider&, juce::Label* caption);
    void showReadout (Entry&);
    Entry* find (const juce::Component*);
    void update();
    void finishTyping (bool keep);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void globalFocusChanged (juce::Component*) override;

    std::vector<std::unique_ptr<Entry>> entries;
    std::unique_ptr<Badge> floating;
    std::unique_ptr<juce::TextEditor> entry;
    juce::Slider* typingInto = nullptr;
    juce::Slider* hovered = nullptr;
    juce::Slider* focused = nullptr;
};
