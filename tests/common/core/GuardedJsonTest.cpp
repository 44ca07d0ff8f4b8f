// The guarded JSON parse and the picture header reader that outside documents and pictures pass
// before they are parsed or decoded.
#include "common/core/GuardedJson.h"
#include "common/core/ImageHeader.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <string>

namespace
{
using cmn::GuardedJson;
using cmn::ImageHeader;

// Opens and closes the same number of arrays, so the text is valid JSON whose depth is exactly the
// argument: 3 gives "[[[]]]". A refusal can then only come from the depth limit.
std::string nestedArrays (int depth)
{
    return std::string ((size_t) depth, '[') + std::string ((size_t) depth, ']');
}

struct JsonCase
{
    const char* name;
    std::string text;
    bool parses;
};

class GuardedJsonDocuments : public ::testing::TestWithParam<JsonCase>
{
};

TEST_P (GuardedJsonDocuments, ParseOnlyWithinTheLimits)
{
    const auto& c = GetParam();
    // Starts at a value that is not void, so the void check below proves that a refused parse
    // clears the result and does not just leave it alone.
    juce::var result (42);
    const auto parsed = GuardedJson::parse (c.text.data(), c.text.size(), result, {});
    EXPECT_EQ (parsed.wasOk(), c.parses) << parsed.getErrorMessage();
    if (! c.parses)
    {
        EXPECT_TRUE (result.isVoid());
    }
}

// The two nestedArrays cases sit on either side of the depth limit. The brackets inside the string
// are followed by an escaped quote, so a scan that took it for the closing quote would lose track
// of where the string ends.
INSTANTIATE_TEST_SUITE_P (
    Documents, GuardedJsonDocuments,
    ::testing::Values (JsonCase { "AnObject", R"({"a": [1, 2, {"b": "c"}]})", true },
                       JsonCase { "AsDeepAsAllowed", nestedArrays (GuardedJson::defaultMaxDepth), true },
                       JsonCase { "OneLevelTooDeep", nestedArrays (GuardedJson::defaultMaxDepth + 1), false },
                       JsonCase { "AHundredThousandOpenArrays", std::string (100000, '['), false },
                       JsonCase { "BracketsInsideAStringDoNotCount", "{\"a\": \"" + std::string (1000, '[') + "\\\"\"}", true },
                       JsonCase { "Garbage", "<html>busy</html>", false },
                       JsonCase { "CutShort", R"({"threads": [{"thread_id": 1)", false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (GuardedJsonSize, ALongerDocumentIsRefusedUnparsed)
{
    // The text is 104 bytes long: 100 letters and two characters on each side. A limit of 103
    // refuses it and 104 accepts it, so the limit itself is still allowed.
    const std::string text = "[\"" + std::string (100, 'x') + "\"]";
    juce::var result;
    GuardedJson::Limits limits;
    limits.maxBytes = text.size() - 1;
    EXPECT_TRUE (GuardedJson::parse (text.data(), text.size(), result, limits).failed());
    limits.maxBytes = text.size();
    EXPECT_TRUE (GuardedJson::parse (text.data(), text.size(), result, limits).wasOk());
    EXPECT_EQ (result[0].toString().length(), 100);
}

//==============================================================================
juce::MemoryBlock encoded (juce::ImageFileFormat&& format, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::MemoryOutputStream out;
    EXPECT_TRUE (format.writeImageToStream (image, out));
    return out.getMemoryBlock();
}

TEST (ImageHeaderSize, IsReadFromEachFormatWithoutDecoding)
{
    // The sizes cover a picture well inside 1024, one with a side of exactly 1024, and one where
    // only the height is too large.
    for (auto [width, height] : { std::pair { 3, 5 }, std::pair { 1024, 2 }, std::pair { 70, 1100 } })
    {
        for (auto bytes : { encoded (juce::PNGImageFormat(), width, height), encoded (juce::JPEGImageFormat(), width, height) })
        {
            ImageHeader header;
            ASSERT_TRUE (ImageHeader::read (bytes.getData(), bytes.getSize(), header));
            EXPECT_EQ (header.width, width);
            EXPECT_EQ (header.height, height);
            EXPECT_EQ (ImageHeader::fitsWithin (bytes.getData(), bytes.getSize(), 1024), width <= 1024 && height <= 1024);
        }
    }
}

TEST (ImageHeaderSize, AGifCountsItsScreenAndItsFirstImage)
{
    // A 2 x 2 screen without a colour table, one extension, then an image declaring 40000 x 3.
    const unsigned char gif[] = { 'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0, 0, 0,
                                  0x21, 0xf9, 4, 0, 0, 0, 0, 0,
                                  0x2c, 0, 0, 0, 0, 0x40, 0x9c, 3, 0, 0 };
    // The image width is stored low byte first: 0x40, 0x9c is 0x9c40, or 40000. The screen's 2 x 2
    // alone would pass the limit of 1024.
    ImageHeader header;
    ASSERT_TRUE (ImageHeader::read (gif, sizeof (gif), header));
    EXPECT_EQ (header.width, 40000);
    EXPECT_EQ (header.height, 3);
    EXPECT_FALSE (ImageHeader::fitsWithin (gif, sizeof (gif), 1024));
}

TEST (ImageHeaderSize, BytesOfNoKnownPictureOrCutShortDoNotRead)
{
    const auto png = encoded (juce::PNGImageFormat(), 4, 4);
    ImageHeader header;
    // Twenty bytes hold the PNG signature (8), the chunk length and type (8) and the width (4), so
    // the cut falls just before the height.
    EXPECT_FALSE (ImageHeader::read (png.getData(), 20, header));
    EXPECT_FALSE (ImageHeader::read ("not a picture at all", 20, header));
    EXPECT_FALSE (ImageHeader::fitsWithin (nullptr, 0, 1024));
}
} // namespace
