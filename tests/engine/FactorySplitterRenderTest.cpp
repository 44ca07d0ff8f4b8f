// The factory presets that hold a splitter, rendered through their whole chains with the real
// models: the splitter's output does not depend on which thread ran which branch, nor on whether
// its branches were handed over (always, never, or as its measurements chose), and it stays bit
// for bit what it was when the references below were made.
#include "common/core/ResourceStore.h"
#include "common/dsp/FlushToZero.h"
#include "effects/EffectModels.h"
#include "effects/model/QorFilterChain.h"
#include "effects/model/QorSplitterThreadPool.h"
#include "engine/QorFileManager.h"
#include "engine/device/QorDeviceManager.h"
#include "tests/support/PluckedString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

namespace
{
using namespace qor;

using Pool = QorSplitter2::MultiCPU::SplitterThreadPool;

constexpr int firstFactoryResource = 1286; // factory preset 1 (01A)

bool holdsSplitter (const QorPresetData& preset)
{
    for (const auto& fx : QorEffectInfoSet::collectEffects (preset.chain, true))
        if (fx != nullptr && fx->typeId == effectTypeIds::splitter)
            return true;
    return false;
}

/** FNV-1a over the bits of both output channels. */
std::uint64_t hashOf (const std::vector<float>& left, const std::vector<float>& right)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const auto* channel : { &left, &right })
        for (float v : *channel)
        {
            std::uint32_t bits;
            std::memcpy (&bits, &v, sizeof (bits));
            for (int b = 0; b < 4; ++b)
            {
                h ^= (bits >> (8 * b)) & 0xffu;
                h *= 0x100000001b3ull;
            }
        }
    return h;
}

struct Render
{
    std::vector<float> left, right;
};

/** The preset's chain built here (not on the device's pool thread, so no block plays before it is
    complete), then the plucked string played through it from its first block. The amps seed
    their output noise from the C library's generator when they are made: it is seeded first, so
    that every render of a preset starts alike. */
Render render (const QorDevice& device, const QorPresetData& preset, double rate, int block)
{
    std::srand (1);
    QorFilterChain chain;
    for (const auto& effect : preset.chain.items)
        if (effect != nullptr)
            chain.filters.add (QorFilter::buildFilterNode (device.getEffectFactory().get(), effect, 120.0));
    chain.prepare (block, rate);

    const auto pluck = test::PluckedString::generate (rate, (int) (rate * 0.4), 0.5f);
    Render out { std::vector<float> (pluck.size()), std::vector<float> (pluck.size()) };
    std::thread audio ([&] {
        cmn::FlushToZero::enableForCurrentThread();
        for (size_t pos = 0; pos < pluck.size(); pos += (size_t) block)
        {
            const int n = (int) std::min ((size_t) block, pluck.size() - pos);
            chain.process (nullptr, pluck.data() + pos, pluck.data() + pos, nullptr, out.left.data() + pos,
                           out.right.data() + pos, n);
        }
    });
    audio.join();
    return out;
}

struct RenderCase
{
    double rate;
    int block;
};

/** Hashes made before the hand-off learnt to run cheap branches inline (re-made when the models
    began to report their oversampling and cabinet delays, which the splitter aligns its rows
    by), keyed by factory preset number (1 is 01A) and case, with this project's Release build
    (GCC, x86-64). */
const std::map<std::pair<int, int>, std::uint64_t>& references()
{
    static const std::map<std::pair<int, int>, std::uint64_t> table = {
        { { 109, 0 }, 0x454de8de55ab0b4cull },
        { { 109, 1 }, 0xe5a9b22f66f924b5ull },
        { { 110, 0 }, 0xe1931e319f22d84eull },
        { { 110, 1 }, 0x79022ffb3a76e4dbull },
        { { 111, 0 }, 0x462822ce0a70d519ull },
        { { 111, 1 }, 0x4c5fed2e658aa030ull },
        { { 112, 0 }, 0x299b9fbf5d42af0eull },
        { { 112, 1 }, 0x96d45a99b1e0bc46ull },
        { { 113, 0 }, 0xad7ba00a9b27e5c9ull },
        { { 113, 1 }, 0xb934955c84ef7d70ull },
        { { 114, 0 }, 0x2a930e1afab3e572ull },
        { { 114, 1 }, 0xac71fd47abfbd410ull },
        { { 115, 0 }, 0x33f6c7b0486bfeb4ull },
        { { 115, 1 }, 0x308c5caff5fd1f97ull },
        { { 116, 0 }, 0x98756e8ebef05541ull },
        { { 116, 1 }, 0x70869e1a58a672c2ull },
        { { 117, 0 }, 0x303a3faafec30e28ull },
        { { 117, 1 }, 0x79363080921b4b34ull },
        { { 118, 0 }, 0x2a16f0846e20f89aull },
        { { 118, 1 }, 0xe62a0b8e85638edfull },
        { { 119, 0 }, 0xa8ec5241cd81b7edull },
        { { 119, 1 }, 0x09cf147c427a44c4ull },
        { { 120, 0 }, 0x150e60fdde6da94dull },
        { { 120, 1 }, 0xbf0100a92702b24eull },
        { { 121, 0 }, 0x76470f51264e98c0ull },
        { { 121, 1 }, 0x8fe79ecede75c063ull },
        { { 122, 0 }, 0xe68eee053f7dcca2ull },
        { { 122, 1 }, 0x21de1542e6cd7f0cull },
        { { 123, 0 }, 0xcbaa935e8aa67c72ull },
        { { 123, 1 }, 0x66581f24bafbfa34ull },
        { { 124, 0 }, 0xa81ca781657b7bb3ull },
        { { 124, 1 }, 0x354523a1bc3ea95bull },
    };
    return table;
}

constexpr RenderCase renderCases[] = { { 44100.0, 64 }, { 48000.0, 200 } };
} // namespace

TEST (FactorySplitterRender, HandedOverInlineAndBeforeAgreeBitForBit)
{
    registerEffectModels();
    auto manager = std::make_shared<QorDeviceManager>();
    manager->openDeviceNow();
    auto device = manager->getDevice();
    ASSERT_NE (device, nullptr);

    int splitterPresets = 0;
    for (int number = 1; number <= 128; ++number)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (cmn::loadResource (firstFactoryResource - 1 + number, bytes));
        juce::MemoryInputStream in (bytes, false);
        QorPresetInfoList records;
        ASSERT_TRUE (device->getFileManager()->readPresetsStream (&in, records, "factory.vndvo").wasOk());
        const auto preset = device->createPresetData (records[0]->rawData);
        if (! holdsSplitter (*preset))
            continue;
        ++splitterPresets;

        for (int c = 0; c < (int) std::size (renderCases); ++c)
        {
            const auto found = references().find ({ number, c });
            ASSERT_NE (found, references().end()) << "no reference for preset " << number;
            for (const auto mode : { Pool::HandOff::always, Pool::HandOff::never, Pool::HandOff::measured })
            {
                Pool::getOrCreate().setHandOff (mode);
                const auto rendered = render (*device, *preset, renderCases[c].rate, renderCases[c].block);
                Pool::getOrCreate().setHandOff (Pool::HandOff::measured);

                float peak = 0.0f;
                for (float v : rendered.left)
                    peak = std::max (peak, std::abs (v));
                EXPECT_GT (peak, 1.0e-3f) << "preset " << number << " renders silence";
                const auto hash = hashOf (rendered.left, rendered.right);
                EXPECT_EQ (hash, found->second)
                    << "preset " << number << ", case " << c << ", hand-off mode " << (int) mode << ": 0x" << std::hex << hash;
            }
        }
    }
    EXPECT_GT (splitterPresets, 0);
}
