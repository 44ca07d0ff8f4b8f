// No model passes a constant offset on: DC at an output shifts the bias of every nonlinear stage
// after it and eats headroom, so each model's output carries what a coupling capacitor would
// leave of it while a guitar plays.
#include "effects/EffectModels.h"
#include "effects/model/QorEffectDspRegistry.h"
#include "tests/effects/support/EffectTestKit.h"
#include "tests/support/PluckedString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>

namespace
{
using namespace qor;
using namespace qor::test;

constexpr double dcRate = 44100.0;
constexpr int dcBlock = 256;

std::vector<std::int32_t> dcRegisteredIds()
{
    registerEffectModels();
    std::vector<std::int32_t> ids;
    for (const auto& entry : QorEffectDspRegistry::entries())
        if (QorEffectDspRegistry::find (entry.typeId) != nullptr)
            ids.push_back (entry.typeId);
    return ids;
}

/** Three seconds of strummed strings on both inputs and the dry key. The synthetic strings start
    from noise bursts with a mean of their own, which a pickup would not pass: a first-order
    high-pass at 5 Hz takes it out, so that any DC at an output is the model's. */
StereoSignal dcInput()
{
    auto di = PluckedString::generate (dcRate, 3 * (int) dcRate, 0.5f);
    const double pole = std::exp (-2.0 * std::numbers::pi * 5.0 / dcRate);
    double previousIn = 0.0, previousOut = 0.0;
    for (auto& v : di)
    {
        previousOut = (double) v - previousIn + pole * previousOut;
        previousIn = v;
        v = (float) previousOut;
    }
    StereoSignal s (di.size());
    s.left = s.right = s.dry = di;
    return s;
}

double meanDb (const std::vector<float>& x)
{
    double sum = 0.0;
    for (const float v : x)
        sum += v;
    return 20.0 * std::log10 (std::abs (sum) / (double) x.size() + 1.0e-20);
}

/** The larger mean of the channels the model owns while the DI plays through it, in dBFS. */
double outputDcDb (std::int32_t id, bool atMax)
{
    auto model = QorEffectDspRegistry::create (id, dcRate);
    if (atMax)
        for (int i = 0; i < model->getParamCount(); ++i)
            model->setParameter (i, model->getParamTable()[i].max);
    model->prepare (dcBlock, dcRate);
    const auto out = runModel (*model, dcInput(), dcBlock);
    double dc = meanDb (out.left);
    if (model->getNumOutputChannels() > 1)
        dc = std::max (dc, meanDb (out.right));
    return dc;
}

TEST (OutputDc, TheInputCarriesNone)
{
    EXPECT_LT (meanDb (dcInput().left), -90.0);
}

class OutputDc : public ::testing::TestWithParam<std::int32_t>
{
};

TEST_P (OutputDc, BelowMinus60DbfsAtDefaults)
{
    EXPECT_LT (outputDcDb (GetParam(), false), -60.0);
}

TEST_P (OutputDc, BelowMinus50DbfsWithEveryControlAtMaximum)
{
    EXPECT_LT (outputDcDb (GetParam(), true), -50.0);
}

std::string dcIdName (const ::testing::TestParamInfo<std::int32_t>& info)
{
    char text[16];
    std::snprintf (text, sizeof (text), "id%08X", (unsigned) info.param);
    return text;
}

INSTANTIATE_TEST_SUITE_P (Registered, OutputDc, ::testing::ValuesIn (dcRegisteredIds()), dcIdName);
} // namespace
