#pragma once

#include "PluginProcessor.h"
#include "editor/ArtworkLoader.h"
#include "editor/HalcyraLookAndFeel.h"
#include "editor/MidiLearnMenu.h"
#include "editor/MidiPage.h"
#include "editor/KeyboardFocus.h"
#include "editor/MotionDisplay.h"
#include "editor/PresetBrowser.h"
#include "editor/UndoRecorder.h"
#include "editor/WindowZoom.h"
#include "editor/SegmentedComboBox.h"
#include "editor/SliderValues.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

/** The plug-in window: a fixed 1560 × 900 faceplate holding every sound control in its panel,
    the bank and preset bar, the ten hand-motion route rows, the eight LFO rows and the live
    motion view. Parameter controls follow their parameters through attachments; menus, routes
    and artwork are brought up to date after the window's own actions. */
class VelmoraSynthAudioProcessorEditor : public juce::AudioProcessorEditor,
                                         private juce::ChangeListener,
                                         public juce::FileDragAndDropTarget
{
public:
    explicit VelmoraSynthAudioProcessorEditor (VelmoraSynthAudioProcessor&);
    ~VelmoraSynthAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    /** The user's zoom, 0.75 … 2 (1 shows the design at 1560 × 900); the window's size follows and
        the choice is remembered for this screen. The host's display scale multiplies it. */
    void setZoom (float newZoom);
    float getZoom() const noexcept { return zoom; }
    void setScaleFactor (float newScale) override;

    /** Takes the zoom this screen calls for: the one the user chose there before, else the
        largest step that fits its user area. The window does this with the main screen as it
        opens; tests name a screen of their own. */
    void showOnScreen (juce::Rectangle<int> screenArea, juce::Rectangle<int> userArea);

    /** The component every control of the design sits in, at 1560 × 900 before the zoom. */
    juce::Component& getDesign() noexcept { return design; }

    /** One step back or forward in the sound's history (Ctrl+Z, Ctrl+Shift+Z or Ctrl+Y, and the
        preset bar's two arrows). */
    void undo() { undoRecorder->undo(); }
    void redo() { undoRecorder->redo(); }
    UndoRecorder& getUndoRecorder() noexcept { return *undoRecorder; }
    PresetBrowser& getPresetBrowser() noexcept { return presetBrowser; }

    /** The captions of the bars and knobs in the order they are configured and attached. */
    enum SliderId
    {
        master, tune, aRef, width, glide, unison, detune, drift, vintage, character, attack, release,
        bloom, shimmer, motion, air, core, oscA, oscB, sub, fat, cutoff, reso, morph, drive, envAmt,
        velEnv, keyTrk, fmAmt, fmRatio, ring, pwm, wow, flutter, sat, oct, gate, swing, human,
        mDepth, range, mDelay, numSliders
    };

    // Stand-ins for the two asynchronous dialogs and the failure box, for tests to answer;
    // left empty, the window opens the real ones. Each completion may come after the window
    // is gone, and then does nothing.
    using DeleteAnswer = std::function<void (bool confirmed)>;
    using ArtworkAnswer = std::function<void (const juce::File& chosen)>;
    std::function<void (DeleteAnswer)> askToConfirmDelete;
    std::function<void (const juce::String& title, const juce::String& message)> reportStoreFailure;
    std::function<void (ArtworkAnswer)> askForArtworkFile;
    std::function<void()> reportArtworkLoadFailure;

    // Stand-ins for the preset file dialogs (as above); failures are told through
    // reportStoreFailure when it is set.
    using FileAnswer = std::function<void (const juce::File& chosen)>;
    using FilesAnswer = std::function<void (const juce::Array<juce::File>& chosen)>;
    std::function<void (FileAnswer)> askForExportFile;
    std::function<void (FilesAnswer)> askForImportFiles;

    /** "Export…" and "Import…" of the window's menu. */
    void exportPreset();
    void importPresets();
    /** Reads preset files (and the preset files in folders) into the user store. */
    void importPresetFiles (const juce::StringArray& paths);

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    const juce::Image& getCustomArtwork() const noexcept { return customArtwork; }

    /** The values shown over the captions and typed in (for tests). */
    SliderValues& getSliderValues() noexcept { return sliderValues; }

    /** Tab order and the focus ring (for tests). */
    KeyboardFocus& getKeyboardFocus() noexcept { return keyboardFocus; }

    /** The artwork is read off the message thread and shown when it is ready. This waits up to
        `timeoutMs` for a read under way and shows its outcome now (for tests, and for tools that
        paint the window once); true when nothing is left pending. */
    bool waitForArtwork (int timeoutMs = 30000);

    /** Replaces the decoded pictures (an invalid image stands for one that did not decode), so
        that tests can paint the window as it looks when a picture fails. */
    void replacePictures (const juce::Image& wave, const juce::Image& faceplate, const juce::Image& keyedLogoImage)
    {
        waveImage = wave;
        faceplateImage = faceplate;
        keyedLogo = keyedLogoImage;
        backgroundCache = {};
        repaint();
    }

    /** Opens the MIDI page over the panels (controller routes, learned controllers, MPE,
        program changes, tuning); its Close button or Escape closes it. */
    void showMidiPage();
    MidiPage* getMidiPage() noexcept { return midiPage.get(); }

    /** Paints every layer afresh instead of copying the fixed ones (tests compare the two). */
    void setBackgroundCacheEnabled (bool enabled) { backgroundCacheEnabled = enabled; backgroundCache = {}; }

private:
    struct CaptionedSlider
    {
        juce::Label caption;
        juce::Slider slider;
    };

    // Construction.
    void layoutDesign();
    void configureSlider (juce::Slider&, juce::Label&, const juce::String& text);
    void configureLabel (juce::Label&, const juce::String& text, juce::Justification);
    void configureDepthSlider (juce::Slider&);
    void attachSlider (const char* parameterID, juce::Slider&);
    void buildRouteRows();
    void buildLfoRows();
    void loadImages();

    // Actions (presets, routing, artwork).
    void refreshBankMenu();
    void refreshPresetMenu();
    void syncMotionRoutingControls();
    void refreshCustomArtwork();
    void promptLoadCustomArtwork();
    void bankMenuChanged();
    void presetMenuChanged();
    void stepPreset (int step);
    void savePreset();
    void deletePreset();
    void showStoreResult (const juce::String& title, const juce::String& what, const juce::Result& result);
    void storeChosenArtwork (const juce::File& chosen);
    void keepChosenArtwork (const juce::File& chosen, velmora::ArtworkFile::Result);
    void showArtwork (const juce::Image&);
    void afterSoundChange();
    void placeMidiOverlays();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;   // the sound replaced from outside
    void loadPresetFromWindow (const std::function<void()>& load);
    void chooseFromBrowser (const PresetBrowser::Entry&);
    void reportPresetFiles (const juce::String& title, const juce::String& message);

    // Zoom.
    void setUpZoom();
    void applyZoom (float newZoom);
    void rememberZoom();
    void addZoomItems (juce::PopupMenu&);
    void showWindowMenu();
    void setUpUndo();
    void refreshUndoButtons();

    // Painting.
    void paintBackgroundLayers (juce::Graphics&);
    void paintHeaderTexts (juce::Graphics&);
    void drawPanel (juce::Graphics&, juce::Rectangle<float> area, juce::Colour fill, juce::Colour outline, juce::Colour accent) const;
    void drawSectionHeader (juce::Graphics&, juce::Rectangle<int> area, const juce::String& title, const juce::String& code, juce::Colour accent) const;

    //==============================================================================
    VelmoraSynthAudioProcessor& processor;
    juce::Component design;   // holds every control at design size; its transform is the zoom
    MotionDisplay motionDisplay;
    std::unique_ptr<HalcyraLookAndFeel> lookAndFeel;

    std::array<CaptionedSlider, numSliders> sliders;
    juce::Label bankLabel, rateLabel, patternLabel, modeLabel, axisLabel, curveLabel,
                oscALabel, oscBLabel, subLabel, subOctLabel;
    juce::ToggleButton arpToggle { "Arp On" }, mirrorToggle { "Mirror" }, monoToggle { "Mono" }, syncToggle { "Sync" };
    juce::ComboBox bankMenu, presetMenu;
    SegmentedComboBox rateMenu, patternMenu, modeMenu, axisMenu, curveMenu, oscAMenu, oscBMenu, subMenu, subOctMenu;
    juce::TextButton previousButton { "<" }, nextButton { ">" }, saveButton { "Store" }, deleteButton { "Delete" },
                     artButton { "Load Art" }, clearArtButton { "Clear Art" }, menuButton { "Window Menu" },
                     midiButton { "MIDI" }, undoButton { "Undo" }, redoButton { "Redo" };

    std::array<juce::Label, 10> routeLabels;
    std::array<juce::ComboBox, 10> routeTargets;
    std::array<juce::Slider, 10> routeDepths;

    std::array<juce::Label, 8> lfoLabels;
    std::array<juce::ComboBox, 8> lfoTargets;
    std::array<juce::Slider, 8> lfoRates, lfoDepths;

    SliderValues sliderValues;   // after the sliders it listens to
    KeyboardFocus keyboardFocus { *this };

    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>> comboAttachments;

    std::unique_ptr<juce::FileChooser> artworkChooser, presetFileChooser;
    PresetBrowser presetBrowser { processor, [this] (const PresetBrowser::Entry& e) { chooseFromBrowser (e); } };
    std::unique_ptr<UndoRecorder> undoRecorder;   // made last: it listens to the controls
    ArtworkLoader artworkLoader;        // the picture the state names
    ArtworkLoader chosenArtworkLoader;  // a picture chosen through ART, checked before it is kept
    juce::String artworkPath;           // the path customArtwork (or the read under way) is of

    MidiLearnMenu learnMenu { processor };   // above every control: takes their context clicks
    std::unique_ptr<MidiPage> midiPage;

    juce::Image waveImage, faceplateImage, keyedLogo, customArtwork;
    juce::Image backgroundCache;   // the fixed layers, painted once (see paint)
    bool backgroundCacheEnabled = true;

    float zoom = 1.0f, hostScale = 1.0f;
    bool zoomChosenByUser = false, applyingZoom = false;
    juce::String zoomScreen;             // the screen the zoom is remembered for
    juce::Rectangle<int> screenUserArea;
    struct ZoomSaveTimer : juce::Timer
    {
        explicit ZoomSaveTimer (VelmoraSynthAudioProcessorEditor& e) : editor (e) {}
        void timerCallback() override { editor.rememberZoom(); }
        VelmoraSynthAudioProcessorEditor& editor;
    };
    ZoomSaveTimer zoomSaveTimer { *this };

    juce::Rectangle<int> headerArea, presetBarArea, ampArea, envArea, arpArea, nodeArea,
                         toneArea, oscArea, filterArea, matrixArea, fxArea, headerInnerArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoraSynthAudioProcessorEditor)
};
