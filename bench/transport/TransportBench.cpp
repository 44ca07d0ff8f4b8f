// Cost of one device cycle through the callback chain and the transport, with its meters
// watched: once with no processor (the chain's and the transport's own overhead), once with the
// device manager on an open device with an empty chain (at 48 kHz, so the rate converters run).
// Reports the median and the worst cycle against the cycle's deadline (frames / rate).
#include "bench/transport/TimedSamples.h"
#include "engine/device/QorDeviceManager.h"
#include "tests/support/FakeAudioIODevice.h"
#include "transport/QorTransport.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr double rate = 48000.0;

void transportCycle (benchmark::State& state, bool withDeviceManager)
{
    const int frames = (int) state.range (0);
    juce::ScopedJuceInitialiser_GUI juce;

    juce::CriticalSection lock;
    cmn::DeviceCallbackChain chain (lock);
    const auto inputWatcher = chain.getInputMeter();
    const auto outputWatcher = chain.getOutputMeter();
    std::shared_ptr<qor::QorDeviceManager> manager; // outlives the transport
    qor::QorTransport transport (chain);
    transport.registerDeviceCallbacks();
    transport.setOutputMute (false, false);
    if (withDeviceManager)
    {
        manager = std::make_shared<qor::QorDeviceManager>();
        manager->openDeviceNow();
        transport.setProcessor (manager.get());
    }

    qor::test::FakeAudioIODevice device ({ "Bench", { "In 1", "In 2" }, { "Out 1", "Out 2" }, rate, frames });
    device.openWith (2, 2);
    device.start (&chain);
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < device.getInputs().getNumSamples(); ++i)
            device.getInputs().setSample (c, i, 0.5f * (random.nextFloat() - 0.5f));
    for (int i = 0; i < 500; ++i)
        device.pump (frames);

    qor::bench::CycleTimes times;
    for (auto _ : state)
        times.time ([&] { device.pump (frames); });
    times.report (state, frames, rate);

    device.stop();
    transport.releaseProcessor();
}

void noProcessor (benchmark::State& state) { transportCycle (state, false); }
void deviceManagerEmptyChain (benchmark::State& state) { transportCycle (state, true); }

BENCHMARK (noProcessor)->Arg (32)->Arg (64)->Arg (128)->Arg (256);
BENCHMARK (deviceManagerEmptyChain)->Arg (32)->Arg (64)->Arg (128)->Arg (256);
} // namespace

BENCHMARK_MAIN();
