/*
 * Pins the numeric edge cases of the math helpers: rounding of exact halves, decibel conversion
 * with its silence floor, tolerant comparison, the offset against denormals, and power-of-two ring
 * arithmetic. Most tests walk a table of inputs and expected results. The rounding-mode test
 * instead takes its expected values from std::nearbyint and changes the thread's floating-point
 * environment for a moment, so it has to put the old mode back in each pass.
 */
#include "common/core/MathUtil.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <random>

namespace
{
struct RoundCase
{
    double in;
    double out;
};

TEST (MathUtil, RoundHalfEvenSendsExactHalvesToTheEvenNeighbour)
{
    // The row for -0.5 cannot tell 0.0 from -0.0, since the two compare equal.
    const RoundCase cases[] = {
        { 0.5, 0.0 }, { 1.5, 2.0 }, { 2.5, 2.0 }, { 3.5, 4.0 }, { -0.5, 0.0 }, { -1.5, -2.0 }, { -2.5, -2.0 },
        { 2.4999, 2.0 }, { 2.5001, 3.0 }, { -2.5001, -3.0 }, { 7.0, 7.0 }, { 0.0, 0.0 },
        { 4503599627370497.0, 4503599627370497.0 }, // 2^52 + 1: already integral
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (cmn::roundHalfEven (c.in), c.out) << c.in;
        // Input and expectation go through the same cast, so the large value, which float cannot
        // hold, becomes 2^52 on both sides.
        EXPECT_EQ (cmn::roundHalfEven (static_cast<float> (c.in)), static_cast<float> (c.out)) << c.in;
    }
    EXPECT_EQ (cmn::roundHalfEvenToInt (200.5f), 200);
    EXPECT_EQ (cmn::roundHalfEvenToInt (201.5f), 202);
}

TEST (MathUtil, RoundHalfEvenMatchesTheDefaultRoundingModeAndIgnoresAChangedOne)
{
    std::mt19937 rng (7);
    // Quarters from -1000 to 1000 are exact in float, and those with a remainder of two are
    // halves: 10 gives 2.5, which rounds to 2, while upward rounding would give 3.
    std::uniform_int_distribution<int> quarters (-4000, 4000);
    std::uniform_real_distribution<float> any (-1.0e6f, 1.0e6f);
    for (int i = 0; i < 2000; ++i)
    {
        const float exact = static_cast<float> (quarters (rng)) * 0.25f; // many exact halves
        const float loose = any (rng);
        // Both expectations must be computed before the mode changes, because nearbyint follows
        // the current mode.
        const float expectedExact = std::nearbyint (exact);
        const float expectedLoose = std::nearbyint (loose);

        const auto saved = std::fegetround();
        std::fesetround (FE_UPWARD);
        EXPECT_EQ (cmn::roundHalfEven (exact), expectedExact) << exact;
        EXPECT_EQ (cmn::roundHalfEven (loose), expectedLoose) << loose;
        // Restored inside the loop, or the next pass would compute its expectations with upward
        // rounding.
        std::fesetround (saved);
    }
}

TEST (MathUtil, DecibelsToGain)
{
    EXPECT_EQ (cmn::decibelsToGain (0.0f), 1.0f);
    EXPECT_FLOAT_EQ (cmn::decibelsToGain (20.0f), 10.0f);
    EXPECT_FLOAT_EQ (cmn::decibelsToGain (-20.0f), 0.1f);
    // The argument is a double here: 10^(-6.0206 / 20) is 10^-0.30103, or about 0.5.
    EXPECT_NEAR (cmn::decibelsToGain (-6.0206), 0.5, 1.0e-5);
    EXPECT_DOUBLE_EQ (cmn::decibelsToGain (40.0), 100.0);

    // Single precision throughout: the same float as 10^(dB * 0.05f).
    for (float db : { -99.5f, -37.3f, -3.0f, 6.0f, 12.7f })
        EXPECT_EQ (cmn::decibelsToGain (db), std::pow (10.0f, db * 0.05f)) << db;

    // -100 dB and below are exact silence, just above is not.
    for (float db : { -100.0f, -100.5f, -1000.0f, -std::numeric_limits<float>::infinity() })
        EXPECT_EQ (cmn::decibelsToGain (db), 0.0f) << db;
    EXPECT_EQ (cmn::decibelsToGain (-100.0), 0.0);
    EXPECT_GT (cmn::decibelsToGain (-99.99f), 0.0f);
}

TEST (MathUtil, ApproximatelyEqualUsesAbsoluteAndRelativeTolerance)
{
    struct Case
    {
        float a, b;
        bool equal;
    };
    // At 1000 one ulp is about 6.1e-5 and epsilon times 1000 is about 1.19e-4, so one step up
    // passes, while two steps, about 1.22e-4, do not.
    const Case cases[] = {
        { 1.0f, 1.0f, true },
        { 1.0f, std::nextafter (1.0f, 2.0f), true },     // one epsilon apart
        { 1.0f, 1.0f + 3.0e-7f, false },                 // more than one epsilon apart
        { 1000.0f, std::nextafter (1000.0f, 2000.0f), true }, // relative: one ulp
        { 1000.0f, 1000.0001f, false },                  // two ulps at 1000
        { 0.0f, 1.0e-39f, true },                        // absolute, below the smallest normal
        { 0.0f, 1.0e-37f, false },
        { -1.0f, 1.0f, false },
        { 0.5f, std::nextafter (0.5f, 1.0f), true },
        { 0.5f, 0.5000001f, false },                     // two ulps at 0.5
        { 0.0f, -0.0f, true },
    };
    for (const auto& c : cases)
    {
        // Both orders are tried, since the answer must not depend on which argument comes first.
        EXPECT_EQ (cmn::approximatelyEqual (c.a, c.b), c.equal) << c.a << " " << c.b;
        EXPECT_EQ (cmn::approximatelyEqual (c.b, c.a), c.equal) << c.b << " " << c.a;
    }
}

TEST (MathUtil, DenormalOffsetKeepsADecayingStateNormal)
{
    EXPECT_EQ (cmn::kDenormalOffset, 1.0e-18f);
    // Halving alone would go below the smallest normal float after some 126 steps and then reach
    // zero. With the offset c the state settles where y = y / 2 + c, that is at 2c, about 2e-18.
    float y = 1.0f;
    for (int i = 0; i < 5000; ++i)
        y = y * 0.5f + cmn::kDenormalOffset;
    EXPECT_EQ (std::fpclassify (y), FP_NORMAL);
    EXPECT_GT (y, 0.0f);
}

TEST (MathUtil, PowerOfTwoHelpers)
{
    EXPECT_TRUE (cmn::isPowerOfTwo (1));
    EXPECT_TRUE (cmn::isPowerOfTwo (4096));
    EXPECT_FALSE (cmn::isPowerOfTwo (0));
    // 0x60000 has two bits set.
    EXPECT_FALSE (cmn::isPowerOfTwo (0x60000));

    const std::uint32_t next[][2] = { { 0, 1 }, { 1, 1 }, { 2, 2 }, { 3, 4 }, { 1000, 1024 }, { 1024, 1024 }, { 1025, 2048 } };
    for (const auto& c : next)
        EXPECT_EQ (cmn::nextPowerOfTwo (c[0]), c[1]) << c[0];

    // A free-running counter, wrapping and negative, always lands inside the ring, modulo its length.
    for (std::int64_t counter : { 0LL, 1LL, 7LL, 8LL, 9LL, -1LL, -8LL, -9LL, 4294967295LL, 4294967296LL })
    {
        // The remainder keeps the sign of the counter in C++, hence the second step: -9 % 8 is -1,
        // plus 8 is 7.
        const auto expected = static_cast<std::uint32_t> (((counter % 8) + 8) % 8);
        EXPECT_EQ (cmn::ringIndex (counter, 8), expected) << counter;
    }
    EXPECT_EQ (cmn::ringIndexMasked (0xFFFFFFFFu, 1023u), 1023u);
    EXPECT_EQ (cmn::ringIndexMasked (0xFFFFFFFFu + 1u, 1023u), 0u); // wraps with the counter
}
} // namespace
