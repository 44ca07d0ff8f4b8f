/*
 * Runs the SIMD lane types and the scalar functions of the guard kit over the same inputs and
 * requires matching bit patterns. guardLaneInputs supplies the floats for both sweeps; the double
 * sweep widens them and adds neighbouring and random doubles. The last two tests use small
 * hand-picked numbers to pin down lane arithmetic and the order in which shuffles place lanes.
 */
#include "effects/model/kit/GuardLanes.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

// The four-lane guard, toward-zero guard and limit give, lane by lane, exactly the float of the
// scalar forms: on the values around every branch of the scalar code and on floats of every
// exponent, both signs, subnormals, infinities and NaN.
namespace
{
using cmn::Float4;

// Returns 29 chosen values followed by 400000 generated ones. The generator has a fixed seed, so a
// failing value comes back on every run.
std::vector<float> guardLaneInputs()
{
    const float c = qor::kit::guardConstant;
    std::vector<float> values { 0.0f, -0.0f, 1.0f, -1.0f, 1.0000001f, -1.0000001f, 0.99999994f, -0.99999994f,
                                c, -c, 4.7e-10f, -4.7e-10f, 4.6e-10f, -4.6e-10f, 9.31322575e-10f, -9.31322575e-10f,
                                1.0e-38f, -1.0e-38f, 1.0e-44f, -1.0e-44f, 3.0e38f, -3.0e38f,
                                std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN(), 0.3f, -0.7f, 1.0e-6f, -2.5e-7f };
    std::uint32_t state = 0x9e3779b9u;
    for (int i = 0; i < 200000; ++i)
    {
        state = state * 1664525u + 1013904223u;
        // Reusing the 32 random bits as a float spreads the values over all exponents, whereas a
        // uniform range would hardly ever give tiny numbers, infinities or NaN.
        values.push_back (std::bit_cast<float> (state));
        // magnitudes near the guard's grid, where the toward-zero step acts
        values.push_back (std::ldexp ((float) (state >> 8) / 16777216.0f - 0.5f, -(int) ((state >> 3) % 40)));
    }
    return values;
}

// Comparing bits tells -0 from +0, which == would treat as equal. Two NaNs count as the same
// whatever their payload, since == would reject even identical ones.
bool sameFloat (float a, float b)
{
    return (std::isnan (a) && std::isnan (b)) || std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
}

TEST (GuardLanes, EveryLaneMatchesTheScalarForms)
{
    const auto values = guardLaneInputs();
    // Only whole groups of four are loaded, so the load never reads past the end. With 400029
    // values, the single one left over is not compared.
    for (size_t i = 0; i + 4 <= values.size(); i += 4)
    {
        const auto x = Float4::load (values.data() + i);
        const auto guarded = qor::kit::denormalGuard (x);
        const auto towardZero = qor::kit::denormalGuardTowardZero (x);
        const auto limited = qor::kit::clampUnit (x);
        for (int lane = 0; lane < 4; ++lane)
        {
            const float v = values[i + (size_t) lane];
            // The argument type picks the overload: Float4 above, a single float here. ASSERT
            // stops at the first mismatch, so one broken branch does not print thousands of
            // failures.
            ASSERT_TRUE (sameFloat (guarded.lane (lane), qor::kit::denormalGuard (v))) << v;
            ASSERT_TRUE (sameFloat (towardZero.lane (lane), qor::kit::denormalGuardTowardZero (v))) << v;
            ASSERT_TRUE (sameFloat (limited.lane (lane), qor::kit::clampUnit (v))) << v;
        }
    }
}

bool sameDouble (double a, double b)
{
    return (std::isnan (a) && std::isnan (b)) || std::bit_cast<std::uint64_t> (a) == std::bit_cast<std::uint64_t> (b);
}

// The double lanes against the scalar double forms, and the float conversions against
// static_cast, on doubles of every exponent (the float grid's neighbours among them).
TEST (GuardLanes, EveryDoubleLaneMatchesTheScalarForms)
{
    std::vector<double> values;
    for (const float f : guardLaneInputs())
    {
        values.push_back ((double) f);
        // Stepping one double towards 2 gives a value just beside the float, up for those below 2
        // and down for those above. Narrowing it has to round, while the float itself converts
        // exactly. An infinity becomes the largest finite double of its sign, and NaN stays NaN.
        values.push_back (std::nextafter ((double) f, 2.0));
    }
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    for (int i = 0; i < 200000; ++i)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Double has a far wider exponent range than float, so many of these are too large or too
        // small for the narrowing check below to keep as ordinary floats.
        values.push_back (std::bit_cast<double> (state));
    }
    // The list holds 2 * 400029 + 200000 = 1000058 values, an even number, so every one of them
    // falls into a pair.
    for (size_t i = 0; i + 2 <= values.size(); i += 2)
    {
        const auto x = cmn::Double2::load (values.data() + i);
        const auto guarded = qor::kit::denormalGuard (x), limited = qor::kit::clampUnit (x), settled = qor::kit::settle (x);
        float narrowed[2];
        x.storeFloats (narrowed);
        for (int lane = 0; lane < 2; ++lane)
        {
            const double v = values[i + (size_t) lane];
            ASSERT_TRUE (sameDouble (guarded.lane (lane), qor::kit::denormalGuard (v))) << v;
            ASSERT_TRUE (sameDouble (limited.lane (lane), qor::kit::clampUnit (v))) << v;
            ASSERT_TRUE (sameDouble (settled.lane (lane), qor::kit::settle (v))) << v;
            ASSERT_TRUE (sameFloat (narrowed[lane], static_cast<float> (v))) << v;
        }
        // The narrowed pair is fed back through loadFloats. Widening a float to double is exact,
        // so a plain cast is the full expected result.
        const float pair[2] { narrowed[0], narrowed[1] };
        const auto widened = cmn::Double2::loadFloats (pair);
        for (int lane = 0; lane < 2; ++lane)
            ASSERT_TRUE (sameDouble (widened.lane (lane), (double) pair[lane])) << pair[lane];
    }
}

TEST (GuardLanes, DoubleLanesComputeAndPlaceLikeTheScalarCode)
{
    using cmn::Double2;
    const auto a = Double2::set (1.5, -2.25), b = Double2::set (0.1, 3.0);
    // The expected values are computed in scalar double, not typed as decimals: 1.5 * 0.1 must
    // carry the same rounding as the lane, because sameDouble allows no tolerance. straddle takes
    // the second lane of its first argument and the first lane of its second, here -2.25 and 0.1.
    const std::pair<Double2, std::array<double, 2>> cases[] {
        { a * b, { 1.5 * 0.1, -2.25 * 3.0 } },
        { a + b, { 1.5 + 0.1, -2.25 + 3.0 } },
        { a - b, { 1.5 - 0.1, -2.25 - 3.0 } },
        { a.firstInBoth(), { 1.5, 1.5 } },
        { a.secondInBoth(), { -2.25, -2.25 } },
        { Double2::firstThenSecond (a, b), { 1.5, 3.0 } },
        { Double2::straddle (a, b), { -2.25, 0.1 } },
        { Double2::broadcast (0.7), { 0.7, 0.7 } },
    };
    for (const auto& [lanes, expected] : cases)
        for (int lane = 0; lane < 2; ++lane)
            EXPECT_TRUE (sameDouble (lanes.lane (lane), expected[(size_t) lane])) << lane;
}

TEST (GuardLanes, ShufflesPlaceTheLanes)
{
    // The eight lanes all differ, so a wrong result shows which lane it came from.
    const auto a = Float4::set (1, 2, 3, 4), b = Float4::set (5, 6, 7, 8);
    const auto low = Float4::lowHalves (a, b), high = Float4::highHalf (a), mixed = Float4::interleaveHalves (a);
    const auto unpacked = Float4::unpackLow (a, b), second = Float4::broadcastSecond (a);
    const float expectLow[] { 1, 2, 5, 6 }, expectHigh[] { 3, 4, 3, 4 }, expectMixed[] { 1, 3, 2, 4 };
    const float expectUnpacked[] { 1, 5, 2, 6 };
    // Both shifts move lanes one place up and drop the last. shiftUp fills lane 0 with the given
    // value, while shiftUpFrom (b, a) fills it with the last lane of a, so 4 goes in front of 5,
    // 6, 7.
    const auto up = Float4::shiftUp (a, 9.0f), upFrom = Float4::shiftUpFrom (b, a);
    const float expectUp[] { 9, 1, 2, 3 }, expectUpFrom[] { 4, 5, 6, 7 };
    EXPECT_EQ (b.fourth(), 8.0f);
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_EQ (up.lane (lane), expectUp[lane]);
        EXPECT_EQ (upFrom.lane (lane), expectUpFrom[lane]);
        EXPECT_EQ (unpacked.lane (lane), expectUnpacked[lane]);
        EXPECT_EQ (second.lane (lane), 2.0f);
        EXPECT_EQ (low.lane (lane), expectLow[lane]);
        EXPECT_EQ (high.lane (lane), expectHigh[lane]);
        EXPECT_EQ (mixed.lane (lane), expectMixed[lane]);
    }
    // The nines mark memory that storeLow2 must leave alone; a full four-lane store would put 7 in
    // two[2].
    float two[4] { 0, 0, 9, 9 };
    b.storeLow2 (two);
    EXPECT_EQ (two[0], 5.0f);
    EXPECT_EQ (two[1], 6.0f);
    EXPECT_EQ (two[2], 9.0f);
    EXPECT_EQ (a.first(), 1.0f);
    EXPECT_EQ (a.second(), 2.0f);
}
} // namespace
