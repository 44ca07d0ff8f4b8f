// No model passes a constant offset on: DC at an output shifts the bias of every nonlinear stage
// after it and eats headroom, so each model's output carries what a coupling capacitor would
// leave of it while a guitar plays.
#include "effects/model/QorEffectDspRegistry.h"
#include "effects/stomps/drive/QorDriveBase.h"
#include "tests/effects/support/RegisteredModels.h"
#include "tests/effects/support/EffectTestKit.h"
#include "tests/support/PluckedString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using namespace qor;
using namespace qor::test;

constexpr double dcRate = 44100.0;
constexpr int dcBlock = 256;

/** Three seconds of strummed strings without DC on both inputs and the dry key, so that any DC
    at an output is the model's. */
StereoSignal dcInput()
{
    const auto di = PluckedString::generateWithoutDc (dcRate, 3 * (int) dcRate, 0.5f);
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

/** The drive pedals on the shared drive engine with their three knobs (Drive, Level, Tone) at
    maximum and their voicing rows as the model sets them: the knobs drive the output stage into
    its limit, where an asymmetric clip leaves an offset. A full-scale DI and one peaking at
    -6 dBFS, at 44.1 and 48 kHz, measured once the strings ring (from the second second on). */
std::vector<std::int32_t> driveEngineModelIds()
{
    std::vector<std::int32_t> ids;
    for (const auto id : registeredModelIds())
        if (auto model = QorEffectDspRegistry::create (id, dcRate); dynamic_cast<QorDriveBase*> (model.get()) != nullptr)
            ids.push_back (id);
    return ids;
}

class DriveKnobsDc : public ::testing::TestWithParam<std::int32_t>
{
};

TEST_P (DriveKnobsDc, BelowMinus50DbfsWithTheKnobsAtMaximum)
{
    for (const double rate : { 44100.0, 48000.0 })
        for (const float peak : { 0.5f, 1.0f })
        {
            const auto di = PluckedString::generateWithoutDc (rate, 3 * (int) rate, peak);
            auto model = QorEffectDspRegistry::create (GetParam(), rate);
            for (const int knob : { QorDriveBase::Drive, QorDriveBase::Level, QorDriveBase::Tone })
                if (knob < model->getParamCount()) // a pedal with fewer knobs has no Tone
                    model->setParameter (knob, model->getParamTable()[knob].max);
            model->prepare (dcBlock, rate);
            auto out = runModel (*model, mono (di), dcBlock).left;
            out.erase (out.begin(), out.begin() + (long) rate);  // from the second second on, as it plays
            EXPECT_LT (meanDb (out), -50.0) << rate << " Hz, DI peaking at " << 20.0 * std::log10 (peak) << " dBFS";
        }
}

INSTANTIATE_TEST_SUITE_P (DriveEngine, DriveKnobsDc, ::testing::ValuesIn (driveEngineModelIds()), typeIdTestName);

INSTANTIATE_TEST_SUITE_P (Registered, OutputDc, ::testing::ValuesIn (registeredModelIds()), typeIdTestName);
} // namespace
