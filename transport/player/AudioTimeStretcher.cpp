/*
 * Stretches a source in time with a RubberBand engine and passes the result to the audio thread
 * through one ring per channel. useTimeSlice measures the free room, feedEngine pushes source
 * blocks until the engine can supply that much, and drainEngine moves the output into the rings,
 * from which read copies it. Except at ratio 1, the constructor fills the rings to getStartupFill
 * before it returns. A refused configuration has no engine and is not registered with the thread,
 * so read returns 0.
 */
#include "transport/player/AudioTimeStretcher.h"

#include "common/dsp/FlushToZero.h"

#include <rubberband/RubberBandStretcher.h>

#include <mutex>

namespace cmn
{
namespace
{
constexpr int inputBlockSamples = 2048; // the engine is fed in blocks of this size, whatever the device's
constexpr int fifoBlocks = 64;          // device blocks each ring holds
constexpr int stretchBusyMs = 1;
constexpr int stretchIdleMs = 50;
constexpr int startupPollMs = 5;
} // namespace

AudioTimeStretcher::AudioTimeStretcher (juce::AudioSource* s, AppTimeSliceThread* t, int deviceBlockSize, int channels,
                                        double playbackRate, double deviceRate)
    : ratio (playbackRate),
      source (s),
      thread (t),
      capacity (juce::jmax (fifoBlocks * deviceBlockSize, 2 * deviceBlockSize)),
      numChannels (channels == 1 || channels == 2 ? channels : 0),
      sampleRate (deviceRate),
      blockSize (deviceBlockSize)
{
    jassert (source != nullptr && thread != nullptr);
    jassert (ratio > 0.0); // the player plays a rate of 0 or below as 1.0
    if (ratio <= 0.0 || numChannels == 0 || deviceRate < 1.0)
    {
        numChannels = 0; // refused: silent, never fed
        return;
    }

    active = true;
    inputBlock.setSize (numChannels, inputBlockSamples);
    inputBlock.clear();
    outputScratch.assign ((size_t) numChannels, std::vector<float> ((size_t) capacity + 1));
    for (auto& channel : outputScratch)
        scratchPointers.push_back (channel.data());
    // These pointers are taken once, so inputBlock must not be resized afterwards.
    for (int ch = 0; ch < numChannels; ++ch)
        inputPointers.push_back (inputBlock.getReadPointer (ch));

    using RB = RubberBand::RubberBandStretcher;
    engine = std::make_unique<RB> ((size_t) (int) sampleRate, (size_t) numChannels,
                                   RB::OptionProcessRealTime | RB::OptionStretchPrecise | RB::OptionEngineFaster
                                       | RB::OptionTransientsMixed,
                                   1.0 / ratio, 1.0);
    engine->setMaxProcessSize (inputBlockSamples);

    // The slot beyond the capacity stays empty, so that equal indexes mean an empty ring, never a
    // full one.
    fifos.assign ((size_t) numChannels, std::vector<float> ((size_t) capacity + 1, 0.0f));

    // The engine's latency and a device block of the source are skipped, in pieces that fit
    // the input block.
    for (int left = (int) engine->getLatency() + blockSize; left > 0;)
    {
        // The client is not registered yet, so no pass reads the source meanwhile. A total of 5000
        // samples would go as 2048, 2048 and 904.
        const int piece = juce::jmin (left, inputBlockSamples);
        source->getNextAudioBlock (juce::AudioSourceChannelInfo (&inputBlock, 0, piece));
        discardedAtStart += piece;
        left -= piece;
    }

    thread->addTimeSliceClient (this);
    // The wait below would never end at this rate, since useTimeSlice then fills nothing.
    if (ratio == 1.0)
        return; // idles: the player plays the chain itself at this rate

    if (! thread->isThreadRunning())
    {
        while (getNumReady() < getStartupFill() && useTimeSlice() == stretchBusyMs && freeRoom() > 0)
        {
        }
        return;
    }
    while (getNumReady() < getStartupFill())
    {
        thread->moveToFrontOfQueue (this);
        juce::Thread::sleep (startupPollMs);
    }
}

AudioTimeStretcher::~AudioTimeStretcher()
{
    // The data thread only tries this lock, so a pass that finds it held gives up instead of
    // waiting for the destructor.
    const std::scoped_lock sl (engineLock);
    thread->removeTimeSliceClient (this);
    active = false;
}

int AudioTimeStretcher::getStartupFill() const noexcept
{
    // Blocks of 512 give a capacity of 32768, so at 44100 Hz the fill is 11025; blocks of 64 give
    // 4096 and a fill of 2048.
    return juce::jmin (capacity / 2, (int) sampleRate / 4);
}

double AudioTimeStretcher::getEngineTimeRatio() const
{
    return engine != nullptr ? engine->getTimeRatio() : 0.0;
}

int AudioTimeStretcher::getEngineLatency() const
{
    return engine != nullptr ? (int) engine->getLatency() : 0;
}

int AudioTimeStretcher::getNumReady() const noexcept
{
    const int size = capacity + 1;
    // Adding size keeps the difference positive once the write index has wrapped: write 5 and read
    // 32760 with size 32769 give 14.
    return (writeIndex.load (std::memory_order_acquire) - readIndex.load (std::memory_order_acquire) + size) % size;
}

int AudioTimeStretcher::freeRoom() const noexcept
{
    return capacity - getNumReady();
}

int AudioTimeStretcher::useTimeSlice()
{
    if (! active || ratio == 1.0 || numChannels == 0)
        return stretchIdleMs;

    FlushToZero::enableForCurrentThread();

    const int room = freeRoom();
    if (room == 0)
        return stretchBusyMs;

    int got = 0;
    {
        const std::unique_lock sl (engineLock, std::try_to_lock);
        if (! sl.owns_lock())
            return stretchBusyMs;
        got = feedEngine (room);
    }
    if (got > 0)
        drainEngine (juce::jmin (got, freeRoom()));
    return stretchBusyMs;
}

// Feeds block after block until the whole wanted amount is available, so a pass on empty rings
// does the most work under the lock. Surplus output stays in the engine for the next pass. A
// negative count means the engine has finished, and yields 0.
int AudioTimeStretcher::feedEngine (int wanted)
{
    for (;;)
    {
        const int available = engine->available();
        if (available < 0)
            return juce::jmin (wanted, 0);
        if (available >= wanted)
            return wanted;

        // Whatever the source leaves unwritten is then silence, not the previous block.
        inputBlock.clear();
        source->getNextAudioBlock (juce::AudioSourceChannelInfo (&inputBlock, 0, inputBlockSamples));
        engine->process (inputPointers.data(), (size_t) inputBlockSamples, false);
    }
}

// The engine writes contiguous samples, so they pass through the scratch and enter the ring in up
// to two parts. With size 32769 and write index 32700, 512 samples split into 69 and 443, and the
// index becomes 443.
void AudioTimeStretcher::drainEngine (int numSamples)
{
    int m = 0;
    {
        const std::unique_lock sl (engineLock, std::try_to_lock);
        if (! sl.owns_lock())
            return;
        m = juce::jmin (numSamples, engine->available());
        if (m > 0)
            m = (int) engine->retrieve (scratchPointers.data(), (size_t) m);
    }
    m = juce::jmin (m, freeRoom());
    if (m < 1)
        return;

    const int size = capacity + 1;
    const int write = writeIndex.load (std::memory_order_relaxed);
    const int firstPart = juce::jmin (m, size - write);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* ring = fifos[(size_t) ch].data();
        const auto* from = outputScratch[(size_t) ch].data();
        juce::FloatVectorOperations::copy (ring + write, from, firstPart);
        juce::FloatVectorOperations::copy (ring, from + firstPart, m - firstPart);
    }
    // Released after the copies, so that a reader who sees the new index also sees the samples.
    writeIndex.store ((write + m) % size, std::memory_order_release);
}

int AudioTimeStretcher::read (juce::AudioBuffer<float>& destination, int startSample, int numSamples) noexcept
{
    const int size = capacity + 1;
    const int readAt = readIndex.load (std::memory_order_relaxed);
    const int ready = (writeIndex.load (std::memory_order_acquire) - readAt + size) % size;
    const int n = juce::jmin (ready, numSamples);
    if (n < 1 || numChannels == 0)
        return 0;

    const int firstPart = juce::jmin (n, size - readAt);
    for (int ch = 0; ch < juce::jmin (numChannels, destination.getNumChannels()); ++ch)
    {
        auto* dest = destination.getWritePointer (ch, startSample);
        const auto* ring = fifos[(size_t) ch].data();
        juce::FloatVectorOperations::copy (dest, ring + readAt, firstPart);
        juce::FloatVectorOperations::copy (dest + firstPart, ring, n - firstPart);
    }
    // Stored after the copies, because until then the writer counts these slots as taken and
    // leaves them alone.
    readIndex.store ((readAt + n) % size, std::memory_order_release);
    return n;
}

void AudioTimeStretcher::reset()
{
    if (engine == nullptr)
        return;

    const std::scoped_lock sl (engineLock);
    engine->reset();
    // Empties the rings by moving the audio thread's own index, which is why that thread must be
    // kept away.
    readIndex.store (writeIndex.load (std::memory_order_relaxed), std::memory_order_release);
    const int filled = feedEngine (getStartupFill());
    // drainEngine tries the engine lock already held here, so that lock has to be recursive.
    drainEngine (juce::jmin (filled, freeRoom()));
}
} // namespace cmn
