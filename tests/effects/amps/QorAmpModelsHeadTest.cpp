/*
 * Drives an amp head that hosts one model picked by number, forwards six knobs to it and scales
 * the result by its own level gain. The tests build the head through the factory, prepare it, set
 * parameters, then inspect the hosted model and the gain targets or run audio through it. Until
 * prepare runs, a model number is merely stored. After that a new number replaces the hosted model
 * at once for the editing side, while the audio side gets it as a pending switch that processing
 * crossfades in. Tests that listen to a switch therefore wait for it to become pending before they
 * process.
 */
#include "effects/amps/QorAmpModelsHead.h"

#include "effects/model/QorEffectDspRegistry.h"
#include "tests/effects/amps/AmpTestHelpers.h"
#include "tests/effects/model/ChainTestSupport.h"
#include "tests/effects/support/EffectTestKit.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/PluckedString.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
using namespace qor;
using Head = QorAmpModelsHead;

// Goes through the factory by type id instead of the constructor, so the registration is exercised
// too. The cast gives null if the id yields another type, which is recorded as a failure here.
std::shared_ptr<Head> makeHead (double rate)
{
    auto dsp = test::makeAmp (Head::kTypeId, rate);
    auto head = std::dynamic_pointer_cast<Head> (dsp);
    EXPECT_NE (head, nullptr);
    return head;
}

using qor::test::runCycling;

TEST (QorAmpModelsHead, FactoryBuiltHeadHostsTheCleanModelWithItsKnobsAtFifty)
{
    auto head = makeHead (44100.0);
    ASSERT_NE (head, nullptr);
    EXPECT_EQ (head->getHostedModel(), nullptr);   // nothing is built before prepare
    head->prepare (512, 44100.0);

    auto* model = head->getHostedModel();
    ASSERT_NE (model, nullptr);
    EXPECT_EQ (model->getTypeId(), 0x000D0100);
    // Index 5 is left out because none of the head's six knobs maps to it; a model keeps its own
    // default there.
    for (int k : { 0, 1, 2, 3, 4, 6 })
        EXPECT_EQ (model->getValue (k), 50.0f) << "hosted parameter " << k;
    EXPECT_EQ (model->getOutputLevel(), 1.0f);
    EXPECT_EQ (head->getOutputGainTarget(), 1.0f);
    // A target of 1.0 means the level knob starts at 20, the setting that neither boosts nor cuts.
    EXPECT_EQ (head->getLevelGainTarget(), 1.0f);
    EXPECT_EQ (model->getSampleRate(), 44100.0f);
}

// Every model number hosts the model of its id at the head's rate: the head at its defaults
// sounds exactly like that model built alone by the factory at its own defaults.
struct Hosted
{
    int number;
    std::int32_t typeId;
};

class EveryHostedModel : public ::testing::TestWithParam<Hosted>
{
};

TEST_P (EveryHostedModel, SoundsLikeTheModelBuiltAloneByItsId)
{
    const auto [number, typeId] = GetParam();
    // The ids do not follow from the number by arithmetic: 11 gives 0x000D0C00 but 12 gives
    // 0x000D0E00, and 17 and 18 map to 0x000D1400 and 0x000D1300. Stored numbers depend on this
    // order.
    EXPECT_EQ (Head::modelTypeId (number), typeId);

    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        auto head = makeHead (rate);
        head->setParameter (Head::ModelNumber, (float) number);
        // The largest block run below is 4096 samples, so both sides are prepared for that size.
        head->prepare (4096, rate);
        ASSERT_NE (head->getHostedModel(), nullptr);
        ASSERT_EQ (head->getHostedModel()->getTypeId(), typeId);
        EXPECT_EQ (head->getHostedModel()->getSampleRate(), (float) rate);

        auto alone = test::makeEngine (typeId, rate);
        ASSERT_NE (alone, nullptr);
        alone->prepare (4096, rate);
        // Equal parameters are a precondition of the audio comparison: a difference here would
        // otherwise show up as an unexplained mismatch in the samples.
        for (int k = 0; k < alone->getParamCount(); ++k)
            ASSERT_EQ (head->getHostedModel()->getValue (k), alone->getValue (k)) << "parameter " << k;

        // The models add seeded noise, so both need the same seed or their outputs would differ
        // even with equal settings.
        head->getHostedModel()->setNoiseSeed (77);
        alone->setNoiseSeed (77);
        const auto input = test::PluckedString::generate (rate, (int) (0.25 * rate), 0.5f);
        // The mix of very short, odd and full-size blocks makes any dependence on block boundaries
        // inside the head show up as a difference from the model alone.
        const std::vector<int> sizes { 1, 4096, 235, 96, 64, 7 };
        const auto viaHead = runCycling (*head, input, sizes);
        const auto direct = runCycling (*alone, input, sizes);
        ASSERT_EQ (viaHead.size(), direct.size());
        float peak = 0.0f;
        for (size_t i = 0; i < direct.size(); ++i)
        {
            ASSERT_NEAR (viaHead[i], direct[i], 1.0e-5f) << "sample " << i;
            peak = std::max (peak, std::abs (direct[i]));
        }
        EXPECT_GT (peak, 1.0e-3f);   // the comparison is not between two silences
    }
}

INSTANTIATE_TEST_SUITE_P (Numbers, EveryHostedModel,
                          ::testing::Values (Hosted { 0, 0x000D0100 }, Hosted { 1, 0x000D0200 }, Hosted { 2, 0x000D0300 },
                                             Hosted { 3, 0x000D0400 }, Hosted { 4, 0x000D0500 }, Hosted { 5, 0x000D0600 },
                                             Hosted { 6, 0x000D0700 }, Hosted { 7, 0x000D0800 }, Hosted { 8, 0x000D0900 },
                                             Hosted { 9, 0x000D0A00 }, Hosted { 10, 0x000D0B00 }, Hosted { 11, 0x000D0C00 },
                                             Hosted { 12, 0x000D0E00 }, Hosted { 13, 0x000D0F00 }, Hosted { 14, 0x000D1000 },
                                             Hosted { 15, 0x000D1100 }, Hosted { 16, 0x000D1200 }, Hosted { 17, 0x000D1400 },
                                             Hosted { 18, 0x000D1300 }));

TEST (QorAmpModelsHead, ModelNumbersRoundHalfToEvenAndARepeatBuildsNothing)
{
    struct Case
    {
        float value;
        int number;
    };
    // The two halves go to the even neighbour, 2.5 to 2 and 3.5 to 4, while -0.4 and 17.6 reach
    // the ends of the valid range, 0 and 18.
    for (const auto [value, number] : { Case { 2.5f, 2 }, Case { 3.5f, 4 }, Case { -0.4f, 0 }, Case { 17.6f, 18 } })
    {
        SCOPED_TRACE (value);
        auto head = makeHead (44100.0);
        // Starting from 9, which is none of the expected numbers, makes the next call a real
        // change of model.
        head->setParameter (Head::ModelNumber, 9.0f);
        head->prepare (256, 44100.0);
        head->setParameter (Head::ModelNumber, value);
        EXPECT_EQ (head->getModelNumber(), number);
        ASSERT_NE (head->getHostedModel(), nullptr);
        EXPECT_EQ (head->getHostedModel()->getTypeId(), Head::modelTypeId (number));

        const auto block = head->getAmpBlock();
        head->setParameter (Head::ModelNumber, (float) number);
        // The comparison is made on the rounded number: for 18 the value sent is 18.3, which
        // rounds back to 18 and must leave the block alone.
        head->setParameter (Head::ModelNumber, (float) number + 0.3f);
        EXPECT_EQ (head->getAmpBlock(), block);   // the same block: nothing was built
    }
}

TEST (QorAmpModelsHead, APrepareWithTheSameNumberKeepsTheHostedBlock)
{
    auto head = makeHead (44100.0);
    head->prepare (256, 44100.0);
    // A value other than the default of 50 shows that the second prepare neither rebuilds the
    // model nor resets its knobs.
    head->setParameter (Head::Treble, 65.0f);
    const auto block = head->getAmpBlock();
    head->prepare (1024, 48000.0);
    EXPECT_EQ (head->getAmpBlock(), block);
    EXPECT_EQ (head->getHostedModel()->getSampleRate(), 48000.0f);   // prepared again at the new rate
    EXPECT_FLOAT_EQ (head->getHostedModel()->getValue (2), 65.0f);
    EXPECT_EQ (head->getOutputGainTarget(), 1.0f);
}

TEST (QorAmpModelsHead, NumbersFarOutsideTheFamilyHostNothing)
{
    // A damaged preset may hold any value: the rounding stays defined and the head passes the input.
    for (const float value : { 19.0f, -0.6f, 1.0e30f, -1.0e30f })
    {
        SCOPED_TRACE (value);
        auto head = makeHead (44100.0);
        head->setParameter (Head::ModelNumber, value);
        head->prepare (64, 44100.0);
        EXPECT_EQ (head->getHostedModel(), nullptr);
        EXPECT_EQ (head->getOutputGainTarget(), 1.0f);
        const auto input = test::noise (500, 0.7, 2);
        // Exact equality is meant: with nothing hosted and the level at its default, the samples
        // must come through bit for bit.
        EXPECT_EQ (runCycling (*head, input, { 64, 1 }), input);
    }
}

TEST (QorAmpModelsHead, ANumberSetBeforePrepareIsOnlyStored)
{
    auto head = makeHead (48000.0);
    head->setParameter (Head::ModelNumber, 11.0f);
    EXPECT_EQ (head->getAmpBlock(), nullptr);
    // The number reported is that of the model in place, not the one requested, so it stays at -1
    // until prepare has acted on the stored value.
    EXPECT_EQ (head->getModelNumber(), -1);
    head->prepare (128, 48000.0);
    ASSERT_NE (head->getHostedModel(), nullptr);
    EXPECT_EQ (head->getHostedModel()->getTypeId(), 0x000D0C00);
}

TEST (QorAmpModelsHead, ANewModelTakesTheLastKnobsAndKeepsItsOwnOtherDefaults)
{
    auto head = makeHead (44100.0);
    head->prepare (256, 44100.0);
    struct Knob
    {
        Head::Param knob;
        float value;
        int hosted;
    };
    // The six values differ from one another and from the default of 50, so a knob sent to the
    // wrong hosted index cannot pass unnoticed.
    const Knob knobs[] = { { Head::Gain, 70.0f, 0 },     { Head::Bass, 20.0f, 4 },     { Head::Middle, 30.0f, 3 },
                           { Head::Treble, 80.0f, 2 },   { Head::Presence, 10.0f, 6 }, { Head::Master, 90.0f, 1 } };
    for (const auto& k : knobs)
    {
        EXPECT_EQ (Head::hostedParameter (k.knob), k.hosted);
        head->setParameter (k.knob, k.value);
        // Reaches the running model at once, as min + (max - min) x position in single precision.
        EXPECT_FLOAT_EQ (head->getHostedModel()->getValue (k.hosted), k.value);
        EXPECT_EQ (head->getHostedModel()->getParameterSteps (k.hosted), (int) k.value);
    }

    // The knobs are not turned again after these switches; the values must come from what the head
    // remembers.
    for (const int number : { 7, 15 })
    {
        head->setParameter (Head::ModelNumber, (float) number);
        auto* model = head->getHostedModel();
        ASSERT_NE (model, nullptr);
        // A fresh engine of the same id supplies the defaults for the indices that no knob covers.
        // For the six mapped ones the knob value replaces the default in the expectation.
        auto reference = test::makeEngine (Head::modelTypeId (number), 44100.0);
        for (int i = 0; i < model->getParamCount(); ++i)
        {
            float expected = reference->getValue (i);
            for (const auto& k : knobs)
                if (k.hosted == i)
                    expected = k.value;
            EXPECT_FLOAT_EQ (model->getValue (i), expected) << "model " << number << " parameter " << i;
        }
    }
}

TEST (QorAmpModelsHead, KnobsOutsideTheirRangeReachTheModelClamped)
{
    auto head = makeHead (44100.0);
    head->prepare (256, 44100.0);
    head->setParameter (Head::Gain, 150.0f);
    // The knobs run from 0 to 100, so 150 arrives as 100 and, below, -30 arrives as 0.
    EXPECT_EQ (head->getHostedModel()->getValue (0), 100.0f);
    head->setParameter (Head::Master, -30.0f);
    EXPECT_EQ (head->getHostedModel()->getValue (1), 0.0f);
}

TEST (QorAmpModelsHead, LevelScalesTheOutputByTenToTheDbOverTwenty)
{
    // Model number 25 hosts nothing, so the head's output is its input times the level gain.
    struct Case
    {
        float level;
        float gain;
    };
    const auto input = test::noise (3000, 0.5, 4);
    // The knob is offset by 20 dB, so the gain is 10 to the power (level - 20) / 20. Level 0 gives
    // 10^-1 = 0.1, 20 gives 1, 30 gives 10^0.5 = 3.1622777 and 40 gives 10.
    for (const auto [level, gain] : { Case { 0.0f, 0.1f }, Case { 20.0f, 1.0f }, Case { 40.0f, 10.0f }, Case { 30.0f, 3.1622777f } })
    {
        SCOPED_TRACE (level);
        auto head = makeHead (44100.0);
        head->setParameter (Head::ModelNumber, 25.0f);
        head->setParameter (Head::Level, level);
        head->prepare (1024, 44100.0);
        EXPECT_FLOAT_EQ (head->getLevelGainTarget(), gain);
        // For the level, the parameter state is the linear gain and not the knob position.
        EXPECT_FLOAT_EQ (head->getParamState (Head::Level), gain);
        const auto out = runCycling (*head, input, { 1024, 1, 333 });
        // The check starts at sample 0: a level set before prepare applies in full from the start,
        // without a ramp.
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_FLOAT_EQ (out[i], input[i] * gain) << i;
    }
}

TEST (QorAmpModelsHead, ANumberOutsideTheFamilyPassesTheInputAndAValidOneBuildsAgain)
{
    auto head = makeHead (44100.0);
    head->prepare (512, 44100.0);
    const auto input = test::noise (8192, 0.3, 5);
    runCycling (*head, input, { 512 });

    head->setParameter (Head::ModelNumber, 25.0f);
    EXPECT_EQ (head->getModelNumber(), 25);
    EXPECT_EQ (head->getHostedModel(), nullptr);
    EXPECT_EQ (head->getOutputGainTarget(), 1.0f);
    head->setParameter (Head::Gain, 80.0f);   // nothing to forward to: ignored
    // The switch is made ready on another thread. Processing earlier could run the first blocks
    // without the fade and shift the sample positions checked below.
    ASSERT_TRUE (test::waitUntil ([&] { return head->isSwitchPending(); }));
    const auto out = runCycling (*head, input, { 512 });
    // After the 2205-sample crossfade only the input remains.
    for (size_t i = 2560; i < input.size(); ++i)
        ASSERT_EQ (out[i], input[i]) << i;
    // Sample 100 lies early in the fade, where the old model still contributes. An abrupt jump to
    // the plain input would fail here.
    EXPECT_NE (out[100], input[100]);

    head->setParameter (Head::ModelNumber, 3.0f);
    ASSERT_NE (head->getHostedModel(), nullptr);
    EXPECT_EQ (head->getHostedModel()->getTypeId(), 0x000D0400);
    EXPECT_EQ (head->getHostedModel()->getValue (0), 80.0f);   // the knob set meanwhile
}

TEST (QorAmpModelsHead, ASwitchCrossfadesWithoutAllocatingOnTheAudioThread)
{
    auto head = makeHead (48000.0);
    head->prepare (4096, 48000.0);
    const auto input = test::PluckedString::generate (48000.0, 16384, 0.5f);
    std::vector<float> buffer (input);
    runCycling (*head, buffer, { 4096 });

    head->setParameter (Head::ModelNumber, 16.0f);
    ASSERT_TRUE (test::waitUntil ([&] { return head->isSwitchPending(); }));
    // The buffer and the size list are created before the counter starts, and the buffer is moved
    // into the run, since a copy inside the counted scope would itself be an allocation.
    std::vector<float> out (input);
    const std::vector<int> sizes { 1, 4096, 100, 2048 };
    {
        test::AllocationCounter counter;
        out = runCycling (*head, std::move (out), sizes);
        EXPECT_EQ (counter.count(), 0);
    }
    // The 16384 samples outlast the crossfade, so the count covers its start, its course and its
    // end.
    EXPECT_FALSE (head->isSwitching());
    EXPECT_TRUE (test::allFinite (out));
}

// The editing thread switches models and turns knobs while the head's update job prepares the
// model just built and the audio thread plays: each model is written by one thread only (run it
// in a thread-sanitizer build; QOR_STRESS_SCALE lengthens it). The output stays finite and the
// model hosted last holds the knobs turned last.
TEST (QorAmpModelsHead, ModelSwitchesAndKnobTurnsRunBesideTheUpdateJobAndTheAudioThread)
{
    auto head = makeHead (44100.0);
    head->prepare (256, 44100.0);

    // These two flags are the test's own link between the threads; each thread has its own random
    // generator and the sample buffer belongs to the audio thread.
    std::atomic<bool> stop { false }, finite { true };
    std::thread audio ([&] {
        std::mt19937 random (11);
        std::vector<float> buffer (256);
        while (! stop.load())
        {
            // The length lies between 1 and 256, so a block never exceeds the size given to
            // prepare.
            const int n = 1 + (int) (random() % 256);
            for (int i = 0; i < n; ++i)
                buffer[(size_t) i] = (float) ((double) random() / (double) random.max() - 0.5) * 0.6f;
            // Processing is in place: the output pointer is the buffer that also serves as both
            // inputs, and a null closes each list.
            const float* in[] = { buffer.data(), buffer.data(), nullptr };
            float* out[] = { buffer.data(), nullptr };
            head->process (nullptr, in, out, n);
            for (int i = 0; i < n; ++i)
                if (! std::isfinite (buffer[(size_t) i]))
                    finite = false;
        }
    });

    constexpr Head::Param knobs[] = { Head::Gain, Head::Bass, Head::Middle, Head::Treble, Head::Presence, Head::Master };
    std::array<float, std::size (knobs)> last {};
    std::mt19937 random (5);
    int number = 0;
    for (int change = 0; change < 10 * test::stressScale(); ++change)
    {
        number = (int) (random() % (unsigned) Head::kNumModels);
        head->setParameter (Head::ModelNumber, (float) number);
        // Each model number is followed by 120 knob settings, 20 rounds of six, so that turns are
        // likely to overlap the preparation of the new model.
        for (int turn = 0; turn < 20; ++turn)
            for (size_t k = 0; k < last.size(); ++k)
            {
                // Whole numbers from 0 to 100 stay inside the knob range, so no clamping can make
                // the final comparison differ.
                last[k] = (float) (random() % 101);
                head->setParameter (knobs[k], last[k]);
            }
    }
    // The audio thread must still be running during this wait, because a fade moves on as blocks
    // are processed. The result is kept and checked after the join: leaving the test early with a
    // joinable thread would end the whole program.
    const bool settled = test::waitUntil ([&] { return ! head->hasPendingJob() && ! head->isSwitching(); });
    stop = true;
    audio.join();

    EXPECT_TRUE (settled);
    EXPECT_TRUE (finite.load());
    auto* model = head->getHostedModel();
    ASSERT_NE (model, nullptr);
    EXPECT_EQ (model->getTypeId(), Head::modelTypeId (number));
    for (size_t k = 0; k < last.size(); ++k)
        EXPECT_FLOAT_EQ (model->getValue (Head::hostedParameter (knobs[k])), last[k]) << "knob " << (int) knobs[k];
}
} // namespace
