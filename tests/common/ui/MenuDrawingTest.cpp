// Popup menu items, backgrounds, headers and menu bars as the look-and-feel draws and sizes them.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/common/ui/DrawingProbes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using qor::test::everyNonBackgroundPixelInside;
using qor::test::LookAndFeelKind;
using qor::test::pixelIs;
using qor::test::renderDrawing;

using qor::test::inkedPixels;
// The span of pixels with any ink along row y.
juce::Range<int> inkAlongRow (const juce::Image& image, int y)
{
    // -1 means that no ink has been found yet.
    int first = -1, last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, y).getAlpha() > 0)
        {
            if (first < 0)
                first = x;
            last = x;
        }
    // The end is exclusive: ink from x = 5 to x = 9 gives the range 5 to 10, of length 5. A row
    // without ink gives an empty range, which callers test with isEmpty.
    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}

// Walks the size of a only, so both images should have the same size; anything in b beyond that
// goes uncounted.
int pixelsThatDiffer (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++count;
    return count;
}

using qor::test::mostOpaquePixel;
// Gives the menu tests one Standard look and a way to draw a single item onto an otherwise
// transparent image, so that any pixel with alpha counts as ink.
class MenuDrawing : public qor::test::LookAndFeelTest
{
protected:
    // A reference to the look that renderItem draws with, so a test can change lf.menuColours
    // first and see the effect in the image.
    cmn::BaseLookAndFeel& lf = makeDefault (LookAndFeelKind::Standard);

    // Draws an ordinary item, never a separator, without shortcut text or icon. A null colour
    // means that the item has no text colour of its own.
    juce::Image renderItem (juce::Rectangle<int> area, bool active, bool highlighted, bool ticked, bool subMenu,
                            const juce::String& text, const juce::Colour* colour = nullptr)
    {
        // The image reaches 4 px past the right and bottom of the area, so drawing that strays
        // outside the item is caught. An area at (10, 6) of 20 x 24 px gives an image of 34 x 34.
        return renderDrawing (area.getRight() + 4, area.getBottom() + 4, [&] (juce::Graphics& g) {
            lf.drawPopupMenuItem (g, area, false, active, highlighted, ticked, subMenu, text, {}, nullptr, colour);
        });
    }
};

//==============================================================================
TEST_F (MenuDrawing, SeparatorIsAHalfAlphaHairlineInsetFiveOnEachSide)
{
    const auto expected = juce::Colour (lf.menuColours.separator).withMultipliedAlpha (0.5f);
    struct Case
    {
        juce::Rectangle<int> area, line;
    };
    // The first line starts at 3 + 5 = 8 and is 100 - 10 = 90 wide, in the row just above the
    // middle: 2 + 10 / 2 - 1 = 6. An item 10 px wide has 10 - 10 = 0 px left, so nothing is drawn.
    for (const auto& c : { Case { { 3, 2, 100, 10 }, { 8, 6, 90, 1 } }, Case { { 0, 0, 40, 24 }, { 5, 11, 30, 1 } },
                           Case { { 0, 0, 10, 10 }, {} } })
    {
        // All the other states and texts are set as well, to show that a separator ignores them.
        const auto image = renderDrawing (110, 30, [&] (juce::Graphics& g) {
            lf.drawPopupMenuItem (g, c.area, true, true, true, true, true, "Text", "Ctrl+S", nullptr, nullptr);
        });
        // With an empty line rectangle this demands a blank image.
        EXPECT_TRUE (everyNonBackgroundPixelInside (image, c.line)) << c.area.toString();
        if (c.line.isEmpty())
            continue;
        // Both end pixels are probed, so a line that is too short fails here while one that is too
        // long fails the check above.
        EXPECT_TRUE (pixelIs (image, c.line.getX(), c.line.getY(), expected, 1));
        EXPECT_TRUE (pixelIs (image, c.line.getRight() - 1, c.line.getY(), expected, 1));
    }
}

TEST_F (MenuDrawing, TickOfAnItemWithoutIconFillsTheIconArea)
{
    // 24 px high: the working area is 22 high, so the icon area is 16 px high and at most 21 wide.
    struct Case
    {
        juce::Rectangle<int> area, iconArea;
    };
    // The icon area starts 4 px in from the item's left and top. In the 20-px item its width is 20
    // - 8 = 12; the 140-px item would leave 132, so the limit of 21 applies.
    for (const auto& c : { Case { { 0, 0, 140, 24 }, { 4, 4, 21, 16 } }, Case { { 10, 6, 20, 24 }, { 14, 10, 12, 16 } } })
    {
        const auto item = renderItem (c.area, true, false, true, false, {});
        // The reference image has the same size and holds only the tick, drawn straight into the
        // expected area in the menu's text colour.
        const auto tick = renderDrawing (item.getWidth(), item.getHeight(), [&] (juce::Graphics& g) {
            g.setColour (juce::Colour (lf.menuColours.text));
            lf.drawMenuTick (g, c.iconArea.toFloat());
        });
        // Without this, two blank images would pass the comparison below.
        ASSERT_GT (inkedPixels (item), 0);
        EXPECT_TRUE (everyNonBackgroundPixelInside (item, c.iconArea));
        EXPECT_EQ (pixelsThatDiffer (item, tick), 0) << c.area.toString();
    }
}

TEST_F (MenuDrawing, MenuTickKeepsItsProportionsInAnyArea)
{
    // The box that the tick has to fit is twice as wide as it is high: 60 x 30 for a height of 30.
    for (const float height : { 1.0f, 7.0f, 30.0f })
    {
        const auto bounds = lf.getMenuTickShape (height).getBounds();
        EXPECT_LE (bounds.getRight(), 2.0f * height + 0.001f);
        EXPECT_LE (bounds.getBottom(), height + 0.001f);
        // Fitted with its proportions kept: it touches the box on two opposite sides.
        const bool fillsWidth = std::abs (bounds.getWidth() - 2.0f * height) < 0.001f * height;
        const bool fillsHeight = std::abs (bounds.getHeight() - height) < 0.001f * height;
        EXPECT_TRUE (fillsWidth || fillsHeight) << bounds.toString();
    }
    // The same shape at every size.
    const auto small = lf.getMenuTickShape (1.0f).getBounds();
    const auto large = lf.getMenuTickShape (30.0f).getBounds();
    // Scaling by 30 must leave the ratio of width to height unchanged.
    EXPECT_NEAR (small.getWidth() / small.getHeight(), large.getWidth() / large.getHeight(), 1.0e-4f);
}

TEST_F (MenuDrawing, HighlightAndDisabledOpacity)
{
    const auto highlight = juce::Colour (lf.menuColours.highlightedBackground);
    struct Case
    {
        bool active, highlighted;
        juce::Colour inside;
    };
    // A disabled item still shows its highlight, but at 0.3 of its alpha. Without a highlight
    // nothing is filled, whether the item is active or not.
    for (const auto& c : { Case { true, true, highlight }, Case { false, true, highlight.withMultipliedAlpha (0.3f) },
                           Case { true, false, juce::Colours::transparentBlack },
                           Case { false, false, juce::Colours::transparentBlack } })
    {
        // There is no text, tick or arrow, so the highlight is the only thing that can leave ink.
        const auto image = renderItem ({ 0, 0, 120, 24 }, c.active, c.highlighted, false, false, {});
        // Translucent pixels are stored premultiplied: a few steps of rounding.
        EXPECT_TRUE (pixelIs (image, 1, 1, c.inside, 3)) << c.active << c.highlighted;
        // (1, 1) and (118, 22) are the opposite corners of the 120 x 24 item once one pixel is
        // taken off each side.
        EXPECT_TRUE (pixelIs (image, 118, 22, c.inside, 3));
        // The frame one pixel wide stays clear.
        EXPECT_TRUE (pixelIs (image, 0, 0, juce::Colours::transparentBlack));
        EXPECT_TRUE (pixelIs (image, 119, 23, juce::Colours::transparentBlack));
    }
}

TEST_F (MenuDrawing, TextTakesTheItemsColourUnlessHighlighted)
{
    // Different menu colours so the test can tell which one is used.
    lf.menuColours.text = 0xff102030;
    lf.menuColours.highlightedText = 0xff00a000;
    // The highlight fill has to be invisible here, or mostOpaquePixel could pick a pixel of the
    // fill instead of the text.
    lf.menuColours.highlightedBackground = 0x00000000;
    const auto own = juce::Colour (0xffd02020);

    struct Case
    {
        bool active, highlighted;
        const juce::Colour* colour;
        juce::Colour expected;
    };
    // The highlighted text colour wins over the item's own colour, and the own colour wins over
    // the menu's. Disabling the item keeps its own colour and scales the alpha by 0.3.
    for (const auto& c : { Case { true, false, nullptr, juce::Colour (lf.menuColours.text) },
                           Case { true, false, &own, own },
                           Case { true, true, &own, juce::Colour (lf.menuColours.highlightedText) },
                           Case { false, false, &own, own.withMultipliedAlpha (0.3f) } })
    {
        // Glyph edges are anti-aliased and only partly opaque, so the most opaque pixel is the one
        // that shows the text colour itself.
        const auto image = renderItem ({ 0, 0, 160, 24 }, c.active, c.highlighted, false, false, "MMMM", c.colour);
        EXPECT_TRUE (qor::test::coloursMatch (mostOpaquePixel (image), c.expected, 2))
            << mostOpaquePixel (image).toDisplayString (true) << " vs " << c.expected.toDisplayString (true);
    }
}

TEST_F (MenuDrawing, ItemTextStaysLeftOfTheSubmenuArrow)
{
    const juce::Rectangle<int> area (0, 0, 160, 24);
    const auto arrow = 0.6f * lf.getPopupMenuFont().getAscent();
    // The arrow column ends one pixel before the item's right edge. An ascent of 12 px, for
    // example, would give an arrow size of 7.2 and a left edge at 160 - 1 - 7 = 152.
    const int arrowLeft = area.getRight() - 1 - (int) arrow;

    // The text is empty, so all the ink belongs to the arrow.
    const auto withArrow = renderItem (area, true, false, false, true, {});
    ASSERT_GT (inkedPixels (withArrow), 0);
    EXPECT_TRUE (everyNonBackgroundPixelInside (
        withArrow, { arrowLeft, 0, (int) std::ceil (0.6f * arrow) + 1, area.getHeight() }));

    // A long text is cut off before it reaches the arrow column and its 3-px gap.
    const auto text = renderItem (area, true, false, false, true, juce::String::repeatedString ("M", 40));
    // Column arrowLeft - 2 is the middle of the 3-px gap. A transparent run as long as the image
    // is high means that no glyph touches it.
    EXPECT_EQ (qor::test::extentAlongColumn (text, arrowLeft - 2, juce::Colours::transparentBlack).getLength(),
               text.getHeight());
}

TEST_F (MenuDrawing, ItemFontShrinksOnlyBelowItsHeightLimit)
{
    // The ink height of capitals grows with the font: 15 px in items of 24 and 40 px (limits 18.5
    // and 30.8), 10 px in an item of 13 px.
    const auto inkHeight = [&] (int itemHeight) {
        // H stands on the baseline and has no descender, so its ink height depends on the font
        // size alone.
        const auto image = renderItem ({ 0, 0, 200, itemHeight }, true, false, false, false, "HHHH");
        // If nothing is drawn the result is minus the image height, -28 for the 24-px item and -44
        // for the 40-px one, so blank images cannot pass as equal heights.
        int top = image.getHeight(), bottom = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            if (! inkAlongRow (image, y).isEmpty())
            {
                top = juce::jmin (top, y);
                bottom = y;
            }
        return bottom - top + 1;
    };
    const auto at24 = inkHeight (24), at40 = inkHeight (40), at13 = inkHeight (13);
    EXPECT_EQ (at24, at40);
    // The limit for 13 px is 13 / 1.3 = 10. Ink is counted in whole pixel rows, hence the wide
    // tolerance.
    EXPECT_NEAR ((float) at13 / (float) at24, 10.0f / 15.0f, 0.15f);
}

//==============================================================================
struct SubMenuCase
{
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    int itemId;
    bool onlySeparators;
    bool expectArrow;
};

// MenuDrawing already is a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second ::testing::Test base.
class SubMenuArrow : public MenuDrawing, public ::testing::WithParamInterface<SubMenuCase>
{
};

TEST_P (SubMenuArrow, ShowsOnlyWhenTheSubmenuOffersSomething)
{
    const auto& c = GetParam();
    juce::PopupMenu sub;
    sub.addSeparator();
    sub.addSeparator();
    if (! c.onlySeparators)
        sub.addItem (7, "Inner");

    juce::PopupMenu::Item item;
    item.itemID = c.itemId;
    // The item owns its submenu through a unique_ptr, so it is given a copy of the local menu.
    item.subMenu = std::make_unique<juce::PopupMenu> (sub);

    // The item has neither text nor tick, so any ink in the image must be the arrow.
    const auto image = renderDrawing (140, 24, [&] (juce::Graphics& g) {
        lf.drawPopupMenuItemWithOptions (g, { 0, 0, 140, 24 }, false, item, juce::PopupMenu::Options());
    });
    EXPECT_EQ (inkedPixels (image) > 0, c.expectArrow);
}

// Only a non-zero id together with a submenu of nothing but separators hides the arrow. With id
// zero the arrow appears even if the submenu holds separators alone.
INSTANTIATE_TEST_SUITE_P (MenuDrawing, SubMenuArrow,
                          ::testing::Values (SubMenuCase { "id_with_separators_only", 5, true, false },
                                             SubMenuCase { "id_zero_with_separators_only", 0, true, true },
                                             SubMenuCase { "id_with_an_item", 5, false, true },
                                             SubMenuCase { "id_zero_with_an_item", 0, false, true }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (MenuDrawing, BackgroundIsTheMenuColourFramedInEveryScheme)
{
    for (const auto kind : qor::test::allLookAndFeelKinds)
    {
        auto& scheme = get (kind);
        // The framework's popup colour ids are not consulted.
        scheme.setColour (juce::PopupMenu::backgroundColourId, juce::Colours::red);
        const auto image = renderDrawing (60, 40, [&] (juce::Graphics& g) { scheme.drawPopupMenuBackground (g, 60, 40); });
        EXPECT_TRUE (pixelIs (image, 30, 20, juce::Colour (scheme.menuColours.background))) << nameOf (kind);
        // (1, 1) already has the background colour while (0, 0) has the outline, so the frame is
        // exactly one pixel wide there.
        EXPECT_TRUE (pixelIs (image, 1, 1, juce::Colour (scheme.menuColours.background)));
        for (const auto& p : { juce::Point<int> (0, 0), juce::Point<int> (59, 39), juce::Point<int> (30, 0) })
            EXPECT_TRUE (pixelIs (image, p.x, p.y, juce::Colour (scheme.menuColours.outline))) << nameOf (kind);
    }
}

TEST_F (MenuDrawing, ScrollArrowsPointTheWayTheMenuScrolls)
{
    // A transparent background leaves only the arrow.
    lf.menuColours.background = 0x00000000;
    // The alpha is set to 128 of 255, not multiplied, so the alpha of the menu's text colour plays
    // no part.
    const auto arrowColour = juce::Colour (lf.menuColours.text).withAlpha ((juce::uint8) 0x80);
    // Rows 14 and 22, compared below, each lie two rows inside the arrow's ends at 12 and 24, so
    // the narrower one shows where the tip is.
    const auto width = [] (const juce::Image& image, int y) { return inkAlongRow (image, y).getLength(); };

    for (const bool up : { true, false })
    {
        // Height 40: the arrow spans rows 12 to 24, its tip at row 12 (up) or 24 (down).
        const auto image = renderDrawing (80, 40, [&] (juce::Graphics& g) { lf.drawPopupMenuUpDownArrow (g, 80, 40, up); });
        ASSERT_GT (inkedPixels (image), 0);
        // Covers columns 28 to 52, centred on x = 40, and rows 11 to 25, which leaves one spare
        // row above and below the arrow.
        EXPECT_TRUE (everyNonBackgroundPixelInside (image, { 28, 11, 25, 15 }));
        // Row 18 is halfway between 12 and 24, so this pixel lies inside the arrow in both
        // directions.
        EXPECT_TRUE (pixelIs (image, 40, 18, arrowColour, 1));

        // Rows next to the tip are narrower than rows next to the base.
        if (up)
            EXPECT_LT (width (image, 14), width (image, 22));
        else
            EXPECT_GT (width (image, 14), width (image, 22));
    }
}

TEST_F (MenuDrawing, SectionHeaderIsBoldCentredAndInset)
{
    lf.menuColours.headerText = 0xff2040c0;
    const juce::Rectangle<int> area (10, 5, 200, 24);
    const auto image = renderDrawing (220, 34, [&] (juce::Graphics& g) { lf.drawPopupMenuSectionHeader (g, area, "Drives"); });

    ASSERT_GT (inkedPixels (image), 0);
    // The header is inset by 12 px on the left and 4 px on the right: 10 + 12 = 22, and 200 - 16 =
    // 184.
    EXPECT_TRUE (everyNonBackgroundPixelInside (image, { 22, 5, 184, 24 }));
    EXPECT_TRUE (qor::test::coloursMatch (mostOpaquePixel (image), juce::Colour (lf.menuColours.headerText), 1));

    // Centred in the inset column: the ink's middle is its middle, and it is as wide as the bold text.
    int left = image.getWidth(), right = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        if (const auto row = inkAlongRow (image, y); ! row.isEmpty())
        {
            // Merges the spans of all rows into the leftmost and rightmost ink of the whole text.
            left = juce::jmin (left, row.getStart());
            right = juce::jmax (right, row.getEnd());
        }
    // Half of 184 is 92, so the middle is at 114. Centring in the full area would put it at 110,
    // outside the tolerance of 2.
    EXPECT_NEAR (0.5f * (float) (left + right), 22.0f + 92.0f, 2.0f);
    EXPECT_NEAR ((float) (right - left), lf.boldFont.getStringWidthFloat ("Drives"), 3.0f);
}

//==============================================================================
TEST_F (MenuDrawing, IdealItemSizes)
{
    // Measured at run time because the width depends on the font in use. It is rounded up so that
    // the text is not cut.
    const auto textWidth = [&] (float fontHeight, const juce::String& text) {
        return (int) std::ceil (lf.baseFont.withHeight (fontHeight).getStringWidthFloat (text));
    };
    struct Case
    {
        const char* text;
        bool separator;
        // Zero means that no standard height is given, and the height then follows from the font
        // or, for a separator, is 10.
        int standardHeight, width, height;
    };
    // A text item is as wide as its text plus twice its height: 40 for 20 px, 48 for 24 px and 26
    // for 13 px. A separator is always 50 wide here, and its 12 px is half of the standard 24.
    const Case cases[] = {
        { "", true, 0, 50, 10 },
        { "", true, 24, 50, 12 },
        // 15-px font: 1.3 x 15 = 19.5 rounds to 20.
        { "Noise Gate", false, 0, textWidth (15.0f, "Noise Gate") + 40, 20 },
        // 24 px allows 18.46 px, so the 15-px font stays.
        { "Noise Gate", false, 24, textWidth (15.0f, "Noise Gate") + 48, 24 },
        // 13 px allows only 10 px.
        { "Noise Gate", false, 13, textWidth (10.0f, "Noise Gate") + 26, 13 },
    };
    for (const auto& c : cases)
    {
        // Starting at -1 shows up a size that was never written.
        int width = -1, height = -1;
        lf.getIdealPopupMenuItemSize (c.text, c.separator, c.standardHeight, width, height);
        EXPECT_EQ (width, c.width) << c.text << " " << c.standardHeight;
        EXPECT_EQ (height, c.height) << c.text << " " << c.standardHeight;

        int optionsWidth = -1, optionsHeight = -1;
        // The variant that takes options must give the same sizes as the plain one.
        lf.getIdealPopupMenuItemSizeWithOptions (c.text, c.separator, c.standardHeight, optionsWidth, optionsHeight,
                                                 juce::PopupMenu::Options());
        EXPECT_EQ (optionsWidth, c.width);
        EXPECT_EQ (optionsHeight, c.height);
    }
}

TEST_F (MenuDrawing, WindowAndLayoutAnswers)
{
    const juce::PopupMenu::Options options;
    EXPECT_EQ (lf.getMenuWindowFlags(), juce::ComponentPeer::windowHasDropShadow);
    EXPECT_EQ (lf.getPopupMenuBorderSize(), 2);
    EXPECT_EQ (lf.getPopupMenuBorderSizeWithOptions (options), 2);
    EXPECT_EQ (lf.getPopupMenuColumnSeparatorWidthWithOptions (options), 0);
    EXPECT_TRUE (lf.shouldPopupMenuScaleWithTargetComponent (options));
    EXPECT_EQ (lf.getPopupMenuFont(), lf.baseFont);

    juce::Component parent;
    EXPECT_EQ (lf.getParentComponentForMenuOptions (options), nullptr);
    // withParentComponent returns a changed copy, so options itself still has no parent.
    EXPECT_EQ (lf.getParentComponentForMenuOptions (options.withParentComponent (&parent)), &parent);

    const auto columnSeparator = renderDrawing (10, 40, [&] (juce::Graphics& g) {
        lf.drawPopupMenuColumnSeparatorWithOptions (g, { 0, 0, 10, 40 }, options);
    });
    // Drawing nothing agrees with the column separator's width of 0 above.
    EXPECT_EQ (inkedPixels (columnSeparator), 0);

    for (const auto kind : qor::test::allLookAndFeelKinds)
        EXPECT_EQ (get (kind).getDefaultMenuBarHeight(), 20) << nameOf (kind);
}

//==============================================================================
TEST_F (MenuDrawing, MenuBarItemsHighlightWhenOpenOrUnderTheMouse)
{
    // The derived scheme gives both entries the same colour, so they are set apart here to make
    // normal and highlighted text distinguishable.
    lf.menuColours.text = 0xff102030;
    lf.menuColours.highlightedText = 0xff00a000;
    juce::MenuBarComponent bar;
    // The height of 24 feeds the font and width checks at the end of this test.
    bar.setSize (300, 24);

    struct Case
    {
        bool enabled, over, open;
        juce::Colour fill, text;
    };
    const auto highlight = juce::Colour (lf.menuColours.highlightedBackground);
    const auto text = juce::Colour (lf.menuColours.text);
    // Being open or under the mouse highlights an item equally, but a disabled bar overrides both:
    // there is no fill and the text has half its alpha, not the 0.3 used for popup items.
    const Case cases[] = {
        { true, false, false, juce::Colours::transparentBlack, text },
        { true, true, false, highlight, juce::Colour (lf.menuColours.highlightedText) },
        { true, false, true, highlight, juce::Colour (lf.menuColours.highlightedText) },
        { false, true, true, juce::Colours::transparentBlack, text.withMultipliedAlpha (0.5f) },
    };
    for (const auto& c : cases)
    {
        // The enabled state is not an argument of drawMenuBarItem; it comes from the bar, so it
        // has to be set before drawing.
        bar.setEnabled (c.enabled);
        const auto image = renderDrawing (60, 24, [&] (juce::Graphics& g) {
            lf.drawMenuBarItem (g, 60, 24, 0, "MM", c.over, c.open, true, bar);
        });
        EXPECT_TRUE (pixelIs (image, 1, 1, c.fill)) << c.enabled << c.over << c.open;
        // On an opaque highlight every filled pixel is as opaque as the text, so the text colour
        // can only be picked out where there is no fill.
        if (c.fill.isTransparent())
        {
            const auto textPixel = mostOpaquePixel (image);
            EXPECT_TRUE (qor::test::coloursMatch (textPixel, c.text, 2)) << textPixel.toDisplayString (true);
        }
    }

    // The item is as wide as its text in the bar's font plus the bar's height.
    const auto font = lf.getMenuBarFont (bar, 0, "Presets");
    // 0.7 x 24 = 16.8 px: the font follows the bar's height, not a fixed size.
    EXPECT_FLOAT_EQ (font.getHeight(), 0.7f * 24.0f);
    EXPECT_EQ (lf.getMenuBarItemWidth (bar, 0, "Presets"), (int) std::ceil (font.getStringWidthFloat ("Presets")) + 24);

    const auto background = renderDrawing (100, 20, [&] (juce::Graphics& g) { lf.drawMenuBarBackground (g, 100, 20, false, bar); });
    EXPECT_TRUE (pixelIs (background, 50, 10, juce::Colour (lf.menuColours.background)));
    // The left edge and the bottom right corner carry the outline, so the bar's background is
    // framed like a popup menu's.
    EXPECT_TRUE (pixelIs (background, 0, 10, juce::Colour (lf.menuColours.outline)));
    EXPECT_TRUE (pixelIs (background, 99, 19, juce::Colour (lf.menuColours.outline)));
}
} // namespace
