#pragma once

#include <cstddef>

namespace cmn
{
/** The pixel size a PNG, JPEG or GIF declares in its header, read without decoding it: pictures
    from outside are refused on this before a decoder allocates for them. [any] */
struct ImageHeader
{
    int width = 0;
    int height = 0;

    /** False when the bytes are none of the three formats or their header is cut short. For a
        GIF the larger of its screen and its first image counts. */
    static bool read (const void* data, size_t size, ImageHeader& header);

    /** True when the header reads and both sides are at least 1 and at most maxSide. */
    static bool fitsWithin (const void* data, size_t size, int maxSide);
};
} // namespace cmn
