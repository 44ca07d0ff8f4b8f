#pragma once

#include "common/meters/MeterCompBase.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PostedMessages.h"

#include <gtest/gtest.h>

namespace qor::test
{
/** A watcher whose levels the test sets, like any watcher that answers from elsewhere. */
struct SetLevelsWatcher final : cmn::LevelWatcher
{
    explicit SetLevelsWatcher (int channels = 2) : cmn::LevelWatcher ("Set", channels) {}
    double getLevel (int channel, bool& clipped) const override
    {
        clipped = clips[channel & 1];
        return levels[channel & 1];
    }
    void start() override {}
    void stop() override {}
    bool canWakeFromSilence() const noexcept override { return false; }   // its meters poll
    double levels[2] {};
    bool clips[2] {};
};

/** Gain reports a meter's listeners receive. */
struct GainReports final : cmn::LevelWatcher::MeterCompBase::Listener
{
    void meterGainChanged (cmn::LevelWatcher::MeterCompBase* m, float dB) override
    {
        changed.push_back (dB);
        meter = m;
    }
    void meterGainDragStarted (cmn::LevelWatcher::MeterCompBase*, float dB) override { started.push_back (dB); }
    void meterGainDragEnded (cmn::LevelWatcher::MeterCompBase*, float a, float b) override
    {
        ended.push_back ({ a, b });
    }
    std::vector<float> changed, started;
    std::vector<std::pair<float, float>> ended;
    cmn::LevelWatcher::MeterCompBase* meter = nullptr;
};

/** The program's look-and-feel as JUCE's default while it lives. */
struct DefaultBaseLookAndFeel
{
    DefaultBaseLookAndFeel() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    ~DefaultBaseLookAndFeel() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    cmn::BaseLookAndFeel lookAndFeel;
};

/** Puts the meter on screen and takes one poll of its watcher into its cache. */
inline void showAndPoll (cmn::LevelWatcher::MeterCompBase& meter)
{
    meter.setVisible (true);
    meter.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    ASSERT_TRUE (meter.isShowing());
    meter.timerCallback();
}
} // namespace qor::test
