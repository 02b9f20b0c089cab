// What the window's menus and buttons do: banks and presets (choose, step, save, delete), the
// motion-route and LFO rows, and the user's own artwork. Every action goes through the
// processor and then brings the menus, route rows and artwork up to date.

#include "plugin/PluginEditor.h"
#include "plugin/FactoryPresets.h"
#include "plugin/SafeFileWrite.h"

namespace
{
constexpr int bankIdBase = 3000, factoryIdBase = 1000, userIdBase = 2000, targetIdBase = 100;

juce::String factoryBankOf (int index)
{
    const auto& presets = velmora::getFactoryPresets();
    return juce::isPositiveAndBelow (index, (int) presets.size()) ? velmora::sanitiseFactoryBankId (presets[(size_t) index].bankId)
                                                                   : juce::String ("A");
}

int targetPosition (const juce::String& parameterId)
{
    const auto& choices = VelmoraSynthAudioProcessor::getMotionTargetChoicesInternal();
    for (size_t k = 0; k < choices.size(); ++k)
        if (parameterId == choices[k].parameterId)
            return (int) k;
    return 0;   // "None"
}
}

//==============================================================================
void VelmoraSynthAudioProcessorEditor::refreshBankMenu()
{
    bankMenu.clear (juce::dontSendNotification);
    const auto ids = processor.getFactoryBankIds();
    for (int p = 0; p < ids.size(); ++p)
        bankMenu.addItem (processor.getFactoryBankDisplayName (ids[p]), bankIdBase + p);
    bankMenu.setSelectedId (bankIdBase + juce::jmax (0, ids.indexOf (processor.getSelectedFactoryBank())), juce::dontSendNotification);
}

void VelmoraSynthAudioProcessorEditor::refreshPresetMenu()
{
    refreshBankMenu();
    presetMenu.clear (juce::dontSendNotification);

    const auto bank = processor.getSelectedFactoryBank();
    const auto indices = processor.getFactoryPresetIndicesForBank (bank);
    const auto& factory = velmora::getFactoryPresets();
    presetMenu.addSectionHeading (processor.getFactoryBankDisplayName (bank));
    for (int k : indices)
        presetMenu.addItem (juce::isPositiveAndBelow (k, (int) factory.size()) ? juce::String (factory[(size_t) k].name) : juce::String(),
                            factoryIdBase + k);

    const auto& user = processor.getUserPresets();
    if (! user.empty())
    {
        presetMenu.addSeparator();
        presetMenu.addSectionHeading ("User Patches");
        for (size_t u = 0; u < user.size(); ++u)
            presetMenu.addItem (user[u].name, userIdBase + (int) u);
    }

    const int selectedUser = processor.getSelectedUserPresetIndex();
    const int program = processor.getCurrentProgram();
    const int selection = selectedUser >= 0 ? userIdBase + selectedUser
                        : indices.contains (program) ? factoryIdBase + program
                        : 0;
    presetMenu.setSelectedId (selection, juce::dontSendNotification);
    deleteButton.setEnabled (selectedUser >= 0);
    repaint();   // the header shows the preset's name
}

void VelmoraSynthAudioProcessorEditor::bankMenuChanged()
{
    const int id = bankMenu.getSelectedId();
    if (id >= bankIdBase)
    {
        const auto ids = processor.getFactoryBankIds();
        const auto bank = velmora::sanitiseFactoryBankId (ids[id - bankIdBase]);
        processor.setSelectedFactoryBank (bank);

        // A factory sound follows the bank to its first preset; a user preset stays as it is.
        if (processor.getSelectedUserPresetIndex() < 0)
        {
            const auto indices = processor.getFactoryPresetIndicesForBank (bank);
            if (! indices.isEmpty() && factoryBankOf (processor.getCurrentProgram()) != bank)
            {
                processor.setCurrentProgram (indices.getFirst());
                afterSoundChange();
                return;
            }
        }
    }
    refreshPresetMenu();
}

void VelmoraSynthAudioProcessorEditor::presetMenuChanged()
{
    const int id = presetMenu.getSelectedId();
    if (id >= userIdBase)
        processor.loadUserPreset (id - userIdBase);
    else if (id >= factoryIdBase)
        processor.setCurrentProgram (id - factoryIdBase);
    afterSoundChange();
}

void VelmoraSynthAudioProcessorEditor::afterSoundChange()
{
    syncMotionRoutingControls();
    refreshCustomArtwork();
    refreshPresetMenu();
}

void VelmoraSynthAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A MIDI program change, a host's state restore: the menus and rows follow the new sound.
    afterSoundChange();
    if (midiPage != nullptr)
        midiPage->refresh();
}

void VelmoraSynthAudioProcessorEditor::stepPreset (int step)
{
    const int selectedUser = processor.getSelectedUserPresetIndex();
    if (selectedUser >= 0)
    {
        const int n = (int) processor.getUserPresets().size();
        if (n == 0)
            return;
        processor.loadUserPreset ((n + step + selectedUser) % n);
    }
    else
    {
        const auto indices = processor.getFactoryPresetIndicesForBank (processor.getSelectedFactoryBank());
        const int n = indices.size();
        if (n == 0)
            return;
        const int position = juce::jmax (0, indices.indexOf (processor.getCurrentProgram()));
        processor.setCurrentProgram (indices[(step + n + position) % n]);
    }
    afterSoundChange();
}

void VelmoraSynthAudioProcessorEditor::savePreset()
{
    if (processor.getSelectedUserPresetIndex() >= 0)
    {
        const auto name = processor.getCurrentPresetDisplayName();
        showStoreResult ("Save Failed", "\"" + name + "\" could not be saved", processor.saveUserPreset (name));   // over itself, by its own name
        return;
    }

    auto base = processor.getCurrentPresetDisplayName().trim();
    if (base.isEmpty())
        base = "Halcyra Patch";
    // Names compare ignoring case in the store, so a candidate differing only in case would
    // overwrite an existing patch: skip those too.
    auto taken = [this] (const juce::String& name) { return processor.findUserPresetIndexByName (name) >= 0; };
    auto candidate = base + " User";
    for (int k = 2; taken (candidate); ++k)
        candidate = base + " User " + juce::String (k);

    showStoreResult ("Save Failed", "\"" + candidate + "\" could not be saved", processor.saveUserPreset (candidate));
}

void VelmoraSynthAudioProcessorEditor::showStoreResult (const juce::String& title, const juce::String& what, const juce::Result& result)
{
    refreshPresetMenu();
    if (result.wasOk())
        return;

    // Said plainly, so nobody trusts a preset that is not on disk; the sound itself is kept.
    const auto message = what + ": " + result.getErrorMessage() + ".\nThe sound is unchanged; the user presets on disk are as they were.";
    if (reportStoreFailure)
        reportStoreFailure (title, message);
    else
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK", this);
}

void VelmoraSynthAudioProcessorEditor::deletePreset()
{
    if (processor.getSelectedUserPresetIndex() < 0)
        return;

    // The answer may come after the window closed, or after the selection moved on: only the
    // preset that was asked about is deleted, and only while the window exists.
    const auto asked = processor.getUserPresets()[(size_t) processor.getSelectedUserPresetIndex()].name;
    DeleteAnswer answer = [safe = juce::Component::SafePointer<VelmoraSynthAudioProcessorEditor> (this), asked] (bool confirmed) {
        if (! confirmed || safe == nullptr)
            return;
        auto& p = safe->processor;
        const int selected = p.getSelectedUserPresetIndex();
        if (selected < 0 || ! p.getUserPresets()[(size_t) selected].name.equalsIgnoreCase (asked))
            return;
        safe->showStoreResult ("Delete Failed", "\"" + asked + "\" could not be deleted", p.deleteSelectedUserPreset());
    };

    if (askToConfirmDelete)
    {
        askToConfirmDelete (std::move (answer));
        return;
    }
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "Delete Patch",
                                        "Remove the selected user patch from Halcyra?", "Delete", "Cancel", this,
                                        juce::ModalCallbackFunction::create ([answer] (int result) { answer (result != 0); }));
}

//==============================================================================
void VelmoraSynthAudioProcessorEditor::syncMotionRoutingControls()
{
    for (int i = 0; i < (int) routeTargets.size(); ++i)
    {
        routeTargets[(size_t) i].setSelectedId (targetIdBase + targetPosition (processor.getMotionRouteTarget (i)), juce::dontSendNotification);
        routeDepths[(size_t) i].setValue (processor.getMotionRouteDepth (i) * 100.0, juce::dontSendNotification);
    }
    for (int j = 0; j < (int) lfoTargets.size(); ++j)
        lfoTargets[(size_t) j].setSelectedId (targetIdBase + targetPosition (processor.getLfoTarget (j)), juce::dontSendNotification);
}

//==============================================================================
void VelmoraSynthAudioProcessorEditor::refreshCustomArtwork()
{
    const auto path = processor.getParameterState().state["customArtworkPath"].toString().trim();
    clearArtButton.setEnabled (path.isNotEmpty());   // a dead path stays clearable
    if (path == artworkPath && (customArtwork.isValid() || artworkLoader.isLoading()))
        return;   // shown or on its way: a change of preset need not read it again

    artworkPath = path;
    artworkLoader.cancel();
    showArtwork ({});
    if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
        artworkLoader.load (juce::File (path), [this] (velmora::ArtworkFile::Result result) { showArtwork (result.image); });
}

void VelmoraSynthAudioProcessorEditor::showArtwork (const juce::Image& image)
{
    customArtwork = image;
    backgroundCache = {};   // the artwork is one of its layers
    repaint();
}

bool VelmoraSynthAudioProcessorEditor::waitForArtwork (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    auto left = [deadline] { return (int) juce::jmax<juce::int64> (0, (juce::int64) deadline - (juce::int64) juce::Time::getMillisecondCounter()); };
    const bool chosenDone = chosenArtworkLoader.waitForPending (left());
    return artworkLoader.waitForPending (left()) && chosenDone;
}

void VelmoraSynthAudioProcessorEditor::promptLoadCustomArtwork()
{
    ArtworkAnswer answer = [safe = juce::Component::SafePointer<VelmoraSynthAudioProcessorEditor> (this)] (const juce::File& chosen) {
        if (safe != nullptr)
            safe->storeChosenArtwork (chosen);
    };

    if (askForArtworkFile)
    {
        askForArtworkFile (std::move (answer));
        return;
    }

    artworkChooser = std::make_unique<juce::FileChooser> ("Load custom Halcyra artwork", juce::File(), "*.png;*.jpg;*.jpeg");
    artworkChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                 [answer] (const juce::FileChooser& chooser) { answer (chooser.getResult()); });
}

void VelmoraSynthAudioProcessorEditor::storeChosenArtwork (const juce::File& chosen)
{
    artworkChooser.reset();
    if (chosen == juce::File() || ! chosen.exists() || chosen.isDirectory())
        return;

    chosenArtworkLoader.load (chosen, [this, chosen] (velmora::ArtworkFile::Result result) {
        keepChosenArtwork (chosen, std::move (result));
    }, true);
}

void VelmoraSynthAudioProcessorEditor::keepChosenArtwork (const juce::File& chosen, velmora::ArtworkFile::Result result)
{
    if (! result.ok())
    {
        if (reportArtworkLoadFailure)
            reportArtworkLoadFailure();
        else
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Artwork Load Failed",
                                                    "Halcyra could not read that image. Use a PNG or JPEG file.", "OK", this);
        return;
    }

    // A copy beside the user presets, so the sound keeps its picture when the original moves.
    const auto dataRoot = velmora::UserPresetFile::dataRoot();
    const auto folder = dataRoot.getChildFile ("Marrowfen").getChildFile ("Halcyra");
    const auto older = dataRoot.getChildFile ("Quenmara").getChildFile ("Halcyra");
    if (! folder.isDirectory() && older.isDirectory())
        older.copyDirectoryTo (folder);

    auto path = chosen.getFullPathName();
    const auto artworkFolder = folder.getChildFile ("Artwork");
    if (artworkFolder.createDirectory())
    {
        const auto destination = artworkFolder.getChildFile (juce::File::createLegalFileName (chosen.getFileName()));
        // The bytes that decoded, written whole (the chosen file may have changed since); a copy
        // chosen from the Artwork folder itself is kept as it is.
        if (destination != chosen)
            velmora::SafeFileWrite::removeStaleTemporaries (destination);   // from a copy killed midway
        if (destination == chosen || velmora::SafeFileWrite::replace (destination, result.bytes.getData(), result.bytes.getSize()).wasOk())
            path = destination.getFullPathName();
    }

    processor.getSoundHistory().perform ([&] { processor.setCustomArtworkPath (path); });
    artworkLoader.cancel();
    artworkPath = processor.getParameterState().state["customArtworkPath"].toString();
    clearArtButton.setEnabled (true);
    showArtwork (result.image);   // what was just decoded: no need to read the copy back
}
