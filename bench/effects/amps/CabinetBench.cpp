// Cost of the impulse-response effects per second of audio at several host block sizes, with the
// worst single call against the block's deadline, and the cost of building a cabinet's wet path
// (inflating and decoding the recording, converting and partitioning it).
#include "effects/amps/QorImpulseResponse.h"
#include "effects/amps/QorIrCabGuitarMonoEx.h"
#include "effects/model/QorNamedMemBlock.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 44100.0;

void runSeconds (benchmark::State& state, qor::QorEffectDsp& dsp, int block)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> input ((size_t) block), output ((size_t) block);
    for (auto& v : input)
        v = dist (rng);
    const float* in[] { input.data(), nullptr, nullptr };
    float* out[] { output.data(), nullptr };

    const int blocksPerSecond = (int) sampleRate / block;
    double worst = 0.0;
    for (auto _ : state)
    {
        for (int i = 0; i < blocksPerSecond; ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            dsp.process (nullptr, in, out, block);
            worst = std::max (worst, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        }
        benchmark::DoNotOptimize (output.data());
    }
    const double deadline = block / sampleRate;
    state.counters["worst_call_us"] = worst * 1.0e6;
    state.counters["deadline_us"] = deadline * 1.0e6;
    state.counters["worst_of_deadline"] = worst / deadline;
}

/** "Guitar IRs Cab HD" on its longest recording (far distance of the first cabinet). */
void BM_IrCabHdSecond (benchmark::State& state)
{
    const int block = (int) state.range (0);
    qor::QorIrCabGuitarMonoEx cab (sampleRate);
    cab.setParameter (qor::QorIrCabExBase::MicDist, 2.0f);
    cab.prepare (block, sampleRate);
    runSeconds (state, cab, block);
}

/** A ten-second decaying noise impulse, as a plain WAV file. */
std::shared_ptr<qor::QorNamedMemBlock> tenSecondImpulse()
{
    juce::AudioBuffer<float> audio (1, (int) (10 * sampleRate));
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, 0.5f * dist (rng) * std::exp (-3.0f * (float) i / (float) audio.getNumSamples()));
    juce::MemoryBlock data;
    {
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::MemoryOutputStream> (data, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 1, 24, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return std::make_shared<qor::QorNamedMemBlock> ("ten seconds", data);
}

void BM_ImpulseResponseTenSecondsSecond (benchmark::State& state)
{
    const int block = (int) state.range (0);
    qor::QorImpulseResponse ir (sampleRate);
    ir.setSharedObject (qor::QorImpulseResponse::Impulse, tenSecondImpulse());
    ir.prepare (block, sampleRate);
    runSeconds (state, ir, block);
}

/** A cabinet's prepare rebuilds its wet path on the calling thread: inflate, decode, spectra. */
void BM_IrCabHdRebuild (benchmark::State& state)
{
    qor::QorIrCabGuitarMonoEx cab (sampleRate);
    cab.setParameter (qor::QorIrCabExBase::MicDist, 2.0f);
    for (auto _ : state)
        cab.prepare ((int) state.range (0), sampleRate);
}
} // namespace

BENCHMARK (BM_IrCabHdSecond)->Arg (16)->Arg (64)->Arg (256)->ArgName ("block")->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ImpulseResponseTenSecondsSecond)->Arg (16)->Arg (64)->Arg (256)->ArgName ("block")->Unit (benchmark::kMillisecond);
BENCHMARK (BM_IrCabHdRebuild)->Arg (64)->Arg (256)->ArgName ("block")->Unit (benchmark::kMillisecond);

