#pragma once

// Small picture files built byte by byte for the artwork tests: valid PNGs of every pixel kind,
// minimal JPEGs, GIFs, and the hostile variants (declared sizes far too large, cut short, data
// that is not what it claims). PNG chunks get real CRCs and real zlib streams, so a decoder
// reaches exactly the fault each one carries.

#include <juce_graphics/juce_graphics.h>

#include <zlib.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace artworktest
{

inline juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (int v : values)
    {
        const auto byte = (char) v;
        block.append (&byte, 1);
    }
    return block;
}

inline juce::MemoryBlock deflate (const juce::MemoryBlock& raw)
{
    uLongf size = compressBound ((uLong) raw.getSize());
    juce::MemoryBlock out (size);
    compress2 (static_cast<Bytef*> (out.getData()), &size, static_cast<const Bytef*> (raw.getData()), (uLong) raw.getSize(), 9);
    out.setSize (size);
    return out;
}

/** The zlib stream of `rows` rows of `rowBytes` zero bytes (each after its filter byte),
    deflated as a stream so that a picture of gigabytes never exists in memory. */
inline juce::MemoryBlock deflateZeroRows (size_t rowBytes, int rows)
{
    std::vector<Bytef> row (rowBytes + 1, 0), chunk (1 << 16);
    juce::MemoryOutputStream out;
    z_stream z {};
    deflateInit (&z, 9);
    for (int r = 0; r <= rows; ++r)
    {
        const bool last = r == rows;
        z.next_in = row.data();
        z.avail_in = last ? 0 : (uInt) row.size();
        do
        {
            z.next_out = chunk.data();
            z.avail_out = (uInt) chunk.size();
            deflate (&z, last ? Z_FINISH : Z_NO_FLUSH);
            out.write (chunk.data(), chunk.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd (&z);
    return out.getMemoryBlock();
}

struct Chunk
{
    const char* type;
    juce::MemoryBlock data;
};

inline void putChunk (juce::MemoryOutputStream& out, const char* type, const juce::MemoryBlock& data)
{
    out.writeIntBigEndian ((int) data.getSize());
    out.write (type, 4);
    out.write (data.getData(), data.getSize());
    auto crc = crc32 (0, reinterpret_cast<const Bytef*> (type), 4);
    crc = crc32 (crc, static_cast<const Bytef*> (data.getData()), (uInt) data.getSize());
    out.writeIntBigEndian ((int) crc);
}

/** A PNG of the given header fields whose IDAT holds `compressed` as it is. */
inline juce::MemoryBlock png (juce::uint32 width, juce::uint32 height, int bitDepth, int colourType, const juce::MemoryBlock& compressed,
                              std::vector<Chunk> before = {}, int interlace = 0)
{
    juce::MemoryOutputStream out;
    out.write ("\x89PNG\r\n\x1a\n", 8);
    juce::MemoryOutputStream header;
    header.writeIntBigEndian ((int) width);
    header.writeIntBigEndian ((int) height);
    for (int field : { bitDepth, colourType, 0, 0, interlace })
        header.writeByte ((char) field);
    putChunk (out, "IHDR", header.getMemoryBlock());
    for (const auto& chunk : before)
        putChunk (out, chunk.type, chunk.data);
    putChunk (out, "IDAT", compressed);
    putChunk (out, "IEND", {});
    return out.getMemoryBlock();
}

/** Unfiltered rows of raw pixel bytes, `rowBytes` each. */
inline juce::MemoryBlock rows (const juce::MemoryBlock& pixels, size_t rowBytes)
{
    juce::MemoryBlock raw;
    for (size_t at = 0; at < pixels.getSize(); at += rowBytes)
    {
        raw.append ("", 1);   // filter: none
        raw.append (static_cast<const char*> (pixels.getData()) + at, rowBytes);
    }
    return raw;
}

/** A 3 × 3 RGB picture in Adam7 order: pixel (x, y) is (40x, 40y, 200). */
inline juce::MemoryBlock interlacedPng()
{
    const int passes[7][4] = { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 }, { 0, 2, 2, 4 }, { 1, 0, 2, 2 }, { 0, 1, 1, 2 } };
    juce::MemoryBlock raw;
    for (const auto& p : passes)
        for (int y = p[1]; y < 3; y += p[3])
        {
            juce::MemoryBlock row;
            for (int x = p[0]; x < 3; x += p[2])
                row.append (bytes ({ 40 * x, 40 * y, 200 }).getData(), 3);
            if (! row.isEmpty())
            {
                raw.append ("", 1);
                raw.append (row.getData(), row.getSize());
            }
        }
    return png (3, 3, 8, 2, deflate (raw), {}, 1);
}

/** RGBA noise, so that its image data is long and every byte of it matters. */
inline juce::MemoryBlock noisyPng (int size)
{
    juce::Random random (7);
    juce::MemoryBlock pixels ((size_t) (size * size * 4));
    for (size_t i = 0; i < pixels.getSize(); ++i)
        pixels[i] = (char) random.nextInt (256);
    return png ((juce::uint32) size, (juce::uint32) size, 8, 6, deflate (rows (pixels, (size_t) size * 4)));
}

inline juce::MemoryBlock encoded (juce::ImageFileFormat&& format, int width, int height, juce::Colour fill)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics (image).fillAll (fill);
    juce::MemoryOutputStream out;
    format.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

/** The same JPEG with its frame header declaring another size. */
inline juce::MemoryBlock withFrameSize (juce::MemoryBlock jpeg, int width, int height)
{
    auto* d = static_cast<juce::uint8*> (jpeg.getData());
    for (size_t pos = 2; pos + 9 < jpeg.getSize();)
    {
        const int marker = d[pos + 1];
        const size_t length = (size_t) ((d[pos + 2] << 8) | d[pos + 3]);
        if (marker == 0xc0 || marker == 0xc2)
        {
            d[pos + 5] = (juce::uint8) (height >> 8);
            d[pos + 6] = (juce::uint8) height;
            d[pos + 7] = (juce::uint8) (width >> 8);
            d[pos + 8] = (juce::uint8) width;
            break;
        }
        pos += 2 + length;
    }
    return jpeg;
}

/** The smallest grey JPEG: one 8 × 8 block of level 128, Huffman tables of one code each. */
inline juce::MemoryBlock greyJpeg()
{
    juce::MemoryBlock out = bytes ({ 0xff, 0xd8, 0xff, 0xdb, 0x00, 0x43, 0x00 });
    for (int i = 0; i < 64; ++i)
        out.append ("\x01", 1);
    out.append (bytes ({ 0xff, 0xc0, 0x00, 0x0b, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00 }).getData(), 13);
    for (int tableClass : { 0x00, 0x10 })
    {
        auto table = bytes ({ 0xff, 0xc4, 0x00, 0x14, tableClass, 0x01 });
        for (int i = 1; i < 16; ++i)
            table.append ("", 1);
        table.append ("", 1);   // the one symbol: DC category 0 / AC end of block
        out.append (table.getData(), table.getSize());
    }
    out.append (bytes ({ 0xff, 0xda, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3f, 0x00, 0x3f, 0xff, 0xd9 }).getData(), 13);
    return out;
}

/** A GIF whose screen and one image declare the given size, with a few bytes of LZW data. */
inline juce::MemoryBlock gif (int width, int height)
{
    juce::MemoryOutputStream out;
    out.write ("GIF89a", 6);
    out.writeShort ((short) width);
    out.writeShort ((short) height);
    out.write (bytes ({ 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, ',', 0, 0, 0, 0 }).getData(), 14);
    out.writeShort ((short) width);
    out.writeShort ((short) height);
    out.write (bytes ({ 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, ';' }).getData(), 7);
    return out.getMemoryBlock();
}

} // namespace artworktest
