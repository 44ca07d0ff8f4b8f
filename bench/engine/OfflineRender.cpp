// Offline render: runs an audio file through a preset on the real device manager, driven by the
// headless driver, and reports its speed and output level. See bench/README.md.
#include "bench/engine/RenderInput.h"
#include "common/core/ResourceStore.h"
#include "common/dsp/FlushToZero.h"
#include "effects/EffectModels.h"
#include "engine/QorFileManager.h"
#include "engine/device/QorDeviceManager.h"
#include "tests/support/TestAudioDriver.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <time.h>
#include <vector>

namespace
{
// The command line's values. The three strings have no default: parse refuses the options while
// one of them is empty.
struct Options
{
    juce::String preset, input, output;
    double rate = 48000.0;
    int block = 256;
};

/** CPU seconds spent so far by the given clock (the whole process, or the calling thread). */
double cpuSecondsOf (clockid_t clock)
{
    // The value means something only as a difference of two readings of the same clock, which is
    // how main uses it.
    timespec t {};
    clock_gettime (clock, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

// Returns the exit code for a bad command line, 2, which main passes on; failures later in the run
// give 1.
int usage()
{
    std::fprintf (stderr, "usage: offline_render --preset <file.vndvo | factory number 1..128> --in <audio file>\n"
                          "                      --out <file.wav> [--rate <Hz, default 48000>] [--block <samples, default 256>]\n");
    return 2;
}

// Reads the arguments as pairs of key and value, so i steps by two: with argc 7 the pairs start at
// 1, 3 and 5. An unknown key ends the parsing with false, and a repeated key keeps its last value.
bool parse (int argc, char** argv, Options& o)
{
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String key (argv[i]), value (argv[i + 1]);
        if (key == "--preset") o.preset = value;
        else if (key == "--in") o.input = value;
        else if (key == "--out") o.output = value;
        else if (key == "--rate") o.rate = value.getDoubleValue();
        else if (key == "--block") o.block = value.getIntValue();
        else return false;
    }
    // Text that is no number converts to 0, which the lower limits for rate and block refuse, so a
    // mistyped value ends in the usage text.
    return o.preset.isNotEmpty() && o.input.isNotEmpty() && o.output.isNotEmpty() && o.rate >= 8000.0
        && o.block >= 1 && o.block <= 8192;
}

/** The preset's bytes: a factory preset by number, or the first record of a container file. */
juce::Result loadPreset (qor::QorDevice& device, const juce::String& preset)
{
    qor::QorPresetInfoList records;
    juce::Result result = juce::Result::ok();
    // Digits alone mean a factory number and anything else a path: "12" is factory preset 12,
    // "12.vndvo" a file.
    if (preset.containsOnly ("0123456789"))
    {
        const int number = preset.getIntValue();
        juce::MemoryBlock block;
        // Preset 1 is resource 1286 and preset 128 is 1413. The range is tested first, so a number
        // outside it never becomes the id of some other resource.
        if (number < 1 || number > 128 || ! cmn::loadResource (1285 + number, block))
            return juce::Result::fail ("no factory preset " + preset);
        // The false makes the stream read the block in place without a copy, so the block has to
        // outlive the reading, as it does within this branch.
        juce::MemoryInputStream in (block, false);
        result = device.getFileManager()->readPresetsStream (&in, records, "factory.vndvo");
    }
    else
    {
        result = device.getFileManager()->readPresetsFile (juce::File::getCurrentWorkingDirectory().getChildFile (preset), records);
    }
    if (result.failed())
        return result;
    // A read can succeed and still give no record; front() below needs at least one.
    if (records.empty())
        return juce::Result::fail ("the container holds no preset");

    // A preset that cannot be parsed is reported through readError. It is checked before
    // setCellData, so the device never gets such a preset.
    auto data = device.createPresetData (records.front()->rawData);
    if (data->readError.isNotEmpty())
        return juce::Result::fail (data->readError + " (" + preset + ")");
    std::printf ("preset: %s (%d effects)\n", data->name.toRawUTF8(), data->chain.items.size());
    // The preset goes into cell 0, which is then made current. The chain is not ready on return:
    // the caller has to play blocks until isChainSettled() is true.
    device.setCellData (0, data, nullptr, true);
    device.setCurrentCell (0, nullptr);
    return juce::Result::ok();
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parse (argc, argv, options))
        return usage();

    // Declared before everything that uses JUCE, so that it is destroyed last, after the driver
    // and the device manager.
    juce::ScopedJuceInitialiser_GUI juce;
    qor::registerEffectModels();
    cmn::FlushToZero::enableForCurrentThread();  // this thread plays the audio thread

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // A relative path is taken from the working directory; getChildFile returns an absolute path
    // as it is.
    const auto inputFile = juce::File::getCurrentWorkingDirectory().getChildFile (options.input);
    juce::AudioBuffer<float> input;
    double fileRate = 0.0;
    if (const auto r = qor::bench::RenderInput::read (formats, inputFile, input, fileRate); r.failed())
    {
        std::fprintf (stderr, "%s\n", r.getErrorMessage().toRawUTF8());
        return 1;
    }
    // Without resampling, a differing rate changes pitch and length: 10 s at 44100 Hz played at
    // 48000 Hz last 9.19 s and sound higher. A difference of up to 0.5 Hz passes without a note.
    if (std::abs (fileRate - options.rate) > 0.5)
        std::fprintf (stderr, "note: the file's rate %.0f Hz is played as %.0f Hz (not resampled)\n", fileRate, options.rate);

    // The device plays a sample that is not a number as silence; the file is told so here.
    int nonFinite = 0;
    // Counts per channel, so a moment that is bad in both channels adds two to the number
    // reported.
    for (int c = 0; c < input.getNumChannels(); ++c)
        for (auto& x : std::span (input.getWritePointer (c), (size_t) input.getNumSamples()))
            if (! std::isfinite (x))
            {
                x = 0.0f;
                ++nonFinite;
            }
    if (nonFinite > 0)
        std::fprintf (stderr, "note: %d input samples that are not finite numbers are played as silence\n", nonFinite);

    const int total = input.getNumSamples();

    auto manager = std::make_shared<qor::QorDeviceManager>();
    manager->openDeviceNow();
    auto device = manager->getDevice();
    if (device == nullptr)
    {
        std::fprintf (stderr, "the device did not open\n");
        return 1;
    }
    qor::test::TestAudioDriver driver (*manager, options.rate, options.block);
    driver.start();
    if (const auto r = loadPreset (*device, options.preset); r.failed())
    {
        std::fprintf (stderr, "%s\n", r.getErrorMessage().toRawUTF8());
        return 1;
    }

    // Silent blocks until the preset's chain is built and has faded in, so the render starts on
    // the preset alone (the hand-over needs audio blocks to move on). A preset without effects
    // has an empty chain, which is just as settled. At least 0.1 s of them, so the input's fade-in
    // after starting (50 ms) has ended too.
    const auto silence = [] (float* const* ch, int channels, int len) {
        for (int c = 0; c < channels; ++c)
            std::fill_n (ch[c], len, 0.0f);
    };
    const auto until = juce::Time::getMillisecondCounter() + 20000;
    // Both minimums count: at 48 kHz this is 4800 samples, which blocks of 256 reach after 19
    // blocks, while blocks of 4096 get there after two and still play nine because of i >= 8.
    const auto warmUpSamples = (std::int64_t) std::ceil (0.1 * options.rate);
    std::int64_t played = 0;
    for (int i = 0;; ++i)
    {
        driver.block (options.block, silence);
        played += options.block;
        if (i >= 8 && played >= warmUpSamples && device->isChainSettled())
            break;
        if (juce::Time::getMillisecondCounter() > until)
        {
            std::fprintf (stderr, "the chain was not built in time\n");
            return 1;
        }
        // A timeout of 0 only asks whether jobs are left. The short sleep leaves processor time to
        // the pool thread; once the jobs are done, the blocks follow without pause to get through
        // the fade-in.
        if (! device->waitForJobs (0))
            juce::Thread::sleep (1); // the chain is still being built on the pool thread
    }

    // At least one sample long, so that an empty input still gets a valid buffer; the loops and
    // the writer below go by total, not by the buffer's length.
    juce::AudioBuffer<float> output (2, std::max (1, total));
    std::vector<double> blockSeconds;
    // Reserved in advance so that the vector does not reallocate during the render: 1000 samples
    // in blocks of 256 need 1000 / 256 + 1 = 4 entries.
    blockSeconds.reserve ((size_t) (total / options.block + 1));
    // Adds up the driver.block calls alone, whereas the CPU readings span the whole loop with its
    // bookkeeping.
    double wallSeconds = 0.0;
    // The wall clock counts whatever else the machine runs meanwhile; CPU time counts only this
    // render: the process's (the splitter's workers included) and the rendering thread's own.
    const double processCpuStart = cpuSecondsOf (CLOCK_PROCESS_CPUTIME_ID);
    const double threadCpuStart = cpuSecondsOf (CLOCK_THREAD_CPUTIME_ID);

    // The output is exactly as long as the input: the chain's delay stays at its start, and a tail
    // that would ring past the input's end is not rendered.
    for (int pos = 0; pos < total; pos += options.block)
    {
        // The last block may be shorter: with 1000 samples and blocks of 256 it starts at 768 and
        // holds 232.
        const int n = std::min (options.block, total - pos);
        const auto start = juce::Time::getHighResolutionTicks();
        driver.block (
            n,
            [&] (float* const* ch, int channels, int len) {
                // Channel 0 gets the input's first channel and every further one its second, so
                // the input buffer must hold two channels when the driver asks for more than one.
                for (int c = 0; c < channels; ++c)
                    std::copy_n (input.getReadPointer (std::min (c, 1), pos), len, ch[c]);
            },
            [&] (const float* const* ch, int channels, int len) {
                // Output channels after the second are dropped, as the buffer and the file are
                // stereo.
                for (int c = 0; c < std::min (channels, 2); ++c)
                    std::copy_n (ch[c], len, output.getWritePointer (c, pos));
            });
        const double seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
        blockSeconds.push_back (seconds);
        wallSeconds += seconds;
    }
    // Read before driver.stop(), so that shutting down does not count as rendering.
    const double processCpuSeconds = cpuSecondsOf (CLOCK_PROCESS_CPUTIME_ID) - processCpuStart;
    const double threadCpuSeconds = cpuSecondsOf (CLOCK_THREAD_CPUTIME_ID) - threadCpuStart;
    driver.stop();

    float peak = 0.0f;
    double sum = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < total; ++i)
        {
            const float v = output.getSample (c, i);
            peak = std::max (peak, std::abs (v));
            sum += (double) v * v;
        }
    // The sum runs over both channels, hence the division by 2 * total: a constant 0.5 in both
    // gives an RMS of 0.5. An empty input gives 0 instead of a division by zero.
    const double rms = total > 0 ? std::sqrt (sum / (2.0 * total)) : 0.0;

    const auto outFile = juce::File::getCurrentWorkingDirectory().getChildFile (options.output);
    // FileOutputStream appends to a file that exists, so an earlier render has to go first.
    outFile.deleteFile();
    juce::WavAudioFormat wav;
    // The 24-bit file clips samples beyond full scale, while the peak was taken from the float
    // buffer and can therefore read above 0 dBFS.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (outFile), options.rate, 2, 24, {}, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (output, 0, total))
    {
        std::fprintf (stderr, "cannot write %s\n", outFile.getFullPathName().toRawUTF8());
        return 1;
    }

    // Sorting puts the worst block last and the median in the middle; with an even count it is the
    // upper of the two middle values, such as index 2 of 4.
    std::sort (blockSeconds.begin(), blockSeconds.end());
    // The time one full block lasts, and so the longest it may take in real time: 256 samples at
    // 48 kHz give 5.333 ms.
    const double deadline = options.block / options.rate;
    const double median = blockSeconds.empty() ? 0.0 : blockSeconds[blockSeconds.size() / 2];
    const double worst = blockSeconds.empty() ? 0.0 : blockSeconds.back();
    const double audioSeconds = total / options.rate;

    std::printf ("rendered %.2f s at %.0f Hz in blocks of %d\n", audioSeconds, options.rate, options.block);
    // Audio time over time spent: 10 s rendered in 0.5 s give 20. Zero time spent, as with an
    // empty input, prints 0.
    const auto factor = [audioSeconds] (double spent) { return spent > 0.0 ? audioSeconds / spent : 0.0; };
    std::printf ("real-time factor: %.1f by the wall clock, %.1f by the process's CPU time, %.1f by the rendering "
                 "thread's CPU time (audio seconds per second)\n",
                 factor (wallSeconds), factor (processCpuSeconds), factor (threadCpuSeconds));
    std::printf ("CPU time per second of audio: %.3f ms (process), %.3f ms (rendering thread)\n",
                 audioSeconds > 0.0 ? processCpuSeconds / audioSeconds * 1e3 : 0.0,
                 audioSeconds > 0.0 ? threadCpuSeconds / audioSeconds * 1e3 : 0.0);
    std::printf ("block time: median %.3f ms, worst %.3f ms, deadline %.3f ms\n", median * 1e3, worst * 1e3, deadline * 1e3);
    // The floor of -200 dB gives silence a finite figure to print; a peak of 0.5 reads about -6.02
    // dBFS.
    std::printf ("output: peak %.2f dBFS, RMS %.2f dBFS\n", juce::Decibels::gainToDecibels (peak, -200.0f),
                 juce::Decibels::gainToDecibels ((float) rms, -200.0f));
    return 0;
}
