#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>

namespace velmora
{

/** The user's artwork as it is read from a file: a picture of someone else's making, named by a
    host's saved state or chosen by hand, so anything at all. It is read only from a regular file
    of a bounded size (never waiting on a pipe or device), its real format is taken from its first
    bytes whatever its name says, the size its header declares is checked before anything is
    decoded, and the decoders report damage instead of crashing. Only PNG and JPEG are read: the
    window asks for those, and no checked GIF decoder is at hand.

    Nothing here touches the window or the message thread; a read may run on any thread, and a
    long one stops early when `cancel` becomes true. */
namespace ArtworkFile
{
    constexpr juce::int64 maxFileBytes = 32 * 1024 * 1024;
    constexpr int maxSide = 8192;
    constexpr juce::int64 maxPixels = 40'000'000;

    enum class Format { unknown, png, jpeg, gif };

    /** What a picture's header says about it; `problem` is empty when it may be decoded. */
    struct Header
    {
        Format format = Format::unknown;
        int width = 0, height = 0;
        juce::String problem;
    };

    /** Sniffs the format from the magic bytes and reads the declared size: PNG's IHDR, the first
        JPEG frame header (walking the segments before it), GIF's logical screen. A size over
        the limits, or a header that is cut short or malformed, sets `problem`. */
    Header inspect (const void* data, size_t numBytes);

    /** A decoded picture (ARGB, premultiplied) or a short reason why there is none. */
    struct Result
    {
        juce::Image image;
        juce::String problem;
        juce::MemoryBlock bytes;   // the file as it was read, when asked for

        bool ok() const noexcept { return image.isValid(); }
    };

    /** Decodes a picture held in memory, after inspect() allows it. */
    Result decode (const void* data, size_t numBytes, const std::atomic<bool>* cancel = nullptr);

    /** Reads a whole regular file of at most maxFileBytes. The file is opened without blocking
        and checked through the opened descriptor, so a FIFO, a device or a folder (whatever it
        is named, and even when it is swapped in after a check by name) is refused at once. */
    bool readBytes (const juce::File& file, juce::MemoryBlock& bytes, juce::String& problem,
                    const std::atomic<bool>* cancel = nullptr, juce::int64 maxBytes = maxFileBytes);

    /** readBytes() then decode(); `keepBytes` hands the file's bytes back with a decoded picture,
        so a copy can be made of exactly what decoded. */
    Result read (const juce::File& file, const std::atomic<bool>* cancel = nullptr, bool keepBytes = false);
}

} // namespace velmora
