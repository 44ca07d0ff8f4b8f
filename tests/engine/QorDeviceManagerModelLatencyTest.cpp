// The latency the device manager reports for a running chain is the delay its output has behind
// its input, for the models that delay the signal (oversampled drives, a resampled
// pedal): measured through the whole device as the peak of the cross-correlation of broadband
// noise with the output (a low-heavy DI would weigh the tone filters' delay at low frequencies
// instead), against an empty preset at the same rate (which leaves the device's own rate
// conversion), it lies within 2 samples of what the manager reports.
#include "effects/EffectModels.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/TestAudioDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>

using namespace qor;

namespace
{
/** A manager playing at a host rate whose current preset holds one model at its defaults (or
    nothing for type id 0). */
struct ModelRig
{
    std::shared_ptr<QorDeviceManager> manager = std::make_shared<QorDeviceManager>();
    test::TestAudioDriver driver;
    std::shared_ptr<QorDevice> device;
    static constexpr int block = 128;

    ModelRig (double rate, std::int32_t typeId) : driver (*manager, rate, block)
    {
        driver.start();
        manager->openDeviceNow();
        device = manager->getDevice();
        auto preset = device->createPresetData ({});
        if (typeId != 0)
        {
            const auto& entry = device->getEffectFactory()->getEffect (typeId);
            if (entry != nullptr)
            {
                auto fx = QorEffectInfo::clone (*entry);
                fx->resetToDefaults();
                fx->on = 1.0f;
                preset->chain.items.add (fx);
            }
        }
        device->setCellData (device->getCurrentCell(), preset, nullptr, true);
    }

    bool settle()
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;
        for (int i = 0; juce::Time::getMillisecondCounter() < deadline; ++i)
        {
            play (std::vector<float> ((size_t) block, 0.0f));
            if (i >= 4 && device->isChainSettled())
            {
                play (std::vector<float> (8820, 0.0f)); // longer than the 50 ms ramps
                return true;
            }
            std::this_thread::yield();
        }
        return false;
    }

    std::vector<float> play (const std::vector<float>& x) { return driver.run ({ x, x }, { block })[0]; }

    /** The lag, in host samples, of the largest cross-correlation of white noise at about
        -20 dBFS RMS with the output. */
    int correlationDelay (double rate)
    {
        std::mt19937 rng (11u);
        std::normal_distribution<float> dist (0.0f, 0.1f);
        std::vector<float> di ((size_t) rate);
        for (auto& v : di)
            v = dist (rng);
        const auto y = play (di);
        constexpr int maxLag = 400;
        int best = 0;
        double bestValue = -1.0;
        for (int lag = 0; lag <= maxLag; ++lag)
        {
            double sum = 0.0;
            for (size_t i = 2048; i + (size_t) maxLag < di.size(); ++i)
                sum += (double) di[i] * y[i + (size_t) lag];
            if (std::abs (sum) > bestValue)
            {
                bestValue = std::abs (sum);
                best = lag;
            }
        }
        return best;
    }
};

struct ModelCase
{
    std::int32_t typeId;
    double rate;
};

class ModelChainLatency : public ::testing::TestWithParam<ModelCase>
{
public:
    static void SetUpTestSuite() { registerEffectModels(); }
};

TEST_P (ModelChainLatency, ReportedLatencyMatchesTheMeasuredDelay)
{
    const auto c = GetParam();
    ModelRig rig (c.rate, c.typeId);
    ASSERT_TRUE (rig.settle());
    const auto running = rig.device->getRunningChain();
    ASSERT_NE (running, nullptr);
    const int reported = rig.manager->getChainLatencySamples();
    EXPECT_EQ (reported, running->getLatencySamples());
    EXPECT_GT (reported, 0);

    ModelRig empty (c.rate, 0);
    ASSERT_TRUE (empty.settle());
    const int measured = rig.correlationDelay (c.rate) - empty.correlationDelay (c.rate);
    // Reported in internal samples; measured in host samples.
    EXPECT_NEAR (measured * QorDeviceManager::internalRate / c.rate, reported, 2.0);
}

// The fuzz in its twofold oversampler, the resampled pedal and a cabinet impulse (its peak as far
// in as the microphone stands off). (The amps report no latency yet.)
const ModelCase modelCases[] = { { 0x000B0F00, 44100.0 }, { 0x000B0F00, 48000.0 }, { 0x000B0C00, 44100.0 },
                                 { 0x00120000, 44100.0 }, { 0x00120000, 48000.0 } };

INSTANTIATE_TEST_SUITE_P (Models, ModelChainLatency, ::testing::ValuesIn (modelCases),
                          [] (const auto& info)
                          {
                              char text[32];
                              std::snprintf (text, sizeof (text), "id%08X_%d", (unsigned) info.param.typeId,
                                             (int) info.param.rate);
                              return std::string (text);
                          });
} // namespace
