/*
 * Checks the complete meter, which carries a horizontal and a vertical gain slider over one level
 * bar. A watcher creates the meter already attached, and the caller owns it, so deleting it also
 * detaches it. Both sliders hold the same gain, with exp (0.05 * (dB - 6)) as their value, while
 * the meter's shape decides which one may be seen. Gains set in code are reported through posted
 * messages, whereas a slider moved synchronously reports at once.
 */
#include "common/meters/MeterComp.h"
#include "tests/common/meters/MeterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qor::test;

TEST (MeterComp, TheWatcherMakesItAttachedNamedAndStartedAndItsDeletionStopsTheWatcher)
{
    cmn::LevelWatcher watcher ("Master", 2);
    auto meter = watcher.createMeterComp (juce::Colours::transparentBlack);
    EXPECT_EQ (meter->getLevelWatcher(), &watcher);
    EXPECT_TRUE (watcher.isActive());
    EXPECT_EQ (meter->getNumChannels(), 2);
    // The watcher's name becomes the label of both sliders, whichever of them is shown later.
    EXPECT_EQ (meter->getHorizontalSlider().label, "Master");
    EXPECT_EQ (meter->getVerticalSlider().label, "Master");
    EXPECT_FALSE (meter->getWantsKeyboardFocus());
    EXPECT_FALSE (meter->getHorizontalSlider().getWantsKeyboardFocus());
    // The sliders differ here: the mouse wheel works on the vertical one only.
    EXPECT_FALSE (meter->getHorizontalSlider().isScrollWheelEnabled());
    EXPECT_TRUE (meter->getVerticalSlider().isScrollWheelEnabled());

    // This was the watcher's only meter, so its deletion stops the watcher and, with it, the
    // calculation thread.
    meter.reset();
    EXPECT_FALSE (watcher.isActive());
    EXPECT_FALSE (cmn::LevelWatcher::isCalculationThreadRunning());
}

TEST (MeterComp, SettingTheGainMovesBothSlidersAndNotifiesOnlyOnAChange)
{
    DefaultBaseLookAndFeel lf;
    SetLevelsWatcher watcher;
    auto meter = watcher.createMeterComp (juce::Colours::black);
    GainReports reports;
    meter->addListener (&reports);

    struct Case { float dB; double value; };
    // The values are about 0.861, 0.407, 0 and 1. Each gain differs from the one before it, which
    // matters because an unchanged gain would send no report and fail the count below.
    const Case cases[] = { { 3.0f, std::exp (0.05 * (3.0 - 6.0)) }, { -12.0f, std::exp (0.05 * (-18.0)) },
                           { -100.0f, 0.0 }, { 6.0f, 1.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dB);
        reports.changed.clear();
        meter->setGainSliderValueDB (c.dB, juce::sendNotificationAsync);
        EXPECT_TRUE (reports.changed.empty());   // posted, not called at once
        EXPECT_NEAR (meter->getHorizontalSlider().getValue(), c.value, 1.0e-12);
        EXPECT_NEAR (meter->getVerticalSlider().getValue(), c.value, 1.0e-12);
        // Reading back goes from the slider value to decibels again, so a small rounding error is
        // allowed.
        EXPECT_NEAR (meter->getGainSliderValueDB(), c.dB, 1.0e-4);
        qor::test::deliverPosted();
        ASSERT_EQ (reports.changed.size(), 1u);
        EXPECT_EQ (reports.changed[0], c.dB);
        EXPECT_EQ (reports.meter, meter.get());

        // The same gain to a tenth of a decibel changes nothing and tells nobody.
        meter->setGainSliderValueDB (c.dB + 0.04f, juce::sendNotificationAsync);
        qor::test::deliverPosted();
        EXPECT_EQ (reports.changed.size(), 1u);
        EXPECT_NEAR (meter->getHorizontalSlider().getValue(), c.value, 1.0e-12);
    }

    // A notification posted for a meter deleted before it runs reaches nobody.
    reports.changed.clear();
    // The last gain was +6, so this is a real change and a report is waiting when the meter is
    // deleted.
    meter->setGainSliderValueDB (-6.0f, juce::sendNotificationAsync);
    meter.reset();
    qor::test::deliverPosted();
    EXPECT_TRUE (reports.changed.empty());
}

TEST (MeterComp, SliderMovesAndDragsReachTheMetersListeners)
{
    DefaultBaseLookAndFeel lf;
    SetLevelsWatcher watcher;
    auto meter = watcher.createMeterComp (juce::Colours::black);
    GainReports reports;
    meter->addListener (&reports);

    // Sets the gain from which the drag starts, silently, so that the lists hold only what the
    // drag itself causes.
    meter->setGainSliderValueDB (6.0f, juce::dontSendNotification);
    auto& slider = meter->getVerticalSlider();
    // The callbacks are called by hand in the order of a real drag. The start must come first,
    // because the gain it finds is handed out again at the end.
    slider.onDragStart();
    // Synchronous notification makes the report arrive before the drag ends, with no delivery
    // step.
    slider.setValue (slider.dbToValue (-6.0), juce::sendNotificationSync);
    slider.onDragEnd();
    ASSERT_EQ (reports.started.size(), 1u);
    EXPECT_NEAR (reports.started[0], 6.0f, 1.0e-5);
    ASSERT_EQ (reports.changed.size(), 1u);
    EXPECT_NEAR (reports.changed[0], -6.0f, 1.0e-4);
    ASSERT_EQ (reports.ended.size(), 1u);
    // The pair holds the gain before the drag and the gain after it, here 6 and -6.
    EXPECT_NEAR (reports.ended[0].first, 6.0f, 1.0e-5);
    EXPECT_NEAR (reports.ended[0].second, -6.0f, 1.0e-4);
}

TEST (MeterComp, TheSliderThatFitsTheShapeIsShownOverTheWholeMeter)
{
    DefaultBaseLookAndFeel lf;
    SetLevelsWatcher watcher;
    auto meter = watcher.createMeterComp (juce::Colours::black);
    auto& h = meter->getHorizontalSlider();
    auto& v = meter->getVerticalSlider();

    meter->setSize (100, 27);
    EXPECT_FALSE (h.isVisible());
    EXPECT_FALSE (v.isVisible());
    // With no slider visible there is no gain to describe, so the tooltip is empty.
    EXPECT_EQ (meter->getTooltip(), "");

    meter->setGainSliderVisible (true);
    EXPECT_TRUE (h.isVisible());
    EXPECT_FALSE (v.isVisible());
    EXPECT_EQ (h.getBounds(), meter->getLocalBounds());
    // The tooltip uses the slider's own text and follows the gain even when listeners are not
    // told.
    meter->setGainSliderValueDB (-12.0f, juce::dontSendNotification);
    EXPECT_EQ (meter->getTooltip(), "-12.0 dB");

    // Swapping width and height hands over to the vertical slider. The tooltip becomes empty
    // although the gain is still -12 dB, so it belongs to the horizontal layout.
    meter->setSize (27, 100);
    EXPECT_FALSE (h.isVisible());
    EXPECT_TRUE (v.isVisible());
    EXPECT_EQ (v.getBounds(), meter->getLocalBounds());
    EXPECT_EQ (meter->getTooltip(), "");

    meter->setGainSliderVisible (false);
    EXPECT_FALSE (h.isVisible());
    EXPECT_FALSE (v.isVisible());
}

TEST (MeterComp, FullScaleLightsEachStripeOverTheBarAndSilenceLightsNothing)
{
    DefaultBaseLookAndFeel lf;
    SetLevelsWatcher watcher;
    auto meter = watcher.createMeterComp (juce::Colours::black);
    meter->setBounds (0, 0, 200, 20);   // horizontal, no slider: the bar is inset top and bottom
    // With a unit height of 16 this is round (4.8) = 5, which leaves a bar 10 pixels high.
    const int margin = juce::roundToInt (0.3f * (float) lf.lookAndFeel.unitHeight);
    EXPECT_EQ (meter->getBarArea(), juce::Rectangle<int> (0, margin, 200, 20 - 2 * margin));

    for (const double level : { 1.0, 0.0 })
    {
        SCOPED_TRACE (level);
        watcher.levels[0] = watcher.levels[1] = level;
        showAndPoll (*meter);
        juce::Image image (juce::Image::ARGB, 200, 20, true);
        {
            juce::Graphics g (image);
            meter->paint (g);
        }
        meter->removeFromDesktop();

        // The middle row of each stripe, well inside the bar, shows the level colour only when lit.
        const auto bar = meter->getBarArea().reduced (1);
        const int n = 2;
        // Repeats the stripe layout to find the middle rows. For a unit height of 16 the reduced
        // bar is 8 high, so the gap is round (0.2 * 4) = 1 and each stripe is (8 - 2) / 2 = 3
        // thick; the rows tested are 7 and 11.
        const int gap = juce::roundToInt (0.2f * (float) (bar.getHeight() / n));
        const int thickness = (bar.getHeight() - n * gap) / n;
        for (int i = 0; i < n; ++i)
        {
            const int y = bar.getY() + gap / 2 + i * (thickness + gap) + thickness / 2;
            // Probing near both ends as well as the centre shows that full scale fills the whole
            // length and that silence leaves no lit remnant at the start.
            for (const int x : { bar.getX() + 2, bar.getCentreX(), bar.getRight() - 3 })
                EXPECT_EQ (image.getPixelAt (x, y) == lf.lookAndFeel.meterColour, level > 0.0)
                    << "stripe " << i << " x " << x;
        }
    }
}
