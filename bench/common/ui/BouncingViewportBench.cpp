// The bouncing viewport off the desktop: one wheel event at the top end (the viewport's own scroll
// and the rubber band's push), and one spring-back tick of a 50-pixel offset.
#include "common/ui/widgets/BouncingViewport.h"

#include <benchmark/benchmark.h>

namespace
{
struct ViewportFixture
{
    ViewportFixture()
    {
        content.setSize (400, 3000);
        viewport.setViewedComponent (&content, false);
        viewport.setScrollBarsShown (true, true, true, false);
        viewport.setBounds (0, 0, 420, 600);
    }

    juce::MouseEvent eventAt (juce::int64 timeMs)
    {
        const juce::Time time (timeMs);
        return { juce::Desktop::getInstance().getMainMouseSource(), { 50.0f, 50.0f }, {},
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY, &viewport, &viewport, time, { 50.0f, 50.0f }, time, 0, false };
    }

    juce::Component content;
    juce::BouncingViewport viewport;
};

void wheelEventAtTheTop (benchmark::State& state)
{
    ViewportFixture f;
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 1.0f / 14.0f;
    juce::int64 time = 1;
    for (auto _ : state)
    {
        const auto event = f.eventAt (++time);
        f.viewport.mouseWheelMove (event, wheel);
        f.viewport.getAttachment().mouseWheelMove (event, wheel);
    }
    f.viewport.getAttachment().stopTimer();
}
BENCHMARK (wheelEventAtTheTop)->Unit (benchmark::kMicrosecond);

void springBackTick (benchmark::State& state)
{
    ViewportFixture f;
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 1.0f;
    auto& attachment = f.viewport.getAttachment();
    juce::int64 time = 1;
    for (auto _ : state)
    {
        // A fresh 50-pixel push outside the timing, then one tick of its decay.
        state.PauseTiming();
        for (int i = 0; i < 3; ++i)
            attachment.mouseWheelMove (f.eventAt (++time), wheel);
        state.ResumeTiming();
        attachment.timerCallback();
    }
    attachment.stopTimer();
}
BENCHMARK (springBackTick)->Unit (benchmark::kMicrosecond);
} // namespace
