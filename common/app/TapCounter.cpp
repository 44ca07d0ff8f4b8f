/*
 * Keeps the recent gaps between taps and averages the tempo each one stands for. After a pause,
 * resetIfIdle moves the last tap to now, so the tap that follows in the same click measures almost
 * nothing, stores no interval and becomes the starting point.
 */
#include "common/app/TapCounter.h"

#include <juce_core/juce_core.h>

namespace cmn
{
TapCounter::TapCounter() : TapCounter (Clock {}) {}

TapCounter::TapCounter (Clock clockToUse) : clock (std::move (clockToUse))
{
    if (! clock)
        clock = [] { return juce::Time::getMillisecondCounterHiRes(); };

    // One extra place, because tap appends before it drops the oldest.
    intervals.reserve ((size_t) maxIntervals + 1);
    lastTapMs = clock();
}

void TapCounter::resetIfIdle (double currentBpm)
{
    const auto now = clock();

    if (now - lastTapMs > resetGapMs)
    {
        lastTapMs = now;
        intervals.clear();
        bpm = currentBpm;
    }
}

double TapCounter::tap()
{
    const auto now = clock();
    const auto interval = now - lastTapMs;

    if (interval < resetGapMs && interval > doubleTapMs)
        intervals.push_back (interval);

    lastTapMs = now;

    if (intervals.size() < 4)
        return bpm;

    double sum = 0.0;
    int used = 0;

    for (auto i : intervals)
    {
        if (i >= minIntervalMs && i <= maxIntervalMs)
        {
            // Tempi are averaged, not intervals: 400 and 600 ms count as 150 and 100.
            sum += 60000.0 / i;
            ++used;
        }
    }

    if (used > 0)
        bpm = sum / used;

    if (bpm > maxBpm)
        bpm = maxBpm;

    if (bpm < minBpm)
        bpm = minBpm;

    if ((int) intervals.size() > maxIntervals)
        intervals.erase (intervals.begin());

    return bpm;
}
} // namespace cmn
