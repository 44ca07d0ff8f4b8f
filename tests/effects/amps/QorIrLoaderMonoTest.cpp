/*
 * Checks a two-channel effect that multiplies its input by a factor derived from its second
 * parameter; the first parameter leaves the sound alone. The tests set a level, read the factor
 * and push samples through in place to see that process applies that same factor to both channels.
 * Very small samples must come out as exact zeros.
 */
#include "effects/amps/QorCabinetRegistry.h"
#include "effects/amps/QorIrLoaderMono.h"
#include "effects/model/QorEffectDspRegistry.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using qor::QorIrLoaderMono;

// Runs one sample in place on both channels and requires them to match, so the returned left value
// speaks for the right as well.
float runOne (QorIrLoaderMono& m, float x)
{
    float l = x, r = x;
    float* io[] { &l, &r };
    m.process (nullptr, io, io, 1);
    EXPECT_EQ (l, r);
    return l;
}

TEST (QorIrLoaderMono, LevelStepsGiveTheirFactors)
{
    struct Case { float value, factor; };
    // 2 x 0.70626879 x (1 - (1 - d)^2) x b, with d and b from the doubled value.
    const Case cases[] { { 0.0f, 0.0f }, { 25.0f, 1.0594032f }, { 50.0f, 1.41253758f }, { 100.0f, 5.65015032f },
                         { -5.0f, 0.0f }, { 150.0f, 5.65015032f }, { 75.0f, 1.41253758f * 2.5f } };
    // Level 25 doubles to 50, so d = 0.5 and b = 1: 1.41253758 x 0.75 = 1.0594032. Level 75
    // doubles to 150, where d stays at 1 and b is 2.5. Values below 0 act as 0, those above 100 as
    // 100.
    for (const auto& c : cases)
    {
        QorIrLoaderMono m (44100.0);
        m.setParameter (1, c.value);
        EXPECT_NEAR (m.getFactor(), c.factor, 2e-6) << c.value;
        EXPECT_NEAR (runOne (m, 0.5f), 0.5f * c.factor, 2e-6) << c.value;
    }
    QorIrLoaderMono fresh (44100.0);
    EXPECT_NEAR (fresh.getFactor(), 1.0594032f, 2e-6);   // default 25
}

TEST (QorIrLoaderMono, FirstParameterChangesNothing)
{
    QorIrLoaderMono m (44100.0);
    const float before = runOne (m, 0.3f);
    m.setParameter (0, 12345.0f);
    m.setParameterSteps (0, 7);
    EXPECT_EQ (runOne (m, 0.3f), before);
    EXPECT_EQ (m.getParameterSteps (0), 0);   // a row without a step
    EXPECT_EQ (m.getParameterSteps (1), 25);
}

TEST (QorIrLoaderMono, TinySamplesFlushToZero)
{
    QorIrLoaderMono m (44100.0);
    EXPECT_EQ (runOne (m, 1e-10f), 0.0f);
    EXPECT_EQ (runOne (m, -1e-10f), 0.0f);
    // 1e-9 must survive where 1e-10 does not, which puts the flush threshold between the two.
    EXPECT_NEAR (runOne (m, 1e-9f), 1e-9f * m.getFactor(), 1e-15);
    EXPECT_EQ (runOne (m, 1e-40f), 0.0f);   // denormal
}

TEST (QorIrLoaderMono, FactoryBuildsItAndProcessAllocatesNothing)
{
    qor::registerCabinetModels();
    auto dsp = qor::QorEffectDspRegistry::create (QorIrLoaderMono::kTypeId, 44100.0);
    ASSERT_NE (dynamic_cast<QorIrLoaderMono*> (dsp.get()), nullptr);
    EXPECT_EQ (dsp->getNumInputChannels(), 2);
    dsp->prepare (512, 44100.0);
    // Opposite signs show that each channel keeps its own signal.
    std::vector<float> l (512, 1.0f), r (512, -1.0f);
    float* io[] { l.data(), r.data() };
    qor::test::AllocationCounter counter;
    dsp->process (nullptr, io, io, 512);
    // An empty block must leave the buffers alone. Applying the factor a second time would give
    // about 1.1223 instead of 1.0594.
    dsp->process (nullptr, io, io, 0);
    EXPECT_EQ (counter.count(), 0);
    EXPECT_NEAR (l[0], 1.0594032f, 2e-6);
    EXPECT_NEAR (r[511], -1.0594032f, 2e-6);
}
} // namespace
