#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{
class AppTimeSliceThread;

/** A client of an AppTimeSliceThread: does a piece of work per call and says when it wants the
    next one. */
class AppTimeSliceClient
{
public:
    virtual ~AppTimeSliceClient() = default;

    /** Does some work; returns the milliseconds until the next call, or a negative value to be
        removed from the thread. Runs on the time-slice thread. */
    virtual int useTimeSlice() = 0;

private:
    friend class AppTimeSliceThread;
    juce::int64 nextCallTime = 0; // ms since 1970; written by the thread's operations only
};
} // namespace cmn
