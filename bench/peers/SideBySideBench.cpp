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
    median and worst block time against the block's deadline. */
template <typename Process>
void runDi (benchmark::State& state, const std::string& key, const std::vector<float>& input, int block, Process&& process)
{
    std::vector<float> buffer (input.size());
    std::vector<double> blockTimes;
    blockTimes.reserve (input.size() / (size_t) block + 1);
    double audioSeconds = 0.0, cpuSeconds = 0.0;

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

std::string blockKey (const char* what, int block)
{
    return std::string (what) + "/" + std::to_string (block);
}

void BM_OursAmpCabinet (benchmark::State& state)
{
    cmn::FlushToZero::enableForCurrentThread();
    const int block = (int) state.range (0);
    auto amp = makeModel (ampId, block);
    auto cab = makeModel (cabId, block);
    runDi (state, blockKey ("ours amp+cab", block), di (30.0), block, [&] (float* d, int n) {
        processModel (*amp, d, n, true);
        processModel (*cab, d, n, false);
    });
}

void BM_OursAmp (benchmark::State& state)
{
    cmn::FlushToZero::enableForCurrentThread();
    const int block = (int) state.range (0);
    auto amp = makeModel (ampId, block);
    runDi (state, blockKey ("ours amp", block), di (30.0), block, [&] (float* d, int n) { processModel (*amp, d, n, true); });
}

void BM_OursCabinet (benchmark::State& state)
{
    cmn::FlushToZero::enableForCurrentThread();
    const int block = (int) state.range (0);
    auto cab = makeModel (cabId, block);
    runDi (state, blockKey ("ours cab", block), di (30.0), block, [&] (float* d, int n) { processModel (*cab, d, n, false); });
}

void BM_PeerAmpCabinet (benchmark::State& state)
{
    cmn::FlushToZero::enableForCurrentThread();
    const int block = (int) state.range (0);
    qor::bench::PeerAmp peer;
    if (! peer.open (rate, block))
    {
        state.SkipWithError (peer.getError().c_str());
        return;
    }
    runDi (state, blockKey ("peer amp+cab", block), di (30.0), block, [&] (float* d, int n) { peer.process (d, n); });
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

std::string convolverKey (const char* who, int ms, int block)
{
    return std::string (who) + " conv " + std::to_string (ms) + "ms/" + std::to_string (block);
}

void BM_OursConvolver (benchmark::State& state)
{
    cmn::FlushToZero::enableForCurrentThread();
    const int ms = (int) state.range (0), block = (int) state.range (1);
    qor::QorEffectDspChain::DspConvolver conv;
    conv.setImpulse (impulse (ms / 1000.0), 1, rate);
    conv.prepare (block, rate);
    runDi (state, convolverKey ("ours", ms, block), di (10.0), block, [&] (float* d, int n) { conv.process (nullptr, d, d, n); });
}

void BM_PeerConvolver (benchmark::State& state)
{
    cmn::FlushToZero::enableForCurrentThread();
    const int ms = (int) state.range (0), block = (int) state.range (1);
    qor::bench::PeerConvolver peer;
    const auto h = impulse (ms / 1000.0);
    if (! peer.open (h.getReadPointer (0), h.getNumSamples(), block))
    {
        state.SkipWithError (peer.getError().c_str());
        return;
    }
    runDi (state, convolverKey ("peer", ms, block), di (10.0), block, [&] (float* d, int n) { peer.process (d, n); });
}

void ampArgs (benchmark::internal::Benchmark* b)
{
    for (int block : { 64, 256 })
        b->Arg (block);
    b->Unit (benchmark::kMillisecond)->Iterations (1);
}

void convolverArgs (benchmark::internal::Benchmark* b)
{
    for (int ms : { 100, 2000, 10000 })
        for (int block : { 32, 64, 256, 1024 })
            b->Args ({ ms, block });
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
    std::printf ("\nreal-time factors, ours against the peer (ratio above 1: ours is faster)\n");
    for (int block : { 64, 256 })
    {
        const auto ours = blockKey ("ours amp+cab", block), peer = blockKey ("peer amp+cab", block);
        if (f.count (ours) != 0)
            std::printf ("  amp+cabinet %4d: ours %8.1f  peer %8.1f  ratio %s\n", block, f[ours], f.count (peer) ? f[peer] : 0.0,
                         f.count (peer) && f[peer] > 0.0 ? std::to_string (f[ours] / f[peer]).c_str() : "(peer not run)");
    }
    for (int ms : { 100, 2000, 10000 })
        for (int block : { 32, 64, 256, 1024 })
        {
            const auto ours = convolverKey ("ours", ms, block), peer = convolverKey ("peer", ms, block);
            if (f.count (ours) != 0)
                std::printf ("  convolver %5d ms %4d: ours %8.1f  peer %8.1f  ratio %s\n", ms, block, f[ours], f.count (peer) ? f[peer] : 0.0,
                             f.count (peer) && f[peer] > 0.0 ? std::to_string (f[ours] / f[peer]).c_str() : "(peer not run)");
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
