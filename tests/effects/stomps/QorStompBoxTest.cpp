// The stomp-box circuit engine, its sections and its clippers, tested directly: the engine has
// no type id of its own.
#include "effects/stomps/drive/QorStompBox.h"
#include "tests/effects/support/EffectTestKit.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <vector>

namespace
{
using namespace qor;
using namespace qor::test;

// Feeds a mono signal through the engine in consecutive blocks and returns the output at the same
// length. The engine is not reset between blocks, so filter and clipper states carry over and a
// later call continues from where this one stopped. blockSize must be above zero, or the loop
// would never advance.
std::vector<float> runEngine (QorStompBox& engine, const std::vector<float>& x, int blockSize)
{
    std::vector<float> y (x.size());
    for (size_t start = 0; start < x.size(); start += (size_t) blockSize)
    {
        // The last block takes what is left: 12000 samples in blocks of 235 give 51 full blocks
        // and one of 15.
        const int n = (int) std::min ((size_t) blockSize, x.size() - start);
        const float* in[] = { x.data() + start };
        float* out[] = { y.data() + start };
        engine.process (nullptr, in, out, n);
    }
    return y;
}

//==============================================================================
struct ClipCase
{
    // The value the threshold falls back to once the input is quiet, handed to processBlock on
    // each call.
    float floor;
    float first, firstOut;    // right after a reset
    float second, secondOut;  // the sample after it
};

class StompClipStateTest : public ::testing::TestWithParam<ClipCase> {};

TEST_P (StompClipStateTest, KneeAtTheRestThresholdThenTheFloor)
{
    const auto c = GetParam();
    StompClipState clip;
    float samples[] = { c.first, c.second };
    // Both samples go through one call, so the second meets the threshold that the first left
    // behind. With a floor of 0.5 and two samples of 1 the first gives 0.4375 from T = 0.25, and
    // the second gives 0.4906·0.5094 + 0.5094 = 0.7593 from the raised T.
    clip.processBlock (samples, 2, c.floor);
    EXPECT_FLOAT_EQ (samples[0], c.firstOut);
    EXPECT_FLOAT_EQ (samples[1], c.secondOut);
    // The rate has moved from its reset value of 0.25 to 0.05 in all rows, including the one whose
    // samples of 0.2 and 0.24 stay under the knee.
    EXPECT_FLOAT_EQ (clip.adaptRate, 0.05f);

    // Quiet input lets the threshold settle back to the floor.
    float quiet[] = { 0.01f, -0.01f };
    clip.processBlock (quiet, 2, c.floor);
    EXPECT_FLOAT_EQ (clip.threshold, c.floor);

    // A reset restores the pair of start values whatever floor was in use. The first-sample
    // outputs in the table rest on this T of 0.25.
    clip.reset();
    EXPECT_EQ (clip.threshold, 0.25f);
    EXPECT_EQ (clip.adaptRate, 0.25f);
}

// e = (d - T)·T/d + T with T = 0.25 after a reset: 0.4375 for a sample of 1. The limiter's floor
// of 3.5 then lets everything up to 3.5 through; the diode clipper's floor of 0.5 keeps bending.
INSTANTIATE_TEST_SUITE_P (Table, StompClipStateTest,
                          ::testing::Values (ClipCase { 3.5f, 1.0f, 0.4375f, 3.5f, 3.5f },
                                             ClipCase { 3.5f, -1.0f, -0.4375f, -3.0f, -3.0f },
                                             ClipCase { 3.5f, 0.2f, 0.2f, 0.24f, 0.24f },
                                             // After the first sample T = 0.1875·0.05 + 0.5 = 0.509375 while the input stays over it.
                                             ClipCase { 0.5f, 1.0f, 0.4375f, 1.0f, 0.490625f * 0.509375f + 0.509375f },
                                             ClipCase { 0.5f, -1.0f, -0.4375f, -2.0f, -(1.490625f * 0.509375f / 2.0f + 0.509375f) }));

//==============================================================================
struct SectionCase
{
    int type;
    float frequency, q;
    int order;
    float rate;
    double probeHz;     // a sine at this frequency (0: a constant)
    // Steady output level over input level. For the sine rows it is a ratio of RMS values, for the
    // constant rows the last output sample over 0.5.
    double expectedGain;
};

class StompSectionTest : public ::testing::TestWithParam<SectionCase> {};

// Builds a section by hand, without an engine around it. The rate has to be in place before
// design() runs, because the coefficients are computed from it; a section designed without one
// stays silent.
StompSection designedSection (const SectionCase& c)
{
    StompSection section;
    section.apply ({ c.type, c.frequency, c.q, c.order });
    section.sampleRate = c.rate;
    section.design();
    return section;
}

// Checks the block form and the per-sample form of the same filter against one expected gain, each
// started from cleared states.
TEST_P (StompSectionTest, SteadyGainMatchesTheAnalyticValue)
{
    const auto c = GetParam();
    auto section = designedSection (c);

    // One second of signal, long enough for the filters in the table to settle before the gain is
    // read.
    const size_t n = (size_t) c.rate;
    std::vector<float> x (n);
    // A cosine rather than a sine, because of the Nyquist row: at 22050 Hz and a rate of 44100 the
    // phase is pi·i, so the cosine alternates between 0.5 and -0.5 while a sine would be zero at
    // each sample.
    for (size_t i = 0; i < n; ++i)
        x[i] = c.probeHz == 0.0 ? 0.5f : (float) (0.5 * std::cos (2.0 * std::numbers::pi * c.probeHz * (double) i / c.rate));
    // processBlock overwrites its buffer, so it gets a copy and x stays usable for the second form
    // and for the input RMS.
    auto block = x;
    section.processBlock (block.data(), (int) n);

    // The block pass left its history in the section; without clearing it the per-sample pass
    // would start from the end of the previous signal.
    section.clearStates();
    std::vector<float> perSample (n);
    for (size_t i = 0; i < n; ++i)
        perSample[i] = section.processSample (x[i]);

    // The first half is skipped so that the start-up transient does not enter the RMS.
    const size_t from = n / 2;
    for (const auto* y : { &block, &perSample })
    {
        // Input and output RMS cover the same window, so a window that cuts a period short affects
        // both alike. The band-pass with Q = 2 must come out at sqrt(3) = 1.732, within 0.00173 as
        // the tolerance grows with gains above 1.
        const double gain = c.probeHz == 0.0 ? std::abs ((*y)[n - 1]) / 0.5 : rms (*y, from, n) / rms (x, from, n);
        EXPECT_NEAR (gain, c.expectedGain, 1.0e-3 * std::max (1.0, c.expectedGain));
    }
}

/** The block form as it is defined: each section in turn over the whole block, every term. */
std::vector<float> sectionAfterSection (const StompSection& designed, std::vector<float> x)
{
    // All sections share one set of coefficients; each takes the previous one's finished block as
    // its input and begins with its own zeroed history.
    for (int s = 0; s < designed.numSections(); ++s)
    {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
        for (auto& v : x)
        {
            // The feedback terms are added, so a1 and a2 already carry their sign, unlike the
            // textbook form that subtracts them.
            const float y = designed.b0 * v + designed.b1 * x1 + designed.b2 * x2 + designed.a1 * y1 + designed.a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            // The tiny offset goes into the stored feedback value but not into the output v. It
            // keeps a decaying state from sinking into subnormal floats, and it is lost in
            // rounding next to a value such as 0.5. The comparison is for exact equality, so the
            // reference has to add it in the same place.
            y1 = y + 1.0e-18f;
            v = y;
        }
    }
    return x;
}

// Runs one block through the local-copy form if the section has this shape, and otherwise returns
// false before touching the section or y. The caller can therefore try one shape after another on
// the same section. y must be at least as long as x.
template <int sections, bool secondOrder>
bool runFromLocalCopies (StompSection& section, const std::vector<float>& x, std::vector<float>& y)
{
    if (! StompSectionRun<sections, secondOrder>::fits (section))
        return false;
    StompSectionRun<sections, secondOrder> run (section);
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = run.step (x[i]);
    // Writes the local states back to the section. Without it the next 1000-sample run would start
    // from the states of the previous one's beginning.
    run.store();
    return true;
}

// The block form runs its sections side by side on each sample and leaves out a first-order
// section's zero terms; the local-copy run does the same for the per-sample form. Both give the
// plain forms' values sample for sample (on noise, in 1000-sample runs so that the states carry).
TEST_P (StompSectionTest, FastFormsGiveThePlainFormsValues)
{
    auto section = designedSection (GetParam());

    std::vector<float> x (4000);
    std::uint32_t seed = 12345u;
    for (auto& v : x)
    {
        // A fixed seed and unsigned arithmetic that wraps at 2^32 give the same noise on each run
        // and platform.
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits, which a float holds exactly, are scaled to 0..1 and then to -1..1,
        // with 1 itself excluded. A seed whose upper bits are 2^23 gives 0.5·2 - 1 = 0.
        v = (float) (seed >> 8) / (float) (1u << 24) * 2.0f - 1.0f;
    }

    // The reference takes the section as const and keeps its own states, so the section is still
    // at rest when the block form starts.
    const auto reference = sectionAfterSection (section, x);
    auto block = x;
    // Four calls of 1000 against a reference computed in one pass: a state lost at a call boundary
    // would show up at sample 1000, 2000 or 3000.
    for (size_t start = 0; start < x.size(); start += 1000)
        section.processBlock (block.data() + start, 1000);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (block[i], reference[i]) << i;

    section.clearStates();
    std::vector<float> perSample (x.size()), local (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        perSample[i] = section.processSample (x[i]);
    // Both the plain per-sample pass and the local-copy pass must start from rest to be comparable
    // sample for sample.
    section.clearStates();
    bool ran = false;
    for (size_t start = 0; start < x.size(); start += 1000)
    {
        const std::vector<float> part (x.begin() + (long) start, x.begin() + (long) start + 1000);
        std::vector<float> out (part.size());
        // The || stops at the first shape that fits, so the section's states advance once per
        // part. Evaluating the remaining shapes too could run the same input through the filter a
        // second time.
        ran = runFromLocalCopies<1, false> (section, part, out) || runFromLocalCopies<2, false> (section, part, out)
              || runFromLocalCopies<4, false> (section, part, out) || runFromLocalCopies<1, true> (section, part, out);
        std::copy (out.begin(), out.end(), local.begin() + (long) start);
    }
    ASSERT_TRUE (ran) << "no local-copy form for this section";
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (local[i], perSample[i]) << i;
}

// One-pole low-passes keep DC, high-passes remove it and keep Nyquist; the band-pass peaks at
// sqrt(Q + 1) at its centre; a frequency past the rate's limit opens the low-pass completely; a
// rate below 22000 Hz leaves zero coefficients (silence).
INSTANTIATE_TEST_SUITE_P (Table, StompSectionTest,
                          ::testing::Values (SectionCase { 0, 5000.0f, 1.0f, 3, 88200.0f, 0.0, 1.0 },
                                             SectionCase { 0, 328.0f, 0.5f, 1, 96000.0f, 0.0, 1.0 },
                                             SectionCase { 1, 60.0f, 1.0f, 0, 88200.0f, 0.0, 0.0 },
                                             SectionCase { 1, 1539.0f, 1.0f, 0, 44100.0f, 22050.0, 1.0 },
                                             SectionCase { 4, 700.0f, 2.0f, 0, 88200.0f, 700.0, std::sqrt (3.0) },
                                             SectionCase { 4, 700.0f, 2.0f, 0, 48000.0f, 700.0, std::sqrt (3.0) },
                                             SectionCase { 0, 21600.0f, 1.0f, 0, 44100.0f, 5000.0, 1.0 },
                                             SectionCase { 0, 5000.0f, 1.0f, 0, 16000.0f, 0.0, 0.0 }));

TEST (StompSection, AFilterNeverGivenARateOutputsSilence)
{
    StompSection section;
    // The type, frequency, Q and order are valid here; the rate is the one thing left out before
    // design().
    section.apply (QorStompBox::circuit2.sections[0]);
    section.design();
    EXPECT_EQ (section.b0, 0.0f);
    float block[] = { 1.0f, -1.0f, 0.5f };
    section.processBlock (block, 3);
    for (float v : block)
        EXPECT_EQ (v, 0.0f);
}

//==============================================================================
TEST (QorStompBox, ShapesMapTheKnobToMinusOneZeroTwo)
{
    // The map has two slopes that meet at zero: 2 per unit below the middle and 4 above it. So
    // 0.25 gives 2·0.25 - 1 = -0.5 and 0.75 gives 4·0.75 - 2 = 1. shape() takes the knob as 0..1,
    // while setParameter takes 0..100.
    const std::map<float, float> table { { 0.0f, -1.0f }, { 0.25f, -0.5f }, { 0.5f, 0.0f }, { 0.75f, 1.0f }, { 1.0f, 2.0f } };
    for (auto [n, s] : table)
        EXPECT_FLOAT_EQ (QorStompBox::shape (n), s) << n;

    // Shape 5 moves the tone network's output corner: 3653 + 3173·s5 Hz.
    const std::map<float, float> corner { { 0.0f, 480.0f }, { 50.0f, 3653.0f }, { 100.0f, 9999.0f } };
    for (auto [value, hz] : corner)
    {
        QorStompBox engine;
        engine.setParameter (QorStompBox::Shape5, value);
        // The corner follows the knob at once, without a prepare(). For 0 it is 3653 - 3173 = 480
        // Hz, for 100 it is 3653 + 2·3173 = 9999 Hz.
        EXPECT_FLOAT_EQ (engine.getSection (4).frequency, hz) << value;
    }
}

TEST (QorStompBox, BuiltAtRestWithTheTableDefaultsAndCircuitTwo)
{
    QorStompBox engine;
    EXPECT_EQ (engine.getTypeId(), 0);
    EXPECT_EQ (engine.getParamCount(), 21);
    EXPECT_EQ (engine.getCircuit(), 0);  // any circuit loads the only one there is
    EXPECT_EQ (engine.getOversamplingFactor(), 1);
    for (int i = 0; i < QorStompBox::numCircuitSections; ++i)
    {
        const auto& s = engine.getSection (i);
        const auto& expected = QorStompBox::circuit2.sections[(size_t) i];
        EXPECT_EQ (s.type, expected.type) << i;
        EXPECT_EQ (s.order, expected.order) << i;
        // Section 4's frequency is set from the Shape 5 knob instead of being taken straight from
        // the table, so it has its own test above.
        if (i != 4)
        {
            EXPECT_EQ (s.frequency, expected.frequency) << i;
        }
        // Applying the oversampling default gives the sections the construction rate.
        EXPECT_EQ (s.sampleRate, 44100.0f) << i;
        // A nonzero b0 shows that the section has been designed, since a section without a usable
        // rate has zero coefficients.
        EXPECT_NE (s.b0, 0.0f) << i;
    }
    EXPECT_EQ (engine.getSection (7).order, 1);
    EXPECT_EQ (engine.getSection (7).frequency, 6000.0f);
    EXPECT_FLOAT_EQ (engine.getInputHighPass().frequency, 80.0f);
    EXPECT_FLOAT_EQ (engine.getToneShelf().gainDb, 0.0f);   // Tone 100
    EXPECT_FLOAT_EQ (engine.getPeak().q, 0.3f);
    // -1.25 in the exponent is -25 dB, the same 0.0562 that Drive 50 gives in the next test.
    EXPECT_FLOAT_EQ (engine.getDriveGain(), std::pow (10.0f, -1.25f));
}

// The leg gain rises by half a decibel per Drive unit, from -50 dB at 0 to 0 dB at 100. Values
// outside that range act like the nearer end, so -20 gives the gain of 0 and 250 the gain of 100.
TEST (QorStompBox, DriveSetsTheLegGainsAndValuesAreClamped)
{
    struct Row { float value; double gain; };
    for (auto row : { Row { 0.0f, 0.0031622777 }, Row { 50.0f, 0.056234133 }, Row { 100.0f, 1.0 },
                      Row { -20.0f, 0.0031622777 }, Row { 250.0f, 1.0 } })
    {
        QorStompBox engine;
        engine.setParameter (QorStompBox::Drive, row.value);
        // The tolerance is relative because the gains span a factor of about 316; a fixed one
        // would be too loose at Drive 0 or too tight at Drive 100.
        EXPECT_NEAR (engine.getDriveGain(), row.gain, row.gain * 1.0e-6) << row.value;
    }
    // At Drive 0 the legs add 0.85·v and 9.5·v above their corners; at Drive 100, 268·v and 3000·v.
    EXPECT_NEAR (QorStompBox::circuit2.legFactor1 * 0.0031622777, 0.85, 0.005);
    EXPECT_NEAR (QorStompBox::circuit2.legFactor2 * 0.0031622777, 9.5, 0.02);
}

TEST (QorStompBox, ToneMovesTheShelfFromFullDepthToNothing)
{
    // The depth is -24·(1 - Tone/100) dB, so 50 gives -12 dB. The last row shows that a negative
    // Tone is clamped to 0.
    const std::map<float, float> table { { 100.0f, 0.0f }, { 50.0f, -12.0f }, { 0.0f, -24.0f }, { -5.0f, -24.0f } };
    for (auto [tone, db] : table)
    {
        QorStompBox engine;
        engine.setParameter (QorStompBox::Tone, tone);
        EXPECT_NEAR (engine.getToneShelf().gainDb, db, 1.0e-5) << tone;
    }
}

// Settings 1 to 3 give 2, 4 and 8 times with a fractional latency, and settings 4 to 6 repeat
// these factors with a whole-sample latency.
struct OversamplingCase
{
    int setting, factor;
    bool integerLatency;
};

class QorStompBoxOversampling : public ::testing::TestWithParam<OversamplingCase> {};

TEST_P (QorStompBoxOversampling, SettingGivesFactorAndLatencyKind)
{
    const auto c = GetParam();
    for (double rate : { 44100.0, 48000.0 })
    {
        QorStompBox engine;
        // Set before prepare(), so that prepare() works with the chosen factor.
        engine.setParameter (QorStompBox::Oversampling, (float) c.setting);
        engine.prepare (256, rate);
        EXPECT_EQ (engine.getOversamplingFactor(), c.factor);
        EXPECT_EQ (engine.hasIntegerLatency(), c.integerLatency);
        // The circuit runs inside the oversampled part, so its filters must be designed for the
        // raised rate: factor 8 at 48000 Hz means 384000 Hz.
        for (int i = 0; i < QorStompBox::numSections; ++i)
            EXPECT_FLOAT_EQ (engine.getSection (i).sampleRate, (float) (c.factor * rate)) << i;

        // At factor 1 the latency is zero and yet hasIntegerLatency() is false. The flag tells
        // which kind of oversampling was chosen, not whether the number happens to be whole.
        const float latency = engine.getOversamplerLatency();
        if (c.factor == 1)
            EXPECT_EQ (latency, 0.0f);
        else if (c.integerLatency)
            EXPECT_EQ (latency, std::floor (latency));
        else
            EXPECT_NE (latency, std::floor (latency));
    }
}

INSTANTIATE_TEST_SUITE_P (Table, QorStompBoxOversampling,
                          ::testing::Values (OversamplingCase { 0, 1, false }, OversamplingCase { 1, 2, false },
                                             OversamplingCase { 2, 4, false }, OversamplingCase { 3, 8, false },
                                             OversamplingCase { 4, 2, true }, OversamplingCase { 5, 4, true },
                                             OversamplingCase { 6, 8, true }));

//==============================================================================
struct DcCase
{
    // Parameter index to value, applied on top of the defaults; an empty map tests the defaults
    // themselves.
    std::map<int, float> settings;
    double gain;  // steady output / constant input
};

class QorStompBoxDcPath : public ::testing::TestWithParam<DcCase> {};

// A constant reaches the output only along the main path: F0 and F7 keep DC, the gain legs and
// the band-pass remove it, the clippers stay below their floors, the tone network gives
// 0.5·F4((1 + s7)·v·level8), then mix, output gain and level act. So every value is analytic.
TEST_P (QorStompBoxDcPath, ConstantInputGivesTheAnalyticSteadyOutput)
{
    const auto& c = GetParam();
    for (double rate : { 44100.0, 48000.0 })
    {
        QorStompBox engine;
        engine.setParameter (QorStompBox::LowCutHz, 10.0f);  // bypassed: a constant reaches the circuit
        // These come after the 10 Hz above so that a row can replace it. The 11 Hz row depends on
        // that order: it switches the high-pass in, and the constant disappears.
        for (auto [index, value] : c.settings)
            engine.setParameter (index, value);
        engine.prepare (512, rate);

        // One second of input, after which the last sample stands for the steady state.
        const std::vector<float> x ((size_t) rate, 0.1f);
        const auto y = runEngine (engine, x, 512);
        // Float shelves and a high-pass this low keep their DC gain to about 1e-3.
        EXPECT_NEAR (y.back(), 0.1 * c.gain, 3.0e-3 * 0.1 * std::max (0.1, c.gain)) << rate;
    }
}

// Shape 7 at 25 is s = -0.5, so the gain is 0.5·(1 - 0.5) = 0.25; at 100 it is s = 2 and 0.5·3 =
// 1.5. Mix 50 averages the dry 1 and the wet 0.5 to 0.75. Output gain 6 and the low shelf at 60
// both multiply by 10^0.3, which is 6 dB.
INSTANTIATE_TEST_SUITE_P (Table, QorStompBoxDcPath,
                          ::testing::Values (DcCase { {}, 0.5 },
                                             DcCase { { { QorStompBox::Shape7, 25.0f } }, 0.25 },
                                             DcCase { { { QorStompBox::Shape7, 100.0f } }, 1.5 },
                                             DcCase { { { QorStompBox::Shape6, 100.0f } }, 0.5 },
                                             DcCase { { { QorStompBox::ToneLevel, 50.0f } }, 0.25 },
                                             DcCase { { { QorStompBox::OutputGain, 6.0f } }, 0.5 * std::pow (10.0, 0.3) },
                                             DcCase { { { QorStompBox::Level, 50.0f } }, 0.25 },
                                             DcCase { { { QorStompBox::Mix, 0.0f } }, 1.0 },
                                             DcCase { { { QorStompBox::Mix, 50.0f } }, 0.75 },
                                             DcCase { { { QorStompBox::Oversampling, 1.0f } }, 0.5 },
                                             DcCase { { { QorStompBox::Oversampling, 5.0f } }, 0.5 },
                                             DcCase { { { QorStompBox::LowCutHz, 11.0f } }, 0.0 },
                                             DcCase { { { QorStompBox::LowShelfHz, 100.0f }, { QorStompBox::LowShelfGain, 60.0f } },
                                                      0.5 * std::pow (10.0, 0.3) }));

//==============================================================================
/** The high shelf as JUCE designs it (the bilinear cookbook form with the usual Q), written out
    here in double precision. */
std::vector<double> highShelf (const std::vector<float>& x, double f0, double gainDb, double rate)
{
    const double q = 0.7;
    // A is the square root of the shelf's gain: -24 dB gives 0.251, and the response far above f0
    // is A squared, 0.063.
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w = 2.0 * std::numbers::pi * f0 / rate;
    // beta stands for the cookbook's 2·sqrt(A)·alpha, where alpha is sin(w)/(2q), so the 2
    // cancels.
    const double cs = std::cos (w), beta = std::sin (w) * std::sqrt (A) / q;
    const double b0 = A * ((A + 1) + (A - 1) * cs + beta), b1 = -2 * A * ((A - 1) + (A + 1) * cs);
    const double b2 = A * ((A + 1) + (A - 1) * cs - beta);
    const double a0 = (A + 1) - (A - 1) * cs + beta, a1 = 2 * ((A - 1) - (A + 1) * cs), a2 = (A + 1) - (A - 1) * cs - beta;
    std::vector<double> y (x.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        // The coefficients are not normalised, hence the division by a0 here.
        const double v = (b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
        x2 = x1; x1 = x[i]; y2 = y1; y1 = v;
        y[i] = v;
    }
    return y;
}

TEST (QorStompBox, ToneZeroIsTheFullShelfAfterTheCircuit)
{
    // The shelf is the last stage, so Tone 0's output is Tone 100's output through the shelf.
    for (double rate : { 44100.0, 48000.0 })
    {
        // The two engines differ in Tone alone. The open one's shelf is at 0 dB, which makes its
        // output the signal that enters the shelf of the other.
        QorStompBox open, cut;
        cut.setParameter (QorStompBox::Tone, 0.0f);
        open.prepare (1024, rate);
        cut.prepare (1024, rate);
        const auto x = noise (8192, 0.5, 7);
        const auto reference = highShelf (runEngine (open, x, 1024), 2500.0, -24.0, rate);
        const auto y = runEngine (cut, x, 1024);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR (y[i], reference[i], 2.0e-5) << rate << " sample " << i;
    }
}

//==============================================================================
TEST (QorStompBox, AnyBlockSizeGivesTheSameOutputWithoutAllocating)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        // Sets up each engine identically except for the prepared block length. Most knobs are
        // away from their ends so that oversampling, both mix paths, the peak and the shelf all
        // shape the output being compared.
        auto setUp = [&] (QorStompBox& engine, int prepared) {
            engine.setParameter (QorStompBox::Oversampling, 1.0f);
            engine.setParameter (QorStompBox::Drive, 80.0f);
            engine.setParameter (QorStompBox::Tone, 30.0f);
            engine.setParameter (QorStompBox::Mix, 70.0f);
            engine.setParameter (QorStompBox::Level, 80.0f);
            engine.setParameter (QorStompBox::PeakGain, 60.0f);
            engine.prepare (prepared, rate);
        };
        const auto x = noise (12000, 0.8, 3);
        QorStompBox reference;
        setUp (reference, 4096);
        const auto expected = runEngine (reference, x, 4096);
        ASSERT_TRUE (allFinite (expected));
        // Guards the comparison below, which a silent engine would pass at any block size.
        ASSERT_GT (rms (expected, 0, expected.size()), 1.0e-3);

        // The last two runs send blocks longer than prepare() announced, 1000 after 64 and 4096
        // after 1. The engine has to accept them without growing a buffer.
        struct Run { int prepared, block; };
        for (auto run : { Run { 4096, 1 }, Run { 4096, 96 }, Run { 4096, 235 }, Run { 64, 1000 }, Run { 1, 4096 } })
        {
            QorStompBox engine;
            setUp (engine, run.prepared);
            std::vector<float> y;
            {
                // Sized beforehand so that only the engine could allocate here.
                y.assign (x.size(), 0.0f);
                // The block loop is written out here because runEngine allocates its result, which
                // would be counted.
                AllocationCounter counter;
                for (size_t start = 0; start < x.size(); start += (size_t) run.block)
                {
                    const int n = (int) std::min ((size_t) run.block, x.size() - start);
                    const float* in[] = { x.data() + start };
                    float* out[] = { y.data() + start };
                    engine.process (nullptr, in, out, n);
                }
                EXPECT_EQ (counter.count(), 0) << run.prepared << "/" << run.block;
            }
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_NEAR (y[i], expected[i], 1.0e-5) << rate << " " << run.prepared << "/" << run.block << " sample " << i;
        }
    }
}

// Input and output share one buffer here, and a twin with the same settings and separate buffers
// supplies the expected values. Mix 50 makes the sharing matter: the dry signal is part of the
// output, so it must not be overwritten before it has been used.
TEST (QorStompBox, ProcessesInPlaceAndStaysFiniteAtFullScale)
{
    QorStompBox engine;
    engine.setParameter (QorStompBox::Oversampling, 4.0f);
    engine.setParameter (QorStompBox::Drive, 100.0f);
    engine.setParameter (QorStompBox::Mix, 50.0f);
    engine.prepare (256, 44100.0);
    std::vector<float> x (4096);
    // A full-scale square wave with 50 samples per half period, 441 Hz at this rate, whose jumps
    // of 2 push the filters and clippers hard.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (i / 50) % 2 == 0 ? 1.0f : -1.0f;
    QorStompBox twin;
    twin.setParameter (QorStompBox::Oversampling, 4.0f);
    twin.setParameter (QorStompBox::Drive, 100.0f);
    twin.setParameter (QorStompBox::Mix, 50.0f);
    twin.prepare (256, 44100.0);
    const auto expected = runEngine (twin, x, 256);

    auto buffer = x;
    // 4096 is 16 times 256, so a fixed block length never runs past the buffer.
    for (size_t start = 0; start < buffer.size(); start += 256)
    {
        const float* in[] = { buffer.data() + start };
        float* out[] = { buffer.data() + start };
        engine.process (nullptr, in, out, 256);
    }
    ASSERT_TRUE (allFinite (buffer));
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (buffer[i], expected[i]) << i;
    // The clippers bound the circuit: the diode clipper keeps it near 2·0.5, halved by the network.
    EXPECT_LT (maxAbs (buffer), 2.0f);
}

// The constructor already designs the sections, so the silence expected here comes from the
// missing prepare() and not from empty coefficients.
TEST (QorStompBox, NeverPreparedOutputsSilence)
{
    QorStompBox engine;
    const std::vector<float> x (64, 0.5f);
    const auto y = runEngine (engine, x, 64);
    EXPECT_EQ (maxAbs (y), 0.0f);
}
} // namespace
