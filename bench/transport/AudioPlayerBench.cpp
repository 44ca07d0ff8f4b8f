// The backing-track player on the audio thread.
// - playerCallback: the player's device callback at 128 and 512 frames, 44.1 kHz, stretched at
//   50 %, 150 % and 200 % with the equaliser on, run at the device's pace for 20 s while the
//   "audio data thread" decodes and stretches: median and worst callback against the block's
//   deadline, and the blocks the stretcher could not fill.
// - stretcherBuild: createTimeStretcher, what building and priming a stretcher costs the message thread, at the
//   same rates and a 512-frame device: median and worst of the builds.
#include "bench/transport/TimedSamples.h"
#include "common/audio/AudioFormats.h"
#include "transport/player/QorAudioPlayer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
constexpr double playerDeviceRate = 44100.0;
constexpr double stretchRates[] = { 0.5, 1.5, 2.0 };

/** A track as the loader leaves it: 60 s of a tone with noise, encoded as Ogg Vorbis. */
std::shared_ptr<qor::QorAudioFile> makeLoadedTrack()
{
    juce::MemoryBlock wav;
    {
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (wav, false), playerDeviceRate, 2, 16, {}, 0));
        juce::AudioBuffer<float> block (2, 4410);
        juce::Random random (42);
        for (int done = 0; done < 60 * (int) playerDeviceRate; done += block.getNumSamples())
        {
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const auto tone = 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * (done + i) / playerDeviceRate);
                block.setSample (0, i, tone + 0.1f * (random.nextFloat() - 0.5f));
                block.setSample (1, i, tone + 0.1f * (random.nextFloat() - 0.5f));
            }
            writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
        }
    }
    juce::AudioFormatManager formats;
    cmn::registerAudioFormats (formats);
    auto file = std::make_shared<qor::QorAudioFile>();
    const auto result = qor::QorAudioFile::copyFromStream (std::make_unique<juce::MemoryInputStream> (wav, false), formats,
                                                           qor::QorAudioFile::defaultEncodingQuality, "bench.wav", *file);
    return result.wasOk() ? file : nullptr;
}

/** A player holding the track, prepared as a running device would prepare it. */
std::unique_ptr<qor::QorAudioPlayer> makePlayer (int frames)
{
    static const auto track = makeLoadedTrack();
    auto player = std::make_unique<qor::QorAudioPlayer> (nullptr, nullptr);
    player->audioFileLoaded (track, juce::Result::ok());
    player->prepareToPlay (frames, playerDeviceRate);
    return player;
}

void playerCallback (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const int frames = (int) state.range (0);
    const double rate = stretchRates[state.range (1)];
    auto player = makePlayer (frames);
    player->getEqualizer (true);
    player->createTimeStretcher (rate);
    player->start();

    juce::AudioBuffer<float> out (2, frames);
    auto* const* channels = out.getArrayOfWritePointers();
    qor::bench::CycleTimes times;
    const auto period = std::chrono::duration<double> (frames / playerDeviceRate);
    auto due = std::chrono::steady_clock::now();
    juce::int64 shortBlocks = 0;
    for (auto _ : state)
    {
        due += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
        std::this_thread::sleep_until (due);
        const auto before = player->getSamplesPlayed();
        times.time ([&] { player->getSourcePlayer().audioDeviceIOCallbackWithContext (nullptr, 0, channels, 2, frames, {}); });
        if (player->getSamplesPlayed() - before < frames)
            ++shortBlocks;
    }
    times.report (state, frames, playerDeviceRate);
    state.counters["short_blocks"] = (double) shortBlocks;
    state.SetLabel ("rate " + std::to_string (rate));
    player->stop();
}

void stretcherBuild (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const double rate = stretchRates[state.range (0)];
    auto player = makePlayer (512);
    qor::bench::TimedSamples millis;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        player->createTimeStretcher (rate);
        const auto t1 = std::chrono::steady_clock::now();
        millis.add (std::chrono::duration<double, std::milli> (t1 - t0).count());
        player->deleteTimeStretcher();
    }
    millis.report (state, "ms");
    state.SetLabel ("rate " + std::to_string (rate));
}
} // namespace

// 20 s of callbacks at the device's pace for each block size and rate.
BENCHMARK (playerCallback)->Args ({ 128, 0 })->Args ({ 128, 1 })->Args ({ 128, 2 })->Iterations ((int) (20 * playerDeviceRate / 128))->Unit (benchmark::kMicrosecond);
BENCHMARK (playerCallback)->Args ({ 512, 0 })->Args ({ 512, 1 })->Args ({ 512, 2 })->Iterations ((int) (20 * playerDeviceRate / 512))->Unit (benchmark::kMicrosecond);
BENCHMARK (stretcherBuild)->DenseRange (0, 2)->Iterations (20)->Unit (benchmark::kMillisecond);
