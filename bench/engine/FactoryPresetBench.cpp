// Factory preset benchmark: every factory preset plays the same plucked-string DI on the real
// device manager, driven block by block by the headless driver, and the block times are
// collected. Prints each preset's median and worst block and the figures over all presets, and
// the process's kernel share (system CPU time over user and system time, all threads).
// The DI plays three times in a row; each block position counts with its fastest pass, so that a
// preemption does not pass for a slow block. The DI's length is a multiple of every convolver
// period, so a block that pays for a large partition does so in every pass.
// See bench/README.md.
#include "common/core/ResourceStore.h"
#include "common/dsp/FlushToZero.h"
#include "effects/EffectModels.h"
#include "engine/QorFileManager.h"
#include "engine/device/QorDeviceManager.h"
#include "tests/support/PluckedString.h"
#include "tests/support/TestAudioDriver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int numFactoryPresets = 128;
constexpr int firstFactoryResource = 1286; // factory preset 1 (01A)

bool holdsSplitter (const qor::QorPresetData& preset)
{
    for (const auto& fx : qor::QorEffectInfoSet::collectEffects (preset.chain, true))
        if (fx != nullptr && fx->typeId == qor::effectTypeIds::splitter)
            return true;
    return false;
}

bool loadFactoryPreset (qor::QorDevice& device, int number, juce::String& name, bool& splitter)
{
    juce::MemoryBlock block;
    if (! cmn::loadResource (firstFactoryResource - 1 + number, block))
        return false;
    juce::MemoryInputStream in (block, false);
    qor::QorPresetInfoList records;
    if (device.getFileManager()->readPresetsStream (&in, records, "factory.vndvo").failed() || records.empty())
        return false;
    auto data = device.createPresetData (records.front()->rawData);
    name = data->name;
    splitter = holdsSplitter (*data);
    device.setCellData (0, data, nullptr, true);
    device.setCurrentCell (0, nullptr);
    return true;
}

/** Silent blocks until the chain is built and faded in (at least 0.1 s of them). */
bool settle (qor::QorDevice& device, qor::test::TestAudioDriver& driver, int block)
{
    const auto silence = [] (float* const* ch, int channels, int len) {
        for (int c = 0; c < channels; ++c)
            std::fill_n (ch[c], len, 0.0f);
    };
    const auto until = juce::Time::getMillisecondCounter() + 20000;
    std::int64_t played = 0;
    for (int i = 0;; ++i)
    {
        driver.block (block, silence);
        played += block;
        if (i >= 8 && played >= (std::int64_t) (0.1 * sampleRate) && device.isChainSettled())
            return true;
        if (juce::Time::getMillisecondCounter() > until)
            return false;
        if (! device.waitForJobs (0))
            juce::Thread::sleep (1); // the chain is still being built on the pool thread
    }
}

/** User and system CPU seconds of the whole process (every thread) so far. */
std::pair<double, double> processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + 1.0e-6 * (double) t.tv_usec; };
    return { seconds (usage.ru_utime), seconds (usage.ru_stime) };
}

double at (const std::vector<double>& sorted, double fraction)
{
    return sorted[std::min (sorted.size() - 1, (size_t) (fraction * (double) sorted.size()))];
}
} // namespace

int main (int argc, char** argv)
{
    const int block = argc > 1 ? juce::String (argv[1]).getIntValue() : 64;
    if (block < 1 || block > 4096)
    {
        std::fprintf (stderr, "usage: factory_preset_bench [block size, default 64]\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    qor::registerEffectModels();
    cmn::FlushToZero::enableForCurrentThread(); // this thread plays the audio thread

    const int total = 5 * 16384; // 1.86 s
    const auto di = qor::test::PluckedString::generate (sampleRate, total, 0.5f);

    auto manager = std::make_shared<qor::QorDeviceManager>();
    manager->openDeviceNow();
    auto device = manager->getDevice();
    if (device == nullptr)
    {
        std::fprintf (stderr, "the device did not open\n");
        return 1;
    }
    qor::test::TestAudioDriver driver (*manager, sampleRate, block);
    driver.start();

    std::vector<double> all, worstPerPreset, medianPerPreset;
    std::vector<double> splitterBlocks, splitterMedians, splitterWorsts; // the presets that hold a splitter
    double userSeconds = 0.0, systemSeconds = 0.0; // over the timed passes only
    std::printf ("%d-sample blocks at %.0f Hz, a 1.86 s DI three times per preset, deadline %.1f us\n", block, sampleRate,
                 1.0e6 * block / sampleRate);
    std::printf ("preset  median us   worst us  name\n");

    for (int number = 1; number <= numFactoryPresets; ++number)
    {
        juce::String name;
        bool splitter = false;
        if (! loadFactoryPreset (*device, number, name, splitter) || ! settle (*device, driver, block))
        {
            std::fprintf (stderr, "factory preset %d did not load\n", number);
            return 1;
        }

        std::vector<double> times ((size_t) ((total + block - 1) / block), 1.0e12);
        const auto cpuBefore = processCpuSeconds();
        for (int pass = 0; pass < 3; ++pass)
            for (int pos = 0, index = 0; pos < total; pos += block, ++index)
            {
                const int n = std::min (block, total - pos);
                const auto start = std::chrono::steady_clock::now();
                driver.block (n, [&] (float* const* ch, int channels, int len) {
                    for (int c = 0; c < channels; ++c)
                        std::copy_n (di.data() + pos, len, ch[c]);
                });
                const auto us = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
                times[(size_t) index] = std::min (times[(size_t) index], us);
            }
        const auto cpuAfter = processCpuSeconds();
        userSeconds += cpuAfter.first - cpuBefore.first;
        systemSeconds += cpuAfter.second - cpuBefore.second;

        all.insert (all.end(), times.begin(), times.end());
        std::sort (times.begin(), times.end());
        medianPerPreset.push_back (at (times, 0.5));
        worstPerPreset.push_back (times.back());
        if (splitter)
        {
            splitterBlocks.insert (splitterBlocks.end(), times.begin(), times.end());
            splitterMedians.push_back (medianPerPreset.back());
            splitterWorsts.push_back (worstPerPreset.back());
        }
        std::printf ("%6d %10.2f %10.2f  %s\n", number, medianPerPreset.back(), worstPerPreset.back(), name.toRawUTF8());
    }
    driver.stop();

    std::sort (all.begin(), all.end());
    std::sort (medianPerPreset.begin(), medianPerPreset.end());
    std::sort (worstPerPreset.begin(), worstPerPreset.end());
    std::printf ("\nall blocks: median %.2f us, 99.9%% %.2f us, worst %.2f us\n", at (all, 0.5), at (all, 0.999), all.back());
    std::printf ("per preset: median of medians %.2f us, costliest median %.2f us, median of worsts %.2f us\n",
                 at (medianPerPreset, 0.5), medianPerPreset.back(), at (worstPerPreset, 0.5));
    if (! splitterBlocks.empty())
    {
        std::sort (splitterBlocks.begin(), splitterBlocks.end());
        std::sort (splitterMedians.begin(), splitterMedians.end());
        std::sort (splitterWorsts.begin(), splitterWorsts.end());
        std::printf ("the %d presets with a splitter: median %.2f us, 99.9%% %.2f us, worst %.2f us, median of worsts %.2f us\n",
                     (int) splitterMedians.size(), at (splitterBlocks, 0.5), at (splitterBlocks, 0.999), splitterBlocks.back(),
                     at (splitterWorsts, 0.5));
    }
    std::printf ("CPU of the timed passes (all threads): user %.2f s, system %.2f s, kernel share %.2f %%\n", userSeconds,
                 systemSeconds, 100.0 * systemSeconds / std::max (1.0e-9, userSeconds + systemSeconds));
    return 0;
}
