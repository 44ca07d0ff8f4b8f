#include "effects/stomps/sim/QorPickup.h"
#include "effects/stomps/sim/RelaxedBiquad.h"
#include "effects/model/kit/ModelKit.h"
#include "tests/effects/support/EffectTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <tuple>
#include <complex>
#include <numbers>
#include <thread>

namespace
{
using namespace qor;
using namespace qor::test;

std::vector<float> runMono (QorPickup& model, const std::vector<float>& x, int blockSize)
{
    return runModel (model, mono (x), blockSize).left;
}

std::unique_ptr<QorPickup> makePickup (double rate, int type, float position, bool flatBands)
{
    auto m = std::make_unique<QorPickup> (rate);
    m->setParameter (QorPickup::Type, (float) type);
    m->setParameter (QorPickup::Position, position);
    if (flatBands)
        for (int b = 0; b < QorPickup::numBands; ++b)
            m->setParameter (QorPickup::Gain1 + 3 * b, 0.0f);
    m->prepare (4096, rate);
    return m;
}

float saturate (float a)
{
    return 2.0f * a - a * std::abs (a);
}

struct CombCase
{
    int type;
    float position;
    bool flatBands;    // types 0 and 1 need their bands flattened to show the comb alone
    size_t delay;
    float delayedSign;
    bool keepsCurrent; // the current sample stays in the output (sum and difference combs)
};

class QorPickupComb : public ::testing::TestWithParam<CombCase>
{
};

TEST_P (QorPickupComb, ImpulseComesBackAfterTheCombDelay)
{
    const auto c = GetParam();
    for (const double rate : { 44100.0, 48000.0 })
        for (const int block : { 1, 7, 4096 })
        {
            auto m = makePickup (rate, c.type, c.position, c.flatBands);
            const auto y = runMono (*m, impulse (200, 0.2f), block);   // u = 0.1
            for (size_t i = 0; i < y.size(); ++i)
            {
                float expected = 0.0f;
                if (i == 0 && c.keepsCurrent)
                    expected = saturate (0.1f);
                if (i == c.delay)
                    expected = saturate (c.delayedSign * 0.1f);
                ASSERT_NEAR (y[i], expected, 1.0e-7f) << "sample " << i << " at " << rate << " Hz, block " << block;
            }
        }
}

INSTANTIATE_TEST_SUITE_P (Table, QorPickupComb,
                          ::testing::Values (CombCase { 2, 0.0f, false, 1, 1.0f, true },
                                             CombCase { 2, 51.0f, false, 26, 1.0f, true },
                                             CombCase { 2, 100.0f, false, 51, 1.0f, true },
                                             CombCase { 3, 0.0f, false, 1, -1.0f, true },
                                             CombCase { 3, 100.0f, false, 51, -1.0f, true },
                                             // The blend reaches the delayed sample alone at Position 25.
                                             CombCase { 0, 25.0f, true, 3, 1.0f, false },
                                             CombCase { 1, 25.0f, true, 6, 1.0f, false }));

TEST (QorPickup, PositionCurveIsLinearBetweenKnotsAtThirtiethsAndExactAtTens)
{
    QorPickup m (44100.0);
    float previous = -1.0f;
    for (int p = 0; p <= 100; ++p)
    {
        // The knots: (round (10 k / 3), k / 30).
        int k = 0;
        while (k < 29 && std::lround (10.0 * (k + 1) / 3.0) <= p)
            ++k;
        const double c0 = (double) std::lround (10.0 * k / 3.0), c1 = (double) std::lround (10.0 * (k + 1) / 3.0);
        const double reference = (k + (p - c0) / (c1 - c0)) / 30.0;

        m.setParameter (QorPickup::Position, (float) p);
        const float x = m.getCombMix (0);
        EXPECT_NEAR (x, reference, 1.0e-4) << p;
        EXPECT_EQ (m.getCombMix (1), -x) << p;
        EXPECT_NEAR (x, p / 100.0, 0.0034) << p;
        if (p % 10 == 0)
        {
            EXPECT_NEAR (x, p / 100.0, 1.0e-6) << p;
        }
        EXPECT_GT (x, previous) << p;
        previous = x;
    }
}

struct PickupBandCase
{
    double f, gainDb, q;
};

class QorPickupBand : public ::testing::TestWithParam<PickupBandCase>
{
};

TEST_P (QorPickupBand, GainAtItsFrequencyAndACutMirrorsTheBoost)
{
    const auto c = GetParam();
    for (const double rate : { 44100.0, 48000.0 })
    {
        const auto band = QorPickup::designBand (c.f, c.gainDb, c.q, rate);
        EXPECT_NEAR (std::abs (band.response (c.f, rate)), std::pow (10.0, c.gainDb / 20.0),
                     2.0e-4 * std::pow (10.0, std::abs (c.gainDb) / 20.0)) << rate;

        const auto mirror = QorPickup::designBand (c.f, -c.gainDb, c.q, rate);
        for (const double f : { 50.0, 0.5 * c.f, 0.9 * c.f, c.f, 1.1 * c.f, 2.0 * c.f, 0.45 * rate })
            EXPECT_NEAR (std::abs (band.response (f, rate) * mirror.response (f, rate)), 1.0, 5.0e-4) << rate << " " << f;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, QorPickupBand,
                          ::testing::Values (PickupBandCase { 6986.0, -18.0, 3.2 }, PickupBandCase { 500.0, -4.0, 1.0 },
                                             PickupBandCase { 1003.0, 2.9, 1.5 }, PickupBandCase { 4277.0, 5.0, 1.7 },
                                             PickupBandCase { 100.0, 18.0, 0.3 }, PickupBandCase { 15000.0, -0.1, 10.0 }));

TEST (QorPickup, ZeroDecibelsIsAnExactPassThroughWhateverTheFrequencyAndQ)
{
    for (const double f : { 100.0, 1234.0, 15000.0 })
        for (const double q : { 0.3, 2.2, 10.0 })
        {
            const auto band = QorPickup::designBand (f, 0.0, q, 48000.0);
            EXPECT_EQ (band.b0, 1.0f);
            EXPECT_EQ (band.b1, 0.0f);
            EXPECT_EQ (band.b2, 0.0f);
            EXPECT_EQ (band.t, 0.0f);
            EXPECT_EQ (band.c, 0.0f);
        }
    // Flattened by hand, the default type's bands leave a noise signal untouched apart from the
    // comb: with Position 0 the blend weight is 0, so the output is the saturated input, as
    // exact as the denormal guard on each band's output allows.
    auto m = makePickup (44100.0, 0, 0.0f, true);
    const auto x = noise (5000, 1.0, 5);
    const auto y = runMono (*m, x, 64);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (y[i], saturate (kit::denormalGuard (std::clamp (0.5f * x[i], -1.0f, 1.0f)))) << i;
}

TEST (QorPickup, SaturationIsSmoothAndLimitedToUnit)
{
    // Type 2 at Position 0 gives v = y + previous y: a steady input x gives v = x.
    const std::pair<float, float> cases[] = { { 0.5f, 0.75f }, { 1.0f, 1.0f }, { -0.5f, -0.75f },
                                              { 0.25f, 0.4375f }, { 3.0f, 1.0f }, { -3.0f, -1.0f } };
    for (const auto& [x, expected] : cases)
    {
        auto m = makePickup (48000.0, 2, 0.0f, false);
        const auto y = runMono (*m, std::vector<float> (64, x), 16);
        EXPECT_EQ (y.back(), expected) << x;
    }
}

TEST (QorPickup, TypeChangesKeepPositionAndRestoreTheirCombs)
{
    QorPickup m (44100.0);
    // Construction: Type 0 (delay 3), then Position 50 sets the blend.
    EXPECT_EQ (m.getCombDelay(), 3);
    EXPECT_FLOAT_EQ (m.getCombMix (0), 0.5f);

    struct Step
    {
        int index;
        float value;
        int delay;
        float mixDelayed, mixCurrent;
    };
    const Step steps[] = {
        { QorPickup::Position, 40.0f, 3, 0.4f, -0.4f },
        { QorPickup::Type, 1.0f, 6, 0.4f, -0.4f },
        { QorPickup::Type, 2.0f, 21, 0.25f, 0.0f },
        { QorPickup::Position, 100.0f, 51, 0.25f, 0.0f },
        { QorPickup::Type, 3.0f, 51, -0.25f, 0.0f },
        { QorPickup::Type, 1.0f, 6, 1.0f, -1.0f },
        { QorPickup::Type, 0.0f, 3, 1.0f, -1.0f },
        { QorPickup::Type, 7.0f, 51, -0.25f, 0.0f },   // clamped to 3
        { QorPickup::Position, 130.0f, 51, -0.25f, 0.0f },   // clamped to 100
    };
    for (const auto& s : steps)
    {
        m.setParameter (s.index, s.value);
        EXPECT_EQ (m.getCombDelay(), s.delay) << s.index << " = " << s.value;
        EXPECT_NEAR (m.getCombMix (0), s.mixDelayed, 1.0e-6) << s.index << " = " << s.value;
        EXPECT_NEAR (m.getCombMix (1), s.mixCurrent, 1.0e-6) << s.index << " = " << s.value;
    }
}

TEST (QorPickup, ABandSetByHandKeepsTheOtherBandsOfTheType)
{
    // Type 1, then band 4 flattened by hand: the response is type 1's bands 1 to 3 alone,
    // measured on a small sine (no saturation to speak of) against their designs.
    const double rate = 48000.0;
    auto m = makePickup (rate, 1, 0.0f, false);   // Position 0: no comb contribution
    m->setParameter (QorPickup::Gain4, 0.0f);
    const double f = 2809.0;
    const auto x = sine (f, 0.002, 48000, rate);
    const auto y = runMono (*m, x, 512);
    double expected = 0.5;   // the input scale
    for (const auto& [bf, g, q] : { std::tuple { 100.0, 0.0, 0.3 }, { 500.0, 4.0, 1.0 }, { 2809.0, 1.0, 2.0 } })
        expected *= std::abs (QorPickup::designBand (bf, g, q, rate).response (f, rate));
    expected *= 2.0;   // the saturation's slope at 0
    EXPECT_NEAR (rms (y, 24000, 48000) / rms (x, 24000, 48000), expected, 0.01 * expected);
}

// A band redesigned while the audio thread reads it: the read gets one design or the other,
// never a mixture of their words (which can be an unstable filter).
TEST (RelaxedBiquad, AReadNeverMixesTheWordsOfTwoStores)
{
    const auto a = PeakingBiquad::design (200.0, 1.5, 1.4, 44100.0);
    const auto b = PeakingBiquad::design (5000.0, -0.8, 3.0, 44100.0);
    const auto same = [] (const PeakingBiquad& x, const PeakingBiquad& y)
    { return x.b0 == y.b0 && x.b1 == y.b1 && x.b2 == y.b2 && x.t == y.t && x.c == y.c; };

    RelaxedBiquad section;
    section.store (a);
    // Until its first whole read a section gives the pass-through design (stable, neither of
    // the two); from then on a read that meets a store keeps the last whole design.
    ASSERT_TRUE (same (section.load(), a));
    std::atomic<bool> stop { false };
    std::thread writer ([&] {
        while (! stop.load())
        {
            section.store (b);
            section.store (a);
        }
    });

    int mixtures = 0;
    for (int i = 0; i < 10000000 && mixtures == 0; ++i)
    {
        const auto q = section.load();
        if (! same (q, a) && ! same (q, b))
            ++mixtures;
    }
    stop = true;
    writer.join();
    EXPECT_EQ (mixtures, 0);
}
} // namespace
