// Reading the user's artwork: a bounded read of a regular file, the format taken from its magic
// bytes, the declared size checked against the limits, then the checked decoders in
// ArtworkDecoders.cpp.

#include "ArtworkFile.h"
#include "ArtworkDecoders.h"

#include <cstring>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace velmora
{
namespace ArtworkFile
{
namespace
{
// Each read() call asks for at most 1 MiB, so a cancel request is noticed between chunks: a 32 MB
// file takes 32 reads.
constexpr size_t readChunkBytes = 1u << 20;

int bigEndian16 (const juce::uint8* p)    { return (p[0] << 8) | p[1]; }
int littleEndian16 (const juce::uint8* p) { return p[0] | (p[1] << 8); }
juce::uint32 bigEndian32 (const juce::uint8* p)
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
}

// A buffer shorter than the magic sequence never matches, so the comparison never reads past
// numBytes.
bool startsWith (const juce::uint8* data, size_t numBytes, std::initializer_list<int> magic)
{
    if (numBytes < magic.size())
        return false;
    size_t i = 0;
    for (int m : magic)
        if (data[i++] != (juce::uint8) m)
            return false;
    return true;
}

// Width and height are set only when every limit passes; otherwise they stay 0 and problem gives
// the reason. For example, 9000 x 100 fails the per-side check, while 8000 x 8000 passes per side
// but is 64,000,000 pixels and is reported as over 40 megapixels. The product is formed only after
// both sides are at most maxSide, so it fits easily in int64.
Header sized (Format format, juce::int64 width, juce::int64 height)
{
    Header h;
    h.format = format;
    if (width <= 0 || height <= 0)
        h.problem = "the picture declares no size";
    else if (width > maxSide || height > maxSide)
        h.problem = "the picture declares " + juce::String (width) + " x " + juce::String (height) + " pixels, over "
                  + juce::String (maxSide) + " per side";
    else if (width * height > maxPixels)
        h.problem = "the picture declares " + juce::String (width) + " x " + juce::String (height) + " pixels, over "
                  + juce::String (maxPixels / 1000000) + " megapixels";
    else
    {
        h.width = (int) width;
        h.height = (int) height;
    }
    return h;
}

Header refused (Format format, const char* why)
{
    Header h;
    h.format = format;
    h.problem = why;
    return h;
}

// The check needs 29 bytes: an 8-byte signature, a 4-byte length, a 4-byte type and 13 bytes of
// IHDR data, with width at offset 16 and height at 20.
Header inspectPng (const juce::uint8* d, size_t n)
{
    // Signature, then the IHDR chunk: length 13, "IHDR", width, height (big-endian).
    if (n < 8 + 8 + 13)
        return refused (Format::png, "the PNG header is cut short");
    if (bigEndian32 (d + 8) != 13 || std::memcmp (d + 12, "IHDR", 4) != 0)
        return refused (Format::png, "the PNG does not start with its header chunk");
    const auto width = bigEndian32 (d + 16), height = bigEndian32 (d + 20);
    // PNG allows at most 31 bits per dimension, so a larger value is refused as malformed rather
    // than reported as oversized.
    if (width > 0x7fffffffu || height > 0x7fffffffu)
        return refused (Format::png, "the PNG header is malformed");
    return sized (Format::png, width, height);
}

bool isJpegFrameMarker (int marker)
{
    // SOF0 … SOF15, leaving out DHT (C4), JPG (C8) and DAC (CC), which share the range.
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// pos starts at 2 because inspect() has already matched the FF D8 start marker. Every pass either
// consumes at least one byte or returns, so the loop always ends.
Header inspectJpeg (const juce::uint8* d, size_t n)
{
    // Walks the marker segments after SOI up to the first frame header; every length is checked
    // against what is there before it is followed.
    size_t pos = 2;
    for (;;)
    {
        if (pos >= n)
            return refused (Format::jpeg, "the JPEG ends before its frame header");
        if (d[pos] != 0xff)
            return refused (Format::jpeg, "the JPEG's markers are malformed");
        while (pos < n && d[pos] == 0xff)
            ++pos;   // fill bytes
        if (pos >= n)
            return refused (Format::jpeg, "the JPEG ends before its frame header");
        const int marker = d[pos++];

        // TEM, SOI and RST0 to RST7 stand alone without a length field, so the walk moves straight
        // on to the next marker.
        if (marker == 0x01 || marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7))
            continue;   // no length follows these
        // 00 is a stuffed byte, D9 ends the image and DA starts the scan data; reaching any of
        // them means no frame header came first.
        if (marker == 0x00 || marker == 0xd9 || marker == 0xda)
            return refused (Format::jpeg, "the JPEG has no frame header before its data");
        if (pos + 2 > n)
            return refused (Format::jpeg, "the JPEG ends before its frame header");

        // The length counts its own two bytes but not the marker. An APP0 of length 16 whose
        // length field sits at pos 4 puts the next FF at pos 20.
        const size_t length = (size_t) bigEndian16 (d + pos);
        if (length < 2)
            return refused (Format::jpeg, "the JPEG's markers are malformed");
        if (isJpegFrameMarker (marker))
        {
            // Length, precision, height, width, component count.
            if (length < 8 || pos + 8 > n)
                return refused (Format::jpeg, "the JPEG's frame header is cut short");
            // The frame header's fields from pos are: length (2 bytes), precision (1), height (2)
            // at pos+3, width (2) at pos+5, then the component count at pos+7. That is why pos + 8
            // must fit.
            const int height = bigEndian16 (d + pos + 3), width = bigEndian16 (d + pos + 5);
            // A height of 0 means a later DNL marker supplies it; that later marker is not read
            // here.
            if (height == 0)
                return refused (Format::jpeg, "the JPEG leaves its height to a later marker");
            return sized (Format::jpeg, width, height);
        }
        pos += length;
    }
}

Header inspectGif (const juce::uint8* d, size_t n)
{
    if (n < 10)
        return refused (Format::gif, "the GIF header is cut short");
    // The logical screen's width and height follow the 6-byte signature, little-endian. A GIF over
    // the limits reports its size; one within them is still refused as a format.
    auto h = sized (Format::gif, littleEndian16 (d + 6), littleEndian16 (d + 8));
    if (h.problem.isEmpty())
        h.problem = "GIF pictures are not read (use PNG or JPEG)";
    return h;
}
} // namespace

// A null pointer or zero length is refused before any magic is compared. A file that matches none
// of the signatures comes back as unknown with a problem set.
Header inspect (const void* data, size_t numBytes)
{
    const auto* d = static_cast<const juce::uint8*> (data);
    if (d == nullptr || numBytes == 0)
        return refused (Format::unknown, "the file is empty");
    if (startsWith (d, numBytes, { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a }))
        return inspectPng (d, numBytes);
    if (startsWith (d, numBytes, { 0xff, 0xd8, 0xff }))
        return inspectJpeg (d, numBytes);
    if (startsWith (d, numBytes, { 'G', 'I', 'F', '8', '7', 'a' }) || startsWith (d, numBytes, { 'G', 'I', 'F', '8', '9', 'a' }))
        return inspectGif (d, numBytes);
    return refused (Format::unknown, "the file is not a PNG or JPEG picture");
}

// decode() runs inspect() itself, so a decoder is reached only after the header has passed.
// header.width and header.height are non-zero only then.
Result decode (const void* data, size_t numBytes, const std::atomic<bool>* cancel)
{
    const auto header = inspect (data, numBytes);
    Result result;
    if (header.problem.isNotEmpty())
        result.problem = header.problem;
    else if (header.format == Format::png)
        result = ArtworkDecoders::decodePng (data, numBytes, cancel);
    else if (header.format == Format::jpeg)
        result = ArtworkDecoders::decodeJpeg (data, numBytes, cancel);
    else
        result.problem = "the file is not a PNG or JPEG picture";

    // The decoders check the size again as their libraries read it; a picture that came out
    // otherwise than its header said is not trusted either.
    if (result.ok() && (result.image.getWidth() != header.width || result.image.getHeight() != header.height))
        result = { {}, "the picture's size differs from its header's", {} };
    return result;
}

#if ! JUCE_WINDOWS
bool readBytes (const juce::File& file, juce::MemoryBlock& bytes, juce::String& problem, const std::atomic<bool>* cancel,
                juce::int64 maxBytes)
{
    bytes.reset();
    // O_NONBLOCK: opening a FIFO nobody writes to, or a device, returns at once instead of
    // waiting; the descriptor is then checked, so what is read is what was opened.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        problem = "the file cannot be opened";
        return false;
    }
    // Closes the descriptor on every return below, including the early refusals.
    struct Closer { int fd; ~Closer() { ::close (fd); } } closer { fd };

    struct stat info {};
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        problem = "not a regular file";
        return false;
    }
    if (info.st_size <= 0)
    {
        problem = "the file is empty";
        return false;
    }
    if (info.st_size > maxBytes)
    {
        // Integer division: the default 32 MiB reads "32 MB", and a limit of 1536 bytes reads "1
        // kB".
        problem = maxBytes >= 1024 * 1024 ? "the file is larger than " + juce::String (maxBytes / (1024 * 1024)) + " MB"
                                          : "the file is larger than " + juce::String (maxBytes / 1024) + " kB";
        return false;
    }

    // The buffer is sized once from fstat. A file that grows afterwards is read only up to its old
    // size, and one that shrinks is trimmed by the setSize(done) below.
    const auto wanted = (size_t) info.st_size;
    bytes.setSize (wanted);
    auto* dest = static_cast<char*> (bytes.getData());
    size_t done = 0;
    while (done < wanted)
    {
        if (cancel != nullptr && cancel->load())
        {
            problem = "cancelled";
            return false;
        }
        const auto got = ::read (fd, dest + done, juce::jmin (readChunkBytes, wanted - done));
        // An interrupted read retries the same chunk without advancing.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            problem = "the file cannot be read";
            return false;
        }
        if (got == 0)
            break;   // shrank while being read: what is there is what gets decoded
        done += (size_t) got;
    }
    bytes.setSize (done);
    // Reached when the file was truncated to nothing between fstat and the first read.
    if (done == 0)
    {
        problem = "the file is empty";
        return false;
    }
    return true;
}
#else
// This branch ignores cancel and loads the whole file in one call. The size is checked both before
// and after loading, because the file may change in between.
bool readBytes (const juce::File& file, juce::MemoryBlock& bytes, juce::String& problem, const std::atomic<bool>*,
                juce::int64 maxBytes)
{
    bytes.reset();
    if (! file.existsAsFile() || file.getSize() <= 0 || file.getSize() > maxBytes || ! file.loadFileAsData (bytes)
        || bytes.isEmpty() || (juce::int64) bytes.getSize() > maxBytes)
    {
        problem = "the file cannot be read as a picture";
        bytes.reset();
        return false;
    }
    return true;
}
#endif

// readBytes() uses maxFileBytes here. The bytes move into the result only when decoding succeeded
// and keepBytes is set; otherwise they are freed on return.
Result read (const juce::File& file, const std::atomic<bool>* cancel, bool keepBytes)
{
    Result result;
    juce::MemoryBlock bytes;
    if (! readBytes (file, bytes, result.problem, cancel))
        return result;
    result = decode (bytes.getData(), bytes.getSize(), cancel);
    if (result.ok() && keepBytes)
        result.bytes = std::move (bytes);
    return result;
}

} // namespace ArtworkFile
} // namespace velmora
