#include "effects/model/QorSplitterThreadPool.h"

#include "common/dsp/FlushToZero.h"

#include <algorithm>
#include <chrono>
#include <semaphore>
#include <thread>

namespace qor
{
using Pool = QorSplitter2::MultiCPU::SplitterThreadPool;

std::atomic<Pool*> Pool::instance { nullptr };

class Pool::MixerThread final : public juce::Thread
{
public:
    explicit MixerThread (Pool& owner) : juce::Thread ("QorSplitter"), pool (owner) {}

    void run() override
    {
        cmn::FlushToZero::enableForCurrentThread();
        bool spin = false;  // only right after work or a wake-up: an idle second ends in sleep
        while (! threadShouldExit())
        {
            // Read before the scan: a job announced after it changes the count.
            const auto seen = pool.announcements.load (std::memory_order_acquire);
            if (pool.runOneBranch())
            {
                spin = true;
                continue;
            }
            if (spin && pool.spinForWork (seen))
                continue;

            // Marked idle before the last scan: a job armed after that scan finds the mark and
            // releases the semaphore, so the wake-up is not lost.
            idle.store (true);
            if (pool.runOneBranch())
            {
                idle.store (false);
                spin = true;
                continue;
            }
            spin = wakeUp.try_acquire_for (std::chrono::seconds (1));
            idle.store (false);
        }
    }

    void stop()
    {
        signalThreadShouldExit();
        wakeUp.release();
        stopThread (5000);
    }

    /** [any] Releases the semaphore when the thread is (about to be) asleep. */
    void wakeIfIdle (int& count) noexcept
    {
        if (idle.exchange (false))
        {
            wakeUp.release();
            --count;
        }
    }

private:
    Pool& pool;
    std::atomic<bool> idle { false };
    std::counting_semaphore<> wakeUp { 0 };
};

//==============================================================================
Pool::SplitterThreadPool() = default;

Pool::~SplitterThreadPool()
{
    setNumThreads (0);
    auto* self = this;
    instance.compare_exchange_strong (self, nullptr);
}

Pool* Pool::getInstance() noexcept
{
    return instance.load (std::memory_order_acquire);
}

Pool& Pool::getOrCreate()
{
    static std::mutex creation;
    const std::scoped_lock sl (creation);
    if (auto* pool = getInstance())
        return *pool;

    auto* pool = new SplitterThreadPool();
    pool->setNumThreads (threadCountFor (juce::SystemStats::getNumCpus()));
    instance.store (pool, std::memory_order_release);
    return *pool;
}

int Pool::threadCountFor (int logicalProcessors) noexcept
{
    return logicalProcessors < 3 ? 1 : logicalProcessors - 1;
}

void Pool::setNumThreads (int count)
{
    count = juce::jlimit (0, maxThreads, count);
    const std::scoped_lock sl (configLock);
    const int active = numActive.load();
    if (count == active)
        return;

    if (count < active)
    {
        // Fewer threads are woken from now on; the stopped ones keep their objects.
        numActive.store (count);
        for (int i = count; i < active; ++i)
            threads[(size_t) i]->stop();
        return;
    }

    for (int i = active; i < count; ++i)
    {
        auto& thread = threads[(size_t) i];
        if (thread == nullptr)
            thread = std::make_unique<MixerThread> (*this);
        juce::Thread::RealtimeOptions options;
        options.priority = 8;
        if (! thread->startRealtimeThread (options))
            thread->startThread();  // real-time priority refused: run at normal priority
    }
    numActive.store (count, std::memory_order_release);
}

int Pool::getNumThreads() const noexcept
{
    return numActive.load();
}

bool Pool::addJob (MixJob& job)
{
    const std::scoped_lock sl (slotLock);
    for (int i = 0; i < maxJobs; ++i)
    {
        auto& slot = slots[(size_t) i];
        if (slot.job.load() != nullptr)
            continue;
        slot.job.store (&job);
        if (slotsInUse.load() <= i)
            slotsInUse.store (i + 1);
        return true;
    }
    return false;
}

void Pool::removeJob (MixJob& job)
{
    const std::scoped_lock sl (slotLock);
    const int used = slotsInUse.load();
    for (int i = 0; i < used; ++i)
    {
        auto& slot = slots[(size_t) i];
        if (slot.job.load() != &job)
            continue;
        slot.job.store (nullptr);
        // A mixer thread that loaded the pointer before it was cleared holds a reader mark for
        // the few instructions of one branch hand-out; the job outlives that.
        while (slot.readers.load() != 0)
            std::this_thread::yield();
        return;
    }
}

void Pool::wake (int count) noexcept
{
    const int active = numActive.load (std::memory_order_acquire);
    for (int i = 0; i < active && count > 0; ++i)
        threads[(size_t) i]->wakeIfIdle (count);
}

void Pool::announce (std::int64_t blockPeriodNs, int count) noexcept
{
    spinBudgetNs.store (blockPeriodNs / 32, std::memory_order_relaxed);
    announcements.fetch_add (1, std::memory_order_release);
    wake (count);
}

void Pool::pauseProcessor() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile ("yield");
#endif
}

std::int64_t Pool::nowNs() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Pool::track (std::atomic<std::int64_t>& estimate, std::int64_t measured) noexcept
{
    measured = std::max<std::int64_t> (measured, 0);
    const auto old = estimate.load (std::memory_order_relaxed);
    if (old == 0)
    {
        estimate.store (measured, std::memory_order_relaxed);
        return;
    }
    // A measurement that a preemption stretched counts as four times the estimate at most: it
    // moves the estimate by three eighths, where a lasting change takes a few blocks to follow.
    measured = std::min (measured, 4 * old);
    estimate.store (old + (measured - old) / 8, std::memory_order_relaxed);
}

bool Pool::spinForWork (std::uint32_t seen) noexcept
{
    const auto budget = spinBudgetNs.load (std::memory_order_relaxed);
    const auto start = nowNs();
    for (int spins = 1;; ++spins)
    {
        if (announcements.load (std::memory_order_acquire) != seen)
            return true;
        pauseProcessor();
        // The clock is read now and then: a read costs more than a pause.
        if ((spins & 63) == 0 && nowNs() - start > budget)
            return false;
    }
}

bool Pool::runOneBranch() noexcept
{
    const int used = slotsInUse.load();
    for (int i = 0; i < used; ++i)
    {
        auto& slot = slots[(size_t) i];
        slot.readers.fetch_add (1);
        auto* job = slot.job.load();
        auto* record = job != nullptr ? job->takeBranch() : nullptr;
        slot.readers.fetch_sub (1);

        if (record != nullptr)
        {
            // A branch taken keeps its splitter processing (and the job alive) until it is done.
            job->runBranch (*record);
            return true;
        }
    }
    return false;
}
} // namespace qor
