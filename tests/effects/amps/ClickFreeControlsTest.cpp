// Controls that a player turns while playing: a value sent again changes nothing, and level-like
// controls glide instead of stepping.
#include "effects/amps/QorAmpFourteen.h"
#include "effects/amps/QorCabinetRegistry.h"
#include "effects/amps/QorIrCabGuitarMono.h"
#include "effects/amps/QorImpulseResponse.h"
#include "effects/amps/QorIrLoaderMono.h"
#include "effects/model/QorNamedMemBlock.h"
#include "tests/effects/amps/AmpTestHelpers.h"
#include "tests/effects/amps/CabTestSupport.h"
#include "tests/effects/amps/KnobClick.h"
#include "tests/effects/model/ChainTestSupport.h"
#include "tests/support/PluckedString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using namespace qor;
using namespace qor::test;

std::vector<float> controlSine (double hz, float amplitude, int n, double rate)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = amplitude * (float) std::sin (2.0 * std::numbers::pi * hz * i / rate);
    return v;
}

double rms (const std::vector<float>& x, size_t from, size_t count)
{
    double e = 0.0;
    for (size_t i = from; i < from + count; ++i)
        e += (double) x[i] * x[i];
    return std::sqrt (e / (double) count);
}

TEST (ClickFreeControls, AValueSentAgainChangesNothingInAnyAmp)
{
    // Two copies play the same strum; halfway one of them is sent the current value of every
    // knob and several voicing settings again, through the step interface a preset load uses.
    // Any redesign that clears a state, or any stepped level, makes the two differ.
    for (const double rate : { 44100.0, 48000.0 })
    {
        constexpr int block = 128;
        const auto input = PluckedString::generate (rate, 16 * block, 0.3f);
        const std::vector<float> first (input.begin(), input.begin() + 8 * block), second (input.begin() + 8 * block, input.end());
        for (const auto id : ampTypeIds())
        {
            auto a = makeAmp (id, rate), b = makeAmp (id, rate);
            for (auto* amp : { a.get(), b.get() })
            {
                amp->prepare (block, rate);
                if (auto* dual = dynamic_cast<QorAmpFourteen*> (amp))
                {
                    dual->getBlueChannel().setNoiseSeed (777u);
                    dual->getRedChannel().setNoiseSeed (778u);
                }
                else if (auto* engine = dynamic_cast<QorAmpModelBase*> (amp))
                    engine->setNoiseSeed (777u);
                // The dual-channel amp reports its channels' own Output default (50), not the 58
                // it starts with: both copies take the reported values first.
                for (int index = 0; index < amp->getParamCount(); ++index)
                    amp->setParameterSteps (index, amp->getParameterSteps (index));
            }
            ASSERT_EQ (runBlocks (*a, first, block), runBlocks (*b, first, block));
            for (int index = 0; index < b->getParamCount(); ++index)
                b->setParameterSteps (index, b->getParameterSteps (index));
            ASSERT_EQ (runBlocks (*a, second, block), runBlocks (*b, second, block)) << std::hex << id << " at " << rate;
        }
    }
}

TEST (ClickFreeControls, ATurnedToneKnobLeavesNoClickInAnyAmp)
{
    // Treble, Middle, Bass and Presence turned a long way in one step, against the same turn in
    // small steps over 20 ms: at a low Gain the amp is close to linear, so whatever differs above
    // 5 kHz on a 110 Hz sine is the burst of the step itself (at high gain the two turns also
    // differ in their harmonics while they move). Turns both ways, from an end and through the
    // middle.
    struct Turn
    {
        int control;
        float from, to;
    };
    const Turn turns[] { { 2, 100, 0 }, { 3, 80, 20 }, { 4, 0, 100 }, { 6, 50, 80 } };
    for (const double rate : { 44100.0, 48000.0 })
        for (const auto id : ampTypeIds())
            for (const auto& t : turns)
            {
                const double click = knobClickDb ([id, rate] {
                    auto amp = makeAmp (id, rate);
                    amp->prepare (32, rate);
                    if (auto* dual = dynamic_cast<QorAmpFourteen*> (amp.get()))
                    {
                        dual->getBlueChannel().setNoiseSeed (5u);
                        dual->getRedChannel().setNoiseSeed (6u);
                    }
                    else if (auto* engine = dynamic_cast<QorAmpModelBase*> (amp.get()))
                        engine->setNoiseSeed (5u);
                    amp->setParameter (0, 10.0f);
                    return amp;
                }, t.control, t.from, t.to, rate, 20.0);
                EXPECT_LT (click, -50.0) << std::hex << id << std::dec << " control " << t.control << " "
                                         << t.from << " to " << t.to << " at " << rate;
            }
}

TEST (ClickFreeControls, OutputGlidesOverAboutTwentyMilliseconds)
{
    // A clean amp, Output from 50 to 100 while a quiet sine plays: the level follows within a
    // few percent after 40 ms, and the first millisecond has gone less than a third of the way.
    for (const double rate : { 44100.0, 48000.0 })
    {
        const int ms = (int) (rate / 1000.0);
        auto amp = makeEngine (0x000D0100, rate);
        amp->prepare (64, rate);
        const auto x = controlSine (1000.0, 0.01f, 200 * ms, rate);
        const std::vector<float> before (x.begin(), x.begin() + 100 * ms), after (x.begin() + 100 * ms, x.end());
        const auto quiet = runBlocks (*amp, before, 64);
        amp->setParameter (5, 100.0f);
        const auto loud = runBlocks (*amp, after, 64);

        const double from = rms (quiet, (size_t) (90 * ms), (size_t) (10 * ms));
        const double to = rms (loud, (size_t) (90 * ms), (size_t) (10 * ms));
        ASSERT_GT (to, 2.0 * from);
        const double progressFirst = (rms (loud, 0, (size_t) ms) - from) / (to - from);
        const double progress40 = (rms (loud, (size_t) (40 * ms), (size_t) ms) - from) / (to - from);
        EXPECT_LT (progressFirst, 0.33) << rate;
        EXPECT_GT (progress40, 0.97) << rate;
    }
}

TEST (ClickFreeControls, TheMonoLoaderLevelGlides)
{
    QorIrLoaderMono m (48000.0);
    m.prepare (480, 48000.0);
    std::vector<float> ones (480, 1.0f), out (480), right (480);
    auto run = [&] {
        const float* ins[] { ones.data(), ones.data(), nullptr };
        float* outs[] { out.data(), right.data() };
        m.process (nullptr, ins, outs, 480);
    };
    run();
    const float from = m.getFactor();
    EXPECT_FLOAT_EQ (out[479], from);
    m.setParameter (1, 100.0f);
    const float to = m.getFactor();
    run();                                    // the first 10 ms
    EXPECT_LT ((out[0] - from) / (to - from), 0.01f);
    EXPECT_LT ((out[47] - from) / (to - from), 0.3f);
    EXPECT_EQ (out, right);
    run();
    run();                                    // 20 to 30 ms
    EXPECT_GT ((out[0] - from) / (to - from), 0.98f);
    for (int k = 0; k < 10; ++k)
        run();
    EXPECT_EQ (out[479], to);
}

TEST (ClickFreeControls, AnUnchangedSelectorOrCutKeepsTheImpulseCabinet)
{
    registerCabinetModels();
    QorIrCabGuitarMono cab (44100.0);
    cab.prepare (256, 44100.0);
    runMono (cab, noise (4096, 1, 0.3f), 256);
    for (int index : { (int) QorIrCabBase::Model, (int) QorIrCabBase::MicPos, (int) QorIrCabBase::MicDist,
                       (int) QorIrCabBase::LowCut, (int) QorIrCabBase::HiCut })
    {
        cab.setParameterSteps (index, cab.getParameterSteps (index));
        EXPECT_FALSE (cab.hasPendingJob() || cab.isSwitching()) << index;
    }
    // A real change still rebuilds.
    cab.setParameterSteps (QorIrCabBase::Model, cab.getParameterSteps (QorIrCabBase::Model) + 1);
    EXPECT_TRUE (cab.hasPendingJob() || cab.isSwitching());
}
TEST (ClickFreeControls, MixBackFromZeroStartsTheWetPathFromSilence)
{
    // Loud noise, Mix to 0 and straight back once its ramp has ended, well inside the window in
    // which the resting wet path still empties its memory: on silence nothing heard before may
    // come back, and once the fresh path is in, the wet share plays the new input again.
    registerCabinetModels();
    for (const double rate : { 44100.0, 48000.0 })
    {
        QorIrCabGuitarMono cab (rate);
        cab.setParameterSteps (QorIrCabBase::LowCut, 40);   // a cut, whose tail also lingers
        cab.prepare (256, rate);
        runMono (cab, noise (8192, 3, 0.8f), 256);
        cab.setParameterSteps (QorIrCabBase::Mix, 0);
        runMono (cab, noise (2560, 4, 0.8f), 256);          // the 50 ms ramp down, then resting
        cab.setParameterSteps (QorIrCabBase::Mix, 100);
        ASSERT_TRUE (waitUntil ([&] { return ! cab.hasPendingJob(); }));
        const auto out = runMono (cab, std::vector<float> (16384, 0.0f), 256);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_LT (std::abs (out[i]), 1e-6f) << rate << " " << i;
        EXPECT_FALSE (cab.isSwitching());

        const auto fresh = runMono (cab, noise (8192, 5, 0.3f), 256);
        EXPECT_GT (rms (fresh, 4096, 4096), 1e-3) << rate;
    }
}

TEST (ClickFreeControls, MixBackFromZeroForgetsALongUserImpulse)
{
    // A one-second impulse rings far longer than the Mix ramp: coming back from 0 right after
    // the ramp, the impulse processor must not replay the loud noise it heard before.
    juce::AudioBuffer<float> h (1, 44100);
    const auto n = noise (44100, 9, 0.5f);
    for (int i = 0; i < 44100; ++i)
        h.setSample (0, i, n[(size_t) i] * std::exp (-i / 15000.0f));
    QorImpulseResponse ir (44100.0);
    ir.setSharedObject (QorImpulseResponse::Impulse, std::make_shared<QorNamedMemBlock> ("long", encodeWav (h, 44100.0)));
    ir.prepare (256, 44100.0);
    runMono (ir, noise (8192, 3, 0.8f), 256);
    ir.setParameterSteps (QorImpulseResponse::Mix, 0);
    runMono (ir, noise (2560, 4, 0.8f), 256);
    ir.setParameterSteps (QorImpulseResponse::Mix, 100);
    ASSERT_TRUE (waitUntil ([&] { return ! ir.hasPendingJob(); }));
    const auto out = runMono (ir, std::vector<float> (22050, 0.0f), 256);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_LT (std::abs (out[i]), 1e-6f) << i;
    const auto fresh = runMono (ir, noise (8192, 5, 0.3f), 256);
    EXPECT_GT (rms (fresh, 4096, 4096), 1e-3);
}

} // namespace
