/*
 * Exercises the base effect model through a probe that records parameter calls, and checks a small
 * copying model as well. Construction applies the parameter table's defaults, initMemoryBlock lays
 * out a block of header, image and zero padding, and prepare sets block size and sample rate
 * afterwards. Tests that count parameter calls clear the record first, because construction has
 * already filled it. The expected header is built by hand here, so a change of layout in the model
 * has to be repeated in this reference.
 */
#include "effects/model/QorEffectDsp.h"
#include "effects/model/QorNamedMemBlock.h"
#include "effects/model/QorUnknownEffect.h"
#include "tests/effects/model/ProbeModel.h"

#include "common/core/ResourceStore.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using qor::ParamDesc;
using qor::QorEffectDsp;
using qor::test::ProbeModel;

float floatAt (const std::uint8_t* block, int offset)
{
    float v;
    std::memcpy (&v, block + offset, sizeof v);
    return v;
}

/** The common header written out from its offset table, for a model at 44100 Hz. */
std::vector<std::uint8_t> referenceHeader()
{
    // Zero-filled first, so an offset that isn't written below is expected to be zero in the
    // model's header too.
    std::vector<std::uint8_t> bytes (516, 0);
    auto putFloat = [&] (int offset, float v) { std::memcpy (bytes.data() + offset, &v, 4); };
    auto putWord = [&] (int offset, std::uint32_t v) { std::memcpy (bytes.data() + offset, &v, 4); };

    // Seven constants, each repeated across four lanes of 4 bytes: constant c fills bytes 16 * c
    // to 16 * c + 15, so -2.0 ends at byte 111 and the next row starts at 112.
    const float laneValues[] = { 0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 2.0f, -2.0f };
    for (int c = 0; c < 7; ++c)
        for (int lane = 0; lane < 4; ++lane)
            putFloat (16 * c + 4 * lane, laneValues[c]);
    for (int lane = 0; lane < 4; ++lane)
    {
        // Stored as words because the exact bit patterns count: read as floats, 0x7fffffff is a
        // NaN and 0x80000000 is negative zero, which compares equal to plain zero.
        putWord (112 + 4 * lane, 0x7fffffffu);
        putWord (128 + 4 * lane, 0x80000000u);
        putFloat (144 + 4 * lane, 0.01f);
        putFloat (160 + 4 * lane, 2147483648.0f);
        putFloat (176 + 4 * lane, std::ldexp (1.0f, -31));
    }
    // Decay coefficient for 44100 Hz; the literal has to round to the same float the model
    // computes, since the comparison is by bytes.
    putFloat (192, 0.9960917f);
    putFloat (200, 1.0f);
    putFloat (204, 7.0f / 9.0f);
    putFloat (208, 7.0f / 9.0f);
    putFloat (212, 1.0f);
    for (int offset : { 228, 232, 236, 240, 484, 488, 492, 496 })
        putFloat (offset, 0.995f);
    putFloat (260, 44100.0f);
    putWord (264, 256);
    putFloat (272, 120.0f);
    putFloat (392, 0.5f);
    putFloat (396, 0.5f);
    for (int i = 0; i < 8; ++i)
        putFloat (420 + 4 * i, 0.5f);
    return bytes;
}

// The minimums are zero, negative and positive, and the Gain step of 0.1 has no exact float form.
// Tests use the row number as parameter index, so reordering rows breaks their expected values.
const ParamDesc testTable[] = {
    { qor::ParamKind::Plain, "Level", {}, 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, {} },
    { qor::ParamKind::SignedGain, "Gain", "dB", 370.0f, 0.1f, -18.0f, 18.0f, 3.6f, {} },
    { qor::ParamKind::Plain, "Time", {}, 11.0f, 1.0f, 0.0f, 10.0f, 0.0f, {} },
    { qor::ParamKind::FrequencyHz, "Freq", "Hz", 14901.0f, 1.0f, 100.0f, 15000.0f, 1000.0f, {} },
};
constexpr int testTableSize = 4;

//==============================================================================
TEST (QorEffectDsp, HeaderHoldsTheDecayCoefficientOfItsConstructionRate)
{
    struct Case
    {
        double rate;
        float listed;
    };
    // At 44100 Hz the 40 ms span is 44100 * 0.04 = 1764 samples, and exp (ln 0.001 / 1764) is
    // about 0.9960917.
    for (auto [rate, listed] : { Case { 44100.0, 0.9960917f }, Case { 48000.0, 0.9964087f } })
    {
        ProbeModel model (rate, testTable, testTableSize);
        model.initMemoryBlock (QorEffectDsp::headerBytes, nullptr, 0);

        // A 60 dB decay in 40 ms: the coefficient to the power of 40 ms worth of samples is 0.001.
        const auto expected = static_cast<float> (std::exp (std::log (0.001) / (rate * 0.04)));
        EXPECT_EQ (model.getDecayCoefficient(), expected) << rate;
        EXPECT_NEAR (model.getDecayCoefficient(), listed, 1.0e-7f) << rate;
        EXPECT_EQ (floatAt (model.getMemoryBlock(), 192), expected) << rate;

        // A new rate moves the reported sample rate but leaves the coefficient and its header copy
        // as they were, so a model prepared at another rate keeps its old decay.
        model.prepare (64, 96000.0);
        EXPECT_EQ (model.getSampleRate(), 96000.0f);
        EXPECT_EQ (model.getDecayCoefficient(), expected) << "not recomputed";
        EXPECT_EQ (floatAt (model.getMemoryBlock(), 192), expected) << "not recomputed";
    }
}

TEST (QorEffectDsp, HeaderMatchesItsOffsetTableByteForByte)
{
    // Parts of the header come from these two resources, so with other sizes a byte comparison
    // says nothing about the model; the test is skipped, not failed.
    if (cmn::getResourceSize (QorEffectDsp::laneConstantsResource) != QorEffectDsp::laneConstantBytes
        || cmn::getResourceSize (QorEffectDsp::sharedConstantsResource) != QorEffectDsp::sharedConstantBytes)
        GTEST_SKIP() << "resources 1521/1522 are still placeholders of another size";

    ProbeModel model (44100.0, testTable, testTableSize);
    model.initMemoryBlock (QorEffectDsp::headerBytes, nullptr, 0);
    const auto expected = referenceHeader();
    // Bytes catch differences that float comparison would miss, such as the sign of a zero. The
    // assertion stops at the first mismatch, whose offset can be looked up in referenceHeader.
    for (int i = 0; i < QorEffectDsp::headerBytes; ++i)
        ASSERT_EQ (model.getMemoryBlock()[i], expected[(size_t) i]) << "byte " << i;
}

TEST (QorEffectDsp, ImageFollowsTheHeaderAndTheRestIsZero)
{
    std::vector<std::uint8_t> image (40);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t> (i + 1);

    ProbeModel model (44100.0, testTable, testTableSize);
    // The size includes the header: bytes 0 to 515 are header, 516 to 555 image and 556 to 999
    // zero.
    model.initMemoryBlock (1000, image.data(), (int) image.size());

    ASSERT_EQ (model.getMemoryBlockSize(), 1000u);
    ASSERT_EQ (model.getModelData(), model.getMemoryBlock() + 516);
    EXPECT_EQ (std::memcmp (model.getModelData(), image.data(), image.size()), 0);
    for (size_t i = 516 + image.size(); i < 1000; ++i)
        ASSERT_EQ (model.getMemoryBlock()[i], 0) << i;
}

TEST (QorEffectDsp, OversizedImageIsCutAtTheEndOfTheBlock)
{
    std::vector<std::uint8_t> image (100, 0xab);
    ProbeModel model (44100.0, testTable, testTableSize);
    // Leaves room for 10 of the 100 image bytes. The block keeps its requested 526 bytes instead
    // of growing, and index 9 is the last image byte that fits.
    model.initMemoryBlock (516 + 10, image.data(), (int) image.size());
    ASSERT_EQ (model.getMemoryBlockSize(), 526u);
    EXPECT_EQ (model.getModelData()[9], 0xab);
}

TEST (QorEffectDsp, ConstructionStateIsMonoUnpreparedWithoutBlock)
{
    // A null table with a count of zero is accepted. The rate is known from construction, while
    // the block size is 0 before prepare and both block pointers are null before initMemoryBlock.
    ProbeModel model (48000.0, nullptr, 0);
    EXPECT_EQ (model.getNumInputChannels(), 1);
    EXPECT_EQ (model.getNumOutputChannels(), 1);
    EXPECT_EQ (model.getSampleRate(), 48000.0f);
    EXPECT_EQ (model.getBlockSize(), 0);
    EXPECT_EQ (model.getMemoryBlock(), nullptr);
    EXPECT_EQ (model.getModelData(), nullptr);
    EXPECT_EQ (model.getNumBranches(), 0);
    EXPECT_EQ (model.getParamCount(), 0);
}

//==============================================================================
TEST (QorEffectDsp, TableDefaultsAreAppliedInOrderDuringUpdate)
{
    ProbeModel model (44100.0, testTable, testTableSize);
    ASSERT_EQ (model.calls.size(), (size_t) testTableSize);
    for (int i = 0; i < testTableSize; ++i)
    {
        EXPECT_EQ (model.calls[(size_t) i].index, i);
        EXPECT_EQ (model.calls[(size_t) i].value, testTable[i].defaultValue);
        EXPECT_TRUE (model.calls[(size_t) i].inUpdate);
        EXPECT_EQ (model.getValue (i), testTable[i].defaultValue);
    }
    EXPECT_FALSE (model.isInUpdate());
    EXPECT_FLOAT_EQ (model.getParamState (0), 0.5f);
}

TEST (QorEffectDsp, StepsBecomeStepTimesCountPlusMin)
{
    struct Case
    {
        int index, steps;
        float expected;
    };
    // Gain step 216 gives 216 * 0.1 - 18, about 3.6. The expected value is written as that float
    // expression, since 3.6f may differ in the last bit and the comparison is exact.
    const Case cases[] = {
        { 0, 0, 0.0f },    { 0, 73, 73.0f },  { 1, 0, -18.0f },  { 1, 216, 216.0f * 0.1f - 18.0f },
        { 1, 360, 360.0f * 0.1f - 18.0f },    { 3, 0, 100.0f },  { 3, 14900, 15000.0f },
        { 2, 14, 14.0f },  // past the range: stored as computed, clamped by the model
        { 0, -3, -3.0f },
    };
    for (const auto& c : cases)
    {
        ProbeModel model (44100.0, testTable, testTableSize);
        model.calls.clear();
        model.setParameterSteps (c.index, c.steps);
        EXPECT_EQ (model.getValue (c.index), c.expected) << c.index << " " << c.steps;
        ASSERT_EQ (model.calls.size(), 1u);
        EXPECT_EQ (model.calls[0].value, c.expected);
        EXPECT_TRUE (model.calls[0].inUpdate);
        EXPECT_FALSE (model.isInUpdate());
    }
}

TEST (QorEffectDsp, StepsReadBackAsTheNearestStepTiesToEven)
{
    struct Case
    {
        int index;
        float value;
        int expected;
    };
    const Case cases[] = {
        { 1, 3.6f, 216 },    // (3.6 + 18) / 36 * 360
        { 2, 2.5f, 2 },      // half-way: the even step
        { 2, 3.5f, 4 },
        { 2, 2.4f, 2 },
        { 2, 14.0f, 10 },    // beyond max: the last step
        { 2, -4.0f, 0 },     // below min: the first
        { 3, 15000.0f, 14900 },
    };
    for (const auto& c : cases)
    {
        ProbeModel model (44100.0, testTable, testTableSize);
        // Writes the float's bits directly, bypassing step conversion, so values between steps and
        // outside the range can be stored.
        model.setValueBits (c.index, std::bit_cast<std::int32_t> (c.value));
        EXPECT_EQ (model.getParameterSteps (c.index), c.expected) << c.index << " " << c.value;
    }

    ProbeModel model (44100.0, testTable, testTableSize);
    // Storing and reading aren't symmetric: step 14 is kept as 14.0, but reading limits it to step
    // 10.
    model.setParameterSteps (2, 14);
    EXPECT_EQ (model.getParameterSteps (2), 10) << "a step past the end reads back as the last";
}

TEST (QorEffectDsp, SingleValuedParameterReadsBackStepZero)
{
    // Minimum and maximum are both 0, so there is no range to divide by; the result has to be step
    // 0 whatever bits are stored.
    const ParamDesc single[] = { { qor::ParamKind::Plain, {}, {}, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, {} } };
    ProbeModel model (44100.0, single, 1);
    model.setValueBits (0, 0x12345678);  // a memory block's hash stored as the value
    EXPECT_EQ (model.getParameterSteps (0), 0);
}

TEST (QorEffectDsp, OutOfRangeIndexesAreIgnored)
{
    ProbeModel model (44100.0, testTable, testTableSize);
    model.calls.clear();
    for (int index : { -1, -100, testTableSize, 1 << 30 })
    {
        model.setParameterSteps (index, 5);
        EXPECT_EQ (model.getParameterSteps (index), 0);
        EXPECT_EQ (model.getValue (index), 0.0f);
    }
    EXPECT_TRUE (model.calls.empty());
    for (int i = 0; i < testTableSize; ++i)
        EXPECT_EQ (model.getValue (i), testTable[i].defaultValue);
}

TEST (QorEffectDsp, PrepareStoresBlockSizeAndRate)
{
    // Records the rate and forwards it, so the base still stores it. Virtual calls made while the
    // base is constructed don't reach this override, so a recorded rate stems from prepare.
    struct RateWatcher : ProbeModel
    {
        using ProbeModel::ProbeModel;
        void setSampleRate (float rate) override
        {
            seenRate = rate;
            ProbeModel::setSampleRate (rate);
        }
        float seenRate = 0.0f;
    };
    RateWatcher model (44100.0, testTable, testTableSize);
    model.prepare (256, 48000.0);
    EXPECT_EQ (model.getBlockSize(), 256);
    EXPECT_EQ (model.seenRate, 48000.0f) << "prepare goes through the virtual setSampleRate";
    EXPECT_EQ (model.getSampleRate(), 48000.0f);
}

//==============================================================================
TEST (QorUnknownEffect, CopiesLeftInputAndIgnoresItsParameter)
{
    qor::QorUnknownEffect model (44100.0);
    EXPECT_EQ (model.getTypeId(), 0x10000000);
    EXPECT_EQ (model.getNumInputChannels(), 1);
    EXPECT_EQ (model.getNumOutputChannels(), 1);
    EXPECT_EQ (model.getMemoryBlock(), nullptr);
    ASSERT_EQ (model.getParamCount(), 1);
    EXPECT_EQ (model.getParamTable()[0].max, 100.0f);
    EXPECT_EQ (model.getParamTable()[0].valueCount, 101.0f);
    model.prepare (64, 44100.0);

    std::vector<float> left (64), right (64, 9.0f), outLeft (64, -1.0f), outRight (64, -1.0f);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = std::sin (0.1f * (float) i);

    // The parameter's state follows the steps, 37 giving 0.37, while the output stays an exact
    // copy of the input.
    for (int steps : { 0, 37, 100 })
    {
        model.setParameterSteps (0, steps);
        EXPECT_FLOAT_EQ (model.getParamState (0), (float) steps / 100.0f);
        const float* in[] = { left.data(), right.data(), nullptr };
        float* out[] = { outLeft.data(), outRight.data() };
        model.process (nullptr, in, out, 64);
        EXPECT_EQ (outLeft, left);
        EXPECT_EQ (outRight, std::vector<float> (64, -1.0f)) << "the right output is the node's";
    }

    // Input and output share the left buffer here, so the samples have to survive being copied
    // onto themselves.
    auto inPlace = left;
    const float* in[] = { inPlace.data(), inPlace.data(), nullptr };
    float* out[] = { inPlace.data(), outRight.data() };
    model.process (nullptr, in, out, 64);
    EXPECT_EQ (inPlace, left);
}
} // namespace

namespace
{
TEST (QorEffectDsp, SharedObjectOfAnIndexIsReplacedAndBadIndexesIgnored)
{
    ProbeModel model (44100.0, testTable, testTableSize);
    auto first = std::make_shared<qor::QorNamedMemBlock> ("First", juce::MemoryBlock (4, true));
    auto second = std::make_shared<qor::QorNamedMemBlock> ("Second", juce::MemoryBlock (8, true));
    // The second call has to release the first object; afterwards the test's own pointer is its
    // single owner, hence a use count of 1.
    model.setSharedObject (2, first);
    model.setSharedObject (2, second);
    EXPECT_EQ (model.getSharedObject (2), second);
    EXPECT_EQ (first.use_count(), 1) << "the replaced object lost its reference";

    model.setSharedObject (-1, first);
    model.setSharedObject (testTableSize, first);
    EXPECT_EQ (model.getSharedObject (-1), nullptr);
    EXPECT_EQ (model.getSharedObject (testTableSize), nullptr);
    EXPECT_EQ (first.use_count(), 1);
}
} // namespace
