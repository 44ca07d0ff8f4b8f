// Two rules every model the factory builds keeps with a guitar on its input: it falls silent once
// the guitar stops, and its output does not depend on the block size the host picks.
#include "effects/model/QorEffectDspRegistry.h"
#include "effects/time/reverb/QorReverbBaseEx.h"
#include "tests/effects/support/EffectTestKit.h"
#include "tests/effects/support/RegisteredModels.h"
#include "tests/support/PluckedString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace qor::test::tail_and_blocks
{
// -80 dBFS: what may remain 10 s after the input stopped.
constexpr double tailLimit = 1.0e-4;
// -90 dBFS: how far runs in different block sizes may differ; for an output louder than full scale
// -90 dB below its own peak, as single-precision rounding grows with the level.
constexpr double blockLimit = 3.1622777e-5;
constexpr double diPeak = 0.5;
constexpr int preparedBlock = 4096;

/** Delays, reverbs and the two modulation delays whose Feedback reaches a loop gain of one (the
    chorus delay and the flanger): their Feedback and Decay ring on for as long as they are set to.
    The extended reverbs' rows carry no names; their decay rows are known by index. */
bool ringsByDesign (const QorEffectDsp& model, int index)
{
    if (dynamic_cast<const QorReverbBaseEx*> (&model) != nullptr)
        return index == QorReverbBaseEx::Decay || index == QorReverbBaseEx::LowDecay;
    const auto id = model.getTypeId();
    const bool delayOrReverb = (id >= 0x00250000 && id <= 0x003C0300) || id == 0x001D0000 || id == 0x001E0000;
    const auto& name = model.getParamTable()[index].name;
    return delayOrReverb && (name == "Feedback" || name == "Decay");
}

enum class Setting
{
    defaults,
    maximum
};

const char* settingName (Setting s)
{
    return s == Setting::defaults ? "defaults" : "every control at maximum";
}

/** Every control at its maximum, except those that ring by design, which go to their minimum. */
void applySetting (QorEffectDsp& model, Setting setting)
{
    if (setting == Setting::defaults)
        return;
    for (int i = 0; i < model.getParamCount(); ++i)
    {
        const auto& d = model.getParamTable()[i];
        model.setParameter (i, ringsByDesign (model, i) ? d.min : d.max);
    }
}

std::shared_ptr<QorEffectDsp> build (std::int32_t id, double sampleRate, Setting setting, int prepared = preparedBlock)
{
    auto model = QorEffectDspRegistry::create (id, sampleRate);
    applySetting (*model, setting);
    model->prepare (prepared, sampleRate);
    return model;
}

/** A strummed chord and a low note on both channels and the key, then silence. */
StereoSignal pluckedDi (double sampleRate, double playedSeconds, double totalSeconds)
{
    auto played = PluckedString::generate (sampleRate, (int) (playedSeconds * sampleRate), (float) diPeak);
    played.resize ((size_t) (totalSeconds * sampleRate), 0.0f);
    return mono (played);
}

double peakBetween (const StereoSignal& s, size_t from, size_t to)
{
    double peak = 0.0;
    for (size_t i = from; i < to && i < s.size(); ++i)
        peak = std::max ({ peak, (double) std::abs (s.left[i]), (double) std::abs (s.right[i]) });
    return peak;
}

double peakDifference (const StereoSignal& a, const StereoSignal& b)
{
    double peak = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        peak = std::max ({ peak, (double) std::abs (a.left[i] - b.left[i]), (double) std::abs (a.right[i] - b.right[i]) });
    return peak;
}

double dbfs (double v)
{
    return 20.0 * std::log10 (std::max (v, 1.0e-12));
}

struct Case
{
    std::int32_t id;
    Setting setting;
};

std::vector<Case> everyModelAtBothSettings()
{
    std::vector<Case> cases;
    for (const auto id : registeredModelIds())
        for (const auto s : { Setting::defaults, Setting::maximum })
            cases.push_back ({ id, s });
    return cases;
}

std::string caseName (const ::testing::TestParamInfo<Case>& info)
{
    char text[32];
    std::snprintf (text, sizeof (text), "id%08X_%s", (unsigned) info.param.id,
                   info.param.setting == Setting::defaults ? "defaults" : "maximum");
    return text;
}

class TailAndBlockSize : public ::testing::TestWithParam<Case>
{
protected:
    std::string describe() const
    {
        return modelClassName (GetParam().id) + " at " + settingName (GetParam().setting);
    }
};

TEST_P (TailAndBlockSize, FallsSilentTenSecondsAfterTheGuitarStops)
{
    constexpr double rate = 44100.0, played = 2.0;
    const auto input = pluckedDi (rate, played, played + 10.5);
    auto model = build (GetParam().id, rate, GetParam().setting);
    const auto output = runModel (*model, input, 512);

    ASSERT_TRUE (allFinite (output.left) && allFinite (output.right)) << describe();
    const double tail = peakBetween (output, (size_t) ((played + 10.0) * rate), output.size());
    EXPECT_LT (tail, tailLimit) << describe() << ": " << dbfs (tail) << " dBFS 10 s after the input stopped";
}

TEST_P (TailAndBlockSize, OutputDoesNotDependOnTheBlockSize)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        const auto input = pluckedDi (rate, 1.5, 1.5);
        auto referenceModel = build (GetParam().id, rate, GetParam().setting);
        const auto reference = runModel (*referenceModel, input, 64);
        const double limit = blockLimit * std::max (1.0, peakBetween (reference, 0, reference.size()));

        // A model that draws on a random source cannot be compared run to run; a twin tells.
        auto twin = build (GetParam().id, rate, GetParam().setting);
        if (peakDifference (reference, runModel (*twin, input, 64)) > 0.0)
            GTEST_SKIP() << describe() << " draws on a random source";

        // Any size up to the prepared one, and a host that prepares for the size it then plays.
        const std::pair<int, int> runs[] = { { 1, preparedBlock }, { 1024, preparedBlock }, { 64, 64 }, { 1024, 1024 } };
        for (const auto& [blockSize, prepared] : runs)
        {
            auto model = build (GetParam().id, rate, GetParam().setting, prepared);
            const double difference = peakDifference (reference, runModel (*model, input, blockSize));
            EXPECT_LT (difference, limit) << describe() << " at " << rate << " Hz: blocks of " << blockSize
                                               << " (prepared for " << prepared << ") differ from blocks of 64 (prepared for "
                                               << preparedBlock << ") by " << dbfs (difference) << " dBFS";
        }
    }
}


/** The pedal distortion plays eight circuits behind one selector, each its own arrangement of
    filters and shapers run in pieces of the prepared size: every pedal, at defaults and with the
    other controls at maximum, in blocks of 1, 64, 1024 and 4096. The setting reaches the model
    once it runs, as a player's does, so that the stages' jumps to it are heard too. */
struct PedalCase
{
    int pedal;
    Setting setting;
};

constexpr std::int32_t pedalModelId = 0x000B0B00;
constexpr int pedalSelector = 0;

std::vector<PedalCase> everyPedalAtBothSettings()
{
    std::vector<PedalCase> cases;
    for (int pedal = 0; pedal < 8; ++pedal)
        for (const auto s : { Setting::defaults, Setting::maximum })
            cases.push_back ({ pedal, s });
    return cases;
}

std::string pedalCaseName (const ::testing::TestParamInfo<PedalCase>& info)
{
    return "pedal" + std::to_string (info.param.pedal) + (info.param.setting == Setting::defaults ? "_defaults" : "_maximum");
}

std::shared_ptr<QorEffectDsp> buildPedal (const PedalCase& c, double sampleRate, int prepared)
{
    auto model = QorEffectDspRegistry::create (pedalModelId, sampleRate);
    model->prepare (prepared, sampleRate);
    applySetting (*model, c.setting);
    model->setParameter (pedalSelector, (float) c.pedal);
    return model;
}

class PedalBlockSize : public ::testing::TestWithParam<PedalCase>
{
};

TEST_P (PedalBlockSize, OutputDoesNotDependOnTheBlockSize)
{
    registerEffectModels();
    const auto& c = GetParam();
    for (const double rate : { 44100.0, 48000.0 })
    {
        const auto input = pluckedDi (rate, 1.0, 1.0);
        auto referenceModel = buildPedal (c, rate, preparedBlock);
        const auto reference = runModel (*referenceModel, input, 1);
        const double limit = blockLimit * std::max (1.0, peakBetween (reference, 0, reference.size()));

        const std::pair<int, int> runs[] = { { 64, preparedBlock }, { 1024, preparedBlock }, { 4096, preparedBlock },
                                             { 64, 64 },            { 1024, 1024 },          { 1, 1 } };
        for (const auto& [blockSize, prepared] : runs)
        {
            auto model = buildPedal (c, rate, prepared);
            const double difference = peakDifference (reference, runModel (*model, input, blockSize));
            EXPECT_LT (difference, limit) << "pedal " << c.pedal << " at " << settingName (c.setting) << ", " << rate
                                          << " Hz: blocks of " << blockSize << " (prepared for " << prepared
                                          << ") differ from blocks of 1 by " << dbfs (difference) << " dBFS";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (EveryPedal, PedalBlockSize, ::testing::ValuesIn (everyPedalAtBothSettings()), pedalCaseName);

INSTANTIATE_TEST_SUITE_P (Registered, TailAndBlockSize, ::testing::ValuesIn (everyModelAtBothSettings()), caseName);
} // namespace qor::test::tail_and_blocks
