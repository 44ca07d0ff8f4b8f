/*
 * Checks the stage that applies level and pan to the record input and feeds its meter. Setting a
 * level or pan only stores it; updateInputGains() turns both into target gains, and process()
 * applies those to the caller's block, by a ramp or at once.
 */
#include "transport/looper/QorLooperInputStage.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct InputStageMeter final : cmn::LevelWatcher::Meter
{
    void levelWatcherGone (cmn::LevelWatcher&) override {}
};

juce::AudioBuffer<float> ones (int channels, int n)
{
    juce::AudioBuffer<float> block (channels, n);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (block.getWritePointer (c), 1.0f, n);
    return block;
}
} // namespace

TEST (QorLooperInputStage, LevelAndPanScaleTheCallersBlockInPlace)
{
    // The gain of -6 dB: 10 to the power of -6 / 20, about 0.501.
    const auto minus6 = (float) std::pow (10.0, -0.3);
    qor::QorLooperInputStage stage;
    stage.prepare (44100.0, 256);
    stage.setLevelDb (-6.0);
    stage.setPan (0.5);
    stage.updateInputGains (false);
    // A pan of 0.5 to the right halves the left channel, to about 0.25, and leaves the right one
    // at the level's gain.
    EXPECT_FLOAT_EQ (stage.getTargetLeft(), 0.5f * minus6);
    EXPECT_FLOAT_EQ (stage.getTargetRight(), minus6);

    auto block = ones (2, 256);
    qor::test::AllocationCounter counter;
    stage.process (block);
    EXPECT_EQ (counter.count(), 0);
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_FLOAT_EQ (block.getSample (0, i), 0.5f * minus6) << i;
        ASSERT_FLOAT_EQ (block.getSample (1, i), minus6) << i;
    }

    // One channel: only the left gain applies.
    auto mono = ones (1, 64);
    stage.process (mono);
    EXPECT_FLOAT_EQ (mono.getSample (0, 63), 0.5f * minus6);

    // Both values are beyond their range and are held at its ends.
    stage.setLevelDb (40.0);
    stage.setPan (-3.0);
    EXPECT_EQ (stage.getLevelDb(), 12.0);
    EXPECT_EQ (stage.getPan(), -1.0);
}

TEST (QorLooperInputStage, ASmoothChangeRampsOverFiftyMillisecondsAndAnotherJumps)
{
    qor::QorLooperInputStage stage;
    stage.prepare (48000.0, 4096);
    stage.setLevelDb (-100.0);
    stage.updateInputGains (true);

    // 2400 steps from 1 down to the -100 dB gain, one per sample.
    auto block = ones (2, 4096);
    stage.process (block);
    const auto floorGain = std::pow (10.0f, -5.0f);
    // 50 ms at 48000 Hz are 2400 steps. The first sample is already one step down, sample 1199 has
    // taken 1200 steps and is half-way, and sample 2399 reaches the target.
    EXPECT_NEAR (block.getSample (0, 0), 1.0 - (1.0 - floorGain) / 2400.0, 1.0e-6);
    EXPECT_NEAR (block.getSample (0, 1199), 1.0 - (1.0 - floorGain) / 2.0, 1.0e-4);
    EXPECT_FLOAT_EQ (block.getSample (0, 2399), floorGain);
    EXPECT_FLOAT_EQ (block.getSample (1, 4095), floorGain);

    stage.setLevelDb (0.0);
    stage.updateInputGains (false);
    auto next = ones (2, 16);
    stage.process (next);
    EXPECT_EQ (next.getSample (0, 0), 1.0f) << "not started: the gain jumps";
}

TEST (QorLooperInputStage, FeedsTheRecordLevelMeter)
{
    qor::QorLooperInputStage stage;
    stage.prepare (48000.0, 512);
    ASSERT_EQ (stage.getLevelWatcher()->getName(), "Rec. Level");
    InputStageMeter meter;
    auto& watcher = *stage.getLevelWatcher();
    watcher.attachMeter (&meter);
    // Blocks are measured apart from process(), so the count is taken first and the test waits
    // until it has grown.
    const auto before = watcher.getMeasuredBlockCount();
    for (int i = 0; i < 4; ++i)
    {
        auto block = ones (2, 512);
        juce::FloatVectorOperations::multiply (block.getWritePointer (0), 0.5f, 512);
        stage.process (block);
    }
    watcher.waitForMeasuredBlocks (before + 1);
    bool clipped = true;
    EXPECT_GT (watcher.getLevel (0, clipped), 0.4);
    EXPECT_GT (watcher.getLevel (1, clipped), 0.9);
    // Detached before the meter, a local declared after the stage, is destroyed.
    watcher.detachMeter (&meter);
}
