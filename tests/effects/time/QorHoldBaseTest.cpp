#include "effects/time/delay/QorHoldDelay.h"
#include "effects/time/delay/QorReverseDelay.h"
#include "tests/effects/time/DelayModelTestKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace qor;
using namespace qor::test;

TEST (QorHoldBase, ParameterTablesAsDefined)
{
    EXPECT_TRUE (tableMatches (*makeDelayModel<QorHoldDelay>(), R"(
        Time     | 4 | 8000 | 1 | 0 | 7999 | 3999 | 0 1 1
        Feedback | 0 | 101  | 1 | 0 | 100  | 0    | 1 0 0
        Tone     | 0 | 101  | 1 | 0 | 100  | 100  | 1 0 0
        Mix      | 0 | 101  | 1 | 0 | 100  | 85   | 1 0 0
        Hold     | 2 | 2    | 1 | 0 | 1    | 0    | 0 1 0
        Spare    | 1 | 12   | 1 | 0 | 11   | 6    | 0 0 0
        Level    | 0 | 101  | 1 | 0 | 100  | 100  | 1 0 0
        Fade     | 4 | 100  | 1 | 1 | 100  | 20   | 0 0 0)"));
    EXPECT_TRUE (tableMatches (*makeDelayModel<QorReverseDelay>(), R"(
        Time     | 4 | 7975 | 1 | 0 | 7974 | 3974 | 0 1 1
        Feedback | 0 | 101  | 1 | 0 | 100  | 44   | 1 0 0
        Tone     | 0 | 101  | 1 | 0 | 100  | 76   | 1 0 0
        Mix      | 0 | 101  | 1 | 0 | 100  | 50   | 0 0 0
        Spare    | 1 | 12   | 1 | 0 | 11   | 6    | 0 0 0
        Level    | 0 | 101  | 1 | 0 | 100  | 100  | 1 0 0
        Hold     | 2 | 2    | 1 | 0 | 1    | 0    | 0 0 0
        Fade     | 4 | 100  | 1 | 1 | 100  | 20   | 0 0 0)"));
}

TEST (QorHoldBase, SettersFollowTheirFormulas)
{
    auto hold = makeDelayModel<QorHoldDelay>();
    EXPECT_EQ (hold->getDelaySamples(), 176400.0f);  // 4000 ms, kept fractional but whole here
    EXPECT_FALSE (hold->isHolding());
    EXPECT_NEAR (std::pow ((double) hold->getFadeCoefficient(), 882.0), 0.001, 1.0e-6);  // 20 ms

    // Hold is on for any value that rounds to anything but 0, negative ones included.
    for (const auto& [value, on] : std::initializer_list<std::pair<float, bool>> {
             { 1.0f, true }, { 0.4f, false }, { 0.5f, false }, { 0.6f, true }, { -1.0f, true }, { 7.0f, true }, { 0.0f, false } })
    {
        hold->setParameter (QorHoldDelay::Hold, value);
        EXPECT_EQ (hold->isHolding(), on) << value;
    }

    // Times and fades are limited to their ranges on entry.
    hold->setParameter (QorHoldDelay::Time, 1.0e9f);
    EXPECT_EQ (hold->getDelaySamples(), 352800.0f);
    hold->setParameter (QorHoldDelay::Fade, 0.0f);
    EXPECT_NEAR (std::pow ((double) hold->getFadeCoefficient(), 44.1), 0.001, 1.0e-6);
    hold->setParameter (QorHoldDelay::Fade, -5.0f);
    EXPECT_GT (hold->getFadeCoefficient(), 0.8f);

    auto reverse = makeDelayModel<QorReverseDelay>();
    reverse->setParameter (QorReverseDelay::Time, 1974.0f);
    EXPECT_EQ (reverse->getDelaySamples(), 88200.0f);  // + 26 ms
}

class HoldSingleRepeat : public ::testing::TestWithParam<RateAndBlock>
{
};

TEST_P (HoldSingleRepeat, FeedbackZeroAndHoldOffGiveOneRepeatAtTheTime)
{
    for (const auto& [time, d] : { std::pair<float, size_t> { 0.0f, 44 }, { 99.0f, 4410 }, { 499.0f, 22050 } })
    {
        auto model = makeDelayModel<QorHoldDelay> (GetParam().rate);
        model->setParameter (QorHoldDelay::Time, time);
        model->setParameter (QorHoldDelay::Feedback, 0.0f);
        model->setParameter (QorHoldDelay::Mix, 100.0f);
        StereoSignal s (settle + 3 * d + 100);
        s.left[settle] = s.right[settle] = 0.25f;  // summed and halved: 0.25 into the ring
        const auto out = runModel (*model, s, GetParam().block);
        const auto wetL = wetOf (out.left, s.left, settle), wetR = wetOf (out.right, s.right, settle);
        EXPECT_EQ (indicesAbove (wetL, 1.0e-6f), std::vector<size_t> { d + 2 }) << time;
        EXPECT_EQ (wetL, wetR);
        EXPECT_NEAR (wetL[d + 2], 0.25f, 1.0e-5f);
    }
}

TEST_P (HoldSingleRepeat, HeldLoopRepeatsExactlyWithoutDecay)
{
    const size_t d = 4410, period = d + 2;  // one sample as ring input, one in the tap
    auto model = makeDelayModel<QorHoldDelay> (GetParam().rate);
    model->setParameter (QorHoldDelay::Time, 99.0f);
    model->setParameter (QorHoldDelay::Feedback, 0.0f);
    model->setParameter (QorHoldDelay::Mix, 100.0f);
    model->setParameter (QorHoldDelay::Hold, 1.0f);
    StereoSignal s (settle + 12 * period);
    const auto burst = noise (2000, 0.4, 3);
    std::copy (burst.begin(), burst.end(), s.left.begin() + settle);
    std::copy (burst.begin(), burst.end(), s.right.begin() + settle);
    const auto out = runModel (*model, s, GetParam().block);
    const auto wet = wetOf (out.left, s.left, settle);

    // The first repeat is the burst itself; every later one is bit-identical to it.
    for (size_t j = 0; j < period; ++j)
    {
        ASSERT_NEAR (wet[d + 2 + j], j < burst.size() ? burst[j] : 0.0f, 1.0e-5f) << j;
        for (size_t k = 1; k <= 10; ++k)
            ASSERT_EQ (wet[d + 2 + j + k * period], wet[d + 2 + j]) << "repeat " << k << ", sample " << j;
    }
}

TEST_P (HoldSingleRepeat, SwitchingHoldOffGlidesTheFeedbackBackWithTheFadeTime)
{
    const double sr = GetParam().rate;
    const int block = GetParam().block;
    const size_t d = 4410, period = d + 2;
    auto model = makeDelayModel<QorHoldDelay> (sr);
    model->setParameter (QorHoldDelay::Time, 99.0f);
    model->setParameter (QorHoldDelay::Feedback, 50.0f);  // 0.25 once hold is off
    model->setParameter (QorHoldDelay::Mix, 100.0f);
    model->setParameter (QorHoldDelay::Hold, 1.0f);

    // One loop length of 0.25 fills the held loop with a constant.
    const size_t changeAt = ((settle + 4 * period) / (size_t) block + 1) * (size_t) block;
    StereoSignal s (changeAt + 3 * period);
    std::fill (s.left.begin() + settle, s.left.begin() + settle + period, 0.25f);
    std::fill (s.right.begin() + settle, s.right.begin() + settle + period, 0.25f);
    const auto out = runModelWithChange (*model, s, block, changeAt, QorHoldDelay::Hold, 0.0f);

    // The held loop (0.25 up to the input level's glide) reaches the output unchanged until the
    // pass written after the change.
    const float held = out.left[changeAt];
    EXPECT_NEAR (held, 0.25f, 1.0e-4f);
    for (size_t i = changeAt - period; i <= changeAt + period; ++i)
        ASSERT_EQ (out.left[i], held) << "sample " << i;

    // The next pass carries the loop times the feedback as it glides from 1 to 0.25.
    const double fc = std::pow (0.001, 1.0 / (sr * 0.020));
    double maxStep = 0.0;
    for (size_t j = 0; j < period; ++j)
    {
        const double feedback = 0.25 + 0.75 * std::pow (fc, (double) j + 1.0);
        const size_t i = changeAt + 1 + period + j;
        ASSERT_NEAR (out.left[i], held * feedback, 1.0e-5) << j;
        maxStep = std::max (maxStep, (double) std::abs (out.left[i] - out.left[i - 1]));
    }
    // No click: no step larger than the glide's own first one (the held feedback sits a few
    // float steps below its glide's end, which adds a hair).
    EXPECT_LE (maxStep, 1.01 * held * 0.75 * (1.0 - fc));
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, HoldSingleRepeat, ::testing::ValuesIn (kRatesAndBlocks), rateAndBlockName);

TEST (QorReverseDelay, MixCrossfadesDryAndWet)
{
    StereoSignal s (3 * 44100);
    s.left = noise (s.size(), 0.2, 21);
    s.right = noise (s.size(), 0.2, 22);
    const auto run = [&] (float mix, float expectDry, float expectWet) {
        auto model = makeDelayModel<QorReverseDelay>();
        model->setParameter (QorReverseDelay::Time, 474.0f);  // 500 ms
        model->setParameter (QorReverseDelay::Mix, mix);
        EXPECT_FLOAT_EQ (model->getDryGain(), expectDry) << mix;
        EXPECT_FLOAT_EQ (model->getWetTarget(), expectWet) << mix;
        return runModel (*model, s, 512);
    };
    const auto wetOnly = run (100.0f, 0.0f, 1.0f);
    const auto half = run (50.0f, 0.75f, 0.75f);
    const auto dryOnly = run (0.0f, 1.0f, 0.0f);
    ASSERT_GT (rms (wetOnly.left, 44100, s.size()), 0.02);
    for (size_t i = 0; i < s.size(); ++i)
    {
        ASSERT_EQ (dryOnly.left[i], s.left[i]) << i;
        ASSERT_EQ (dryOnly.right[i], s.right[i]) << i;
        ASSERT_NEAR (half.left[i], 0.75f * s.left[i] + 0.75f * wetOnly.left[i], 1.0e-6f) << i;
        ASSERT_NEAR (half.right[i], 0.75f * s.right[i] + 0.75f * wetOnly.right[i], 1.0e-6f) << i;
    }
}

class ReverseChunks : public ::testing::TestWithParam<RateAndBlock>
{
};

TEST_P (ReverseChunks, TwoSecondsPlayGatedChunksOfOneSecond)
{
    const double sr = GetParam().rate;
    const size_t d = 88200, chunk = 44101;  // the pointers close in by two samples per sample
    auto model = makeDelayModel<QorReverseDelay> (sr);
    model->setParameter (QorReverseDelay::Time, 1974.0f);
    model->setParameter (QorReverseDelay::Feedback, 0.0f);
    model->setParameter (QorReverseDelay::Tone, 100.0f);
    model->setParameter (QorReverseDelay::Mix, 100.0f);

    // A constant input: the output is the constant times the chunk gate.
    StereoSignal s (d + d / 2 + 3 * chunk);
    std::fill (s.left.begin(), s.left.end(), 0.25f);
    std::fill (s.right.begin(), s.right.end(), 0.25f);
    const auto out = runModel (*model, s, GetParam().block);

    std::vector<size_t> minima;
    for (size_t i = d + d / 2; i + 1 < out.left.size(); ++i)
        if (out.left[i] < 0.025f && out.left[i] <= out.left[i - 1] && out.left[i] < out.left[i + 1])
            minima.push_back (i);
    ASSERT_GE (minima.size(), 2u);
    const double fc = std::pow (0.001, 1.0 / (sr * 0.020));
    for (size_t k = 0; k < minima.size(); ++k)
    {
        // Closed for the last 442 samples of each chunk, smoothed with the 20 ms fade.
        EXPECT_NEAR (out.left[minima[k]] / 0.25, std::pow (fc, 442.0), 2.0e-3) << k;
        if (k > 0)
        {
            EXPECT_EQ (minima[k] - minima[k - 1], chunk);
        }
        // Open in the middle of the chunk.
        const size_t mid = minima[k] - chunk / 2;
        EXPECT_NEAR (out.left[mid], 0.25f, 1.0e-5f);
        EXPECT_EQ (out.left[mid], out.right[mid]);
    }
}

TEST_P (ReverseChunks, EachChunkPlaysTheInputBackwardsAtNormalSpeed)
{
    const size_t d = 22050;  // 500 ms: chunks of 250 ms
    auto model = makeDelayModel<QorReverseDelay> (GetParam().rate);
    model->setParameter (QorReverseDelay::Time, 474.0f);
    model->setParameter (QorReverseDelay::Feedback, 0.0f);
    model->setParameter (QorReverseDelay::Tone, 100.0f);
    model->setParameter (QorReverseDelay::Mix, 100.0f);
    // A rising sawtooth (period 1000 samples): played backwards it falls by the same step per
    // sample.
    const size_t n = 4 * d, period = 1000;
    const float slope = 0.0008f;
    StereoSignal s (n);
    for (size_t i = 0; i < n; ++i)
        s.left[i] = s.right[i] = 0.1f + slope * (float) (i % period);
    const auto out = runModel (*model, s, GetParam().block);

    // Where the gate is open the output steps down by one input step per sample; nowhere does it
    // play forwards for ten samples in a row. The gate's splice and fade take the rest of each
    // 250 ms chunk.
    size_t falling = 0, forwardRuns = 0, run = 0, checked = 0;
    for (size_t i = 2 * d; i + 1 < n; ++i)
    {
        const float step = out.left[i + 1] - out.left[i];
        if (std::abs (step + slope) < 0.01f * slope)
            ++falling;
        run = std::abs (step - slope) < 0.01f * slope ? run + 1 : 0;
        if (run == 10)
            ++forwardRuns;
        ++checked;
    }
    EXPECT_GT ((double) falling / (double) checked, 0.8);
    EXPECT_EQ (forwardRuns, 0u);
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, ReverseChunks, ::testing::ValuesIn (kRatesAndBlocks), rateAndBlockName);
} // namespace
