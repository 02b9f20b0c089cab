// The checked PNG and JPEG decoders. Both libraries report errors by longjmp back to a setjmp
// point, which skips C++ destructors: so each setjmp sits in a small function of its own whose
// frame (like the callbacks the library jumps from) holds nothing with a destructor, and the
// pictures, buffers and row tables are owned by the callers around them.

#include "ArtworkDecoders.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <png.h>
#include <jpeglib.h>

namespace velmora
{
namespace ArtworkDecoders
{
namespace
{
using ArtworkFile::Result;

// Ordinary pictures have a few scans; thousands of tiny ones make a small progressive JPEG
// cost minutes of work.
constexpr int maxJpegScans = 200;
// Enough for the coefficients of a progressive 40-megapixel JPEG at full colour resolution.
constexpr long maxJpegWorkingBytes = 384L * 1024 * 1024;
constexpr png_alloc_size_t maxPngChunkBytes = 8u * 1024u * 1024u;
constexpr png_uint_32 maxPngCachedChunks = 128;

bool cancelled (const std::atomic<bool>* cancel)
{
    return cancel != nullptr && cancel->load (std::memory_order_relaxed);
}

bool withinLimits (juce::int64 width, juce::int64 height)
{
    return width > 0 && height > 0 && width <= ArtworkFile::maxSide && height <= ArtworkFile::maxSide
        && width * height <= ArtworkFile::maxPixels;
}

/** A software image, so that its pixels are memory the decoders can write into directly. */
juce::Image makeImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
}

//==============================================================================
struct PngSource
{
    const png_byte* data;
    size_t size, position;
    const std::atomic<bool>* cancel;
    char message[160];
};

[[noreturn]] void pngFail (png_structp png, png_const_charp message)
{
    auto* source = static_cast<PngSource*> (png_get_error_ptr (png));
    std::snprintf (source->message, sizeof (source->message), "%s", message != nullptr ? message : "damaged data");
    png_longjmp (png, 1);
}

void pngIgnoreWarning (png_structp, png_const_charp) {}

void pngRead (png_structp png, png_bytep out, size_t count)
{
    auto* source = static_cast<PngSource*> (png_get_io_ptr (png));
    if (count > source->size - source->position)
        png_error (png, "the file is cut short");
    std::memcpy (out, source->data + source->position, count);
    source->position += count;
}

struct PngShape
{
    png_uint_32 width, height;
    size_t rowBytes;
    int passes;
};

/** Reads the chunks before the image data and sets the output to 8-bit RGBA rows. */
bool readPngHeader (png_structp png, png_infop info, PngShape& shape)
{
    if (setjmp (png_jmpbuf (png)))
        return false;

    png_set_user_limits (png, (png_uint_32) ArtworkFile::maxSide, (png_uint_32) ArtworkFile::maxSide);
    png_set_chunk_cache_max (png, maxPngCachedChunks);
    png_set_chunk_malloc_max (png, maxPngChunkBytes);
    // Only IHDR, PLTE, tRNS, IDAT and IEND matter here; every other chunk is skipped unread. (A
    // text chunk over the size limit is only warned about, and libpng then allocates its whole
    // declared length: a 95-byte file asked for 1.9 GB.)
    png_set_keep_unknown_chunks (png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info (png, info);

    png_set_expand (png);          // palette to RGB, low bit depths to 8, tRNS to alpha
    png_set_strip_16 (png);
    png_set_gray_to_rgb (png);
    png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
    shape.passes = png_set_interlace_handling (png);
    png_read_update_info (png, info);

    shape.width = png_get_image_width (png, info);
    shape.height = png_get_image_height (png, info);
    shape.rowBytes = png_get_rowbytes (png, info);
    return true;
}

/** Decodes every pass into the rows (an interlaced picture fills them in over seven passes). */
bool readPngRows (png_structp png, PngSource& source, png_bytep* rows, const PngShape& shape)
{
    if (setjmp (png_jmpbuf (png)))
        return false;

    for (int pass = 0; pass < shape.passes; ++pass)
        for (png_uint_32 y = 0; y < shape.height; ++y)
        {
            if (cancelled (source.cancel))
            {
                std::snprintf (source.message, sizeof (source.message), "cancelled");
                return false;
            }
            png_read_row (png, rows[y], nullptr);
        }
    return true;
}

/** RGBA bytes as the library wrote them, to JUCE's premultiplied pixels, in place. */
void rgbaToPixels (juce::Image::BitmapData& pixels)
{
    for (int y = 0; y < pixels.height; ++y)
    {
        auto* line = pixels.getLinePointer (y);
        for (int x = 0; x < pixels.width; ++x)
        {
            auto* p = line + x * pixels.pixelStride;
            const auto r = p[0], g = p[1], b = p[2], a = p[3];
            auto* pixel = reinterpret_cast<juce::PixelARGB*> (p);
            pixel->setARGB (a, r, g, b);
            pixel->premultiply();
        }
    }
}

//==============================================================================
struct JpegErrors
{
    jpeg_error_mgr manager;   // first: the library reaches the rest through a pointer to it
    std::jmp_buf jump;
    const std::atomic<bool>* cancel;
    char message[JMSG_LENGTH_MAX];
};

JpegErrors& errorsOf (j_common_ptr info) { return *reinterpret_cast<JpegErrors*> (info->err); }

[[noreturn]] void jpegFailWith (j_common_ptr info, const char* why)
{
    auto& errors = errorsOf (info);
    std::snprintf (errors.message, sizeof (errors.message), "%s", why);
    std::longjmp (errors.jump, 1);
}

[[noreturn]] void jpegFail (j_common_ptr info)
{
    auto& errors = errorsOf (info);
    (*info->err->format_message) (info, errors.message);
    std::longjmp (errors.jump, 1);
}

void jpegQuiet (j_common_ptr) {}

void jpegProgress (j_common_ptr info)
{
    if (cancelled (errorsOf (info).cancel))
        jpegFailWith (info, "cancelled");
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr> (info)->input_scan_number > maxJpegScans)
        jpegFailWith (info, "too many scans");
}

// The whole file is in the buffer from the start: being asked for more means it is cut short.
void sourceStart (j_decompress_ptr) {}
void sourceEnd (j_decompress_ptr) {}

boolean sourceFill (j_decompress_ptr info)
{
    jpegFailWith (reinterpret_cast<j_common_ptr> (info), "the file is cut short");
}

void sourceSkip (j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    if ((unsigned long) count > info->src->bytes_in_buffer)
        jpegFailWith (reinterpret_cast<j_common_ptr> (info), "the file is cut short");
    info->src->next_input_byte += count;
    info->src->bytes_in_buffer -= (size_t) count;
}

bool readJpegHeader (jpeg_decompress_struct& info, JpegErrors& errors, jpeg_source_mgr& source, jpeg_progress_mgr& progress)
{
    if (setjmp (errors.jump))
        return false;

    jpeg_create_decompress (&info);
    info.mem->max_memory_to_use = maxJpegWorkingBytes;
    info.src = &source;
    info.progress = &progress;
    jpeg_read_header (&info, TRUE);

    // Grey and CMYK come out as they are and are turned into RGB here: not every libjpeg
    // converts them itself.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = info.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    return true;
}

void jpegRowToPixels (const JSAMPLE* in, juce::uint8* line, int pixelStride, const jpeg_decompress_struct& info)
{
    for (JDIMENSION x = 0; x < info.output_width; ++x, line += pixelStride)
    {
        auto* pixel = reinterpret_cast<juce::PixelARGB*> (line);
        if (info.out_color_space == JCS_GRAYSCALE)
        {
            const auto v = in[x];
            pixel->setARGB (0xff, v, v, v);
        }
        else if (info.out_color_space == JCS_CMYK)
        {
            // Adobe's files store the inks inverted.
            const auto* p = in + 4 * x;
            const int c = info.saw_Adobe_marker ? p[0] : 255 - p[0], m = info.saw_Adobe_marker ? p[1] : 255 - p[1],
                      yl = info.saw_Adobe_marker ? p[2] : 255 - p[2], k = info.saw_Adobe_marker ? p[3] : 255 - p[3];
            pixel->setARGB (0xff, (juce::uint8) (c * k / 255), (juce::uint8) (m * k / 255), (juce::uint8) (yl * k / 255));
        }
        else
        {
            const auto* p = in + 3 * x;
            pixel->setARGB (0xff, p[0], p[1], p[2]);
        }
    }
}

bool readJpegRows (jpeg_decompress_struct& info, JpegErrors& errors, JSAMPLE* row, juce::uint8* const* lines, int pixelStride,
                   JDIMENSION width, JDIMENSION height)
{
    if (setjmp (errors.jump))
        return false;

    jpeg_start_decompress (&info);
    if (info.output_width != width || info.output_height != height || info.output_components > 4)
    {
        std::snprintf (errors.message, sizeof (errors.message), "the frame's size changed while decoding");
        return false;
    }
    while (info.output_scanline < info.output_height)
    {
        if (cancelled (errors.cancel))
        {
            std::snprintf (errors.message, sizeof (errors.message), "cancelled");
            return false;
        }
        const auto y = info.output_scanline;
        JSAMPROW rows[1] = { row };
        if (jpeg_read_scanlines (&info, rows, 1) != 1)
        {
            std::snprintf (errors.message, sizeof (errors.message), "the file is cut short");
            return false;
        }
        jpegRowToPixels (row, lines[y], pixelStride, info);
    }
    return true;
}
} // namespace

//==============================================================================
Result decodePng (const void* data, size_t numBytes, const std::atomic<bool>* cancel)
{
    Result result;
    PngSource source { static_cast<const png_byte*> (data), numBytes, 0, cancel, "" };
    auto* png = png_create_read_struct (PNG_LIBPNG_VER_STRING, &source, pngFail, pngIgnoreWarning);
    auto* info = png != nullptr ? png_create_info_struct (png) : nullptr;
    if (info == nullptr)
    {
        png_destroy_read_struct (&png, nullptr, nullptr);
        result.problem = "not enough memory to read the PNG";
        return result;
    }
    png_set_read_fn (png, &source, pngRead);

    PngShape shape {};
    if (readPngHeader (png, info, shape))
    {
        if (! withinLimits (shape.width, shape.height) || shape.rowBytes != (size_t) shape.width * 4)
            std::snprintf (source.message, sizeof (source.message), "its size is over the limits");
        else
        {
            try
            {
                auto image = makeImage ((int) shape.width, (int) shape.height);
                juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
                std::vector<png_bytep> rows (shape.height);
                for (png_uint_32 y = 0; y < shape.height; ++y)
                    rows[y] = pixels.getLinePointer ((int) y);
                if (readPngRows (png, source, rows.data(), shape))
                {
                    rgbaToPixels (pixels);
                    result.image = image;
                }
            }
            catch (const std::bad_alloc&)
            {
                std::snprintf (source.message, sizeof (source.message), "not enough memory");
            }
        }
    }
    png_destroy_read_struct (&png, &info, nullptr);

    if (! result.ok())
        result.problem = "the PNG cannot be decoded: " + juce::String (static_cast<const char*> (source.message));
    return result;
}

Result decodeJpeg (const void* data, size_t numBytes, const std::atomic<bool>* cancel)
{
    Result result;
    JpegErrors errors {};
    jpeg_std_error (&errors.manager);
    errors.manager.error_exit = jpegFail;
    errors.manager.output_message = jpegQuiet;
    errors.cancel = cancel;

    jpeg_source_mgr source {};
    source.next_input_byte = static_cast<const JOCTET*> (data);
    source.bytes_in_buffer = numBytes;
    source.init_source = sourceStart;
    source.fill_input_buffer = sourceFill;
    source.skip_input_data = sourceSkip;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = sourceEnd;

    jpeg_progress_mgr progress {};
    progress.progress_monitor = jpegProgress;

    jpeg_decompress_struct info {};
    info.err = &errors.manager;

    if (readJpegHeader (info, errors, source, progress))
    {
        const auto width = info.image_width, height = info.image_height;
        if (! withinLimits (width, height))
            std::snprintf (errors.message, sizeof (errors.message), "its size is over the limits");
        else
        {
            try
            {
                auto image = makeImage ((int) width, (int) height);
                juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
                std::vector<juce::uint8*> lines (height);
                for (JDIMENSION y = 0; y < height; ++y)
                    lines[y] = pixels.getLinePointer ((int) y);
                std::vector<JSAMPLE> row ((size_t) width * 4);
                if (readJpegRows (info, errors, row.data(), lines.data(), pixels.pixelStride, width, height))
                    result.image = image;
            }
            catch (const std::bad_alloc&)
            {
                std::snprintf (errors.message, sizeof (errors.message), "not enough memory");
            }
        }
    }
    jpeg_destroy_decompress (&info);

    if (! result.ok())
        result.problem = "the JPEG cannot be decoded: " + juce::String (static_cast<const char*> (errors.message));
    return result;
}

} // namespace ArtworkDecoders
} // namespace velmora
