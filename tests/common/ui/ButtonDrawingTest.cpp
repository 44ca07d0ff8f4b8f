// Text, toggle, drawable and image buttons as the look-and-feel draws and sizes them.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/common/ui/DrawingProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
using qor::test::LookAndFeelKind;
using qor::test::pixelIs;
using qor::test::renderDrawing;

using qor::test::inked;
// The look-and-feel as it is, remembering where the toggle button asks for its tick box.
class TickBoxRecorder : public cmn::BaseLookAndFeel
{
public:
    struct Call
    {
        float x, y, w, h;
        bool ticked, enabled;
    };
    // Empty until the first call, so a button that draws no tick box is told apart from one that
    // draws it at zero. A later call replaces an earlier one.
    std::optional<Call> lastCall;

    // Stores the arguments, then passes them on unchanged to the base class, so the same rendering
    // gives both the requested rectangle and the real pixels to check.
    void drawTickBox (juce::Graphics& g, juce::Component& c, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool over, bool down) override
    {
        lastCall = Call { x, y, w, h, ticked, isEnabled };
        cmn::BaseLookAndFeel::drawTickBox (g, c, x, y, w, h, ticked, isEnabled, over, down);
    }
};

class ButtonDrawing : public qor::test::LookAndFeelTest
{
protected:
    // Expected colours and fonts are read from this object rather than written out, so the tests
    // follow its values.
    cmn::BaseLookAndFeel& lf = get (LookAndFeelKind::Standard);
};

//==============================================================================
TEST_F (ButtonDrawing, ToggleButtonPlacesTickBoxAndTextFromTheFontSize)
{
    // Declared before the button so that it outlives it. That matters if the ASSERT below returns
    // early and the reset at the end of the test is skipped.
    TickBoxRecorder recorder;
    juce::ToggleButton button ("Mute");
    button.setLookAndFeel (&recorder);
    button.setBounds (0, 0, 100, 20);

    const auto image = qor::test::renderComponent (button, "toggle-100x20");

    // Font 15 (under 0.75 x 20), tick size 16.5 centred vertically, at x 4.
    ASSERT_TRUE (recorder.lastCall.has_value());
    // The size is 1.1 x the font size, 1.1 x 15 = 16.5, and the vertical position is (20 - 16.5) /
    // 2 = 1.75.
    EXPECT_FLOAT_EQ (recorder.lastCall->x, 4.0f);
    EXPECT_FLOAT_EQ (recorder.lastCall->w, 16.5f);
    EXPECT_FLOAT_EQ (recorder.lastCall->h, 16.5f);
    EXPECT_FLOAT_EQ (recorder.lastCall->y, 1.75f);

    // The box is 12.375 wide from x 4 (y 4.225): inside it the button colour, outside nothing.
    EXPECT_TRUE (pixelIs (image, 10, 10, recorder.buttonColour));
    // The box spans x 4 to 16.375, so column 2 lies before it and column 18 after it, still short
    // of the text. Row 2 is above its top edge.
    EXPECT_TRUE (pixelIs (image, 2, 10, juce::Colours::transparentBlack));
    EXPECT_TRUE (pixelIs (image, 18, 10, juce::Colours::transparentBlack));
    EXPECT_TRUE (pixelIs (image, 10, 2, juce::Colours::transparentBlack));

    // The text starts at x = (int) (16.5 + 5) = 21.
    int firstTextColumn = -1;
    // The scan starts just past the box's right edge so the box is not taken for text. The break
    // leaves only the inner loop; the outer condition then ends the search. With no text the
    // result stays -1 and fails the lower bound.
    for (int x = 17; x < 100 && firstTextColumn < 0; ++x)
        for (int y = 0; y < 20; ++y)
            if (inked (image.getPixelAt (x, y)))
            {
                firstTextColumn = x;
                break;
            }
    EXPECT_GE (firstTextColumn, 21);
    // The two spare columns allow for the blank space a glyph may have on its left.
    EXPECT_LE (firstTextColumn, 23);
    button.setLookAndFeel (nullptr);
}

TEST_F (ButtonDrawing, TickedBoxHasAWhiteTickOverAnAccentGradient)
{
    juce::ToggleButton button;
    constexpr float w = 32.0f;
    auto draw = [&] (bool ticked, bool enabled)
    {
        return renderDrawing (
            40, 40, [&] (juce::Graphics& g) { lf.drawTickBox (g, button, 0, 0, w, w, ticked, enabled, false, false); });
    };

    // Box side 24 at y (32 - 24) x 0.6 = 4.8. The tick's first stroke runs from (1.0, 3.2) x 4 to
    // (2.5, 6.0) x 4, moved down by 4.8: its middle is near (7, 23.2).
    const auto ticked = draw (true, true);
    // The wide tolerance allows for antialiasing along the thin stroke.
    EXPECT_TRUE (pixelIs (ticked, 7, 23, juce::Colours::white, 40));
    // Both samples share a column inside the box, which spans rows 4.8 to 28.8: one near the top,
    // one near the bottom. The gradient must run from brighter down to the accent colour.
    const auto top = ticked.getPixelAt (20, 6), bottom = ticked.getPixelAt (20, 27);
    EXPECT_GT (top.getBrightness(), bottom.getBrightness());
    EXPECT_TRUE (qor::test::coloursMatch (bottom, lf.accentColour, 12));

    // Disabled: everything at half alpha; not ticked: the plain button colour and no tick.
    const auto disabled = draw (true, false);
    // The box at alpha 0.5; the half-alpha tick over it gives 0.5 + 0.5 x 0.5.
    EXPECT_NEAR (disabled.getPixelAt (20, 22).getAlpha(), 128, 2);
    // 0.75 x 255 = 191. The tolerance is wider than for the bare box because the sample lies on an
    // antialiased stroke.
    EXPECT_NEAR (disabled.getPixelAt (7, 23).getAlpha(), 191, 12);
    const auto plain = draw (false, true);
    EXPECT_TRUE (pixelIs (plain, 7, 23, lf.buttonColour));
    // The box's top edge at 4.8 falls between whole pixels, so the frame may show at full strength
    // in row 4 or row 5; either will do.
    EXPECT_TRUE (pixelIs (plain, 0, 4, lf.frameColour, 2) || pixelIs (plain, 0, 5, lf.frameColour, 2));
}

TEST_F (ButtonDrawing, TextButtonFontFollowsTheHeightUpToTheBaseFont)
{
    juce::TextButton button ("Apply");
    struct Case
    {
        int height;
        float fontHeight;
    };
    // The font is 0.6 of the height, at most 15. Height 40 would give 24 and is capped, 25 reaches
    // 15 exactly, and 20 gives 12.
    for (const auto c : { Case { 40, 15.0f }, Case { 25, 15.0f }, Case { 20, 12.0f }, Case { 10, 6.0f } })
    {
        const auto font = lf.getTextButtonFont (button, c.height);
        EXPECT_FLOAT_EQ (font.getHeight(), c.fontHeight) << c.height;
        EXPECT_EQ (font.getTypefaceName(), lf.baseFont.getTypefaceName());
        // The width allows the button's height on top of the text, measured in the font for that
        // height. At height 20 that is 20 plus the width of "Apply" at size 12, rounded up.
        EXPECT_EQ (lf.getTextButtonWidthToFitText (button, c.height),
                   c.height + (int) std::ceil (font.getStringWidthFloat ("Apply")))
            << c.height;
    }
}

TEST_F (ButtonDrawing, ToggleWidthToFitTextKeepsPositionAndHeight)
{
    struct Case
    {
        int height;
        int boxAllowance;
    };
    // The allowance for the box is the height, at most 24: 30 gives 24 and 16 gives 16.
    for (const auto c : { Case { 30, 24 }, Case { 24, 24 }, Case { 16, 16 } })
    {
        juce::ToggleButton button ("Gate enabled");
        // The width of 5 is far too small on purpose, so it must be replaced, while 7, 9 and the
        // height must come through unchanged.
        button.setBounds (7, 9, 5, c.height);
        lf.changeToggleButtonWidthToFitText (button);
        // The text is measured in the base font at its own size for all three heights; unlike a
        // text button's, it does not shrink with the button.
        const auto textWidth = (int) std::ceil (lf.baseFont.getStringWidthFloat ("Gate enabled"));
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (7, 9, c.boxAllowance + textWidth + 32, c.height))
            << c.height;
    }
}

TEST_F (ButtonDrawing, TextButtonBackgroundIgnoresThePassedColour)
{
    juce::TextButton button ("b");
    button.setBounds (0, 0, 40, 20);
    const auto image = renderDrawing (40, 20, [&] (juce::Graphics& g) {
        // Red is passed so that a background drawn from the argument would show up in the centre
        // pixel.
        lf.drawButtonBackground (g, button, juce::Colours::red, false, false);
    });
    EXPECT_TRUE (pixelIs (image, 20, 10, lf.buttonColour));
    // Column 0 is the outline, drawn at alpha 0xcc (204 of 255, or 0.8) over the fill, so the
    // expected colour is the two blended.
    EXPECT_TRUE (
        pixelIs (image, 0, 10, lf.buttonColour.overlaidWith (lf.buttonOutlineColour.withAlpha ((juce::uint8) 0xcc)), 1));
}

TEST_F (ButtonDrawing, IconStylesShowABackgroundOnlyUnderTheMouse)
{
    // No image is set on the button, so whatever gets drawn comes from the background.
    juce::DrawableButton button ("icon", juce::DrawableButton::ImageFitted);
    button.setBounds (0, 0, 30, 30);
    auto draw = [&] (bool over, bool down) {
        return renderDrawing (30, 30, [&] (juce::Graphics& g) { lf.drawDrawableButton (g, button, over, down); });
    };

    EXPECT_EQ (qor::test::countPixels (draw (false, false), inked), 0);
    EXPECT_TRUE (pixelIs (draw (true, false), 15, 15, lf.buttonOverColour));
    // With both flags set, the pressed colour wins over the hover colour.
    EXPECT_TRUE (pixelIs (draw (true, true), 15, 15, lf.buttonDownColour));
    // The corner pixel shows that the fill reaches the very edge and is not rounded off.
    EXPECT_TRUE (pixelIs (draw (true, true), 0, 0, lf.buttonDownColour));
}

TEST_F (ButtonDrawing, LabelledDrawableButtonTextIsAQuarterOfTheHeightCappedAt16)
{
    struct Case
    {
        int height, textHeight;
    };
    // 60 / 4 = 15 stays under the cap, while 100 / 4 = 25 is cut to 16.
    for (const auto c : { Case { 60, 15 }, Case { 100, 16 } })
    {
        juce::DrawableButton button ("Loop", juce::DrawableButton::ImageAboveTextLabel);
        button.setBounds (0, 0, 80, c.height);
        // Same style and bounds but no text, so a pixel that differs between the two renderings
        // belongs to the label.
        juce::DrawableButton unlabelled ("", juce::DrawableButton::ImageAboveTextLabel);
        unlabelled.setBounds (button.getBounds());

        const auto withText =
            renderDrawing (80, c.height, [&] (juce::Graphics& g) { lf.drawDrawableButton (g, button, false, false); });
        const auto withoutText = renderDrawing (
            80, c.height, [&] (juce::Graphics& g) { lf.drawDrawableButton (g, unlabelled, false, false); });

        // The text differs from the bare background only in its strip above the bottom edge.
        int top = c.height, bottom = -1;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < 80; ++x)
                if (withText.getPixelAt (x, y) != withoutText.getPixelAt (x, y))
                {
                    top = juce::jmin (top, y);
                    bottom = juce::jmax (bottom, y);
                }
        // For height 60 the first text row may be no higher than 60 - 15 - 1 = 44, and for 100 no
        // higher than 83. The extra row allows for antialiasing.
        EXPECT_GE (top, c.height - c.textHeight - 1) << c.height;
        EXPECT_LE (bottom, c.height - 2) << c.height;
        // Glyphs do not fill the whole strip, so half of it is enough: 7 rows for a strip of 15, 8
        // for one of 16.
        EXPECT_GE (bottom - top + 1, c.textHeight / 2) << c.height;
    }
}

TEST_F (ButtonDrawing, ImageButtonStretchesTheImageWithOpacityAndOverlay)
{
    juce::Image image (juce::Image::ARGB, 4, 4, true, juce::SoftwareImageType());
    image.clear (image.getBounds(), juce::Colours::red);
    juce::ImageButton button;

    struct Case
    {
        bool enabled;
        juce::Colour overlay;
        float opacity;
        juce::Colour expected;
    };
    // Opacity scales the image's alpha, and a disabled button brings it down to 0.3. An opaque
    // overlay hides the image colour completely, so red turns into blue.
    const Case cases[] = {
        { true, juce::Colours::transparentBlack, 1.0f, juce::Colours::red },
        { true, juce::Colours::transparentBlack, 0.5f, juce::Colours::red.withAlpha (0.5f) },
        { false, juce::Colours::transparentBlack, 1.0f, juce::Colours::red.withAlpha (0.3f) },
        { true, juce::Colours::blue, 1.0f, juce::Colours::blue },
    };
    for (const auto& c : cases)
    {
        // One button serves all the cases, so its state is set each time; otherwise the disabled
        // case would carry over into the one after it.
        button.setEnabled (c.enabled);
        const auto rendered = renderDrawing (30, 20, [&] (juce::Graphics& g) {
            lf.drawImageButton (g, &image, 2, 2, 20, 10, c.overlay, c.opacity, button);
        });
        // Stretched to (2, 2, 20, 10): the far corner is covered, the margin is not.
        EXPECT_TRUE (pixelIs (rendered, 20, 10, c.expected, 2)) << c.expected.toDisplayString (true);
        EXPECT_TRUE (pixelIs (rendered, 12, 6, c.expected, 2)) << c.expected.toDisplayString (true);
        // The target rectangle ends at x 22 and y 12, so column 24 and row 14 lie just outside it
        // and must stay empty.
        EXPECT_TRUE (pixelIs (rendered, 24, 6, juce::Colours::transparentBlack));
        EXPECT_TRUE (pixelIs (rendered, 12, 14, juce::Colours::transparentBlack));
    }
}
} // namespace
