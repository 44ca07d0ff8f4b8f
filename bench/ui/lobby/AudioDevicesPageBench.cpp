// The audio devices page off the desktop, on a fake device with 64 inputs and 64 outputs: building
// the page (device type, settings panel, channel-pair lists, rate and size boxes) and laying it
// out, in milliseconds; and one paint of the input level meter, in microseconds. Each reports its
// worst single run as a counter beside the usual times.
#include "common/ui/lookandfeel/StandardLookAndFeel.h"
#include "tests/support/FakeAudioIODevice.h"
#include "ui/lobby/LobbyAudioDevicesPage.h"

#include <benchmark/benchmark.h>

namespace
{
qor::test::FakeDeviceShape wideDevice()
{
    qor::test::FakeDeviceShape shape;
    shape.name = "Wide Card";
    shape.inputNames.clear();
    shape.outputNames.clear();
    for (int i = 1; i <= 64; ++i)
    {
        shape.inputNames.add ("Analog In " + juce::String (i));
        shape.outputNames.add ("Analog Out " + juce::String (i));
    }
    return shape;
}

struct DevicesFixture
{
    DevicesFixture() : manager (juce::Array<qor::test::FakeDeviceShape> { wideDevice() })
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        manager.initialise (2, 2, nullptr, true);
    }

    ~DevicesFixture()
    {
        manager.closeAudioDevice();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    cmn::StandardLookAndFeel lookAndFeel;
    qor::test::FakeAudioDeviceManager manager;
};

void buildAndLayOutThePage (benchmark::State& state)
{
    DevicesFixture f;
    double worst = 0.0;
    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        cmn::LobbyAudioDevicesPage page ("Audio", 1, nullptr, f.manager, 1, true, false);
        benchmark::DoNotOptimize (page.getHeight());
        worst = juce::jmax (worst, juce::Time::getMillisecondCounterHiRes() - start);
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK (buildAndLayOutThePage)->Unit (benchmark::kMillisecond);

void inputMeterPaint (benchmark::State& state)
{
    DevicesFixture f;
    cmn::DeviceLevelMeter::Ptr levels = new cmn::DeviceLevelMeter();
    cmn::LobbyAudioDevicesPage::DeviceManagerInputLevelMeter meter (f.manager, levels);
    meter.stopTimer();
    meter.setBounds (0, 0, 110, 27);
    juce::Image image (juce::Image::ARGB, meter.getWidth(), meter.getHeight(), true);
    double worst = 0.0;
    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        juce::Graphics g (image);
        meter.paint (g);
        worst = juce::jmax (worst, juce::Time::getMillisecondCounterHiRes() - start);
    }
    state.counters["worst_us"] = worst * 1000.0;
}
BENCHMARK (inputMeterPaint)->Unit (benchmark::kMicrosecond);
} // namespace
