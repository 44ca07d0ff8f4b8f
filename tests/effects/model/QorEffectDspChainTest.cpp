/*
 * Drives an effect chain through submission, preparation and processing, and judges it by its
 * output samples. The lists hold blocks with a constant gain, so an output value tells which list
 * is playing and a crossfade shows as a straight line between two gains. Most tests set the output
 * gain before prepare, because the chain is silent without it, then submit a list and wait for
 * isSwitchPending before they process further. Preparation of a submitted list runs on another
 * thread once the chain is prepared, while process is called by the test itself. Fades last 50 ms
 * rounded down to whole samples, 2205 at 44100 Hz, and the sample positions follow from that.
 */
#include "effects/model/QorEffectDspChain.h"
#include "tests/effects/model/ChainTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
using qor::QorEffectDspChain;
using qor::test::waitUntil;

/** Multiplies by a constant; counts its calls; can hold its preparation until released. */
struct GainDsp : QorEffectDspChain::Dsp
{
    explicit GainDsp (float g, bool holdPrepare = false) : factor (g), hold (holdPrepare) {}

    void reset() override {}
    // With hold set, this signals prepareEntered and then blocks until the test signals release.
    // That lets a test keep the chain's job in the middle of its preparation for as long as it
    // needs. Each held call needs a release signal, or the job never ends.
    void prepare (int size, double rate) override
    {
        preparedSize = size;
        preparedRate = rate;
        ++prepares;
        if (hold)
        {
            prepareEntered.signal();
            release.wait();
        }
    }
    void process (void*, const float* in, float* out, int n) noexcept override
    {
        // Relaxed order is enough, since the tests use the number alone and read no other data on
        // the strength of it.
        processed.fetch_add (1, std::memory_order_relaxed);
        for (int i = 0; i < n; ++i)
            out[i] = in[i] * factor;
    }

    float factor;
    bool hold;
    // Stays -1 until the first prepare, a size no real preparation would give.
    int preparedSize = -1;
    double preparedRate = 0.0;
    // The counters are atomic because preparation may run on the chain's job thread while the test
    // thread processes or reads them.
    std::atomic<int> prepares { 0 };
    std::atomic<int> processed { 0 };
    juce::WaitableEvent prepareEntered, release;
};

/** The chain with its protected parts opened for the tests. */
struct TestChain : QorEffectDspChain
{
    using QorEffectDspChain::QorEffectDspChain;
    // Sets only the target. A target set before prepare is in force from the first sample, while
    // one set afterwards is reached over 50 ms.
    void setOutputGain (float g) { getRamp (outputGainRamp).setTarget (g); }
};

using List = QorEffectDspChain::DspList;

/** Runs numSamples of a constant input through the chain in blocks; returns the output. */
std::vector<float> run (TestChain& chain, int numSamples, int block, float input = 1.0f)
{
    // One block of input is enough for the whole run because it is constant. The output covers all
    // samples, so tests can index it from the start of the run.
    std::vector<float> in ((size_t) block, input), out ((size_t) numSamples);
    for (int pos = 0; pos < numSamples; pos += block)
    {
        // The last block is shorter when the block size does not divide numSamples.
        const int n = std::min (block, numSamples - pos);
        // Both inputs point to the same buffer and there is no third one. The chain is mono, so
        // only the first output is given and the second stays null.
        const float* ins[] = { in.data(), in.data(), nullptr };
        float* outs[] = { out.data() + pos, nullptr };
        chain.process (nullptr, ins, outs, n);
    }
    return out;
}

TEST (QorEffectDspChain, BaseIsMonoWithHeaderOnly)
{
    TestChain chain (44100.0);
    EXPECT_EQ (chain.getTypeId(), 0x176);
    EXPECT_EQ (chain.getNumInputChannels(), 1);
    EXPECT_EQ (chain.getNumOutputChannels(), 1);
    EXPECT_EQ (chain.getMemoryBlockSize(), 516u);
    EXPECT_FALSE (chain.isPrepared());
}

TEST (QorEffectDspChain, SubmissionBeforePrepareIsInstalledAtOnce)
{
    TestChain chain (44100.0);
    auto dsp = std::make_shared<GainDsp> (2.0f);
    // Nothing plays yet, so no job is needed: the block has been prepared once by the time the
    // call returns. The size 64 first reaches the chain in prepare, so finding it in the block
    // shows that prepare readies the installed list again.
    chain.submitDspBank ({ dsp }, true);
    EXPECT_FALSE (chain.hasPendingJob());
    EXPECT_EQ (dsp->prepares.load(), 1);

    chain.setOutputGain (1.0f);
    chain.prepare (64, 44100.0);
    EXPECT_EQ (dsp->preparedSize, 64);
    EXPECT_EQ (dsp->preparedRate, 44100.0);

    const auto out = run (chain, 256, 64);
    for (float v : out)
        ASSERT_EQ (v, 2.0f) << "no fade: the list plays from the first sample";
}

TEST (QorEffectDspChain, OutputIsSilentWithoutOutputGain)
{
    // The output gain is never set here, so even a block with gain 1 must give zeros.
    TestChain chain (44100.0);
    chain.submitDspBank ({ std::make_shared<GainDsp> (1.0f) }, false);
    chain.prepare (64, 44100.0);
    for (float v : run (chain, 128, 64))
        ASSERT_EQ (v, 0.0f);
}

TEST (QorEffectDspChain, OutputGainRampsOverFiftyMilliseconds)
{
    TestChain chain (44100.0);
    chain.setOutputGain (1.0f);
    chain.prepare (64, 44100.0);
    chain.setOutputGain (0.0f);
    const auto out = run (chain, 2400, 64);
    // No list was submitted, so the input of 1 passes through and the output is the gain itself.
    // The ramp takes its first step on the first sample: sample 0 is 1 - 1/2205, sample 1102 has
    // taken 1103 steps and is just under one half, and sample 2204 takes the last step to exactly
    // 0.
    EXPECT_NEAR (out[0], 1.0f - 1.0f / 2205.0f, 1e-6f);
    EXPECT_NEAR (out[1102], 1.0f - 1103.0f / 2205.0f, 1e-4f);
    EXPECT_EQ (out[2204], 0.0f);
    EXPECT_EQ (out[2300], 0.0f);
}

// A sample rate, the fade length expected for it and the block size to play with. The length is
// 0.05 times the rate: 2205 for 44100 and 2400 for 48000. Blocks of 64, 100 and 128 do not divide
// their fade, so it ends inside a block; a block of 1 covers an end right on a boundary.
struct RateCase
{
    double rate;
    int steps;
    int block;
};

class ChainSwitch : public testing::TestWithParam<RateCase>
{
};

TEST_P (ChainSwitch, CrossfadesOverExactlyFloorOfFiftyMilliseconds)
{
    const auto [rate, steps, block] = GetParam();
    TestChain chain (rate);
    chain.setOutputGain (1.0f);
    // Fading from gain 0 to gain 1 makes each output sample equal to the weight of the new list.
    chain.submitDspBank ({ std::make_shared<GainDsp> (0.0f) }, false);
    chain.prepare (block, rate);
    run (chain, block, block);

    chain.submitDspBank ({ std::make_shared<GainDsp> (1.0f) }, true);
    // The job has to publish the new list first; without the wait, the fade could start at any
    // later block and the sample positions would not hold.
    ASSERT_TRUE (waitUntil ([&] { return chain.isSwitchPending(); }));

    // Leaves at least two whole blocks after the fade. For 2205 steps in blocks of 64 this is (34
    // + 3) * 64 = 2368 samples, and the fade ends in the 35th block.
    const int total = (steps / block + 3) * block;
    const auto out = run (chain, total, block);
    for (int i = 0; i < steps - 1; ++i)
        ASSERT_NEAR (out[(size_t) i], (float) (i + 1) / (float) steps, 1e-4f) << i;
    // Together with the loop below this pins the length to the sample: one sample before the end
    // is still under 1, and from sample steps - 1 on the output is exactly 1.
    EXPECT_LT (out[(size_t) steps - 2], 1.0f);
    for (int i = steps - 1; i < total; ++i)
        ASSERT_EQ (out[(size_t) i], 1.0f) << i;
    EXPECT_FALSE (chain.isSwitching()) << "the crossfade has ended at a block boundary";
}

INSTANTIATE_TEST_SUITE_P (Rates, ChainSwitch,
                          testing::Values (RateCase { 44100.0, 2205, 64 }, RateCase { 48000.0, 2400, 128 },
                                           RateCase { 44100.0, 2205, 1 }, RateCase { 44100.0, 2205, 100 }));

TEST (QorEffectDspChain, EmptyToOneBlockFadesTheDryInputOut)
{
    TestChain chain (44100.0);
    chain.setOutputGain (1.0f);
    chain.prepare (64, 44100.0);
    EXPECT_EQ (run (chain, 64, 64)[10], 1.0f) << "an empty list passes the input";

    chain.submitDspBank ({ std::make_shared<GainDsp> (0.0f) }, true);
    ASSERT_TRUE (waitUntil ([&] { return chain.isSwitchPending(); }));
    // The empty list counts as gain 1, so the output falls from 1 to 0 along the same line as
    // between two blocks. 2304 samples are 36 blocks, enough for the 2205 of the fade.
    const auto out = run (chain, 2304, 64);
    for (int i = 0; i < 2204; ++i)
        ASSERT_NEAR (out[(size_t) i], 1.0f - (float) (i + 1) / 2205.0f, 1e-4f) << i;
    EXPECT_EQ (out[2204], 0.0f);
}

TEST (QorEffectDspChain, OfTwoSubmissionsBeforePublishingOnlyTheSecondPlays)
{
    TestChain chain (44100.0);
    chain.setOutputGain (1.0f);
    chain.submitDspBank ({ std::make_shared<GainDsp> (0.0f) }, false);
    chain.prepare (64, 44100.0);

    auto first = std::make_shared<GainDsp> (3.0f, true);
    auto second = std::make_shared<GainDsp> (5.0f);
    chain.submitDspBank ({ first }, true);
    ASSERT_TRUE (first->prepareEntered.wait (10000));

    // The first job is busy preparing: the second submission tells it to exit and queues behind it.
    std::thread submitter ([&] { chain.submitDspBank ({ second }, true); });
    // Joining before the release requires submitDspBank to return while the first job is still
    // held. If it waited for that job, the test would hang here.
    submitter.join();
    first->release.signal();

    ASSERT_TRUE (waitUntil ([&] { return chain.isSwitchPending(); }));
    // 40 blocks of 64 run past the 2205 samples of the fade, so the last sample comes from the new
    // list alone.
    const auto out = run (chain, 2560, 64);
    EXPECT_EQ (out.back(), 5.0f);
    EXPECT_EQ (first->processed.load(), 0) << "the replaced list never played";
    EXPECT_GT (second->processed.load(), 0);
}

TEST (QorEffectDspChain, ChangeDuringCrossfadeIsHeardAfterIt)
{
    TestChain chain (44100.0);
    chain.setOutputGain (1.0f);
    chain.submitDspBank ({ std::make_shared<GainDsp> (0.0f) }, false);
    chain.prepare (64, 44100.0);

    chain.submitDspBank ({ std::make_shared<GainDsp> (1.0f) }, true);
    ASSERT_TRUE (waitUntil ([&] { return chain.isSwitchPending(); }));
    run (chain, 640, 64);  // in the middle of the first crossfade

    auto third = std::make_shared<GainDsp> (2.0f);
    chain.submitDspBank ({ third }, true);
    // With the 640 samples already played this makes 2304. The fade ends in the block that reaches
    // 2240, and one more block shows that the output then rests at 1.
    const auto rest = run (chain, 2240 + 64 - 640, 64);
    EXPECT_EQ (rest.back(), 1.0f) << "the first crossfade ends undisturbed";
    EXPECT_EQ (third->processed.load(), 0);

    ASSERT_TRUE (waitUntil ([&] { return chain.isSwitchPending(); }));
    const auto after = run (chain, 2304, 64);
    EXPECT_NEAR (after[0], 1.0f + 1.0f / 2205.0f, 2e-5f) << "then a second crossfade from 1 to 2";
    EXPECT_EQ (after.back(), 2.0f);
}

TEST (QorEffectDspChain, PrepareDropsAPendingSwitch)
{
    TestChain chain (44100.0);
    chain.setOutputGain (1.0f);
    chain.submitDspBank ({ std::make_shared<GainDsp> (0.0f) }, false);
    chain.prepare (64, 44100.0);

    auto dropped = std::make_shared<GainDsp> (7.0f);
    chain.submitDspBank ({ dropped }, true);
    ASSERT_TRUE (waitUntil ([&] { return chain.isSwitchPending(); }));

    chain.prepare (64, 44100.0);
    // With false as the second argument, a prepared chain takes the list over without a fade, so
    // the output must be 4 from the first sample. Anything left of the dropped switch would show
    // up in these samples.
    chain.submitDspBank ({ std::make_shared<GainDsp> (4.0f) }, false);
    EXPECT_FALSE (chain.isSwitching());
    for (float v : run (chain, 256, 64))
        ASSERT_EQ (v, 4.0f);
    EXPECT_EQ (dropped->processed.load(), 0);
}

TEST (QorEffectDspChain, DestructionStopsAJobThatIsStillPreparing)
{
    auto chain = std::make_unique<TestChain> (44100.0);
    chain->prepare (64, 44100.0);
    auto held = std::make_shared<GainDsp> (2.0f, true);
    chain->submitDspBank ({ held }, true);
    ASSERT_TRUE (held->prepareEntered.wait (10000));

    // Destruction has its own thread because it has to wait for the held job, which ends only
    // after the release below. On this thread the reset would block before it could give that
    // signal. Either order of reset and signal works, as the event stays set until it is waited
    // for.
    std::thread destroyer ([&] { chain.reset(); });
    held->release.signal();
    destroyer.join();
    EXPECT_EQ (chain, nullptr);
    EXPECT_EQ (held.use_count(), 1) << "the job and its list are gone with the chain";
}

TEST (QorEffectDspChain, ProcessAllocatesNothingAcrossSwitches)
{
    TestChain chain (44100.0);
    chain.setOutputGain (1.0f);
    chain.submitDspBank ({ std::make_shared<GainDsp> (0.5f), std::make_shared<GainDsp> (2.0f) }, false);
    chain.prepare (512, 44100.0);

    std::vector<float> in (512, 0.25f), out (512);
    std::mt19937 rng (7);
    for (int round = 0; round < 4; ++round)
    {
        // Alternates between an empty list and one block, so the fades run both into and out of
        // the dry signal.
        chain.submitDspBank (round % 2 == 0 ? List {} : List { std::make_shared<GainDsp> (1.5f) }, true);
        ASSERT_TRUE (waitUntil ([&] { return chain.isSwitchPending(); }));
        // Created after the submission and the wait, so the allocations made for the new list are
        // not counted, only what happens while the chain plays.
        qor::test::AllocationCounter counter;
        // At least 3000 samples cover the 2205 of the fade, so no switch is left open at the end
        // of the round. The fixed seed gives the same block sizes on each run.
        for (int done = 0; done < 3000;)
        {
            const int n = std::uniform_int_distribution<int> (1, 512) (rng);
            const float* ins[] = { in.data(), in.data(), nullptr };
            float* outs[] = { out.data(), nullptr };
            chain.process (nullptr, ins, outs, n);
            done += n;
        }
        EXPECT_EQ (counter.count(), 0);
        EXPECT_FALSE (chain.isSwitching());
    }
}

TEST (QorEffectDspChain, StressOfSubmissionsWhilePlaying)
{
    // Submissions from another thread while the audio thread plays: every output sample is a mix
    // of the two gains the lists use, never anything torn.
    TestChain chain (44100.0);
    chain.setOutputGain (1.0f);
    chain.prepare (64, 44100.0);

    std::atomic<bool> stop { false };
    std::thread editor ([&] {
        // Checks stop so that the thread ends soon when playing finishes before all submissions
        // are made.
        for (int i = 0; i < 40 * qor::test::stressScale() && ! stop.load(); ++i)
            chain.submitDspBank ({ std::make_shared<GainDsp> (i % 2 == 0 ? 1.0f : 3.0f) }, true);
    });

    std::vector<float> in (64, 1.0f), out (64);
    std::mt19937 rng (3);
    for (int block = 0; block < 3000 * qor::test::stressScale(); ++block)
    {
        const int n = std::uniform_int_distribution<int> (1, 64) (rng);
        const float* ins[] = { in.data(), in.data(), nullptr };
        float* outs[] = { out.data(), nullptr };
        chain.process (nullptr, ins, outs, n);
        // The input is 1 and the lists have gain 1 or 3, so a crossfade stays between them; the
        // small margin on top allows for rounding in the mix.
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE (out[(size_t) i] >= 0.0f && out[(size_t) i] <= 3.0f + 1e-5f) << out[(size_t) i];
    }
    stop = true;
    // The thread uses the chain and stop by reference, so it must end before they go out of scope.
    editor.join();
}
} // namespace
