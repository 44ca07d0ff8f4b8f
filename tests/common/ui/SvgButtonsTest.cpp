// Icon buttons from SVG resources, the segmented button group and the switch button.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/widgets/SvgButtonsGroup.h"
#include "common/ui/widgets/SvgDrawableButton.h"
#include "common/ui/widgets/SwitchButton.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/common/ui/SyntheticMouse.h"
#include "tests/common/ui/DrawingProbes.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace
{
using qor::test::LookAndFeelKind;
using qor::test::pixelIs;
using qor::test::renderComponent;

using qor::test::svgResource;
using qor::test::pngResource;

using qor::test::inked;
using qor::test::mostOpaquePixel;

// Leaves out the alpha, because icons are drawn with an opacity and blended edges while these
// tests ask which scheme colour was used.
bool sameRgb (juce::Colour a, juce::Colour b)
{
    return a.getRed() == b.getRed() && a.getGreen() == b.getGreen() && a.getBlue() == b.getBlue();
}

// Base of the icon, group and switch tests. Expected colours come from the look and feel held
// here, so a changed scheme does not break them.
class SvgButtons : public qor::test::LookAndFeelTest
{
protected:
    cmn::BaseLookAndFeel& lf = makeDefault (LookAndFeelKind::Standard);
};

//==============================================================================
struct BoundsCase
{
    int style, width, height;
    // A fraction of the button's width and of its height, applied to each side: 0.25 of 40 leaves
    // 10 px free on all four sides.
    float margin;
    bool arrow;
    // Empty in one direction when nothing is left for the image, as in the last case with width 0.
    juce::Rectangle<float> expected;
};

// The arrow strip follows the height: at 40 x 20 it is roundToInt (0.8 x 20) = 16, half of which
// is kept, so the stretched image is 40 - 8 = 32 wide. That style ignores the margin.
// ImageOnButtonBackground comes out with a quarter free on each side although 0.1 was passed.
TEST_F (SvgButtons, ImageBoundsByStyleMarginAndArrow)
{
    const BoundsCase cases[] = {
        { juce::DrawableButton::ImageFitted, 40, 40, 0.25f, false, { 10, 10, 20, 20 } },
        // Half of roundToInt (0.8 x 40) = 16 pixels are kept for the arrow.
        { juce::DrawableButton::ImageFitted, 40, 40, 0.25f, true, { 10, 10, 4, 20 } },
        { juce::DrawableButton::ImageOnButtonBackground, 40, 20, 0.1f, false, { 10, 5, 20, 10 } },
        { juce::DrawableButton::ImageStretched, 40, 20, 0.25f, true, { 0, 0, 32, 20 } },
        { juce::DrawableButton::ImageStretched, 40, 20, 0.25f, false, { 0, 0, 40, 20 } },
        // The label strip: min (roundToInt (0.1 x 40), 16) = 4.
        { juce::DrawableButton::ImageAboveTextLabel, 40, 40, 0.25f, false, { 10, 10, 20, 16 } },
        // The margin is capped at 0.3 of each side.
        { juce::DrawableButton::ImageFitted, 10, 40, 0.5f, false, { 3, 12, 4, 16 } },
        // The arrow takes at most the whole width.
        { juce::DrawableButton::ImageFitted, 4, 40, 0.0f, true, { 0, 0, 0, 40 } },
    };
    for (const auto& c : cases)
    {
        cmn::SvgDrawableButton button (svgResource, c.style, false, c.margin, 1.0f);
        // A plain field set after construction and before the size, so the bounds have to be
        // worked out with its present value.
        button.showDropDownArrow = c.arrow;
        button.setSize (c.width, c.height);
        EXPECT_EQ (button.getImageBounds(), c.expected)
            << "style " << c.style << " " << c.width << "x" << c.height << " arrow " << c.arrow;
    }
}

TEST_F (SvgButtons, ConstructorsSetStyleMarginAndOpacity)
{
    // The integer is a percentage: 40 becomes an opacity of 0.4. Style and margin take their
    // defaults, fitted and 0.15.
    cmn::SvgDrawableButton percent (svgResource, 40);
    EXPECT_EQ (percent.getStyle(), juce::DrawableButton::ImageFitted);
    EXPECT_FLOAT_EQ (percent.imageOpacity, 0.4f);
    EXPECT_FLOAT_EQ (percent.imageMargin, 0.15f);
    EXPECT_FALSE (percent.contrastOnImage);

    cmn::SvgDrawableButton dots (0.2f, 0.7f);
    EXPECT_EQ (dots.resourceIndex, cmn::SvgDrawableButton::menuDotsResource);
    EXPECT_NE (dots.getNormalImage(), nullptr);

    // Both constructors must leave the same defaults for what they take no argument for. A custom
    // colour with alpha 0 stands for none.
    for (auto* button : { &percent, &dots })
    {
        EXPECT_TRUE (button->getName().isEmpty());
        EXPECT_FALSE (button->showDropDownArrow);
        EXPECT_FALSE (button->drawOutline);
        EXPECT_EQ (button->customColour.getAlpha(), 0);
    }
}

TEST_F (SvgButtons, ImageOpacityIsClampedToOpaqueOrInvisible)
{
    struct Case
    {
        float opacity;
        // Highest alpha found anywhere in the drawn button: 1.5 has to draw like 1 and reach 255,
        // and -0.1 like 0 and leave no ink.
        int maxAlpha;
    };
    for (const auto c : { Case { 1.5f, 255 }, Case { -0.1f, 0 } })
    {
        cmn::SvgDrawableButton button (svgResource, juce::DrawableButton::ImageFitted, false, 0.1f, c.opacity);
        button.setSize (40, 40);
        const auto image = renderComponent (button);
        EXPECT_EQ (mostOpaquePixel (image).getAlpha(), c.maxAlpha) << c.opacity;
    }
}

TEST_F (SvgButtons, IconsTakeTheTextColourOffAndTheAccentOrWhiteOn)
{
    cmn::SvgDrawableButton button (svgResource, juce::DrawableButton::ImageFitted, false, 0.1f, 1.0f);
    button.setSize (40, 40);
    // The most opaque pixel is the one least affected by blending at the icon's edges, so its
    // colour is the nearest to the one the icon was drawn in.
    EXPECT_TRUE (sameRgb (mostOpaquePixel (renderComponent (button, "svg-normal")), lf.textColour));

    button.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (sameRgb (mostOpaquePixel (renderComponent (button, "svg-on")), lf.accentColour));

    // On a button background the "on" icon is white over the toggled fill.
    cmn::SvgDrawableButton onBackground (svgResource, juce::DrawableButton::ImageOnButtonBackground, false, 0.1f, 1.0f);
    onBackground.setSize (40, 40);
    onBackground.setToggleState (true, juce::sendNotificationSync);
    const auto image = renderComponent (onBackground, "svg-on-background");
    EXPECT_GT (qor::test::countPixels (image, [] (juce::Colour c) { return c == juce::Colours::white; }), 0);
}

// Replaces the default look and feel while the button exists. The icon has to be recoloured when
// the change is sent, with no new button and no new resource.
TEST_F (SvgButtons, SchemeChangeRecoloursTheIcons)
{
    cmn::SvgDrawableButton button (svgResource, juce::DrawableButton::ImageFitted, false, 0.1f, 1.0f);
    button.setSize (40, 40);
    EXPECT_TRUE (sameRgb (mostOpaquePixel (renderComponent (button)), lf.textColour));

    auto& dark = makeDefault (LookAndFeelKind::Dark);
    // If both schemes had the same text colour, the last check would pass even with an icon that
    // was never recoloured.
    ASSERT_FALSE (sameRgb (dark.textColour, lf.textColour));
    button.sendLookAndFeelChange();
    EXPECT_TRUE (sameRgb (mostOpaquePixel (renderComponent (button)), dark.textColour));
}

TEST_F (SvgButtons, ResourceThatIsNotSvgKeepsBackgroundAndArrow)
{
    cmn::SvgDrawableButton button (pngResource, juce::DrawableButton::ImageOnButtonBackground, false, 0.1f, 1.0f);
    button.showDropDownArrow = true;
    button.setSize (60, 30);
    // A resource that cannot be read as SVG leaves no image. The button still has to paint, since
    // the background and the arrow do not depend on the icon.
    EXPECT_EQ (button.getNormalImage(), nullptr);

    const auto image = renderComponent (button);
    EXPECT_TRUE (pixelIs (image, 10, 15, lf.buttonColour));
    // The chevron (stroked in the text colour) sits in the arrow strip at the right.
    const auto arrowInk =
        qor::test::countPixels (image, [&] (juce::Colour c) { return c != lf.buttonColour && inked (c); });
    EXPECT_GT (arrowInk, 0);
    // Starts at the button's width, so it stays 60 if no other colour is found. The loops leave
    // out a 2-px rim, where the background's own edge would be taken for the arrow.
    int leftmostArrowPixel = 60;
    for (int y = 2; y < 28; ++y)
        for (int x = 2; x < 58; ++x)
            if (image.getPixelAt (x, y) != lf.buttonColour)
                leftmostArrowPixel = juce::jmin (leftmostArrowPixel, x);
    // The strip is roundToInt (0.8 x 30) = 24 px wide, so no part of the chevron may lie left of x
    // = 36.
    EXPECT_GE (leftmostArrowPixel, 60 - 24);
}

struct ToggledFillCase
{
    // An empty colour means no custom one, and the button then falls back to the look and feel's
    // fill with a gradient.
    juce::Colour custom;
    bool gradient;
};

TEST_F (SvgButtons, ContrastToggleFillsWithCustomColourFlatOrButtonColourGradient)
{
    for (const auto c : { ToggledFillCase { juce::Colours::red, false }, ToggledFillCase { {}, true } })
    {
        // The PNG resource gives no icon, so nothing lies over the fill at the sampled points.
        cmn::SvgDrawableButton button (pngResource, juce::DrawableButton::ImageFitted, true, 0.1f, 1.0f);
        button.customColour = c.custom;
        button.setSize (40, 20);
        button.setToggleState (true, juce::dontSendNotification);
        const auto image = renderComponent (button);

        juce::Colour fill, outline;
        // Asks the look and feel for the fill instead of repeating it here, so the test follows
        // the scheme.
        lf.getButtonColours (true, true, false, false, false, fill, outline);
        const auto expected = c.gradient ? fill : c.custom;
        // Sampled in the bottom row, where the gradient ends in the plain fill; the top row has
        // the brighter end. The tolerance allows for a pixel centre lying just short of the
        // gradient's end.
        EXPECT_TRUE (pixelIs (image, 20, 19, expected, 8));
        if (c.gradient)
            EXPECT_TRUE (pixelIs (image, 20, 0, fill.brighter (lf.gradientAmount), 8));
        else
            EXPECT_TRUE (pixelIs (image, 20, 0, c.custom));
    }
}

//==============================================================================
// Exposes the click JUCE makes after a mouse-up over the button.
template <typename ButtonType>
class ClickableButton : public ButtonType
{
public:
    using ButtonType::ButtonType;
    // Both calls go through this-> because the base class depends on the template parameter, and
    // the compiler would not look for the names there otherwise.
    void clickAsAfterMouseUp()
    {
        // A real mouse-up over the button leaves it in the over state when the click runs.
        this->setState (juce::Button::buttonOver);
        this->internalClickCallback ({});
    }
};

TEST_F (SvgButtons, ClickReturnsTheButtonToNormalBeforeListenersRun)
{
    ClickableButton<cmn::SvgDrawableButton> svg (svgResource, 100);
    ClickableButton<juce::DrawableButton> plain ("plain", juce::DrawableButton::ImageFitted);

    struct Case
    {
        juce::Button* button;
        std::function<void()> click;
        juce::Button::ButtonState expected;
    };
    // The stock button still shows the hover when its listener runs; ours does not.
    for (const auto& c : { Case { &svg, [&] { svg.clickAsAfterMouseUp(); }, juce::Button::buttonNormal },
                           Case { &plain, [&] { plain.clickAsAfterMouseUp(); }, juce::Button::buttonOver } })
    {
        // Empty until the listener runs, which tells a listener that was never called from one
        // that saw a particular state.
        std::optional<juce::Button::ButtonState> seen;
        // The state is taken inside the listener. Read after the click it would not show in which
        // order the reset and the call happened.
        c.button->onClick = [&] { seen = c.button->getState(); };
        c.click();
        ASSERT_TRUE (seen.has_value());
        EXPECT_EQ (*seen, c.expected);
    }
}

//==============================================================================
TEST_F (SvgButtons, GroupIgnoresADuplicateIdAndLaysOutEqualWidths)
{
    cmn::SvgButtonsGroup group;
    group.setSize (100, 24);
    group.addButton (1, svgResource, "Play");
    // The id is already in use, so the whole call is dropped: the first button keeps its tooltip,
    // and a lone button fills the group with no connected edges.
    group.addButton (1, 107, "Stop");
    ASSERT_EQ (group.getButtons().size(), 1);
    EXPECT_EQ (group.getButtons()[0]->getTooltip(), "Play");
    EXPECT_EQ (group.getButtons()[0]->getConnectedEdgeFlags(), 0);
    EXPECT_EQ (group.getButtons()[0]->getBounds(), juce::Rectangle<int> (0, 0, 100, 24));

    group.addButton (2, 107, "Stop");
    group.addButton (3, svgResource, "Record");
    const auto& buttons = group.getButtons();
    ASSERT_EQ (buttons.size(), 3);

    struct Expected
    {
        int x, edges;
    };
    // Each button gets 100 / 3 = 33 px, rounded down. Edges are connected just where there is a
    // neighbour, so the group's outer ends stay free.
    const Expected expected[] = { { 0, juce::Button::ConnectedOnRight },
                                  { 33, juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight },
                                  { 66, juce::Button::ConnectedOnLeft } };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (buttons[i]->getBounds(), juce::Rectangle<int> (expected[i].x, 0, 33, 24)) << i;
        EXPECT_EQ (buttons[i]->getConnectedEdgeFlags(), expected[i].edges) << i;
        EXPECT_EQ (buttons[i]->getStyle(), juce::DrawableButton::ImageOnButtonBackground);
        EXPECT_TRUE (buttons[i]->drawOutline);
        EXPECT_TRUE (group.isParentOf (buttons[i]));
    }

    // The pixel column left over by the division stays empty.
    const auto image = renderComponent (group, "group-3x100");
    // The buttons cover columns 0 to 98. The transparent run in column 99 spans all 24 rows, so
    // nothing is stretched to fill the remainder.
    EXPECT_EQ (qor::test::extentAlongColumn (image, 99, juce::Colours::transparentBlack), juce::Range<int> (0, 24));
    EXPECT_GT (qor::test::countPixels (image, inked), 0);
}

//==============================================================================
TEST_F (SvgButtons, SwitchWithAPainterDrawsOnlyWhatThePainterDraws)
{
    cmn::SwitchButton button ("Bypass");
    button.setSize (120, 24);
    button.setToggleState (true, juce::dontSendNotification);

    // One entry per paint, holding over, down, textOnLeft and redWhenOn in that order.
    std::vector<std::array<bool, 4>> calls;
    button.painter = [&] (juce::Graphics&, cmn::SwitchButton& b, bool over, bool down, bool textOnLeft, bool redWhenOn)
    {
        EXPECT_EQ (&b, &button);
        calls.push_back ({ over, down, textOnLeft, redWhenOn });
    };
    // The painter records its arguments and draws nothing, so any ink would come from the normal
    // switch drawing, which a painter has to replace completely.
    EXPECT_EQ (qor::test::countPixels (renderComponent (button), inked), 0);
    // Both fields are changed between two paints and must reach the painter with the next one, so
    // they are read at paint time and not stored when the painter is set.
    button.redWhenOn = true;
    button.textOnLeft = false;
    renderComponent (button);

    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0], (std::array<bool, 4> { false, false, true, false }));
    EXPECT_EQ (calls[1], (std::array<bool, 4> { false, false, false, true }));
}

TEST_F (SvgButtons, SwitchWithoutAPainterIsTheLookAndFeelSwitchTextLeftNotRed)
{
    cmn::SwitchButton button ("Bypass");
    button.setSize (120, 24);
    button.setVisible (true);
    button.setToggleState (true, juce::dontSendNotification);

    // Draws the same button straight through the look and feel, so text, size and toggle state
    // agree and just the two flags can make a difference.
    auto reference = [&] (bool textOnLeft, bool redWhenOn) {
        return qor::test::renderDrawing (120, 24, [&] (juce::Graphics& g) {
            lf.drawSwitchButton (g, button, false, false, textOnLeft, redWhenOn);
        });
    };
    const auto image = renderComponent (button, "switch-on");
    auto same = [] (const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    EXPECT_TRUE (same (image, reference (true, false)));
    // These two show that each flag changes the picture. Without them the match above could not
    // tell which defaults the switch uses.
    EXPECT_FALSE (same (image, reference (true, true)));
    EXPECT_FALSE (same (image, reference (false, false)));

    // A click toggles the switch.
    qor::test::sendMouseDown (button, { 100, 12 });
    qor::test::sendMouseUp (button, { 100, 12 }, { 100, 12 });
    EXPECT_FALSE (button.getToggleState());
}
} // namespace
