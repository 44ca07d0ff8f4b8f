#include "effects/stomps/eq/QorLoudness.h"
#include "tests/effects/stomps/ShelfTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace
{
using namespace qor;
using namespace qor::test;

std::unique_ptr<QorLoudness> makeLoudness (double rate, float mix)
{
    auto m = std::make_unique<QorLoudness> (rate);
    m->setParameter (QorLoudness::Mix, mix);
    m->prepare (4096, rate);
    return m;
}

/** The stage as an independent designer expects it: the trim, a low-shelf boost
    (s + K/D)/(s + K) and a high-shelf boost (s + D K)/(D (s + K)), each with its own D and K. */
double expectedLoudnessDb (double lowFc, double lowDb, double highFc, double highDb, double trimDb, double f, double rate)
{
    const double kl = std::tan (std::numbers::pi * lowFc / rate), dl = std::pow (10.0, -lowDb / 20.0);
    const double kh = std::tan (std::numbers::pi * highFc / rate), dh = std::pow (10.0, -highDb / 20.0);
    return trimDb + prototypeDb (1.0, kl / dl, kl, f, rate) + prototypeDb (1.0 / dh, dh * kh, kh, f, rate);
}

/** Two roundings to the float grid at |x| + 0.01. */
float guardTolerance (float x)
{
    return 2.0f * std::nextafter (std::abs (x) + 0.01f, 4.0f) - 2.0f * (std::abs (x) + 0.01f);
}

TEST (QorLoudness, DefaultsPassTheInput)
{
    for (const int block : { 1, 333, 4096 })
    {
        QorLoudness m (44100.0);
        m.prepare (4096, 44100.0);
        StereoSignal x (20000);
        x.left = noise (x.size(), 1.0, 1);
        x.right = noise (x.size(), 0.01, 2);
        const auto y = runModel (m, x, block);
        for (size_t i = 0; i < x.size(); ++i)
        {
            // Two guards, each rounding to the float grid of the value plus 0.01.
            ASSERT_NEAR (y.left[i], x.left[i], guardTolerance (x.left[i])) << "sample " << i;
            ASSERT_NEAR (y.right[i], x.right[i], guardTolerance (x.right[i])) << "sample " << i;
        }
    }
}

struct LoudnessPoint
{
    double freq;       // < 0: half the rate
    double anchorDb;   // the level read off the curve at 44100 Hz with Mix 100
};

class QorLoudnessResponse : public ::testing::TestWithParam<std::tuple<LoudnessPoint, double>>
{
};

TEST_P (QorLoudnessResponse, FullMixFollowsBothShelvesAndTheTrim)
{
    const auto [p, rate] = GetParam();
    auto m = makeLoudness (rate, 100.0f);
    const double f = p.freq < 0.0 ? rate / 2.0 : p.freq;
    const double expected = expectedLoudnessDb (304.0, 8.6, 3232.0, 9.3, -0.9, f, rate);
    EXPECT_NEAR (measuredGainDb (*m, f, rate, 0.05), expected, 0.01) << f << " Hz";
    if (rate == 44100.0)
    {
        EXPECT_NEAR (expected, p.anchorDb, 0.03);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, QorLoudnessResponse,
                          ::testing::Combine (::testing::Values (LoudnessPoint { 0.0, 7.7 }, LoudnessPoint { 1000.0, 3.08 },
                                                                 LoudnessPoint { -1.0, 8.4 }),
                                              ::testing::Values (44100.0, 48000.0)));

TEST (QorLoudness, MixScalesTheGainsByItsAmount)
{
    struct Case
    {
        float mix, amount;
    };
    for (const auto c : { Case { 0.0f, 0.0f }, Case { 10.0f, 0.19f }, Case { 50.0f, 0.75f }, Case { 100.0f, 1.0f } })
    {
        auto m = makeLoudness (44100.0, c.mix);
        EXPECT_NEAR (m->getAmount(), c.amount, 1.0e-6f) << "Mix " << c.mix;
        const double expected = c.amount * (8.6 - 0.9);   // at DC the high shelf is flat
        EXPECT_NEAR (measuredGainDb (*m, 0.0, 44100.0, 0.05), expected, 0.01) << "Mix " << c.mix;
        const double top = expectedLoudnessDb (304.0, 8.6 * c.amount, 3232.0, 9.3 * c.amount, -0.9 * c.amount, 22050.0, 44100.0);
        EXPECT_NEAR (measuredGainDb (*m, 22050.0, 44100.0, 0.05), top, 0.01) << "Mix " << c.mix;
    }
}

TEST (QorLoudness, EditsWhileMixIsZeroWaitForMix)
{
    auto m = makeLoudness (44100.0, 0.0f);
    m->setParameter (QorLoudness::LowEqMaxGain, 120.0f);   // 12 dB
    m->setParameter (QorLoudness::LowEqFc, 100.0f);
    m->setParameter (QorLoudness::MaxTrim, 30.0f);         // 3 dB
    EXPECT_NEAR (measuredGainDb (*m, 0.0, 44100.0), 0.0, 1.0e-6);
    EXPECT_NEAR (measuredGainDb (*m, 22050.0, 44100.0), 0.0, 1.0e-6);

    m->setParameter (QorLoudness::Mix, 100.0f);
    EXPECT_NEAR (measuredGainDb (*m, 0.0, 44100.0, 0.05), 12.0 - 3.0, 0.01);
    const double expected = expectedLoudnessDb (100.0, 12.0, 3232.0, 9.3, -3.0, 440.0, 44100.0);
    EXPECT_NEAR (measuredGainDb (*m, 440.0, 44100.0, 0.05), expected, 0.01);
}

TEST (QorLoudness, SaturationChangesNothing)
{
    StereoSignal x (10000);
    x.left = noise (x.size(), 0.3, 5);
    x.right = noise (x.size(), 0.3, 6);
    auto a = makeLoudness (44100.0, 70.0f);
    auto b = makeLoudness (44100.0, 70.0f);
    b->setParameter (QorLoudness::Saturation, 1.0f);
    const auto ya = runModel (*a, x, 256);
    const auto yb = runModel (*b, x, 256);
    EXPECT_EQ (ya.left, yb.left);
    EXPECT_EQ (ya.right, yb.right);
}

TEST (QorLoudness, ChannelsShareCoefficientsButNotState)
{
    // A signal on the left only leaves the right silent, and the left equals a run of the same
    // signal on both channels.
    StereoSignal x (8000);
    x.left = noise (x.size(), 0.3, 7);
    auto a = makeLoudness (44100.0, 100.0f);
    const auto y = runModel (*a, x, 100);
    EXPECT_EQ (maxAbs (y.right), 0.0f);
    auto b = makeLoudness (44100.0, 100.0f);
    const auto both = runModel (*b, mono (x.left), 100);
    EXPECT_EQ (y.left, both.left);
    EXPECT_EQ (both.left, both.right);
}
} // namespace
