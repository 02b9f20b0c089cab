/*
 * Writes files through a hidden temporary beside the target and builds the message for a failed
 * write. writeWholeFile opens a CheckedFileStream on the temporary and lets the caller's callback
 * fill it. It then trusts the stream's shared Status, meaning its close result and error number,
 * before moving the temporary over the target. describeWriteFailure turns that error number into
 * the text the caller reports.
 */
#include "WholeFile.h"

#include <cerrno>
#include <cstring>

namespace halcyra
{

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
