// Every registered model recovers by itself from one non-finite input sample: a NaN or an
// infinity that reaches a filter, a delay line or a feedback loop must not leave the model
// silent (or non-finite) for good while the player goes on playing.
#include "effects/EffectModels.h"
#include "effects/model/QorEffectDspRegistry.h"
#include "tests/effects/support/EffectTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace qor;
using namespace qor::test;

constexpr double recoveryRate = 44100.0;
constexpr int recoveryMaxBlock = 4096;
// The bad sample sits inside a block, past the first, so that it meets running state.
constexpr size_t badSampleAt = 3000;
// The rule: from the end of the block that holds the bad sample on, every output sample is finite,
// and from one second after it the output carries at least a tenth (-20 dB) of the level an
// undisturbed twin gives on the same input.
constexpr size_t levelFrom = badSampleAt + (size_t) (1.0 * recoveryRate);
constexpr size_t recoveryLength = levelFrom + (size_t) (0.5 * recoveryRate);
// Block sizes in turn: the chain may hand any size over, and recovery must not depend on it.
constexpr int recoveryBlockSizes[] = { 1, 64, 1024, 235, 4096, 17 };

enum class BadSample
{
    NaN,
    Infinity,
};

struct RecoveryCase
{
    std::int32_t typeId;
    BadSample bad;
};

std::vector<RecoveryCase> recoveryCases()
{
    registerEffectModels();
    std::vector<RecoveryCase> cases;
    for (const auto& entry : QorEffectDspRegistry::entries())
        if (QorEffectDspRegistry::find (entry.typeId) != nullptr)
            for (const auto bad : { BadSample::NaN, BadSample::Infinity })
                cases.push_back ({ entry.typeId, bad });
    return cases;
}

/** A 220 Hz tone at -12 dBFS on both channels and the key, with a quieter fifth on the right so
    that a stereo model sees two different channels. */
StereoSignal recoveryInput()
{
    StereoSignal s (recoveryLength);
    s.left = sine (220.0, 0.25, recoveryLength, recoveryRate);
    const auto fifth = sine (330.0, 0.1, recoveryLength, recoveryRate);
    for (size_t i = 0; i < recoveryLength; ++i)
        s.right[i] = s.left[i] + fifth[i];
    s.dry = s.left;
    return s;
}

StereoSignal runInTurningBlocks (QorEffectDsp& model, const StereoSignal& input)
{
    StereoSignal output (input.size());
    size_t turn = 0;
    for (size_t start = 0; start < input.size(); ++turn)
    {
        const auto size = (size_t) recoveryBlockSizes[turn % std::size (recoveryBlockSizes)];
        const int n = (int) std::min (size, input.size() - start);
        const float* in[] = { input.left.data() + start, input.right.data() + start, input.dry.data() + start };
        float* out[] = { output.left.data() + start, output.right.data() + start };
        model.process (nullptr, in, out, n);
        start += (size_t) n;
    }
    if (model.getNumOutputChannels() < 2)
        output.right = output.left;
    return output;
}

/** Where the block of the turning sizes that holds sample at ends. */
size_t endOfBlockHolding (size_t at)
{
    size_t start = 0;
    for (size_t turn = 0; start <= at; ++turn)
        start += (size_t) recoveryBlockSizes[turn % std::size (recoveryBlockSizes)];
    return start;
}

size_t firstNonFiniteFrom (const std::vector<float>& x, size_t from)
{
    for (size_t i = from; i < x.size(); ++i)
        if (! std::isfinite (x[i]))
            return i;
    return x.size();
}

class NonFiniteInputRecovery : public ::testing::TestWithParam<RecoveryCase>
{
};

TEST_P (NonFiniteInputRecovery, OutputIsFiniteAndSoundsAgainSoonAfter)
{
    const auto c = GetParam();
    auto twin = QorEffectDspRegistry::create (c.typeId, recoveryRate);
    auto model = QorEffectDspRegistry::create (c.typeId, recoveryRate);
    twin->prepare (recoveryMaxBlock, recoveryRate);
    model->prepare (recoveryMaxBlock, recoveryRate);

    const auto clean = recoveryInput();
    auto spoilt = clean;
    const float bad = c.bad == BadSample::NaN ? std::numeric_limits<float>::quiet_NaN()
                                              : std::numeric_limits<float>::infinity();
    spoilt.left[badSampleAt] = spoilt.right[badSampleAt] = spoilt.dry[badSampleAt] = bad;

    const auto reference = runInTurningBlocks (*twin, clean);
    const auto out = runInTurningBlocks (*model, spoilt);

    const size_t finiteFrom = endOfBlockHolding (badSampleAt);
    for (const auto* channel : { &out.left, &out.right })
    {
        const auto where = firstNonFiniteFrom (*channel, finiteFrom);
        EXPECT_EQ (where, channel->size()) << "non-finite "
                                           << (double) (where - badSampleAt) / recoveryRate
                                           << " s after the bad sample, past the end of its block";
    }
    for (const auto& [got, want, name] : { std::tuple { &out.left, &reference.left, "left" },
                                           std::tuple { &out.right, &reference.right, "right" } })
    {
        const double wanted = rms (*want, levelFrom, recoveryLength);
        if (wanted < 1.0e-5)
            continue;  // the model is (near) silent on this input by design
        const double level = rms (*got, levelFrom, recoveryLength);
        EXPECT_GE (level, 0.1 * wanted) << name << " still silent one second after the bad sample: "
                                        << level << " against " << wanted;
    }
}

std::string recoveryCaseName (const ::testing::TestParamInfo<RecoveryCase>& info)
{
    char text[24];
    std::snprintf (text, sizeof (text), "id%08X_%s", (unsigned) info.param.typeId,
                   info.param.bad == BadSample::NaN ? "NaN" : "Inf");
    return text;
}

INSTANTIATE_TEST_SUITE_P (Registered, NonFiniteInputRecovery, ::testing::ValuesIn (recoveryCases()), recoveryCaseName);
} // namespace
