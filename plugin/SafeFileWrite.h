#pragma once

#include <juce_core/juce_core.h>

namespace velmora
{

#if ! JUCE_WINDOWS
/** An output stream straight onto a file descriptor: every write checked to its last byte, the
    first failure kept with its errno (JUCE's FileOutputStream ignores a short final write), the
    file synced and closed, both checked, when the stream is destroyed. */
class CheckedFileStream : public juce::OutputStream
{
public:
    /** Kept outside the stream, so that it can be read after an owner has deleted the stream. */
    struct Status
    {
        int errorNumber = 0;     // the first failure's errno
        bool closedOk = false;   // synced and closed with no failure at all
    };

    /** Creates (or empties) the file with the given permissions. */
    CheckedFileStream (const juce::File& file, Status& status, int mode = 0644);
    ~CheckedFileStream() override;

    bool openedOk() const noexcept { return fd >= 0; }

    void flush() override {}
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;
    bool write (const void* data, size_t numBytes) override;

private:
    Status& status;
    int fd = -1;
    juce::int64 position = 0;

    bool note (int errorNumber) noexcept;

    JUCE_DECLARE_NON_COPYABLE (CheckedFileStream)
};
#endif

/** Replaces a file only with a copy that reached the disk whole. The bytes go to a temporary
    file beside the target; every write, the sync and the close are checked and the temporary
    file's length is compared with what was meant before it is renamed over the target. On any
    failure the temporary file is deleted and the target is left byte for byte as it was.
    A failure's message says why in a user's words ("the disk is full", "the folder is not
    writable"). */
namespace SafeFileWrite
{
    juce::Result replace (const juce::File& target, const void* data, size_t numBytes);
    juce::Result replace (const juce::File& target, const juce::String& text);

    /** A system error (errno) in a user's words, for a file in `folder`. */
    juce::String describeError (const juce::File& folder, int error);

    /** Whether a file beside `target` is one of our temporary files for it (also the names an
        older build's writer used). */
    bool isTemporaryFor (const juce::File& target, const juce::File& candidate);

    /** Deletes our temporary files for `target` that are older than `minimumAge`: a process
        killed mid-save leaves them behind. Other files are never touched. */
    int removeStaleTemporaries (const juce::File& target, juce::RelativeTime minimumAge = juce::RelativeTime::minutes (1));
}

} // namespace velmora
