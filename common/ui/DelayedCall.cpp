#include "common/ui/DelayedCall.h"

#include <utility>

namespace cmn
{
DelayedCall::~DelayedCall()
{
    stopTimer();
}

void DelayedCall::start (int milliseconds, std::function<void()> callToRun)
{
    call = std::move (callToRun);
    startTimer (milliseconds);
}

void DelayedCall::cancel()
{
    stopTimer();
    call = nullptr;
}

void DelayedCall::timerCallback()
{
    stopTimer();
    // Moved out first: the call may start another delayed call, or destroy this one's owner.
    if (auto toRun = std::move (call))
        toRun();
}
} // namespace cmn
