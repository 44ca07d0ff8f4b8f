/*
 * Checks the node that wraps one effect model and crossfades between dry and processed sound, and
 * the chain that runs nodes one after another. The probe model is a plain gain, so each output
 * sample can be worked out from the input and the position in the fade. setOn is only a request:
 * it is taken at the end of a processed block, then fades over 50 ms, and a running fade finishes
 * before the next request counts. setInitialState sets the state at once.
 */
#include "effects/model/QorFilter.h"
#include "effects/model/QorFilterChain.h"
#include "tests/effects/model/ProbeModel.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using qor::QorFilter;
using qor::QorFilterChain;
using qor::test::ProbeModel;

// Builds a switched-on node around a probe without parameters. A gain of 0 silences the processed
// path, so what remains audible is the dry share alone.
std::shared_ptr<QorFilter> makeNode (float gain, bool stereo, int blockSize = 64, double rate = 44100.0)
{
    auto node = std::make_shared<QorFilter> (0x7e57, rate, blockSize);
    node->setModel (std::make_shared<ProbeModel> (rate, nullptr, 0, stereo, gain));
    node->prepare (blockSize, rate);
    return node;
}

struct Stereo
{
    std::vector<float> left, right;
};

/** Runs a constant input (l, r) through the node in blocks; returns the output. */
Stereo run (QorFilter& node, int numSamples, int block, float l = 1.0f, float r = 1.0f)
{
    // One block of input is enough for the whole run because the signal is constant.
    std::vector<float> inL ((size_t) block, l), inR ((size_t) block, r);
    Stereo out { std::vector<float> ((size_t) numSamples), std::vector<float> ((size_t) numSamples) };
    for (int pos = 0; pos < numSamples; pos += block)
    {
        // The last block may be shorter: 2333 samples in blocks of 64 end with one of 29.
        const int n = std::min (block, numSamples - pos);
        node.process (nullptr, inL.data(), inR.data(), nullptr, out.left.data() + pos, out.right.data() + pos, n);
    }
    return out;
}

TEST (QorFilter, MonoModelGetsTheMixAndFeedsBothSides)
{
    auto node = makeNode (2.0f, false);
    std::vector<float> inL (64), inR (64), outL (64), outR (64);
    // A fixed seed keeps the input the same on each run.
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (size_t i = 0; i < 64; ++i)
    {
        inL[i] = dist (rng);
        inR[i] = dist (rng);
    }
    node->process (nullptr, inL.data(), inR.data(), nullptr, outL.data(), outR.data(), 64);
    // The cast holds because makeNode puts a ProbeModel into the node.
    auto* probe = static_cast<ProbeModel*> (node->getModel().get());
    EXPECT_EQ (probe->seenLeft, probe->seenRight) << "one mono signal as both inputs";
    for (size_t i = 0; i < 64; ++i)
    {
        ASSERT_FLOAT_EQ (outL[i], 2.0f * (0.5f * inL[i] + 0.5f * inR[i]));
        ASSERT_EQ (outL[i], outR[i]);
    }
}

TEST (QorFilter, StereoModelGetsBothChannels)
{
    auto node = makeNode (0.5f, true);
    // Unequal inputs show that the sides stay apart: a mono mix would give -0.25 on both instead
    // of 0.5 and -1.
    const auto out = run (*node, 64, 64, 1.0f, -2.0f);
    EXPECT_EQ (out.left[5], 0.5f);
    EXPECT_EQ (out.right[5], -1.0f);
}

TEST (QorFilter, NodeBuiltOffStartsBypassedWithoutFade)
{
    auto node = makeNode (0.0f, true);
    node->setInitialState (false);
    // 512 samples are fewer than the 2205 of a fade at this rate, so a fade from the silent model
    // would still be running and show up as a lower level.
    const auto out = run (*node, 512, 64, 0.75f, -0.25f);
    for (size_t i = 0; i < out.left.size(); ++i)
    {
        ASSERT_EQ (out.left[i], 0.75f);
        ASSERT_EQ (out.right[i], -0.25f);
    }
}

struct FadeCase
{
    double rate;
    int block;
};

class NodeFade : public testing::TestWithParam<FadeCase>
{
};

TEST_P (NodeFade, SwitchingCrossfadesOverFiftyMilliseconds)
{
    const auto [rate, block] = GetParam();
    // 2205 samples at 44100 Hz and 2400 at 48000 Hz.
    const int steps = static_cast<int> (std::floor (rate * 0.05));
    auto node = makeNode (0.0f, false, block, rate);  // the wet path is silent: output = dry gain

    // While the node is on, the silent model is all that is heard. This block also proves that the
    // fade measured below starts from 0.
    EXPECT_EQ (run (*node, block, block).left.back(), 0.0f);
    node->setOn (false);
    run (*node, block, block);  // the request is taken at the end of this block

    const auto out = run (*node, steps + 2 * block, block);
    // The first faded sample already has one step of dry signal, 1/2205 at 44100 Hz, and full
    // level is reached at index steps - 1, not one later.
    for (int i = 0; i < steps - 1; ++i)
    {
        ASSERT_NEAR (out.left[(size_t) i], (float) (i + 1) / (float) steps, 1e-4f) << i;
        ASSERT_EQ (out.left[(size_t) i], out.right[(size_t) i]);
    }
    for (int i = steps - 1; i < steps + 2 * block; ++i)
        ASSERT_EQ (out.left[(size_t) i], 1.0f) << i;
    EXPECT_TRUE (node->isBypassed());
}

// Blocks of 64 and 256 make the fade end inside a block, since 2205 = 34 * 64 + 29 and 2400 = 9 *
// 256 + 96. Blocks of 7 end it exactly on a block boundary, after 315 of them.
INSTANTIATE_TEST_SUITE_P (Rates, NodeFade,
                          testing::Values (FadeCase { 44100.0, 64 }, FadeCase { 48000.0, 256 }, FadeCase { 44100.0, 7 }));

TEST (QorFilter, OnThenOffWithinTwentyMsFadesInFullyThenOut)
{
    auto node = makeNode (2.0f, true);
    node->setInitialState (false);
    node->setOn (true);
    run (*node, 64, 64);  // starts the fade-in at the end of this block

    // 882 samples are 14 whole blocks, so the request to switch off falls between blocks with the
    // fade-in at 40 percent.
    const auto firstPart = run (*node, 882, 63);  // 20 ms
    node->setOn (false);
    // Long enough for the remaining 1323 samples of the fade-in, one block at full effect and 1000
    // samples of the fade-out.
    const auto rest = run (*node, 2205 - 882 + 63 + 1000, 63);

    std::vector<float> all (firstPart.left);
    all.insert (all.end(), rest.left.begin(), rest.left.end());
    // Fade in: dry 1 -> 0 and wet (2x) 0 -> 1 gives 1 + t, reaching 2 exactly at 2205 samples
    // (35 blocks of 63).
    for (int i = 0; i < 2204; ++i)
        ASSERT_NEAR (all[(size_t) i], 1.0f + (float) (i + 1) / 2205.0f, 1e-4f) << i;
    // The request to switch off is taken at the end of the first block after the fade-in...
    for (int i = 2204; i < 2205 + 63; ++i)
        ASSERT_EQ (all[(size_t) i], 2.0f) << i;
    // ...then it fades back out.
    for (int k = 0; k < 1000; ++k)
        ASSERT_NEAR (all[(size_t) (2268 + k)], 2.0f - (float) (k + 1) / 2205.0f, 1e-4f) << k;
}

TEST (QorFilter, ProcessAllocatesNothingForAnyBlockSize)
{
    for (bool stereo : { false, true })
    {
        auto node = makeNode (1.5f, stereo, 256);
        std::vector<float> inL (256, 0.5f), inR (256, -0.5f), outL (256), outR (256);
        // Created after the node and the buffers, so their allocations don't count; only the
        // processing and switching below do.
        qor::test::AllocationCounter counter;
        for (int n = 1; n <= 256; ++n)
        {
            // Toggles at 50, 100, 150, 200 and 250, so fades are covered by the count as well.
            if (n % 50 == 0)
                node->setOn (! node->getOn());
            node->process (nullptr, inL.data(), inR.data(), nullptr, outL.data(), outR.data(), n);
            // The second pass runs in place on the output of the first. The level can't grow from
            // round to round, because each round starts again from the constant input.
            node->process (nullptr, outL.data(), outR.data(), nullptr, outL.data(), outR.data(), n);
        }
        EXPECT_EQ (counter.count(), 0) << stereo;
        for (float v : outL)
            ASSERT_TRUE (std::isfinite (v));
    }
}

TEST (QorFilter, SilenceStaysSilent)
{
    auto node = makeNode (1.0f, false);
    node->setOn (false);
    // 4096 samples cover the block before the switch, the whole fade of 2205 and the bypassed
    // state after it, and each of them must give exact zeros.
    const auto out = run (*node, 4096, 64, 0.0f, 0.0f);
    for (size_t i = 0; i < out.left.size(); ++i)
        ASSERT_TRUE (out.left[i] == 0.0f && out.right[i] == 0.0f);
}

//==============================================================================
TEST (QorFilterChain, EmptyChainCopiesInputToOutput)
{
    QorFilterChain chain;
    // Outputs start as zeros in buffers of their own, so the input appears there only if the chain
    // copies it.
    std::vector<float> inL { 1, 2, 3 }, inR { -1, -2, -3 }, outL (3), outR (3);
    chain.process (nullptr, inL.data(), inR.data(), nullptr, outL.data(), outR.data(), 3);
    EXPECT_EQ (outL, inL);
    EXPECT_EQ (outR, inR);
}

TEST (QorFilterChain, NodesRunInSeriesInPlace)
{
    QorFilterChain chain;
    chain.filters.add (makeNode (2.0f, true));
    chain.filters.add (makeNode (3.0f, false));
    std::vector<float> left (64, 0.25f), right (64, 0.75f);
    chain.process (nullptr, left.data(), right.data(), nullptr, left.data(), right.data(), 64);
    // 2x stereo, then the mono mix (0.5 + 1.5) / 2 times 3 on both sides.
    EXPECT_FLOAT_EQ (left[10], 3.0f);
    EXPECT_FLOAT_EQ (right[10], 3.0f);
}

TEST (QorFilterChain, FlattensBranchesDepthFirst)
{
    QorFilterChain chain;
    // Any model can own branches, so a plain probe serves as the splitter here.
    auto splitter = makeNode (1.0f, true);
    auto* model = splitter->getModel().get();
    model->setNumBranches (2);
    std::vector<std::shared_ptr<QorFilter>> branchNodes;
    for (int b = 0; b < 2; ++b)
        for (int k = 0; k < 2; ++k)
        {
            // The nodes are stored branch by branch, so entry 2 * b + k is item k of branch b.
            branchNodes.push_back (makeNode (1.0f, false));
            model->getBranch (b).add (branchNodes.back());
        }
    // A nested branch under branch 0's first node.
    auto nestedOwner = branchNodes[0]->getModel().get();
    // The branch has to be made before it can be filled.
    nestedOwner->setNumBranches (1);
    auto nested = makeNode (1.0f, false);
    nestedOwner->getBranch (0).add (nested);

    auto tail = makeNode (1.0f, false);
    chain.filters.add (splitter);
    chain.filters.add (tail);

    const auto all = chain.getAllFilters();
    // A node comes before the contents of its branches, and those come before its next neighbour.
    // The nested node therefore stands directly after branchNodes[0], and the tail waits until
    // both branches are done.
    const std::vector<QorFilter*> expected { splitter.get(), branchNodes[0].get(), nested.get(), branchNodes[1].get(),
                                             branchNodes[2].get(), branchNodes[3].get(), tail.get() };
    ASSERT_EQ ((size_t) all.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (all[(int) i], expected[i]) << i;
}
} // namespace
