#include "common/core/PoolThreads.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace cmn
{
void endPoolThreads (juce::ThreadPool& pool)
{
    pool.removeAllJobs (true, -1);

    const int count = pool.getNumThreads();
    std::mutex lock;
    std::vector<juce::Thread*> ending;
    std::atomic<int> taken { 0 };

    // A thread that has run its last job leaves its loop before it looks for another, so each
    // thread takes at most one of these.
    for (int i = 0; i < count; ++i)
        pool.addJob ([&lock, &ending, &taken] {
            if (auto* thread = juce::Thread::getCurrentThread())
            {
                const std::scoped_lock sl (lock);
                thread->signalThreadShouldExit();
                ending.push_back (thread);
            }
            taken.fetch_add (1);
        });

    while (taken.load() < count)
        juce::Thread::sleep (1);

    const std::scoped_lock sl (lock);
    for (auto* thread : ending)
        while (thread->isThreadRunning())
            juce::Thread::sleep (1);
}
} // namespace cmn
