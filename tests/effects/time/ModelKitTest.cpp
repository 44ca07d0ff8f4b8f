#include "common/dsp/FlushToZero.h"
#include "effects/model/kit/ChainKit.h"
#include "effects/model/kit/DelayRing.h"
#include "effects/model/kit/LfoPhase.h"
#include "effects/model/kit/ModelKit.h"
#include "effects/model/kit/ModulationSpeedTable.h"
#include "effects/time/modulation/ModulationSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <thread>
#include <type_traits>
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

// The speed index rules as the models wrote them out before they shared the kit's: the direct
// rule of the modulated delay and the scaled rule of the choruses and phasers (the vibe phaser's
// over 0..90). Every control value 0..100 in quarter steps, and values outside, must pick the
// same entry, so that every model keeps its rates bit for bit.
TEST (ModulationSpeedTable, IndexRulesPickTheEntriesTheModelsPicked)
{
    const auto direct = [] (float v) { return roundHalfEven ((double) std::clamp (v, 0.0f, 100.0f)); };
    const auto scaled = [] (float v, float limit) {
        const float share = std::clamp (v, 0.0f, limit) / limit;
        return roundHalfEven (100.0 * static_cast<double> (share));
    };
    std::vector<float> values;
    for (int q = -8; q <= 4 * 104; ++q)
        values.push_back (0.25f * (float) q);
    for (const float v : { -1.0e9f, 1.0e9f, 98.99999f, 49.5f, 50.5f, std::numeric_limits<float>::quiet_NaN() })
        values.push_back (v);

    for (const float v : values)
    {
        EXPECT_EQ (directSpeedIndex (v), direct (v)) << v;
        EXPECT_EQ (scaledSpeedIndex (v, scaledSpeedLimit), scaled (v, 99.0f)) << v;
        EXPECT_EQ (scaledSpeedIndex (v, vibeSpeedLimit), scaled (v, 90.0f)) << v;
        EXPECT_GE (directSpeedIndex (v), 0);
        EXPECT_LE (directSpeedIndex (v), 100);
    }

    // The ends and the entries that tell the rules apart.
    EXPECT_EQ (directSpeedIndex (49.0f), 49);
    EXPECT_EQ (scaledSpeedIndex (49.0f, scaledSpeedLimit), 49);
    EXPECT_EQ (scaledSpeedIndex (50.0f, scaledSpeedLimit), 51); // entry 50 is never reached
    EXPECT_EQ (scaledSpeedIndex (99.0f, scaledSpeedLimit), 100);
    EXPECT_EQ (scaledSpeedIndex (100.0f, scaledSpeedLimit), 100);
    EXPECT_EQ (scaledSpeedIndex (45.0f, vibeSpeedLimit), 50);
    EXPECT_EQ (directSpeedIndex (2.5f), 2); // halves go to even
    EXPECT_EQ (directSpeedIndex (3.5f), 4);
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

// The guard with its sign from a guess gives the guard's float, bit for bit, for a guess of
// either sign: over every float of the binades either side of the threshold 0.0021875 (where a
// wrong-signed constant starts to round differently), over random bit patterns of every exponent
// and the edge values, with and without flush-to-zero.
TEST (ModelKit, GuardWithAGuessedSignGivesTheGuardsFloat)
{
    auto same = [] (float a, float b) { return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b); };
    auto check = [&] {
        long mismatches = 0;
        auto one = [&] (float v) {
            if (std::isnan (v))
                return;
            const float guarded = denormalGuard (v);
            for (const float guess : { 1.0f, -1.0f, 0.0f, -0.0f })
                mismatches += same (denormalGuardWithSignOf (v, guess), guarded) ? 0 : 1;
        };
        // The binades [2^-10, 2^-8) of both signs, every float.
        for (std::uint32_t bits = std::bit_cast<std::uint32_t> (0x1p-10f); bits < std::bit_cast<std::uint32_t> (0x1p-8f); ++bits)
        {
            one (std::bit_cast<float> (bits));
            one (-std::bit_cast<float> (bits));
        }
        std::mt19937 rng (7);
        for (int i = 0; i < 2000000; ++i)
            one (std::bit_cast<float> (static_cast<std::uint32_t> (rng())));
        for (const float v : { 0.0f, -0.0f, 1.0f, -1.0f, 0.0021875f, -0.0021875f, 0.01f, -0.01f, 4.0e-10f, -4.0e-10f,
                               std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min() })
            one (v);
        return mismatches;
    };
    EXPECT_EQ (check(), 0);
    long withFlushToZero = -1;
    std::thread dsp ([&] {
        cmn::FlushToZero::enableForCurrentThread();
        withFlushToZero = check();
    });
    dsp.join();
    EXPECT_EQ (withFlushToZero, 0);
}

// The guard and the limit are written without branches; they must give, bit for bit, what the
// two-branch guard and std::clamp give: on the edge values (signed zeros, the limits, NaN, the
// guard's threshold), on a sweep of magnitudes from 1e-30 to 1e4 of both signs, and on random bit
// patterns of every exponent.
template <typename T>
void expectSameAsBranchForms (T v)
{
    const T c = static_cast<T> (guardConstant);
    const T guarded = v >= T (0) ? (v + c) - c : (v - c) + c;
    const T clamped = std::clamp (v, T (-1), T (1));
    using Bits = std::conditional_t<sizeof (T) == 4, std::uint32_t, std::uint64_t>;
    const T g = denormalGuard (v), k = clampUnit (v);
    if (std::isnan (v))
    {
        EXPECT_TRUE (std::isnan (g));
        EXPECT_TRUE (std::isnan (k));
        return;
    }
    EXPECT_EQ (std::bit_cast<Bits> (g), std::bit_cast<Bits> (guarded)) << v;
    EXPECT_EQ (std::bit_cast<Bits> (k), std::bit_cast<Bits> (clamped)) << v;
}

TEST (ModelKit, BranchFreeGuardAndLimitMatchTheBranchForms)
{
    for (const double v : { 0.0, -0.0, 1.0, -1.0, 1.5, -1.5, 4.0e-10, -4.0e-10, 0.01, -0.01, 1.0e300, -1.0e300,
                            std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::denorm_min() })
    {
        expectSameAsBranchForms (v);
        expectSameAsBranchForms ((float) v);
    }
    for (double m = 1.0e-30; m < 1.0e4; m *= 1.0137)
        for (const double v : { m, -m })
        {
            expectSameAsBranchForms (v);
            expectSameAsBranchForms ((float) v);
        }
    std::uint32_t seed = 0x9e3779b9u;
    for (int i = 0; i < 200000; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const float v = std::bit_cast<float> (seed);
        expectSameAsBranchForms (v);
        expectSameAsBranchForms ((double) v * 1.0e-3);
    }
}

TEST (ModelKit, InputFlushBelowTwoToMinus31)
{
    EXPECT_EQ (flushInput (1.0e-10f), 0.0f);
    EXPECT_EQ (flushInput (-1.0e-10f), 0.0f);
    EXPECT_EQ (flushInput (std::ldexp (1.0f, -31)), std::ldexp (1.0f, -31));
    EXPECT_EQ (flushInput (std::nextafter (std::ldexp (1.0f, -31), 0.0f)), 0.0f);
    EXPECT_EQ (flushInput (0.75f), 0.75f);
    // The mask form gives, bit for bit, what the choice between +0 and the value gives, on
    // random bit patterns of every exponent.
    std::uint32_t seed = 0x2545f491u;
    for (int i = 0; i < 200000; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const float v = std::bit_cast<float> (seed);
        const float chosen = (seed & 0x70000000u) < 0x30000000u ? 0.0f : v;
        ASSERT_EQ (std::bit_cast<std::uint32_t> (flushInput (v)), std::bit_cast<std::uint32_t> (chosen)) << seed;
    }
}

// The sweep's smoother for a value that never goes below zero adds and removes the guard's
// constant without reading the sign: bit for bit the guarded step, over held values and targets
// from 0 to 1 (random, and the edges) and the coefficients of every smoothing corner the control
// gives at both rates, including 1 (the sweep frozen).
TEST (ModulationSweep, NonNegativeSmoothingIsTheGuardedStep)
{
    std::vector<float> coefficients { 1.0f };
    for (const float rate : { 44100.0f, 48000.0f })
        for (float control = 0.0f; control <= 2000.0f; control += 7.0f)
            coefficients.push_back (qor::sweep::smoothingCoefficient (qor::sweep::smoothingCorner (control), rate));
    std::vector<float> values { 0.0f, 1.0e-12f, 4.0e-10f, 1.0e-9f, 0.0049f, 0.01f, 0.0101f, 0.99f, 0.995f, 1.0f };
    std::uint32_t seed = 0x7f4a7c15u;
    for (int i = 0; i < 400; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        // Spread over the exponents from 2^-40 up to 1.
        values.push_back (std::ldexp (1.0f + (float) (seed >> 9) * 0x1.0p-23f, -(int) (seed % 41u)) * 0.5f);
    }
    for (const float c : coefficients)
        for (const float held : values)
            for (const float target : { values[(size_t) (seed++ % values.size())], values[(size_t) (seed++ % values.size())], 0.0f, 1.0f })
                ASSERT_EQ (std::bit_cast<std::uint32_t> (qor::sweep::smoothNonNegative (held, qor::sweep::smoothingPull (target, c), c)),
                           std::bit_cast<std::uint32_t> (qor::sweep::smooth (held, target, c)))
                    << held << " " << target << " " << c;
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
