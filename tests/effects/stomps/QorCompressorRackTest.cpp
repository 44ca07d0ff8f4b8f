#include "effects/stomps/dynamics/QorCompressorRack.h"
#include "tests/effects/support/EffectTestKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace qor;
using namespace qor::test;
using Rack = QorCompressorRack;

std::vector<float> runMono (Rack& model, const std::vector<float>& x, int blockSize)
{
    return runModel (model, mono (x), blockSize).left;
}

double db (double v) { return 20.0 * std::log10 (v); }

class QorCompressorRackRates : public ::testing::TestWithParam<double>
{
};

TEST_P (QorCompressorRackRates, RatioOneGivesTheInputTimesTheOutputGain)
{
    const double rate = GetParam();
    const auto x = noise ((size_t) rate / 2, 1.0, 5);
    for (const float outputLevel : { 0.0f, 20.0f, 33.0f, 40.0f })
    {
        Rack model (rate);
        model.setParameter (Rack::Ratio, 0.0f);
        model.setParameter (Rack::OutputLevel, outputLevel);
        model.prepare (4096, rate);
        const auto y = runMono (model, x, 333);
        const double gain = std::pow (10.0, (outputLevel - 20.0) / 20.0);   // -20..+20 dB
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR (y[i], x[i] * gain, 1.0e-6 * gain) << "output level " << outputLevel << ", sample " << i;
    }
}

TEST_P (QorCompressorRackRates, NewModelIsTwentyDecibelsQuieterBelowTheThreshold)
{
    const double rate = GetParam();
    Rack model (rate);
    model.prepare (4096, rate);
    const auto x = sine (440.0, 0.01, (size_t) rate, rate);   // -40 dBFS, threshold -20 dB
    EXPECT_NEAR (gainDb (x, runMono (model, x, 512)), -20.0, 1.0e-3);

    // Silence right after prepare: the detector's offset keeps the level finite, the gain 0 dB.
    Rack quiet (rate);
    quiet.prepare (4096, rate);
    const auto y = runMono (quiet, std::vector<float> (4096, 0.0f), 4096);
    EXPECT_EQ (maxAbs (y), 0.0f);
    EXPECT_TRUE (std::isfinite (db (quiet.getEnvelopeLevel())));
}

INSTANTIATE_TEST_SUITE_P (Rates, QorCompressorRackRates, ::testing::Values (44100.0, 48000.0));

struct CurveCase
{
    float threshold, ratio, knee;   // parameter values
    float dc;                       // a constant input settles the detector on its own level
};

class QorCompressorRackCurve : public ::testing::TestWithParam<CurveCase>
{
};

TEST_P (QorCompressorRackCurve, SettledGainFollowsTheStaticCurve)
{
    const auto c = GetParam();
    const double thresholdDb = c.threshold - 60.0;
    const double ratio = c.ratio + 1.0;
    const double kneeDb = c.knee / 5.0;
    const double levelDb = db (c.dc);
    const double over = levelDb - thresholdDb + kneeDb;

    // Above the knee the classic hard curve of the level against a threshold lowered by the
    // knee; inside it the share of the reduction grows linearly with how far the level is in.
    double expectedDb = 0.0;
    if (over >= kneeDb + 0.001)
        expectedDb = -(1.0 - 1.0 / ratio) * over;
    else if (over > 0.0)
    {
        const double w = over / (kneeDb + 0.001) * (ratio - 1.0);
        expectedDb = -w * over / (w + 1.0);
    }

    for (const double rate : { 44100.0, 48000.0 })
    {
        Rack model (rate);
        model.setParameter (Rack::Threshold, c.threshold);
        model.setParameter (Rack::Ratio, c.ratio);
        model.setParameter (Rack::Knee, c.knee);
        model.setParameter (Rack::OutputLevel, 20.0f);   // 0 dB
        model.prepare (4096, rate);
        const auto y = runMono (model, std::vector<float> ((size_t) (2.5 * rate), c.dc), 1024);
        EXPECT_NEAR (db (y.back() / c.dc), expectedDb, 1.0e-3) << rate;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, QorCompressorRackCurve,
                          ::testing::Values (CurveCase { 40, 4, 0, 0.5f },      // -20 dB, 5:1, hard knee
                                             CurveCase { 40, 9, 50, 0.25f },    // 10:1 with a 10 dB knee
                                             CurveCase { 60, 19, 25, 0.5f },    // level below threshold and knee
                                             CurveCase { 40, 4, 100, 0.1f },    // inside a 20 dB knee
                                             CurveCase { 40, 4, 100, 0.04f },   // further inside it
                                             CurveCase { 0, 19, 0, 0.01f }));   // -60 dB, 20:1

struct CoefficientCase
{
    int index;
    float value;
    double seconds;   // 0: one sample period
    bool rising;      // attack (the level rises) or release (it falls)
};

class QorCompressorRackTimes : public ::testing::TestWithParam<CoefficientCase>
{
};

TEST_P (QorCompressorRackTimes, AttackAndReleaseTimesSetTheEnvelopeCoefficient)
{
    const auto c = GetParam();
    for (const double rate : { 44100.0, 48000.0 })
    {
        Rack model (rate);
        model.setParameter (c.index, c.value);
        model.prepare (4096, rate);
        const std::vector<float> loud ((size_t) rate, 0.5f);
        if (! c.rising)
            runMono (model, loud, 4096);   // settle on the loud level first

        const double expected = std::exp (-1.0 / (rate * (c.seconds > 0.0 ? c.seconds : 1.0 / rate)));
        int checked = 0;
        for (int i = 0; i < 3000; ++i)
        {
            const float x = c.rising ? 0.5f : 0.0f;
            const double before = model.getEnvelopeLevel();
            runMono (model, { x }, 1);
            const double det = model.getDetectorLevel();
            const double env = model.getEnvelopeLevel();
            // env = c env' + (1 - c) det: the distance to the detector shrinks by c per sample.
            if ((c.rising ? det - before : before - det) > 1.0e-6)
            {
                ASSERT_NEAR ((env - det) / (before - det), expected, 1.0e-9) << rate << " sample " << i;
                ++checked;
            }
        }
        EXPECT_GT (checked, 0);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, QorCompressorRackTimes,
                          ::testing::Values (CoefficientCase { Rack::Attack, 0, 0.025, true },
                                             CoefficientCase { Rack::Attack, 1, 0.1, true },
                                             CoefficientCase { Rack::Release, 0, 0.0, false },
                                             CoefficientCase { Rack::Release, 250, 0.25, false },
                                             CoefficientCase { Rack::Release, 1000, 1.0, false }));

struct ChangeCase
{
    int index;
    float value;
    bool glides;   // over 50 ms, or at once from the next block
};

class QorCompressorRackChanges : public ::testing::TestWithParam<ChangeCase>
{
};

TEST_P (QorCompressorRackChanges, ThresholdAndOutputGlideOverFiftyMillisecondsTheRestActAtTheNextBlock)
{
    const auto c = GetParam();
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        const int rampLength = (int) std::floor (0.05 * rate);   // 2205 at 44100 Hz
        constexpr float dc = 0.5f;

        // Settled at 20:1 above a -20 dB threshold with a hard knee.
        Rack model (rate);
        model.setParameter (Rack::Ratio, 19.0f);
        model.setParameter (Rack::Knee, 0.0f);
        model.setParameter (Rack::OutputLevel, 20.0f);
        model.prepare (4096, rate);
        const auto settled = runMono (model, std::vector<float> ((size_t) (2.5 * rate), dc), 4096);
        const double before = settled.back();

        // The settled output with the new value, from a second model.
        Rack reference (rate);
        reference.setParameter (Rack::Ratio, 19.0f);
        reference.setParameter (Rack::Knee, 0.0f);
        reference.setParameter (Rack::OutputLevel, 20.0f);
        reference.setParameter (c.index, c.value);
        reference.prepare (4096, rate);
        const double after = runMono (reference, std::vector<float> ((size_t) (2.5 * rate), dc), 4096).back();
        ASSERT_GT (std::abs (db (after / before)), 3.0);

        model.setParameter (c.index, c.value);
        const auto y = runMono (model, std::vector<float> ((size_t) rampLength + 200, dc), 64);
        if (! c.glides)
        {
            EXPECT_NEAR (y[0], after, 1.0e-6);
            continue;
        }
        // The threshold moves linearly in dB (the gain follows the hard 20:1 curve), the output
        // level linearly in amplitude; both land on the new value after the ramp's length.
        const double fromDb = -20.0, toDb = c.value - 60.0;
        for (int k = 0; k < rampLength + 200; ++k)
        {
            const double t = std::min (1.0, (k + 1.0) / rampLength);
            double expected = before + (after - before) * t;
            if (c.index == Rack::Threshold)
            {
                const double thresholdDb = fromDb + (toDb - fromDb) * t;
                expected = dc * std::pow (10.0, -0.95 * std::max (0.0, db (dc) - thresholdDb) / 20.0);
            }
            ASSERT_NEAR (y[(size_t) k], expected, 2.0e-5 * std::abs (expected)) << "sample " << k;
        }
        EXPECT_EQ (y[(size_t) rampLength - 1], y.back());
    }
}

INSTANTIATE_TEST_SUITE_P (Table, QorCompressorRackChanges,
                          ::testing::Values (ChangeCase { Rack::Threshold, 60.0f, true },   // to 0 dB
                                             ChangeCase { Rack::OutputLevel, 0.0f, true },  // to -20 dB
                                             ChangeCase { Rack::Ratio, 0.0f, false },
                                             ChangeCase { Rack::Knee, 100.0f, false },
                                             ChangeCase { Rack::Threshold, 50.0f, true }));

TEST (QorCompressorRack, BeforePrepareNewValuesApplyAtOnce)
{
    Rack model (44100.0);
    model.setParameter (Rack::Ratio, 0.0f);
    model.setParameter (Rack::OutputLevel, 40.0f);   // +20 dB
    const auto y = runMono (model, std::vector<float> (64, 0.05f), 64);
    for (float v : y)
        ASSERT_NEAR (v, 0.5f, 1.0e-6f);
    model.setParameter (Rack::OutputLevel, 20.0f);
    EXPECT_NEAR (runMono (model, { 0.05f }, 1)[0], 0.05f, 1.0e-7f);
}
} // namespace
