/*
 * Finds, reads and rewrites the user preset bank, an XML file whose root holds Patch elements that
 * each wrap one state tree. Reading is lenient: a bank that parses is kept even when some of its
 * patches are unusable, and those patches are only left out of the entries. Writing holds a
 * StoreLock that every process shares, reads the file again as it is now, and merges this
 * instance's changed and removed names into it. It then sorts the patches by name, replaces the
 * file through SafeFileWrite and hands back what was written. Names match ignoring case and
 * surrounding spaces throughout, so "Pad" and " pad " are one patch.
 */
#include "UserPresetFile.h"

#include "SafeFileWrite.h"
#include "SafeXml.h"

#if JUCE_WINDOWS
 #include <juce_events/juce_events.h>
#else
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/file.h>
 #include <unistd.h>
#endif

namespace velmora
{
namespace
{
    // A function-local static, so the override lasts for the whole process; an empty File means no
    // override is set.
    juce::File& rootOverride()
    {
        static juce::File folder;
        return folder;
    }

    bool sameName (const juce::String& a, const juce::String& b)
    {
        return a.trim().equalsIgnoreCase (b.trim());
    }

    std::unique_ptr<juce::XmlElement> parseBank (const juce::File& file)
    {
        auto xml = SafeXml::parseFile (file);
        // Well-formed XML whose root is not a bank counts as unreadable, the same as XML that does
        // not parse.
        if (xml != nullptr && xml->getTagName().equalsIgnoreCase ("UserPresetBank"))
            return xml;
        return nullptr;
    }

    juce::String patchName (const juce::XmlElement& patch)
    {
        return patch.getStringAttribute ("name").trim();
    }

    bool isPatch (const juce::XmlElement& e) { return e.getTagName().equalsIgnoreCase ("Patch"); }

    bool listed (const juce::StringArray& names, const juce::String& name)
    {
        // An empty name is never listed, so a nameless patch on disk is never dropped or replaced
        // by name, only copied as it is.
        return name.isNotEmpty() && std::any_of (names.begin(), names.end(), [&] (const juce::String& n) { return sameName (n, name); });
    }

    std::unique_ptr<juce::XmlElement> patchElement (const UserPresetEntry& e)
    {
        auto patch = std::make_unique<juce::XmlElement> ("Patch");
        patch->setAttribute ("name", e.name);
        // An invalid state gives a Patch with a name but no child, which readableEntries skips
        // when the file is read back.
        if (e.state.isValid())
            if (auto stateXml = e.state.createXml())
                patch->addChildElement (stateXml.release());
        return patch;
    }

    void readableEntries (const juce::XmlElement& bank, std::vector<UserPresetEntry>& entries)
    {
        // Only patches with a trimmed, non-empty name and a valid first child get through; the
        // others stay in the file but are left out of entries.
        entries.clear();
        for (auto* patch : bank.getChildIterator())
        {
            if (! isPatch (*patch))
                continue;
            const auto name = patchName (*patch);
            auto* child = patch->getFirstChildElement();
            if (name.isEmpty() || child == nullptr)
                continue;
            auto tree = juce::ValueTree::fromXml (*child);
            if (tree.isValid())
                entries.push_back ({ name, tree });
        }
    }

    /** Held while a writer reads, merges and replaces the store: an advisory lock on a file
        beside it, shared by every process (the system drops it if the holder dies). Waits a
        few seconds at most, so a stuck writer elsewhere cannot hang the message thread. */
    class StoreLock
    {
    public:
        explicit StoreLock (const juce::File& lockFile)
        {
            // The folder is created first so that the lock file can be opened on a first save.
            lockFile.getParentDirectory().createDirectory();
           #if JUCE_WINDOWS
            // The name comes from a hash of the lock file's path, so every process that locks the
            // same store gets the same named lock.
            lock = std::make_unique<juce::InterProcessLock> ("Halcyra-" + juce::String::toHexString (lockFile.getFullPathName().hashCode64()));
            locked = lock->enter (timeoutMs);
           #else
            const auto path = lockFile.getFullPathName();
            // O_CLOEXEC keeps a launched child process from inheriting the descriptor, and with it
            // the lock.
            fd = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0)
                fd = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC);   // a read-only folder: the write itself says so
            // Neither open worked, so errno is kept for failure() to describe.
            if (fd < 0)
            {
                openError = errno;
                return;
            }
            // Polls a non-blocking flock every 5 ms instead of blocking, which allows up to 2001
            // tries across the 10000 ms.
            for (int waited = 0; ! locked && waited <= timeoutMs; waited += 5)
            {
                locked = ::flock (fd, LOCK_EX | LOCK_NB) == 0;
                if (! locked)
                    juce::Thread::sleep (5);
            }
           #endif
        }

        ~StoreLock()
        {
           #if JUCE_WINDOWS
            if (locked) lock->exit();
           #else
            // The descriptor is closed even when locking timed out, but only a lock that was taken
            // is released.
            if (fd >= 0)
            {
                if (locked) ::flock (fd, LOCK_UN);
                ::close (fd);
            }
           #endif
        }

        bool isLocked() const noexcept { return locked; }

        juce::Result failure (const juce::File& store) const
        {
            // An open error points at the folder itself; without one, the lock was held elsewhere
            // for the whole wait.
            if (openError != 0)
                return juce::Result::fail (SafeFileWrite::describeError (store.getParentDirectory(), openError));
            return juce::Result::fail ("another Halcyra is still saving to " + store.getParentDirectory().getFullPathName() + "; try again");
        }

    private:
        static constexpr int timeoutMs = 10000;
        bool locked = false;
        int openError = 0;
       #if JUCE_WINDOWS
        std::unique_ptr<juce::InterProcessLock> lock;
       #else
        int fd = -1;
       #endif
        JUCE_DECLARE_NON_COPYABLE (StoreLock)
    };
}

namespace UserPresetFile
{
juce::File dataRoot()
{
    if (rootOverride() != juce::File())
        return rootOverride();
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

void setDataRootOverride (const juce::File& folder)
{
    rootOverride() = folder;
}

juce::File currentFile() { return dataRoot().getChildFile ("Marrowfen").getChildFile ("Halcyra").getChildFile ("UserPatches.xml"); }
juce::File legacyFile()  { return dataRoot().getChildFile ("Quenmara").getChildFile ("Halcyra").getChildFile ("UserPatches.xml"); }

juce::File locate()
{
    const auto current = currentFile();
    // Once the current file exists, later calls return it at once, so the legacy file is copied
    // only while the current one is missing.
    if (current.existsAsFile())
        return current;

    const auto legacy = legacyFile();
    if (legacy.existsAsFile())
    {
        current.getParentDirectory().createDirectory();
        legacy.copyFileTo (current);   // the legacy file stays where it is
    }
    // The current path is returned even when neither file exists or the copy failed; read then
    // reports the file as missing.
    return current;
}

juce::File backupFileFor (const juce::File& file)
{
    // The stamp is precise to the second, and getNonexistentSibling picks another name when two
    // backups fall in the same second, so no backup is overwritten.
    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    return file.getSiblingFile (file.getFileNameWithoutExtension() + ".unreadable-" + stamp + file.getFileExtension())
               .getNonexistentSibling (false);
}

ReadStatus read (const juce::File& file, std::vector<UserPresetEntry>& entries)
{
    entries.clear();
    // Entries are filled only on ok, so callers can tell a missing store from a damaged one.
    if (! file.existsAsFile())
        return ReadStatus::missing;

    const auto xml = parseBank (file);
    if (xml == nullptr)
        return ReadStatus::unreadable;

    readableEntries (*xml, entries);
    return ReadStatus::ok;
}

juce::File lockFileFor (const juce::File& file)
{
    return file.getSiblingFile (file.getFileName() + ".lock");
}

juce::Result underLock (const juce::File& file, const std::function<juce::Result()>& change)
{
    // Uses the same lock file as write, so a change run here never overlaps a preset save from any
    // instance.
    const StoreLock lock (lockFileFor (file));
    if (! lock.isLocked())
        return lock.failure (file);
    return change();
}

juce::Result write (const juce::File& file, const std::vector<UserPresetEntry>& held, const juce::StringArray& changed,
                   const juce::StringArray& removed, std::vector<UserPresetEntry>& merged)
{
    const StoreLock lock (lockFileFor (file));
    if (! lock.isLocked())
        return lock.failure (file);

    // Left by a process that was killed mid-save; the lock says no save of ours is running.
    SafeFileWrite::removeStaleTemporaries (file);

    juce::XmlElement bank ("UserPresetBank");
    // Finds this instance's copy by case-insensitive name; when held has duplicates, the first one
    // wins.
    auto heldEntry = [&held] (const juce::String& name) -> const UserPresetEntry* {
        for (const auto& e : held)
            if (sameName (e.name, name))
                return &e;
        return nullptr;
    };

    std::unique_ptr<juce::XmlElement> onDisk;
    if (file.exists())
    {
        onDisk = parseBank (file);
        // A file that fails to parse is renamed to a timestamped backup before anything is
        // written. If the rename fails, nothing is written.
        if (onDisk == nullptr && ! file.moveFileTo (backupFileFor (file)))   // an unreadable store that cannot be kept aside is not overwritten
            return juce::Result::fail ("the unreadable preset file " + file.getFullPathName() + " could not be kept aside");
    }

    // Patches go out sorted by name, as an instance lists them; anything else under the root
    // follows them, in its order.
    std::vector<std::unique_ptr<juce::XmlElement>> patches, others;
    if (onDisk != nullptr)
    {
        // The file as it is now, other instances' saves included; only this instance's own
        // changes replace what it holds.
        juce::StringArray placed;
        for (auto* element : onDisk->getChildIterator())
        {
            if (! isPatch (*element))
            {
                others.push_back (std::make_unique<juce::XmlElement> (*element));
                continue;
            }
            const auto name = patchName (*element);
            // A removed name drops every copy on disk. Once this instance's copy of a name is
            // placed, later patches of that name on disk are dropped, so two "Pad" patches end as
            // one.
            if (listed (removed, name) || listed (placed, name))
                continue;
            // A name in changed but not in held leaves the copy on disk as it is.
            const auto* ours = listed (changed, name) ? heldEntry (name) : nullptr;
            patches.push_back (ours != nullptr ? patchElement (*ours) : std::make_unique<juce::XmlElement> (*element));
            if (ours != nullptr)
                placed.add (name);
        }
        // Changed names not yet on disk, such as a newly saved patch, are appended here; a name
        // that is also in removed is never written.
        for (const auto& name : changed)
            if (! listed (placed, name) && ! listed (removed, name))
                if (const auto* ours = heldEntry (name))
                {
                    patches.push_back (patchElement (*ours));
                    placed.add (name);
                }
    }
    else
    {
        // With no readable file, held is written whole and the changed and removed lists play no
        // part.
        for (const auto& e : held)
            patches.push_back (patchElement (e));
    }

    // stable_sort keeps patches whose names are equal ignoring case in the order they were
    // collected.
    std::stable_sort (patches.begin(), patches.end(), [] (const auto& a, const auto& b) {
        return patchName (*a).compareIgnoreCase (patchName (*b)) < 0;
    });
    // Non-patch elements follow all the patches, in the order they had on disk.
    for (auto* list : { &patches, &others })
        for (auto& e : *list)
            bank.addChildElement (e.release());

    // On a failed replace the result is returned as is and merged is left untouched.
    if (const auto written = SafeFileWrite::replace (file, bank.toString()); written.failed())
        return written;

    // merged is read back from the bank just written, so it includes other instances' patches and
    // leaves out unreadable ones.
    readableEntries (bank, merged);
    return juce::Result::ok();
}
}

} // namespace velmora
