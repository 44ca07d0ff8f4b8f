// The device's chain hand-over with the real effect models: chains prepared for the size and rate
// in force whatever the order of opening and starting, edits reaching the chain that will play,
// and jobs that sleep while the audio thread takes no chains.
#include "effects/EffectModels.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/PluckedString.h"
#include "tests/support/TestAudioDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace qor;

namespace
{
// An amp, a cabinet, a reverb and a delay: the kinds of model whose filters and delay lines are
// sized by the prepared block.
constexpr std::int32_t realChain[] = { 0x000E0400, 0x00120000, 0x00350000, 0x00270000 };

std::shared_ptr<QorPresetData> realPreset (QorDevice& device)
{
    auto preset = device.createPresetData ({});
    preset->name = "Amp, cabinet, reverb, delay";
    for (const auto id : realChain)
    {
        const auto& entry = device.getEffectFactory()->getEffect (id);
        if (entry == nullptr)
            return nullptr;
        auto fx = QorEffectInfo::clone (*entry);
        fx->resetToDefaults();
        fx->on = 1.0f;
        preset->chain.items.add (fx);
    }
    return preset;
}

/** True when every node of the chain (branches included) was prepared for the device's block
    size and rate. */
bool preparedForDevice (const QorFilterChain* chain, const QorDevice& device)
{
    if (chain == nullptr)
        return true;
    for (auto* node : chain->getAllFilters())
        if (node != nullptr && (node->getBlockSize() != device.getBlockSize() || node->getSampleRate() != device.getSampleRate()))
            return false;
    return true;
}

/** Plays blocks of silence until the device has no job and no hand-over, checking after every
    block that the chain the audio thread ran was prepared for the device. */
bool settle (test::TestAudioDriver& driver, QorDevice& device, int block, bool& allPrepared)
{
    const auto silence = [] (float* const* ch, int channels, int n)
    {
        for (int c = 0; c < channels; ++c)
            std::fill_n (ch[c], n, 0.0f);
    };
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    for (int i = 0; juce::Time::getMillisecondCounter() < deadline; ++i)
    {
        driver.block (block, silence);
        allPrepared = allPrepared && preparedForDevice (device.getRunningChain().get(), device);
        if (i >= 4 && device.isChainSettled())
            return true;
        std::this_thread::yield();
    }
    return false;
}

/** Waits (without playing) until a chain waits for the audio thread to take it over. */
bool waitForPendingChain (const QorDevice& device)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        if (device.getHandOverState() == QorDevice::pending)
            return true;
        std::this_thread::yield();
    }
    return false;
}

struct RealModels : public testing::Test
{
    static void SetUpTestSuite() { registerEffectModels(); }
};
} // namespace

TEST_F (RealModels, EveryChainIsPreparedForTheSizeAndRateInForceInBothOpenOrders)
{
    struct Case
    {
        double rate;
        int block;
    };
    const Case cases[] = { { 44100.0, 1024 }, { 48000.0, 1024 }, { 48000.0, 2048 }, { 96000.0, 4096 } };

    for (const auto& c : cases)
        for (const bool openFirst : { true, false })
        {
            SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.block << " samples, "
                                             << (openFirst ? "open then start" : "start then open"));
            auto manager = std::make_shared<QorDeviceManager>();
            test::TestAudioDriver driver (*manager, c.rate, c.block);
            std::shared_ptr<QorDevice> device;
            const auto openWithPreset = [&]
            {
                manager->openDeviceNow();
                device = manager->getDevice();
                ASSERT_NE (device, nullptr);
                auto preset = realPreset (*device);
                ASSERT_NE (preset, nullptr);
                device->setCellData (device->getCurrentCell(), preset, nullptr, true);
            };

            if (openFirst)
            {
                openWithPreset();
                // A chain built for the opening size now waits for the audio thread.
                ASSERT_TRUE (waitForPendingChain (*device));
                driver.start();
            }
            else
            {
                driver.start();
                openWithPreset();
            }
            ASSERT_NE (device, nullptr);

            bool allPrepared = true;
            ASSERT_TRUE (settle (driver, *device, c.block, allPrepared));
            EXPECT_TRUE (allPrepared);
            const auto running = device->getRunningChain();
            ASSERT_NE (running, nullptr);
            EXPECT_EQ (running->filters.size(), 4);
            EXPECT_GE (device->getBlockSize(), manager->getInternalBlockSize());

            // A played note comes out finite and audible, in blocks of the prepared size and shorter.
            const auto pluck = test::PluckedString::generate (c.rate, (int) c.rate / 2, 0.25f);
            const std::vector<std::vector<float>> input { pluck, pluck };
            const auto out = driver.run (input, { c.block, 1, c.block / 3 + 1 });
            double energy = 0.0;
            for (const auto& channel : out)
                for (const float x : channel)
                {
                    ASSERT_TRUE (std::isfinite (x));
                    energy += (double) x * x;
                }
            EXPECT_GT (energy, 1e-3);
            EXPECT_TRUE (preparedForDevice (device->getRunningChain().get(), *device));
            driver.stop();
        }
}

TEST_F (RealModels, ARateOrSizeChangeWhileAChainIsPendingDiscardsIt)
{
    auto manager = std::make_shared<QorDeviceManager>();
    test::TestAudioDriver first (*manager, 44100.0, 256);
    first.start();
    manager->openDeviceNow();
    auto device = manager->getDevice();
    auto preset = realPreset (*device);
    ASSERT_NE (preset, nullptr);
    device->setCellData (device->getCurrentCell(), preset, nullptr, true);
    ASSERT_TRUE (waitForPendingChain (*device));
    first.stop();

    // Started again at another rate and size before the audio thread took the pending chain.
    test::TestAudioDriver second (*manager, 48000.0, 2048);
    second.start();
    bool allPrepared = true;
    ASSERT_TRUE (settle (second, *device, 2048, allPrepared));
    EXPECT_TRUE (allPrepared);
    ASSERT_NE (device->getRunningChain(), nullptr);
    EXPECT_EQ (device->getRunningChain()->filters.size(), 4);
}

namespace
{
struct EditableParam
{
    int position = -1, number = -1, wanted = 0;
};

/** A plain numeric parameter of the effect (no memory block, not tempo-synced) and a step value
    different from its current one. */
EditableParam editableParam (const QorEffectInfo& fx)
{
    for (int i = 0; i < (int) fx.parameters.size(); ++i)
        if (const auto& p = fx.parameters[(size_t) i];
            p != nullptr && p->type != QorParamInfo::typeMemoryBlock && p->tempoCount == 0 && p->maximum >= 2)
            return { i, p->number, p->getRoundedValue() == p->maximum ? 0 : p->maximum };
    return {};
}
} // namespace

TEST_F (RealModels, AnEditWhileAChainIsPendingReachesThePendingChain)
{
    auto manager = std::make_shared<QorDeviceManager>();
    test::TestAudioDriver driver (*manager, 48000.0, 256);
    driver.start();
    manager->openDeviceNow();
    auto device = manager->getDevice();
    auto preset = realPreset (*device);
    ASSERT_NE (preset, nullptr);
    device->setCellData (0, preset, nullptr, false);
    device->setCellData (1, preset->clone(), nullptr, false);
    device->setCurrentCell (1, nullptr);
    device->setCurrentCell (0, nullptr);
    bool allPrepared = true;
    ASSERT_TRUE (settle (driver, *device, 256, allPrepared));

    // Effects off: once the output has faded to the dry input, the audio thread runs no chain.
    manager->setEffectsEnabled (false);
    driver.run (std::vector<std::vector<float>> (2, std::vector<float> (8192, 0.0f)), { 256 });

    // Selecting the other cell (same structure) builds a chain that stays pending.
    device->setCurrentCell (1, nullptr);
    ASSERT_TRUE (device->waitForJobs (20000));
    ASSERT_EQ (device->getHandOverState(), QorDevice::pending);

    // An edit of the amp's values is made in place: on the chain that will play.
    const auto param = editableParam (*device->getEditedPreset()->chain.items[0]);
    ASSERT_GE (param.position, 0);
    manager->setCellEffectParamValue (1, 0, param.position, param.wanted, nullptr);
    ASSERT_TRUE (device->waitForJobs (20000));
    EXPECT_EQ (device->getEditedPreset()->chain.items[0]->getParameter (param.position)->getRoundedValue(), param.wanted);

    manager->setEffectsEnabled (true);
    ASSERT_TRUE (settle (driver, *device, 256, allPrepared));
    const auto running = device->getRunningChain();
    ASSERT_NE (running, nullptr);
    const auto& model = running->filters[0]->getModel();
    ASSERT_NE (model, nullptr);
    EXPECT_EQ (model->getParameterSteps (param.number), param.wanted);
}

TEST_F (RealModels, AJobSleepsWhileTheAudioThreadTakesNoChains)
{
    auto manager = std::make_shared<QorDeviceManager>();
    test::TestAudioDriver driver (*manager, 44100.0, 512);
    driver.start();
    manager->openDeviceNow();
    auto device = manager->getDevice();
    auto preset = realPreset (*device);
    ASSERT_NE (preset, nullptr);
    auto shorter = preset->clone();
    shorter->chain.items.remove (3);
    device->setCellData (0, preset, nullptr, false);
    device->setCellData (1, preset->clone(), nullptr, false);
    device->setCellData (2, shorter, nullptr, false);
    device->setCurrentCell (1, nullptr);
    device->setCurrentCell (0, nullptr);
    bool allPrepared = true;
    ASSERT_TRUE (settle (driver, *device, 512, allPrepared));

    manager->setEffectsEnabled (false);
    driver.run (std::vector<std::vector<float>> (2, std::vector<float> (8192, 0.0f)), { 512 });
    device->setCurrentCell (1, nullptr);
    ASSERT_TRUE (device->waitForJobs (20000));
    ASSERT_EQ (device->getHandOverState(), QorDevice::pending);

    // The next chain cannot be handed over while the first one waits: its job sleeps.
    device->setCurrentCell (2, nullptr);
    bool asleep = false;
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (! asleep && juce::Time::getMillisecondCounter() < deadline)
    {
        asleep = device->isJobWaitingForAudio();
        std::this_thread::yield();
    }
    EXPECT_TRUE (asleep);
    EXPECT_FALSE (device->isChainSettled());

    // Switched back on, both hand-overs run and the last selection plays.
    manager->setEffectsEnabled (true);
    ASSERT_TRUE (settle (driver, *device, 512, allPrepared));
    ASSERT_NE (device->getRunningChain(), nullptr);
    EXPECT_EQ (device->getRunningChain()->filters.size(), 3);
    EXPECT_TRUE (allPrepared);
}
