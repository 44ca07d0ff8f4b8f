/*
 * Checks speaker cabinet models against a plain second implementation and against rules that hold
 * for the whole set. ReferenceCabinet recomputes two cabinets sample by sample from their data,
 * and the models must follow it closely. The band design is also tested alone, through the static
 * functions the models expose. The remaining tests create the models by id or directly and check
 * range, decay to silence, block splitting, parameter handling, loudness and allocation.
 */
#include "effects/amps/QorCabAd120Vtx.h"
#include "effects/amps/QorCabBlack2X10.h"
#include "effects/amps/QorCabBlack2X12.h"
#include "effects/amps/QorCabTweed1X12.h"
#include "effects/amps/QorCabTweed1X8.h"
#include "effects/amps/QorCabTweed4X10.h"
#include "effects/amps/QorCabUkH304X12.h"
#include "effects/amps/QorCabUkT754X12.h"
#include "effects/amps/QorCabUsV304X12.h"
#include "effects/amps/QorCabVoxAc15.h"
#include "effects/amps/QorCabVoxAc30.h"
#include "effects/amps/QorCabVoxAd412.h"
#include "effects/amps/QorCabinetRegistry.h"
#include "effects/model/QorEffectDspRegistry.h"
#include "tests/effects/amps/CabTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace
{
using qor::QorCabModelBase;

std::vector<float> scaledNoise (int n, float amplitude, unsigned seed)
{
    return qor::test::noise (n, seed, amplitude);
}

using qor::test::runMono;

/** The cabinet engine written out plainly from its definition, for the two cabinets whose data
    is given in full: taps, two reflections, one-pole high-pass, four Zoelzer peaks, guards and
    clamps, output gain 16. */
struct ReferenceCabinet
{
    // Delays in samples. The second is counted from the first, so 32 and 25 put the reflections 33
    // and 58 samples after the direct sound, with one extra sample on each.
    int d1, d2;
    float g1, g2, inputGain;
    // Weights for the current input sample and the 19 before it, newest first.
    std::array<float, 20> taps;
    std::array<float, 13> params;   // high-pass; then f, G, Q of four bands
    // The coefficients are worked out for this rate, so a model compared with the reference has to
    // be built at 44100 Hz too.
    double fs = 44100.0;

    // Starts from empty histories on each call, so a model that is compared with it must have
    // decayed to silence first. The order of the stages is fixed, because the clamps and guards
    // between them are not linear and could not be swapped without changing the result.
    std::vector<float> run (const std::vector<float>& input) const
    {
        // The denormal guard through 0.01, rounding towards zero so that silence ends in zeros.
        auto guard = [] (float v)
        {
            // Floats near 0.01 are 2^-30 apart, so adding and removing 0.01 puts a small v on that
            // grid.
            float t = v >= 0 ? (v + 0.01f) - 0.01f : (v - 0.01f) + 0.01f;
            // If rounding moved v away from zero, it goes back one grid step. For instance 0.7 *
            // 2^-30 first becomes 2^-30 and then 0. Without this, a filter's feedback could hold a
            // tiny value for good.
            if (std::abs (t) > std::abs (v))
                t -= std::copysign (std::ldexp (1.0f, -30), t);
            return t;
        };
        auto clamp = [] (float v) { return std::max (-1.0f, std::min (1.0f, v)); };

        // P is the filter's pole. The two input weights cancel, so DC is blocked, and dividing by
        // 2 gives a gain of 1 at the top of the band. At 248 Hz P is about 0.9653 and hb0 about
        // 0.9826.
        const double P = std::exp (-2.0 * M_PI * params[0] / fs);
        const float hb0 = (float) ((1 + P) / 2), hb1 = (float) (-(1 + P) / 2), hc1 = (float) P;
        float band[4][5];
        for (int b = 0; b < 4; ++b)
        {
            const float f = params[(size_t) (3 * b + 1)], G = params[(size_t) (3 * b + 2)], Q = params[(size_t) (3 * b + 3)];
            // At 0 dB the formulas below would give b0 = 1, b1 = -c1 and b2 = -c2, which cancel on
            // paper but not after rounding and the guard. The band is made an exact wire instead.
            if (G == 0.0f)
            {
                band[b][0] = 1, band[b][1] = band[b][2] = band[b][3] = band[b][4] = 0;
                continue;
            }
            const double A = std::pow (10.0, G / 20.0), w = 2 * M_PI * f / fs;
            // A cut scales Q by its gain, which swaps the roles of numerator and denominator and
            // makes it the exact inverse of the boost of the same size. For -5 dB and Q 2, A is
            // about 0.562 and k about 1.125.
            const double k = G > 0 ? Q : Q * A, alpha = std::sin (w) / (2 * k);
            const double c1 = 2 * std::cos (w) / (1 + alpha), c2 = -(1 - alpha) / (1 + alpha);
            // H is the part added to the wire, scaled so that the gain at the centre frequency
            // comes out as A.
            const double H = (A - 1) * (1 + c2) / 2;
            band[b][0] = (float) (1 + H), band[b][1] = (float) -c1, band[b][2] = (float) (-c2 - H);
            band[b][3] = (float) c1, band[b][4] = (float) c2;
        }

        std::vector<float> history (19, 0.0f), impulseOut;   // impulseOut[t]: s of sample t
        // Five rows serve four bands because each row is both the output history of one stage and
        // the input history of the next: row 0 is the high-pass, row b + 1 is band b.
        float uPrev = 0, y[5][2] {};                          // outputs one and two ago: hp, bands
        std::vector<float> out;
        for (size_t n = 0; n < input.size(); ++n)
        {
            // The threshold is 2^-31; smaller input counts as zero, so the taps and delays can
            // empty completely.
            float x = std::abs (input[n]) < 4.656613e-10f ? 0.0f : input[n];
            x *= inputGain;
            float s = taps[0] * x;
            for (int t = 1; t < 20; ++t)
                s += taps[(size_t) t] * history[(size_t) (t - 1)];
            s = guard (clamp (s));
            // Stored only after the taps have been summed, so that history[0] is the previous
            // sample while the sum runs.
            history.insert (history.begin(), x);
            history.pop_back();
            auto delayed = [&] (int d) { return (int) n - d >= 0 ? impulseOut[n - (size_t) d] : 0.0f; };
            // Read before s is appended, when the newest entry is sample n - 1. The extra 1 keeps
            // the index valid even for a delay of 0, and times before the start read as zero.
            const float r1 = delayed (d1 + 1), r2 = delayed (d1 + d2 + 1);
            impulseOut.push_back (s);

            const float u = clamp (g1 * r1 + g2 * r2 + s);
            float v = clamp (guard (hb0 * u + hb1 * uPrev + hc1 * y[0][0]));
            uPrev = u;
            float outs[5] { v };
            for (int b = 0; b < 4; ++b)
            {
                const auto* c = band[b];
                // Band b takes its past inputs from row b and its past outputs from row b + 1.
                // These must still be the values of earlier samples, which is why the new ones
                // wait in outs.
                float r = guard (c[0] * v + c[1] * y[b][0] + c[2] * y[b][1] + c[3] * y[b + 1][0] + c[4] * y[b + 1][1]);
                v = outs[b + 1] = clamp (r);
            }
            // Moves the rows on only when all bands have run; shifting inside the loop above would
            // hand the next band an input history one sample too new.
            for (int k = 0; k < 5; ++k)
                y[k][1] = y[k][0], y[k][0] = outs[k];
            // With the gain of 16, anything beyond 1/16 = 0.0625 inside the chain reaches full
            // scale.
            out.push_back (clamp (16.0f * v));
        }
        return out;
    }
};

const ReferenceCabinet ad120Vtx { 32, 25, 0.151520f, -0.166657f, 0.0134583f,
                                  { 0.222524f, 0.568649f, 0.813082f, 1.0f, 0.998929f, 0.723931f, 0.343145f, -0.0365551f,
                                    -0.345524f, -0.452120f, -0.337368f, -0.174923f, 0.00262291f, 0.184068f, 0.216928f,
                                    0.154329f, 0.0663028f, -0.0294118f, -0.0549273f, -0.0177388f },
                                  { 248, 154, 9.0f, 1.8f, 322, 3.6f, 0.8f, 2947, -2.2f, 3.0f, 1046, -5.0f, 2.0f } };
// The second reflection has gain 0 and the last two bands have 0 dB, so this cabinet covers the
// single reflection and the wire case that the other one does not.
const ReferenceCabinet voxAc30 { 48, 0, 0.151520f, 0.0f, 0.0227280f,
                                 { 0.241706f, 0.733511f, 1.0f, 0.828743f, 0.421512f, -0.0499739f, -0.486204f, -0.742235f,
                                   -0.693498f, -0.363448f, 0.0704513f, 0.360387f, 0.368358f, 0.202055f, 0.0653815f,
                                   0.0103506f, 0.0179641f, 0.0745330f, 0.0807465f, 0.0133266f },
                                 { 60, 180, 4.0f, 1.2f, 12000, -6.6f, 0.3f, 1000, 0.0f, 0.1f, 1000, 0.0f, 0.1f } };

void expectMatchesReference (qor::QorEffectDsp&& model, const ReferenceCabinet& reference)
{
    std::vector<float> impulse (4096, 0.0f);
    impulse[0] = 1.0f;
    auto signal = scaledNoise (4096, 0.5f, 3);
    for (const auto* input : { &impulse, &signal })
    {
        const auto expected = reference.run (*input);
        // The model runs in blocks of 100, which leaves a last block of 96, while the reference
        // knows no blocks.
        const auto actual = runMono (model, *input, 100);
        double peak = 0;
        for (auto v : expected)
            peak = std::max (peak, (double) std::abs (v));
        // The tolerance below scales with the peak, so a silent reference has to be ruled out
        // first.
        ASSERT_GT (peak, 1e-3);
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR (actual[i], expected[i], 1e-6 * peak) << i;
        // Let it settle before the next input.
        runMono (model, std::vector<float> (8192, 0.0f));
    }
}

TEST (QorCabModel, GivenCabinetsMatchTheirPlainDefinition)
{
    expectMatchesReference (qor::QorCabAd120Vtx (44100.0), ad120Vtx);
    expectMatchesReference (qor::QorCabVoxAc30 (44100.0), voxAc30);
}

// The equality is exact on purpose: at zero gain neither an extreme frequency nor an extreme Q may
// leave a rounding residue in the coefficients.
TEST (QorCabModel, ZeroGainBandIsAWireWhateverItsShape)
{
    for (float f : { 100.0f, 1000.0f, 15000.0f })
        for (float q : { 0.1f, 0.3f, 10.0f })
        {
            const auto c = QorCabModelBase::designBand (f, 0.0f, q, 44100.0f);
            EXPECT_EQ (c.b0, 1.0f);
            EXPECT_EQ (c.b1, 0.0f);
            EXPECT_EQ (c.b2, 0.0f);
            EXPECT_EQ (c.c1, 0.0f);
            EXPECT_EQ (c.c2, 0.0f);
        }
    EXPECT_NE (QorCabModelBase::designBand (1000.0f, 0.1f, 1.0f, 44100.0f).c1, 0.0f);   // tiny gains still filter
}

TEST (QorCabModel, CutUndoesTheBoostOfTheSameSize)
{
    auto filter = [] (const QorCabModelBase::BandCoefficients& c, std::vector<float> x)
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto& s : x)
        {
            // c1 and c2 are added, so they already carry the sign of the feedback. The state is
            // kept in double and nothing is clamped, as an 18 dB boost can lift the 0.25 noise
            // above 1 before the cut brings it back.
            const double y = c.b0 * s + c.b1 * x1 + c.b2 * x2 + c.c1 * y1 + c.c2 * y2;
            x2 = x1, x1 = s, y2 = y1, y1 = y;
            s = (float) y;
        }
        return x;
    };
    for (float g : { 3.0f, 9.0f, 18.0f })
        for (float q : { 0.3f, 1.8f, 8.0f })
        {
            const auto input = scaledNoise (4096, 0.25f, 11);
            const auto back = filter (QorCabModelBase::designBand (1000.0f, -g, q, 44100.0f),
                                      filter (QorCabModelBase::designBand (1000.0f, g, q, 44100.0f), input));
            for (size_t i = 0; i < input.size(); ++i)
                ASSERT_NEAR (back[i], input[i], 1e-6) << g << " " << q << " " << i;
        }
}

// Registration comes first because create finds models by id. This runs once for each test that
// calls it, so registering again has to be harmless. The order of the ids is relied on by the
// loudness test, which picks two models by position.
std::vector<std::shared_ptr<qor::QorEffectDsp>> allModels()
{
    qor::registerCabinetModels();
    std::vector<std::shared_ptr<qor::QorEffectDsp>> models;
    for (int id : { 0x118, 0x119, 0x11A, 0x116, 0x117, 0x11E, 0x11F, 0x114, 0x120, 0x11B, 0x11C, 0x11D })
        models.push_back (qor::QorEffectDspRegistry::create (id, 44100.0));
    return models;
}

TEST (QorCabModel, FactoryBuildsAllTwelveById)
{
    // Must stay in the same order as the list in allModels, since the two are matched by index.
    const int ids[] { 0x118, 0x119, 0x11A, 0x116, 0x117, 0x11E, 0x11F, 0x114, 0x120, 0x11B, 0x11C, 0x11D };
    auto models = allModels();
    for (size_t i = 0; i < models.size(); ++i)
    {
        EXPECT_NE (dynamic_cast<QorCabModelBase*> (models[i].get()), nullptr) << ids[i];
        EXPECT_EQ (models[i]->getTypeId(), ids[i]);
        // One high-pass frequency plus frequency, gain and Q for four bands: 1 + 4 * 3 = 13.
        EXPECT_EQ (models[i]->getParamCount(), 13);
    }
}

TEST (QorCabModel, SilenceSettlesToExactZerosAndFullScaleStaysInRange)
{
    for (auto& model : allModels())
    {
        auto loud = scaledNoise (8192, 1.0f, 5);
        // Puts a full-scale peak of alternating sign on every 50th sample: +1 at 0, -1 at 50, +1
        // at 100.
        for (size_t i = 0; i < loud.size(); i += 50)
            loud[i] = i % 100 == 0 ? 1.0f : -1.0f;
        for (float v : runMono (*model, loud))
            ASSERT_TRUE (v >= -1.0f && v <= 1.0f);
        // The model still rings from the loud noise when this starts, so one second has to be
        // enough for every delay and feedback path to reach exact zero.
        auto out = runMono (*model, std::vector<float> (44100, 1e-10f));   // below 2^-31: counts as zero
        for (size_t i = out.size() - 4096; i < out.size(); ++i)
            ASSERT_EQ (out[i], 0.0f) << model->getTypeId() << " " << i;
    }
}

TEST (QorCabModel, AnyBlockSplitGivesTheSameOutputInPlaceOrNot)
{
    const auto input = scaledNoise (3000, 0.3f, 9);
    qor::QorCabUkH304X12 whole (44100.0), split (44100.0);
    const auto expected = runMono (whole, input, 3000);

    std::vector<float> buffer = input;
    std::mt19937 rng (1);
    size_t pos = 0;
    while (pos < buffer.size())
    {
        // A size of 0 can be drawn, so an empty block must leave the state alone. The last block
        // is cut to what remains of the buffer.
        const int n = (int) std::min<size_t> ((size_t) std::uniform_int_distribution<int> (0, 70) (rng), buffer.size() - pos);
        // Input and output are the same memory, so a sample has to be read before its place is
        // written.
        const float* in[] { buffer.data() + pos };
        float* out[] { buffer.data() + pos };
        split.process (nullptr, in, out, n);
        pos += (size_t) n;
    }
    EXPECT_EQ (buffer, expected);
}

TEST (QorCabModel, ParametersOutsideTheTableAreIgnoredAndRateChangesWaitForTheNextSetting)
{
    qor::QorCabAd120Vtx model (44100.0);
    // Copies taken before any setting, so the later comparisons do not follow the model's own
    // changes.
    const auto band1 = model.getBand (1);
    const auto hp = model.getHighPass();
    // The valid indices are 0 to 12; 13 and -1 are the nearest ones outside.
    model.setParameter (13, 500.0f);
    model.setParameter (-1, 500.0f);
    EXPECT_EQ (model.getBand (1).c1, band1.c1);
    EXPECT_EQ (model.getHighPass(), hp);

    model.prepare (128, 48000.0);
    EXPECT_EQ (model.getSampleRate(), 48000.0f);
    EXPECT_EQ (model.getBand (1).c1, band1.c1);
    // Sets the value the band already has. Setting any parameter of a band designs it again at the
    // current rate, which here brings in the 48000 Hz given to prepare.
    model.setParameter (1, 154.0f);
    const auto expected = QorCabModelBase::designBand (154.0f, 9.0f, 1.8f, 48000.0f);
    EXPECT_EQ (model.getBand (1).c1, expected.c1);
    EXPECT_EQ (model.getBand (1).b0, expected.b0);
    EXPECT_EQ (model.getHighPass(), hp);   // untouched until its own parameter is set

    // Values beyond a row are held to it.
    model.setParameter (0, 1e6f);
    // The row for the high-pass ends at 2000 Hz, so 1e6 must give the same filter as 2000.
    EXPECT_EQ (model.getHighPass(), QorCabModelBase::designHighPass (2000.0f, 48000.0f));
}

TEST (QorCabModel, EveryCabinetPlaysAtTheLoudnessOfTheGivenOnes)
{
    // White-noise RMS gain at the defaults; the given cabinets set the level the others match.
    auto models = allModels();
    const auto input = scaledNoise (44100, 0.01f, 21);
    double inRms = 0;
    for (auto v : input)
        inRms += (double) v * v;
    std::vector<double> loudness;
    for (auto& m : models)
    {
        const auto out = runMono (*m, input);
        double e = 0;
        // Leaves out the first 4096 samples, while the filters start from rest. Each sum is
        // divided by its own number of samples, so the shorter stretch does not lower the result.
        for (size_t i = 4096; i < out.size(); ++i)
            e += (double) out[i] * out[i];
        loudness.push_back (20.0 * std::log10 (std::sqrt (e / (double) (out.size() - 4096)) / std::sqrt (inRms / (double) input.size())));
    }
    // Positions 6 and 7 in the id list of allModels. The target is the mean of their two levels in
    // dB, and the other ten must lie within 1 dB of it.
    const double target = (loudness[6] + loudness[7]) / 2.0;   // VoxAc30, Ad120Vtx
    for (size_t i = 0; i < loudness.size(); ++i)
        if (i != 6 && i != 7)
        {
            EXPECT_NEAR (loudness[i], target, 1.0) << "selector " << i;
        }
}

TEST (QorCabModel, ProcessAllocatesNothing)
{
    qor::QorCabBlack2X10 model (44100.0);
    model.prepare (512, 44100.0);
    // Allocated before the counter starts, so that only process itself can raise the count. The
    // three calls cover the full prepared size, a single sample and an empty block.
    std::vector<float> buffer (512, 0.25f);
    const float* in[] { buffer.data() };
    float* out[] { buffer.data() };
    qor::test::AllocationCounter counter;
    model.process (nullptr, in, out, 512);
    model.process (nullptr, in, out, 1);
    model.process (nullptr, in, out, 0);
    EXPECT_EQ (counter.count(), 0);
}
} // namespace
