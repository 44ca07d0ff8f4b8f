// Every model the factory can build, run through the contract all models share.
#include "effects/EffectModels.h"
#include "effects/model/QorEffectDspRegistry.h"
#include "tests/effects/model/ModelConformance.h"
#include "tests/effects/support/EffectTestKit.h"
#include "tests/effects/support/RegisteredModels.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>

namespace
{
using namespace qor;
using namespace qor::test;

struct Expected
{
    int paramCount;
    bool limitedToUnit;  // the model clamps every output sample to [-1, 1]
};

// Parameter counts of the models whose tables are fixed by their own definitions.
const std::map<std::int32_t, Expected>& expectations()
{
    static const std::map<std::int32_t, Expected> table {
        { 0x00010000, { 8, false } },  { 0x00010100, { 8, false } },  { 0x00010200, { 12, false } },
        { 0x00010300, { 6, false } },  { 0x00020000, { 2, true } },   { 0x00020100, { 7, true } },
        { 0x00030000, { 1, false } },  { 0x00040000, { 1, true } },   { 0x00050000, { 2, true } },
        { 0x00060000, { 4, true } },   { 0x00070000, { 2, false } },  { 0x000A0000, { 14, true } },
        { 0x000B0100, { 18, true } },  { 0x000B0200, { 18, true } },  { 0x000B0300, { 18, true } },
        { 0x000B0400, { 18, true } },  { 0x000B0500, { 18, true } },  { 0x000B0600, { 18, true } },
        { 0x000B0700, { 18, true } },  { 0x000B0800, { 18, true } },
        { 0x000B0C00, { 3, false } },  { 0x000B0D00, { 1, false } },
        { 0x000B0F00, { 3, false } },  { 0x000C0000, { 23, true } },
        { 0x00250000, { 6, true } },   { 0x00260000, { 7, true } },   { 0x00270000, { 7, true } },
        { 0x00280000, { 7, true } },
        { 0x00300000, { 6, true } },   { 0x00310000, { 6, true } },   { 0x00320000, { 6, true } },
        { 0x00330000, { 6, true } },   { 0x00340000, { 6, true } },   { 0x00350000, { 6, true } },
        { 0x00360000, { 6, true } },   { 0x00370000, { 6, true } },   { 0x00380000, { 6, true } },
        { 0x00390000, { 6, true } },   { 0x003A0000, { 6, true } },
        // Extended reverb and gated reverb
        { 0x003B0000, { 7, true } },   { 0x003C0100, { 22, true } },  { 0x003C0200, { 22, true } },
        { 0x003C0300, { 22, true } },
        // Modulation: dual chorus and phasers.
        { 0x001B0000, { 11, true } },  { 0x00160000, { 6, true } },   { 0x00150000, { 4, true } },
        // WickedRat
        { 0x000B0E00, { 3, false } },
        // Stereo, hold and reverse, and multi-head delays.
        { 0x00290000, { 9, true } },   { 0x002B0000, { 9, true } },   { 0x002C0000, { 10, true } },
        { 0x002D0000, { 10, true } },  { 0x002F0000, { 8, true } },   { 0x002A0000, { 8, true } },
        { 0x002E0000, { 7, true } },
        // The two amp heads.
        { 0x000E0100, { 8, false } },  { 0x000F0100, { 8, false } },
        // Octave divider, pitch shifter, ring modulator, tremolo and rotary.
        { 0x00180000, { 4, false } },  { 0x00210000, { 6, false } },  { 0x00170000, { 4, false } },
        { 0x001F0000, { 6, true } },   { 0x00200000, { 7, false } },
        // Chorus family, multi-tap chorus (its outputs are not clipped) and dual phaser.
        { 0x00190000, { 6, true } },   { 0x001A0000, { 6, true } },   { 0x001D0000, { 8, true } },
        { 0x001E0000, { 9, true } },   { 0x001C0000, { 6, false } },  { 0x00240000, { 7, true } },
        // Hidden pre and post stages (the shelving stages clip to [-1, 1]), and the stereo wideners.
        { 0x00500100, { 1, false } },  { 0x00500300, { 2, true } },   { 0x00500400, { 2, true } },
        { 0x00500500, { 7, false } },  { 0x00500700, { 8, false } },  { 0x00020200, { 2, false } },
        // Wahs and talk filters.
        { 0x00080000, { 8, true } },   { 0x00090000, { 8, true } },   { 0x00220000, { 7, true } },
        { 0x00230000, { 7, true } },
        // Bass drive, and the overdrive and stomp models around the drive cores.
        { 0x000B0900, { 9, false } },  { 0x000B0A00, { 9, false } },  { 0x000B0B00, { 6, false } },
        // The tube preamp (its outputs are not clipped).
        { 0x00100000, { 10, false } },
    };
    return table;
}

/** Models that seed a dither generator from the process-wide random source: two instances differ
    by the dither alone, far below this tolerance. */
float twinTolerance (std::int32_t id)
{
    // The D-series head hosts a dithering amp model.
    if (id == 0x000E0100)
        return 1.0e-5f;
    return expectations().count (id) != 0 ? 0.0f : 1.0e-5f;
}

void expectTwins (const std::vector<float>& a, const std::vector<float>& b, std::int32_t id)
{
    ASSERT_EQ (a.size(), b.size());
    const float tolerance = twinTolerance (id);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR (a[i], b[i], tolerance) << "sample " << i;
}

/** Models whose designed behaviour differs from a general check; the check named is skipped
    for them so that it keeps guarding every other model. The dual-channel amp keeps both of its
    channels' full 58-row parameter sets behind its own 8-row table: index 5 reads back the blue
    channel's own default (50, not the outer 58), and indices from 8 to 57 still reach the channels. */
const char* designedException (std::int32_t id, const char* check)
{
    const std::string what (check);
    if (id == 0x000E0800 && what == "defaults")
        return "the dual-channel amp reads index 5 back from its blue channel's own table";
    if (id == 0x000E0800 && what == "outOfRange")
        return "the dual-channel amp forwards indices up to its channels' 58-row tables";
    return nullptr;
}

constexpr double rate = 44100.0;
// Every model is prepared for the largest block the device engine hands over and then run in
// any size up to it.
constexpr int maxBlock = 4096;
// Odd sizes the device engine produces when it converts a device rate to the internal one.
constexpr int oddBlockSizes[] = { 1, 96, 235 };

std::shared_ptr<QorEffectDsp> makePrepared (std::int32_t id, double sampleRate = rate)
{
    auto model = QorEffectDspRegistry::create (id, sampleRate);
    model->prepare (maxBlock, sampleRate);
    return model;
}

/** Runs input through the model into output (sized like input by the caller, so that the run
    itself allocates nothing), in blocks of nextSize() samples; after every block the inputs
    must be unchanged and every owned output sample written. */
template <typename NextSize>
void runBlocks (CheckedBlockRunner& runner, const StereoSignal& input, StereoSignal& output, NextSize&& nextSize)
{
    for (size_t start = 0; start < input.size();)
    {
        const int n = (int) std::min ((size_t) nextSize(), input.size() - start);
        if (! runner.process (input.left.data() + start, input.right.data() + start, input.dry.data() + start, n,
                              output.left.data() + start, output.right.data() + start))
            return;
        start += (size_t) n;
    }
}

/** The same in seeded random block sizes from 1 to maxBlock. */
void runRandomBlocks (CheckedBlockRunner& runner, const StereoSignal& input, StereoSignal& output, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_int_distribution<int> sizes (1, maxBlock);
    runBlocks (runner, input, output, [&] { return sizes (rng); });
}

StereoSignal runRandomBlocks (QorEffectDsp& model, const StereoSignal& input, unsigned seed)
{
    StereoSignal output (input.size());
    CheckedBlockRunner runner (model, maxBlock);
    runRandomBlocks (runner, input, output, seed);
    return output;
}

StereoSignal fullScaleNoise (size_t n, unsigned seed)
{
    StereoSignal s (n);
    s.left = noise (n, 1.0, seed);
    s.right = noise (n, 1.0, seed + 1);
    s.dry = noise (n, 1.0, seed + 2);
    return s;
}

bool isLimitedToUnit (std::int32_t id)
{
    const auto& known = expectations();
    const auto it = known.find (id);
    return it != known.end() && it->second.limitedToUnit;
}

class ModelConformance : public ::testing::TestWithParam<std::int32_t>
{
protected:
    void SetUp() override { trace.emplace (__FILE__, __LINE__, modelClassName (GetParam())); }

private:
    // Names the model in every failure of the test.
    std::optional<::testing::ScopedTrace> trace;
};

TEST_P (ModelConformance, ReportsItsTypeIdAndTable)
{
    const auto id = GetParam();
    auto model = QorEffectDspRegistry::create (id, rate);
    EXPECT_EQ (model->getTypeId(), id);

    const auto& known = expectations();
    if (const auto it = known.find (id); it != known.end())
    {
        EXPECT_EQ (model->getParamCount(), it->second.paramCount);
    }
    ASSERT_GT (model->getParamCount(), 0);
    ASSERT_NE (model->getParamTable(), nullptr);
}

TEST_P (ModelConformance, DefaultsReadBackAsSteps)
{
    if (const char* reason = designedException (GetParam(), "defaults"))
        GTEST_SKIP() << reason;
    auto model = QorEffectDspRegistry::create (GetParam(), rate);
    for (int i = 0; i < model->getParamCount(); ++i)
    {
        const auto& d = model->getParamTable()[i];
        ASSERT_GT (d.max, d.min) << "parameter " << i;
        const double clamped = std::clamp (d.defaultValue, d.min, d.max);
        // A row without a step (a continuous value) has only step 0.
        const double stepCount = d.step > 0 ? std::nearbyint ((d.max - d.min) / d.step) : 0.0;
        const auto expected = (std::int32_t) std::nearbyint ((clamped - d.min) / (d.max - d.min) * stepCount);
        EXPECT_EQ (model->getParameterSteps (i), expected) << "parameter " << i;
        EXPECT_EQ (model->getValue (i), d.defaultValue) << "parameter " << i;
    }
}

TEST_P (ModelConformance, FiniteOnSilenceAndFullScaleWithoutAllocating)
{
    const auto id = GetParam();
    auto model = makePrepared (id);
    const size_t second = (size_t) rate;

    const StereoSignal silence (second);
    const auto noiseIn = fullScaleNoise (second, 11);

    StereoSignal quiet (second), loud (second);
    CheckedBlockRunner runner (*model, maxBlock);
    AllocationCounter counter;
    runRandomBlocks (runner, silence, quiet, 1);
    runRandomBlocks (runner, noiseIn, loud, 2);
    EXPECT_EQ (counter.count(), 0);

    EXPECT_TRUE (allFinite (quiet.left) && allFinite (quiet.right));
    EXPECT_TRUE (allFinite (loud.left));
    EXPECT_TRUE (allFinite (loud.right));

    if (isLimitedToUnit (id))
    {
        EXPECT_LE (maxAbs (loud.left), 1.0f);
        EXPECT_LE (maxAbs (loud.right), 1.0f);
    }
}

TEST_P (ModelConformance, OddFixedBlockSizesKeepTheContract)
{
    // Whole runs at the sizes a converted device rate gives; the last again for a model built
    // for 48 kHz, which must hold the same contract.
    const auto id = GetParam();
    const auto noiseIn = fullScaleNoise ((size_t) rate, 29);
    StereoSignal output (noiseIn.size());
    const std::pair<int, double> runs[] = { { oddBlockSizes[0], rate }, { oddBlockSizes[1], rate },
                                            { oddBlockSizes[2], rate }, { oddBlockSizes[2], 48000.0 } };
    for (const auto& [size, sampleRate] : runs)
    {
        SCOPED_TRACE ("blocks of " + std::to_string (size) + " at " + std::to_string ((int) sampleRate) + " Hz");
        auto model = makePrepared (id, sampleRate);
        CheckedBlockRunner runner (*model, maxBlock);
        AllocationCounter counter;
        runBlocks (runner, noiseIn, output, [size = size] { return size; });
        EXPECT_EQ (counter.count(), 0);
        ASSERT_FALSE (runner.hasFailed());
        EXPECT_TRUE (allFinite (output.left) && allFinite (output.right));
        if (isLimitedToUnit (id))
        {
            EXPECT_LE (maxAbs (output.left), 1.0f);
            EXPECT_LE (maxAbs (output.right), 1.0f);
        }
    }
}

TEST_P (ModelConformance, ParameterExtremesStayFinite)
{
    auto model = makePrepared (GetParam());
    const auto input = fullScaleNoise ((size_t) rate, 5);
    for (const bool atMax : { true, false })
    {
        for (int i = 0; i < model->getParamCount(); ++i)
        {
            const auto& d = model->getParamTable()[i];
            model->setParameter (i, atMax ? d.max : d.min);
        }
        const auto out = runRandomBlocks (*model, input, atMax ? 3u : 4u);
        EXPECT_TRUE (allFinite (out.left)) << (atMax ? "max" : "min");
        EXPECT_TRUE (allFinite (out.right)) << (atMax ? "max" : "min");
    }
}

TEST_P (ModelConformance, ParameterChangesDuringProcessingKeepTheOutputFinite)
{
    // The chain-update thread sets values while the audio thread runs blocks: every word a
    // setter writes is read whole, so the output stays finite (and limited where the model
    // limits it) whatever mix of old and new values a block sees.
    const auto id = GetParam();
    auto model = makePrepared (id);
    const auto input = fullScaleNoise ((size_t) rate, 17);
    StereoSignal output (input.size());

    std::atomic<bool> done { false };
    std::thread writer ([&] {
        std::mt19937 rng (23);
        while (! done.load())
        {
            const int index = (int) (rng() % (unsigned) model->getParamCount());
            const auto& d = model->getParamTable()[index];
            if (! (d.step > 0.0f))
            {
                // No step: the step interface knows only step 0; set any value in its range.
                model->setParameter (index, d.min + (d.max - d.min) * (float) rng() / (float) std::mt19937::max());
                continue;
            }
            const int steps = (int) std::nearbyint ((d.max - d.min) / d.step);
            model->setParameterSteps (index, (int) (rng() % (unsigned) (steps + 1)));
        }
    });
    CheckedBlockRunner runner (*model, maxBlock);
    runRandomBlocks (runner, input, output, 19);
    done.store (true);
    writer.join();

    EXPECT_TRUE (allFinite (output.left) && allFinite (output.right));
    if (isLimitedToUnit (id))
    {
        EXPECT_LE (maxAbs (output.left), 1.0f);
        EXPECT_LE (maxAbs (output.right), 1.0f);
    }
}

TEST_P (ModelConformance, TwoInstancesGiveTheSameOutput)
{
    auto a = makePrepared (GetParam());
    auto b = makePrepared (GetParam());
    const auto input = fullScaleNoise ((size_t) rate, 13);
    expectTwins (runRandomBlocks (*a, input, 7).left, runRandomBlocks (*b, input, 7).left, GetParam());
}

TEST_P (ModelConformance, OutOfRangeIndexChangesNothing)
{
    const auto id = GetParam();
    if (const char* reason = designedException (id, "outOfRange"))
        GTEST_SKIP() << reason;
    auto reference = makePrepared (id);
    auto probed = makePrepared (id);

    const int count = probed->getParamCount();
    probed->setParameter (count, 1.0e6f);
    probed->setParameter (-1, 1.0e6f);
    probed->setParameterSteps (count, 7);
    probed->setParameterSteps (-1, 7);

    for (int i = 0; i < count; ++i)
        EXPECT_EQ (probed->getParameterSteps (i), reference->getParameterSteps (i)) << "parameter " << i;
    EXPECT_EQ (probed->getParameterSteps (count), 0);

    const auto input = fullScaleNoise ((size_t) rate, 9);
    const auto a = runRandomBlocks (*reference, input, 6);
    const auto b = runRandomBlocks (*probed, input, 6);
    expectTwins (a.left, b.left, id);
    expectTwins (a.right, b.right, id);
}

INSTANTIATE_TEST_SUITE_P (Registered, ModelConformance, ::testing::ValuesIn (registeredModelIds()), typeIdTestName);

// Every effect id of the factory's list builds its own model once the program has registered the
// effect models; none plays as the pass-through placeholder.
TEST (EffectModels, EveryListedIdHasItsOwnModel)
{
    registerEffectModels();
    std::vector<std::string> placeholders;
    for (const auto& entry : QorEffectDspRegistry::entries())
        if (QorEffectDspRegistry::find (entry.typeId) == nullptr)
            placeholders.push_back (entry.className);
    EXPECT_TRUE (placeholders.empty()) << placeholders.size() << " ids still build the placeholder, the first "
                                       << (placeholders.empty() ? std::string() : placeholders.front());
    EXPECT_EQ (QorEffectDspRegistry::entries().size(), 127u);
    EXPECT_EQ (registeredModelIds().size(), QorEffectDspRegistry::entries().size());
}
} // namespace
