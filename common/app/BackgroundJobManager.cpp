/*
 * Keeps progress jobs in a locked list beside the thread pool and derives one smoothed figure from
 * them. Adding or removing a job changes both list and pool, then queues an asynchronous update,
 * so listeners are called from the message loop and several quick changes may reach them as one
 * call.
 */
#include "common/app/BackgroundJobManager.h"


namespace cmn
{
namespace
{
constexpr int progressTimerMs = 100;
}

BackgroundJobManager::BackgroundJobManager() = default;

BackgroundJobManager::~BackgroundJobManager()
{
    pool.removeAllJobs (true, 30000);
    listeners.clear();
    stopTimer();
    cancelPendingUpdate();
}

void BackgroundJobManager::addProgressJob (ProgressJob* job, const juce::String& name)
{
    if (job == nullptr)
        return;
    {
        const juce::ScopedLock sl (lock);
        entries.add (new Entry { job, name, 0.0f });
    }
    pool.addJob (job, false);
    startTimer (progressTimerMs);
    triggerAsyncUpdate();
}

void BackgroundJobManager::removeProgressJob (ProgressJob* job)
{
    {
        // The entry goes before the wait on the pool, so a progress tick can no longer reach a job
        // that its owner is about to delete. The loop runs backwards because removal shifts later
        // indices.
        const juce::ScopedLock sl (lock);
        for (int i = entries.size(); --i >= 0;)
            if (entries[i]->job == job)
                entries.remove (i);
    }
    pool.removeJob (job, true, 30000);
    triggerAsyncUpdate();
}

void BackgroundJobManager::updateProgress()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance(); app != nullptr && app->isInitialising())
        return;

    float sum = 0.0f;
    int count = 0;
    {
        const juce::ScopedLock sl (lock);
        for (int i = entries.size(); --i >= 0;)
        {
            if (auto* entry = entries[i])
            {
                entry->progress = entry->job->getProgress();
                sum += entry->progress;
                ++count;
            }
        }
    }

    const auto average = count > 0 ? sum / (float) count : 1.0f;
    // With 1.0 stored and two jobs at 0.2 and 0.6, the value drops straight to 0.4; if the average
    // then rises to 0.8, the next ticks give 0.6 and 0.7.
    if (smoothedProgress < average)
        smoothedProgress += (average - smoothedProgress) * 0.5f;
    else
        smoothedProgress = average;

    if (smoothedProgress >= 1.0f)
        stopTimer();
}

void BackgroundJobManager::handleAsyncUpdate()
{
    listeners.call ([] (Listener& l) { l.backgroundJobsUpdated(); });
}
} // namespace cmn
