// The rhythm channels: render cost of the drums' sampler with 8, 32 and 64 ringing voices at
// 64, 256 and 1024 frames (48 kHz, ns per output sample, median and worst block), and the time
// and memory it takes to build both channels from the resource pack.
//
// The kit has 40 sounds and a sound hit again releases its previous voice, so 64 voices ring
// together only briefly in a groove. The render benchmark therefore plays the drums' sampler
// (64 voices, 10 s sounds, as the channel builds it) on 64 ten-second tones, all ringing at once;
// the channel adds a buffer clear, which is timed with it. Beside it, the same tones on JUCE's
// synthesiser with its sampler voices (which takes its lock in every render), as the peer.
#include "bench/transport/TimedSamples.h"
#include "transport/rhythm/MidiChannelDrums.h"
#include "transport/rhythm/MidiChannelMetronome.h"
#include "transport/rhythm/RhythmSampler.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double rhythmBenchRate = 48000.0;

bool tenSecondTone (int resource, double maxSeconds, qor::RhythmSample& out)
{
    const double toneRate = 44100.0;
    const auto frames = static_cast<int> (std::min (10.0, maxSeconds) * toneRate);
    out.sampleRate = toneRate;
    out.audio.setSize (1, frames);
    const auto step = 2.0 * juce::MathConstants<double>::pi * (200.0 + 50.0 * resource) / toneRate;
    for (int i = 0; i < frames; ++i)
        out.audio.setSample (0, i, 0.1f * static_cast<float> (std::sin (step * i)));
    return true;
}

// Our sampler and JUCE's synthesiser behind one face, for the timing loop.
struct OwnSampler
{
    OwnSampler()
    {
        std::vector<qor::RhythmSampler::Row> rows;
        for (int i = 0; i < qor::MidiChannelDrums::numVoices; ++i)
            rows.push_back ({ i, i });
        sampler = std::make_unique<qor::RhythmSampler> (rows, qor::MidiChannelDrums::maxSampleSeconds,
                                                        qor::MidiChannelDrums::numVoices, tenSecondTone);
        sampler->prepare (rhythmBenchRate);
    }
    int active() const { return sampler->getNumActiveVoices(); }
    void restart (int numVoices)
    {
        sampler->allNotesOff (false);
        for (int note = 0; note < numVoices; ++note)
            sampler->noteOn (note, 1.0f);
    }
    void render (juce::AudioBuffer<float>& block, juce::MidiBuffer&) { sampler->render (block, 0, block.getNumSamples()); }

    std::unique_ptr<qor::RhythmSampler> sampler;
};

struct JuceSynthesiser
{
    JuceSynthesiser()
    {
        juce::WavAudioFormat wav;
        for (int i = 0; i < qor::MidiChannelDrums::numVoices; ++i)
        {
            qor::RhythmSample tone;
            tenSecondTone (i, qor::MidiChannelDrums::maxSampleSeconds, tone);
            juce::MemoryBlock bytes;
            {
                std::unique_ptr<juce::AudioFormatWriter> writer (
                    wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), tone.sampleRate, 1, 32, {}, 0));
                writer->writeFromAudioSampleBuffer (tone.audio, 0, tone.audio.getNumSamples());
            }
            std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
            juce::BigInteger note;
            note.setBit (i);
            synth.addSound (new juce::SamplerSound ("normal", *reader, note, i, 0.1, 0.1, qor::MidiChannelDrums::maxSampleSeconds));
            synth.addVoice (new juce::SamplerVoice());
        }
        synth.setCurrentPlaybackSampleRate (rhythmBenchRate);
    }
    int active() const
    {
        int n = 0;
        for (int i = 0; i < synth.getNumVoices(); ++i)
            n += synth.getVoice (i)->isVoiceActive() ? 1 : 0;
        return n;
    }
    void restart (int numVoices)
    {
        synth.allNotesOff (0, false);
        for (int note = 0; note < numVoices; ++note)
            synth.noteOn (1, note, 1.0f);
    }
    void render (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) { synth.renderNextBlock (block, midi, 0, block.getNumSamples()); }

    juce::Synthesiser synth;
};

template <typename Engine>
void drumsRender (benchmark::State& state)
{
    const int numVoices = static_cast<int> (state.range (0));
    const int frames = static_cast<int> (state.range (1));
    Engine sampler;
    juce::AudioBuffer<float> block (2, frames);
    juce::MidiBuffer midi;

    qor::bench::TimedSamples nsPerSample;
    for (auto _ : state)
    {
        if (sampler.active() < numVoices)
        {
            state.PauseTiming();
            sampler.restart (numVoices);
            state.ResumeTiming();
        }
        const auto t0 = std::chrono::steady_clock::now();
        block.clear();
        sampler.render (block, midi);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (block.getReadPointer (0)[frames - 1]);
        nsPerSample.add (std::chrono::duration<double, std::nano> (t1 - t0).count() / frames);
    }

    nsPerSample.report (state, "ns_per_sample");
    state.SetItemsProcessed (state.iterations() * frames);
}

void buildChannelsFromPack (benchmark::State& state)
{
    double bytes = 0.0;
    for (auto _ : state)
    {
        qor::MidiChannelDrums drums;
        qor::MidiChannelMetronome metronome;
        bytes = static_cast<double> (drums.getSampler().getSampleMemoryBytes() + metronome.getSampler().getSampleMemoryBytes());
        benchmark::DoNotOptimize (bytes);
    }
    state.counters["sample_MB"] = bytes / (1024.0 * 1024.0);
}

BENCHMARK (drumsRender<OwnSampler>)->ArgsProduct ({ { 8, 32, 64 }, { 64, 256, 1024 } });
BENCHMARK (drumsRender<JuceSynthesiser>)->ArgsProduct ({ { 8, 32, 64 }, { 64, 256, 1024 } });
BENCHMARK (buildChannelsFromPack)->Unit (benchmark::kMillisecond)->Iterations (5)->Repetitions (3);
} // namespace
