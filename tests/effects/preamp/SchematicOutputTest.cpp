// What every schematic hands on: no constant offset, a level near the other schematics' at the
// defaults and below full scale, and no tone of its own when it is driven hard.
#include "effects/preamp/QorTubePreamp.h"
#include "tests/effects/preamp/SchematicTestSupport.h"
#include "tests/support/PluckedString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace
{
using namespace qor;
using namespace qor::test;

constexpr double outputTestRate = 44100.0;
constexpr int outputTestBlock = 256;

/** Three seconds of strummed strings at a peak of 0.5 without DC, so that a mean at the output
    is the schematic's. */
std::vector<float> strummedDi()
{
    return PluckedString::generateWithoutDc (outputTestRate, 3 * (int) outputTestRate, 0.5f);
}

/** The whole effect with one schematic, no tone stack, prepared with its ramps at their targets;
    stage gain and drive at maximum when hot. */
std::vector<float> renderWith (int schematic, bool hot, const std::vector<float>& input, double rate = outputTestRate)
{
    QorTubePreamp preamp (rate);
    preamp.setParameter (QorTubePreamp::Schematic, (float) schematic);
    if (hot)
    {
        preamp.setParameter (QorTubePreamp::StageGain, 40.0f);
        preamp.setParameter (QorTubePreamp::Drive, 100.0f);
    }
    preamp.prepare (outputTestBlock, rate);
    return renderPreamp (preamp, input, outputTestBlock);
}

double meanDb (const std::vector<float>& x)
{
    double sum = 0.0;
    for (const float v : x)
        sum += v;
    return 20.0 * std::log10 (std::abs (sum) / (double) x.size() + 1.0e-20);
}

/** RMS in dB from a quarter second on: the schematics' control smoothers rise from 0 after
    prepare. */
double settledRmsDb (const std::vector<float>& x)
{
    const size_t from = (size_t) (0.25 * outputTestRate);
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    return 10.0 * std::log10 (sum / (double) (x.size() - from) + 1.0e-30);
}

double peakDb (const std::vector<float>& x)
{
    float peak = 0.0f;
    for (const float v : x)
        peak = std::max (peak, std::abs (v));
    return 20.0 * std::log10 ((double) peak + 1.0e-20);
}

struct SchematicCase
{
    int schematic;
    bool hot;
};

class SchematicOutputDc : public ::testing::TestWithParam<SchematicCase>
{
};

TEST_P (SchematicOutputDc, MeanOverTheDiBelowTheLimit)
{
    const auto c = GetParam();
    // Defaults must be clean; driven to the limit a schematic may keep a little more.
    EXPECT_LT (meanDb (renderWith (c.schematic, c.hot, strummedDi())), c.hot ? -50.0 : -60.0);
}

std::vector<SchematicCase> everySchematicCoolAndHot()
{
    std::vector<SchematicCase> cases;
    for (int s = 1; s <= QorTubePreamp::numSchematics; ++s)
        for (const bool hot : { false, true })
            cases.push_back ({ s, hot });
    return cases;
}

std::string schematicCaseName (const ::testing::TestParamInfo<SchematicCase>& info)
{
    return "schematic" + std::to_string (info.param.schematic) + (info.param.hot ? "Hot" : "AtDefaults");
}

INSTANTIATE_TEST_SUITE_P (Every, SchematicOutputDc, ::testing::ValuesIn (everySchematicCoolAndHot()), schematicCaseName);

/** The chord strummed every quarter second for two seconds, scaled to -20 dBFS RMS (its peaks near
    -6 dBFS): a guitar played at the level an interface gives it. */
std::vector<float> strumsAtGuitarLevel()
{
    std::vector<PluckedString::Note> strums;
    for (double start = 0.0; start < 2.0; start += 0.25)
        for (const auto& note : PluckedString::defaultNotes())
            if (note.startSeconds < 0.5)
                strums.push_back ({ note.frequencyHz, start + note.startSeconds });
    auto di = PluckedString::generate (outputTestRate, (int) (2.5 * outputTestRate), 1.0f, strums);
    double sum = 0.0;
    for (const float v : di)
        sum += (double) v * v;
    const auto scale = (float) (0.1 / std::sqrt (sum / (double) di.size()));
    for (auto& v : di)
        v *= scale;
    return di;
}

TEST (SchematicOutputLevel, EverySchematicAtDefaultsWithin3DbOfTheMedianAndBelowFullScale)
{
    const auto single = strummedDi();
    const auto played = strumsAtGuitarLevel();
    const std::vector<float>* inputs[] = { &single, &played };
    for (const auto* di : inputs)
    {
        const char* name = di == &single ? "one strum peaking at -6 dBFS" : "strums at -20 dBFS RMS";
        std::array<double, QorTubePreamp::numSchematics> rms {};
        for (int s = 1; s <= QorTubePreamp::numSchematics; ++s)
        {
            const auto out = renderWith (s, false, *di);
            rms[(size_t) s - 1] = settledRmsDb (out);
            EXPECT_LT (peakDb (out), 0.0) << name << ": schematic " << s;
        }
        auto sorted = rms;
        std::sort (sorted.begin(), sorted.end());
        const double median = 0.5 * (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]);
        for (int s = 1; s <= QorTubePreamp::numSchematics; ++s)
            EXPECT_NEAR (rms[(size_t) s - 1], median, 3.0) << name << ": schematic " << s;
    }
}

/** A sine at a fifteenth of the rate (2940 Hz at 44.1 kHz) through a schematic with stage gain and
    drive at maximum: every harmonic, also those folded at Nyquist, lands on a multiple of it, so
    the part of the output that repeats every 15 samples is the harmonic grid, and what is left is
    off it. Returns the energy off the grid relative to the fundamental's, in dB, over the second
    quarter of a second. */
double offGridBelowFundamentalDb (int schematic, float amplitude, double rate)
{
    constexpr int period = 15;
    const size_t length = (size_t) (0.5 * rate);
    std::vector<float> input (length);
    for (size_t i = 0; i < length; ++i)
        input[i] = amplitude * (float) std::sin (2.0 * std::numbers::pi * (double) (i % period) / period);
    const auto out = renderWith (schematic, true, input, rate);

    const size_t from = length / 2, count = (length - from) / period * period;
    std::array<double, period> cycle {};
    for (size_t i = 0; i < count; ++i)
        cycle[i % period] += out[from + i];
    for (auto& v : cycle)
        v /= (double) (count / period);

    double offGrid = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const double residue = out[from + i] - cycle[i % period];
        offGrid += residue * residue;
    }
    std::complex<double> fundamental;
    for (int j = 0; j < period; ++j)
        fundamental += cycle[(size_t) j] * std::polar (1.0, -2.0 * std::numbers::pi * j / period);
    // A sine of amplitude a over count samples holds count a^2 / 2; |X1| = period a / 2.
    const double amplitudeOfFundamental = 2.0 * std::abs (fundamental) / period;
    const double fundamentalEnergy = 0.5 * amplitudeOfFundamental * amplitudeOfFundamental * (double) count;
    return 10.0 * std::log10 ((offGrid + 1.0e-30) / (fundamentalEnergy + 1.0e-30));
}

class SchematicDrivenHard : public ::testing::TestWithParam<int>
{
};

TEST_P (SchematicDrivenHard, MakesNoToneOfItsOwn)
{
    // A loop that breaks into a tone of its own puts about as much off the grid as in the
    // fundamental (26 dB under it at best); one that settles leaves it 38 dB down or more (the
    // bias-shift clipper's window moves a little with a loud note). Where a loop sings depends on
    // the level, so the sine walks from -50 dBFS to near full scale.
    for (const double rate : { 44100.0, 48000.0 })
        for (float amplitude = 0.003f; amplitude <= 1.0f; amplitude *= 2.0f)
            EXPECT_LT (offGridBelowFundamentalDb (GetParam(), amplitude, rate), -30.0) << "sine at " << amplitude << ", " << rate << " Hz";
}

// The members with regenerative loops.
INSTANTIATE_TEST_SUITE_P (Regenerative, SchematicDrivenHard, ::testing::Values (7, 8, 9, 10, 15, 16, 17, 18));
} // namespace
