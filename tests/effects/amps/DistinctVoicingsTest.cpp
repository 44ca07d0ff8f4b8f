// Every amp model has a voice of its own: level-matched long-term spectra of a guitar DI lie at
// least 1 dB RMS apart for every pair, and no model's output is another's, level-matched, to
// within 20 dB.
#include "tests/effects/amps/AmpTestHelpers.h"
#include "tests/support/ThirdOctaveLevels.h"
#include "tests/support/PluckedString.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using namespace qor;
using namespace qor::test;

/** Every engine amp's output for a 2 s strum at -22 dBFS RMS, the level a DI reaches, in the
    order of ampTypeIds (rendered once for all the tests here). */
const std::vector<std::vector<float>>& outputs()
{
    static const auto all = [] {
        auto di = PluckedString::generate (kRate, (int) (2 * kRate), 0.5f);
        double e = 0.0;
        for (float v : di)
            e += (double) v * v;
        const float g = (float) (std::pow (10.0, -22.0 / 20.0) / std::sqrt (e / (double) di.size()));
        for (auto& v : di)
            v *= g;

        std::vector<std::vector<float>> result;
        for (const auto id : ampTypeIds())
            if (id != 0x000E0800)   // the dual-channel amp plays its two channels' voices
            {
                auto amp = makeAmp (id, kRate);
                amp->prepare (256, kRate);
                result.push_back (runBlocks (*amp, di, 256));
            }
        return result;
    }();
    return all;
}

TEST (AmpVoicing, NoTwoModelsShareTheirLongTermSpectrum)
{
    std::vector<std::vector<double>> spectra;
    for (const auto& y : outputs())
        spectra.push_back (thirdOctaveBandLevels (y, kRate));

    for (size_t i = 0; i < spectra.size(); ++i)
        for (size_t j = i + 1; j < spectra.size(); ++j)
        {
            double d = 0.0;
            for (size_t b = 0; b < spectra[i].size(); ++b)
                d += (spectra[i][b] - spectra[j][b]) * (spectra[i][b] - spectra[j][b]);
            EXPECT_GE (std::sqrt (d / (double) spectra[i].size()), 1.0)
                << std::hex << ampTypeIds()[i] << " and " << ampTypeIds()[j];
        }
}

TEST (AmpVoicing, EveryTwoModelsDifferByMoreThanTwentyDecibels)
{
    // What is left of one model's output after subtracting another's, matched in level: two
    // models that a player could tell apart only side by side leave less than 1 % of the energy.
    const auto& y = outputs();
    const auto from = (size_t) (0.2 * kRate);   // both settled
    for (size_t i = 0; i < y.size(); ++i)
        for (size_t j = i + 1; j < y.size(); ++j)
        {
            double ei = 0.0, ej = 0.0;
            for (size_t n = from; n < y[i].size(); ++n)
            {
                ei += (double) y[i][n] * y[i][n];
                ej += (double) y[j][n] * y[j][n];
            }
            ASSERT_GT (ei, 0.0);
            ASSERT_GT (ej, 0.0);
            const double g = std::sqrt (ei / ej);
            double ed = 0.0;
            for (size_t n = from; n < y[i].size(); ++n)
            {
                const double d = (double) y[i][n] - g * (double) y[j][n];
                ed += d * d;
            }
            EXPECT_GT (10.0 * std::log10 (ed / ei), -20.0) << std::hex << ampTypeIds()[i] << " and " << ampTypeIds()[j];
        }
}
} // namespace
