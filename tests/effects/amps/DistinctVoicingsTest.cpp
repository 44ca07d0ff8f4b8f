// Every amp model has a voice of its own: level-matched long-term spectra of a guitar DI lie at
// least 1 dB RMS apart for every pair.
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

constexpr double kRate = 44100.0;

TEST (AmpVoicing, NoTwoModelsShareTheirLongTermSpectrum)
{
    // A 2 s strum at -22 dBFS RMS, the level a DI reaches.
    auto di = PluckedString::generate (kRate, (int) (2 * kRate), 0.5f);
    double e = 0.0;
    for (float v : di)
        e += (double) v * v;
    const float g = (float) (std::pow (10.0, -22.0 / 20.0) / std::sqrt (e / (double) di.size()));
    for (auto& v : di)
        v *= g;

    std::vector<std::vector<double>> spectra;
    for (const auto id : ampTypeIds())
        if (id != 0x000E0800)   // the dual-channel amp plays its two channels' voices
        {
            auto amp = makeAmp (id, kRate);
            amp->prepare (256, kRate);
            spectra.push_back (thirdOctaveBandLevels (runBlocks (*amp, di, 256), kRate));
        }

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
} // namespace
