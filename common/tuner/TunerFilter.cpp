/*
 * Carries pushed samples through a ring buffer to a thread of its own, which cuts them into blocks
 * that never overlap, decimates each one, analyses its pitch and posts a display update when the
 * note or the rounded cents change. One lock orders starting, stopping and reconfiguring; a second
 * guards the reference, tables, history and reading that the analysis shares with its callers. The
 * pushing side takes neither lock and is held off by a flag and a counter instead. A new device
 * rate reaches the analysis only at the next prepare.
 */
#include "common/tuner/TunerFilter.h"

#include "common/dsp/FlushToZero.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace cmn
{
namespace
{
// A reference the note search can work with: anything not finite or not positive would make
// the octave folding loop forever, so it reads as the standard 440 Hz.
float usableReference (float hz) noexcept
{
    return std::isfinite (hz) && hz > 0.0f ? hz : 440.0f;
}
} // namespace

TunerFilter::TunerFilter()
    : juce::Thread ("TunerThread"),
      fifo ((size_t) fifoSize, 0.0f)
{
}

TunerFilter::~TunerFilter()
{
    // The thread uses the FIFO, the calculator and the buffers, so it must have ended before the
    // members go.
    const std::lock_guard<std::recursive_mutex> lifecycle (lifecycleLock);
    muteOutput.store (0);
    stopAnalysis();
    if (auto* d = display.get())
        d->removeChangeListener (this);
}

void TunerFilter::setTunerInterface (TunerInterface* newDisplay)
{
    // The lock is recursive because prepare and release, called below, take it again.
    const std::lock_guard<std::recursive_mutex> lifecycle (lifecycleLock);
    if (newDisplay != nullptr && newDisplay == display.get())
        return;

    stopAnalysis();
    // The weak reference reads null once the old display is destroyed, so a dead one is not
    // touched.
    if (auto* old = display.get())
        old->removeChangeListener (this);

    if (newDisplay == nullptr)
    {
        display = nullptr;
        release();
        return;
    }

    display = newDisplay;
    newDisplay->addChangeListener (this);
    prepare();
}

void TunerFilter::prepare()
{
    const std::lock_guard<std::recursive_mutex> lifecycle (lifecycleLock);
    // The running thread reads the buffers and the calculator replaced below, so it has to end
    // first.
    stopAnalysis();

    // No push is in flight and none starts while running is 0: the FIFO can be emptied.
    writeIndex.store (0);
    readIndex.store (0);

    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    // At 96000 Hz the factor is 2: a block is 8192 device samples, about 85 ms, and becomes 4096
    // samples at 48000 Hz.
    decimation = TunerDecimator::factorForRate (rate);
    decimator.prepare (rate, PitchCalculator::frameSize * decimation);
    frameBuffer.assign ((size_t) (PitchCalculator::frameSize * decimation), 0.0f);
    analysisFrame.assign ((size_t) PitchCalculator::frameSize, 0.0f);
    calculator = std::make_unique<PitchCalculator> ((float) (rate / decimation));

    auto* d = display.get();
    muteOutput.store (d != nullptr && d->shouldMuteOutput() ? 1 : 0);
    const float reference = d != nullptr ? usableReference (d->getReferenceFrequency()) : 440.0f;
    {
        const std::lock_guard<std::mutex> lock (analysisLock);
        referenceFrequency = reference;
        tables = PitchCalculator::makeNoteTables (reference);
    }

    startThread (juce::Thread::Priority::normal);
    // Set last, so pushes are dropped until everything is ready; the thread meanwhile finds an
    // empty FIFO and waits.
    running.store (1);
}

void TunerFilter::release()
{
    const std::lock_guard<std::recursive_mutex> lifecycle (lifecycleLock);
    stopAnalysis();
    muteOutput.store (0);
    calculator.reset();
    frameBuffer = {};
    analysisFrame = {};
    // Rate 0 gives factor 1, which leaves the decimator without taps or history.
    decimator.prepare (0.0, 0);
}

void TunerFilter::setDeviceFormat (double newSampleRate, int newBlockSize)
{
    const std::lock_guard<std::recursive_mutex> lifecycle (lifecycleLock);
    sampleRate = newSampleRate;
    blockSize = std::max (0, newBlockSize);
    monoBuffer.setSize (1, blockSize, false, false, false);
    monoBuffer.clear();
}

void TunerFilter::stopAnalysis()
{
    // The flag falls before the counter is read, while a push raises the counter before it reads
    // the flag. In sequentially consistent order, either the push sees 0 or this loop sees the
    // push.
    running.store (0);
    // A push that counted itself in before the flag fell may still be writing.
    while (pushesInFlight.load() != 0)
        std::this_thread::yield();

    if (isThreadRunning())
    {
        signalThreadShouldExit();
        // Cuts short the thread's wait between polls.
        notify();
        waitForThreadToExit (-1); // the loop leaves within one frame; it is never killed
    }
}

void TunerFilter::pushSamples (const float* samples, int count) noexcept
{
    pushesInFlight.fetch_add (1);
    if (running.load() != 0 && samples != nullptr && count > 0)
    {
        const int w = writeIndex.load (std::memory_order_relaxed);
        const int r = readIndex.load (std::memory_order_acquire);
        // One slot stays empty so that equal indices can only mean an empty FIFO: r == w leaves
        // fifoSize - 1 free, r == w + 1 leaves none. Samples beyond the free space are dropped.
        const int n = std::min (count, (r - w - 1 + fifoSize) % fifoSize);
        const int first = std::min (n, fifoSize - w);
        std::copy (samples, samples + first, fifo.begin() + w);
        std::copy (samples + first, samples + n, fifo.begin());
        writeIndex.store ((w + n) % fifoSize, std::memory_order_release);
    }
    pushesInFlight.fetch_sub (1);
}

int TunerFilter::getNumPending() const noexcept
{
    // Adding fifoSize covers a wrapped writer: write 2 and read fifoSize - 3 give 5.
    return (writeIndex.load() - readIndex.load() + fifoSize) % fifoSize;
}

float TunerFilter::getReferenceFrequency() const
{
    const std::lock_guard<std::mutex> lock (analysisLock);
    return referenceFrequency;
}

PitchCalculator::NoteTables TunerFilter::getNoteTables() const
{
    const std::lock_guard<std::mutex> lock (analysisLock);
    return tables;
}

PitchCalculator::History TunerFilter::getHistory() const
{
    const std::lock_guard<std::mutex> lock (analysisLock);
    return history;
}

PitchCalculator::Reading TunerFilter::getReading() const
{
    const std::lock_guard<std::mutex> lock (analysisLock);
    return reading;
}

void TunerFilter::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* d = display.get();
    if (d == nullptr || source != d)
        return;

    const float reference = usableReference (d->getReferenceFrequency());
    {
        const std::lock_guard<std::mutex> lock (analysisLock);
        // Cents measured against the old reference must not enter the mean of the new one.
        history.clear();
        referenceFrequency = reference;
        tables = PitchCalculator::makeNoteTables (reference);
    }
    muteOutput.store (d->shouldMuteOutput() ? 1 : 0);
}

void TunerFilter::notifyAboutChanges()
{
    // Carries copies and a weak reference, so the message needs neither the filter nor a living
    // display when it is delivered.
    class AsyncTunerDisplayUpdate final : public juce::CallbackMessage
    {
    public:
        AsyncTunerDisplayUpdate (juce::WeakReference<TunerInterface> target, PitchCalculator::Reading r)
            : display (std::move (target)), level (r.level), note (r.note), cents (r.cents)
        {
        }

        void messageCallback() override
        {
            if (auto* d = display.get())
                d->setNote (level, note, cents);
        }

    private:
        juce::WeakReference<TunerInterface> display;
        float level;
        int note, cents;
    };

    // post() deletes the message unsent when the message system is not running.
    (new AsyncTunerDisplayUpdate (display, getReading()))->post();
}

void TunerFilter::run()
{
    FlushToZero::enableForCurrentThread();
    const int needed = PitchCalculator::frameSize * decimation;

    while (! threadShouldExit())
    {
        if (getNumPending() < needed)
        {
            wait (pollMs);
            continue;
        }

        // The oldest samples, wrapping; frames never overlap.
        const int r = readIndex.load (std::memory_order_relaxed);
        const int first = std::min (needed, fifoSize - r);
        std::copy (fifo.begin() + r, fifo.begin() + r + first, frameBuffer.begin());
        std::copy (fifo.begin(), fifo.begin() + (needed - first), frameBuffer.begin() + first);
        // Released only after the copy, so a push cannot overwrite samples still being read.
        readIndex.store ((r + needed) % fifoSize, std::memory_order_release);

        if (threadShouldExit())
            break;

        analyseFrame();
        wait (pollMs);
    }
}

void TunerFilter::analyseFrame()
{
    decimator.process (frameBuffer.data(), (int) frameBuffer.size(), analysisFrame.data());

    bool due = false;
    {
        // Held for the whole analysis, so one frame sees one set of tables; the getters may wait
        // that long.
        const std::lock_guard<std::mutex> lock (analysisLock);
        const auto analysis = calculator->analyse (analysisFrame.data(), tables, reading.note);
        due = PitchCalculator::takeFrame (reading, history, analysis);
    }
    // Outside the lock, because getReading takes the same non-recursive mutex and would deadlock.
    if (due)
        notifyAboutChanges();
    framesAnalysed.fetch_add (1);
}
} // namespace cmn
