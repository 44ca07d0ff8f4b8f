// The interface art the shell, the editor screen and the tools draw: each number decodes as its
// kind at the size its consumer lays out, the icons follow the theme's recolouring and show
// something without filling their square, and the generators stop the build on a bad source.
#include "common/core/ResourceStore.h"
#include "common/ui/lookandfeel/ResourceImage.h"
#include "resources/generator/Generator.h"
#include "tests/common/ui/DrawingProbes.h"
#include "tests/resources/GeneratorRefusal.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace
{
// Loads interface art by resource number and checks it in three ways. Tables drive the broad
// checks: pictures are tested for file signature and size, and icons are parsed, recoloured and
// rendered into small images. Further tests decode single pictures and probe pixels or compare
// frames stacked in one image. The last two tests call the generators directly with bad sources or
// arguments and expect an error that names the request's number.
juce::MemoryBlock load (int number)
{
    juce::MemoryBlock b;
    EXPECT_TRUE (cmn::loadResource (number, b)) << number;
    return b;
}

// Decodes the stored bytes in place, without going through load(). JUCE recognises the format from
// the data and returns an invalid image on failure, so callers assert isValid() before they
// measure or probe the result.
juce::Image decode (int number)
{
    return juce::ImageFileFormat::loadFrom (cmn::getResourceData (number), (size_t) cmn::getResourceStoredSize (number));
}

bool startsWith (const juce::MemoryBlock& b, std::initializer_list<unsigned char> prefix)
{
    // The size test must come first, because std::equal reads as many bytes as the prefix has,
    // however short the block is.
    return b.getSize() >= prefix.size() && std::equal (prefix.begin(), prefix.end(), static_cast<const unsigned char*> (b.getData()));
}

// Compares pixel by pixel and stops at the first difference. The extent comes from areaA alone and
// areaB supplies just its origin, so callers pass areas of equal size.
bool samePixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> areaA, juce::Rectangle<int> areaB)
{
    for (int y = 0; y < areaA.getHeight(); ++y)
        for (int x = 0; x < areaA.getWidth(); ++x)
            if (a.getPixelAt (areaA.getX() + x, areaA.getY() + y) != b.getPixelAt (areaB.getX() + x, areaB.getY() + y))
                return false;
    return true;
}

using SizeRule = std::function<bool (int width, int height)>;

SizeRule exactly (int w, int h)
{
    // The sizes are captured by value, because the rule is kept in a static table long after this
    // call has returned.
    return [w, h] (int width, int height) { return width == w && height == h; };
}

struct ImageCase
{
    // The number is the resource to load. A kind other than "png" is checked as JPEG, so a new
    // kind needs its own branch in the decoding test.
    int number;
    const char* kind;
    SizeRule size;
};

// The numbers the shell, the editor screen and the tools draw, with the sizes they lay out.
const std::vector<ImageCase>& imageCases()
{
    // Strips are written as frame count times frame height, so 127 * 64 is 8128 rows. The rule for
    // 1533 accepts, for example, 60 x 48: a frame is 24 high, and 2 * 60 equals 5 * 24.
    static const std::vector<ImageCase> cases {
        { 31, "png", exactly (64, 127 * 64) },
        { 32, "png", exactly (64, 127 * 64) },
        { 33, "png", exactly (247, 247) },
        { 1536, "png", exactly (194, 200) },
        { 1537, "png", exactly (194, 200) },
        { 38, "png", exactly (20, 40) },
        { 39, "png", exactly (40, 80) },
        { 40, "png", exactly (64, 128) },
        { 42, "png", [] (int w, int h) { return w == h && w >= 3 && w <= 247; } },
        { 41, "png", [] (int w, int h) { return w == h && w >= 12; } },
        { 1526, "png", exactly (64, 66) },
        { 44, "png", exactly (3, 72) },
        { 36, "png", exactly (72, 3) },
        { 37, "png", exactly (72, 3) },
        { 1530, "png", exactly (38, 108) },
        { 1532, "png", exactly (38, 12) },
        { 1528, "png", exactly (20, 20) },
        { 1529, "png", exactly (20, 20) },
        // Two frames, off above on, each 2.5 : 1.
        { 1533, "png", [] (int w, int h) { return h > 0 && h % 2 == 0 && 2 * w == 5 * (h / 2); } },
        // The branch bypass switch: two upright frames, bypassed above processing.
        { 1535, "png", exactly (44, 192) },
        { 1539, "png", exactly (256, 256) },
        { 1542, "png", exactly (44, 26) },
        { 1543, "jpeg", exactly (800, 464) },
        { 1544, "jpeg", exactly (800, 464) },
        { 1545, "jpeg", exactly (800, 464) },
        { 1546, "jpeg", exactly (800, 464) },
        { 1547, "jpeg", exactly (800, 464) },
        { 1548, "jpeg", exactly (800, 464) },
        { 1549, "jpeg", exactly (800, 464) },
        { 1550, "jpeg", exactly (800, 464) },
    };
    return cases;
}

struct IconCase
{
    // The flag beside this number reverses the expectation in the icon test: recolouring must
    // change the picture when it is false and must leave it alone when it is true.
    int number;
    bool ownColours; // drawn as it is, never recoloured
};

const std::vector<IconCase>& iconCases()
{
    static const std::vector<IconCase> cases {
        { 50, false },   { 93, false },   { 94, true },    { 51, false },   { 53, false },   { 54, false },
        { 88, false },   { 106, false },  { 114, false },  { 134, false },  { 150, false },  { 172, false },
        { 176, false },  { 1564, false }, { 1637, false }, { 1639, false }, { 1575, false }, { 1579, false },
        { 1580, false }, { 1591, false }, { 1592, false }, { 1594, false }, { 1596, false }, { 1611, false },
        { 1612, false }, { 1619, false }, { 1626, false }, { 1630, false }, { 1632, false }, { 1604, false },
        { 1605, false }, { 1606, false }, { 1607, false }, { 1608, false }, { 1609, false }, { 47, false },
        { 85, false },   { 181, false },
        // The looper, recorder and backing-track pages and the recording history's toolbar.
        { 67, false },   { 70, false },   { 84, false },   { 103, false },  { 104, false },  { 1565, false },
        { 1567, false }, { 1568, false }, { 1569, false }, { 1570, false }, { 1571, false }, { 1572, false },
        { 1573, false }, { 1576, false }, { 1578, false }, { 1582, false }, { 1583, false }, { 1584, false },
        { 1585, false },
    };
    return cases;
}

// The buttons' recolouring: direct children of the root whose fill or stroke is absent, empty or
// exactly "#000000" take the colour; everything else keeps its own.
void recolour (juce::XmlElement& svg, const juce::String& colourText)
{
    // A missing attribute reads as an empty string, so absent and empty are handled alike. A child
    // with fill="none" and no stroke keeps its fill but gains a stroke in the new colour. Shapes
    // nested inside a group are not visited.
    for (auto* child : svg.getChildIterator())
        for (const auto* attribute : { "fill", "stroke" })
            if (const auto value = child->getStringAttribute (attribute); value.isEmpty() || value == "#000000")
                child->setAttribute (attribute, colourText);
}

// The icon as a toolbar draws it, into a 24 x 24 square with the software renderer.
juce::Image render (const juce::XmlElement& svg)
{
    // The image starts fully transparent, so what has alpha afterwards was drawn by the icon. The
    // software type keeps the pixels in memory and independent of the platform's own renderer.
    juce::Image image (juce::Image::ARGB, 24, 24, true, juce::SoftwareImageType());
    auto drawable = juce::Drawable::createFromSVG (svg);
    // A drawing that cannot be created leaves the image blank, which the icon test's lower
    // coverage limit then catches.
    if (drawable != nullptr)
    {
        juce::Graphics g (image);
        drawable->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }
    return image;
}

using qor::test::meanAlpha;

// One pixel is enough. The thresholds leave room for softened edges, yet reject white and yellow,
// which have too much red.
bool hasGreen (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getAlpha() > 128 && c.getGreen() > 200 && c.getRed() < 40 && c.getBlue() < 40)
                return true;
    return false;
}

TEST (InterfaceArt, ImagesDecodeAsTheirKindAtTheirSize)
{
    for (const auto& c : imageCases())
    {
        SCOPED_TRACE (c.number);
        const auto bytes = load (c.number);
        // Decoding would succeed for either format, so the signature is what proves the kind.
        if (juce::String (c.kind) == "png")
            EXPECT_TRUE (startsWith (bytes, { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A }));
        else
            EXPECT_TRUE (startsWith (bytes, { 0xFF, 0xD8, 0xFF }));

        const auto image = decode (c.number);
        ASSERT_TRUE (image.isValid());
        EXPECT_TRUE (c.size (image.getWidth(), image.getHeight())) << image.getWidth() << " x " << image.getHeight();
    }
}

TEST (InterfaceArt, KnobStripsTurnFromFrameToFrameAndCarryTheirFrameSize)
{
    for (const int number : { 31, 32 })
    {
        SCOPED_TRACE (number);
        const auto image = decode (number);
        ASSERT_TRUE (image.isValid());
        const int size = image.getWidth();
        // The frames are square, so the width gives the frame height: 8128 / 64 = 127.
        const int frames = image.getHeight() / size;
        ASSERT_EQ (frames, 127);
        for (int i = 1; i < frames; ++i)
            EXPECT_FALSE (samePixels (image, image, { 0, (i - 1) * size, size, size }, { 0, i * size, size, size })) << "frame " << i;

        // The frame size travels in text chunks ahead of the image data.
        const auto bytes = load (number);
        const auto* data = static_cast<const char*> (bytes.getData());
        // Searches the raw bytes up to the block's end, because image data contains zero bytes
        // that would cut a string search short. Returns the offset of the first match, or -1 if
        // there is none.
        const auto find = [&] (const char* what) {
            const auto end = data + bytes.getSize();
            const auto it = std::search (data, end, what, what + std::strlen (what));
            return it == end ? -1 : (int) (it - data);
        };
        const auto idat = find ("IDAT");
        // Greater than zero rejects a failed search, and offset 0 is no valid place either, since
        // the file signature lies there.
        ASSERT_GT (idat, 0);
        for (const auto* chunk : { "tEXtframe_w=", "tEXtframe_h=" })
        {
            const auto at = find (chunk);
            ASSERT_GT (at, 0) << chunk;
            EXPECT_LT (at, idat) << chunk;
            // Both search texts are 12 characters long, so the digits start at at + 12. Two
            // characters are read, enough for the frame size of 64; a frame of 100 or more would
            // need a longer read.
            EXPECT_EQ (juce::String (data + at + 12, 2).getIntValue(), size) << chunk;
        }
    }
}

TEST (InterfaceArt, LevelBarRunsFromGreenAtTheBottomThroughYellowToRedAtTheTop)
{
    const auto bar = decode (44);
    ASSERT_TRUE (bar.isValid());
    // Column 1 is the middle of a bar three pixels wide, so the samples stay clear of its left and
    // right edges.
    const auto bottom = bar.getPixelAt (1, bar.getHeight() - 1);
    const auto top = bar.getPixelAt (1, 0);
    // Asking for twice the other channel makes the end clearly green or red, without fixing an
    // exact shade.
    EXPECT_GT (bottom.getGreen(), 2 * bottom.getRed());
    EXPECT_GT (top.getRed(), 2 * top.getGreen());

    // Somewhere between, red and green both run high: yellow.
    bool yellow = false;
    for (int y = 0; y < bar.getHeight(); ++y)
        if (const auto c = bar.getPixelAt (1, y); c.getRed() > 180 && c.getGreen() > 160 && c.getBlue() < 100)
            yellow = true;
    EXPECT_TRUE (yellow);
}

TEST (InterfaceArt, TheParametersPanelBackdropShadesDownwardsInsideAFrameAndItsCornerMarkIsAWhiteShape)
{
    const auto backdrop = decode (1526);
    ASSERT_TRUE (backdrop.isValid());
    const int w = backdrop.getWidth(), h = backdrop.getHeight() - 2; // the bottom two rows are left out
    // With a 64 x 64 panel these samples are (32, 2) and (32, 61), two rows inside the top and
    // bottom edges, so that the frame itself is not measured.
    const auto top = backdrop.getPixelAt (w / 2, 2), bottom = backdrop.getPixelAt (w / 2, h - 3);
    EXPECT_EQ (top.getAlpha(), 255);
    EXPECT_EQ (bottom.getAlpha(), 255);
    EXPECT_GT (top.getBrightness(), bottom.getBrightness()) << "lighter at the top";
    // The middle of each side is compared with the panel's centre. For the 64 x 64 panel the
    // reference pixel works out as (32, 32) in all four cases.
    for (const auto edge : { juce::Point<int> (0, h / 2), { w - 1, h / 2 }, { w / 2, 0 }, { w / 2, h - 1 } })
        EXPECT_NE (backdrop.getPixelAt (edge.x, edge.y), backdrop.getPixelAt (w / 2, edge.y == 0 || edge.y == h - 1 ? h / 2 : edge.y))
            << "a frame at " << edge.toString();

    const auto mark = decode (41);
    ASSERT_TRUE (mark.isValid());
    const int s = mark.getWidth();
    EXPECT_EQ (mark.getPixelAt (0, 0).getAlpha(), 0) << "transparent corners";
    const auto centre = mark.getPixelAt (s / 2, s / 2);
    EXPECT_EQ (centre.getAlpha(), 255);
    // Alpha is forced to 255 on the sample, so this line judges colour alone and leaves opacity to
    // the line before it.
    EXPECT_EQ (centre.withAlpha ((juce::uint8) 255), juce::Colours::white) << "white, so the frame colour tints it";
}

TEST (InterfaceArt, KnobCapIsARoundOpaqueCapOnTransparentCorners)
{
    const auto cap = decode (33);
    ASSERT_TRUE (cap.isValid());
    const int last = cap.getWidth() - 1;
    for (const auto corner : { juce::Point<int> (0, 0), { last, 0 }, { 0, last }, { last, last } })
        EXPECT_EQ (cap.getPixelAt (corner.x, corner.y).getAlpha(), 0) << corner.toString();
    EXPECT_EQ (cap.getPixelAt (cap.getWidth() / 2, cap.getHeight() / 2).getAlpha(), 255);
    // Lit from the upper left: brighter there than at the lower right.
    const auto upper = cap.getPixelAt (cap.getWidth() * 3 / 10, cap.getHeight() * 3 / 10);
    // For a cap 247 pixels wide the two samples are (74, 74) and (172, 172), equally far from the
    // centre at 123, so a difference in brightness comes from the shading.
    const auto lower = cap.getPixelAt (cap.getWidth() * 7 / 10, cap.getHeight() * 7 / 10);
    EXPECT_GT (upper.getPerceivedBrightness(), lower.getPerceivedBrightness());
}

TEST (InterfaceArt, ParameterSwitchesShowFourLeverAndLampStatesAndOnlyOneHasARedLamp)
{
    // Looks for one mostly opaque red pixel within the given area. The limits on green and blue
    // keep white, yellow and orange highlights from counting as a lit lamp.
    const auto hasRed = [] (const juce::Image& image, juce::Rectangle<int> area) {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getAlpha() > 128 && c.getRed() > 200 && c.getGreen() < 110 && c.getBlue() < 110)
                    return true;
        return false;
    };
    for (const int number : { 1536, 1537 })
    {
        SCOPED_TRACE (number);
        const auto image = decode (number);
        ASSERT_TRUE (image.isValid());
        const int w = image.getWidth();
        // Four frames are stacked in 200 rows, so each is 50 high and frame 1 starts at row 50.
        const int h = image.getHeight() / 4;
        // Starting b at a + 1 compares each pair of frames once, six pairs in all.
        for (int a = 0; a < 4; ++a)
            for (int b = a + 1; b < 4; ++b)
                EXPECT_FALSE (samePixels (image, image, { 0, a * h, w, h }, { 0, b * h, w, h })) << a << " " << b;
        // Only the red switch's off position (lever left, frame 1) lights a red lamp.
        EXPECT_EQ (hasRed (image, { 0, h, w, h }), number == 1536);
        EXPECT_FALSE (hasRed (image, { 0, 0, w, h }));
        // One area two frames high covers frames 2 and 3 together, rows 100 to 199.
        EXPECT_FALSE (hasRed (image, { 0, 2 * h, w, 2 * h }));
        EXPECT_TRUE (hasGreen (image.getClippedImage ({ 0, 0, w, h })));
    }
}

TEST (InterfaceArt, TwoStatePicturesShowTwoDifferentStates)
{
    const auto stopped = decode (1528);
    const auto running = decode (1529);
    ASSERT_TRUE (stopped.isValid() && running.isValid());
    // Equal pictures would leave the user unable to tell stopped from running.
    EXPECT_FALSE (samePixels (stopped, running, stopped.getBounds(), running.getBounds()));

    const auto toggle = decode (1533);
    ASSERT_TRUE (toggle.isValid());
    const int frame = toggle.getHeight() / 2;
    EXPECT_FALSE (samePixels (toggle, toggle, { 0, 0, toggle.getWidth(), frame }, { 0, frame, toggle.getWidth(), frame }));
}

TEST (InterfaceArt, TheBypassSwitchLightsItsLampOnlyInItsLowerProcessingFrame)
{
    const auto image = decode (1535);
    ASSERT_TRUE (image.isValid());
    const int w = image.getWidth();
    const int h = image.getHeight() / 2;
    // The frame size stored in the file must agree with the picture: 44 wide and 192 / 2 = 96
    // high.
    EXPECT_EQ (cmn::ResourceImage::readFrameSizeChunks (cmn::getResourceData (1535), (size_t) cmn::getResourceStoredSize (1535)),
               juce::Point<int> (w, h));
    EXPECT_FALSE (samePixels (image, image, { 0, 0, w, h }, { 0, h, w, h }));
    EXPECT_FALSE (hasGreen (image.getClippedImage ({ 0, 0, w, h }))) << "bypassed: the lamp is dark";
    EXPECT_TRUE (hasGreen (image.getClippedImage ({ 0, h, w, h }))) << "processing: the lamp is lit";
    // The corners stay transparent, so that the switch sits on the chain's background.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    // This is the bottom right pixel of the lower frame, (43, 191), so a corner of both frames is
    // covered.
    EXPECT_EQ (image.getPixelAt (w - 1, 2 * h - 1).getAlpha(), 0);
}

TEST (InterfaceArt, IconsLoadFollowTheThemeAndShowWithoutFillingTheirSquare)
{
    for (const auto& c : iconCases())
    {
        SCOPED_TRACE (c.number);
        const auto text = load (c.number).toString();
        // The text must begin with the tag itself; leading blanks or a comment would fail here
        // even though the XML parses.
        ASSERT_TRUE (text.startsWith ("<?xml") || text.startsWith ("<svg"));
        const auto svg = juce::XmlDocument::parse (text);
        ASSERT_NE (svg, nullptr);
        EXPECT_TRUE (svg->getTagName().equalsIgnoreCase ("svg"));

        const auto drawable = juce::Drawable::createFromSVG (*svg);
        ASSERT_NE (drawable, nullptr);
        EXPECT_FALSE (drawable->getDrawableBounds().isEmpty());

        // A deep copy, because recolour() changes the element in place and the untouched original
        // is still needed for the comparison render.
        juce::XmlElement recoloured (*svg);
        recolour (recoloured, "#00ff00");
        const auto asIs = render (*svg);
        const auto green = render (recoloured);
        if (c.ownColours)
        {
            // Recolouring must have no visible effect here, and green in the render would show
            // that a shape had taken the theme's colour.
            EXPECT_TRUE (samePixels (asIs, green, asIs.getBounds(), green.getBounds()));
            EXPECT_FALSE (hasGreen (green));
        }
        else
        {
            // A difference alone could come from some other change, so the next line also requires
            // the new colour itself to be visible.
            EXPECT_FALSE (samePixels (asIs, green, asIs.getBounds(), green.getBounds()));
            EXPECT_TRUE (hasGreen (green));
        }

        // As a button shows it: recoloured, or as it is when it carries its own colours.
        const auto shown = meanAlpha (c.ownColours ? asIs : green);
        // The lower limit catches an icon that renders as nothing or as a faint trace, the upper
        // one an icon that is nearly a solid block.
        EXPECT_GE (shown, 0.05);
        EXPECT_LE (shown, 0.60);
    }
}

// A generator request for a number no row uses, so a message naming it comes from the request.
qor::resgen::Request request (const juce::String& kind, const juce::StringArray& args, const juce::File& sourceDir)
{
    return { 4242, kind, args, sourceDir };
}

using qor::test::expectGeneratorRefuses;

TEST (InterfaceArt, BrokenIconSourcesStopTheBuildNamingTheNumber)
{
    const juce::TemporaryFile folder;
    const auto dir = folder.getFile();
    // TemporaryFile only picks an unused name, so the folder has to be created before the sources
    // can be written into it.
    ASSERT_TRUE (dir.createDirectory());

    // Each source is wrong in its own way: XML cut off inside a tag, a root that is not svg, a
    // view box of 16 units where the others have 24, a valid document with no shapes, and a file
    // with no content.
    const std::pair<const char*, const char*> sources[] = {
        { "unclosed.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path d=\"M4 4h16\"" },
        { "page.svg", "<html><body/></html>" },
        { "grid.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\"><path d=\"M4 4h8\"/></svg>" },
        { "empty.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"></svg>" },
        { "empty-file.svg", "" },
    };
    for (const auto& [name, content] : sources)
    {
        SCOPED_TRACE (name);
        // The file is written first and the request names it relative to the folder, so the
        // refusal concerns the content and not a missing file.
        ASSERT_TRUE (dir.getChildFile (name).replaceWithText (content));
        expectGeneratorRefuses ("svgIcon", request ("svg", { name }, dir));
    }
    // This name is not among the sources written above, so the file does not exist; the next
    // request names no file at all.
    expectGeneratorRefuses ("svgIcon", request ("svg", { "missing.svg" }, dir));
    expectGeneratorRefuses ("svgIcon", request ("svg", {}, dir));
}

TEST (InterfaceArt, DrawingsOfTheWrongShapeStopTheBuildNamingTheNumber)
{
    // These requests carry an empty source folder, since their arguments are sizes and style words
    // and no file name.
    const juce::File none;
    // 8100 / 64 is not a whole number. The next request uses 8128, which is 127 whole frames, so
    // the unknown style word is what is wrong there.
    expectGeneratorRefuses ("knobStrip", request ("png", { "64", "8100", "accent" }, none)); // not whole frames
    expectGeneratorRefuses ("knobStrip", request ("png", { "64", "8128", "shiny" }, none));
    expectGeneratorRefuses ("paramSwitch", request ("png", { "194", "198", "green" }, none)); // not four frames
    expectGeneratorRefuses ("paramSwitch", request ("png", { "194", "200", "blue" }, none));
    expectGeneratorRefuses ("knobCap", request ("png", { "247", "200" }, none));
    // 47 rows cannot be halved into two frames. In the next request 60 rows can, but 2 * 60 = 120
    // is not 5 * 30 = 150, so the frames have the wrong proportions.
    expectGeneratorRefuses ("imageSwitch", request ("png", { "60", "47" }, none));
    expectGeneratorRefuses ("imageSwitch", request ("png", { "60", "60" }, none));
    expectGeneratorRefuses ("appIcon", request ("png", { "256", "200" }, none));
    expectGeneratorRefuses ("levelBar", request ("png", {}, none));
    // The size is the one that the packed pictures 1528 and 1529 have, which leaves the state word
    // as the cause of the refusal.
    expectGeneratorRefuses ("toolTabIcon", request ("png", { "20", "20", "paused" }, none));
    expectGeneratorRefuses ("dspMeterBar", request ("png", { "72", "3", "glow" }, none));
    expectGeneratorRefuses ("dspMeterBar", request ("png", { "3", "72", "fill" }, none)); // upright
    expectGeneratorRefuses ("onOffSwitch", request ("png", { "38", "100" }, none));        // not six frames
    expectGeneratorRefuses ("onOffIndicator", request ("png", { "38", "13" }, none));      // not two frames
    expectGeneratorRefuses ("bypassSwitch", request ("png", { "44", "191" }, none));       // not two frames
    // 96 rows do split into two frames, but each would be 96 wide and 48 high instead of upright.
    expectGeneratorRefuses ("bypassSwitch", request ("png", { "96", "96" }, none));        // frames lying down
    expectGeneratorRefuses ("quickStartPage", request ("jpeg", { "800", "464" }, none)); // 4242 is no page
}
} // namespace
