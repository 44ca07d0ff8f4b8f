// A NaN or an infinity in the input must not outlive its block: every amp, cabinet and impulse
// effect plays finite audio again from the next block on.
#include "effects/amps/QorCabSim.h"
#include "effects/amps/QorCabinetRegistry.h"
#include "effects/amps/QorImpulseResponse.h"
#include "effects/amps/QorIrLoaderMono.h"
#include "effects/model/QorNamedMemBlock.h"
#include "tests/effects/amps/AmpTestHelpers.h"
#include "tests/effects/amps/CabTestSupport.h"
#include "tests/support/PluckedString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace qor::test;

// Starts from the amp ids and appends the cabinet and impulse ids, so the recovery test can walk
// one flat list. An effect outside ampTypeIds() is covered once its id stands in the literal list
// here.
std::vector<std::int32_t> allIds()
{
    std::vector<std::int32_t> ids (ampTypeIds().begin(), ampTypeIds().end());
    for (std::int32_t id : { 0x118, 0x119, 0x11A, 0x116, 0x117, 0x11E, 0x11F, 0x114, 0x120, 0x11B, 0x11C, 0x11D,
                             qor::QorCabSim::kTypeId, 0x00120000, 0x00130000, 0x00120100,
                             qor::QorImpulseResponse::kTypeId, qor::QorIrLoaderMono::kTypeId })
        ids.push_back (id);
    return ids;
}

// Passes a null from makeAmp straight on, so that the caller's ASSERT_NE can report the id. The
// impulse response effect is the one id that also gets an impulse to play through.
std::shared_ptr<qor::QorEffectDsp> makeModel (std::int32_t id, double rate)
{
    qor::registerCabinetModels();
    auto model = makeAmp (id, rate);
    if (model == nullptr)
        return nullptr;
    if (id == qor::QorImpulseResponse::kTypeId)
    {
        // A cosine under a decay of 60 samples: it falls from 0.5 to about 0.0006 at the last of
        // the 400 samples, so the impulse does not end in a step.
        juce::AudioBuffer<float> h (1, 400);
        for (int i = 0; i < 400; ++i)
            h.setSample (0, i, 0.5f * std::exp (-i / 60.0f) * std::cos (0.2f * (float) i));
        model->setSharedObject (qor::QorImpulseResponse::Impulse,
                                std::make_shared<qor::QorNamedMemBlock> ("ir", encodeWav (h, rate)));
    }
    return model;
}

bool finite (const std::vector<float>& block)
{
    for (float v : block)
        if (! std::isfinite (v))
            return false;
    return true;
}

// A sum, not a mean: the 1e-8 limit used below on 128 samples corresponds to an RMS of about 9e-6,
// near -101 dBFS.
double energy (const std::vector<float>& block)
{
    double e = 0.0;
    for (float v : block)
        e += (double) v * v;
    return e;
}

TEST (NonFiniteRecovery, EveryAmpCabinetAndImpulseEffectPlaysOnAfterANanAndAnInfinity)
{
    constexpr int block = 128;
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };

    for (const double rate : { 44100.0, 48000.0 })
    {
        const auto signal = PluckedString::generate (rate, 40 * block, 0.3f);
        for (const auto id : allIds())
        {
            auto model = makeModel (id, rate);
            ASSERT_NE (model, nullptr) << std::hex << id;
            model->prepare (block, rate);

            std::vector<float> left (block), right (block);
            int badBlocks = 0;
            for (int b = 0; b < 40; ++b)
            {
                std::copy (signal.begin() + b * block, signal.begin() + (b + 1) * block, left.begin());
                // One bad sample every ten blocks, each time at another position.
                const bool isBad = b % 10 == 4;
                // Hits blocks 4, 14, 24 and 34 at samples 17, 34, 51 and 68 with NaN, plus
                // infinity, minus infinity and NaN again.
                if (isBad)
                    left[(size_t) (17 * (b / 10 + 1))] = bad[(size_t) (b / 10) % 3];
                // Copied after the bad sample is planted, so both channels carry it. Processing
                // runs in place, which is why left is refilled from the signal at the top of the
                // loop.
                right = left;
                const float* ins[] { left.data(), right.data(), nullptr };
                float* outs[] { left.data(), right.data() };
                model->process (nullptr, ins, outs, block);

                badBlocks += isBad ? 1 : 0;
                // The bad block itself may hold anything; the block right after it must already be
                // finite.
                if (! isBad)
                {
                    ASSERT_TRUE (finite (left)) << std::hex << id << std::dec << " at " << rate << " Hz, block " << b;
                }
                // Five blocks after the last bad one. Finite output alone would also pass for a
                // model that stays muted, so some energy is required too.
                if (b == 39)
                {
                    EXPECT_GT (energy (left), 1e-8) << std::hex << id << " is silent after recovering";
                }
            }
            EXPECT_EQ (badBlocks, 4);
        }
    }
}

TEST (NonFiniteRecovery, AnAmpWithoutBadInputIsUntouchedByTheGuard)
{
    // The same signal through two copies of a model, one with a NaN in block 20: both agree up to
    // that block, the bad block is silent, and everything after it is finite.
    constexpr int block = 64;
    const auto signal = PluckedString::generate (44100.0, 60 * block, 0.3f);
    for (const auto id : { 0x000D0100, 0x000D1400, 0x000E0300 })
    {
        auto a = makeEngine (id), b = makeEngine (id);
        a->prepare (block, 44100.0);
        b->prepare (block, 44100.0);
        // Equal seeds give both copies the same noise; the exact comparison of the first 20 blocks
        // depends on it.
        a->setNoiseSeed (99);
        b->setNoiseSeed (99);
        auto clean = signal;
        auto poisoned = signal;
        poisoned[(size_t) (20 * block + 5)] = std::numeric_limits<float>::quiet_NaN();
        const auto outA = runBlocks (*a, clean, block);
        const auto outB = runBlocks (*b, poisoned, block);
        for (size_t i = 0; i < (size_t) (20 * block); ++i)
            ASSERT_EQ (outA[i], outB[i]) << i;
        // The whole block is zero, including the five samples that come before the NaN.
        for (size_t i = 20 * block; i < (size_t) (21 * block); ++i)
            ASSERT_EQ (outB[i], 0.0f) << i;
        for (float v : outB)
            ASSERT_TRUE (std::isfinite (v));
    }
}
} // namespace
