/*
 * Tests two drive models that wrap a core filter, from parameter translation through lifecycle to
 * sound. Values set on a model are kept until prepare creates the core, then replayed; later ones
 * are handed over at the start of the next block. The first half reads the core's integer
 * parameters back, and checks repeated prepare, oversized blocks and writes from a second thread,
 * with allocation counters around the processing. The second half feeds noise, sines and plucked
 * strings through the models and measures aliasing, block-size independence, decay and level, for
 * the overdrive on each of its 30 curves.
 */
#include "effects/stomps/drive/QorOverdrive.h"
#include "effects/stomps/drive/QorStomp.h"
#include "tests/effects/support/EffectTestKit.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/PluckedString.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace
{
using namespace qor;
using namespace qor::test;

enum class Which { overdrive, stomp };

// The model comes back unprepared, so it has no core yet and coreOf returns null until the caller
// runs prepare.
std::unique_ptr<QorEffectDsp> makeCoreModel (Which which, double sampleRate)
{
    if (which == Which::overdrive)
        return std::make_unique<QorOverdrive> (sampleRate);
    return std::make_unique<QorStomp> (sampleRate);
}

// Accepts only the two types built by makeCoreModel: whatever is not an overdrive is cast to the
// stomp unchecked, so a third model needs its own branch here.
const cmn::FilterBase* coreOf (const QorEffectDsp& model)
{
    if (const auto* o = dynamic_cast<const QorOverdrive*> (&model))
        return o->getCore();
    return static_cast<const QorStomp&> (model).getCore();
}

// Model and core number their parameters differently; these tables lead from one to the other. For
// example, the overdrive's Drive is core parameter 3 and the stomp's is 4. The index must be a
// valid one of that model.
int coreIndexOf (Which which, int index)
{
    return which == Which::overdrive ? QorOverdrive::coreIndexOf[(size_t) index] : QorStomp::coreIndexOf[(size_t) index];
}

// The sides get different seeds so that a swapped or dropped channel changes the result. The dry
// input repeats the left side.
StereoSignal stereoNoise (size_t n, double amplitude, unsigned seed)
{
    StereoSignal s (n);
    s.left = noise (n, amplitude, seed);
    s.right = noise (n, amplitude, seed + 1);
    s.dry = s.left;
    return s;
}

//==============================================================================
struct TranslationCase
{
    Which which;
    // index and value are what the user side sets on the model; coreIndex and sent are where the
    // value must arrive in the core and as which integer.
    int index;
    float value;
    int coreIndex;
    int sent;
};

class CoreModelTranslation : public ::testing::TestWithParam<TranslationCase>
{
};

TEST_P (CoreModelTranslation, ReachesTheCoreBeforeAndAfterPrepare)
{
    const auto c = GetParam();
    // A wrong table entry is fatal at once, since the checks below would otherwise read an
    // unrelated core parameter.
    ASSERT_EQ (coreIndexOf (c.which, c.index), c.coreIndex);

    // Set while no core exists: the value is kept and replayed into the new core.
    auto early = makeCoreModel (c.which, 44100.0);
    early->setParameter (c.index, c.value);
    EXPECT_EQ (coreOf (*early), nullptr);
    early->prepare (256, 44100.0);
    EXPECT_EQ (coreOf (*early)->getParameter (c.coreIndex), c.sent);

    // Set while running: the value reaches the core at the start of the next block.
    auto late = makeCoreModel (c.which, 48000.0);
    late->prepare (256, 48000.0);
    late->setParameter (c.index, c.value);
    // The signal is irrelevant here: one block has to run because setParameter alone does not
    // touch a running core.
    runModel (*late, stereoNoise (64, 0.1, 3), 64);
    EXPECT_EQ (coreOf (*late)->getParameter (c.coreIndex), c.sent);
}

constexpr auto od = Which::overdrive;
constexpr auto st = Which::stomp;

// Percent values scale to 0..127 and round: 25 gives 31.75, sent as 32, and 50 gives 63.5, sent as
// 64. Bands are centred, (value - 50) * 1.28, so 30 gives -25.6, sent as -26. Frequencies round to
// whole hertz and curve numbers pass unscaled. Values beyond the scale are clamped: Drive 250
// sends 127, Curve -3 sends 0 and HighBand -20 sends -64.
INSTANTIATE_TEST_SUITE_P (
    Table, CoreModelTranslation,
    ::testing::Values (
        TranslationCase { od, QorOverdrive::Drive, 0.0f, 3, 0 }, TranslationCase { od, QorOverdrive::Drive, 50.0f, 3, 64 },
        TranslationCase { od, QorOverdrive::Drive, 100.0f, 3, 127 }, TranslationCase { od, QorOverdrive::Drive, 250.0f, 3, 127 },
        TranslationCase { od, QorOverdrive::Level, 25.0f, 4, 32 }, TranslationCase { od, QorOverdrive::CrossMix, 0.0f, 2, 0 },
        TranslationCase { od, QorOverdrive::OctaveMix, 100.0f, 12, 127 },
        TranslationCase { od, QorOverdrive::HighCutHz, 18000.0f, 7, 18000 },
        TranslationCase { od, QorOverdrive::HighCutHz, 2500.4f, 7, 2500 },
        TranslationCase { od, QorOverdrive::LowCutHz, 0.0f, 8, 0 }, TranslationCase { od, QorOverdrive::LowCutHz, 1000.0f, 8, 1000 },
        TranslationCase { od, QorOverdrive::Curve, 29.0f, 5, 29 }, TranslationCase { od, QorOverdrive::Curve, -3.0f, 5, 0 },
        TranslationCase { od, QorOverdrive::Invert, 1.0f, 6, 1 }, TranslationCase { od, QorOverdrive::FiltersFirst, 1.0f, 10, 1 },
        TranslationCase { st, QorStomp::PedalModel, 7.0f, 5, 7 }, TranslationCase { st, QorStomp::PedalModel, 3.0f, 5, 3 },
        TranslationCase { st, QorStomp::Drive, 0.0f, 4, 0 }, TranslationCase { st, QorStomp::Drive, 50.0f, 4, 64 },
        TranslationCase { st, QorStomp::Drive, 100.0f, 4, 127 }, TranslationCase { st, QorStomp::LowBand, 0.0f, 3, -64 },
        TranslationCase { st, QorStomp::LowBand, 50.0f, 3, 0 }, TranslationCase { st, QorStomp::MidBand, 100.0f, 2, 64 },
        TranslationCase { st, QorStomp::MidBand, 30.0f, 2, -26 }, TranslationCase { st, QorStomp::HighBand, 25.0f, 1, -32 },
        TranslationCase { st, QorStomp::HighBand, -20.0f, 1, -64 }, TranslationCase { st, QorStomp::Level, 100.0f, 0, 127 }));

TEST (QorCoreModels, DefaultsSendTheMiddleOfEveryScale)
{
    QorOverdrive overdrive (44100.0);
    overdrive.prepare (128, 44100.0);
    const auto* o = overdrive.getCore();
    // The core is read by its own indices: 3 is Drive, 4 Level, 2 CrossMix, 7 HighCutHz and 12
    // OctaveMix. The last two rest at an end of their scale, fully open and off.
    EXPECT_EQ (o->getParameter (3), 64);
    EXPECT_EQ (o->getParameter (4), 64);
    EXPECT_EQ (o->getParameter (2), 64);
    EXPECT_EQ (o->getParameter (7), 18000);
    EXPECT_EQ (o->getParameter (12), 0);
    // Kept from the core's own program: balance 64, summed mono path.
    EXPECT_EQ (o->getParameter (1), 64);
    EXPECT_EQ (o->getParameter (9), 0);

    QorStomp stomp (44100.0);
    stomp.prepare (128, 44100.0);
    const auto* s = stomp.getCore();
    // The band parameters are signed in the core, so their middle is 0, whereas drive and level
    // have theirs at 64.
    for (int bandParam : { 1, 2, 3 })
        EXPECT_EQ (s->getParameter (bandParam), 0);
    EXPECT_EQ (s->getParameter (4), 64);
    EXPECT_EQ (s->getParameter (0), 64);
    EXPECT_EQ (s->getParameter (5), 0);
}

//==============================================================================
class CoreModelLifecycle : public ::testing::TestWithParam<Which>
{
};

TEST_P (CoreModelLifecycle, WritesNothingBeforePrepare)
{
    auto model = makeCoreModel (GetParam(), 44100.0);
    model->setParameter (1, 100.0f);
    const auto input = stereoNoise (512, 0.5, 5);
    StereoSignal output (512);
    // 7 is a marker no silent or processed block would plausibly hold, so an output that was
    // cleared is caught as well as one that was written.
    std::fill (output.left.begin(), output.left.end(), 7.0f);
    std::fill (output.right.begin(), output.right.end(), 7.0f);
    const float* in[] = { input.left.data(), input.right.data(), input.dry.data() };
    float* out[] = { output.left.data(), output.right.data() };
    model->process (nullptr, in, out, 512);
    EXPECT_EQ (output.left, std::vector<float> (512, 7.0f));
    EXPECT_EQ (output.right, std::vector<float> (512, 7.0f));
}

TEST_P (CoreModelLifecycle, ASecondPrepareStartsAgainFromClearedStates)
{
    for (const double sampleRate : { 44100.0, 48000.0 })
    {
        auto model = makeCoreModel (GetParam(), sampleRate);
        model->setParameter (1, 80.0f);
        model->prepare (4096, sampleRate);
        const auto input = stereoNoise (8000, 0.7, 9);
        const auto first = runModel (*model, input, 1000);
        // The same object is prepared again without setting its parameter a second time.
        // Bit-identical output therefore shows both that the filter states were cleared and that
        // the value 80 survived.
        model->prepare (4096, sampleRate);
        const auto second = runModel (*model, input, 1000);
        // Without this, two silent runs would compare equal and the test would pass on nothing.
        EXPECT_GT (rms (first.left, 0, first.size()), 1.0e-3);
        EXPECT_EQ (first.left, second.left);
        EXPECT_EQ (first.right, second.right);
    }
}

TEST_P (CoreModelLifecycle, InputsAreOnlyReadAndLongBlocksRunInPieces)
{
    auto model = makeCoreModel (GetParam(), 48000.0);
    // Prepared for 64 samples but handed 4096 in one call, the model has to split the block into
    // 64 pieces itself. The reference is prepared for the long block and fed 64 samples at a time,
    // so both must match exactly.
    model->prepare (64, 48000.0);
    auto reference = makeCoreModel (GetParam(), 48000.0);
    reference->prepare (4096, 48000.0);

    const auto input = stereoNoise (4096, 0.9, 13);
    const auto copy = input;
    StereoSignal output (4096);
    const float* in[] = { input.left.data(), input.right.data(), input.dry.data() };
    float* out[] = { output.left.data(), output.right.data() };
    {
        // The counter's scope holds the process call alone; the vector copies and runModel outside
        // it are free to allocate.
        AllocationCounter counter;
        model->process (nullptr, in, out, 4096);
        EXPECT_EQ (counter.count(), 0);
    }
    EXPECT_EQ (input.left, copy.left);
    EXPECT_EQ (input.right, copy.right);

    const auto expected = runModel (*reference, input, 64);
    EXPECT_EQ (output.left, expected.left);
    EXPECT_EQ (output.right, expected.right);
}

TEST_P (CoreModelLifecycle, ValuesSetDuringProcessingAllArriveWithoutAllocating)
{
    const auto which = GetParam();
    auto model = makeCoreModel (which, 44100.0);
    model->prepare (256, 44100.0);
    const int count = model->getParamCount();
    // -1 marks a parameter the writer has not touched. Only the writer uses this vector until it
    // is joined, so it needs no lock.
    std::vector<int> lastSteps ((size_t) count, -1);

    std::atomic<bool> writerDone { false };
    std::atomic<long long> blocks { 0 };
    constexpr int writes = 20000, writesPerBlock = 1000;
    // A plain variable is enough: the writer sets it before it ends, and it is read after the
    // join.
    long long writerAllocations = 0;
    // Both sides depend on each other: the writer waits for blocks and the main loop runs until
    // the writer is done. No fatal assertion may return from the test before the join, because
    // destroying a joinable std::thread terminates the process.
    std::thread writer ([&] {
        AllocationCounter counter;
        std::mt19937 rng (41);
        long long seen = 0;
        for (int k = 0; k < writes; ++k)
        {
            // Every thousand values wait for another block, so the values land while blocks run
            // however fast either thread is.
            if (k % writesPerBlock == 0)
            {
                // Waits until the block count differs from the one last seen. At k = 0 that means
                // the first block has finished, so no value is written before processing is under
                // way.
                while (blocks.load() == seen)
                    std::this_thread::yield();
                seen = blocks.load();
            }
            const int index = (int) (rng() % (unsigned) count);
            const auto& d = model->getParamTable()[index];
            // Picks one of the positions on the parameter's own grid, both ends included: a range
            // of 0 to 100 in steps of 1 has 101 of them, 0 to 100.
            const int steps = (int) (rng() % (unsigned) (std::lround ((d.max - d.min) / d.step) + 1));
            model->setParameterSteps (index, steps);
            lastSteps[(size_t) index] = steps;
        }
        writerAllocations = counter.count();
        writerDone.store (true);
    });

    const auto input = stereoNoise (256, 0.8, 21);
    StereoSignal output (256);
    const float* in[] = { input.left.data(), input.right.data(), input.dry.data() };
    float* out[] = { output.left.data(), output.right.data() };
    {
        AllocationCounter counter;
        while (! writerDone.load())
        {
            model->process (nullptr, in, out, 256);
            blocks.fetch_add (1);
        }
        writer.join();
        // Values written after the last loop block started are still pending. One more block after
        // the join hands them to the core; without it the comparison below could read older
        // values.
        model->process (nullptr, in, out, 256);
        EXPECT_EQ (counter.count(), 0);
    }
    // 20000 writes in groups of 1000 make 20 groups, and each waited for a new block, so at least
    // 20 must have run.
    EXPECT_GE (blocks.load(), writes / writesPerBlock);
    EXPECT_EQ (writerAllocations, 0);
    EXPECT_TRUE (allFinite (output.left) && allFinite (output.right));

    const auto* core = coreOf (*model);
    for (int index = 0; index < count; ++index)
    {
        if (lastSteps[(size_t) index] < 0)
            continue;
        const auto& d = model->getParamTable()[index];
        // Turns the step count back into a parameter value, which translate then converts to the
        // core's integer. The comparison thus covers the last write to each parameter, whatever
        // the thread timing was.
        const float value = (float) lastSteps[(size_t) index] * d.step + d.min;
        const int expected = which == Which::overdrive ? QorOverdrive::translate (index, value) : QorStomp::translate (index, value);
        EXPECT_EQ (core->getParameter (coreIndexOf (which, index)), expected) << "parameter " << index;
    }
}

INSTANTIATE_TEST_SUITE_P (Both, CoreModelLifecycle, ::testing::Values (Which::overdrive, Which::stomp),
                          [] (const auto& info) { return info.param == Which::overdrive ? "overdrive" : "stomp"; });

TEST (QorOverdrive, ProgramBalanceWeightsLeftAndRightSlightlyApart)
{
    QorOverdrive model (44100.0);
    model.prepare (512, 44100.0);
    // The inputs carry different noise on the two sides, so a level ratio this close to the
    // balance alone also shows that both outputs come from the same sum.
    const auto input = stereoNoise (8192, 0.5, 31);
    const auto y = runModel (model, input, 512);
    // The right output is a copy of the summed path, so the two sides differ by the balance alone:
    // (64 + 0.5)/127 against 1 - that, about 0.27 dB.
    const double ratio = rms (y.left, 0, y.size()) / rms (y.right, 0, y.size());
    EXPECT_NEAR (ratio, 64.5 / 62.5, 1.0e-5);
    EXPECT_NEAR (20.0 * std::log10 (ratio), 0.2736, 0.001);
    EXPECT_GT (rms (y.right, 0, y.size()), 0.01);
}

//==============================================================================
/** Energy of a 1-second steady output split into the lines on the harmonic grid of f0 and the
    rest (every component of an integer-hertz signal falls on a bin of a 1-second DFT, so the two
    add up without leakage). DC belongs to neither. */
struct HarmonicSplit
{
    // Both are mean-square powers, so their sum is the power of the signal without its DC.
    double harmonic = 0.0, inharmonic = 0.0;
};

// Needs one full second of samples after from, and whole-number values for f0 and the rate;
// otherwise the lines would leak between bins and harmonic power would be counted as inharmonic.
HarmonicSplit splitAroundHarmonics (const std::vector<float>& y, size_t from, double f0, double sampleRate)
{
    const size_t to = from + (size_t) sampleRate;
    double mean = 0.0, power = 0.0;
    for (size_t i = from; i < to; ++i)
        mean += y[i];
    mean /= sampleRate;
    for (size_t i = from; i < to; ++i)
        power += ((double) y[i] - mean) * ((double) y[i] - mean);
    power /= sampleRate;

    HarmonicSplit split;
    // The grid stops below Nyquist: for 3 kHz at 44.1 kHz it has seven lines, up to 21 kHz.
    for (double f = f0; f < sampleRate / 2.0; f += f0)
    {
        const double a = amplitudeAt (y, f, sampleRate, from, to);
        // A sine of amplitude a has the mean-square power a * a / 2, the same unit as power above.
        split.harmonic += a * a / 2.0;
    }
    // The rest is found by subtraction, so rounding could leave a tiny negative value for a purely
    // harmonic signal; it is cut to zero.
    split.inharmonic = std::max (0.0, power - split.harmonic);
    return split;
}

class OverdriveCurve : public ::testing::TestWithParam<int>
{
};

TEST_P (OverdriveCurve, KeepsItsAliasesBelowItsHarmonicsAtFullDrive)
{
    // A 3 kHz sine at -12 dBFS: its harmonics are few below Nyquist, and every alias the shaper
    // folds back lands off their grid.
    constexpr double rate = 44100.0;
    QorOverdrive model (rate);
    model.setParameter (QorOverdrive::Curve, (float) GetParam());
    model.setParameter (QorOverdrive::Drive, 100.0f);
    model.prepare (512, rate);
    // 1.5 seconds are just enough: the first half second lets the filters settle and the
    // measurement takes the remaining full second. As an example of the grid, the eighth harmonic
    // at 24 kHz would fold to 20.1 kHz, 900 Hz away from the nearest line.
    const auto y = runModel (model, mono (sine (3000.0, 0.25, (size_t) (1.5 * rate), rate)), 512);

    const auto split = splitAroundHarmonics (y.left, (size_t) (0.5 * rate), 3000.0, rate);
    // Rules out a silent output and keeps the division in the message below away from zero.
    ASSERT_GT (split.harmonic, 0.0);
    EXPECT_LT (split.inharmonic, split.harmonic)
        << "inharmonic energy " << 10.0 * std::log10 (split.inharmonic / split.harmonic) << " dB against the harmonics";
}

TEST_P (OverdriveCurve, DoesNotDependOnTheBlockSizeWhileTheDriveMoves)
{
    // The averaged curves carry the last inputs from block to block; a drive turned up mid-note
    // glides through blocks of every length.
    for (const double rate : { 44100.0, 48000.0 })
    {
        const auto di = mono (PluckedString::generate (rate, (int) (0.5 * rate), 0.7f));
        std::vector<StereoSignal> outputs;
        // Single-sample blocks come first and serve as the reference for the other sizes.
        for (const int blockSize : { 1, 64, 1024 })
        {
            QorOverdrive model (rate);
            model.setParameter (QorOverdrive::Curve, (float) GetParam());
            // Each model is prepared for the same maximum, so only the length of the processed
            // blocks differs. The drive changes at sample 4096, a border for all three sizes, and
            // so takes effect at the same moment.
            model.prepare (4096, rate);
            outputs.push_back (runModelWithChange (model, di, blockSize, 4096, QorOverdrive::Drive, 100.0f));
        }
        for (size_t b = 1; b < outputs.size(); ++b)
            for (size_t i = 0; i < di.size(); ++i)
            {
                ASSERT_NEAR (outputs[b].left[i], outputs[0].left[i], 3.0e-5f) << rate << " Hz, sample " << i;
                ASSERT_NEAR (outputs[b].right[i], outputs[0].right[i], 3.0e-5f) << rate << " Hz, sample " << i;
            }
        // Measured from the drive change onwards, this makes sure the outputs were compared on an
        // audible signal.
        EXPECT_GT (rms (outputs[0].left, 4096, di.size()), 1.0e-3);
    }
}

TEST_P (OverdriveCurve, StaysFiniteOnFullScaleAtFullDrive)
{
    // Full-scale noise makes the averaging steps as long as they get, where curve 1 cuts its step
    // into the most pieces and the periodic antiderivatives fold the farthest.
    QorOverdrive model (48000.0);
    model.setParameter (QorOverdrive::Curve, (float) GetParam());
    model.setParameter (QorOverdrive::Drive, 100.0f);
    model.prepare (1024, 48000.0);
    auto input = stereoNoise (24000, 1.0, 17);
    // Every 97th sample is set to an extreme, +1 and -1 in turn, on both sides at once. This adds
    // full-scale peaks the noise alone need not reach.
    for (size_t i = 0; i < input.size(); i += 97)
        input.left[i] = input.right[i] = (i / 97) % 2 == 0 ? 1.0f : -1.0f;
    const auto y = runModel (model, input, 1024);
    EXPECT_TRUE (allFinite (y.left) && allFinite (y.right));
}

TEST_P (OverdriveCurve, FallsSilentTenSecondsAfterTheInputStops)
{
    // Low cut at its default 0 still reaches the core as a 0.1 Hz high-pass; its recursion must
    // settle, at the default drive and at full drive.
    constexpr double rate = 44100.0, played = 1.0;
    auto di = PluckedString::generate (rate, (int) (played * rate), 0.5f);
    // One second of strings is followed by 10.25 seconds of zeros. Only the last quarter second is
    // examined, which starts 10 seconds after the strings end.
    di.resize ((size_t) ((played + 10.25) * rate), 0.0f);
    for (const float drive : { 50.0f, 100.0f })
    {
        QorOverdrive model (rate);
        model.setParameter (QorOverdrive::Curve, (float) GetParam());
        model.setParameter (QorOverdrive::Drive, drive);
        model.prepare (512, rate);
        const auto y = runModel (model, mono (di), 512);
        float tail = 0.0f;
        for (size_t i = (size_t) ((played + 10.0) * rate); i < y.size(); ++i)
            tail = std::max ({ tail, std::abs (y.left[i]), std::abs (y.right[i]) });
        // The limit of 1e-4 is -80 dBFS. The floor of 1e-12 in the message keeps the logarithm
        // finite when the tail is exactly zero.
        EXPECT_LT (tail, 1.0e-4f) << "drive " << drive << ": " << 20.0 * std::log10 (std::max (tail, 1.0e-12f))
                                  << " dBFS 10 s after the input stopped";
    }
}

TEST_P (OverdriveCurve, AtDefaultsStaysWithinSixDecibelsOfTheInput)
{
    constexpr double rate = 44100.0;
    // Strummed every half second, so the DI keeps a playing level rather than one decaying chord.
    std::vector<PluckedString::Note> strums;
    // Strums start at 0, 0.5, 1 and 1.5 seconds. Only the default notes that begin within the
    // first half second are repeated, each keeping its offset inside the strum.
    for (double start = 0.0; start < 2.0; start += 0.5)
        for (const auto& note : PluckedString::defaultNotes())
            if (note.startSeconds < 0.5)
                strums.push_back ({ note.frequencyHz, start + note.startSeconds });
    const auto fullScale = PluckedString::generate (rate, (int) (2.5 * rate), 1.0f, strums);
    // The same strums at a guitar's level into an interface: -20 dBFS RMS.
    auto guitarLevel = fullScale;
    // Scales the measured RMS to 0.1, which is -20 dBFS, whatever level the generator produced.
    const float toGuitar = (float) (0.1 / rms (fullScale, 0, fullScale.size()));
    for (auto& v : guitarLevel)
        v *= toGuitar;

    // A shaper's gain depends on its input level, so the limits are checked at both. The pointers
    // also tell the two cases apart further down.
    const std::vector<float>* inputs[] = { &fullScale, &guitarLevel };
    for (const auto* di : inputs)
    {
        const char* name = di == &fullScale ? "full-scale input" : "input at -20 dBFS RMS";
        QorOverdrive model (rate);
        model.setParameter (QorOverdrive::Curve, (float) GetParam());
        model.prepare (512, rate);
        const auto y = runModel (model, mono (*di), 512);
        const double levelDb = 20.0 * std::log10 (rms (y.left, 0, y.size()) / rms (*di, 0, di->size()));
        // Curve 9 keeps little but the onsets, whose peaks stand 26 dB above its RMS at a guitar's
        // level: under full scale there, it cannot also reach 6 dB under the input.
        const double lowest = GetParam() == 9 && di == &guitarLevel ? -7.0 : -6.0;
        EXPECT_GE (levelDb, lowest) << name << ": output against input RMS";
        EXPECT_LE (levelDb, 6.0) << name << ": output against input RMS";
        // The peak limit applies at the guitar's level only; for the full-scale input the RMS
        // range is the sole requirement.
        if (di == &guitarLevel)
        {
            const float peak = std::max (maxAbs (y.left), maxAbs (y.right));
            EXPECT_LE (peak, 1.0f) << name << ": output peaks at " << 20.0 * std::log10 (peak) << " dBFS";
        }
    }
}

TEST (QorStomp, PedalOneAtDefaultsStaysWithinSixDecibelsOfAGuitarAndUnderFullScale)
{
    // The chord strummed every quarter second, at -20 dBFS RMS (its peaks near -6 dBFS).
    constexpr double rate = 44100.0;
    std::vector<PluckedString::Note> strums;
    // Eight strums start between 0 and 1.75 seconds. Each may hold notes up to half a second after
    // its start, so neighbouring strums can overlap.
    for (double start = 0.0; start < 2.0; start += 0.25)
        for (const auto& note : PluckedString::defaultNotes())
            if (note.startSeconds < 0.5)
                strums.push_back ({ note.frequencyHz, start + note.startSeconds });
    auto di = PluckedString::generate (rate, (int) (2.5 * rate), 1.0f, strums);
    const float toGuitar = (float) (0.1 / rms (di, 0, di.size()));
    for (auto& v : di)
        v *= toGuitar;

    QorStomp model (rate);
    // Pedal 1 has to be chosen explicitly, as the model starts on pedal 0; the other parameters
    // stay at their defaults.
    model.setParameter (QorStomp::PedalModel, 1.0f);
    model.prepare (512, rate);
    const auto y = runModel (model, mono (di), 512);
    EXPECT_NEAR (20.0 * std::log10 (rms (y.left, 0, y.size()) / rms (di, 0, di.size())), 0.0, 6.0)
        << "output against input RMS";
    const float peak = std::max (maxAbs (y.left), maxAbs (y.right));
    EXPECT_LE (peak, 1.0f) << "output peaks at " << 20.0 * std::log10 (peak) << " dBFS";
}

// Range leaves out its end, so the curves are 0 to 29, in line with the highest curve in the
// translation table. The name function gives test names such as curve9, which must stay unique and
// alphanumeric for GoogleTest.
INSTANTIATE_TEST_SUITE_P (EveryCurve, OverdriveCurve, ::testing::Range (0, 30),
                          [] (const auto& info) { return "curve" + std::to_string (info.param); });
} // namespace
