/*
 * Renders single drawing routines of the look-and-feel into small images and checks chosen pixels,
 * ink counts and peak alpha against colours read from the same look-and-feel. Most fixtures hold a
 * reference to the look-and-feel, a widget in a known state and a draw() helper that runs one
 * routine through renderDrawing. A test therefore sets the widget's state first, calls draw() and
 * then probes the result. The later tests cover the static arrow and SVG helpers without a
 * fixture, and send wheel events to a real slider text box or render it whole.
 */
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/SliderLabelComp.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/common/ui/SyntheticMouse.h"
#include "tests/common/ui/DrawingProbes.h"

#include <gtest/gtest.h>

namespace
{
using qor::test::LookAndFeelKind;
using qor::test::pixelIs;
using qor::test::renderDrawing;

// At 60 x 24 the centre probe (30, 12) stays well clear of the outline and of corners rounded at
// radius 4.
constexpr int W = 60, H = 24;

using qor::test::maxAlpha;
using qor::test::inked;
//==============================================================================
class ImageButtonBackground : public qor::test::LookAndFeelTest
{
protected:
    cmn::BaseLookAndFeel& lf = get (LookAndFeelKind::Standard);
    juce::TextButton button { "b" };

    // Gives the button the default size before each test; a test may resize it afterwards, because
    // draw() reads the current size.
    void SetUp() override { button.setBounds (0, 0, W, H); }

    // Leaving out the custom colour passes a fully transparent one, which a toggled button treats
    // as no custom colour. The two flags after the outline stay false throughout, so these tests
    // see only the toggle state and the connected edges.
    juce::Image draw (bool outline, juce::Colour custom = juce::Colours::transparentBlack)
    {
        return renderDrawing (button.getWidth(), button.getHeight(),
                              [&] (juce::Graphics& g) { lf.drawImageButtonBackground (g, button, outline, false, false, custom); });
    }
};

TEST_F (ImageButtonBackground, ToggledWithCustomColourFillsAndOutlinesFlatInThatColour)
{
    // Opaque, so the probes can ask for exactly this colour. If the accent gradient were used
    // instead, the probes near the top and the bottom could not both match.
    const juce::Colour custom (0xff20a040);
    button.setToggleState (true, juce::dontSendNotification);
    const auto image = draw (true, custom);

    EXPECT_TRUE (pixelIs (image, 0, 0, custom));         // outline
    EXPECT_TRUE (pixelIs (image, W / 2, 1, custom));     // top of the fill: no gradient
    EXPECT_TRUE (pixelIs (image, W / 2, H - 2, custom)); // bottom of the fill
}

TEST_F (ImageButtonBackground, ToggledWithTransparentCustomColourUsesTheAccentGradient)
{
    button.setToggleState (true, juce::dontSendNotification);
    // The colour has a green channel but zero alpha. That shows that transparency alone selects
    // the accent, not equality with transparentBlack.
    const auto image = draw (false, juce::Colour (0x0000ff00));

    // The gradient runs from the brightened accent at y = 0 to the accent at y = height.
    EXPECT_TRUE (pixelIs (image, W / 2, 0, lf.accentColour.brighter (lf.gradientAmount), 8));
    // Pixel centres lie at 0.5 and 23.5 on a gradient 24 high, so each end is about 2% of the way
    // towards the other colour; the tolerance of 8 absorbs that. The inequality below is still
    // needed, since a flat fill could pass both probes if the two colours were close.
    EXPECT_TRUE (pixelIs (image, W / 2, H - 1, lf.accentColour, 8));
    EXPECT_NE (image.getPixelAt (W / 2, 0), image.getPixelAt (W / 2, H - 1));
}

TEST_F (ImageButtonBackground, UntoggledFillsFlatWithAFramedOutline)
{
    const auto image = draw (true);
    EXPECT_TRUE (pixelIs (image, W / 2, H / 2, lf.buttonColour));
    // The 1-px outline lies over the fill.
    const auto edge = lf.buttonColour.overlaidWith (lf.buttonOutlineColour.withAlpha ((juce::uint8) 0xcc));
    // Alpha 0xcc is 204 / 255 = 0.8, so the edge is mostly outline with some fill showing through.
    // The second probe, (59, 23), is a corner: with no connected edge the body is a plain
    // rectangle, and its corners carry the outline too.
    EXPECT_TRUE (pixelIs (image, 0, H / 2, edge, 1));
    EXPECT_TRUE (pixelIs (image, W - 1, H - 1, edge, 1));
}

// One combination of connected edges and the corners it should leave square. A corner is square
// when at least one of the two edges meeting there is connected: left and top together leave only
// the bottom right round.
struct EdgeCase
{
    const char* title;
    int flags;
    bool squareTopLeft, squareTopRight, squareBottomLeft, squareBottomRight;
};

// GoogleTest finds this by argument-dependent lookup and prints the title in failure messages
// instead of the raw bytes of the struct.
void PrintTo (const EdgeCase& c, std::ostream* os)
{
    *os << c.title;
}

// Adds a parameter to the existing fixture through WithParamInterface, so the parameterised test
// keeps the button and draw() and gains GetParam().
class ConnectedEdges : public ImageButtonBackground, public ::testing::WithParamInterface<EdgeCase>
{
};

TEST_P (ConnectedEdges, CornersAreSquareWhereAnEdgeJoinsANeighbour)
{
    const auto& c = GetParam();
    button.setConnectedEdges (c.flags);
    const auto image = draw (true);

    // A square corner has the outline on its corner pixel; a round one (radius 4) leaves it empty.
    EXPECT_EQ (inked (image.getPixelAt (0, 0)), c.squareTopLeft);
    EXPECT_EQ (inked (image.getPixelAt (W - 1, 0)), c.squareTopRight);
    EXPECT_EQ (inked (image.getPixelAt (0, H - 1)), c.squareBottomLeft);
    EXPECT_EQ (inked (image.getPixelAt (W - 1, H - 1)), c.squareBottomRight);
    EXPECT_TRUE (pixelIs (image, W / 2, H / 2, lf.buttonColour));
}

using B = juce::Button;
// The titles become part of the test names, so they may hold only letters, digits and underscores
// and must differ from each other.
INSTANTIATE_TEST_SUITE_P (
    Flags, ConnectedEdges,
    ::testing::Values (EdgeCase { "left", B::ConnectedOnLeft, true, false, true, false },
                       EdgeCase { "right", B::ConnectedOnRight, false, true, false, true },
                       EdgeCase { "top", B::ConnectedOnTop, true, true, false, false },
                       EdgeCase { "bottom", B::ConnectedOnBottom, false, false, true, true },
                       EdgeCase { "left_top", B::ConnectedOnLeft | B::ConnectedOnTop, true, true, true, false },
                       EdgeCase { "left_right", B::ConnectedOnLeft | B::ConnectedOnRight, true, true, true, true },
                       EdgeCase { "all", B::ConnectedOnLeft | B::ConnectedOnRight | B::ConnectedOnTop
                                             | B::ConnectedOnBottom,
                                  true, true, true, true }),
    [] (const auto& info) { return std::string (info.param.title); });

TEST_F (ImageButtonBackground, AllEdgesConnectedIsThePlainInsetRectangle)
{
    // Drawn without the outline, because outline ink on the border pixels would hide the partial
    // coverage measured below.
    button.setConnectedEdges (B::ConnectedOnLeft | B::ConnectedOnRight | B::ConnectedOnTop | B::ConnectedOnBottom);
    const auto image = draw (false);

    // The rectangle (0.5, 0.5, W - 1, H - 1) half covers the border pixels and fully covers the rest.
    EXPECT_TRUE (pixelIs (image, W / 2, H / 2, lf.buttonColour));
    EXPECT_TRUE (pixelIs (image, 1, 1, lf.buttonColour));
    // A side pixel is covered by half, a corner pixel by 0.5 x 0.5 = 0.25. For an opaque button
    // colour that means alphas near 127 and 63, and the tolerance of 2 allows for rounding.
    EXPECT_NEAR (image.getPixelAt (0, H / 2).getAlpha(), lf.buttonColour.getAlpha() / 2, 2);
    EXPECT_NEAR (image.getPixelAt (0, 0).getAlpha(), lf.buttonColour.getAlpha() / 4, 2);
}

TEST_F (ImageButtonBackground, ConnectedButtonOnePixelThinDrawsNothing)
{
    button.setConnectedEdges (B::ConnectedOnLeft);
    // The half-pixel inset on both sides takes one pixel from each dimension, so a size of 1
    // leaves 1 - 1 = 0 to fill. Both directions are tried, with the outline requested as well.
    for (const auto size : { juce::Point<int> (1, H), juce::Point<int> (W, 1) })
    {
        button.setSize (size.x, size.y);
        EXPECT_EQ (qor::test::countPixels (draw (true), inked), 0) << size.x << " x " << size.y;
    }
}

//==============================================================================
class ComboBoxBody : public qor::test::LookAndFeelTest
{
protected:
    cmn::BaseLookAndFeel& lf = get (LookAndFeelKind::Standard);
    juce::ComboBox box;

    // The button area passed in is a 24-pixel square at the right end, from x = 100 - 24 = 76, so
    // probes at x = 40 see only the body.
    juce::Image draw (bool down, bool over)
    {
        box.setBounds (0, 0, 100, 24);
        return renderDrawing (100, 24, [&] (juce::Graphics& g) {
            lf.drawComboBoxBackground (g, 100, 24, down, over, 76, 0, 24, 24, box);
        });
    }
};

TEST_F (ComboBoxBody, FillFollowsTheState)
{
    EXPECT_TRUE (pixelIs (draw (false, false), 40, 12, lf.buttonColour));
    EXPECT_TRUE (pixelIs (draw (false, true), 40, 12, lf.buttonOverColour));
    EXPECT_TRUE (pixelIs (draw (true, true), 40, 12, lf.buttonDownColour));

    // The disabled state wins over down and over: the same flags that gave the down colour now
    // give the normal button colour at half alpha.
    box.setEnabled (false);
    const auto disabled = draw (true, true);
    const auto halfButton = lf.buttonColour.withMultipliedAlpha (0.5f);
    EXPECT_TRUE (pixelIs (disabled, 40, 12, halfButton, 1));
    // The outline drops to alpha 0x33, 51 / 255 = 0.2, over a fill that is itself translucent. Two
    // blends and premultiplied storage explain the wider tolerance.
    EXPECT_TRUE (pixelIs (disabled, 0, 12, halfButton.overlaidWith (lf.buttonOutlineColour.withAlpha ((juce::uint8) 0x33)), 2));
}

TEST_F (ComboBoxBody, EditableTextFillsAsAFieldInEveryState)
{
    box.setEditableText (true);
    for (const auto& [down, over] : { std::pair (false, false), std::pair (false, true), std::pair (true, true) })
        EXPECT_TRUE (pixelIs (draw (down, over), 40, 12, lf.fieldColour)) << down << over;
    // Unlike the button body, the field keeps its full alpha when the box is disabled.
    box.setEnabled (false);
    EXPECT_TRUE (pixelIs (draw (false, false), 40, 12, lf.fieldColour));
}

//==============================================================================
TEST (DropDownArrow, ChevronAtItsAlphaAlongTheStroke)
{
    const juce::Colour colour (0xff305070);
    // Enabled gives an alpha of about 0.55 x 255 = 140, disabled about 0.1 x 255 = 26.
    for (const auto& state : { std::pair (true, 0.55f), std::pair (false, 0.1f) })
    {
        const bool enabled = state.first; // a plain variable: lambdas below capture it
        const float factor = state.second;
        const auto image = renderDrawing (100, 100, [&] (juce::Graphics& g) {
            cmn::BaseLookAndFeel::drawDropDownArrow (g, colour, enabled, 0.0f, 0.0f, 100.0f, 100.0f);
        });
        // The centres of pixels (40, 55) and (60, 54) lie on the two 45-degree legs; the 2-px stroke
        // covers them fully. Faint pixels keep their colour only roughly once premultiplied.
        const auto expected = colour.withMultipliedAlpha (factor);
        for (const auto p : { juce::Point<int> (40, 55), juce::Point<int> (60, 54) })
        {
            EXPECT_NEAR (image.getPixelAt (p.x, p.y).getAlpha(), expected.getAlpha(), 1) << enabled;
            // At alpha 26 one step of a premultiplied 8-bit channel stands for about 255 / 26 = 10
            // colour units, so rounding alone can shift a channel by 5. At alpha 140 a step is
            // under 2 units.
            EXPECT_TRUE (pixelIs (image, p.x, p.y, expected, enabled ? 2 : 6)) << enabled;
        }
        // This pixel lies between the legs, so it stays empty only if the chevron is an open
        // stroke and not a filled triangle.
        EXPECT_TRUE (pixelIs (image, 50, 50, juce::Colours::transparentBlack)) << enabled;
        EXPECT_TRUE (qor::test::everyNonBackgroundPixelInside (image, { 28, 43, 44, 25 })) << enabled;
    }
}

//==============================================================================
class TextButtonText : public qor::test::LookAndFeelTest
{
protected:
    cmn::BaseLookAndFeel& lf = get (LookAndFeelKind::Standard);
    juce::TextButton button { "Record" };

    // Resizes the button on every call, because the text indents depend on the button's height as
    // well as on the width passed in.
    juce::Image draw (int width, int height)
    {
        button.setBounds (0, 0, width, height);
        return renderDrawing (width, height, [&] (juce::Graphics& g) { lf.drawTextButtonText (g, button, width); });
    }
};

TEST_F (TextButtonText, NarrowerThanItsIndentsDrawsNothing)
{
    // Height 30: the font's 0.6 height limits each indent; at width 8 nothing remains between them.
    EXPECT_EQ (qor::test::countPixels (draw (8, 30), inked), 0);
    // The wide button proves that the zero above comes from the lack of room and not from a label
    // that never draws.
    EXPECT_GT (qor::test::countPixels (draw (120, 30), inked), 0);
}

TEST_F (TextButtonText, TextStaysInsideTheVerticalIndent)
{
    struct Case
    {
        // The rows to keep empty at the top and bottom. At height 24 ink may lie in rows 4 to 19,
        // at height 40 in rows 4 to 35.
        int height, yIndent;
    };
    for (const auto c : { Case { 24, 4 }, Case { 40, 4 } })
    {
        const auto image = draw (200, c.height);
        EXPECT_TRUE (qor::test::everyNonBackgroundPixelInside (image, { 0, c.yIndent, 200, c.height - 2 * c.yIndent }))
            << c.height;
    }
}

TEST_F (TextButtonText, ToggledTextIsWhiteAndDisabledHalfAlpha)
{
    button.setToggleState (true, juce::dontSendNotification);
    const auto toggled = draw (120, 30);
    // Antialiased white keeps all three channels at 255 and varies only in alpha, so partly
    // covered edge pixels count as white too.
    EXPECT_EQ (qor::test::countPixels (toggled, [] (juce::Colour c) {
                   return c.getAlpha() > 0 && (c.getRed() != 255 || c.getGreen() != 255 || c.getBlue() != 255);
               }),
               0);
    // Measured before disabling and used as the reference, so the comparison holds even if no
    // glyph covers a whole pixel.
    const auto enabledAlpha = maxAlpha (toggled);
    button.setEnabled (false);
    EXPECT_NEAR (maxAlpha (draw (120, 30)), enabledAlpha * 0.5, 2.0);
}

//==============================================================================
TEST (DrawableFromSvgText, BytesAboveAsciiAreLatin1)
{
    // The byte e9 is an accented e in Latin-1 but is not valid UTF-8 before a quote, so reading
    // this text as UTF-8 would not give the id expected below.
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                            "<g id=\"caf\xe9\"><rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#ff0000\"/></g></svg>";
    const auto drawable = cmn::BaseLookAndFeel::createDrawableFromSvgText (svg);
    ASSERT_NE (drawable, nullptr);
    ASSERT_GT (drawable->getNumChildComponents(), 0);
    EXPECT_EQ (drawable->getChildComponent (0)->getComponentID(), juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9")));

    const auto image = renderDrawing (10, 10, [&] (juce::Graphics& g) { drawable->draw (g, 1.0f); });
    EXPECT_TRUE (pixelIs (image, 5, 5, juce::Colour (0xffff0000)));
}

TEST (DrawableFromSvgText, TextThatDoesNotParseGivesNoDrawable)
{
    // Empty text, plain words, a mismatched closing tag and stray high bytes each yield a null
    // pointer, which callers have to check for.
    for (const std::string& text : { std::string(), std::string ("not xml at all"), std::string ("<svg><g></svg>"),
                                    std::string ("\xff\xfe<\x80\x81") })
        EXPECT_EQ (cmn::BaseLookAndFeel::createDrawableFromSvgText (text), nullptr) << text;
}

//==============================================================================
class SliderTextBox : public qor::test::LookAndFeelTest
{
protected:
    // Made the default while the fixture is constructed, so it is in place before a test body
    // creates its components.
    cmn::BaseLookAndFeel& lf = makeDefault (LookAndFeelKind::Standard);
};

TEST_F (SliderTextBox, WheelOverTheTextBoxLeavesTheSliderAlone)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setRange (0.0, 10.0);
    // Mid-range, so a wheel step in either direction can change the value and is not swallowed by
    // a range limit.
    slider.setValue (5.0);
    slider.setBounds (0, 0, 200, 30);

    // A plain label passes the wheel on to the slider beneath it ...
    cmn::AppLabel plain;
    plain.setBounds (0, 0, 60, 20);
    slider.addAndMakeVisible (plain);
    qor::test::sendMouseWheel (plain, { 10, 10 }, 0.5f);
    // This control shows that the synthetic wheel event really reaches the slider; without it the
    // later equality could pass for the wrong reason.
    ASSERT_NE (slider.getValue(), 5.0);

    // ... the text box does not.
    slider.setValue (5.0);
    cmn::BaseLookAndFeel::SliderLabelComp textBox;
    textBox.setBounds (0, 0, 60, 20);
    slider.addAndMakeVisible (textBox);
    qor::test::sendMouseWheel (textBox, { 10, 10 }, 0.5f);
    EXPECT_EQ (slider.getValue(), 5.0);
    EXPECT_EQ (textBox.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::IBeamCursor));
}

TEST_F (SliderTextBox, PaintsWithTheDefaultLookAndFeel)
{
    auto& own = get (LookAndFeelKind::Dark);
    // If both palettes had the same frame colour, the probes below could not tell which
    // look-and-feel had painted.
    ASSERT_NE (own.frameColour, lf.frameColour);

    cmn::BaseLookAndFeel::SliderLabelComp textBox ({}, "888");
    textBox.setLookAndFeel (&own);
    textBox.setBounds (0, 0, 80, 22);

    const auto enabled = qor::test::renderComponent (textBox);
    EXPECT_TRUE (pixelIs (enabled, 0, 0, lf.frameColour));
    EXPECT_TRUE (pixelIs (enabled, 79, 21, lf.frameColour));
    // Compares with both alphas forced to 255, so the antialiased edges of the digits match as
    // well as their solid parts.
    const auto isText = [&] (juce::Colour c) { return c.getAlpha() > 0 && c.withAlpha ((juce::uint8) 255) == lf.textColour.withAlpha ((juce::uint8) 255); };
    EXPECT_GT (qor::test::countPixels (enabled, isText), 0);

    // The ink inside the frame is the text; disabled, it has half the alpha.
    const auto inner = [] (const juce::Image& image) { return image.getClippedImage ({ 1, 1, 78, 20 }); };
    const auto enabledAlpha = maxAlpha (inner (enabled));
    textBox.setEnabled (false);
    EXPECT_NEAR (maxAlpha (inner (qor::test::renderComponent (textBox))), enabledAlpha * 0.5, 2.0);
    // Detaches the look-and-feel set above, so the box no longer refers to it when both are torn
    // down.
    textBox.setLookAndFeel (nullptr);
}
} // namespace
