#pragma once

// A device manager whose device is open on a temporary settings file, for the editor screen's
// framed panels, plus a helper that makes mouse-down events as a real click would.

#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/midi/QorMidiCtrlManager.h"
#include "tests/engine/EngineTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace qor::test
{
class PanelFixture : public testing::Test
{
public:
    void SetUp() override
    {
        flushMessages();
        manager->openDeviceNow();
        device = manager->getDevice();
        ASSERT_NE (device, nullptr);
    }

    void TearDown() override
    {
        device.reset();
        manager.reset();
        flushMessages();
    }

    static juce::MouseEvent mouseDownOn (juce::Component& c, juce::ModifierKeys mods)
    {
        const juce::Point<float> pos { 2.0f, 2.0f };
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, pos,
                                 now, 1, false);
    }

    TempSettings settings;
    QorMidiCtrlManager midi;
    std::shared_ptr<QorDeviceManager> manager = std::make_shared<QorDeviceManager> (&settings.get(), &midi);
    std::shared_ptr<QorDevice> device;
};
} // namespace qor::test
