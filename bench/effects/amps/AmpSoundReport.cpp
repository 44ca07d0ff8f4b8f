// The amp sound report (a plain program, see README.md): for every amp model, the aliasing of a
// -12 dBFS 3 kHz sine at maximum gain, the loudness of a guitar DI at two input levels, the
// distance of its long-term spectrum to the nearest other model, the smallest difference signal
// to another model and the worst click of a knob turn; for every cabinet model and built-in
// impulse cabinet, its loudness on the DI.
#include "effects/amps/AmpRegistry.h"
#include "effects/amps/QorAmpFourteen.h"
#include "effects/amps/QorAmpModelBase.h"
#include "effects/amps/QorCabinetRegistry.h"
#include "effects/amps/QorIrCabBase.h"
#include "effects/model/QorEffectDspRegistry.h"
#include "tests/effects/amps/KnobClick.h"
#include "tests/support/ThirdOctaveLevels.h"
#include "tests/support/PluckedString.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace
{
using namespace qor;

constexpr double kRate = 44100.0;
constexpr int kBlock = 256;

const std::vector<std::pair<std::int32_t, const char*>>& models()
{
    static const std::vector<std::pair<std::int32_t, const char*>> list {
        { 0x000D0100, "CstClean" },  { 0x000D0200, "CstOverd" },    { 0x000D0300, "FdDeluxe" },
        { 0x000D0400, "FdTwin" },    { 0x000D0500, "FdBassman" },   { 0x000D0600, "VxAC15" },
        { 0x000D0700, "VxAC15Tb" },  { 0x000D0800, "VxAc30" },      { 0x000D0900, "VxAc30Tb" },
        { 0x000D0A00, "MsJTM45" },   { 0x000D0B00, "MsPlexi" },     { 0x000D0C00, "MsJCM800" },
        { 0x000D0E00, "MsJCM900" },  { 0x000D0F00, "MsJCM2000" },   { 0x000D1000, "MsJVM410" },
        { 0x000D1100, "MbRectifier" }, { 0x000D1200, "Slo100" },    { 0x000D1300, "BgEcstasy" },
        { 0x000D1400, "DzHerbert" }, { 0x000E0200, "PvNum" },       { 0x000E0300, "Comet" },
        { 0x000E0400, "Bogdan" },    { 0x000E0500, "Pantera" },     { 0x000E0600, "FourteenBlue" },
        { 0x000E0700, "FourteenRed" }, { 0x000E0C00, "MegaBlackface" },
    };
    return list;
}

std::shared_ptr<QorEffectDsp> makeModel (std::int32_t id)
{
    auto model = QorEffectDspRegistry::create (id, kRate);
    model->prepare (kBlock, kRate);
    return model;
}

std::vector<float> run (QorEffectDsp& model, std::vector<float> x)
{
    for (size_t start = 0; start < x.size(); start += kBlock)
    {
        const int n = (int) std::min<size_t> (kBlock, x.size() - start);
        float* p = x.data() + start;
        const float* in[] { p, p, nullptr };
        float* out[] { p, nullptr };
        model.process (nullptr, in, out, n);
    }
    return x;
}

double rmsDb (const std::vector<float>& x, size_t from)
{
    double e = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        e += (double) x[i] * x[i];
    return 10.0 * std::log10 (std::max (e / (double) (x.size() - from), 1e-30));
}

/** Power of the component at hz over n samples from `from` (n holds whole periods of hz). */
double powerAt (const std::vector<float>& y, size_t from, size_t n, double hz)
{
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double phase = 2.0 * std::numbers::pi * hz * (double) i / kRate;
        re += y[from + i] * std::cos (phase);
        im += y[from + i] * std::sin (phase);
    }
    const double amplitude = 2.0 * std::hypot (re, im) / (double) n;
    return 0.5 * amplitude * amplitude;
}

struct Aliasing
{
    double inharmonicDbc = 0.0;   // everything but DC and the harmonics of 3 kHz
    double worstBelow8kDbc = 0.0; // the largest single alias below 8 kHz
};

/** A 3 kHz sine at -12 dBFS at maximum gain. Over one second every harmonic of 3 kHz and every
    alias (a multiple of 300 Hz at 44.1 kHz) is a whole number of periods, so they separate. */
Aliasing measureAliasing (std::int32_t id)
{
    auto amp = makeModel (id);
    amp->setParameter (0, 100.0f);
    const size_t settle = 8820, n = 44100;
    std::vector<float> x (settle + n);
    const double a = std::pow (10.0, -12.0 / 20.0);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) (a * std::sin (2.0 * std::numbers::pi * 3000.0 * (double) i / kRate));
    const auto y = run (*amp, x);

    double mean = 0.0, total = 0.0;
    for (size_t i = settle; i < y.size(); ++i)
        mean += y[i];
    mean /= (double) n;
    for (size_t i = settle; i < y.size(); ++i)
        total += (y[i] - mean) * (y[i] - mean);
    total /= (double) n;

    const double fundamental = powerAt (y, settle, n, 3000.0);
    double harmonic = 0.0, worst = 0.0;
    for (double hz = 300.0; hz < kRate / 2; hz += 300.0)
    {
        const bool isHarmonic = std::fmod (hz, 3000.0) == 0.0;
        if (isHarmonic)
            harmonic += powerAt (y, settle, n, hz);
        else if (hz < 8000.0)
            worst = std::max (worst, powerAt (y, settle, n, hz));
    }
    Aliasing result;
    result.inharmonicDbc = 10.0 * std::log10 (std::max (total - harmonic, 1e-30) / fundamental);
    result.worstBelow8kDbc = 10.0 * std::log10 (std::max (worst, 1e-30) / fundamental);
    return result;
}

std::vector<float> di (double rmsDbfs)
{
    auto x = test::PluckedString::generate (kRate, (int) (4 * kRate), 0.5f);
    double e = 0.0;
    for (float v : x)
        e += (double) v * v;
    const double g = std::pow (10.0, rmsDbfs / 20.0) / std::sqrt (e / (double) x.size());
    for (auto& v : x)
        v = (float) (v * g);
    return x;
}

double distance (const std::vector<double>& a, const std::vector<double>& b)
{
    double e = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        e += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt (e / (double) a.size());
}

/** The difference of two outputs after level matching, against their level, in dB. */
double differenceDb (const std::vector<float>& a, const std::vector<float>& b)
{
    double ea = 0.0, eb = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        ea += (double) a[i] * a[i];
        eb += (double) b[i] * b[i];
    }
    const double g = std::sqrt (ea / std::max (eb, 1e-30));
    double ed = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const double d = (double) a[i] - g * (double) b[i];
        ed += d * d;
    }
    return 10.0 * std::log10 (std::max (ed, 1e-30) / std::max (ea, 1e-30));
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

/** A knob turn from 50 to 80 in one step against the same turn made in small steps over
    rampMs (see KnobClick.h), in dBFS, with Gain at 10 (but for the Gain column) so that the
    amp is near linear and the two turns differ only by the step's burst. */
double clickDb (std::int32_t id, int control, double rampMs)
{
    return test::knobClickDb ([id, control] {
        auto amp = makeModel (id);
        if (auto* dual = dynamic_cast<QorAmpFourteen*> (amp.get()))
        {
            dual->getBlueChannel().setNoiseSeed (5u);
            dual->getRedChannel().setNoiseSeed (6u);
        }
        else if (auto* engine = dynamic_cast<QorAmpModelBase*> (amp.get()))
            engine->setNoiseSeed (5u);
        if (control != 0)
            amp->setParameter (0, 10.0f);
        return amp;
    }, control, 50.0f, 80.0f, kRate, rampMs);
}
} // namespace

int main (int argc, char** argv)
{
    // --click-ramp <ms>: how long the smooth reference turn takes (default 20 ms).
    double clickRampMs = 20.0;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string (argv[i]) == "--click-ramp")
            clickRampMs = std::atof (argv[i + 1]);

    juce::FloatVectorOperations::disableDenormalisedNumberSupport();
    registerAmpModels();
    registerCabinetModels();

    const auto loud = di (-22.0), soft = di (-34.0);
    struct Row
    {
        const char* name;
        Aliasing aliasing;
        double loudDb, softDb;
        std::vector<double> spectrum;
        std::vector<float> output;   // the -22 dBFS DI's output, for the difference signals
    };
    std::vector<Row> rows;
    for (const auto& [id, name] : models())
    {
        Row row { name, measureAliasing (id), 0.0, 0.0, {}, {} };
        auto a = makeModel (id);
        const auto y = run (*a, loud);
        row.loudDb = rmsDb (y, 8820);
        row.spectrum = qor::test::thirdOctaveBandLevels (y, kRate);
        row.output.assign (y.begin() + 8820, y.end());
        auto b = makeModel (id);
        row.softDb = rmsDb (run (*b, soft), 8820);
        rows.push_back (row);
    }

    std::vector<double> loudLevels, softLevels;
    for (const auto& r : rows)
    {
        loudLevels.push_back (r.loudDb);
        softLevels.push_back (r.softDb);
    }
    const double loudMedian = median (loudLevels), softMedian = median (softLevels);

    std::printf ("%-14s %12s %12s %10s %10s %12s %-14s %8s %s\n", "model", "alias dBc", "alias<8k", "DI-22 dB", "DI-34 dB",
                 "nearest dB", "nearest model", "diff dB", "least different");
    double worstAlias = -1e9, worstSingle = -1e9, worstLevel = 0.0, closest = 1e9, leastDifference = 1e9;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        double nearest = 1e9;
        size_t which = i;
        for (size_t j = 0; j < rows.size(); ++j)
            if (j != i && distance (rows[i].spectrum, rows[j].spectrum) < nearest)
            {
                nearest = distance (rows[i].spectrum, rows[j].spectrum);
                which = j;
            }
        double difference = 1e9;
        size_t other = i;
        for (size_t j = 0; j < rows.size(); ++j)
            if (j != i && differenceDb (rows[i].output, rows[j].output) < difference)
            {
                difference = differenceDb (rows[i].output, rows[j].output);
                other = j;
            }
        leastDifference = std::min (leastDifference, difference);
        const auto& r = rows[i];
        std::printf ("%-14s %12.1f %12.1f %+10.2f %+10.2f %12.2f %-14s %8.1f %s\n", r.name, r.aliasing.inharmonicDbc,
                     r.aliasing.worstBelow8kDbc, r.loudDb - loudMedian, r.softDb - softMedian, nearest, rows[which].name,
                     difference, rows[other].name);
        worstAlias = std::max (worstAlias, r.aliasing.inharmonicDbc);
        worstSingle = std::max (worstSingle, r.aliasing.worstBelow8kDbc);
        worstLevel = std::max ({ worstLevel, std::abs (r.loudDb - loudMedian), std::abs (r.softDb - softMedian) });
        closest = std::min (closest, nearest);
    }
    std::printf ("\nworst aliasing %.1f dBc, worst single alias below 8 kHz %.1f dBc\n", worstAlias, worstSingle);
    std::printf ("DI medians %.2f dBFS (-22 in) and %.2f dBFS (-34 in); largest distance from a median %.2f dB\n",
                 loudMedian, softMedian, worstLevel);
    std::printf ("closest pair of long-term spectra %.2f dB RMS (third-octave bands, level matched)\n", closest);
    std::printf ("smallest difference signal of two models %.1f dB (level matched, against their level)\n", leastDifference);

    // Clicks: each knob turned 50 to 80 in one step, against the same turn made smoothly.
    static const char* knobs[] { "Gain", "Master", "Treble", "Middle", "Bass", "Output", "Presence" };
    std::printf ("\nclick over a smooth turn of %.0f ms at Gain 10, dBFS (5 kHz high-passed difference)\n%-14s", clickRampMs, "model");
    for (const char* k : knobs)
        std::printf (" %9s", k);
    std::printf ("\n");
    double worstClick = -200.0;
    for (const auto& [id, name] : models())
    {
        std::printf ("%-14s", name);
        for (int control = 0; control < 7; ++control)
        {
            const double c = clickDb (id, control, clickRampMs);
            worstClick = std::max (worstClick, c);
            std::printf (" %9.1f", c);
        }
        std::printf ("\n");
    }
    std::printf ("worst click %.1f dBFS\n", worstClick);

    // Cabinets on the -22 dBFS DI at their defaults: the twelve filter models, then every model
    // of the built-in impulse cabinets at their default microphone.
    std::printf ("\ncabinet loudness on the -22 dBFS DI, dBFS\n");
    std::vector<double> filterLevels;
    for (std::int32_t id : { 0x118, 0x119, 0x11A, 0x116, 0x117, 0x11E, 0x11F, 0x114, 0x120, 0x11B, 0x11C, 0x11D })
    {
        auto cab = makeModel (id);
        filterLevels.push_back (rmsDb (run (*cab, loud), 8820));
        std::printf ("  filter cabinet 0x%03x %+7.2f\n", (unsigned) id, filterLevels.back());
    }
    for (std::int32_t id : { 0x00120000, 0x00130000, 0x00120100 })
    {
        auto probe = QorEffectDspRegistry::create (id, kRate);
        const int models = (int) probe->getParamTable()[QorIrCabBase::Model].max + 1;
        double lo = 1e9, hi = -1e9;
        for (int m = 0; m < models; ++m)
        {
            auto cab = QorEffectDspRegistry::create (id, kRate);
            cab->setParameterSteps (QorIrCabBase::Model, m);
            cab->prepare (kBlock, kRate);
            const double level = rmsDb (run (*cab, loud), 8820);
            lo = std::min (lo, level);
            hi = std::max (hi, level);
        }
        std::printf ("  impulse cabinet 0x%08x: %d models, %+.2f to %+.2f dBFS (span %.2f dB)\n", (unsigned) id, models,
                     lo, hi, hi - lo);
    }
    std::printf ("  filter cabinets span %.2f dB\n",
                 *std::max_element (filterLevels.begin(), filterLevels.end()) - *std::min_element (filterLevels.begin(), filterLevels.end()));
    return 0;
}
