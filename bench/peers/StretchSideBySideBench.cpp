// The backing track's time stretcher side by side with the command-line tool of the same
// stretching library, on one generated file and the same rates, in one run (see README.md).
//
// Input: 60 s of 44.1 kHz stereo made here with a fixed seed: three steady sines (one at
// 440 Hz), a logarithmic sweep and clicks.
// - The tool: `rubberband -2 -R --bl-transients -T <rate> --ignore-clipping -q in.wav out.wav`
//   (its R2 engine in real-time mode with the mixed transients ours uses, the library's default
//   options otherwise), CPU time from getrusage (RUSAGE_CHILDREN).
// - Ours: the player's chain offline: the file in memory under the read-ahead stage, read by the
//   stretcher, whose time slice is called in a loop while its rings are drained into a WAV file
//   (its length is given as what the whole input would make at the rate the input was read).
// Reported per rate, median and worst of five runs: CPU seconds per second of input for both and
// their ratio, the output length against input length / rate, and the 440 Hz peak.
// Without the tool installed (QOR_SKIP_PEERS=1) ours runs alone.
#include "transport/player/AudioDataBuffering.h"
#include "transport/player/AudioTimeStretcher.h"
#include "tests/support/TonePeak.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
constexpr double rate = 44100.0;
constexpr int seconds = 60;
constexpr int runs = 5;
constexpr double rates[] = { 0.5, 0.8, 1.25, 2.0 };

double processCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + 1.0e-9 * (double) ts.tv_nsec;
}

double childrenCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_CHILDREN, &usage);
    const auto toSeconds = [] (const timeval& t) { return (double) t.tv_sec + 1.0e-6 * (double) t.tv_usec; };
    return toSeconds (usage.ru_utime) + toSeconds (usage.ru_stime);
}

juce::AudioBuffer<float> makeInput()
{
    const int n = seconds * (int) rate;
    juce::AudioBuffer<float> input (2, n);
    std::mt19937 random (1234);
    std::vector<int> clicks;
    for (int i = 0; i < 4 * seconds; ++i)
        clicks.push_back (std::uniform_int_distribution<int> (0, n - 64) (random));
    double sweepPhase = 0;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        const double twoPi = juce::MathConstants<double>::twoPi;
        const double sines = 0.15 * std::sin (twoPi * 440.0 * t) + 0.08 * std::sin (twoPi * 110.0 * t)
                             + 0.05 * std::sin (twoPi * 1760.0 * t);
        sweepPhase += twoPi * 100.0 * std::pow (80.0, t / seconds) / rate; // 100 Hz to 8 kHz
        const double sweep = 0.1 * std::sin (sweepPhase);
        input.setSample (0, i, (float) (sines + sweep));
        input.setSample (1, i, (float) (sines - sweep));
    }
    for (const int c : clicks)
        for (int k = 0; k < 32; ++k)
            for (int ch = 0; ch < 2; ++ch)
                input.addSample (ch, c + k, 0.4f * (1.0f - (float) k / 32.0f));
    return input;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate, 2, 32, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    juce::AudioBuffer<float> audio;
    if (reader != nullptr)
    {
        audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    }
    return audio;
}

/** The 440 Hz tone's pitch in one second of output from the given second. */
double peakNear440 (const juce::AudioBuffer<float>& audio, double fromSecond)
{
    const int start = (int) (fromSecond * rate), n = (int) rate;
    return audio.getNumSamples() < start + n ? 0.0 : qor::test::peakFrequency (audio.getReadPointer (0, start), n, rate, 400.0, 480.0, 0.25);
}

struct Run
{
    double cpuSeconds = 0;
    int outputLength = 0;
    double peak = 0;
};

bool toolInstalled()
{
    return juce::File ("/usr/bin/rubberband").existsAsFile();
}

Run runTool (const juce::File& in, const juce::File& out, double playbackRate)
{
    out.deleteFile();
    const std::string rateText = std::to_string (playbackRate), inPath = in.getFullPathName().toStdString(),
                      outPath = out.getFullPathName().toStdString();
    std::vector<std::string> args { "rubberband", "-2", "-R", "--bl-transients", "-T", rateText, "--ignore-clipping", "-q", inPath, outPath };
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    // The tool still names its ratios with -q: its output goes to /dev/null.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

    const double before = childrenCpuSeconds();
    pid_t pid = 0;
    const int spawned = posix_spawnp (&pid, "rubberband", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    if (spawned != 0)
        return {};
    int status = 0;
    waitpid (pid, &status, 0);
    Run run;
    run.cpuSeconds = childrenCpuSeconds() - before;
    const auto audio = readWav (out);
    run.outputLength = audio.getNumSamples();
    run.peak = peakNear440 (audio, 40.0 / playbackRate);
    return run;
}

Run runOurs (const juce::AudioBuffer<float>& input, const juce::File& out, double playbackRate)
{
    const double before = processCpuSeconds();
    juce::AudioBuffer<float> copy (input);
    juce::MemoryAudioSource source (copy, false);
    cmn::AppTimeSliceThread thread ("audio data thread"); // not started: the loop below drives the slices
    cmn::AudioDataBuffering stage (&source, &thread, 32768, 2);
    stage.setConsumer (cmn::AudioDataConsumer::DataThread);
    const int block = 512;
    stage.prepareToPlay (block, rate);

    const int wanted = (int) std::lround (input.getNumSamples() / playbackRate);
    juce::AudioBuffer<float> output (2, wanted);
    int written = 0, made = 0;
    {
        cmn::AudioTimeStretcher stretcher (&stage, &thread, block, 2, playbackRate, rate);
        while (written < wanted)
        {
            written += stretcher.read (output, written, wanted - written);
            if (written < wanted)
                stretcher.useTimeSlice();
        }
        made = written + stretcher.getNumReady();
    }
    Run run;
    run.cpuSeconds = processCpuSeconds() - before;
    writeWav (out, output);
    // The output is cut at input length / rate; its length is given as what the whole input
    // would make at the rate the input was read (what waits in the rings counted as made).
    run.outputLength = (int) std::lround ((double) made * input.getNumSamples() / (double) stage.getNextReadPosition());
    run.peak = peakNear440 (output, 40.0 / playbackRate);
    return run;
}

struct Figures
{
    double median, worst;
};

Figures figures (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return { v[v.size() / 2], v.back() };
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qor_stretch_bench");
    folder.createDirectory();
    const auto inFile = folder.getChildFile ("in.wav");
    const auto input = makeInput();
    writeWav (inFile, input);

    const bool withTool = toolInstalled();
    if (! withTool)
        std::printf ("the rubberband tool is missing (rubberband-cli): ours alone\n");

    double load[3] {};
    getloadavg (load, 3);
    std::printf ("load average at start: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::printf ("%5s | %-26s | %-26s | %-9s | %-21s | %-15s\n", "rate", "ours CPU s / s in (med, worst)",
                 "tool CPU s / s in (med, worst)", "ours/tool", "length ours, tool / expected", "peak ours, tool");
    for (const double playbackRate : rates)
    {
        std::vector<double> ours, tool;
        Run lastOurs, lastTool;
        for (int r = 0; r < runs; ++r) // alternately, so that the machine's load meets both alike
        {
            lastOurs = runOurs (input, folder.getChildFile ("ours.wav"), playbackRate);
            ours.push_back (lastOurs.cpuSeconds / seconds);
            if (withTool)
            {
                lastTool = runTool (inFile, folder.getChildFile ("tool.wav"), playbackRate);
                tool.push_back (lastTool.cpuSeconds / seconds);
            }
        }
        const auto o = figures (ours);
        const double expected = input.getNumSamples() / playbackRate;
        if (withTool)
        {
            const auto t = figures (tool);
            std::printf ("%5.2f | %10.4f %10.4f     | %10.4f %10.4f     | %9.2f | %.4f, %.4f          | %.2f, %.2f\n",
                         playbackRate, o.median, o.worst, t.median, t.worst, o.median / t.median,
                         lastOurs.outputLength / expected, lastTool.outputLength / expected, lastOurs.peak, lastTool.peak);
        }
        else
        {
            std::printf ("%5.2f | %10.4f %10.4f     | %-26s | %9s | %.4f                  | %.2f\n", playbackRate, o.median,
                         o.worst, "-", "-", lastOurs.outputLength / expected, lastOurs.peak);
        }
        std::fflush (stdout);
    }
    getloadavg (load, 3);
    std::printf ("load average at end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    folder.deleteRecursively();
    return 0;
}
