// The plug-in window: its members, its construction in order, and the styles of its controls.
// The layout is in editor/EditorLayout.cpp, the actions in editor/EditorActions.cpp and the
// painting in editor/EditorPainting.cpp.

#include "PluginEditor.h"

#include "RoutingDefaults.h"
#include "editor/TargetMenus.h"

namespace
{
using juce::Colour;

// One row of the table that both configures and attaches a bar or knob; the row's position in the
// table is its SliderId.
struct SliderRow
{
    // Shown under the control, used as its screen-reader title and built into its "slider:",
    // "caption:" and (for knobs) "value:" component IDs, so two rows with one caption would share
    // IDs.
    const char* caption;
    // The parameter state ID the control is attached to and tagged with for MIDI learn.
    const char* parameterID;
    // Appended to the displayed value; an empty suffix on a parameter whose range ends at 1 or
    // below makes the value read as a percentage instead (see the readout loop).
    const char* suffix;
    // True picks the rotary style and a separate readout; false keeps a horizontal bar whose value
    // is shown over its caption.
    bool knob;
};

// In configuration and attach order (SliderId); "Human" sits between "Swing" and "M Depth".
const SliderRow sliderRows[VelmoraSynthAudioProcessorEditor::numSliders] = {
    { "Master", "masterVolume", " dB", false },  { "Tune", "masterTune", " ct", false },
    { "A Ref", "a4Hz", " Hz", false },           { "Width", "spread", "", false },
    { "Glide", "glideTimeMs", " ms", false },    { "Unison", "unisonVoices", " voices", false },
    { "Detune", "unisonDetune", " ct", false },  { "Drift", "driftAmount", "", false },
    { "Vintage", "vintageAmount", "", false },   { "Character", "characterAmount", "", false },
    { "Attack", "attack", " s", true },            { "Release", "release", " s", true },
    { "Bloom", "spectralTilt", "", false },      { "Shimmer", "shimmer", "", false },
    { "Motion", "movement", "", false },         { "Air", "noiseMix", "", false },
    { "Core", "padCoreMix", "", false },         { "Osc A", "oscALevel", "", false },
    { "Osc B", "oscBLevel", "", false },         { "Sub", "subLevel", "", false },
    { "Fat", "fatAmount", "", false },           { "Cutoff", "cutoff", " Hz", false },
    { "Reso", "resonance", "", false },          { "Morph", "filterMorph", "", false },
    { "Drive", "filterDrive", "", false },       { "Env Amt", "filterEnvAmount", "", false },
    { "Vel Env", "velocityFilterAmount", "", false }, { "Key Trk", "filterKeytrack", " x", false },
    { "FM Amt", "fmAmount", "", false },         { "FM Ratio", "fmRatio", " x", false },
    { "Ring", "ringModAmount", "", false },      { "PWM", "pwmAmount", "", false },
    { "Wow", "tapeWow", "", true },              { "Flutter", "tapeFlutter", "", true },
    { "Sat", "outputSaturation", "", true },     { "Oct", "arpOctaves", " oct", false },
    { "Gate", "arpGate", "", false },            { "Swing", "arpSwing", "", false },
    { "Human", "humanizeAmount", "", false },    { "M Depth", "mirrorDepth", "", false },
    { "Range", "mirrorRange", " oct", false },   { "M Delay", "mirrorDelayMs", " ms", false },
};

// The outline shared by every combo box in the design, the route and LFO target menus included.
const Colour comboOutline (0x44f1f4f2);
}

// The order of steps matters: the look and feel is set before any control is styled, each slider
// is configured before it is attached, the attachments give the sliders their ranges before the
// readout loop reads getMaximum, and the undo recorder is set up only after every control exists.
VelmoraSynthAudioProcessorEditor::VelmoraSynthAudioProcessorEditor (VelmoraSynthAudioProcessor& p)
    : AudioProcessorEditor (p), processor (p), motionDisplay (p)
{
    // Owned here; the destructor clears it from the window before this member is destroyed.
    lookAndFeel = std::make_unique<HalcyraLookAndFeel>();
    setLookAndFeel (lookAndFeel.get());
    loadImages();
    setUpZoom();

    // The index i is both the SliderId and the row of sliderRows, so the enum and the table must
    // list the captions in the same order.
    for (int i = 0; i < numSliders; ++i)
    {
        auto& row = sliders[(size_t) i];
        configureSlider (row.slider, row.caption, sliderRows[i].caption);
        row.slider.setComponentID (juce::String ("slider:") + sliderRows[i].caption);
        row.caption.setComponentID (juce::String ("caption:") + sliderRows[i].caption);
        // Knob style: a rotary drag sweeping from 1.18π to 2.82π radians (1.64π, about 295°) and
        // stopping at both ends, with no text box; a drag of 260 pixels covers the full range.
        if (sliderRows[i].knob)
        {
            row.slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            row.slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.18f, juce::MathConstants<float>::pi * 2.82f, true);
            row.slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            row.slider.setMouseDragSensitivity (260);
        }
        row.slider.setTextValueSuffix (sliderRows[i].suffix);
    }
    // These four bars show their value at all times, through a property the look and feel reads.
    for (auto id : { master, tune, aRef, cutoff })
        sliders[(size_t) id].slider.getProperties().set (HalcyraLookAndFeel::alwaysShowValueProperty, true);

    // Each text is both the label's caption and, after "label:", its component ID.
    const std::pair<juce::Label*, const char*> labels[] = {
        { &bankLabel, "Bank" }, { &rateLabel, "Rate" }, { &patternLabel, "Pattern" }, { &modeLabel, "Mode" },
        { &axisLabel, "Axis" }, { &curveLabel, "Curve" }, { &oscALabel, "Osc A" }, { &oscBLabel, "Osc B" },
        { &subLabel, "Sub" }, { &subOctLabel, "Sub Oct" },
    };
    for (const auto& [label, text] : labels)
    {
        configureLabel (*label, text, juce::Justification::centredLeft);
        label->setComponentID (juce::String ("label:") + text);
    }

    // The menu, undo and redo texts are given as UTF-8 byte sequences, so they go through
    // CharPointer_UTF8 rather than being read as plain characters.
    const std::pair<juce::Button*, juce::String> buttonTexts[] = {
        { &previousButton, "<" }, { &nextButton, ">" }, { &saveButton, "SAVE" }, { &deleteButton, "DEL" },
        { &artButton, "ART" }, { &clearArtButton, "CLR" },
        { &menuButton, juce::CharPointer_UTF8 ("\xe2\x89\xa1") }, { &midiButton, "MIDI" },
        { &undoButton, juce::CharPointer_UTF8 ("\xe2\x86\xb6") }, { &redoButton, juce::CharPointer_UTF8 ("\xe2\x86\xb7") }, { &arpToggle, "ARP" }, { &mirrorToggle, "MIR" },
        { &monoToggle, "Mono" }, { &syncToggle, "Sync" },
    };
    // The ID comes from the button's name, set at its declaration, not from the text set here:
    // saveButton shows "SAVE" but its ID is "Store", deleteButton shows "DEL" with the ID
    // "Delete".
    for (const auto& [button, text] : buttonTexts)
    {
        button->setButtonText (text);
        button->setComponentID (button->getName());
    }
    // Off and on text colours for the ten text buttons; the four toggles keep what the look and
    // feel gives them.
    for (auto* b : { &previousButton, &nextButton, &saveButton, &deleteButton, &artButton, &clearArtButton, &menuButton, &midiButton, &undoButton, &redoButton })
    {
        b->setColour (juce::TextButton::textColourOffId, Colour (0xfff5f7f6));
        b->setColour (juce::TextButton::textColourOnId, Colour (0xff090909));
    }
    // What a screen reader names: the buttons by what they do, the menus by their captions.
    const std::pair<juce::Component*, const char*> titles[] = {
        { &previousButton, "Previous Preset" }, { &nextButton, "Next Preset" }, { &saveButton, "Save Preset" },
        { &deleteButton, "Delete Preset" }, { &artButton, "Load Artwork" }, { &clearArtButton, "Clear Artwork" },
        { &menuButton, "Window Menu" }, { &midiButton, "MIDI Page" }, { &undoButton, "Undo" }, { &redoButton, "Redo" },
        { &arpToggle, "Arpeggiator" }, { &mirrorToggle, "Mirror" }, { &monoToggle, "Mono" }, { &syncToggle, "Sync" },
        { &bankMenu, "Bank" }, { &presetMenu, "Preset" }, { &rateMenu, "Arp Rate" }, { &patternMenu, "Arp Pattern" },
        { &modeMenu, "Mirror Mode" }, { &axisMenu, "Mirror Axis" }, { &curveMenu, "Glide Curve" },
        { &oscAMenu, "Osc A Shape" }, { &oscBMenu, "Osc B Shape" }, { &subMenu, "Sub Shape" }, { &subOctMenu, "Sub Octave" },
    };
    // Titles given here are later copied into each combo box's description (see the end of the
    // constructor).
    for (const auto& [component, title] : titles)
        component->setTitle (title);

    // Fixed IDs for the eleven menus of the design; the route and LFO menus get indexed IDs in
    // their row builders.
    const std::pair<juce::ComboBox*, const char*> comboIds[] = {
        { &bankMenu, "combo:bank" }, { &presetMenu, "combo:preset" }, { &rateMenu, "combo:arpRate" },
        { &patternMenu, "combo:arpPattern" }, { &modeMenu, "combo:mirrorMode" }, { &axisMenu, "combo:mirrorAxis" },
        { &curveMenu, "combo:glideCurve" }, { &oscAMenu, "combo:oscAShape" }, { &oscBMenu, "combo:oscBShape" },
        { &subMenu, "combo:subShape" }, { &subOctMenu, "combo:subOctave" },
    };
    motionDisplay.setComponentID ("motionDisplay");
    for (const auto& [combo, id] : comboIds)
    {
        combo->setComponentID (id);
        combo->setColour (juce::ComboBox::outlineColourId, comboOutline);
    }

    // Everything is a child of design rather than of the editor, so the design's transform scales
    // it all as one; labels are added here because configureLabel does not add them.
    for (auto* c : std::initializer_list<juce::Component*> { &bankLabel, &bankMenu, &presetMenu, &previousButton, &nextButton,
                                                             &saveButton, &deleteButton, &artButton, &clearArtButton, &menuButton, &midiButton, &undoButton, &redoButton,
                                                             &arpToggle, &mirrorToggle, &monoToggle, &syncToggle,
                                                             &rateLabel, &rateMenu, &patternLabel, &patternMenu, &modeLabel, &modeMenu,
                                                             &axisLabel, &axisMenu, &curveLabel, &curveMenu,
                                                             &oscALabel, &oscBLabel, &subLabel, &subOctLabel,
                                                             &oscAMenu, &oscBMenu, &subMenu, &subOctMenu, &motionDisplay })
        design.addAndMakeVisible (c);

    // Items in the parameters' own choice order: the attachments select by position.
    rateMenu.addItemList ({ "1/8", "1/8T", "1/16", "1/16T", "1/32" }, 1);
    // Item IDs start at 1 because a combo box treats ID 0 as no selection.
    patternMenu.addItemList ({ "Up", "Down", "Up/Down", "Random", "Chord" }, 1);
    modeMenu.addItemList ({ "Power 5th", "Root Mirror", "Axis Mirror", "Oct Flip" }, 1);
    // Thirteen items: "Played Root" first, then the twelve pitch classes from C.
    axisMenu.addItemList ({ "Played Root", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" }, 1);
    curveMenu.addItemList ({ "Linear", "Exponential", "S-Curve" }, 1);
    // The three shape menus share one list, so their three parameters must share one choice order.
    for (auto* shapes : { &oscAMenu, &oscBMenu, &subMenu })
        shapes->addItemList ({ "Sine", "Triangle", "Saw", "Square", "Pulse", "Noise" }, 1);
    subOctMenu.addItemList ({ "-1", "-2" }, 1);

    // Preset bar actions; their bodies are defined in the actions file.
    bankMenu.onChange = [this] { bankMenuChanged(); };
    presetMenu.onChange = [this] { presetMenuChanged(); };
    previousButton.onClick = [this] { stepPreset (-1); };
    nextButton.onClick = [this] { stepPreset (1); };
    saveButton.onClick = [this] { savePreset(); };
    deleteButton.onClick = [this] { deletePreset(); };
    artButton.onClick = [this] { promptLoadCustomArtwork(); };
    menuButton.onClick = [this] { showWindowMenu(); };
    midiButton.onClick = [this] { showMidiPage(); };
    // An empty path clears the stored artwork; refreshCustomArtwork then brings the shown picture
    // in line with it.
    clearArtButton.onClick = [this] {
        processor.setCustomArtworkPath ({});
        refreshCustomArtwork();
    };

    // The search field is visible from the start while the browser itself is added hidden
    // (addChildComponent) and shown elsewhere.
    design.addAndMakeVisible (presetBrowser.getSearchField());
    design.addChildComponent (presetBrowser);

    // The route rows are built, then the 42 main sliders attached, then the LFO rows, which attach
    // their own rate and depth bars, so sliderAttachments holds the main sliders first.
    buildRouteRows();
    for (int i = 0; i < numSliders; ++i)
        attachSlider (sliderRows[i].parameterID, sliders[(size_t) i].slider);
    buildLfoRows();

    // Every value with its unit: amounts of 0 … 1 as percentages; knobs and LFO bars show theirs
    // at all times, the bars over their caption while pointed at, dragged or focused.
    for (int i = 0; i < numSliders; ++i)
    {
        // This runs after attachment, so getMaximum is the parameter's range: a suffixless bar
        // such as "Bloom" reads as a percentage when its range ends at 1, while "Master" keeps "
        // dB" whatever its range.
        auto& row = sliders[(size_t) i];
        if (row.slider.getTextValueSuffix().isEmpty() && row.slider.getMaximum() <= 1.0)
            SliderValues::showAsPercent (row.slider);
        if (sliderRows[i].knob)
        {
            // Knobs get a readout of their own placed in the design; bars hand their caption to
            // sliderValues, which shows the value over it.
            auto& readout = sliderValues.addReadout (row.slider, {});
            readout.setComponentID (juce::String ("value:") + sliderRows[i].caption);
            design.addAndMakeVisible (readout);
        }
        else
        {
            sliderValues.add (row.slider, row.caption);
        }
    }
    // Each LFO row gets two readouts whose IDs combine prefix and row: row 2 gives
    // "lfoRateValue:2" and "lfoDepthValue:2".
    for (size_t j = 0; j < lfoRates.size(); ++j)
    {
        SliderValues::showAsPercent (lfoDepths[j]);
        for (auto [bar, prefix] : { std::pair<juce::Slider*, const char*> { &lfoRates[j], "Rate" }, { &lfoDepths[j], "Depth" } })
        {
            auto& readout = sliderValues.addReadout (*bar, prefix);
            readout.setComponentID (juce::String ("lfo") + prefix + "Value:" + juce::String ((int) j));
            design.addAndMakeVisible (readout);
        }
    }

    auto& state = processor.getParameterState();
    const std::pair<juce::Button*, const char*> toggles[] = {
        { &arpToggle, "arpEnabled" }, { &mirrorToggle, "mirrorEnabled" }, { &monoToggle, "monoMode" }, { &syncToggle, "oscSync" },
    };
    // Each toggle is tagged with the same parameter ID its attachment then uses.
    for (const auto& [button, id] : toggles)
        MidiLearnMenu::tag (*button, id);
    for (const auto& [button, id] : toggles)
        buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, id, *button));
    const std::pair<juce::ComboBox*, const char*> combos[] = {
        { &rateMenu, "arpRate" }, { &patternMenu, "arpPattern" }, { &modeMenu, "mirrorMode" }, { &axisMenu, "mirrorAxis" },
        { &curveMenu, "glideCurve" }, { &oscAMenu, "oscAShape" }, { &oscBMenu, "oscBShape" }, { &subMenu, "subShape" },
        { &subOctMenu, "subOctave" },
    };
    // The combos are tagged and attached the same way as the toggles above.
    for (const auto& [combo, id] : combos)
        MidiLearnMenu::tag (*combo, id);
    for (const auto& [combo, id] : combos)
        comboAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, id, *combo));

    // With every control attached, the menus, route rows and artwork are filled from the
    // processor's current state.
    refreshBankMenu();
    refreshPresetMenu();
    syncMotionRoutingControls();
    refreshCustomArtwork();
    design.addAndMakeVisible (learnMenu);
    // Listens for the sound being replaced from outside the window; the destructor removes this
    // first.
    processor.getSoundChanges().addChangeListener (this);
    layoutDesign();   // again, now that the value readouts and badges exist
    // Last, so that the undo recorder can watch the complete set of controls.
    setUpUndo();

    // Tab visits the controls panel by panel, as a page is read: the preset bar, the upper
    // row's panels left to right, then the lower row's.
    auto bar = [this] (SliderId id) -> juce::Component* { return &sliders[(size_t) id].slider; };
    // "Human" sits with the preset bar in this order, though its SliderId places it among the
    // arpeggiator's bars.
    std::vector<juce::Component*> readingOrder {
        &bankMenu, &previousButton, &presetMenu, &nextButton, &saveButton, &deleteButton, &artButton, &clearArtButton, bar (human),
        &presetBrowser.getSearchField(), &undoButton, &redoButton, &midiButton, &menuButton,
        &monoToggle, &curveMenu, bar (master), bar (tune), bar (aRef), bar (width), bar (glide), bar (unison), bar (detune), bar (vintage),
        bar (attack), bar (release),
        &arpToggle, &rateMenu, &patternMenu, &mirrorToggle, &modeMenu, &axisMenu, bar (oct), bar (gate), bar (swing),
        bar (mDepth), bar (range), bar (mDelay),
    };
    // Each of the ten route rows adds its target menu, then its depth bar.
    for (size_t i = 0; i < routeTargets.size(); ++i)
    {
        readingOrder.push_back (&routeTargets[i]);
        readingOrder.push_back (&routeDepths[i]);
    }
    for (auto id : { bloom, shimmer, motion, drift, air, character })
        readingOrder.push_back (bar (id));
    for (auto* c : std::initializer_list<juce::Component*> { &oscAMenu, &oscBMenu, &subMenu, &subOctMenu, &syncToggle })
        readingOrder.push_back (c);
    for (auto id : { core, oscA, oscB, sub, fat, fmAmt, fmRatio, ring, pwm, cutoff, reso, morph, drive, envAmt, velEnv, keyTrk })
        readingOrder.push_back (bar (id));
    // Each LFO row adds its target, then its rate bar, then its depth bar.
    for (size_t j = 0; j < lfoTargets.size(); ++j)
        for (auto* c : std::initializer_list<juce::Component*> { &lfoTargets[j], &lfoRates[j], &lfoDepths[j] })
            readingOrder.push_back (c);
    for (auto id : { wow, flutter, sat })
        readingOrder.push_back (bar (id));
    keyboardFocus.setReadingOrder (readingOrder);
    // JUCE's combo boxes report their current text as their accessible title: the box's own
    // name goes into the description, so that a screen reader says which menu it is.
    for (auto* c : readingOrder)
        if (auto* box = dynamic_cast<juce::ComboBox*> (c))
            box->setDescription (box->getTitle());
    // The motion display is titled here rather than in the titles table, because it is not a
    // control the Tab order visits.
    motionDisplay.setTitle ("Hand Motion");
    motionDisplay.setDescription ("Live view of both hands' motion input");
}

// Callbacks into this window are cut off first: the change listener, the zoom save timer and the
// history's onChange (the history belongs to the processor and outlives the window) are removed,
// and the undo recorder is destroyed while the controls it watches still exist.
VelmoraSynthAudioProcessorEditor::~VelmoraSynthAudioProcessorEditor()
{
    processor.getSoundChanges().removeChangeListener (this);
    zoomSaveTimer.stopTimer();
    processor.getSoundHistory().onChange = nullptr;
    undoRecorder.reset();
    // No picture arrives for a window that is going.
    artworkLoader.cancel();
    chosenArtworkLoader.cancel();
    // No child may draw with a look and feel that is being destroyed.
    setLookAndFeel (nullptr);
}

//==============================================================================
void VelmoraSynthAudioProcessorEditor::configureSlider (juce::Slider& slider, juce::Label& caption, const juce::String& text)
{
    // The default style for every captioned bar; the constructor restyles knobs after this call.
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setTitle (text);
    caption.setText (text, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    caption.setColour (juce::Label::textColourId, Colour (0xf0f5f7f6));
    caption.setFont (juce::Font (10.5f, juce::Font::bold));
    design.addAndMakeVisible (caption);
    design.addAndMakeVisible (slider);
}

// Only styles the label; the caller adds it to the design.
void VelmoraSynthAudioProcessorEditor::configureLabel (juce::Label& label, const juce::String& text, juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (justification);
    label.setColour (juce::Label::textColourId, Colour (0xebf5f7f6));
    label.setFont (juce::Font (12.0f, juce::Font::plain));
}

// Depth bars run 0 … 100 in whole steps; a route depth is divided by 100 before it reaches the
// processor, so 35 becomes 0.35.
void VelmoraSynthAudioProcessorEditor::configureDepthSlider (juce::Slider& slider)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setRange (0.0, 100.0, 1.0);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setTextValueSuffix (" %");
}

// The attachment stays in sliderAttachments for the window's life; it keeps slider and parameter
// in step in both directions.
void VelmoraSynthAudioProcessorEditor::attachSlider (const char* parameterID, juce::Slider& slider)
{
    MidiLearnMenu::tag (slider, parameterID);
    sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        processor.getParameterState(), parameterID, slider));
}

// Route rows have no attachments: target and depth reach the processor through its setters, and
// syncMotionRoutingControls shows the processor's routes. Row i takes its caption from
// motionRouteDefaults[i], so that table must hold at least ten entries.
void VelmoraSynthAudioProcessorEditor::buildRouteRows()
{
    const auto& choices = VelmoraSynthAudioProcessor::getMotionTargetChoicesInternal();
    for (int i = 0; i < (int) routeLabels.size(); ++i)
    {
        const juce::String source (velmora::motionRouteDefaults[i].sourceLabel);
        auto& label = routeLabels[(size_t) i];
        configureLabel (label, source, juce::Justification::centredLeft);
        label.setColour (juce::Label::textColourId, Colour (0xffd9ebe6));
        label.setFont (juce::Font (10.0f, juce::Font::bold));
        label.setComponentID ("routeLabel:" + juce::String (i));

        auto& menu = routeTargets[(size_t) i];
        fillTargetMenu (menu, "Route Target", choices);
        menu.setColour (juce::ComboBox::outlineColourId, comboOutline);
        menu.setComponentID ("routeTarget:" + juce::String (i));
        menu.setTitle ("Route Target " + source);

        auto& depth = routeDepths[(size_t) i];
        configureDepthSlider (depth);
        depth.setComponentID ("routeDepth:" + juce::String (i));
        depth.setTitle ("Route Depth " + source);

        // The bar's 0 … 100 becomes 0 … 1: a bar at 50 sets a depth of 0.5.
        depth.onValueChange = [this, i] { processor.setMotionRouteDepth (i, (float) (routeDepths[(size_t) i].getValue() / 100.0)); };
        menu.onChange = [this, i] {
            // The selected ID less 100 is taken as the position in the choice list, e.g. ID 103
            // gives position 3. A position outside the list, as with no selection (ID 0), is
            // ignored.
            const int position = routeTargets[(size_t) i].getSelectedId() - 100;
            const auto& list = VelmoraSynthAudioProcessor::getMotionTargetChoicesInternal();
            if (juce::isPositiveAndBelow (position, (int) list.size()))
                processor.setMotionRouteTarget (i, list[(size_t) position].parameterId);
        };

        design.addAndMakeVisible (label);
        design.addAndMakeVisible (menu);
        design.addAndMakeVisible (depth);
    }
}

// Unlike the route rows, rate and depth are attached to parameters; only the target goes through a
// processor setter. Row j takes its caption from lfoDefaults[j] and its parameter IDs from the
// lfoRate and lfoDepth tables at j.
void VelmoraSynthAudioProcessorEditor::buildLfoRows()
{
    const auto& choices = VelmoraSynthAudioProcessor::getMotionTargetChoicesInternal();
    for (int j = 0; j < (int) lfoLabels.size(); ++j)
    {
        const juce::String name (velmora::lfoDefaults[j].label);
        auto& label = lfoLabels[(size_t) j];
        configureLabel (label, name, juce::Justification::centredLeft);
        label.setColour (juce::Label::textColourId, Colour (0xfffbfcfc));
        label.setFont (juce::Font (10.0f, juce::Font::bold));
        label.setComponentID ("lfoLabel:" + juce::String (j));

        auto& menu = lfoTargets[(size_t) j];
        fillTargetMenu (menu, "Mod Target", choices);
        menu.setColour (juce::ComboBox::outlineColourId, comboOutline);
        menu.setComponentID ("lfoTarget:" + juce::String (j));
        menu.setTitle ("LFO Target " + name);
        menu.onChange = [this, j] {
            // Same mapping as the route targets: the ID less 100 is the position, and any position
            // outside the list is ignored.
            const int position = lfoTargets[(size_t) j].getSelectedId() - 100;
            const auto& list = VelmoraSynthAudioProcessor::getMotionTargetChoicesInternal();
            if (juce::isPositiveAndBelow (position, (int) list.size()))
                processor.setLfoTarget (j, list[(size_t) position].parameterId);
        };

        auto& rate = lfoRates[(size_t) j];
        // The rate bar gets the same bar style as configureSlider and a " Hz" suffix, but no
        // caption label.
        rate.setSliderStyle (juce::Slider::LinearHorizontal);
        rate.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        rate.setTextValueSuffix (" Hz");
        rate.setComponentID ("lfoRate:" + juce::String (j));
        rate.setTitle ("LFO Rate " + name);

        auto& depth = lfoDepths[(size_t) j];
        configureDepthSlider (depth);
        depth.setComponentID ("lfoDepth:" + juce::String (j));
        depth.setTitle ("LFO Depth " + name);

        design.addAndMakeVisible (label);
        design.addAndMakeVisible (menu);
        design.addAndMakeVisible (rate);
        design.addAndMakeVisible (depth);
        attachSlider (velmora::paramIDs::lfoRate[j], rate);
        attachSlider (velmora::paramIDs::lfoDepth[j], depth);
    }
}

//==============================================================================
void VelmoraSynthAudioProcessorEditor::showWindowMenu()
{
    // The items run after the menu closes, when the window may already be gone; the SafePointer is
    // then null and the item does nothing.
    juce::PopupMenu menu;
    const juce::Component::SafePointer<VelmoraSynthAudioProcessorEditor> safe (this);
    menu.addItem ("Export Preset...", [safe] { if (safe != nullptr) safe->exportPreset(); });
    menu.addItem ("Import Presets...", [safe] { if (safe != nullptr) safe->importPresets(); });
    menu.addSeparator();
    // The zoom steps follow the separator, below Export and Import.
    addZoomItems (menu);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&menuButton));
}

void VelmoraSynthAudioProcessorEditor::setUpUndo()
{
    // SAVE and DEL change the store, not the sound; the history is the processor's, so it
    // outlives this window.
    for (auto* b : { &saveButton, &deleteButton, &undoButton, &redoButton, &menuButton, &midiButton })
        b->getProperties().set (UndoRecorder::skipProperty, true);
    // The recorder writes into the processor's history and calls afterSoundChange after each step
    // it applies.
    undoRecorder = std::make_unique<UndoRecorder> (processor.getSoundHistory(), [this] { afterSoundChange(); });
    undoRecorder->watch (design);
    // The recorder receives the window's key presses; keyboard focus is needed for them to arrive.
    addKeyListener (undoRecorder.get());
    setWantsKeyboardFocus (true);

    // These three show symbols and are drawn with the look and feel's symbol style.
    for (auto* b : { &undoButton, &redoButton, &menuButton })
        b->getProperties().set (HalcyraLookAndFeel::symbolButtonProperty, true);
    undoButton.onClick = [this] { undo(); };
    redoButton.onClick = [this] { redo(); };
    // Keeps the arrows' enabled state in step with every change to the history; the destructor
    // clears this callback.
    processor.getSoundHistory().onChange = [this] { refreshUndoButtons(); };
    refreshUndoButtons();
}

void VelmoraSynthAudioProcessorEditor::refreshUndoButtons()
{
    // Each arrow is enabled only when the history has a step in its direction.
    undoButton.setEnabled (processor.getSoundHistory().canUndo());
    redoButton.setEnabled (processor.getSoundHistory().canRedo());
}
