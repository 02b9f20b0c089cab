#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <vector>

namespace velmora
{

/** One readable patch of the user preset file. */
struct UserPresetEntry
{
    juce::String name;        // trimmed, never empty
    juce::ValueTree state;    // the patch's state tree, as stored
};

/** The user preset file ("UserPatches.xml"): where it lives, how it is read leniently and how it
    is written without losing anything another instance (or an older version) put there. */
namespace UserPresetFile
{
    /** The folder that holds the store; the user's application-data folder unless overridden
        (tests point it at a temporary folder). */
    juce::File dataRoot();
    void setDataRootOverride (const juce::File& folder);

    juce::File currentFile();
    juce::File legacyFile();

    /** The current file, copied once from the legacy location when only that one exists. */
    juce::File locate();

    enum class ReadStatus { missing, unreadable, ok };

    /** Reads the patches in document order. Root and Patch tags are matched ignoring case; a
        Patch needs a non-empty "name" and a first child element that makes a valid tree. The
        file is read whole first, then parsed in bounded time (hostile files are refused). */
    ReadStatus read (const juce::File& file, std::vector<UserPresetEntry>& entries);

    /** The lock file beside the store that writers hold while they read, merge and replace it. */
    juce::File lockFileFor (const juce::File& file);

    /** Runs `change` while holding the lock `write` holds for `file`, so that other files beside
        the store which several instances rewrite (the user's settings) are read, changed and
        replaced one writer at a time. A lock not had within a few seconds gives a failure and
        `change` is not run. */
    juce::Result underLock (const juce::File& file, const std::function<juce::Result()>& change);

    /** Applies one instance's changes to the store, under a lock that every process shares, so
        saves from several instances never lose each other's patches. The file is read whole:
        patches named in `removed` are dropped, those named in `changed` are replaced by (or
        added as) this instance's copies from `held`, and everything else the file holds stays
        as it is, in place. When the file is missing, or exists but is not a preset bank (then it
        is moved aside as a backup first, never overwritten), `held` is written whole. The write
        goes to a temporary file that replaces the store only once it is whole on disk. On
        success `merged` receives the readable patches of the file as written; a failure (the
        lock not had within a few seconds, an unwritable folder, a full disk) leaves the file as
        it was and says why in a user's words. */
    juce::Result write (const juce::File& file, const std::vector<UserPresetEntry>& held, const juce::StringArray& changed,
                        const juce::StringArray& removed, std::vector<UserPresetEntry>& merged);

    /** The name a file that could not be read is kept under, beside the store. */
    juce::File backupFileFor (const juce::File& file);
}

} // namespace velmora
