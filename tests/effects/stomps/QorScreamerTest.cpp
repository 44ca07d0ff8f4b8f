#include "effects/stomps/drive/QorScreamer.h"
#include "tests/effects/support/EffectTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace
{
using namespace qor;
using namespace qor::test;

std::vector<float> runMono (QorScreamer& model, const std::vector<float>& x, int blockSize)
{
    return runModel (model, mono (x), blockSize).left;
}

/** The gain of the filter at freqHz, measured on a small sine (no clipping) once settled. */
double measuredGain (double rate, float drive, double freqHz)
{
    QorScreamer model (rate);
    model.setParameter (QorScreamer::Drive, drive);
    model.prepare (4096, rate);
    const auto x = sine (freqHz, 0.005, (size_t) rate / 2, rate);
    const auto y = runMono (model, x, 512);
    return rms (y, y.size() / 2, y.size()) / rms (x, x.size() / 2, x.size());
}

struct DriveCase
{
    float drive;
    double gain;   // towards the Nyquist frequency
};

class QorScreamerDrive : public ::testing::TestWithParam<DriveCase>
{
};

TEST_P (QorScreamerDrive, HighFrequencyGainFollowsTheDriveAndInverts)
{
    const auto c = GetParam();
    for (const double rate : { 44100.0, 48000.0 })
    {
        // A tone at the Nyquist frequency, where the bilinear transform puts the infinite
        // frequency of the analog filter: its gain there is the high-frequency gain exactly.
        QorScreamer model (rate);
        model.setParameter (QorScreamer::Drive, c.drive);
        model.prepare (4096, rate);
        std::vector<float> x (8192);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = i % 2 == 0 ? 0.01f : -0.01f;
        const auto y = runMono (model, x, 64);
        EXPECT_NEAR (-y.back() / x.back(), c.gain, 0.005 * c.gain) << rate;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, QorScreamerDrive,
                          ::testing::Values (DriveCase { 0, 1.87 }, DriveCase { 5, 11.23 }, DriveCase { 10, 20.6 },
                                             DriveCase { 2, 1.87 + (20.6 - 1.87) * 0.2 }));

TEST (QorScreamer, ResponseHasTheShapeOfAHighPassWithPolesAt663And2161Hz)
{
    // The analog prototype s^2 / ((s + 2 pi 663)(s + 2 pi 2161)), seen through the bilinear
    // transform without prewarping (a digital frequency w maps to 2 rate tan (w / 2)), against
    // the measured gains relative to the gain at the Nyquist frequency.
    for (const double rate : { 44100.0, 48000.0 })
    {
        const double highGain = QorScreamer::highFrequencyGain (0.5);
        for (const double f : { 100.0, 300.0, 663.0, 1000.0, 2161.0, 5000.0, 12000.0 })
        {
            const double omega = 2.0 * rate * std::tan (std::numbers::pi * f / rate);
            const std::complex<double> s (0.0, omega);
            const double shape = std::abs (s * s / ((s + 2.0 * std::numbers::pi * 663.0) * (s + 2.0 * std::numbers::pi * 2161.0)));
            EXPECT_NEAR (measuredGain (rate, 5.0f, f) / highGain, shape, 0.005 * shape + 1.0e-4) << rate << " Hz " << f;
        }
    }
}

TEST (QorScreamer, ClipsAsymmetricallyAtMinus02514AndPlus04514)
{
    for (const float drive : { 0.0f, 10.0f })
    {
        QorScreamer model (44100.0);
        model.setParameter (QorScreamer::Drive, drive);
        model.prepare (4096, 44100.0);
        const auto y = runMono (model, sine (5000.0, 1.0, 22050), 235);
        const auto [lo, hi] = std::minmax_element (y.begin() + 11025, y.end());
        // The output coupling moves both rails by the clipped wave's mean, so they stand 0.7028
        // apart (the 10 Hz blocker tilts a 4-sample flat top by at most 0.0014 a sample of the
        // 0.7 step) and the offset the asymmetric clip makes is gone.
        EXPECT_NEAR (*hi - *lo, QorScreamer::clipHigh - QorScreamer::clipLow, 0.006) << drive;
        EXPECT_GT (*hi, 0.3f) << drive;
        EXPECT_LT (*lo, -0.3f) << drive;
        double sum = 0.0;
        for (auto it = y.begin() + 11025; it != y.end(); ++it)
            sum += *it;
        EXPECT_LT (std::abs (sum / 11025.0), 1.0e-3) << drive;
    }
}

TEST (QorScreamer, DcGivesZeroOnceSettled)
{
    QorScreamer model (48000.0);
    model.prepare (4096, 48000.0);
    const auto y = runMono (model, std::vector<float> (48000, 0.5f), 1024);
    EXPECT_LT (maxAbs (std::vector<float> (y.begin() + 24000, y.end())), 1.0e-7f);
}

TEST (QorScreamer, SilentBeforePrepare)
{
    QorScreamer model (44100.0);
    EXPECT_EQ (maxAbs (runMono (model, noise (4096, 1.0, 3), 512)), 0.0f);
    model.prepare (4096, 44100.0);
    EXPECT_GT (maxAbs (runMono (model, noise (4096, 1.0, 3), 512)), 0.2f);
}
} // namespace
