/*
 * Builds a full-window MIDI page laid out in three columns. The first column holds the controller
 * routes (source, target and depth per route) with tuning loading below them. The second holds the
 * learned bindings with forget buttons, and the third holds the MPE and program-change settings.
 * Widget callbacks write straight to the processor, and refresh reads everything back and sets the
 * widgets with dontSendNotification so those callbacks don't fire again. A 10 Hz timer compares
 * MidiLearn's text and armed parameter, and the MPE state, with the last snapshot and refreshes
 * when they differ. paint draws headings at offsets that must match the layout in resized.
 */
#include "MidiPage.h"

#include "../Parameters.h"
#include "../expression/ControllerSources.h"

using juce::Colour;

namespace
{
const Colour pageFill (0xff060809), pageOutline (0xff2b3a3c), headingColour (0xffd6cb82),
             textColour (0xffd9ebe6), dimText (0xff8fa5a2), warnText (0xffe8a07a);

// margin is the page's horizontal inset, and rowHeight is shared by route rows, MPE rows, toggles
// and button strips.
constexpr int margin = 90, columnGap = 28, rowHeight = 26;

// Labels pass mouse clicks through, so they never block the page or the controls.
void styleLabel (juce::Label& label, const juce::String& text, float size = 12.0f, Colour colour = textColour)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (size));
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setInterceptsMouseClicks (false, false);
}

void styleBar (juce::Slider& slider, double min, double max, double step, const juce::String& suffix)
{
    slider.setSliderStyle (juce::Slider::LinearBar);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 0, 0);
    slider.setRange (min, max, step);
    slider.setTextValueSuffix (suffix);
    slider.setColour (juce::Slider::textBoxTextColourId, textColour);
}

juce::String parameterName (int index)
{
    const auto& specs = velmora::parameterSpecs();
    // An out-of-range index shows "?" here, where the overlay's menu shows an empty name.
    return juce::isPositiveAndBelow (index, (int) specs.size()) ? juce::String (specs[(size_t) index].name) : juce::String ("?");
}
}

//==============================================================================
/** The learned bindings, one row each: the controller, the parameter, and "Forget". */
class MidiPage::BindingList : public juce::Component, private juce::ListBoxModel
{
public:
    explicit BindingList (VelmoraSynthAudioProcessor& p) : processor (p)
    {
        list.setModel (this);
        list.setRowHeight (24);
        list.setColour (juce::ListBox::backgroundColourId, Colour (0xff030405));
        list.setColour (juce::ListBox::outlineColourId, pageOutline);
        list.setOutlineThickness (1);
        list.setTitle ("Learned controllers");
        addAndMakeVisible (list);
    }

    void update()
    {
        // Each binding is a pair: the first value is drawn as the controller number and the second
        // is the parameter index.
        rows = processor.getMidiLearn().bindings();
        list.updateContent();
        list.repaint();
    }

    void resized() override { list.setBounds (getLocalBounds()); }

private:
    int getNumRows() override { return (int) rows.size(); }

    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool) override
    {
        // The row is checked against rows, so a row index outside the copied bindings paints
        // nothing.
        if (! juce::isPositiveAndBelow (row, (int) rows.size()))
            return;
        g.setColour (textColour);
        g.setFont (13.0f);
        // The controller column sits at x = 10 and is 70 px wide. The name starts at x = 80 and
        // leaves 80 px at the right for the 70 px Forget button.
        g.drawText ("CC " + juce::String (rows[(size_t) row].first), 10, 0, 70, height, juce::Justification::centredLeft);
        g.drawText (parameterName (rows[(size_t) row].second), 80, 0, width - 160, height, juce::Justification::centredLeft);
    }

    // The ListBox owns the returned component. Rows past the end delete any old component and get
    // none.
    juce::Component* refreshComponentForRow (int row, bool, juce::Component* existing) override
    {
        auto* button = dynamic_cast<juce::TextButton*> (existing);
        if (! juce::isPositiveAndBelow (row, (int) rows.size()))
        {
            delete existing;
            return nullptr;
        }
        if (button == nullptr)
        {
            delete existing;
            button = new juce::TextButton ("Forget");
        }
        const int parameter = rows[(size_t) row].second;
        button->setTitle ("Forget " + parameterName (parameter));
        // The parameter index is captured by value, and forgetting it is followed by storing the
        // map.
        button->onClick = [this, parameter] {
            processor.getMidiLearn().forget (parameter);
            processor.storeMidiLearnMap();
            // update rebuilds the row components, including the one whose button is running this
            // handler, so it is deferred; the SafePointer skips it if the list has gone.
            juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<BindingList> (this)] {
                if (safe != nullptr)
                    safe->update();
            });
        };
        return new RowWithButton (button);
    }

    /** Keeps the row's button at its right end. */
    struct RowWithButton : juce::Component
    {
        // The row itself takes no clicks but its children do, so only the button reacts inside the
        // row.
        explicit RowWithButton (juce::TextButton* b) : button (b) { addAndMakeVisible (*button); setInterceptsMouseClicks (false, true); }
        void resized() override { button->setBounds (getLocalBounds().removeFromRight (70).reduced (2)); }
        std::unique_ptr<juce::TextButton> button;
    };


    VelmoraSynthAudioProcessor& processor;
    juce::ListBox list;
    std::vector<std::pair<int, int>> rows;
};

//==============================================================================
MidiPage::MidiPage (VelmoraSynthAudioProcessor& p) : processor (p)
{
    setTitle ("MIDI");
    setWantsKeyboardFocus (true);
    // onClose is optional; without it the close button does nothing.
    closeButton.onClick = [this] { if (onClose) onClose(); };
    addAndMakeVisible (closeButton);

    buildControllerRoutes();

    bindingList = std::make_unique<BindingList> (processor);
    addAndMakeVisible (*bindingList);
    styleLabel (learnStatus, {}, 12.0f, dimText);
    addAndMakeVisible (learnStatus);
    forgetAllButton.onClick = [this] {
        // Disarming first keeps a pending learn from binding right after the map is cleared.
        processor.getMidiLearn().disarm();
        processor.getMidiLearn().forgetAll();
        processor.storeMidiLearnMap();
        refresh();
    };
    addAndMakeVisible (forgetAllButton);
    saveDefaultButton.onClick = [this] {
        // Without the owner's saveDefaultLearnMap callback the button does nothing, and refresh
        // keeps it hidden.
        if (! saveDefaultLearnMap)
            return;
        // The serialized learn map goes to the callback, and its result is shown through
        // learnMessage on the next refresh.
        const auto result = saveDefaultLearnMap (processor.getMidiLearn().toText());
        learnMessage = result.wasOk() ? "Saved as the default for new instances."
                                      : "Could not save the default: " + result.getErrorMessage();
        refresh();
    };
    // The button is added hidden; refresh shows it only when the callback exists.
    addChildComponent (saveDefaultButton);

    buildMpe();
    buildTuning();

    // The widgets get their first values from the processor before polling starts.
    refresh();
    startTimerHz (10);
}

MidiPage::~MidiPage()
{
    // Closing the page disarms any learn in progress, including one armed from the context menu.
    processor.getMidiLearn().disarm();
}

void MidiPage::buildControllerRoutes()
{
    const auto& choices = VelmoraSynthAudioProcessor::getMotionTargetChoicesInternal();
    for (int i = 0; i < velmora::ControllerRoutes::numRoutes; ++i)
    {
        auto& source = routeSources[(size_t) i];
        // Source item ids are index + 1 because ComboBox id 0 means no selection: source 0 has id
        // 1.
        for (int s = 0; s < velmora::ControllerSources::numSources; ++s)
            source.addItem (velmora::ControllerSources::labelOf (s), s + 1);
        source.setTitle ("Controller route " + juce::String (i + 1) + " source");
        // A change in any of the route's three widgets resends the whole route.
        source.onChange = [this, i] { applyControllerRoute (i); };

        auto& target = routeTargets[(size_t) i];
        for (size_t k = 0; k < choices.size(); ++k)
            target.addItem (choices[k].label, 100 + (int) k);
        target.setTitle ("Controller route " + juce::String (i + 1) + " target");
        target.onChange = [this, i] { applyControllerRoute (i); };

        auto& depth = routeDepths[(size_t) i];
        styleBar (depth, -100.0, 100.0, 1.0, " %");
        depth.setTitle ("Controller route " + juce::String (i + 1) + " depth");
        depth.onValueChange = [this, i] { applyControllerRoute (i); };

        addAndMakeVisible (source);
        addAndMakeVisible (target);
        addAndMakeVisible (depth);
    }
}

void MidiPage::buildMpe()
{
    auto& zone = processor.getMpeZone();
    // After the zone changes, refresh rewrites the zone text and the bend and depth values.
    mpeToggle.onClick = [this] { processor.getMpeZone().setEnabled (mpeToggle.getToggleState()); refresh(); };
    programChangeToggle.onClick = [this] { processor.setMidiProgramChangesEnabled (programChangeToggle.getToggleState()); };
    addAndMakeVisible (mpeToggle);
    addAndMakeVisible (programChangeToggle);
    styleLabel (mpeZoneText, {}, 12.0f, dimText);
    addAndMakeVisible (mpeZoneText);

    // Note bend runs from 1 to 96 semitones and master bend from 0 to 96.
    styleBar (memberBend, 1.0, 96.0, 1.0, " st");
    styleBar (masterBend, 0.0, 96.0, 1.0, " st");
    styleBar (pressureDepth, 0.0, 100.0, 1.0, " %");
    styleBar (slideDepth, 0.0, 100.0, 1.0, " %");
    memberBend.onValueChange = [this, &zone] { zone.setMemberBendRange ((float) memberBend.getValue()); };
    masterBend.onValueChange = [this, &zone] { zone.setMasterBendRange ((float) masterBend.getValue()); };
    // Percent sliders are scaled to fractions: 40 % becomes 0.4.
    pressureDepth.onValueChange = [this, &zone] { zone.setPressureDepth ((float) pressureDepth.getValue() / 100.0f); };
    slideDepth.onValueChange = [this, &zone] { zone.setSlideDepth ((float) slideDepth.getValue() / 100.0f); };

    const std::pair<juce::Label*, const char*> labels[] = { { &memberBendLabel, "Note bend range" }, { &masterBendLabel, "Master bend range" },
                                                            { &pressureLabel, "Pressure depth" }, { &slideLabel, "Slide depth (CC 74)" } };
    for (auto [label, text] : labels)
    {
        styleLabel (*label, text);
        addAndMakeVisible (*label);
    }
    for (auto* s : { &memberBend, &masterBend, &pressureDepth, &slideDepth })
        addAndMakeVisible (*s);
    memberBend.setTitle ("MPE note bend range");
    masterBend.setTitle ("MPE master bend range");
    pressureDepth.setTitle ("MPE pressure depth");
    slideDepth.setTitle ("MPE slide depth");
}

void MidiPage::buildTuning()
{
    styleLabel (tuningStatus, {}, 13.0f);
    styleLabel (tuningNote, {}, 11.0f, dimText);
    tuningNote.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (tuningStatus);
    addAndMakeVisible (tuningNote);
    loadTuningButton.onClick = [this] { chooseTuningFile(); };
    standardTuningButton.onClick = [this] {
        // Empty scale and mapping texts are passed to the processor, and refresh shows the result.
        processor.setTuning ({}, {});
        refresh();
    };
    addAndMakeVisible (loadTuningButton);
    addAndMakeVisible (standardTuningButton);
}

void MidiPage::chooseTuningFile()
{
    // The chooser is kept as a member because it must stay alive while the async dialog is open; a
    // new load replaces it.
    tuningChooser = std::make_unique<juce::FileChooser> ("Load a Scala scale or keyboard mapping",
                                                         juce::File::getSpecialLocation (juce::File::userHomeDirectory), "*.scl;*.kbm");
    tuningChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                [safe = juce::Component::SafePointer<MidiPage> (this)] (const juce::FileChooser& chooser) {
                                    // A cancelled dialog yields an empty File and is ignored; the
                                    // SafePointer covers a page closed while the dialog was open.
                                    if (safe != nullptr && chooser.getResult() != juce::File())
                                        safe->loadTuningFile (chooser.getResult());
                                });
}

void MidiPage::loadTuningFile (const juce::File& file)
{
    juce::String text;
    // readFile fills text, and a failure skips setTuning and keeps that error for display.
    auto result = velmora::Tuning::readFile (file, text);
    if (result.wasOk())
    {
        // A mapping joins the scale already loaded and the other way round.
        const auto& tuning = processor.getTuning();
        // A .kbm mapping is combined with the current scale text; any other file becomes the
        // scale, with the current mapping kept.
        const bool isMapping = file.hasFileExtension ("kbm");
        result = isMapping ? processor.setTuning (tuning.getScaleText(), text)
                           : processor.setTuning (text, tuning.getMappingText());
    }
    // refresh resets tuningStatus to the tuning's description, so the error text and colour must
    // be set after it or they would be overwritten.
    refresh();
    if (result.failed())
        tuningStatus.setText (file.getFileName() + ": " + result.getErrorMessage(), juce::dontSendNotification),
        tuningStatus.setColour (juce::Label::textColourId, warnText);
}

void MidiPage::applyControllerRoute (int index)
{
    const auto& choices = VelmoraSynthAudioProcessor::getMotionTargetChoicesInternal();
    // With no target selected the id is 0, the position -100 is out of range, and the route gets
    // an empty target.
    const int position = routeTargets[(size_t) index].getSelectedId() - 100;
    const juce::String target = juce::isPositiveAndBelow (position, (int) choices.size()) ? juce::String (choices[(size_t) position].parameterId) : juce::String();
    // A missing source selection clamps to source 0. Depth goes from percent to a fraction: -50
    // becomes -0.5.
    processor.setControllerRoute (index, juce::jmax (0, routeSources[(size_t) index].getSelectedId() - 1), target,
                                  (float) routeDepths[(size_t) index].getValue() / 100.0f);
}

void MidiPage::refresh()
{
    const auto& routes = processor.getControllerRoutes();
    const auto& choices = VelmoraSynthAudioProcessor::getMotionTargetChoicesInternal();
    for (int i = 0; i < velmora::ControllerRoutes::numRoutes; ++i)
    {
        routeSources[(size_t) i].setSelectedId (routes.getSource (i) + 1, juce::dontSendNotification);
        // A target not found among the choices falls back to position 0, the first choice.
        int position = 0;
        for (size_t k = 0; k < choices.size(); ++k)
            if (routes.getTarget (i) == choices[k].parameterId)
                position = (int) k;
        routeTargets[(size_t) i].setSelectedId (100 + position, juce::dontSendNotification);
        // Depth is shown as a rounded percent: 0.254 shows as 25.
        routeDepths[(size_t) i].setValue (std::round (routes.getDepth (i) * 100.0f), juce::dontSendNotification);
    }

    auto& learn = processor.getMidiLearn();
    // The snapshot of the binding text and armed parameter is what timerCallback compares against
    // to detect changes.
    lastBindingsText = learn.toText();
    lastArmed = learn.armedParameter();
    bindingList->update();
    // While a learn is armed, its prompt replaces any earlier message.
    if (lastArmed >= 0)
        learnMessage = "Move a controller to bind " + parameterName (lastArmed) + "...";
    learnStatus.setText (learnMessage.isNotEmpty() ? learnMessage
                                                   : juce::String ("Right-click a control and choose \"Learn MIDI controller\"."),
                         juce::dontSendNotification);
    saveDefaultButton.setVisible (static_cast<bool> (saveDefaultLearnMap));

    const auto layout = processor.getMpeZone().layout();
    mpeToggle.setToggleState (layout.enabled, juce::dontSendNotification);
    programChangeToggle.setToggleState (processor.getMidiProgramChangesEnabled(), juce::dontSendNotification);
    juce::StringArray zones;
    // Lower-zone members follow master channel 1: 7 members give "members 2-8". The upper zone
    // counts down from 15: 5 members give "members 11-15".
    if (layout.lowerMembers > 0)
        zones.add ("lower zone: master 1, members 2-" + juce::String (1 + layout.lowerMembers));
    if (layout.upperMembers > 0)
        zones.add ("upper zone: master 16, members " + juce::String (16 - layout.upperMembers) + "-15");
    mpeZoneText.setText (layout.enabled ? zones.joinIntoString ("; ") : juce::String ("Off: every channel plays as one keyboard."),
                         juce::dontSendNotification);
    // The bend sliders show the upper zone (index 1) only when it is the only zone with members;
    // otherwise they show the lower zone (index 0).
    const int zone = layout.lowerMembers == 0 && layout.upperMembers > 0 ? 1 : 0;
    memberBend.setValue (layout.memberBendRange[zone], juce::dontSendNotification);
    masterBend.setValue (layout.masterBendRange[zone], juce::dontSendNotification);
    pressureDepth.setValue (std::round (layout.pressureDepth * 100.0f), juce::dontSendNotification);
    slideDepth.setValue (std::round (layout.slideDepth * 100.0f), juce::dontSendNotification);

    const auto& tuning = processor.getTuning();
    tuningStatus.setColour (juce::Label::textColourId, textColour);
    tuningStatus.setText (tuning.describe(), juce::dontSendNotification);
    juce::String note = "The Mirror's intervals and the arpeggiator's octaves count keys: in a 19-tone scale the Mirror's +7 is seven steps of that scale.";
    // When the keyboard mapping sets concert A, the note says so first.
    if (tuning.mappingSetsConcertA())
        note = "Concert A is set by the keyboard mapping's reference. " + note;
    tuningNote.setText (note, juce::dontSendNotification);
}

void MidiPage::timerCallback()
{
    auto& learn = processor.getMidiLearn();
    // A refusal is shown at once and kept in learnMessage, so a following refresh still shows it.
    if (const int refused = learn.takeRefusal(); refused >= 0)
    {
        learnMessage = velmora::MidiLearn::refusalOf (refused, processor.getMpeZone().isEnabled()) + " Move another controller.";
        learnStatus.setText (learnMessage, juce::dontSendNotification);
    }
    if (learn.toText() != lastBindingsText || learn.armedParameter() != lastArmed)
    {
        // A learn that just ended with a controller bound to the previously armed parameter gets a
        // success message, which refresh then displays.
        if (lastArmed >= 0 && learn.armedParameter() < 0)
            if (const int cc = learn.controllerOf (lastArmed); cc >= 0)
                learnMessage = "CC " + juce::String (cc) + " moves " + parameterName (lastArmed) + ".";
        refresh();
    }
    // The MPE state can change without this page's toggle, so a mismatch with the toggle also
    // triggers a refresh.
    const bool mpeOn = processor.getMpeZone().isEnabled();
    if (mpeOn != mpeToggle.getToggleState())
        refresh();
}

bool MidiPage::keyPressed (const juce::KeyPress& key)
{
    // Escape is consumed only when onClose exists; otherwise it passes on to parent components.
    if (key == juce::KeyPress::escapeKey && onClose)
    {
        onClose();
        return true;
    }
    return false;
}

juce::Rectangle<int> MidiPage::pageArea() const
{
    // The page is inset 90 px at the sides and 60 px at the top and bottom, and the area outside
    // it is shaded.
    return getLocalBounds().reduced (margin, 60);
}

void MidiPage::paint (juce::Graphics& g)
{
    g.fillAll (Colour (0x99000000));   // the panels stay faintly visible behind
    const auto area = pageArea().toFloat();
    g.setColour (pageFill);
    g.fillRoundedRectangle (area, 10.0f);
    g.setColour (pageOutline);
    g.drawRoundedRectangle (area.reduced (0.5f), 10.0f, 1.0f);

    // This is the same inner area that resized computes, so the headings line up with the widgets.
    auto inner = pageArea().reduced (24, 18);
    g.setColour (headingColour);
    g.setFont (juce::Font (20.0f, juce::Font::bold));
    g.drawText ("MIDI", inner.removeFromTop (30), juce::Justification::centredLeft);

    // Three columns share the width minus two 28 px gaps: a width of 1000 gives (1000 - 56) / 3 =
    // 314.
    const int columnWidth = (inner.getWidth() - 2 * columnGap) / 3;
    const char* headings[] = { "CONTROLLER ROUTES", "LEARNED CONTROLLERS", "MPE AND PROGRAMS" };
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    for (int c = 0; c < 3; ++c)
        g.drawText (headings[c], inner.getX() + c * (columnWidth + columnGap), inner.getY() + 8, columnWidth, 20, juce::Justification::centredLeft);

    g.setFont (juce::Font (11.0f));
    g.setColour (dimText);
    const int x = inner.getX();
    // The Source, Target and Depth labels follow resized's route row: source 150 px, a 6 px gap,
    // so the target starts at 156, and depth takes the rightmost 90 px.
    g.drawText ("Source", x, inner.getY() + 32, 150, 16, juce::Justification::centredLeft);
    g.drawText ("Target", x + 156, inner.getY() + 32, 170, 16, juce::Justification::centredLeft);
    g.drawText ("Depth", x + columnWidth - 90, inner.getY() + 32, 90, 16, juce::Justification::centredLeft);

    g.setColour (headingColour);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    // The TUNING heading is placed relative to tuningStatus, so it depends on resized having run.
    g.drawText ("TUNING", x, tuningStatus.getY() - 26, columnWidth, 20, juce::Justification::centredLeft);
}

void MidiPage::resized()
{
    auto inner = pageArea().reduced (24, 18);
    // The close button takes the right end of the 30 px title strip.
    closeButton.setBounds (inner.getRight() - 90, inner.getY(), 90, 28);
    inner.removeFromTop (30);
    const int columnWidth = (inner.getWidth() - 2 * columnGap) / 3;
    // Columns start 52 px below the title strip, leaving room for the headings drawn at +8 and the
    // labels at +32.
    auto column = [&] (int c) { return juce::Rectangle<int> (inner.getX() + c * (columnWidth + columnGap), inner.getY() + 52, columnWidth, inner.getHeight() - 52); };

    auto routesArea = column (0);
    for (int i = 0; i < velmora::ControllerRoutes::numRoutes; ++i)
    {
        // Each route row is 26 px high, followed by a 6 px gap.
        auto row = routesArea.removeFromTop (rowHeight);
        routesArea.removeFromTop (6);
        routeSources[(size_t) i].setBounds (row.removeFromLeft (150));
        row.removeFromLeft (6);
        // Depth takes the right 90 px, and the target box gets whatever width is left between
        // source and depth.
        routeDepths[(size_t) i].setBounds (row.removeFromRight (90));
        row.removeFromRight (6);
        routeTargets[(size_t) i].setBounds (row);
    }

    // A 40 px gap leaves room for the TUNING heading that paint draws 26 px above tuningStatus.
    routesArea.removeFromTop (40);
    tuningStatus.setBounds (routesArea.removeFromTop (22));
    tuningNote.setBounds (routesArea.removeFromTop (48));
    auto tuningButtons = routesArea.removeFromTop (rowHeight);
    loadTuningButton.setBounds (tuningButtons.removeFromLeft (170));
    tuningButtons.removeFromLeft (8);
    standardTuningButton.setBounds (tuningButtons.removeFromLeft (150));

    auto learnArea = column (1);
    learnStatus.setBounds (learnArea.removeFromTop (40));
    // The buttons are anchored to the bottom, so the binding list fills the space between the
    // status text and an 8 px gap above the buttons.
    auto learnButtons = learnArea.removeFromBottom (rowHeight);
    forgetAllButton.setBounds (learnButtons.removeFromLeft (110));
    learnButtons.removeFromLeft (8);
    saveDefaultButton.setBounds (learnButtons.removeFromLeft (140));
    learnArea.removeFromBottom (8);
    bindingList->setBounds (learnArea);

    auto mpeArea = column (2);
    mpeToggle.setBounds (mpeArea.removeFromTop (rowHeight));
    mpeZoneText.setBounds (mpeArea.removeFromTop (rowHeight));
    for (auto [label, slider] : { std::pair { &memberBendLabel, &memberBend }, std::pair { &masterBendLabel, &masterBend },
                                  std::pair { &pressureLabel, &pressureDepth }, std::pair { &slideLabel, &slideDepth } })
    {
        auto row = mpeArea.removeFromTop (rowHeight);
        mpeArea.removeFromTop (6);
        label->setBounds (row.removeFromLeft (150));
        // Sliders are capped at 160 px, or less when the column is narrower.
        slider->setBounds (row.removeFromLeft (juce::jmin (160, row.getWidth())));
    }
    mpeArea.removeFromTop (24);
    programChangeToggle.setBounds (mpeArea.removeFromTop (rowHeight));
}
