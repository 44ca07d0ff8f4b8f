/*
 * Checks how a look-and-feel measures, lays out and paints the tabs of a stock
 * juce::TabbedButtonBar. The fixture builds a bar, hands out its first button, and the tests
 * either ask the look-and-feel for widths and rectangles or let it draw into an image whose pixels
 * they sample. Expected colours and text widths are mostly read from the look-and-feel itself, so
 * the tests pin rules and proportions rather than one theme. A button reference is good just until
 * the next bar is built, and the bar must let go of the look-and-feel before the base fixture is
 * torn down.
 */
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/common/ui/DrawingProbes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using qor::test::LookAndFeelKind;
using qor::test::pixelIs;
using qor::test::renderDrawing;
using Orientation = juce::TabbedButtonBar::Orientation;

using qor::test::maxAlpha;
/** The alpha-weighted centre of the ink. */
juce::Point<double> inkCentre (const juce::Image& image)
{
    double sum = 0, sx = 0, sy = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto a = (double) image.getPixelAt (x, y).getAlpha();
            sum += a;
            // The half moves the weight to the middle of the pixel: a single opaque pixel at (4,
            // 2) gives the centre (4.5, 2.5).
            sx += a * (x + 0.5);
            sy += a * (y + 0.5);
        }
    // A blank image has no weight to divide by, so it yields the origin.
    return sum > 0 ? juce::Point<double> (sx / sum, sy / sum) : juce::Point<double>();
}

class TabBar : public qor::test::LookAndFeelTest
{
protected:
    cmn::BaseLookAndFeel& lf = get (LookAndFeelKind::Standard);
    std::unique_ptr<juce::TabbedButtonBar> bar;

    // Replaces the current bar, which deletes the old one together with its buttons, and returns
    // the first tab's button. At least one name is needed, because the result is dereferenced. The
    // length runs along the bar and the depth across it, whatever the orientation.
    juce::TabBarButton& makeBar (Orientation orientation, juce::StringArray names, int length = 600, int depth = 30)
    {
        bar = std::make_unique<juce::TabbedButtonBar> (orientation);
        // Set before the tabs are added, so that the layouts triggered by adding and sizing
        // already use the look-and-feel under test.
        bar->setLookAndFeel (&lf);
        for (const auto& name : names)
            bar->addTab (name, juce::Colours::grey, -1);
        if (bar->isVertical())
            bar->setBounds (0, 0, depth, length);
        else
            bar->setBounds (0, 0, length, depth);
        return *bar->getTabButton (0);
    }

    void TearDown() override
    {
        // The bar drops its reference to the look-and-feel and is deleted before the base teardown
        // runs, so nothing here still points at it by then. A test that built no bar skips the
        // first step.
        if (bar != nullptr)
            bar->setLookAndFeel (nullptr);
        bar.reset();
        LookAndFeelTest::TearDown();
    }

    // Gives the expected text width independently of the code under test: surrounding white space
    // does not count, and a fraction of a pixel rounds up.
    int textWidth (const juce::String& text) const
    {
        return (int) std::ceil (lf.baseFont.getStringWidthFloat (text.trim()));
    }
};

TEST_F (TabBar, BestWidthIsOneAndAHalfTextWidthsWithinTwoAndEightDepths)
{
    struct Case
    {
        const char* text;
        int depth;
    };
    for (const auto c : { Case { "   ", 30 }, Case { "Presets", 30 }, Case { "  Presets\t ", 30 }, Case { "Recorder settings", 24 },
                          Case { "A very long tab text that certainly does not fit anywhere", 24 } })
    {
        auto& button = makeBar (juce::TabbedButtonBar::TabsAtTop, { c.text });
        // The integer division rounds down after the multiplication: a text 51 wide at depth 30
        // gives 153 / 2 = 76, which lies within the limits 60 and 240 and stays as it is.
        const auto expected = juce::jlimit (2 * c.depth, 8 * c.depth, 3 * textWidth (c.text) / 2);
        EXPECT_EQ (lf.getTabButtonBestWidth (button, c.depth), expected) << c.text;
    }

    auto& empty = makeBar (juce::TabbedButtonBar::TabsAtTop, { " \t " });
    // White space trims to a width of 0, so the lower limit of two depths decides: 2 * 30 = 60.
    EXPECT_EQ (lf.getTabButtonBestWidth (empty, 30), 60);
    auto& huge = makeBar (juce::TabbedButtonBar::TabsAtTop, { juce::String::repeatedString ("W", 200) });
    // Two hundred wide letters run far past the upper limit of eight depths: 8 * 30 = 240.
    EXPECT_EQ (lf.getTabButtonBestWidth (huge, 30), 240);
}

TEST_F (TabBar, ExtraComponentAddsItsWidthOrOnVerticalBarsItsHeight)
{
    for (const auto orientation : { juce::TabbedButtonBar::TabsAtTop, juce::TabbedButtonBar::TabsAtLeft })
    {
        auto& button = makeBar (orientation, { "Presets and more presets" });
        // Measuring the same button before and after it gets the component leaves just the
        // component's share as the difference, so the text width need not be known.
        const auto plain = lf.getTabButtonBestWidth (button, 40);
        // The button takes ownership of the component and deletes it, hence the plain new.
        button.setExtraComponent (new juce::Component(), juce::TabBarButton::afterText);
        button.getExtraComponent()->setSize (20, 10);
        // The 20 x 10 component counts with its extent along the bar: 20 on a horizontal bar, 10
        // on a vertical one.
        EXPECT_EQ (lf.getTabButtonBestWidth (button, 40), plain + (bar->isVertical() ? 10 : 20));
    }
}

TEST_F (TabBar, ExtraComponentTakesItsStripFromTheTextArea)
{
    struct Case
    {
        Orientation orientation;
        juce::TabBarButton::ExtraComponentPlacement placement;
        juce::Rectangle<int> expected;
    };
    // The area is passed in by the test and need not match the button's real size, which keeps the
    // expected strips simple numbers.
    const juce::Rectangle<int> area (0, 0, 100, 40);
    // The strip takes the component's extent along the bar and the full area across it. On a left
    // bar the text reads upwards, so "before" is the bottom strip, y 30 to 40; on a right bar it
    // reads downwards and "before" is the top strip.
    for (const auto& c : { Case { juce::TabbedButtonBar::TabsAtTop, juce::TabBarButton::beforeText, { 0, 0, 20, 40 } },
                           Case { juce::TabbedButtonBar::TabsAtTop, juce::TabBarButton::afterText, { 80, 0, 20, 40 } },
                           Case { juce::TabbedButtonBar::TabsAtLeft, juce::TabBarButton::beforeText, { 0, 30, 100, 10 } },
                           Case { juce::TabbedButtonBar::TabsAtLeft, juce::TabBarButton::afterText, { 0, 0, 100, 10 } },
                           Case { juce::TabbedButtonBar::TabsAtRight, juce::TabBarButton::beforeText, { 0, 0, 100, 10 } },
                           Case { juce::TabbedButtonBar::TabsAtRight, juce::TabBarButton::afterText, { 0, 30, 100, 10 } } })
    {
        auto& button = makeBar (c.orientation, { "x" });
        button.setExtraComponent (new juce::Component(), c.placement);
        button.getExtraComponent()->setSize (20, 10);
        // The call cuts the strip off the rectangle it is given, so it works on a copy and the
        // original stays available for the comparison below.
        auto textArea = area;
        const auto bounds = lf.getTabButtonExtraComponentBounds (button, textArea, *button.getExtraComponent());
        EXPECT_EQ (bounds, c.expected) << (int) c.orientation << " " << (int) c.placement;
        EXPECT_EQ (textArea.getIntersection (bounds).isEmpty(), true);
        // The union is the smallest rectangle around both parts; it equals the area when strip and
        // remaining text area together reach all of its edges.
        EXPECT_EQ (textArea.getUnion (bounds), area);
    }
}

TEST_F (TabBar, FrontTabFillsThePanelWithSeparatorsExceptLeftOfTheFirst)
{
    makeBar (juce::TabbedButtonBar::TabsAtTop, { "One", "Two", "Three" });
    // Both fronts are needed because the left separator depends on the position: the first tab has
    // nothing to its left and shows the panel colour there, the second shows the frame colour.
    for (const int front : { 0, 1 })
    {
        bar->setCurrentTabIndex (front, false);
        auto& button = *bar->getTabButton (front);
        const auto image = qor::test::renderComponent (button);
        const auto w = image.getWidth(), h = image.getHeight();
        EXPECT_TRUE (pixelIs (image, w / 2, 1, lf.panelColour)) << front;
        EXPECT_TRUE (pixelIs (image, w - 1, h / 2, lf.frameColour)) << front;
        EXPECT_TRUE (pixelIs (image, 0, h / 2, front == 0 ? lf.panelColour : lf.frameColour)) << front;

        // The third tab stays behind in both rounds. Its edge columns carry its own background, so
        // separators belong to the front tab alone.
        auto& other = *bar->getTabButton (2);
        const auto back = qor::test::renderComponent (other);
        EXPECT_TRUE (pixelIs (back, 0, 1, lf.altPanelColour)) << front;
        EXPECT_TRUE (pixelIs (back, back.getWidth() - 1, 1, lf.altPanelColour)) << front;
    }
}

TEST_F (TabBar, BackTabLightsUpUnderTheMouseAndDownWins)
{
    // The first tab added becomes the current one, which leaves the second as a back tab.
    makeBar (juce::TabbedButtonBar::TabsAtTop, { "One", "Two" });
    auto& button = *bar->getTabButton (1);
    struct Case
    {
        bool over, down;
        // A pointer to member names the colour without reading it; the value is taken from the
        // look-and-feel when the pixel is compared.
        juce::Colour cmn::BaseLookAndFeel::*colour;
    };
    for (const auto& c : { Case { false, false, &cmn::BaseLookAndFeel::altPanelColour },
                           Case { true, false, &cmn::BaseLookAndFeel::buttonOverColour },
                           Case { true, true, &cmn::BaseLookAndFeel::buttonDownColour },
                           Case { false, true, &cmn::BaseLookAndFeel::buttonDownColour } })
    {
        // The mouse flags go straight into the drawing call, so even "down but not over" can be
        // tested without moving a mouse. Down wins in both of its cases.
        const auto image = renderDrawing (button.getWidth(), button.getHeight(),
                                          [&] (juce::Graphics& g) { lf.drawTabButton (button, g, c.over, c.down); });
        EXPECT_TRUE (pixelIs (image, 1, 1, lf.*(c.colour))) << c.over << c.down;
    }
}

TEST_F (TabBar, TextAlphaFollowsTheState)
{
    // Equal texts give equal glyph shapes, so the strongest alpha of the two tabs can be compared
    // directly.
    makeBar (juce::TabbedButtonBar::TabsAtTop, { "HHHH", "HHHH" });
    auto& front = *bar->getTabButton (0);
    auto& back = *bar->getTabButton (1);
    // The strongest alpha in the image stands for the text's opacity, because fully covered glyph
    // pixels are not thinned by antialiasing.
    const auto text = [&] (juce::TabBarButton& b, bool over) {
        return maxAlpha (renderDrawing (b.getWidth(), b.getHeight(),
                                        [&] (juce::Graphics& g) { lf.drawTabButtonText (b, g, over, false); }));
    };

    const auto full = text (front, false);
    // Without ink the ratios below would all compare 0 with 0 and prove nothing.
    ASSERT_GT (full, 0);
    EXPECT_EQ (text (back, true), full);
    EXPECT_NEAR (text (back, false), full * 0.6, 2.0);
    front.setEnabled (false);
    // Disabled text drops to 0.3 whether or not the mouse is over it. If full were 255, a back tab
    // would come to 153 and a disabled one to about 76, give or take 2 for rounding.
    EXPECT_NEAR (text (front, false), full * 0.3, 2.0);
    EXPECT_NEAR (text (front, true), full * 0.3, 2.0);
}

TEST_F (TabBar, VerticalBarsTurnTheText)
{
    // The heavy letters start the text, so its ink leans towards the reading start.
    struct Case
    {
        Orientation orientation;
        int alongX, alongY; // sign of the start of the text relative to the centre
    };
    for (const auto& c : { Case { juce::TabbedButtonBar::TabsAtTop, -1, 0 },
                           Case { juce::TabbedButtonBar::TabsAtBottom, -1, 0 },
                           Case { juce::TabbedButtonBar::TabsAtLeft, 0, 1 },
                           Case { juce::TabbedButtonBar::TabsAtRight, 0, -1 } })
    {
        auto& button = makeBar (c.orientation, { "WWWW........" }, 600, 30);
        // The mouse-over flag gives the back and front states the same full opacity, so the ink is
        // as strong as it gets.
        const auto image = renderDrawing (button.getWidth(), button.getHeight(),
                                          [&] (juce::Graphics& g) { lf.drawTabButtonText (button, g, true, false); });
        const auto centre = inkCentre (image);
        const auto area = button.getTextArea().toDouble().getCentre();
        if (c.alongX != 0)
        {
            // Multiplying by the sign turns "towards the start" into a positive distance for
            // either direction. On a left bar the sign is 1 along y, since y grows downwards and
            // the text starts at the bottom.
            EXPECT_GT (c.alongX * (centre.x - area.x), 3.0) << (int) c.orientation;
        }
        if (c.alongY != 0)
        {
            EXPECT_GT (c.alongY * (centre.y - area.y), 3.0) << (int) c.orientation;
        }

        // The text stays inside the button's text area.
        EXPECT_TRUE (qor::test::everyNonBackgroundPixelInside (image, button.getTextArea())) << (int) c.orientation;
    }
}

TEST_F (TabBar, FontIsTheBaseFontWhateverTheHeight)
{
    auto& button = makeBar (juce::TabbedButtonBar::TabsAtTop, { "x" });
    // The height handed in may be smaller or larger than the font; the look-and-feel ignores it
    // and returns its base font unchanged.
    for (const float height : { 10.0f, 15.0f, 30.0f })
        EXPECT_EQ (lf.getTabButtonFont (button, height), lf.baseFont) << height;
}

TEST_F (TabBar, LineBehindTheFrontTabFacesTheContent)
{
    struct Case
    {
        Orientation orientation;
        juce::Rectangle<int> line;
    };
    constexpr int w = 40, h = 20;
    // The line lies on the side where the pages are: below a top bar it is the last row, y = 19 of
    // 20, and beside a left bar the last column, x = 39 of 40.
    for (const auto& c : { Case { juce::TabbedButtonBar::TabsAtTop, { 0, h - 1, w, 1 } },
                           Case { juce::TabbedButtonBar::TabsAtBottom, { 0, 0, w, 1 } },
                           Case { juce::TabbedButtonBar::TabsAtLeft, { w - 1, 0, 1, h } },
                           Case { juce::TabbedButtonBar::TabsAtRight, { 0, 0, 1, h } } })
    {
        makeBar (c.orientation, { "x" });
        const auto image = renderDrawing (w, h, [&] (juce::Graphics& g) { lf.drawTabAreaBehindFrontButton (*bar, g, w, h); });
        // This excludes ink elsewhere, and the two samples below then find the frame colour at
        // both ends of the line. Right and bottom are exclusive, hence the - 1.
        EXPECT_TRUE (qor::test::everyNonBackgroundPixelInside (image, c.line)) << (int) c.orientation;
        EXPECT_TRUE (pixelIs (image, c.line.getX(), c.line.getY(), lf.frameColour)) << (int) c.orientation;
        EXPECT_TRUE (pixelIs (image, c.line.getRight() - 1, c.line.getBottom() - 1, lf.frameColour)) << (int) c.orientation;
    }
}

TEST_F (TabBar, BarBackgroundDrawsNothing)
{
    makeBar (juce::TabbedButtonBar::TabsAtTop, { "x" });
    const auto image = renderDrawing (50, 20, [&] (juce::Graphics& g) { lf.drawTabbedButtonBarBackground (*bar, g); });
    // Any alpha above zero counts as ink, so even a faint fill would fail here.
    EXPECT_EQ (qor::test::countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
}

TEST_F (TabBar, ClassicShapeCoversTheTabAndItsOverhang)
{
    auto& button = makeBar (juce::TabbedButtonBar::TabsAtTop, { "x" }, 600, 30);
    juce::Path path;
    // The path is in the coordinates of the button's active area: its top is at 0, and it reaches
    // 4 below the height and out past both sides.
    lf.createTabButtonShape (button, path, false, false);
    const auto w = (float) button.getActiveArea().getWidth();
    const auto h = (float) button.getActiveArea().getHeight();
    EXPECT_TRUE (path.contains (w / 2, h / 2));
    EXPECT_TRUE (path.contains (w / 2, h + 2)); // the overhang below the tab
    EXPECT_FALSE (path.contains (w / 2, -1.0f));
    const auto bounds = path.getBounds();
    EXPECT_NEAR (bounds.getBottom(), h + 4.0f, 0.01f);
    EXPECT_NEAR (bounds.getY(), 0.0f, 0.01f);
    EXPECT_LT (bounds.getX(), 0.0f); // the overhang reaches out beyond both sides
    EXPECT_GT (bounds.getRight(), w);
}

TEST_F (TabBar, ClassicFillUsesTheTabColourAndItsOutline)
{
    makeBar (juce::TabbedButtonBar::TabsAtTop, { "One", "Two" });
    // All three colours are opaque and clearly different, so a mix-up of the front and tab
    // outlines shows in the edge row.
    const juce::Colour tabColour (0xff3060a0), frontOutline (0xffff0000), tabOutline (0xff00ff00);
    bar->setTabBackgroundColour (0, tabColour);
    bar->setTabBackgroundColour (1, tabColour);
    for (const int i : { 0, 1 })
    {
        bar->getTabButton (i)->setColour (juce::TabbedButtonBar::frontOutlineColourId, frontOutline);
        bar->getTabButton (i)->setColour (juce::TabbedButtonBar::tabOutlineColourId, tabOutline);
    }
    bar->setCurrentTabIndex (0, false);

    juce::Path square;
    // Edges on whole pixels make the outline's coverage predictable: a 1-px stroke centred on y =
    // 2 spans 1.5 to 2.5 and so covers half of row 2.
    square.addRectangle (2.0f, 2.0f, 36.0f, 16.0f);
    const auto fill = [&] (juce::TabBarButton& button) {
        return renderDrawing (40, 20, [&] (juce::Graphics& g) { lf.fillTabButtonShape (button, g, square, false, false); });
    };

    const auto front = fill (*bar->getTabButton (0));
    // The middle of the rectangle, far from its outline, shows the fill alone; for the front tab
    // that is the plain tab colour.
    EXPECT_TRUE (pixelIs (front, 20, 10, tabColour));
    EXPECT_TRUE (pixelIs (front, 20, 2, tabColour.overlaidWith (frontOutline.withMultipliedAlpha (0.5f)), 3));

    // Back tabs are slightly see-through and outlined thinner, in their own colour.
    const auto back = fill (*bar->getTabButton (1));
    EXPECT_TRUE (pixelIs (back, 20, 10, tabColour.withMultipliedAlpha (0.9f), 1));
    // The 1-px front outline covers half of the edge row, the 0.5-px back outline a quarter.
    EXPECT_TRUE (pixelIs (back, 20, 2, tabColour.withMultipliedAlpha (0.9f).overlaidWith (tabOutline.withMultipliedAlpha (0.25f)), 3));
}

TEST_F (TabBar, OverflowButtonIsADiscWithAChevronCutOut)
{
    // The look-and-feel returns a raw pointer that the caller owns, so it is wrapped at once.
    std::unique_ptr<juce::Button> made (lf.createTabBarExtrasButton());
    auto* button = dynamic_cast<juce::DrawableButton*> (made.get());
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getStyle(), juce::DrawableButton::ImageFitted);
    // Without a pressed image the button shows its mouse-over image while pressed.
    EXPECT_EQ (button->getDownImage(), button->getOverImage());

    struct Case
    {
        juce::Drawable* image;
        juce::Colour marker;
    };
    // White at alpha 0x99, which is 153 of 255 or 60 percent. Normal and mouse-over images share
    // it and differ in the marker, whose alpha rises from 0x59 to 0xcc.
    const juce::Colour disc (0x99ffffff);
    for (const auto& c : { Case { button->getNormalImage(), juce::Colour (0x59000000) },
                           Case { button->getOverImage(), juce::Colour (0xcc000000) } })
    {
        ASSERT_NE (c.image, nullptr);
        // Design space shifted by 10 so that the disc (-10 .. 110) lies inside the image.
        const auto image = renderDrawing (120, 120, [&] (juce::Graphics& g) {
            c.image->draw (g, 1.0f, juce::AffineTransform::translation (10.0f, 10.0f));
        });
        // Image pixels are 10 further along than design space: (60, 2) is design point (50, -8),
        // close to the disc's top at -10.
        EXPECT_TRUE (pixelIs (image, 60, 2, disc, 2));                          // disc outside the marker
        EXPECT_TRUE (pixelIs (image, 60, 40, disc.overlaidWith (c.marker), 2)); // marker over the disc
        EXPECT_TRUE (pixelIs (image, 60, 82, disc, 2));                         // the chevron cut out
        // The disc is round, so the corner of its bounding square stays empty.
        EXPECT_TRUE (pixelIs (image, 1, 1, juce::Colours::transparentBlack));
    }
}
} // namespace
