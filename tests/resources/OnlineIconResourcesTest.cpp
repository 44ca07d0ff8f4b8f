// The icons of the rhythm page, the lobby pages and the online views, the default forum avatar
// and the share tiles, read through the calls those pages make: each decodes as its kind at the
// size its page lays out, the icons take the theme's colour and show without filling their
// square, the tiles tell the services apart, and the generator makes the same bytes every time.
#include "common/core/ResourceStore.h"
#include "common/ui/lookandfeel/ResourceImage.h"
#include "common/ui/lookandfeel/SvgResources.h"
#include "resources/generator/Generator.h"
#include "tests/common/ui/DrawingProbes.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/resources/GeneratorRefusal.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

namespace
{
enum class OnlineArtKind
{
    Svg,
    Png,
    Jpeg
};

struct OnlineArtCase
{
    int number;
    OnlineArtKind kind;
};

// The share tiles, one per service: 1 to 30, 5 stored as JPEG as its manifest row says.
bool isShareTile (int number)
{
    return number >= 1 && number <= 30;
}

const std::vector<OnlineArtCase>& onlineArtCases()
{
    static const std::vector<OnlineArtCase> cases = [] {
        std::vector<OnlineArtCase> c {
            // Rhythm page: metronome, drums, tap tempo.
            { 108, OnlineArtKind::Svg }, { 64, OnlineArtKind::Svg }, { 1581, OnlineArtKind::Svg },
            // Shortcut keys and MIDI pages: the outlined plus sign; the back-up template's help.
            { 141, OnlineArtKind::Svg }, { 1634, OnlineArtKind::Svg },
            // Online views: comments, unlike, like, log out, report, share, video, page window
            // left and right, refresh.
            { 73, OnlineArtKind::Svg }, { 75, OnlineArtKind::Svg }, { 77, OnlineArtKind::Svg },
            { 78, OnlineArtKind::Svg }, { 80, OnlineArtKind::Svg }, { 82, OnlineArtKind::Svg },
            { 83, OnlineArtKind::Svg }, { 125, OnlineArtKind::Svg }, { 130, OnlineArtKind::Svg },
            { 1624, OnlineArtKind::Svg },
            // The default forum avatar.
            { 34, OnlineArtKind::Png },
        };
        for (int n = 1; n <= 30; ++n)
            c.push_back ({ n, n == 5 ? OnlineArtKind::Jpeg : OnlineArtKind::Png });
        return c;
    }();
    return cases;
}

juce::MemoryBlock packedBytes (int number)
{
    juce::MemoryBlock b;
    EXPECT_TRUE (cmn::loadResource (number, b)) << number;
    return b;
}

bool bytesStartWith (const juce::MemoryBlock& b, std::initializer_list<unsigned char> prefix)
{
    return b.getSize() >= prefix.size() && std::equal (prefix.begin(), prefix.end(), static_cast<const unsigned char*> (b.getData()));
}

// The icon as a button draws it, into a 24 x 24 square with the software renderer.
juce::Image drawIcon (const juce::Drawable& drawable, const juce::String& name)
{
    return qor::test::renderDrawing (24, 24, [&] (juce::Graphics& g) {
        drawable.drawWithin (g, { 24.0f, 24.0f }, juce::RectanglePlacement::centred, 1.0f);
    }, name);
}

TEST (OnlineArt, EachNumberDecodesAsItsKindAndTheIconsFollowTheTheme)
{
    const juce::Colour green (0xff00ff00);
    for (const auto& c : onlineArtCases())
    {
        SCOPED_TRACE (c.number);
        const auto bytes = packedBytes (c.number);
        if (c.kind == OnlineArtKind::Svg)
        {
            ASSERT_NE (cmn::loadSvgResource (c.number), nullptr);
            const auto asIs = cmn::createSvgDrawable (c.number);
            const auto coloured = cmn::createColouredSvgDrawable (c.number, green);
            ASSERT_NE (asIs, nullptr);
            ASSERT_NE (coloured, nullptr);
            EXPECT_FALSE (coloured->getDrawableBounds().isEmpty());

            const auto plain = drawIcon (*asIs, "online-icon-" + juce::String (c.number));
            const auto shown = drawIcon (*coloured, "online-icon-green-" + juce::String (c.number));
            EXPECT_FALSE (qor::test::sameImages (plain, shown));
            EXPECT_GT (qor::test::countPixels (shown, [] (juce::Colour p) {
                return p.getAlpha() > 128 && p.getGreen() > 200 && p.getRed() < 40 && p.getBlue() < 40;
            }), 0);
            // Only the theme's colour shows: nothing keeps a colour of its own.
            EXPECT_EQ (qor::test::countPixels (shown, [] (juce::Colour p) {
                return p.getAlpha() > 0 && (p.getRed() > 0 || p.getBlue() > 0);
            }), 0);

            const auto share = qor::test::meanAlpha (shown);
            EXPECT_GE (share, 0.05);
            EXPECT_LE (share, 0.60);
            continue;
        }

        if (c.kind == OnlineArtKind::Png)
            EXPECT_TRUE (bytesStartWith (bytes, { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A }));
        else
            EXPECT_TRUE (bytesStartWith (bytes, { 0xFF, 0xD8, 0xFF }));
        const auto image = cmn::loadResourceImage (c.number);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), 96);
        EXPECT_EQ (image.getHeight(), 96);
        qor::test::keepRender (image, "online-image-" + juce::String (c.number));

        // Something is drawn, and it is not a blank square of one colour.
        const auto centre = image.getPixelAt (48, 48);
        EXPECT_GT (centre.getAlpha(), 0);
        EXPECT_GT (qor::test::countPixels (image, [centre] (juce::Colour p) { return p != centre; }), 96 * 96 / 20);
    }
}

TEST (OnlineArt, TheThirtyShareTilesAreAllDifferent)
{
    std::vector<juce::Image> tiles;
    for (int n = 1; n <= 30; ++n)
        tiles.push_back (cmn::loadResourceImage (n));
    for (size_t i = 0; i < tiles.size(); ++i)
        for (size_t j = i + 1; j < tiles.size(); ++j)
            EXPECT_FALSE (qor::test::sameImages (tiles[i], tiles[j])) << "tiles " << i + 1 << " and " << j + 1;
}

TEST (OnlineArt, GeneratingAgainGivesThePackedBytes)
{
    const juce::StringArray size { "96", "96" };
    for (const auto& c : onlineArtCases())
    {
        if (c.kind == OnlineArtKind::Svg)
            continue;
        SCOPED_TRACE (c.number);
        const auto generator = qor::resgen::findGenerator (isShareTile (c.number) ? "shareTile" : "forumAvatar");
        ASSERT_NE (generator, nullptr);
        const qor::resgen::Request r { c.number, c.kind == OnlineArtKind::Jpeg ? "jpeg" : "png", size, {} };
        const auto first = generator (r);
        EXPECT_EQ (first, generator (r));
        EXPECT_EQ (first, packedBytes (c.number));
    }
}

TEST (OnlineArt, PicturesOfTheWrongSizeOrKindStopTheBuildNamingTheNumber)
{
    qor::test::expectGeneratorRefuses ("shareTile", { 12, "png", { "64", "64" }, {} });
    qor::test::expectGeneratorRefuses ("shareTile", { 5, "jpeg", { "96", "120" }, {} });
    qor::test::expectGeneratorRefuses ("shareTile", { 7, "svg", { "96", "96" }, {} });
    qor::test::expectGeneratorRefuses ("shareTile", { 31, "png", { "96", "96" }, {} }); // no service has it
    qor::test::expectGeneratorRefuses ("shareTile", { 3, "png", {}, {} });
    qor::test::expectGeneratorRefuses ("forumAvatar", { 34, "png", { "48", "48" }, {} });
    qor::test::expectGeneratorRefuses ("forumAvatar", { 34, "flac", { "96", "96" }, {} });
}
} // namespace
