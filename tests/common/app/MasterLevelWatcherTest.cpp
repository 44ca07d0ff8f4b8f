/*
 * Compares what MasterLevelWatcher reports with what a DeviceLevelMeter measured. feed() pushes
 * one block through the meter, and the expected levels are read from that same meter, so the tests
 * do not depend on its exact scale. The watcher must exist before the feed, because the meter
 * measures only while it is held.
 */
#include "common/app/MasterLevelWatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Time stands still, so the meter's readings cannot depend on how long a test takes.
std::int64_t fixedClock() noexcept { return 5000; }

struct MeterCase
{
    float left, right;
};

/** One device cycle of constant samples through a meter that the watcher holds. */
void feed (cmn::DeviceLevelMeter& meter, const MeterCase& c)
{
    std::vector<float> l (256, c.left), r (256, c.right);
    const float* channels[] = { l.data(), r.data() };
    meter.update (channels, 2, 256);
}

struct Recorder final : cmn::LevelWatcher::Meter
{
    void levelWatcherGone (cmn::LevelWatcher&) override {}
};
} // namespace

TEST (MasterLevelWatcher, ReadsLeftRightAndTheLouderSideFromTheOutputMeter)
{
    // Covers either side being louder, a clip on one side only, and silence. With 1.5 and 0.2 the
    // left side clips and the right does not.
    const MeterCase cases[] = { { 0.5f, 0.25f }, { 0.1f, 0.8f }, { 1.5f, 0.2f }, { 0.3f, 1.2f }, { 0.0f, 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.left) + " " + juce::String (c.right));
        cmn::DeviceLevelMeter::Ptr meter (new cmn::DeviceLevelMeter (&fixedClock));
        cmn::MasterLevelWatcher watcher (nullptr, meter);
        feed (*meter, c);

        const double left = meter->getLeftLevel(), right = meter->getRightLevel();
        const bool leftClip = meter->getLeftClip() != 0, rightClip = meter->getRightClip() != 0;
        EXPECT_EQ (left > 0.0, c.left > 0.0f);   // the meter measured because the watcher holds it
        EXPECT_EQ (leftClip, c.left > 1.0f);

        // Starts as the opposite of the expected flag, so the check passes only if getLevel()
        // really writes it.
        bool clipped = ! leftClip;
        EXPECT_EQ (watcher.getLevel (0, clipped), left);
        EXPECT_EQ (clipped, leftClip);
        clipped = ! rightClip;
        EXPECT_EQ (watcher.getLevel (1, clipped), right);
        EXPECT_EQ (clipped, rightClip);
        // An index other than 0 or 1 reads the louder side, and its clip flag is set if either
        // side clipped.
        for (int other : { -1, 2, 5 })
        {
            clipped = ! (leftClip || rightClip);
            EXPECT_EQ (watcher.getLevel (other, clipped), std::max (left, right));
            EXPECT_EQ (clipped, leftClip || rightClip);
        }
    }
}

TEST (MasterLevelWatcher, WithoutAMeterReadsSilenceNotClipped)
{
    cmn::MasterLevelWatcher watcher (nullptr, nullptr);
    for (int channel : { 0, 1, 5 })
    {
        bool clipped = true;
        EXPECT_EQ (watcher.getLevel (channel, clipped), 0.0);
        EXPECT_FALSE (clipped);
    }
}

TEST (MasterLevelWatcher, IsNamedAndSizedForTheMasterOutputAndNeverJoinsTheMeasuringThread)
{
    // Declared outside the inner scope so that it outlives the watcher and can show the reference
    // was released.
    cmn::DeviceLevelMeter::Ptr meter (new cmn::DeviceLevelMeter (&fixedClock));
    {
        cmn::MasterLevelWatcher watcher (nullptr, meter);
        EXPECT_EQ (watcher.getName(), "Master output level");
        EXPECT_EQ (watcher.getNumChannels(), 2);
        EXPECT_EQ (watcher.getSampleRate(), 44100.0);
        EXPECT_EQ (watcher.getBlockSize(), 512);
        EXPECT_TRUE (meter->isWatched());

        Recorder display;
        watcher.attachMeter (&display);
        EXPECT_FALSE (cmn::LevelWatcher::isCalculationThreadRunning());
        EXPECT_FALSE (cmn::LevelWatcher::isInCalculationList (&watcher));
        // The display is destroyed before the watcher, so it must be detached first.
        watcher.detachMeter (&display);
    }
    EXPECT_FALSE (meter->isWatched());   // the reference is released with the watcher
}
