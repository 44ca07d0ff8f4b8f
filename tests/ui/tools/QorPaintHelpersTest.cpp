/*
 * Checks the drawing helpers by painting into small off-screen images and reading pixels back,
 * next to plain tests of the hex text and of the image holder. Pictures with known colours stand
 * in for the built-in ones: the strip tests pass their own holder, while the corner and switch
 * tests fill a shared holder through ScopedSharedImage, since those helpers take no holder
 * argument. Canvases start transparent, so alpha 0 means that nothing was drawn at that pixel. The
 * painting tests derive from PaintHelpersTest, whose SetUp must first make the look-and-feel that
 * they compare colours with.
 */
#include "ui/tools/QorPaintHelpers.h"

#include "common/ui/widgets/SwitchButton.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace qor
{
namespace
{
using test::LookAndFeelKind;

/** Puts a picture into a shared holder for one test and empties it again afterwards, so the
    next use loads the built-in one. */
struct ScopedSharedImage
{
    // Keeps the slot, not a reference to the picture's holder, and looks the holder up again on
    // destruction. Two of these for one slot must not overlap: the inner one would empty the
    // holder while the outer one still counts on it.
    ScopedSharedImage (QorSharedImage slotToUse, const juce::Image& image) : slot (slotToUse)
    {
        getSharedImageHolder (slot).set (image);
    }
    ~ScopedSharedImage() { getSharedImageHolder (slot).release(); }
    QorSharedImage slot;
};

juce::Image solidImage (int w, int h, juce::Colour colour)
{
    // The pixels start uninitialised (the last argument is false), which is fine because the fill
    // covers the full bounds.
    juce::Image image (juce::Image::ARGB, w, h, false);
    image.clear (image.getBounds(), colour);
    return image;
}

/** A strip of `frames` square frames of side `side`; frame k is opaque grey level 2k + 1. */
juce::Image numberedStrip (int frames, int side)
{
    juce::Image image (juce::Image::ARGB, side, frames * side, false);
    // Frame k gets the level 2k + 1, so frame 0 is 1 and frame 63 is 127. The levels fit into
    // eight bits for up to 128 frames, the last one being 255.
    for (int k = 0; k < frames; ++k)
        image.clear ({ 0, k * side, side, side }, juce::Colour::greyLevel ((float) (2 * k + 1) / 255.0f));
    return image;
}

// Undoes numberedStrip: red 65 gives (65 - 1) / 2 = 32. A level one too high still gives the same
// frame, as 66 also ends at 32. A transparent pixel has red 0, and -1 / 2 truncates to 0, so an
// empty canvas reads as frame 0; callers need an alpha check as well.
int frameAt (const juce::Image& canvas, int x, int y)
{
    return ((int) canvas.getPixelAt (x, y).getRed() - 1) / 2;
}

class PaintHelpersTest : public test::LookAndFeelTest
{
public:
    void SetUp() override
    {
        // The derived tests read textColour and frameColour through this pointer, so expected
        // colours come from the same object that is the default during painting.
        lf = &makeDefault (LookAndFeelKind::Product);
    }
    cmn::BaseLookAndFeel* lf = nullptr;
};

//==============================================================================
struct HexCase
{
    juce::int64 value;
    const char* text;
};

class HexIdTest : public ::testing::TestWithParam<HexCase>
{
};

TEST_P (HexIdTest, PadsToEightLowerCaseDigitsOfTheSixtyFourBitValue)
{
    EXPECT_EQ (toHexIdString (GetParam().value), juce::String (GetParam().text));
}

// Eight digits are a minimum, not a limit: 0x123456789 keeps its nine. The last value passes
// through a 32-bit int, becomes negative there and is sign-extended on widening, which puts eight
// f digits in front of 80000000.
INSTANTIATE_TEST_SUITE_P (Values, HexIdTest,
                          ::testing::Values (HexCase { 0, "0x00000000" }, HexCase { 255, "0x000000ff" },
                                             HexCase { 0x12345678, "0x12345678" },
                                             HexCase { 0xabcdef, "0x00abcdef" },
                                             HexCase { 0x123456789LL, "0x123456789" },
                                             HexCase { -1, "0xffffffffffffffff" },
                                             HexCase { (juce::int64) (int) 0x80000000u, "0xffffffff80000000" }));

//==============================================================================
TEST (QorImageHolder, RegistersItsReleaseOnceAfterTheFirstLoadAndAgainAfterARelease)
{
    std::vector<std::function<void()>> registered;
    // The registry outlives this test, but the lambda holds a reference to the local vector. It
    // therefore has to be replaced before the function ends, which the setRegistry call with
    // nullptr does.
    QorImageHolder::setRegistry ([&] (std::function<void()> release) { registered.push_back (std::move (release)); });

    QorImageHolder holder;
    EXPECT_TRUE (holder.get (-4).isNull()); // no such resource: stays empty, nothing registered
    EXPECT_TRUE (registered.empty());

    EXPECT_TRUE (holder.get (paintResources::cornerMarks).isValid());
    // The second call finds the picture already loaded, so the count below must stay at one.
    EXPECT_TRUE (holder.get (paintResources::cornerMarks).isValid());
    ASSERT_EQ (registered.size(), 1u);

    // Runs the stored callback just as the registry's owner would. The holder is empty afterwards,
    // so the next get loads the resource it is given and registers a second time.
    registered.front()();
    EXPECT_TRUE (holder.isEmpty());
    EXPECT_TRUE (holder.get (paintResources::imageSwitch).isValid());
    EXPECT_EQ (registered.size(), 2u);

    QorImageHolder::setRegistry (nullptr);
    holder.release();
}

TEST (QorImageHolder, TheSharedHoldersAreEightDistinctOnesAndReleaseAllEmptiesThem)
{
    std::vector<const QorImageHolder*> seen;
    for (int i = 0; i < (int) QorSharedImage::NumImages; ++i)
    {
        auto& holder = getSharedImageHolder ((QorSharedImage) i);
        // Comparing addresses shows that no two slots share a holder. With a shared one, setting
        // one picture would replace another.
        EXPECT_EQ (std::find (seen.begin(), seen.end(), &holder), seen.end());
        seen.push_back (&holder);
        // Each holder gets a picture first, otherwise finding it empty after releaseSharedImages
        // would prove nothing.
        holder.set (solidImage (2, 2, juce::Colours::white));
    }
    // The count is fixed on purpose: a new enum value before NumImages makes this line fail until
    // it is updated.
    EXPECT_EQ (seen.size(), 8u);
    releaseSharedImages();
    for (int i = 0; i < (int) QorSharedImage::NumImages; ++i)
        EXPECT_TRUE (getSharedImageHolder ((QorSharedImage) i).isEmpty());
}

//==============================================================================
struct StripCase
{
    double position;
    int frame;
};

class StripFrameTest : public PaintHelpersTest,
                       public ::testing::WithParamInterface<StripCase>
{
};

// The expected frames fit the position times the last index, 63, rounded and then limited to 0 to
// 63: 0.5 gives 31.5 and so 32, 0.25 gives 15.75 and so 16, 1.6 gives 100.8 and so 63. A position
// that is not a number falls back to frame 0.
TEST_P (StripFrameTest, DrawsFrameRoundedFromPositionClampedToTheStrip)
{
    QorImageHolder holder;
    holder.set (numberedStrip (64, 4));
    juce::Image canvas (juce::Image::ARGB, 8, 8, true);
    {
        // The inner block ends the Graphics before any pixel is read, so drawing that the context
        // may have held back has reached the image.
        juce::Graphics g (canvas);
        drawImageStripFrame (holder, paintResources::accentKnobStrip, g, { 0.0f, 0.0f, 8.0f, 8.0f }, true,
                             GetParam().position);
    }
    EXPECT_EQ (frameAt (canvas, 4, 4), GetParam().frame);
    // Needed beside the frame number, because an untouched pixel would also read as frame 0.
    EXPECT_EQ (canvas.getPixelAt (4, 4).getAlpha(), 255);
}

INSTANTIATE_TEST_SUITE_P (Positions, StripFrameTest,
                          ::testing::Values (StripCase { 0.0, 0 }, StripCase { 1.0, 63 }, StripCase { 0.5, 32 },
                                             StripCase { 0.25, 16 }, StripCase { -0.4, 0 }, StripCase { 1.6, 63 },
                                             StripCase { std::nan (""), 0 }));

TEST_F (PaintHelpersTest, StripFrameIsFittedAndCentredAndDrawsAtNinetyPercentWhenDisabled)
{
    QorImageHolder holder;
    holder.set (numberedStrip (3, 4));
    juce::Image canvas (juce::Image::ARGB, 40, 20, true);
    {
        juce::Graphics g (canvas);
        // A 20 x 10 area: the square frame is 10 x 10 at x = 5.
        drawImageStripFrame (holder, 0, g, { 10.0f, 5.0f, 20.0f, 10.0f }, false, 1.0);
    }
    // On the canvas the frame spans x 15 to 24 and y 5 to 14: the spare width of 10 is split into
    // 5 on each side of an area that starts at 10. The checks take pixels just inside and just
    // outside these borders. Ninety percent of 255 is 229.5, hence 230 with a tolerance of 1.
    EXPECT_EQ (canvas.getPixelAt (14, 10).getAlpha(), 0);
    EXPECT_NEAR (canvas.getPixelAt (15, 10).getAlpha(), 230, 1);
    EXPECT_NEAR (canvas.getPixelAt (24, 5).getAlpha(), 230, 1);
    EXPECT_NEAR (canvas.getPixelAt (24, 14).getAlpha(), 230, 1);
    EXPECT_EQ (canvas.getPixelAt (25, 10).getAlpha(), 0);
    EXPECT_EQ (canvas.getPixelAt (20, 4).getAlpha(), 0);
    EXPECT_EQ (canvas.getPixelAt (20, 15).getAlpha(), 0);
}

TEST_F (PaintHelpersTest, StripThatCannotBeLoadedOrAnEmptyAreaDrawsNothing)
{
    QorImageHolder missing, loaded;
    loaded.set (numberedStrip (4, 4));
    juce::Image canvas (juce::Image::ARGB, 16, 16, true);
    {
        juce::Graphics g (canvas);
        drawImageStripFrame (missing, -4, g, { 0.0f, 0.0f, 16.0f, 16.0f }, true, 0.5);
        // The holder has a picture here, so only the area can stop the drawing: first a width of
        // zero, then a negative height.
        drawImageStripFrame (loaded, 0, g, { 0.0f, 0.0f, 0.0f, 16.0f }, true, 0.5);
        drawImageStripFrame (loaded, 0, g, { 0.0f, 0.0f, 16.0f, -2.0f }, true, 0.5);
    }
    EXPECT_TRUE (missing.isEmpty());
    // ASSERT ends the test at the first painted pixel instead of reporting up to 256 of them.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ (canvas.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
}

//==============================================================================
struct CornerCase
{
    juce::Rectangle<float> panel;
    std::vector<juce::Point<int>> marks; // top-left corners of the 10 x 10 marks
};

class CornerImagesTest : public PaintHelpersTest,
                         public ::testing::WithParamInterface<CornerCase>
{
};

TEST_P (CornerImagesTest, DrawsTenPixelMarksAtTheOpacityOfTheFrameColourWithAlphaE6)
{
    // One solid colour is enough, as this test checks the places and opacity of the marks and not
    // which part of the picture lands in which corner.
    ScopedSharedImage marks (QorSharedImage::CornerMarks, solidImage (20, 20, juce::Colours::white));
    juce::Image canvas (juce::Image::ARGB, 120, 100, true);
    {
        juce::Graphics g (canvas);
        drawPanelCornerImages (g, GetParam().panel);
    }

    // The image keeps its own colour; the colour set before drawing gives only the opacity.
    const auto expected = juce::Colours::white.withAlpha ((juce::uint8) 0xe6);
    juce::RectangleList<int> covered;
    for (auto p : GetParam().marks)
        covered.add ({ p.x, p.y, 10, 10 });
    for (int y = 0; y < canvas.getHeight(); ++y)
        for (int x = 0; x < canvas.getWidth(); ++x)
        {
            const auto pixel = canvas.getPixelAt (x, y);
            if (covered.containsPoint ({ x, y }))
            {
                // ARGB images store premultiplied colour, so reading a translucent pixel back can
                // be one step off. Pixels outside the marks have no such rounding and must be
                // exactly empty.
                ASSERT_NEAR (pixel.getRed(), expected.getRed(), 1) << x << "," << y;
                ASSERT_NEAR (pixel.getBlue(), expected.getBlue(), 1) << x << "," << y;
                ASSERT_NEAR (pixel.getAlpha(), 0xe6, 1) << x << "," << y;
            }
            else
            {
                ASSERT_EQ (pixel.getAlpha(), 0) << x << "," << y;
            }
        }
}

// For the first panel the left marks are 10 in from x and the upper ones 8 down from y; the right
// ones start at 10 + 100 - 20 = 90 and the lower ones at 20 + 60 - 18 = 62. The second panel acts
// as if it were 20 wide and 16 high: 30 + 20 - 20 = 30 and 40 + 16 - 18 = 38, so left and right,
// upper and lower change places.
INSTANTIATE_TEST_SUITE_P (
    Panels, CornerImagesTest,
    ::testing::Values (CornerCase { { 10.0f, 20.0f, 100.0f, 60.0f }, { { 20, 28 }, { 90, 28 }, { 20, 62 }, { 90, 62 } } },
                       // Narrower than 20: the right marks sit at x; lower than 16: the lower ones 2 above y.
                       CornerCase { { 30.0f, 40.0f, 12.0f, 10.0f }, { { 40, 48 }, { 30, 48 }, { 40, 38 }, { 30, 38 } } }));

TEST_F (PaintHelpersTest, CornerImagesDrawNothingIntoAnEmptyClip)
{
    ScopedSharedImage marks (QorSharedImage::CornerMarks, solidImage (20, 20, juce::Colours::white));
    juce::Image canvas (juce::Image::ARGB, 60, 60, true);
    {
        juce::Graphics g (canvas);
        g.reduceClipRegion (0, 0, 0, 0);
        drawPanelCornerImages (g, { 0.0f, 0.0f, 60.0f, 60.0f });
    }
    // Without the empty clip this pixel would lie inside the upper left mark, which covers x 10 to
    // 19 and y 8 to 17.
    EXPECT_EQ (canvas.getPixelAt (15, 13).getAlpha(), 0);
}

TEST_F (PaintHelpersTest, BuiltInCornerMarksLoadAndDraw)
{
    // Empties the slot so that the draw below has to load the built-in picture, whatever ran
    // before.
    getSharedImageHolder (QorSharedImage::CornerMarks).release();
    juce::Image canvas (juce::Image::ARGB, 60, 60, true);
    {
        juce::Graphics g (canvas);
        drawPanelCornerImages (g, { 0.0f, 0.0f, 60.0f, 60.0f });
    }
    int inside = 0, outside = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
        {
            // The same offsets as above for a 60 x 60 panel: 60 - 20 = 40 and 60 - 18 = 42. The
            // shape of the built-in marks is left open, so some painted pixel inside is enough,
            // but none may be outside.
            const bool mark = juce::Rectangle<int> (10, 8, 10, 10).contains (x, y)
                              || juce::Rectangle<int> (40, 8, 10, 10).contains (x, y)
                              || juce::Rectangle<int> (10, 42, 10, 10).contains (x, y)
                              || juce::Rectangle<int> (40, 42, 10, 10).contains (x, y);
            (mark ? inside : outside) += canvas.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        }
    EXPECT_GT (inside, 0);
    EXPECT_EQ (outside, 0);
}

//==============================================================================
juce::Image paintSwitch (juce::Button& button)
{
    juce::Image canvas (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (canvas);
    // The four flags stay false for on and off alike, so a difference between two pictures can
    // come only from the button's own state.
    drawImageSwitchButton (g, button, false, false, false, false);
    return canvas;
}

TEST_F (PaintHelpersTest, SwitchDrawsTheHalfOfItsStateRightAlignedAndNothingElseWithoutText)
{
    // The upper half stands for off and the lower half for on; two pure colours make a wrong half
    // or a blend of both show up.
    juce::Image picture (juce::Image::ARGB, 10, 8, false);
    picture.clear ({ 0, 0, 10, 4 }, juce::Colours::red);
    picture.clear ({ 0, 4, 10, 4 }, juce::Colours::lime);
    ScopedSharedImage image (QorSharedImage::ImageSwitch, picture);

    cmn::SwitchButton button ({});
    // The track is 0.7 of the height, 14, and 2.5 times as wide as high, 35. Right-aligned and
    // centred vertically, that gives x = 100 - 35 = 65 and y = (20 - 14) / 2 = 3.
    button.setSize (100, 20); // track 14 high, 35 wide, at (65, 3)

    for (bool on : { false, true })
    {
        button.setToggleState (on, juce::dontSendNotification);
        const auto canvas = paintSwitch (button);
        const auto expected = on ? juce::Colours::lime : juce::Colours::red;
        EXPECT_EQ (canvas.getPixelAt (82, 10), expected) << on;
        EXPECT_EQ (canvas.getPixelAt (66, 4), expected) << on;
        EXPECT_EQ (canvas.getPixelAt (95, 13), expected) << on;
        for (auto p : { juce::Point<int> (63, 10), juce::Point<int> (82, 1), juce::Point<int> (82, 18),
                        juce::Point<int> (30, 10) })
            EXPECT_EQ (canvas.getPixelAt (p.x, p.y).getAlpha(), 0) << on << " " << p.toString();
    }

    // As the switch button's own painter, clicking flips the half it shows.
    button.painter = drawImageSwitchButton;
    button.setToggleState (false, juce::dontSendNotification);
    button.setClickingTogglesState (true);
    // triggerClick only posts the click, so messages have to be pumped before the state changes.
    button.triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return button.getToggleState(); }));
    const auto snapshot = button.createComponentSnapshot (button.getLocalBounds(), false, 1.0f);
    EXPECT_EQ (snapshot.getPixelAt (82, 10), juce::Colours::lime);
}

TEST_F (PaintHelpersTest, SwitchTextIsLeftOfTheTrackAndHalfOpaqueWhenAParentIsDisabled)
{
    ScopedSharedImage image (QorSharedImage::ImageSwitch, solidImage (10, 8, juce::Colours::red));
    juce::Component parent;
    cmn::SwitchButton button ("Metronome");
    parent.addAndMakeVisible (button);
    parent.setSize (200, 24);
    button.setSize (200, 24);

    // Takes the strongest alpha left of the track, because glyph edges are antialiased and only
    // the core of a stroke reaches the full text opacity. The track starts at 200 - 2.5 * 0.7 * 24
    // = 158 and is left out, since its solid picture would hide the text's value.
    const auto maxTextAlpha = [&]
    {
        const auto canvas = paintSwitch (button);
        int alpha = 0;
        const auto trackLeft = (int) (200.0f - 2.5f * 0.7f * 24.0f);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < trackLeft; ++x)
                alpha = juce::jmax (alpha, (int) canvas.getPixelAt (x, y).getAlpha());
        return alpha;
    };

    const auto enabled = maxTextAlpha();
    EXPECT_GE (enabled, (int) lf->textColour.getAlpha() - 2);
    // The button itself stays enabled; a JUCE component counts as disabled as soon as a parent is.
    parent.setEnabled (false);
    const auto disabled = maxTextAlpha();
    EXPECT_NEAR (disabled, (int) lf->textColour.getAlpha() / 2, 2);
}

//==============================================================================
TEST_F (PaintHelpersTest, DarkPanelHasEdgeStripsAFillAndAShadowRightAndBelow)
{
    const auto u = (float) cmn::getLookAndFeelUnitHeight();
    // The sample points below are worked out for this unit, so another value stops the test here.
    // The panel covers x 10 to 69 and y 10 to 49, which puts x = 68 and y = 48 inside the right
    // and lower strips.
    ASSERT_EQ (u, 16.0f); // strips c = 16 / 3.3 = 4.85 wide
    for (bool framed : { false, true })
    {
        juce::Image canvas (juce::Image::ARGB, 100, 80, true);
        {
            juce::Graphics g (canvas);
            drawRoundedDarkPanel (g, { 10, 10, 60, 40 }, framed);
        }
        EXPECT_EQ (canvas.getPixelAt (40, 30), juce::Colour (0xff17191a)) << framed;
        EXPECT_EQ (canvas.getPixelAt (40, 20), juce::Colour (0xff17191a)) << framed;
        // The shadow shows to the right of and below the fill: half-black over the strips.
        const auto right = canvas.getPixelAt (68, 30), below = canvas.getPixelAt (40, 48);
        // Half-black over the strip colour 0x22 leaves 0x11; the tolerance allows for blending.
        EXPECT_NEAR (right.getRed(), 0x11, 2) << framed;
        EXPECT_NEAR (below.getGreen(), 0x11, 2) << framed;
        EXPECT_EQ (canvas.getPixelAt (5, 30).getAlpha(), 0) << framed;
        EXPECT_EQ (canvas.getPixelAt (75, 30).getAlpha(), 0) << framed;
        if (framed)
        {
            const auto edge = canvas.getPixelAt (10, 30);
            EXPECT_NEAR (edge.getRed(), lf->frameColour.getRed(), 2);
            EXPECT_NEAR (edge.getGreen(), lf->frameColour.getGreen(), 2);
        }
        else
        {
            EXPECT_EQ (canvas.getPixelAt (10, 30), juce::Colour (0xff17191a)); // the fill covers the left strip
            EXPECT_EQ (canvas.getPixelAt (69, 10), juce::Colour (0xff222222)); // a strip shows at the rounded corner
        }
    }
}

TEST_F (PaintHelpersTest, DarkPanelOnAnEmptyAreaPaintsNothing)
{
    juce::Image canvas (juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g (canvas);
        // One call has no width and the other no height, with and without the frame, so both paths
        // have to stop early.
        drawRoundedDarkPanel (g, { 5, 5, 0, 10 }, true);
        drawRoundedDarkPanel (g, { 5, 5, 10, 0 }, false);
    }
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ (canvas.getPixelAt (x, y).getAlpha(), 0);
}
} // namespace
} // namespace qor
