// Programs (the factory presets), the extended state properties on the parameter tree, the
// snapshot the host and the user store keep, and host save and restore.

#include "FactoryPresets.h"
#include "PluginProcessor.h"
#include "UserSettingsFile.h"
#include "RoutingDefaults.h"
#include "SafeXml.h"
#include "StateSanitiser.h"
#include "expression/ControllerRouteState.h"
#include "expression/InstanceSettings.h"
#include "../motion/NumberText.h"

using namespace velmora;

namespace
{
// These properties live on the parameter tree beside the parameters: the factory program index,
// the collection ("factory" or "user"), the bank, the artwork path and the user preset name.
const juce::Identifier currentPresetId ("currentPreset");
const juce::Identifier collectionId ("selectedPresetCollection");
const juce::Identifier bankId ("selectedFactoryBank");
const juce::Identifier artworkId ("customArtworkPath");
const juce::Identifier userNameId ("selectedUserPresetName");

bool isFactoryIndex (int index) { return juce::isPositiveAndBelow (index, (int) getFactoryPresets().size()); }

juce::String bankOfPreset (int index)
{
    // An out-of-range index falls back to bank "A".
    return isFactoryIndex (index) ? sanitiseFactoryBankId (getFactoryPresets()[(size_t) index].bankId) : juce::String ("A");
}
}

//==============================================================================
int VelmoraSynthAudioProcessor::getNumPrograms()
{
    // Only factory presets are offered to the host as programs.
    return (int) getFactoryPresets().size();
}

const juce::String VelmoraSynthAudioProcessor::getProgramName (int index)
{
    return isFactoryIndex (index) ? juce::String (getFactoryPresets()[(size_t) index].name) : juce::String();
}

// Runs in two passes: every parameter returns to its default, then the preset's listed values are
// set. The plain values are converted with convertTo0to1, and ids the tree lacks are skipped. Each
// change is wrapped in a gesture so the host records it. The index is not checked here;
// setCurrentProgram passes a clamped one.
void VelmoraSynthAudioProcessor::applyFactoryPreset (int index)
{
    // Everything a preset does not list ends at its default, never at its previous value.
    for (auto* p : parameters)
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->getDefaultValue());
        p->endChangeGesture();
    }

    for (const auto& [id, value] : getFactoryPresets()[(size_t) index].values)
        if (auto* p = parameterState.getParameter (id))
        {
            p->beginChangeGesture();
            p->setValueNotifyingHost (p->convertTo0to1 (value));
            p->endChangeGesture();
        }
}

void VelmoraSynthAudioProcessor::setCurrentProgram (int index)
{
    // Clamped into range, e.g. with 5 programs an index of 9 becomes 4. The user selection is then
    // cleared both in the field and in the tree before listeners are told.
    currentProgram = juce::jlimit (0, getNumPrograms() - 1, index);
    applyFactoryPreset (currentProgram);
    selectedUserPresetIndex = -1;

    auto& state = parameterState.state;
    state.setProperty (currentPresetId, currentProgram, nullptr);
    state.setProperty (collectionId, "factory", nullptr);
    state.setProperty (bankId, bankOfPreset (currentProgram), nullptr);
    state.removeProperty (userNameId, nullptr);
    soundChanges.sendChangeMessage();
}

void VelmoraSynthAudioProcessor::applyPendingMessageWork()
{
    // The pending program change runs first; the MIDI learn map is stored only when takeMapChanged
    // reports true.
    applyPendingProgramChange();
    midiLearn->publishMoves();
    if (midiLearn->takeMapChanged())
        storeMidiLearnMap();
}

void VelmoraSynthAudioProcessor::storeMidiLearnMap()
{
    parameterState.state.setProperty (InstanceSettings::midiLearn, midiLearn->toText(), nullptr);
}

namespace
{
const juce::String learnSection ("midiLearn");
}

juce::Result VelmoraSynthAudioProcessor::saveMidiLearnMapAsDefault()
{
    // The map text is saved under the "midiLearn" section as attribute "map"; defaultMidiLearnMap
    // reads it back and gives an empty string when the section is absent.
    juce::XmlElement section (learnSection);
    section.setAttribute ("map", midiLearn->toText());
    return UserSettingsFile::writeSection (learnSection, section);
}

juce::String VelmoraSynthAudioProcessor::defaultMidiLearnMap()
{
    const auto section = UserSettingsFile::getSection (learnSection);
    return section != nullptr ? section->getStringAttribute ("map") : juce::String();
}

void VelmoraSynthAudioProcessor::setMidiProgramChangesEnabled (bool enabled)
{
    programChanges.setEnabled (enabled);
    // The flag is also written to the tree so the live state shows the same setting as
    // programChanges.
    parameterState.state.setProperty (InstanceSettings::midiProgramChanges, enabled, nullptr);
}

juce::Result VelmoraSynthAudioProcessor::setTuning (const juce::String& scaleText, const juce::String& mappingText)
{
    // The tree receives tuning's own texts, and only after a successful load; a failed load leaves
    // the stored texts unchanged.
    const auto result = tuning.load (scaleText, mappingText);
    if (result.wasOk())
    {
        parameterState.state.setProperty (InstanceSettings::tuningScale, tuning.getScaleText(), nullptr);
        parameterState.state.setProperty (InstanceSettings::tuningMapping, tuning.getMappingText(), nullptr);
    }
    return result;
}

void VelmoraSynthAudioProcessor::applyPendingProgramChange()
{
    const int program = programChanges.take();
    // Only a valid factory index applies, so a value such as -1 does nothing; after applying, the
    // host is told the program changed.
    if (isFactoryIndex (program))
    {
        setCurrentProgram (program);
        updateHostDisplay (ChangeDetails().withProgramChanged (true));
    }
}

//==============================================================================
void VelmoraSynthAudioProcessor::ensureExtendedStateProperties (juce::ValueTree& tree) const
{
    // Never overwrites: a property already present keeps its value.
    auto addIfMissing = [&tree] (const juce::Identifier& name, const juce::var& value) {
        if (! tree.hasProperty (name))
            tree.setProperty (name, value, nullptr);
    };

    addIfMissing (currentPresetId, 0);
    addIfMissing (collectionId, "factory");
    // currentPreset was added just above if it was missing, so the bank follows the stored
    // program's bank.
    if (! tree.hasProperty (bankId))
    {
        const int index = tree.hasProperty (currentPresetId) ? (int) tree[currentPresetId] : 0;
        tree.setProperty (bankId, bankOfPreset (index), nullptr);
    }
    // Artwork is added as an empty var, not an empty string.
    addIfMissing (artworkId, juce::var());

    for (int i = 0; i < ModulationRouting::numMotionRoutes; ++i)
    {
        addIfMissing (motionTargetPropertyNameForIndex (i), motionRouteDefaults[i].target);
        addIfMissing (motionDepthPropertyNameForIndex (i), (double) motionRouteDefaults[i].depth);
    }
    for (int k = 0; k < ModulationRouting::numLfos; ++k)
        addIfMissing (lfoTargetPropertyNameForIndex (k), lfoDefaults[k].target);
    ControllerRouteState::addMissing (tree);
    addIfMissing (InstanceSettings::midiProgramChanges, false);   // a host may send them as it loads an older project
}

void VelmoraSynthAudioProcessor::restoreExtendedStateProperties()
{
    auto& state = parameterState.state;

    // The stored program is clamped into range; without the property, the current field is kept.
    // The bank is sanitised and written back to the tree.
    currentProgram = juce::jlimit (0, getNumPrograms() - 1, state.hasProperty (currentPresetId) ? (int) state[currentPresetId] : currentProgram);
    const auto bank = state.hasProperty (bankId) ? sanitiseFactoryBankId (state[bankId].toString()) : bankOfPreset (currentProgram);
    state.setProperty (bankId, bank, nullptr);

    // Texts are taken as stored: a target that names no parameter simply moves nothing.
    for (int i = 0; i < ModulationRouting::numMotionRoutes; ++i)
    {
        const auto targetName = motionTargetPropertyNameForIndex (i);
        const auto depthName = motionDepthPropertyNameForIndex (i);
        routing.setMotionRouteTarget (i, state.hasProperty (targetName) ? state[targetName].toString() : juce::String (motionRouteDefaults[i].target), false);
        const auto depthText = state[depthName].toString();
        // The depth is parsed from its text with readNumberText rather than cast from the var; a
        // missing property uses the default depth.
        const double depth = state.hasProperty (depthName) ? readNumberText (depthText.toRawUTF8(), depthText.getNumBytesAsUTF8())
                                                           : (double) motionRouteDefaults[i].depth;
        routing.setMotionRouteDepth (i, (float) depth);
    }
    for (int k = 0; k < ModulationRouting::numLfos; ++k)
    {
        const auto name = lfoTargetPropertyNameForIndex (k);
        routing.setLfoTarget (k, state.hasProperty (name) ? state[name].toString() : juce::String (lfoDefaults[k].target), false);
    }
    ControllerRouteState::restore (state, controllerRoutes);
    programChanges.setEnabled ((bool) state[InstanceSettings::midiProgramChanges]);
    mpeZone.restore (state);
    midiLearn->fromText (state[InstanceSettings::midiLearn].toString());
    // Its result is dropped, because the state just restored already holds this map's text.
    midiLearn->takeMapChanged();
    // A tuning that no longer reads plays standard, and its text stays in the state as it was.
    if (tuning.load (state[InstanceSettings::tuningScale].toString(), state[InstanceSettings::tuningMapping].toString()).failed())
        tuning.reset();

    selectedUserPresetIndex = -1;
    const auto collection = state.hasProperty (collectionId) ? state[collectionId].toString() : juce::String ("factory");
    // The user selection survives only when the collection is "user" and the name still matches a
    // user preset; otherwise the state falls back to factory and the name is removed.
    if (collection == "user")
    {
        selectedUserPresetIndex = findUserPresetIndexByName (state[userNameId].toString());
        if (selectedUserPresetIndex >= 0)
            return;
    }

    state.setProperty (collectionId, "factory", nullptr);
    state.removeProperty (userNameId, nullptr);
}

juce::ValueTree VelmoraSynthAudioProcessor::createPresetStateSnapshot (const juce::String& collection, const juce::String& userPresetName)
{
    auto copy = parameterState.copyState();   // flushes every value into the tree under its lock
    // Gaps are filled first; the properties below are then overwritten from the live tables, so
    // the snapshot reflects the engine rather than tree properties that may be stale.
    ensureExtendedStateProperties (copy);

    const auto& live = parameterState.state;
    copy.setProperty (currentPresetId, currentProgram, nullptr);
    // An empty collection is stored as "factory"; a blank user name removes the property rather
    // than storing an empty one.
    copy.setProperty (collectionId, collection.isEmpty() ? juce::String ("factory") : collection, nullptr);
    copy.setProperty (bankId, live.hasProperty (bankId) ? live[bankId].toString() : bankOfPreset (currentProgram), nullptr);
    copy.setProperty (artworkId, live[artworkId].toString().trim(), nullptr);

    if (userPresetName.trim().isNotEmpty())
        copy.setProperty (userNameId, userPresetName.trim(), nullptr);
    else
        copy.removeProperty (userNameId, nullptr);

    for (int i = 0; i < ModulationRouting::numMotionRoutes; ++i)
    {
        copy.setProperty (motionTargetPropertyNameForIndex (i), routing.getMotionRouteTarget (i), nullptr);
        copy.setProperty (motionDepthPropertyNameForIndex (i), (double) routing.getMotionRouteDepth (i), nullptr);
    }
    for (int k = 0; k < ModulationRouting::numLfos; ++k)
        copy.setProperty (lfoTargetPropertyNameForIndex (k), routing.getLfoTarget (k), nullptr);
    ControllerRouteState::store (controllerRoutes, copy);
    copy.setProperty (InstanceSettings::midiProgramChanges, programChanges.isEnabled(), nullptr);
    mpeZone.store (copy);
    copy.setProperty (InstanceSettings::midiLearn, midiLearn->toText(), nullptr);

    return copy;
}

juce::ValueTree VelmoraSynthAudioProcessor::captureSound()
{
    // The sound and which preset it is, as the window shows them; the instance's own settings
    // are neither undone nor redone.
    const auto& live = parameterState.state;
    // The live collection is passed unchecked; when it is empty, the snapshot receives "factory".
    auto snapshot = createPresetStateSnapshot (live[collectionId].toString(), live[userNameId].toString());
    InstanceSettings::strip (snapshot);
    return snapshot;
}

void VelmoraSynthAudioProcessor::restoreSound (const juce::ValueTree& snapshot)
{
    // As a user preset loads: the snapshot's sound, this instance's settings.
    mpeZone.store (parameterState.state);
    // The copy is taken after mpeZone writes into the live tree, so the instance settings carried
    // over include the current zone. The state must be replaced before ensure and restore run,
    // because both work on the new tree.
    const auto instance = parameterState.state.createCopy();
    parameterState.replaceState (snapshot.createCopy());
    InstanceSettings::carry (instance, parameterState.state);
    ensureExtendedStateProperties (parameterState.state);
    restoreExtendedStateProperties();
}

void VelmoraSynthAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto& live = parameterState.state;
    const auto collection = live.hasProperty (collectionId) ? live[collectionId].toString() : juce::String ("factory");
    const auto snapshot = createPresetStateSnapshot (collection, live[userNameId].toString());

    // The buffer is cleared first, so if createXml yields nothing the host receives empty data.
    destData.reset();
    if (auto xml = snapshot.createXml())
        copyXmlToBinary (*xml, destData);
}

void VelmoraSynthAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Bad bytes change nothing: the reader checks the size, the magic and the length field,
    // and refuses hostile XML in bounded time.
    const auto xml = sizeInBytes > 0 ? SafeXml::fromBinary (data, (size_t) sizeInBytes) : nullptr;
    if (xml == nullptr)
        return;

    // Each rejection returns before replaceState, leaving the current state and the tables
    // unchanged.
    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;
    // Sanitised before it replaces the live state; ensure and restore then fill gaps and push
    // values into the tables in that order.
    sanitiseStateTree (tree);

    parameterState.replaceState (tree);
    ensureExtendedStateProperties (parameterState.state);
    restoreExtendedStateProperties();
    soundHistory.clear();   // steps of the sound before the host's state mean nothing after it
    soundChanges.sendChangeMessage();
}

//==============================================================================
juce::String VelmoraSynthAudioProcessor::getCurrentPresetDisplayName() const
{
    // A valid user selection wins over the factory program, and a fixed name is the last fallback.
    if (juce::isPositiveAndBelow (selectedUserPresetIndex, (int) userPresets.size()))
        return userPresets[(size_t) selectedUserPresetIndex].name;
    if (isFactoryIndex (currentProgram))
        return getFactoryPresets()[(size_t) currentProgram].name;
    return "Halcyra";
}

void VelmoraSynthAudioProcessor::setCustomArtworkPath (const juce::String& path)
{
    // The path is stored trimmed; createPresetStateSnapshot trims it again when copying.
    parameterState.state.setProperty (artworkId, path.trim(), nullptr);
}

juce::StringArray VelmoraSynthAudioProcessor::getFactoryBankIds() const
{
    // Ids are listed in the order the bank definitions give them.
    juce::StringArray ids;
    for (const auto& bank : getFactoryBankDefinitions())
        ids.add (bank.id);
    return ids;
}

juce::String VelmoraSynthAudioProcessor::getFactoryBankDisplayName (const juce::String& id) const
{
    // The id is sanitised before comparison; an id that matches no bank gives an empty string.
    const auto bank = sanitiseFactoryBankId (id);
    for (const auto& b : getFactoryBankDefinitions())
        if (bank == b.id)
            return b.displayName;
    return {};
}

juce::String VelmoraSynthAudioProcessor::getSelectedFactoryBank() const
{
    const auto& state = parameterState.state;
    // A missing bank reads as "A" before sanitising.
    return sanitiseFactoryBankId (state.hasProperty (bankId) ? state[bankId].toString() : juce::String ("A"));
}

void VelmoraSynthAudioProcessor::setSelectedFactoryBank (const juce::String& id)
{
    parameterState.state.setProperty (bankId, sanitiseFactoryBankId (id), nullptr);
}

juce::Array<int> VelmoraSynthAudioProcessor::getFactoryPresetIndicesForBank (const juce::String& id) const
{
    const auto bank = sanitiseFactoryBankId (id);
    juce::Array<int> indices;
    const auto& presets = getFactoryPresets();
    // Indices are listed in factory order; each preset's own bankId is compared as stored, against
    // the sanitised id.
    for (size_t i = 0; i < presets.size(); ++i)
        if (bank == presets[i].bankId)
            indices.add ((int) i);
    return indices;
}
