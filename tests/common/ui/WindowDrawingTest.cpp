// Alert icons, bubbles, file-browser images, tree-view chevrons and resizable windows, drawn into
// software images.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using qor::test::LookAndFeelKind;
using qor::test::pixelIs;
using qor::test::renderDrawing;

//==============================================================================
struct IconCase
{
    // Fed to getAlertIconArea together with the two fields below. The text height changes the
    // result only for a crowded alert, so rows that share a height of 200 differ only through the
    // other inputs.
    int alertHeight, textHeight;
    // Either this flag or a third button makes the text height count. At 200 high with 30 of text,
    // e is then min (130, 80) = 80, while two buttons without extras leave it at 130.
    bool extras;
    int buttons;
    juce::Rectangle<int> expected;
};

// The expected rectangles depend on integer division. For e = 130, e / 4 is 32, so the side is 130
// - 64 = 66, x is 32 - 13 - 8 = 11 and y is 32 - 13 = 19. The same sums in floating point would
// give a side of 65.
TEST (AlertIconArea, FollowsTheAlertsHeightUpToAFixedSize)
{
    // e = min(height + 20, 130), limited to text height + 50 for crowded alerts; the square's
    // side is e less twice e / 4, at (e / 4 - e / 10 - e / 16, e / 4 - e / 10).
    for (const auto& c : { IconCase { 200, 100, false, 2, { 11, 19, 66, 66 } },  // e = 130
                           IconCase { 400, 300, false, 1, { 11, 19, 66, 66 } },  // e = 130
                           IconCase { 60, 20, false, 2, { 7, 12, 40, 40 } },     // e = 80
                           IconCase { 200, 30, false, 3, { 7, 12, 40, 40 } },    // e = 80 (text)
                           IconCase { 200, 30, true, 1, { 7, 12, 40, 40 } },     // e = 80 (text)
                           IconCase { 200, 30, false, 2, { 11, 19, 66, 66 } },   // text ignored
                           IconCase { 0, 0, false, 1, { 2, 3, 10, 10 } } })      // e = 20
        EXPECT_EQ (cmn::BaseLookAndFeel::getAlertIconArea (c.alertHeight, c.textHeight, c.extras, c.buttons),
                   c.expected)
            << c.alertHeight << " high, text " << c.textHeight << ", buttons " << c.buttons;
}

//==============================================================================
struct BubbleCase
{
    juce::Rectangle<float> body;
    // Half the arrow's width where it meets the body. Each limit decides one case: the height of
    // 40 gives 8, the width of 40 gives 8, and a body of 200 x 100, which would allow 20, is held
    // at 15.
    float arrowBase; // min(15, 0.2 x width, 0.2 x height)
};

class Bubble : public qor::test::LookAndFeelTest
{
protected:
    cmn::BaseLookAndFeel& lf = get (LookAndFeelKind::Product);

    // BubbleComponent is abstract, so this supplies its two pure virtuals with the least that
    // compiles. The test hands the body and the tip to drawBubble itself, and no content is
    // painted.
    struct Plain final : juce::BubbleComponent
    {
        void getContentSize (int& w, int& h) override { w = h = 10; }
        void paintContent (juce::Graphics&, int, int) override {}
    };
};

TEST_F (Bubble, PanelBodyFramedWithAnArrowToTheTip)
{
    Plain bubble;
    for (const auto& c : { BubbleCase { { 10, 10, 100, 40 }, 8.0f }, BubbleCase { { 10, 10, 200, 100 }, 15.0f },
                           BubbleCase { { 10, 10, 40, 100 }, 8.0f } })
    {
        // The tip lies 40 pixels under the middle of the body. The lowest body ends at y = 110,
        // which puts its tip at 150, still inside the image of 160 rows; a larger body would need
        // a larger image.
        const juce::Point<float> tip (c.body.getCentreX(), c.body.getBottom() + 40.0f);
        const auto image = renderDrawing (240, 160, [&] (juce::Graphics& g) { lf.drawBubble (g, bubble, tip, c.body); },
                                          "bubble");

        const auto centre = c.body.getCentre().toInt();
        EXPECT_TRUE (pixelIs (image, centre.x, centre.y, lf.panelColour));
        EXPECT_TRUE (pixelIs (image, centre.x, (int) c.body.getY() + 10, lf.panelColour));
        // The top edge is a 1-px frame line half a pixel inside the body.
        EXPECT_TRUE (pixelIs (image, centre.x, (int) c.body.getY(), lf.frameColour, 12));

        // Just below the body the arrow is as wide as its base on either side of its middle.
        const auto y = (int) c.body.getBottom() + 1;
        // Counts the pixels of one row that are more than half opaque. The row is below the body,
        // so what is inked there belongs to the arrow, and half-covered edge pixels do not widen
        // the count much.
        int inked = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0x80)
                ++inked;
        // The arrow already tapers at this row, so the count may fall short of the full base. With
        // straight sides, the 30-pixel arrow loses about 30 x 1.5 / 40, or 1.1 pixels, by the
        // row's middle; the tolerance covers that and the smoothed edges.
        EXPECT_NEAR (inked, 2.0f * c.arrowBase, 2.5) << c.body.toString();

        // The arrow reaches the tip.
        EXPECT_GT (image.getPixelAt ((int) tip.x, (int) tip.y - 2).getAlpha(), 0x40);
    }
}

//==============================================================================
class FileImages : public qor::test::LookAndFeelTest
{
};

TEST_F (FileImages, AreBuiltOnceAndKept)
{
    auto& lf = get (LookAndFeelKind::Base);
    // Both pictures are built on first request, so these checks must come before either getter is
    // called.
    EXPECT_EQ (lf.folderImage, nullptr);
    EXPECT_EQ (lf.documentImage, nullptr);

    const auto* folder = lf.getDefaultFolderImage();
    const auto* document = lf.getDefaultDocumentFileImage();
    ASSERT_NE (folder, nullptr);
    ASSERT_NE (document, nullptr);
    EXPECT_NE (folder, document);
    // A second request has to return the same object, because callers receive a plain pointer
    // while the look and feel keeps ownership in folderImage and documentImage. Rebuilding the
    // picture would leave earlier callers with a dangling pointer.
    EXPECT_EQ (lf.getDefaultFolderImage(), folder);
    EXPECT_EQ (lf.getDefaultDocumentFileImage(), document);
    EXPECT_EQ (lf.folderImage.get(), folder);

    // Both are pictures, not empty drawables: the folder is wider than high, the page higher.
    const auto folderBounds = folder->getDrawableBounds();
    const auto documentBounds = document->getDrawableBounds();
    EXPECT_GT (folderBounds.getWidth(), folderBounds.getHeight());
    EXPECT_GT (documentBounds.getHeight(), documentBounds.getWidth());
}

//==============================================================================
class TreeChevron : public qor::test::LookAndFeelTest
{
protected:
    cmn::BaseLookAndFeel& lf = get (LookAndFeelKind::Base);

    // Renders one chevron into a 14 x 14 image. Red is passed as the background colour on purpose:
    // a chevron that took any of it would fail the colour comparison with the text colour.
    juce::Image draw (bool open, bool over)
    {
        return renderDrawing (14, 14, [&] (juce::Graphics& g)
                              { lf.drawTreeviewPlusMinusBox (g, { 0, 0, 14, 14 }, juce::Colours::red, open, over); },
                              open ? "tree_open" : "tree_closed");
    }
};

TEST_F (TreeChevron, PointsDownWhenOpenAndRightWhenClosedInATwelvePixelSquare)
{
    // The chevron lives in the 12-px square (1, 1, 12, 12): open from (1, 4) down to (7, 10) and
    // up to (13, 4); closed from (7, 1) to (13, 7) back to (7, 13).
    auto inked = [] (juce::Colour p) { return p.getAlpha() > 0x20; };
    const auto open = qor::test::boundsOfPixels (draw (true, false), inked);
    const auto closed = qor::test::boundsOfPixels (draw (false, false), inked);

    // The stroke reaches about a pixel beyond the path on each side. The open path spans x 1 to 13
    // and y 4 to 10, so its ink should span 0 to 14 and 3 to 11; the closed one grows from 7..13
    // by 1..13 to 6..14 by 0..14.
    EXPECT_NEAR (open.getX(), 0, 1);
    EXPECT_NEAR (open.getRight(), 14, 1);
    EXPECT_NEAR (open.getY(), 3, 1);
    EXPECT_NEAR (open.getBottom(), 11, 1);

    EXPECT_NEAR (closed.getX(), 6, 1);
    EXPECT_NEAR (closed.getRight(), 14, 1);
    EXPECT_NEAR (closed.getY(), 0, 1);
    EXPECT_NEAR (closed.getBottom(), 14, 1);
}

TEST_F (TreeChevron, StrokedInTheTextColourAtAlpha0x99WhateverTheBackgroundAndMouse)
{
    const auto plain = draw (true, false);
    const auto over = draw (true, true);
    int strongest = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 14; ++x)
        {
            const auto p = plain.getPixelAt (x, y);
            EXPECT_EQ (p.getARGB(), over.getPixelAt (x, y).getARGB());
            // 0x99 is 153, which is 0.6 of 255. It is an upper bound because edge pixels are only
            // partly covered; an overlap drawn twice would rise above it.
            EXPECT_LE (p.getAlpha(), 0x99);
            // Faint edge pixels lose colour precision in the premultiplied image.
            if (p.getAlpha() > 0x60)
            {
                // The alpha is replaced by 255 so that only the colour is compared; the pixel's
                // own transparency is checked separately above.
                EXPECT_TRUE (qor::test::coloursMatch (p.withAlpha ((juce::uint8) 255), lf.textColour, 6));
            }
            strongest = juce::jmax (strongest, (int) p.getAlpha());
        }
    // Without this an empty image would pass, since every check in the loop also holds for
    // transparent pixels. It proves that at least one pixel was strong enough to have its colour
    // compared.
    EXPECT_GT (strongest, 0x60);
}

TEST_F (TreeChevron, TreeViewsDrawNoLinesAndIndentTwenty)
{
    juce::TreeView tree;
    EXPECT_FALSE (lf.areLinesDrawnForTreeView (tree));
    EXPECT_EQ (lf.getTreeViewIndentSize (tree), 20);
}

//==============================================================================
class ResizableWindowDrawing : public qor::test::LookAndFeelTest
{
};

TEST_F (ResizableWindowDrawing, FillsTheFieldColourAndDrawsNoBorder)
{
    for (const auto kind : qor::test::allLookAndFeelKinds)
    {
        auto& l = get (kind);
        // The window has its own red background and is not put on the desktop. Red differs from
        // the expected fill, so the test shows that the look and feel's field colour wins over the
        // window's.
        juce::ResizableWindow window ("window", juce::Colours::red, false);
        const juce::BorderSize<int> border (4);
        const auto filled = renderDrawing (40, 30, [&] (juce::Graphics& g)
                                           { l.fillResizableWindowBackground (g, 40, 30, border, window); });
        // Two opposite corners and the middle are probed. The corners lie within the 4-pixel
        // border, so the fill has to cover the whole 40 x 30 area and not just the content inside
        // the border.
        EXPECT_TRUE (pixelIs (filled, 0, 0, l.fieldColour));
        EXPECT_TRUE (pixelIs (filled, 39, 29, l.fieldColour));
        EXPECT_TRUE (pixelIs (filled, 20, 15, l.fieldColour));

        const auto bordered = renderDrawing (40, 30, [&] (juce::Graphics& g)
                                             { l.drawResizableWindowBorder (g, 40, 30, border, window); });
        // The image starts out transparent, so a single pixel with any alpha would mean that a
        // border was drawn.
        EXPECT_EQ (qor::test::countPixels (bordered, [] (juce::Colour p) { return p.getAlpha() > 0; }), 0)
            << qor::test::nameOf (kind);
    }
}

//==============================================================================
class FileBrowserRow : public qor::test::LookAndFeelTest
{
protected:
    cmn::BaseLookAndFeel& lf = get (LookAndFeelKind::Standard);
    // The order of these three members matters: the contents refer to the thread and the list
    // refers to the contents, so they must be built in this order and destroyed in reverse. The
    // thread is not started here, as the rows get their data from draw.
    juce::TimeSliceThread thread { "file list" };
    juce::DirectoryContentsList contents { nullptr, thread };
    juce::FileListComponent list { contents };

    // The three colours lie much further apart than the tolerance of 12 used by countNear, so a
    // pixel can match only one of them.
    const juce::Colour highlight { 0xffc0d8f0 }, text { 0xff102030 }, highlightedText { 0xffff2020 };

    void SetUp() override
    {
        list.setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, highlight);
        list.setColour (juce::DirectoryContentsDisplayComponent::textColourId, text);
        list.setColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId, highlightedText);
    }

    // Draws one row from fixed values, without a real file. The null icon makes the look and feel
    // fall back on its default images, and the list is passed as the source of the row's colours.
    juce::Image draw (int width, bool directory, bool selected)
    {
        return renderDrawing (width, 24, [&] (juce::Graphics& g)
                              { lf.drawFileBrowserRow (g, width, 24, {}, "Clean tone.preset", nullptr, "12 KB",
                                                       "1 May 2026", directory, selected, 0, list); },
                              "file_row");
    }

    // Counts pixels close to a colour. Text edges blend with what is behind them and mostly fall
    // outside the tolerance, so the callers ask for some matching pixels and not for an exact
    // number.
    static int countNear (const juce::Image& image, juce::Colour colour)
    {
        return qor::test::countPixels (image, [colour] (juce::Colour p)
                                       { return qor::test::coloursMatch (p, colour, 12); });
    }
};

TEST_F (FileBrowserRow, SelectedRowIsHighlightedButKeepsTheOrdinaryTextColour)
{
    const auto image = draw (300, false, true);
    EXPECT_TRUE (pixelIs (image, 299, 0, highlight));
    EXPECT_GT (countNear (image, text), 10);
    EXPECT_EQ (countNear (image, highlightedText), 0);

    // The name starts at x = 32, right of the icon.
    const auto ink = qor::test::boundsOfPixels (image, [this] (juce::Colour p)
                                                { return qor::test::coloursMatch (p, text, 12); });
    // A glyph may begin slightly right of its origin, so the first ink is accepted from 32 to 36.
    // Anything further left would run into the icon's space.
    EXPECT_GE (ink.getX(), 32);
    EXPECT_LE (ink.getX(), 36);
}

TEST_F (FileBrowserRow, DefaultImagesStandInForMissingIcons)
{
    for (const bool directory : { false, true })
    {
        const auto image = draw (300, directory, false);
        // An unselected row has no highlight behind it, and the name starts at x = 32, so opaque
        // pixels in the first 32 columns can only come from the icon.
        const auto icon = qor::test::boundsOfPixels (image.getClippedImage ({ 0, 0, 32, 24 }),
                                                     [] (juce::Colour p) { return p.getAlpha() > 0x80; });
        ASSERT_FALSE (icon.isEmpty()) << directory;
        EXPECT_TRUE (juce::Rectangle<int> (2, 2, 28, 20).expanded (1).contains (icon)) << icon.toString();
    }
}

TEST_F (FileBrowserRow, WideFileRowsShowSizeAndDateInDarkGrey)
{
    const juce::Colour grey (0xff555555);
    struct Case
    {
        int width;
        bool directory, columns;
    };
    // The columns need both a file and enough width: 600 shows them for a file but not for a
    // folder, and 450 is too narrow even for a file.
    for (const auto& c : { Case { 600, false, true }, Case { 600, true, false }, Case { 450, false, false } })
    {
        const auto image = draw (c.width, c.directory, false);
        // Looks only at the right 30 percent, away from the name: from x = 420 in the row of 600
        // and from x = 315 in the row of 450.
        const auto right = image.getClippedImage ({ juce::roundToInt (0.7f * (float) c.width), 0,
                                                    c.width - juce::roundToInt (0.7f * (float) c.width), 24 });
        EXPECT_EQ (countNear (right, grey) > 0, c.columns) << c.width << (c.directory ? " folder" : " file");
    }
}

TEST_F (FileBrowserRow, HeaderTextIsATitleOverTheInstructions)
{
    const auto header = lf.createFileChooserHeaderText ("Open preset", "Choose a preset file");
    // Two attributes mean two runs of text with a style each: the bold title of height 17 and the
    // plain instructions of height 14.
    ASSERT_EQ (header.getNumAttributes(), 2);
    EXPECT_EQ (header.getText(), "Open preset\n\nChoose a preset file");
    EXPECT_EQ (header.getJustification(), juce::Justification::centred);
    EXPECT_FLOAT_EQ (header.getAttribute (0).font.getHeight(), 17.0f);
    EXPECT_TRUE (header.getAttribute (0).font.isBold());
    EXPECT_FLOAT_EQ (header.getAttribute (1).font.getHeight(), 14.0f);
    EXPECT_FALSE (header.getAttribute (1).font.isBold());
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ (header.getAttribute (i).colour, lf.textColour);
}
} // namespace
