#pragma once

#include "effects/model/QorSplitter2.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace qor
{
/**
    The process-wide mixer threads of the splitters: one fewer than the logical processors, at
    least one. Every splitter publishes its one mix job here for its whole life; per block it arms
    the job, wakes idle threads and takes branches itself, while a mixer thread takes a branch of
    any armed job.

    Nothing the processing threads do here takes a lock or waits: jobs sit in a fixed table of
    atomic slots, a wake-up is a semaphore release, and a mixer thread that finds no work after a
    branch or a wake-up spins for a thirty-second of the last armed block's period (so that a busy
    chain finds it awake at its next block) and then sleeps on its own semaphore (at most one
    second). Threads and slots are set up and torn down only off the audio thread (construction of
    splitters, thread count changes, shutdown). Every mixer thread runs with flush-to-zero for its
    whole life.
*/
class QorSplitter2::MultiCPU::SplitterThreadPool : public juce::DeletedAtShutdown
{
public:
    static constexpr int maxThreads = 64;
    static constexpr int maxJobs = 256;

    ~SplitterThreadPool() override;

    /** [any] The pool, or null before the first splitter was made (or after shutdown). */
    static SplitterThreadPool* getInstance() noexcept;

    /** The pool, created with threadCountFor (the machine's processors) threads on first use.
        Allocates and starts threads: never on the audio thread. */
    static SplitterThreadPool& getOrCreate();

    /** The number of mixer threads for a machine with this many logical processors. */
    static int threadCountFor (int logicalProcessors) noexcept;

    /** Runs count mixer threads (at most maxThreads). Threads start with real-time priority where
        the system allows it, otherwise with normal priority. [not audio] */
    void setNumThreads (int count);
    int getNumThreads() const noexcept;

    /** Publishes a splitter's job for the splitter's life. False when every slot is taken: the
        splitter then runs all its branches on its own thread. [not audio] */
    bool addJob (MixJob& job);

    /** Withdraws a job; returns once no mixer thread can reach it any more. [not audio] */
    void removeJob (MixJob& job);

    /** Wakes up to count idle mixer threads; busy ones look for work by themselves before they
        sleep. Wait-free. [audio / mixer] */
    void wake (int count) noexcept;

    /** Tells the spinning mixer threads that a job was armed for a block lasting blockPeriodNs,
        then wakes up to count sleeping ones. Wait-free. [audio / mixer] */
    void announce (std::int64_t blockPeriodNs, int count) noexcept;

    /** How splitters choose to hand branches over: by their measurements, or (for tests and
        comparisons) always or never. [any] */
    enum class HandOff
    {
        measured,
        always,
        never
    };
    void setHandOff (HandOff mode) noexcept { handOff.store (mode, std::memory_order_relaxed); }
    HandOff getHandOff() const noexcept { return handOff.load (std::memory_order_relaxed); }

    /** A hint to the processor that the calling thread spins. [any] */
    static void pauseProcessor() noexcept;

    /** A steady clock in nanoseconds. [any] */
    static std::int64_t nowNs() noexcept;

    /** Moves a running estimate an eighth of the way to a new measurement, counted as at most
        four times the estimate (the first one is taken whole). [any: one writer per estimate] */
    static void track (std::atomic<std::int64_t>& estimate, std::int64_t measured) noexcept;

private:
    class MixerThread;

    /** One published job. readers counts mixer threads that are looking at it, so that a job
        can be withdrawn safely while they scan. */
    struct JobSlot
    {
        std::atomic<MixJob*> job { nullptr };
        std::atomic<int> readers { 0 };
    };

    SplitterThreadPool();

    /** [mixer] Takes and processes one branch of any armed job; false when there was none. */
    bool runOneBranch() noexcept;

    /** [mixer] Spins until a job is announced after seen or the spin time runs out; true when
        one was. */
    bool spinForWork (std::uint32_t seen) noexcept;

    std::array<JobSlot, maxJobs> slots;
    std::atomic<int> slotsInUse { 0 };   // high-water mark of the used slots
    std::mutex slotLock;                 // serialises addJob and removeJob, never taken by processing

    // Thread objects are created on demand and live as long as the pool, so a wake-up that races
    // with a change of the thread count always reaches a valid object.
    std::mutex configLock;
    std::array<std::unique_ptr<MixerThread>, maxThreads> threads;
    std::atomic<int> numActive { 0 };

    // Announcements of armed jobs. [any]
    std::atomic<std::uint32_t> announcements { 0 };
    std::atomic<std::int64_t> spinBudgetNs { 0 };
    std::atomic<HandOff> handOff { HandOff::measured };

    static std::atomic<SplitterThreadPool*> instance;
};
} // namespace qor
