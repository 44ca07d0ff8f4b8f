/*
 * Provides an audio device without hardware, whose own thread calls the audio callback at the pace
 * a real device would. Input comes from a file decoded when the device opens and repeated
 * endlessly, or is silent. Output can go through a ring buffer to a second thread that writes it
 * to a file. Opening prepares the buffers before the device thread starts, and closing stops that
 * thread before the capture is destroyed, so neither needs a lock. The callback pointer does
 * change while the thread runs and is guarded by one.
 */
#include "common/app/NullAudioIODeviceType.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <iostream>
#include <limits>
#include <vector>

namespace cmn
{
namespace
{
constexpr int numChannels = 2;

/** The samples the open device has handed to its capture; -1 while none captures. [audio writes] */
std::atomic<juce::int64> capturePosition { -1 };

/** Decodes the file and converts it to the rate, as numChannels channels (a mono file feeds both);
    an empty buffer when the file cannot be read. [message or opening thread] */
juce::AudioBuffer<float> loadLoopedInput (const juce::File& file, double rate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (file.existsAsFile() ? formats.createReaderFor (file) : nullptr);
    // Rejects empty or invalid audio, which the loop and the rate conversion could not handle, and
    // lengths that would bring the int sample counts near their limit.
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->sampleRate <= 0.0
        || reader->lengthInSamples > (juce::int64) std::numeric_limits<int>::max() / 4)
    {
        std::cerr << "Null audio device: cannot read the input file " << file.getFullPathName() << "; the input stays silent\n";
        return {};
    }

    const int length = (int) reader->lengthInSamples;
    // At least one channel is allocated, so the channel lookups below cannot produce index -1.
    juce::AudioBuffer<float> decoded ((int) juce::jmax (1u, reader->numChannels), length);
    reader->read (&decoded, 0, length, 0, true, true);

    // At equal rates the samples are copied unchanged. The source channel is capped at the last
    // one: mono gives 0 and 0, a file with six channels gives 0 and 1.
    if (std::abs (reader->sampleRate - rate) < 1.0e-9)
    {
        juce::AudioBuffer<float> result (numChannels, length);
        for (int ch = 0; ch < numChannels; ++ch)
            result.copyFrom (ch, 0, decoded, juce::jmin (ch, decoded.getNumChannels() - 1), 0, length);
        return result;
    }

    // Source samples per device sample: a 48000 Hz file on a 96000 Hz device gives 0.5, so 1000
    // samples become 2000. At least one sample is kept, since an empty result would mean silence.
    const double ratio = reader->sampleRate / rate;
    const int converted = juce::jmax (1, (int) std::llround ((double) length / ratio));
    juce::AudioBuffer<float> result (numChannels, converted);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        // The loop wraps, so the interpolator reads a little of the start again past the end; its
        // input starts ahead by its latency, so the converted loop is not delayed.
        const int source = juce::jmin (ch, decoded.getNumChannels() - 1);
        const auto latency = (size_t) juce::LagrangeInterpolator::getBaseLatency();
        std::vector<float> padded ((size_t) length + 8);
        // With a latency of 2 and a length of 100, for example, entry 0 takes sample 2 and entry
        // 98 wraps to sample 0. The modulo also covers files shorter than the padding.
        for (size_t i = 0; i < padded.size(); ++i)
            padded[i] = decoded.getSample (source, (int) ((i + latency) % (size_t) length));
        // The interpolator remembers past samples, so each channel gets a fresh one.
        juce::LagrangeInterpolator interpolator;
        interpolator.process (ratio, padded.data(), result.getWritePointer (ch), converted, (int) padded.size(), 0);
    }
    return result;
}

/** Writes the device outputs to a 32-bit float WAV file: the audio thread pushes into a lock-free
    FIFO, a writer thread drains it every few milliseconds, and the destructor writes what is left
    and finishes the file. */
class OutputCapture final : private juce::Thread
{
public:
    static std::unique_ptr<OutputCapture> create (const juce::File& file, double rate)
    {
        // A JUCE file stream opens an existing file at its end, so an old capture must be deleted
        // or the new one would be appended to it.
        file.deleteFile();
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
        if (stream == nullptr)
        {
            std::cerr << "Null audio device: cannot write the capture file " << file.getFullPathName() << "\n";
            return {};
        }
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, numChannels, 32, {}, 0));
        if (writer == nullptr)
            return {};
        // The writer owns the stream once it has been created. Releasing it only now lets the
        // failure path above still delete the stream.
        stream.release();
        // The ring holds about four seconds, 192000 samples per channel at 48000 Hz, which is how
        // long the writer thread can fall behind before blocks are dropped.
        return std::unique_ptr<OutputCapture> (new OutputCapture (std::move (writer), (int) rate * 4));
    }

    ~OutputCapture() override
    {
        // The FIFO allows one reader at a time, so the thread has to end before this final drain.
        // Resetting the writer afterwards completes the file.
        stopThread (5000);
        drain();
        writer->flush();
        writer.reset();
        if (dropped.load() > 0)
            std::cerr << "Null audio device: the capture lost " << dropped.load() << " samples\n";
    }

    /** Queues one block; a block that does not fit is dropped and counted (it never reaches the
        file, so the capture position does not move). [audio] */
    void push (const float* const* channels, int numSamples) noexcept
    {
        int start1, size1, start2, size2;
        // The free space may wrap round the end of the ring: with a capacity of 100 and the write
        // position at 90, 20 samples split into 10 at index 90 and 10 at index 0.
        fifo.prepareToWrite (numSamples, start1, size1, start2, size2);
        // Returning without finishedWrite leaves the FIFO unchanged, so blocks are stored whole or
        // not at all.
        if (size1 + size2 < numSamples)
        {
            dropped.fetch_add (numSamples);
            return;
        }
        for (int ch = 0; ch < numChannels; ++ch)
        {
            if (size1 > 0)
                ring.copyFrom (ch, start1, channels[ch], size1);
            if (size2 > 0)
                ring.copyFrom (ch, start2, channels[ch] + size1, size2);
        }
        // Makes the samples visible to the writer thread, so it must follow the copies. The
        // position moves after that and counts queued samples, which may not be in the file yet.
        fifo.finishedWrite (size1 + size2);
        capturePosition.fetch_add (size1 + size2);
    }

private:
    OutputCapture (std::unique_ptr<juce::AudioFormatWriter> w, int capacity)
        : juce::Thread ("null device capture"), writer (std::move (w)), fifo (capacity), ring (numChannels, capacity)
    {
        // The thread uses the writer, the FIFO and the ring, all of which are initialised by this
        // point.
        startThread();
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            drain();
            // Stopping the thread also wakes this wait, so shutdown need not sit out the 10 ms.
            wait (10);
        }
    }

    void drain()
    {
        int start1, size1, start2, size2;
        // Takes what is ready at this moment; samples pushed during the write stay for the next
        // pass.
        fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);
        writePart (start1, size1);
        writePart (start2, size2);
        fifo.finishedRead (size1 + size2);
    }

    void writePart (int start, int size)
    {
        if (size <= 0)
            return;
        const float* parts[numChannels];
        for (int ch = 0; ch < numChannels; ++ch)
            parts[ch] = ring.getReadPointer (ch, start);
        writer->writeFromFloatArrays (parts, numChannels, size);
    }

    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::AbstractFifo fifo;
    juce::AudioBuffer<float> ring;
    std::atomic<long long> dropped { 0 };
};

class NullAudioIODevice final : public juce::AudioIODevice, private juce::Thread
{
public:
    explicit NullAudioIODevice (NullAudioIODeviceType::Options o)
        : juce::AudioIODevice (NullAudioIODeviceType::deviceName, NullAudioIODeviceType::typeName),
          juce::Thread ("null audio device"),
          options (std::move (o))
    {
    }

    // Closes here, while the members used by the device thread still exist.
    ~NullAudioIODevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "Output 1", "Output 2" }; }
    juce::StringArray getInputChannelNames() override { return { "Input 1", "Input 2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0, 88200.0, 96000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 32, 64, 128, 256, 512, 1024, 2048 }; }
    int getDefaultBufferSize() override { return 512; }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double newSampleRate, int bufferSizeSamples) override
    {
        // Reopening first stops the device thread, since the buffers, the loop and the capture are
        // replaced below without a lock.
        close();
        sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
        blockSize = bufferSizeSamples > 0 ? bufferSizeSamples : getDefaultBufferSize();
        activeInputs = inputChannels;
        // Clears the bits above the two real channels: a request for channels 0 to 3 leaves 0 and
        // 1. An empty mask has highest bit -1, which makes the range empty.
        activeInputs.setRange (numChannels, activeInputs.getHighestBit() + 1, false);
        activeOutputs = outputChannels;
        activeOutputs.setRange (numChannels, activeOutputs.getHighestBit() + 1, false);
        inputs.setSize (numChannels, blockSize);
        outputs.setSize (numChannels, blockSize);
        inputs.clear();
        // An unreadable input file or a capture that cannot be created does not fail the opening:
        // the device then runs with silent input or without capturing.
        loopedInput = options.inputFile != juce::File() ? loadLoopedInput (options.inputFile, sampleRate)
                                                        : juce::AudioBuffer<float>();
        loopPosition = 0;
        capture.reset();
        if (options.captureFile != juce::File())
            capture = OutputCapture::create (options.captureFile, sampleRate);
        capturePosition.store (capture != nullptr ? 0 : -1);
        isDeviceOpen = true;
        // Started last, when everything the thread reads is in place. It keeps time without doing
        // audio work until start supplies a callback.
        startThread (juce::Thread::Priority::high);
        return {};
    }

    void close() override
    {
        // The callback is detached and notified first, then the thread is stopped, and only then
        // may the capture go, because the thread pushes into it.
        stop();
        stopThread (2000);
        // The position is shared by the whole process, so a device without a capture leaves it
        // alone.
        if (capture != nullptr)
            capturePosition.store (-1);
        capture.reset();
        isDeviceOpen = false;
    }

    bool isOpen() override { return isDeviceOpen; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback == nullptr || ! isDeviceOpen)
            return;
        // The callback prepares itself before the pointer is published; in the other order the
        // device thread could call it unprepared. The lock is not held meanwhile.
        newCallback->audioDeviceAboutToStart (this);
        const juce::ScopedLock sl (callbackLock);
        callback = newCallback;
    }

    void stop() override
    {
        juce::AudioIODeviceCallback* old = nullptr;
        {
            const juce::ScopedLock sl (callbackLock);
            // The device thread holds this lock for a whole block, so the swap waits for a running
            // block to finish. After it the old callback gets no more audio and can be told that
            // it has stopped.
            std::swap (old, callback);
        }
        if (old != nullptr)
            old->audioDeviceStopped();
    }

    bool isPlaying() override
    {
        const juce::ScopedLock sl (callbackLock);
        return callback != nullptr;
    }

    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    // [audio] Calls the callback once per block period, keeping the long-run rate exact; after a stall
    // it restarts the schedule instead of racing to catch up.
    void run() override
    {
        // A block of 512 samples at 44100 Hz lasts about 11.61 ms.
        const double periodMs = 1000.0 * blockSize / sampleRate;
        auto next = juce::Time::getMillisecondCounterHiRes();

        while (! threadShouldExit())
        {
            {
                const juce::ScopedLock sl (callbackLock);
                if (callback != nullptr)
                {
                    fillInputs();
                    // Channels the callback leaves untouched are silent instead of repeating the
                    // previous block.
                    outputs.clear();
                    const juce::AudioIODeviceCallbackContext context;
                    callback->audioDeviceIOCallbackWithContext (inputs.getArrayOfReadPointers(), numChannels,
                                                                outputs.getArrayOfWritePointers(), numChannels,
                                                                blockSize, context);
                    // Reached only with a callback attached, so stopped periods add nothing to the
                    // capture, not even silence.
                    if (capture != nullptr)
                        capture->push (outputs.getArrayOfReadPointers(), blockSize);
                }
            }

            // Advances from the planned time, not from the current one, so errors do not add up.
            // With 11.6 ms periods the first wait is cut to 11 ms, and the next becomes 12 to make
            // up for it.
            next += periodMs;
            const auto now = juce::Time::getMillisecondCounterHiRes();
            // Shorter delays are caught up by skipping waits; beyond ten periods, about 116 ms in
            // the example above, the missed blocks are given up.
            if (next < now - 10.0 * periodMs)
                next = now;
            const auto waitMs = (int) (next - now);
            if (waitMs > 0)
                wait (waitMs);
        }
    }

    // [audio] The next block of the looped input file, or silence without one.
    void fillInputs() noexcept
    {
        // The empty case must leave early, because the modulo below needs a length above zero.
        const int length = loopedInput.getNumSamples();
        if (length == 0)
        {
            inputs.clear();
            return;
        }
        for (int done = 0; done < blockSize;)
        {
            // Copies up to the end of the block or of the loop, whichever is nearer. With 700 loop
            // samples and blocks of 512, the second block takes 188 from position 512 and 324 from
            // the start. A loop shorter than a block repeats within it.
            const int n = juce::jmin (blockSize - done, length - loopPosition);
            for (int ch = 0; ch < numChannels; ++ch)
                inputs.copyFrom (ch, done, loopedInput, ch, loopPosition, n);
            done += n;
            loopPosition = (loopPosition + n) % length;
        }
    }

    const NullAudioIODeviceType::Options options;
    juce::AudioBuffer<float> loopedInput; // set while closed, read by the device thread
    int loopPosition = 0;                 // [audio]
    std::unique_ptr<OutputCapture> capture; // made and dropped while the device thread is stopped; [audio] pushes
    // Guards the callback pointer and is held while the callback runs, so stop and isPlaying may
    // wait up to one block.
    juce::CriticalSection callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::AudioBuffer<float> inputs, outputs;
    juce::BigInteger activeInputs, activeOutputs;
    double sampleRate = 44100.0;
    int blockSize = 512;
    bool isDeviceOpen = false;
};
} // namespace

NullAudioIODeviceType::Options NullAudioIODeviceType::Options::fromEnvironment()
{
    Options result;
    // An absolute path is used as it is, a relative one starts at the current working directory,
    // and an unset or empty variable gives an empty File, which turns that feature off.
    auto pathOf = [] (const char* name) {
        const auto value = juce::SystemStats::getEnvironmentVariable (name, {});
        return juce::File::isAbsolutePath (value) ? juce::File (value)
               : value.isNotEmpty()               ? juce::File::getCurrentWorkingDirectory().getChildFile (value)
                                                  : juce::File();
    };
    result.inputFile = pathOf ("QOR_NULL_AUDIO_INPUT");
    result.captureFile = pathOf ("QOR_NULL_AUDIO_CAPTURE");
    return result;
}

juce::int64 NullAudioIODeviceType::getCapturePosition() noexcept
{
    return capturePosition.load();
}

// The environment is read once, here; devices created later get a copy of these options.
NullAudioIODeviceType::NullAudioIODeviceType()
    : NullAudioIODeviceType (Options::fromEnvironment())
{
}

NullAudioIODeviceType::NullAudioIODeviceType (Options o)
    : juce::AudioIODeviceType (typeName), options (std::move (o))
{
}

juce::StringArray NullAudioIODeviceType::getDeviceNames (bool) const
{
    return { deviceName };
}

int NullAudioIODeviceType::getDefaultDeviceIndex (bool) const
{
    return 0;
}

int NullAudioIODeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool) const
{
    return device != nullptr && device->getName() == deviceName ? 0 : -1;
}

juce::AudioIODevice* NullAudioIODeviceType::createDevice (const juce::String& outputDeviceName,
                                                          const juce::String& inputDeviceName)
{
    // One matching name is enough, and two empty names mean the default device. Other combinations
    // give null, for instance an unknown output name with an empty input name.
    const bool wanted = outputDeviceName == deviceName || inputDeviceName == deviceName
                        || (outputDeviceName.isEmpty() && inputDeviceName.isEmpty());
    return wanted ? new NullAudioIODevice (options) : nullptr;
}
} // namespace cmn
