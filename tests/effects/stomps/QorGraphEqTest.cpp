/*
 * Compares the guitar and bass graphic equalisers with a reference response computed here from
 * textbook filter formulas, and checks what happens when a parameter changes while audio plays.
 * Most tests build a model, set parameters, call prepare, run a signal and compare levels in
 * decibels or samples bit for bit. A band change on a prepared model takes a different path: a new
 * filter bank is built, waits as a pending switch, and is faded in only as further blocks are
 * processed. Tests of that path therefore wait for the pending switch first and then keep playing.
 */
#include "effects/stomps/eq/QorGraphEqBass.h"
#include "effects/stomps/eq/QorGraphEqGuitar.h"
#include "tests/effects/model/ChainTestSupport.h"
#include "tests/effects/support/EffectTestKit.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

namespace
{
using namespace qor;
using namespace qor::test;

enum class Kind { guitar, bass };

// The model comes back constructed but not prepared, so a test can still store band values that
// prepare then installs.
std::unique_ptr<QorGraphEqBase> makeEq (Kind kind, double rate)
{
    if (kind == Kind::guitar)
        return std::make_unique<QorGraphEqGuitar> (rate);
    return std::make_unique<QorGraphEqBass> (rate);
}

// Expected values are read from the static table of the class, not from the model under test, so a
// model that copied its table wrongly would be noticed.
const QorGraphEqBase::BandTable& tableOf (Kind kind)
{
    return kind == Kind::guitar ? QorGraphEqGuitar::kBands : QorGraphEqBass::kBands;
}

const char* nameOf (Kind kind) { return kind == Kind::guitar ? "guitar" : "bass"; }

enum class Shape { peak, lowShelf, highShelf };

/** |H| of a second-order peak or shelf at f, written out from the analogue prototypes mapped by
    the bilinear transform with the centre pre-warped, in the usual Q form (A = 10^(dB/40)). */
double sectionMagnitude (Shape shape, double f0, double q, double gainDb, double f, double rate)
{
    // A is the square root of the linear gain. At 15 dB it is 10^0.375 = 2.371, and A * A = 5.623
    // is the full 15 dB.
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * std::numbers::pi * f0 / rate;
    const double cs = std::cos (w0), alpha = std::sin (w0) / (2.0 * q), beta = 2.0 * std::sqrt (A) * alpha;
    double b0, b1, b2, a0, a1, a2;
    switch (shape)
    {
        // At the centre the response reduces to (alpha * A) / (alpha / A) = A * A, the full gain.
        // At DC numerator and denominator both sum to 2 - 2 * cs, so the gain there is 1.
        case Shape::peak:
            b0 = 1 + alpha * A; b1 = -2 * cs; b2 = 1 - alpha * A;
            a0 = 1 + alpha / A; a1 = -2 * cs; a2 = 1 - alpha / A;
            break;
        // At DC the sums are 4 * A * A * (1 - cs) over 4 * (1 - cs), which is the full gain A * A.
        // The gain falls to A, half the decibels, at f0 and to 1 at half the rate.
        case Shape::lowShelf:
            b0 = A * ((A + 1) - (A - 1) * cs + beta); b1 = 2 * A * ((A - 1) - (A + 1) * cs); b2 = A * ((A + 1) - (A - 1) * cs - beta);
            a0 = (A + 1) + (A - 1) * cs + beta; a1 = -2 * ((A - 1) + (A + 1) * cs); a2 = (A + 1) + (A - 1) * cs - beta;
            break;
        // Mirror image of the low shelf: gain 1 at DC, A at f0 and A * A at half the rate. Sharing
        // the label with default means that every path through the switch assigns all six
        // coefficients.
        case Shape::highShelf:
        default:
            b0 = A * ((A + 1) + (A - 1) * cs + beta); b1 = -2 * A * ((A - 1) + (A + 1) * cs); b2 = A * ((A + 1) + (A - 1) * cs - beta);
            a0 = (A + 1) - (A - 1) * cs + beta; a1 = 2 * ((A - 1) - (A + 1) * cs); a2 = (A + 1) - (A - 1) * cs - beta;
            break;
    }
    // z1 stands for a delay of one sample at frequency f, so the quotient below is the transfer
    // function evaluated on the unit circle.
    const std::complex<double> z1 = std::polar (1.0, -2.0 * std::numbers::pi * f / rate);
    return std::abs ((b0 + b1 * z1 + b2 * z1 * z1) / (a0 + a1 * z1 + a2 * z1 * z1));
}

/** The expected response in dB of one band alone at gainDb: its peak, and the shelf the lowest
    and the highest band add at the same frequency and gain. */
double expectedBandDb (const QorGraphEqBase::BandTable& table, int band, double gainDb, double f, double rate)
{
    const auto& b = table[(size_t) band];
    // Q is the centre divided by the bandwidth: the bass band at 400 Hz with Q 4 is 100 Hz wide.
    const double q = (double) b.frequency / (double) b.bandwidth;
    double m = sectionMagnitude (Shape::peak, b.frequency, q, gainDb, f, rate);
    // Sections in series multiply their magnitudes, so their decibels add. The shelves use a fixed
    // Q of 1, whatever the bandwidth of the band.
    if (band == 0)
        m *= sectionMagnitude (Shape::lowShelf, b.frequency, 1.0, gainDb, f, rate);
    if (band == QorGraphEqBase::numBands - 1)
        m *= sectionMagnitude (Shape::highShelf, b.frequency, 1.0, gainDb, f, rate);
    return 20.0 * std::log10 (m);
}

/** Gain in dB of a steady sine through the model, over the second half of two seconds. */
double measureDb (QorEffectDsp& model, double f, double rate, int blockSize)
{
    const auto x = mono (sine (f, 0.1, (size_t) (2.0 * rate), rate));
    const auto y = runModel (model, x, blockSize);
    return gainDb (x.left, y.left);
}

/** Sets one parameter of a running equaliser and plays silence through the rebuild and the
    crossfade that follows, so that the next block plays the new bank alone. */
void setAndSettle (QorGraphEqBase& model, int index, float value)
{
    // The change is not audible yet. It has to show up as a pending switch before the silence is
    // played, or the silence could run out before the new bank is taken over.
    model.setParameter (index, value);
    ASSERT_TRUE (waitUntil ([&] { return model.isSwitchPending(); }));
    // A tenth of a second is 4410 samples at 44100 Hz, twice the 2205 samples of a 50 ms fade.
    const auto silence = mono (std::vector<float> ((size_t) model.getSampleRate() / 10));
    runModel (model, silence, 512);
    // A failed ASSERT leaves this helper only, not the test that called it; the caller goes on
    // with its next statement.
    ASSERT_FALSE (model.isSwitching());
}

TEST (QorGraphEq, BuiltWithTheBandTablesAndFlat)
{
    for (const auto kind : { Kind::guitar, Kind::bass })
    {
        SCOPED_TRACE (nameOf (kind));
        const auto model = makeEq (kind, 44100.0);
        const auto& bands = model->getBands();
        ASSERT_EQ (bands.size(), (size_t) QorGraphEqBase::numBands);
        for (size_t i = 0; i < bands.size(); ++i)
        {
            EXPECT_EQ (bands[i].frequency, tableOf (kind)[i].frequency);
            EXPECT_EQ (bands[i].bandwidth, tableOf (kind)[i].bandwidth);
            EXPECT_EQ (bands[i].gainDb, 0.0f) << "the band defaults are applied before the bands exist";
        }
        // The state of Level is a linear factor, so 1 means 0 dB.
        EXPECT_EQ (model->getParamState (QorGraphEqBase::Level), 1.0f);
    }

    // The narrow bass mids: 400 and 500 Hz, Q 4 and 5.
    const auto& bass = QorGraphEqBass::kBands;
    EXPECT_EQ (bass[2].frequency, 400.0f);
    EXPECT_EQ (bass[3].frequency, 500.0f);
    EXPECT_FLOAT_EQ (bass[2].frequency / bass[2].bandwidth, 4.0f);
    EXPECT_FLOAT_EQ (bass[3].frequency / bass[3].bandwidth, 5.0f);
}

// The block size is used both for prepare and for the run, from single samples up to 4096.
struct FlatCase
{
    Kind kind;
    double rate;
    int blockSize;
};

class QorGraphEqFlat : public ::testing::TestWithParam<FlatCase>
{
};

// Knob value 15 is 0 dB, because a band's gain is its value minus 15. The comparison is exact: a
// filter that merely had unity gain could still round samples differently, so flat bands must
// leave the samples alone.
TEST_P (QorGraphEqFlat, AllBandsAtZeroDecibelsPassTheInputUnchanged)
{
    const auto c = GetParam();
    auto model = makeEq (c.kind, c.rate);
    for (int i = 0; i < QorGraphEqBase::numBands; ++i)
        model->setParameter (i, 15.0f);
    model->setParameter (QorGraphEqBase::Level, 0.0f);
    model->prepare (c.blockSize, c.rate);

    const auto x = mono (noise ((size_t) c.rate / 2, 0.5, 3));
    const auto y = runModel (*model, x, c.blockSize);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (y.left[i], x.left[i]) << i;
}

INSTANTIATE_TEST_SUITE_P (Table, QorGraphEqFlat,
                          ::testing::Values (FlatCase { Kind::guitar, 44100.0, 1 }, FlatCase { Kind::guitar, 48000.0, 4096 },
                                             FlatCase { Kind::bass, 44100.0, 235 }, FlatCase { Kind::bass, 48000.0, 64 }));

struct BandCase
{
    Kind kind;
    int band;
    float value;  // clamped to 0..30, so 99 acts as 30
    double rate;
    int blockSize;
};

class QorGraphEqBandResponse : public ::testing::TestWithParam<BandCase>
{
};

TEST_P (QorGraphEqBandResponse, OneBandMatchesItsFilters)
{
    // Set before prepare: the value is stored and installed when the model is prepared.
    const auto c = GetParam();
    const auto& table = tableOf (c.kind);
    // The knob runs from 0 to 30 with 0 dB in the middle: 22 gives +7 dB, 99 is limited to 30 and
    // gives +15 dB, -5 is limited to 0 and gives -15 dB.
    const double gain = std::clamp ((double) c.value, 0.0, 30.0) - 15.0;
    const double f0 = table[(size_t) c.band].frequency;

    auto model = makeEq (c.kind, c.rate);
    model->setParameter (c.band, c.value);
    // The stored gain has to be readable straight after setParameter, before prepare has built any
    // filters from it.
    EXPECT_EQ (model->getBands()[(size_t) c.band].gainDb, (float) gain);
    model->prepare (c.blockSize, c.rate);

    // The points cover the centre, both shoulders and the far skirts, so a wrong bandwidth shows
    // even where the centre gain is right.
    for (const double ratio : { 1.0 / 3.0, 0.8, 1.0, 1.25, 3.0 })
    {
        const double f = f0 * ratio;
        // Points close to half the rate are left out: at 44100 Hz the limit is 19845 Hz.
        if (f > 0.45 * c.rate)
            continue;
        const double expected = expectedBandDb (table, c.band, gain, f, c.rate);
        EXPECT_NEAR (measureDb (*model, f, c.rate, c.blockSize), expected, 0.1) << f << " Hz";
    }

    // A middle band has exactly its gain at its centre. An outermost one adds its shelf, which
    // gives half its gain at the centre and approaches the whole of it beyond the band: 1.5 times
    // the gain at the centre, more than the gain beyond, never more than twice it.
    const double atCentre = measureDb (*model, f0, c.rate, c.blockSize);
    if (c.band > 0 && c.band < QorGraphEqBase::numBands - 1)
        EXPECT_NEAR (atCentre, gain, 0.1);
    else
    {
        // For +15 dB this is 15 from the peak plus 7.5 from the shelf, 22.5 dB together.
        EXPECT_NEAR (atCentre, 1.5 * gain, 0.1);
        // The lowest band is probed two octaves below its centre. The highest is probed at 1.6
        // times its centre, held below the same limit of 0.45 times the rate.
        const double beyond = c.band == 0 ? f0 / 4.0 : std::min (f0 * 1.6, 0.45 * c.rate);
        const double far = measureDb (*model, beyond, c.rate, c.blockSize);
        EXPECT_GT (std::abs (far), std::abs (gain) + 0.5) << "the shelf adds to the peak beyond the band";
        EXPECT_LE (std::abs (far), 2.0 * std::abs (gain) + 0.1);
        // The two bounds above use absolute values, so the sign is checked separately: a cut must
        // remain a cut.
        EXPECT_EQ (far > 0.0, gain > 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P (Guitar, QorGraphEqBandResponse,
                          ::testing::Values (BandCase { Kind::guitar, 0, 30.0f, 44100.0, 256 },
                                             BandCase { Kind::guitar, 1, 30.0f, 48000.0, 1 },
                                             BandCase { Kind::guitar, 2, 0.0f, 44100.0, 4096 },
                                             BandCase { Kind::guitar, 3, 30.0f, 44100.0, 235 },
                                             BandCase { Kind::guitar, 4, 99.0f, 48000.0, 96 },
                                             BandCase { Kind::guitar, 5, 22.0f, 44100.0, 512 },
                                             BandCase { Kind::guitar, 6, 30.0f, 48000.0, 128 },
                                             BandCase { Kind::guitar, 6, 0.0f, 44100.0, 64 }));

// The value -5 exercises the lower limit, as 99 does the upper one in the guitar table.
INSTANTIATE_TEST_SUITE_P (Bass, QorGraphEqBandResponse,
                          ::testing::Values (BandCase { Kind::bass, 0, 30.0f, 44100.0, 64 },
                                             BandCase { Kind::bass, 0, -5.0f, 48000.0, 333 },
                                             BandCase { Kind::bass, 2, 30.0f, 44100.0, 128 },
                                             BandCase { Kind::bass, 3, 30.0f, 48000.0, 4096 },
                                             BandCase { Kind::bass, 5, 5.0f, 44100.0, 1 },
                                             BandCase { Kind::bass, 6, 30.0f, 44100.0, 256 }));

TEST (QorGraphEq, EveryBandBackToZeroDecibelsReturnsToFlat)
{
    for (const auto kind : { Kind::guitar, Kind::bass })
    {
        SCOPED_TRACE (nameOf (kind));
        const double rate = kind == Kind::guitar ? 44100.0 : 48000.0;
        auto model = makeEq (kind, rate);
        // Even bands go to +15 dB and odd ones to 3 - 15 = -12 dB, so every band is away from flat
        // before the return.
        for (int i = 0; i < QorGraphEqBase::numBands; ++i)
            model->setParameter (i, i % 2 == 0 ? 30.0f : 3.0f);
        model->prepare (512, rate);

        const auto x = mono (noise ((size_t) rate / 4, 0.3, 8));
        const auto boosted = runModel (*model, x, 512);
        // Shows that the bands really acted; otherwise the exact comparison at the end would prove
        // nothing.
        EXPECT_GT (std::abs (gainDb (x.left, boosted.left)), 1.0);

        // Each band finishes its own rebuild and crossfade before the next is touched, so the
        // model passes through a series of partly flat banks.
        for (int i = 0; i < QorGraphEqBase::numBands; ++i)
            setAndSettle (*model, i, 15.0f);

        // Equality must again be bit for bit, which also rules out any remainder of old filter
        // state or of an unfinished fade.
        const auto y = runModel (*model, x, 512);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ (y.left[i], x.left[i]) << i;
    }
}

// value is in decibels and gain is the linear factor expected from it: -20 gives 0.1 and -6 gives
// 0.501. 100 is limited to 20 dB, hence 10.
struct LevelCase
{
    float value;
    float gain;
    double rate;
    int blockSize;
};

class QorGraphEqLevel : public ::testing::TestWithParam<LevelCase>
{
};

TEST_P (QorGraphEqLevel, LevelRampsLinearlyOverFiftyMilliseconds)
{
    const auto c = GetParam();
    auto model = makeEq (Kind::guitar, c.rate);
    model->prepare (c.blockSize, c.rate);
    // A constant input turns the output divided by 0.5 into a direct reading of the gain at each
    // sample.
    const auto before = mono (std::vector<float> ((size_t) c.blockSize * 3, 0.5f));
    const auto y0 = runModel (*model, before, c.blockSize);
    ASSERT_EQ (y0.left.back(), 0.5f);

    model->setParameter (QorGraphEqBase::Level, c.value);
    // The parameter state reports the target at once, while the audible gain only starts to move
    // with the next processed block.
    EXPECT_FLOAT_EQ (model->getParamState (QorGraphEqBase::Level), c.gain);

    const int rampLength = (int) std::floor (0.05 * c.rate);
    EXPECT_EQ (rampLength, c.rate == 44100.0 ? 2205 : 2400);
    const auto x = mono (std::vector<float> ((size_t) rampLength * 2, 0.5f));
    const auto y = runModel (*model, x, c.blockSize);
    for (int n = 0; n < rampLength * 2; ++n)
    {
        // The first sample already carries one step. For a target of 0.1 at 44100 Hz it is 1 - 0.9
        // / 2205 = 0.99959, and the target is reached at n = 2204. The ramp is linear in gain, not
        // in decibels.
        const double expected = n + 1 >= rampLength ? c.gain : 1.0 + (c.gain - 1.0) * (n + 1) / rampLength;
        // The tolerance grows with the gain, to 0.001 at a factor of 10, to follow float rounding.
        ASSERT_NEAR (y.left[(size_t) n] / 0.5, expected, 1.0e-4 * std::max (1.0f, c.gain)) << n;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, QorGraphEqLevel,
                          ::testing::Values (LevelCase { -20.0f, 0.1f, 44100.0, 64 }, LevelCase { 20.0f, 10.0f, 44100.0, 1 },
                                             LevelCase { -6.0f, 0.50118723f, 48000.0, 4096 },
                                             LevelCase { 100.0f, 10.0f, 48000.0, 235 }));

TEST (QorGraphEq, BandChangeCrossfadesWithoutAJumpOrAllocation)
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 128;
    constexpr double f = 800.0;   // the guitar's band 2
    auto model = makeEq (Kind::guitar, rate);
    model->prepare (blockSize, rate);

    const size_t total = (size_t) rate;
    const auto x = sine (f, 0.5, total, rate);
    std::vector<float> y (total);
    size_t pos = 0;
    // Plays the next samples from x into y and moves pos along. The end is capped at total, so a
    // request beyond it plays what is left and the last block may be shorter.
    auto play = [&] (size_t samples) {
        const size_t end = std::min (total, pos + samples);
        while (pos < end)
        {
            const int n = (int) std::min ((size_t) blockSize, end - pos);
            const float* in[] = { x.data() + pos, x.data() + pos, x.data() + pos };
            float* out[] = { y.data() + pos, nullptr };
            model->process (nullptr, in, out, n);
            pos += (size_t) n;
        }
    };

    // 40 blocks of 128 are 5120 samples of the flat bank before the change.
    play (blockSize * 40);
    model->setParameter (2, 30.0f);
    ASSERT_TRUE (waitUntil ([&] { return model->isSwitchPending(); }));
    // Nothing is processed between the change and this line, so the new bank cannot be heard
    // before sample 5120.
    const size_t switchAt = pos;
    {
        // Counting starts only once the new bank is waiting, so the work of building it stays
        // outside the count. The call then plays the entire remainder, crossfade included.
        AllocationCounter counter;
        play (total);
        EXPECT_EQ (counter.count(), 0) << "the audio thread allocated during the crossfade";
    }

    for (size_t i = 0; i < switchAt; ++i)
        ASSERT_EQ (y[i], x[i]) << i;

    // The boosted sine moves by at most 2 pi f / rate of its amplitude per sample; a switch
    // without a crossfade would jump by several times that.
    const double boosted = 0.5 * std::pow (10.0, 15.0 / 20.0);
    // Here 0.5 * 5.623 = 2.81, times 0.114 per sample is 0.320, and the 5 % margin makes it 0.337.
    const double maxStep = boosted * 2.0 * std::numbers::pi * f / rate * 1.05;
    for (size_t i = 1; i < total; ++i)
        ASSERT_LE (std::abs (y[i] - y[i - 1]), maxStep) << i;

    // Halfway through the crossfade the level lies between the two; after it, the full boost.
    const size_t fade = (size_t) std::floor (0.05 * rate);
    // The window of 120 samples holds a little over two cycles of 800 Hz, each 55 samples long. An
    // equal in-phase mix of flat and +15 dB would be (1 + 5.62) / 2 = 3.31, or 10.4 dB, within the
    // bounds.
    const double mid = rms (y, switchAt + fade / 2 - 60, switchAt + fade / 2 + 60) / rms (x, switchAt + fade / 2 - 60, switchAt + fade / 2 + 60);
    EXPECT_GT (20.0 * std::log10 (mid), 3.0);
    EXPECT_LT (20.0 * std::log10 (mid), 12.0);
    // Another 2000 samples, about 45 ms, are skipped after the fade so that the filter has
    // settled.
    const std::vector<float> tailIn (x.begin() + (std::ptrdiff_t) (switchAt + fade + 2000), x.end());
    const std::vector<float> tailOut (y.begin() + (std::ptrdiff_t) (switchAt + fade + 2000), y.end());
    EXPECT_NEAR (gainDb (tailIn, tailOut), 15.0, 0.1);
}

TEST (QorGraphEq, RebuildsKeepOnlyTheLatestBandsUnderRapidChanges)
{
    // A knob swept while audio plays: every step queues a rebuild, the last one wins.
    constexpr double rate = 48000.0;
    auto model = makeEq (Kind::bass, rate);
    model->prepare (256, rate);
    const auto silence = mono (std::vector<float> (256));
    // One block is played per step without waiting, so changes may arrive while an earlier rebuild
    // or fade is still under way.
    for (int v = 0; v <= 30; ++v)
    {
        model->setParameter (4, (float) v);
        runModel (*model, silence, 256);
    }
    // The condition has to play blocks itself, because a crossfade advances only when audio is
    // processed. Both the queued work and the fade must be over before measuring.
    ASSERT_TRUE (waitUntil ([&] {
        runModel (*model, silence, 256);
        return ! model->hasPendingJob() && ! model->isSwitching();
    }));
    // The sweep ended at 30, which is +15 dB. Band 4 is a middle band, so no shelf adds to that at
    // its centre.
    const double f = QorGraphEqBass::kBands[4].frequency;
    EXPECT_NEAR (measureDb (*model, f, rate, 256), 15.0, 0.1);
}
} // namespace
