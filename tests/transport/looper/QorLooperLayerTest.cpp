/*
 * Feeds a known signal to one looper layer and checks the exact frames it records and plays. The
 * fixture starts a recording layer on a fresh chunk pool, the test feeds it blocks through
 * appendSignal, and the result is read from the recorded frames or through play(). Overdub tests
 * pass a loop length, at which writing wraps; first-layer tests pass 0 and the memory grows
 * instead. A recording fades in over 50 ms, and finishRecording (0) fades out the end of the loop,
 * so comparisons with the raw signal skip those ranges.
 */
#include "tests/transport/looper/LooperTestSupport.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"
#include "tests/support/Timeouts.h"

#include <cmath>

namespace
{
using qor::QorLooperLayer;
using qor::test::LayerOwnerDouble;
using qor::test::LooperFolder;

/** Distinct, never-silent values: frame i of channel c. */
float layerTestValue (int channel, std::int64_t frame)
{
    // The values are multiples of 1/16384 from 0.25 to just under 0.5, which a float holds
    // exactly, so tests can compare with ASSERT_EQ. As 13 is odd, a channel repeats itself only
    // after 4096 frames.
    return 0.25f + (float) ((frame * 13 + channel * 7) % 4096) / 16384.0f;
}

struct LayerTest : public ::testing::Test
{
    LooperFolder data;
    LayerOwnerDouble owner;

    std::shared_ptr<QorLooperLayer> makeRecordingLayer (double rate, int block, std::int64_t writePosition,
                                                        std::int64_t loopLength, const juce::String& target = {})
    {
        pools.push_back (data.makePool (rate, 8));
        return qor::test::startRecordingLayer (owner, pools.back(), rate, block, writePosition, loopLength, target);
    }

    /** Plays n samples at position (samples) into a cleared stereo block. */
    static std::vector<std::vector<float>> play (QorLooperLayer& layer, std::int64_t position, int n, double rate)
    {
        // The layer takes its position in seconds, so frame 7900 at 8 kHz is passed as 0.9875. The
        // block starts at zero because the result must hold the layer's output alone.
        std::vector<std::vector<float>> out (2, std::vector<float> ((size_t) n, 0.0f));
        float* outputs[] { out[0].data(), out[1].data() };
        layer.addLoopToBuffer (outputs, 2, n, false, (double) position / rate);
        return out;
    }

    std::vector<std::shared_ptr<qor::QorRecordChunkPool>> pools;
};
} // namespace

TEST_F (LayerTest, AnOverdubWrapsRoundTheLoopEndAndKeepsExactlyOneLoop)
{
    // A 4 s loop at 8 kHz; the overdub starts 1 s before the end and lasts 2 s.
    constexpr double rate = 8000.0;
    constexpr std::int64_t second = 8000, loop = 4 * second, fade = 400;
    auto layer = makeRecordingLayer (rate, 256, 3 * second, loop);
    // Blocks of 256 do not divide the 8000 frames left before the loop end, so one block straddles
    // it: frames 7936 to 8191 put 64 frames at the end and 192 at the start.
    qor::test::appendSignal (*layer, [] (int c, std::int64_t i) { return layerTestValue (c, i); }, 0, 2 * second, 256);
    EXPECT_TRUE (layer->isWrapped());
    layer->finishRecording (0);

    EXPECT_EQ (layer->getRecording().getNumFrames(), loop);
    EXPECT_EQ (layer->getWritePosition(), loop) << "a wrapped overdub ends at the loop length";
    const auto frames = qor::test::recordedFrames (*layer);
    for (std::int64_t at = 0; at < loop; ++at)
    {
        // Recording frame i lands at (3 s + i) mod 4 s; the fades at its start and at the
        // buffer's end are left out, the gap between is silent.
        float expected = 0.0f;
        // Position 25000 must hold recorded frame 1000, and position 0 frame 8000. The order of
        // the branches matters: the last one sees just the two faded ranges, because the first has
        // already taken the frames between them.
        if (at >= 3 * second + fade && at < loop - fade)
            expected = layerTestValue (0, at - 3 * second);
        else if (at < second)
            expected = layerTestValue (0, at + second);
        else if (at >= 3 * second)
            continue;
        ASSERT_EQ (frames[0][(size_t) at], expected) << at;
    }
}

struct LoopEndCase
{
    int block;
    bool wraps;
    std::int64_t writePositionAfter;
};

class LayerLoopEnd : public LayerTest, public ::testing::WithParamInterface<LoopEndCase>
{
};

TEST_P (LayerLoopEnd, OnlyABlockPastTheLoopEndWraps)
{
    const auto& c = GetParam();
    auto layer = makeRecordingLayer (1000.0, 128, 900, 1000);
    qor::test::appendSignal (*layer, [] (int ch, std::int64_t i) { return layerTestValue (ch, i); }, 0, c.block, c.block);
    EXPECT_EQ (layer->isWrapped(), c.wraps);
    // A block of 100 ends exactly at 1000 and the position stays there instead of returning to 0;
    // the one extra frame of 101 makes it wrap to 1.
    EXPECT_EQ (layer->getWritePosition(), c.writePositionAfter);
    if (c.wraps)
    {
        const auto frames = qor::test::recordedFrames (*layer);
        // At 1000 Hz the fade-in lasts 50 frames, so frames 99 and 100 already carry their
        // unscaled values.
        EXPECT_EQ (frames[1][0], layerTestValue (1, 100)) << "the last frame went to the loop start";
        EXPECT_EQ (frames[1][999], layerTestValue (1, 99));
    }
}

INSTANTIATE_TEST_SUITE_P (Blocks, LayerLoopEnd,
                          ::testing::Values (LoopEndCase { 100, false, 1000 }, LoopEndCase { 101, true, 1 }));

TEST_F (LayerTest, AFirstLayerGrowsBySecondsAndItsContentStaysInPlace)
{
    constexpr double rate = 8000.0;
    auto layer = makeRecordingLayer (rate, 300, 0, 0);
    EXPECT_EQ (layer->getRecording().getNumFrames(), 8000);
    qor::test::appendSignal (*layer, [] (int c, std::int64_t i) { return layerTestValue (c, i); }, 0, 20000, 300);
    // 20000 frames are 2.5 s, so the memory holds three whole seconds. Blocks of 300 do not end at
    // 8000 or 16000, so a block has to cross each of these limits.
    EXPECT_EQ (layer->getRecording().getNumFrames(), 24000);
    const auto frames = qor::test::recordedFrames (*layer);
    for (std::int64_t at = 400; at < 24000; ++at)
        ASSERT_EQ (frames[1][(size_t) at], at < 20000 ? layerTestValue (1, at) : 0.0f) << at;
}

class LayerFadeIn : public LayerTest, public ::testing::WithParamInterface<int>
{
};

TEST_P (LayerFadeIn, TheFirstFiftyMillisecondsRiseLinearlyFromZeroWhateverTheBlockSize)
{
    constexpr double rate = 44100.0;
    constexpr int steps = 2205;
    auto layer = makeRecordingLayer (rate, 4096, 0, 0);
    qor::test::appendSignal (*layer, [] (int, std::int64_t) { return 0.5f; }, 0, 6000, GetParam());
    const auto frames = qor::test::recordedFrames (*layer);
    for (int k = 0; k < 6000; ++k)
    {
        // The ramp steps before it is applied: frame 0 is scaled by 1/2205, not by 0, and frame
        // 2204 is the first at full gain.
        const auto expected = k < steps ? 0.5 * (k + 1) / steps : 0.5;
        ASSERT_NEAR (frames[0][(size_t) k], expected, 1.0e-5) << k;
        ASSERT_EQ (frames[0][(size_t) k], frames[1][(size_t) k]) << "one ramp value per frame for both channels";
    }
    EXPECT_EQ (frames[0][steps], 0.5f) << "after the ramp the samples are unchanged";
}

// With blocks of 1 and 64 the 2205-frame ramp must carry over from block to block; with 4096 it
// ends inside the first one.
INSTANTIATE_TEST_SUITE_P (Blocks, LayerFadeIn, ::testing::Values (1, 64, 4096));

struct GainCase
{
    double levelDb, pan;
    bool audible;
    float left, right;
};

class LayerGains : public LayerTest, public ::testing::WithParamInterface<GainCase>
{
};

TEST_P (LayerGains, LevelPanAndAudibilityScaleThePlayback)
{
    const auto& c = GetParam();
    constexpr double rate = 8000.0;
    auto layer = makeRecordingLayer (rate, 512, 0, 0);
    qor::test::appendSignal (*layer, [] (int ch, std::int64_t i) { return layerTestValue (ch, i); }, 0, 4000, 512);
    layer->setLevelDb (c.levelDb);
    layer->setPan (c.pan);
    layer->setAudible (c.audible);
    // Passing false makes the gains apply at once: the loop below expects them from the first
    // sample.
    layer->updateGains (false);
    EXPECT_FLOAT_EQ (layer->getTargetGainLeft(), c.left);
    EXPECT_FLOAT_EQ (layer->getTargetGainRight(), c.right);

    const auto out = play (*layer, 1000, 512, rate);
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_FLOAT_EQ (out[0][(size_t) i], c.left * layerTestValue (0, 1000 + i));
        ASSERT_FLOAT_EQ (out[1][(size_t) i], c.right * layerTestValue (1, 1000 + i));
    }
}

// Pan works as a balance: it lowers the opposite side and leaves the near one at full level, so
// -0.5 gives 1 and 0.5. A layer that is not audible gets zero on both sides whatever its level and
// pan.
INSTANTIATE_TEST_SUITE_P (Table, LayerGains,
                          ::testing::Values (GainCase { 0.0, -0.5, true, 1.0f, 0.5f },
                                             GainCase { 0.0, 0.5, true, 0.5f, 1.0f },
                                             GainCase { -6.0, 0.0, true, (float) std::pow (10.0, -0.3), (float) std::pow (10.0, -0.3) },
                                             GainCase { 0.0, -1.0, true, 1.0f, 0.0f },
                                             GainCase { 6.0, 0.25, false, 0.0f, 0.0f }));

TEST_F (LayerTest, AGainRampContinuesAcrossABlockSplitAtTheLoopEnd)
{
    constexpr double rate = 8000.0;
    constexpr int steps = 400;
    auto layer = makeRecordingLayer (rate, 512, 0, 4000);
    qor::test::appendSignal (*layer, [] (int ch, std::int64_t i) { return layerTestValue (ch, i); }, 0, 4000, 512);
    layer->finishRecording (0);
    // finishRecording has faded frames 3600 to 3999, which the tail part plays, so the reference
    // is the recorded data and not the test signal.
    const auto frames = qor::test::recordedFrames (*layer);

    layer->setLevelDb (-6.0);
    layer->updateGains (true);
    // The block crosses the loop end: its tail part, then its head at position 0.
    const auto tail = play (*layer, 3800, 200, rate);
    const auto head = play (*layer, 0, 300, rate);

    cmn::LinearRamp reference { 1.0f };
    reference.setTarget ((float) std::pow (10.0f, -6.0f * 0.05f), steps);
    for (int i = 0; i < 500; ++i)
    {
        // The reference advances once per frame and is not restarted at the split, so the head
        // must begin about halfway down the ramp. The target is reached at i = 399 and then held.
        const auto gain = reference.getNext();
        const auto at = i < 200 ? 3800 + i : i - 200;
        const auto played = i < 200 ? tail[0][(size_t) i] : head[0][(size_t) (i - 200)];
        ASSERT_FLOAT_EQ (played, gain * frames[0][(size_t) at]) << i;
    }
}

TEST_F (LayerTest, MemoryPlaybackNearTheEndWrapsToTheBufferStart)
{
    constexpr double rate = 8000.0;
    auto layer = makeRecordingLayer (rate, 512, 0, 0);
    // Sixteen blocks of 500 fill the first second exactly, without growth, so playback at i = 100
    // must read frame 0.
    qor::test::appendSignal (*layer, [] (int ch, std::int64_t i) { return layerTestValue (ch, i); }, 0, 8000, 500);
    ASSERT_EQ (layer->getRecording().getNumFrames(), 8000);
    const auto frames = qor::test::recordedFrames (*layer);
    const auto out = play (*layer, 7900, 200, rate);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ (out[1][(size_t) i], frames[1][(size_t) ((7900 + i) % 8000)]) << i;
}

TEST_F (LayerTest, MuteAndSoloExcludeEachOtherAndAskTheOwnerToUpdate)
{
    auto layer = std::make_shared<QorLooperLayer> (owner, juce::String());
    layer->setSolo (true);
    layer->setMute (true);
    EXPECT_TRUE (layer->isMuted());
    EXPECT_FALSE (layer->isSoloed());
    layer->setSolo (true);
    EXPECT_FALSE (layer->isMuted());
    EXPECT_TRUE (layer->isSoloed());
    layer->setMute (false);
    EXPECT_TRUE (layer->isSoloed()) << "clearing one leaves the other";
    // Each of the four calls asks once: setMute switching solo off adds no second request, and the
    // last call asks even though mute was already off.
    EXPECT_EQ (owner.audibilityUpdates, 4);
}

TEST_F (LayerTest, TheEndOfARecordingFadesOutToExactlyZero)
{
    // An overdub of one loop: its last round(0.05 x rate) frames fall by 1/steps each.
    constexpr double rate = 8000.0;
    auto layer = makeRecordingLayer (rate, 256, 0, 8000);
    qor::test::appendSignal (*layer, [] (int, std::int64_t) { return 0.5f; }, 0, 8000, 256);
    layer->finishRecording (0);
    const auto frames = qor::test::recordedFrames (*layer);
    ASSERT_EQ (frames[0].size(), 8000u);
    EXPECT_EQ (frames[0][7599], 0.5f);
    // k = 1 is frame 7600 at 0.49875 and k = 400 is frame 7999 at 0, so frame 7599 is the last at
    // full value.
    for (int k = 1; k <= 400; ++k)
        ASSERT_NEAR (frames[0][(size_t) (7599 + k)], 0.5 * (1.0 - k / 400.0), 1.0e-6) << k;
    EXPECT_EQ (frames[1][7999], 0.0f);
}

TEST_F (LayerTest, AFirstLayerGrowsToItsRoundedLengthPlusOneBlock)
{
    // 3.2 s recorded at 8 kHz, the loop rounded up to 3.5 s: the memory grows by
    // (28000 + 256 - 25600) frames beyond the whole seconds it had.
    constexpr double rate = 8000.0;
    auto layer = makeRecordingLayer (rate, 256, 0, 0);
    qor::test::appendSignal (*layer, [] (int ch, std::int64_t i) { return layerTestValue (ch, i); }, 0, 25600, 256);
    ASSERT_EQ (layer->getRecording().getNumFrames(), 32000);
    layer->finishRecording (28000);
    EXPECT_EQ (layer->getRecording().getNumFrames(), 32000 + 28000 + 256 - 25600);
    const auto frames = qor::test::recordedFrames (*layer);
    // The last recorded frame must stay unfaded here, unlike after finishRecording (0) in the
    // overdub tests.
    EXPECT_EQ (frames[0][25599], layerTestValue (0, 25599)) << "the recording itself is kept";
    EXPECT_EQ (frames[0][25600], 0.0f);
}
