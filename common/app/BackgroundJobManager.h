#pragma once

#include "common/core/ListenerList.h"

#include <juce_events/juce_events.h>

namespace cmn
{
/** The application-wide worker pool ("Pool", 8 threads) for jobs that must not run on the
    message thread, plus a list of progress-reporting jobs whose average progress is smoothed on
    a timer and announced to listeners on the message thread. */
class BackgroundJobManager : public juce::AsyncUpdater, private juce::Timer
{
public:
    /** A pool job that reports how far it is, from 0 to 1. [any] */
    class ProgressJob : public juce::ThreadPoolJob
    {
    public:
        using juce::ThreadPoolJob::ThreadPoolJob;
        virtual float getProgress() const = 0;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void backgroundJobsUpdated() = 0;
    };

    BackgroundJobManager();
    ~BackgroundJobManager() override;

    juce::ThreadPool& getPool() noexcept { return pool; }

    /** Runs the job on the pool and follows its progress; the caller keeps ownership and calls
        removeProgressJob before deleting it. [message] */
    void addProgressJob (ProgressJob* job, const juce::String& name);
    /** Stops following the job and removes it from the pool, waiting for it to stop. [message] */
    void removeProgressJob (ProgressJob* job);

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** The smoothed average progress, 1.0 when idle. [message] */
    float getSmoothedProgress() const noexcept { return smoothedProgress; }

    /** One tick of the progress timer: averages the entries (1.0 with none) and smooths the
        value: a rising average is approached half-way per tick, a falling one taken at once.
        The timer stops at 1.0. [message] */
    void updateProgress();

    /** Whether the progress timer runs. */
    bool isFollowingProgress() const { return isTimerRunning(); }

    void handleAsyncUpdate() override;

private:
    void timerCallback() override { updateProgress(); }

    struct Entry
    {
        ProgressJob* job;
        juce::String name;
        float progress = 0.0f;
    };

    juce::OwnedArray<Entry> entries;
    juce::CriticalSection lock;
    juce::ThreadPool pool { 8 };
    cmn::ListenerList<Listener> listeners;
    float smoothedProgress = 1.0f;
};
} // namespace cmn
