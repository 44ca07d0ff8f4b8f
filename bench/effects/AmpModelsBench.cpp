// Cost of the amp models per second of audio, the oversampling's aliasing as a number, and the
// tone-stack circuit's lock taken per sample against once per block; the two amp heads' cost,
// the bass head's loudness and the D-series head's model switch.
#include "effects/amps/AmpRegistry.h"
#include "effects/amps/QorAmpModelBase.h"
#include "effects/amps/ToneStackCircuit.h"
#include "effects/model/QorEffectDspRegistry.h"

// The two amp heads.
#include "effects/amps/QorAmpModelsHead.h"
#include "effects/amps/QorBassSvt.h"
#include "tests/support/PluckedString.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
// Measures amp effects created by id through one registry: processing cost, aliasing, loudness,
// and the cost of switching models. Most benchmarks follow one path: makeAmp, prepare with the
// block size and kRate, then process over a generated signal in place. The tone-stack pair drives
// a circuit directly to compare two ways of locking. The two switching benchmarks need audio
// blocks processed after each parameter change, since that is what plays a crossfade out; one does
// it on its own thread, the other on a second thread. All generated signals and time conversions
// share kRate.
constexpr double kRate = 44100.0;

const std::vector<std::int32_t>& ampIds()
{
    static const std::vector<std::int32_t> ids {
        0x000D0100, 0x000D0200, 0x000D0300, 0x000D0400, 0x000D0500, 0x000D0600, 0x000D0700,
        0x000D0800, 0x000D0900, 0x000D0A00, 0x000D0B00, 0x000D0C00, 0x000D0E00, 0x000D0F00,
        0x000D1000, 0x000D1100, 0x000D1200, 0x000D1300, 0x000D1400, 0x000E0200, 0x000E0300,
        0x000E0400, 0x000E0500, 0x000E0600, 0x000E0700, 0x000E0800, 0x000E0C00 };
    return ids;
}

std::shared_ptr<qor::QorEffectDsp> makeAmp (std::int32_t id)
{
    // A function-local static is initialised once, even with several threads, so the models are
    // registered before the first create and not again on later calls.
    static const bool registered = [] {
        qor::registerAmpModels();
        return true;
    }();
    (void) registered;
    return qor::QorEffectDspRegistry::create (id, kRate);
}

// Runs the whole buffer through the amp in place, so data is overwritten and callers that repeat a
// run must restore it first. Both input pointers are the same channel, and there is one output.
// The last block may be shorter: 44100 samples in blocks of 64 make 689 full blocks and one of 4.
void process (qor::QorEffectDsp& amp, std::vector<float>& data, int blockSize)
{
    for (size_t start = 0; start < data.size(); start += (size_t) blockSize)
    {
        float* channel = data.data() + start;
        const float* in[] = { channel, channel, nullptr };
        float* out[] = { channel, nullptr };
        amp.process (nullptr, in, out, (int) std::min ((size_t) blockSize, data.size() - start));
    }
}

std::vector<float> sine (double hz, float amplitude, int numSamples)
{
    std::vector<float> v ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        v[(size_t) i] = amplitude * (float) std::sin (2.0 * std::numbers::pi * hz * i / kRate);
    return v;
}

std::string hexLabel (std::int32_t id)
{
    return juce::String::toHexString (id).toStdString();
}

// One second of a guitar-range signal per iteration.
void BM_AmpSecondOfAudio (benchmark::State& state)
{
    const auto id = (std::int32_t) state.range (0);
    const int blockSize = (int) state.range (1);
    auto amp = makeAmp (id);
    amp->prepare (blockSize, kRate);
    const auto source = sine (196.0, 0.3f, (int) kRate);
    std::vector<float> data;
    for (auto _ : state)
    {
        // The last pass left the amp's output in data, so the source is copied back. The copy is
        // inside the timing, but after the first pass it reuses the buffer's memory.
        data = source;
        process (*amp, data, blockSize);
        benchmark::DoNotOptimize (data.data());
    }
    state.SetLabel (hexLabel (id));
}

void ampArguments (benchmark::internal::Benchmark* b)
{
    // Every id is paired with both block sizes: 27 ids give 54 runs.
    for (auto id : ampIds())
        for (int block : { 64, 256 })
            b->Args ({ id, block });
}
BENCHMARK (BM_AmpSecondOfAudio)->Apply (ampArguments)->Unit (benchmark::kMillisecond);

// Aliasing at maximum gain: a 4 kHz full-scale sine (moved to the nearest analysis bin), and the
// energy away from its harmonics relative to the fundamental, in dB: lower is better.
void BM_AmpAliasing (benchmark::State& state)
{
    const auto id = (std::int32_t) state.range (0);
    constexpr int fftOrder = 15, fftSize = 1 << fftOrder;
    // 4000 * 32768 / 44100 = 2972.15 rounds to bin 2972, so f0 is about 3999.8 Hz. The analysed
    // stretch then holds a whole number of cycles, and the sine and its harmonics fall exactly on
    // bins without a window function.
    const int bin = (int) std::lround (4000.0 * fftSize / kRate);
    const double f0 = bin * kRate / fftSize;
    double aliasingDb = 0.0;

    for (auto _ : state)
    {
        auto amp = makeAmp (id);
        amp->setParameter (0, 100.0f);
        amp->prepare (256, kRate);
        // The extra 8192 samples, about 0.19 s, let the amp's start-up pass; the analysis takes
        // the last fftSize samples.
        auto data = sine (f0, 1.0f, 8192 + fftSize);
        process (*amp, data, 256);

        // The transform works in place and needs a buffer of twice its size; the samples fill the
        // first half.
        std::vector<float> spectrum ((size_t) fftSize * 2, 0.0f);
        std::copy (data.end() - fftSize, data.end(), spectrum.begin());
        juce::dsp::FFT fft (fftOrder);
        fft.performFrequencyOnlyForwardTransform (spectrum.data());

        double fundamental = 0.0, other = 0.0;
        // DC is left out, and so are the harmonics at multiples of bin 2972, which distortion is
        // expected to produce. A folded harmonic misses those multiples: the sixth, at bin 17832,
        // lies above the Nyquist bin 16384, folds to 32768 - 17832 = 14936 and counts as other,
        // while the true fifth is at 14860.
        for (int k = 1; k < fftSize / 2; ++k)
        {
            const double e = (double) spectrum[(size_t) k] * spectrum[(size_t) k];
            if (k == bin)
                fundamental += e;
            else if (k % bin != 0)
                other += e;
        }
        // The tiny terms keep the division and the logarithm finite when a sum is zero. Other
        // energy at a thousandth of the fundamental's reads as -30 dB.
        aliasingDb = 10.0 * std::log10 ((other + 1e-30) / (fundamental + 1e-30));
    }
    state.counters["aliasing_dB"] = aliasingDb;
    state.SetLabel (hexLabel (id));
}

void aliasingArguments (benchmark::internal::Benchmark* b)
{
    for (auto id : ampIds())
        b->Arg (id);
}
// The result is a level and not a time, so one pass is enough.
BENCHMARK (BM_AmpAliasing)->Apply (aliasingArguments)->Iterations (1)->Unit (benchmark::kMillisecond);

std::unique_ptr<qor::ToneStackCircuit> makeCircuit()
{
    auto circuit = std::make_unique<qor::ToneStackCircuit> (20, 64, kRate);
    circuit->setSampleRate (kRate);
    circuit->compute();
    return circuit;
}

// The tone-stack circuit over one second: its lock per sample against one lock per block of 64.
void BM_ToneStackLockPerSample (benchmark::State& state)
{
    auto circuit = makeCircuit();
    const auto source = sine (196.0, 0.3f, (int) kRate);
    for (auto _ : state)
    {
        double acc = 0.0;
        for (float x : source)
            acc += circuit->processSample (x);
        benchmark::DoNotOptimize (acc);
    }
}
BENCHMARK (BM_ToneStackLockPerSample)->Unit (benchmark::kMillisecond);

void BM_ToneStackLockPerBlock (benchmark::State& state)
{
    auto circuit = makeCircuit();
    const auto source = sine (196.0, 0.3f, (int) kRate);
    for (auto _ : state)
    {
        double acc = 0.0;
        for (size_t start = 0; start < source.size(); start += 64)
        {
            // Held to the end of this block's pass and released before the next, which makes 690
            // acquisitions for the second of audio against one per sample in the other benchmark.
            // processSampleUnlocked leaves the locking to its caller.
            const juce::ScopedLock sl (circuit->getLock());
            for (size_t i = start; i < std::min (source.size(), start + 64); ++i)
                acc += circuit->processSampleUnlocked (source[i]);
        }
        // Using the sum keeps the compiler from removing the loop as dead code.
        benchmark::DoNotOptimize (acc);
    }
}
BENCHMARK (BM_ToneStackLockPerBlock)->Unit (benchmark::kMillisecond);

//==============================================================================
// The two amp heads.

// One second of audio through each head at its defaults.
void BM_AmpHeadSecondOfAudio (benchmark::State& state)
{
    const auto id = (std::int32_t) state.range (0);
    const int blockSize = (int) state.range (1);
    auto head = makeAmp (id);
    head->prepare (blockSize, kRate);
    const auto source = sine (82.41, 0.3f, (int) kRate);
    std::vector<float> data;
    for (auto _ : state)
    {
        data = source;
        process (*head, data, blockSize);
        benchmark::DoNotOptimize (data.data());
    }
    state.SetLabel (hexLabel (id));
}
BENCHMARK (BM_AmpHeadSecondOfAudio)
    ->Args ({ qor::QorAmpModelsHead::kTypeId, 64 })
    ->Args ({ qor::QorAmpModelsHead::kTypeId, 256 })
    ->Args ({ qor::QorBassSvt::kTypeId, 64 })
    ->Args ({ qor::QorBassSvt::kTypeId, 256 })
    ->Unit (benchmark::kMillisecond);

// The bass head's loudness at its defaults on the plucked-string signal: output RMS against
// input RMS in dB, over the second after the first 100 ms.
void BM_BassHeadLoudness (benchmark::State& state)
{
    const int length = (int) (2.0 * kRate);
    const auto input = qor::test::PluckedString::generate (kRate, length, 0.5f);
    double gainDb = 0.0, peak = 0.0;
    for (auto _ : state)
    {
        auto head = makeAmp (qor::QorBassSvt::kTypeId);
        head->prepare (256, kRate);
        auto data = input;
        process (*head, data, 256);
        double in = 0.0, out = 0.0;
        peak = 0.0;
        // Skips the first 4410 samples of both signals. Both sums cover the same samples, so their
        // ratio equals the ratio of the mean squares and needs no division by the count.
        for (size_t i = (size_t) (0.1 * kRate); i < data.size(); ++i)
        {
            in += (double) input[i] * input[i];
            out += (double) data[i] * data[i];
            peak = std::max (peak, (double) std::abs (data[i]));
        }
        gainDb = 10.0 * std::log10 ((out + 1e-30) / (in + 1e-30));
    }
    state.counters["gain_dB"] = gainDb;
    state.counters["peak"] = peak;
}
BENCHMARK (BM_BassHeadLoudness)->Iterations (1)->Unit (benchmark::kMillisecond);

// One model switch of the D-series head, off the audio thread: the model built, prepared and
// handed to the chain, until the chain has published it for the audio thread.
void BM_AmpHeadModelSwitch (benchmark::State& state)
{
    auto dsp = makeAmp (qor::QorAmpModelsHead::kTypeId);
    // The cast is unchecked: it relies on the registry returning a QorAmpModelsHead for this id.
    // dsp keeps the ownership and must outlive the reference.
    auto& head = static_cast<qor::QorAmpModelsHead&> (*dsp);
    head.prepare (256, kRate);
    std::vector<float> block (256, 0.0f);
    int number = 0;
    for (auto _ : state)
    {
        // Steps through 1, 2 and so on, then wraps to 0, so that consecutive passes ask for
        // different models.
        number = (number + 1) % qor::QorAmpModelsHead::kNumModels;
        head.setParameter (qor::QorAmpModelsHead::ModelNumber, (float) number);
        while (! head.isSwitchPending())
            std::this_thread::yield();

        state.PauseTiming();
        // Untimed, and needed before the next pass: the crossfade advances as blocks are
        // processed, and no other thread does that here.
        while (head.isSwitching())   // the audio side plays the crossfade out
            process (head, block, 256);
        state.ResumeTiming();
    }
}
BENCHMARK (BM_AmpHeadModelSwitch)->Unit (benchmark::kMillisecond);

// The audio thread's block times (256 samples) while the D-series head switches model after
// model: median and worst, in microseconds.
void BM_AmpHeadWorstBlockDuringSwitches (benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    double medianUs = 0.0, worstUs = 0.0;
    for (auto _ : state)
    {
        auto dsp = makeAmp (qor::QorAmpModelsHead::kTypeId);
        auto& head = static_cast<qor::QorAmpModelsHead&> (*dsp);
        head.prepare (256, kRate);
        const auto source = sine (110.0, 0.3f, 256);
        // Allocated in full beforehand, so that storing a time never allocates on the audio
        // thread. The size also limits the run to 20000 blocks.
        std::vector<double> times (20000, 0.0);
        std::atomic<size_t> count { 0 };
        std::atomic<bool> done { false };

        std::thread audio ([&] {
            // The floating-point mode belongs to the thread, so it has to be set in here. Without
            // it, very small values in decaying signals could slow some blocks and distort the
            // worst time.
            juce::ScopedNoDenormals noDenormals;
            std::vector<float> block (source);
            for (size_t n = 0; ! done.load() && n < times.size(); ++n)
            {
                // Restores the input that the last block overwrote, before the clock starts.
                std::copy (source.begin(), source.end(), block.begin());
                const auto start = Clock::now();
                process (head, block, 256);
                times[n] = std::chrono::duration<double, std::micro> (Clock::now() - start).count();
                count.store (n + 1);
            }
        });
        // Counting to twice the number of models, taken modulo that number, selects each model
        // twice and ends on 0.
        for (int number = 1; number <= 2 * qor::QorAmpModelsHead::kNumModels; ++number)
        {
            head.setParameter (qor::QorAmpModelsHead::ModelNumber, (float) (number % qor::QorAmpModelsHead::kNumModels));
            // Waits for the build and the crossfade to finish before asking for the next model.
            // The count check ends the wait once the audio thread has used up its 20000 blocks and
            // stopped, as the crossfade would then no longer advance.
            while ((head.hasPendingJob() || head.isSwitching()) && count.load() < times.size())
                std::this_thread::yield();
        }
        // The order matters: the flag ends the thread's loop, join waits for its last write, and
        // only then is times resized and sorted. Cutting it to count drops the unused zeros, which
        // would pull the median down.
        done.store (true);
        audio.join();
        times.resize (count.load());

        std::sort (times.begin(), times.end());
        // Empty if the thread saw the flag before its first block. For an even count this takes
        // the upper of the two middle values.
        medianUs = times.empty() ? 0.0 : times[times.size() / 2];
        worstUs = times.empty() ? 0.0 : times.back();
    }
    state.counters["median_block_us"] = medianUs;
    state.counters["worst_block_us"] = worstUs;
}
// Wall-clock time, because the main thread's CPU time leaves out the work done on the audio
// thread.
BENCHMARK (BM_AmpHeadWorstBlockDuringSwitches)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
// Defines main(), so a program can hold it just once; benchmarks registered in other linked
// sources run from it too.
BENCHMARK_MAIN();
