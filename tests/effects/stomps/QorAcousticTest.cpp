#include "effects/stomps/sim/QorAcoustic.h"
#include "tests/effects/support/EffectTestKit.h"

#include <gtest/gtest.h>

#include <complex>
#include <limits>
#include <numbers>

namespace
{
using namespace qor;
using namespace qor::test;
using cd = std::complex<double>;

std::vector<float> runMono (QorAcoustic& model, const std::vector<float>& x, int blockSize)
{
    return runModel (model, mono (x), blockSize).left;
}

std::unique_ptr<QorAcoustic> makeAcoustic (double rate, float body, float low, float high, int type)
{
    auto m = std::make_unique<QorAcoustic> (rate);
    m->setParameter (QorAcoustic::BodyType, (float) type);
    m->setParameter (QorAcoustic::Body, body);
    m->setParameter (QorAcoustic::Low, low);
    m->setParameter (QorAcoustic::High, high);
    m->prepare (4096, rate);
    return m;
}

/** The complex gain of a steady sine through the model, by correlation over the last third. */
cd measuredResponse (QorAcoustic& model, double f, double rate, int blockSize)
{
    const size_t n = (size_t) (1.5 * rate);
    const auto x = sine (f, 0.05, n, rate);
    const auto y = runMono (model, x, blockSize);
    cd sx, sy;
    for (size_t i = 2 * n / 3; i < n; ++i)
    {
        const auto e = std::polar (1.0, -2.0 * std::numbers::pi * f * (double) i / rate);
        sx += (double) x[i] * e;
        sy += (double) y[i] * e;
    }
    return sy / sx;
}

TEST (QorAcoustic, EachResonatorGainsOnePlusKAtItsFrequency)
{
    for (const double rate : { 44100.0, 48000.0 })
        for (int type = 0; type < QorAcoustic::numBodyTypes; ++type)
        {
            const auto body = QorAcoustic::designBody (type, rate);
            for (size_t r = 0; r < (size_t) QorAcoustic::numResonators; ++r)
            {
                const auto& circuitSections = QorAcoustic::kResonators[(size_t) type][r];
                if (circuitSections.f0 <= 0.0)
                    continue;
                const auto& q = body.resonators[r];
                SCOPED_TRACE (testing::Message() << rate << " Hz, type " << type << ", resonator " << r);
                EXPECT_NEAR (std::abs (q.response (circuitSections.f0, rate)), 1.0 + circuitSections.k, 2.0e-4 * (1.0 + std::abs (circuitSections.k)));
                // Far from its frequency a resonator is flat.
                EXPECT_NEAR (std::abs (q.response (circuitSections.f0 / 64.0, rate)), 1.0, 0.06);
            }
        }
}

TEST (QorAcoustic, BodyTypeTwoHasAPassThroughThirdResonator)
{
    const auto q = QorAcoustic::designBody (2, 44100.0).resonators[2];
    EXPECT_EQ (q.b0, 1.0f);
    EXPECT_EQ (q.b1, 0.0f);
    EXPECT_EQ (q.b2, 0.0f);
    EXPECT_EQ (q.t, 0.0f);
    EXPECT_EQ (q.c, 0.0f);
}

struct BandSumCase
{
    float low;
    int type;
    double gain;   // of a steady input with Body 0 and High 0
};

class QorAcousticBodyZero : public ::testing::TestWithParam<BandSumCase>
{
};

TEST_P (QorAcousticBodyZero, PassesOnlyTheLowBandWithItsLevel)
{
    // The low band is a unity-gain one-pole low-pass; its level 0.03125 + 0.96875 n times 4.
    const auto c = GetParam();
    for (const double rate : { 44100.0, 48000.0 })
    {
        auto m = makeAcoustic (rate, 0.0f, c.low, 0.0f, c.type);
        const auto y = runMono (*m, std::vector<float> ((size_t) rate, 0.1f), 173);
        EXPECT_NEAR (y.back(), 0.1 * c.gain, 1.0e-4) << rate;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, QorAcousticBodyZero,
                          ::testing::Values (BandSumCase { 0.0f, 2, 4.0 * 0.03125 }, BandSumCase { 50.0f, 0, 4.0 * 0.515625 },
                                             BandSumCase { 100.0f, 3, 4.0 }, BandSumCase { 100.0f, 1, 4.0 }));

TEST (QorAcoustic, FullBodyFollowsTheCombAndResonatorsOfEachType)
{
    // With High 0 and Body 100 the model is linear for small signals: out = 4 r, r the four
    // resonators on 0.25 v, v the feedback comb on u, u four times the low band. Each comb tap
    // is fetched d + 1 samples after the comb output was formed and acts in the next sample.
    for (const double rate : { 44100.0, 48000.0 })
        for (int type = 0; type < QorAcoustic::numBodyTypes; ++type)
        {
            auto m = makeAcoustic (rate, 100.0f, 100.0f, 0.0f, type);
            const auto body = QorAcoustic::designBody (type, rate);
            for (const double f : { 110.0, 330.0, 700.0, 1500.0, 3100.0 })
            {
                const auto z1 = std::polar (1.0, -2.0 * std::numbers::pi * f / rate);
                const cd low = 4.0 * 0.0280928649 / (1.0 - 0.971906304 * z1);
                auto tap = [&] (int d, float p, float g) {
                    return (double) g * (1.0 - p) * std::pow (z1, d + 2) / (1.0 - (double) p * z1);
                };
                const cd comb = 1.0 / (1.0 - tap (body.d1, body.p1, body.g1) - tap (body.d2, body.p2, body.g2));
                cd res = 1.0;
                for (const auto& q : body.resonators)
                    res *= q.response (f, rate);
                const cd expected = low * comb * res;   // 4 * 0.25 cancel
                const cd measured = measuredResponse (*m, f, rate, 256);
                EXPECT_LT (std::abs (measured - expected), 0.01 * std::abs (expected))
                    << rate << " Hz, type " << type << ", " << f << " Hz: " << measured << " vs " << expected;
            }
        }
}

TEST (QorAcoustic, AutomaticGainLevelsALoudHighBand)
{
    // The gain settles where gain * env = 1/128, so the high band's peak is 16/128 of full scale
    // for any loud input, while a quiet one leaves the gain at its cap of 1.
    std::vector<float> peaks;
    for (const double amplitude : { 0.25, 1.0 })
    {
        auto m = makeAcoustic (44100.0, 0.0f, 0.0f, 100.0f, 2);
        const auto y = runMono (*m, sine (8000.0, amplitude, 44100), 512);
        EXPECT_NEAR (m->getAutomaticGain() * m->getEnvelope(), 1.0 / 128.0, 0.05 / 128.0) << amplitude;
        peaks.push_back (maxAbs (std::vector<float> (y.end() - 4410, y.end())));
    }
    EXPECT_NEAR (peaks[1] / peaks[0], 1.0, 0.1);
    EXPECT_NEAR (peaks[1], 0.125, 0.02);

    auto quiet = makeAcoustic (44100.0, 0.0f, 0.0f, 100.0f, 2);
    runMono (*quiet, sine (8000.0, 1.0e-4, 44100), 512);
    EXPECT_EQ (quiet->getAutomaticGain(), 1.0f);
}

TEST (QorAcoustic, BodyTypeChangesSwapWithoutClearingAndUndefinedTypesChangeNothing)
{
    const auto x = noise (30000, 0.5, 11);
    const std::vector<float> first (x.begin(), x.begin() + 15000), second (x.begin() + 15000, x.end());
    auto run = [&] (float switchTo, int index = QorAcoustic::BodyType) {
        auto m = makeAcoustic (48000.0, 80.0f, 60.0f, 70.0f, 1);
        auto y = runMono (*m, first, 300);
        m->setParameter (index, switchTo);
        const auto y2 = runMono (*m, second, 300);
        y.insert (y.end(), y2.begin(), y2.end());
        return y;
    };
    const auto stay = run (1.0f);
    for (const float undefined : { -1.0f, 4.0f, 1.0e9f, std::numeric_limits<float>::quiet_NaN() })
        EXPECT_EQ (run (undefined), stay) << undefined;
    // Not a number leaves the levels as they were too.
    for (const int index : { (int) QorAcoustic::Body, (int) QorAcoustic::Low, (int) QorAcoustic::High })
        EXPECT_EQ (run (std::numeric_limits<float>::quiet_NaN(), index), stay) << index;

    // 2.5 rounds to 2 (ties to even); the switch keeps every state, so the output carries on
    // from the same history: equal to switching with 2, different from staying.
    const auto toTwo = run (2.0f);
    EXPECT_EQ (run (2.5f), toTwo);
    EXPECT_TRUE (std::equal (toTwo.begin(), toTwo.begin() + 15000, stay.begin()));
    EXPECT_NE (toTwo, stay);
    EXPECT_TRUE (allFinite (toTwo));
}

TEST (QorAcoustic, FullScaleStaysWithinUnitForEveryBody)
{
    std::vector<float> x (20000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (i / 37) % 2 == 0 ? 1.0f : -1.0f;
    for (int type = 0; type < QorAcoustic::numBodyTypes; ++type)
        for (const float body : { 0.0f, 67.0f, 100.0f })
        {
            auto m = makeAcoustic (44100.0, body, 100.0f, 100.0f, type);
            const auto y = runMono (*m, x, 1);
            EXPECT_TRUE (allFinite (y));
            EXPECT_LE (maxAbs (y), 1.0f) << type << " " << body;
        }
}
} // namespace
