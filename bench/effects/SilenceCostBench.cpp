// Block cost after long silence against block cost on signal: a recursion that decays into
// denormal numbers (or stalls just above them) makes silence dearer than playing. Two cases:
// an amp and a cabinet in series after 60 s of silence, and every reverb 10 s after its input
// stopped. Each run reports the median and worst block times of both phases and the ratio of the
// worst times (the aim is at most 1.2). The last argument runs the thread without flush-to-zero,
// to show what the models' own guards achieve on their own.
#include "common/dsp/FlushToZero.h"
#include "effects/EffectModels.h"
#include "effects/model/QorEffectDspRegistry.h"
#include "effects/model/QorFilter.h"
#include "effects/model/QorFilterChain.h"
#include "tests/support/PluckedString.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
constexpr double kRate = 44100.0;
constexpr std::int32_t ampId = 0x000D0C00;
constexpr std::int32_t cabinetId = 0x11C;
constexpr std::int32_t reverbIds[] = { 0x300000, 0x310000, 0x320000, 0x330000, 0x340000, 0x350000,
                                       0x360000, 0x370000, 0x380000, 0x390000, 0x3A0000,
                                       0x3B0000, 0x3C0100, 0x3C0200, 0x3C0300 };  // gated and extended

void registerOnce()
{
    static const bool registered = [] {
        qor::registerEffectModels();
        return true;
    }();
    (void) registered;
}

struct BlockTimes
{
    double median = 0.0, worst = 0.0;
};

/** Identical chains played side by side: each block position is timed once per chain and the
    fastest of those times is its cost, so that a preemption of the benchmark thread (which hits
    one chain, not all of them at the same position) does not pass for a slow block. */
constexpr int numTwins = 5;

/** Plays a signal (left and right alike) through every chain in blocks; times each block when
    asked. */
BlockTimes play (std::vector<qor::QorFilterChain>& chains, const std::vector<float>& signal, int block, bool timed)
{
    std::vector<float> left ((size_t) block), right ((size_t) block), dry ((size_t) block);
    std::vector<double> times;
    times.reserve (signal.size() / (size_t) block + 1);
    for (size_t pos = 0; pos + (size_t) block <= signal.size(); pos += (size_t) block)
    {
        double fastest = 1.0e30;
        for (auto& chain : chains)
        {
            std::copy_n (signal.data() + pos, block, left.data());
            std::copy_n (signal.data() + pos, block, right.data());
            std::copy_n (signal.data() + pos, block, dry.data());
            const auto start = std::chrono::steady_clock::now();
            chain.process (nullptr, left.data(), right.data(), dry.data(), left.data(), right.data(), block);
            const auto us = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
            fastest = std::min (fastest, us);
            benchmark::DoNotOptimize (left.data());
        }
        if (timed)
            times.push_back (fastest);
    }
    if (times.empty())
        return {};
    std::sort (times.begin(), times.end());
    return { times[times.size() / 2], times.back() };
}

std::vector<qor::QorFilterChain> makeChains (std::initializer_list<std::int32_t> ids, int block)
{
    std::vector<qor::QorFilterChain> chains (numTwins);
    for (auto& chain : chains)
    {
        for (const auto id : ids)
        {
            auto node = std::make_shared<qor::QorFilter> (id, kRate, block);
            node->setModel (node->createEffectDsp (id));
            chain.filters.add (node);
        }
        chain.prepare (block, kRate);
    }
    return chains;
}

void report (benchmark::State& state, const BlockTimes& signal, const BlockTimes& silence)
{
    state.counters["signalMedianUs"] = signal.median;
    state.counters["signalWorstUs"] = signal.worst;
    state.counters["silenceMedianUs"] = silence.median;
    state.counters["silenceWorstUs"] = silence.worst;
    state.counters["medianRatio"] = signal.median > 0.0 ? silence.median / signal.median : 0.0;
    state.counters["worstRatio"] = signal.worst > 0.0 ? silence.worst / signal.worst : 0.0;
}

// Arguments: block size, flush-to-zero (1) or not (0).
void BM_AmpCabinetAfterSixtySecondsOfSilence (benchmark::State& state)
{
    registerOnce();
    const int block = (int) state.range (0);
    if (state.range (1) != 0)
        cmn::FlushToZero::enableForCurrentThread();
    else
        juce::FloatVectorOperations::disableDenormalisedNumberSupport (false);

    const auto guitar = qor::test::PluckedString::generate (kRate, (int) (4 * kRate), 0.5f);
    const std::vector<float> silence ((size_t) kRate, 0.0f);
    for (auto _ : state)
    {
        auto chains = makeChains ({ ampId, cabinetId }, block);
        play (chains, guitar, block, false);  // warmed up
        const auto onSignal = play (chains, guitar, block, true);
        for (int second = 0; second < 60; ++second)
            play (chains, silence, block, false);
        const auto afterSilence = play (chains, silence, block, true);
        report (state, onSignal, afterSilence);
    }
    cmn::FlushToZero::enableForCurrentThread();
}

// Arguments: reverb type id, block size, flush-to-zero (1) or not (0).
void BM_ReverbTenSecondsAfterItsInput (benchmark::State& state)
{
    registerOnce();
    const auto id = (std::int32_t) state.range (0);
    const int block = (int) state.range (1);
    if (state.range (2) != 0)
        cmn::FlushToZero::enableForCurrentThread();
    else
        juce::FloatVectorOperations::disableDenormalisedNumberSupport (false);

    const auto guitar = qor::test::PluckedString::generate (kRate, (int) (2 * kRate), 0.5f);
    const std::vector<float> silence ((size_t) kRate, 0.0f);
    for (auto _ : state)
    {
        auto chains = makeChains ({ id }, block);
        const auto onSignal = play (chains, guitar, block, true);
        for (int second = 0; second < 10; ++second)
            play (chains, silence, block, false);
        const auto afterTail = play (chains, silence, block, true);
        report (state, onSignal, afterTail);
    }
    state.SetLabel (juce::String::toHexString (id).toStdString());
    cmn::FlushToZero::enableForCurrentThread();
}

void reverbArguments (benchmark::internal::Benchmark* b)
{
    for (const auto id : reverbIds)
        for (const int ftz : { 1, 0 })
            b->Args ({ id, 256, ftz });
}

BENCHMARK (BM_AmpCabinetAfterSixtySecondsOfSilence)
    ->ArgsProduct ({ { 64, 256 }, { 1, 0 } })
    ->ArgNames ({ "block", "ftz" })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ReverbTenSecondsAfterItsInput)->Apply (reverbArguments)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
