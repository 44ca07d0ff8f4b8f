#include "common/dsp/FlushToZero.h"
#include "effects/model/QorEffectDspRegistry.h"
#include "effects/time/TimeRegistry.h"
#include "effects/time/modulation/QorChorusClassic.h"
#include "effects/time/modulation/QorChorusDelay.h"
#include "effects/time/modulation/QorChorusFlanger.h"
#include "effects/time/modulation/QorChorusStereo.h"
#include "tests/effects/support/EffectTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>
#include <utility>

namespace
{
using namespace qor;
using namespace qor::test;

std::shared_ptr<QorChorusBase> makeMember (std::int32_t id, double rate = 44100.0)
{
    static const bool registered = [] {
        registerTimeModels();
        return true;
    }();
    (void) registered;
    return std::dynamic_pointer_cast<QorChorusBase> (QorEffectDspRegistry::create (id, rate));
}

constexpr std::int32_t classic = QorChorusClassic::kTypeId, stereo = QorChorusStereo::kTypeId;
constexpr std::int32_t delay = QorChorusDelay::kTypeId, flanger = QorChorusFlanger::kTypeId;

TEST (QorChorusFamily, ParameterTablesAsDefined)
{
    EXPECT_TRUE (tableMatches (*makeMember (classic), R"(
        Speed           | 8 | 101  | 1 | 0 | 100  | 34  | 1 1 1
        Manual Share    | 0 | 101  | 1 | 0 | 100  | 58  | 1 0 0
        Manual          | 0 | 91   | 1 | 0 | 90   | 0   | 1 0 0
        Output          | 1 | 3    | 1 | 0 | 2    | 0   | 0 0 0
        Spare           | 1 | 12   | 1 | 0 | 11   | 6   | 0 0 0
        Sweep Smoothing | 8 | 2001 | 1 | 0 | 2000 | 466 | 0 0 0)"));
    EXPECT_TRUE (tableMatches (*makeMember (stereo), R"(
        Speed           | 8 | 101  | 1 | 0 | 100  | 18   | 1 1 1
        Depth           | 0 | 101  | 1 | 0 | 100  | 31   | 1 0 0
        Manual          | 0 | 91   | 1 | 0 | 90   | 34   | 1 0 0
        Mix             | 0 | 101  | 1 | 0 | 100  | 40   | 1 0 0
        Spare           | 1 | 12   | 1 | 0 | 11   | 6    | 0 0 0
        Sweep Smoothing | 8 | 2001 | 1 | 0 | 2000 | 1493 | 0 0 0)"));
    EXPECT_TRUE (tableMatches (*makeMember (delay), R"(
        Speed           | 8 | 101  | 1 | 0 | 100  | 41   | 1 1 1
        Depth           | 0 | 101  | 1 | 0 | 100  | 38   | 1 0 0
        Feedback        | 0 | 101  | 1 | 0 | 100  | 28   | 1 0 0
        Time            | 0 | 91   | 1 | 0 | 90   | 47   | 1 0 0
        Output          | 1 | 3    | 1 | 0 | 2    | 0    | 0 0 0
        Mix             | 0 | 101  | 1 | 0 | 100  | 50   | 1 0 0
        Spare           | 1 | 12   | 1 | 0 | 11   | 6    | 0 0 0
        Sweep Smoothing | 8 | 2001 | 1 | 0 | 2000 | 1000 | 0 0 0)"));
    EXPECT_TRUE (tableMatches (*makeMember (flanger), R"(
        Speed           | 8 | 101  | 1 | 0 | 100  | 7  | 1 1 1
        Depth           | 0 | 101  | 1 | 0 | 100  | 71 | 1 0 0
        Feedback        | 0 | 101  | 1 | 0 | 100  | 35 | 1 0 0
        Manual          | 0 | 91   | 1 | 0 | 90   | 67 | 1 0 0
        Phase           | 0 | 101  | 1 | 0 | 100  | 0  | 0 0 0
        Mix             | 0 | 101  | 1 | 0 | 100  | 75 | 1 0 0
        Sync            | 2 | 1    | 1 | 0 | 1    | 1  | 0 1 0
        Spare           | 1 | 12   | 1 | 0 | 11   | 6  | 0 0 0
        Sweep Smoothing | 8 | 2001 | 1 | 0 | 2000 | 93 | 0 0 0)"));
}

// The voicing's filters, checked against their analytic properties: the input low-pass (output
// scaled by 4, its history too) has the stated DC gain, and the wet high-pass is the one-pole
// design a0 = (1 + e)/2, b1 = e with e = exp(-2 pi fc / 44100).
struct VoicingCase
{
    std::int32_t id;
    double dcGain, highPassHz;
};

class ChorusVoicing : public ::testing::TestWithParam<VoicingCase>
{
};

TEST_P (ChorusVoicing, FiltersHaveTheirDesignedGainAndCorner)
{
    const auto member = makeMember (GetParam().id);
    const auto& v = member->getVoicing();
    const double dc = 4.0 * ((double) v.b0 + v.b1 + v.b2) / (1.0 - 4.0 * ((double) v.a1 + v.a2));
    EXPECT_NEAR (dc, GetParam().dcGain, 0.002);
    const double e = std::exp (-2.0 * std::numbers::pi * GetParam().highPassHz / 44100.0);
    EXPECT_NEAR (v.hpB1, e, 1.0e-6);
    EXPECT_NEAR (v.hpA0, (1.0 + e) * 0.5, 1.0e-6);
}

INSTANTIATE_TEST_SUITE_P (Members, ChorusVoicing,
                          ::testing::Values (VoicingCase { classic, 0.631, 60.0 }, VoicingCase { stereo, 0.5, 80.0 },
                                             VoicingCase { delay, 0.380, 80.0 }, VoicingCase { flanger, 0.513, 80.0 }));

/** Where the wet signal K lands: g is the classic's -3 dB gain. */
enum class Arrangement { HalfPowerBoth, DryLeftWetRight, WetOnly, WetAdded, WetInverted };

struct FixedDelayCase
{
    const char* name;
    std::int32_t id;
    std::vector<std::pair<int, float>> settings;
    double delaySamples;  // at the block rate, whatever the device rate
    Arrangement arrangement;
    double rate;
    int blockSize;
};

void PrintTo (const FixedDelayCase& c, std::ostream* os) { *os << c.name << " @" << c.rate << "/" << c.blockSize; }

/** The engine worked out on its own in double: the mono sum through the input low-pass, then at
    each sample n a delay of 2 + d[n - 1] samples (one sample waiting to be written, one in the
    taps) split linearly between the neighbouring whole samples, the wet high-pass and the soft
    saturation. d[j] is the delay the tap fetched at sample j. */
std::vector<double> wetReference (const StereoSignal& in, const QorChorusBase::Voicing& v, const std::vector<double>& d)
{
    const size_t n = in.size();
    std::vector<double> y (n);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const double u = 0.5 * in.left[i] + 0.5 * in.right[i];
        y[i] = 4.0 * (v.b0 * u + v.b1 * x1 + v.b2 * x2 + v.a1 * y1 + v.a2 * y2);
        x2 = x1;
        x1 = u;
        y2 = y1;
        y1 = y[i];
    }
    const auto at = [&y] (long k) { return k >= 0 ? y[(size_t) k] : 0.0; };
    std::vector<double> wet (n, 0.0);
    double hp = 0, ePrev = 0;
    for (size_t i = 1; i < n; ++i)
    {
        const double whole = std::floor (d[i - 1]), f = d[i - 1] - whole;
        const long k = (long) i - 2 - (long) whole;
        const double e = (1.0 - f) * at (k) + f * at (k - 1);
        hp = (double) v.hpB1 * hp + (double) v.hpA0 * (e - ePrev);
        ePrev = e;
        const double x = 2.0 * hp;
        wet[i] = 0.5 * std::clamp (2.0 * x - x * std::abs (x), -1.0, 1.0);
    }
    return wet;
}

class ChorusFixedDelay : public ::testing::TestWithParam<FixedDelayCase>
{
};

// With the manual share at 1 the delay sits at the manual position: the outputs match the
// reference engine at the delay the member's span gives, in the member's arrangement.
TEST_P (ChorusFixedDelay, OutputsMatchTheReferenceAtTheSpansEnd)
{
    const auto& c = GetParam();
    // The fastest sweep smoothing, so that the frozen sweep settles at the manual position.
    const auto build = [&c] {
        auto model = makeMember (c.id, c.rate);
        model->setParameter (model->getParamCount() - 1, 2000.0f);
        for (const auto& [index, value] : c.settings)
            model->setParameter (index, value);
        return model;
    };
    auto model = build(), twin = build();
    const auto& v = model->getVoicing();
    // The span's end the manual position selects, at the block rate.
    const double position = model->getManualPositionTarget();
    EXPECT_NEAR ((position * v.sweepWidth + v.baseDelay) * 44100.0, c.delaySamples, 1.0e-6 * c.delaySamples);

    // Settle the glides and the sweep on silence.
    const StereoSignal quiet (50000);
    runModel (*model, quiet, c.blockSize);
    runModel (*twin, quiet, c.blockSize);
    // The glides stop a few float steps short of their targets: the sweep stands within 1e-4
    // of the manual position, and the reference follows it sample by sample.
    EXPECT_NEAR (model->getLfoValue(), position, 1.0e-4);

    const size_t burst = 3000;
    const size_t n = (size_t) c.delaySamples + burst + 600;
    StereoSignal s (n);
    const auto l = noise (burst, 0.2, 11), r = noise (burst, 0.2, 12);
    std::copy (l.begin(), l.end(), s.left.begin());
    std::copy (r.begin(), r.end(), s.right.begin());
    StereoSignal out (n);
    std::vector<double> d (n);
    for (size_t i = 0; i < n; ++i)
    {
        // The delay a sample fetches at is formed in single precision from the sweep as the
        // previous sample left it.
        const float delay = (model->getLfoValue() * v.sweepWidth + v.baseDelay) * 44100.0f;
        d[i] = delay;
        const float* in[] = { &s.left[i], &s.right[i], &s.dry[i] };
        float* o[] = { &out.left[i], &out.right[i] };
        model->process (nullptr, in, o, 1);
    }
    // Any block size gives the same samples.
    const auto twinOut = runModel (*twin, s, c.blockSize);
    EXPECT_EQ (twinOut.left, out.left);
    EXPECT_EQ (twinOut.right, out.right);
    const auto wet = wetReference (s, v, d);

    constexpr double g = 0.7079456;
    double peak = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double L = s.left[i], R = s.right[i], K = wet[i];
        double el = 0, er = 0;
        switch (c.arrangement)
        {
            case Arrangement::HalfPowerBoth: el = g * (L + K); er = g * (R + K); break;
            case Arrangement::DryLeftWetRight: el = L; er = K; break;
            case Arrangement::WetOnly: el = K; er = K; break;
            case Arrangement::WetAdded: el = L + K; er = R + K; break;
            case Arrangement::WetInverted: el = L + K; er = R - K; break;
        }
        ASSERT_NEAR (out.left[i], el, 1.0e-4) << "left " << i;
        ASSERT_NEAR (out.right[i], er, 1.0e-4) << "right " << i;
        peak = std::max (peak, std::abs (K));
    }
    EXPECT_GT (peak, 0.05);  // the wet signal is really there
}

std::vector<FixedDelayCase> fixedDelayCases()
{
    using C = QorChorusClassic;
    using S = QorChorusStereo;
    using D = QorChorusDelay;
    using F = QorChorusFlanger;
    std::vector<FixedDelayCase> cases {
        // Classic: manual share 100 freezes the sweep at the manual position (1 - n)^2; its top,
        // (0.0016 + 0.004) * 44100, is 246.96 samples (about 247).
        { "classic top, output 0", classic, { { C::ManualShare, 100 }, { C::Manual, 0 }, { C::Output, 0 } }, 246.96, Arrangement::HalfPowerBoth, 0, 0 },
        { "classic bottom, output 1", classic, { { C::ManualShare, 100 }, { C::Manual, 90 }, { C::Output, 1 } }, 70.56, Arrangement::DryLeftWetRight, 0, 0 },
        { "classic top, output 2", classic, { { C::ManualShare, 100 }, { C::Manual, 0 }, { C::Output, 2 } }, 246.96, Arrangement::WetOnly, 0, 0 },
        { "classic output 7 is the first", classic, { { C::ManualShare, 100 }, { C::Manual, 0 }, { C::Output, 7 } }, 246.96, Arrangement::HalfPowerBoth, 0, 0 },
        // Stereo: depth 0 freezes the sweep; wet added left, subtracted right.
        { "stereo top", stereo, { { S::Depth, 0 }, { S::Manual, 0 }, { S::Mix, 100 } }, 1058.4, Arrangement::WetInverted, 0, 0 },
        { "stereo bottom", stereo, { { S::Depth, 0 }, { S::Manual, 90 }, { S::Mix, 100 } }, 529.2, Arrangement::WetInverted, 0, 0 },
        // Flanger: depth 0 freezes the (cubed) sweep.
        { "flanger top", flanger, { { F::Depth, 0 }, { F::Manual, 0 }, { F::Mix, 100 }, { F::Feedback, 0 } }, 705.6, Arrangement::WetAdded, 0, 0 },
        { "flanger bottom", flanger, { { F::Depth, 0 }, { F::Manual, 90 }, { F::Mix, 100 }, { F::Feedback, 0 } }, 22.05, Arrangement::WetAdded, 0, 0 },
        // Delay: time sets the position n^2; depth 0 leaves the LFO no share.
        { "delay shortest, output 0", delay, { { D::Depth, 0 }, { D::Time, 0 }, { D::Mix, 100 }, { D::Feedback, 0 }, { D::Output, 0 } }, 22.05, Arrangement::WetAdded, 0, 0 },
        { "delay longest, output 1", delay, { { D::Depth, 0 }, { D::Time, 90 }, { D::Mix, 100 }, { D::Feedback, 0 }, { D::Output, 1 } }, 61740.0, Arrangement::DryLeftWetRight, 0, 0 },
        { "delay shortest, output 2", delay, { { D::Depth, 0 }, { D::Time, 0 }, { D::Mix, 100 }, { D::Feedback, 0 }, { D::Output, 2 } }, 22.05, Arrangement::WetInverted, 0, 0 },
        { "delay output -3 is the first", delay, { { D::Depth, 0 }, { D::Time, 0 }, { D::Mix, 100 }, { D::Feedback, 0 }, { D::Output, -3 } }, 22.05, Arrangement::WetAdded, 0, 0 },
    };
    // Every row at both device rates, in blocks from 1 to 4096.
    std::vector<FixedDelayCase> all;
    const int blocks[] = { 1, 64, 235, 4096 };
    size_t k = 0;
    for (const double rate : { 44100.0, 48000.0 })
        for (auto c : cases)
        {
            c.rate = rate;
            c.blockSize = blocks[k++ % std::size (blocks)];
            all.push_back (c);
        }
    return all;
}

INSTANTIATE_TEST_SUITE_P (Members, ChorusFixedDelay, ::testing::ValuesIn (fixedDelayCases()));

// With the manual share at 0 the classic sweeps its whole span: over one turn of the slowest
// LFO the value reaches both ends, and at every point it follows the (lagging) triangle.
TEST (QorChorusFamily, ClassicWithoutManualShareSweepsTheWholeSpan)
{
    auto model = makeMember (classic);
    model->setParameter (QorChorusClassic::ManualShare, 0.0f);
    model->setParameter (QorChorusClassic::Speed, 0.0f);  // 0.1 Hz
    model->setParameter (QorChorusClassic::SweepSmoothing, 2000.0f);
    float low = 1.0f, high = 0.0f;
    const StereoSignal quiet (441);
    for (int block = 0; block < 1100; ++block)  // 11 s, just over one turn
    {
        runModel (*model, quiet, 441);
        low = std::min (low, model->getLfoValue());
        high = std::max (high, model->getLfoValue());
    }
    EXPECT_LT (low, 0.01f);
    EXPECT_GT (high, 0.99f);
}

// Each member's LFO follows its shape (cubed for the flanger) blended with the manual position
// by the manual share: target = shape + (position - shape) * share.
TEST (QorChorusFamily, SweepFollowsTheShapeBlendedWithTheManualPosition)
{
    struct Row
    {
        std::int32_t id;
        int shareIndex;
        float shareValue;
        bool cubic;
    };
    for (const auto& row : { Row { classic, QorChorusClassic::ManualShare, 30.0f, false },
                             Row { stereo, QorChorusStereo::Depth, 100.0f, false },
                             Row { delay, QorChorusDelay::Depth, 100.0f, false },
                             Row { flanger, QorChorusFlanger::Depth, 60.0f, true } })
    {
        auto model = makeMember (row.id);
        model->setParameter (row.shareIndex, row.shareValue);
        model->setParameter (0, 0.0f);                     // speed 0.1 Hz
        model->setParameter (model->getParamCount() - 1, 2000.0f);  // 20 Hz smoothing
        EXPECT_EQ (model->getVoicing().cubic, row.cubic);
        const StereoSignal quiet (4410);
        for (int block = 0; block < 30; ++block)
        {
            runModel (*model, quiet, 4410);
            if (block < 3)
                continue;  // glides and smoothing settle
            const double tri = std::abs ((double) (std::int32_t) model->getLfoPhase() / 2147483648.0);
            const double shape = row.cubic ? tri * tri * tri : tri;
            const double share = model->getManualShareTarget(), position = model->getManualPositionTarget();
            ASSERT_NEAR (model->getLfoValue(), shape + (position - shape) * share, 0.01) << std::hex << row.id << std::dec << " block " << block;
        }
    }
}

TEST (QorChorusFamily, SweepSmoothingZeroFreezesTheLfo)
{
    for (const auto id : { classic, stereo, delay, flanger })
    {
        auto model = makeMember (id);
        const int smoothing = model->getParamCount() - 1;
        model->setParameter (1, 100.0f);  // the widest sweep (classic: the manual share is 100)
        model->setParameter (0, 80.0f);
        runModel (*model, StereoSignal (5000), 100);
        model->setParameter (smoothing, 0.0f);
        EXPECT_EQ (model->getSweepSmoothing(), 1.0f);
        // The smoother's coefficient glides there (about 40 ms) and then holds the sweep.
        runModel (*model, StereoSignal (4410), 333);
        const float held = model->getLfoValue();
        runModel (*model, mono (noise (20000, 0.5, 3)), 333);
        EXPECT_EQ (model->getLfoValue(), held) << std::hex << id;
        // A negative corner is held to the control's range instead of making the sweep diverge.
        model->setParameter (smoothing, -400.0f);
        EXPECT_EQ (model->getSweepSmoothing(), 1.0f);
        EXPECT_EQ (model->getParamState (smoothing), 0.0f);
    }
}

// Sync restarts the flanger's sweep at the phase control's point once, at the next sample.
TEST (QorChorusFamily, FlangerSyncSetsThePhaseAtTheNextSample)
{
    auto model = makeMember (flanger);
    const StereoSignal one (1);
    // The default sync requests the default phase 0 while the defaults are applied.
    runModel (*model, one, 1);
    EXPECT_EQ (model->getLfoPhase(), 0u);
    runModel (*model, StereoSignal (100), 10);
    EXPECT_NE (model->getLfoPhase(), 0u);

    struct Row
    {
        float phase;
        std::uint32_t expected;
    };
    for (const auto& row : { Row { 50.0f, 0x40000000u }, Row { 25.0f, 0x20000000u }, Row { 100.0f, 0x80000000u } })
    {
        model->setParameter (QorChorusFlanger::Phase, row.phase);
        model->setParameter (QorChorusFlanger::Sync, 1.0f);
        runModel (*model, one, 1);
        EXPECT_EQ (model->getLfoPhase(), row.expected) << row.phase;
        // Only once: the sweep then runs on.
        runModel (*model, one, 1);
        EXPECT_GT (model->getLfoPhase() - row.expected, 0u);
        EXPECT_LT (model->getLfoPhase() - row.expected, 1u << 20);
    }
    // At phase 50 the triangle stands at its middle.
    model->setParameter (QorChorusFlanger::Phase, 50.0f);
    model->setParameter (QorChorusFlanger::Sync, 1.0f);
    runModel (*model, one, 1);
    EXPECT_EQ (std::abs ((double) (std::int32_t) model->getLfoPhase() / 2147483648.0), 0.5);

    // Sync 0 leaves the phase alone: it keeps stepping from where it was.
    model->setParameter (QorChorusFlanger::Sync, 0.0f);
    model->setParameter (QorChorusFlanger::Phase, 10.0f);
    const auto before = model->getLfoPhase();
    runModel (*model, one, 1);
    EXPECT_GT (model->getLfoPhase() - before, 0u);
    EXPECT_LT (model->getLfoPhase() - before, 1u << 20);
}

// Feedback 100 closes the loop at unity: the tail rings long after the input stops, while the
// clamp of the line input (and of the outputs) keeps every sample within full scale.
TEST (QorChorusFamily, FullFeedbackRingsButStaysBounded)
{
    for (const auto& [id, feedbackIndex] : { std::pair { delay, (int) QorChorusDelay::Feedback },
                                             std::pair { flanger, (int) QorChorusFlanger::Feedback } })
    {
        double tailRms[2] {};
        for (const int feedback : { 0, 100 })
        {
            auto model = makeMember (id);
            model->setParameter (feedbackIndex, (float) feedback);
            if (feedback == 100)
            {
                EXPECT_EQ (model->getFeedbackTarget(), 1.0f);
            }
            auto x = noise (3 * 44100, 1.0, 7);
            std::fill (x.begin() + 44100, x.end(), 0.0f);
            const auto out = runModel (*model, mono (x), 4096);
            EXPECT_TRUE (allFinite (out.left) && allFinite (out.right));
            EXPECT_LE (std::max (maxAbs (out.left), maxAbs (out.right)), 1.0f);
            tailRms[feedback == 100 ? 1 : 0] = rms (out.left, 44100 + 22050, 2 * 44100);
        }
        EXPECT_LT (tailRms[0], 1.0e-3) << std::hex << id;
        EXPECT_GT (tailRms[1], 100.0 * std::max (tailRms[0], 1.0e-6)) << std::hex << id;
    }
}

// The wet high-pass and the line's input filter carry no denormal guard: on a thread with
// flush-to-zero, as every DSP thread runs, each member's tail still comes down to exact zero (no
// recursion holds a value it rounds back to) once the guitar has stopped.
TEST (QorChorusFamily, TailEndsInExactZeros)
{
    for (const auto id : { classic, stereo, delay, flanger })
    {
        StereoSignal out;
        std::thread worker ([&] {
            cmn::FlushToZero::enableForCurrentThread();
            auto model = makeMember (id);
            auto x = noise (40 * 44100, 0.5, 21);
            std::fill (x.begin() + 44100, x.end(), 0.0f);
            out = runModel (*model, mono (x), 512);
        });
        worker.join();
        ASSERT_GT (maxAbs (out.left), 0.01f) << std::hex << id;  // the burst came through
        const size_t lastSecond = out.size() - 44100;
        for (size_t i = lastSecond; i < out.size(); ++i)
        {
            ASSERT_EQ (out.left[i], 0.0f) << std::hex << id << std::dec << " sample " << i;
            ASSERT_EQ (out.right[i], 0.0f) << std::hex << id << std::dec << " sample " << i;
        }
    }
}

// Spare selectors are stored and do nothing else.
TEST (QorChorusFamily, SpareSelectorIsOnlyStored)
{
    for (const auto& [id, spare] : { std::pair { classic, (int) QorChorusClassic::Spare }, std::pair { stereo, (int) QorChorusStereo::Spare },
                                     std::pair { delay, (int) QorChorusDelay::Spare }, std::pair { flanger, (int) QorChorusFlanger::Spare } })
    {
        auto a = makeMember (id), b = makeMember (id);
        b->setParameter (spare, 11.0f);
        EXPECT_EQ (b->getParamState (spare), 11.0f);
        const auto s = mono (noise (8000, 0.5, 9));
        const auto outA = runModel (*a, s, 256), outB = runModel (*b, s, 256);
        EXPECT_EQ (outA.left, outB.left);
        EXPECT_EQ (outA.right, outB.right);
    }
}
} // namespace
