#pragma once

#include "effects/model/QorSplitter2.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace qor
{
/**
    The process-wide mixer threads of the splitters: one fewer than the logical processors, at
    least one. A splitter's audio thread links its mix job here, wakes the threads and takes
    branches itself; a mixer thread takes a branch of any linked job, processes it and, for the
    last branch of a job, signals that job's splitter. Threads sleep on their own event between
    blocks (a wake-up that comes before they sleep is kept by the event, so none is lost).

    The lock guards the job list and the thread array only while they are linked, unlinked or
    scanned, never while a branch is processed.
*/
class QorSplitter2::MultiCPU::SplitterThreadPool : public juce::DeletedAtShutdown
{
public:
    ~SplitterThreadPool() override;

    /** [any] The pool, or null before the first splitter was made (or after shutdown). */
    static SplitterThreadPool* getInstance() noexcept;

    /** The pool, created with threadCountFor (the machine's processors) threads on first use.
        Allocates and starts threads: never on the audio thread. */
    static SplitterThreadPool& getOrCreate();

    /** The number of mixer threads for a machine with this many logical processors. */
    static int threadCountFor (int logicalProcessors) noexcept;

    /** Replaces the threads by count new ones (nothing when the count is unchanged). Threads
        start with real-time priority where the system allows it, otherwise with normal priority. */
    void setNumThreads (int count);
    int getNumThreads() const;

    /** [audio / mixer] Links a job at the head of the list, or unlinks it. */
    void addJob (MixJob& job);
    void removeJob (MixJob& job);

    /** [audio / mixer] Wakes up to count idle mixer threads (the caller takes a branch itself, so
        a job of n branches needs at most n - 1 helpers; busy threads find the job by themselves). */
    void wake (int count);

private:
    class MixerThread;

    SplitterThreadPool() = default;

    /** [mixer] Takes and processes one branch of any linked job; false when there was none. */
    bool runOneBranch();
    void stopThreads (juce::OwnedArray<MixerThread>& toStop);

    juce::CriticalSection lock;
    juce::OwnedArray<MixerThread> threads;
    MixJob* jobs = nullptr;

    static std::atomic<SplitterThreadPool*> instance;
};
} // namespace qor
