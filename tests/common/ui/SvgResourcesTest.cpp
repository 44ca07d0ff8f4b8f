/*
 * Checks how SVG documents are accepted, recoloured, drawn and turned into button images, and how
 * the theme colours behind those images are read. The recolouring cases compare attributes with a
 * table, while the drawing cases render into a software image and compare its most opaque pixel.
 * Tests that depend on theme colours swap JUCE's global default look-and-feel for their own
 * duration, because the colour functions take no look-and-feel argument. Failed loads are expected
 * as null pointers or as untouched slots, not as exceptions.
 */
#include "common/core/ResourceStore.h"
#include "common/ui/lookandfeel/SvgResources.h"
#include "common/ui/lookandfeel/ThemeColours.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/DrawingProbes.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using qor::test::svgResource;
using qor::test::pngResource;
constexpr int emptyResource = 1531;
constexpr int htmlResource = 1648;

// Gives null when the text is not well-formed XML, so each caller asserts the result before
// dereferencing it.
std::unique_ptr<juce::XmlElement> parse (const char* text)
{
    return juce::parseXML (juce::String (text));
}

// Makes a look-and-feel JUCE's default for one test and restores the previous default.
class DefaultLookAndFeel
{
public:
    // The old default is stored before the body replaces it; afterwards JUCE could no longer
    // supply that pointer.
    DefaultLookAndFeel() : previous (&juce::LookAndFeel::getDefaultLookAndFeel())
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    }
    // The body runs before the members are destroyed, so JUCE stops pointing at lookAndFeel while
    // that object still exists. Nested scopes must end in reverse order, as ordinary blocks do, or
    // a stale default would come back.
    ~DefaultLookAndFeel() { juce::LookAndFeel::setDefaultLookAndFeel (previous); }

    juce::LookAndFeel_V4 lookAndFeel;

private:
    juce::LookAndFeel* previous;
};

//==============================================================================
// One document for every recolouring case: children in each state a colour can be found in.
constexpr const char* iconSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10" fill="#000000">stray text
  <rect id="bare" width="10" height="10"/>
  <rect id="blackFillEmptyStroke" fill="#000000" stroke=""/>
  <rect id="shortBlack" fill="#000" stroke="black"/>
  <rect id="coloured" fill="#00ff00" stroke="none"/>
  <rect id="upperCaseBlack" fill="#000000" stroke="#FF0000"/>
  <g id="group"><rect id="grandchild"/></g>
</svg>)";

using Attributes = std::map<juce::String, juce::String>; // name -> value; "" = absent

struct RecolourCase
{
    const char* name;
    juce::uint32 argb;
    std::map<juce::String, Attributes> expected; // child id -> attributes
};

class Recolouring : public ::testing::TestWithParam<RecolourCase>
{
};

TEST_P (Recolouring, PaintsDirectChildrenThatTakeTheColour)
{
    const auto& c = GetParam();
    const auto source = parse (iconSvg);
    ASSERT_NE (source, nullptr);
    const auto before = source->toString();

    const auto copy = cmn::createRecolouredSvg (*source, juce::Colour (c.argb));
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (source->toString(), before) << "the source is not changed";

    for (const auto& [id, attributes] : c.expected)
    {
        // getChildByAttribute looks at direct children only, which is why the grandchild further
        // down is reached through its group in a second step.
        const auto* child = copy->getChildByAttribute ("id", id);
        ASSERT_NE (child, nullptr) << id;
        for (const auto& [name, value] : attributes)
        {
            // Presence and value are checked separately because getStringAttribute returns an
            // empty string for a missing attribute too. An attribute that is present but empty
            // cannot be written in this table, so the transparent black case leaves out the stroke
            // of blackFillEmptyStroke.
            EXPECT_EQ (child->hasAttribute (name), value.isNotEmpty()) << id << " " << name;
            EXPECT_EQ (child->getStringAttribute (name), value) << id << " " << name;
        }
    }

    // Text between the shapes, the root and the grandchildren are never touched.
    ASSERT_TRUE (copy->getFirstChildElement()->isTextElement());
    // JUCE keeps the characters of a text element in an attribute of that element, so an untouched
    // one counts one attribute and a painted one would count more.
    EXPECT_EQ (copy->getFirstChildElement()->getNumAttributes(), 1) << "only its text";
    EXPECT_EQ (copy->getStringAttribute ("fill"), "#000000");
    EXPECT_FALSE (copy->hasAttribute ("stroke"));
    const auto* grandchild = copy->getChildByAttribute ("id", "group")->getChildByAttribute ("id", "grandchild");
    ASSERT_NE (grandchild, nullptr);
    EXPECT_EQ (grandchild->getNumAttributes(), 1);
}

// The attributes of a child whose fill and stroke both take the colour. An empty opacity means
// that fill-opacity must be absent.
Attributes painted (const char* colour, const char* opacity)
{
    return { { "fill", colour }, { "stroke", colour }, { "fill-opacity", opacity } };
}

// In these cases a missing fill or stroke, an empty stroke and a #000000 fill take the colour;
// #000, black, none and other colours stay. The opacity is alpha / 255, so 0x80 gives 128 / 255 =
// 0.501961 and 0xbf gives 191 / 255 = 0.74902, and it is written even on a child that keeps its
// own fill. Alpha 0xff and alpha 0 write no opacity: 0x00ff0000 therefore paints plain #ff0000,
// while 0x00000000 leaves the listed attributes alone.
INSTANTIATE_TEST_SUITE_P (
    SvgResources, Recolouring,
    ::testing::Values (
        RecolourCase { "HalfRed", 0x80ff0000,
                       { { "bare", painted ("#ff0000", "0.501961") },
                         { "blackFillEmptyStroke", painted ("#ff0000", "0.501961") },
                         { "shortBlack", { { "fill", "#000" }, { "stroke", "black" }, { "fill-opacity", "0.501961" } } },
                         { "coloured", { { "fill", "#00ff00" }, { "stroke", "none" }, { "fill-opacity", "0.501961" } } },
                         { "upperCaseBlack", { { "fill", "#ff0000" }, { "stroke", "#FF0000" }, { "fill-opacity", "0.501961" } } },
                         { "group", painted ("#ff0000", "0.501961") } } },
        RecolourCase { "OpaqueRedWritesNoOpacity", 0xffff0000,
                       { { "bare", painted ("#ff0000", "") },
                         { "shortBlack", { { "fill", "#000" }, { "stroke", "black" }, { "fill-opacity", "" } } },
                         { "group", painted ("#ff0000", "") } } },
        RecolourCase { "DigitsArePaddedAndLowerCase", 0xff00000f, { { "bare", painted ("#00000f", "") } } },
        RecolourCase { "Accent", 0xbf1d7afa, { { "bare", painted ("#1d7afa", "0.74902") } } },
        RecolourCase { "TransparentColourStillPaints", 0x00ff0000, { { "bare", painted ("#ff0000", "") } } },
        RecolourCase { "TransparentBlackKeepsTheDocument", 0x00000000,
                       { { "bare", { { "fill", "" }, { "stroke", "" }, { "fill-opacity", "" } } },
                         { "blackFillEmptyStroke", { { "fill", "#000000" }, { "fill-opacity", "" } } } } }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// What a drawable shows: rendered in software, the colour of its most opaque pixel.
juce::Colour mostOpaquePixel (const juce::Drawable& drawable, int size = 32)
{
    // The canvas starts fully transparent, so any alpha read back comes from the drawable. The
    // inner block ends the Graphics context before pixels are read.
    juce::Image canvas (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    {
        juce::Graphics g (canvas);
        drawable.drawWithin (g, canvas.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
    }
    // Edge pixels may be partly covered and so have less alpha; taking the highest alpha finds a
    // fully covered one. The strict comparison keeps the first of equal pixels, and an empty
    // drawing returns transparent black.
    juce::Colour best (0x00000000);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (canvas.getPixelAt (x, y).getAlpha() > best.getAlpha())
                best = canvas.getPixelAt (x, y);
    return best;
}

void expectNear (juce::Colour actual, juce::Colour expected)
{
    // ARGB images store colours multiplied by alpha in eight bits, so a half-transparent colour
    // may not come back exactly. A difference of 2 per channel absorbs that rounding.
    EXPECT_NEAR (actual.getAlpha(), expected.getAlpha(), 2) << actual.toDisplayString (true);
    EXPECT_NEAR (actual.getRed(), expected.getRed(), 2) << actual.toDisplayString (true);
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 2) << actual.toDisplayString (true);
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 2) << actual.toDisplayString (true);
}

TEST (SvgResources, RecolouredDrawableShowsTheColour)
{
    // The stroke of "none" matters: it is not replaced, so the colour reaches the fill alone. A
    // painted stroke would not be affected by fill-opacity, and its opaque edge would win in
    // mostOpaquePixel over the half-transparent blue below.
    const auto square = parse (R"(<svg viewBox="0 0 8 8"><rect width="8" height="8" stroke="none"/></svg>)");
    ASSERT_NE (square, nullptr);

    const auto red = cmn::createRecolouredDrawable (*square, juce::Colour (0xffff0000));
    ASSERT_NE (red, nullptr);
    expectNear (mostOpaquePixel (*red), juce::Colour (0xffff0000));

    const auto halfBlue = cmn::createRecolouredDrawable (*square, juce::Colour (0x800000ff));
    ASSERT_NE (halfBlue, nullptr);
    expectNear (mostOpaquePixel (*halfBlue), juce::Colour (0x800000ff));

    // Unchanged: a shape without a fill is drawn in the SVG default, black.
    const auto asItIs = cmn::createRecolouredDrawable (*square, juce::Colour());
    ASSERT_NE (asItIs, nullptr);
    expectNear (mostOpaquePixel (*asItIs), juce::Colours::black);
}

//==============================================================================
TEST (SvgResources, OnlyDocumentsWhoseOuterElementIsSvgLoad)
{
    const auto load = [] (const std::string& text) { return cmn::parseSvgDocument (text.data(), text.size()); };

    const auto plain = load (R"(<svg viewBox="0 0 4 4"><rect width="4" height="4"/></svg>)");
    ASSERT_NE (plain, nullptr);
    EXPECT_EQ (plain->getNumChildElements(), 1);

    const auto capitals = load (R"(<?xml version="1.0"?><SVG viewBox="0 0 4 4"><rect width="4" height="4"/></SVG>)");
    ASSERT_NE (capitals, nullptr);
    EXPECT_EQ (capitals->getTagName(), "SVG");
    EXPECT_NE (cmn::createRecolouredDrawable (*capitals, juce::Colours::red), nullptr);

    EXPECT_EQ (load ("<html><body/></html>"), nullptr);
    EXPECT_EQ (load ("not a document"), nullptr);
    EXPECT_EQ (load ("<svg><rect></svg>"), nullptr) << "outer element fine, document broken";
    EXPECT_EQ (cmn::parseSvgDocument (nullptr, 10), nullptr);

    // UTF-16 with a byte-order mark, both byte orders, and UTF-8 with its mark.
    const juce::String text ("<svg viewBox=\"0 0 4 4\"><rect id=\"\u00e9\" width=\"4\" height=\"4\"/></svg>");
    for (const bool bigEndian : { false, true })
    {
        juce::MemoryOutputStream utf16;
        utf16.writeByte (static_cast<char> (bigEndian ? 0xfe : 0xff));
        utf16.writeByte (static_cast<char> (bigEndian ? 0xff : 0xfe));
        // Each character of this text fits one 16-bit unit, so the cast loses nothing: U+00E9 is
        // written as e9 00 in little-endian and 00 e9 in big-endian order. A character beyond
        // U+FFFF would need a surrogate pair, which this loop does not write.
        for (auto p = text.toUTF16(); ! p.isEmpty(); ++p)
            bigEndian ? utf16.writeShortBigEndian (static_cast<short> (*p)) : utf16.writeShort (static_cast<short> (*p));
        const auto doc = cmn::parseSvgDocument (utf16.getData(), utf16.getDataSize());
        ASSERT_NE (doc, nullptr) << (bigEndian ? "big-endian" : "little-endian");
        // Comparing the non-ASCII id shows that the bytes were decoded in the right order, not
        // merely accepted.
        EXPECT_EQ (doc->getChildElement (0)->getStringAttribute ("id"), juce::String ("\u00e9"));
    }
    const std::string utf8 = "\xef\xbb\xbf" + text.toStdString();
    const auto withMark = load (utf8);
    ASSERT_NE (withMark, nullptr);
    EXPECT_EQ (withMark->getChildElement (0)->getStringAttribute ("id"), juce::String ("\u00e9"));
}

// The three entry points have to agree: each gives a result for the SVG resource and null for the
// HTML, empty and PNG resources and for number 0.
TEST (SvgResources, ResourcesLoadOnlyWhenTheyHoldAnSvgDocument)
{
    const auto svg = cmn::loadSvgResource (svgResource);
    ASSERT_NE (svg, nullptr);
    EXPECT_TRUE (svg->getTagName().equalsIgnoreCase ("svg"));
    EXPECT_NE (cmn::createSvgDrawable (svgResource), nullptr);
    EXPECT_NE (cmn::createColouredSvgDrawable (svgResource, juce::Colours::red), nullptr);

    for (const int number : { htmlResource, emptyResource, pngResource, 0 })
    {
        EXPECT_EQ (cmn::loadSvgResource (number), nullptr) << number;
        EXPECT_EQ (cmn::createSvgDrawable (number), nullptr) << number;
        EXPECT_EQ (cmn::createColouredSvgDrawable (number, juce::Colours::red), nullptr) << number;
    }
}

//==============================================================================
TEST (ThemeColours, ReadTheDefaultLookAndFeel)
{
    DefaultLookAndFeel scope;
    auto& lf = scope.lookAndFeel;

    // A plain JUCE look-and-feel without entries of its own gives black.
    EXPECT_EQ (cmn::getThemeAccentColour(), juce::Colours::black);
    EXPECT_EQ (cmn::getThemeTextColour(), juce::Colours::black);

    // The same getters must now return the new values, so a colour may not be remembered from the
    // first call.
    lf.setColour (cmn::themeAccentColourId, juce::Colour (0xffe68635));
    lf.setColour (cmn::themeTextColourId, juce::Colour (0xffd2d5d9));
    EXPECT_EQ (cmn::getThemeAccentColour(), juce::Colour (0xffe68635));
    EXPECT_EQ (cmn::getThemeTextColour(), juce::Colour (0xffd2d5d9));
}

TEST (ThemeColours, FollowTheProgramsLookAndFeelWhenItIsTheDefault)
{
    for (auto kind : qor::test::allLookAndFeelKinds)
    {
        auto lf = qor::test::makeLookAndFeel (kind);
        // scope is declared after lf and is therefore destroyed first, so it ends while lf still
        // exists.
        qor::test::ScopedDefaultLookAndFeel scope (*lf);
        EXPECT_EQ (cmn::getThemeAccentColour(), lf->accentColour) << qor::test::nameOf (kind);
        EXPECT_EQ (cmn::getThemeTextColour(), lf->textColour) << qor::test::nameOf (kind);
    }
}

struct ButtonColourCase
{
    const char* name;
    float opacity;
    bool whiteWhenOn;
    juce::uint32 onColour;
    juce::uint32 expectedNormal;
    juce::uint32 expectedOn;
};

class SvgButtonColours : public ::testing::TestWithParam<ButtonColourCase>
{
};

// Text 0xff101010 and accent 0xff1d7afa in the look-and-feel of these cases.
TEST_P (SvgButtonColours, FollowTheLookAndFeel)
{
    const auto& c = GetParam();
    DefaultLookAndFeel scope;
    scope.lookAndFeel.setColour (cmn::themeTextColourId, juce::Colour (0xff101010));
    scope.lookAndFeel.setColour (cmn::themeAccentColourId, juce::Colour (0xff1d7afa));

    const auto colours = cmn::getSvgButtonColours (c.opacity, c.whiteWhenOn, juce::Colour (c.onColour));
    EXPECT_EQ (colours.normal.getARGB(), c.expectedNormal);
    EXPECT_EQ (colours.on.getARGB(), c.expectedOn);
}

// The normal colour is the text colour. The on colour is white if whiteWhenOn is set, otherwise
// onColour, or the accent when onColour has alpha 0, so the red digits in 0x00ff0000 do not count.
// Opacity is held between 0 and 1 and replaces the alpha of both results: 0.75 gives 0.75 * 255 =
// 191.25, stored as 0xbf, 1.5 gives 0xff and -0.5 gives 0x00. An onColour of 0x4000ff00 at full
// opacity becomes 0xff00ff00.
INSTANTIATE_TEST_SUITE_P (
    SvgResources, SvgButtonColours,
    ::testing::Values (
        ButtonColourCase { "TransparentOnColourTakesTheAccent", 1.0f, false, 0x00000000, 0xff101010, 0xff1d7afa },
        ButtonColourCase { "TransparentRedTakesTheAccentToo", 1.0f, false, 0x00ff0000, 0xff101010, 0xff1d7afa },
        ButtonColourCase { "OwnOnColour", 1.0f, false, 0xff00ff00, 0xff101010, 0xff00ff00 },
        ButtonColourCase { "OwnOnColourAlphaIsReplaced", 1.0f, false, 0x4000ff00, 0xff101010, 0xff00ff00 },
        ButtonColourCase { "WhiteWhenOn", 1.0f, true, 0xff00ff00, 0xff101010, 0xffffffff },
        ButtonColourCase { "ThreeQuartersOpacity", 0.75f, false, 0x00000000, 0xbf101010, 0xbf1d7afa },
        ButtonColourCase { "NoOpacity", 0.0f, true, 0x00000000, 0x00101010, 0x00ffffff },
        ButtonColourCase { "OpacityAboveOne", 1.5f, false, 0x00000000, 0xff101010, 0xff1d7afa },
        ButtonColourCase { "NegativeOpacity", -0.5f, false, 0xff00ff00, 0x00101010, 0x0000ff00 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (SvgResources, ButtonImagesFillTheNormalAndOnSlotsOnly)
{
    DefaultLookAndFeel scope;
    scope.lookAndFeel.setColour (cmn::themeTextColourId, juce::Colour (0xff101010));
    scope.lookAndFeel.setColour (cmn::themeAccentColourId, juce::Colour (0xff1d7afa));

    cmn::SvgButtonImages images;
    // Every slot starts occupied, so the loop below shows that the call empties the slots it does
    // not fill.
    for (auto& slot : images.slots)
        slot = std::make_unique<juce::DrawableRectangle>();

    cmn::createSvgButtonImages (svgResource, 1.0f, false, {}, images);
    for (int slot = 0; slot < cmn::SvgButtonImages::numSlots; ++slot)
    {
        const bool filled = slot == cmn::SvgButtonImages::normal || slot == cmn::SvgButtonImages::normalOn;
        EXPECT_EQ (images.slots[(size_t) slot] != nullptr, filled) << slot;
    }
    // The loop above records failures and carries on; these assertions stop the test before a null
    // slot is dereferenced.
    ASSERT_NE (images.slots[cmn::SvgButtonImages::normal], nullptr);
    ASSERT_NE (images.slots[cmn::SvgButtonImages::normalOn], nullptr);
    const auto normal = mostOpaquePixel (*images.slots[cmn::SvgButtonImages::normal]);
    const auto on = mostOpaquePixel (*images.slots[cmn::SvgButtonImages::normalOn]);
    expectNear (normal, juce::Colour (0xff101010));
    expectNear (on, juce::Colour (0xff1d7afa));

    // The images serve a real button.
    juce::DrawableButton button ("icon", juce::DrawableButton::ImageFitted);
    images.applyTo (button);
    const auto* shownWhenOff = button.getCurrentImage();
    ASSERT_NE (shownWhenOff, nullptr);
    // With the toggle on, DrawableButton falls back to the normal image if it has no on image. A
    // different pointer therefore shows that applyTo passed both slots along.
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_NE (button.getCurrentImage(), nullptr);
    EXPECT_NE (button.getCurrentImage(), shownWhenOff) << "toggled on shows the on image";
}

TEST (SvgResources, ButtonImagesOfAResourceThatDoesNotLoadLeaveEverySlot)
{
    cmn::SvgButtonImages images;
    // Raw pointers serve as identities: an equal address later means that the slot was neither
    // cleared nor replaced.
    std::array<juce::Drawable*, cmn::SvgButtonImages::numSlots> before {};
    for (size_t slot = 0; slot < images.slots.size(); ++slot)
    {
        images.slots[slot] = std::make_unique<juce::DrawableRectangle>();
        before[slot] = images.slots[slot].get();
    }

    for (const int number : { htmlResource, emptyResource, pngResource })
    {
        cmn::createSvgButtonImages (number, 1.0f, true, juce::Colours::red, images);
        for (size_t slot = 0; slot < images.slots.size(); ++slot)
            EXPECT_EQ (images.slots[slot].get(), before[slot]) << number << " slot " << slot;
    }
}
} // namespace
