#include "common/core/ResourceStore.h"
#include "common/ui/lookandfeel/SvgResources.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

// The kit's icons and those of the pages built on it: every one is an SVG document drawn in one
// grammar (24 x 24 view box, black or absent colours on top-level shapes), so that recolouring
// gives it the look's colour.
namespace
{
// Loading and recolouring as the resource-image helpers do: the resource parsed as a document
// whose root is "svg", and every missing, empty or black fill and stroke of a top-level shape
// replaced by the colour.
std::unique_ptr<juce::XmlElement> loadSvg (int index)
{
    juce::MemoryBlock data;
    if (! cmn::loadResource (index, data))
        return nullptr;
    auto xml = juce::parseXML (data.toString());
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("svg"))
        return nullptr;
    return xml;
}

std::unique_ptr<juce::Drawable> recoloured (const juce::XmlElement& svg, juce::Colour colour)
{
    juce::XmlElement copy (svg);
    const auto text = "#" + colour.toDisplayString (false).toLowerCase();
    for (auto* child : copy.getChildIterator())
        for (const char* attribute : { "fill", "stroke" })
        {
            const auto value = child->getStringAttribute (attribute);
            if (value.isEmpty() || value == "#000000")
                child->setAttribute (attribute, text);
        }
    return juce::Drawable::createFromSVG (copy);
}

struct Icon
{
    int index;
    const char* role;
    bool blank;
};

void PrintTo (const Icon& icon, std::ostream* os)
{
    *os << icon.index << " " << icon.role;
}

class InterfaceIcon : public ::testing::TestWithParam<Icon>
{
};

TEST_P (InterfaceIcon, FollowsTheSharedGrammar)
{
    const auto svg = loadSvg (GetParam().index);
    ASSERT_NE (svg, nullptr);
    EXPECT_EQ (svg->getStringAttribute ("viewBox"), "0 0 24 24");
    EXPECT_EQ (svg->getStringAttribute ("stroke-width"), "1.5");
    EXPECT_EQ (svg->getStringAttribute ("stroke-linejoin"), "round");

    // An invisible frame first, so that every icon scales from the same 24 x 24 square.
    auto* frame = svg->getFirstChildElement();
    ASSERT_NE (frame, nullptr);
    EXPECT_TRUE (frame->hasTagName ("rect"));
    EXPECT_EQ (frame->getStringAttribute ("width"), "24");
    EXPECT_EQ (frame->getStringAttribute ("height"), "24");
    EXPECT_EQ (frame->getStringAttribute ("fill"), "none");
    EXPECT_EQ (frame->getStringAttribute ("stroke"), "none");

    int visibleShapes = 0;
    for (auto* shape : svg->getChildIterator())
    {
        EXPECT_EQ (shape->getNumChildElements(), 0) << "shapes stand at the top level";
        EXPECT_FALSE (shape->hasTagName ("text"));
        for (const char* attribute : { "fill", "stroke" })
        {
            const auto value = shape->getStringAttribute (attribute);
            EXPECT_TRUE (value.isEmpty() || value == "none" || value == "#000000") << attribute << "=" << value;
        }
        // A filled shape says it has no stroke and a stroked one that it has no fill, or the
        // recolouring would give it both.
        const auto fill = shape->getStringAttribute ("fill"), stroke = shape->getStringAttribute ("stroke");
        EXPECT_TRUE (fill == "none" || stroke == "none");
        if (fill != "none" || stroke != "none")
            ++visibleShapes;
    }
    EXPECT_EQ (visibleShapes == 0, GetParam().blank);
}

TEST_P (InterfaceIcon, RecolouredToRedShowsRedAndNoBlack)
{
    const auto svg = loadSvg (GetParam().index);
    ASSERT_NE (svg, nullptr);
    const auto drawable = recoloured (*svg, juce::Colours::red);

    const auto image = qor::test::renderDrawing (48, 48, [&] (juce::Graphics& g) {
        if (drawable != nullptr)
            drawable->drawWithin (g, { 0.0f, 0.0f, 48.0f, 48.0f }, juce::RectanglePlacement::centred, 1.0f);
    }, juce::String ("icon-") + juce::String (GetParam().index));

    const auto red = qor::test::countPixels (image, [] (juce::Colour c) {
        return c.getAlpha() > 0 && c.getRed() > 200 && c.getGreen() < 40 && c.getBlue() < 40;
    });
    const auto other = qor::test::countPixels (image, [] (juce::Colour c) {
        return c.getAlpha() > 0 && (c.getGreen() > 40 || c.getBlue() > 40 || c.getRed() < 200);
    });
    const auto inked = qor::test::countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; });

    EXPECT_EQ (other, 0);
    if (GetParam().blank)
    {
        EXPECT_EQ (inked, 0);
    }
    else
    {
        EXPECT_GT (red, 20);
    }
}

INSTANTIATE_TEST_SUITE_P (Kit, InterfaceIcon,
                          ::testing::Values (Icon { 62, "cross", false }, Icon { 66, "blank", true },
                                             Icon { 107, "dots", false }, Icon { 122, "minus", false },
                                             Icon { 132, "plus", false }, Icon { 157, "chevron_down", false },
                                             Icon { 158, "chevron_left", false }, Icon { 159, "chevron_right", false },
                                             Icon { 160, "chevron_up", false }, Icon { 1615, "speaker", false },
                                             Icon { 1616, "speaker_muted", false },
                                             Icon { 1644, "tuner_background", false }),
                          [] (const auto& info) { return std::to_string (info.param.index) + "_" + info.param.role; });

// The equaliser editor's toolbar icons.
INSTANTIATE_TEST_SUITE_P (Equaliser, InterfaceIcon,
                          ::testing::Values (Icon { 63, "presets_list", false }, Icon { 116, "reset", false }),
                          [] (const auto& info) { return std::to_string (info.param.index) + "_" + info.param.role; });

// The looper, recorder and backing-track pages and the recording history's toolbar.
const Icon playerPageIcons[] {
    { 67, "equaliser", false },        { 70, "open_file_location", false }, { 84, "delete", false },
    { 103, "play", false },            { 104, "stop", false },              { 1565, "go_to_start", false },
    { 1567, "catch_playhead", false }, { 1568, "delete_all", false },       { 1569, "go_to_end", false },
    { 1570, "browse_folder", false },  { 1571, "history", false },          { 1572, "loop", false },
    { 1573, "open_audio_file", false }, { 1576, "restart", false },         { 1578, "export_mix", false },
    { 1582, "remove", false },         { 1583, "mute", false },             { 1584, "solo", false },
    { 1585, "layer", false },
};

INSTANTIATE_TEST_SUITE_P (PlayerPages, InterfaceIcon, ::testing::ValuesIn (playerPageIcons),
                          [] (const auto& info) { return std::to_string (info.param.index) + "_" + info.param.role; });

// The pages' buttons take their pictures as every SVG button does: the icon in the palette's text
// colour, and again in the button's "on" colour. A layer strip lights its mute button red and its
// solo button violet; the others light in the accent.
juce::Colour onColourOf (int index)
{
    return juce::Colour (index == 1583 ? 0xffa8120b : index == 1584 ? 0xff673a9b : 0u);
}

juce::Image renderAtSize (const juce::Drawable& drawable, int size, const juce::String& name)
{
    return qor::test::renderDrawing (size, size, [&] (juce::Graphics& g) {
        drawable.drawWithin (g, { 0.0f, 0.0f, (float) size, (float) size }, juce::RectanglePlacement::centred, 1.0f);
    }, name);
}

bool rgbWithin (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

class PlayerPageButtonImages : public qor::test::LookAndFeelTest, public ::testing::WithParamInterface<Icon>
{
};

TEST_P (PlayerPageButtonImages, ShowInTheTextColourAndLightInTheOnColourInBothPalettes)
{
    using qor::test::LookAndFeelKind;
    const auto& c = GetParam();
    for (const auto kind : { LookAndFeelKind::Standard, LookAndFeelKind::Dark })
    {
        SCOPED_TRACE (qor::test::nameOf (kind));
        auto& lf = makeDefault (kind);
        const auto onColour = onColourOf (c.index).isTransparent() ? lf.accentColour : onColourOf (c.index);

        cmn::SvgButtonImages images;
        cmn::createSvgButtonImages (c.index, 1.0f, false, onColourOf (c.index), images);
        ASSERT_NE (images.slots[cmn::SvgButtonImages::normal], nullptr);
        ASSERT_NE (images.slots[cmn::SvgButtonImages::normalOn], nullptr);

        for (const int size : { 24, 28 })
        {
            for (const auto& [slot, colour] : { std::pair { cmn::SvgButtonImages::normal, lf.textColour },
                                                std::pair { cmn::SvgButtonImages::normalOn, onColour } })
            {
                SCOPED_TRACE (juce::String (size) + (slot == cmn::SvgButtonImages::normal ? " normal" : " on"));
                const auto image = renderAtSize (*images.slots[(size_t) slot], size,
                                                 juce::String ("button-") + juce::String (c.index) + "-"
                                                     + qor::test::nameOf (kind) + "-" + juce::String (size)
                                                     + (slot == cmn::SvgButtonImages::normal ? "" : "-on"));
                // At least a stroke's length of solid ink, all of it in the colour asked for, and
                // room left around it.
                EXPECT_GE (qor::test::countPixels (image, [] (juce::Colour p) { return p.getAlpha() > 200; }), size);
                EXPECT_EQ (qor::test::countPixels (image, [ink = colour] (juce::Colour p) {
                    return p.getAlpha() > 64 && ! rgbWithin (p, ink, 8);
                }), 0);
                EXPECT_LT (qor::test::countPixels (image, [] (juce::Colour p) { return p.getAlpha() > 0; }),
                           size * size * 7 / 10);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (PlayerPages, PlayerPageButtonImages, ::testing::ValuesIn (playerPageIcons),
                          [] (const auto& info) { return std::to_string (info.param.index) + "_" + info.param.role; });

class PlayerPageIconPairs : public qor::test::LookAndFeelTest
{
};

TEST_F (PlayerPageIconPairs, ButtonsSideBySideRenderDifferentlyAtTheirSmallSize)
{
    // Buttons that stand next to each other, or do the opposite of each other, must not be
    // mistaken: a good many pixels are solid ink in one and bare in the other.
    makeDefault (qor::test::LookAndFeelKind::Standard);
    constexpr int size = 28;
    const auto normalImage = [] (int index) {
        cmn::SvgButtonImages images;
        cmn::createSvgButtonImages (index, 1.0f, false, {}, images);
        return images.slots[cmn::SvgButtonImages::normal] == nullptr
                 ? juce::Image()
                 : renderAtSize (*images.slots[cmn::SvgButtonImages::normal], size, {});
    };
    const auto clearlyDifferentPixels = [] (const juce::Image& a, const juce::Image& b) {
        int n = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const auto alphaA = a.getPixelAt (x, y).getAlpha(), alphaB = b.getPixelAt (x, y).getAlpha();
                n += (alphaA > 160 && alphaB < 96) || (alphaB > 160 && alphaA < 96) ? 1 : 0;
            }
        return n;
    };
    for (const auto& [first, second] : { std::pair { 103, 104 }, { 1565, 1569 }, { 1583, 1584 }, { 84, 1568 } })
    {
        SCOPED_TRACE (std::to_string (first) + " and " + std::to_string (second));
        const auto a = normalImage (first), b = normalImage (second);
        ASSERT_TRUE (a.isValid() && b.isValid());
        EXPECT_GE (clearlyDifferentPixels (a, b), 2 * size);
    }
}
} // namespace
