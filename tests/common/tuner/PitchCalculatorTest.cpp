/*
 * Feeds synthesised tones through the tuner's analysis and compares notes, cents and levels with
 * values worked out independently. Most tests send a whole signal through runFrames, which
 * decimates it, analyses it frame by frame and carries one reading and its history along, then
 * judge the frames whose start times matter to them. Others call the calculator's parts directly:
 * the level gate, the correlation against a plain double-precision sum, the note tables and
 * search, and the smoothing rules with hand-made analyses. Notes are numbered from A = 0 up to G
 * sharp = 11, with -1 for no note, so a note number says nothing about the octave.
 */
#include "common/tuner/PitchCalculator.h"
#include "common/tuner/TunerDecimator.h"

#include "tests/common/tuner/TunerSignals.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace
{
using cmn::PitchCalculator;
using qor::test::Partial;

constexpr int frameSize = PitchCalculator::frameSize;

/** What the tuner thread makes of a tone at a device rate: frames of the decimated stream, each
    analysed and taken into the reading, as the thread does it. */
struct FrameRun
{
    // One frame's outcome. The reading is a copy taken after this frame went in, so a test can
    // follow how it developed from frame to frame.
    struct Frame
    {
        // Start of the frame in seconds of the device signal, not of the decimated stream, so
        // tests can compare it with onsets given in device samples.
        double startSeconds;
        PitchCalculator::Analysis analysis;
        PitchCalculator::Reading reading;
        int onset; // where the pitch was read from, in analysis samples (0: the whole frame)
    };

    std::vector<Frame> frames;
    int decimation = 1;
};

// Runs the signal through a single decimator, calculator, history and reading, so every frame
// builds on the ones before it. Samples at the end that don't fill a whole frame are dropped,
// which is why callers choose lengths in whole steps or count the frames they expect.
FrameRun runFrames (const std::vector<float>& signal, double deviceRate, float reference = 440.0f)
{
    FrameRun run;
    cmn::TunerDecimator decimator;
    run.decimation = cmn::TunerDecimator::factorForRate (deviceRate);
    // Device samples per analysis frame: decimating a step by the factor leaves exactly frameSize
    // samples, the length of the frame buffer.
    const int step = frameSize * run.decimation;
    decimator.prepare (deviceRate, step);
    // The calculator must be told the rate of the decimated stream. With the device rate, every
    // frequency would come out too high by the decimation factor.
    const double analysisRate = deviceRate / run.decimation;
    PitchCalculator calculator ((float) analysisRate);
    const auto tables = PitchCalculator::makeNoteTables (reference);
    PitchCalculator::History history;
    PitchCalculator::Reading reading;
    std::vector<float> frame ((size_t) frameSize);
    for (size_t start = 0; start + (size_t) step <= signal.size(); start += (size_t) step)
    {
        decimator.process (signal.data() + start, step, frame.data());
        // The analysis is given the note of the reading as the previous frame left it, so it has
        // to run before takeFrame updates that reading.
        const auto analysis = calculator.analyse (frame.data(), tables, reading.note);
        PitchCalculator::takeFrame (reading, history, analysis);
        // The onset belongs to the latest analysis, so it is stored before the next frame is
        // analysed.
        run.frames.push_back ({ (double) start / deviceRate, analysis, reading, calculator.getOnset() });
    }
    return run;
}

/** Device samples for whole frames up to and including the last one that starts by 2.0 s. */
int lengthFor (double deviceRate)
{
    // At 44.1 kHz a step is 4096 samples: 2.0 s hold 21.5 steps, so the length is 22 steps or
    // 90112 samples, and the last frame starts at 1.95 s.
    const int step = frameSize * cmn::TunerDecimator::factorForRate (deviceRate);
    return ((int) std::floor (2.0 * deviceRate / step) + 1) * step;
}

// Leaves out the first half second, where the tone has only just begun. Both ends are inclusive
// and apply to the frame's start, so the last frame may run past 2.0 s.
bool inSteadyPart (const FrameRun::Frame& f) { return f.startSeconds >= 0.5 && f.startSeconds <= 2.0; }

// A single partial. The last value is the decay time constant that additive() fills in; it is 0
// for tones meant to hold their level.
std::vector<Partial> sine (double f, double amplitude = 0.5, double phase = 0.0)
{
    return { { f, amplitude, phase, 0.0 } };
}

// Partials k = 1 .. min (30, 8000 / f) below the Nyquist frequency, amplitude 1/k, phase 0.37k,
// each decaying with time constant 1.2 / (1 + 0.15k) s; scaled to a peak near 0.5.
std::vector<Partial> additive (double f, double deviceRate)
{
    std::vector<Partial> partials;
    // The 8000 Hz ceiling thins out high notes: 440 Hz gets 18 partials (8000 / 440 = 18.2), while
    // 82.41 Hz would allow 97 and is held to 30.
    const int count = std::min (30, (int) std::floor (8000.0 / f));
    for (int k = 1; k <= count && k * f < 0.5 * deviceRate; ++k)
        partials.push_back ({ k * f, 0.25 / k, 0.37 * k, 1.2 / (1.0 + 0.15 * k) });
    return partials;
}

// ---- The accuracy goal: exact tones over every note, at 44.1, 48 and 96 kHz ----

enum class Tone
{
    Sine,
    Additive
};

struct AccuracyCase
{
    Tone tone;
    double deviceRate;
};

// Builds names such as "SineAt44100". GoogleTest accepts only letters, digits and underscores here
// and needs each name to be unique, so the rate is cast to int to keep a decimal point out.
std::string accuracyName (const ::testing::TestParamInfo<AccuracyCase>& info)
{
    return std::string (info.param.tone == Tone::Sine ? "Sine" : "Additive") + "At"
         + std::to_string ((int) info.param.deviceRate);
}

class TunerAccuracy : public ::testing::TestWithParam<AccuracyCase>
{
};

// Checks the raw analysis against the exact pitch and the smoothed reading against its rounded
// cents. Sines must be within 0.02 cents, and the additive tones within the half cent of the
// test's name.
TEST_P (TunerAccuracy, EveryNoteIsNamedAndReadWithinHalfACent)
{
    const auto [tone, rate] = GetParam();

    // B0 (-46 semitones from A4) to C6 (+15), then the detuned pitches players tune from.
    std::vector<double> pitches;
    // 62 semitones, both ends included.
    for (int s = -46; s <= 15; ++s)
        pitches.push_back (qor::test::equalTempered (s));
    if (tone == Tone::Additive)
    {
        const std::pair<int, double> detuned[] = { { -46, 0.0 }, { -41, 0.0 }, { -41, -7.5 }, { -29, 0.0 },
                                                   { -29, 12.0 }, { -24, -3.3 }, { -12, 0.5 }, { -5, 0.0 },
                                                   { -5, -0.8 }, { 7, 2.0 }, { 15, -1.5 } };
        for (const auto& [semis, cents] : detuned)
            pitches.push_back (qor::test::equalTempered (semis) * std::pow (2.0, cents / 1200.0));
    }

    // The fixed seed makes a failure repeatable. One phase is drawn per sine, in the order of the
    // pitches, so inserting a pitch changes the phases of those after it; additive tones draw
    // none, because only the chosen branch below is evaluated.
    std::mt19937 random (1234);
    std::uniform_real_distribution<double> phase (0.0, 2.0 * std::numbers::pi);
    const int length = lengthFor (rate);
    for (const double f : pitches)
    {
        const auto signal = qor::test::synthesise (tone == Tone::Sine ? sine (f, 0.5, phase (random)) : additive (f, rate),
                                                   rate, length);
        const auto run = runFrames (signal, rate);
        const auto truth = qor::test::trueNote (f);
        const double tolerance = tone == Tone::Sine ? 0.02 : 0.5;
        int checked = 0;
        for (const auto& frame : run.frames)
        {
            if (! inSteadyPart (frame))
                continue;
            ++checked;
            const auto& a = frame.analysis;
            // Without a result the note and cents mean nothing, so the test stops here instead of
            // reporting further mismatches.
            ASSERT_TRUE (a.hasResult) << f << " Hz, frame at " << frame.startSeconds << " s";
            EXPECT_EQ (frame.onset, 0) << f << " Hz at " << frame.startSeconds << " s: a steady tone is read over whole frames";
            EXPECT_EQ (a.note, truth.note) << f << " Hz at " << frame.startSeconds << " s";
            EXPECT_NEAR (a.cents, truth.cents, tolerance) << f << " Hz at " << frame.startSeconds << " s";
            // The reading holds whole cents, so it is compared with the rounded truth and may be
            // one off: for a tone 12 cents sharp, 11 to 13 pass.
            EXPECT_LE (std::abs (frame.reading.cents - std::lround (truth.cents)), 1)
                << f << " Hz at " << frame.startSeconds << " s";
            EXPECT_EQ (frame.reading.note, truth.note);
        }
        // Keeps the test from passing with nothing checked. At 44.1 kHz the frames 6 to 21 start
        // between 0.5 and 2.0 s, which is exactly 16.
        EXPECT_GE (checked, 16) << f;
    }
}

INSTANTIATE_TEST_SUITE_P (NotesAndRates, TunerAccuracy,
                          ::testing::Values (AccuracyCase { Tone::Sine, 44100.0 }, AccuracyCase { Tone::Sine, 48000.0 },
                                             AccuracyCase { Tone::Sine, 96000.0 }, AccuracyCase { Tone::Additive, 44100.0 },
                                             AccuracyCase { Tone::Additive, 48000.0 },
                                             AccuracyCase { Tone::Additive, 96000.0 }),
                          accuracyName);

// ---- Steady sines with known readings ----

struct KnownReading
{
    double frequency;
    int note;  // -1: no result
    int cents;
};

class SteadySines : public ::testing::TestWithParam<double>
{
};

// Demands the exact whole cents, unlike the accuracy test. That works because none of the pitches
// lies near a half cent; the closest is 452 Hz at 46.58, so a small error can't change the
// rounding.
TEST_P (SteadySines, GiveTheirKnownNotesAndCents)
{
    const double rate = GetParam();
    // Cents count from the nearest note at A = 440 Hz: 1000 Hz lies 21 cents above the B at 987.77
    // Hz, hence note 2 and 21 cents. 5000 Hz must give no result at all.
    const KnownReading cases[] = {
        { 440.0, 0, 0 },   { 466.16, 1, 0 },  { 415.3, 11, 0 },  { 452.0, 0, 47 },  { 428.0, 0, -48 },
        { 1000.0, 2, 21 }, { 3500.0, 0, -10 }, { 110.0, 0, 0 },  { 82.41, 7, 0 },   { 55.0, 0, 0 },
        { 41.2, 7, 0 },    { 30.87, 2, 0 },   { 5000.0, -1, 0 },
    };
    for (const auto& c : cases)
    {
        const auto run = runFrames (qor::test::synthesise (sine (c.frequency), rate, lengthFor (rate)), rate);
        for (const auto& frame : run.frames)
        {
            if (! inSteadyPart (frame))
                continue;
            // A pitch without a result must also leave the reading empty; its cents in the table
            // are not used.
            if (c.note < 0)
            {
                EXPECT_FALSE (frame.analysis.hasResult) << c.frequency;
                EXPECT_EQ (frame.reading.note, -1) << c.frequency;
                continue;
            }
            ASSERT_TRUE (frame.analysis.hasResult) << c.frequency;
            EXPECT_EQ (frame.analysis.note, c.note) << c.frequency;
            EXPECT_EQ (std::lround (frame.analysis.cents), c.cents) << c.frequency;
            EXPECT_EQ (frame.reading.note, c.note) << c.frequency;
            EXPECT_EQ (frame.reading.cents, c.cents) << c.frequency;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, SteadySines, ::testing::Values (44100.0, 48000.0));

// ---- Harmonic, weak-fundamental and plucked tones ----

struct HarmonicCase
{
    const char* name;
    double f0;
    std::vector<Partial> (*make) (double f0, double rate);
};

// The device rate is ignored and is there only to fit HarmonicCase::make. Partials stop below 18
// kHz, under the Nyquist frequency of the lowest rate used: 82.41 Hz gets 218 of them.
std::vector<Partial> sawtooth (double f0, double)
{
    std::vector<Partial> partials;
    for (int k = 1; k * f0 < 18000.0; ++k)
        partials.push_back ({ k * f0, 0.3 / k, 0.0, 0.0 });
    return partials;
}

// The second harmonic is five times as strong as the fundamental (0.3 against 0.06), which tempts
// a detector to answer an octave too high, although the waveform still repeats at f0.
std::vector<Partial> weakFundamental (double f0, double)
{
    return { { f0, 0.2 * 0.3, 0.0, 0.0 }, { 2.0 * f0, 0.3, 0.0, 0.0 }, { 3.0 * f0, 0.5 * 0.3, 0.0, 0.0 } };
}

class HarmonicTones : public ::testing::TestWithParam<double>
{
};

// The frequency is checked besides the note because an octave error leaves both note and cents
// unchanged: 82.4 Hz read for a 41.2 Hz tone is still an E with the same cents.
TEST_P (HarmonicTones, AreReadAtTheirFundamentalWithoutOctaveErrors)
{
    const double rate = GetParam();
    const HarmonicCase cases[] = {
        { "sawtooth", 82.41, sawtooth },          { "sawtooth", 41.2, sawtooth },
        { "weak fundamental", 30.87, weakFundamental }, { "weak fundamental", 41.2, weakFundamental },
        { "weak fundamental", 82.41, weakFundamental },
    };
    for (const auto& c : cases)
    {
        const auto run = runFrames (qor::test::synthesise (c.make (c.f0, rate), rate, lengthFor (rate)), rate);
        const auto truth = qor::test::trueNote (c.f0);
        for (const auto& frame : run.frames)
        {
            if (! inSteadyPart (frame))
                continue;
            ASSERT_TRUE (frame.analysis.hasResult) << c.name << " " << c.f0;
            // Within half a cent of the fundamental itself: an octave error would be 1200 cents off.
            EXPECT_NEAR (1200.0 * std::log2 (frame.analysis.frequency / c.f0), 0.0, 0.5) << c.name << " " << c.f0;
            EXPECT_EQ (frame.analysis.note, truth.note) << c.name << " " << c.f0;
            EXPECT_NEAR (frame.analysis.cents, truth.cents, 0.5) << c.name << " " << c.f0;
        }
    }
}

// The partials decay with a time constant of 0.3 s, so the tone may fall below the gate within the
// run. Frames without a result are therefore skipped, but each frame that has one must name the
// right note.
TEST_P (HarmonicTones, PluckedNotesNameTheirNoteWhileTheyRing)
{
    const double rate = GetParam();
    for (const double f0 : { 41.2, 110.0 })
    {
        std::vector<Partial> partials;
        for (int h = 1; h <= 8; ++h)
            partials.push_back ({ h * f0, 0.5 / (h * h), 0.0, 0.3 });
        const auto run = runFrames (qor::test::synthesise (partials, rate, lengthFor (rate)), rate);
        const auto truth = qor::test::trueNote (f0);
        int sounding = 0;
        for (const auto& frame : run.frames)
        {
            if (! inSteadyPart (frame) || ! frame.analysis.hasResult)
                continue;
            ++sounding;
            EXPECT_EQ (frame.analysis.note, truth.note) << f0 << " at " << frame.startSeconds;
            EXPECT_EQ (frame.reading.note, truth.note) << f0 << " at " << frame.startSeconds;
            EXPECT_LE (std::abs (frame.reading.cents - std::lround (truth.cents)), 1) << f0 << " at " << frame.startSeconds;
        }
        // Since silent frames are skipped, this minimum is what makes the loop above prove
        // anything.
        EXPECT_GE (sounding, 8) << f0 << ": the note should sound for at least a second";
        // Once it has died away below the gate, the reading says so.
        EXPECT_EQ (run.frames.back().reading.note, run.frames.back().analysis.hasResult ? truth.note : -1);
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, HarmonicTones, ::testing::Values (44100.0, 48000.0, 96000.0));

// ---- Offsets and levels ----

struct LevelCase
{
    const char* name;
    double amplitude;
    double offset;
    bool hasResult;
    float level; // NaN: not checked
};

// Shows which signals pass the level gate and that a constant offset counts for nothing: DC alone
// must read like silence, and 440 Hz on DC must still read as an A in tune.
TEST (PitchCalculator, OffsetsAndLevelsGateTheResult)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The expected levels move by 2 per decibel of amplitude: from 0.01 to 0.002 is 14 dB down,
    // and the level goes from -14.5 to -42.5. Amplitude 0.1 would come to 25.5 on that line, but 0
    // is expected as the top.
    const LevelCase cases[] = {
        { "silence", 0.0, 0.0, false, -120.0f },     { "DC alone", 0.0, 0.1, false, -120.0f },
        { "440 Hz on DC", 0.5, 0.2, true, nan },     { "amplitude 0.1", 0.1, 0.0, true, 0.0f },
        { "amplitude 0.01", 0.01, 0.0, true, -14.5f }, { "amplitude 0.002", 0.002, 0.0, false, -42.5f },
    };
    // One calculator serves all cases, so the quiet tones after the loud ones also show that no
    // earlier frame leaks into a result.
    PitchCalculator calculator (44100.0f);
    const auto tables = PitchCalculator::makeNoteTables (440.0f);
    for (const auto& c : cases)
    {
        auto frame = qor::test::synthesise (sine (440.0, c.amplitude, 0.3), 44100.0, frameSize);
        for (auto& x : frame)
            x += (float) c.offset;
        const auto a = calculator.analyse (frame.data(), tables);
        EXPECT_EQ (a.hasResult, c.hasResult) << c.name;
        // NaN is unequal even to itself, so the mark for an unchecked level has to be found with
        // isnan.
        if (! std::isnan (c.level))
        {
            EXPECT_NEAR (a.level, c.level, 0.1f) << c.name;
        }
        if (c.hasResult)
        {
            EXPECT_EQ (a.note, 0) << c.name;
            EXPECT_NEAR (a.cents, 0.0f, 0.05f) << c.name;
        }
    }
}

// Compares the calculator's normalised square difference function with its definition, summed
// directly in double precision. For lag tau that is 2 * sum(x[i] * x[i + tau]) / sum(x[i]^2 + x[i
// + tau]^2), after the mean has been removed.
TEST (PitchCalculator, LinearNsdfMatchesADirectComputation)
{
    std::mt19937 random (77);
    // The mean is about 0.1 and the variance 1/12. If the mean stayed in, uncorrelated lags would
    // read about 0.01 / 0.093 = 0.11 instead of near 0, far beyond the tolerance of 0.0001.
    std::uniform_real_distribution<float> noise (-0.4f, 0.6f); // with an offset the mean must go
    std::vector<float> frame ((size_t) frameSize);
    for (auto& x : frame)
        x = noise (random);

    PitchCalculator calculator (44100.0f);
    calculator.analyse (frame.data(), PitchCalculator::makeNoteTables (440.0f));
    const auto& nsdf = calculator.getNsdf();

    double mean = 0.0;
    for (float x : frame)
        mean += x;
    mean /= frameSize;
    std::vector<double> x ((size_t) frameSize);
    for (int i = 0; i < frameSize; ++i)
        x[(size_t) i] = frame[(size_t) i] - mean;

    double worst = 0.0;
    // Lag 0 is left out because it is 1 by definition; lagCount itself is included, so the
    // function must hold lagCount + 1 values.
    for (int tau = 1; tau <= PitchCalculator::lagCount; ++tau)
    {
        double acf = 0.0, m = 0.0;
        // The sum ends where i + tau would leave the frame. A circular correlation would wrap
        // round and multiply the frame's end with its beginning, which this comparison would
        // expose.
        for (int i = 0; i + tau < frameSize; ++i)
        {
            acf += x[(size_t) i] * x[(size_t) (i + tau)];
            m += x[(size_t) i] * x[(size_t) i] + x[(size_t) (i + tau)] * x[(size_t) (i + tau)];
        }
        worst = std::max (worst, std::abs (nsdf[(size_t) tau] - 2.0 * acf / m));
    }
    EXPECT_LT (worst, 1.0e-4) << "the NSDF is 1 at full correlation, so this is relative to its scale";
}

TEST (PitchCalculator, AnalysingAllocatesNothing)
{
    PitchCalculator calculator (48000.0f);
    const auto tables = PitchCalculator::makeNoteTables (440.0f);
    const auto frame = qor::test::synthesise (sine (196.0), 48000.0, frameSize);
    // Created only after the calculator, tables and frame exist, so that their allocations are not
    // counted and only the analysis is.
    qor::test::AllocationCounter counter;
    const auto a = calculator.analyse (frame.data(), tables);
    EXPECT_EQ (counter.count(), 0);
    EXPECT_EQ (a.note, 10); // G
}

// ---- Note tables and note search ----

TEST (PitchCalculator, NoteTablesFollowTheReference)
{
    // Entry 0 is the reference A, and each next entry lies a semitone higher: a factor of 2^(1/12)
    // in frequency, or ln 2 / 12 = 0.05776 in the natural logarithm.
    const auto t440 = PitchCalculator::makeNoteTables (440.0f);
    const float frequencies[] = { 440.0f, 466.16373f, 493.88324f, 523.25104f };
    const float logarithms[] = { 6.0867748f, 6.144537f, 6.202299f, 6.260061f };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ (t440.frequency[(size_t) i], frequencies[i]) << i;
        EXPECT_FLOAT_EQ (t440.logarithm[(size_t) i], logarithms[i]) << i;
    }

    // The reference itself has to be stored without rounding, so this compares exactly where the
    // computed semitones above are allowed a few units in the last place.
    const auto t432 = PitchCalculator::makeNoteTables (432.0f);
    EXPECT_EQ (t432.frequency[0], 432.0f);
    EXPECT_EQ (t432.logarithm[0], std::log (432.0f));

    // Against 432 Hz, a 432 Hz tone is an A in tune and 440 Hz is 32 cents sharp.
    EXPECT_EQ (PitchCalculator::findNote (432.0f, t432, -1).note, 0);
    EXPECT_NEAR (PitchCalculator::findNote (432.0f, t432, -1).cents, 0.0f, 0.01f);
    EXPECT_NEAR (PitchCalculator::findNote (440.0f, t432, -1).cents, 1200.0f * std::log2 (440.0f / 432.0f), 0.01f);
}

TEST (PitchCalculator, NoteSearchMatchesEqualTemperamentOverTheRange)
{
    const auto tables = PitchCalculator::makeNoteTables (440.0f);
    // Each step is about 5.4 cents, so some 1700 pitches cover the range, with about 19 in every
    // semitone.
    for (double f = 21.0; f < 4000.0; f *= 1.0031)
    {
        const auto truth = qor::test::trueNote (f);
        if (std::abs (std::abs (truth.cents) - 50.0) < 0.05)
            continue; // a quarter tone away from two notes: either answer is right
        // -1 stands for no note so far, so every pitch is judged by itself.
        const auto found = PitchCalculator::findNote ((float) f, tables, -1);
        ASSERT_EQ (found.note, truth.note) << f;
        ASSERT_NEAR (found.cents, truth.cents, 0.01) << f;
    }
}

// ---- Smoothing and what reaches the display ----

struct Step
{
    // The first three values are the analysis handed to takeFrame; the last three are what it must
    // return and leave in the reading.
    bool hasResult;
    int note;
    float cents;
    bool due;          // the display is told
    int readingNote;
    int readingCents;
};

// Steps run in order on one history and reading, both new for each sequence, so a step's expected
// values depend on the steps before it.
struct Sequence
{
    const char* name;
    std::vector<Step> steps;
};

// The numbers are picked so that a broken rule gives a different whole number of cents.
std::vector<Sequence> sequences()
{
    std::vector<Sequence> s;
    s.push_back ({ "a steady tone is told once",
                   { { true, 0, 3.2f, true, 0, 3 }, { true, 0, 3.4f, false, 0, 3 }, { true, 0, 2.9f, false, 0, 3 },
                     { true, 0, 3.1f, false, 0, 3 } } });
    // An empty reading is note -1 with -200 cents, a value outside the -50 to 50 that a note can
    // have.
    s.push_back ({ "the end of a note is told once",
                   { { true, 7, -4.0f, true, 7, -4 }, { false, -1, 0.0f, true, -1, -200 }, { false, -1, 0.0f, false, -1, -200 },
                     { false, -1, 0.0f, false, -1, -200 } } });
    // Without the restart the fourth frame would read 12 / 4 = 3 cents instead of 12.
    s.push_back ({ "a jump of ten cents or more restarts the average",
                   { { true, 0, 0.0f, true, 0, 0 }, { true, 0, 0.0f, false, 0, 0 }, { true, 0, 0.0f, false, 0, 0 },
                     { true, 0, 12.0f, true, 0, 12 }, { true, 0, 12.0f, false, 0, 12 } } });
    // The mean of 0, 0 and 1.9 is 0.63, shown as 1; a restart would show 2.
    s.push_back ({ "a step within the window is averaged in",
                   { { true, 0, 0.0f, true, 0, 0 }, { true, 0, 0.0f, false, 0, 0 }, { true, 0, 1.9f, true, 0, 1 } } });
    // The step from -6.95 to 0 is less than ten cents and must restart too: averaged, the two
    // would read -3.
    s.push_back ({ "a step beyond the window restarts the average",
                   { { true, 2, -30.0f, true, 2, -30 }, { true, 2, -30.0f, false, 2, -30 }, { true, 2, -6.95f, true, 2, -7 },
                     { true, 2, 0.0f, true, 2, 0 }, { true, 2, 0.0f, false, 2, 0 } } });
    s.push_back ({ "a new note restarts the average",
                   { { true, 3, -9.4f, true, 3, -9 }, { true, 2, 0.0f, true, 2, 0 }, { true, 2, 0.0f, false, 2, 0 } } });
    // A jump of exactly ten cents already restarts; the average would have been 15.
    s.push_back ({ "a downward jump restarts as well",
                   { { true, 2, 20.0f, true, 2, 20 }, { true, 2, 10.0f, true, 2, 10 }, { true, 2, 10.0f, false, 2, 10 } } });
    // The cents stay at 5, so the display must be told because of the note alone.
    s.push_back ({ "a new note with the same cents is told",
                   { { true, 0, 5.0f, true, 0, 5 }, { true, 1, 5.0f, true, 1, 5 } } });
    // The means are 0.5, 1.5, 2.17 and 2.0. The first one must become 0, where rounding halves
    // away from zero would give 1.
    s.push_back ({ "halves round to even",
                   { { true, 3, 0.5f, true, 3, 0 }, { true, 3, 2.5f, true, 3, 2 }, { true, 3, 3.5f, false, 3, 2 },
                     { true, 3, 1.5f, false, 3, 2 } } });
    // The 2 in the last step shows that the bad value left nothing behind: counted as a 0, it
    // would have pulled the mean to 1.
    s.push_back ({ "a cents value that is not a number reads 0 and restarts the run",
                   { { true, 5, 8.0f, true, 5, 8 }, { true, 5, std::numeric_limits<float>::quiet_NaN(), true, 5, 0 },
                     { true, 5, 2.0f, true, 5, 2 } } });

    // 17 steady frames: 0, then sixteen at 1.5; only the last 16 count.
    Sequence seventeen { "seventeen frames average over the last sixteen", { { true, 0, 0.0f, true, 0, 0 } } };
    for (int k = 1; k <= 16; ++k)
    {
        // With k = 15 the sixteen frames average 1.41 and read 1. With k = 16 the opening 0 has
        // dropped out, so the mean is 1.5 and rounds to the even 2; a run of seventeen would still
        // give 1.41 and read 1.
        const float mean = 1.5f * (float) k / (float) (k + 1); // the run grows to 16 and then slides
        const int expected = k < 16 ? (int) std::nearbyint (mean) : 2;
        const int before = seventeen.steps.back().readingCents;
        seventeen.steps.push_back ({ true, 0, 1.5f, expected != before, 0, expected });
    }
    s.push_back (seventeen);
    return s;
}

TEST (PitchCalculator, SmoothingAndTellingFollowTheirRules)
{
    for (const auto& sequence : sequences())
    {
        PitchCalculator::History history;
        PitchCalculator::Reading reading;
        int index = 0;
        for (const auto& step : sequence.steps)
        {
            PitchCalculator::Analysis a;
            a.hasResult = step.hasResult;
            // The level also tests the floor of the reading: -10 passes through unchanged, while
            // -120 must arrive as -40.
            a.level = step.hasResult ? -10.0f : -120.0f;
            a.note = step.note;
            a.cents = step.cents;
            const bool due = PitchCalculator::takeFrame (reading, history, a);
            EXPECT_EQ (due, step.due) << sequence.name << ", step " << index;
            EXPECT_EQ (reading.note, step.readingNote) << sequence.name << ", step " << index;
            EXPECT_EQ (reading.cents, step.readingCents) << sequence.name << ", step " << index;
            EXPECT_EQ (reading.level, step.hasResult ? -10.0f : -40.0f) << sequence.name << ", step " << index;
            ++index;
        }
    }
}

// ---- A new pluck: the reading settles within the first whole frame of the note ----

// The open strings of a guitar, E2 A2 D3 G3 B3 E4, in semitones from A4.
constexpr int openStrings[] = { -29, -24, -19, -14, -10, -5 };

enum class Before
{
    Silence,
    SameStringThirtyCentsFlat,
    NextString
};

struct OnsetCase
{
    Before before;
    double deviceRate;
};

std::string onsetName (const ::testing::TestParamInfo<OnsetCase>& info)
{
    // Indexed by the enumerator's value, so the names must stay in the order of Before.
    const char* names[] = { "AfterSilence", "AfterTheStringThirtyCentsFlat", "AfterAnotherString" };
    return std::string (names[(int) info.param.before]) + "At" + std::to_string ((int) info.param.deviceRate);
}

class PluckOnset : public ::testing::TestWithParam<OnsetCase>
{
};

/** A pluck of playedHz from sample onset on (length samples in all), after previousHz ringing up
    to the onset, or after silence when previousHz is 0: the earlier sound stops at the onset. */
std::vector<float> pluckAfter (double previousHz, double playedHz, int onset, int length, double rate)
{
    // Starts from zeros, so without a previous tone the part before the onset stays silent. The
    // onset must lie within the length, as both copies rely on it.
    std::vector<float> signal ((size_t) length, 0.0f);
    if (previousHz > 0.0)
    {
        // The earlier tone starts at sample 0 and has been decaying all the way to the onset,
        // where it is cut off without a fade.
        const auto ringing = qor::test::synthesise (additive (previousHz, rate), rate, onset);
        std::copy (ringing.begin(), ringing.end(), signal.begin());
    }
    // Synthesised as a signal of its own, so its phases and decay start at the onset.
    const auto pluck = qor::test::synthesise (additive (playedHz, rate), rate, length - onset);
    std::copy (pluck.begin(), pluck.end(), signal.begin() + onset);
    return signal;
}

// The frame a pluck starts in holds the note before it (or silence) and a part of the pluck, and
// reads off; the first frame that holds only the new note must show it within 1 cent, and every
// frame after it too. Counted in analysis frames, at onsets spread over a frame.
TEST_P (PluckOnset, ReadsWithinOneCentFromTheFirstWholeFrameOfTheNote)
{
    const auto [before, rate] = GetParam();
    const int step = frameSize * cmn::TunerDecimator::factorForRate (rate);
    for (size_t i = 0; i < std::size (openStrings); ++i)
    {
        const int played = openStrings[i];
        // The last string, E4, wraps round to the first, so it is played after E2.
        const int previous = before == Before::NextString ? openStrings[(i + 1) % std::size (openStrings)] : played;
        // 30 cents flat is a factor of 2^(-30/1200) = 0.983. After silence this value is not used;
        // pluckAfter gets 0 instead.
        const double previousHz = qor::test::equalTempered (previous) * (before == Before::SameStringThirtyCentsFlat ? std::pow (2.0, -30.0 / 1200.0) : 1.0);
        const double playedHz = qor::test::equalTempered (played);
        const auto truth = qor::test::trueNote (playedHz);

        for (const int sixteenth : { 2, 6, 10, 14 })
        {
            // The onset falls inside frame 8, an eighth, three, five or seven eighths of the way
            // through; with a step of 4096, sixteenth 2 means sample 33280.
            const int onset = 8 * step + sixteenth * step / 16;
            const int length = onset + 6 * step;
            const auto signal = pluckAfter (before == Before::Silence ? 0.0 : previousHz, playedHz, onset, length, rate);

            const auto run = runFrames (signal, rate);
            int wholeFrames = 0;
            for (const auto& frame : run.frames)
            {
                // Skips the earlier sound and the mixed frame 8. An onset never falls on a frame
                // boundary here, so rounding in the conversion back to samples can't change the
                // outcome.
                if (frame.startSeconds * rate < (double) onset)
                    continue;
                ++wholeFrames;
                EXPECT_EQ (frame.reading.note, truth.note) << "string " << played << ", onset " << sixteenth << "/16";
                EXPECT_LE (std::abs (frame.reading.cents - truth.cents), 1.0)
                    << "string " << played << ", onset " << sixteenth << "/16, whole frame " << wholeFrames;
            }
            // The signal is 14 whole steps and a fraction long, giving frames 0 to 13; those after
            // the onset's frame 8 are 9 to 13.
            EXPECT_EQ (wholeFrames, 5);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Plucks, PluckOnset,
                          ::testing::Values (OnsetCase { Before::Silence, 44100.0 }, OnsetCase { Before::Silence, 48000.0 },
                                             OnsetCase { Before::SameStringThirtyCentsFlat, 44100.0 },
                                             OnsetCase { Before::SameStringThirtyCentsFlat, 48000.0 },
                                             OnsetCase { Before::NextString, 44100.0 }, OnsetCase { Before::NextString, 48000.0 }),
                          onsetName);

// ---- The plucks that settled last: an onset early in a frame ----

struct EarlyOnsetCase
{
    double deviceRate;
    // Only decides whether the previous pitch is lowered by 30 cents. The string itself comes from
    // previous, and unlike in the test above it need not be the neighbouring one.
    Before before; // SameStringThirtyCentsFlat or NextString
    int previous;  // semitones from A4 of the string ringing before
    int played;
    int sixteenth; // where in its frame the pluck starts
};

// A pluck that starts in the first sixteenths of a frame fills most of it, and that frame must
// already read the new note within 1 cent: waiting for the next one costs a whole frame more
// (4096 samples, 93 ms at 44.1 kHz). These are the onsets whose frame read 1.5 to 2.8 cents off
// while the sound before the onset (ringing for a second, then stopped) was read with the pluck.
// Counted in frames: the frame that holds the onset, and the three after it.
TEST (PluckOnset, AnEarlyOnsetIsReadWithinOneCentInTheFrameItStartsIn)
{
    constexpr auto flat = Before::SameStringThirtyCentsFlat;
    constexpr auto next = Before::NextString;
    // The onsets lie 2 to 6 sixteenths into the frame, so the new note fills between 10 and 14
    // sixteenths of it.
    const EarlyOnsetCase cases[] = {
        { 44100.0, flat, -29, -29, 3 }, { 44100.0, next, -24, -29, 5 }, { 44100.0, next, -14, -29, 4 },
        { 44100.0, next, -10, -29, 6 }, { 44100.0, next, -5, -29, 6 },  { 44100.0, next, -19, -24, 5 },
        { 44100.0, next, -19, -24, 6 }, { 44100.0, next, -10, -24, 4 }, { 44100.0, next, -10, -24, 6 },
        { 44100.0, next, -5, -19, 4 },  { 44100.0, next, -5, -19, 5 },  { 44100.0, next, -5, -19, 6 },
        { 48000.0, flat, -24, -24, 2 }, { 48000.0, next, -19, -29, 3 }, { 48000.0, next, -14, -29, 3 },
        { 48000.0, next, -10, -29, 3 }, { 48000.0, next, -10, -24, 3 },
    };
    // Twelve frames let the earlier string ring for 1.11 s at 44.1 kHz before the pluck.
    constexpr int onsetFrame = 12;
    for (const auto& c : cases)
    {
        const int step = frameSize * cmn::TunerDecimator::factorForRate (c.deviceRate);
        // In device samples, 768 for sixteenth 3 with a step of 4096. The calculator reports its
        // onset in analysis samples, so the check below divides by the decimation.
        const int intoFrame = c.sixteenth * step / 16;
        const double previousHz = qor::test::equalTempered (c.previous) * (c.before == flat ? std::pow (2.0, -30.0 / 1200.0) : 1.0);
        const double playedHz = qor::test::equalTempered (c.played);
        const auto truth = qor::test::trueNote (playedHz);
        const auto signal = pluckAfter (previousHz, playedHz, onsetFrame * step + intoFrame, (onsetFrame + 4) * step, c.deviceRate);
        const auto run = runFrames (signal, c.deviceRate);
        // The signal is exactly 16 steps long. The checks below index the frames directly, so a
        // wrong count has to stop the test here.
        ASSERT_EQ (run.frames.size(), (size_t) onsetFrame + 4);

        const auto where = [&] (size_t k)
        {
            return std::to_string (c.previous) + " -> " + std::to_string (c.played) + " at " + std::to_string ((int) c.deviceRate)
                 + " Hz, onset " + std::to_string (c.sixteenth) + "/16, the onset's frame + " + std::to_string ((int) k - onsetFrame);
        };
        // The pitch is read from the onset on, found within 32 samples.
        EXPECT_NEAR (run.frames[(size_t) onsetFrame].onset, intoFrame / run.decimation, 32) << where (onsetFrame);
        // Begins with the frame that holds the onset, which the test before this one leaves out.
        for (size_t k = onsetFrame; k < run.frames.size(); ++k)
        {
            EXPECT_EQ (run.frames[k].reading.note, truth.note) << where (k);
            EXPECT_LE (std::abs (run.frames[k].reading.cents - truth.cents), 1.0) << where (k);
        }
    }
}
} // namespace
