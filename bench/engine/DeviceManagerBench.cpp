// Cost of the device manager's audio path per host block: routing, rate conversion, the chain
// (trivial models, so the path itself is measured) and the gains, driven by the test driver.
#include "effects/model/QorEffectDspRegistry.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorParamInfo.h"
#include "engine/device/QorDeviceManager.h"
#include "tests/support/TestAudioDriver.h"

#include <benchmark/benchmark.h>

namespace
{
// Takes the host rate, the block size and the wanted number of effects from the benchmark's
// arguments. All loading and warming up happens before the state loop, so only driver.block is
// timed.
void deviceManagerBlock (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int blockSize = (int) state.range (1);
    const int effects = (int) state.range (2);

    juce::ScopedJuceInitialiser_GUI juce;
    auto manager = std::make_shared<qor::QorDeviceManager>();
    manager->openDeviceNow();
    auto device = manager->getDevice();
    auto preset = device->getCell (0)->clone();
    // Adds effects in the factory's order until the chain holds the wanted number; with 0 the
    // first check ends the loop. Each is a clone, so resetting it leaves the factory's own entry
    // alone.
    for (const auto& [id, fx] : device->getEffectFactory()->getEffects())
    {
        if ((int) preset->chain.items.size() >= effects)
            break;
        if (fx->getNumBranches() == 0 && fx->visible)
        {
            auto e = qor::QorEffectInfo::clone (*fx);
            e->resetToDefaults();
            preset->chain.items.add (e);
        }
    }
    device->setCellData (0, preset, nullptr, true);
    device->waitForJobs (10000);

    qor::test::TestAudioDriver driver (*manager, rate, blockSize);
    driver.start();
    juce::Random random (1);
    auto fill = [&] (float* const* ch, int channels, int n)
    {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                ch[c][i] = random.nextFloat() - 0.5f;
    };
    // Untimed blocks first, so start-up work stays out of the figures: 50 blocks of 128 at 48 kHz
    // are 6400 samples, about 0.13 s.
    for (int i = 0; i < 50; ++i)
        driver.block (blockSize, fill);

    for (auto _ : state)
        driver.block (blockSize, fill);
    // One item is one sample per channel, so items per second divided by the host rate gives the
    // real-time factor.
    state.SetItemsProcessed (state.iterations() * blockSize);
    driver.stop();
}
BENCHMARK (deviceManagerBlock)
    ->Args ({ 44100, 512, 0 })
    ->Args ({ 48000, 512, 0 })
    ->Args ({ 48000, 128, 4 })
    ->Args ({ 96000, 256, 4 });
} // namespace

BENCHMARK_MAIN();
