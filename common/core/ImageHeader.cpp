/*
 * Finds the declared width and height from fixed offsets or by walking a format's segments, with
 * no allocation. The public read tries the three format readers in turn; each recognises its
 * format by the opening bytes and writes the result only on success, so a failed read leaves the
 * caller's header as it was. Every offset is compared with size before the bytes behind it are
 * used.
 */
#include "common/core/ImageHeader.h"

#include <algorithm>
#include <cstring>

namespace cmn
{
namespace
{
unsigned bigEndian16 (const unsigned char* p) { return (unsigned) p[0] << 8 | p[1]; }
unsigned littleEndian16 (const unsigned char* p) { return (unsigned) p[1] << 8 | p[0]; }
unsigned long bigEndian32 (const unsigned char* p)
{
    return (unsigned long) p[0] << 24 | (unsigned long) p[1] << 16 | (unsigned long) p[2] << 8 | p[3];
}

int clampedSide (unsigned long side)
{
    // Without the cap a side of 0x80000000 could turn negative as an int; here it becomes
    // 2147483647 and so exceeds a smaller maxSide.
    return (int) std::min<unsigned long> (side, 0x7fffffffUL);
}

bool readPngHeader (const unsigned char* p, size_t size, ImageHeader& header)
{
    static const unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    // The signature, then the first chunk, which must be IHDR: width and height at 16 and 20.
    if (size < 24 || std::memcmp (p, signature, sizeof (signature)) != 0 || std::memcmp (p + 12, "IHDR", 4) != 0)
        return false;
    header.width = clampedSide (bigEndian32 (p + 16));
    header.height = clampedSide (bigEndian32 (p + 20));
    return true;
}

bool isJpegFrameMarker (unsigned char marker)
{
    // 0xc4, 0xc8 and 0xcc lie inside the frame range but start segments that carry no picture
    // size.
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

bool readJpegHeader (const unsigned char* p, size_t size, ImageHeader& header)
{
    if (size < 4 || p[0] != 0xff || p[1] != 0xd8)
        return false;
    size_t at = 2;
    while (at + 4 <= size)
    {
        if (p[at] != 0xff)
            return false;
        const auto marker = p[at + 1];
        if (marker == 0xff)
        {
            ++at; // fill byte
            continue;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
        {
            at += 2; // a marker without a length
            continue;
        }
        if (marker == 0xd9 || marker == 0xda)
            return false; // the picture's data or its end before any frame header
        // The length counts its own two bytes but not the marker's: a segment at 2 with length 16
        // is followed by one at 20.
        const auto length = bigEndian16 (p + at + 2);
        if (length < 2)
            return false;
        if (isJpegFrameMarker (marker))
        {
            if (at + 9 > size)
                return false;
            header.height = (int) bigEndian16 (p + at + 5);
            header.width = (int) bigEndian16 (p + at + 7);
            return true;
        }
        at += 2 + length;
    }
    return false;
}

bool readGifHeader (const unsigned char* p, size_t size, ImageHeader& header)
{
    if (size < 13 || (std::memcmp (p, "GIF87a", 6) != 0 && std::memcmp (p, "GIF89a", 6) != 0))
        return false;
    int width = (int) littleEndian16 (p + 6);
    int height = (int) littleEndian16 (p + 8);
    size_t at = 13;
    // The low three bits n mean 2^(n + 1) entries of three bytes: n = 7 gives 768 bytes, so the
    // scan starts at 781.
    if ((p[10] & 0x80) != 0)
        at += 3u * (1u << ((p[10] & 7) + 1)); // the global colour table
    // Extensions up to the first image descriptor, whose size counts too.
    while (at < size)
    {
        if (p[at] == 0x2c)
        {
            if (at + 9 > size)
                return false;
            width = std::max (width, (int) littleEndian16 (p + at + 5));
            height = std::max (height, (int) littleEndian16 (p + at + 7));
            header.width = width;
            header.height = height;
            return true;
        }
        if (p[at] != 0x21 || at + 2 > size)
            return false;
        at += 2;
        // Each sub-block is a length byte and that many bytes; a zero length ends the extension.
        // When the data runs out first, at reaches size or passes it and the outer loop ends in
        // failure.
        while (at < size && p[at] != 0)
            at += 1u + p[at];
        ++at;
    }
    return false;
}
} // namespace

bool ImageHeader::read (const void* data, size_t size, ImageHeader& header)
{
    const auto* p = static_cast<const unsigned char*> (data);
    return p != nullptr && (readPngHeader (p, size, header) || readJpegHeader (p, size, header) || readGifHeader (p, size, header));
}

bool ImageHeader::fitsWithin (const void* data, size_t size, int maxSide)
{
    ImageHeader header;
    return read (data, size, header) && header.width >= 1 && header.height >= 1 && header.width <= maxSide
           && header.height <= maxSide;
}
} // namespace cmn
