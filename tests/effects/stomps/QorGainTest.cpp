/*
 * Checks that QorGain multiplies both channels by a gain that follows the knob, comparing it with
 * a formula written out here. Noise runs cover several rates and block sizes, while other tests
 * read the two gain factors directly or feed tiny inputs that must come out as zero.
 */
#include "effects/stomps/dynamics/QorGain.h"
#include "tests/effects/support/EffectTestKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace qor;
using namespace qor::test;

/** The booster's gain for a knob value: +3 dB (1.41253757) along a quadratic curve up to 50,
    then that times a boost growing linearly to 4 at 100. */
double expectedGain (double v)
{
    // Knob values outside the range act like its ends: 140 gives the gain of 100, and -3 that of
    // 0.
    v = std::clamp (v, 0.0, 100.0);
    constexpr double plus3Db = 1.41253757;
    // Both branches give 1.41253757 at 50, so the curve has no jump there. At 25 the factor is 1 -
    // 0.5 * 0.5 = 0.75, a gain of 1.0594; at 75 the other branch gives 1.41253757 * 2.5 = 3.531.
    if (v <= 50.0)
        return plus3Db * (1.0 - (1.0 - v / 50.0) * (1.0 - v / 50.0));
    return plus3Db * (1.0 + 3.0 * (v - 50.0) / 50.0);
}

struct GainCase
{
    float value;
    double rate;
    int blockSize;
};

class QorGainTable : public ::testing::TestWithParam<GainCase>
{
};

TEST_P (QorGainTable, BothChannelsGetTheGainOfTheKnob)
{
    const auto c = GetParam();
    QorGain model (c.rate);
    model.setParameter (QorGain::Gain, c.value);

    StereoSignal x ((size_t) c.rate / 4);
    // Different seeds make the channels differ, so swapped or merged channels would fail.
    x.left = noise (x.size(), 0.2, 1);
    x.right = noise (x.size(), 0.2, 2);
    x.dry = x.left;
    const auto y = runModel (model, x, c.blockSize);
    const double g = expectedGain (c.value);
    for (size_t i = 0; i < x.size(); ++i)
    {
        // The comparison starts at sample 0, so the gain must apply at once without a fade. The
        // tolerance grows with gains above 1, as float rounding does.
        ASSERT_NEAR (y.left[i], x.left[i] * g, 2.0e-7 * std::max (g, 1.0)) << i;
        ASSERT_NEAR (y.right[i], x.right[i] * g, 2.0e-7 * std::max (g, 1.0)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, QorGainTable,
                          ::testing::Values (GainCase { 0.0f, 44100.0, 64 }, GainCase { 10.0f, 48000.0, 1 },
                                             GainCase { 25.0f, 44100.0, 4096 }, GainCase { 50.0f, 48000.0, 235 },
                                             GainCase { 51.0f, 44100.0, 96 }, GainCase { 75.0f, 44100.0, 512 },
                                             GainCase { 100.0f, 48000.0, 4096 }, GainCase { 140.0f, 44100.0, 17 },
                                             GainCase { -3.0f, 44100.0, 64 }));

TEST (QorGain, GainsOfTheNamedPositions)
{
    struct Case
    {
        float value;
        double gain;
        double gainDb;
    };
    // The -1000 is never compared: knob 0 gives gain 0, which has no logarithm, and the check
    // below skips it.
    for (const auto& c : { Case { 0, 0.0, -1000.0 }, Case { 25, 1.0594, 0.5 }, Case { 50, 1.41253757, 3.0 },
                           Case { 100, 5.650, 15.04 } })
    {
        QorGain model (44100.0);
        model.setParameter (QorGain::Gain, c.value);
        const double total = (double) model.getLevelGain() * model.getBoostGain();
        EXPECT_NEAR (total, c.gain, 1.0e-4 * std::max (c.gain, 1.0)) << c.value;
        if (total > 0.0)
        {
            EXPECT_NEAR (20.0 * std::log10 (total), c.gainDb, 0.01) << c.value;
        }
    }

    // Linear in the knob above 50: equal steps give equal increments.
    auto gainAt = [] (float v) {
        QorGain model (44100.0);
        model.setParameter (QorGain::Gain, v);
        return (double) model.getLevelGain() * model.getBoostGain();
    };
    // Each step of 20 should add 1.41253757 * 3 * 20 / 50, about 1.695.
    EXPECT_NEAR (gainAt (80) - gainAt (60), gainAt (100) - gainAt (80), 1.0e-5);
}

TEST (QorGain, InputsBelowTheFlushLevelGiveZero)
{
    QorGain model (44100.0);
    model.setParameter (QorGain::Gain, 100.0f);
    StereoSignal x (4);
    // Multiplied by 5.65, an input of 4e-10 would give about 2.3e-9, so an exact zero shows that
    // it was flushed. The input 1e-9 must survive, which places the threshold between the two.
    x.left = { 4.0e-10f, -4.0e-10f, 1.0e-9f, 0.25f };
    x.right = x.left;
    const auto y = runModel (model, x, 4);
    EXPECT_EQ (y.left[0], 0.0f);
    EXPECT_EQ (y.left[1], 0.0f);
    EXPECT_GT (y.left[2], 0.0f);
    EXPECT_NEAR (y.right[3], 0.25 * 5.650, 1.0e-3);
}
} // namespace
