// Single preset files in the window: "Export…" writes the current sound as one ".halcyra" file,
// "Import…" and files dropped on the window read one or many (or the preset files in a folder)
// into the user store. A file that cannot be read is named in a message and changes nothing.

#include "plugin/PluginEditor.h"
#include "plugin/PresetFile.h"

namespace
{
juce::String presetWildcard() { return juce::String ("*") + velmora::PresetFile::extension; }
}

// Asks for a file and writes the current state there as one preset under the current display name;
// the name is captured now, before the dialog opens.
void VelmoraSynthAudioProcessorEditor::exportPreset()
{
    const auto name = processor.getCurrentPresetDisplayName().trim();
    // The answer may arrive after the window is gone, so it holds a SafePointer and does nothing
    // in that case; an empty File means the choice was cancelled.
    FileAnswer answer = [safe = juce::Component::SafePointer<VelmoraSynthAudioProcessorEditor> (this), name] (const juce::File& chosen) {
        if (safe == nullptr || chosen == juce::File())
            return;
        // The preset extension is added when the chosen name lacks it.
        const auto file = chosen.hasFileExtension (velmora::PresetFile::extension) ? chosen : chosen.withFileExtension (velmora::PresetFile::extension);
        const auto snapshot = safe->processor.createPresetStateSnapshot ("user", name);
        // Only a failed write is reported; a successful one shows nothing.
        if (const auto written = velmora::PresetFile::write (file, name, snapshot); written.failed())
            safe->reportPresetFiles ("Export Failed", "\"" + file.getFileName() + "\" could not be written: " + written.getErrorMessage() + ".");
    };

    // When the hook is set, it supplies the file instead of a native dialog.
    if (askForExportFile)
    {
        askForExportFile (std::move (answer));
        return;
    }
    // Suggests the documents folder and the preset name made legal as a file name, or a default
    // name when the sound has none.
    const auto suggested = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                               .getChildFile (juce::File::createLegalFileName (name.isEmpty() ? juce::String ("Halcyra Patch") : name) + velmora::PresetFile::extension);
    // Kept in a member so the chooser lives until its asynchronous callback has run; the next
    // export or import replaces it.
    presetFileChooser = std::make_unique<juce::FileChooser> ("Export the sound as a preset file", suggested, presetWildcard());
    presetFileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                        | juce::FileBrowserComponent::warnAboutOverwriting,
                                    [answer] (const juce::FileChooser& chooser) { answer (chooser.getResult()); });
}

void VelmoraSynthAudioProcessorEditor::importPresets()
{
    // Turns the chosen files and folders into paths and passes them to importPresetFiles, the same
    // route dropped files take.
    FilesAnswer answer = [safe = juce::Component::SafePointer<VelmoraSynthAudioProcessorEditor> (this)] (const juce::Array<juce::File>& chosen) {
        if (safe == nullptr)
            return;
        juce::StringArray paths;
        for (const auto& f : chosen)
            paths.add (f.getFullPathName());
        safe->importPresetFiles (paths);
    };

    if (askForImportFiles)
    {
        askForImportFiles (std::move (answer));
        return;
    }
    presetFileChooser = std::make_unique<juce::FileChooser> ("Import preset files (or a folder of them)", juce::File(), presetWildcard());
    presetFileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                        | juce::FileBrowserComponent::canSelectDirectories | juce::FileBrowserComponent::canSelectMultipleItems,
                                    [answer] (const juce::FileChooser& chooser) { answer (chooser.getResults()); });
}

void VelmoraSynthAudioProcessorEditor::importPresetFiles (const juce::StringArray& paths)
{
    // collect turns the paths, folders included, into the preset files to read.
    const auto files = velmora::PresetFile::collect (paths);
    std::vector<VelmoraSynthAudioProcessor::UserPreset> presets;
    juce::StringArray refused;
    // Each file is read on its own: a readable one joins the batch, and an unreadable one adds its
    // error message while the rest still go on.
    for (const auto& file : files)
    {
        velmora::PresetFile::Preset preset;
        if (const auto read = velmora::PresetFile::read (file, preset); read.wasOk())
            presets.push_back ({ preset.name, preset.state });
        else
            refused.add (read.getErrorMessage());
    }
    // Finding nothing at all is reported as a refusal too, so the user is told why nothing
    // happened.
    if (files.isEmpty())
        refused.add ("No preset files (" + presetWildcard() + ") were found there");

    juce::StringArray names;
    // The whole batch is added in one call; on failure nothing is loaded and only the store's
    // error is shown. names receives the names the presets were stored under, which the load below
    // looks up.
    if (const auto added = processor.addUserPresets (presets, names); added.failed())
    {
        showStoreResult ("Import Failed", "The presets could not be added", added);
        return;
    }

    // The first new preset is loaded, so the import is heard at once (and undone like any load).
    if (! names.isEmpty())
        loadPresetFromWindow ([this, first = names[0]] { processor.loadUserPreset (processor.findUserPresetIndexByName (first)); });
    else
        refreshPresetMenu();

    // Refusals are listed one per line, each ending in a full stop, followed by either the names
    // imported or a note that nothing changed.
    if (! refused.isEmpty())
        reportPresetFiles (names.isEmpty() ? "Nothing Imported" : "Some Files Not Imported",
                           refused.joinIntoString (".\n") + ".\n"
                               + (names.isEmpty() ? juce::String ("Nothing was changed.")
                                                  : "Imported: " + names.joinIntoString (", ") + "."));
}

void VelmoraSynthAudioProcessorEditor::loadPresetFromWindow (const std::function<void()>& load)
{
    // Runs the load through the sound history so it can be undone, then lets the window catch up
    // with the new sound.
    processor.getSoundHistory().perform (load);
    afterSoundChange();
}

void VelmoraSynthAudioProcessorEditor::chooseFromBrowser (const PresetBrowser::Entry& entry)
{
    loadPresetFromWindow ([this, entry] {
        if (entry.user)
        {
            processor.loadUserPreset (processor.findUserPresetIndexByName (entry.name));
            return;
        }
        // The bank is set before the program, so the processor's selected bank matches the entry
        // when its index is applied.
        processor.setSelectedFactoryBank (entry.bank);
        processor.setCurrentProgram (entry.index);
    });
}

void VelmoraSynthAudioProcessorEditor::reportPresetFiles (const juce::String& title, const juce::String& message)
{
    // The hook, when set, takes the message instead of an alert box.
    if (reportStoreFailure)
        reportStoreFailure (title, message);
    else
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK", this);
}

bool VelmoraSynthAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Accepts the drag when any one path is a preset file or a folder; the drop then passes every
    // path, and collect keeps only the preset files.
    for (const auto& path : files)
        if (juce::File (path).hasFileExtension (velmora::PresetFile::extension) || juce::File (path).isDirectory())
            return true;
    return false;
}

void VelmoraSynthAudioProcessorEditor::filesDropped (const juce::StringArray& files, int, int)
{
    importPresetFiles (files);
}
