#include "effects/model/QorSplitterThreadPool.h"

#include <mutex>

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
        while (! threadShouldExit())
        {
            // Marked idle before the last scan: a job linked after that scan finds the mark and
            // signals the event, so the wake-up is not lost.
            idle.store (true);
            if (pool.runOneBranch())
            {
                idle.store (false);
                continue;
            }
            wakeUp.wait (1000);
            idle.store (false);
        }
    }

    void stop()
    {
        signalThreadShouldExit();
        wakeUp.signal();
        stopThread (5000);
    }

    juce::WaitableEvent wakeUp;
    std::atomic<bool> idle { false };

private:
    Pool& pool;
};

//==============================================================================
Pool::~SplitterThreadPool()
{
    juce::OwnedArray<MixerThread> toStop;
    {
        const juce::ScopedLock sl (lock);
        toStop.swapWith (threads);
    }
    stopThreads (toStop);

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
    juce::OwnedArray<MixerThread> toStop;
    {
        const juce::ScopedLock sl (lock);
        if (count == threads.size())
            return;
        toStop.swapWith (threads);
    }
    // Stopped outside the lock: a thread may be waiting for it to finish its scan.
    stopThreads (toStop);

    juce::OwnedArray<MixerThread> started;
    for (int i = 0; i < count; ++i)
    {
        auto* thread = started.add (new MixerThread (*this));
        juce::Thread::RealtimeOptions options;
        options.priority = 8;
        if (! thread->startRealtimeThread (options))
            thread->startThread();  // real-time priority refused: run at normal priority
    }

    const juce::ScopedLock sl (lock);
    threads.swapWith (started);
}

int Pool::getNumThreads() const
{
    const juce::ScopedLock sl (lock);
    return threads.size();
}

void Pool::stopThreads (juce::OwnedArray<MixerThread>& toStop)
{
    for (auto* thread : toStop)
        thread->stop();
    toStop.clear();
}

void Pool::addJob (MixJob& job)
{
    const juce::ScopedLock sl (lock);
    job.next = jobs;
    jobs = &job;
}

void Pool::removeJob (MixJob& job)
{
    const juce::ScopedLock sl (lock);
    for (auto** link = &jobs; *link != nullptr; link = &(*link)->next)
    {
        if (*link == &job)
        {
            *link = job.next;
            break;
        }
    }
    job.next = nullptr;
}

void Pool::wake (int count)
{
    // Busy threads look at the job list again before they sleep: only idle ones need a signal.
    const juce::ScopedLock sl (lock);
    for (auto* thread : threads)
    {
        if (count <= 0)
            break;
        if (thread->idle.load())
        {
            thread->wakeUp.signal();
            --count;
        }
    }
}

bool Pool::runOneBranch()
{
    MixJob* found = nullptr;
    BranchRecord* record = nullptr;
    {
        const juce::ScopedLock sl (lock);
        for (auto* job = jobs; job != nullptr && found == nullptr; job = job->next)
            if ((record = job->takeBranch()) != nullptr)
                found = job;
    }
    if (found == nullptr)
        return false;

    // The job stays linked (and alive) until its last branch has been signalled.
    found->runBranch (*record);
    return true;
}
} // namespace qor
