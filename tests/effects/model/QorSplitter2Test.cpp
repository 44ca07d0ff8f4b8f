/*
 * Drives the splitter as it is used, inside QorFilter nodes whose branches hold further nodes. A
 * block runs through each branch, is weighted by level and pan, summed, and shaped by the width
 * stage. Most tests build such a tree, set parameter steps, prepare the outermost node, feed
 * seeded noise and compare with a gain worked out by hand. Others watch the shared mixer pool for
 * thread wake-ups, locks, allocations and flush-to-zero, and the last ones check that latencies
 * line up. The pool is one instance for all tests, so a changed hand-off mode has to be put back.
 */
#include "effects/model/QorEffectDspRegistry.h"
#include "effects/model/QorFilter.h"
#include "effects/model/QorFilterChain.h"
#include "effects/model/QorSplitter2.h"
#include "effects/model/QorSplitterThreadPool.h"
#include "tests/effects/model/ChainTestSupport.h"
#include "tests/effects/model/ProbeModel.h"
#include "common/dsp/FlushToZero.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <sys/resource.h>
#include <thread>
#include <vector>

namespace
{
using qor::QorFilter;
using qor::QorSplitter2;
using qor::test::ProbeModel;
using Pool = QorSplitter2::MultiCPU::SplitterThreadPool;

constexpr int blockSize = 128;

// The model gets no parameter table, so the fixed gain is its whole effect. A gain of 0 mutes a
// branch and a negative one inverts it.
std::shared_ptr<QorFilter> gainNode (float gain, bool stereo = true)
{
    auto node = std::make_shared<QorFilter> (0x7e57, 44100.0, blockSize);
    node->setModel (std::make_shared<ProbeModel> (44100.0, nullptr, 0, stereo, gain));
    return node;
}

/** A splitter node with two branches holding the given gain nodes (empty = no nodes). */
std::shared_ptr<QorFilter> splitterNode (std::vector<float> branch0, std::vector<float> branch1)
{
    auto node = std::make_shared<QorFilter> (QorSplitter2::kTypeId, 44100.0, blockSize);
    node->setModel (node->createEffectDsp (QorSplitter2::kTypeId));
    auto& model = *node->getModel();
    // The branch count comes first, because getBranch is then called for branches 0 and 1.
    model.setNumBranches (2);
    for (float g : branch0)
        model.getBranch (0).add (gainNode (g));
    for (float g : branch1)
        model.getBranch (1).add (gainNode (g));
    // The node is handed back unprepared. Callers finish the tree and then prepare only the
    // outermost node, which has to reach the nested ones.
    return node;
}

struct Signal
{
    std::vector<float> left, right;
};

// The same seed gives the same signal on each run. Left and right take turns drawing from one
// generator, so the two sides differ and a swapped channel would show. Samples stay within ±0.5.
Signal noise (int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    Signal s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    for (int i = 0; i < n; ++i)
    {
        s.left[(size_t) i] = dist (rng);
        s.right[(size_t) i] = dist (rng);
    }
    return s;
}

// Cuts the signal into blocks of at most blockSize, the size the nodes are prepared for; 300
// samples would go through as 128, 128 and 44. The model keeps its state between calls, so a
// second call on the same model carries on where the first one stopped.
Signal process (qor::QorEffectDsp& model, const Signal& in)
{
    Signal out { std::vector<float> (in.left.size()), std::vector<float> (in.left.size()) };
    const int total = (int) in.left.size();
    for (int pos = 0; pos < total; pos += blockSize)
    {
        const int n = std::min (blockSize, total - pos);
        const float* ins[] = { in.left.data() + pos, in.right.data() + pos, nullptr };
        float* outs[] = { out.left.data() + pos, out.right.data() + pos };
        model.process (nullptr, ins, outs, n);
    }
    return out;
}

TEST (QorSplitter2, FactoryBuildsTheSplitterWithItsTable)
{
    const auto model = qor::QorEffectDspRegistry::create (QorSplitter2::kTypeId, 44100.0);
    ASSERT_NE (dynamic_cast<QorSplitter2*> (model.get()), nullptr);
    EXPECT_EQ (model->getTypeId(), 0x00500600);
    EXPECT_EQ (model->getNumInputChannels(), 2);
    EXPECT_EQ (model->getNumOutputChannels(), 2);
    EXPECT_EQ (model->getMemoryBlockSize(), 952u);
    ASSERT_EQ (model->getParamCount(), 7);
    const char* names[] = { "BypassL", "PanL", "LevelL", "BypassR", "PanR", "LevelR", "Width" };
    const float defaults[] = { 0, 100, 50, 0, 100, 50, 0 };
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (model->getParamTable()[i].name, juce::String (names[i]));
        EXPECT_EQ (model->getValue (i), defaults[i]);
    }
    EXPECT_NE (Pool::getInstance(), nullptr) << "the first splitter creates the mixer pool";
}

TEST (QorSplitter2, LevelCurveUsesTheNaturalLogarithm)
{
    // The expected numbers follow 10^((6 + 20·ln x) / 20). At x = 0.5 the term 20·ln 0.5 is
    // -13.863, which with the 6 gives -7.863 dB, a gain of 0.40444. With a base-ten logarithm the
    // same level would give about 0.998.
    EXPECT_NEAR (QorSplitter2::levelToGain (1.0f), 1.9953f, 1e-4f);
    EXPECT_NEAR (QorSplitter2::levelToGain (0.5f), 0.40444f, 1e-5f);
    EXPECT_NEAR (QorSplitter2::levelToGain (0.25f), 0.081980f, 1e-6f);
    // Zero has no logarithm, so silence has to come out as an exact 0.
    EXPECT_EQ (QorSplitter2::levelToGain (0.0f), 0.0f);
}

// The L and R in the pan and level fields mean branch 0 and branch 1, and the numbers are
// parameter steps. In gainLeft and gainRight they mean the two output sides.
struct MixCase
{
    const char* name;
    int panL, levelL, panR, levelR;
    float gainLeft, gainRight;  // output per unit input, on each side
};

class SplitterMix : public testing::TestWithParam<MixCase>
{
};

TEST_P (SplitterMix, EmptyBranchesAtWidthFiftyScaleTheInput)
{
    const auto c = GetParam();
    auto node = splitterNode ({}, {});
    auto& model = *node->getModel();
    model.setParameterSteps (1, c.panL);
    model.setParameterSteps (2, c.levelL);
    model.setParameterSteps (4, c.panR);
    model.setParameterSteps (5, c.levelR);
    // At width step 50 the side signal passes unchanged, which leaves a plain gain on each side to
    // compare with. Other tests set it for the same reason, since the default of 0 would reshape
    // the side signal.
    model.setParameterSteps (6, 50);
    node->prepare (blockSize, 44100.0);

    const auto in = noise (1024, 11);
    const auto out = process (model, in);
    for (size_t i = 0; i < in.left.size(); ++i)
    {
        // The gains are given to five digits; the dither adds about one float step.
        const float expectedL = c.gainLeft * in.left[i], expectedR = c.gainRight * in.right[i];
        ASSERT_NEAR (out.left[i], expectedL, 2e-5f * std::abs (expectedL) + 1e-7f) << i;
        ASSERT_NEAR (out.right[i], expectedR, 2e-5f * std::abs (expectedR) + 1e-7f) << i;
    }
}

// Centred at level 50, each branch adds 0.40444 to both sides, and 2 × 0.40444 = 0.80888. With the
// pans at opposite ends and both levels at 100 each side gets 2 × 1.9953 = 3.9905, so a fully
// panned branch counts double on its own side. With one level at 0 only the other branch is left,
// at 1.9953.
INSTANTIATE_TEST_SUITE_P (Cases, SplitterMix,
                          testing::Values (MixCase { "centre", 100, 50, 100, 50, 0.80888f, 0.80888f },
                                           MixCase { "hardPan", 0, 100, 200, 100, 3.9905f, 3.9905f },
                                           MixCase { "oneSilent", 100, 0, 100, 100, 1.9953f, 1.9953f }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (QorSplitter2, BypassPassesTheInputFromTheNextBlock)
{
    auto node = splitterNode ({ 0.0f }, { 3.0f });
    auto& model = *node->getModel();
    model.setParameterSteps (6, 50);
    node->prepare (blockSize, 44100.0);
    const float g = QorSplitter2::levelToGain (0.5f);

    const auto in = noise (blockSize, 5);
    auto out = process (model, in);
    // Branch 0 has a gain of 0, so at first only branch 1 is heard, at 3g.
    EXPECT_NEAR (out.left[3], 3.0f * g * in.left[3], 1e-5f);

    // Parameter 0 bypasses branch 0. Its nodes no longer mute the signal, but its level still
    // applies, so the total rises from 3g to 4g.
    model.setParameterSteps (0, 1);
    out = process (model, in);
    EXPECT_NEAR (out.left[3], (3.0f * g + g) * in.left[3], 1e-5f) << "branch 0 passes its input";
    EXPECT_NEAR (out.right[3], (3.0f * g + g) * in.right[3], 1e-5f);
}

TEST (QorSplitter2, WidthShapesTheSideSignal)
{
    // A constant input: after a few samples the side delay no longer matters.
    struct Case
    {
        int width;
        double (*shape) (double);
    };
    // Both curves work on the size of the side signal and copysign puts its sign back. For a side
    // of 0.2 the angle is 18 degrees: width 0 narrows it to 1 - cos = 0.0489, width 100 widens it
    // to sin = 0.3090.
    const Case cases[] = {
        { 0, [] (double s) { return std::copysign (1.0 - std::cos (std::abs (s) * juce::MathConstants<double>::halfPi), s); } },
        { 100, [] (double s) { return std::copysign (std::sin (std::abs (s) * juce::MathConstants<double>::halfPi), s); } },
    };
    for (const auto& c : cases)
    {
        auto node = splitterNode ({}, {});
        auto& model = *node->getModel();
        model.setParameterSteps (6, c.width);
        node->prepare (blockSize, 44100.0);

        // Each branch carries g x input; the mix is 2g x input.
        const double mixGain = 2.0 * QorSplitter2::levelToGain (0.5f);
        // Dividing by the mix gain makes the mixed signal exactly 0.3 and 0.1 ahead of the width
        // stage, hence mid 0.4 and side 0.2. Width 0 then gives about 0.2245 and 0.1755, width 100
        // about 0.3545 and 0.0455.
        const float l = 0.3f / (float) mixGain, r = 0.1f / (float) mixGain;
        Signal in { std::vector<float> (256, l), std::vector<float> (256, r) };
        const auto out = process (model, in);
        const double mid = 0.4, side = c.shape (0.2);
        EXPECT_NEAR (out.left.back(), (mid + side) / 2.0, 1e-5) << c.width;
        EXPECT_NEAR (out.right.back(), (mid - side) / 2.0, 1e-5) << c.width;
    }
}

TEST (QorSplitter2, InPlaceAndRandomBlockSplitsEqualOnePass)
{
    // Three equal splitters, because each keeps state of its own: one for the reference pass, one
    // working in place, one fed in random pieces.
    std::vector<std::shared_ptr<QorFilter>> nodes;
    for (int i = 0; i < 3; ++i)
    {
        nodes.push_back (splitterNode ({ 0.5f, 2.0f }, { -1.0f }));
        nodes.back()->getModel()->setParameterSteps (1, 30);
        nodes.back()->getModel()->setParameterSteps (6, 80);
        nodes.back()->prepare (blockSize, 44100.0);
    }
    const auto in = noise (blockSize * 16, 9);
    const auto expected = process (*nodes[0]->getModel(), in);

    std::mt19937 rng (13);
    auto inPlace = in;
    Signal split { std::vector<float> (in.left.size()), std::vector<float> (in.left.size()) };
    for (int pos = 0; pos < (int) in.left.size(); pos += blockSize)
    {
        // Input and output point at the same samples, so the splitter must not write a side before
        // every branch has read its input.
        const float* ins[] = { inPlace.left.data() + pos, inPlace.right.data() + pos, nullptr };
        float* outs[] = { inPlace.left.data() + pos, inPlace.right.data() + pos };
        nodes[1]->getModel()->process (nullptr, ins, outs, blockSize);

        for (int done = 0; done < blockSize;)
        {
            // The upper bound is what remains of the current 128 samples, so no piece exceeds the
            // prepared size and the pieces add up to a whole block.
            const int n = std::uniform_int_distribution<int> (1, blockSize - done) (rng);
            const float* splitIns[] = { in.left.data() + pos + done, in.right.data() + pos + done, nullptr };
            float* splitOuts[] = { split.left.data() + pos + done, split.right.data() + pos + done };
            nodes[2]->getModel()->process (nullptr, splitIns, splitOuts, n);
            done += n;
        }
    }
    // The comparison is exact, dither included. Whatever moves on with time in the splitter
    // therefore has to advance per sample and not per call, and the order in which branches finish
    // must not change the sum.
    EXPECT_EQ (inPlace.left, expected.left);
    EXPECT_EQ (inPlace.right, expected.right);
    EXPECT_EQ (split.left, expected.left);
    EXPECT_EQ (split.right, expected.right);
}

TEST (QorSplitter2, NestedSplittersFinishWithTheProductOfTheirGains)
{
    auto inner = splitterNode ({ 1.0f }, { 1.0f, 1.0f });    // 2g
    auto second = splitterNode ({ 2.0f }, {});                // 2g + g
    auto outer = splitterNode ({}, {});
    outer->getModel()->getBranch (0).add (inner);
    outer->getModel()->getBranch (1).add (second);
    // All three need width 50, since any one of them at the default would bend the side signal and
    // the result would no longer be a product of gains.
    for (auto* node : { outer.get(), inner.get(), second.get() })
        node->getModel()->setParameterSteps (6, 50);
    outer->prepare (blockSize, 44100.0);

    const float g = QorSplitter2::levelToGain (0.5f);
    // The inner splitter yields 2g and the second one 2g + g = 3g; the outer one scales each by g
    // again, so the total is 5g², about 0.818.
    const float total = g * 2.0f * g + g * 3.0f * g;
    // Fifty blocks give the nested hand-overs many chances to wait on each other. A splitter that
    // runs on a pool thread may itself have to wait for its own branches, and a wait that could
    // not be met would hang here.
    const auto in = noise (blockSize * 50, 4);
    const auto out = process (*outer->getModel(), in);
    for (size_t i = 0; i < in.left.size(); ++i)
    {
        ASSERT_NEAR (out.left[i], total * in.left[i], 1e-5f * std::abs (in.left[i]) + 1e-7f) << i;
        ASSERT_NEAR (out.right[i], total * in.right[i], 1e-5f * std::abs (in.right[i]) + 1e-7f) << i;
    }
}

TEST (QorSplitter2, MixerThreadsAreOneFewerThanProcessors)
{
    // One processor leaves none to spare, yet the pool keeps at least one thread.
    EXPECT_EQ (Pool::threadCountFor (1), 1);
    EXPECT_EQ (Pool::threadCountFor (2), 1);
    EXPECT_EQ (Pool::threadCountFor (3), 2);
    EXPECT_EQ (Pool::threadCountFor (8), 7);
    ASSERT_NE (Pool::getInstance(), nullptr);
    EXPECT_EQ (Pool::getInstance()->getNumThreads(), Pool::threadCountFor (juce::SystemStats::getNumCpus()));
}

TEST (QorSplitter2, ProcessAllocatesNothingAndSilenceStaysBelowDither)
{
    auto node = splitterNode ({ 1.0f, 0.5f }, { 2.0f });
    node->prepare (blockSize, 44100.0);
    auto& model = *node->getModel();
    std::vector<float> zeros (blockSize, 0.0f), outL (blockSize), outR (blockSize);

    // Silence comes out as the width stage's dither of an exact zero: below 2^-23 (-138 dB).
    const float quiet = std::ldexp (1.0f, -23);
    // Counting starts after the tree and the buffers exist, so only what process itself allocates
    // is seen.
    qor::test::AllocationCounter counter;
    // Runs every block length from 1 to the prepared size, because a buffer sized lazily could
    // allocate at one length and not at another.
    for (int n = 1; n <= blockSize; ++n)
    {
        const float* ins[] = { zeros.data(), zeros.data(), nullptr };
        float* outs[] = { outL.data(), outR.data() };
        model.process (nullptr, ins, outs, n);
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE (std::abs (outL[(size_t) i]) < quiet && std::abs (outR[(size_t) i]) < quiet) << outL[(size_t) i];
    }
    // Read before the next vector is created, whose allocation would otherwise be counted too.
    EXPECT_EQ (counter.count(), 0);

    std::vector<float> full (blockSize, 1.0f);
    const float* ins[] = { full.data(), full.data(), nullptr };
    float* outs[] = { outL.data(), outR.data() };
    model.process (nullptr, ins, outs, blockSize);
    for (float v : outL)
        ASSERT_TRUE (std::isfinite (v));
}

TEST (QorSplitter2, StressOfParameterChangesWhileNestedBranchesRun)
{
    // Parameter writes from an editor thread while the audio thread runs nested splitters with
    // random block sizes; run it under the thread sanitizer build for the race check.
    auto inner = splitterNode ({ 1.0f }, { 0.5f, 1.0f });
    auto outer = splitterNode ({ 2.0f }, {});
    // Branch 1 was built empty, so the inner splitter becomes its only node and two levels of
    // hand-over run at once.
    outer->getModel()->getBranch (1).add (inner);
    outer->prepare (blockSize, 44100.0);

    std::atomic<bool> stop { false };
    std::thread editor ([&] {
        std::mt19937 rng (21);
        while (! stop.load())
        {
            // One step range serves all seven parameters whatever their own limits, so the writes
            // may also go past the end of a parameter.
            for (auto* node : { outer.get(), inner.get() })
                node->getModel()->setParameterSteps (std::uniform_int_distribution<int> (0, 6) (rng),
                                                     std::uniform_int_distribution<int> (0, 200) (rng));
            std::this_thread::yield();
        }
    });

    std::mt19937 rng (8);
    const auto in = noise (blockSize, 2);
    std::vector<float> outL (blockSize), outR (blockSize);
    for (int block = 0; block < 1500 * qor::test::stressScale(); ++block)
    {
        const int n = std::uniform_int_distribution<int> (1, blockSize) (rng);
        const float* ins[] = { in.left.data(), in.right.data(), nullptr };
        float* outs[] = { outL.data(), outR.data() };
        // With gains changing at random there is no fixed value to expect, so the loop only asks
        // for finite samples.
        outer->process (nullptr, ins[0], ins[1], nullptr, outs[0], outs[1], n);
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE (std::isfinite (outL[(size_t) i]) && std::isfinite (outR[(size_t) i]));
    }
    stop = true;
    // The editor holds the nodes and the stop flag by reference, so it has to end before they are
    // destroyed.
    editor.join();
}

/** A stereo gain that notes, on whichever thread runs it, whether flush-to-zero was on there and
    whether that thread was not the one that called the top-level process. */
class ThreadProbe final : public ProbeModel
{
public:
    // Probes may run on several pool threads at once, hence the atomics. The caller id has to be
    // stored before the first block, otherwise every run would count as being off the caller.
    struct Log
    {
        std::atomic<std::thread::id> caller {};
        std::atomic<int> runsWithoutFlushToZero { 0 };
        std::atomic<int> runsOffCaller { 0 };
    };

    ThreadProbe (float gainToUse, Log& logToUse) : ProbeModel (44100.0, nullptr, 0, true, gainToUse), log (logToUse) {}

    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override
    {
        // The probe only counts, because it runs inside the processing that is being measured for
        // locks and allocations; the test reads the totals afterwards.
        if (! cmn::FlushToZero::isEnabledForCurrentThread())
            log.runsWithoutFlushToZero.fetch_add (1);
        if (std::this_thread::get_id() != log.caller.load())
            log.runsOffCaller.fetch_add (1);
        ProbeModel::process (context, in, out, numSamples);
    }

private:
    // Held by reference, so the log has to outlive each node that contains a probe. The test
    // declares it ahead of the nodes for that reason.
    Log& log;
};

// The parameter is the sample rate.
class SplitterHandOver : public ::testing::TestWithParam<double>
{
};

/** Sets how the splitters hand branches over, for one test. */
struct ScopedHandOff
{
    explicit ScopedHandOff (Pool::HandOff mode)
    {
        // The temporary splitter is gone at the end of this statement, but the pool it created
        // stays for the next line and for later tests.
        QorSplitter2 (44100.0);  // makes sure the pool exists
        Pool::getInstance()->setHandOff (mode);
    }
    // Goes back to the measured mode and not to whatever was set before, so scopes of this kind do
    // not nest.
    ~ScopedHandOff() { Pool::getInstance()->setHandOff (Pool::HandOff::measured); }
};

// The counter covers all threads of the process and only grows, so just the difference between two
// readings means anything.
long voluntarySwitches()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

TEST (QorSplitter2, CheapBranchesWakeNoThreadOnceMeasured)
{
    // Branches of a few nanoseconds: a hand-off (a wake-up, a thread that sleeps again) costs far
    // more than it saves, so the splitter measures that and runs them itself. A thread woken and
    // going back to sleep is a voluntary context switch of the process; only the blocks that
    // measure the hand-off again may cause them.
    static constexpr int block = 64;
    auto node = splitterNode ({ 1.0f }, { 0.5f, 2.0f });
    node->prepare (blockSize, 44100.0);
    auto& model = *node->getModel();
    const auto in = noise (block, 3);
    std::vector<float> outL (block), outR (block);
    const auto run = [&] (int blocks) {
        for (int b = 0; b < blocks; ++b)
        {
            const float* ins[] = { in.left.data(), in.right.data(), nullptr };
            float* outs[] = { outL.data(), outR.data() };
            model.process (nullptr, ins, outs, block);
        }
    };

    // These blocks let the splitter take its measurements first, so their wake-ups stay out of the
    // count that follows.
    run (300);  // the first hand-offs are measured
    const int blocks = 4000;
    const long before = voluntarySwitches();
    run (blocks);
    const long switches = voluntarySwitches() - before;
    // The limit is 4000 / 8 = 500 switches, which leaves room for the blocks that measure again
    // and for other threads of the process.
    EXPECT_LT (switches, blocks / 8) << "a thread was woken for most blocks";

    // The same with every block handed over shows what the measurement saves.
    const ScopedHandOff always (Pool::HandOff::always);
    const long beforeAlways = voluntarySwitches();
    run (blocks);
    // Printed and not asserted, since this number depends on the machine and its scheduler.
    std::printf ("voluntary context switches over %d blocks: %ld measured, %ld always handed over\n", blocks, switches,
                 voluntarySwitches() - beforeAlways);
}

TEST_P (SplitterHandOver, EightBranchesAt64SamplesTakeNoLockAndRunWithFlushToZero)
{
    // Four outer branches, each a splitter of two probe branches: eight leaf branches (only the
    // first two outer branches have level parameters; the other two are processed and mixed at 0).
    // The probes cost next to nothing, so measured choices would keep them on the processing
    // thread: every block is handed over here.
    const ScopedHandOff always (Pool::HandOff::always);
    static constexpr int block = 64;
    const double rate = GetParam();
    ThreadProbe::Log log;
    auto makeNode = [rate] (std::int32_t id) { return std::make_shared<QorFilter> (id, rate, block); };
    auto outer = makeNode (QorSplitter2::kTypeId);
    outer->setModel (outer->createEffectDsp (QorSplitter2::kTypeId));
    outer->getModel()->setNumBranches (4);
    std::vector<std::shared_ptr<QorFilter>> inners;
    const float leafGains[4][2] = { { 1.0f, 0.5f }, { 2.0f, 0.25f }, { 3.0f, 1.0f }, { 0.75f, 4.0f } };
    for (int b = 0; b < 4; ++b)
    {
        auto inner = makeNode (QorSplitter2::kTypeId);
        inner->setModel (inner->createEffectDsp (QorSplitter2::kTypeId));
        inner->getModel()->setNumBranches (2);
        for (int leaf = 0; leaf < 2; ++leaf)
        {
            auto node = makeNode (0x7e57);
            node->setModel (std::make_shared<ThreadProbe> (leafGains[b][leaf], log));
            inner->getModel()->getBranch (leaf).add (node);
        }
        inner->getModel()->setParameterSteps (6, 50);
        outer->getModel()->getBranch (b).add (inner);
        inners.push_back (inner);
    }
    outer->getModel()->setParameterSteps (6, 50);
    outer->prepare (block, rate);

    const float g = QorSplitter2::levelToGain (0.5f);
    // Only outer branches 0 and 1 count, and each leaf passes two level stages: g² × 1.5 + g² ×
    // 2.25 = 3.75g², about 0.613.
    const float total = g * g * (leafGains[0][0] + leafGains[0][1]) + g * g * (leafGains[1][0] + leafGains[1][1]);
    const int numBlocks = 3000 * qor::test::stressScale();
    const auto in = noise (block * 16, 9);
    std::vector<float> outL (in.left.size()), outR (in.left.size());
    // Starting at -1 keeps an unset count from passing as the expected 0.
    long long locks = -1, allocations = -1;
    int wrongSamples = 0;

    // A thread of its own stands in for the audio thread. Flush-to-zero is switched on only here,
    // so the zero count of runs without it shows that the pool threads have it on as well.
    std::thread audio ([&] {
        cmn::FlushToZero::enableForCurrentThread();
        log.caller.store (std::this_thread::get_id());
        // Created on the audio thread once its setup is done, so building the tree and starting
        // the thread stay out of both counts.
        qor::test::LockCounter lockCounter;
        qor::test::AllocationCounter allocationCounter;
        for (int b = 0; b < numBlocks; ++b)
        {
            // Walks through the same 16 blocks again and again, so a long run needs no larger
            // buffers.
            const auto pos = (size_t) (b % 16) * block;
            outer->process (nullptr, in.left.data() + pos, in.right.data() + pos, nullptr, outL.data() + pos,
                            outR.data() + pos, block);
            // Wrong samples are added up here and judged after the join, because reporting a
            // failure inside the loop could itself allocate or take a lock.
            for (size_t i = pos; i < pos + block; ++i)
                if (std::abs (outL[i] - total * in.left[i]) > 1e-5f || std::abs (outR[i] - total * in.right[i]) > 1e-5f)
                    ++wrongSamples;
        }
        locks = lockCounter.count();
        allocations = allocationCounter.count();
    });
    // The join also makes the plain variables written by the audio thread visible here, so they
    // need not be atomic.
    audio.join();

    if (qor::test::lockCountingAvailable())  // not in the thread-sanitizer build, which still checks the races
    {
        EXPECT_EQ (locks, 0);
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (wrongSamples, 0);
    EXPECT_EQ (log.runsWithoutFlushToZero.load(), 0);
    // The mixer threads took part: some leaf branches ran off the processing thread.
    EXPECT_GT (log.runsOffCaller.load(), 0);
}

INSTANTIATE_TEST_SUITE_P (Rates, SplitterHandOver, ::testing::Values (44100.0, 48000.0));

/** A stereo model that delays its input by a fixed number of samples and reports it. */
class DelayProbe final : public qor::QorEffectDsp
{
public:
    explicit DelayProbe (int delaySamples) : QorEffectDsp (44100.0), delay (delaySamples)
    {
        numInputChannels = numOutputChannels = 2;
    }

    std::int32_t getTypeId() const noexcept override { return 0x7e58; }
    void setParameter (int, float) override {}
    void prepare (int size, double rate) override
    {
        QorEffectDsp::prepare (size, rate);
        // The delay line is set up only here, so prepare has to come before process. The reported
        // latency is fixed by the constructor and can be asked for at once.
        line.prepare (2, delay);
    }
    int getLatencySamples() const noexcept override { return delay; }
    void process (void*, const float* const* in, float* const* out, int n) noexcept override
    {
        line.process (0, in[0], out[0], n);
        line.process (1, in[1], out[1], n);
    }

private:
    int delay;
    cmn::LatencyDelay line;
};

std::shared_ptr<QorFilter> delayNode (int delaySamples)
{
    auto node = std::make_shared<QorFilter> (0x7e58, 44100.0, blockSize);
    node->setModel (std::make_shared<DelayProbe> (delaySamples));
    return node;
}

// The reference for a pure delay: with d = 2 the input 1, 2, 3 becomes 0, 0, 1. Starting at d
// keeps the unsigned index i - d from wrapping, and a delay as long as the signal gives all zeros.
std::vector<float> delayed (const std::vector<float>& x, size_t d)
{
    std::vector<float> y (x.size(), 0.0f);
    for (size_t i = d; i < x.size(); ++i)
        y[i] = x[i - d];
    return y;
}

TEST (QorSplitter2, BranchesWithAndWithoutLatencyStayInStep)
{
    // Branch 0 delays by 37 samples, branch 1 is empty, branch 2 delays by 5: the splitter
    // reports 37 and its output is the sum of aligned copies, with no comb between them.
    auto node = splitterNode ({}, {});
    auto& model = *node->getModel();
    model.getBranch (0).add (delayNode (37));
    model.setParameterSteps (6, 50);
    node->prepare (blockSize, 44100.0);
    // The splitter reports its longest branch, not the sum, and the node around it passes that
    // number on. The empty branch therefore has to be held back by 37 samples.
    EXPECT_EQ (model.getLatencySamples(), 37);
    EXPECT_EQ (node->getLatencySamples(), 37);

    const float g = QorSplitter2::levelToGain (0.5f);
    const auto in = noise (blockSize * 20, 12);
    const auto out = process (model, in);
    const auto expectedLeft = delayed (in.left, 37);
    const auto expectedRight = delayed (in.right, 37);
    for (size_t i = 0; i < in.left.size(); ++i)
    {
        ASSERT_NEAR (out.left[i], 2.0f * g * expectedLeft[i], 1e-5f) << i;
        ASSERT_NEAR (out.right[i], 2.0f * g * expectedRight[i], 1e-5f) << i;
    }

    // A bypassed branch passes the input as late as the other one.
    model.setParameterSteps (0, 1);
    const auto bypassed = process (model, in);
    // The second pass starts with the end of the first one still in the delay lines, while the
    // reference starts from zeros. Skipping one block of 128 samples covers the 37 that differ.
    for (size_t i = blockSize; i < in.left.size(); ++i)
        ASSERT_NEAR (bypassed.left[i], 2.0f * g * expectedLeft[i], 1e-5f) << i;
}

TEST (QorFilter, SwitchingANodeWithLatencyNeverMixesTwoTimes)
{
    // A pure 37-sample delay switched on and off repeatedly: every crossfade mixes the delayed
    // input with the input delayed alike, so the output is always the delayed input.
    auto node = delayNode (37);
    node->prepare (blockSize, 44100.0);
    EXPECT_EQ (node->getLatencySamples(), 37);
    const auto in = noise (blockSize * 200, 13);
    std::vector<float> outL (in.left.size()), outR (in.left.size());
    for (size_t pos = 0, block = 0; pos < in.left.size(); pos += blockSize, ++block)
    {
        // Switches at blocks 10, 40, 70 and so on. The 30 blocks between are 3840 samples, longer
        // than the crossfade of 2205, so each fade ends before the next one starts.
        if (block % 30 == 10)
            node->setOn (! node->getOn());
        node->process (nullptr, in.left.data() + pos, in.right.data() + pos, nullptr, outL.data() + pos,
                       outR.data() + pos, blockSize);
    }
    const auto expected = delayed (in.left, 37);
    // The tolerance follows from the input: samples within ±0.5 differ by at most 1, and at a
    // weight below 37 / 2205 the error stays under 0.0168.
    for (size_t i = 0; i < in.left.size(); ++i)
        // A bypassed model is not run, so for the first 37 samples after switching on it plays
        // what it last heard, at a crossfade weight below 37/2205. A mix of two times would be
        // off by about the difference of two noise samples.
        ASSERT_NEAR (outL[i], expected[i], 0.02f) << i;
}

TEST (QorFilterChain, LatencyIsTheSumOfItsNodesWithSplittersAtTheirLongestBranch)
{
    qor::QorFilterChain chain;
    chain.filters.add (delayNode (3));
    auto split = splitterNode ({}, {});
    split->getModel()->getBranch (1).add (delayNode (11));
    split->getModel()->getBranch (1).add (delayNode (2));
    chain.filters.add (split);
    chain.filters.add (delayNode (0));
    chain.prepare (blockSize, 44100.0);
    // Nodes in a row add up, so branch 1 takes 11 + 2 = 13 samples against 0 in the empty branch.
    // The chain adds the 3 of its first node and the 0 of its last, 16 in all.
    EXPECT_EQ (chain.getLatencySamples(), 3 + 13);

    split->getModel()->setParameterSteps (6, 50);
    const auto in = noise (blockSize * 10, 14);
    std::vector<float> outL (in.left.size()), outR (in.left.size());
    for (size_t pos = 0; pos < in.left.size(); pos += blockSize)
        chain.process (nullptr, in.left.data() + pos, in.right.data() + pos, nullptr, outL.data() + pos, outR.data() + pos,
                       blockSize);
    const float g = QorSplitter2::levelToGain (0.5f);
    // Both branches deliver the same signal at the same delay of 16, so they add up to a plain 2g.
    // Without the alignment the empty branch would arrive 13 samples early.
    const auto expected = delayed (in.left, 16);
    for (size_t i = 0; i < in.left.size(); ++i)
        ASSERT_NEAR (outL[i], 2.0f * g * expected[i], 1e-5f) << i;
}
} // namespace
