/*
 * Shares decoded pictures between holders through two static maps keyed by resource number: one
 * keeps the image with its frame size, the other counts the holders. The constructor reuses or
 * fills the image entry and raises the count; the destructor lowers it and removes both entries
 * with the last holder. Frame sizes come from a walk over the PNG's text chunks, done once per
 * decoding. The free functions at the end bypass the cache: one decodes a fresh image, the other
 * draws part of an image fitted into an area.
 */
#include "common/ui/lookandfeel/ResourceImage.h"

#include "common/core/ResourceStore.h"

#include <limits>
#include <map>

namespace cmn
{
namespace
{
// What a new holder copies on a cache hit, so that neither the decoding nor the chunk walk runs
// again.
struct CachedImage
{
    juce::int64 index = 0;
    std::shared_ptr<juce::Image> image;
    int frameWidth = -1;
    int frameHeight = -1;
};

// The two maps of the process-wide cache; message thread only. Made on first use, so that they
// outlive every holder made after that, static ones included.
std::map<juce::int64, CachedImage>& imageCache()
{
    static std::map<juce::int64, CachedImage> resourceImageCache;
    return resourceImageCache;
}

// Counts holders without a picture too, so it can have entries for numbers that the image cache
// lacks.
std::map<juce::int64, int>& useCounts()
{
    static std::map<juce::int64, int> resourceImageUseCounts;
    return resourceImageUseCounts;
}

constexpr size_t pngSignatureSize = 8;
constexpr size_t chunkHeaderSize = 8; // data length, type
constexpr size_t chunkCrcSize = 4;

bool startsWithPngSignature (const juce::uint8* bytes, size_t numBytes)
{
    // The length test comes first so that a shorter block is not read. Only four of the eight
    // signature bytes are compared, though the walk skips all eight.
    return numBytes >= 9 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
}

// Chunk types are compared ignoring case.
bool chunkTypeIs (const juce::uint8* type, const char (&name)[5])
{
    for (int i = 0; i < 4; ++i)
        if (juce::CharacterFunctions::toLowerCase (static_cast<juce::juce_wchar> (type[i]))
            != juce::CharacterFunctions::toLowerCase (static_cast<juce::juce_wchar> (name[i])))
            return false;
    return true;
}
} // namespace

//==============================================================================
ResourceImage::ResourceImage (int resourceIndex)
    : index (resourceIndex)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto* data = static_cast<const juce::uint8*> (getResourceData (resourceIndex));
    const auto storedSize = getResourceStoredSize (resourceIndex);

    if (auto cached = imageCache().find (index); cached != imageCache().end())
    {
        image = cached->second.image;
        frameWidth = cached->second.frameWidth;
        frameHeight = cached->second.frameHeight;
    }
    else if (data != nullptr && storedSize > 0)
    {
        // The stored bytes of a picture are the file itself: decode them where they lie.
        auto decoded = juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (storedSize));
        // A failed decode writes no cache entry, and the members keep their defaults of no image
        // and -1 x -1.
        if (decoded.isValid())
        {
            image = std::make_shared<juce::Image> (std::move (decoded));

            const auto frame = readFrameSizeChunks (data, static_cast<size_t> (storedSize));
            // Each axis falls back on its own: an 84 x 840 picture that names only frame_h=84 gets
            // frames of 84 x 84. A named 0 is kept, while a negative value counts as not named.
            frameWidth = frame.x < 0 ? image->getWidth() : frame.x;
            frameHeight = frame.y < 0 ? image->getHeight() : frame.y;

            imageCache()[index] = CachedImage { index, image, frameWidth, frameHeight };
        }
    }

    // Counted even when nothing was decoded, because the destructor lowers the count without
    // looking at the image.
    ++useCounts()[index];
}

ResourceImage::~ResourceImage()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto count = useCounts().find (index); count != useCounts().end())
    {
        // With two holders the count goes from 2 to 1 and the picture stays cached. The holder
        // that finds 1 removes both entries, and its own reference to the image goes right
        // afterwards with its members.
        if (count->second >= 2)
        {
            --count->second;
        }
        else
        {
            useCounts().erase (count);
            imageCache().erase (index);
        }
    }
}

const juce::Image& ResourceImage::getImage() const noexcept
{
    // The result is a reference, so the empty image has to outlive the call.
    static const juce::Image noImage;
    return image != nullptr ? *image : noImage;
}

juce::Point<int> ResourceImage::readFrameSizeChunks (const void* data, size_t numBytes)
{
    juce::Point<int> frame { -1, -1 };
    const auto* bytes = static_cast<const juce::uint8*> (data);
    if (bytes == nullptr || ! startsWithPngSignature (bytes, numBytes))
        return frame;

    // A chunk is a four-byte big-endian data length, a four-byte type, the data and a four-byte
    // check value. The condition keeps the header reads inside the data and keeps the subtractions
    // below from going under zero.
    for (size_t pos = pngSignatureSize; pos + chunkHeaderSize <= numBytes;)
    {
        const auto length = static_cast<size_t> (juce::ByteOrder::bigEndianInt (bytes + pos));
        const auto* type = bytes + pos + 4;
        const auto* chunkData = bytes + pos + chunkHeaderSize;

        // A chunk (with its check value) that runs past the data ends the walk; compared so that
        // a huge length cannot wrap around.
        if (length > numBytes - pos - chunkHeaderSize || chunkCrcSize > numBytes - pos - chunkHeaderSize - length)
            break;

        if (chunkTypeIs (type, "IDAT"))
            break;

        if (chunkTypeIs (type, "tEXt"))
        {
            // A tEXt chunk normally holds a keyword, a zero byte and a text. Only the part ahead
            // of the first zero is read, so the number must stand there, as in "frame_w=84";
            // without a zero the whole chunk is taken.
            size_t textLength = 0;
            while (textLength < length && chunkData[textLength] != 0)
                ++textLength;

            const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (chunkData), static_cast<int> (textLength));
            // When several chunks name the same size, the last one read wins.
            if (text.containsIgnoreCase ("frame_w"))
                frame.x = parseTrailingInteger (text);
            else if (text.containsIgnoreCase ("frame_h"))
                frame.y = parseTrailingInteger (text);
        }

        if (frame.x > 0 && frame.y > 0)
            break;

        // A chunk with 10 bytes of data moves the position by 8 + 10 + 4 = 22. The length check
        // above ensures that the new position is at most numBytes.
        pos += chunkHeaderSize + length + chunkCrcSize;
    }
    return frame;
}

int ResourceImage::parseTrailingInteger (const juce::String& text)
{
    // Walks back over the digits at the end: for "frame_w=84" start goes from 10 to 8, and the
    // value then grows from 8 to 84.
    int start = text.length();
    while (start > 0 && juce::CharacterFunctions::isDigit (text[start - 1]))
        --start;
    if (start == text.length())
        return 0;

    // Limiting the value after every digit keeps the 64-bit product from overflowing however long
    // the run is, and the result fits an int with either sign.
    juce::int64 value = 0;
    for (int i = start; i < text.length(); ++i)
        value = std::min<juce::int64> (value * 10 + (text[i] - '0'), std::numeric_limits<int>::max());

    const bool negative = start > 0 && text[start - 1] == '-';
    return static_cast<int> (negative ? -value : value);
}

bool ResourceImage::isCached (juce::int64 number)
{
    JUCE_ASSERT_MESSAGE_THREAD
    return imageCache().count (number) != 0;
}

int ResourceImage::getUseCount (juce::int64 number)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto count = useCounts().find (number);
    // Looked up with find, since the map's index operator would add an entry for a number that has
    // no holder.
    return count != useCounts().end() ? count->second : 0;
}

size_t ResourceImage::getNumCachedImages()
{
    JUCE_ASSERT_MESSAGE_THREAD
    return imageCache().size();
}

size_t ResourceImage::getNumUseCounts()
{
    JUCE_ASSERT_MESSAGE_THREAD
    return useCounts().size();
}

//==============================================================================
juce::Image loadResourceImage (int index)
{
    juce::MemoryBlock content;
    if (! loadResource (index, content))
        return {};

    // The stream reads the block in place (false means no copy), so the block has to outlive it.
    juce::MemoryInputStream stream (content, false);
    return juce::ImageFileFormat::loadFrom (stream);
}

void drawImageFitted (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                      juce::Rectangle<int> source)
{
    if (! image.isValid() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    juce::Rectangle<int> src;
    if (source.getWidth() <= 0 || source.getHeight() <= 0)
    {
        src = image.getBounds();
        if (src.getWidth() <= 0 || src.getHeight() <= 0)
            return;
    }
    else
    {
        // Only the origin and the size are limited; a frame offset is the caller's to choose.
        src = { std::max (0, source.getX()), std::max (0, source.getY()),
                std::min (source.getWidth(), image.getWidth()), std::min (source.getHeight(), image.getHeight()) };
        // Also keeps the divisions below away from zero.
        if (image.getWidth() <= 0 || src.getWidth() <= 0 || src.getHeight() <= 0)
            return;
    }

    const auto srcW = static_cast<float> (src.getWidth());
    const auto srcH = static_cast<float> (src.getHeight());
    // Fits the height first and falls back to the width. A 200 x 100 source in a 100 x 100 area
    // would be 200 wide, so it is drawn 100 x 50 and moved down by 25.
    auto drawnW = area.getHeight() * srcW / srcH;
    auto drawnH = area.getHeight();
    if (drawnW > area.getWidth())
    {
        drawnW = area.getWidth();
        drawnH = area.getWidth() * srcH / srcW;
    }

    const auto x = area.getX() + (area.getWidth() - drawnW) * 0.5f;
    const auto y = area.getY() + (area.getHeight() - drawnH) * 0.5f;
    // Position and size are rounded separately, so the far edges can differ by a pixel from the
    // rounded edges of the exact rectangle.
    g.drawImage (image, juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (drawnW), juce::roundToInt (drawnH),
                 src.getX(), src.getY(), src.getWidth(), src.getHeight());
}
} // namespace cmn
