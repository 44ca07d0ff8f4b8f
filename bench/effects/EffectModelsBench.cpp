// Cost of the drive, dynamics, simulator, delay and reverb models per second of audio at 44100 Hz, and the
// heap memory one instance holds once prepared.
#include "effects/model/QorEffectDspRegistry.h"
#include "effects/stomps/StompRegistry.h"
#include "effects/time/TimeRegistry.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

namespace
{
// Bytes requested from the heap so far: what an instance takes is the difference across its
// construction and prepare.
std::atomic<long long> heapBytes { 0 };
} // namespace

// The replaced operators pair malloc with free; GCC cannot see through the replacement and
// warns about a mismatch that is not there.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new (std::size_t size)
{
    heapBytes.fetch_add ((long long) size, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
#pragma GCC diagnostic pop

namespace
{
constexpr double kRate = 44100.0;

const std::vector<std::int32_t> modelIds {
    0x00020000, 0x00020100,                                                  // noise reducer, gate
    0x00050000, 0x00010300,                                                  // pedal and rack compressors
    0x00030000, 0x00070000, 0x00040000,                                      // booster, volume pedal, screamer
    0x00060000, 0x000A0000,                                                  // acoustic and pickup simulators
    0x000B0100, 0x000B0200, 0x000B0300, 0x000B0400, 0x000B0500, 0x000B0600,  // boutique drives
    0x000B0700, 0x000B0800, 0x000B0C00, 0x000B0D00,                          // ..., Edgedrive, Zadavuz
    0x000B0F00, 0x000C0000,                                                  // Zulus (2x fuzz), Metal DS
    0x00250000, 0x00260000, 0x00270000, 0x00280000,                          // echo delays
    0x00300000, 0x00310000, 0x00320000, 0x00330000, 0x00340000, 0x00350000,  // reverbs
    0x00360000, 0x00370000, 0x00380000, 0x00390000, 0x003A0000,
    0x003B0000, 0x003C0100, 0x003C0200, 0x003C0300,                          // gated and extended reverbs
    0x001B0000, 0x00160000, 0x00150000,                                      // dual chorus, phasers
    // Stereo, cross, rhythm and two-tap delays; hold and reverse delays; the multi-head delay
    0x00290000, 0x002B0000, 0x002C0000, 0x002D0000, 0x002F0000, 0x002A0000, 0x002E0000,
    // Octave divider, pitch shifter, ring modulator, tremolo and rotary
    0x00180000, 0x00210000, 0x00170000, 0x001F0000, 0x00200000,
    // Chorus family (classic, stereo, delay, flanger), multi-tap chorus, dual phaser
    0x00190000, 0x001A0000, 0x001D0000, 0x001E0000, 0x001C0000, 0x00240000,
    // Hidden pre and post stages (DC blocker, emphasis, de-emphasis, loudness); the double-tracker
    // and the phase shifter
    0x00500100, 0x00500300, 0x00500400, 0x00500500, 0x00500700, 0x00020200,
    // Wahs (pedal, auto) and talk filters (envelope filter, talking filter)
    0x00080000, 0x00090000, 0x00220000, 0x00230000,
    // Bass drive, and the overdrive and stomp models around the drive cores
    0x000B0900, 0x000B0A00, 0x000B0B00,
};

std::shared_ptr<qor::QorEffectDsp> makeModel (std::int32_t id)
{
    static const bool registered = [] {
        qor::registerStompModels();
        qor::registerTimeModels();
        return true;
    }();
    (void) registered;
    return qor::QorEffectDspRegistry::create (id, kRate);
}

// One second of seeded guitar-level noise per iteration, in blocks of range(1) samples.
void BM_ModelSecondOfAudio (benchmark::State& state)
{
    const auto id = (std::int32_t) state.range (0);
    const int blockSize = (int) state.range (1);

    makeModel (id).reset();  // registration and shared tables are not the instance's
    const long long before = heapBytes.load();
    auto model = makeModel (id);
    model->prepare (blockSize, kRate);
    state.counters["instanceBytes"] = (double) (heapBytes.load() - before);

    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-0.3f, 0.3f);
    std::vector<float> left ((size_t) kRate), right ((size_t) kRate), dry ((size_t) kRate);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = dist (rng);
        right[i] = dist (rng);
        dry[i] = left[i];
    }
    std::vector<float> outL (left.size()), outR (left.size());

    for (auto _ : state)
    {
        for (size_t start = 0; start < left.size(); start += (size_t) blockSize)
        {
            const int n = (int) std::min ((size_t) blockSize, left.size() - start);
            const float* in[] = { left.data() + start, right.data() + start, dry.data() + start };
            float* out[] = { outL.data() + start, outR.data() + start };
            model->process (nullptr, in, out, n);
        }
        benchmark::DoNotOptimize (outL.data());
        benchmark::DoNotOptimize (outR.data());
    }
    // Seconds of audio processed per second of wall time.
    state.counters["realTimeFactor"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    state.SetLabel (juce::String::toHexString (id).toStdString());
}

void modelArguments (benchmark::internal::Benchmark* b)
{
    for (const auto id : modelIds)
        for (const int block : { 64, 256 })
            b->Args ({ id, block });
}

BENCHMARK (BM_ModelSecondOfAudio)->Apply (modelArguments)->Unit (benchmark::kMillisecond);

// What the factory spends building one of the long delays on the chain-update thread: the
// 2.1 MB (stereo, hold, reverse) or 1.57 MB (multi-head) memory block allocated and zeroed, and
// the defaults applied. Median and worst of the repetitions.
void BM_LongDelayBuild (benchmark::State& state)
{
    const auto id = (std::int32_t) state.range (0);
    makeModel (id).reset();
    for (auto _ : state)
    {
        auto model = makeModel (id);
        benchmark::DoNotOptimize (model->getMemoryBlock());
        state.counters["blockBytes"] = (double) model->getMemoryBlockSize();
    }
    state.SetLabel (juce::String::toHexString (id).toStdString());
}

BENCHMARK (BM_LongDelayBuild)
    ->Arg (0x00290000)->Arg (0x002F0000)->Arg (0x002A0000)->Arg (0x002E0000)
    ->Repetitions (5)->ReportAggregatesOnly (true)
    ->ComputeStatistics ("max", [] (const std::vector<double>& v) { return *std::max_element (v.begin(), v.end()); })
    ->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
