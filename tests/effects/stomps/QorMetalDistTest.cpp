/*
 * Tests the metal distortion model at three levels: the filter coefficients its setters leave, the
 * knob targets derived from them, and the audio it produces. Models are obtained from the registry
 * and prepared before use. The coefficient tests evaluate the transfer function directly or
 * compare two models' complete coefficient lists, while the audio tests compare renders that
 * differ in one setting. The last test changes parameters from a second thread during processing.
 */
#include "effects/model/QorEffectDspRegistry.h"
#include "effects/stomps/StompRegistry.h"
#include "effects/stomps/drive/QorMetalDist.h"
#include "tests/effects/support/EffectTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <complex>
#include <numbers>
#include <random>
#include <thread>

namespace
{
using namespace qor;
using namespace qor::test;

// Returns a prepared model, or null if the registry yields no object of this type.
std::shared_ptr<QorMetalDist> metal (double rate = 44100.0, int blockSize = 512)
{
    // A static local is initialised once, even with several callers, so the models are registered
    // exactly once and before the first lookup by type id.
    static const bool registered = [] {
        registerStompModels();
        return true;
    }();
    (void) registered;
    auto model = std::dynamic_pointer_cast<QorMetalDist> (QorEffectDspRegistry::create (QorMetalDist::kTypeId, rate));
    if (model != nullptr)
        model->prepare (blockSize, rate);
    return model;
}

/** H(e^jw) at f of y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2. */
std::complex<double> response (double b0, double b1, double b2, double a1, double a2, double f, double sr)
{
    // The feedback terms are added in the difference equation, so they appear with a minus sign in
    // the denominator, the opposite of the common textbook convention.
    const auto z1 = std::polar (1.0, -2.0 * std::numbers::pi * f / sr);
    const auto z2 = z1 * z1;
    return (b0 + b1 * z1 + b2 * z2) / (1.0 - a1 * z1 - a2 * z2);
}

/** Every coefficient and target the setters leave, in one list. */
std::vector<float> coefficients (const QorMetalDist& m)
{
    // The order is the same for every model, so two lists can be compared element by element with
    // ==. That comparison is exact and catches a change in any coefficient collected here.
    std::vector<float> all { m.getDriveTarget(), m.getLevelTarget(), m.getLowPassPole() };
    auto add = [&] (const auto& words) { all.insert (all.end(), words.begin(), words.end()); };
    for (int k : { QorMetalDist::Treble, QorMetalDist::Middle, QorMetalDist::Bass })
        all.push_back (m.getEqTarget (k));
    add (m.getHighPass());
    add (m.getTrebleHighPass());
    for (auto b : { QorMetalDist::PreBand, QorMetalDist::BassBand, QorMetalDist::MiddleBand })
        add (m.getBand (b));
    for (int p = 0; p < 3; ++p)
        add (m.getPeak (p));
    return all;
}

TEST (QorMetalDist, BandDesignHasUnitGainAndZeroPhaseAtItsFrequency)
{
    struct Case { double f, q, sr; };
    for (const Case c : { Case { 100.0, 1.3, 44100.0 }, Case { 985.0, 1.4, 44100.0 }, Case { 952.0, 1.5, 48000.0 },
                          Case { 20.0, 0.3, 48000.0 }, Case { 4000.0, 10.0, 44100.0 } })
    {
        // The design returns three numbers: the input gain and the two feedback terms. The
        // remaining input coefficients are implied, 0 for x1 and the negated gain for x2, which
        // places a zero at DC.
        const auto d = QorMetalDist::bandDesign (c.f, c.q, c.sr);
        const auto atCentre = response (d[0], 0.0, -d[0], d[1], d[2], c.f, c.sr);
        EXPECT_NEAR (atCentre.real(), 1.0, 1.0e-9) << c.f << " Hz at " << c.sr;
        EXPECT_NEAR (atCentre.imag(), 0.0, 1.0e-9) << c.f << " Hz at " << c.sr;
        // A band-pass: nothing at DC, less an octave either side.
        EXPECT_NEAR (std::abs (response (d[0], 0.0, -d[0], d[1], d[2], 0.0, c.sr)), 0.0, 1.0e-12);
        // The bound is loose for the sake of the widest case: a second-order band-pass with Q 0.3
        // is still at about 0.91 an octave from its centre.
        EXPECT_LT (std::abs (response (d[0], 0.0, -d[0], d[1], d[2], 2.0 * c.f, c.sr)), 0.99);
        EXPECT_LT (std::abs (response (d[0], 0.0, -d[0], d[1], d[2], 0.5 * c.f, c.sr)), 0.99);
    }
}

// Checks the wiring rather than the formula: each band of a finished model has to peak at the
// frequency held in its own parameter row, at both rates.
TEST (QorMetalDist, ModelBandsPeakAtTheirRowsFrequencies)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        auto m = metal (rate);
        ASSERT_NE (m, nullptr);
        struct Case { QorMetalDist::Band band; int freqRow; };
        for (const Case c : { Case { QorMetalDist::PreBand, QorMetalDist::PreBandHz }, Case { QorMetalDist::BassBand, QorMetalDist::BassHz },
                              Case { QorMetalDist::MiddleBand, QorMetalDist::MiddleHz } })
        {
            const auto b = m->getBand (c.band);
            const double f = m->getValue (c.freqRow);
            EXPECT_NEAR (std::abs (response (b[0], 0.0, -b[0], b[1], b[2], f, rate)), 1.0, 1.0e-4) << f << " Hz at " << rate;
        }
    }
}

// Zero decibels must replace the filter by the exact identity, 1 followed by four zeros, and not
// by a filter that only comes close to it.
TEST (QorMetalDist, PeakAtZeroDecibelsPassesUnchanged)
{
    auto m = metal();
    for (int p = 0; p < 3; ++p)
    {
        // Confirms first that the default is a real filter, so the identity found afterwards is
        // due to the parameter.
        EXPECT_GT (std::abs (m->getPeak (p)[3]), 0.0f) << "peak " << p << " is a filter at its default gain";
        // The gain rows of successive peaks lie three apart, so the index steps by 3 * p.
        m->setParameter (QorMetalDist::Peak1Gain + 3 * p, 0.0f);
        EXPECT_EQ (m->getPeak (p), (std::array<float, 5> { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f })) << "peak " << p;
    }
}

TEST (QorMetalDist, KnobTargets)
{
    struct Case { float value, n; };
    // n is the knob position from 0 to 1 after limiting: -30 counts as 0 and 250 as 1.
    for (const Case c : { Case { 0.0f, 0.0f }, Case { 50.0f, 0.5f }, Case { 74.0f, 0.74f }, Case { 100.0f, 1.0f },
                          Case { -30.0f, 0.0f }, Case { 250.0f, 1.0f } })
    {
        auto m = metal();
        for (int k : { QorMetalDist::Dist, QorMetalDist::Level, QorMetalDist::Treble, QorMetalDist::Middle, QorMetalDist::Bass })
            m->setParameter (k, c.value);
        // The knobs follow a square law. At 74, n2 is 0.5476, which gives a drive target of 0.974
        // * 0.5476 + 0.026 = 0.559; level and equaliser targets are 0.5476 itself.
        const double n2 = (double) c.n * (double) c.n;
        EXPECT_NEAR (m->getDriveTarget(), 0.974000096 * n2 + 0.0259999074, 1.0e-6) << c.value;
        EXPECT_NEAR (m->getLevelTarget(), n2, 1.0e-6) << c.value;
        for (int k : { QorMetalDist::Treble, QorMetalDist::Middle, QorMetalDist::Bass })
            EXPECT_NEAR (m->getEqTarget (k), n2, 1.0e-6) << c.value;
    }
    // Dist at 0 still drives the clipper: about 213 times with the pre-clip factor 2^13.
    auto m = metal();
    m->setParameter (QorMetalDist::Dist, 0.0f);
    // 0.026 * 8192 = 212.99.
    EXPECT_NEAR (m->getDriveTarget() * std::ldexp (1.0, MetalDistVoicing::clipGainShift + 5), 213.0, 0.5);
    // Comparing the bit pattern pins the constant down to its last bit, which a decimal tolerance
    // would not.
    EXPECT_EQ (std::bit_cast<std::uint32_t> (MetalDistVoicing::outTrim), 0x3E2AA801u);
}

// A value outside a row's range must leave exactly the coefficients that the nearest edge leaves.
TEST (QorMetalDist, VoicingRowsAreLimitedToTheirRanges)
{
    struct Case { int index; float outside, edge; };
    for (const Case c : { Case { QorMetalDist::HighPassHz, 1.0e6f, 4000.0f }, Case { QorMetalDist::HighPassHz, -5.0f, 10.0f },
                          Case { QorMetalDist::LowPassHz, -100.0f, 0.0f }, Case { QorMetalDist::LowPassHz, 1.0e5f, 20000.0f },
                          Case { QorMetalDist::PreBandQ, 0.0f, 3.0f }, Case { QorMetalDist::Peak2Gain, 900.0f, 180.0f },
                          Case { QorMetalDist::Peak3Hz, 30000.0f, 15000.0f }, Case { QorMetalDist::MiddleHz, 1.0f, 20.0f },
                          Case { QorMetalDist::TrebleHz, 50.0f, 1000.0f } })
    {
        auto a = metal(), b = metal();
        a->setParameter (c.index, c.outside);
        b->setParameter (c.index, c.edge);
        EXPECT_EQ (coefficients (*a), coefficients (*b)) << "row " << c.index << " at " << c.outside;
        // The edge must also differ from the defaults. Without this a row that had no effect would
        // pass the comparison above.
        EXPECT_NE (coefficients (*a), coefficients (*metal())) << "row " << c.index << " changed nothing";
    }
}

TEST (QorMetalDist, LowPassAtZeroHertzGivesSilence)
{
    auto m = metal();
    m->setParameter (QorMetalDist::LowPassHz, 0.0f);
    // A one-pole low-pass in the usual form y = (1 - p) x + p y1 takes nothing from its input when
    // p is 1, so it stays at its initial zero. That is why the output is compared with exact
    // silence.
    EXPECT_EQ (m->getLowPassPole(), 1.0f);
    const auto out = runModel (*m, mono (noise (8192, 1.0, 7)), 256).left;
    EXPECT_EQ (maxAbs (out), 0.0f);
}

// Gain at the band centre is 4 k^2 with k = value / 100: 50 gives 1, which is flat, 0 removes the
// centre, 30 gives 0.36, 74 gives 2.19 and 100 gives 4.
TEST (QorMetalDist, EachEqualiserKnobScalesItsBandCentreByFourKSquared)
{
    struct Case { int knob; int freqRow; float value; };
    for (double rate : { 44100.0, 48000.0 })
        for (const Case c : { Case { QorMetalDist::Bass, QorMetalDist::BassHz, 0.0f }, Case { QorMetalDist::Bass, QorMetalDist::BassHz, 74.0f },
                              Case { QorMetalDist::Bass, QorMetalDist::BassHz, 100.0f }, Case { QorMetalDist::Middle, QorMetalDist::MiddleHz, 0.0f },
                              Case { QorMetalDist::Middle, QorMetalDist::MiddleHz, 30.0f }, Case { QorMetalDist::Middle, QorMetalDist::MiddleHz, 100.0f } })
        {
            const double f = QorMetalDist::kParams[(size_t) c.freqRow].defaultValue;
            // The other two equaliser knobs flat, so only this band acts.
            auto amplitude = [&] (float value) {
                auto m = metal (rate);
                for (int k : { QorMetalDist::Treble, QorMetalDist::Middle, QorMetalDist::Bass })
                    m->setParameter (k, 50.0f);
                m->setParameter (c.knob, value);
                // One second is rendered and only its second half measured, after the filters have
                // settled.
                const size_t n = (size_t) rate;
                const auto out = runModel (*m, mono (sine (f, 0.1, n, rate)), 512).left;
                return amplitudeAt (out, f, rate, n / 2, n);
            };
            // Dividing by the run at 50 takes out the level that the rest of the chain gives this
            // frequency. The check that follows keeps the divisor well away from zero.
            const double flat = amplitude (50.0f);
            ASSERT_GT (flat, 1.0e-3) << f << " Hz reaches the output";
            const double k = c.value / 100.0;
            // The tolerance has a fixed part and a relative one: 0.01 when the centre should
            // vanish, 0.05 when the factor is 4.
            EXPECT_NEAR (amplitude (c.value) / flat, 4.0 * k * k, 0.01 + 0.01 * 4.0 * k * k)
                << "knob " << c.knob << " at " << c.value << ", " << rate << " Hz";
        }
}

TEST (QorMetalDist, FlatEqualiserIgnoresItsBandFrequencies)
{
    // At 50 every band is scaled by 0: moving the band frequencies changes nothing.
    auto render = [] (float bass, bool moved) {
        auto m = metal();
        for (int k : { QorMetalDist::Treble, QorMetalDist::Middle })
            m->setParameter (k, 50.0f);
        m->setParameter (QorMetalDist::Bass, bass);
        if (moved)
        {
            m->setParameter (QorMetalDist::BassHz, 400.0f);
            m->setParameter (QorMetalDist::MiddleHz, 2000.0f);
            m->setParameter (QorMetalDist::TrebleHz, 6000.0f);
        }
        return runModel (*m, mono (noise (22050, 0.5, 3)), 256).left;
    };
    auto largestDifference = [] (const std::vector<float>& a, const std::vector<float>& b) {
        float d = 0.0f;
        // Only the second half counts, so differences while the filters start up are ignored.
        for (size_t i = a.size() / 2; i < a.size(); ++i)
            d = std::max (d, std::abs (a[i] - b[i]));
        return d;
    };
    EXPECT_LT (largestDifference (render (50.0f, false), render (50.0f, true)), 1.0e-5f);
    // The control case: with Bass at 100 its band does contribute, so moving the frequencies must
    // be audible. It shows that the small difference above is not due to ignored parameters.
    EXPECT_GT (largestDifference (render (100.0f, false), render (100.0f, true)), 1.0e-2f);
}

// Combines extreme equaliser, drive and level settings with all three peaks at their upper limit
// of 180 and an input four times full scale. The output still has to be finite and within 1.
TEST (QorMetalDist, OutputNeverBeyondFullScale)
{
    struct Case { float eq, dist, level; };
    for (const Case c : { Case { 100.0f, 100.0f, 100.0f }, Case { 0.0f, 100.0f, 100.0f }, Case { 100.0f, 0.0f, 100.0f } })
    {
        auto m = metal();
        for (int k : { QorMetalDist::Treble, QorMetalDist::Middle, QorMetalDist::Bass })
            m->setParameter (k, c.eq);
        m->setParameter (QorMetalDist::Dist, c.dist);
        m->setParameter (QorMetalDist::Level, c.level);
        for (int p = 0; p < 3; ++p)
            m->setParameter (QorMetalDist::Peak1Gain + 3 * p, 180.0f);
        auto input = noise (44100, 4.0, 11);   // beyond full scale too
        const auto out = runModel (*m, mono (input), 333).left;
        EXPECT_TRUE (allFinite (out));
        EXPECT_LE (maxAbs (out), 1.0f);
        // A silent output would meet the upper bound too, so a minimum level is required.
        EXPECT_GT (maxAbs (out), 0.1f) << "the settings still play";
    }
}

// process runs here while another thread keeps changing random parameters. Every sample of every
// block must still be written and finite.
TEST (QorMetalDist, EveryBlockIsWrittenWhileAnotherThreadSetsValues)
{
    auto m = metal (44100.0, 256);
    std::atomic<bool> stop { false };
    std::atomic<long> writes { 0 };
    std::thread writer ([&] {
        // The fixed seed repeats the sequence of changes, but how they interleave with the blocks
        // differs from run to run.
        std::mt19937 rng (5);
        while (! stop.load())
        {
            const int index = (int) (rng() % QorMetalDist::NumParams);
            m->setParameterSteps (index, (int) (rng() % 101));
            writes.fetch_add (1);
        }
    });

    const auto input = noise (256, 0.5, 9);
    std::vector<float> out (256);
    // The sentinel is a NaN with a recognisable payload. NaN never compares equal to itself, so it
    // has to be recognised by its bits.
    const float sentinel = std::bit_cast<float> (0x7FC0DEADu);
    int unwritten = 0;
    // Keep going until the writer has made many changes alongside, and at least 2000 blocks.
    for (int block = 0; block < 2000 || writes.load() < 20000; ++block)
    {
        // Refilled before each block, so samples left over from the previous block cannot pass for
        // freshly written ones.
        std::fill (out.begin(), out.end(), sentinel);
        const float* in[] = { input.data() };
        float* o[] = { out.data() };
        m->process (nullptr, in, o, 256);
        for (float v : out)
            unwritten += std::bit_cast<std::uint32_t> (v) == 0x7FC0DEADu || ! std::isfinite (v) ? 1 : 0;
    }
    // The writer uses local variables by reference, so it must be stopped and joined before they
    // go out of scope. Destroying a thread that is still joinable would also terminate the
    // program, which is why the result is checked only afterwards.
    stop.store (true);
    writer.join();
    EXPECT_EQ (unwritten, 0);
}
} // namespace
