#include "effects/stomps/eq/QorHpf.h"
#include "tests/effects/support/EffectTestKit.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>
#include <tuple>

namespace
{
using namespace qor;
using namespace qor::test;

std::vector<float> runMono (QorEffectDsp& model, const std::vector<float>& x, int blockSize)
{
    return runModel (model, mono (x), blockSize).left;
}

class QorHpfRun : public ::testing::TestWithParam<std::tuple<double, int>>
{
};

TEST_P (QorHpfRun, StepGivesOneThenDecaysByThePole)
{
    const auto [rate, block] = GetParam();
    QorHpf m (rate);
    m.prepare (4096, rate);
    const auto y = runMono (m, std::vector<float> (6000, 1.0f), block);
    EXPECT_EQ (y[0], 1.0f);
    EXPECT_NEAR (y[1], QorHpf::pole, 1.0e-7f);   // the guard rounds to the grid of 1.01
    EXPECT_NEAR (QorHpf::pole, 0.99987f, 1.0e-7f);
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_NEAR (y[i], std::pow ((double) QorHpf::pole, (double) i), 1.0e-4) << "sample " << i;
    // The corner frequency of the fixed pole: -3 dB near 0.91 Hz at 44100 Hz.
    EXPECT_NEAR (-std::log ((double) QorHpf::pole) * 44100.0 / (2.0 * std::numbers::pi), 0.91, 0.01);
}

TEST_P (QorHpfRun, ConstantInputSettlesToZero)
{
    const auto [rate, block] = GetParam();
    QorHpf m (rate);
    m.prepare (4096, rate);
    const auto y = runMono (m, std::vector<float> (3 * 44100, -0.7f), block);
    EXPECT_FLOAT_EQ (y[0], -0.7f);
    // The guard's grid (2^-30) holds the tail a few microvolts from zero at most.
    EXPECT_LT (std::abs (y.back()), 1.0e-5f);
    EXPECT_LE (y.back(), 0.0f);
}

TEST_P (QorHpfRun, CornerParameterDoesNotMoveThePole)
{
    const auto [rate, block] = GetParam();
    const auto x = noise (20000, 0.9, 4);
    QorHpf lowest (rate), highest (rate);
    highest.setParameterSteps (QorHpf::Fc, 1999);
    EXPECT_EQ (highest.getValue (QorHpf::Fc), 2000.0f);
    EXPECT_EQ (highest.getParamState (QorHpf::Fc), 2000.0f);
    EXPECT_EQ (runMono (lowest, x, block), runMono (highest, x, 64));
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, QorHpfRun,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0), ::testing::Values (1, 97, 4096)));

TEST (QorHpf, TinyInputsReadAsZero)
{
    QorHpf m (44100.0);
    const float belowFlush = std::bit_cast<float> (0x2FFFFFF5u);
    const float atFlush = std::bit_cast<float> (0x2FFFFFF6u);
    const auto y = runMono (m, { belowFlush, -belowFlush, 0.0f }, 3);
    EXPECT_EQ (y, (std::vector<float> { 0.0f, 0.0f, 0.0f }));

    // At the threshold the sample passes, and the guard then rounds it away (below about 4.7e-10).
    QorHpf n (44100.0);
    const auto z = runMono (n, { atFlush, 0.5f }, 2);
    EXPECT_EQ (z[0], 0.0f);
    EXPECT_NEAR (z[1], 0.5f, 1.0e-9f);
}
} // namespace
