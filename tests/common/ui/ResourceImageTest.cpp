/*
 * Checks how numbered pictures are decoded, shared between holders, split into frames and drawn to
 * fit an area. The frame-size tests build PNGs in memory, splice text chunks into them and pass
 * the bytes to readFrameSizeChunks. The cache tests create cmn::ResourceImage holders and compare
 * them with a decode that bypasses the cache, while a guard object checks at the end that nothing
 * stayed behind. The drawing tests paint onto a transparent canvas and compare the covered area or
 * the colours with values worked out by hand.
 */
#include "common/core/ResourceStore.h"
#include "common/ui/lookandfeel/ResourceImage.h"
#include "tests/common/ui/DrawingProbes.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <vector>

namespace
{
// Built-in resources whose kinds the manifest fixes: pictures, an empty entry and a text.
using qor::test::pngResource;
constexpr int jpegResource = 5;
constexpr int tallPngResource = 44;   // the 3 x 72 level bar
constexpr int knobStripResource = 31; // 127 frames of 64 x 64 with frame chunks
constexpr int emptyResource = 1531;
constexpr int textResource = 1647;

// The picture as the image formats decode it from the store, independently of the cache.
juce::Image decodeDirectly (int index)
{
    // The size is clamped at 0 because a negative one would turn into a huge size_t.
    return juce::ImageFileFormat::loadFrom (cmn::getResourceData (index),
                                            static_cast<size_t> (std::max (0, cmn::getResourceStoredSize (index))));
}

// Declare it as the first local of a test: locals are destroyed in reverse order, so its
// destructor then runs after the holders have released their entries. Declared later, it would see
// holders that are still alive and fail.
struct CacheIsEmptyAfter
{
    ~CacheIsEmptyAfter()
    {
        // Images and use counts are checked separately because a number without a picture has a
        // use count but no cached image. Both totals span the whole process, so an entry left by
        // an earlier test shows up here too.
        EXPECT_EQ (cmn::ResourceImage::getNumCachedImages(), 0u);
        EXPECT_EQ (cmn::ResourceImage::getNumUseCounts(), 0u);
    }
};

//==============================================================================
// PNG fixtures: JUCE writes no text chunks, so they are spliced in with their check values.
using Bytes = std::vector<juce::uint8>;

// A one-colour picture is enough, since the tests look at the chunks and the size and not at the
// content.
Bytes encodePng (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    image.clear (image.getBounds(), juce::Colours::orange);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    const auto* data = static_cast<const juce::uint8*> (out.getData());
    return Bytes (data, data + out.getDataSize());
}

// PNG stores its integers with the highest byte first, whatever the machine's own order:
// 0x01020304 becomes 01 02 03 04.
void putBigEndian (juce::uint8* dest, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        dest[i] = static_cast<juce::uint8> (value >> (24 - 8 * i));
}

// length, type, data, then the CRC of type and data
Bytes chunk (const char* type, const std::string& data)
{
    // The 12 extra bytes are the length, the type and the CRC, 4 each. "frame_w=84" has 10 bytes
    // of data and gives a chunk of 22.
    Bytes result (12 + data.size());
    // The length field counts the data alone, without the type or the CRC.
    putBigEndian (result.data(), static_cast<juce::uint32> (data.size()));
    std::memcpy (result.data() + 4, type, 4);
    if (! data.empty())
        std::memcpy (result.data() + 8, data.data(), data.size());
    // Must come after both copies, since it reads the type and data from the result. The length
    // field is left out of the sum.
    const auto crc = crc32 (0, result.data() + 4, static_cast<uInt> (4 + data.size()));
    putBigEndian (result.data() + 8 + data.size(), static_cast<juce::uint32> (crc));
    return result;
}

// Offset of the first chunk of the type, or of the end of the data.
size_t findChunk (const Bytes& png, const char* type)
{
    // The first chunk follows the 8-byte PNG signature.
    size_t pos = 8;
    while (pos + 8 <= png.size())
    {
        if (std::memcmp (png.data() + pos + 4, type, 4) == 0)
            return pos;
        // Steps over the length, type and CRC plus the data. The header chunk at offset 8 holds 13
        // bytes, so the next chunk starts at 8 + 12 + 13 = 33.
        pos += 12 + juce::ByteOrder::bigEndianInt (png.data() + pos);
    }
    return png.size();
}

Bytes insertAt (Bytes png, size_t pos, const std::vector<Bytes>& chunks)
{
    // Each insertion at pos pushes the earlier ones back, so going from last to first leaves the
    // chunks in the order given.
    for (auto it = chunks.rbegin(); it != chunks.rend(); ++it)
        png.insert (png.begin() + static_cast<std::ptrdiff_t> (pos), it->begin(), it->end());
    return png;
}

// The argument is the raw chunk data. A zero byte would separate keyword and text; most cases here
// have a keyword alone.
Bytes text (const std::string& keywordAndText) { return chunk ("tEXt", keywordAndText); }

struct FilmStripCase
{
    const char* name;
    std::vector<Bytes> beforeImageData;
    std::vector<Bytes> afterImageData;
    // Frame width in x and height in y; -1 stands for a value that was not found.
    juce::Point<int> expected;
};

class FilmStripChunks : public ::testing::TestWithParam<FilmStripCase>
{
};

TEST_P (FilmStripChunks, GiveTheFrameSizeReadBeforeTheImageData)
{
    const auto& c = GetParam();
    // 5460 is 65 * 84, so the picture has the shape of a strip of 65 square frames.
    const auto plain = encodePng (84, 5460);
    // The offset comes from the picture as it was before the insertion. The second insertion has
    // to search the changed bytes again, because the closing chunk has moved.
    auto png = insertAt (plain, findChunk (plain, "IDAT"), c.beforeImageData);
    // After the image data, just before the closing chunk: the image data stays in one run.
    png = insertAt (png, findChunk (png, "IEND"), c.afterImageData);

    // The spliced chunks keep the file a valid picture of the full size.
    const auto decoded = juce::ImageFileFormat::loadFrom (png.data(), png.size());
    // Guards the fixture itself: a broken splice should fail here and not look like a fault in the
    // chunk reader.
    ASSERT_TRUE (decoded.isValid());
    EXPECT_EQ (decoded.getBounds(), juce::Rectangle<int> (84, 5460));

    EXPECT_EQ (cmn::ResourceImage::readFrameSizeChunks (png.data(), png.size()), c.expected);
}

// An absent value stays -1, while a keyword that does not end in a digit gives 0, as
// "frame_w=84px" does. A 0 does not count as known, so a later frame_w=42 replaces it; once both
// values are known, a later frame_w=99 is ignored. The explicit length 20 is 10 bytes of keyword,
// the zero byte and 9 bytes of text. Without it the string would stop at the zero, and the case
// could not show that the 7 in the text is ignored.
INSTANTIATE_TEST_SUITE_P (
    ResourceImage, FilmStripChunks,
    ::testing::Values (
        FilmStripCase { "BothChunks", { text ("frame_w=84"), text ("frame_h=84") }, {}, { 84, 84 } },
        FilmStripCase { "NoChunks", {}, {}, { -1, -1 } },
        FilmStripCase { "HeightAfterImageDataIsNotSeen", { text ("frame_w=84") }, { text ("frame_h=84") }, { 84, -1 } },
        FilmStripCase { "OnlyTheKeywordIsRead", { text ("frame_h=12"), text (std::string ("frame_w=16\0comment 7", 20)) }, {}, { 16, 12 } },
        FilmStripCase { "NamesAndTypesIgnoreCase", { chunk ("tEXT", "FRAME_W=20"), chunk ("teXT", "Frame_H=30") }, {}, { 20, 30 } },
        FilmStripCase { "MinusBeforeTheDigitsNegates", { text ("frame_w=-3"), text ("frame_h=7") }, {}, { -3, 7 } },
        FilmStripCase { "NoTrailingDigitReadsZero", { text ("frame_w=84px"), text ("frame_h=") }, {}, { 0, 0 } },
        FilmStripCase { "OtherTextChunksAreSkipped", { text ("Software"), chunk ("zTXt", "frame_w=9"), text ("frame_h=5") }, {}, { -1, 5 } },
        FilmStripCase { "WalkStopsOnceBothAreKnown", { text ("frame_w=84"), text ("frame_h=84"), text ("frame_w=99") }, {}, { 84, 84 } },
        FilmStripCase { "ZeroKeepsTheWalkGoing", { text ("frame_w=0"), text ("frame_h=84"), text ("frame_w=42") }, {}, { 42, 84 } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (ResourceImage, ChunkRunningPastTheDataEndsTheWalk)
{
    const auto plain = encodePng (8, 8);
    const auto pos = findChunk (plain, "IDAT");
    const auto png = insertAt (plain, pos, { text ("frame_w=8"), text ("frame_h=4") });
    // Both chunks are 21 bytes long, 9 of data and 12 around them, so this is pos + 42.
    const auto secondChunkEnd = pos + text ("frame_w=8").size() + text ("frame_h=4").size();

    // Data that stops exactly at the end of a chunk still counts as holding the whole chunk.
    EXPECT_EQ (cmn::ResourceImage::readFrameSizeChunks (png.data(), secondChunkEnd), juce::Point<int> (8, 4));
    // Cut inside the second chunk's check value, then inside its data: only the first is read.
    EXPECT_EQ (cmn::ResourceImage::readFrameSizeChunks (png.data(), secondChunkEnd - 2), juce::Point<int> (8, -1));
    // Eight bytes less removes the 4-byte CRC and the last four data bytes, "_h=4".
    EXPECT_EQ (cmn::ResourceImage::readFrameSizeChunks (png.data(), secondChunkEnd - 8), juce::Point<int> (8, -1));

    // A length near 4 GiB must not wrap around.
    auto huge = png;
    // Overwrites the length of the frame_w chunk. In 32 bits, 0xffffffff + 12 would wrap to 11 and
    // the chunk would seem to fit. The walk has to end here instead, so the intact frame_h chunk
    // behind it is not reached either.
    huge[pos] = huge[pos + 1] = huge[pos + 2] = huge[pos + 3] = 0xff;
    EXPECT_EQ (cmn::ResourceImage::readFrameSizeChunks (huge.data(), huge.size()), juce::Point<int> (-1, -1));
}

TEST (ResourceImage, DataThatIsNotAPngHasNoFrameChunks)
{
    // The signature is complete, but no chunk follows it.
    const Bytes tooShort { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    EXPECT_EQ (cmn::ResourceImage::readFrameSizeChunks (tooShort.data(), tooShort.size()), juce::Point<int> (-1, -1));
    // The size is deliberately not 0, so the null pointer itself has to be noticed.
    EXPECT_EQ (cmn::ResourceImage::readFrameSizeChunks (nullptr, 100), juce::Point<int> (-1, -1));
    EXPECT_EQ (cmn::ResourceImage::readFrameSizeChunks (cmn::getResourceData (jpegResource),
                                                        static_cast<size_t> (cmn::getResourceStoredSize (jpegResource))),
               juce::Point<int> (-1, -1));
}

TEST (ResourceImage, TrailingIntegerOfAText)
{
    EXPECT_EQ (cmn::ResourceImage::parseTrailingInteger ("frame_w=84"), 84);
    EXPECT_EQ (cmn::ResourceImage::parseTrailingInteger ("frame_h=-3"), -3);
    // The digits are taken from the end backwards: 3 is stopped by the x, so the minus further
    // left has no effect.
    EXPECT_EQ (cmn::ResourceImage::parseTrailingInteger ("w-12x3"), 3);
    // The trailing space means the text does not end in a digit, hence 0 and not 7.
    EXPECT_EQ (cmn::ResourceImage::parseTrailingInteger ("frame_w= 7 "), 0);
    EXPECT_EQ (cmn::ResourceImage::parseTrailingInteger (""), 0);
    // A number too large for an int is held at the maximum and does not wrap.
    EXPECT_EQ (cmn::ResourceImage::parseTrailingInteger ("99999999999999"), std::numeric_limits<int>::max());
}

//==============================================================================
TEST (ResourceImage, HoldersOfOneNumberShareOneDecodedImage)
{
    CacheIsEmptyAfter check;
    const auto reference = decodeDirectly (pngResource);
    ASSERT_TRUE (reference.isValid());

    juce::Image firstDecode;
    {
        auto first = std::make_unique<cmn::ResourceImage> (pngResource);
        ASSERT_TRUE (first->hasImage());
        EXPECT_EQ (first->getImage().getBounds(), reference.getBounds());
        EXPECT_EQ (first->getImage().getPixelAt (3, 3), reference.getPixelAt (3, 3));
        EXPECT_EQ (first->getIndex(), pngResource);
        // Copying a juce::Image shares its pixel buffer, and == compares buffers, not colours.
        // This copy can therefore tell a shared decode from a fresh one that looks the same.
        firstDecode = first->getImage();

        {
            cmn::ResourceImage second (pngResource);
            EXPECT_EQ (&second.getImage(), &first->getImage()) << "one shared image object";
            EXPECT_EQ (second.getImage(), firstDecode) << "one pixel buffer";
            EXPECT_EQ (cmn::ResourceImage::getUseCount (pngResource), 2);

            // The holder that caused the decode goes first, which shows that the entry belongs to
            // the remaining users and not to its creator.
            first.reset();
            EXPECT_TRUE (cmn::ResourceImage::isCached (pngResource)) << "the second holder keeps the entry";
            EXPECT_EQ (cmn::ResourceImage::getUseCount (pngResource), 1);
            EXPECT_EQ (second.getImage(), firstDecode);
        }
        // The second holder ended with the block above. The entry is gone although firstDecode
        // still keeps the pixels alive, so a plain image copy does not count as a use.
        EXPECT_FALSE (cmn::ResourceImage::isCached (pngResource));
        EXPECT_EQ (cmn::ResourceImage::getUseCount (pngResource), 0);
    }

    // firstDecode still holds the old pixels, so a new decode cannot reuse their address.
    cmn::ResourceImage third (pngResource);
    EXPECT_TRUE (cmn::ResourceImage::isCached (pngResource));
    EXPECT_NE (third.getImage(), firstDecode) << "decoded again";
    EXPECT_EQ (third.getImage().getBounds(), reference.getBounds());
}

TEST (ResourceImage, PicturesWithoutFrameChunksAreOneFrame)
{
    CacheIsEmptyAfter check;
    for (const int number : { pngResource, jpegResource, tallPngResource })
    {
        const auto reference = decodeDirectly (number);
        ASSERT_TRUE (reference.isValid()) << number;
        cmn::ResourceImage holder (number);
        EXPECT_EQ (holder.getFrameWidth(), reference.getWidth()) << number;
        EXPECT_EQ (holder.getFrameHeight(), reference.getHeight()) << number;

        // Created while holder is alive, so it joins the existing entry and its frame size has to
        // come from there.
        cmn::ResourceImage sharer (number);
        EXPECT_EQ (sharer.getFrameWidth(), reference.getWidth()) << "the cache keeps the frame size";
        EXPECT_EQ (sharer.getFrameHeight(), reference.getHeight());
    }
}

TEST (ResourceImage, BuiltInKnobStripReadsItsFrameChunks)
{
    CacheIsEmptyAfter check;
    const auto reference = decodeDirectly (knobStripResource);
    ASSERT_TRUE (reference.isValid());
    // Confirms a column of 127 square frames. Without frame chunks the frame height would be that
    // of the whole picture, as in the test before.
    ASSERT_EQ (reference.getHeight(), 127 * reference.getWidth());
    cmn::ResourceImage holder (knobStripResource);
    EXPECT_EQ (holder.getFrameWidth(), 64);
    EXPECT_EQ (holder.getFrameHeight(), 64);
}

TEST (ResourceImage, NumbersWithoutAPictureAreCountedButNeverCached)
{
    CacheIsEmptyAfter check;
    // These three checks pin down the resources: one has no data at all, the other has bytes that
    // do not decode as a picture.
    ASSERT_EQ (cmn::getResourceData (emptyResource), nullptr);
    ASSERT_GT (cmn::getResourceStoredSize (textResource), 0);
    ASSERT_FALSE (decodeDirectly (textResource).isValid());

    for (const int number : { emptyResource, textResource, 0, cmn::kResourceCount + 1 })
    {
        auto holder = std::make_unique<cmn::ResourceImage> (number);
        EXPECT_FALSE (holder->hasImage()) << number;
        EXPECT_FALSE (holder->getImage().isValid());
        EXPECT_EQ (holder->getFrameWidth(), -1);
        EXPECT_EQ (holder->getFrameHeight(), -1);
        EXPECT_FALSE (cmn::ResourceImage::isCached (number));
        // The use is counted even though there is no image to share.
        EXPECT_EQ (cmn::ResourceImage::getUseCount (number), 1);

        cmn::ResourceImage again (number);
        EXPECT_EQ (cmn::ResourceImage::getUseCount (number), 2);
        EXPECT_FALSE (cmn::ResourceImage::isCached (number)) << "the next holder tried again and failed again";
        // The older holder goes while again still counts as one use; again leaves at the end of
        // the round.
        holder.reset();
        EXPECT_EQ (cmn::ResourceImage::getUseCount (number), 1);
    }
}

//==============================================================================
TEST (ResourceImage, LoadResourceImageDecodesWithoutCaching)
{
    CacheIsEmptyAfter check;
    for (const int number : { pngResource, jpegResource })
    {
        const auto loaded = cmn::loadResourceImage (number);
        const auto reference = decodeDirectly (number);
        ASSERT_TRUE (loaded.isValid()) << number;
        EXPECT_EQ (loaded.getBounds(), reference.getBounds());
        EXPECT_EQ (loaded.getPixelAt (2, 2), reference.getPixelAt (2, 2));
        // No holder exists in this test, so an entry here could come only from loadResourceImage
        // itself.
        EXPECT_FALSE (cmn::ResourceImage::isCached (number));
    }
    EXPECT_FALSE (cmn::loadResourceImage (emptyResource).isValid());
    EXPECT_FALSE (cmn::loadResourceImage (textResource).isValid());
    EXPECT_FALSE (cmn::loadResourceImage (-4).isValid());
}

//==============================================================================
// drawImageFitted: what lands on a transparent canvas, drawn without smoothing so edges are exact.
std::optional<juce::Rectangle<int>> drawnArea (const juce::Image& source, juce::Rectangle<float> area,
                                               juce::Rectangle<int> part, juce::Rectangle<int> canvasSize = { 200, 200 })
{
    juce::Image canvas (juce::Image::ARGB, canvasSize.getWidth(), canvasSize.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (canvas);
        // Low quality picks the nearest source pixel, so no soft border widens the measured area.
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        cmn::drawImageFitted (g, source, area, part);
    }

    juce::Rectangle<int> bounds;
    bool any = false;
    for (int y = 0; y < canvas.getHeight(); ++y)
        for (int x = 0; x < canvas.getWidth(); ++x)
            if (canvas.getPixelAt (x, y).getAlpha() != 0)
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                bounds = any ? bounds.getUnion (pixel) : pixel;
                any = true;
            }
    // Having no value means nothing was drawn, which keeps that outcome apart from a rectangle.
    return any ? std::optional (bounds) : std::nullopt;
}

juce::Image solidImage (int width, int height)
{
    // The colour is opaque, so pixels the drawing reaches get an alpha above 0, which is what
    // drawnArea looks for.
    juce::Image image (juce::Image::ARGB, std::max (width, 1), std::max (height, 1), true, juce::SoftwareImageType());
    image.clear (image.getBounds(), juce::Colours::red);
    return image;
}

struct FitCase
{
    const char* name;
    juce::Rectangle<int> imageSize;
    juce::Rectangle<float> area;
    // An empty rectangle, also one with only its height at 0, selects the whole image.
    juce::Rectangle<int> source;
    std::optional<juce::Rectangle<int>> expected;
};

class DrawImageFitted : public ::testing::TestWithParam<FitCase>
{
};

TEST_P (DrawImageFitted, KeepsTheAspectRatioAndCentres)
{
    const auto& c = GetParam();
    // An empty size stands for a null image, which solidImage cannot make because it raises each
    // side to at least 1.
    const auto image = c.imageSize.isEmpty() ? juce::Image() : solidImage (c.imageSize.getWidth(), c.imageSize.getHeight());
    EXPECT_EQ (drawnArea (image, c.area, c.source), c.expected);
}

using Ri = juce::Rectangle<int>;
using Rf = juce::Rectangle<float>;

// The smaller of the two scales wins and the rest is split evenly. 100 x 50 into 200 x 200 has
// scales 2 and 4, so it becomes 200 x 100 at y = (200 - 100) / 2 = 50. Into 50 x 200 the scale is
// 0.5, giving 50 x 25 at y = 87.5, which lands on pixel row 88. The 10 x 10 source part in 40 x 80
// grows by 4 to 40 x 40 at y = 20, so the part's shape counts and not the image's.
INSTANTIATE_TEST_SUITE_P (
    ResourceImage, DrawImageFitted,
    ::testing::Values (
        FitCase { "WideIntoSquare", Ri (100, 50), Rf (0, 0, 200, 200), {}, Ri (0, 50, 200, 100) },
        FitCase { "WideIntoTall", Ri (100, 50), Rf (0, 0, 50, 200), {}, Ri (0, 88, 50, 25) },
        FitCase { "TallIntoOffsetSquare", Ri (50, 100), Rf (10, 20, 100, 100), {}, Ri (35, 20, 50, 100) },
        FitCase { "ExactFit", Ri (40, 30), Rf (5, 5, 80, 60), {}, Ri (5, 5, 80, 60) },
        FitCase { "SourcePartIsFitted", Ri (10, 30), Rf (0, 0, 40, 80), Ri (0, 10, 10, 10), Ri (0, 20, 40, 40) },
        FitCase { "SourceWithNoHeightMeansWholeImage", Ri (100, 50), Rf (0, 0, 200, 200), Ri (5, 5, 10, 0), Ri (0, 50, 200, 100) },
        FitCase { "EmptyImage", Ri(), Rf (0, 0, 200, 200), {}, std::nullopt },
        FitCase { "AreaWithoutWidth", Ri (100, 50), Rf (0, 0, 0, 200), {}, std::nullopt },
        FitCase { "AreaWithoutHeight", Ri (100, 50), Rf (0, 0, 200, -5), {}, std::nullopt }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (ResourceImage, DrawImageFittedDrawsTheChosenFrameOfAStrip)
{
    // Three 10 x 10 frames in a column: red, green, blue.
    juce::Image strip (juce::Image::ARGB, 10, 30, true, juce::SoftwareImageType());
    strip.clear ({ 0, 0, 10, 10 }, juce::Colours::red);
    strip.clear ({ 0, 10, 10, 10 }, juce::Colours::lime);
    strip.clear ({ 0, 20, 10, 10 }, juce::Colours::blue);

    // Four times the frame size and equally square, so the frame should fill the canvas with no
    // margin.
    juce::Image canvas (juce::Image::ARGB, 40, 40, true, juce::SoftwareImageType());
    {
        juce::Graphics g (canvas);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        cmn::drawImageFitted (g, strip, canvas.getBounds().toFloat(), { 0, 10, 10, 10 });
    }
    // Every pixel is covered, and only by the middle frame (edges may be a little translucent).
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const auto pixel = canvas.getPixelAt (x, y);
            ASSERT_GT (pixel.getAlpha(), 0xf0) << x << ", " << y;
            // Alpha was checked above, so it is forced to opaque to compare the colour alone. Red
            // or blue mixed in from a neighbouring frame would fail here.
            ASSERT_EQ (pixel.withAlpha ((juce::uint8) 0xff), juce::Colours::lime) << x << ", " << y;
        }
}
} // namespace
