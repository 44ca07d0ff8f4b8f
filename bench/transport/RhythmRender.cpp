// Rhythm render: plays a rhythm pattern through the real rhythm player and its channels (the
// generated kit and clicks of the resource pack) on a device the tool drives block by block,
// writes what the player sends out to a WAV file and reports how fast it ran. See
// bench/README.md.
#include "common/dsp/FlushToZero.h"
#include "tests/support/FakeAudioIODevice.h"
#include "transport/QorRhythmPatterns.h"
#include "transport/rhythm/MidiTickPlayer.h"
#include "transport/rhythm/QorRhythmPlayer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace
{
struct Options
{
    int pattern = 0;
    double seconds = 0.0;
    int bars = 0;
    juce::String output;
    double rate = 48000.0;
    int block = 48;
};

int usage()
{
    std::fprintf (stderr, "usage: rhythm_render --pattern <id> (--seconds <s> | --bars <n>) --out <file.wav>\n"
                          "                     [--rate <Hz, default 48000>] [--block <samples, default 48>]\n");
    return 2;
}

bool parse (int argc, char** argv, Options& o)
{
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String key (argv[i]), value (argv[i + 1]);
        if (key == "--pattern") o.pattern = value.getIntValue();
        else if (key == "--seconds") o.seconds = value.getDoubleValue();
        else if (key == "--bars") o.bars = value.getIntValue();
        else if (key == "--out") o.output = value;
        else if (key == "--rate") o.rate = value.getDoubleValue();
        else if (key == "--block") o.block = value.getIntValue();
        else return false;
    }
    const bool oneLength = (o.seconds > 0.0) != (o.bars > 0);
    return o.pattern > 0 && oneLength && o.seconds <= 3600.0 && o.bars <= 1000 && o.output.isNotEmpty()
        && o.rate >= 8000.0 && o.rate <= 384000.0 && o.block >= 1 && o.block <= 8192;
}

double cpuSecondsOfThisThread()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parse (argc, argv, options))
        return usage();

    juce::ScopedJuceInitialiser_GUI juce;
    cmn::FlushToZero::enableForCurrentThread(); // this thread plays the audio thread

    const auto found = qor::QorRhythmPatterns::getInstance().findPattern (options.pattern);
    if (found == nullptr)
    {
        std::fprintf (stderr, "no rhythm pattern has the id %d\n", options.pattern);
        return 1;
    }
    const auto& pattern = *found;
    // A bar is `numerator` beats of the note value `denominator`; the tempo counts quarter notes.
    const double seconds = options.bars > 0 ? options.bars * pattern.numerator * 240.0 / ((double) pattern.bpm * pattern.denominator)
                                            : options.seconds;
    const int total = (int) std::ceil (seconds * options.rate);

    // The sequencer reads this clock, which the render moves on by one block at a time: the
    // pattern plays at its tempo however fast the blocks are computed.
    auto nowMs = std::make_shared<std::atomic<double>> (1000.0);
    qor::QorRhythmPlayer::Options playerOptions;
    playerOptions.sequencerClock = [nowMs] { return nowMs->load(); };
    auto player = std::make_shared<qor::QorRhythmPlayer> (nullptr, playerOptions);
    player->setPattern (pattern);

    qor::test::FakeAudioIODevice device ({ .sampleRate = options.rate, .blockSize = options.block });
    device.openWith (0, 2);
    device.start (player.get());

    player->start();
    const auto sequencer = player->getSequencer();
    // The updater thread's start times the sequencer from the clock; the render steps from there.
    const auto readyBy = juce::Time::getMillisecondCounterHiRes() + 5000.0;
    while (! (sequencer->isPlaying() && sequencer->getTickPlayer().isRunning())
           && juce::Time::getMillisecondCounterHiRes() < readyBy)
        juce::Thread::sleep (1);
    if (! sequencer->getTickPlayer().isRunning())
    {
        std::fprintf (stderr, "the sequencer did not start\n");
        return 1;
    }

    juce::AudioBuffer<float> output (2, std::max (1, total));
    std::vector<double> blockSeconds;
    blockSeconds.reserve ((size_t) (total / options.block + 1));
    const double blockMs = 1000.0 * options.block / options.rate;
    const double cpuStart = cpuSecondsOfThisThread();
    const auto wallStart = juce::Time::getHighResolutionTicks();

    for (int pos = 0; pos < total; pos += options.block)
    {
        const int n = std::min (options.block, total - pos);
        const auto start = juce::Time::getHighResolutionTicks();
        // One step of the sequencer at the block's start time (its own thread steps too, on the
        // same clock: an event is sent once, by whichever step sees it due first), then the block.
        nowMs->store (nowMs->load() + blockMs * n / options.block);
        sequencer->updaterStep();
        device.pump (n);
        blockSeconds.push_back (juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start));
        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, pos, device.getOutputs(), c, 0, n);
    }
    const double wallSeconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - wallStart);
    const double cpuSeconds = cpuSecondsOfThisThread() - cpuStart;
    player->stop();
    device.stop();

    float peak = 0.0f;
    double sum = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < total; ++i)
        {
            const float v = output.getSample (c, i);
            peak = std::max (peak, std::abs (v));
            sum += (double) v * v;
        }
    const double rms = total > 0 ? std::sqrt (sum / (2.0 * total)) : 0.0;

    const auto outFile = juce::File::getCurrentWorkingDirectory().getChildFile (options.output);
    outFile.deleteFile();
    juce::WavAudioFormat wav;
    // The writer owns the stream once made; without a writer the stream is ours to free.
    auto stream = std::make_unique<juce::FileOutputStream> (outFile);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        stream->openedOk() ? wav.createWriterFor (stream.get(), options.rate, 2, 24, {}, 0) : nullptr);
    if (writer != nullptr)
        stream.release();
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (output, 0, total))
    {
        std::fprintf (stderr, "cannot write %s\n", outFile.getFullPathName().toRawUTF8());
        return 1;
    }

    std::sort (blockSeconds.begin(), blockSeconds.end());
    const double deadline = options.block / options.rate;
    const double median = blockSeconds.empty() ? 0.0 : blockSeconds[blockSeconds.size() / 2];
    const double worst = blockSeconds.empty() ? 0.0 : blockSeconds.back();
    const double audioSeconds = total / options.rate;

    std::printf ("pattern %d \"%s\": %d bpm, %d/%d\n", pattern.id, pattern.name.toRawUTF8(), pattern.bpm, pattern.numerator,
                 pattern.denominator);
    std::printf ("rendered %.2f s at %.0f Hz in blocks of %d\n", audioSeconds, options.rate, options.block);
    std::printf ("real-time factor: %.1f (audio seconds per wall-clock second of the render), %.1f per CPU second of the "
                 "rendering thread\n",
                 wallSeconds > 0.0 ? audioSeconds / wallSeconds : 0.0, cpuSeconds > 0.0 ? audioSeconds / cpuSeconds : 0.0);
    std::printf ("block time: median %.1f us, worst %.1f us, deadline %.1f us\n", median * 1e6, worst * 1e6, deadline * 1e6);
    std::printf ("output: peak %.2f dBFS, RMS %.2f dBFS\n", juce::Decibels::gainToDecibels (peak, -200.0f),
                 juce::Decibels::gainToDecibels ((float) rms, -200.0f));
    return 0;
}
