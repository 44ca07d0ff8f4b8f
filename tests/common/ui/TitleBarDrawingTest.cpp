// Window title bars and their minimise, maximise and close buttons.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/DocumentWindowButton.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"

#include <gtest/gtest.h>

namespace
{
using qor::test::LookAndFeelKind;
using qor::test::renderDrawing;

// Fixture that draws a title bar straight into an image through the look-and-feel, so the tests
// read pixels and need no window on screen. Tests that change a colour do it on lf or window
// before calling draw.
class TitleBar : public qor::test::LookAndFeelTest
{
protected:
    cmn::BaseLookAndFeel& lf = get (LookAndFeelKind::Standard);
    // Asks for no title bar buttons (0) and stays off the desktop (false), so it is not the active
    // window. The expected contrasts of 0.05 and 0.4 in the tests below are those of an inactive
    // window and depend on this.
    juce::DocumentWindow window { "Preset library", juce::Colour (0xff203040), 0, false };

    // The image is at least 1 x 1, but w and h reach the look-and-feel unchanged, so a bar of zero
    // width or height can be tested too. The nullptr is the window icon: none is drawn.
    juce::Image draw (int w, int h, int titleSpaceX, int titleSpaceW, bool onLeft = false)
    {
        return renderDrawing (juce::jmax (1, w), juce::jmax (1, h), [&] (juce::Graphics& g)
                              { lf.drawDocumentWindowTitleBar (window, g, w, h, titleSpaceX, titleSpaceW, nullptr,
                                                               onLeft); },
                              "title_bar");
    }

    /** Columns holding a pixel of the colour. */
    static juce::Rectangle<int> inkOf (const juce::Image& image, juce::Colour colour)
    {
        // The result is a rectangle, so callers check rows as well as columns. The tolerance of 24
        // takes in pixels close to the full text colour and drops the blended edges of the glyphs.
        return qor::test::boundsOfPixels (image, [colour] (juce::Colour p)
                                          { return qor::test::coloursMatch (p, colour, 24); });
    }
};

TEST_F (TitleBar, EmptyBarDrawsNothing)
{
    // draw turns these into images of 1 x 30 and 300 x 1. The title space stays 200 wide, so an
    // empty bar is the sole reason for drawing nothing.
    for (const auto& size : { juce::Point<int> (0, 30), juce::Point<int> (300, 0) })
    {
        const auto image = draw (size.x, size.y, 0, 200);
        EXPECT_EQ (qor::test::countPixels (image, [] (juce::Colour p) { return p.getAlpha() > 0; }), 0);
    }
}

TEST_F (TitleBar, BackgroundRunsDownToASlightContrast)
{
    const auto bg = window.getBackgroundColour();
    const auto image = draw (400, 40, 60, 280);
    // Column 2 lies left of the title space, which starts at 60, so no glyph can cover the sampled
    // pixels.
    EXPECT_TRUE (qor::test::pixelIs (image, 2, 0, bg, 1));
    // The window is not the active one here: the gradient ends contrasted by 0.05.
    ASSERT_FALSE (window.isActiveWindow());
    // Row 39 is the last of the 40. The tolerance is wider than at the top because the gradient
    // may not quite reach its end colour at the centre of that row.
    EXPECT_TRUE (qor::test::pixelIs (image, 2, 39, bg.contrasting (0.05f), 2));
}

TEST_F (TitleBar, TitleIsBoldAtTwoThirdsOfTheHeightInAContrastingColour)
{
    const auto bg = window.getBackgroundColour();
    const auto text = bg.contrasting (0.4f); // inactive window
    const auto image = draw (400, 40, 60, 280);
    const auto ink = inkOf (image, text);
    ASSERT_FALSE (ink.isEmpty());

    // Centred in the bar, with the width of the title in the bold font of height 26.
    const auto font = lf.boldFont.withHeight (0.65f * 40.0f);
    // The title space runs from 60 to 340, so its centre is 60 + 280 / 2 = 200, the same as the
    // centre of the 400-px bar.
    EXPECT_NEAR (ink.getCentreX(), 200, 3);
    EXPECT_NEAR (ink.getWidth(), font.getStringWidthFloat ("Preset library"), 4);
    // The ink holds a capital and descenders but not the full line height, hence a range of 18 to
    // 27 for a font of height 26 rather than one value.
    EXPECT_LE (ink.getHeight(), 27);
    EXPECT_GE (ink.getHeight(), 18);
}

TEST_F (TitleBar, LongTitleIsCutWithAnEllipsisAtTheRightEndOfTheSpace)
{
    window.setName ("A very long window title that cannot possibly fit into the title space");
    // A strong red set on the window keeps the text well apart from the dark bluish background, so
    // inkOf finds glyphs and nothing of the gradient.
    window.setColour (juce::DocumentWindow::textColourId, juce::Colour (0xffff2020));
    for (const bool onLeft : { false, true })
    {
        const auto image = draw (400, 30, 50, 200, onLeft);
        const auto ink = inkOf (image, juce::Colour (0xffff2020));
        ASSERT_FALSE (ink.isEmpty());
        EXPECT_GE (ink.getX(), 50);
        EXPECT_LE (ink.getRight(), 250);
        // A cut title fills the space from 50 to 250, so it starts at the left end whether it is
        // centred or left-aligned. That is why both settings share these limits.
        EXPECT_LE (ink.getX(), 50 + 3);
        // Whole characters are dropped to make room for the dots, so up to 20 px may stay free at
        // the right.
        EXPECT_GE (ink.getRight(), 250 - 20) << (onLeft ? "left" : "centred");

        // The text ends in dots: its last columns hold only a few pixels near the baseline.
        const auto tail = qor::test::boundsOfPixels (
                image.getClippedImage (ink.withLeft (ink.getRight() - 6)),
                [] (juce::Colour p) { return qor::test::coloursMatch (p, juce::Colour (0xffff2020), 24); });
        EXPECT_LE (tail.getHeight(), 4) << (onLeft ? "left" : "centred");
        // The clipped image starts at the top of the ink, so tail.getY() counts from there. A
        // value beyond half the ink's height puts the last marks in the lower half, where dots sit
        // and most letters would reach higher.
        EXPECT_GT (tail.getY(), ink.getHeight() / 2);
    }
}

TEST_F (TitleBar, TitleColourSetOnTheWindowOrTheLookAndFeelWins)
{
    const juce::Colour own (0xff20c040), lookAndFeels (0xffe0a010);

    // The window has no text colour of its own yet, so the look-and-feel's applies. The order
    // matters: once the window's colour is set below, it hides this one.
    lf.setColour (juce::DocumentWindow::textColourId, lookAndFeels);
    EXPECT_FALSE (inkOf (draw (400, 40, 60, 280), lookAndFeels).isEmpty());

    window.setColour (juce::DocumentWindow::textColourId, own);
    const auto image = draw (400, 40, 60, 280);
    EXPECT_FALSE (inkOf (image, own).isEmpty());
    EXPECT_TRUE (inkOf (image, lookAndFeels).isEmpty());
}

//==============================================================================
struct ButtonCase
{
    int type;
    const char* name;
    juce::uint32 colour; // 0: the look-and-feel's text colour
};

TEST_F (TitleBar, ButtonsCarryTheirNamesAsTooltipsAndTheirOwnColours)
{
    for (const auto& c : { ButtonCase { juce::DocumentWindow::minimiseButton, "Minimise", 0xffaa8811 },
                           ButtonCase { juce::DocumentWindow::maximiseButton, "Maximise", 0xff119911 },
                           ButtonCase { juce::DocumentWindow::closeButton, "Close window", 0 } })
    {
        // The look-and-feel hands over a new button that the caller must delete, so it goes
        // straight into a unique_ptr.
        std::unique_ptr<juce::Button> button (lf.createDocumentWindowButton (c.type));
        auto* own = dynamic_cast<cmn::BaseLookAndFeel::DocumentWindowButton*> (button.get());
        ASSERT_NE (own, nullptr) << c.name;
        EXPECT_EQ (own->getName(), c.name);
        EXPECT_EQ (own->getTooltip(), c.name);
        EXPECT_EQ (own->colour, c.colour != 0 ? juce::Colour (c.colour) : lf.textColour);
        EXPECT_FALSE (own->normalShape.isEmpty());
    }

    // The valid types are the single flags 1, 2 and 4. The value 3 combines two of them and 8 is
    // beyond them, and like 0 they give a null pointer instead of a button.
    for (const int type : { 0, 3, 8 })
        EXPECT_EQ (std::unique_ptr<juce::Button> (lf.createDocumentWindowButton (type)), nullptr) << type;
}

TEST_F (TitleBar, OnlyMaximiseHasADifferentToggledShape)
{
    for (const int type : { 1, 2, 4 })
    {
        std::unique_ptr<juce::Button> button (lf.createDocumentWindowButton (type));
        auto& own = dynamic_cast<cmn::BaseLookAndFeel::DocumentWindowButton&> (*button);
        // Minimise (1) and close (4) look the same toggled or not. Maximise (2) needs a second
        // shape for a window that is already maximised.
        EXPECT_EQ (own.normalShape == own.toggledShape, type != 2) << type;
    }
}

// One bar with its set of buttons and the x expected for each, in the same coordinates as barX, so
// the bar's own offset is included.
struct PlacementCase
{
    bool onLeft;
    int barX, barW, barH;
    bool minimise, maximise, close;
    int expectedMinimiseX, expectedMaximiseX, expectedCloseX; // -1: no such button
};

TEST_F (TitleBar, ButtonsArePlacedFromTheCloseButtonInwards)
{
    // buttonW = h - h / 8: 21 for a 24-px bar, 27 for 30 px. On the right the close button sits at
    // x + w - buttonW - buttonW / 4, maximise buttonW + buttonW / 4 further in, minimise buttonW
    // beyond that; on the left close, minimise and maximise follow each other from x + 4.
    for (const auto& c : {
                 // First row: 24 - 24 / 8 = 21 and 21 / 4 = 5, so close is at 374, maximise at 374
                 // - 26 = 348 and minimise at 348 - 21 = 327. Without maximise, minimise moves up
                 // to 348; without close on the left, minimise starts at 4.
                 PlacementCase { false, 0, 400, 24, true, true, true, 400 - 21 - 5 - 26 - 21, 400 - 21 - 5 - 26, 400 - 21 - 5 },
                 PlacementCase { false, 10, 300, 30, true, true, true, 310 - 27 - 6 - 33 - 27, 310 - 27 - 6 - 33, 310 - 27 - 6 },
                 PlacementCase { true, 0, 400, 24, true, true, true, 4 + 21, 4 + 42, 4 },
                 PlacementCase { true, 10, 300, 30, true, true, true, 14 + 27, 14 + 54, 14 },
                 PlacementCase { false, 0, 400, 24, true, false, true, 400 - 21 - 5 - 26, -1, 400 - 21 - 5 },
                 PlacementCase { true, 0, 400, 24, true, false, true, 4 + 21, -1, 4 },
                 PlacementCase { false, 0, 400, 24, false, false, true, -1, -1, 400 - 21 - 5 },
                 PlacementCase { true, 0, 400, 24, true, true, false, 4, 4 + 21, -1 },
         })
    {
        // New buttons for every case start with empty bounds, which lets check tell a button that
        // was left alone from one that was placed.
        juce::TextButton minimise, maximise, close;
        lf.positionDocumentWindowButtons (window, c.barX, 3, c.barW, c.barH, c.minimise ? &minimise : nullptr,
                                          c.maximise ? &maximise : nullptr, c.close ? &close : nullptr, c.onLeft);
        const auto buttonW = c.barH - c.barH / 8;
        auto check = [&] (const juce::Button& button, int expectedX, const char* which)
        {
            if (expectedX < 0)
            {
                EXPECT_TRUE (button.getBounds().isEmpty()) << which;
                return;
            }
            // The y of 3 is the bar's own top as passed above, and the height is that of the whole
            // bar; buttonW narrows the width alone.
            EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (expectedX, 3, buttonW, c.barH))
                << which << (c.onLeft ? " on the left" : " on the right") << ", bar " << c.barX << "+" << c.barW;
        };
        check (minimise, c.expectedMinimiseX, "minimise");
        check (maximise, c.expectedMaximiseX, "maximise");
        check (close, c.expectedCloseX, "close");
    }
}

//==============================================================================
struct PaintCase
{
    bool enabled, over, down;
    int alpha;          // of the most opaque pixel
    bool ownColour;     // the button's colour rather than the text colour
    float sizeFactor;   // 0.65, or 0.6 while pressed
};

class TitleBarButtonPaint : public qor::test::LookAndFeelTest
{
};

TEST_F (TitleBarButtonPaint, TintFollowsTheStateAndPressingShrinksTheShape)
{
    // The default look-and-feel and the button's own are two different objects here, so the test
    // can tell which of them supplies the text colour.
    auto& app = makeDefault (LookAndFeelKind::Product);
    auto& lf = get (LookAndFeelKind::Standard);
    std::unique_ptr<juce::Button> button (lf.createDocumentWindowButton (juce::DocumentWindow::minimiseButton));
    auto& own = dynamic_cast<cmn::BaseLookAndFeel::DocumentWindowButton&> (*button);
    own.setLookAndFeel (&lf);
    own.setSize (40, 40);

    // Hovering selects the button's own colour and a higher alpha. Pressing without hovering
    // changes nothing but the size, while pressing and hovering together also gives full opacity
    // and a brighter colour.
    for (const auto& c : { PaintCase { true, false, false, 0x80, false, 0.65f },
                           PaintCase { false, false, false, 0x99, false, 0.65f },
                           PaintCase { true, false, true, 0x80, false, 0.6f },
                           PaintCase { true, true, false, 0xbf, true, 0.65f },
                           PaintCase { true, true, true, 0xff, true, 0.6f } })
    {
        own.setEnabled (c.enabled);
        // paintButton is called directly with the hover and press flags, so no mouse events are
        // needed; the enabled state is read from the button itself.
        const auto image = renderDrawing (40, 40, [&] (juce::Graphics& g) { own.paintButton (g, c.over, c.down); },
                                          "title_button");
        // Starts fully transparent, so the first painted pixel replaces it. The most opaque pixel
        // lies inside the shape, where its alpha is that of the tint and not of a blended edge.
        juce::Colour strongest;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (image.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
                    strongest = image.getPixelAt (x, y);

        const auto expected = c.ownColour ? (c.down ? own.colour.brighter (0.4f) : own.colour)
                                          : app.textColour; // the default look-and-feel's, not the button's
        EXPECT_NEAR (strongest.getAlpha(), c.alpha, 1) << c.enabled << c.over << c.down;
        // The alpha was checked above, so it is set to 255 here to compare red, green and blue
        // alone.
        EXPECT_TRUE (qor::test::coloursMatch (strongest.withAlpha ((juce::uint8) 255), expected, 3))
            << strongest.toDisplayString (true);

        // The minimise bar spans the shape's square: 0.75 x factor x 40 wide, centred.
        const auto ink = qor::test::boundsOfPixels (image, [] (juce::Colour p) { return p.getAlpha() > 0x40; });
        // Gives 0.75 x 0.65 x 40 = 19.5 px at rest and 0.75 x 0.6 x 40 = 18 px while pressed. The
        // threshold 0x40 is half of the weakest tint, 0x80, so faint edge columns are not counted.
        EXPECT_NEAR (ink.getWidth(), 0.75f * c.sizeFactor * 40.0f, 1.5f);
        EXPECT_NEAR (ink.getCentreX(), 20, 1);
    }
    own.setLookAndFeel (nullptr);
}
} // namespace
