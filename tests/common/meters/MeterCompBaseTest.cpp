/*
 * Exercises the bond between a level watcher and its meters: attaching, polling, resting at
 * silence, and letting go when either side is destroyed. A meter's timer reads levels from its
 * watcher into a cache and asks for a repaint when they have changed enough. Most tests drive this
 * by calling timerCallback, paint or mouseDown themselves, which keeps them independent of timing.
 * The last one uses a real watcher with its calculation thread and pumps messages until the meter
 * reacts.
 */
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
    // The mask keeps the index inside the two-element arrays for any channel number; channel 2,
    // for example, reads entry 0.
    double getLevel (int channel, bool& clipped) const override
    {
        clipped = clips[channel & 1];
        return levels[channel & 1];
    }
    // There is nothing to measure, so starting and stopping have no work to do: the arrays answer
    // at any time.
    void start() override {}
    void stop() override {}
    bool canWakeFromSilence() const noexcept override { return false; }   // its meters poll
    double levels[2] {};
    bool clips[2] {};
};

// Counts repaint requests instead of drawing, and keeps the last name it was given so that tests
// can see attaching and detaching.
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

    // One of two meters leaves, so the watcher has to keep running for the other. The meter that
    // left loses the watcher's name.
    a.setLevelWatcher (nullptr);
    EXPECT_TRUE (watcher.isActive());
    EXPECT_TRUE (cmn::LevelWatcher::isCalculationThreadRunning());
    EXPECT_EQ (a.name, "");
    b.setLevelWatcher (nullptr);
    EXPECT_FALSE (watcher.isActive());
    // The query is static and concerns the shared thread, so this expects no other watcher to be
    // active at the time.
    EXPECT_FALSE (cmn::LevelWatcher::isCalculationThreadRunning());
}

TEST (MeterCompBase, AHiddenMeterStartsTheWatcherButPollsOnlyAfterItsFirstPaint)
{
    cmn::LevelWatcher watcher ("Output");
    CountingMeter meter;
    meter.setSize (20, 100);
    meter.setLevelWatcher (&watcher);
    EXPECT_TRUE (watcher.isActive());
    // The meter is not on screen, so it has no reason to poll yet.
    EXPECT_FALSE (meter.isTimerRunning());

    juce::Image image (juce::Image::ARGB, 20, 100, true);
    juce::Graphics g (image);
    // Painting is the sign that the meter can be seen, so it starts the timer even though the
    // component has no window here.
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
    // A component counts as showing only inside a window, and a showing meter starts polling as
    // soon as it gets a watcher.
    meter.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    ASSERT_TRUE (meter.isShowing());
    meter.setLevelWatcher (&watcher);
    ASSERT_TRUE (meter.isTimerRunning());

    watcher.levels[0] = 0.5;
    meter.timerCallback();   // first poll: the cache is made
    ASSERT_EQ (meter.getCachedLevels().size(), 2u);

    struct Step { double level0; bool clip1; bool repaints; };
    // Each level is compared with the last one accepted, not with the previous poll. From 0.5,
    // both 0.5045 and 0.496 stay within 0.005, although they lie 0.0085 apart. 0.5101 is 0.0101
    // away, so it repaints and becomes the new reference. Switching the clip on repaints once, and
    // holding it does not. The return to 0.5 is again a move of 0.0101.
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
    // Channel 1 stayed at level 0 throughout, so its clip flag alone caused the fourth step's
    // repaint.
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
        // The meter dies between the post and its delivery, so the posted call must notice that
        // and leave the listener alone.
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
        // Remembered so that the calculation list can be searched for this address after the
        // watcher has gone.
        address = &watcher;
        a.setLevelWatcher (&watcher);
        // The scope ends with both meters still attached, so the watcher's destructor has to clear
        // their pointers.
        b.setLevelWatcher (&watcher);
    }
    EXPECT_EQ (a.getLevelWatcher(), nullptr);
    EXPECT_EQ (b.getLevelWatcher(), nullptr);
    EXPECT_FALSE (cmn::LevelWatcher::isInCalculationList (address));
    a.setLevelWatcher (nullptr);   // nothing left to detach from
}

// A meter on screen stops polling while its watcher measures silence and shows sound as soon as
// the watcher measures it: at once while shown, and at its next paint when sound came while it
// was hidden.
TEST (MeterCompBase, RestsAtSilenceAndShowsALevelAsSoonAsTheWatcherMeasuresOne)
{
    using qor::test::pumpMessagesFor;
    using qor::test::pumpMessagesUntil;
    constexpr int poll = cmn::LevelWatcher::MeterCompBase::pollIntervalMs;
    cmn::LevelWatcher watcher ("Input", 2);
    CountingMeter meter;
    meter.setBounds (0, 0, 20, 100);
    meter.setVisible (true);
    meter.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    meter.setLevelWatcher (&watcher);
    ASSERT_TRUE (meter.isTimerRunning());

    // Exactly one calculation block long, so each push completes one measurement.
    juce::AudioBuffer<float> block (2, cmn::LevelWatcher::calcBlockSize);
    const auto push = [&] (float value) {
        for (int c = 0; c < block.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), value, block.getNumSamples());
        // The count has to be read before pushing. Otherwise the thread might measure the block
        // first, and the wait below would be for a further block that never comes.
        const auto measured = watcher.getMeasuredBlockCount();
        watcher.pushSamples (block);
        watcher.waitForMeasuredBlocks (measured + 1);
    };
    // The size is tested first because the cache is empty until the first poll.
    const auto shows = [&] (double atLeast) {
        const auto& levels = meter.getCachedLevels();
        return levels.size() == 2 && levels[0].level >= atLeast && levels[1].level >= atLeast;
    };

    push (0.0f);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! meter.isTimerRunning(); })) << "the meter kept polling at silence";
    const int restingRepaints = meter.repaints;
    // Several poll intervals pass, long enough for a timer still running to give itself away.
    pumpMessagesFor (4 * poll);
    EXPECT_FALSE (meter.isTimerRunning());
    EXPECT_EQ (meter.repaints, restingRepaints);

    // Sound: shown without waiting for a paint, and polled from then on.
    push (0.5f);
    // The threshold sits below the pushed 0.5 so that the measured level need not match it
    // exactly.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return shows (0.4); })) << "the resting meter missed the sound";
    EXPECT_TRUE (meter.isTimerRunning());
    EXPECT_GT (meter.repaints, restingRepaints);

    // Silence again, then sound while hidden: shown again, the meter shows the level.
    watcher.resetLevels();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! meter.isTimerRunning(); }));
    // With a threshold of 0 the helper mainly confirms that both channels are cached, which makes
    // the index after it valid.
    EXPECT_TRUE (shows (0.0) && meter.getCachedLevels()[0].level == 0.0);
    meter.setVisible (false);
    // Sound reaching a hidden meter must not restart its timer; the level waits in the watcher.
    push (0.7f);
    pumpMessagesFor (3 * poll);
    EXPECT_FALSE (meter.isTimerRunning());
    meter.setVisible (true);
    // 0.6 lies above the earlier 0.5, so a level left over from the first sound cannot satisfy
    // this.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return shows (0.6); })) << "the meter shown again missed the sound";

    meter.setLevelWatcher (nullptr);
    meter.removeFromDesktop();
}
