// The models play at one loudness: a guitar DI through any amp, soft or hot, and through any
// recording of a built-in impulse cabinet, comes out within a few decibels of the others.
#include "effects/amps/QorCabinetRegistry.h"
#include "effects/amps/QorIrCabBase.h"
#include "tests/effects/amps/AmpTestHelpers.h"
#include "tests/effects/amps/CabTestSupport.h"
#include "tests/support/PluckedString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using namespace qor;
using namespace qor::test;

/** A 4 s strum scaled to the given RMS level. */
std::vector<float> di (double rmsDbfs)
{
    auto x = PluckedString::generate (kRate, (int) (4 * kRate), 0.5f);
    double e = 0.0;
    for (float v : x)
        e += (double) v * v;
    const double g = std::pow (10.0, rmsDbfs / 20.0) / std::sqrt (e / (double) x.size());
    for (auto& v : x)
        v = (float) (v * g);
    return x;
}

/** RMS in dB of everything after the first 0.2 s (the models settle). */
double levelDb (const std::vector<float>& y)
{
    const auto from = (size_t) (0.2 * kRate);
    double e = 0.0;
    for (size_t i = from; i < y.size(); ++i)
        e += (double) y[i] * y[i];
    return 10.0 * std::log10 (e / (double) (y.size() - from) + 1e-30);
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

TEST (Loudness, EveryAmpPlaysNearTheMedianSoftAndHot)
{
    // At -34 dBFS RMS a high-gain amp already compresses, so it grows only a dB or two on a
    // 12 dB hotter DI; the clean amps are given enough drive to grow about as little. The one
    // exception is the clean reference model, whose whole default set is fixed: it stays
    // linear, grows by the full 12 dB and is levelled to sit evenly between both medians.
    for (const double input : { -22.0, -34.0 })
    {
        const auto x = di (input);
        std::vector<std::pair<std::int32_t, double>> levels;
        for (const auto id : ampTypeIds())
            if (id != 0x000E0800)   // the dual-channel amp plays its two channels' voices
            {
                auto amp = makeAmp (id, kRate);
                amp->prepare (256, kRate);
                levels.emplace_back (id, levelDb (runBlocks (*amp, x, 256)));
            }
        std::vector<double> values;
        for (const auto& l : levels)
            values.push_back (l.second);
        const double m = median (values);
        for (const auto& [id, level] : levels)
            EXPECT_NEAR (level, m, id == 0x000D0100 ? 4.0 : 2.0) << std::hex << id << std::dec << " at " << input;
    }
}

TEST (Loudness, EveryRecordingOfABuiltInCabinetPlaysNearItsMedian)
{
    registerCabinetModels();
    const auto x = di (-22.0);
    for (const std::int32_t id : { 0x00120000, 0x00130000, 0x00120100 })
    {
        const int models = (int) QorEffectDspRegistry::create (id, kRate)->getParamTable()[QorIrCabBase::Model].max + 1;
        ASSERT_GT (models, 1);
        std::vector<double> levels;
        for (int model = 0; model < models; ++model)
        {
            auto cab = QorEffectDspRegistry::create (id, kRate);
            cab->setParameterSteps (QorIrCabBase::Model, model);
            cab->prepare (256, kRate);
            levels.push_back (levelDb (runMono (*cab, x, 256)));
        }
        const double m = median (levels);
        for (int model = 0; model < models; ++model)
            EXPECT_NEAR (levels[(size_t) model], m, 2.0) << std::hex << id << std::dec << " model " << model;
    }
}
} // namespace
