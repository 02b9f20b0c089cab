// The user preset store as the processor offers it: a sorted list read once, and saves and
// deletes that rewrite the file without losing what other instances keep there.

#include "PluginProcessor.h"
#include "StateSanitiser.h"
#include "UserPresetFile.h"
#include "expression/InstanceSettings.h"

using namespace velmora;

namespace
{
// Case-insensitive order, so "bass" and "Bass" sort together; the stable sort keeps names that
// differ only in case in the order they arrived.
void sortByName (std::vector<VelmoraSynthAudioProcessor::UserPreset>& list)
{
    std::stable_sort (list.begin(), list.end(), [] (const auto& a, const auto& b) { return a.name.compareIgnoreCase (b.name) < 0; });
}
}

juce::File VelmoraSynthAudioProcessor::getUserPresetStoreFile()
{
    return UserPresetFile::locate();
}

// Replaces the whole list with deep copies of the entries, so the stored trees never share data
// with the caller's. Each copy is sanitised, stripped of instance settings and tagged with the
// "user" collection and its own name before the list is sorted.
void VelmoraSynthAudioProcessor::adoptUserPresets (const std::vector<UserPresetEntry>& entries)
{
    userPresets.clear();
    for (const auto& e : entries)
    {
        auto tree = e.state.createCopy();
        sanitiseStateTree (tree);
        ensureExtendedStateProperties (tree);
        InstanceSettings::strip (tree);
        tree.setProperty ("selectedPresetCollection", "user", nullptr);
        tree.setProperty ("selectedUserPresetName", e.name, nullptr);
        userPresets.push_back ({ e.name, tree });
    }
    sortByName (userPresets);
}

void VelmoraSynthAudioProcessor::loadUserPresetsFromDisk()
{
    std::vector<UserPresetEntry> entries;
    // Any status other than ok, including a damaged file, gives an empty list rather than part of
    // one.
    if (UserPresetFile::read (getUserPresetStoreFile(), entries) != UserPresetFile::ReadStatus::ok)
        entries.clear();
    adoptUserPresets (entries);
}

// Names match after trimming and ignoring case, so " Lead " finds "lead"; the first match in
// sorted order wins, and -1 means none.
int VelmoraSynthAudioProcessor::findUserPresetIndexByName (const juce::String& name) const
{
    const auto wanted = name.trim();
    for (size_t i = 0; i < userPresets.size(); ++i)
        if (userPresets[i].name.trim().equalsIgnoreCase (wanted))
            return (int) i;
    return -1;
}

// An index outside the list is ignored and changes nothing.
void VelmoraSynthAudioProcessor::loadUserPreset (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) userPresets.size()))
        return;

    // Both steps write into the live state before it is copied, so `instance` carries the latest
    // zone and learn map into the preset's state.
    mpeZone.store (parameterState.state);   // a configuration message may have changed it since
    storeMidiLearnMap();                    // and a controller may have been learned
    const auto instance = parameterState.state.createCopy();
    // A copy, so later edits to the sound do not reach the stored preset.
    parameterState.replaceState (userPresets[(size_t) index].state.createCopy());
    InstanceSettings::carry (instance, parameterState.state);   // the preset's sound, this instance's settings
    ensureExtendedStateProperties (parameterState.state);
    restoreExtendedStateProperties();

    // The selection properties are set after the state is replaced, because the preset's own tree
    // would otherwise overwrite them.
    selectedUserPresetIndex = index;
    parameterState.state.setProperty ("selectedPresetCollection", "user", nullptr);
    parameterState.state.setProperty ("selectedUserPresetName", userPresets[(size_t) index].name, nullptr);
    soundChanges.sendChangeMessage();
}

juce::Result VelmoraSynthAudioProcessor::saveUserPreset (const juce::String& name)
{
    // A name of only spaces trims to empty and is refused before anything changes.
    const auto n = name.trim();
    if (n.isEmpty())
        return juce::Result::fail ("a preset needs a name");

    // Taken before any change, so finishStoreChange can roll back the list, the pending names and
    // the selection if the write fails.
    const auto before = rememberUserPresetSelection();
    auto snapshot = createPresetStateSnapshot ("user", n);
    InstanceSettings::strip (snapshot);
    // Saving "lead" over an existing "Lead" replaces that entry's sound, and the later lookup
    // still finds it because matching ignores case.
    const int existing = findUserPresetIndexByName (n);
    if (existing >= 0)
        userPresets[(size_t) existing].state = snapshot;   // keeps its own spelling of the name
    else
        userPresets.push_back ({ n, snapshot });

    sortByName (userPresets);
    selectedUserPresetIndex = findUserPresetIndexByName (n);
    parameterState.state.setProperty ("selectedPresetCollection", "user", nullptr);
    parameterState.state.setProperty ("selectedUserPresetName", n, nullptr);

    // A name is pending either as a save or as a removal, never both. The last action on it
    // decides what the file gets.
    unsyncedRemovals.removeString (n, true);
    if (! unsyncedSaves.contains (n, true))
        unsyncedSaves.add (n);
    return finishStoreChange (before);
}

juce::Result VelmoraSynthAudioProcessor::deleteSelectedUserPreset()
{
    // Deleting needs a valid selection; -1 or a stale index fails before the list is touched.
    if (! juce::isPositiveAndBelow (selectedUserPresetIndex, (int) userPresets.size()))
        return juce::Result::fail ("no user preset is selected");

    const auto before = rememberUserPresetSelection();
    const auto removed = userPresets[(size_t) selectedUserPresetIndex].name;
    userPresets.erase (userPresets.begin() + selectedUserPresetIndex);
    unsyncedSaves.removeString (removed.trim(), true);
    if (! unsyncedRemovals.contains (removed.trim(), true))
        unsyncedRemovals.add (removed.trim());

    // If the write fails, finishStoreChange puts this index back along with the list.
    selectedUserPresetIndex = -1;
    const auto written = finishStoreChange (before);
    // The live state switches to the factory collection only once the removal is on disk; on
    // failure the preset stays selected.
    if (written.wasOk())
    {
        parameterState.state.setProperty ("selectedPresetCollection", "factory", nullptr);
        parameterState.state.removeProperty ("selectedUserPresetName", nullptr);
    }
    return written;
}

// The trimmed name if it is free, otherwise the first free suffix from 2: with "Pad" and "Pad 2"
// taken, "Pad" gives "Pad 3". An empty name starts from "Imported Patch".
juce::String VelmoraSynthAudioProcessor::freeUserPresetName (const juce::String& wanted) const
{
    auto base = wanted.trim();
    if (base.isEmpty())
        base = "Imported Patch";
    if (findUserPresetIndexByName (base) < 0)
        return base;
    for (int k = 2;; ++k)
        if (const auto candidate = base + " " + juce::String (k); findUserPresetIndexByName (candidate) < 0)
            return candidate;
}

juce::Result VelmoraSynthAudioProcessor::addUserPresets (const std::vector<UserPreset>& presets, juce::StringArray& namesGiven)
{
    namesGiven.clear();
    if (presets.empty())
        return juce::Result::ok();

    const auto before = rememberUserPresetSelection();
    for (const auto& preset : presets)
    {
        // The name is chosen after earlier presets of this batch were pushed, so two incoming
        // "Bass" presets become "Bass" and "Bass 2" when neither is taken yet.
        const auto name = freeUserPresetName (preset.name);
        auto tree = preset.state.createCopy();
        sanitiseStateTree (tree);
        ensureExtendedStateProperties (tree);
        InstanceSettings::strip (tree);
        tree.setProperty ("selectedPresetCollection", "user", nullptr);
        tree.setProperty ("selectedUserPresetName", name, nullptr);
        userPresets.push_back ({ name, tree });
        unsyncedRemovals.removeString (name, true);
        unsyncedSaves.add (name);
        namesGiven.add (name);
    }
    sortByName (userPresets);

    // The selected preset may have moved in the sorted list.
    const auto& live = parameterState.state;
    selectedUserPresetIndex = live["selectedPresetCollection"].toString() == "user"
                            ? findUserPresetIndexByName (live["selectedUserPresetName"].toString())
                            : -1;
    // On failure no name is reported, since the list went back to what it was.
    const auto written = finishStoreChange (before);
    if (written.failed())
        namesGiven.clear();
    return written;
}

// A property missing from the live state reads as a void var, which finishStoreChange takes to
// mean it must be removed again.
VelmoraSynthAudioProcessor::UserPresetSelection VelmoraSynthAudioProcessor::rememberUserPresetSelection() const
{
    const auto& live = parameterState.state;
    return { userPresets, unsyncedSaves, unsyncedRemovals, selectedUserPresetIndex,
             live["selectedPresetCollection"], live["selectedUserPresetName"] };
}

juce::Result VelmoraSynthAudioProcessor::finishStoreChange (const UserPresetSelection& before)
{
    const auto written = writeUserPresetStore();
    if (written.wasOk())
        return written;

    // Nothing reached the disk: the list and the selection go back to what the store holds, so
    // the window never offers a preset that would be gone when the host closes. The sound stays.
    userPresets = before.presets;
    unsyncedSaves = before.unsyncedSaves;
    unsyncedRemovals = before.unsyncedRemovals;
    selectedUserPresetIndex = before.selectedIndex;
    auto& live = parameterState.state;
    // Each of the two properties is restored on its own: removed if it was absent before,
    // otherwise set only when it differs from the live value.
    for (const auto& [key, value] : { std::pair { "selectedPresetCollection", before.collection },
                                      std::pair { "selectedUserPresetName", before.userPresetName } })
    {
        if (value.isVoid())
            live.removeProperty (key, nullptr);
        else if (live[key] != value)
            live.setProperty (key, value, nullptr);
    }
    return written;
}

juce::Result VelmoraSynthAudioProcessor::writeUserPresetStore()
{
    std::vector<UserPresetEntry> entries;
    entries.reserve (userPresets.size());
    for (const auto& p : userPresets)
        entries.push_back ({ p.name, p.state });

    // Only what this instance saved or deleted since its last successful write replaces the
    // file's version; everything else comes back from the file, other instances' saves
    // included.
    std::vector<UserPresetEntry> merged;
    // On failure this returns before anything in memory changes, so the caller's rollback sees the
    // state from before the write.
    if (const auto written = UserPresetFile::write (getUserPresetStoreFile(), entries, unsyncedSaves, unsyncedRemovals, merged); written.failed())
        return written;

    // The pending names now match the file, so the next write starts from nothing pending.
    unsyncedSaves.clear();
    unsyncedRemovals.clear();
    // The merged list can hold other instances' presets, so its order and indices can differ from
    // the list written.
    adoptUserPresets (merged);

    const auto& live = parameterState.state;
    // The selection is found again by name. If the merged list lacks it, the index becomes -1
    // while the live properties still name it.
    selectedUserPresetIndex = live["selectedPresetCollection"].toString() == "user"
                            ? findUserPresetIndexByName (live["selectedUserPresetName"].toString())
                            : -1;
    return juce::Result::ok();
}
