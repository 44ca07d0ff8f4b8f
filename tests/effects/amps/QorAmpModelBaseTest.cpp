/*
 * Tests the amp models from their parameter table down to single output samples. Parameter tests
 * build a model by id, turn a knob and read the result from the coefficient image or from a stage
 * object; design tests evaluate the filter and taper formulas on their own; core and output-stage
 * tests play signals. Much of the expected audio comes from a second copy that differs in one
 * setting, so both copies need the same preparation, the same blocks and, where noise is heard,
 * the same seed. Two tests turn knobs on a second thread during playback, and the last one
 * compares the output stage with a plain long-double form of it, bit for bit.
 */
#include "AmpTestHelpers.h"

#include "effects/amps/AmpCoefficientDesign.h"
#include "tests/support/AllocationCounter.h"
#include "tests/effects/model/ChainTestSupport.h"
#include "tests/support/PluckedString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <thread>
#include <cstring>
#include <limits>
#include <numbers>
#include <utility>

namespace
{
using namespace qor;
using namespace qor::test;
namespace S = AmpSlot;
namespace D = AmpCoefficientDesign;

// getImage() gives a view of live memory: SwitchesAndStages reads later knob changes through a
// view taken earlier. A before-and-after comparison therefore needs this copy of the bytes.
std::vector<std::uint8_t> imageBytes (const QorAmpModelBase& amp)
{
    const auto* p = amp.getImage().data();
    return std::vector<std::uint8_t> (p, p + S::kRegionBytes);
}

// The phase starts at zero on each call, so two calls with the same arguments give identical
// input.
std::vector<float> sine (double hz, float amplitude, int n, double rate = 44100.0)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = amplitude * (float) std::sin (2.0 * std::numbers::pi * hz * i / rate);
    return v;
}

/** Plays 128-sample blocks of a 220 Hz sine through a prepared amp; true while every output
    sample stays finite and within 10. */
bool playsBounded (QorEffectDsp& amp, int numBlocks)
{
    // The same 128 samples are played again and again. They hold about 0.64 of a period and end
    // near -0.37, so each new block starts with a jump back to zero, which stresses the filters
    // more than a steady tone.
    const auto x = sine (220.0, 0.5f, 128);
    bool bounded = true;
    for (int block = 0; block < numBlocks; ++block)
    {
        auto y = x;
        const float* in[] = { y.data(), y.data(), nullptr };
        float* out[] = { y.data(), nullptr };
        amp.process (nullptr, in, out, 128);
        // Once false, the result stays false, but the remaining blocks are still played, so a knob
        // thread running alongside meets the full number of blocks.
        for (float v : y)
            bounded = bounded && std::isfinite (v) && std::abs (v) <= 10.0f;
    }
    return bounded;
}

//==============================================================================
TEST (AmpFactory, EveryAmpIdBuildsItsModel)
{
    for (auto id : ampTypeIds())
    {
        auto model = makeAmp (id);
        ASSERT_NE (model, nullptr);
        EXPECT_EQ (model->getTypeId(), id);
        EXPECT_NE (std::dynamic_pointer_cast<QorAmpModelBase> (model), nullptr) << std::hex << id;
    }
    // This id is not answered with null: the model that comes back reports 0x10000000 instead of
    // the id asked for.
    EXPECT_EQ (makeAmp (0x000D0D00)->getTypeId(), 0x10000000);
}

TEST (AmpFactory, TwoModelsOfOneIdAreIndependent)
{
    auto a = makeEngine (0x000D0100), b = makeEngine (0x000D0100);
    // Knob 1 goes to 90 on one copy while the other keeps its default of 50. The differing master
    // targets show that the coefficient images are separate too, not just the knob values.
    a->setParameterSteps (1, 90);
    EXPECT_EQ (a->getParameterSteps (1), 90);
    EXPECT_EQ (b->getParameterSteps (1), 50);
    EXPECT_NE (a->getImage().f32 (S::masterTarget), b->getImage().f32 (S::masterTarget));
}

//==============================================================================
TEST (AmpParameters, IndicesOutsideTheTableAreIgnored)
{
    auto amp = makeEngine (0x000D0100);
    const auto before = imageBytes (*amp);
    // The indices just past both ends: 57 is still a knob, set in SwitchesAndStages, while 58 and
    // -1 must leave the image as it was, byte for byte.
    amp->setParameter (58, 1.0f);
    amp->setParameter (-1, 1.0f);
    EXPECT_EQ (imageBytes (*amp), before);
}

TEST (AmpParameters, LevelMapsDecibelsToGain)
{
    auto amp = makeEngine (0x000D0100);
    struct Case { float value, gain; };
    // One unit is one decibel and 20 is unity: gain = 10^((value - 20) / 20), so 0 gives -20 dB or
    // 0.1 and 40 gives +20 dB or 10. The tolerance scales with the gain.
    for (const auto& c : { Case { 0.0f, 0.1f }, Case { 20.0f, 1.0f }, Case { 40.0f, 10.0f } })
    {
        amp->setParameter (7, c.value);
        EXPECT_NEAR (amp->getParamState (7), c.gain, c.gain * 1e-6f) << c.value;
        // The ramp is asked for its requested target, not its current value, because the gain
        // still has to glide there during processing.
        EXPECT_NEAR (amp->getLevelRamp().getRequestedTarget(), c.gain, c.gain * 1e-6f);
    }
}

TEST (AmpParameters, PostEqRedesignsOnlyOnChange)
{
    auto amp = makeEngine (0x000D0100);
    amp->prepare (256, 44100.0);
    auto& shelf = amp->getPostEq (0);
    // The row counts tenths of a decibel, so 5 becomes 0.5 dB.
    amp->setParameter (42, 5.0f);
    EXPECT_FLOAT_EQ (shelf.gainDb, 0.5f);
    // Two blocks of a low tone fill the shelf's memory. With a state of zeros, a reset could not
    // be told from a kept state, hence the ASSERT_NE that follows.
    runBlocks (*amp, sine (60.0, 0.5f, 512), 256);
    const auto state = shelf.state;
    ASSERT_NE (state[0], 0.0f);
    // A redesign reaches the filter at the start of its next block (here an empty one).
    amp->setParameter (42, 5.0f);          // same value: no redesign, state kept
    shelf.process (nullptr, 0);
    EXPECT_EQ (shelf.state, state);
    const auto before = shelf.getCoefficients()->coefficients;
    amp->setParameter (42, 6.0f);          // a change redesigns and keeps the state (no click)
    shelf.process (nullptr, 0);
    EXPECT_NE (shelf.getCoefficients()->coefficients, before);
    EXPECT_EQ (shelf.state, state);
}

TEST (AmpParameters, TaperCurveAloneMovesTheGainTarget)
{
    auto amp = makeEngine (0x000D0100);
    const float before = amp->getImage().f32 (S::gainTarget);
    amp->setParameter (55, 60.0f);
    const float after = amp->getImage().f32 (S::gainTarget);
    EXPECT_NE (before, after);
    // The row value 60 acts as a curve of 0.6, written here as 2 * 0.8 - 1, while the gain knob
    // stays at its default of 0.5. The tapered value t then passes through (t * t + t) / 2, which
    // maps 0 to 0, 0.5 to 0.375 and 1 to 1.
    const float t = D::gainTaper (0.5f, 2.0f * 0.8f - 1.0f, 0.0f);
    EXPECT_FLOAT_EQ (after, (t * t + t) * 0.5f);
}

TEST (AmpParameters, SwitchesAndStages)
{
    auto amp = makeEngine (0x000D0100);
    const auto img = amp->getImage();
    // The two halves pin the rounding to the nearest whole position with ties to even: 0.5 goes to
    // 0 and 1.5 to 2. Rounding halves up would give 1 for the first, truncation 1 for the second.
    amp->setParameter (8, 0.5f);
    EXPECT_EQ (img.i32 (S::toneStackPosition), 0);
    amp->setParameter (8, 1.5f);
    EXPECT_EQ (img.i32 (S::toneStackPosition), 2);

    // Marker values planted in the feedback loop's filter memory: they survive if the switch
    // handler leaves the loop alone and turn to zero if it resets it.
    img.setF32 (S::feedbackLowPassState, 0.25f);
    img.setF32 (S::feedbackHighPassState, -0.5f);
    amp->setParameter (36, amp->getValue (36));   // sent again: nothing changes
    EXPECT_EQ (img.f32 (S::feedbackLowPassState), 0.25f);
    EXPECT_EQ (img.f32 (S::feedbackHighPassState), -0.5f);
    // One minus the present value flips the switch whichever way its default stands.
    amp->setParameter (36, 1.0f - amp->getValue (36));   // switched: the loop starts from rest
    EXPECT_EQ (img.f32 (S::feedbackLowPassState), 0.0f);
    EXPECT_EQ (img.f32 (S::feedbackHighPassState), 0.0f);

    // 150 percent is held at a drive of 1.
    amp->setParameter (56, 150.0f);
    EXPECT_EQ (amp->getOutputStage().getDrive(), 1.0f);
    amp->setParameter (57, 40.0f);
    EXPECT_TRUE (amp->getOutputStage().isActive());
    amp->setParameter (57, 0.0f);
    EXPECT_FALSE (amp->getOutputStage().isActive());

    // Tenths of a decibel again: -60 is -6 dB, and 10^(-6 / 20) = 10^-0.3, about 0.501.
    amp->setParameter (18, -60.0f);
    EXPECT_NEAR (img.f32 (S::powerInputTrim), std::pow (10.0, -0.3), 1e-7);
}

TEST (AmpParameters, ToneKnobsReachTheCircuitOfTheESeries)
{
    auto amp = makeEngine (0x000E0200);
    auto* circuit = amp->getToneStack();
    ASSERT_NE (circuit, nullptr);
    EXPECT_EQ (circuit->circuitIndex, 23 - 3);
    amp->setParameter (2, 80.0f);
    // Knob values are divided by 100 and held at 1: 80 becomes 0.8, while 150 ends at exactly 1
    // instead of 1.5.
    amp->setParameter (4, 150.0f);
    EXPECT_NEAR (circuit->treble, 0.8, 1e-7);
    EXPECT_DOUBLE_EQ (circuit->bass, 1.0);
    // A D-series model keeps the image tone stack.
    EXPECT_EQ (makeEngine (0x000D0F00)->getToneStack(), nullptr);
}

//==============================================================================
TEST (AmpDesign, PeakingBandIsIdentityAtZeroGain)
{
    const auto s = D::peakingBand (1000.0, 0.0, 0.7, 44100.0);
    EXPECT_EQ (s.b0, 1.0);
    EXPECT_EQ (s.b1, 0.0);
    EXPECT_EQ (s.a1, 0.0);
    // With its corner at 0 Hz the high-pass is y = x - x1 + y1. Started from rest, the earlier
    // terms cancel and the input comes out unchanged, although the pole lies on the unit circle.
    const auto hp = D::onePoleHighPass (0.0, 44100.0);
    EXPECT_EQ (hp.b0 + hp.b1, 0.0);
    EXPECT_EQ (hp.b0, 1.0);
    EXPECT_EQ (hp.a1, 1.0);
}

TEST (AmpDesign, PeakingBandHasItsGainAtTheCentre)
{
    for (double gainDb : { 6.0, -9.0 })
    {
        const double f = 1200.0, fs = 44100.0;
        const auto s = D::peakingBand (f, gainDb, 1.5, fs);
        // z stands for one sample of delay, that is z^-1, at the centre frequency. The feedback
        // coefficients are stored with the sign they are added with, y = ... + a1 y1 + a2 y2, so
        // they appear with a minus in the denominator.
        const auto z = std::polar (1.0, -2.0 * std::numbers::pi * f / fs);
        const auto h = (s.b0 + s.b1 * z + s.b2 * z * z) / (1.0 - s.a1 * z - s.a2 * z * z);
        EXPECT_NEAR (20.0 * std::log10 (std::abs (h)), gainDb, 1e-6);
    }
}

TEST (AmpDesign, ShelvesHaveUnitDcAndTheirGainAtNyquist)
{
    for (double g : { 12.0, -6.0 })
        for (auto design : { &D::presenceShelf, &D::powerShelf })
        {
            const auto s = design (1500.0, g, 44100.0);
            // At DC a delay is a factor of 1, which gives (b0 + b1) / (1 - a1); at Nyquist it is
            // -1, which flips the signs of b1 and a1 in the next check.
            EXPECT_NEAR ((s.b0 + s.b1) / (1.0 - s.a1), 1.0, 1e-9);
            EXPECT_NEAR (20.0 * std::log10 (std::abs ((s.b0 - s.b1) / (1.0 + s.a1))), g, 1e-6);
        }
}

TEST (AmpDesign, ClipperDriveDoublesPerExponentStep)
{
    struct Case { double exponent, gain; };
    // The gain is 32 * 2^e with e brought to a whole number from -1 to 9: 1.4 acts as 1 and gives
    // 64, -3 acts as -1 and gives 16, and 1e5 acts as 9 and gives 16384. NaN lands at the low end.
    for (const auto& c : { Case { -1.0, 16.0 }, Case { -3.0, 16.0 }, Case { 0.0, 32.0 }, Case { 9.0, 16384.0 },
                           Case { 1.4, 64.0 }, Case { 1e5, 16384.0 }, Case { std::nan (""), 16.0 } })
        EXPECT_EQ (D::clipperDrive (1.0, 0.5, c.exponent), 0.5 * c.gain) << c.exponent;
}

TEST (AmpDesign, GainTaperEndsAtFloorAndOne)
{
    for (float curve : { -1.0f, -0.75f, -0.5f, -0.2f, 0.0f, 0.3f, 0.5f, 0.75f, 1.0f })
        for (float floor : { 0.0f, 0.2f, 0.9f })
        {
            EXPECT_FLOAT_EQ (D::gainTaper (0.0f, curve, floor), floor) << curve << " " << floor;
            EXPECT_FLOAT_EQ (D::gainTaper (1.0f, curve, floor), 1.0f) << curve << " " << floor;
            float last = floor;
            for (float x = 0.05f; x < 1.0f; x += 0.05f)
            {
                const float t = D::gainTaper (x, curve, floor);
                // The taper must not fall as the knob goes up; the small slack covers float
                // rounding.
                EXPECT_GE (t, last - 1e-6f);
                last = t;
            }
        }
    // Curve 0 is the straight line from the floor to 1: with floor 0.2, a knob at 0.1 gives 0.28.
    for (float x : { 0.1f, 0.4f, 0.7f })
        EXPECT_FLOAT_EQ (D::gainTaper (x, 0.0f, 0.2f), 0.2f + x * 0.8f);
    // A strongly positive curve starts with a dead zone: at 0.75 and floor 0 the taper is still
    // exactly zero with the knob at half.
    for (float x : { 0.0f, 0.25f, 0.5f })
        EXPECT_EQ (D::gainTaper (x, 0.75f, 0.0f), 0.0f);
}

//==============================================================================
TEST (AmpCore, ZeroSamplesChangeNothing)
{
    auto amp = makeEngine (0x000D0C00);
    amp->prepare (64, 44100.0);
    // Leaves non-zero filter memory behind. The image holds states as well as coefficients, so the
    // byte comparison after the empty block covers both.
    runBlocks (*amp, sine (110.0, 0.3f, 300), 64);
    const auto before = imageBytes (*amp);
    const auto gains = amp->getSmoothedGains();
    // Gives the empty call valid pointers although no sample is due.
    float dummy = 0.0f;
    const float* in[] = { &dummy, &dummy, nullptr };
    float* out[] = { &dummy, nullptr };
    amp->process (nullptr, in, out, 0);
    EXPECT_EQ (imageBytes (*amp), before);
    EXPECT_EQ (amp->getSmoothedGains(), gains);
}

TEST (AmpCore, SilenceIntoAFreshModelGivesExactZeros)
{
    // An active output stage turns silence into tiny non-zero values, as
    // SilenceGivesGuardValuesOrDitherOnly shows, so exact zeros can be asked of models that leave
    // it off.
    for (auto id : { 0x000D0100, 0x000D1100, 0x000D1300 })   // output stage off in the D-series
    {
        auto amp = makeEngine (id);
        amp->prepare (128, 44100.0);
        for (float v : runBlocks (*amp, std::vector<float> (1024, 0.0f), 128))
            ASSERT_EQ (v, 0.0f) << std::hex << id;
    }
}

TEST (AmpCore, FullScaleStaysWithinTheLevelBound)
{
    auto amp = makeEngine (0x000D0F00);
    amp->setParameter (7, 40.0f);   // +20 dB
    amp->setParameter (0, 100.0f);
    amp->prepare (256, 44100.0);
    std::vector<float> square (8192);
    // The sign flips every 50 samples, a 441 Hz square at full scale.
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 50) % 2 ? 1.0f : -1.0f;
    // With the level gain at 10 the bound is about 7.08; the last factor leaves 0.01 percent for
    // rounding.
    for (float v : runBlocks (*amp, square, 256))
        ASSERT_LE (std::abs (v), 0.70794576f * 10.0f * 1.0001f);
}

TEST (AmpCore, ToneStackPositionSelectsWhereTheToneStageRuns)
{
    // Bass at 101 silences section A of a fine table; with the tone stage skipped (position 2)
    // the bass knob makes no difference at all.
    auto a = makeEngine (0x000D0100), b = makeEngine (0x000D0100);
    for (auto* amp : { a.get(), b.get() })
    {
        amp->setParameter (8, 2.0f);
        amp->prepare (256, 44100.0);
    }
    b->setParameter (4, 0.0f);
    const auto x = sine (100.0, 0.3f, 2048);
    EXPECT_EQ (runBlocks (*a, x, 256), runBlocks (*b, x, 256));

    // With the tone stage before the clipper the bass knob is heard.
    a->setParameter (8, 0.0f);
    // The same two copies play on. Their outputs agreed bit for bit so far, so the difference
    // expected now comes from the bass knob, which the tone stage reads again.
    b->setParameter (8, 0.0f);
    EXPECT_NE (runBlocks (*a, x, 256), runBlocks (*b, x, 256));
}

TEST (AmpCore, ImageFlagsSelectTheInterstageAndTheToneSum)
{
    const auto x = sine (330.0, 0.2f, 2048);

    // An image with the interstage bypass never touches the interstage state.
    auto bypassed = makeEngine (0x000D0600);
    // Checks the premise first: without the flag in this model's image, the zeros below would say
    // nothing about the bypass.
    ASSERT_NE (bypassed->getImage().i32 (S::interstageBypass), 0);
    bypassed->prepare (256, 44100.0);
    runBlocks (*bypassed, x, 256);
    EXPECT_EQ (bypassed->getImage().f32 (S::interstageIn1), 0.0f);
    EXPECT_EQ (bypassed->getImage().f32 (S::interstageOut1), 0.0f);

    // With the tone sum flag set the middle and treble weights are not read.
    auto a = makeEngine (0x000D1400), b = makeEngine (0x000D1400);
    ASSERT_NE (a->getImage().i32 (S::toneSumFlag), 0);
    // Weights far from ordinary ones, written to one copy: if the tone sum read them, the outputs
    // could not stay equal.
    b->getImage().setF32 (S::middleWeight, 7.0f);
    b->getImage().setF32 (S::trebleWeight, -3.0f);
    a->prepare (256, 44100.0);
    b->prepare (256, 44100.0);
    EXPECT_EQ (runBlocks (*a, x, 256), runBlocks (*b, x, 256));
}

TEST (AmpCore, PostEqPeakAtZeroGainIsSkipped)
{
    const auto x = sine (500.0, 0.2f, 2048);
    auto a = makeEngine (0x000D0100), b = makeEngine (0x000D0100);
    // Rows 43 and 45 shape the band and row 44 is its gain. While the gain is zero the other two
    // must leave no trace, down to the last bit.
    b->setParameter (43, 500.0f);
    b->setParameter (45, 30.0f);
    a->prepare (256, 44100.0);
    b->prepare (256, 44100.0);
    EXPECT_EQ (runBlocks (*a, x, 256), runBlocks (*b, x, 256));

    auto c = makeEngine (0x000D0100), d = makeEngine (0x000D0100);
    d->setParameter (43, 500.0f);
    d->setParameter (44, 1.0f);     // 0.1 dB brings the band back
    c->prepare (256, 44100.0);
    d->prepare (256, 44100.0);
    EXPECT_NE (runBlocks (*c, x, 256), runBlocks (*d, x, 256));
}

TEST (AmpCore, ReplayAndSplitBlocks)
{
    const auto x = sine (196.0, 0.2f, 4096);
    auto a = makeEngine (0x000D0300), b = makeEngine (0x000D0300), c = makeEngine (0x000D0300);
    for (auto* amp : { a.get(), b.get(), c.get() })
        amp->prepare (512, 44100.0);
    const auto whole = runBlocks (*a, x, 512);
    EXPECT_EQ (runBlocks (*b, x, 512), whole);                 // fresh model, same blocks: identical
    // Blocks of 37 instead of 512 samples mean about 110 calls instead of 8, so the state is
    // stored and reloaded far more often. That is why a small tolerance replaces the exact
    // comparison used for equal blocks.
    const auto split = runBlocks (*c, x, 37);                  // state rounds to float between blocks
    double maxDiff = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
        maxDiff = std::max (maxDiff, (double) std::abs (split[i] - whole[i]));
    EXPECT_LT (maxDiff, 1e-3);
}

TEST (AmpCore, ProcessAllocatesNothing)
{
    for (auto id : { 0x000D0100, 0x000E0200, 0x000E0800 })
    {
        auto amp = makeAmp (id);
        amp->prepare (256, 44100.0);
        auto x = sine (110.0, 0.5f, 256);
        const float* in[] = { x.data(), x.data(), nullptr };
        float* out[] = { x.data(), nullptr };
        // Created after the model is prepared and the buffer exists, so the count covers just the
        // two process calls: one at the prepared block size and one shorter.
        AllocationCounter counter;
        amp->process (nullptr, in, out, 256);
        amp->process (nullptr, in, out, 17);
        EXPECT_EQ (counter.count(), 0) << std::hex << id;
    }
}

TEST (AmpCore, EveryModelStaysFiniteForAnyBlockSize)
{
    for (auto id : ampTypeIds())
    {
        auto amp = makeAmp (id);
        amp->prepare (512, 44100.0);
        std::vector<float> x (3000);
        // A thousand silent samples and then a full-scale square, so the models are hit by a jump
        // from rest. The three block sizes run on one instance without a new prepare, and the
        // later passes start from the state the earlier ones left.
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = i < 1000 ? 0.0f : ((i / 7) % 2 ? 1.0f : -1.0f);
        for (int block : { 1, 61, 512 })
            for (float v : runBlocks (*amp, x, block))
                ASSERT_TRUE (std::isfinite (v) && std::abs (v) <= 1.0f + 1e-6f) << std::hex << id << " " << block;
    }
}

TEST (AmpCore, ParameterChangesWhileProcessingKeepTheOutputBounded)
{
    for (auto id : { 0x000D1300, 0x000E0500, 0x000E0800 })
    {
        auto amp = makeAmp (id);
        amp->prepare (128, 44100.0);
        std::atomic<bool> done { false };
        std::thread knobs ([&] {
            for (int round = 0; ! done.load(); ++round)
                for (int index = 0; index < amp->getParamCount(); ++index)
                    amp->setParameterSteps (index, (round * 7 + index * 13) % 101);
        });
        // The verdict is kept and checked after the join. Leaving the loop body while the thread
        // is still joinable would end the whole program through std::terminate, so no ASSERT may
        // stand in between.
        const bool bounded = playsBounded (*amp, 400);
        done = true;
        knobs.join();
        EXPECT_TRUE (bounded) << std::hex << id;
    }
}

// Tone knobs turned on the parameter thread while the audio thread plays, on the image tone
// stacks that the knobs redesign and on a circuit tone stack: a knob turn never writes what the
// tone stage reads unguarded (run it in a thread-sanitizer build; QOR_STRESS_SCALE lengthens it).
TEST (AmpCore, ToneKnobsTurnedWhileProcessingLeaveTheToneStageAlone)
{
    for (auto id : { 0x000D1000, 0x000D1300, 0x000D1400, 0x000E0500 })
    {
        auto amp = makeEngine (id);
        amp->prepare (128, 44100.0);
        // Remembered to show that turning knobs during playback neither replaces nor creates the
        // circuit object. For models with an image tone stack the pointer is null before and
        // after.
        auto* const circuit = amp->getToneStack();
        std::atomic<bool> done { false };
        std::atomic<int> lastRound { -1 };
        std::thread knobs ([&] {
            for (int round = 0; ! done.load(); ++round)
            {
                for (int index : { 2, 3, 4 })
                    amp->setParameterSteps (index, (round * 7 + index * 13) % 101);
                // Stored after the three knobs of a round are set. The loop tests done just
                // between rounds, so after the join the last stored round is complete and predicts
                // the final knob values: round 10 leaves index 4 at (70 + 52) % 101 = 21.
                lastRound = round;
            }
        });
        // Play only once the knobs are turning: on a loaded machine the thread may start late.
        while (lastRound.load() < 0)
            std::this_thread::yield();
        const bool bounded = playsBounded (*amp, 100 * stressScale());
        done = true;
        knobs.join();
        EXPECT_TRUE (bounded) << std::hex << id;
        EXPECT_EQ (amp->getToneStack(), circuit) << std::hex << id;   // neither made nor dropped
        for (int index : { 2, 3, 4 })
            EXPECT_EQ (amp->getParameterSteps (index), (lastRound.load() * 7 + index * 13) % 101) << std::hex << id;
    }
}

TEST (AmpCore, LevelFadesInAfterARateChange)
{
    auto amp = makeEngine (0x000D0100);
    amp->prepare (64, 44100.0);
    // The fade lasts 50 ms: 2205 samples at 44.1 kHz and 2400 at 48 kHz.
    const int ramp = (int) std::floor (0.05 * 44100.0);
    EXPECT_EQ (amp->getLevelRamp().getRampLength(), ramp);
    EXPECT_EQ (amp->getLevelRamp().getCurrent(), 0.0f);
    // Silence is enough to move the ramp, since it advances by samples and not by signal. The
    // extra 64 samples carry it past its end.
    runBlocks (*amp, std::vector<float> ((size_t) ramp + 64, 0.0f), 64);
    EXPECT_FLOAT_EQ (amp->getLevelRamp().getCurrent(), 1.0f);

    amp->setParameter (7, 0.0f);      // -20 dB
    // The new rate restarts the fade from zero but keeps the level set just before: after exactly
    // 2400 samples the ramp stands at 0.1, the gain for -20 dB.
    amp->prepare (64, 48000.0);
    EXPECT_EQ (amp->getLevelRamp().getCurrent(), 0.0f);
    EXPECT_EQ (amp->getLevelRamp().getRampLength(), 2400);
    runBlocks (*amp, std::vector<float> (2400, 0.0f), 64);
    EXPECT_FLOAT_EQ (amp->getLevelRamp().getCurrent(), 0.1f);
}

//==============================================================================
TEST (AmpOutputStage, OrderFollowsHardness)
{
    // The three points fit 10 - 9 * hardness, rounded to a whole number: 1, 9.91 and 5.5.
    EXPECT_EQ (AmpOutputStage::orderFor (1.0f), 1);
    EXPECT_EQ (AmpOutputStage::orderFor (0.01f), 10);
    EXPECT_EQ (AmpOutputStage::orderFor (0.5f), 6);   // 5.5 ties to even
}

TEST (AmpOutputStage, BelowTheMinimumHardnessItIsBypassedBitForBit)
{
    AmpOutputStage stage;
    // Half of 0.01, the lowest hardness played in the other tests. The bypass must leave out the
    // dither too, or the samples could not stay identical.
    stage.setHardness (0.005f);
    auto x = sine (440.0, 0.9f, 256);
    const auto original = x;
    stage.process (x.data(), 256);
    EXPECT_EQ (x, original);
}

TEST (AmpOutputStage, HardnessOneIsTheSecondOrderClipper)
{
    // N = 1 at normal rate: z = (y1 - y1 |y1| / 2) * 2; check one sample from a fresh stage.
    AmpOutputStage stage;
    stage.setHardness (1.0f);
    stage.setDrive (1.0f);
    stage.setNoiseState (12345);
    float x = 0.3f;
    stage.process (&x, 1);
    // Traced by hand: u = 0.3 bends to y1 = 0.2898 and the clipper gives z = 0.4956. The stage
    // starts from rest, so the previous value is 0 and delta is -0.4956, which makes g = 0.648.
    // The output is then o = 0.4161, and divided by 0.52 about 0.80. The dither is far below the
    // tolerance of 1e-6.
    const double u = 0.3, y1 = u - 0.25 * u * u * (1.0 - std::sqrt (u));
    const double z = (y1 - y1 * std::abs (y1) / 2.0) * 2.0;
    const double delta = 0.0 - z;
    const double g = 1.0 - 0.5 * std::sqrt (-delta);
    const double o = z - g * z * std::abs (z) / 2.0;
    EXPECT_NEAR (x, std::clamp (o, -0.52, 0.52) / 0.52, 1e-6);
}

// A hardness that changes the curve's order cross-fades from the old curve to the new one: the
// first sample after the change sounds like the old curve, and 20 ms later the stage sounds like
// one that had the new hardness all along. A stage takes its first hardness at once.
TEST (AmpOutputStage, AnOrderChangeCrossFadesFromTheOldCurve)
{
    constexpr int changeAt = 2048, length = 8192;
    const auto input = sine (440.0, 0.9f, length);
    auto run = [&] (float hardnessBefore, float hardnessAfter) {
        AmpOutputStage stage;
        stage.setDrive (1.0f);
        stage.setNoiseState (12345);
        stage.setRate (44100.0);
        stage.setHardness (hardnessBefore);
        auto data = input;
        // 2048 is a multiple of 64, so the hardness change falls exactly on a block start.
        for (int start = 0; start < length; start += 64)
        {
            if (start == changeAt)
                stage.setHardness (hardnessAfter);
            stage.process (data.data() + start, 64);
        }
        return data;
    };
    // A plain order change from 3 to 1, then switching the stage on from bypass, then switching it
    // off again: the fade has to work in all three cases.
    for (const auto& [from, to] : { std::pair { 0.8f, 1.0f }, std::pair { 0.0f, 0.5f }, std::pair { 0.5f, 0.0f } })
    {
        const auto before = run (from, from), after = run (to, to), moving = run (from, to);
        const auto at = (size_t) changeAt;
        ASSERT_NE (AmpOutputStage::orderFor (from), AmpOutputStage::orderFor (to));
        // The two steady runs must differ clearly at this sample; otherwise the next check would
        // pass without showing which curve is heard.
        EXPECT_GT (std::abs (after[at] - before[at]), 1.0e-3f) << from << " to " << to;
        // At most one percent of the way to the new curve may be covered in the first sample.
        EXPECT_LE (std::abs (moving[at] - before[at]), 0.01f * std::abs (after[at] - before[at]) + 1.0e-6f)
            << from << " to " << to;
        // 882 samples are 20 ms at 44.1 kHz. From there the tolerance covers rounding and dither,
        // with no part of the old curve left.
        for (size_t i = at + 882; i < (size_t) length; ++i)
            ASSERT_NEAR (moving[i], after[i], 1.0e-6f) << from << " to " << to << " at " << i;
    }
}

TEST (AmpOutputStage, FullScaleStaysWithinOnePlusDither)
{
    for (float hardness : { 0.01f, 0.4f, 1.0f })
        for (double rate : { 44100.0, 96000.0 })
        {
            AmpOutputStage stage;
            stage.setHardness (hardness);
            stage.setDrive (1.0f);
            stage.setRate (rate);
            std::vector<float> x (2000);
            // Four times full scale, so the limiting inside the stage has to do the work.
            for (size_t i = 0; i < x.size(); ++i)
                x[i] = (i / 13) % 2 ? 4.0f : -4.0f;
            stage.process (x.data(), (int) x.size());
            // 6e-8 is just over half the float spacing above 1, so the sum rounds up to the next
            // float: the dither may lift a clipped sample by one float step and no more.
            for (float v : x)
                ASSERT_LE (std::abs (v), 1.0f + 6e-8f);
        }
}

TEST (AmpOutputStage, SilenceGivesGuardValuesOrDitherOnly)
{
    AmpOutputStage stage;
    stage.setHardness (0.5f);
    stage.setDrive (0.5f);
    std::vector<float> x (1000, 0.0f);
    stage.process (x.data(), 1000);
    for (float v : x)
    {
        // Input near zero is replaced by the noise state times 1.18e-37, as referenceOutputStage
        // spells out. That is at most about 5e-28, and after a drive of 0.5 and the gain of the
        // curve it stays under 2e-27. The values must be positive normal floats, so silence does
        // not bring slow subnormal arithmetic.
        ASSERT_GT (v, 0.0f);
        ASSERT_LT (v, 2e-27f);
        ASSERT_EQ (std::fpclassify (v), FP_NORMAL);
    }

    AmpOutputStage noDrive;
    noDrive.setHardness (0.5f);
    noDrive.setDrive (0.0f);
    std::vector<float> y (1000, 0.0f);
    noDrive.process (y.data(), 1000);
    float maxAbs = 0.0f;
    for (float v : y)
        maxAbs = std::max (maxAbs, std::abs (v));
    // With no drive the sample before dither is zero. frexp gives exponent 0 for zero, so the
    // dither alone remains and reaches about 5.45e-8. The lower limit shows that it is there at
    // all.
    EXPECT_LE (maxAbs, 5.5e-8f);
    EXPECT_GT (maxAbs, 1e-8f);
}

TEST (AmpOutputStage, HighRatesAverageSamplePairs)
{
    auto runAt = [] (double rate) {
        AmpOutputStage stage;
        stage.setHardness (0.5f);
        stage.setNoiseState (777u);
        stage.setRate (rate);
        // The sine is built for 44.1 kHz whatever rate the stage is told, so the inputs are
        // identical and a difference can come from the stage's rate handling alone.
        auto x = sine (1000.0, 0.7f, 256);
        stage.process (x.data(), 256);
        return x;
    };
    // The stage switches at 1.9 times 44100, or 83790 Hz: 48 kHz still takes the plain path, while
    // 88.2 and 96 kHz both take the averaging path and agree with each other.
    EXPECT_EQ (runAt (48000.0), runAt (44100.0));
    EXPECT_NE (runAt (88200.0), runAt (44100.0));
    EXPECT_EQ (runAt (96000.0), runAt (88200.0));
}

TEST (AmpOutputStage, SeededStagesAgree)
{
    AmpOutputStage a, b;
    for (auto* s : { &a, &b })
    {
        s->setHardness (0.3f);
        // The dither and the replacement for silence both draw on this state, so equal states are
        // needed for equal samples.
        s->setNoiseState (987654u);
    }
    auto x = sine (330.0, 0.8f, 512), y = x;
    a.process (x.data(), 512);
    b.process (y.data(), 512);
    EXPECT_EQ (x, y);
}
TEST (AmpParameters, VoicingValuesBeyondTheirRowsActAsTheRowEnds)
{
    // A value past a row's end sounds exactly like the end itself, and NaN like the default:
    // the oracle is a second copy of the model given the in-range value.
    const auto input = sine (196.0, 0.3f, 1024);
    for (const auto id : { 0x000D0200, 0x000D1400, 0x000E0300 })
        for (int index = 8; index < QorAmpModelBase::kNumParams; ++index)
        {
            const auto row = makeEngine (id)->getParamTable()[index];
            const float top = index == 8 ? 2.0f : row.max;   // position 2 skips the tone stage
            struct Case { float wild, tame; };
            // Covers far above the row, far below it, an infinity and NaN. The first three must
            // act as the nearest row end and NaN as the default.
            for (const auto& c : { Case { row.max + 1e5f, top }, Case { row.min - 1e5f, row.min },
                                   Case { std::numeric_limits<float>::infinity(), top },
                                   Case { std::nanf (""), row.defaultValue } })
            {
                // Fresh copies for each case keep an earlier extreme value from lingering in the
                // filters, and equal seeds keep the noise alike.
                auto wild = makeEngine (id), tame = makeEngine (id);
                for (auto* amp : { wild.get(), tame.get() })
                {
                    amp->prepare (256, 44100.0);
                    amp->setNoiseSeed (4321u);
                }
                wild->setParameter (index, c.wild);
                tame->setParameter (index, c.tame);
                EXPECT_EQ (wild->getParamState (index), tame->getParamState (index)) << index;
                ASSERT_EQ (runBlocks (*wild, input, 256), runBlocks (*tame, input, 256))
                    << std::hex << id << std::dec << " index " << index << " value " << c.wild;
            }
        }
}

TEST (AmpDesign, DesignsStayStableUpToAndBeyondTheNyquistOfTheirRate)
{
    // Poles of 1 - a1 z^-1 (first order) or 1 - a1 z^-1 - a2 z^-2 inside the unit circle, and
    // finite coefficients, for corners near a quarter of the rate, at Nyquist and above it.
    for (double fs : { 22050.0, 44100.0, 48000.0 })
        for (double hz : { 0.25 * fs, 0.45 * fs, 0.5 * fs, 20000.0, 1.5 * fs })
        {
            // Boost and cut are both tried, since the sign of the gain can move the poles.
            for (double g : { 12.0, -12.0 })
            {
                const auto p = D::peakingBand (hz, g, 0.7, fs);
                EXPECT_TRUE (std::isfinite (p.b0) && std::isfinite (p.b1) && std::isfinite (p.b2)) << fs << " " << hz;
                EXPECT_TRUE (AmpVoicing::isStableSecondOrder (p.a1, p.a2)) << fs << " " << hz << " " << g;
                for (auto design : { &D::presenceShelf, &D::powerShelf })
                {
                    const auto s = design (hz, g, fs);
                    EXPECT_TRUE (std::isfinite (s.b0) && std::isfinite (s.b1)) << fs << " " << hz << " " << g;
                    EXPECT_LT (std::abs (s.a1), 1.0) << fs << " " << hz << " " << g;
                }
            }
            const auto h = D::onePoleHighPass (hz, fs);
            EXPECT_LT (std::abs (h.a1), 1.0);
        }
}

TEST (AmpModels, ModelsPreparedAtHalfTheDeviceRateStayStableWithTopCorners)
{
    // At 22.05 kHz the default post-EQ shelves (up to 18 kHz) and the widest settings of every
    // corner lie above Nyquist: each model must still play a finite, bounded, never-silenced
    // signal.
    constexpr double rate = 22050.0;
    constexpr int block = 256;
    const auto input = PluckedString::generate (rate, 24 * block, 0.3f);
    for (const auto id : ampTypeIds())
    {
        auto amp = makeAmp (id, rate);
        amp->prepare (block, rate);
        // The row numbers below belong to the table of kNumParams rows. A model with another count
        // plays at its defaults, because there the same index could be a different knob.
        if (amp->getParamCount() == QorAmpModelBase::kNumParams)
            for (int index : { 12, 15, 19, 22, 25, 28, 31, 33, 39, 41, 43, 46, 49, 52 })
                amp->setParameter (index, amp->getParamTable()[index].max);
        const auto out = runBlocks (*amp, input, block);
        // Skips the first 1024 samples, about 46 ms, so the fade-in and start-up do not count.
        for (int b = 4; b < 24; ++b)
        {
            double e = 0.0;
            for (int i = b * block; i < (b + 1) * block; ++i)
            {
                ASSERT_TRUE (std::isfinite (out[(size_t) i]) && std::abs (out[(size_t) i]) <= 1.0f) << std::hex << id;
                e += (double) out[(size_t) i] * out[(size_t) i];
            }
            // A guard that answers bad values with silent blocks would still pass the finite check
            // above; requiring energy in each block shows that it did not step in.
            EXPECT_GT (e, 0.0) << std::hex << id << std::dec << " block " << b;
        }
    }
}


// The stage as first written, with the library's frexp and ldexp for the dither's exponent: the
// stage must give the same samples bit for bit.
void referenceOutputStage (float* data, int numSamples, float hardness, float drive, double rate, std::uint32_t& s)
{
    using Wide = long double;
    const int N = AmpOutputStage::orderFor (hardness);
    const Wide D = std::min (drive, 1.0f);
    const bool highRate = rate * (1.0 / 44100.0) > 1.9;
    const Wide n = N, invN = Wide (1) / n, invN1 = Wide (1) / (n + 1);
    Wide prevDrive = 0, prevShaped = 0, p = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        Wide x = data[i];
        // Replaces a tiny input by the noise state, before that state is stepped for this sample.
        // A xorshift state that starts non-zero stays non-zero, so the replacement is never zero.
        if (std::abs (x) < Wide (1.18e-37))
            x = Wide (s) * Wide (1.18e-37);
        Wide y = x * D;
        // At high rates neighbouring input samples are averaged here and the shaped values again
        // further down. prevDrive must keep the value before averaging, or the average would feed
        // on itself.
        if (highRate)
        {
            const Wide unaveraged = y;
            y = (y + prevDrive) / 2;
            prevDrive = unaveraged;
        }
        const Wide c = std::clamp (y, Wide (-1), Wide (1));
        const Wide u = c * invN;
        // The bend depends on the sign, so the curve is asymmetric: u = 0.25 gives 0.5 and u =
        // -0.25 gives 1.5.
        const Wide bend = u < 0 ? 1 + std::sqrt (-u) : 1 - std::sqrt (u);
        const Wide y1 = n * (u - Wide (0.25) * u * std::abs (u) * bend);
        double P = 0.0;
        if (y1 != 0)
        {
            const double yd = (double) y1;
            P = yd;
            // Raises yd to the power N + 1 in double, not in Wide; the precision of this step is
            // part of the bit-for-bit result.
            for (int k = 1; k < N + 1; ++k)
                P *= yd;
            // For odd N the power N + 1 is even and would lose the sign. Swapping one factor for
            // its magnitude restores it: N = 1 and yd = -0.5 give 0.25 / -0.5 * 0.5 = -0.25. The
            // test for zero above keeps this division from being 0 / 0.
            if (N % 2 == 1)
                P = P / yd * std::abs (yd);
        }
        // The last factor normalises the curve: y1 = 1 would give N / (N + 1) * (N + 1) / N = 1.
        const Wide z = (y1 - Wide (P) * invN1) * (1 + invN);
        Wide m, delta;
        if (! highRate)
        {
            m = z;
            // Previous minus present, so a rising signal gives a negative delta. p must be
            // overwritten after it has been used.
            delta = p - z;
            p = z;
        }
        else
        {
            const Wide zAvg = (z + prevShaped) / 2;
            prevShaped = z;
            m = (p + zAvg) / 2;
            delta = p - zAvg;
            p = zAvg;
        }
        // A square root that keeps the sign of delta: the final bend grows when the signal falls
        // and shrinks when it rises.
        const Wide root = delta > 0 ? std::sqrt (delta) : -std::sqrt (-delta);
        const Wide o = m - (1 + Wide (0.5) * root) * m * std::abs (m) * invN1;
        // The factor is 1 / 0.52, so the clamp limits come out as plus and minus 1.
        const Wide out = std::clamp (o, Wide (-0.52), Wide (0.52)) * Wide (1.923076923076923);
        int e = 0;
        // Taken from the value rounded to float, so e is the exponent of the sample as it will be
        // stored: 0.8 gives 0 and 0.3 gives -1. Scaling by 2^e keeps the dither just under one
        // float step at that size.
        std::frexp ((float) out, &e);
        // One xorshift step per sample, taken before the dither uses the state. Another order
        // would shift the noise and break the match.
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        data[i] = (float) (out + Wide (5.5e-36) * (Wide (s) - Wide (2147483647)) * std::ldexp (Wide (1), e + 62));
    }
}

// Signal, silence, subnormal and guard-level input, full scale and beyond; drives that give
// zero, subnormal and full-scale output; both rates and the clipper's orders.
TEST (AmpOutputStage, DitherExponentMatchesTheLibraryFormBitForBit)
{
    std::vector<float> input;
    std::uint32_t lcg = 7;
    for (int i = 0; i < 3000; ++i)
    {
        lcg = lcg * 1664525u + 1013904223u;
        const float r = (float) lcg / 4294967296.0f * 2.0f - 1.0f;
        // Six stretches of 500 samples. The last one scales the noise by powers of ten from 1 down
        // to 1e-39, so the exponent is tried over nearly the whole float range.
        switch (i / 500)
        {
            case 0: input.push_back (r); break;                              // signal
            case 1: input.push_back (0.0f); break;                           // silence
            case 2: input.push_back (r * 1.0e-39f); break;                   // subnormal input
            case 3: input.push_back (r * 3.0e-37f); break;                   // just above the guard
            case 4: input.push_back (r * 8.0f); break;                       // beyond full scale
            default: input.push_back (r * std::pow (10.0f, (float) -(i % 40))); break;
        }
    }

    // These values give orders 10, 7, 4 and 1, two even and two odd, so both ways of forming the
    // power are played.
    for (float hardness : { 0.01f, 0.3f, 0.62f, 1.0f })
        for (float drive : { 0.0f, 1.0e-3f, 0.5f, 1.0f })
            for (double rate : { 44100.0, 48000.0, 96000.0 })
            {
                AmpOutputStage stage;
                stage.setHardness (hardness);
                stage.setDrive (drive);
                stage.setRate (rate);
                stage.setNoiseState (16386);
                auto ours = input;
                stage.process (ours.data(), 1000);              // two calls: the state carries over
                stage.process (ours.data() + 1000, (int) ours.size() - 1000);

                auto reference = input;
                std::uint32_t seed = 16386;
                referenceOutputStage (reference.data(), (int) reference.size(), hardness, drive, rate, seed);
                for (size_t i = 0; i < ours.size(); ++i)
                {
                    // Compares bit patterns because == would accept -0 for +0.
                    ASSERT_EQ (std::bit_cast<std::uint32_t> (ours[i]), std::bit_cast<std::uint32_t> (reference[i]))
                        << "sample " << i << " hardness " << hardness << " drive " << drive << " rate " << rate;
                }
                // The state advances once per sample, so after equal input lengths a difference
                // here would mean a skipped or doubled noise step.
                EXPECT_EQ (stage.getNoiseState(), seed);
            }
}

} // namespace
