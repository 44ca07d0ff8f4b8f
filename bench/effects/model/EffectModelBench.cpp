// Costs of the graph machinery itself, with trivial models: the splitter's fan-out to its mixer
// threads, the block chain's crossfade, and building a graph from records.
#include "effects/model/QorEffectDspChain.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorFilter.h"
#include "effects/model/QorFilterChain.h"
#include "effects/model/QorParamInfo.h"
#include "effects/model/QorSplitter2.h"

#include <benchmark/benchmark.h>

#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 44100.0;

/** A stereo model that passes its input: the branches cost nothing but the machinery. */
class PassThrough final : public qor::QorEffectDsp
{
public:
    // Both channel counts are 2 because process reads in[0] and in[1] and writes out[0] and out[1]
    // without checking for null.
    PassThrough() : qor::QorEffectDsp (rate) { numInputChannels = numOutputChannels = 2; }
    std::int32_t getTypeId() const noexcept override { return 0x7e57; }
    void setParameter (int, float) override {}
    void process (void*, const float* const* in, float* const* out, int n) noexcept override
    {
        // When a channel is processed in place the two pointers are equal and there is nothing to
        // do; std::copy must not be given a destination that lies inside its source range.
        for (int ch = 0; ch < 2; ++ch)
            if (in[ch] != out[ch])
                std::copy (in[ch], in[ch] + n, out[ch]);
    }
};

// The generator is seeded afresh on each call, so equal lengths give identical samples, from run
// to run and between the left and right buffers below.
std::vector<float> noise (int n)
{
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

// Elapsed seconds per second of audio: kIsRate divides the audio length by the measured time and
// kInvert turns the quotient over. For example, 1000 blocks of 64 samples are 1.451 s of audio; if
// they took 0.0145 s the counter shows 0.01. Call it after the timing loop, when iterations() is
// final.
void setRealTimeFactor (benchmark::State& state, int blockSize)
{
    const double audioSeconds = (double) state.iterations() * blockSize / rate;
    state.counters["shareOfRealTime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void splitterTwoTrivialBranches (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    qor::QorFilter node (qor::QorSplitter2::kTypeId, rate, blockSize);
    node.setModel (node.createEffectDsp (qor::QorSplitter2::kTypeId));
    auto& model = *node.getModel();
    model.setNumBranches (2);
    for (int b = 0; b < 2; ++b)
    {
        // The model is handed over directly instead of being created from its id; 0x7e57 merely
        // matches what PassThrough::getTypeId returns.
        auto branchNode = std::make_shared<qor::QorFilter> (0x7e57, rate, blockSize);
        branchNode->setModel (std::make_shared<PassThrough>());
        model.getBranch (b).add (branchNode);
    }
    node.prepare (blockSize, rate);

    auto left = noise (blockSize), right = noise (blockSize);
    for (auto _ : state)
    {
        // Input and output are the same buffers, so each block processes the result of the block
        // before it.
        node.process (nullptr, left.data(), right.data(), nullptr, left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
    }
    setRealTimeFactor (state, blockSize);
}
// Wall time is measured because the branches run on the mixer threads, whose work the calling
// thread's CPU time would not show.
BENCHMARK (splitterTwoTrivialBranches)->Arg (64)->Arg (128)->UseRealTime();

struct Gain final : qor::QorEffectDspChain::Dsp
{
    void reset() override {}
    void prepare (int, double) override {}
    void process (void*, const float* in, float* out, int n) noexcept override
    {
        for (int i = 0; i < n; ++i)
            out[i] = in[i] * 0.5f;
    }
};

struct OpenChain : qor::QorEffectDspChain
{
    OpenChain() : qor::QorEffectDspChain (rate) { getRamp (outputGainRamp).setTarget (1.0f); }
};

/** A block chain held in a crossfade: every block mixes the old and the new list. */
void blockChainCrossfade (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    OpenChain chain;
    chain.submitDspBank ({ std::make_shared<Gain>() }, false);
    chain.prepare (blockSize, rate);
    auto samples = noise (blockSize);
    const float* in[] = { samples.data(), samples.data(), nullptr };
    float* out[] = { samples.data(), nullptr };

    // Blocks until the crossfade has ended and the chain is idle again (the next job waits for that).
    const int blocksPerFade = ((int) (0.05 * rate) + blockSize - 1) / blockSize + 1;
    // Zero makes the first iteration submit a list. A fade of 2205 samples needs 35 blocks of 64,
    // plus one spare, so blocksPerFade is 36; with blocks of 256 it is 10.
    int blocksLeft = 0;
    for (auto _ : state)
    {
        // The decrement runs on every iteration, since it is the left operand. After a submission
        // sets 35, that iteration and the next 35 play 36 blocks before the count lets another
        // list in, and isSwitching can still hold it back longer.
        if (blocksLeft-- <= 0 && ! chain.isSwitching())
        {
            state.PauseTiming();
            chain.submitDspBank ({ std::make_shared<Gain>() }, true);
            // Without this wait the following blocks could run before the new list is ready and
            // would time the plain chain, not the fade. The pause keeps the wait itself out of the
            // result.
            while (! chain.isSwitchPending())
                std::this_thread::yield();
            blocksLeft = blocksPerFade - 1;
            state.ResumeTiming();
        }
        chain.process (nullptr, in, out, blockSize);
        benchmark::DoNotOptimize (samples.data());
    }
    setRealTimeFactor (state, blockSize);
}
BENCHMARK (blockChainCrossfade)->Arg (64)->Arg (256);

/** Building and preparing the graph of a splitter with four effects per branch. */
void nodeRebuild (benchmark::State& state)
{
    auto makeRecord = [] (qor::QorEffectTypeId id) {
        auto fx = std::make_shared<qor::QorEffectInfo>();
        fx->typeId = id;
        fx->on = 1.0f;
        for (int i = 0; i < 7; ++i)
        {
            auto p = std::make_shared<qor::QorParamInfo>();
            // A plain pointer back to the record, valid only while the record lives; the record in
            // turn holds the parameter through a shared pointer.
            p->owner = fx.get();
            p->number = i;
            p->type = qor::QorParamInfo::typeNumber;
            p->maximum = 100;
            p->value = 40 + i;
            fx->parameters.push_back (p);
        }
        return fx;
    };
    auto splitter = makeRecord (qor::QorSplitter2::kTypeId);
    splitter->branchCount = 2;
    // Eight effects and the splitter make nine records with seven parameters each. They are
    // created once, outside the timed loop.
    for (int b = 0; b < 2; ++b)
        for (int k = 0; k < 4; ++k)
            splitter->branches[(size_t) b].add (makeRecord (0x00ABCD00));

    for (auto _ : state)
    {
        // The node is local to the iteration, so releasing the previous graph is timed along with
        // building and preparing the next.
        auto node = qor::QorFilter::buildFilterNode (nullptr, splitter, 120.0);
        node->prepare (256, rate);
        benchmark::DoNotOptimize (node.get());
    }
}
BENCHMARK (nodeRebuild)->Unit (benchmark::kMicrosecond);
} // namespace
