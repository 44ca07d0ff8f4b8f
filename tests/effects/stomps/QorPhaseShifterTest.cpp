#include "effects/stomps/sim/QorPhaseShifter.h"
#include "effects/stomps/sim/WidenerDither.h"
#include "tests/effects/support/EffectTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>

namespace
{
using namespace qor;
using namespace qor::test;

std::unique_ptr<QorPhaseShifter> makeShifter (double rate, float shift, float mix)
{
    auto m = std::make_unique<QorPhaseShifter> (rate);
    m->setParameterSteps (QorPhaseShifter::Shift, (int) shift);
    m->setParameterSteps (QorPhaseShifter::Mix, (int) mix);
    m->prepare (4096, rate);
    return m;
}

/** The shifter at a fixed delay D, written on its own: sin (x/4), the all-pass
    u[n] = s[n] - g u[n-D], y[n] = g u[n] + u[n-D], the cosine bend and the mix. */
std::vector<double> reference (const std::vector<float>& x, int delay, double mix)
{
    constexpr double g = 0.6180339887498949;
    std::vector<double> u (x.size()), out (x.size());
    for (size_t n = 0; n < x.size(); ++n)
    {
        const double s = std::sin ((double) x[n] / 4.0);
        const double past = n >= (size_t) delay ? u[n - (size_t) delay] : 0.0;
        u[n] = s - g * past;
        const double y = g * u[n] + past;
        const double bend = 1.0 - std::cos (std::abs (y));
        const double w = 4.0 * (y > 0.0 ? y - bend : y + bend);
        out[n] = mix * w + (1.0 - mix) * (double) x[n];
    }
    return out;
}

class QorPhaseShifterAllpass : public ::testing::TestWithParam<std::tuple<int, int, int>>
{
};

TEST_P (QorPhaseShifterAllpass, MatchesTheAllpassAtItsDelay)
{
    const auto [shift, mix, block] = GetParam();
    const int target = QorPhaseShifter::delayTarget ((float) shift / 100.0f);
    for (const double rate : { 44100.0, 48000.0 })
    {
        auto m = makeShifter (rate, (float) shift, (float) mix);
        StereoSignal x (8000);
        x.left = noise (x.size(), 0.9, 10);
        x.right = sine (220.0, 0.7, x.size(), rate);
        // A silent first sample: the shifter's very first write lands in a slot that the
        // one-sample delay never reads, so the history starts from (nearly) nothing on both sides.
        x.left[0] = 0.0f;
        x.right[0] = 0.0f;
        const auto y = runModel (*m, x, block);
        EXPECT_EQ (m->getCurrentDelay(), target);
        const auto refL = reference (x.left, std::max (target, 1), (double) mix / 100.0);
        const auto refR = reference (x.right, std::max (target, 1), (double) mix / 100.0);
        for (size_t i = 0; i < x.size(); ++i)
        {
            ASSERT_NEAR (y.left[i], refL[i], 2.0e-6) << "sample " << i << " at " << rate << " Hz";
            ASSERT_NEAR (y.right[i], refR[i], 2.0e-6) << "sample " << i << " at " << rate << " Hz";
        }
    }
}

// Shift 0 is the one-sample all-pass; 50 gives 187 samples; 100 the longest, 1501.
INSTANTIATE_TEST_SUITE_P (Table, QorPhaseShifterAllpass,
                          ::testing::Values (std::tuple { 0, 100, 64 }, std::tuple { 50, 100, 1 },
                                             std::tuple { 100, 100, 4096 }, std::tuple { 37, 40, 129 },
                                             std::tuple { 100, 0, 256 }));

TEST (QorPhaseShifter, DelayTargets)
{
    EXPECT_EQ (QorPhaseShifter::delayTarget (0.0f), 0);
    EXPECT_EQ (QorPhaseShifter::delayTarget (0.5f), 187);   // 0.125 x 1501, truncated
    EXPECT_EQ (QorPhaseShifter::delayTarget (1.0f), 1501);
}

TEST (QorPhaseShifter, LargeJumpsAreImmediateAndSmallOnesMoveOncePerPassOfTheRing)
{
    // More than 1500 samples away the delay jumps; otherwise it moves towards the target only
    // where the pointer passes the ring's seam, at most once per pass (a pass lasts delay + 1
    // samples) and by at most slotsPerPass slots, and it gets there.
    struct Move
    {
        float from, to;
    };
    for (const auto mv : { Move { 0, 100 }, Move { 100, 0 }, Move { 100, 90 }, Move { 10, 50 }, Move { 50, 10 },
                           Move { 60, 100 } })
    {
        auto m = makeShifter (44100.0, mv.from, 100.0f);
        runModel (*m, mono (noise (10, 0.5, 1)), 10);
        const int from = QorPhaseShifter::delayTarget (mv.from / 100.0f);
        const int to = QorPhaseShifter::delayTarget (mv.to / 100.0f);
        ASSERT_EQ (m->getCurrentDelay(), from);
        m->setParameter (QorPhaseShifter::Shift, mv.to);

        const auto x = mono (noise (44100 * 20, 0.5, 2));
        if (std::abs (to - from) > QorPhaseShifter::maxDelay - 1)
        {
            runModel (*m, StereoSignal (1), 1);
            EXPECT_EQ (m->getCurrentDelay(), to) << mv.from << " to " << mv.to;
            continue;
        }
        int delay = from;
        long lastMove = -1;
        for (size_t i = 0; i < x.size() && delay != to; ++i)
        {
            const float* in[] = { &x.left[i], &x.right[i], &x.dry[i] };
            float l = 0, r = 0;
            float* out[] = { &l, &r };
            m->process (nullptr, in, out, 1);
            const int now = m->getCurrentDelay();
            if (now == delay)
                continue;
            ASSERT_TRUE (std::isfinite (l));
            // Towards the target, by at most one pass's slots, at least a pass after the last move.
            const bool growing = to > delay;
            EXPECT_EQ (now > delay, growing) << mv.from << " to " << mv.to << " at " << i;
            EXPECT_LE (std::abs (now - delay), QorPhaseShifter::slotsPerPass (delay, growing)) << i;
            if (lastMove >= 0)
            {
                EXPECT_GE ((long) i - lastMove, (long) std::min (now, delay) + 1) << i;
            }
            lastMove = (long) i;
            delay = now;
        }
        EXPECT_EQ (delay, to) << mv.from << " to " << mv.to << " not reached in 20 s";
    }
}

TEST (QorPhaseShifter, DryMixGivesTheDitheredInput)
{
    auto m = makeShifter (44100.0, 60.0f, 0.0f);
    std::vector<float> x = noise (5000, 1.0, 6);
    std::fill (x.begin() + 2000, x.begin() + 2500, 0.0f);
    const auto y = runModel (*m, mono (x), 300);
    WidenerDither d (0);
    for (size_t i = 0; i < x.size(); ++i)
    {
        const float expected = x[i] != 0.0f ? x[i] : (float) d.next();
        ASSERT_EQ (y.left[i], expected) << "sample " << i;
    }
}

TEST (QorPhaseShifter, SilenceIsReplacedByDither)
{
    auto m = makeShifter (44100.0, 30.0f, 100.0f);
    const auto y = runModel (*m, StereoSignal (20000), 2048);
    EXPECT_GT (maxAbs (y.left), 0.0f);
    EXPECT_LT (maxAbs (y.left), 1.0e-14f);
    EXPECT_LT (maxAbs (y.right), 1.0e-14f);
    EXPECT_EQ (y.left, y.right);   // both channels start their generators at the same seed
}
} // namespace
