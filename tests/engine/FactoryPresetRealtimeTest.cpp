// Every factory preset, switched to and played through the real device manager with all the effect
// models, never allocates or waits on a lock on the audio thread: neither while its chain is built
// and handed over nor while it plays.
#include "common/core/ResourceStore.h"
#include "effects/EffectModels.h"
#include "engine/QorFileManager.h"
#include "engine/device/QorDeviceManager.h"
#include "tests/engine/AudioThreadProbe.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/PluckedString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>

namespace
{
using namespace qor;

// Stops at the first splitter among the preset's collected effects, and skips null entries so that
// they are never dereferenced.
bool holdsSplitter (const QorPresetData& preset)
{
    for (const auto& fx : QorEffectInfoSet::collectEffects (preset.chain, true))
        if (fx != nullptr && fx->typeId == effectTypeIds::splitter)
            return true;
    return false;
}

// Offences summed over the blocks of one preset; they are cleared for each cell, so a failure
// names the preset that caused it.
struct Counts
{
    long long news = 0, mallocs = 0, locks = 0;
};

/** The audio thread's side: one processBlock call on a buffer sized up front. */
struct AudioSide
{
    QorDeviceManager& manager;
    juce::AudioBuffer<float> io { 2, 4096 };
    juce::MidiBuffer midi;
    Counts counts;

    void block (const float* source, int n)
    {
        // The last argument lets JUCE keep the memory it already has, so a block of up to the 4096
        // samples reserved above needs no new allocation.
        io.setSize (2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
        {
            if (source != nullptr)
                std::copy_n (source, n, io.getWritePointer (c));
            else
                std::fill_n (io.getWritePointer (c), n, 0.0f);
        }
        // Both counters start after the input has been filled and are read right after the call,
        // so the test's own preparation is left out of the totals.
        test::AllocationCounter news;
        test::AudioThreadProbe probe;
        manager.processBlock (io, midi);
        counts.news += news.count();
        counts.mallocs += probe.mallocs();
        counts.locks += probe.blockingLocks();
    }
};

struct Case
{
    double rate;
    int block;
};
} // namespace

TEST (FactoryPresetRealtime, NoAllocationOrBlockingLockOnTheAudioThreadOverAllPresets)
{
    registerEffectModels();
    // A short and a long callback: 64 samples at 48 kHz last about 1.3 ms, 1024 at 44.1 kHz about
    // 23 ms.
    const Case cases[] = { { 48000.0, 64 }, { 44100.0, 1024 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, blocks of " << c.block);
        auto manager = std::make_shared<QorDeviceManager>();
        manager->openDeviceNow();
        auto device = manager->getDevice();
        ASSERT_NE (device, nullptr);
        manager->prepareToPlay (c.rate, c.block);
        AudioSide audio { *manager, juce::AudioBuffer<float> (2, 4096), {}, {} };

        const auto pluck = test::PluckedString::generate (c.rate, (int) c.rate / 4, 0.25f);
        int splitterPresets = 0; // the splitter's hand-over to its mixer threads is covered too
        for (int cell = 0; cell < 128; ++cell)
        {
            juce::MemoryBlock bytes;
            // Cells 0 to 127 map to resources 1286 to 1413.
            ASSERT_TRUE (cmn::loadResource (1286 + cell, bytes));
            juce::MemoryInputStream in (bytes, false);
            QorPresetInfoList records;
            ASSERT_TRUE (device->getFileManager()->readPresetsStream (&in, records, "factory.vndvo").wasOk());
            const auto preset = device->createPresetData (records[0]->rawData);
            device->setCellData (0, preset, nullptr, true);
            splitterPresets += holdsSplitter (*preset) ? 1 : 0;

            // Cleared before the first block that follows the switch, so the totals cover this
            // preset's build, hand-over and playing together.
            audio.counts = {};
            bool settled = false;
            const auto deadline = juce::Time::getMillisecondCounter() + 30000;
            for (int waited = 0; ! settled && juce::Time::getMillisecondCounter() < deadline; ++waited)
            {
                // Silence keeps playing while the chain is being built, which puts the switch
                // itself under the counters and not just the finished chain.
                audio.block (nullptr, c.block);
                // At least five blocks run (waited 0 to 4), even if the device reports a settled
                // chain at once.
                settled = waited >= 4 && device->isChainSettled();
                std::this_thread::yield();
            }
            ASSERT_TRUE (settled) << "cell " << cell;
            // The last block takes whatever remains: 11025 samples in blocks of 1024 would give
            // ten full blocks and one of 785.
            for (size_t pos = 0; pos < pluck.size(); pos += (size_t) c.block)
                audio.block (pluck.data() + pos, (int) std::min ((size_t) c.block, pluck.size() - pos));

            EXPECT_EQ (audio.counts.news, 0) << "cell " << cell;
            EXPECT_EQ (audio.counts.mallocs, 0) << "cell " << cell;
            EXPECT_EQ (audio.counts.locks, 0) << "cell " << cell;
        }
        // Guards against a preset set without splitters, where the hand-over to the mixer threads
        // would pass unexercised.
        EXPECT_GT (splitterPresets, 0);
        manager->releaseResources();
    }
    if (! test::AudioThreadProbe::isAvailable())
        std::printf ("malloc and lock counting is off under a sanitizer; operator new was counted\n");
}

// Gives the zero counts of the test above their meaning: known locks and a known allocation must
// show up in the probe.
TEST (FactoryPresetRealtime, TheProbeSeesMallocsAndBlockingLocks)
{
    if (! test::AudioThreadProbe::isAvailable())
        GTEST_SKIP() << "counting is off under a sanitizer";
    std::mutex mutex;
    juce::CriticalSection section;
    // Created after the mutex and the critical section, so that only their use is measured and not
    // their construction.
    test::AudioThreadProbe probe;
    {
        const std::lock_guard<std::mutex> held (mutex);
    }
    {
        const juce::ScopedLock held (section);
    }
    {
        // Nobody holds the section here, so the try-lock succeeds, and a successful one must still
        // stay out of the count.
        const juce::ScopedTryLock tried (section);
        EXPECT_TRUE (tried.isLocked());
    }
    juce::AudioBuffer<float> grown (2, 16);
    grown.setSize (2, 100000); // JUCE's heap blocks take their memory from malloc
    grown.clear();
    // The two are the std::mutex and the JUCE critical section, so both kinds of lock are shown to
    // be seen.
    EXPECT_EQ (probe.blockingLocks(), 2) << "the try-lock does not count";
    EXPECT_GE (probe.mallocs(), 1);
}
