/*
 * Drives an effect that swaps cabinets by a selector number and scales the result by a level. The
 * tests act as a host would: set parameters, prepare, then process, and compare the output with a
 * reference cabinet or with the plain input. Before prepare a selector is only stored; afterwards
 * a change is built and faded in, so a test of the fade waits for the pending flag before it
 * processes. Selectors without a cabinet pass the input, which leaves the level and fade
 * arithmetic bare enough to check sample by sample.
 */
#include "effects/amps/QorCabSim.h"
#include "effects/amps/QorCabTweed1X8.h"
#include "effects/amps/QorCabinetRegistry.h"
#include "effects/model/QorEffectDspRegistry.h"
#include "tests/effects/model/ChainTestSupport.h"
#include "tests/effects/amps/CabTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <random>
#include <typeinfo>
#include <vector>

namespace
{
using qor::QorCabSim;

using qor::test::noise;

using qor::test::runMono;

// Null stands both for no current cabinet and for a cabinet without a model, so callers check for
// null before they dereference the result.
const std::type_info* builtType (const QorCabSim& sim)
{
    const auto* model = sim.getCurrentCabinet() ? sim.getCurrentCabinet()->getModel() : nullptr;
    return model != nullptr ? &typeid (*model) : nullptr;
}

TEST (QorCabSim, ANewOnePlaysTheFirstCabinetAtMinusTwentyDecibels)
{
    QorCabSim sim (44100.0);
    EXPECT_EQ (sim.getLastBuiltSelector(), -1);   // nothing built before prepare
    sim.prepare (256, 44100.0);
    ASSERT_NE (builtType (sim), nullptr);
    EXPECT_EQ (*builtType (sim), typeid (qor::QorCabTweed1X8));

    // The reference has no level stage. A sim at -20 dB must therefore give 10^(-20/20) = 0.1 of
    // its output, sample for sample.
    qor::QorCabTweed1X8 reference (44100.0);
    const auto input = noise (4000, 1, 0.3f);
    const auto expected = runMono (reference, input);
    const auto actual = runMono (sim, input);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_FLOAT_EQ (actual[i], expected[i] * 0.1f) << i;
}

TEST (QorCabSim, SelectorsRoundToEvenAndRepeatsBuildNothing)
{
    QorCabSim sim (44100.0);
    sim.prepare (64, 44100.0);
    struct Step { float value; int built; bool rebuilds; };
    // Each step starts from the state the one before it left. 2.5 and 3.5 are ties and go to the
    // even 2 and 4, while 2.4 rounds to the 2 already built and must keep the same cabinet object.
    const Step steps[] { { 2.5f, 2, true }, { 2.4f, 2, false }, { 3.5f, 4, true }, { 11.0f, 11, true }, { 0.0f, 0, true } };
    for (const auto& s : steps)
    {
        const auto before = sim.getCurrentCabinet();
        sim.setParameter (QorCabSim::Selector, s.value);
        EXPECT_EQ (sim.getLastBuiltSelector(), s.built) << s.value;
        EXPECT_EQ (sim.getCurrentCabinet() != before, s.rebuilds) << s.value;
    }
}

TEST (QorCabSim, SelectorsWithoutACabinetPassTheInputAtTheLevel)
{
    for (float selector : { 12.0f, 18.0f, -1.0f })
    {
        QorCabSim sim (44100.0);
        sim.setParameter (QorCabSim::Selector, selector);
        // Level 20 is 0 dB, so 26 gives 10^(6/20) = 10^0.3, a factor of about 1.995.
        sim.setParameter (QorCabSim::Level, 26.0f);   // +6 dB
        sim.prepare (128, 44100.0);
        EXPECT_EQ (builtType (sim), nullptr);
        const auto input = noise (1000, 2, 0.3f);
        const auto out = runMono (sim, input, 100);
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_FLOAT_EQ (out[i], input[i] * std::pow (10.0f, 0.3f)) << selector;
    }
}

TEST (QorCabSim, SelectorChangesBeforePrepareAreOnlyStored)
{
    QorCabSim sim (44100.0);
    sim.setParameter (QorCabSim::Selector, 7.0f);
    // The second value replaces the first, so prepare builds 6 and leaves no job for 7 behind.
    sim.setParameter (QorCabSim::Selector, 6.0f);
    EXPECT_EQ (sim.getLastBuiltSelector(), -1);
    EXPECT_EQ (sim.getCurrentCabinet(), nullptr);
    sim.prepare (128, 44100.0);
    EXPECT_EQ (sim.getLastBuiltSelector(), 6);
    EXPECT_FALSE (sim.hasPendingJob());
}

TEST (QorCabSim, LevelRampsOverExactlyFiftyMilliseconds)
{
    QorCabSim sim (44100.0);
    sim.setParameter (QorCabSim::Selector, 12.0f);
    sim.setParameter (QorCabSim::Level, 40.0f);   // before prepare: applies at once
    sim.prepare (512, 44100.0);
    // With a constant input of 1 each output sample is the gain itself, so the ramp can be read
    // straight from the output.
    std::vector<float> ones (4410, 1.0f);
    auto out = runMono (sim, ones, 512);
    EXPECT_FLOAT_EQ (out[0], 10.0f);

    sim.setParameter (QorCabSim::Level, 20.0f);   // 0 dB
    out = runMono (sim, ones, 512);
    EXPECT_LT (out[0], 10.0f);
    // 50 ms at 44100 Hz is 2205 samples, so index 2203 must still be above the target and index
    // 2204 must equal it exactly.
    EXPECT_GT (out[2203], 1.0f);
    EXPECT_EQ (out[2204], 1.0f);   // the 2205th sample lands on the target
    EXPECT_EQ (out[4000], 1.0f);

    sim.setParameter (QorCabSim::Level, 20.0f);   // the present target again: nothing moves
    out = runMono (sim, ones, 512);
    EXPECT_EQ (out[0], 1.0f);
}

TEST (QorCabSim, ASelectorChangeCrossfadesToTheNewCabinet)
{
    QorCabSim sim (44100.0);
    sim.prepare (256, 44100.0);
    const auto input = noise (8192, 3, 0.3f);
    runMono (sim, input);
    sim.setParameter (QorCabSim::Selector, 12.0f);   // to the bare input
    // The switch becomes pending some time after the setter returns. Processing without this wait
    // could run the whole buffer through the old cabinet.
    ASSERT_TRUE (qor::test::waitUntil ([&] { return sim.isSwitchPending(); }));
    // In blocks of 256, a fade of 2205 samples ends with the ninth block, at 2304. Checking from
    // 2560 leaves one block to spare.
    const auto out = runMono (sim, input);
    // After the fade (2205 samples, ended at a block boundary) only the bare input remains.
    for (size_t i = 2560; i < input.size(); ++i)
        ASSERT_FLOAT_EQ (out[i], input[i] * 0.1f) << i;
    // Sample 100 lies early in the fade, where the old cabinet must still be heard. A hard jump to
    // the new sound would fail here.
    EXPECT_NE (out[100], input[100] * 0.1f);
}

TEST (QorCabSim, FactoryBuildsItAndProcessAllocatesNothing)
{
    qor::registerCabinetModels();
    auto dsp = qor::QorEffectDspRegistry::create (QorCabSim::kTypeId, 44100.0);
    ASSERT_NE (dynamic_cast<QorCabSim*> (dsp.get()), nullptr);
    dsp->prepare (256, 44100.0);
    std::vector<float> buffer (256, 0.5f), out (256);
    const float* in[] { buffer.data() };
    float* o[] { out.data() };
    // The counter starts after prepare and after the buffers exist, so it sees only what process
    // allocates.
    qor::test::AllocationCounter counter;
    // A full block, a single sample, an odd length and an empty block must all run without
    // allocating.
    for (int n : { 256, 1, 17, 0 })
        dsp->process (nullptr, in, o, n);
    EXPECT_EQ (counter.count(), 0);
}
} // namespace
