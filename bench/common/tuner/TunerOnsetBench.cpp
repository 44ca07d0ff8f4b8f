// How long the tuner takes to settle on a newly plucked note: from the pluck's onset to the end of
// the first analysis frame from which the reading names the note and stays within 1 cent of it.
// A frame is read when its last sample has arrived, so the time runs to the frame's end.
//
// Cases: the six open strings of a guitar in standard tuning, each plucked after silence, after
// the same string ringing 30 cents flat and after each of the other five strings (42 pairs), the
// onset at 16 positions spread over one analysis frame, at 44.1 and 48 kHz: 1,344 cases. The
// earlier sound stops at the onset, as a string does when it is plucked again or damped. The plucks
// are decaying harmonic tones of exact pitch (the tuner's own analysis frames, without its thread).
//
// Also prints the largest error of a single frame over exact steady tones B0..C6 (sines and
// harmonic tones) at both rates, half a second in.
//
// Usage: build/bench/tuner_onset_bench
#include "common/tuner/PitchCalculator.h"
#include "common/tuner/TunerDecimator.h"
#include "tests/common/tuner/TunerSignals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
using cmn::PitchCalculator;
using qor::test::Partial;

constexpr int frameSize = PitchCalculator::frameSize;

// E2 A2 D3 G3 B3 E4, in semitones from A4.
constexpr int strings[] = { -29, -24, -19, -14, -10, -5 };

std::vector<Partial> pluck (double f, double rate)
{
    std::vector<Partial> partials;
    const int count = std::min (30, (int) std::floor (8000.0 / f));
    for (int k = 1; k <= count && k * f < 0.5 * rate; ++k)
        partials.push_back ({ k * f, 0.25 / k, 0.37 * k, 1.2 / (1.0 + 0.15 * k) });
    return partials;
}

struct Reading
{
    int note;
    int cents;
};

/** The reading after each frame of the signal. */
std::vector<Reading> readings (const std::vector<float>& signal, double rate)
{
    cmn::TunerDecimator decimator;
    const int decimation = cmn::TunerDecimator::factorForRate (rate);
    const int step = frameSize * decimation;
    decimator.prepare (rate, step);
    PitchCalculator calculator ((float) (rate / decimation));
    const auto tables = PitchCalculator::makeNoteTables (440.0f);
    PitchCalculator::History history;
    PitchCalculator::Reading reading;
    std::vector<float> frame ((size_t) frameSize);
    std::vector<Reading> out;
    for (size_t start = 0; start + (size_t) step <= signal.size(); start += (size_t) step)
    {
        decimator.process (signal.data() + start, step, frame.data());
        const auto analysis = calculator.analyse (frame.data(), tables, reading.note);
        PitchCalculator::takeFrame (reading, history, analysis);
        out.push_back ({ reading.note, reading.cents });
    }
    return out;
}

/** Seconds from the onset to the end of the first frame after which every reading names the
    pluck's note within 1 cent; the run goes on 1.5 s past the onset. */
double onsetToStable (int before, double beforeCents, bool silenceBefore, int after, int onsetSixteenth, double rate)
{
    const int step = frameSize * cmn::TunerDecimator::factorForRate (rate);
    const int onset = 12 * step + onsetSixteenth * step / 16;
    const int length = onset + (int) (1.5 * rate) + step;
    std::vector<float> signal ((size_t) length, 0.0f);
    if (! silenceBefore)
    {
        const auto ringing = qor::test::synthesise (pluck (qor::test::equalTempered (before) * std::pow (2.0, beforeCents / 1200.0), rate),
                                                    rate, onset);
        std::copy (ringing.begin(), ringing.end(), signal.begin());
    }
    const double f = qor::test::equalTempered (after);
    const auto played = qor::test::synthesise (pluck (f, rate), rate, length - onset);
    std::copy (played.begin(), played.end(), signal.begin() + onset);

    const auto truth = qor::test::trueNote (f);
    const auto r = readings (signal, rate);
    size_t stableFrom = r.size();
    for (size_t k = r.size(); k-- > 0;)
    {
        if ((k + 1) * (size_t) step <= (size_t) onset)
            break;
        if (r[k].note != truth.note || std::abs (r[k].cents - truth.cents) > 1.0)
            break;
        stableFrom = k;
    }
    return ((double) (stableFrom + 1) * step - onset) / rate;
}

double percentile (std::vector<double> v, double p)
{
    std::sort (v.begin(), v.end());
    return v[(size_t) std::floor (p * (double) (v.size() - 1) + 0.5)];
}

double worstExactTone (double rate, bool harmonic, double& worstPitch)
{
    double worst = 0.0;
    const int length = (int) (2.0 * rate);
    for (int s = -46; s <= 15; ++s)
    {
        const double f = qor::test::equalTempered (s);
        const auto tone = harmonic ? pluck (f, rate) : std::vector<Partial> { { f, 0.5, 0.0, 0.0 } };
        const auto signal = qor::test::synthesise (tone, rate, length);
        cmn::TunerDecimator decimator;
        const int step = frameSize * cmn::TunerDecimator::factorForRate (rate);
        decimator.prepare (rate, step);
        PitchCalculator calculator ((float) (rate / cmn::TunerDecimator::factorForRate (rate)));
        const auto tables = PitchCalculator::makeNoteTables (440.0f);
        PitchCalculator::History history;
        PitchCalculator::Reading reading;
        std::vector<float> frame ((size_t) frameSize);
        for (size_t start = 0; start + (size_t) step <= signal.size(); start += (size_t) step)
        {
            decimator.process (signal.data() + start, step, frame.data());
            const auto a = calculator.analyse (frame.data(), tables, reading.note);
            PitchCalculator::takeFrame (reading, history, a);
            if (start >= (size_t) (0.5 * rate) && a.hasResult && std::abs (a.cents) > worst)
            {
                worst = std::abs (a.cents);
                worstPitch = s;
            }
        }
    }
    return worst;
}
} // namespace

int main()
{
    std::vector<double> all;
    std::printf ("%-22s %8s %8s %8s %8s %6s\n", "case", "cases", "median", "p90", "worst", ">150");
    for (const double rate : { 44100.0, 48000.0 })
    {
        const char* kinds[] = { "after silence", "after 30 cents flat", "after another string" };
        for (int kind = 0; kind < 3; ++kind)
        {
            std::vector<double> times;
            for (const int after : strings)
                for (const int before : strings)
                {
                    if ((kind < 2) != (before == after))
                        continue;
                    for (int onset = 0; onset < 16; ++onset)
                        times.push_back (onsetToStable (before, kind == 1 ? -30.0 : 0.0, kind == 0, after, onset, rate));
                }
            const auto over = std::count_if (times.begin(), times.end(), [] (double t) { return t > 0.150; });
            std::printf ("%-22s %8zu %6.0f ms %5.0f ms %5.0f ms %6ld  (%.1f kHz)\n", kinds[kind], times.size(),
                         1000.0 * percentile (times, 0.5), 1000.0 * percentile (times, 0.9),
                         1000.0 * *std::max_element (times.begin(), times.end()), (long) over, rate / 1000.0);
            all.insert (all.end(), times.begin(), times.end());
        }
    }
    const auto over = std::count_if (all.begin(), all.end(), [] (double t) { return t > 0.150; });
    std::printf ("%-22s %8zu %6.0f ms %5.0f ms %5.0f ms %6ld\n", "all", all.size(), 1000.0 * percentile (all, 0.5),
                 1000.0 * percentile (all, 0.9), 1000.0 * *std::max_element (all.begin(), all.end()), (long) over);

    for (const double rate : { 44100.0, 48000.0 })
        for (const bool harmonic : { false, true })
        {
            double pitch = 0.0;
            const double worst = worstExactTone (rate, harmonic, pitch);
            std::printf ("exact %-8s tones at %.1f kHz: worst frame error %.3f cents (%+d semitones from A4)\n",
                         harmonic ? "harmonic" : "sine", rate / 1000.0, worst, (int) pitch);
        }
    return 0;
}
