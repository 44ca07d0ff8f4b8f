// The device manager's dry path follows the latency of the chain it runs: the wet/dry ramp of the
// effects switch mixes aligned signals, and the latency it reports is the delay an impulse takes.
#include "effects/EffectModels.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/TestAudioDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <numbers>
#include <random>

using namespace qor;

namespace
{
using std::numbers::pi;
constexpr std::int32_t edgeDriveId = 0x000B0C00;

/** A manager playing at a host rate and block size whose current preset holds one effect at its
    defaults (the drive pedal unless another is named), switched on or off, or nothing. */
struct Rig
{
    std::shared_ptr<QorDeviceManager> manager = std::make_shared<QorDeviceManager>();
    test::TestAudioDriver driver;
    std::shared_ptr<QorDevice> device;
    int block;

    Rig (double rate, int blockSize, bool withDrive, bool driveOn, std::int32_t typeId = edgeDriveId)
        : driver (*manager, rate, blockSize), block (blockSize)
    {
        driver.start();
        manager->openDeviceNow();
        device = manager->getDevice();
        auto preset = device->createPresetData ({});
        if (withDrive)
        {
            const auto& entry = device->getEffectFactory()->getEffect (typeId);
            if (entry != nullptr)
            {
                auto fx = QorEffectInfo::clone (*entry);
                fx->resetToDefaults();
                fx->on = driveOn ? 1.0f : 0.0f;
                preset->chain.items.add (fx);
            }
        }
        device->setCellData (device->getCurrentCell(), preset, nullptr, true);
    }

    /** Plays silence until the chain is taken over and every ramp rests. */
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

    /** Plays x on both inputs; returns the left output. */
    std::vector<float> play (const std::vector<float>& x)
    {
        return driver.run ({ x, x }, { block })[0];
    }
};

std::vector<float> sine (double f, double rate, size_t n)
{
    std::vector<float> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = (float) (0.5 * std::sin (2.0 * pi * f * (double) i / rate));
    return x;
}

/** The position of the largest magnitude, refined by a parabola through its neighbours. */
double peakPosition (const std::vector<float>& y)
{
    size_t k = 0;
    for (size_t i = 1; i < y.size(); ++i)
        if (std::abs (y[i]) > std::abs (y[k]))
            k = i;
    if (k == 0 || k + 1 >= y.size())
        return (double) k;
    const double a = std::abs (y[k - 1]), b = std::abs (y[k]), c = std::abs (y[k + 1]);
    const double d = a - 2.0 * b + c;
    return d == 0.0 ? (double) k : (double) k + 0.5 * (a - c) / d;
}

/** The delay of an impulse through the effects-off (dry) path, in host samples. */
double dryImpulseDelay (Rig& rig)
{
    rig.manager->setEffectsEnabled (false);
    rig.play (std::vector<float> (8820, 0.0f)); // past the ramp
    std::vector<float> x (16384, 0.0f);
    x[100] = 1.0f;
    return peakPosition (rig.play (x)) - 100.0;
}

struct Case
{
    double rate;
    int block;
};

const Case cases[] = { { 44100.0, 1 }, { 44100.0, 64 }, { 44100.0, 1024 }, { 44100.0, 4096 },
                       { 48000.0, 1 }, { 48000.0, 480 }, { 48000.0, 4096 } };

class ChainLatency : public ::testing::TestWithParam<Case>
{
public:
    static void SetUpTestSuite() { registerEffectModels(); }
};

// The latency the manager reports for a running chain is the delay its output has behind its input,
// for the models that delay the signal (oversampled amps and drives, a resampled pedal, a cabinet
// impulse): measured through the whole device as the peak of the cross-correlation of broadband
// noise with the output (a low-heavy DI would weigh the tone filters' delay at low frequencies
// instead), against an empty preset at the same rate (which leaves the device's own rate
// conversion), it lies within 2 samples of what the manager reports.
constexpr int modelBlock = 128;

/** The lag, in host samples, of the largest cross-correlation of white noise at about
    -20 dBFS RMS with the output. */
int correlationDelay (Rig& rig, double rate)
{
    std::mt19937 rng (11u);
    std::normal_distribution<float> dist (0.0f, 0.1f);
    std::vector<float> di ((size_t) rate);
    for (auto& v : di)
        v = dist (rng);
    const auto y = rig.play (di);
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
    Rig rig (c.rate, modelBlock, true, true, c.typeId);
    ASSERT_TRUE (rig.settle());
    const auto running = rig.device->getRunningChain();
    ASSERT_NE (running, nullptr);
    const int reported = rig.manager->getChainLatencySamples();
    EXPECT_EQ (reported, running->getLatencySamples());
    EXPECT_GT (reported, 0);

    Rig empty (c.rate, modelBlock, false, false);
    ASSERT_TRUE (empty.settle());
    const int measured = correlationDelay (rig, c.rate) - correlationDelay (empty, c.rate);
    // Reported in internal samples; measured in host samples.
    EXPECT_NEAR (measured * QorDeviceManager::internalRate / c.rate, reported, 2.0);
}

// Two amps (the engine's oversampling), the fuzz in its twofold oversampler, the resampled pedal
// and a cabinet impulse (its peak as far in as the microphone stands off).
const ModelCase modelCases[] = { { 0x000D0100, 44100.0 }, { 0x000D0100, 48000.0 }, { 0x000E0200, 44100.0 },
                                 { 0x000B0F00, 44100.0 }, { 0x000B0F00, 48000.0 }, { 0x000B0C00, 44100.0 },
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

TEST_P (ChainLatency, ReportedLatencyIsTheMeasuredImpulseDelayOfTheDryPath)
{
    const auto c = GetParam();
    Rig drive (c.rate, c.block, true, true);
    ASSERT_TRUE (drive.settle());
    const auto running = drive.device->getRunningChain();
    ASSERT_NE (running, nullptr);
    const int reported = drive.manager->getChainLatencySamples();
    EXPECT_EQ (reported, running->getLatencySamples());
    EXPECT_GT (reported, 50);

    // The converters add the same delay with or without a chain: measured against an empty one.
    Rig empty (c.rate, c.block, false, false);
    ASSERT_TRUE (empty.settle());
    EXPECT_EQ (empty.manager->getChainLatencySamples(), 0);
    const double measured = dryImpulseDelay (drive) - dryImpulseDelay (empty);
    EXPECT_NEAR (measured, reported * c.rate / QorDeviceManager::internalRate, 1.0);
}

TEST_P (ChainLatency, SwitchingTheEffectsOnMixesAlignedSignals)
{
    // The pedal is off: its node passes the input delayed by its latency, so the wet and the dry
    // path carry the same signal. At the frequency where the latency is half a period, a dry
    // path that were not delayed would cancel the wet one half-way through the ramp.
    const auto c = GetParam();
    Rig rig (c.rate, c.block, true, false);
    ASSERT_TRUE (rig.settle());
    const int latency = rig.manager->getChainLatencySamples();
    ASSERT_GT (latency, 50);

    const double f = QorDeviceManager::internalRate / (2.0 * latency);
    const size_t n = (size_t) (0.4 * c.rate);
    const auto x = sine (f, c.rate, 4 * n);
    const auto part = [&] (int k) { return std::vector<float> (x.begin() + (long) (k * n), x.begin() + (long) ((k + 1) * n)); };

    rig.manager->setEffectsEnabled (false);
    rig.play (part (0));
    rig.play (part (1));
    rig.manager->setEffectsEnabled (true);
    const auto switching = rig.play (part (2));
    const auto onPart = rig.play (part (3));

    // A reference that stays off the whole time.
    Rig reference (c.rate, c.block, true, false);
    ASSERT_TRUE (reference.settle());
    reference.manager->setEffectsEnabled (false);
    reference.play (part (0));
    reference.play (part (1));
    const auto refSwitching = reference.play (part (2));

    // The chain did not run while the effects were off: for its latency (plus the converters'
    // reach) after the switch its wet output is the history it held then, not this sine.
    const auto skip = (size_t) std::ceil (latency * c.rate / QorDeviceManager::internalRate)
                      + (c.rate == QorDeviceManager::internalRate ? 0 : 64);
    float worst = 0.0f, peak = 0.0f;
    for (size_t i = skip; i < n; ++i)
    {
        worst = std::max (worst, std::abs (switching[i] - refSwitching[i]));
        peak = std::max (peak, std::abs (refSwitching[i]));
    }
    EXPECT_GT (peak, 0.4f);
    EXPECT_LT (worst, 1e-4f) << "the ramp's output differs from the dry path alone";

    // At the internal rate the output is exactly the input delayed by the reported latency.
    if (c.rate == QorDeviceManager::internalRate)
    {
        for (size_t i = skip; i < n; ++i)
            ASSERT_NEAR (switching[i], x[2 * n + i - (size_t) latency], 1e-5f) << i;
    }
    EXPECT_GT (*std::max_element (onPart.begin(), onPart.end()), 0.4f);
}

INSTANTIATE_TEST_SUITE_P (RatesAndBlocks, ChainLatency, ::testing::ValuesIn (cases),
                          [] (const auto& info)
                          { return std::to_string ((int) info.param.rate) + "_" + std::to_string (info.param.block); });
