/*
 * Tests the digit readout by painting it into images and examining which pixels are lit.
 * TestIndicator supplies a mask and values, paintWith() lays the readout out and paints it, and
 * Lit reduces the image to lit pixels and runs of columns, so a test can count and compare cells
 * without fixed coordinates. getDigitsBounds() has to come before painting, since it prepares the
 * digits as well as returning their bounds. The last test writes values from a second thread while
 * the first one paints.
 */
#include "ui/tools/QorBaseIndicator.h"

#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

namespace qor
{
namespace
{
using test::LookAndFeelKind;

constexpr juce::uint32 digitColour = 0xff73c1dc;
constexpr juce::uint32 fieldColour = 0xff040d0f;

/** A readout whose values the test sets, the way a subclass does from its own state. */
class TestIndicator : public QorBaseIndicator
{
public:
    // The mask decides which cells are drawn, the sizing text how large they can be. Without a
    // sizing text the mask serves as both.
    TestIndicator (const juce::String& mask, const juce::String& sizing = {})
    {
        maskText = mask;
        sizingText = sizing.isEmpty() ? mask : sizing;
    }

    void setValues (std::vector<int> values)
    {
        {
            // The lock covers just the exchange of the values, so a painting sees the old set or
            // the new one, not a mixture. It is released before the repaint is requested.
            const std::scoped_lock scoped (lock);
            digitValues = std::move (values);
        }
        triggerAsyncUpdate();
    }

    // Publishes whatever the test left in pending, so this call takes the same locked path as
    // setting values directly.
    void updateDigits() override { setValues (pending); }

    int getMarginX() const { return marginX; }
    int getMarginY() const { return marginY; }
    float getGapRatio() const { return gapRatio; }
    juce::uint32 getTextColour() const { return textColour; }
    QorRecursivePiMutex& getLock() { return lock; }

    std::vector<int> pending;
};

/** The lit pixels of a painting: those closer to the digit colour than to the field. */
struct Lit
{
    // Width and height are declared before the pixel list and taken from the image, because the
    // scan and columnRuns() both use them as limits.
    explicit Lit (const juce::Image& image) : width (image.getWidth()), height (image.getHeight())
    {
        // Blue separates the two colours best: 0xdc in the digits against 0x0f in the field. The
        // threshold 0x70 lies near the middle, so an edge pixel counts as lit when roughly half of
        // it is covered.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (image.getPixelAt (x, y).getBlue() > 0x70)
                    pixels.add ({ x, y, 1, 1 });
    }

    bool at (int x, int y) const { return pixels.containsRectangle ({ x, y, 1, 1 }); }
    bool isEmpty() const { return pixels.isEmpty(); }
    juce::Rectangle<int> bounds() const { return pixels.getBounds(); }

    /** Runs of columns holding a lit pixel, left to right. */
    std::vector<juce::Range<int>> columnRuns() const
    {
        // Ranges exclude their end. Lit columns 2, 3, 4 and 7 give [2, 5) and [7, 8): column 3
        // extends the run ending at 3, while 7 starts a new one. A single dark column is enough to
        // separate two cells.
        std::vector<juce::Range<int>> runs;
        for (int x = 0; x < width; ++x)
        {
            bool any = false;
            for (int y = 0; y < height && ! any; ++y)
                any = at (x, y);
            if (! any)
                continue;
            if (! runs.empty() && runs.back().getEnd() == x)
                runs.back().setEnd (x + 1);
            else
                runs.push_back ({ x, x + 1 });
        }
        return runs;
    }

    /** Whether every lit pixel of this is lit in other. */
    bool isWithin (const Lit& other) const
    {
        // Pixels were added as 1 x 1 rectangles, so testing a rectangle's corner tests all of it.
        // Positions are compared directly, which makes sense only for paintings of the same size.
        // An empty painting is within any other.
        for (const auto& r : pixels)
            if (! other.at (r.getX(), r.getY()))
                return false;
        return true;
    }

    int width, height;
    juce::RectangleList<int> pixels;
};

class BaseIndicatorTest : public test::LookAndFeelTest
{
public:
    // The colours, gap and margins the tests expect come from this look-and-feel, so it must be
    // the default before a readout is created.
    void SetUp() override { lf = &makeDefault (LookAndFeelKind::Product); }

    /** Sizes the readout to what it needs in a 400 x 80 area and paints it with the values. */
    static juce::Image paintWith (TestIndicator& indicator, std::vector<int> values, juce::Rectangle<int> area = { 0, 0, 400, 80 })
    {
        // This call also prepares the digits; with a plain setBounds() the painting would show the
        // bare field. The same mask and area give the same size, which lets tests compare two
        // paintings pixel by pixel.
        indicator.setBounds (indicator.getDigitsBounds (area));
        indicator.setValues (std::move (values));
        // An image needs at least one pixel each way, even when the readout has come out empty.
        juce::Image canvas (juce::Image::ARGB, juce::jmax (1, indicator.getWidth()), juce::jmax (1, indicator.getHeight()), true);
        juce::Graphics g (canvas);
        indicator.paint (g);
        return canvas;
    }

    cmn::BaseLookAndFeel* lf = nullptr;
};

TEST_F (BaseIndicatorTest, LookAndFeelSetsColoursGapAndMargins)
{
    TestIndicator indicator ("--:--");
    EXPECT_EQ (indicator.getTextColour(), digitColour);
    EXPECT_FLOAT_EQ (indicator.getGapRatio(), 0.3f);
    // nearbyint() rounds halves to the even number in the default rounding mode, so a unit width
    // of 13 would give 6.5 and then 6, not 7.
    EXPECT_EQ (indicator.getMarginX(), (int) std::nearbyint (0.5f * (float) lf->unitWidth));
    EXPECT_EQ (indicator.getMarginY(), (int) std::nearbyint (0.33f * (float) lf->unitHeight));
    EXPECT_TRUE (indicator.isOpaque());
    EXPECT_FALSE (indicator.getWantsKeyboardFocus());
}

TEST_F (BaseIndicatorTest, FieldAndDigitsHaveTheirColours)
{
    TestIndicator indicator ("--:--");
    const auto canvas = paintWith (indicator, { 8, 8, 8, 8 });
    // Opposite corners lie in the margins, where no digit reaches, so they show the bare field.
    EXPECT_EQ (canvas.getPixelAt (0, 0), juce::Colour (fieldColour));
    EXPECT_EQ (canvas.getPixelAt (canvas.getWidth() - 1, canvas.getHeight() - 1), juce::Colour (fieldColour));
    // Smoothed edges blend the two colours, so it is enough that one pixel, inside a segment, has
    // the exact digit colour.
    bool exact = false;
    for (int y = 0; y < canvas.getHeight() && ! exact; ++y)
        for (int x = 0; x < canvas.getWidth() && ! exact; ++x)
            exact = canvas.getPixelAt (x, y) == juce::Colour (digitColour);
    EXPECT_TRUE (exact);
}

TEST_F (BaseIndicatorTest, FourValuesShowFourDigitsAndTheColonInTheirCells)
{
    TestIndicator indicator ("--:--");
    const Lit full (paintWith (indicator, { 1, 2, 3, 4 }));
    // Each dash of the mask takes one value and the colon takes none, so four values give five
    // separate runs.
    EXPECT_EQ (full.columnRuns().size(), 5u); // 1, 2, the colon, 3, 4

    // An 8 lights every segment, a 1 only two: the same cells hold more light.
    const Lit eights (paintWith (indicator, { 8, 8, 8, 8 }));
    EXPECT_EQ (eights.columnRuns().size(), 5u);
    EXPECT_EQ (full.width, eights.width);
    // Every segment of 1, 2, 3 and 4 is also part of an 8 in the same cell. Containment in one
    // direction only shows that the cells stayed in place while the lit segments changed.
    EXPECT_TRUE (full.isWithin (eights));
    EXPECT_FALSE (eights.isWithin (full));
    EXPECT_EQ (full.columnRuns()[2], eights.columnRuns()[2]); // the colon does not depend on the values
}

TEST_F (BaseIndicatorTest, DrawingStopsAtTheFirstCellWithoutAValue)
{
    TestIndicator indicator ("--:--");
    const Lit full (paintWith (indicator, { 1, 2, 3, 4 }));
    const Lit two (paintWith (indicator, { 1, 2 }));
    ASSERT_FALSE (two.isEmpty());
    EXPECT_TRUE (two.isWithin (full));
    const auto runs = two.columnRuns();
    // The colon precedes the third dash, the first without a value, so it is still drawn.
    ASSERT_EQ (runs.size(), 3u); // 1, 2 and the colon
    const auto fullRuns = full.columnRuns();
    EXPECT_EQ (runs, std::vector<juce::Range<int>> (fullRuns.begin(), fullRuns.begin() + 3));

    // With no values even the first dash stops the drawing, and the colon is not reached.
    const Lit none (paintWith (indicator, {}));
    EXPECT_TRUE (none.isEmpty());
}

// Runs the same check for several values that are not a decimal digit, each as its own test.
class OutOfRangeValueTest : public BaseIndicatorTest,
                            public ::testing::WithParamInterface<int>
{
};

TEST_P (OutOfRangeValueTest, BlanksItsCellAndLeavesTheOthersInPlace)
{
    TestIndicator indicator ("--:--");
    const Lit full (paintWith (indicator, { 1, 2, 3, 4 }));
    const Lit blanked (paintWith (indicator, { 1, GetParam(), 3, 4 }));
    EXPECT_TRUE (blanked.isWithin (full));
    const auto fullRuns = full.columnRuns();
    auto expected = fullRuns;
    // Only the run of the second digit disappears. A value out of range blanks its own cell and
    // drawing goes on, unlike a missing value, which ends it.
    expected.erase (expected.begin() + 1);
    EXPECT_EQ (blanked.columnRuns(), expected);
}

// 10 and -1 are the nearest values on either side of the valid 0 to 9; the others lie further out,
// down to the smallest int.
INSTANTIATE_TEST_SUITE_P (Values, OutOfRangeValueTest, ::testing::Values (10, -1, 99, std::numeric_limits<int>::min()));

TEST_F (BaseIndicatorTest, ADotMaskDrawsOneDotAtTheBottomOfTheNarrowCell)
{
    TestIndicator indicator ("--:--.-");
    // The mask has five dashes, so the fifth is left without a value and the dot before it is
    // still drawn.
    const auto canvas = paintWith (indicator, { 1, 2, 3, 4 }); // stops at the last digit, after the dot
    const Lit lit (canvas);
    const auto runs = lit.columnRuns();
    ASSERT_EQ (runs.size(), 6u); // 1, 2, colon, 3, 4, dot

    // Gathers the lit pixels in the columns of the last run, which gives the dot's height as well
    // as its width.
    juce::RectangleList<int> dot;
    for (const auto& r : lit.pixels)
        if (runs.back().contains (r.getX()))
            dot.add (r);
    const auto box = dot.getBounds();
    // Digits end at the bottom margin, and the dot must sit on that line to within a pixel of
    // smoothing.
    const auto bottom = canvas.getHeight() - indicator.getMarginY();
    EXPECT_LE (box.getBottom(), bottom + 1);
    EXPECT_GE (box.getBottom(), bottom - 1);
    EXPECT_LT (box.getHeight(), canvas.getHeight() / 4); // a dot, not a digit
    // Run 3 is the digit 3, since the colon takes index 2.
    EXPECT_LT (box.getWidth(), runs[3].getLength());

    // The fifth value fills the last dash and adds a seventh run after the dot.
    const Lit withLast (paintWith (indicator, { 1, 2, 3, 4, 5 }));
    EXPECT_EQ (withLast.columnRuns().size(), 7u);
}

TEST_F (BaseIndicatorTest, ZeroSizedReadoutPaintsNothingAndEmptyAreasGiveEmptyBounds)
{
    TestIndicator indicator ("--:--");
    for (auto area : { juce::Rectangle<int> (0, 0, 0, 40), juce::Rectangle<int> (5, 5, 100, 0),
                       juce::Rectangle<int> (0, 0, -10, 40) })
        EXPECT_TRUE (indicator.getDigitsBounds (area).isEmpty()) << area.toString();
    // Areas without a usable size must not leave a renderer behind either.
    EXPECT_FALSE (indicator.hasRenderer());

    // A proper layout comes first, so it is the zero width, not missing digits, that keeps the
    // paint from drawing. The canvas starts transparent, so an alpha of 0 everywhere means not
    // even the field was filled.
    indicator.setBounds (indicator.getDigitsBounds ({ 0, 0, 200, 50 }));
    indicator.setSize (0, 30);
    juce::Image canvas (juce::Image::ARGB, 10, 10, true);
    {
        juce::Graphics g (canvas);
        indicator.paint (g);
    }
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ (canvas.getPixelAt (x, y).getAlpha(), 0);
}

TEST_F (BaseIndicatorTest, BoundsAreTheDigitsPlusMarginsCentredInTheArea)
{
    TestIndicator indicator ("--:--");
    // The area starts away from the origin, so bounds that ignored its position would fail the
    // centring checks around (220, 40).
    const juce::Rectangle<int> area (20, 10, 400, 60);
    const auto bounds = indicator.getDigitsBounds (area);
    ASSERT_FALSE (bounds.isEmpty());
    EXPECT_TRUE (area.contains (bounds));
    EXPECT_LE (std::abs (bounds.getCentreX() - area.getCentreX()), 1);
    EXPECT_LE (std::abs (bounds.getCentreY() - area.getCentreY()), 1);
    // The height limits a wide area: the digits fill it less the margins (rounded up by one at most).
    EXPECT_LE (std::abs (bounds.getHeight() - area.getHeight()), 2);
    EXPECT_LT (bounds.getWidth(), area.getWidth());
}

TEST_F (BaseIndicatorTest, ALongerSizingTextGivesTheDigitsTheHeightItWouldHave)
{
    // At 160 pixels wide the width sets the digit size. The longer sizing text must fit in it, so
    // the digits shrink, and the short mask drawn at that height is narrower as well.
    const juce::Rectangle<int> narrow (0, 0, 160, 120); // width-limited
    TestIndicator plain ("--:--");
    TestIndicator sized ("--:--", "---:--:--");
    const auto plainBounds = plain.getDigitsBounds (narrow);
    const auto sizedBounds = sized.getDigitsBounds (narrow);
    ASSERT_FALSE (sizedBounds.isEmpty());
    EXPECT_LT (sizedBounds.getHeight(), plainBounds.getHeight());
    EXPECT_LT (sizedBounds.getWidth(), plainBounds.getWidth());

    TestIndicator longer ("---:--:--");
    // Here the long text is the mask itself, and the digits come out equally high to within a
    // pixel of rounding.
    const auto longerBounds = longer.getDigitsBounds (narrow);
    EXPECT_LE (std::abs (sizedBounds.getHeight() - longerBounds.getHeight()), 1);

    const juce::Rectangle<int> wide (0, 0, 2000, 60); // height-limited: the sizing text changes nothing
    TestIndicator plainWide ("--:--");
    TestIndicator sizedWide ("--:--", "---:--:--");
    EXPECT_EQ (plainWide.getDigitsBounds (wide), sizedWide.getDigitsBounds (wide));
}

TEST_F (BaseIndicatorTest, BeforeTheFirstLayoutOnlyTheFieldIsPainted)
{
    TestIndicator indicator ("--:--");
    // The size is set directly, without getDigitsBounds(), so there are values to show but no
    // digits prepared for them.
    indicator.setSize (120, 40);
    indicator.setValues ({ 8, 8, 8, 8 });
    juce::Image canvas (juce::Image::ARGB, 120, 40, true);
    {
        juce::Graphics g (canvas);
        indicator.paint (g);
    }
    EXPECT_TRUE (Lit (canvas).isEmpty());
    EXPECT_EQ (canvas.getPixelAt (60, 20), juce::Colour (fieldColour));
}

TEST_F (BaseIndicatorTest, UpdatesFromAWorkerAreCoalescedIntoARepaintOnTheMessageThread)
{
    struct Window : juce::Component
    {
        void paint (juce::Graphics&) override {}
    };
    TestIndicator indicator ("--:--");
    indicator.setBounds (indicator.getDigitsBounds ({ 0, 0, 300, 60 }));
    Window window;
    window.setSize (300, 60);
    window.addAndMakeVisible (indicator);

    std::atomic<bool> done { false };
    std::thread worker ([&]
    {
        // The last pass, i = 1999, writes 9, 9, 0, 0. The final set 4, 3, 2, 1 differs from it, so
        // a readout stuck on an earlier write would be noticed.
        for (int i = 0; i < 2000; ++i)
            indicator.setValues ({ i % 10, (i / 10) % 10, 0, 0 });
        indicator.pending = { 4, 3, 2, 1 };
        indicator.updateDigits();
        // Set after the final values are in place, so the painting loop ends only once they have
        // been written.
        done = true;
    });
    // Paint while the worker writes: every painting reads a whole set of values under the lock.
    while (! done)
    {
        juce::Image canvas (juce::Image::ARGB, indicator.getWidth(), indicator.getHeight(), true);
        juce::Graphics g (canvas);
        indicator.paint (g);
    }
    worker.join();
    // The repaint requests run on the message thread, so messages are pumped until none is
    // pending.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! indicator.isUpdatePending(); }));

    TestIndicator reference ("--:--");
    const Lit expected (paintWith (reference, { 4, 3, 2, 1 }, { 0, 0, 300, 60 }));
    juce::Image canvas (juce::Image::ARGB, indicator.getWidth(), indicator.getHeight(), true);
    {
        juce::Graphics g (canvas);
        indicator.paint (g);
    }
    const Lit painted (canvas);
    // Containment both ways means the same set of lit pixels. The reference was laid out in the
    // same 300 x 60 area, so positions match.
    EXPECT_TRUE (painted.isWithin (expected));
    EXPECT_TRUE (expected.isWithin (painted));
}
} // namespace
} // namespace qor
