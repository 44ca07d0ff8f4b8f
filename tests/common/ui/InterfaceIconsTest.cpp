#include "common/core/ResourceStore.h"
#include "tests/common/ui/RenderProbe.h"

#include <gtest/gtest.h>

// The kit's own icons: every one is an SVG document drawn in one grammar (24 x 24 view box,
// black or absent colours on top-level shapes), so that recolouring gives it the look's colour.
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

TEST (InterfaceIcons, ChevronsPointTheirWay)
{
    // A chevron is wide at its open end and narrow at its tip.
    struct Case
    {
        int index;
        int dx, dy;
    };
    for (const auto& c : { Case { 157, 0, 1 }, Case { 158, -1, 0 }, Case { 159, 1, 0 }, Case { 160, 0, -1 } })
    {
        SCOPED_TRACE (c.index);
        const auto svg = loadSvg (c.index);
        ASSERT_NE (svg, nullptr);
        const auto drawable = recoloured (*svg, juce::Colours::red);
        const auto image = qor::test::renderDrawing (48, 48, [&] (juce::Graphics& g) {
            drawable->drawWithin (g, { 0.0f, 0.0f, 48.0f, 48.0f }, juce::RectanglePlacement::centred, 1.0f);
        });

        juce::Rectangle<int> ink;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                if (image.getPixelAt (x, y).getAlpha() > 128)
                    ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
        ASSERT_FALSE (ink.isEmpty());

        auto spanAcross = [&] (int line) {
            const auto red = juce::Colours::red;
            return c.dy != 0 ? qor::test::extentAlongRow (image, line, red, 127).getLength()
                             : qor::test::extentAlongColumn (image, line, red, 127).getLength();
        };
        const auto tipLine = c.dy > 0 ? ink.getBottom() - 2 : c.dy < 0 ? ink.getY() + 1
                           : c.dx > 0 ? ink.getRight() - 2 : ink.getX() + 1;
        const auto backLine = c.dy > 0 ? ink.getY() + 1 : c.dy < 0 ? ink.getBottom() - 2
                            : c.dx > 0 ? ink.getX() + 1 : ink.getRight() - 2;
        EXPECT_GT (spanAcross (backLine), 3 * spanAcross (tipLine));
    }
}
} // namespace
