#include "common/dsp/TwoStageConvolver.h"

#include "tests/common/dsp/TestSignals.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using cmn::FftConvolver;
using cmn::TwoStageConvolver;
using qor::test::decayingNoise;
using qor::test::directConvolution;
using qor::test::noise;

/** Runs x through the convolver in calls of callSize samples, in place as the chain does. */
template <typename Convolver>
std::vector<float> run (Convolver& c, std::vector<float> x, int callSize)
{
    for (size_t pos = 0; pos < x.size(); pos += (size_t) callSize)
    {
        const auto n = std::min ((size_t) callSize, x.size() - pos);
        c.process (x.data() + pos, x.data() + pos, (int) n);
    }
    return x;
}

/** Largest difference to the reference, against the reference's peak. */
double relativeError (const std::vector<float>& y, const std::vector<double>& reference)
{
    double error = 0.0, peak = 0.0;
    for (size_t i = 0; i < y.size(); ++i)
    {
        error = std::max (error, std::abs ((double) y[i] - reference[i]));
        peak = std::max (peak, std::abs (reference[i]));
    }
    return error / peak;
}

struct TwoStageSplitCase
{
    size_t impulseLength;
    size_t preDelay;      // leading zeros: a head that is silent
    int blockSize;
    int callSize;
};

class TwoStageConvolverCases : public ::testing::TestWithParam<TwoStageSplitCase> {};

// The sum of both stages is the direct convolution from the very first sample, for any host
// block, any call size (also calls larger than the block) and a head that holds nothing.
TEST_P (TwoStageConvolverCases, MatchesDirectConvolution)
{
    const auto c = GetParam();
    auto h = decayingNoise (c.impulseLength, 11);
    h.insert (h.begin(), c.preDelay, 0.0f);
    const auto x = noise (2 * h.size() + 3000, 12);

    TwoStageConvolver conv;
    ASSERT_TRUE (conv.init (c.blockSize, h.data(), h.size()));
    ASSERT_TRUE (conv.getTail().isActive()) << "the case must exercise the tail stage";
    if (c.preDelay == 0)
        EXPECT_EQ (conv.getTail().getStepLength(), conv.getHead().getPartitionLength());
    else
        EXPECT_FALSE (conv.getHead().isActive()) << "the head holds only the silent start";

    const auto y = run (conv, x, c.callSize);
    const auto reference = directConvolution (x, h.data(), h.size());
    EXPECT_LT (relativeError (y, reference), 1.0e-5) << "block " << c.blockSize << " calls " << c.callSize;
}

INSTANTIATE_TEST_SUITE_P (Sizes, TwoStageConvolverCases,
                          ::testing::Values (TwoStageSplitCase { 12000, 0, 64, 64 },
                                             TwoStageSplitCase { 12000, 0, 128, 128 },
                                             TwoStageSplitCase { 12000, 0, 48, 17 },
                                             TwoStageSplitCase { 12000, 0, 64, 1000 },
                                             TwoStageSplitCase { 9000, 0, 1, 1 },
                                             TwoStageSplitCase { 9000, 6000, 32, 32 }));

// A long impulse through both stages gives what the single uniform stage gives, within rounding,
// at both common rates' block sizes.
TEST (TwoStageConvolver, MatchesTheUniformConvolverOnALongImpulse)
{
    const auto h = decayingNoise (88200, 13);
    const auto x = noise (140000, 14);

    for (int block : { 64, 512 })
    {
        TwoStageConvolver split;
        FftConvolver uniform;
        ASSERT_TRUE (split.init (block, h.data(), h.size()));
        ASSERT_TRUE (uniform.init (block, h.data(), h.size()));
        ASSERT_TRUE (split.getTail().isActive());
        EXPECT_LT (split.getHead().getNumSegments(), uniform.getNumSegments() / 4);

        const auto a = run (split, x, block);
        const auto b = run (uniform, x, block);
        std::vector<double> reference (b.begin(), b.end());
        EXPECT_LT (relativeError (a, reference), 1.0e-5) << "block " << block;
    }
}

// Short impulses keep the single stage: one stage is cheaper there, and its layout is what the
// convolution block has always had.
TEST (TwoStageConvolver, ShortImpulsesKeepOneStage)
{
    struct Case { size_t partition, length; };
    for (auto c : { Case { 16, 1000 }, Case { 64, 1000 }, Case { 256, 4096 }, Case { 1024, 20000 } })
        EXPECT_EQ (TwoStageConvolver::chooseTailPartition (c.partition, c.length), 0u) << c.partition << " " << c.length;

    for (auto c : { Case { 64, 88200 }, Case { 32, 441000 }, Case { 256, 441000 } })
    {
        const auto t = TwoStageConvolver::chooseTailPartition (c.partition, c.length);
        EXPECT_GE (t, cmn::FftTailConvolver::minStepsPerBlock * c.partition);
        EXPECT_LE (t, TwoStageConvolver::maxTailPartition);
        EXPECT_EQ (t & (t - 1), 0u) << "a power of two";
    }
}

// The audio thread never allocates, through block boundaries and tail steps alike; the gain
// scales both stages.
TEST (TwoStageConvolver, ProcessNeitherAllocatesNorLosesTheGain)
{
    const auto h = decayingNoise (30000, 15);
    TwoStageConvolver conv;
    ASSERT_TRUE (conv.init (128, h.data(), h.size()));
    ASSERT_TRUE (conv.getTail().isActive());
    conv.setGain (0.25f);

    const auto x = noise (70000, 16);
    std::vector<float> y (x.size());
    {
        qor::test::AllocationCounter counter;
        for (size_t pos = 0; pos < x.size(); pos += 128)
        {
            const auto n = std::min ((size_t) 128, x.size() - pos);
            conv.process (x.data() + pos, y.data() + pos, (int) n);
        }
        EXPECT_EQ (counter.count(), 0);
    }
    auto reference = directConvolution (x, h.data(), h.size());
    for (auto& v : reference)
        v *= 0.25;
    EXPECT_LT (relativeError (y, reference), 1.0e-5);
}

// Preparing again with the same block and rate keeps every state: the convolution runs on
// without a seam.
TEST (TwoStageConvolver, PreparingTheSamePairKeepsState)
{
    const auto h = decayingNoise (20000, 17);
    juce::AudioBuffer<float> impulse (1, (int) h.size());
    impulse.copyFrom (0, 0, h.data(), (int) h.size());

    TwoStageConvolver conv;
    ASSERT_TRUE (conv.setImpulse (impulse, 1, 48000.0));
    ASSERT_TRUE (conv.prepare (64, 48000.0));
    ASSERT_TRUE (conv.getTail().isActive());

    const auto x = noise (45000, 18);
    std::vector<float> y (x.size());
    for (size_t pos = 0; pos < x.size(); pos += 64)
    {
        if (pos == 20032)
        {
            ASSERT_TRUE (conv.prepare (64, 48000.0));
        }
        conv.process (x.data() + pos, y.data() + pos, (int) std::min ((size_t) 64, x.size() - pos));
    }
    EXPECT_LT (relativeError (y, directConvolution (x, h.data(), h.size())), 1.0e-5);
}
} // namespace
