#include "effects/time/modulation/QorDuoPhase.h"
#include "tests/effects/support/EffectTestKit.h"
#include "tests/effects/time/TimeModelFactory.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace qor;
using namespace qor::test;
using P = QorDuoPhase;

std::shared_ptr<P> makePhaser (double rate = 44100.0)
{
    return make<P> (rate);
}

TEST (QorDuoPhase, ParameterTableAsDefined)
{
    EXPECT_TRUE (tableMatches (*makePhaser(), R"(
        Speed A         | 8 | 101  | 1 | 0 | 100  | 40  | 1 1 1
        Depth           | 0 | 101  | 1 | 0 | 100  | 76  | 1 0 0
        Feedback        | 0 | 101  | 1 | 0 | 100  | 15  | 1 0 0
        Speed B         | 8 | 101  | 1 | 0 | 100  | 20  | 1 0 0
        Mode            | 1 | 5    | 1 | 0 | 4    | 2   | 0 0 0
        Spare           | 1 | 12   | 1 | 0 | 11   | 6   | 0 0 0
        Sweep Smoothing | 8 | 2001 | 1 | 0 | 2000 | 320 | 0 0 0)"));
}

/** One phaser chain worked out on its own in double at a fixed coefficient a: six first-order
    all-passes y = -a x + x_prev + a y_prev, the last fed back by fb into the (limited) chain
    input, and the result dry * input + wet * last stage. The chain runs one sample behind its
    input. */
std::vector<double> chainReference (const std::vector<double>& x, double a, double fb)
{
    const double g = 0.706451476;
    std::vector<double> out (x.size(), 0.0);
    double xPrev[6] {}, yPrev[6] {};
    for (size_t i = 1; i < x.size(); ++i)
    {
        const double in = x[i - 1];
        double cur = std::clamp (in + fb * yPrev[5], -1.0, 1.0);
        for (int k = 0; k < 6; ++k)
        {
            const double y = -a * cur + xPrev[k] + a * yPrev[k];
            xPrev[k] = cur;
            yPrev[k] = y;
            cur = y;
        }
        out[i] = std::clamp (g * cur + g * in, -1.0, 1.0);
    }
    return out;
}

struct ParkedCase
{
    int mode;
    float feedback;
    double rate;
    int blockSize;
};

void PrintTo (const ParkedCase& c, std::ostream* os)
{
    *os << "mode " << c.mode << " feedback " << c.feedback << " @" << c.rate << "/" << c.blockSize;
}

class DuoPhaseParked : public ::testing::TestWithParam<ParkedCase>
{
};

// Depth 0 parks both sweeps at F^2 = 1, so both coefficients settle at 0.9921876 - 0.5: the
// model then matches two fixed all-pass chains, wired in parallel (left through A, right through
// B) or in series (the mono input through A, then B, on both sides). Feedback 100 is a factor of
// 0.875 from the last stage back to the chain input.
TEST_P (DuoPhaseParked, MatchesFixedAllPassChains)
{
    const auto& c = GetParam();
    auto model = makePhaser (c.rate);
    model->setParameter (P::Depth, 0.0f);
    model->setParameter (P::Feedback, c.feedback);
    model->setParameter (P::Mode, (float) c.mode);
    model->setParameter (P::SweepSmoothing, 2000.0f);
    runModel (*model, StereoSignal (44100), c.blockSize);
    // The sweep's smoothing stops a few float steps short of 1, which leaves the coefficient
    // within 1e-4 of the parked value; the reference takes the coefficient where it stands.
    const double a = model->getCoefficient (P::ChainA);
    EXPECT_NEAR (a, 0.992187619 - 0.5, 1.0e-4);
    EXPECT_EQ (model->getCoefficient (P::ChainB), (float) a);
    EXPECT_EQ (model->getFeedbackTarget(), c.feedback == 100.0f ? 0.875f : 0.0f);
    // The feedback glide, too, stops a few float steps short of its target.
    const double fb = model->getFeedback();
    EXPECT_NEAR (fb, model->getFeedbackTarget(), 1.0e-4);

    const size_t n = 6000;
    StereoSignal s (n);
    s.left = noise (n, 0.15, 31);
    s.right = noise (n, 0.15, 32);
    std::fill (s.left.begin() + 3000, s.left.end(), 0.0f);  // and the tails
    std::fill (s.right.begin() + 3000, s.right.end(), 0.0f);
    const auto out = runModel (*model, s, c.blockSize);
    EXPECT_EQ (model->getCoefficient (P::ChainA), (float) a);

    std::vector<double> l (s.left.begin(), s.left.end()), r (s.right.begin(), s.right.end()), m (n);
    for (size_t i = 0; i < n; ++i)
        m[i] = 0.5 * l[i] + 0.5 * r[i];
    const bool parallel = c.mode >= 2;
    std::vector<double> el, er;
    if (parallel)
    {
        el = chainReference (l, a, fb);
        er = chainReference (r, a, fb);
    }
    else
        el = er = chainReference (chainReference (m, a, fb), a, fb);

    for (size_t i = 0; i < n; ++i)
    {
        ASSERT_NEAR (out.left[i], el[i], 2.0e-5) << i;
        ASSERT_NEAR (out.right[i], er[i], 2.0e-5) << i;
    }
}

std::vector<ParkedCase> parkedCases()
{
    std::vector<ParkedCase> all;
    const int blocks[] = { 1, 96, 235, 4096 };
    size_t k = 0;
    for (const double rate : { 44100.0, 48000.0 })
        for (const int mode : { 0, 1, 2, 4 })
            for (const float feedback : { 0.0f, 100.0f })
                all.push_back ({ mode, feedback, rate, blocks[k++ % std::size (blocks)] });
    return all;
}

INSTANTIATE_TEST_SUITE_P (Modes, DuoPhaseParked, ::testing::ValuesIn (parkedCases()));

enum class SweepB { Own, Locked, HalfTurnAway };

class DuoPhaseSweep : public ::testing::TestWithParam<std::pair<int, SweepB>>
{
};

// LFO B runs on its own speed, on LFO A's phase, or half a turn from it: with the speeds set far
// apart, the locked modes give identical values, and the opposed mode puts B's peak half a period
// after A's.
TEST_P (DuoPhaseSweep, LfoBFollowsTheModesPhaseRule)
{
    auto model = makePhaser();
    model->setParameter (P::Mode, (float) GetParam().first);
    model->setParameter (P::Depth, 100.0f);
    model->setParameter (P::SpeedA, 50.0f);  // 1.05 Hz: a turn is 42,000 samples
    model->setParameter (P::SpeedB, 90.0f);
    model->setParameter (P::SweepSmoothing, 2000.0f);
    runModel (*model, StereoSignal (44100), 441);

    const int block = 60, blocks = 42000 / block;
    std::vector<float> a, b;
    double maxDifference = 0.0;
    for (int i = 0; i < blocks; ++i)
    {
        runModel (*model, StereoSignal ((size_t) block), block);
        a.push_back (model->getLfoValue (P::ChainA));
        b.push_back (model->getLfoValue (P::ChainB));
        maxDifference = std::max (maxDifference, (double) std::abs (a.back() - b.back()));
    }
    const long offset = (((long) peakIndex (b) - (long) peakIndex (a)) % blocks + blocks) % blocks;
    switch (GetParam().second)
    {
        case SweepB::Locked: EXPECT_EQ (maxDifference, 0.0); break;
        case SweepB::HalfTurnAway: EXPECT_NEAR ((double) offset, blocks / 2.0, 2.0); break;
        case SweepB::Own: EXPECT_GT (maxDifference, 0.2); break;
    }
}

INSTANTIATE_TEST_SUITE_P (Modes, DuoPhaseSweep,
                          ::testing::Values (std::pair { 0, SweepB::Own }, std::pair { 1, SweepB::Locked },
                                             std::pair { 2, SweepB::Own }, std::pair { 3, SweepB::Locked },
                                             std::pair { 4, SweepB::HalfTurnAway }));

// In series both outputs carry chain B, whatever the inputs and the sweep.
TEST (QorDuoPhase, SeriesGivesIdenticalOutputs)
{
    for (const int mode : { 0, 1 })
    {
        auto model = makePhaser();
        model->setParameter (P::Mode, (float) mode);
        StereoSignal s (20000);
        s.left = noise (s.size(), 0.8, 33);
        s.right = sine (330.0, 0.8, s.size());
        const auto out = runModel (*model, s, 235);
        EXPECT_EQ (out.left, out.right) << mode;
        EXPECT_GT (rms (out.left, 1000, s.size()), 0.05);
    }
}

// A mode outside the table changes nothing but its stored entry: the wiring and the sound stay
// those of the mode before it.
TEST (QorDuoPhase, ModeOutsideTheTableChangesNothingButItsEntry)
{
    for (const float outside : { 5.0f, -1.0f, 40.0f })
    {
        auto changed = makePhaser(), reference = makePhaser();
        changed->setParameter (P::Mode, 4.0f);
        reference->setParameter (P::Mode, 4.0f);
        changed->setParameter (P::Mode, outside);
        EXPECT_EQ (changed->getParamState (P::Mode), outside);
        EXPECT_TRUE (changed->isParallel());
        EXPECT_EQ (changed->getPhaseOffsetB(), 0x7FFFFFFF);
        StereoSignal s (12000);
        s.left = noise (s.size(), 0.5, 34);
        s.right = noise (s.size(), 0.5, 35);
        const auto a = runModel (*changed, s, 512), b = runModel (*reference, s, 512);
        EXPECT_EQ (a.left, b.left);
        EXPECT_EQ (a.right, b.right);
    }
}

TEST (QorDuoPhase, SweepSmoothingZeroFreezesBothLfos)
{
    auto model = makePhaser();
    model->setParameter (P::Depth, 100.0f);
    model->setParameter (P::SpeedA, 80.0f);
    model->setParameter (P::SpeedB, 60.0f);
    runModel (*model, StereoSignal (9000), 100);
    model->setParameter (P::SweepSmoothing, 0.0f);
    EXPECT_EQ (model->getSweepSmoothing(), 1.0f);
    const float a = model->getLfoValue (P::ChainA), b = model->getLfoValue (P::ChainB);
    EXPECT_GT (a, 0.0f);
    runModel (*model, mono (noise (20000, 0.5, 36)), 333);
    EXPECT_EQ (model->getLfoValue (P::ChainA), a);
    EXPECT_EQ (model->getLfoValue (P::ChainB), b);
    model->setParameter (P::SweepSmoothing, -1.0f);
    EXPECT_EQ (model->getSweepSmoothing(), 1.0f);
}

// The coefficients stay within the sweep's span 0.4922 .. 0.9922 at any depth and speed, and the
// clamps keep full feedback on full-scale input within full scale.
TEST (QorDuoPhase, SweepStaysInItsSpanAndFullFeedbackStaysBounded)
{
    auto model = makePhaser (48000.0);
    model->setParameter (P::Depth, 100.0f);
    model->setParameter (P::Feedback, 100.0f);
    model->setParameter (P::SpeedA, 100.0f);
    model->setParameter (P::SpeedB, 0.0f);
    model->setParameter (P::SweepSmoothing, 2000.0f);
    float low = 1.0f, high = 0.0f;
    for (int i = 0; i < 200; ++i)
    {
        StereoSignal s (441);
        s.left = noise (s.size(), 1.0, 37 + (unsigned) i);
        s.right = s.left;
        const auto out = runModel (*model, s, 441);
        ASSERT_TRUE (allFinite (out.left) && allFinite (out.right));
        ASSERT_LE (std::max (maxAbs (out.left), maxAbs (out.right)), 1.0f);
        for (const auto chain : { P::ChainA, P::ChainB })
        {
            low = std::min (low, model->getCoefficient (chain));
            high = std::max (high, model->getCoefficient (chain));
        }
    }
    EXPECT_GE (low, 0.992187619f - 0.5f - 1.0e-6f);
    EXPECT_LE (high, 0.992187619f + 1.0e-6f);
    EXPECT_LT (low, 0.6f);   // the fast sweep covers most of the span
    EXPECT_GT (high, 0.9f);
}
} // namespace
