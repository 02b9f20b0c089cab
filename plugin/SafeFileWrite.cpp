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
    const juce::String temporaryMark (".saving-");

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

    /** Writes everything or reports the first error; a short write is continued, never taken
        as the end. */
    int writeAll (int fd, const char* data, size_t numBytes)
    {
        while (numBytes > 0)
        {
            const auto written = ::write (fd, data, numBytes);
            if (written < 0)
            {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (written == 0)
                return ENOSPC;
            data += written;
            numBytes -= (size_t) written;
        }
        return 0;
    }

    void syncFolder (const juce::File& folder)
    {
        const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
        {
            ::fsync (fd);   // best effort: the rename is durable on most file systems without it
            ::close (fd);
        }
    }
   #endif
}

namespace SafeFileWrite
{
juce::String describeError (const juce::File& folder, int error)
{
    switch (error)
    {
        case ENOSPC:
       #ifdef EDQUOT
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
    if (temporary.getSize() != (juce::int64) numBytes || ! temporary.moveFileTo (target))
    {
        temporary.deleteFile();
        return juce::Result::fail ("the file could not be written whole");
    }
    return juce::Result::ok();
   #else
    mode_t mode = 0644;
    struct stat existing {};
    if (::stat (target.getFullPathName().toRawUTF8(), &existing) == 0)
        mode = existing.st_mode & 0777;

    const auto path = temporary.getFullPathName();
    const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return failure (target, errno);

    int error = writeAll (fd, static_cast<const char*> (data), numBytes);
    if (error == 0 && ::fsync (fd) != 0)
        error = errno;   // space a file system only claims at sync time (network, compressed) fails here

    struct stat written {};
    if (error == 0 && (::fstat (fd, &written) != 0 || (size_t) written.st_size != numBytes))
        error = ENOSPC;

    if (::close (fd) != 0 && error == 0)
        error = errno;

    if (error == 0 && ::rename (path.toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        error = errno;

    if (error != 0)
    {
        ::unlink (path.toRawUTF8());
        return failure (target, error);
    }

    syncFolder (folder);
    return juce::Result::ok();
   #endif
}

juce::Result replace (const juce::File& target, const juce::String& text)
{
    const auto utf8 = text.toUTF8();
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
