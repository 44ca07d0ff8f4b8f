/*
 * Checks a family of drive pedals that share one base class, from the static maths up to whole
 * renders. Filter designs are read back as coefficients and turned into decibels by two small
 * response functions, so they are judged without running audio. A table of models drives the suite
 * that compares voicing constants, silence and block splitting. The remaining tests cover the
 * parameter curves, the start-up glide, the effect of a rate change and bit-exact output at
 * extreme settings. Models come from the registry, which has to be filled before the first one is
 * created.
 */
#include "effects/model/QorEffectDspRegistry.h"
#include "effects/stomps/StompRegistry.h"
#include "effects/stomps/drive/QorDriveBase.h"
#include "effects/stomps/drive/QorDriveOrangeDist.h"
#include "effects/stomps/drive/QorDriveSuperOd.h"
#include "effects/stomps/drive/QorDriveTubeOd.h"
#include "tests/effects/support/EffectTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <numbers>

namespace
{
using namespace qor;
using namespace qor::test;

// The function-local static runs the registration once, on the first call, however many models the
// tests create. The cast gives null if the id yields something other than a QorDriveBase. The
// model is returned without a prepare call.
std::shared_ptr<QorDriveBase> drive (std::int32_t id, double rate = 44100.0)
{
    static const bool registered = [] {
        registerStompModels();
        return true;
    }();
    (void) registered;
    return std::dynamic_pointer_cast<QorDriveBase> (QorEffectDspRegistry::create (id, rate));
}

/** |H| in dB of y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2 at f. */
double peakGainDb (const std::array<float, 5>& c, double f, double sr = 44100.0)
{
    // The feedback coefficients c[3] and c[4] are stored with the sign they have in the
    // recurrence, so they are subtracted in the denominator. A design that stored them negated
    // would need the opposite signs here.
    const auto z1 = std::polar (1.0, -2.0 * std::numbers::pi * f / sr);
    const auto z2 = z1 * z1;
    const auto h = ((double) c[0] + (double) c[1] * z1 + (double) c[2] * z2) / (1.0 - (double) c[3] * z1 - (double) c[4] * z2);
    return 20.0 * std::log10 (std::abs (h));
}

/** |H| in dB of y = a0 x + a1 x1 + b1 y1 at f. */
double shelfGainDb (const std::array<float, 3>& c, double f, double sr = 44100.0)
{
    const auto z1 = std::polar (1.0, -2.0 * std::numbers::pi * f / sr);
    const auto h = ((double) c[0] + (double) c[1] * z1) / (1.0 - (double) c[2] * z1);
    return 20.0 * std::log10 (std::abs (h));
}

TEST (QorDriveBase, ClipCurve)
{
    // The expected values fit x (2 - |x|) up to |x| = 1 and a constant 1 with the sign of x
    // beyond: 0.5 x 1.5 = 0.75. These results are exact in binary, so equality is safe to demand
    // except for the slope, where 0.001 gives 1.999.
    EXPECT_EQ (QorDriveBase::clipCurve (0.5), 0.75);
    EXPECT_EQ (QorDriveBase::clipCurve (-0.5), -0.75);
    EXPECT_EQ (QorDriveBase::clipCurve (1.0), 1.0);
    EXPECT_EQ (QorDriveBase::clipCurve (3.0), 1.0);
    EXPECT_EQ (QorDriveBase::clipCurve (-7.0), -1.0);
    EXPECT_NEAR (QorDriveBase::clipCurve (1.0e-3) / 1.0e-3, 2.0, 2.0e-3);  // slope 2 at 0
}

TEST (QorDriveBase, ClipperHeldAtOneDecimatesToTheTapSum)
{
    std::array<double, 16> ones;
    ones.fill (1.0);
    EXPECT_NEAR (QorDriveBase::decimate (ones), 0.87605129, 1.0e-7);

    // Every fourth tap forms one interpolation phase. Because the taps are symmetric, phase 3
    // mirrors phase 0 and phase 2 mirrors phase 1, so two sums cover all four.
    const auto& h = QorDriveBase::upFir;
    EXPECT_NEAR (h[0] + h[4] + h[8] + h[12], 0.87464510, 1.0e-7);
    EXPECT_NEAR (h[1] + h[5] + h[9] + h[13], 0.87745903, 1.0e-7);
    for (size_t k = 0; k < 16; ++k)
    {
        EXPECT_EQ (QorDriveBase::upFir[k], QorDriveBase::upFir[15 - k]);
        EXPECT_EQ (QorDriveBase::downFir[k], QorDriveBase::downFir[15 - k]);
    }
}

// One row per model: the voicing constants it must report and the drive target with the control at
// 0. At 100 the target is 1 for each model, so that needs no column.
struct ModelRow
{
    std::int32_t id;
    int shift;
    float trim, blend, driveAtZero;
};

class BoutiqueModels : public ::testing::TestWithParam<ModelRow>
{
};

TEST_P (BoutiqueModels, ImageWordsAndDriveCurve)
{
    const auto row = GetParam();
    auto model = drive (row.id);
    ASSERT_NE (model, nullptr);
    EXPECT_EQ (model->getVoicing().clipGainShift, row.shift);
    EXPECT_FLOAT_EQ (model->getVoicing().outTrim, row.trim);
    EXPECT_FLOAT_EQ (model->getVoicing().cleanBlend, row.blend);
    model->setParameter (QorDriveBase::Drive, 0.0f);
    EXPECT_FLOAT_EQ (model->getDriveTarget(), row.driveAtZero);
    model->setParameter (QorDriveBase::Drive, 100.0f);
    EXPECT_FLOAT_EQ (model->getDriveTarget(), 1.0f);
}

TEST_P (BoutiqueModels, LevelZeroIsSilentAndTinyInputsGiveZeros)
{
    auto model = drive (GetParam().id);
    model->setParameter (QorDriveBase::Level, 0.0f);
    // The level glides up from 0, so with a target of 0 it never leaves it and the output is
    // exactly zero from the first sample.
    const auto loud = runModel (*model, mono (noise (4096, 1.0, 2)), 64);
    EXPECT_EQ (maxAbs (loud.left), 0.0f);

    // A new model brings back the default level and carries no filter state over from the noise,
    // so the zeros come from the tiny input alone.
    auto fresh = drive (GetParam().id);
    const auto tiny = runModel (*fresh, mono (std::vector<float> (4096, 1.0e-10f)), 64);
    EXPECT_EQ (maxAbs (tiny.left), 0.0f);
}

TEST_P (BoutiqueModels, SplitBlocksAgreeWithinFloatRounding)
{
    auto a = drive (GetParam().id);
    auto b = drive (GetParam().id);
    const auto x = mono (sine (220.0, 0.5, 8192));
    const auto ya = runModel (*a, x, 512);
    const auto yb = runModel (*b, x, 17);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (ya.left[i], yb.left[i], 1.0e-5f) << i;
    // Two silent outputs would agree too, so the second half has to carry a signal.
    EXPECT_GT (rms (ya.left, 4096, 8192), 0.01);
}

// Each row runs through the three parameterised tests above. The columns follow ModelRow: id,
// shift, trim, blend and drive target at 0.
INSTANTIATE_TEST_SUITE_P (
    All, BoutiqueModels,
    ::testing::Values (ModelRow { 0x000B0100, 0, 0.393920898f, 0.0f, 0.2f }, ModelRow { 0x000B0200, 2, 0.0833435133f, 0.187500015f, 0.2f },
                       ModelRow { 0x000B0300, 2, 0.0833435133f, 0.136352554f, 0.073f }, ModelRow { 0x000B0400, 1, 0.166656509f, 0.0f, 0.09f },
                       ModelRow { 0x000B0500, 5, 0.106048599f, 0.0f, 0.01f }, ModelRow { 0x000B0600, 5, 0.03125f, 0.0f, 0.1f },
                       ModelRow { 0x000B0700, 4, 0.0470275953f, 0.0f, 0.1f }, ModelRow { 0x000B0800, 5, 0.0156250019f, 0.0f, 0.1f }));

TEST (QorDriveBase, PeakDesignHasItsGainAtItsFrequency)
{
    auto model = drive (QorDriveTubeOd::kTypeId);
    struct Case
    {
        float hz, tenthsDb, tenthsQ;
    };
    // Gain and Q are given in tenths: 120 and 10 mean 12 dB and a Q of 1. The gain at the centre
    // and near DC must hold whatever the Q.
    for (const auto c : { Case { 1000, 120, 10 }, Case { 3000, -120, 7 }, Case { 250, 60, 30 }, Case { 8000, -180, 3 } })
    {
        model->setParameter (QorDriveBase::Peak2Hz, c.hz);
        model->setParameter (QorDriveBase::Peak2Gain, c.tenthsDb);
        model->setParameter (QorDriveBase::Peak2Q, c.tenthsQ);
        // getPeak counts from 0, so index 1 is the peak set by the Peak2 parameters. The design is
        // already up to date here, with no audio processed since setParameter.
        const auto coeffs = model->getPeak (1);
        EXPECT_NEAR (peakGainDb (coeffs, c.hz), c.tenthsDb / 10.0, 0.01) << c.hz;
        EXPECT_NEAR (peakGainDb (coeffs, 1.0), 0.0, 0.01) << c.hz;
    }
    // Zero gain must give the exact identity filter, not merely coefficients that cancel to within
    // rounding.
    model->setParameter (QorDriveBase::Peak2Gain, 0.0f);
    const auto pass = model->getPeak (1);
    EXPECT_EQ (pass, (std::array<float, 5> { 1, 0, 0, 0, 0 }));
}

TEST (QorDriveBase, TubeOverdriveDefaultPeaksTwoToFourPassThrough)
{
    auto model = drive (QorDriveTubeOd::kTypeId);
    for (int p = 1; p < 4; ++p)
        EXPECT_EQ (model->getPeak (p), (std::array<float, 5> { 1, 0, 0, 0, 0 })) << p;
}

TEST (QorDriveBase, HighShelfResponse)
{
    auto model = drive (QorDriveTubeOd::kTypeId);
    model->setParameter (QorDriveBase::ShelfHz, 3000.0f);
    model->setParameter (QorDriveBase::ShelfGain, -200.0f);
    // The coefficients are copied, so they have to be fetched again after each parameter change.
    // At -20 dB the shelf is 3 dB short of its full cut at 3000 Hz and reaches it just below half
    // the sample rate.
    auto c = model->getShelf();
    EXPECT_NEAR (shelfGainDb (c, 1.0), 0.0, 0.01);
    EXPECT_NEAR (shelfGainDb (c, 3000.0), -17.0, 0.1);
    EXPECT_NEAR (shelfGainDb (c, 10000.0), -19.7, 0.1);
    EXPECT_NEAR (shelfGainDb (c, 22049.0), -20.0, 0.05);

    model->setParameter (QorDriveBase::ShelfGain, 120.0f);
    c = model->getShelf();
    EXPECT_NEAR (shelfGainDb (c, 1.0), 0.0, 0.01);
    EXPECT_NEAR (shelfGainDb (c, 22049.0), 12.0, 0.05);

    model->setParameter (QorDriveBase::ShelfGain, 0.0f);
    c = model->getShelf();
    EXPECT_NEAR (shelfGainDb (c, 5000.0), 0.0, 1.0e-5);

    // Here the angle 2 pi f / rate is pi / 2, where the tangent has no finite value, so a design
    // built on it could yield infinities or NaN. Only finiteness is asked for.
    model->setParameter (QorDriveBase::ShelfHz, 11025.0f);  // a quarter of the rate
    model->setParameter (QorDriveBase::ShelfGain, -300.0f);
    for (float v : model->getShelf())
        EXPECT_TRUE (std::isfinite (v));
}

TEST (QorDriveBase, ToneHundredRemovesTheShelf)
{
    auto a = drive (QorDriveTubeOd::kTypeId);
    auto b = drive (QorDriveTubeOd::kTypeId);
    for (auto* m : { a.get(), b.get() })
        m->setParameter (QorDriveBase::Tone, 100.0f);
    b->setParameter (QorDriveBase::ShelfGain, -640.0f);
    const auto x = mono (sine (1000.0, 0.3, 4096));
    // The models differ by a 64 dB shelf cut, yet the samples must be identical from the start,
    // including the time when the glides are still moving.
    EXPECT_EQ (runModel (*a, x, 256).left, runModel (*b, x, 256).left);
}

TEST (QorDriveBase, ToneTargets)
{
    auto base = drive (QorDriveTubeOd::kTypeId);
    auto orange = drive (QorDriveOrangeDist::kTypeId);
    base->setParameter (QorDriveBase::Tone, 50.0f);
    orange->setParameter (QorDriveBase::Tone, 50.0f);
    // A linear map would give 0.5 at the middle of the control, so 0.75 pins down the curved one.
    EXPECT_EQ (base->getToneTarget(), 0.75f);
    EXPECT_EQ (orange->getToneTarget(), 0.75f);
    auto super = drive (QorDriveSuperOd::kTypeId);
    super->setParameter (QorDriveBase::Drive, 50.0f);
    EXPECT_FLOAT_EQ (super->getDriveTarget(), 0.927f * 0.5f + 0.073f);  // linear
}

TEST (QorDriveBase, OutputRisesOverTheFirst40Ms)
{
    // Drive, level and tone glide up from 0: -60 dB of the way after 40 ms.
    auto model = drive (QorDriveTubeOd::kTypeId);
    const auto y = runModel (*model, mono (sine (1000.0, 0.2, 8820)), 64).left;
    // Falling 60 dB in 40 ms means a time constant of about 5.8 ms. After 16 samples (0.36 ms) a
    // glide has covered about 6% of its way. The settled window starts at 100 ms, well after the
    // glides.
    const double start = rms (y, 0, 16), settled = rms (y, 4410, 8820);  // level below 0.07 at first
    EXPECT_GT (settled, 0.01);
    EXPECT_LT (start, 0.2 * settled);
}

TEST (QorDriveBase, SampleRateAloneKeepsCoefficientsUntilTheNextDesign)
{
    auto model = drive (QorDriveTubeOd::kTypeId);
    const auto before = model->getHighPass();
    model->setSampleRate (96000.0f);
    EXPECT_EQ (model->getHighPass(), before);
    model->setParameter (QorDriveBase::HighPassHz, 470.0f);
    // The pole is about 0.9697 at 96000 Hz but would be about 0.9352 at 44100 Hz, so the result
    // shows that the new rate is used by this design.
    EXPECT_NEAR (model->getHighPass()[2], std::exp (-2.0 * std::numbers::pi * 470.0 / 96000.0), 1.0e-6);
}

} // namespace

namespace
{
// A full-scale input with every control at its maximum drives the input high-pass, the first
// peak, the tone peaks and the shelf past [-1, 1], so their limited runs take over in many
// chunks; those runs start from the chunk's state again, and any host block (the engine works
// in chunks from the start of each block) gives the same samples bit for bit.
TEST (QorDriveBase, LimitedStagesPlayTheSameInAnyBlock)
{
    for (std::int32_t id : { QorDriveTubeOd::kTypeId, (std::int32_t) 0x000B0100 })
    {
        for (double rate : { 44100.0, 48000.0 })
        {
            auto x = sine (110.0, 1.2, 8192, rate);
            const auto hiss = noise (x.size(), 0.3, 7);
            for (size_t i = 0; i < x.size(); ++i)
                x[i] = std::clamp (x[i] + hiss[i], -1.0f, 1.0f);
            // Each render builds a new model, so no filter or glide state passes from one block
            // size to the next. Parameter limits come from the model's own table, so added
            // parameters are raised to their maximum as well.
            const auto render = [&] (int block) {
                auto model = drive (id, rate);
                for (int p = 0; p < model->getParamCount(); ++p)
                    model->setParameter (p, model->getParamTable()[p].max);
                return runModel (*model, mono (x), block).left;
            };
            const auto reference = render (64);
            // A loud reference keeps the equality below from passing on near silence.
            EXPECT_GT (maxAbs (reference), 0.5f);
            EXPECT_LE (maxAbs (reference), 1.0f);
            // The sizes include single samples, sizes just either side of the reference's 64 and
            // one much larger. The comparison allows no rounding difference.
            for (int block : { 1, 2, 37, 63, 65, 4096 })
                EXPECT_EQ (render (block), reference) << std::hex << id << std::dec << " at " << rate << " Hz, block " << block;
        }
    }
}
} // namespace
