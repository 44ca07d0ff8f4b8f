// One sample that is not a number (a broken driver, a damaged file played in) must not reach the
// effect chain: the device's input stage plays it as silence, and the preset sounds on afterwards.
#include "common/core/ResourceStore.h"
#include "effects/EffectModels.h"
#include "engine/QorFileManager.h"
#include "engine/device/QorDeviceManager.h"
#include "tests/support/PluckedString.h"
#include "tests/support/TestAudioDriver.h"
#include "tests/support/Timeouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using namespace qor;

struct NonFiniteCase
{
    int cell;          // factory preset, 0-based
    double rate;
    int block;
    float badSample;
};

std::ostream& operator<< (std::ostream& os, const NonFiniteCase& c)
{
    return os << "cell " << c.cell << " at " << c.rate << " Hz, blocks of " << c.block << ", sample " << c.badSample;
}

/** The output energy (sum of squares of the left channel) from 1 s to the end of a 2 s pluck
    whose second note starts at 1 s; badAt < 0 plays the clean signal. Fails the test on any
    sample that is not finite. */
double energyAfterTheSecondNote (const NonFiniteCase& c, int badAt)
{
    auto manager = std::make_shared<QorDeviceManager>();
    manager->openDeviceNow();
    auto device = manager->getDevice();
    if (device == nullptr)
    {
        ADD_FAILURE() << "no device";
        return 0.0;
    }

    test::TestAudioDriver driver (*manager, c.rate, c.block);
    driver.start();

    juce::MemoryBlock block;
    EXPECT_TRUE (cmn::loadResource (1286 + c.cell, block));
    juce::MemoryInputStream in (block, false);
    QorPresetInfoList records;
    EXPECT_TRUE (device->getFileManager()->readPresetsStream (&in, records, "factory.vndvo").wasOk());
    if (records.empty())
        return 0.0;
    device->setCellData (0, device->createPresetData (records[0]->rawData), nullptr, true);
    device->setCurrentCell (0, nullptr);

    // Silence until the chain is built and faded in, then up to a fixed length, so the clean and
    // the damaged run meet the preset's modulations at the same point.
    const auto silence = [] (float* const* ch, int channels, int n) {
        for (int ci = 0; ci < channels; ++ci)
            std::fill_n (ch[ci], n, 0.0f);
    };
    const int settleSamples = (int) c.rate * 2;
    int played = 0;
    for (int waited = 0;; ++waited)
    {
        driver.block (c.block, silence);
        played += c.block;
        if (waited >= 8 && device->waitForJobs (0) && device->getHandOverState() == QorDevice::idle)
            break;
        if (played >= settleSamples)
        {
            ADD_FAILURE() << "the chain did not settle";
            return 0.0;
        }
        // The chain is built on the device's job thread: the next block waits for it rather than
        // spending the silence while a slow (instrumented) build runs.
        device->waitForJobs (test::scaledTimeoutMs (10000));
    }
    for (; played < settleSamples; played += c.block)
        driver.block (c.block, silence);

    auto signal = test::PluckedString::generate (c.rate, (int) c.rate * 2, 0.25f);
    if (badAt >= 0)
        signal[(size_t) badAt] = c.badSample;

    const auto secondNote = (size_t) c.rate;
    double energy = 0.0;
    size_t pos = 0;
    bool finite = true;
    while (pos < signal.size())
    {
        const int n = (int) std::min ((size_t) c.block, signal.size() - pos);
        driver.block (
            n,
            [&] (float* const* ch, int channels, int len) {
                for (int ci = 0; ci < channels; ++ci)
                    std::copy_n (signal.data() + pos, len, ch[ci]);
            },
            [&] (const float* const* ch, int channels, int len) {
                for (int ci = 0; ci < channels; ++ci)
                    for (int i = 0; i < len; ++i)
                        finite = finite && std::isfinite (ch[ci][i]);
                for (int i = 0; i < len; ++i)
                    if (pos + (size_t) i >= secondNote)
                        energy += (double) ch[0][i] * ch[0][i];
            });
        pos += (size_t) n;
    }
    driver.stop();
    EXPECT_TRUE (finite) << "the output holds samples that are not finite";
    return energy;
}

class DeviceNonFiniteInput : public testing::TestWithParam<NonFiniteCase>
{
protected:
    static void SetUpTestSuite() { registerEffectModels(); }
};

TEST_P (DeviceNonFiniteInput, TheFactoryPresetSoundsOnAfterIt)
{
    const auto& c = GetParam();
    const double clean = energyAfterTheSecondNote (c, -1);
    ASSERT_GT (clean, 1.0e-6) << "the preset is silent on the clean signal";

    // The bad sample half a second in, during the first chord: the device plays it as silence,
    // and the second note sounds as it does without it.
    const double damaged = energyAfterTheSecondNote (c, (int) (c.rate * 0.5));
    EXPECT_NEAR (10.0 * std::log10 (damaged / clean + 1.0e-30), 0.0, 3.0)
        << "dB against the clean signal after the second note";
}

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P (FactoryPresets, DeviceNonFiniteInput,
                          testing::Values (NonFiniteCase { 0, 44100.0, 256, nan },
                                           NonFiniteCase { 1, 48000.0, 256, nan },
                                           NonFiniteCase { 2, 44100.0, 4096, nan },
                                           NonFiniteCase { 3, 48000.0, 64, nan },
                                           NonFiniteCase { 4, 44100.0, 1, nan },
                                           NonFiniteCase { 5, 48000.0, 1024, inf },
                                           NonFiniteCase { 6, 44100.0, 512, -inf }));
} // namespace
