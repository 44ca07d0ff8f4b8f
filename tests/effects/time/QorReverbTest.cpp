/*
 * Holds a family of reverb models, all reached through one base class, to a table of their
 * voicings and to shared rules of behaviour. The rows feed the parameterized suite, which runs its
 * checks on every model: voicing, full-scale limits, dry pass-through, block independence and a
 * tail that ends. The tests after it pick single models to pin down how each parameter maps to its
 * target and what that does to an impulse or to noise. The models come from reverb(), which
 * registers the family on first use, and parameters are set before audio runs.
 */
#include "effects/time/TimeRegistry.h"
#include "effects/time/reverb/QorReverbBase.h"
#include "effects/time/reverb/QorReverbChamber.h"
#include "effects/time/reverb/QorReverbHall.h"
#include "effects/time/reverb/QorReverbPlate.h"
#include "effects/time/reverb/QorReverbRoom.h"
#include "effects/time/reverb/QorReverbSlap.h"
#include "effects/time/reverb/QorReverbSpring.h"
#include "effects/model/QorEffectDspRegistry.h"
#include "effects/model/kit/ModelKit.h"
#include "tests/effects/support/EffectTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace
{
using namespace qor;
using namespace qor::test;

// The voicing of every model as its definition lists it.
struct Row
{
    std::int32_t id;
    float svfFreq, inDiffGain1, inDiffGain2, decayDiffGain1, decayDiffGain2;
    std::array<std::int32_t, 8> delays;
    // The feedback runs from offset at Time 0 to offset + scale at Time 90. With 0.375 and 0.5 it
    // goes from 0.5 to 0.875; the sum has to stay below 1 for a tail to die away.
    float scale, offset, cornerHz;
    std::array<float, 6> defaults;
};

const Row rows[] = {
    { 0x300000, 0.59289986f, 0.27270508f, 0.32574463f, 0.28030396f, 0.30300903f, { 621, 496, 541, 622, 680, 806, 2079, 2110 }, 0.375f, 0.5f, 160.0f, { 60, 16, 26, 0, 42, 100 } },
    { 0x310000, 0.59289986f, 0.31060794f, 0.28030398f, 0.34848025f, 0.4090882f, { 589, 745, 1032, 2730, 1464, 3103, 3692, 3878 }, 0.5f, 0.25f, 160.0f, { 50, 16, 26, 0, 42, 100 } },
    { 0x320000, 0.7224999f, 0.54544073f, 0.5075684f, 0.5151368f, 0.49240118f, { 341, 620, 1303, 1799, 1086, 1551, 3754, 4095 }, 0.5f, 0.125f, 1.0f, { 51, 0, 32, 42, 39, 100 } },
    { 0x330000, 0.59289986f, 0.54544073f, 0.5075684f, 0.5151368f, 0.49240118f, { 589, 745, 1032, 2730, 1464, 3103, 3692, 3878 }, 0.5f, 0.125f, 1.0f, { 44, 18, 13, 42, 39, 100 } },
    { 0x340000, 0.59289986f, 0.6287537f, 0.6287537f, 0.5f, 0.5f, { 589, 745, 1032, 2730, 1464, 3103, 3692, 3878 }, 0.625f, 0.125f, 160.0f, { 42, 0, 30, 46, 43, 100 } },
    { 0x350000, 0.59289986f, 0.18939212f, 0.17422487f, 0.41665655f, 0.39392096f, { 1675, 1985, 993, 1799, 1954, 776, 3816, 4002 }, 0.5f, 0.25f, 1.0f, { 59, 0, 17, 0, 44, 100 } },
    { 0x360000, 0.7224999f, 0.5f, 0.5f, 0.5f, 0.5f, { 621, 496, 541, 622, 680, 806, 1738, 1862 }, 0.625f, 0.125f, 160.0f, { 33, 17, 25, 30, 42, 100 } },
    { 0x370000, 0.7224999f, 0.08334351f, 0.113647476f, 0.4090882f, 0.43939215f, { 379, 277, 672, 1489, 908, 2079, 2885, 2544 }, 0.375f, 0.125f, 1.0f, { 35, 46, 25, 0, 59, 100 } },
    { 0x380000, 0.6399999f, 0.33331302f, 0.36361697f, 0.40148932f, 0.24243167f, { 248, 496, 1086, 341, 900, 504, 86, 72 }, 0.625f, 0.0f, 1.0f, { 53, 37, 54, 0, 46, 100 } },
    { 0x390000, 0.59289986f, 0.4242249f, 0.3863526f, 0.5f, 0.5f, { 589, 745, 1032, 2606, 1464, 2761, 3164, 3878 }, 0.375f, 0.125f, 1.0f, { 64, 0, 12, 32, 58, 100 } },
    { 0x3A0000, 0.59289986f, 0.34848025f, 0.2348328f, 0.56057745f, 0.58331305f, { 1923, 1241, 807, 1923, 869, 2141, 3785, 4033 }, 0.5f, 0.25f, 1.0f, { 63, 18, 21, 23, 43, 100 } },
};

// The result is null for an unknown id or a model outside the base class. Only the voicing test
// asserts on that, so a missing model shows there as a plain failure and crashes the other tests.
std::shared_ptr<QorReverbBase> reverb (std::int32_t id)
{
    static const bool registered = [] {
        registerTimeModels();
        return true;
    }();
    (void) registered;
    return std::dynamic_pointer_cast<QorReverbBase> (QorEffectDspRegistry::create (id, 44100.0));
}

class ReverbModels : public ::testing::TestWithParam<Row>
{
};

TEST_P (ReverbModels, VoicingAndDefaultsMatchTheirDefinition)
{
    const auto& row = GetParam();
    auto model = reverb (row.id);
    ASSERT_NE (model, nullptr);
    const auto& v = model->getVoicing();
    EXPECT_EQ (v.svfFreq, row.svfFreq);
    EXPECT_EQ (v.inDiffGain1, row.inDiffGain1);
    EXPECT_EQ (v.inDiffGain2, row.inDiffGain2);
    EXPECT_EQ (v.decayDiffGain1, row.decayDiffGain1);
    EXPECT_EQ (v.decayDiffGain2, row.decayDiffGain2);
    EXPECT_EQ (v.delays, row.delays);
    EXPECT_EQ (v.timeScale, row.scale);
    EXPECT_EQ (v.timeOffset, row.offset);
    EXPECT_EQ (v.loDampCornerHz, row.cornerHz);
    // The defaults are compared by table index, so a row must list them in the order of the
    // model's parameter table, and NumParams may not exceed the six entries of a row.
    for (int i = 0; i < QorReverbBase::NumParams; ++i)
        EXPECT_EQ (model->getParamTable()[i].defaultValue, row.defaults[(size_t) i]) << i;
    EXPECT_EQ (model->getMemoryBlockSize(), (size_t) QorReverbBase::memoryBlockBytes);

    // Time 0 and 90 give the curve's ends.
    model->setParameter (QorReverbBase::Time, 0.0f);
    EXPECT_FLOAT_EQ (model->getDecayTarget(), row.offset);
    model->setParameter (QorReverbBase::Time, 90.0f);
    EXPECT_FLOAT_EQ (model->getDecayTarget(), row.offset + row.scale);

    // LoDamp 0 puts the high-pass pole at the model's corner, 100 at 1000 Hz.
    model->setParameter (QorReverbBase::LoDamp, 0.0f);
    EXPECT_NEAR (model->getLoDampTarget(), std::exp (-2.0 * std::numbers::pi * row.cornerHz / 44100.0), 1e-6);
    // (1 + pole) / 2 is the usual input gain of a one-pole high-pass that passes the top of the
    // band at 1. A 160 Hz corner gives a pole of about 0.9775 and a gain of about 0.9887.
    EXPECT_FLOAT_EQ (model->getLoDampGain(), (1.0f + model->getLoDampTarget()) * 0.5f);
    model->setParameter (QorReverbBase::LoDamp, 100.0f);
    EXPECT_NEAR (model->getLoDampTarget(), std::exp (-2.0 * std::numbers::pi * 1000.0 / 44100.0), 1e-6);
}

TEST_P (ReverbModels, FullScaleNoiseAtLongestTimeAndFullMixStaysWithinFullScale)
{
    auto model = reverb (GetParam().id);
    model->setParameter (QorReverbBase::Time, 90.0f);
    model->setParameter (QorReverbBase::Mix, 100.0f);
    model->setParameter (QorReverbBase::LoDamp, 0.0f);
    // HiDamp 0 gives a target of 1, the undamped end, so together with the longest Time the loop
    // holds as much energy as the parameters allow.
    model->setParameter (QorReverbBase::HiDamp, 0.0f);
    StereoSignal s (44100);
    s.left = noise (s.size(), 1.0, 21);
    s.right = noise (s.size(), 1.0, 22);
    const auto out = runModel (*model, s, 256);
    EXPECT_LE (maxAbs (out.left), 1.0f);
    EXPECT_LE (maxAbs (out.right), 1.0f);
    // Mix adds the wet signal on top of a dry signal that keeps its level, so the output must
    // carry more than the input did, even though its peaks are held to 1.
    EXPECT_GT (rms (out.left, 0, out.size()), rms (s.left, 0, s.size()));  // the wet signal is there
}

TEST_P (ReverbModels, MixZeroPassesTheInputThrough)
{
    auto model = reverb (GetParam().id);
    model->setParameter (QorReverbBase::Mix, 0.0f);
    StereoSignal s (8192);
    s.left = sine (440.0, 0.7, s.size());
    s.right = noise (s.size(), 0.5, 4);
    const auto out = runModel (*model, s, 100);
    for (size_t i = 0; i < s.size(); ++i)
    {
        // Only the denormal guard's rounding (below 1e-9 of 0.01's neighbourhood) may differ.
        ASSERT_EQ (out.left[i], qor::kit::denormalGuard (s.left[i])) << i;
        ASSERT_NEAR (out.right[i], s.right[i], 6.0e-8f) << i;
    }
}

TEST_P (ReverbModels, SplitBlocksGiveTheSameOutput)
{
    auto whole = reverb (GetParam().id);
    auto split = reverb (GetParam().id);
    StereoSignal s (6000);
    s.left = noise (s.size(), 0.5, 8);
    s.right = noise (s.size(), 0.5, 9);
    const auto a = runModel (*whole, s, 512);
    const auto b = runModel (*split, s, 7);
    // Whole vectors are compared for exact equality. That holds only if glides and delay positions
    // advance per sample: a value updated once per block would change 12 times in one run and 858
    // times in the other.
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}

TEST_P (ReverbModels, ReturnsToExactSilenceTenSecondsAfterTheInputStops)
{
    // A second of noise at the model's defaults, then silence; from ten seconds after the input
    // stopped, the output is exact zeros.
    auto model = reverb (GetParam().id);
    const size_t second = 44100;
    StereoSignal s (12 * second);
    const auto burst = noise (second, 0.5, 31);
    // The right channel gets the burst backwards, so the two inputs differ while having the same
    // energy.
    std::copy (burst.begin(), burst.end(), s.left.begin());
    std::copy (burst.rbegin(), burst.rend(), s.right.begin());
    const auto out = runModel (*model, s, 4096);
    EXPECT_GT (rms (out.left, second, second + 4410), 1.0e-4);  // a tail was there
    const auto lastSecond = [&] (const std::vector<float>& x) {
        return std::vector<float> (x.begin() + 11 * (long) second, x.end());
    };
    // Exact zero is stricter than quiet: a feedback tail shrinks by a ratio at each pass, so tiny
    // remnants have to be flushed rather than left to circulate. The window starts at second 11,
    // ten seconds after the burst ended at second 1.
    EXPECT_EQ (maxAbs (lastSecond (out.left)), 0.0f);
    EXPECT_EQ (maxAbs (lastSecond (out.right)), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (All, ReverbModels, ::testing::ValuesIn (rows));

size_t wetOnset (float preDelayMs)
{
    auto model = reverb (QorReverbHall::kTypeId);
    model->setParameter (QorReverbBase::PreDelay, preDelayMs);
    model->setParameter (QorReverbBase::Mix, 100.0f);
    const auto out = runModel (*model, mono (impulse (6000)), 256);
    // The dry impulse leaves at sample 0, so the search starts at 1. The threshold is 0 because
    // the wet level is still fading in after construction, and the first echo may be very faint.
    return firstAbove (out.left, 0.0f, 1);
}

TEST (QorReverbBase, PreDelayHundredDelaysTheOnsetBy4410Samples)
{
    auto model = reverb (QorReverbHall::kTypeId);
    model->setParameter (QorReverbBase::PreDelay, 100.0f);
    EXPECT_EQ (model->getPreDelaySamples(), 4410);
    const size_t direct = wetOnset (0.0f);
    EXPECT_LT (direct, 10u);
    // Only the shift against the onset without pre-delay is checked, so the few samples the wet
    // path takes by itself cancel out: 100 ms adds 4410 samples and 10 ms adds 441.
    EXPECT_EQ (wetOnset (100.0f), direct + 4410);
    EXPECT_EQ (wetOnset (10.0f), direct + 441);
}

TEST (QorReverbBase, HiDampTargets)
{
    auto model = reverb (QorReverbRoom::kTypeId);
    model->setParameter (QorReverbBase::HiDamp, 100.0f);
    EXPECT_NEAR (model->getHiDampTarget(), 0.0687597f, 1e-7f);
    model->setParameter (QorReverbBase::HiDamp, 0.0f);
    EXPECT_EQ (model->getHiDampTarget(), 1.0f);
}

TEST (QorReverbBase, MixAndSendAreSquared)
{
    auto model = reverb (QorReverbPlate::kTypeId);
    model->setParameter (QorReverbBase::Mix, 50.0f);
    model->setParameter (QorReverbBase::Send, 30.0f);
    // Both percentages are scaled to 0..1 and then squared: 0.5 gives 0.25 and 0.3 gives 0.09. The
    // clamp comes before the square, so 250 ends at 1 and not at 6.25.
    EXPECT_FLOAT_EQ (model->getMixTarget(), 0.25f);
    EXPECT_FLOAT_EQ (model->getSendTarget(), 0.09f);
    model->setParameter (QorReverbBase::Mix, 250.0f);  // clamped to the range
    EXPECT_FLOAT_EQ (model->getMixTarget(), 1.0f);
}

TEST (QorReverbBase, SendZeroGivesNoWetSignal)
{
    auto model = reverb (QorReverbChamber::kTypeId);
    model->setParameter (QorReverbBase::Send, 0.0f);
    model->setParameter (QorReverbBase::Mix, 100.0f);
    const auto s = mono (impulse (4000));
    const auto out = runModel (*model, s, 128);
    // With nothing sent into the reverb, full Mix leaves the dry impulse alone. It still comes out
    // at 1, which shows that Mix does not turn the dry signal down.
    EXPECT_EQ (out.left[0], 1.0f);
    EXPECT_EQ (maxAbs (std::vector<float> (out.left.begin() + 1, out.left.end())), 0.0f);
}

TEST (QorReverbBase, SlapAtTimeZeroPassesTheInputOnceAndStops)
{
    auto model = reverb (QorReverbSlap::kTypeId);
    model->setParameter (QorReverbBase::Time, 0.0f);
    EXPECT_EQ (model->getDecayTarget(), 0.0f);
    model->setParameter (QorReverbBase::Mix, 100.0f);
    auto x = impulse (20000, 0.5f, 3000);  // after the glides have settled
    const auto out = runModel (*model, mono (x), 64);
    // Without feedback only the diffusers ring on; 12000 samples later they have died away.
    const double early = rms (out.left, 3001, 6000);
    EXPECT_GT (early, 0.0);
    EXPECT_LT (rms (out.left, 15000, out.size()), 1.0e-3 * early);
}

TEST (QorReverbBase, SpringHasTheLargestFeedbackOfTheFamily)
{
    float largest = 0.0f;
    std::int32_t largestId = 0;
    for (const auto& row : rows)
    {
        auto model = reverb (row.id);
        model->setParameter (QorReverbBase::Time, 90.0f);
        // The strict comparison keeps the first of equal values, but no other row ties here: the
        // next largest sum of offset and scale is 0.75. Since 0.5 + 0.375 is exact in binary, the
        // result can be compared without a tolerance.
        if (model->getDecayTarget() > largest)
        {
            largest = model->getDecayTarget();
            largestId = row.id;
        }
    }
    EXPECT_EQ (largestId, QorReverbSpring::kTypeId);
    EXPECT_EQ (largest, 0.875f);
}

TEST (QorReverbBase, WetSignalFadesInAfterConstruction)
{
    auto model = reverb (QorReverbHall::kTypeId);
    model->setParameter (QorReverbBase::Mix, 100.0f);
    StereoSignal s (8820);
    s.left = s.right = noise (s.size(), 0.5, 17);
    const auto out = runModel (*model, s, 256);
    std::vector<float> wet (s.size());
    for (size_t i = 0; i < wet.size(); ++i)
        wet[i] = out.left[i] - s.left[i];
    // The dry signal passes at its own level, so output minus input is the wet part. Its first 10
    // ms must stay under a fifth of the later level, which a wet signal starting at full strength
    // could miss.
    EXPECT_LT (rms (wet, 0, 441), 0.2 * rms (wet, 4410, 8820));
}
} // namespace
