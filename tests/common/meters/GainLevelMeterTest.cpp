/*
 * Pins down how a level meter with a built-in gain slider converts, rounds, reports and draws.
 * Slider values are not decibels: the tests expect exp (0.05 * (dB - 6)), so +6 dB is 1, 0 dB is
 * about 0.741, and -100 dB is exactly 0. Gain reports collect in a GainReports listener and arrive
 * only once deliverPosted runs. Layout and drawing are checked by resizing the meter, then reading
 * back its marks, visibility or pixels. Each test creates its look-and-feel before the meter, so
 * that it outlives the meter.
 */
#include "common/meters/GainLevelMeter.h"
#include "tests/common/meters/MeterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qor::test;

namespace
{
// Calls paint directly, so child components are not drawn and no window is needed. The component
// must already have a size, because the image takes its dimensions from it.
juce::Image paintOf (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paint (g);
    return image;
}
} // namespace

TEST (GainLevelMeter, SliderTextFollowsTheDecibelRules)
{
    DefaultBaseLookAndFeel lf;
    cmn::GainLevelMeter meter (2, juce::Colours::black);
    // The slider is made on demand, so a gain has to be set before getSlider can be dereferenced.
    meter.setGainSliderValueDB (0.0f, juce::dontSendNotification);
    auto& slider = *meter.getSlider();

    struct Case { double dB; const char* text; };
    // Values within 0.05 dB of zero read "0 dB", with neither sign nor decimal. Other positive
    // gains carry a plus sign, and the bottom of the range reads "-inf" instead of a number.
    const Case cases[] = { { 0.05, "0 dB" }, { -0.05, "0 dB" }, { -100.0, "-inf" }, { -12.0, "-12.0 dB" },
                           { 3.5, "+3.5 dB" }, { 6.0, "+6.0 dB" } };
    for (const auto& c : cases)
        EXPECT_EQ (slider.getTextFromValue (cmn::GainLevelMeter::dbToValue (c.dB)), c.text) << c.dB;
}

TEST (GainLevelMeter, DraggedValuesSnapToTenthsWithAStickyZero)
{
    DefaultBaseLookAndFeel lf;
    cmn::GainLevelMeter meter (2, juce::Colours::black);
    meter.setGainSliderValueDB (0.0f, juce::dontSendNotification);
    auto& slider = *meter.getSlider();

    struct Case { double draggedDb; double snappedValue; };
    // Plain rounding would turn 0.12 and -0.14 into 0.1 and -0.1, but near zero both must land on
    // 0 dB. -99.96 rounds to -100, whose value is exactly 0, where the exponential alone would
    // give about 0.005. 2.46 goes to the nearest tenth, 2.5.
    const Case cases[] = { { 0.12, std::exp (-0.3) }, { -0.14, std::exp (-0.3) }, { -99.96, 0.0 },
                           { -12.04, std::exp (0.05 * (-12.0 - 6.0)) }, { 2.46, std::exp (0.05 * (2.5 - 6.0)) } };
    for (const auto& c : cases)
        EXPECT_NEAR (slider.snapValue (cmn::GainLevelMeter::dbToValue (c.draggedDb), juce::Slider::absoluteDrag),
                     c.snappedValue, 1.0e-12)
            << c.draggedDb;
}

TEST (GainLevelMeter, SettingTheGainNotifiesOnceAndOnlyOnAChange)
{
    DefaultBaseLookAndFeel lf;
    // Held by pointer so that the end of the test can destroy the meter while a notification is
    // still waiting.
    auto meter = std::make_unique<cmn::GainLevelMeter> (2, juce::Colours::black);
    EXPECT_EQ (meter->getGainSliderValueDB(), 0.0f);   // no slider yet
    GainReports reports;
    meter->addListener (&reports);

    meter->setGainSliderValueDB (3.0f, juce::sendNotificationAsync);
    // The slider moves at once, before anything is delivered: 0.05 * (3 - 6) = -0.15. Only the
    // report to listeners is deferred.
    EXPECT_NEAR (meter->getSlider()->getValue(), std::exp (-0.15), 1.0e-12);
    // This repeats the gain already held, so one delivery after both calls must yield a single
    // report.
    meter->setGainSliderValueDB (3.0f, juce::sendNotificationAsync);
    qor::test::deliverPosted();
    ASSERT_EQ (reports.changed.size(), 1u);
    EXPECT_EQ (reports.changed[0], 3.0f);

    // The bottom of the range has to survive the round trip: value 0 reads back as -100, not as
    // minus infinity. The count of 2 reached after the double click also shows that this silent
    // change posted nothing.
    meter->setGainSliderValueDB (-100.0f, juce::dontSendNotification);
    EXPECT_EQ (meter->getSlider()->getValue(), 0.0);
    EXPECT_EQ (meter->getGainSliderValueDB(), -100.0f);

    // A double click goes back to 0 dB and tells the listeners once, later; again at 0 dB it tells nobody.
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, meter->getSlider(), meter->getSlider(), juce::Time::getCurrentTime(), {},
                                  juce::Time::getCurrentTime(), 2, false);
    meter->getSlider()->mouseDoubleClick (click);
    EXPECT_NEAR (meter->getSlider()->getValue(), std::exp (-0.3), 1.0e-12);
    EXPECT_EQ (reports.changed.size(), 1u);
    qor::test::deliverPosted();
    ASSERT_EQ (reports.changed.size(), 2u);
    EXPECT_EQ (reports.changed[1], 0.0f);
    meter->getSlider()->mouseDoubleClick (click);
    qor::test::deliverPosted();
    EXPECT_EQ (reports.changed.size(), 2u);

    // Posted for a meter that is gone: nobody hears it.
    meter->setGainSliderValueDB (-6.0f, juce::sendNotificationAsync);
    meter.reset();
    qor::test::deliverPosted();
    EXPECT_EQ (reports.changed.size(), 2u);
}

TEST (GainLevelMeter, AMeterBelowOnePointSevenUnitsHidesSliderAndBar)
{
    DefaultBaseLookAndFeel lf;
    // The heights used below depend on this unit, so a different one stops the test here.
    ASSERT_EQ (lf.lookAndFeel.unitHeight, 16);
    cmn::GainLevelMeter meter (2, juce::Colours::black);
    meter.setGainSliderVisible (true);
    meter.setSize (40, 200);
    // Asking for the slider to be visible creates it too, without a gain having been set.
    ASSERT_NE (meter.getSlider(), nullptr);
    EXPECT_TRUE (meter.getSlider()->isVisible());
    EXPECT_TRUE (meter.getBar().isVisible());

    meter.setSize (40, 20);   // below round (1.7 * 16) = 27
    EXPECT_FALSE (meter.getSlider()->isVisible());
    EXPECT_FALSE (meter.getBar().isVisible());

    // The request to show the slider outlasts the small size: growing back is enough, with no
    // second call. At this height the request alone decides, so withdrawing it hides the slider
    // again.
    meter.setSize (40, 200);
    EXPECT_TRUE (meter.getSlider()->isVisible());
    meter.setGainSliderVisible (false);
    EXPECT_FALSE (meter.getSlider()->isVisible());
}

TEST (GainLevelMeter, TheScaleShowsTheMarksThatFitItsHeight)
{
    DefaultBaseLookAndFeel lf;
    cmn::GainLevelMeter meter (2, juce::Colours::black);
    // The height of one label in pixels, which is the measure of room for each rule below.
    const auto P = (double) meter.getLabelHeight();

    meter.setSize (40, 400);
    EXPECT_EQ (meter.getMarks(), (std::vector<float> { 6, 3, 0, -6, -12, -24, -48, -100 }));

    // The shortest meter whose scale gives 0 dB no room for a label below it shows +6 and +0 only.
    const int thumbInset = juce::roundToInt (0.3f * 40.0f * 2.0f / 2.0f);
    // 0 dB sits exp (-0.3), about 0.741, of the way up the scale. Rounding down keeps that
    // distance within one label: if P were 16, the scale would be 21 pixels and 0 dB about 15.6
    // above its bottom, while 22 pixels would already give 16.3.
    const int scale = (int) std::floor (P / std::exp (-0.3));
    meter.setSize (40, scale + 2 * thumbInset);
    ASSERT_EQ (meter.getLabelColumn().getHeight(), scale);
    EXPECT_EQ (meter.getMarks(), (std::vector<float> { 6, 0 }));

    // Whatever the height, the marks run downwards, +3 only with a label's room on both sides,
    // and every mark below 0 dB but "-inf" with a label's room above the scale's bottom.
    for (const int height : { 60, 90, 120, 180, 250, 400, 800 })
    {
        meter.setSize (40, height);
        const auto H = (double) meter.getLabelColumn().getHeight();
        // Heights are measured upwards from the bottom of the scale, so a louder mark has a larger
        // Y.
        const auto Y = [H] (double dB) { return cmn::GainLevelMeter::positionOfDb (dB) * H; };
        const auto& marks = meter.getMarks();
        // Stops before the indexing below if the list is too short.
        ASSERT_GE (marks.size(), 2u) << height;
        EXPECT_EQ (marks[0], 6.0f);
        for (size_t i = 1; i < marks.size(); ++i)
            EXPECT_LT (marks[i], marks[i - 1]) << height;
        for (const float d : marks)
        {
            // Checked in one direction: a +3 mark that is shown must have its room.
            if (d == 3.0f)
            {
                EXPECT_TRUE (Y (3.0) - Y (0.0) > P && Y (6.0) - Y (3.0) > P) << height;
            }
            if (d < 0.0f && d > -100.0f)
            {
                EXPECT_GT (Y (d), P) << height << " mark " << d;
            }
        }
        // This one holds both ways: "-inf" is shown exactly when 0 dB has more than a label's
        // height beneath it. That is why the short scale above ended at 0.
        EXPECT_EQ (marks.back() == -100.0f, Y (0.0) > P) << height;
    }
}

TEST (GainLevelMeter, TheThumbPictureFollowsTheThumbWidth)
{
    DefaultBaseLookAndFeel lf;
    cmn::GainLevelMeter meter (2, juce::Colours::black);

    // At each picture's own size the drawn thumb is that picture, pixel for pixel.
    struct Case { int resource; int width; int height; };
    for (const auto& c : { Case { 38, 20, 40 }, Case { 39, 40, 80 }, Case { 40, 64, 128 } })
    {
        SCOPED_TRACE (c.resource);
        const auto expected = cmn::loadResourceImage (c.resource);
        ASSERT_TRUE (expected.isValid());
        // A picture of another width would have to be scaled, and a pixel comparison would then
        // mean nothing.
        ASSERT_EQ (expected.getWidth(), c.width);
        juce::Image image (juce::Image::ARGB, c.width, c.height, true);
        {
            // The inner scope ends the Graphics, so drawing is finished before the pixels are
            // read.
            juce::Graphics g (image);
            meter.drawThumb (g, false, false, false, juce::Rectangle<float> (0.0f, 0.0f, (float) c.width, (float) c.height));
        }
        // Counting mismatches gives one failure with a number instead of up to 64 * 128 = 8192
        // messages.
        int differing = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                differing += image.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0);
    }
}

TEST (GainLevelMeter, TheSharedPicturesLiveAsLongAsTheLastMeter)
{
    DefaultBaseLookAndFeel lf;
    // Something else may already hold this picture, so the counts are compared with this starting
    // value rather than with zero.
    const int before = cmn::ResourceImage::getUseCount (44);
    {
        cmn::GainLevelMeter a (2, juce::Colours::black);
        EXPECT_TRUE (cmn::ResourceImage::isCached (44));
        EXPECT_TRUE (cmn::ResourceImage::isCached (38));
        {
            cmn::GainLevelMeter b (2, juce::Colours::black);
            // Each meter counts as one use, even though both share the same cached picture.
            EXPECT_EQ (cmn::ResourceImage::getUseCount (44), before + 2);
        }
        EXPECT_TRUE (cmn::ResourceImage::isCached (40));
    }
    EXPECT_EQ (cmn::ResourceImage::getUseCount (44), before);
    // The cache can be expected to be empty only if nobody held the picture before the test.
    if (before == 0)
    {
        EXPECT_FALSE (cmn::ResourceImage::isCached (44));
        EXPECT_FALSE (cmn::ResourceImage::isCached (39));
    }
}

TEST (GainLevelMeter, TheBarLightsAStripeByItsLevelAndMarksAClip)
{
    DefaultBaseLookAndFeel lf;
    SetLevelsWatcher watcher (1);
    cmn::GainLevelMeter meter (1, juce::Colours::black);
    meter.setLevelWatcher (&watcher);
    meter.setSize (60, 300);
    auto& bar = meter.getBar();
    ASSERT_GT (bar.getWidth(), 8);
    const auto background = juce::Colours::black;

    struct Case { double level; bool clipped; };
    // 0.004 is above silence but still too low to light a row. Pairing it with a clip shows that
    // the red mark does not depend on the level.
    for (const auto& c : { Case { 1.0, false }, Case { 0.004, false }, Case { 0.004, true }, Case { 1.0, true } })
    {
        SCOPED_TRACE (juce::String (c.level) + (c.clipped ? " clipped" : ""));
        watcher.levels[0] = c.level;
        watcher.clips[0] = c.clipped;
        // The levels are set first, because this is where the meter picks them up for the painting
        // that follows.
        showAndPoll (meter);
        meter.removeFromDesktop();
        const auto image = paintOf (bar);

        // The stripe's middle column, inside the 1 px frame.
        const int x = bar.getWidth() / 2;
        const int h = bar.getHeight();
        int lit = 0, red = 0;
        for (int y = 1; y < h - 1; ++y)
        {
            const auto p = image.getPixelAt (x, y);
            red += p == juce::Colours::red ? 1 : 0;
            // Any colour other than background or red counts as lit, so the stripe may change
            // colour along its height.
            lit += p != background && p != juce::Colours::red ? 1 : 0;
        }
        EXPECT_EQ (red, c.clipped ? 3 : 0);
        // The frame takes two rows and a clip three more: a bar 280 high would have 278 inner
        // rows, all lit without a clip and 275 lit with one.
        EXPECT_EQ (lit, c.level >= 1.0 ? h - 2 - red : 0);
        if (c.clipped)
        {
            for (int y = 1; y < 4; ++y)
                EXPECT_EQ (image.getPixelAt (x, y), juce::Colours::red) << y;
        }
    }
}
