#pragma once

#include "effects/model/QorEffectDsp.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace qor::test
{
/** The contract every effect model keeps, for the tests of every model folder: after prepare,
    random block sizes from 1 to the prepared size on silence, full scale and parameter extremes
    give finite output, silence stays finite and small, and process allocates nothing. */
inline void checkModelContract (QorEffectDsp& model, int maxBlock = 512, double sampleRate = 44100.0, unsigned seed = 1)
{
    SCOPED_TRACE ("type id " + juce::String::toHexString (model.getTypeId()).toStdString());
    const auto typeId = model.getTypeId();
    model.prepare (maxBlock, sampleRate);

    const auto size = (size_t) maxBlock;
    std::vector<float> inL (size), inR (size), key (size), outL (size), outR (size);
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
            const float* ins[] = { inL.data(), inR.data(), key.data() };
            float* outs[] = { outL.data(), outR.data() };
            model.process (nullptr, ins, outs, n);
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

    run (64, 0.0f, false);
    for (int i = 0; i < maxBlock; ++i)
        EXPECT_LT (std::abs (outL[(size_t) i]), 1.0e-3f) << "silence in, near silence out";
    run (64, 1.0f, true);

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
