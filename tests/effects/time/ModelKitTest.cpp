#include "effects/model/kit/DelayRing.h"
#include "effects/model/kit/LfoPhase.h"
#include "effects/model/kit/ModelKit.h"
#include "effects/model/kit/ModulationSpeedTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
using namespace qor::kit;

TEST (ModulationSpeedTable, ListedEntries)
{
    struct Entry
    {
        int index;
        float hz;
    };
    for (const auto e : { Entry { 0, 0.1f }, Entry { 10, 0.15f }, Entry { 15, 0.2f }, Entry { 16, 0.21f },
                          Entry { 25, 0.3f }, Entry { 40, 0.6f }, Entry { 50, 1.0f }, Entry { 60, 1.5f },
                          Entry { 75, 3.0f }, Entry { 90, 6.0f }, Entry { 99, 9.6f }, Entry { 100, 10.0f } })
        EXPECT_FLOAT_EQ (modulationSpeedTable[(size_t) e.index], e.hz) << e.index;
}

TEST (ModulationSpeedTable, RisesStrictly)
{
    for (size_t i = 1; i < modulationSpeedTable.size(); ++i)
        EXPECT_GT (modulationSpeedTable[i], modulationSpeedTable[i - 1]) << i;
}

TEST (ModelKit, ControlGlideCoefficientIsMinus60DbIn40Ms)
{
    EXPECT_FLOAT_EQ (controlGlideCoefficient (44100.0), 0.99609172f);
    const float g = controlGlideCoefficient (48000.0);
    EXPECT_NEAR (std::pow ((double) g, 0.040 * 48000.0), 0.001, 1.0e-6);
}

TEST (ModelKit, GlideReachesMinus60DbAfter40Ms)
{
    const float g = controlGlideCoefficient (44100.0);
    float now = 0.0f;
    for (int i = 0; i < 1764; ++i)
        now = glide (now, 1.0f, g);
    EXPECT_NEAR (1.0f - now, 0.001f, 2.0e-5f);
}

TEST (ModelKit, DenormalGuardSnapsTinyValuesOnly)
{
    EXPECT_EQ (denormalGuard (4.0e-10f), 0.0f);
    EXPECT_EQ (denormalGuard (-4.0e-10f), 0.0f);
    EXPECT_NE (denormalGuard (1.0e-8f), 0.0f);
    EXPECT_NEAR (denormalGuard (0.25f), 0.25f, 3.0e-8f);  // rounded on the grid of 0.26
    EXPECT_NEAR (denormalGuard (-0.5f), -0.5f, 6.0e-8f);
    EXPECT_EQ (denormalGuard (1.0f), 1.0f);
    EXPECT_EQ (denormalGuard (1.0e-19), 0.0);
    EXPECT_NEAR (denormalGuard (1.0e-8), 1.0e-8, 1.0e-16);
}

// The guard and the limit are written without branches; they must give what the plain two-sided
// forms give, bit for bit, over every magnitude from subnormals to far beyond full scale.
TEST (ModelKit, BranchFreeGuardAndLimitMatchTheirTwoSidedForms)
{
    std::vector<float> values { 0.0f, -0.0f, 1.0f, -1.0f, 0.01f, -0.01f, std::numeric_limits<float>::denorm_min(),
                                -std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                                -std::numeric_limits<float>::max() };
    std::uint32_t seed = 0x9e3779b9u;
    for (int i = 0; i < 200000; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const float v = std::bit_cast<float> (seed);
        if (std::isfinite (v))
            values.push_back (v);
    }
    for (int e = -160; e <= 10; ++e)
        for (const float m : { 1.0f, 1.37f, -1.0f, -1.91f })
            values.push_back (std::ldexp (m, e));

    for (const float v : values)
    {
        const float guarded = v >= 0.0f ? (v + guardConstant) - guardConstant : (v - guardConstant) + guardConstant;
        ASSERT_EQ (std::bit_cast<std::uint32_t> (denormalGuard (v)), std::bit_cast<std::uint32_t> (guarded)) << v;
        const double w = (double) v * 1.0e-3;
        const double c = (double) guardConstant;
        const double guardedWide = w >= 0.0 ? (w + c) - c : (w - c) + c;
        ASSERT_EQ (std::bit_cast<std::uint64_t> (denormalGuard (w)), std::bit_cast<std::uint64_t> (guardedWide)) << w;
        ASSERT_EQ (std::bit_cast<std::uint32_t> (clampUnit (v)), std::bit_cast<std::uint32_t> (std::clamp (v, -1.0f, 1.0f))) << v;
        ASSERT_EQ (std::bit_cast<std::uint64_t> (clampUnit (w * 1.0e3)),
                   std::bit_cast<std::uint64_t> (std::clamp (w * 1.0e3, -1.0, 1.0))) << w;
    }
}

TEST (ModelKit, TowardZeroGuardNeverRoundsAwayFromZero)
{
    // On the guard's grid of 2^-30 a value ends on a grid point at or below its own magnitude.
    const double step = std::ldexp (1.0, -30);
    for (const float v : { 3.3e-9f, -3.3e-9f, 1.0e-6f, -7.77e-7f, 0.0123f, 5.0e-10f, -4.0e-10f, 0.0f })
    {
        const float t = denormalGuardTowardZero (v);
        EXPECT_LE (std::abs (t), std::abs (v)) << v;
        EXPECT_LT (std::abs (v) - std::abs (t), step * 1.0001) << v;
        if (std::abs (v) < 0.005f)
        {
            EXPECT_EQ (std::fmod ((double) t, step), 0.0) << v;
        }
        EXPECT_TRUE (t == 0.0f || (t > 0.0f) == (v > 0.0f)) << v;
    }
    // A state decaying by 1 - 1e-4 per step reaches exact zero rather than stalling.
    float state = 1.0e-6f;
    for (int i = 0; i < 200000 && state != 0.0f; ++i)
        state = denormalGuardTowardZero (state * 0.9999f);
    EXPECT_EQ (state, 0.0f);
    float nearest = 1.0e-6f;
    for (int i = 0; i < 200000; ++i)
        nearest = denormalGuard (nearest * 0.9999f);
    EXPECT_NE (nearest, 0.0f);  // the plain guard stalls: why the reverbs use the other one
}

TEST (ModelKit, InputFlushBelowTwoToMinus31)
{
    EXPECT_EQ (flushInput (1.0e-10f), 0.0f);
    EXPECT_EQ (flushInput (-1.0e-10f), 0.0f);
    EXPECT_EQ (flushInput (std::ldexp (1.0f, -31)), std::ldexp (1.0f, -31));
    EXPECT_EQ (flushInput (std::nextafter (std::ldexp (1.0f, -31), 0.0f)), 0.0f);
    EXPECT_EQ (flushInput (0.75f), 0.75f);
}

TEST (ModelKit, RoundHalfEvenAndSafeConversion)
{
    EXPECT_EQ (roundHalfEven (2.5), 2);
    EXPECT_EQ (roundHalfEven (3.5), 4);
    EXPECT_EQ (roundHalfEven (-2.5), -2);
    EXPECT_EQ (roundHalfEven (1.0e30), 2147483647);
    EXPECT_EQ (roundHalfEven (std::nan ("")), 0);
}

TEST (DelayRing, WrapsWithTheMaskAndKeepsLanesApart)
{
    std::vector<float> storage (8 * 2);
    DelayRing ring (storage.data(), 8, 2);
    ASSERT_TRUE (ring.isValid());
    for (std::uint32_t n = 0; n < 20; ++n)
    {
        ring.write (n, (float) n, 0);
        ring.write (n, -(float) n, 1);
    }
    EXPECT_EQ (ring.read (19 - 3, 0), 16.0f);
    EXPECT_EQ (ring.read (19 - 7, 1), -12.0f);
    EXPECT_EQ (ring.read (0xFFFFFFFFu, 0), 15.0f);  // counter wrap lands on frame 7
}

TEST (LfoPhase, TriangleAndIncrement)
{
    LfoPhase lfo;
    EXPECT_FLOAT_EQ (lfo.triangle(), 0.5f);
    lfo.phase = 0x80000000u;
    EXPECT_FLOAT_EQ (lfo.triangle(), -0.5f);
    lfo.phase = 0x40000000u;
    EXPECT_FLOAT_EQ (lfo.triangle(), 0.0f);
    EXPECT_EQ (LfoPhase::incrementFor (0.1, 44100.0), 9739);
    lfo.phase = 0xFFFFFFF0u;
    lfo.advance (0x20);
    EXPECT_EQ (lfo.phase, 0x10u);
}
} // namespace
