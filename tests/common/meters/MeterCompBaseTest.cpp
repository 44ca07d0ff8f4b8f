#include "common/meters/MeterCompBase.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PostedMessages.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
/** A watcher whose levels the test sets, like any watcher that answers from elsewhere. */
struct SetLevels final : cmn::LevelWatcher
{
    SetLevels() : cmn::LevelWatcher ("Set", 2) {}
    double getLevel (int channel, bool& clipped) const override
    {
        clipped = clips[channel & 1];
        return levels[channel & 1];
    }
    void start() override {}
    void stop() override {}
    double levels[2] {};
    bool clips[2] {};
};

struct CountingMeter final : cmn::LevelWatcher::MeterCompBase
{
    CountingMeter() : MeterCompBase (juce::Colours::black, 2) {}
    void repaintMeter() override { ++repaints; }
    void setMeterName (const juce::String& n) override { name = n; }
    int repaints = 0;
    juce::String name;
};

struct Clicks final : cmn::LevelWatcher::MeterCompBase::Listener
{
    void meterMouseDown (cmn::LevelWatcher::MeterCompBase*, const juce::MouseEvent&) override { ++count; }
    int count = 0;
};

} // namespace

TEST (MeterCompBase, TheFirstMeterStartsTheWatcherAndTheLastOneStopsIt)
{
    cmn::LevelWatcher watcher ("Input");
    CountingMeter a, b;
    a.setLevelWatcher (&watcher);
    EXPECT_TRUE (watcher.isActive());
    EXPECT_EQ (a.name, "Input");
    b.setLevelWatcher (&watcher);
    EXPECT_EQ (watcher.getNumMeters(), 2);

    a.setLevelWatcher (nullptr);
    EXPECT_TRUE (watcher.isActive());
    EXPECT_TRUE (cmn::LevelWatcher::isCalculationThreadRunning());
    EXPECT_EQ (a.name, "");
    b.setLevelWatcher (nullptr);
    EXPECT_FALSE (watcher.isActive());
    EXPECT_FALSE (cmn::LevelWatcher::isCalculationThreadRunning());
}

TEST (MeterCompBase, AHiddenMeterStartsTheWatcherButPollsOnlyAfterItsFirstPaint)
{
    cmn::LevelWatcher watcher ("Output");
    CountingMeter meter;
    meter.setSize (20, 100);
    meter.setLevelWatcher (&watcher);
    EXPECT_TRUE (watcher.isActive());
    EXPECT_FALSE (meter.isTimerRunning());

    juce::Image image (juce::Image::ARGB, 20, 100, true);
    juce::Graphics g (image);
    meter.paint (g);
    EXPECT_TRUE (meter.isTimerRunning());
    EXPECT_EQ (meter.getTimerInterval(), 50);
    meter.setLevelWatcher (nullptr);
    EXPECT_FALSE (meter.isTimerRunning());
}

TEST (MeterCompBase, RepaintsOnlyForALevelMoveAbove0Point005OrAClipChange)
{
    SetLevels watcher;
    CountingMeter meter;
    meter.setBounds (0, 0, 20, 100);
    meter.setVisible (true);
    meter.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    ASSERT_TRUE (meter.isShowing());
    meter.setLevelWatcher (&watcher);
    ASSERT_TRUE (meter.isTimerRunning());

    watcher.levels[0] = 0.5;
    meter.timerCallback();   // first poll: the cache is made
    ASSERT_EQ (meter.getCachedLevels().size(), 2u);

    struct Step { double level0; bool clip1; bool repaints; };
    const Step steps[] = { { 0.5045, false, false }, { 0.496, false, false }, { 0.5101, false, true },
                           { 0.5101, true, true }, { 0.5101, true, false }, { 0.5, true, true } };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.level0) + (step.clip1 ? " clip" : ""));
        const int before = meter.repaints;
        watcher.levels[0] = step.level0;
        watcher.clips[1] = step.clip1;
        meter.timerCallback();
        EXPECT_EQ (meter.repaints - before, step.repaints ? 1 : 0);
    }
    EXPECT_EQ (meter.getCachedLevels()[1].clipped, true);

    meter.setVisible (false);
    meter.timerCallback();   // off screen: polling stops until the next paint
    EXPECT_FALSE (meter.isTimerRunning());
    meter.removeFromDesktop();
}

TEST (MeterCompBase, AMousePressReachesTheListenersOnlyWhileTheMeterLives)
{
    for (const bool deleteFirst : { false, true })
    {
        SCOPED_TRACE (deleteFirst);
        Clicks clicks;
        auto meter = std::make_unique<CountingMeter>();
        meter->setSize (20, 20);
        meter->addListener (&clicks);
        const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {},
                                      1.0f, 0.0f, 0.0f, 0.0f, 0.0f, meter.get(), meter.get(), juce::Time::getCurrentTime(),
                                      { 5.0f, 5.0f }, juce::Time::getCurrentTime(), 1, false);
        meter->mouseDown (press);
        EXPECT_EQ (clicks.count, 0);   // posted, not called at once
        if (deleteFirst)
            meter.reset();
        qor::test::deliverPosted();
        EXPECT_EQ (clicks.count, deleteFirst ? 0 : 1);
    }
}

TEST (MeterCompBase, DestroyingTheWatcherLeavesItsMetersWithoutOne)
{
    CountingMeter a, b;
    const cmn::LevelWatcher* address = nullptr;
    {
        cmn::LevelWatcher watcher ("Gone");
        address = &watcher;
        a.setLevelWatcher (&watcher);
        b.setLevelWatcher (&watcher);
    }
    EXPECT_EQ (a.getLevelWatcher(), nullptr);
    EXPECT_EQ (b.getLevelWatcher(), nullptr);
    EXPECT_FALSE (cmn::LevelWatcher::isInCalculationList (address));
    a.setLevelWatcher (nullptr);   // nothing left to detach from
}
