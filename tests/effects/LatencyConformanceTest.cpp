// Every registered model reports the delay of its output behind its input: the chain delays the
// dry paths beside a model (the node's bypass and on/off crossfade, a splitter's other rows, the
// device's dry path) by what the model reports, so an under-reported delay puts them out of step
// and comb-filters the mix.
//
// The delay is measured as the lag of the peak of the cross-correlation between a broadband input
// (white noise at about -20 dBFS RMS, a DI's level) and the output, at the model's defaults: for a
// drive, a filter or a modulation with a response that is not linear phase, the lag at which the
// output resembles the input most, where a click's single peak may lie elsewhere.
#include "effects/model/QorEffectDspRegistry.h"
#include "tests/effects/support/EffectTestKit.h"
#include "tests/effects/support/RegisteredModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace qor;
using namespace qor::test;

constexpr int latencyBlock = 256;
constexpr size_t latencySettle = 8192;   // past every fade-in from silence
constexpr size_t latencyWindow = 16384;
constexpr int latencyMaxLag = 1024;
constexpr int latencyTolerance = 2;

std::vector<float> gaussianNoise (size_t n, float rmsLevel)
{
    std::mt19937 rng (7u);
    std::normal_distribution<float> dist (0.0f, rmsLevel);
    std::vector<float> x (n);
    for (auto& v : x)
        v = dist (rng);
    return x;
}

struct Correlation
{
    int lag = 0;
    std::vector<double> byLag; // normalised, magnitude
    double peak() const { return byLag[(size_t) lag]; }
};

Correlation crossCorrelation (const std::vector<float>& in, const std::vector<float>& out)
{
    double inEnergy = 0.0, outEnergy = 0.0;
    for (size_t i = latencySettle; i < latencySettle + latencyWindow; ++i)
    {
        inEnergy += (double) in[i] * in[i];
        outEnergy += (double) out[i] * out[i];
    }
    Correlation c;
    for (int lag = 0; lag <= latencyMaxLag; ++lag)
    {
        double sum = 0.0;
        for (size_t i = latencySettle; i < latencySettle + latencyWindow; ++i)
            sum += (double) out[i + (size_t) lag] * in[i];
        c.byLag.push_back (std::abs (sum) / std::sqrt (inEnergy * outEnergy + 1.0e-30));
        if (c.byLag.back() > c.byLag[(size_t) c.lag])
            c.lag = lag;
    }
    return c;
}

/** Models whose correlation peak is set by their own filtering rather than by a fixed delay,
    each with the reason: for them the peak may lie further off than the tolerance, but never
    before what they report. */
const std::map<std::string, const char*>& shapedByTheirOwnResponse()
{
    static const std::map<std::string, const char*> models {
        { "QorPickup", "its comb blends the undelayed string with a copy 3 samples back" },
        { "QorGraphEqRack", "its crossover bands sum to an all-pass, whose dispersion moves the peak" },
        { "QorWickedRat", "the circuit's band filters around the clipper move the peak past the oversampler's delay" },
        { "QorMetalDist", "only a band-pass feeds its clipper, whose delay moves the peak past the oversampling's" },
    };
    return models;
}

struct LatencyCase
{
    std::int32_t typeId;
    double rate;
};

std::vector<LatencyCase> latencyCases()
{
    std::vector<LatencyCase> cases;
    for (const auto id : registeredModelIds())
        for (const double rate : { 44100.0, 48000.0 })
            cases.push_back ({ id, rate });
    return cases;
}

std::string latencyCaseName (const ::testing::TestParamInfo<LatencyCase>& info)
{
    char text[32];
    std::snprintf (text, sizeof (text), "id%08X_%d", (unsigned) info.param.typeId, (int) info.param.rate);
    return text;
}

class ModelLatency : public ::testing::TestWithParam<LatencyCase>
{
};

TEST_P (ModelLatency, ReportedLatencyIsTheMeasuredDelay)
{
    const auto [id, rate] = GetParam();
    const auto name = modelClassName (id);
    auto model = QorEffectDspRegistry::create (id, rate);
    ASSERT_NE (model, nullptr);
    model->prepare (latencyBlock, rate);
    const int reported = model->getLatencySamples();

    const auto noise = gaussianNoise (latencySettle + latencyWindow + (size_t) latencyMaxLag + 1, 0.1f);
    const auto output = runModel (*model, mono (noise), latencyBlock);
    const auto c = crossCorrelation (noise, output.left);
    if (c.peak() < 0.1)
    {
        // Nothing of the input comes out as such (a splitter without rows): no delay to report.
        EXPECT_EQ (reported, 0) << name;
        return;
    }

    const auto shaped = shapedByTheirOwnResponse().find (name);
    if (shaped != shapedByTheirOwnResponse().end())
    {
        EXPECT_GE (c.lag, reported - latencyTolerance) << name << ": " << shaped->second;
        return;
    }
    EXPECT_NEAR (reported, c.lag, latencyTolerance) << name << " (correlation " << c.peak() << ")";
}

INSTANTIATE_TEST_SUITE_P (Registered, ModelLatency, ::testing::ValuesIn (latencyCases()), latencyCaseName);
} // namespace
