#include "common/dsp/FftTailConvolver.h"

#include "tests/common/dsp/TestSignals.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using cmn::FftTailConvolver;
using qor::test::decayingNoise;
using qor::test::directConvolution;
using qor::test::noise;

struct TailCase
{
    size_t step, partition, tailLength;
    size_t callSize;
    size_t expectedRadix; // 1: both large transforms run whole
};

class FftTailConvolverCases : public ::testing::TestWithParam<TailCase> {};

// The tail alone is the convolution with the impulse delayed by two partitions, whether its
// large transforms run whole or spread over the steps, for any call size.
TEST_P (FftTailConvolverCases, IsTheConvolutionFromTwoPartitionsOn)
{
    const auto c = GetParam();
    const auto tail = decayingNoise (c.tailLength, 21);
    FftTailConvolver conv;
    ASSERT_TRUE (conv.init (c.step, c.partition, tail.data(), tail.size()));
    EXPECT_EQ (conv.getRadix(), c.expectedRadix);

    std::vector<float> delayed (2 * c.partition, 0.0f);
    delayed.insert (delayed.end(), tail.begin(), tail.end());

    const auto x = noise (delayed.size() + 5 * c.partition, 22);
    std::vector<float> y (x.size());
    {
        qor::test::AllocationCounter counter;
        for (size_t pos = 0; pos < x.size(); pos += c.callSize)
        {
            const auto n = std::min (c.callSize, x.size() - pos);
            conv.process (x.data() + pos, y.data() + pos, n);
        }
        EXPECT_EQ (counter.count(), 0) << "the audio thread never allocates";
    }

    const auto reference = directConvolution (x, delayed.data(), delayed.size());
    double error = 0.0;
    for (size_t i = 0; i < y.size(); ++i)
        error = std::max (error, std::abs ((double) y[i] - reference[i]));
    EXPECT_LT (error / qor::test::peakOf (reference), 1.0e-5)
        << "step " << c.step << " partition " << c.partition << " calls " << c.callSize;
}

INSTANTIATE_TEST_SUITE_P (Splits, FftTailConvolverCases,
                          ::testing::Values (TailCase { 64, 256, 3000, 64, 1 },
                                             TailCase { 16, 256, 3000, 16, 4 },
                                             TailCase { 8, 256, 2000, 7, 8 },
                                             TailCase { 16, 1024, 5000, 16, 16 },
                                             TailCase { 16, 1024, 5000, 1000, 16 },
                                             TailCase { 64, 512, 700, 1, 2 }));

// The split always leaves the products a step, is used where a whole large transform would be
// the costliest step of a block (many steps, few partitions), and never where a block has too
// few steps to spread it.
TEST (FftTailConvolver, RadixLeavesStepsForTheProducts)
{
    for (size_t steps : { 4u, 7u, 8u, 14u, 26u, 32u, 128u, 512u })
        for (size_t partitions : { 1u, 5u, 50u, 500u })
        {
            const auto r = FftTailConvolver::chooseRadix (steps, 8192, partitions);
            EXPECT_EQ (r & (r - 1), 0u) << "a power of two";
            EXPECT_LE (r, FftTailConvolver::maxRadix);
            if (r > 1)
            {
                EXPECT_GE (steps, 3 * r + 2) << steps << " steps, " << partitions << " partitions";
            }
        }

    EXPECT_EQ (FftTailConvolver::chooseRadix (4, 8192, 5), 1u);
    EXPECT_EQ (FftTailConvolver::chooseRadix (7, 8192, 5), 1u);
    EXPECT_GT (FftTailConvolver::chooseRadix (128, 8192, 5), 1u);
    EXPECT_GT (FftTailConvolver::chooseRadix (32, 2048, 214), 1u);
}
} // namespace
