#include "common/level/LevelWatcher.h"

#include "common/dsp/FlushToZero.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>

namespace cmn
{
struct LevelWatcher::Channel
{
    // Relaxed atomics: a reset on the audio thread moves the read index to the write index while
    // the calculation thread may still be copying the old samples (it then discards them), so
    // new pushes can overwrite slots being read. Relaxed loads and stores keep that well defined
    // at the cost of plain moves.
    std::atomic<float> ring[ringSize] {};
    std::atomic<int> writeIndex { 0 };         // [audio] producer
    std::atomic<int> readIndex { 0 };          // [calc] consumer; the audio thread only on a reset
    std::atomic<double> level { 0.0 };
    std::atomic<bool> clipped { false };
    std::atomic<std::int64_t> clipTimeMs { 0 };
    float scratch[calcBlockSize] {};           // [calc]
    int restingSamples = 0;                    // [audio] silent samples not stored, see isAtRest
    int trailingZeros = 0;                     // [audio] the zeros last stored, one after the other
};

//==============================================================================
/** The process-wide worker that measures every started watcher. It waits on an atomic flag that
    the audio thread raises and wakes with a futex, so pushing never takes a lock. */
class LevelWatcher::CalcTread final : public juce::Thread
{
public:
    CalcTread() : juce::Thread ("LevelWatcher") {}
    /** A watcher still started when the process-wide owner goes (at exit): the loop ends before
        the list it reads does, rather than in the base class's destructor after it. */
    ~CalcTread() override { finish(); }

    void run() override
    {
        FlushToZero::enableForCurrentThread();
        for (;;)
        {
            wakeFlag.wait (0, std::memory_order_acquire);
            wakeFlag.store (0, std::memory_order_release);
            if (threadShouldExit())
                return;

            const juce::ScopedLock sl (listLock);
            for (auto* watcher : watchers)
            {
                if (threadShouldExit())
                    break;
                watcher->measure();
            }
        }
    }

    /** Ends the loop and waits for it; never kills the thread (which could leave the list lock held). */
    void finish()
    {
        signalThreadShouldExit();
        wake();
        waitForThreadToExit (-1);
    }

    void wake() noexcept
    {
        wakeFlag.store (1, std::memory_order_release);
        wakeFlag.notify_one();
    }

    juce::CriticalSection listLock;
    juce::Array<LevelWatcher*> watchers;
    std::atomic<int> wakeFlag { 0 };
};

namespace
{
std::mutex& threadMutex()
{
    static std::mutex m;
    return m;
}

std::unique_ptr<LevelWatcher::CalcTread>& theThread()
{
    static std::unique_ptr<LevelWatcher::CalcTread> t;
    return t;
}

/** Tells a watcher's meters on the message thread that a level left silence. */
class SilenceLeftNotifier final : public juce::AsyncUpdater
{
public:
    explicit SilenceLeftNotifier (std::function<void()> callbackToUse) : callback (std::move (callbackToUse)) {}
    ~SilenceLeftNotifier() override { cancelPendingUpdate(); }
    void handleAsyncUpdate() override { callback(); }

private:
    std::function<void()> callback;
};
} // namespace

//==============================================================================
LevelWatcher::LevelWatcher (const juce::String& nameToUse, int channelCount, Clock clockToUse)
    : name (nameToUse),
      numChannels (std::clamp (channelCount, 1, maxChannels)),
      clock (clockToUse != nullptr ? clockToUse : &wallClockMs),
      channels (std::make_unique<Channel[]> ((size_t) numChannels)),
      silenceLeft (std::make_unique<SilenceLeftNotifier> ([this] {
          // A copy: a meter may detach while it is told.
          const auto attached = meters;
          for (auto* meter : attached)
              if (meters.contains (meter))
                  meter->levelLeftSilence (*this);
      }))
{
}

LevelWatcher::~LevelWatcher()
{
    if (active.load() != 0)
    {
        active.store (0);
        LevelWatcher::stop();
    }
    silenceLeft = nullptr;
    const auto attached = meters;
    meters.clear();
    for (auto* meter : attached)
        meter->levelWatcherGone (*this);
}

bool LevelWatcher::requestWakeFromSilence() noexcept
{
    if (! canWakeFromSilence())
        return false;
    wakeFromSilenceWanted.store (true);   // seq_cst: pairs with the worker's fence after a measure
    std::atomic_thread_fence (std::memory_order_seq_cst);
    return true;
}

void LevelWatcher::wakeMetersIfLevelLeftSilence() noexcept
{
    std::atomic_thread_fence (std::memory_order_seq_cst);   // the levels just stored, then the request
    if (! wakeFromSilenceWanted.load())
        return;
    for (int c = 0; c < numChannels; ++c)
    {
        const auto& ch = channels[(size_t) c];
        if (ch.level.load (std::memory_order_relaxed) > silenceFloor || ch.clipped.load (std::memory_order_relaxed))
        {
            if (wakeFromSilenceWanted.exchange (false))
                silenceLeft->triggerAsyncUpdate();
            return;
        }
    }
}

std::int64_t LevelWatcher::wallClockMs() noexcept
{
    return juce::Time::currentTimeMillis();
}

double LevelWatcher::getLevel (int channel, bool& clipped) const
{
    if (active.load (std::memory_order_acquire) == 0 || channel < 0 || channel >= numChannels)
    {
        clipped = false;
        return 0.0;
    }
    const auto& ch = channels[(size_t) channel];
    clipped = ch.clipped.load (std::memory_order_relaxed);
    return ch.level.load (std::memory_order_relaxed);
}

void LevelWatcher::start()
{
    if (started)
        return;
    for (int c = 0; c < numChannels; ++c)
    {
        auto& ch = channels[(size_t) c];
        ch.writeIndex.store (0);
        ch.readIndex.store (0);
        ch.level.store (0.0);
        ch.clipped.store (false);
        ch.clipTimeMs.store (0);
    }

    const std::lock_guard lock (threadMutex());
    auto& thread = theThread();
    if (thread == nullptr)
    {
        thread = std::make_unique<CalcTread>();
        thread->startThread (juce::Thread::Priority::normal);
    }
    {
        const juce::ScopedLock sl (thread->listLock);
        thread->watchers.add (this);
    }
    wakeUp.store (&thread->wakeFlag, std::memory_order_release);
    started = true;
}

void LevelWatcher::stop()
{
    if (! started)
        return;

    // A push that passed its test of the active flag finishes before anything is reset.
    while (pushesInProgress.load() != 0)
        std::this_thread::yield();

    std::unique_ptr<CalcTread> finished;
    {
        const std::lock_guard lock (threadMutex());
        auto& thread = theThread();
        if (thread != nullptr)
        {
            bool empty = false;
            {
                const juce::ScopedLock sl (thread->listLock);
                thread->watchers.removeAllInstancesOf (this);
                empty = thread->watchers.isEmpty();
            }
            if (empty)
                finished = std::move (thread);
        }
        wakeUp.store (nullptr, std::memory_order_release);
    }
    if (finished != nullptr)
        finished->finish();
    started = false;
}

int LevelWatcher::pendingIn (const Channel& ch) noexcept
{
    const int read = ch.readIndex.load (std::memory_order_acquire);
    const int write = ch.writeIndex.load (std::memory_order_acquire);
    return ((write - read) % ringSize + ringSize) % ringSize;
}

int LevelWatcher::appendToRing (Channel& ch, const float* samples, int count) noexcept
{
    const int write = ch.writeIndex.load (std::memory_order_relaxed);
    const int read = ch.readIndex.load (std::memory_order_acquire);
    const int freeSpace = ((read - write - 1) % ringSize + ringSize) % ringSize;
    const int n = std::min (freeSpace, count);
    const int first = std::min (n, ringSize - write);
    for (int i = 0; i < first; ++i)
        ch.ring[write + i].store (samples[i], std::memory_order_relaxed);
    for (int i = first; i < n; ++i)
        ch.ring[i - first].store (samples[i], std::memory_order_relaxed);
    ch.writeIndex.store ((write + n) % ringSize, std::memory_order_release);
    return ringSize - 1 - freeSpace + n;
}

void LevelWatcher::pushSamples (const juce::AudioBuffer<float>& block) noexcept
{
    if (active.load (std::memory_order_acquire) == 0 || block.getNumChannels() <= 0 || block.getNumSamples() <= 0)
        return;
    const int count = std::min (block.getNumChannels(), numChannels);
    for (int c = 0; c < count; ++c)
        pushChannelSamples (block.getReadPointer (c), block.getNumSamples(), c);
}

bool LevelWatcher::isAtRest (const float* samples, int count) const noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        const auto& ch = channels[(size_t) c];
        // Samples still waiting are measured later; they change nothing when they are all zeros.
        if (ch.level.load (std::memory_order_relaxed) != 0.0 || ch.clipped.load (std::memory_order_relaxed)
            || pendingIn (ch) > ch.trailingZeros)
            return false;
    }
    for (int i = 0; i < count; ++i)
        if (samples[i] != 0.0f)
            return false;
    return true;
}

void LevelWatcher::pushChannelSamples (const float* samples, int count, int channel) noexcept
{
    silent.store (false, std::memory_order_relaxed);
    if (channel < 0 || channel >= numChannels || samples == nullptr || count <= 0)
        return;
    pushesInProgress.fetch_add (1);   // seq_cst: pairs with stop's lowering of the flag
    if (active.load() != 0)
    {
        if (isAtRest (samples, count))
            countRestingSamples (channel, count);
        else
            appendAndWake (samples, count, channel);
    }
    pushesInProgress.fetch_sub (1, std::memory_order_acq_rel);
}

void LevelWatcher::countRestingSamples (int channel, int count) noexcept
{
    // Measuring silence at rest would change nothing: every level stays 0 and no clip is held.
    // The worker is left asleep; each channel's whole blocks still count as measured, so a wait
    // for measured blocks ends as it would have.
    auto& ch = channels[(size_t) channel];
    ch.restingSamples += count;
    if (ch.restingSamples < calcBlockSize)
        return;
    measuredBlocks.fetch_add ((std::uint64_t) (ch.restingSamples / calcBlockSize), std::memory_order_release);
    ch.restingSamples %= calcBlockSize;
    measuredBlocks.notify_all();
}

void LevelWatcher::appendAndWake (const float* samples, int count, int channel) noexcept
{
    // The worker measures whole blocks only: it is woken once a channel holds one, not for every
    // push (at small buffer sizes that spares dozens of futex wake-ups per measured block).
    auto& ch = channels[(size_t) channel];
    int zeros = 0;
    while (zeros < count && samples[count - 1 - zeros] == 0.0f)
        ++zeros;
    ch.trailingZeros = zeros == count ? std::min (ch.trailingZeros + count, ringSize - 1) : zeros;
    bool blockPending = appendToRing (ch, samples, count) >= calcBlockSize;
    for (int c = 0; c < numChannels && ! blockPending; ++c)
        blockPending = pendingIn (channels[(size_t) c]) >= calcBlockSize;
    auto* flag = blockPending ? wakeUp.load (std::memory_order_acquire) : nullptr;
    if (flag != nullptr)
    {
        flag->store (1, std::memory_order_release);
        flag->notify_one();
    }
}

void LevelWatcher::clearChannelState (Channel& ch) noexcept
{
    ch.readIndex.store (ch.writeIndex.load (std::memory_order_acquire), std::memory_order_release);
    ch.level.store (0.0, std::memory_order_relaxed);
    ch.clipped.store (false, std::memory_order_relaxed);
    ch.clipTimeMs.store (0, std::memory_order_relaxed);
}

void LevelWatcher::resetLevels() noexcept
{
    if (silent.exchange (true, std::memory_order_relaxed))
        return;
    pushesInProgress.fetch_add (1);   // seq_cst: pairs with stop's lowering of the flag
    if (active.load() != 0)
    {
        for (int c = 0; c < numChannels; ++c)
            if (channels[(size_t) c].level.load (std::memory_order_relaxed) != 0.0)
                clearChannelState (channels[(size_t) c]);
        if (auto* flag = wakeUp.load (std::memory_order_acquire))
        {
            flag->store (1, std::memory_order_release);
            flag->notify_one();
        }
    }
    pushesInProgress.fetch_sub (1, std::memory_order_acq_rel);
}

void LevelWatcher::clearChannel (int channel) noexcept
{
    if (channel < 0 || channel >= numChannels)
        return;
    pushesInProgress.fetch_add (1);   // seq_cst: pairs with stop's lowering of the flag
    if (active.load() != 0)
        clearChannelState (channels[(size_t) channel]);
    pushesInProgress.fetch_sub (1, std::memory_order_acq_rel);
}

void LevelWatcher::measure()
{
    const auto now = clock();
    bool any = false;
    for (int c = 0; c < numChannels; ++c)
    {
        auto& ch = channels[(size_t) c];
        const int read = ch.readIndex.load (std::memory_order_acquire);
        const int write = ch.writeIndex.load (std::memory_order_acquire);
        const int pending = ((write - read) % ringSize + ringSize) % ringSize;
        if (pending < calcBlockSize)
            continue;

        const int first = std::min (calcBlockSize, ringSize - read);
        for (int i = 0; i < first; ++i)
            ch.scratch[i] = ch.ring[read + i].load (std::memory_order_relaxed);
        for (int i = first; i < calcBlockSize; ++i)
            ch.scratch[i] = ch.ring[i - first].load (std::memory_order_relaxed);
        // A reset on the audio thread may have moved the read index meanwhile; it wins.
        int expected = read;
        if (! ch.readIndex.compare_exchange_strong (expected, (read + calcBlockSize) % ringSize,
                                                    std::memory_order_acq_rel))
            continue;

        double level = ch.level.load (std::memory_order_relaxed);
        for (int i = 0; i < calcBlockSize; ++i)
        {
            const double a = std::clamp ((double) std::abs (ch.scratch[i]), 0.0, maxLevel);
            if (a > level)
                level = a;
            else if (level > silenceFloor)
                level *= decayFactor;
            else
                level = 0.0;
        }
        ch.level.store (level, std::memory_order_relaxed);
        if (level > 1.0)
        {
            ch.clipTimeMs.store (now, std::memory_order_relaxed);
            ch.clipped.store (true, std::memory_order_relaxed);
        }
        else if (ch.clipped.load (std::memory_order_relaxed) && now - ch.clipTimeMs.load() > clipHoldMs)
        {
            ch.clipped.store (false, std::memory_order_relaxed);
            ch.clipTimeMs.store (0, std::memory_order_relaxed);
        }
        any = true;
    }
    if (any)
    {
        wakeMetersIfLevelLeftSilence();
        measuredBlocks.fetch_add (1, std::memory_order_release);
        measuredBlocks.notify_all();
    }
}

void LevelWatcher::waitForMeasuredBlocks (std::uint64_t count) const noexcept
{
    for (auto seen = measuredBlocks.load (std::memory_order_acquire); seen < count;
         seen = measuredBlocks.load (std::memory_order_acquire))
        measuredBlocks.wait (seen, std::memory_order_acquire);
}

void LevelWatcher::attachMeter (Meter* meter)
{
    if (meter == nullptr || meters.contains (meter))
        return;
    meters.add (meter);
    if (active.load() != 1)
    {
        start();
        active.store (1, std::memory_order_release);
    }
}

void LevelWatcher::detachMeter (Meter* meter)
{
    meters.removeAllInstancesOf (meter);
    if (meters.isEmpty() && active.load() == 1)
    {
        active.store (0);   // seq_cst, before waiting for pushes in progress
        stop();
    }
}

bool LevelWatcher::isCalculationThreadRunning()
{
    const std::lock_guard lock (threadMutex());
    return theThread() != nullptr;
}

bool LevelWatcher::isInCalculationList (const LevelWatcher* watcher)
{
    const std::lock_guard lock (threadMutex());
    auto& thread = theThread();
    if (thread == nullptr)
        return false;
    const juce::ScopedLock sl (thread->listLock);
    return thread->watchers.contains (const_cast<LevelWatcher*> (watcher));
}
} // namespace cmn
