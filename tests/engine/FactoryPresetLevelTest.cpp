// Every factory preset, played through the real device manager with all the effect models,
// gives about the same loudness on the guitar-like test signal and never clips.
#include "common/core/ResourceStore.h"
#include "effects/EffectModels.h"
#include "engine/QorFileManager.h"
#include "engine/device/QorDeviceManager.h"
#include "tests/support/PluckedString.h"
#include "tests/support/TestAudioDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using namespace qor;

constexpr double kRate = 44100.0;
constexpr int kBlock = 256;

TEST (FactoryPresetLevels, LoudnessIsMatchedWithinThreeDecibelsAndNothingClips)
{
    registerEffectModels();

    auto manager = std::make_shared<QorDeviceManager>();
    manager->openDeviceNow();
    auto device = manager->getDevice();
    ASSERT_NE (device, nullptr);

    test::TestAudioDriver driver (*manager, kRate, kBlock);
    driver.start();

    const auto pluck = test::PluckedString::generate (kRate, (int) kRate * 3 / 2, 0.25f);
    const auto silence = [] (float* const* ch, int channels, int n) {
        for (int c = 0; c < channels; ++c)
            std::fill_n (ch[c], n, 0.0f);
    };

    std::vector<double> levels;
    for (int cell = 0; cell < 128; ++cell)
    {
        juce::MemoryBlock block;
        ASSERT_TRUE (cmn::loadResource (1286 + cell, block));
        juce::MemoryInputStream in (block, false);
        QorPresetInfoList records;
        ASSERT_TRUE (device->getFileManager()->readPresetsStream (&in, records, "factory.vndvo").wasOk());
        device->setCellData (0, device->createPresetData (records[0]->rawData), nullptr, true);
        device->setCurrentCell (0, nullptr);

        // Silent blocks until the new chain has been built and faded in, then more silent blocks
        // up to a fixed count: the pluck must meet every preset at the same point of its phaser or
        // chorus sweep and compressor recovery, however fast the build thread ran.
        constexpr int settleBlocks = 400;
        int waited = 0;
        for (; waited < 20000; ++waited)
        {
            driver.block (kBlock, silence);
            if (waited >= 8 && device->waitForJobs (0) && device->getHandOverState() == QorDevice::idle)
                break;
            juce::Thread::yield();
        }
        ASSERT_LT (waited, 20000) << "cell " << cell;
        EXPECT_LT (waited, settleBlocks) << "cell " << cell << ": the chain took too long to settle";
        for (; waited < settleBlocks; ++waited)
            driver.block (kBlock, silence);

        double sum = 0.0;
        float peak = 0.0f;
        size_t pos = 0, counted = 0;
        while (pos < pluck.size())
        {
            const int n = (int) std::min ((size_t) kBlock, pluck.size() - pos);
            driver.block (
                n,
                [&] (float* const* ch, int channels, int len) {
                    for (int c = 0; c < channels; ++c)
                        std::copy_n (pluck.data() + pos, len, ch[c]);
                },
                [&] (const float* const* ch, int, int len) {
                    for (int i = 0; i < len; ++i)
                    {
                        peak = std::max (peak, std::abs (ch[0][i]));
                        sum += (double) ch[0][i] * ch[0][i];
                    }
                    counted += (size_t) len;
                });
            pos += (size_t) n;
        }
        EXPECT_LT (peak, 1.0f) << "cell " << cell;
        levels.push_back (10.0 * std::log10 (sum / (double) counted + 1e-30));
    }
    driver.stop();

    auto sorted = levels;
    std::sort (sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    for (int cell = 0; cell < 128; ++cell)
        EXPECT_NEAR (levels[(size_t) cell], median, 3.0) << "cell " << cell;
}
} // namespace
