// The ideas recorder: the engine's audio cycle while recording (its callback, then the input,
// the effects output and the rhythm player adding their blocks), median and worst against the
// cycle's deadline; the writer thread's work per second of audio in each file format; and the
// player's start and its stop after a minute, median and worst of ten, in each format.
#include "bench/transport/TimedSamples.h"
#include "common/audio/AudioFormats.h"
#include "tests/support/FakeAudioIODevice.h"
#include "transport/recorder/BaseRecorder.h"
#include "transport/QorTransport.h"
#include "transport/recorder/QorRecordSource.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdlib>
#include <memory>

namespace
{
constexpr double recorderBenchRate = 48000.0;

class BenchRecorder : public cmn::BaseRecorder
{
public:
    BenchRecorder() : cmn::BaseRecorder (nullptr, nullptr) {}

protected:
    void startBackingTrackPlayback (int) override {}
    void stopAnyPlayback (int) override {}
    void showHistory() override {}
    void revealFile (const juce::File&) override {}
    void openFile (const juce::File&) override {}
};

std::unique_ptr<juce::AudioFormatWriter> makeWriter (juce::AudioFormat& format, const juce::File& file, int quality)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file, 32768);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), recorderBenchRate, 2, 16, {}, quality));
    if (writer != nullptr)
        stream.release();
    return writer;
}

void fillNoise (juce::AudioBuffer<float>& buffer, int seed)
{
    juce::Random random (seed);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, 0.5f * (random.nextFloat() - 0.5f));
}

void recorderCycle (benchmark::State& state)
{
    const int frames = (int) state.range (0);
    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioFormatManager formats;
    cmn::registerAudioFormats (formats);
    const juce::TemporaryFile file (".wav");

    BenchRecorder recorder;
    qor::test::FakeAudioIODevice device ({ "Bench", { "In 1", "In 2" }, { "Out 1", "Out 2" }, recorderBenchRate, frames });
    device.openWith (2, 2);
    recorder.audioDeviceAboutToStart (&device);
    constexpr unsigned sources = qor::QorRecordSource::input | qor::QorRecordSource::effectsOutput
                                 | qor::QorRecordSource::rhythmPlayer;
    const auto start = [&] { recorder.startWriting (makeWriter (*formats.getDefaultFormat(), file.getFile(), 0), file.getFile(), sources); };
    start();

    juce::AudioBuffer<float> input (2, frames), effects (2, frames), rhythm (2, frames), out (2, frames);
    fillNoise (input, 1);
    fillNoise (effects, 2);
    fillNoise (rhythm, 3);
    float* outs[2] = { out.getWritePointer (0), out.getWritePointer (1) };

    // The benchmark runs far faster than the writer drains: a new file every half FIFO keeps
    // every block accepted, so every cycle pays the whole hand-over.
    const int cyclesPerFile = cmn::BaseRecorder::writerFifoSamples / 2 / frames;
    qor::bench::CycleTimes times;
    int cycles = 0;
    for (auto _ : state)
    {
        if (++cycles == cyclesPerFile)
        {
            state.PauseTiming();
            recorder.finishRecording();
            start();
            cycles = 0;
            state.ResumeTiming();
        }
        times.time ([&]
        {
            recorder.audioDeviceIOCallbackWithContext (nullptr, 0, outs, 2, frames, {});
            recorder.addSourceData (input, qor::QorRecordSource::input);
            recorder.addSourceData (effects, qor::QorRecordSource::effectsOutput);
            recorder.addSourceData (rhythm, qor::QorRecordSource::rhythmPlayer);
        });
    }
    recorder.finishRecording();
    times.report (state, frames, recorderBenchRate);
}

double threadCpuSeconds()
{
    timespec now {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

// What the "Audio Recorder Thread" does for each second of a recording: turning 512-sample
// blocks into the file, in the format and quality the recorder uses.
void recorderWriterCpu (benchmark::State& state)
{
    juce::AudioFormatManager formats;
    cmn::registerAudioFormats (formats);
    const char* extensions[] = { ".wav", ".aiff", ".flac", ".ogg" };
    const int qualities[] = { 0, 0, 5, 6 }; // FLAC "5 (Default)", Ogg Vorbis "192 kbps"
    const auto index = (size_t) state.range (0);
    auto* format = formats.findFormatForFileExtension (extensions[index]);
    state.SetLabel (format->getFormatName().toStdString());
    const juce::TemporaryFile file (".bin");

    constexpr int seconds = 5;
    juce::AudioBuffer<float> block (2, 512);
    fillNoise (block, 4);
    double cpu = 0.0;
    for (auto _ : state)
    {
        auto writer = makeWriter (*format, file.getFile(), qualities[index]);
        const auto before = threadCpuSeconds();
        for (int done = 0; done < seconds * (int) recorderBenchRate; done += 512)
            writer->writeFromFloatArrays (block.getArrayOfReadPointers(), 2, 512);
        writer.reset();
        cpu += threadCpuSeconds() - before;
    }
    state.counters["cpu_s_per_audio_s"] = cpu / (double) state.iterations() / seconds;
}

BENCHMARK (recorderCycle)->Arg (64)->Arg (128)->Arg (512);
BENCHMARK (recorderWriterCpu)->DenseRange (0, 3)->Unit (benchmark::kMillisecond);
} // namespace

namespace
{
/** A transport whose recorder runs on a fake device at 48 kHz, in its own home folder. */
struct RecorderPlayerRig
{
    /** In the format the benchmark's argument names (its label). */
    explicit RecorderPlayerRig (benchmark::State& state)
    {
        const char* const formatNames[] = { "WAV file", "AIFF file", "FLAC file", "Ogg-Vorbis file" };
        const auto* formatName = formatNames[state.range (0)];
        state.SetLabel (formatName);
        home.createDirectory();
        if (const char* old = std::getenv ("HOME"))
            previousHome = old;
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        transport = std::make_unique<qor::QorTransport> (chain);
        auto& settings = *transport->getRecorder()->getSettings();
        settings.getCurrent().format = formatName;
        settings.getCurrent().post = 0;
        juce::BigInteger channels;
        channels.setRange (0, 2, true);
        device.open (channels, channels, recorderBenchRate, 512);
        device.start (&chain);
    }

    ~RecorderPlayerRig()
    {
        device.stop();
        transport.reset();
        ::setenv ("HOME", previousHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    qor::QorRecorder& recorder() { return *transport->getRecorder(); }

    juce::File home = juce::File::createTempFile ("recorder-bench");
    juce::String previousHome;
    juce::CriticalSection lock;
    cmn::DeviceCallbackChain chain { lock };
    std::unique_ptr<qor::QorTransport> transport;
    qor::test::FakeAudioIODevice device { { "Bench", { "In 1", "In 2" }, { "Out 1", "Out 2" }, recorderBenchRate, 512 } };
};

// The message thread's share of starting a recording: the file, the writer, the hand-over.
void recorderStart (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    RecorderPlayerRig rig (state);
    qor::bench::CycleTimes times;
    for (auto _ : state)
    {
        times.time ([&] { rig.recorder().start(); });
        state.PauseTiming();
        rig.recorder().stop();
        state.ResumeTiming();
    }
    times.report (state);
}

// From stop to the finished file, after a 60-second recording fed at a pace the writer follows.
void recorderStopAfterAMinute (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    RecorderPlayerRig rig (state);
    qor::bench::CycleTimes times;
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.recorder().start();
        for (int done = 0; done < 60 * (int) recorderBenchRate; done += 512)
        {
            rig.device.pump (512);
            if (done % 8192 == 0)
                juce::Thread::sleep (2); // about 7 times real time: the writer keeps up
        }
        state.ResumeTiming();
        times.time ([&] { rig.recorder().stop(); });
    }
    times.report (state);
}

BENCHMARK (recorderStart)->DenseRange (0, 3)->Iterations (10)->Unit (benchmark::kMillisecond);
BENCHMARK (recorderStopAfterAMinute)->DenseRange (0, 3)->Iterations (10)->Unit (benchmark::kMillisecond);
} // namespace
