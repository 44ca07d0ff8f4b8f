#include "common/ui/views/WelcomeViewBase.h"

#include "common/ui/UiServices.h"

#include <cmath>

namespace cmn
{
WelcomeViewBase::WelcomeViewBase()
{
    setOpaque (true);
    startTimer (checkIntervalMs);
}

WelcomeViewBase::~WelcomeViewBase()
{
    stopTimer();
}

void WelcomeViewBase::timerCallback()
{
    const double remainingMs = checkIntervalMs - (juce::Time::getMillisecondCounterHiRes() - constructedMs);
    if (remainingMs > 0.0)
    {
        startTimer (juce::jmax (1, (int) std::ceil (remainingMs)));
        return;
    }
    if (getTimerInterval() != checkIntervalMs)
        startTimer (checkIntervalMs);
    checkShowing();
}

void WelcomeViewBase::checkShowing()
{
    if (! isShowing())
        return;

    stopTimer();

    // The services are looked up when the call runs, never made here: during shut-down there
    // may be none left to tell.
    juce::MessageManager::callAsync ([] {
        if (auto* services = UiServices::get())
            services->welcomeViewShown();
    });
}
} // namespace cmn
