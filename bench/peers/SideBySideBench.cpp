// The same guitar DI through our amp and impulse cabinet, our convolution block and single effect
// models and, when their packages are installed, through the open-source peers (an LV2 amp with
// its cabinet and LV2 effects, hosted here through lilv; the zita convolver), then the ratios. Every figure is a
// real-time factor: seconds of audio per second of CPU time of the whole process, so that work a
// peer hands to its own threads is counted too. See README.md.
#include "common/dsp/FlushToZero.h"
#include "effects/EffectModels.h"
#include "effects/model/DspConvolver.h"
#include "effects/model/QorEffectDspRegistry.h"
#include "tests/support/PluckedString.h"

#include "bench/peers/PeerPlugin.h"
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
constexpr const char* peerAmpUri = "http://guitarix.sourceforge.net/plugins/gx_amp#GUITARIX";

/** One of our effect models and the nearest open-source LV2 effect, both at their defaults. */
struct EffectPair
{
    const char* name;   // as the benchmark and the ratio table name it
    std::int32_t typeId;
    const char* peerUri;
};

constexpr EffectPair effectPairs[] {
    { "tube_overdrive", 0x000B0200, "http://guitarix.sourceforge.net/plugins/gxts9#ts9sim" },
    { "treble_booster", 0x000B0100, "http://guitarix.sourceforge.net/plugins/gx_rangem_#_rangem_" },
    { "wicked_rat", 0x000B0E00, "http://guitarix.sourceforge.net/plugins/gx_mxrdist_#_mxrdist_" },
    { "pedal_wah", 0x00080000, "http://guitarix.sourceforge.net/plugins/gxautowah#wah" },
    { "flanger", 0x001E0000, "http://guitarix.sourceforge.net/plugins/gx_flanger#_flanger" },
    { "phaser", 0x00160000, "http://guitarix.sourceforge.net/plugins/gx_phaser#_phaser" },
};
// Both sides of an effect pair run at this one block size, which also goes into the benchmark
// names and the table's heading.
constexpr int effectBlock = 64;

// The clock sums the CPU time of the process's threads, so it can advance faster than wall time;
// only differences between two readings are used.
double processCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + 1.0e-9 * (double) ts.tv_nsec;
}

/** A DI of the given length: the plucked chord and note of the tests, repeated. */
const std::vector<float>& di (double seconds)
{
    // Each length is generated once and shared between benchmarks. Later insertions do not move a
    // map's values, so the references handed out stay valid.
    static std::map<double, std::vector<float>> cache;
    auto& v = cache[seconds];
    if (v.empty())
    {
        // The phrase lasts 2 s, or 88200 samples, so a 30 s DI holds it 15 times and a 10 s one 5
        // times.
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
    // runDi() writes these under the key it is given, and printRatios() builds the same keys to
    // read them. A case that was skipped or filtered out has no entry.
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
    // process works in place, so it gets a copy and the shared DI stays unchanged for the next
    // case.
    std::vector<float> buffer (input.size());
    std::vector<double> blockTimes;
    // Room is reserved up front, so that push_back does not allocate within the measured stretch.
    // 30 s in blocks of 64 make 20671 full blocks.
    blockTimes.reserve (input.size() / (size_t) block + 1);
    double audioSeconds = 0.0, cpuSeconds = 0.0;

    if (silenceSeconds > 0)
    {
        std::vector<float> quiet ((size_t) rate);
        double silentCpu = 0.0;
        for (int second = 0; second < silenceSeconds; ++second)
        {
            // Started afresh each second, so that what remains after the loop is the cost of the
            // last second alone.
            const double cpuStart = processCpuSeconds();
            for (size_t start = 0; start + (size_t) block <= quiet.size(); start += (size_t) block)
            {
                // Cleared before each block, because the previous pass left the chain's output in
                // the same buffer.
                std::fill_n (quiet.data() + start, block, 0.0f);
                process (quiet.data() + start, block);
            }
            silentCpu = processCpuSeconds() - cpuStart;
        }
        // Only whole blocks are run: with 64 samples, 689 blocks cover 44096 of the 44100 samples,
        // so the time counted is slightly under one second.
        const double timedSeconds = (double) ((quiet.size() / (size_t) block) * (size_t) block) / rate;
        state.counters["silence_rt_factor"] = silentCpu > 0.0 ? timedSeconds / silentCpu : 0.0;
        // Kept under the case's key with \" silence\" added, apart from the figure for the DI that
        // follows.
        factors()[key + " silence"] = silentCpu > 0.0 ? timedSeconds / silentCpu : 0.0;
    }

    for (auto _ : state)
    {
        std::copy (input.begin(), input.end(), buffer.begin());
        blockTimes.clear();
        const double cpuStart = processCpuSeconds();
        // Only full blocks are passed on, so the chain sees the size it was prepared for each
        // time; a shorter remainder at the end is left out.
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

    // The list is cleared at the start of each iteration, so these are the times of the last one.
    // Once sorted, the middle entry is the median and the last the worst.
    std::sort (blockTimes.begin(), blockTimes.end());
    // The time a block lasts when played: 64 samples at 44100 Hz give about 1451 µs. A
    // worst_of_deadline above 1 means that one block took longer than that.
    const double deadline = block / rate;
    const double factor = cpuSeconds > 0.0 ? audioSeconds / cpuSeconds : 0.0;
    state.counters["rt_factor"] = factor;
    state.counters["median_us"] = blockTimes.empty() ? 0.0 : 1.0e6 * blockTimes[blockTimes.size() / 2];
    state.counters["worst_us"] = blockTimes.empty() ? 0.0 : 1.0e6 * blockTimes.back();
    state.counters["worst_of_deadline"] = blockTimes.empty() ? 0.0 : blockTimes.back() / deadline;
    factors()[key] = factor;
}

// Makes a model ready to run at the common rate. The static initialiser registers the models on
// the first call only, before the registry is asked for one.
std::shared_ptr<qor::QorEffectDsp> makeModel (std::int32_t id, int block)
{
    static const bool registered = [] {
        qor::registerEffectModels();
        return true;
    }();
    (void) registered;
    auto dsp = qor::QorEffectDspRegistry::create (id, rate);
    dsp->prepare (block, rate);
    return dsp;
}

// Runs a model in place on one channel. With stereoIn the same samples feed both inputs; otherwise
// the second input is null. Only the first output is connected, and a null pointer ends each list.
void processModel (qor::QorEffectDsp& dsp, float* data, int n, bool stereoIn)
{
    const float* in[] { data, stereoIn ? data : nullptr, nullptr };
    float* out[] { data, nullptr };
    dsp.process (nullptr, in, out, n);
}

// The key shared by runDi() and printRatios(): \"ours amp+cab\", 64 and 60 give \"ours amp+cab/64
// after silence\", and without silence \"ours amp+cab/64\". The number of seconds is not part of
// it.
std::string blockKey (const char* what, int block, int silenceSeconds)
{
    return std::string (what) + "/" + std::to_string (block) + (silenceSeconds > 0 ? " after silence" : "");
}

void BM_OursAmpCabinet (benchmark::State& state)
{
    // The setting belongs to the thread, so each benchmark makes it for itself before any
    // processing.
    cmn::FlushToZero::enableForCurrentThread();
    const int block = (int) state.range (0), silence = (int) state.range (1);
    auto amp = makeModel (ampId, block);
    auto cab = makeModel (cabId, block);
    // The cabinet reads what the amp has just written to the same block, so the order of the two
    // calls is the signal path.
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
    qor::bench::PeerPlugin peer;
    // On failure no figure is stored, and the table shows the peer as not run while keeping our
    // own figure.
    if (! peer.open (peerAmpUri, rate, block))
    {
        state.SkipWithError (peer.getError().c_str());
        return;
    }
    runDi (state, blockKey ("peer amp+cab", block, silence), di (30.0), block, [&] (float* d, int n) { peer.process (d, n); }, silence);
}

std::string effectKey (const char* who, const EffectPair& pair)
{
    return std::string (who) + " effect " + pair.name;
}

/** Our effect model on the mono DI: every input takes the signal, the first output is kept and
    any other goes to scratch. */
void BM_OursEffect (benchmark::State& state, const EffectPair& pair)
{
    cmn::FlushToZero::enableForCurrentThread();
    auto dsp = makeModel (pair.typeId, effectBlock);
    // A different type id is taken to mean that the wanted model is missing; timing the one
    // returned would put a wrong figure in the table.
    if (dsp->getTypeId() != pair.typeId)
    {
        state.SkipWithError ("model not registered");
        return;
    }
    std::vector<float> input ((size_t) effectBlock);
    // One block for each output after the first. A model with two outputs gets one scratch block,
    // and one with a single output gets none.
    std::vector<std::vector<float>> scratch ((size_t) std::max (0, dsp->getNumOutputChannels() - 1),
                                             std::vector<float> ((size_t) effectBlock));
    // Both lists have one entry more than the channels, which stays null and ends the list. It
    // also keeps out[0] valid whatever the number of outputs.
    std::vector<const float*> in ((size_t) dsp->getNumInputChannels() + 1, nullptr);
    std::vector<float*> out ((size_t) dsp->getNumOutputChannels() + 1, nullptr);
    for (int c = 0; c < dsp->getNumInputChannels(); ++c)
        in[(size_t) c] = input.data();
    for (size_t c = 0; c < scratch.size(); ++c)
        out[c + 1] = scratch[c].data();
    runDi (state, effectKey ("ours", pair), di (30.0), effectBlock, [&] (float* d, int n) {
        // The input is copied aside because the first output is written to d: the inputs share one
        // block, which must not change while the model is still reading it.
        std::copy_n (d, n, input.data());
        out[0] = d;
        dsp->process (nullptr, in.data(), out.data(), n);
    }, 0);
}

void BM_PeerEffect (benchmark::State& state, const EffectPair& pair)
{
    cmn::FlushToZero::enableForCurrentThread();
    qor::bench::PeerPlugin peer;
    if (! peer.open (pair.peerUri, rate, effectBlock))
    {
        state.SkipWithError (peer.getError().c_str());
        return;
    }
    runDi (state, effectKey ("peer", pair), di (30.0), effectBlock, [&] (float* d, int n) { peer.process (d, n); }, 0);
}

/** A decaying noise impulse of the given length, as a recorded room or cabinet would decay. */
juce::AudioBuffer<float> impulse (double seconds)
{
    // The length follows from the rate: 100 ms give 4410 samples. The fixed seed yields the same
    // noise on each call, so ours and the peer convolve with the same impulse. The envelope falls
    // from 0.3 to about 0.0007 (0.3 times e to the power of -6) at the end.
    juce::AudioBuffer<float> h (1, (int) (seconds * rate));
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (int i = 0; i < h.getNumSamples(); ++i)
        h.setSample (0, i, 0.3f * dist (rng) * std::exp (-6.0f * (float) i / (float) h.getNumSamples()));
    return h;
}

// For example \"peer conv 2000ms/64 after silence\". The impulse length is part of the key because
// each block size is run with several lengths.
std::string convolverKey (const char* who, int ms, int block, int silenceSeconds)
{
    return std::string (who) + " conv " + std::to_string (ms) + "ms/" + std::to_string (block)
           + (silenceSeconds > 0 ? " after silence" : "");
}

void BM_OursConvolver (benchmark::State& state)
{
    cmn::FlushToZero::enableForCurrentThread();
    // The positions follow the order of the lists in convolverArgs(): impulse length, block,
    // silence.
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
    // One iteration is enough, as it already runs the whole DI through the chain. It also means
    // that the figures describe a chain that has just started, or has just had its silence.
    b->Unit (benchmark::kMillisecond)->Iterations (1);
}

void convolverArgs (benchmark::internal::Benchmark* b)
{
    // 3 impulse lengths, 4 block sizes and 2 silence settings make 24 cases for each convolver.
    // printRatios() repeats these values, so a change here has to be made there too.
    b->ArgsProduct ({ { 100, 2000, 10000 }, { 32, 64, 256, 1024 }, { 0, silenceSeconds } })
        ->ArgNames ({ "impulse_ms", "block", "silence_s" });
    b->Unit (benchmark::kMillisecond)->Iterations (1);
}

// These register before main() starts, with the cases set by the function passed to Apply.
BENCHMARK (BM_OursAmpCabinet)->Apply (ampArgs);
BENCHMARK (BM_PeerAmpCabinet)->Apply (ampArgs);
BENCHMARK (BM_OursAmp)->Apply (ampArgs);
BENCHMARK (BM_OursCabinet)->Apply (ampArgs);
BENCHMARK (BM_OursConvolver)->Apply (convolverArgs);
BENCHMARK (BM_PeerConvolver)->Apply (convolverArgs);

// Called from main() before the run. Each pair gives two benchmarks with the same ending, such as
// BM_OursEffect/flanger/block:64 and its peer, so one filter on the effect's name picks both.
void registerEffectPairs()
{
    for (const auto& pair : effectPairs)
    {
        const auto suffix = std::string ("/") + pair.name + "/block:" + std::to_string (effectBlock);
        benchmark::RegisterBenchmark (("BM_OursEffect" + suffix).c_str(), BM_OursEffect, pair)->Unit (benchmark::kMillisecond)->Iterations (1);
        benchmark::RegisterBenchmark (("BM_PeerEffect" + suffix).c_str(), BM_PeerEffect, pair)->Unit (benchmark::kMillisecond)->Iterations (1);
    }
}

// Reads the figures left by the runs, so it makes sense only after them. Entries are looked up
// with count() first, because operator[] would add a zero entry for a missing key.
void printRatios()
{
    auto& f = factors();
    std::printf ("\neffects at their defaults, %d-sample blocks: CPU time ours / theirs (at most 1: ours costs no more)\n",
                 effectBlock);
    for (const auto& pair : effectPairs)
    {
        const auto ours = effectKey ("ours", pair), peer = effectKey ("peer", pair);
        if (f.count (ours) == 0)
            continue;
        // CPU time is the inverse of the real-time factor, so the peer's factor is divided by
        // ours. With ours at 200 and the peer at 100 this prints 0.50: ours takes half the CPU
        // time.
        if (f.count (peer) != 0 && f[peer] > 0.0 && f[ours] > 0.0)
            std::printf ("  %-16s %08x  ours %8.1f  peer %8.1f  ours/theirs %.2f\n", pair.name, (unsigned) pair.typeId, f[ours],
                         f[peer], f[peer] / f[ours]);
        else
            std::printf ("  %-16s %08x  ours %8.1f  (peer not run)\n", pair.name, (unsigned) pair.typeId, f[ours]);
    }
    // Prints nothing when our side was not run, and 0.0 for a peer without a figure. Here the
    // factors are divided directly, the other way round from the effects table: 200 against 100
    // gives 2.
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
            // The added \" silence\" matches the key under which runDi() keeps the timed second of
            // silence, which exists only for the cases that start with silence.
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
    // Must come before the benchmarks are run, so that the effect pairs are on the list and the
    // command line's filter applies to them as well.
    registerEffectPairs();
    benchmark::Initialize (&argc, argv);
    // An unknown option ends the program here, before any long run has started.
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Comes after the run, when the factors are filled in; cases left out by the filter are
    // missing from the tables or shown as not run.
    printRatios();
    return 0;
}
