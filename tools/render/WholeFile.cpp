#include "WholeFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace halcyra
{

CheckedFileStream::CheckedFileStream (const juce::File& file, Status& s) : status (s)
{
    fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        note (errno);
}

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

bool CheckedFileStream::note (int errorNumber) noexcept
{
    if (status.errorNumber == 0)
        status.errorNumber = errorNumber != 0 ? errorNumber : EIO;
    return false;
}

juce::String describeWriteFailure (const juce::File& target, int errorNumber)
{
    return "cannot write " + target.getFullPathName() + ": "
         + (errorNumber == ENOSPC ? juce::String ("the disk is full (no space left on the device)")
            : errorNumber != 0    ? juce::String (std::strerror (errorNumber))
                                  : juce::String ("the file did not come out whole"));
}

bool writeWholeFile (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write, juce::String& error)
{
    if (! target.getParentDirectory().isDirectory())
    {
        error = "cannot write " + target.getFullPathName() + ": folder does not exist";
        return false;
    }

    const juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    CheckedFileStream::Status status;
    bool produced = false;
    {
        CheckedFileStream out (temp.getFile(), status);
        produced = out.openedOk() && write (out);
    }
    if (! produced || ! status.closedOk)
    {
        error = describeWriteFailure (target, status.errorNumber);
        return false;
    }
    if (! temp.overwriteTargetFileWithTemporary())
    {
        error = "cannot replace " + target.getFullPathName();
        return false;
    }
    return true;
}

} // namespace halcyra
