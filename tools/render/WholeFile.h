#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace halcyra
{

/** An output stream straight onto a file descriptor: every write checked to its last byte, the
    first failure kept (JUCE's writers ignore the results of some writes, and FileOutputStream
    does not say why a short write was short), the file synced when the stream closes. */
class CheckedFileStream : public juce::OutputStream
{
public:
    /** Kept outside the stream, so that it can be read after a writer that owns the stream has
        deleted it. */
    struct Status
    {
        int errorNumber = 0;     // the first failure's errno
        bool closedOk = false;   // synced and closed with no failure at all
    };

    CheckedFileStream (const juce::File& file, Status& status);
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

/** "cannot write PATH: why", with a full disk named as such. */
juce::String describeWriteFailure (const juce::File& target, int errorNumber);

/** Writes a file through a hidden temporary file beside it, moved over the target only when
    every byte reached the disk: the target is either the whole new file or left as it was.
    `write` returns false when it could not produce the content. */
bool writeWholeFile (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write, juce::String& error);

} // namespace halcyra
