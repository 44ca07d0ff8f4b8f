#pragma once

#include "effects/model/QorEffectDsp.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace qor::test
{
/**
    Runs a model one block at a time through buffers of its prepared size, the way the chain
    node hands them over, and checks two rules after every block:
      - the inputs (both channels and the dry key) are read-only: a splitter's parallel branches
        share one input copy, so a model that uses its inputs as working space corrupts the other
        branch;
      - every output sample of the channels the model owns (out[0] for a mono model, both for a
        stereo one) is written: the outputs are filled with a NaN sentinel before each block.
    The first violation is reported and later ones are not, so a faulty model gives one message.
    Nothing here allocates once constructed.
*/
class CheckedBlockRunner
{
public:
    /** A quiet NaN with a payload no arithmetic produces. */
    static constexpr std::uint32_t sentinelBits = 0x7FC0DEADu;

    CheckedBlockRunner (QorEffectDsp& m, int maxBlock)
        : model (m), capacity ((size_t) maxBlock), ownedOutputs (m.getNumOutputChannels() > 1 ? 2 : 1)
    {
        for (auto* v : { &inL, &inR, &key, &copyL, &copyR, &copyKey, &outL, &outR })
            v->assign (capacity, 0.0f);
    }

    /** Processes n samples (1..maxBlock) of the given sources; the outputs go to dstL and dstR
        when they are not null (a mono model's one output to both). Returns false once any check
        has failed. */
    bool process (const float* srcL, const float* srcR, const float* srcKey, int n, float* dstL = nullptr, float* dstR = nullptr)
    {
        const auto count = (size_t) n;
        if (n <= 0 || count > capacity)
        {
            ADD_FAILURE() << "block of " << n << " samples outside 1.." << capacity;
            return false;
        }
        std::memcpy (inL.data(), srcL, count * sizeof (float));
        std::memcpy (inR.data(), srcR, count * sizeof (float));
        std::memcpy (key.data(), srcKey, count * sizeof (float));
        std::memcpy (copyL.data(), srcL, count * sizeof (float));
        std::memcpy (copyR.data(), srcR, count * sizeof (float));
        std::memcpy (copyKey.data(), srcKey, count * sizeof (float));
        const float sentinel = std::bit_cast<float> (sentinelBits);
        std::fill_n (outL.data(), count, sentinel);
        std::fill_n (outR.data(), count, sentinel);

        const float* ins[] = { inL.data(), inR.data(), key.data() };
        float* outs[] = { outL.data(), outR.data() };
        model.process (nullptr, ins, outs, n);
        ++blocks;

        if (! failed)
        {
            checkUnchanged (inL, copyL, count, "in[0]");
            checkUnchanged (inR, copyR, count, "in[1]");
            checkUnchanged (key, copyKey, count, "in[2] (dry key)");
            checkWritten (outL, count, "out[0]");
            if (ownedOutputs > 1)
                checkWritten (outR, count, "out[1]");
        }
        if (dstL != nullptr)
            std::memcpy (dstL, outL.data(), count * sizeof (float));
        if (dstR != nullptr)  // the chain node copies a mono model's out[0] to out[1]
            std::memcpy (dstR, (ownedOutputs > 1 ? outR : outL).data(), count * sizeof (float));
        return ! failed;
    }

    bool hasFailed() const noexcept { return failed; }

private:
    void checkUnchanged (const std::vector<float>& buffer, const std::vector<float>& copy, size_t n, const char* name)
    {
        if (failed || std::memcmp (buffer.data(), copy.data(), n * sizeof (float)) == 0)
            return;
        size_t i = 0;
        while (std::bit_cast<std::uint32_t> (buffer[i]) == std::bit_cast<std::uint32_t> (copy[i]))
            ++i;
        failed = true;
        ADD_FAILURE() << "process wrote its input " << name << " at sample " << i << " of a " << n
                      << "-sample block (block " << blocks << "): " << copy[i] << " became " << buffer[i];
    }

    void checkWritten (const std::vector<float>& buffer, size_t n, const char* name)
    {
        for (size_t i = 0; i < n && ! failed; ++i)
        {
            if (std::bit_cast<std::uint32_t> (buffer[i]) == sentinelBits)
            {
                failed = true;
                ADD_FAILURE() << "process left " << name << " sample " << i << " of a " << n
                              << "-sample block unwritten (block " << blocks << ")";
            }
        }
    }

    QorEffectDsp& model;
    const size_t capacity;
    const int ownedOutputs;
    std::vector<float> inL, inR, key, copyL, copyR, copyKey, outL, outR;
    long long blocks = 0;
    bool failed = false;
};

/** The contract every effect model keeps, for the tests of every model folder: after prepare,
    random block sizes from 1 to the prepared size on silence, full scale and parameter extremes
    give finite output, silence stays finite and small, process allocates nothing, leaves its
    inputs as they were and writes every sample of the outputs it owns. */
inline void checkModelContract (QorEffectDsp& model, int maxBlock = 4096, double sampleRate = 44100.0, unsigned seed = 1)
{
    SCOPED_TRACE ("type id " + juce::String::toHexString (model.getTypeId()).toStdString());
    const auto typeId = model.getTypeId();
    model.prepare (maxBlock, sampleRate);

    const auto size = (size_t) maxBlock;
    std::vector<float> inL (size), inR (size), key (size), outL (size), outR (size);
    CheckedBlockRunner runner (model, maxBlock);
    std::mt19937 rng (seed);
    std::uniform_int_distribution<int> blockSizes (1, maxBlock);

    auto run = [&] (int numBlocks, float level, bool square) {
        std::int64_t t = 0;
        qor::test::AllocationCounter counter;
        for (int b = 0; b < numBlocks; ++b)
        {
            const int n = blockSizes (rng);
            for (int i = 0; i < n; ++i, ++t)
            {
                const float v = square ? ((t / 50) % 2 == 0 ? level : -level) : level;
                inL[(size_t) i] = v;
                inR[(size_t) i] = -v;
                key[(size_t) i] = v;
            }
            if (! runner.process (inL.data(), inR.data(), key.data(), n, outL.data(), outR.data()))
                return;
            for (int i = 0; i < n; ++i)
            {
                if (! std::isfinite (outL[(size_t) i]) || (model.getNumOutputChannels() > 1 && ! std::isfinite (outR[(size_t) i])))
                {
                    ADD_FAILURE() << "non-finite output at level " << level;
                    return;
                }
            }
        }
        EXPECT_EQ (counter.count(), 0) << "process allocated";
    };

    // Enough blocks for about a second of audio at any maximum size.
    const int numBlocks = juce::jlimit (4, 64, (int) (2.0 * sampleRate / maxBlock));
    run (numBlocks, 0.0f, false);
    std::fill (inL.begin(), inL.end(), 0.0f);
    std::fill (inR.begin(), inR.end(), 0.0f);
    std::fill (key.begin(), key.end(), 0.0f);
    runner.process (inL.data(), inR.data(), key.data(), maxBlock, outL.data(), outR.data());
    for (int i = 0; i < maxBlock; ++i)
        EXPECT_LT (std::abs (outL[(size_t) i]), 1.0e-3f) << "silence in, near silence out";
    run (numBlocks, 1.0f, true);

    for (int p = 0; p < model.getParamCount(); ++p)
    {
        const auto& desc = model.getParamTable()[p];
        if (desc.step <= 0.0f || desc.max <= desc.min)
            continue;
        const auto lastStep = static_cast<int> (std::nearbyint ((desc.max - desc.min) / desc.step));
        for (int steps : { 0, lastStep })
        {
            model.setParameterSteps (p, steps);
            run (4, 1.0f, true);
        }
        model.setParameterSteps (p, static_cast<int> (std::nearbyint ((desc.defaultValue - desc.min) / desc.step)));
    }
    EXPECT_EQ (model.getTypeId(), typeId);
}
} // namespace qor::test
