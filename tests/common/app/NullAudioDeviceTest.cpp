// The null device's headless options: a looped input file and a capture of the outputs.
#include "common/app/NullAudioIODeviceType.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace
{
using Options = cmn::NullAudioIODeviceType::Options;

// createTempFile() only picks an unused name; the constructor makes the folder. Tests declare this
// first, so it is destroyed last, after the readers and devices that use files in it.
struct NullDeviceTempFolder
{
    NullDeviceTempFolder() { folder.createDirectory(); }
    ~NullDeviceTempFolder() { folder.deleteRecursively(); }
    juce::File folder = juce::File::createTempFile ("nulldev");
};

void writeMonoWav (const juce::File& file, const std::vector<float>& samples, double rate)
{
    // A file output stream starts at the end of an existing file, so an old one has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    ASSERT_NE (stream, nullptr);
    // At 32 bits the WAV writer stores floats, so the samples come back unchanged and the loop
    // test can compare them for equality.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    // The writer owns the stream from here on. Releasing it only after the check lets the
    // unique_ptr still free it if no writer was made.
    stream.release();
    const float* channels[] = { samples.data() };
    ASSERT_TRUE (writer->writeFromFloatArrays (channels, 1, (int) samples.size()));
}

/** Records the first `wanted` input samples of both channels into storage made beforehand, writes a
    running counter to the outputs and counts the device thread's allocations between blocks. */
class RecordingCallback : public juce::AudioIODeviceCallback
{
public:
    // Both vectors get their full size here, so recording allocates nothing on the device thread.
    explicit RecordingCallback (int wanted) : left ((size_t) wanted), right ((size_t) wanted) {}

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        // Compares the thread's count with the one taken at the end of the previous block, so what
        // shows up is the device's own work in between. The first block is left out: it has no
        // earlier count to compare with.
        const auto allocationsNow = qor::test::allocationsOnCurrentThread();
        if (blocks.load() >= 1 && allocationsNow != lastAllocations)
            allocatingBlocks.fetch_add (1);
        const int done = recorded.load();
        // Limits the copy to the room left. With 3500 wanted and blocks of 1024, the fourth block
        // starts at 3072 and stores 428 samples; later blocks store none.
        const int n = juce::jmin (numSamples, (int) left.size() - done);
        if (numInputs >= 2)
            for (int i = 0; i < n; ++i)
            {
                left[(size_t) (done + i)] = inputs[0][i];
                right[(size_t) (done + i)] = inputs[1][i];
            }
        // Advances even when fewer than two inputs were offered, in which case the vectors keep
        // their zeros.
        recorded.store (done + juce::jmax (0, n));
        if (done + juce::jmax (0, n) == (int) left.size())
            full.signal();

        for (int i = 0; i < numSamples; ++i)
        {
            // The index runs on across blocks, so a lost, repeated or shifted block shows in the
            // captured file. Index 0 gives -1.0 and 32768 gives 0.
            const auto value = outputValue (written.load() + i);
            for (int ch = 0; ch < numOutputs; ++ch)
                outputs[ch][i] = ch == 0 ? value : -value;
        }
        written.fetch_add (numSamples);
        blocks.fetch_add (1);
        // Taken last, so allocations made inside this callback are not charged to the device.
        lastAllocations = qor::test::allocationsOnCurrentThread();
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    /** A value no sample repeats within a run, exact in a float. */
    static float outputValue (int index) { return (float) ((index % 65536) - 32768) / 32768.0f; }

    std::vector<float> left, right;
    std::atomic<int> recorded { 0 };
    std::atomic<int> written { 0 };
    std::atomic<int> blocks { 0 };
    std::atomic<int> allocatingBlocks { 0 };
    // Needs no atomic, since only the device thread uses it.
    long long lastAllocations = 0;
    juce::WaitableEvent full;
};

/** Opens the null device with the options, runs it until the callback recorded all it wants (or
    the time-out passed) and closes it. */
void run (const Options& options, RecordingCallback& callback, double rate, int blockSize)
{
    cmn::NullAudioIODeviceType type (options);
    std::unique_ptr<juce::AudioIODevice> device (type.createDevice (cmn::NullAudioIODeviceType::deviceName,
                                                                    cmn::NullAudioIODeviceType::deviceName));
    ASSERT_NE (device, nullptr);
    // The channel sets are bit masks: 3 sets bits 0 and 1, which means two inputs and two outputs.
    // An empty string from open() means success.
    ASSERT_EQ (device->open (3, 3, rate, blockSize), juce::String());
    device->start (&callback);
    // A time-out is not reported here; callers find it by checking how much was recorded or
    // written.
    callback.full.wait (20000);
    // Stopping comes before the return, so the caller can read the callback's vectors without the
    // device thread still writing to them.
    device->stop();
    device->close();
}

TEST (NullAudioDevice, InputFileIsPlayedInALoopOnBothChannels)
{
    NullDeviceTempFolder temp;
    std::vector<float> samples (1000);
    // The small sawtooth of period 7 on top of the sine helps to make a read from the wrong
    // position visible.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::sin ((float) i * 0.37f) * 0.5f + (float) (i % 7) * 0.01f;
    const auto file = temp.folder.getChildFile ("di.wav");
    writeMonoWav (file, samples, 44100.0);

    // None of these sizes divides 1000, so the loop's seam falls inside a block. With 512 the file
    // ends 488 samples into the second block, and the rest must come from its start.
    for (int blockSize : { 64, 512, 1024 })
    {
        RecordingCallback callback (3500);
        run ({ file, {} }, callback, 44100.0, blockSize);
        ASSERT_EQ (callback.recorded.load(), 3500) << blockSize;
        for (size_t i = 0; i < callback.left.size(); ++i)
        {
            // The expected value wraps with the file: device sample 2500 is file sample 500. Both
            // channels carry the one mono track.
            ASSERT_EQ (callback.left[i], samples[i % samples.size()]) << "sample " << i << " block " << blockSize;
            ASSERT_EQ (callback.right[i], samples[i % samples.size()]) << "sample " << i << " block " << blockSize;
        }
        EXPECT_EQ (callback.allocatingBlocks.load(), 0) << blockSize;
    }
}

TEST (NullAudioDevice, InputFileIsConvertedToTheDeviceRate)
{
    NullDeviceTempFolder temp;
    // 40 whole periods of 441 Hz at 22050 Hz.
    constexpr double fileRate = 22050.0, frequency = 441.0;
    // One period is 22050 / 441 = 50 samples, so 2000 samples end exactly where the sine begins
    // again.
    std::vector<float> samples (2000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) i / fileRate));
    const auto file = temp.folder.getChildFile ("low-rate.wav");
    writeMonoWav (file, samples, fileRate);

    for (double deviceRate : { 44100.0, 48000.0 })
    {
        // Within the first pass of the loop the input is the same sine at the device rate.
        const int firstPass = (int) (2000.0 * deviceRate / fileRate) - 8;
        // At 44100 Hz the pass is 4000 samples long and 3992 are recorded; at 48000 Hz it is about
        // 4353.7 and 4345 are recorded.
        RecordingCallback callback (firstPass);
        run ({ file, {} }, callback, deviceRate, 256);
        ASSERT_EQ (callback.recorded.load(), firstPass);
        double worst = 0.0;
        // The first 8 samples are not judged, just as firstPass leaves off the last 8, so the ends
        // of the pass do not count.
        for (int i = 8; i < firstPass; ++i)
        {
            const double expected = 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / deviceRate);
            worst = std::max (worst, std::abs (callback.left[(size_t) i] - expected));
        }
        // Conversion is not exact, so the worst error is bounded: 0.002 against an amplitude of
        // 0.5 is 0.4 percent.
        EXPECT_LT (worst, 2.0e-3) << deviceRate;
    }
}

TEST (NullAudioDevice, UnreadableInputLeavesTheInputSilent)
{
    NullDeviceTempFolder temp;
    const auto text = temp.folder.getChildFile ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("not audio"));

    for (const auto& file : { text, temp.folder.getChildFile ("missing.wav") })
    {
        RecordingCallback callback (2048);
        // run() also asserts that open() succeeds, so a bad input file must not keep the device
        // from starting.
        run ({ file, {} }, callback, 44100.0, 512);
        ASSERT_EQ (callback.recorded.load(), 2048);
        for (size_t i = 0; i < callback.left.size(); ++i)
            ASSERT_EQ (callback.left[i], 0.0f) << file.getFileName() << " sample " << i;
    }
}

TEST (NullAudioDevice, CaptureHoldsExactlyWhatTheCallbackWrote)
{
    NullDeviceTempFolder temp;
    const auto capture = temp.folder.getChildFile ("out.wav");

    // Both rounds write to the same path. The second must replace the first file, or the rate and
    // length checks would fail.
    for (double rate : { 44100.0, 48000.0 })
    {
        RecordingCallback callback (20000);
        run ({ {}, capture }, callback, rate, 333);
        // The device may play more blocks before it is stopped, so the file is compared with what
        // was really written. At 333 samples a block, 20000 are first passed after 61 blocks, at
        // 20313.
        const int written = callback.written.load();
        ASSERT_GE (written, 20000);
        EXPECT_EQ (callback.allocatingBlocks.load(), 0) << rate;

        juce::WavAudioFormat wav;
        // The reader takes over the released stream; the true argument has the stream deleted if
        // no reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (capture.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, rate);
        ASSERT_EQ (reader->numChannels, 2u);
        // Equality shows that nothing is lost at the end when the device closes and that no
        // silence is added.
        ASSERT_EQ (reader->lengthInSamples, (juce::int64) written) << rate;

        juce::AudioBuffer<float> read (2, written);
        reader->read (&read, 0, written, 0, true, true);
        for (int i = 0; i < written; ++i)
        {
            ASSERT_EQ (read.getSample (0, i), RecordingCallback::outputValue (i)) << "sample " << i;
            // The right channel is the negated left, so swapped or duplicated channels would be
            // noticed.
            ASSERT_EQ (read.getSample (1, i), -RecordingCallback::outputValue (i)) << "sample " << i;
        }
    }
}

/** Notes, at the start of each block, the capture position the device reports, into storage made
    beforehand; writes the same running counter as RecordingCallback. */
class PositionCallback : public juce::AudioIODeviceCallback
{
public:
    // Starts at -2, which is neither a file position nor the -1 for no capture, so a slot that was
    // never filled fails the comparison.
    explicit PositionCallback (int wantedBlocks) : positions ((size_t) wantedBlocks, -2) {}

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        const int block = blocks.load();
        // The device keeps calling after the wanted blocks, until it is stopped; the extra ones
        // are not noted.
        if (block < (int) positions.size())
            positions[(size_t) block] = cmn::NullAudioIODeviceType::getCapturePosition();
        for (int i = 0; i < numSamples; ++i)
            for (int ch = 0; ch < numOutputs; ++ch)
                outputs[ch][i] = RecordingCallback::outputValue (written + i);
        written += numSamples;
        // Equality holds for one block only, the last one wanted, so the event is signalled once.
        if (blocks.fetch_add (1) + 1 == (int) positions.size())
            full.signal();
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::vector<juce::int64> positions;
    int written = 0;
    std::atomic<int> blocks { 0 };
    juce::WaitableEvent full;
};

// The capture position a block sees is where that block lands in the capture file, whatever the
// block size; it is -1 without a capture and once the device has closed.
TEST (NullAudioDevice, CapturePositionIsWhereTheNextBlockLandsInTheFile)
{
    NullDeviceTempFolder temp;
    const auto capture = temp.folder.getChildFile ("out.wav");
    constexpr int blocks = 16;

    for (const int blockSize : { 1, 333, 4096 })
        for (const bool capturing : { true, false })
        {
            PositionCallback callback (blocks);
            {
                // A default File as the capture turns capturing off. The scope ends the device and
                // its type before the position and the file are checked.
                cmn::NullAudioIODeviceType type ({ {}, capturing ? capture : juce::File() });
                std::unique_ptr<juce::AudioIODevice> device (type.createDevice (cmn::NullAudioIODeviceType::deviceName,
                                                                                cmn::NullAudioIODeviceType::deviceName));
                ASSERT_NE (device, nullptr);
                ASSERT_EQ (device->open (3, 3, 48000.0, blockSize), juce::String());
                device->start (&callback);
                ASSERT_TRUE (callback.full.wait (20000)) << blockSize;
                device->stop();
                device->close();
            }
            EXPECT_EQ (cmn::NullAudioIODeviceType::getCapturePosition(), -1) << "after closing";
            // Block k starts after k full blocks: with 333 samples, block 3 must report 999.
            for (int k = 0; k < blocks; ++k)
                ASSERT_EQ (callback.positions[(size_t) k], capturing ? (juce::int64) k * blockSize : -1)
                    << "block " << k << " of " << blockSize << (capturing ? ", capturing" : "");
            if (! capturing)
                continue;

            // The block noted at a position starts there in the file.
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (capture.createInputStream().release(), true));
            ASSERT_NE (reader, nullptr);
            // At least, not exactly, because blocks played after the sixteenth are captured too.
            ASSERT_GE (reader->lengthInSamples, (juce::int64) blocks * blockSize);
            juce::AudioBuffer<float> read (2, 1);
            // Probes blocks 0, 5, 10 and 15. The furthest start is 15 * 4096 = 61440, below the
            // 65536 at which the counter repeats, so a wrong position cannot match by wrapping
            // round.
            for (int k = 0; k < blocks; k += 5)
            {
                reader->read (&read, 0, 1, callback.positions[(size_t) k], true, true);
                EXPECT_EQ (read.getSample (0, 0), RecordingCallback::outputValue (k * blockSize)) << "block " << k;
            }
        }
}
} // namespace
