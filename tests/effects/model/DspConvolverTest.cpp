/*
 * Compares the convolver block with a direct convolution in double precision, with the bare FFT
 * engine, or with a second block fed the same noise. An impulse is stored with its own sample
 * rate, prepare then fits it to the processing rate and block size, and process filters one mono
 * stream in calls of varying length. The helpers build seeded impulses, load blocks and cut the
 * input into calls, so tests differ mainly in sizes and gains. The last test places the block
 * ahead of an equaliser in a whole chain and expects the same samples as running both by hand.
 */
#include "effects/model/DspConvolver.h"
#include "effects/model/DspEq.h"

#include "tests/common/dsp/TestSignals.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using DspConvolver = qor::QorEffectDspChain::DspConvolver;

using qor::test::noise;

// Channel ch uses seed + ch, so channels hold different noise: seed 7 gives channels from seeds 7
// and 8. The stereo test depends on this to tell channel 0 from channel 1.
juce::AudioBuffer<float> decayingImpulse (int channels, int length, unsigned seed)
{
    juce::AudioBuffer<float> h (channels, length);

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto values = qor::test::decayingNoise (static_cast<size_t> (length), seed + static_cast<unsigned> (ch));
        h.copyFrom (ch, 0, values.data(), length);
    }

    return h;
}

std::vector<double> directConvolution (const std::vector<float>& x, const float* h, int length)
{
    return qor::test::directConvolution (x, h, static_cast<size_t> (length));
}

// Stores a mono impulse at the processing rate and prepares each block for blockSize.
void loadAll (std::initializer_list<DspConvolver*> blocks, const juce::AudioBuffer<float>& h, int blockSize)
{
    for (auto* block : blocks)
    {
        // A failed ASSERT leaves this helper, not the test that called it, so the remaining blocks
        // stay unloaded while the test carries on.
        ASSERT_TRUE (block->setImpulse (h, 1, 44100.0));
        block->prepare (blockSize, 44100.0);
    }
}

// Feeds x in consecutive calls, so the block must carry its tail from one to the next. callSize
// must be positive or the loop would not advance.
std::vector<float> run (DspConvolver& block, const std::vector<float>& x, int callSize)
{
    std::vector<float> y (x.size());

    for (size_t pos = 0; pos < x.size(); pos += static_cast<size_t> (callSize))
    {
        // The last call takes what is left: 500 samples in calls of 64 make seven full calls and
        // one of 52.
        const auto n = std::min (static_cast<size_t> (callSize), x.size() - pos);
        block.process (nullptr, x.data() + pos, y.data() + pos, static_cast<int> (n));
    }

    return y;
}

// The tolerance scales with the expected peak, so loud and quiet impulses are held to the same
// relative accuracy. Index i is compared with index i, which means a delayed output fails as well.
void expectConvolution (const std::vector<float>& y, const std::vector<double>& expected, double scale = 1.0)
{
    const double peak = qor::test::peakOf (expected) * std::abs (scale);

    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_NEAR (y[i], expected[i] * scale, 1.0e-5 * peak) << i;
}

TEST (DspConvolver, OneSampleImpulseMultipliesAllThreeGains)
{
    juce::AudioBuffer<float> h (1, 1);
    h.setSample (0, 0, 0.5f);

    DspConvolver block;
    ASSERT_TRUE (block.setImpulse (h, 1, 44100.0));
    block.setImpulseGain (0.8f);
    block.setOutputGain (1.5f);
    block.prepare (64, 44100.0);

    const auto x = noise (500, 1);
    const auto y = run (block, x, 64);

    // One impulse sample reduces convolution to a multiplication, here by 0.5 * 0.8 * 1.5 = 0.6.
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (y[i], x[i] * 0.5f * 0.8f * 1.5f, 1.0e-6f) << i;
}

// The partition is the block size raised to a power of two, with 16 as the smallest here: 48 gives
// 64, and 4 gives 16. The segment count is the 1000-sample impulse divided by the partition,
// rounded up: 1000 / 64 = 15.6 gives 16, and 1000 / 16 = 62.5 gives 63.
struct BlockCase
{
    int blockSize;
    int callSize;
    size_t partition;
    size_t segments;
};

class DspConvolverBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P (DspConvolverBlocks, MatchesDirectConvolutionFromTheFirstSample)
{
    const auto c = GetParam();
    const auto h = decayingImpulse (1, 1000, 2);

    DspConvolver block;
    ASSERT_TRUE (block.setImpulse (h, 1, 44100.0));
    block.prepare (c.blockSize, 44100.0);
    EXPECT_EQ (block.getConvolver().getPartitionLength(), c.partition);
    EXPECT_EQ (block.getConvolver().getSegmentLength(), 2 * c.partition);
    EXPECT_EQ (block.getConvolver().getNumSegments(), c.segments);

    const auto x = noise (2500, 3);
    // The case with calls of 1000 exceeds its prepared size of 48, so process has to accept calls
    // longer than prepare announced.
    expectConvolution (run (block, x, c.callSize), directConvolution (x, h.getReadPointer (0), 1000));
}

INSTANTIATE_TEST_SUITE_P (Sizes, DspConvolverBlocks,
                          ::testing::Values (BlockCase { 256, 256, 256, 4 },
                                             BlockCase { 48, 48, 64, 16 },
                                             BlockCase { 48, 1000, 64, 16 },
                                             BlockCase { 4, 4, 16, 63 },
                                             BlockCase { 1, 1, 16, 63 }));

TEST (DspConvolver, CallsOf48EqualOneLongCall)
{
    const auto h = decayingImpulse (1, 700, 4);
    DspConvolver chunked, whole;

    loadAll ({ &chunked, &whole }, h, 48);

    const auto x = noise (48 * 30, 5);
    const auto a = run (chunked, x, 48);
    // A single call of 1440 samples is thirty times the prepared block size.
    const auto b = run (whole, x, static_cast<int> (x.size()));

    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (a[i], b[i], 1.0e-5f) << i;
}

TEST (DspConvolver, ImpulseAtFortyEightKilohertzIsResampled)
{
    const auto h = decayingImpulse (1, 48000, 6);
    DspConvolver block;
    ASSERT_TRUE (block.setImpulse (h, 1, 48000.0));
    block.prepare (256, 44100.0);
    // One second of impulse must remain one second, so 48000 samples at 48 kHz become 44100 at the
    // processing rate.
    EXPECT_EQ (block.getConvolver().getPreparedImpulse().getNumSamples(), 44100);
    EXPECT_TRUE (block.getConvolver().isActive());
}

TEST (DspConvolver, StereoImpulseConvolvesChannelZero)
{
    const auto h = decayingImpulse (2, 300, 7);
    DspConvolver block;
    ASSERT_TRUE (block.setImpulse (h, 2, 44100.0));
    block.prepare (128, 44100.0);

    const auto x = noise (1000, 8);
    expectConvolution (run (block, x, 128), directConvolution (x, h.getReadPointer (0), 300));
}

TEST (DspConvolver, EmptyBlockOutputsSilence)
{
    const auto x = noise (256, 9);

    DspConvolver noImpulse;
    noImpulse.setOutputGain (2.0f);
    noImpulse.prepare (256, 44100.0);
    // Without an impulse the block gives zeros rather than passing its input through.
    EXPECT_EQ (run (noImpulse, x, 256), std::vector<float> (256, 0.0f));

    DspConvolver zeroBlock;
    ASSERT_TRUE (zeroBlock.setImpulse (decayingImpulse (1, 100, 10), 1, 44100.0));
    zeroBlock.prepare (0, 44100.0);
    EXPECT_EQ (run (zeroBlock, x, 64), std::vector<float> (256, 0.0f));

    juce::AudioBuffer<float> quiet (1, 400);
    // Convolving with this would give small non-zero values, since 400 * 0.5e-6 adds up to 2e-4.
    // Exact zeros below therefore show that the impulse counts as silent.
    for (int i = 0; i < 400; ++i)
        quiet.setSample (0, i, 0.5e-6f);

    DspConvolver silentImpulse;
    ASSERT_TRUE (silentImpulse.setImpulse (quiet, 1, 44100.0));
    silentImpulse.prepare (64, 44100.0);
    EXPECT_EQ (run (silentImpulse, x, 64), std::vector<float> (256, 0.0f));
}

TEST (DspConvolver, OutputGainOfExactlyOneLeavesTheConvolutionUntouched)
{
    const auto h = decayingImpulse (1, 500, 11);
    const auto x = noise (1000, 12);

    cmn::FftConvolver engine;
    ASSERT_TRUE (engine.setImpulse (h, 1, 44100.0));
    engine.prepare (100, 44100.0);
    std::vector<float> expected (x.size());
    for (size_t pos = 0; pos < x.size(); pos += 100)
        engine.process (x.data() + pos, expected.data() + pos, 100);

    DspConvolver unity, half;
    loadAll ({ &unity, &half }, h, 100);
    // The gain is set after prepare and must still take effect without another one.
    half.setOutputGain (0.5f);

    EXPECT_EQ (run (unity, x, 100), expected);

    const auto scaled = run (half, x, 100);
    // Halving a float changes just its exponent at these levels, so exact equality can be asked
    // for.
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (scaled[i], expected[i] * 0.5f) << i;
}

TEST (DspConvolver, InPlaceProcessingAllocatesNothing)
{
    const auto h = decayingImpulse (1, 2000, 13);
    DspConvolver separate, inPlace;

    loadAll ({ &separate, &inPlace }, h, 256);

    auto x = noise (1024, 14);
    // Computed before the counter exists, because run allocates its result vector.
    const auto expected = run (separate, x, 256);

    qor::test::AllocationCounter counter;
    for (size_t pos = 0; pos < x.size(); pos += 256)
        inPlace.process (nullptr, x.data() + pos, x.data() + pos, 256);

    EXPECT_EQ (counter.count(), 0);
    EXPECT_EQ (x, expected);
}

TEST (DspConvolver, RefusedImpulseLeavesTheBlockSilent)
{
    DspConvolver block;
    // An impulse rate of 500 Hz is refused. The block must still accept prepare and process
    // afterwards.
    EXPECT_FALSE (block.setImpulse (decayingImpulse (1, 100, 15), 1, 500.0));
    block.prepare (64, 44100.0);

    const auto x = noise (128, 16);
    EXPECT_EQ (run (block, x, 64), std::vector<float> (128, 0.0f));
}
} // namespace

namespace
{
// A chain model that plays its list at unity output gain.
struct UnityChain final : qor::QorEffectDspChain
{
    UnityChain() : QorEffectDspChain (44100.0)
    {
        // Setting current value and target together leaves no ramp to run, which would otherwise
        // scale the first samples and break the exact comparison.
        getRamp (outputGainRamp).setCurrentAndTarget (1.0f);
    }
};

TEST (DspConvolver, RunsFirstInABlockChainBeforeAnEqualiser)
{
    const auto h = decayingImpulse (1, 900, 17);
    // Builds a new pair on each call, since convolver history and filter states must not be shared
    // between the chain and the reference.
    auto makeBlocks = [&h] (qor::QorEffectDspChain* owner)
    {
        auto conv = std::make_shared<DspConvolver> (owner);
        conv->setImpulse (h, 1, 44100.0);
        conv->setImpulseGain (0.7f);
        auto eq = std::make_shared<qor::QorEffectDspChain::DspEq> (owner);
        eq->getProcessor().addFilter (2, 120.0f, 0.7071f, 0.0f);
        eq->getProcessor().addFilter (8, 2500.0f, 1.5f, 4.0f);
        return qor::QorEffectDspChain::DspList { conv, eq };
    };

    UnityChain chain;
    chain.prepare (128, 44100.0);
    chain.submitDspBank (makeBlocks (&chain), false);

    // The same blocks run by hand, one after the other.
    auto reference = makeBlocks (nullptr);
    for (auto& block : reference)
        block->prepare (128, 44100.0);

    const auto x = noise (128 * 12, 18);
    std::vector<float> viaChain (x.size()), byHand (x.size());

    for (size_t pos = 0; pos < x.size(); pos += 128)
    {
        const float* in[] = { x.data() + pos };
        float* out[] = { viaChain.data() + pos };
        chain.process (nullptr, in, out, 128);

        // The first block reads the input, and the next reads what it left in byHand and works in
        // place.
        for (auto& block : reference)
            block->process (nullptr, block == reference.front() ? x.data() + pos : byHand.data() + pos, byHand.data() + pos, 128);
    }

    EXPECT_EQ (viaChain, byHand);
}
} // namespace
