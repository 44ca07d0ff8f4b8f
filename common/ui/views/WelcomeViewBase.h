#pragma once

#include "common/ui/views/ViewBase.h"

namespace cmn
{
/** The start-up page. From construction, every 500 ms it checks whether it is showing on screen;
    the first time it is, its timer stops and it posts one call of the services' welcomeViewShown
    (the product opens the audio device then). A page that never shows never tells. Message thread
    only. */
class WelcomeViewBase : public ViewBase,
                        public juce::Timer
{
public:
    static constexpr int checkIntervalMs = 500;

    WelcomeViewBase();
    ~WelcomeViewBase() override;

    void paint (juce::Graphics&) override {}
    void resized() override {}

    void timerCallback() override;

protected:
    /** One check: when the page is showing, stop the timer and post the call. */
    virtual void checkShowing();

private:
    // JUCE's timer thread may fire a new timer's first callback a little early; the page never
    // tells sooner than one interval after it was built.
    const double constructedMs = juce::Time::getMillisecondCounterHiRes();
};
} // namespace cmn
