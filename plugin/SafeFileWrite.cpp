/*
 * Replaces a file so that it is either left as it was or holds every new byte. The bytes go to a
 * randomly named sibling file, which is then checked and renamed over the target. On POSIX the
 * writing goes through CheckedFileStream, which keeps the first errno in a Status owned by the
 * caller and syncs and closes in its destructor. `replace` reads that Status only after the
 * stream's scope ends. A second part finds and deletes leftover temporary files by their name
 * pattern and age.
 */
#include "SafeFileWrite.h"

#include <cerrno>
#include <cstring>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace velmora
{
namespace
{
    // isTemporaryFor recognises names built with this mark, so the two must agree.
    const juce::String temporaryMark (".saving-");

    // A random 64-bit hex suffix gives concurrent saves of one target separate files. A sibling
    // keeps the later rename inside one folder.
    juce::File temporaryFileFor (const juce::File& target)
    {
        return target.getSiblingFile (target.getFileName() + temporaryMark
                                      + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    }

   #if ! JUCE_WINDOWS
    juce::Result failure (const juce::File& target, int error)
    {
        return juce::Result::fail (SafeFileWrite::describeError (target.getParentDirectory(), error));
    }

    void syncFolder (const juce::File& folder)
    {
        // O_DIRECTORY makes the open fail on anything but a folder; a failed open just skips the
        // sync.
        const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
        {
            ::fsync (fd);   // best effort: the rename is durable on most file systems without it
            ::close (fd);
        }
    }
   #endif
}

#if ! JUCE_WINDOWS
CheckedFileStream::CheckedFileStream (const juce::File& file, Status& s, int mode) : status (s)
{
    // O_TRUNC empties an existing file. `mode` applies only when the file is created, and then
    // under the process umask.
    fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, (mode_t) mode);
    if (fd < 0)
        note (errno);
}

// Errors from sync and close go through note, which keeps only the first, so an earlier write
// error is what the caller sees. closedOk is true only if no step failed.
CheckedFileStream::~CheckedFileStream()
{
    if (fd < 0)
        return;
    if (::fsync (fd) != 0)
        note (errno);
    if (::close (fd) != 0)
        note (errno);
    status.closedOk = status.errorNumber == 0;
}

bool CheckedFileStream::setPosition (juce::int64 newPosition)
{
    // Once an error is kept, every later call refuses, so one failure cannot be followed by bytes
    // written at the wrong place.
    if (fd < 0 || status.errorNumber != 0)
        return false;
    if (::lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
        return note (errno);
    position = newPosition;
    return true;
}

bool CheckedFileStream::write (const void* data, size_t numBytes)
{
    if (fd < 0 || status.errorNumber != 0)
        return false;
    auto* bytes = static_cast<const char*> (data);
    // ::write may take fewer bytes than asked, so the loop goes on from where it stopped: 100
    // bytes taken as 60 then 40. EINTR retries without advancing.
    while (numBytes > 0)
    {
        const auto n = ::write (fd, bytes, numBytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return note (n < 0 ? errno : ENOSPC);   // a write that takes nothing: the disk is full
        bytes += n;
        numBytes -= (size_t) n;
        position += n;
    }
    return true;
}

// Returns false so callers can `return note (...)`; an errno of 0 is kept as EIO, so a failure
// never reads as success.
bool CheckedFileStream::note (int errorNumber) noexcept
{
    if (status.errorNumber == 0)
        status.errorNumber = errorNumber != 0 ? errorNumber : EIO;
    return false;
}
#endif

namespace SafeFileWrite
{
juce::String describeError (const juce::File& folder, int error)
{
    switch (error)
    {
        case ENOSPC:
       #ifdef EDQUOT
        // Not every platform defines EDQUOT; a full quota reads like a full disk.
        case EDQUOT:
       #endif
            return "the disk is full";
        case EACCES:
        case EPERM:
        case EROFS:
            return "the folder " + folder.getFullPathName() + " is not writable";
        default:
            return juce::String (std::strerror (error)) + " (" + folder.getFullPathName() + ")";
    }
}

juce::Result replace (const juce::File& target, const void* data, size_t numBytes)
{
    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
        if (const auto made = folder.createDirectory(); made.failed())
            return juce::Result::fail ("the folder " + folder.getFullPathName() + " could not be made (" + made.getErrorMessage() + ")");

    const auto temporary = temporaryFileFor (target);

   #if JUCE_WINDOWS
    {
        // The scope closes the stream before the size check and the move.
        juce::FileOutputStream out (temporary);
        if (! out.openedOk())
            return juce::Result::fail ("the folder " + folder.getFullPathName() + " is not writable");
        const bool wrote = out.write (data, numBytes);
        out.flush();
        if (! wrote || out.getStatus().failed())
        {
            temporary.deleteFile();
            return juce::Result::fail ("the file could not be written whole (" + out.getStatus().getErrorMessage() + ")");
        }
    }
    // The size comparison catches a short write that the stream did not report.
    if (temporary.getSize() != (juce::int64) numBytes || ! temporary.moveFileTo (target))
    {
        temporary.deleteFile();
        return juce::Result::fail ("the file could not be written whole");
    }
    return juce::Result::ok();
   #else
    // A replaced file keeps its permission bits. A new file, where stat fails, gets 0644.
    int mode = 0644;
    struct stat existing {};
    if (::stat (target.getFullPathName().toRawUTF8(), &existing) == 0)
        mode = (int) (existing.st_mode & 0777);

    const auto path = temporary.getFullPathName();
    CheckedFileStream::Status status;
    {
        CheckedFileStream out (temporary, status, mode);
        if (! out.openedOk())
            return failure (target, status.errorNumber);
        // The result is not needed here: any failure is kept in `status`.
        out.write (data, numBytes);
    }   // synced and closed here: space a file system only claims at sync time fails too

    // The first kept errno decides the message, with EIO when the close failed without one.
    int error = status.closedOk ? 0 : (status.errorNumber != 0 ? status.errorNumber : EIO);
    if (error == 0 && temporary.getSize() != (juce::int64) numBytes)
        error = ENOSPC;

    // rename replaces the target in one step, so a reader sees either the old file or the new one.
    if (error == 0 && ::rename (path.toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        error = errno;

    // The target is untouched in every failing case, because the rename either did not run or
    // failed.
    if (error != 0)
    {
        ::unlink (path.toRawUTF8());
        return failure (target, error);
    }

    // Syncs the folder so the renamed entry itself reaches the disk.
    syncFolder (folder);
    return juce::Result::ok();
   #endif
}

juce::Result replace (const juce::File& target, const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    // sizeInBytes counts the closing zero byte: "abc" gives 4, so 3 bytes are written.
    return replace (target, utf8.getAddress(), utf8.sizeInBytes() - 1);
}

bool isTemporaryFor (const juce::File& target, const juce::File& candidate)
{
    if (candidate.getParentDirectory() != target.getParentDirectory())
        return false;

    const auto name = candidate.getFileName();
    const auto hexDigits = juce::String ("0123456789abcdefABCDEF");

    // Ours: "UserPatches.xml.saving-<hex>".
    const auto ours = target.getFileName() + temporaryMark;
    if (name.startsWith (ours))
    {
        const auto rest = name.substring (ours.length());
        // The suffix must be non-empty hex: "UserPatches.xml.saving-" alone is not a match.
        return rest.isNotEmpty() && rest.containsOnly (hexDigits);
    }

    // An older build's writer: "UserPatches_temp<hex>.xml".
    const auto older = target.getFileNameWithoutExtension() + "_temp";
    if (name.startsWith (older) && name.endsWith (target.getFileExtension()))
    {
        const auto rest = name.substring (older.length(), name.length() - target.getFileExtension().length());
        return rest.isNotEmpty() && rest.containsOnly (hexDigits);
    }
    return false;
}

// Scans only the target's folder, not subfolders, and only files. Anything modified within
// `minimumAge` is kept, so a temporary file that a save is still writing survives.
int removeStaleTemporaries (const juce::File& target, juce::RelativeTime minimumAge)
{
    const auto cutOff = juce::Time::getCurrentTime() - minimumAge;
    int removed = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (target.getParentDirectory(), false, "*", juce::File::findFiles))
    {
        const auto& file = entry.getFile();
        if (isTemporaryFor (target, file) && file.getLastModificationTime() < cutOff && file.deleteFile())
            ++removed;
    }
    return removed;
}
}

} // namespace velmora
