/*
 * Checks a first-order high shelf whose output is held within plus and minus 1, in its two default
 * forms: a 4.5 dB boost and the equal cut at 3581 Hz. The response test sets audio run through a
 * stage and the gain worked out from its coefficients against a separately written formula, which
 * is itself pinned to fixed levels at 44100 Hz. The remaining tests cover boost and cut undoing
 * each other, the output limit, 0 dB, parameter clamping and the ids.
 */
#include "effects/stomps/eq/QorShelvingHighEqDeEmphasis.h"
#include "effects/stomps/eq/QorShelvingHighEqEmphasis.h"
#include "tests/effects/stomps/ShelfTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace
{
using namespace qor;
using namespace qor::test;

// Gain and corner stay at the defaults of the chosen class, which the response test relies on. No
// test here runs a block longer than the 4096 given to prepare.
std::unique_ptr<QorShelvingHighEq> makeStage (bool emphasis, double rate)
{
    std::unique_ptr<QorShelvingHighEq> m;
    if (emphasis)
        m = std::make_unique<QorShelvingHighEqEmphasis> (rate);
    else
        m = std::make_unique<QorShelvingHighEqDeEmphasis> (rate);
    m->prepare (4096, rate);
    return m;
}

/** The shelf an independent designer expects: (1/D)(s + K)/(s + K/D) for a boost,
    D (s + K/D)/(s + K) for a cut, D = 10^(-|g|/20), K = tan (pi fc / rate). */
double expectedShelfDb (double fc, double gDb, double f, double rate)
{
    // The tangent matches the bilinear transform, so fc lands on s = jK at either rate. For 4.5
    // dB, D is 0.596 and the boost at fc is 1.679 x 1.414 / 1.954 = 1.215, or 1.69 dB, not half of
    // 4.5.
    const double k = std::tan (std::numbers::pi * fc / rate);
    const double d = std::pow (10.0, -std::abs (gDb) / 20.0);
    // The arguments run gain, zero, pole. Both forms give 0 dB at 0 Hz and the whole gain at the
    // Nyquist frequency.
    return gDb > 0.0 ? prototypeDb (1.0 / d, k, k / d, f, rate) : prototypeDb (d, k / d, k, f, rate);
}

struct ShelfPoint
{
    bool emphasis;
    // In Hz; a negative value stands for half the sample rate, since the table is combined with
    // two rates.
    double freq;
    double anchorDb;   // the level a player reads off the curve at 44100 Hz
};

class QorShelvingHighEqResponse : public ::testing::TestWithParam<std::tuple<ShelfPoint, double>>
{
};

TEST_P (QorShelvingHighEqResponse, DefaultsFollowTheShelf)
{
    const auto [p, rate] = GetParam();
    auto m = makeStage (p.emphasis, rate);
    const double gain = p.emphasis ? 4.5 : -4.5;
    const double f = p.freq < 0.0 ? rate / 2.0 : p.freq;
    const double expected = expectedShelfDb (3581.0, gain, f, rate);
    EXPECT_NEAR (measuredGainDb (*m, f, rate), expected, 0.01) << f << " Hz";
    const auto c = m->getCoefficients();
    EXPECT_NEAR (sectionDb (c.b0, c.b1, c.a1, f, rate), expected, 1.0e-4) << f << " Hz";
    // This tests the formula, not the stage. Away from the corner the warped curve shifts with the
    // rate, so the anchors hold for 44100 Hz alone.
    if (rate == 44100.0)
    {
        EXPECT_NEAR (expected, p.anchorDb, 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Table, QorShelvingHighEqResponse,
    ::testing::Combine (::testing::Values (ShelfPoint { true, 0.0, 0.0 }, ShelfPoint { true, 3581.0, 1.69 },
                                           ShelfPoint { true, 1000.0, 0.20 }, ShelfPoint { true, -1.0, 4.5 },
                                           ShelfPoint { false, 0.0, 0.0 }, ShelfPoint { false, 3581.0, -1.69 },
                                           ShelfPoint { false, 1000.0, -0.20 }, ShelfPoint { false, -1.0, -4.5 }),
                        ::testing::Values (44100.0, 48000.0)));

// The cut's zero sits on the boost's pole and the reverse, so their levels in dB must add up to 0
// at every frequency.
TEST (QorShelvingHighEq, BoostAndCutOfOneSizeAreReciprocal)
{
    for (const double fc : { 100.0, 1000.0, 3581.0, 12000.0, 16000.0 })
        for (const double g : { 0.1, 4.5, 24.0 })
        {
            const auto up = QorShelvingHighEq::design (fc, g, 44100.0);
            const auto down = QorShelvingHighEq::design (fc, -g, 44100.0);
            for (const double f : { 0.0, 50.0, fc, 10000.0, 22050.0 })
                ASSERT_NEAR (sectionDb (up.b0, up.b1, up.a1, f, 44100.0) + sectionDb (down.b0, down.b1, down.a1, f, 44100.0),
                             0.0, 1.0e-4)
                    << fc << " Hz, " << g << " dB, at " << f << " Hz";
        }
}

TEST (QorShelvingHighEq, EmphasisThenDeEmphasisGivesTheInputBack)
{
    for (const double rate : { 44100.0, 48000.0 })
        for (const int block : { 1, 256, 4096 })
        {
            auto pre = makeStage (true, rate);
            auto post = makeStage (false, rate);
            // The amplitude has to stay low, because a sample clipped by the first stage could not
            // be restored by the second.
            const auto x = noise (30000, 0.35, 8);
            const auto boosted = runModel (*pre, mono (x), block).left;
            ASSERT_LT (maxAbs (boosted), 1.0f);   // the boost stays clear of the clip
            const auto y = runModel (*post, mono (boosted), block).left;
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_NEAR (y[i], x[i], 2.0e-6f) << "sample " << i << " at " << rate << " Hz, block " << block;
        }
}

TEST (QorShelvingHighEq, OutputNeverLeavesTheUnitRange)
{
    for (const bool emphasis : { true, false })
    {
        auto m = makeStage (emphasis, 44100.0);
        // A steady 2.0 clips from the very first sample even in the cut: b0 is about 0.68, so it
        // starts near 1.36 and settles towards 2.
        const auto y = runModel (*m, mono (std::vector<float> (2000, 2.0f)), 300).left;
        for (float v : y)
            ASSERT_EQ (v, 1.0f);
        auto n = makeStage (emphasis, 44100.0);
        EXPECT_EQ (maxAbs (runModel (*n, mono (noise (20000, 4.0, 2)), 64).left), 1.0f);
    }
}

TEST (QorShelvingHighEq, ZeroGainPassesWhateverTheCorner)
{
    for (const float fc : { 100.0f, 3581.0f, 16000.0f })
    {
        auto m = makeStage (true, 44100.0);
        m->setParameter (QorShelvingHighEq::Fc, fc);
        m->setParameter (QorShelvingHighEq::Gain, 0.0f);
        const auto c = m->getCoefficients();
        EXPECT_EQ (c.b0, 1.0f);
        // Feedback is added with a1, so b1 = -a1 puts the zero on the pole. The coefficients stay
        // nonzero, hence a tolerance on the output.
        EXPECT_NEAR (c.b1, -c.a1, 1.0e-7f);
        const auto x = noise (10000, 0.99, 3);
        const auto y = runModel (*m, mono (x), 128).left;
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR (y[i], x[i], 1.0e-6f) << fc << " Hz, sample " << i;
    }
}

TEST (QorShelvingHighEq, ValuesAreClampedAndStrayIndicesIgnored)
{
    auto m = makeStage (true, 44100.0);
    const auto before = m->getCoefficients();
    m->setParameter (2, 10.0f);
    m->setParameter (-1, 10.0f);
    EXPECT_EQ (m->getCoefficients().b0, before.b0);
    EXPECT_EQ (m->getCoefficients().a1, before.a1);

    m->setParameter (QorShelvingHighEq::Gain, 100.0f);
    m->setParameter (QorShelvingHighEq::Fc, 1.0e6f);
    const auto c = m->getCoefficients();
    const auto top = QorShelvingHighEq::design (16000.0, 24.0, 44100.0);
    EXPECT_EQ (c.b0, top.b0);
    EXPECT_EQ (c.b1, top.b1);
    EXPECT_EQ (c.a1, top.a1);
    EXPECT_NEAR (sectionDb (c.b0, c.b1, c.a1, 22050.0, 44100.0), 24.0, 1.0e-3);
}

TEST (QorShelvingHighEq, TypeIdsOfTheStages)
{
    // Ids, defaults and steps are compared with literals, so changing one in the class fails here.
    EXPECT_EQ (QorShelvingHighEqEmphasis (44100.0).getTypeId(), 0x00500300);
    EXPECT_EQ (QorShelvingHighEqDeEmphasis (44100.0).getTypeId(), 0x00500400);
    EXPECT_EQ (QorShelvingHighEq::kTypeId, 0x00500200);
    EXPECT_EQ (QorShelvingHighEqEmphasis (44100.0).getValue (QorShelvingHighEq::Gain), 4.5f);
    EXPECT_EQ (QorShelvingHighEqDeEmphasis (44100.0).getParameterSteps (QorShelvingHighEq::Gain), 595);
}
} // namespace
