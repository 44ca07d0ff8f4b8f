// The rotary, pan and gain sliders off screen: their texts, snapping, ranges, painting, wheel and
// double-click behaviour, and the decibel text they share with the meters.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/widgets/CenteredRotarySlider.h"
#include "common/ui/widgets/DecibelsToText.h"
#include "common/ui/widgets/GainSlider.h"
#include "common/ui/widgets/PanSlider.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/common/ui/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using qor::test::LookAndFeelKind;

TEST (DecibelsToText, FollowsTheSignDecimalsUnitAndMinusInfinityRules)
{
    struct Case
    {
        double dB;
        int decimals;
        bool withUnit;
        const char* minusInfText;
        double minusInfDb;
        const char* expected;
    };
    // At or below the floor the infinity text replaces the number: -100 prints "-inf" while -99.99
    // still prints its digits. The plus sign goes to zero as well, so 0.04 without decimals is
    // "+0". A negative decimal count works like none, and the unit follows the infinity text too,
    // as in "off dB".
    const Case cases[] = {
        { 0.04, 0, false, "-inf", -100.0, "+0" },
        { -100.0, 0, false, "-inf", -100.0, "-inf" },
        { -120.0, 1, true, "", -100.0, "-INF dB" },
        { 3.5, 1, true, "-inf", -100.0, "+3.5 dB" },
        { 0.0, 1, false, "-inf", -100.0, "+0.0" },
        { -6.02, 1, false, "-inf", -100.0, "-6.0" },
        { -99.99, 2, true, "-inf", -100.0, "-99.99 dB" },
        { 2.5, 0, false, "-inf", -100.0, "+2" },  // halves go to the even integer
        { 3.5, 0, false, "-inf", -100.0, "+4" },
        { -2.5, -1, true, "-inf", -100.0, "-2 dB" },
        { -40.0, 0, false, "off", -40.0, "off" },
        { -40.0, 0, true, "off", -40.0, "off dB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (cmn::decibelsToText (c.dB, c.decimals, c.withUnit, c.minusInfText, c.minusInfDb), c.expected)
            << c.dB << " dB, " << c.decimals << " decimals";
}

//==============================================================================
class GainSliderScale : public qor::test::LookAndFeelTest
{
protected:
    // Members are built in this order, so the look-and-feel exists before the slider and outlives
    // it. The slider's leading flag is true for horizontal, and its range runs from -100 dB at the
    // bottom to 6 dB at the top.
    cmn::BaseLookAndFeel& lf = makeDefault (LookAndFeelKind::Standard);
    cmn::GainSlider slider { false, "Gain", -100.0, -40.0, 6.0 };
};

TEST_F (GainSliderScale, ValuesReadAsDecibelsOnTheNaturalLogScale)
{
    struct Case
    {
        double value;
        const char* expected;
    };
    // The scale is value = exp((dB - 6) * 0.05). The top of 6 dB is therefore 1.0, and 0 dB is
    // exp(-0.3), about 0.7408. Texts round to a tenth, so 3.46 reads "+3.5 dB", but 0.09 and -0.09
    // both read a bare "0 dB". The -120 dB case is a value above zero that still reads "-inf",
    // because it lies below the bottom.
    const Case cases[] = {
        { 1.0, "+6.0 dB" },
        { std::exp (-0.3), "0 dB" },
        { 0.0, "-inf" },
        { std::exp ((-6.02 - 6.0) * 0.05), "-6.0 dB" },
        { std::exp ((3.46 - 6.0) * 0.05), "+3.5 dB" },
        { std::exp ((-120.0 - 6.0) * 0.05), "-inf" },
        { std::exp ((0.09 - 6.0) * 0.05), "0 dB" },
        { std::exp ((-0.09 - 6.0) * 0.05), "0 dB" },
        { std::exp ((-40.0 - 6.0) * 0.05), "-40.0 dB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (slider.getTextFromValue (c.value), c.expected) << c.value;
}

TEST_F (GainSliderScale, DecibelsAndValuesAreInverse)
{
    // (-40 - 6) * 0.05 = -2.3, which pins the formula itself and not just the round trip below.
    EXPECT_NEAR (slider.dbToValue (-40.0), std::exp (-2.3), 1e-12);
    EXPECT_EQ (slider.valueToDb (0.0), -100.0);
    // The bottom is a special case: the formula alone would give exp(-5.3), about 0.005, where the
    // slider must reach exactly 0.
    EXPECT_EQ (slider.dbToValue (-100.0), 0.0);
    // Starts just above the bottom, where the formula holds, and ends at 4.1 dB because the next
    // step, 7.8, passes the top.
    for (double dB = -99.5; dB <= 6.0; dB += 3.7)
        EXPECT_NEAR (slider.valueToDb (slider.dbToValue (dB)), dB, 1e-9);
}

TEST_F (GainSliderScale, SnapsToTenthsWithAStickyZeroAndDropsToZeroAtTheBottom)
{
    struct Case
    {
        double attemptedDb;
        double expectedDb;  // below -100 stands for value 0
    };
    // Anything nearer to 0 dB than 0.15 sticks to it, so 0.14 gives 0 while 0.16 goes on to 0.2.
    // At the other end -99.96 rounds to -100.0, which is the bottom and therefore value 0.
    const Case cases[] = {
        { 0.14, 0.0 },   { -0.14, 0.0 },  { 0.09, 0.0 },  { 0.16, 0.2 },  { -0.17, -0.2 }, { -3.47, -3.5 },
        { 5.96, 6.0 },   { -39.94, -39.9 }, { -99.96, -1000.0 }, { -100.0, -1000.0 }, { -130.0, -1000.0 },
    };
    for (const auto& c : cases)
    {
        const auto snapped = slider.snapValue (std::exp ((c.attemptedDb - 6.0) * 0.05), juce::Slider::absoluteDrag);
        // The comparison is strict, so the table marks value 0 with -1000. An entry of -100 would
        // be sent through the formula and expect about 0.005.
        const auto expected = c.expectedDb < -100.0 ? 0.0 : std::exp ((c.expectedDb - 6.0) * 0.05);
        EXPECT_NEAR (snapped, expected, 1e-6) << c.attemptedDb << " dB";
    }
    // Compared for equality, without the tolerance above: the sticky zero must return the very
    // number exp(-0.3), so that later tests for 0 dB can be exact.
    EXPECT_EQ (slider.snapValue (std::exp ((0.1 - 6.0) * 0.05), juce::Slider::absoluteDrag), std::exp (-0.3));
    EXPECT_EQ (slider.snapValue (0.0, juce::Slider::absoluteDrag), 0.0);
}

TEST_F (GainSliderScale, EverySnappedValueLiesOnTheTenthDecibelGrid)
{
    // The sweep covers the whole travel in thousandths. The lowest steps snap to 0 and are
    // skipped, since the bottom has no place on the grid: 0.005 is about -99.97 dB, which rounds
    // to -100.0.
    for (int i = 1; i <= 1000; ++i)
    {
        const auto snapped = slider.snapValue ((double) i / 1000.0, juce::Slider::absoluteDrag);
        if (snapped == 0.0)
            continue;
        // Multiplying by ten turns grid points into whole numbers, so the distance to the nearest
        // integer is the error in tenths of a decibel.
        const auto tenths = slider.valueToDb (snapped) * 10.0;
        EXPECT_NEAR (tenths, std::round (tenths), 1e-4) << i;
        // A snapped value is either exactly 0 dB or at least 0.15 away from it. A tiny rounding
        // remainder fails here as well, so the zero position has to convert back to exactly 0.0.
        EXPECT_FALSE (std::abs (slider.valueToDb (snapped)) > 0.0 && std::abs (slider.valueToDb (snapped)) < 0.15);
    }
}

TEST_F (GainSliderScale, RangeClampsToZeroToOneAndTheProportionIsTheValue)
{
    EXPECT_EQ (slider.getMinimum(), 0.0);
    EXPECT_EQ (slider.getMaximum(), 1.0);
    // Setting a value from code does not snap it to tenths of a decibel: 0.1003 is about -39.99 dB
    // and is kept as it is. The equal proportion shows that the logarithm lives in the decibel
    // conversion and that the slider's own travel is linear.
    for (const double v : { 0.0, 0.1003, 0.5, 0.7408, 1.0 })
    {
        slider.setValue (v, juce::dontSendNotification);
        EXPECT_DOUBLE_EQ (slider.getValue(), v);
        EXPECT_DOUBLE_EQ (slider.valueToProportionOfLength (v), v);
        EXPECT_DOUBLE_EQ (slider.proportionOfLengthToValue (v), v);
    }
    // Values outside the range are clamped to the nearer end and not refused.
    slider.setValue (1.7, juce::dontSendNotification);
    EXPECT_EQ (slider.getValue(), 1.0);
    slider.setValue (-0.3, juce::dontSendNotification);
    EXPECT_EQ (slider.getValue(), 0.0);
}

TEST_F (GainSliderScale, ATopAtOrBelowTheBottomLeavesAnEmptyRange)
{
    // One top equals the bottom and one lies below it. Both collapse the range to 0..0, so every
    // value that is set ends up as 0.
    for (const double top : { -100.0, -120.0 })
    {
        cmn::GainSlider flat (true, "Flat", -100.0, -40.0, top);
        EXPECT_EQ (flat.getMinimum(), 0.0);
        EXPECT_EQ (flat.getMaximum(), 0.0);
        flat.setValue (0.5, juce::dontSendNotification);
        EXPECT_EQ (flat.getValue(), 0.0);
    }
}

TEST_F (GainSliderScale, TheWheelDoesNotMoveIt)
{
    slider.setSize (200, 30);
    slider.setValue (0.5, juce::dontSendNotification);
    // The event lands in the middle of the slider, so an unchanged value means the wheel was
    // ignored and not that the pointer missed.
    qor::test::sendMouseWheel (slider, { 100.0f, 15.0f }, 0.5f);
    EXPECT_EQ (slider.getValue(), 0.5);
    EXPECT_FALSE (slider.isScrollWheelEnabled());
}

TEST_F (GainSliderScale, ValueChangesReachListenersInDecibels)
{
    struct Recorder : cmn::GainSlider::Listener
    {
        std::vector<float> values;
        void gainSliderValueChanged (cmn::GainSlider*, float dB) override { values.push_back (dB); }
        void gainSliderDragStarted (cmn::GainSlider*, float) override {}
        void gainSliderDragEnded (cmn::GainSlider*, float, float) override {}
    } recorder;
    // The recorder is local while the slider belongs to the fixture and lives longer, so it has to
    // be removed again before the test ends.
    slider.listeners.add (&recorder);
    // Synchronous notification delivers the call before setValue returns, so the recorded values
    // can be read without running a message loop.
    slider.setValue (slider.dbToValue (-12.0), juce::sendNotificationSync);
    slider.setValue (0.0, juce::sendNotificationSync);
    slider.listeners.remove (&recorder);
    ASSERT_EQ (recorder.values.size(), 2u);
    EXPECT_NEAR (recorder.values[0], -12.0f, 1e-4f);
    // Value 0 is reported as the bottom, -100 dB, and not as minus infinity, so listeners get a
    // finite number.
    EXPECT_EQ (recorder.values[1], -100.0f);
}

//==============================================================================
class GainSliderPainting : public qor::test::LookAndFeelTest
{
protected:
    cmn::BaseLookAndFeel& lf = makeDefault (LookAndFeelKind::Standard);
};

TEST_F (GainSliderPainting, VerticalDrawsTheZeroMarkAndTheIdleThumb)
{
    cmn::GainSlider slider (false, "Out", -100.0, -40.0, 6.0);
    slider.setSize (40, 200);
    // The full value puts the thumb at the top end, away from the 0 dB position at about 0.74 of
    // the travel, so mark and thumb can be probed separately.
    slider.setValue (1.0, juce::dontSendNotification);
    // The drawn thumb is two pixels thinner than the radius the look-and-feel reports. The
    // expected positions below all derive from this t.
    const auto t = (float) (lf.getSliderThumbRadius (slider) - 2);
    const auto zeroPos = slider.getPositionOfValue (std::exp (-0.3));
    const auto valuePos = slider.getPositionOfValue (1.0);
    ASSERT_GT (zeroPos - valuePos, t + 4.0f);  // the mark lies clear of the thumb

    const auto image = qor::test::renderComponent (slider, "GainSliderVertical");

    // The mark: 1 px of the accent at alpha 0xBF, centred on zeroPos, starting at x = t - 1.
    const auto mark = lf.accentColour.withAlpha ((juce::uint8) 0xBF);
    int inkLeft = 0, inkOn = 0;
    const auto y0 = (int) std::floor (zeroPos - 2.0f), y1 = (int) std::ceil (zeroPos + 2.0f);
    // A one-pixel line at a fractional position spreads over two rows, so single pixels cannot be
    // predicted. The alphas of its rows still add up to about 0xBF, and the tolerance of 3 absorbs
    // rounding. The column at t - 2 lies just left of where the mark starts and must stay empty.
    for (int y = y0; y <= y1; ++y)
    {
        inkLeft += image.getPixelAt ((int) t - 2, y).getAlpha();
        inkOn += image.getPixelAt (20, y).getAlpha();
    }
    EXPECT_EQ (inkLeft, 0);
    EXPECT_NEAR (inkOn, 0xBF, 3);
    if (std::abs (zeroPos - std::round (zeroPos) - 0.5f) < 0.01f)
    {
        EXPECT_TRUE (qor::test::pixelIs (image, 20, (int) std::floor (zeroPos), mark, 2));
    }

    // The thumb: (0, valuePos - t / 2, width, t), filled at 0x99 and framed at 0xCC.
    const auto thumb = juce::Rectangle<float> (0.0f, valuePos - t / 2.0f, 40.0f, t).toNearestIntEdges();
    const auto fill = lf.buttonColour.withAlpha ((juce::uint8) 0x99);
    // The frame is painted on top of the translucent fill, so an edge pixel shows the two blended
    // and not the outline colour alone.
    const auto frame = fill.overlaidWith (lf.buttonOutlineColour.withAlpha ((juce::uint8) 0xCC));
    EXPECT_TRUE (qor::test::pixelIs (image, 20, thumb.getCentreY(), fill, 2));
    EXPECT_TRUE (qor::test::pixelIs (image, 20, thumb.getY(), frame, 2));
    EXPECT_TRUE (qor::test::pixelIs (image, 20, thumb.getBottom() - 1, frame, 2));
    EXPECT_TRUE (qor::test::pixelIs (image, 0, thumb.getCentreY(), frame, 2));
    EXPECT_TRUE (qor::test::pixelIs (image, 39, thumb.getCentreY(), frame, 2));
    // The rows directly above and below the thumb are empty, which fixes its thickness as well as
    // its place.
    EXPECT_EQ (image.getPixelAt (20, thumb.getY() - 1).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (20, thumb.getBottom()).getAlpha(), 0);
}

TEST_F (GainSliderPainting, HorizontalDrawsOnlyTheThumbAtTheValue)
{
    cmn::GainSlider slider (true, "In", -100.0, -40.0, 6.0);
    slider.setSize (200, 30);
    slider.setValue (std::exp (-0.3), juce::dontSendNotification);
    const auto t = (float) (lf.getSliderThumbRadius (slider) - 2);
    // In a horizontal slider the thumb takes the full height of 30 and is centred on the value
    // along x, the vertical layout turned on its side.
    const auto thumb = juce::Rectangle<float> (slider.getPositionOfValue (slider.getValue()) - t / 2.0f, 0.0f, t, 30.0f);
    // The fill covers the pixels the thumb touches; the frame sits on its rounded edges.
    const auto expected = thumb.getSmallestIntegerContainer().getUnion (thumb.toNearestIntEdges());

    const auto image = qor::test::renderComponent (slider, "GainSliderHorizontal");
    // The box around all inked pixels has to equal the thumb, so a track or mark reaching outside
    // it would fail.
    const auto inked = qor::test::boundsOfPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; });
    EXPECT_EQ (inked, expected);
}

TEST_F (GainSliderPainting, ACustomThumbSizeAndPainterAreUsed)
{
    cmn::GainSlider slider (false, "Out", -100.0, -40.0, 6.0);
    slider.setSize (40, 200);
    slider.setValue (0.5, juce::dontSendNotification);
    // The function's result replaces the size taken from the look-and-feel. With 12 the thumb
    // starts 6 pixels before the value position, as the last check expects.
    slider.thumbSizeFunction = [] (juce::Slider&) { return 12.0f; };
    juce::Rectangle<float> painted;
    bool paintedVertical = false;
    // Drawing nothing here is enough, since the test only looks at the arguments. Folding enabled
    // into the flag checks both with one expectation.
    slider.thumbPainter = [&] (juce::Graphics&, bool vertical, juce::Rectangle<float> r, bool enabled, bool, bool, bool) {
        painted = r;
        paintedVertical = vertical && enabled;
    };
    qor::test::renderComponent (slider);
    EXPECT_TRUE (paintedVertical);
    EXPECT_EQ (painted, juce::Rectangle<float> (0.0f, slider.getPositionOfValue (0.5) - 6.0f, 40.0f, 12.0f));
}

//==============================================================================
class RotarySliders : public qor::test::LookAndFeelTest
{
protected:
    cmn::BaseLookAndFeel& lf = makeDefault (LookAndFeelKind::Standard);
};

TEST_F (RotarySliders, KnobDefaultsToMinusSevenToSevenAndTextsCarryASign)
{
    cmn::CenteredRotarySlider knob;
    EXPECT_EQ (knob.getMinimum(), -7.0);
    EXPECT_EQ (knob.getMaximum(), 7.0);
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);

    struct Case
    {
        double value;
        const char* knobText;
        const char* panText;
    };
    // The number is rounded first and the sign chosen afterwards: 0.4 becomes "0" without a plus,
    // while 0.6 becomes "+1". Formatting does not clamp, so 25 reads "+25" even on a knob that
    // ends at 7.
    const Case cases[] = {
        { 3.0, "+3", "Pan: +3 %" },   { -3.0, "-3", "Pan: -3 %" },     { 0.0, "0", "Pan: 0 %" },
        { 1.0, "+1", "Pan: +1 %" },   { 25.0, "+25", "Pan: +25 %" },   { -100.0, "-100", "Pan: -100 %" },
        { 0.4, "0", "Pan: 0 %" },     { 0.6, "+1", "Pan: +1 %" },      { -0.6, "-1", "Pan: -1 %" },
    };
    cmn::PanSlider pan;
    for (const auto& c : cases)
    {
        EXPECT_EQ (knob.getTextFromValue (c.value), c.knobText) << c.value;
        EXPECT_EQ (pan.getTextFromValue (c.value), c.panText) << c.value;
    }
}

TEST_F (RotarySliders, SnapToIntegersOnlyWithAWholeInterval)
{
    struct Case
    {
        double interval, attempted, expected;
    };
    // With an interval of 1 a drag rounds to the nearest integer, so 5.5 becomes 6. Intervals of 0
    // and 0.25 leave the attempted value alone, and 2.4 stays 2.4 although it is no multiple of
    // 0.25.
    const Case cases[] = {
        { 1.0, 2.4, 2.0 }, { 1.0, -2.6, -3.0 }, { 1.0, 5.5, 6.0 }, { 0.0, 2.4, 2.4 }, { 0.25, 2.4, 2.4 },
    };
    for (const auto& c : cases)
    {
        cmn::CenteredRotarySlider knob (-12.0, 12.0, c.interval);
        EXPECT_DOUBLE_EQ (knob.snapValue (c.attempted, juce::Slider::absoluteDrag), c.expected) << c.interval;
    }

    cmn::PanSlider pan;
    // The pan keeps whole numbers even when set from code, not only through snapValue as the knobs
    // above are tested.
    pan.setValue (12.4, juce::dontSendNotification);
    EXPECT_EQ (pan.getValue(), 12.0);
    EXPECT_EQ (pan.getMinimum(), -100.0);
    EXPECT_EQ (pan.getMaximum(), 100.0);
}

TEST_F (RotarySliders, DoubleClickReturnsTheKnobToZero)
{
    for (const bool enabled : { true, false })
    {
        cmn::CenteredRotarySlider knob;
        knob.setSize (40, 40);
        knob.setEnabled (enabled);
        knob.setValue (5.0, juce::dontSendNotification);
        // The handler is called directly, so a disabled knob gets the click too and is expected to
        // reset just the same.
        knob.mouseDoubleClick (qor::test::makeMouseEvent (knob, { 20.0f, 20.0f }, {}, { 20.0f, 20.0f }, 2));
        EXPECT_EQ (knob.getValue(), 0.0) << enabled;
    }
}

TEST_F (RotarySliders, TheWheelMovesThePan)
{
    cmn::PanSlider pan;
    pan.setSize (40, 40);
    // A positive wheel movement must raise the pan, and the result still has to be a whole
    // percentage.
    qor::test::sendMouseWheel (pan, { 20.0f, 20.0f }, 0.5f);
    EXPECT_GT (pan.getValue(), 0.0);
    EXPECT_EQ (pan.getValue(), std::round (pan.getValue()));
}

TEST_F (RotarySliders, PanArcIsTheMeterColourDimmedWhenIdle)
{
    cmn::PanSlider pan;
    const auto meter = lf.meterColour;
    EXPECT_EQ (pan.getValueArcColour (true), meter);
    const auto idle = pan.getValueArcColour (false);
    // Idle dimming scales each colour channel by 4/5 in integer arithmetic, cutting off the
    // fraction: 201 becomes 160. Alpha is left as it was.
    EXPECT_EQ (idle.getRed(), (juce::uint8) (meter.getRed() * 4 / 5));
    EXPECT_EQ (idle.getGreen(), (juce::uint8) (meter.getGreen() * 4 / 5));
    EXPECT_EQ (idle.getBlue(), (juce::uint8) (meter.getBlue() * 4 / 5));
    EXPECT_EQ (idle.getAlpha(), meter.getAlpha());

    cmn::CenteredRotarySlider knob;
    EXPECT_EQ (knob.getValueArcColour (true), lf.accentColour.withAlpha (1.0f));
    // The knob shows its idle state differently from the pan: the accent turns translucent, at 178
    // of 255, and is not darkened.
    EXPECT_EQ (knob.getValueArcColour (false).getAlpha(), 0xB2);
}

// Where on a 60 x 60 knob (radius 28) the ring lies a few degrees either side of the top.
juce::Point<int> ringPoint (float degreesFromTop)
{
    // Zero degrees is the top and angles run clockwise, with y subtracted because it grows
    // downwards. The ring radius is 0.85 * 28 = 23.8, so 5 degrees gives the pixel (32, 6) and -5
    // degrees gives (28, 6).
    const auto a = juce::degreesToRadians (degreesFromTop);
    const auto r = 0.85f * 28.0f;
    return { juce::roundToInt (30.0f + r * std::sin (a)), juce::roundToInt (30.0f - r * std::cos (a)) };
}

TEST_F (RotarySliders, ValueArcGrowsFromTheTopTowardsTheValue)
{
    struct Case
    {
        double value;
        bool arcLeft, arcRight;
    };
    // The probes sit 5 degrees either side of the top. Even 0.5 on a scale that ends at 7 must
    // reach its probe, while 0 must leave both sides as bare track.
    const Case cases[] = { { 0.0, false, false }, { 0.5, false, true }, { -0.5, true, false }, { 7.0, false, true } };
    for (const auto& c : cases)
    {
        cmn::CenteredRotarySlider knob;
        knob.setSize (60, 60);
        knob.setValue (c.value, juce::dontSendNotification);
        const auto image = qor::test::renderComponent (knob, "CenteredKnob" + juce::String (c.value));

        const auto track = lf.altPanelColour;
        // The idle arc colour is translucent and lies over the track, so the expected pixel is the
        // blend of both.
        const auto arc = track.overlaidWith (knob.getValueArcColour (false));
        for (const auto side : { -1, 1 })
        {
            const auto p = ringPoint (5.0f * (float) side);
            const bool expectArc = side < 0 ? c.arcLeft : c.arcRight;
            EXPECT_TRUE (qor::test::pixelIs (image, p.x, p.y, expectArc ? arc : track, 3))
                << "value " << c.value << " side " << side;
        }
    }
}

TEST_F (RotarySliders, SmallKnobsDrawOnlyThePointerRing)
{
    struct Case
    {
        int size;
        bool hasTrack;
    };
    // The height is always 10 more than the width, which makes the width the smaller side. The
    // track is absent up to 24 and present from 26.
    for (const auto& c : { Case { 24, false }, Case { 20, false }, Case { 26, true }, Case { 40, true } })
    {
        cmn::CenteredRotarySlider knob;
        knob.setSize (c.size, c.size + 10);
        knob.setValue (3.0, juce::dontSendNotification);
        const auto image = qor::test::renderComponent (knob);
        const auto trackPixels = qor::test::countPixels (
            image, [&] (juce::Colour p) { return qor::test::coloursMatch (p, lf.altPanelColour, 2); });
        const auto pointerPixels = qor::test::countPixels (
            image, [&] (juce::Colour p) { return qor::test::coloursMatch (p, lf.accentColour.withAlpha (0.7f), 3); });
        // Comparing two booleans checks both directions: small knobs must have no track pixel,
        // larger ones at least one.
        EXPECT_EQ (trackPixels > 0, c.hasTrack) << c.size;
        EXPECT_GT (pointerPixels, 0) << c.size;
    }
}

TEST_F (RotarySliders, DisabledKnobDrawsInGrey)
{
    cmn::CenteredRotarySlider knob;
    knob.setSize (60, 60);
    knob.setValue (3.0, juce::dontSendNotification);
    knob.setEnabled (false);
    const auto image = qor::test::renderComponent (knob);
    // The grey is half transparent and is blended over the track, like the coloured arc it takes
    // the place of.
    const auto grey = lf.altPanelColour.overlaidWith (juce::Colour (0x80808080));
    const auto p = ringPoint (10.0f);
    EXPECT_TRUE (qor::test::pixelIs (image, p.x, p.y, grey, 3));
    // No pixel may come near the accent colour, so the pointer has to turn grey along with the
    // arc.
    EXPECT_EQ (qor::test::countPixels (image, [&] (juce::Colour c) { return qor::test::coloursMatch (c, lf.accentColour, 8); }),
               0);
}

TEST_F (RotarySliders, ACustomPainterReplacesTheDrawing)
{
    cmn::CenteredRotarySlider knob;
    knob.setSize (50, 40);
    knob.setValue (3.5, juce::dontSendNotification);
    double proportion = -1.0;
    juce::Rectangle<float> bounds;
    // The painter leaves the image untouched, so any ink found below would come from the knob's
    // own drawing. The start value of -1 shows that it was never called, and -2 that the knob was
    // reported as disabled.
    knob.customPainter = [&] (juce::Graphics&, juce::Rectangle<float> b, const juce::Slider::RotaryParameters&,
                              double p, bool enabled, bool, bool) {
        bounds = b;
        proportion = enabled ? p : -2.0;
    };
    const auto image = qor::test::renderComponent (knob);
    EXPECT_EQ (bounds, juce::Rectangle<float> (0.0f, 0.0f, 50.0f, 40.0f));
    // The value is passed as its place in the range: (3.5 + 7) / 14 = 0.75.
    EXPECT_DOUBLE_EQ (proportion, 0.75);
    EXPECT_EQ (qor::test::countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
}
} // namespace
