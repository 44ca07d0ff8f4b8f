// The same guitar DI through our amp and impulse cabinet and through our convolution block and,
// when their packages are installed, through the open-source peers (an LV2 amp with its
// cabinet, hosted here through lilv; the zita convolver), then the ratios. Every figure is a
// real-time factor: seconds of audio per second of CPU time of the whole process, so that work a
// peer hands to its own threads is counted too. See README.md.
#include "common/dsp/FlushToZero.h"
#include "effects/amps/AmpRegistry.h"
#include "effects/amps/QorCabinetRegistry.h"
#include "effects/model/DspConvolver.h"
#include "effects/model/QorEffectDspRegistry.h"
#include "tests/support/PluckedString.h"

#include "bench/peers/PeerAmp.h"
#include "bench/peers/PeerConvolver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr std::int32_t ampId = 0x000E0500;   // a high-gain amp model
constexpr std::int32_t cabId = 0x00120100;   // the microphone-selectable impulse cabinet

double processCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + 1.0e-9 * (double) ts.tv_nsec;
}

/** A DI of the given length: the plucked chord and note of the tests, repeated. */
const std::vector<float>& di (double seconds)
{
    static std::map<double, std::vector<float>> cache;
    auto& v = cache[seconds];
    if (v.empty())
    {
        const int period = (int) (2.0 * rate);
        const auto phrase = qor::test::PluckedString::generate (rate, period, 0.5f);
        v.resize ((size_t) (seconds * rate));
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = phrase[i % (size_t) period];
    }
    return v;
}

/** Figures of one run, kept for the ratio table printed at the end. */
std::map<std::string, double>& factors()
{
    static std::map<std::string, double> f;
    return f;
}

/** Runs process (pointer, count) over the DI in blocks; reports the real-time factor and the
    median and worst block time against the block's deadline. With silenceSeconds above zero the
    chain first takes that much silence, its last second timed (`silence_rt_factor`), so that a
    recursion decaying into denormal numbers shows in the silence and in the figures after it. */
template <typename Process>
void runDi (benchmark::State& state, const std::string& key, const std::vector<float>& input, int block, Process&& process,
            int silenceSeconds)
{
    std::vector<float> buffer (input.size());
    std::vector<double> blockTimes;
    blockTimes.reserve (input.size() / (size_t) block + 1);
    double audioSeconds = 0.0, cpuSeconds = 0.0;

    if (silenceSeconds > 0)
    {
        std::vector<float> quiet ((size_t) rate);
        double silentCpu = 0.0;
        for (int second = 0; second < silenceSeconds; ++second)
        {
            const double cpuStart = processCpuSeconds();
            for (size_t start = 0; start + (size_t) block <= quiet.size(); start += (size_t) block)
            {
                std::fill_n (quiet.data() + start, block, 0.0f);
                process (quiet.data() + start, block);
            }
            silentCpu = processCpuSeconds() - cpuStart;
        }
        const double timedSeconds = (double) ((quiet.size() / (size_t) block) * (size_t) block) / rate;
        state.counters["silence_rt_factor"] = silentCpu > 0.0 ? timedSeconds / silentCpu : 0.0;
        factors()[key + " silence"] = silentCpu > 0.0 ? timedSeconds / silentCpu : 0.0;
    }

    for (auto _ : state)
    {
        std::copy (input.begin(), input.end(), buffer.begin());
        blockTimes.clear();
        const double cpuStart = processCpuSeconds();
        for (size_t start = 0; start + (size_t) block <= buffer.size(); start += (size_t) block)
        {
            const auto t0 = std::chrono::steady_clock::now();
            process (buffer.data() + start, block);
            blockTimes.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count());
        }
        cpuSeconds += processCpuSeconds() - cpuStart;
        audioSeconds += (double) input.size() / rate;
        benchmark::DoNotOptimize (buffer.data());
    }

    std::sort (blockTimes.begin(), blockTimes.end());
    const double deadline = block / rate;
    const double factor = cpuSeconds > 0.0 ? audioSeconds / cpuSeconds : 0.0;
    state.counters["rt_factor"] = factor;
    state.counters["median_us"] = blockTimes.empty() ? 0.0 : 1.0e6 * blockTimes[blockTimes.size() / 2];
    state.counters["worst_us"] = blockTimes.empty() ? 0.0 : 1.0e6 * blockTimes.back();
    state.counters["worst_of_deadline"] = blockTimes.empty() ? 0.0 : blockTimes.back() / deadline;
    factors()[key] = factor;
}

std::shared_ptr<qor::QorEffectDsp> makeModel (std::int32_t id, int block)
{
    static const bool registered = [] {
        qor::registerAmpModels();
        qor::registerCabinetModels();
        return true;
    }();
    (void) registered;
    auto dsp = qor::QorEffectDspRegistry::create (id, rate);
    dsp->prepare (block, rate);
    return dsp;
}

void processModel (qor::QorEffectDsp& dsp, float* data, int n, bool stereoIn)
{
    const float* in[] { data, stereoIn ? data : nullptr, nullptr };
    float* out[] { data, nullptr };
    dsp.process (nullptr, in, out, n);
}

std::string blockKey (const char* what, int block, int silenceSeconds)
{
    return std::string (what) + "/" + std::to_string (block) + (silenceSeconds > 0 ? " after silence" : "");
}

void BM_OursAmpCabinet (benchmark::State& state)
{
    cmn::FlushToZero::enableForCurrentThread();
    const int block = (int) state.range (0), silence = (int) state.range (1);
    auto amp = makeModel (ampId, block);
    auto cab = makeModel (cabId, block);
    runDi (state, blockKey ("ours amp+cab", block, silence), di (30.0), block, [&] (float* d, int n) {
        processModel (*amp, d, n, true);
        processModel (*cab, d, n, false);
    }, silence);
}

void BM_OursAmp (benchmark::State& state)
{
    cmn::FlushToZero::enableForCurrentThread();
    const int block = (int) state.range (0), silence = (int) state.range (1);
    auto amp = makeModel (ampId, block);
    runDi (state, blockKey ("ours amp", block, silence), di (30.0), block, [&] (float* d, int n) { processModel (*amp, d, n, true); }, silence);
}

void BM_OursCabinet (benchmark::State& state)
{
    cmn::FlushToZero::enableForCurrentThread();
    const int block = (int) state.range (0), silence = (int) state.range (1);
    auto cab = makeModel (cabId, block);
    runDi (state, blockKey ("ours cab", block, silence), di (30.0), block, [&] (float* d, int n) { processModel (*cab, d, n, false); }, silence);
}

void BM_PeerAmpCabinet (benchmark::State& state)
{
    cmn::FlushToZero::enableForCurrentThread();
    const int block = (int) state.range (0), silence = (int) state.range (1);
    qor::bench::PeerAmp peer;
    if (! peer.open (rate, block))
    {
        state.SkipWithError (peer.getError().c_str());
        return;
    }
    runDi (state, blockKey ("peer amp+cab", block, silence), di (30.0), block, [&] (float* d, int n) { peer.process (d, n); }, silence);
}

/** A decaying noise impulse of the given length, as a recorded room or cabinet would decay. */
juce::AudioBuffer<float> impulse (double seconds)
{
    juce::AudioBuffer<float> h (1, (int) (seconds * rate));
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (int i = 0; i < h.getNumSamples(); ++i)
        h.setSample (0, i, 0.3f * dist (rng) * std::exp (-6.0f * (float) i / (float) h.getNumSamples()));
    return h;
}

std::string convolverKey (const char* who, int ms, int block, int silenceSeconds)
{
    return std::string (who) + " conv " + std::to_string (ms) + "ms/" + std::to_string (block)
           + (silenceSeconds > 0 ? " after silence" : "");
}

void BM_OursConvolver (benchmark::State& state)
{
    cmn::FlushToZero::enableForCurrentThread();
    const int ms = (int) state.range (0), block = (int) state.range (1), silence = (int) state.range (2);
    qor::QorEffectDspChain::DspConvolver conv;
    conv.setImpulse (impulse (ms / 1000.0), 1, rate);
    conv.prepare (block, rate);
    runDi (state, convolverKey ("ours", ms, block, silence), di (10.0), block, [&] (float* d, int n) { conv.process (nullptr, d, d, n); }, silence);
}

void BM_PeerConvolver (benchmark::State& state)
{
    cmn::FlushToZero::enableForCurrentThread();
    const int ms = (int) state.range (0), block = (int) state.range (1), silence = (int) state.range (2);
    qor::bench::PeerConvolver peer;
    const auto h = impulse (ms / 1000.0);
    if (! peer.open (h.getReadPointer (0), h.getNumSamples(), block))
    {
        state.SkipWithError (peer.getError().c_str());
        return;
    }
    runDi (state, convolverKey ("peer", ms, block, silence), di (10.0), block, [&] (float* d, int n) { peer.process (d, n); }, silence);
}

/** The silence the second run of every case takes before its DI. */
constexpr int silenceSeconds = 60;

void ampArgs (benchmark::internal::Benchmark* b)
{
    // Each as it starts, and after a minute of silence.
    b->ArgsProduct ({ { 64, 256 }, { 0, silenceSeconds } })->ArgNames ({ "block", "silence_s" });
    b->Unit (benchmark::kMillisecond)->Iterations (1);
}

void convolverArgs (benchmark::internal::Benchmark* b)
{
    b->ArgsProduct ({ { 100, 2000, 10000 }, { 32, 64, 256, 1024 }, { 0, silenceSeconds } })
        ->ArgNames ({ "impulse_ms", "block", "silence_s" });
    b->Unit (benchmark::kMillisecond)->Iterations (1);
}

BENCHMARK (BM_OursAmpCabinet)->Apply (ampArgs);
BENCHMARK (BM_PeerAmpCabinet)->Apply (ampArgs);
BENCHMARK (BM_OursAmp)->Apply (ampArgs);
BENCHMARK (BM_OursCabinet)->Apply (ampArgs);
BENCHMARK (BM_OursConvolver)->Apply (convolverArgs);
BENCHMARK (BM_PeerConvolver)->Apply (convolverArgs);

void printRatios()
{
    auto& f = factors();
    const auto line = [&f] (const std::string& label, const std::string& ours, const std::string& peer) {
        if (f.count (ours) != 0)
            std::printf ("  %-44s ours %8.1f  peer %8.1f  ratio %s\n", label.c_str(), f[ours], f.count (peer) ? f[peer] : 0.0,
                         f.count (peer) && f[peer] > 0.0 ? std::to_string (f[ours] / f[peer]).c_str() : "(peer not run)");
    };
    std::printf ("\nreal-time factors, ours against the peer (ratio above 1: ours is faster)\n");
    for (int silence : { 0, silenceSeconds })
    {
        const std::string when = silence > 0 ? " after 60 s silence" : "";
        for (int block : { 64, 256 })
        {
            const auto ours = blockKey ("ours amp+cab", block, silence), peer = blockKey ("peer amp+cab", block, silence);
            line ("amp+cabinet " + std::to_string (block) + when, ours, peer);
            if (silence > 0)
                line ("amp+cabinet " + std::to_string (block) + " during the silence", ours + " silence", peer + " silence");
        }
        for (int ms : { 100, 2000, 10000 })
            for (int block : { 32, 64, 256, 1024 })
            {
                const auto ours = convolverKey ("ours", ms, block, silence), peer = convolverKey ("peer", ms, block, silence);
                line ("convolver " + std::to_string (ms) + " ms " + std::to_string (block) + when, ours, peer);
                if (silence > 0)
                    line ("convolver " + std::to_string (ms) + " ms " + std::to_string (block) + " during the silence",
                          ours + " silence", peer + " silence");
            }
    }
}
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    return 0;
}
