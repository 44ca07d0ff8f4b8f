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

/** Hashes made before the hand-off learnt to run cheap branches inline, keyed by factory preset
    number (1 is 01A) and case, with this project's Release build (GCC, x86-64). */
const std::map<std::pair<int, int>, std::uint64_t>& references()
{
    static const std::map<std::pair<int, int>, std::uint64_t> table = {
        { { 109, 0 }, 0xdaac235a971247a8ull },
        { { 109, 1 }, 0xbd67162af70a3395ull },
        { { 110, 0 }, 0xc878009e9b208bf9ull },
        { { 110, 1 }, 0x91b710af56c61554ull },
        { { 111, 0 }, 0x90c6ae60012e9a9eull },
        { { 111, 1 }, 0xeeffb1cf84948ba5ull },
        { { 112, 0 }, 0xf5fae820c5defb4eull },
        { { 112, 1 }, 0xe3d1112b551a1746ull },
        { { 113, 0 }, 0xdee01e5af0f40540ull },
        { { 113, 1 }, 0x7ddf1c906997711eull },
        { { 114, 0 }, 0xae25789a27cd55f7ull },
        { { 114, 1 }, 0x77ce0d5d6c5c1032ull },
        { { 115, 0 }, 0x2edbbe8b57027a9full },
        { { 115, 1 }, 0xdd404d604cd3c504ull },
        { { 116, 0 }, 0x294bc9cab8b7d99aull },
        { { 116, 1 }, 0xf36bfa147f232769ull },
        { { 117, 0 }, 0x303a3faafec30e28ull },
        { { 117, 1 }, 0x79363080921b4b34ull },
        { { 118, 0 }, 0x6fedbe1cedf14951ull },
        { { 118, 1 }, 0x4aff9ab7c2b55a15ull },
        { { 119, 0 }, 0xd932258b655ff8e3ull },
        { { 119, 1 }, 0xf14ce8c493fd4e9aull },
        { { 120, 0 }, 0x253e9f8cc33c363cull },
        { { 120, 1 }, 0x679eeea503b06735ull },
        { { 121, 0 }, 0x76470f51264e98c0ull },
        { { 121, 1 }, 0x8fe79ecede75c063ull },
        { { 122, 0 }, 0x51bcd6e417c9d52cull },
        { { 122, 1 }, 0x67e70400f4ab9163ull },
        { { 123, 0 }, 0xb68d6a1210b9779bull },
        { { 123, 1 }, 0xbce5f84578db261full },
        { { 124, 0 }, 0xa0221699f0ea0a61ull },
        { { 124, 1 }, 0xb6c1ab711e160c07ull },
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
