#include "effects/model/QorEffectDspRegistry.h"
#include "effects/model/kit/ModulationSpeedTable.h"
#include "effects/time/TimeRegistry.h"
#include "effects/time/modulation/QorBiChorus.h"
#include "tests/effects/support/EffectTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using namespace qor;
using namespace qor::test;

std::shared_ptr<QorBiChorus> makeChorus()
{
    static const bool registered = [] {
        registerTimeModels();
        return true;
    }();
    (void) registered;
    return std::dynamic_pointer_cast<QorBiChorus> (QorEffectDspRegistry::create (QorBiChorus::kTypeId, 44100.0));
}

/** One chorus voice worked out on its own in double: the one-pole low cut at lowCutHz, then a
    delay of 2 + d samples (one sample waiting to be written, one in the taps, d the set delay)
    split linearly between the two neighbouring whole samples. */
std::vector<double> voiceReference (const std::vector<double>& x, double d, double lowCutHz)
{
    const double e = std::exp (-2.0 * std::numbers::pi * lowCutHz / 44100.0);
    std::vector<double> y (x.size());
    double xPrev = 0.0, yPrev = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        y[i] = (1.0 + e) * 0.5 * (x[i] - xPrev) + e * yPrev;
        xPrev = x[i];
        yPrev = y[i];
    }
    const auto whole = (size_t) std::floor (d);
    const double f = d - (double) whole;
    std::vector<double> out (x.size(), 0.0);
    for (size_t i = whole + 2; i < x.size(); ++i)
        out[i] = (1.0 - f) * y[i - whole - 2] + (i >= whole + 3 ? f * y[i - whole - 3] : 0.0);
    return out;
}

TEST (QorBiChorus, ParameterTableAsDefined)
{
    EXPECT_TRUE (tableMatches (*makeChorus(), R"(
        Speed A         | 8 | 101  | 1 | 0  | 100  | 33 | 1 1 1
        Depth           | 0 | 101  | 1 | 0  | 100  | 43 | 1 0 0
        Reso            | 0 | 101  | 1 | 0  | 100  | 0  | 1 0 0
        Speed B         | 8 | 101  | 1 | 0  | 100  | 38 | 1 0 0
        Mode            | 1 | 4    | 1 | 0  | 3    | 1  | 0 0 0
        Mix             | 0 | 101  | 1 | 0  | 100  | 56 | 1 0 0
        Spare           | 1 | 12   | 1 | 0  | 11   | 6  | 0 0 0
        Trigger 1       | 2 | 2    | 1 | 0  | 1    | 0  | 0 0 0
        Trigger 2       | 2 | 2    | 1 | 0  | 1    | 0  | 0 0 0
        Low Cut         | 0 | 991  | 1 | 10 | 1000 | 80 | 0 0 0
        Sweep Smoothing | 0 | 2001 | 1 | 0  | 2000 | 93 | 0 0 0)"));
}

struct SpeedCase
{
    float value;
    double hz;
};

class BiChorusSpeed : public ::testing::TestWithParam<SpeedCase>
{
};

TEST_P (BiChorusSpeed, PhaseStepRunsTheLfoAtTheTableRate)
{
    auto model = makeChorus();
    model->setParameter (QorBiChorus::SpeedA, GetParam().value);
    model->setParameter (QorBiChorus::SpeedB, GetParam().value);
    for (const float increment : { model->getIncrementTargetA(), model->getIncrementTargetB() })
    {
        // The phase advances by increment * 2^31 / 256 per sample; one turn is 2^32.
        const auto step = (double) (std::int32_t) ((double) increment * 8388608.0);
        // Within one truncated phase step of the table's rate.
        EXPECT_NEAR (step * 44100.0 / 4294967296.0, GetParam().hz, 44100.0 / 4294967296.0);
    }
    EXPECT_FLOAT_EQ (model->getParamState (QorBiChorus::SpeedA), (float) GetParam().hz);
}

INSTANTIATE_TEST_SUITE_P (Values, BiChorusSpeed,
                          ::testing::Values (SpeedCase { 99.0f, 10.0 }, SpeedCase { 100.0f, 10.0 }, SpeedCase { 50.0f, 1.05 },
                                             SpeedCase { 0.0f, 0.1 }, SpeedCase { -7.0f, 0.1 }, SpeedCase { 25.0f, 0.3 }));

struct WiringCase
{
    int mode;
    bool parallel;
};

class BiChorusWiring : public ::testing::TestWithParam<WiringCase>
{
};

// With no depth each voice is a fixed delay of the base delay: an impulse through the voices
// matches a reference built from the low cut and the fractional delay alone.
TEST_P (BiChorusWiring, DepthZeroSettlesEachVoiceAtTheBaseDelay)
{
    auto model = makeChorus();
    model->setParameter (QorBiChorus::Mode, (float) GetParam().mode);
    model->setParameter (QorBiChorus::Depth, 0.0f);
    model->setParameter (QorBiChorus::Mix, 100.0f);
    model->setParameter (QorBiChorus::LowCut, 10.0f);
    model->setParameter (QorBiChorus::SweepSmoothing, 2000.0f);
    EXPECT_EQ (model->isParallel(), GetParam().parallel);

    const size_t settle = 44100, tail = 256;
    StereoSignal s (settle + tail);
    s.left[settle] = 0.5f;
    s.right[settle] = 0.5f;
    const auto out = runModel (*model, s, 64);

    std::vector<double> x (tail, 0.0);
    x[0] = 0.5;
    const double base = GetParam().parallel ? 0.0005 * 44100.0 : 0.00025 * 44100.0;
    // Serial: voice B delays voice A's output; both sides carry voice B.
    const auto expected = GetParam().parallel ? voiceReference (x, base, 10.0)
                                              : voiceReference (voiceReference (x, base, 10.0), base, 10.0);
    // The depth glide stops a few float steps short of its target, which leaves the sweep within
    // about 0.01 sample of the base delay: 0.005 here, while a 0.05-sample error moves the taps
    // by 0.025.
    for (size_t i = 0; i < tail; ++i)
    {
        ASSERT_NEAR (out.left[settle + i] - s.left[settle + i], expected[i], 5.0e-3) << "left " << i;
        ASSERT_NEAR (out.right[settle + i] - s.right[settle + i], expected[i], 5.0e-3) << "right " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Modes, BiChorusWiring,
                          ::testing::Values (WiringCase { 0, false }, WiringCase { 1, true }, WiringCase { 2, true },
                                             WiringCase { 3, true }, WiringCase { 7, false }, WiringCase { -1, false }));

// At full depth and a fast sweep smoothing the delay reaches the top of its span when the
// triangle peaks, half a period after the start: freeze it there and measure with an impulse.
TEST (QorBiChorus, FullSweepReachesTheTopOfTheSpan)
{
    for (const bool parallel : { false, true })
    {
        auto model = makeChorus();
        model->setParameter (QorBiChorus::Mode, parallel ? 1.0f : 0.0f);
        model->setParameter (QorBiChorus::Depth, 100.0f);
        model->setParameter (QorBiChorus::SpeedA, 0.0f);   // 0.1 Hz
        model->setParameter (QorBiChorus::SpeedB, 0.0f);
        model->setParameter (QorBiChorus::Mix, 100.0f);
        model->setParameter (QorBiChorus::SweepSmoothing, 2000.0f);
        const auto halfPeriod = (size_t) std::llround (2147483648.0 / std::floor (0.1 * 4294967296.0 / 44100.0));
        runModel (*model, StereoSignal (halfPeriod), 512);
        model->setParameter (QorBiChorus::SweepSmoothing, 0.0f);
        EXPECT_GT (model->getLfoA(), 0.99f);

        const size_t n = 4096;
        StereoSignal s (n);
        s.left[8] = 0.5f;
        const auto out = runModel (*model, s, 256);
        std::vector<float> wet (n);
        for (size_t i = 0; i < n; ++i)
            wet[i] = out.left[i] - s.left[i];
        const double top = (parallel ? 0.0005 + 0.0235 : 0.00025 + 0.01175) * 44100.0;  // 1058.4 or 529.2
        // Serial: voice B, at the top of its own (equally fast) sweep, delays voice A's output.
        const double expectedTop = parallel ? 8 + 2 + top : 8 + 2 * (2 + top);
        EXPECT_NEAR ((double) peakIndex (wet), expectedTop, 4.0) << (parallel ? "parallel" : "serial");
    }
}

enum class SweepB { Own, SameAsA, HalfPeriodApart };

class BiChorusSweepPhase : public ::testing::TestWithParam<std::pair<int, SweepB>>
{
};

TEST_P (BiChorusSweepPhase, VoiceBFollowsTheWiringsPhaseRule)
{
    auto model = makeChorus();
    model->setParameter (QorBiChorus::Mode, (float) GetParam().first);
    model->setParameter (QorBiChorus::Depth, 100.0f);
    model->setParameter (QorBiChorus::SpeedA, 70.0f);
    model->setParameter (QorBiChorus::SpeedB, 20.0f);
    model->setParameter (QorBiChorus::SweepSmoothing, 2000.0f);
    runModel (*model, StereoSignal (22050), 128);

    double maxSame = 0.0, maxOpposite = 0.0;
    for (int i = 0; i < 40; ++i)
    {
        runModel (*model, StereoSignal (1111), 1111);
        maxSame = std::max (maxSame, (double) std::abs (model->getLfoB() - model->getLfoA()));
        maxOpposite = std::max (maxOpposite, (double) std::abs (model->getLfoB() + model->getLfoA() - 1.0f));
    }
    switch (GetParam().second)
    {
        case SweepB::SameAsA: EXPECT_EQ (maxSame, 0.0); break;
        case SweepB::HalfPeriodApart: EXPECT_LT (maxOpposite, 1.0e-4); break;
        case SweepB::Own:
            EXPECT_GT (maxSame, 0.1);
            EXPECT_GT (maxOpposite, 0.1);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P (Modes, BiChorusSweepPhase,
                          ::testing::Values (std::pair { 0, SweepB::Own }, std::pair { 1, SweepB::Own },
                                             std::pair { 2, SweepB::SameAsA }, std::pair { 3, SweepB::HalfPeriodApart }));

TEST (QorBiChorus, SweepSmoothingZeroFreezesBothLfos)
{
    auto model = makeChorus();
    model->setParameter (QorBiChorus::Depth, 100.0f);
    model->setParameter (QorBiChorus::SpeedA, 80.0f);
    runModel (*model, StereoSignal (9000), 100);
    model->setParameter (QorBiChorus::SweepSmoothing, 0.0f);
    EXPECT_EQ (model->getSweepSmoothing(), 1.0f);
    const float a = model->getLfoA(), b = model->getLfoB();
    EXPECT_GT (a, 0.0f);
    runModel (*model, mono (noise (20000, 0.5, 3)), 333);
    EXPECT_EQ (model->getLfoA(), a);
    EXPECT_EQ (model->getLfoB(), b);
}

// A negative or huge smoothing corner is held to the parameter's range.
TEST (QorBiChorus, SweepSmoothingAndLowCutOutsideTheirRangesAreLimited)
{
    auto model = makeChorus();
    model->setParameter (QorBiChorus::SweepSmoothing, -500.0f);
    EXPECT_EQ (model->getSweepSmoothing(), 1.0f);
    model->setParameter (QorBiChorus::LowCut, -3.0f);
    EXPECT_EQ (model->getParamState (QorBiChorus::LowCut), 10.0f);
    model->setParameter (QorBiChorus::Depth, 100.0f);
    const auto out = runModel (*model, mono (noise (44100, 1.0, 4)), 512);
    EXPECT_TRUE (allFinite (out.left));
    EXPECT_LE (maxAbs (out.left), 1.0f);
}

TEST (QorBiChorus, MixZeroPassesTheDryInputClipped)
{
    for (const int mode : { 0, 1, 3 })
    {
        auto model = makeChorus();
        model->setParameter (QorBiChorus::Mode, (float) mode);
        model->setParameter (QorBiChorus::Mix, 0.0f);
        model->setParameter (QorBiChorus::Reso, 80.0f);
        StereoSignal s (30000);
        s.left = noise (s.size(), 1.5, 5);
        s.right = noise (s.size(), 1.5, 6);
        const auto out = runModel (*model, s, 235);
        for (size_t i = 0; i < s.size(); ++i)
        {
            ASSERT_EQ (out.left[i], std::clamp (s.left[i], -1.0f, 1.0f)) << i;
            ASSERT_EQ (out.right[i], std::clamp (s.right[i], -1.0f, 1.0f)) << i;
        }
    }
}

// Reso 100 feeds the voices back at unity: the tail rings on long after the input stops, yet
// the clamps keep every sample within full scale.
TEST (QorBiChorus, FullResonanceRingsButStaysBounded)
{
    for (const int mode : { 0, 1 })
    {
        double tailRms[2] {};
        for (const int reso : { 0, 100 })
        {
            auto model = makeChorus();
            model->setParameter (QorBiChorus::Mode, (float) mode);
            model->setParameter (QorBiChorus::Reso, (float) reso);
            model->setParameter (QorBiChorus::Mix, 100.0f);
            if (reso == 100)
            {
                EXPECT_EQ (model->getResonanceTarget(), 1.0f);
            }
            auto x = noise (3 * 44100, 1.0, 7);
            std::fill (x.begin() + 2 * 44100, x.end(), 0.0f);
            const auto out = runModel (*model, mono (x), 4096);
            EXPECT_TRUE (allFinite (out.left) && allFinite (out.right));
            EXPECT_LE (std::max (maxAbs (out.left), maxAbs (out.right)), 1.0f);
            tailRms[reso == 100 ? 1 : 0] = rms (out.left, 2 * 44100 + 4410, 2 * 44100 + 8820);
        }
        EXPECT_LT (tailRms[0], 1.0e-3) << "mode " << mode;
        EXPECT_GT (tailRms[1], 100.0 * std::max (tailRms[0], 1.0e-6)) << "mode " << mode;
    }
}

TEST (QorBiChorus, TriggersAlwaysReadBackZero)
{
    auto model = makeChorus();
    for (const int index : { (int) QorBiChorus::Trigger1, (int) QorBiChorus::Trigger2 })
    {
        model->setParameter (index, 1.0f);
        EXPECT_EQ (model->getParamState (index), 0.0f);
        model->setParameterSteps (index, 1);
        EXPECT_EQ (model->getParamState (index), 0.0f);
    }
}
} // namespace
