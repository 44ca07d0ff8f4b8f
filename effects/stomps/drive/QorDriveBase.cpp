#include "effects/stomps/drive/QorDriveBase.h"

#include "common/dsp/Double2.h"
#include "common/dsp/Float4.h"
#include "effects/model/kit/GuardLanes.h"
#include "effects/model/kit/ModelKit.h"

#include <algorithm>
#include <cmath>
#include <numbers>


namespace qor
{
const std::array<float, 16> QorDriveBase::upFir {
    0.0123314876f, 0.0386968888f, 0.0872700289f, 0.15879418f, 0.246955067f, 0.337946326f, 0.413545787f, 0.456564367f,
    0.456564367f, 0.413545787f, 0.337946326f, 0.246955067f, 0.15879418f, 0.0872700289f, 0.0386968888f, 0.0123314876f,
};

const std::array<float, 16> QorDriveBase::downFir {
    0.0030828719f, 0.00967419241f, 0.0218174476f, 0.0396984853f, 0.0617387369f, 0.084486492f, 0.103386417f, 0.114141002f,
    0.114141002f, 0.103386417f, 0.084486492f, 0.0617387369f, 0.0396984853f, 0.0218174476f, 0.00967419241f, 0.0030828719f,
};

namespace
{
using kit::settle;

/** A second-order section's words in double precision (y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2). */
struct Biquad
{
    double b0, b1, b2, a1, a2;

    /** The section's sum with the newest output's term added last, so that the recursion waits
        for the previous output through one product and one sum only. */
    double runLast (double x, double x1, double x2, double y1, double y2) const noexcept
    {
        return (((b0 * x + b1 * x1) + b2 * x2) + a2 * y2) + a1 * y1;
    }

    /** The design of a 0 dB peak: output equals input. */
    bool passes() const noexcept { return b0 == 1.0 && b1 == 0.0 && b2 == 0.0 && a1 == 0.0 && a2 == 0.0; }
};

/** A recursive stage's value, limited to [-1, 1] on the run that needs the limit. */
template <bool limited>
double bounded (double v) noexcept
{
    if constexpr (limited)
        return kit::clampUnit (v);
    else
        return v;
}

/** Runs pair (k) for k = 0, 2, 4, ... while two samples remain and single (k) for an odd last one. */
template <typename Pair, typename Single>
void inPairs (int n, Pair&& pair, Single&& single) noexcept
{
    int k = 0;
    for (; k + 2 <= n; k += 2)
        pair (k);
    if (k < n)
        single (k);
}

/** The largest magnitude among v[0..n), NaN left out as std::max leaves it out. */
inline double largestMagnitude (const double* v, int n) noexcept
{
    using cmn::Double2;
    auto highest = Double2::broadcast (0.0), lowest = Double2::broadcast (0.0);
    double high = 0.0, low = 0.0;
    inPairs (
        n,
        [&] (int k) {
            const auto x = Double2::load (v + k);
            highest = Double2::maxOf (x, highest);
            lowest = Double2::minOf (x, lowest);
        },
        [&] (int k) {
            high = std::max (high, v[k]);
            low = std::min (low, v[k]);
        });
    return std::max ({ high, -low, highest.lane (0), highest.lane (1), -lowest.lane (0), -lowest.lane (1) });
}

/** A tone peak's coefficients and its input and output histories (newest first). */
struct Section
{
    const Biquad* filter;
    std::array<double, 2>* in;
    std::array<double, 2>* out;
};

/** N tone peaks in series over n samples from x into y, in one loop: each recursion waits only
    for its own last output, so the processor overlaps one sample's later sections with the next
    sample's earlier ones. Returns the largest magnitude any section's value reached. */
template <size_t N, bool limited>
double runSections (const std::array<Section, N>& sections, const double* x, double* y, int n) noexcept
{
    std::array<Biquad, N> p;
    std::array<double, N> x1, x2, y1, y2, peak {};
    for (size_t s = 0; s < N; ++s)
    {
        p[s] = *sections[s].filter;
        x1[s] = (*sections[s].in)[0];
        x2[s] = (*sections[s].in)[1];
        y1[s] = (*sections[s].out)[0];
        y2[s] = (*sections[s].out)[1];
    }
    for (int i = 0; i < n; ++i)
    {
        double v = x[i];
        for (size_t s = 0; s < N; ++s)
        {
            const double u = p[s].runLast (v, x1[s], x2[s], y1[s], y2[s]);
            peak[s] = std::max (peak[s], std::abs (u));
            x2[s] = x1[s];
            x1[s] = v;
            y2[s] = y1[s];
            y1[s] = v = bounded<limited> (u);
        }
        y[i] = v;
    }
    for (size_t s = 0; s < N; ++s)
    {
        *sections[s].in = { x1[s], x2[s] };
        *sections[s].out = { y1[s], y2[s] };
    }
    return *std::max_element (peak.begin(), peak.end());
}

/** The N sections unlimited, and again limited from the same histories if any value left
    [-1, 1]: a limit on a section whose values stayed within it changes nothing, so each
    section is limited exactly where it needs the limit. */
template <size_t N>
void runSections (const std::array<Section, N>& sections, const double* x, double* y, int n) noexcept
{
    std::array<std::array<double, 2>, N> in0, out0;
    for (size_t s = 0; s < N; ++s)
    {
        in0[s] = *sections[s].in;
        out0[s] = *sections[s].out;
    }
    if (runSections<N, false> (sections, x, y, n) > 1.0)
    {
        for (size_t s = 0; s < N; ++s)
        {
            *sections[s].in = in0[s];
            *sections[s].out = out0[s];
        }
        runSections<N, true> (sections, x, y, n);
    }
}

/** The tone peaks in series over n samples from x into y (which must not be x), those that are
    not pass-throughs in one loop; returns where the output is (x itself if all pass). A
    pass-through hands its input on and takes the last samples it saw as both histories. */
const double* toneSections (const std::array<Section, 3>& all, const double* x, double* y, int n) noexcept
{
    std::array<Section, 3> active;
    size_t count = 0;
    for (const auto& section : all)
        if (! section.filter->passes())
            active[count++] = section;

    switch (count)
    {
        case 1: runSections<1> ({ active[0] }, x, y, n); break;
        case 2: runSections<2> ({ active[0], active[1] }, x, y, n); break;
        case 3: runSections<3> ({ active[0], active[1], active[2] }, x, y, n); break;
        default: break;
    }

    // What a pass-through saw: the output of the last section before it that filters (its
    // output history holds this chunk's last samples, newest first), else the input.
    const std::array<double, 2>* source = nullptr;
    for (const auto& section : all)
    {
        if (! section.filter->passes())
        {
            source = section.out;
            continue;
        }
        for (int i = std::max (0, n - 2); i < n; ++i)
        {
            const double seen = source != nullptr ? (*source)[(size_t) (n - 1 - i)] : x[i];
            kit::shift (*section.in, seen);
            kit::shift (*section.out, seen);
        }
    }
    return count == 0 ? x : y;
}
} // namespace

QorDriveBase::Table QorDriveBase::makeTable (const std::array<float, NumParams>& d, bool octaveRanges)
{
    auto row = [&] (int index, ParamKind kind, float count, float min, float max, std::uint8_t flag) {
        return ParamDesc { kind, "", "", count, 1.0f, min, max, d[(size_t) index], { flag, 0, 0 } };
    };
    Table t;
    t[Drive] = row (Drive, ParamKind::Plain, 101, 0, 100, 1);
    t[Level] = row (Level, ParamKind::Plain, 101, 0, 100, 1);
    t[Tone] = row (Tone, ParamKind::Plain, 101, 0, 100, 1);
    t[HighPassHz] = row (HighPassHz, ParamKind::FrequencyHz, 3991, 10, 4000, 0);
    if (octaveRanges)
    {
        t[Peak1Hz] = row (Peak1Hz, ParamKind::Plain, 11, 0, 10, 0);
        t[Peak1Gain] = row (Peak1Gain, ParamKind::Plain, 11, 0, 10, 0);
        t[Peak1Q] = row (Peak1Q, ParamKind::Plain, 11, 0, 10, 0);
    }
    else
    {
        t[Peak1Hz] = row (Peak1Hz, ParamKind::FrequencyHz, 14901, 100, 15000, 0);
        t[Peak1Gain] = row (Peak1Gain, ParamKind::SignedGain, 661, -480, 180, 0);
        t[Peak1Q] = row (Peak1Q, ParamKind::Plain, 98, 3, 100, 0);
    }
    for (int p = 1; p < 4; ++p)
    {
        const int base = Peak1Hz + 3 * p;
        t[(size_t) base] = row (base, ParamKind::FrequencyHz, 14901, 100, 15000, 0);
        t[(size_t) base + 1] = row (base + 1, ParamKind::SignedGain, 361, -180, 180, 0);
        t[(size_t) base + 2] = row (base + 2, ParamKind::Plain, 98, 3, 100, 0);
    }
    t[ShelfHz] = row (ShelfHz, ParamKind::FrequencyHz, 15901, 100, 16000, 0);
    t[ShelfGain] = row (ShelfGain, ParamKind::SignedGain, 881, -640, 240, 0);
    return t;
}

QorDriveBase::QorDriveBase (double sampleRate, const DriveVoicing& v)
    : QorEffectDsp (sampleRate), voicing (v), glideCoefficient (kit::controlGlideCoefficient (sampleRate))
{
    numInputChannels = 1;
    numOutputChannels = 1;
    outputCoupling.prepare (sampleRate);
}

double QorDriveBase::clipCurve (double v) noexcept
{
    v = kit::clampUnit (v);
    return kit::clampUnit (2.0 * v - v * std::abs (v));
}

double QorDriveBase::decimate (const std::array<double, 16>& z) noexcept
{
    double sum = 0.0;
    for (size_t k = 0; k < 16; ++k)
        sum += (double) downFir[k] * z[k];
    return sum;
}

void QorDriveBase::applyTone (float x) noexcept
{
    toneTarget.store (static_cast<float> (1.0 - (double) x * (double) x));
}

void QorDriveBase::setParameter (int index, float value)
{
    if (index < 0 || index >= NumParams || index >= getParamCount())
        return;
    const auto& desc = getParamTable()[index];
    // Every value is limited to its row's range: each ends in a coefficient design.
    const float v = std::clamp (value, desc.min, desc.max);
    const float n = kit::normalise (value, desc.min, desc.max);

    switch (index)
    {
        case Drive: setParamState (index, n); applyDrive (n); break;
        case Level: setParamState (index, n); levelTarget.store (n); break;
        case Tone: setParamState (index, n); applyTone (n); break;
        case HighPassHz:
        {
            setParamState (index, v);
            const double p = std::exp (-2.0 * std::numbers::pi * v / (double) getSampleRate());
            hpA0.store (static_cast<float> ((1.0 + p) / 2.0));
            hpA1.store (static_cast<float> (-(1.0 + p) / 2.0));
            hpB1.store (static_cast<float> (p));
            break;
        }
        case ShelfHz:
        case ShelfGain:
            setParamState (index, index == ShelfHz ? v : 0.1f * v);
            designShelf();
            break;
        default:
        {
            const int group = (index - Peak1Hz) / 3;
            const int role = (index - Peak1Hz) % 3;
            setParamState (index, role == 0 ? v : 0.1f * v);
            designPeak (group);
            break;
        }
    }
}

std::array<double, 5> QorDriveBase::peakDesign (double f, double gainDb, double qValue, double sr) noexcept
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    if (gainDb != 0.0 && sr > 0.0)
    {
        const double w = 2.0 * std::numbers::pi * f / sr;
        const double s = std::sin (w), cw = std::cos (w);
        const double a = std::pow (10.0, gainDb / 20.0);
        const double q = gainDb < 0.0 ? qValue * a : qValue;
        const double d = 2.0 * q + s;
        // A zero Q at 0 Hz (possible only in the octave fuzz's narrow rows) has no filter to
        // design: that set stays the pass-through.
        if (d > 1.0e-9)
        {
            a1 = 4.0 * q * cw / d;
            a2 = -(2.0 * q - s) / d;
            const double k = (a - 1.0) * (1.0 + a2);
            b0 = 1.0 + k / 2.0;
            b1 = -a1;
            b2 = -k / 2.0 - a2;
        }
    }
    return { b0, b1, b2, a1, a2 };
}

void QorDriveBase::designPeak (int which) noexcept
{
    const int base = Peak1Hz + 3 * which;
    const auto d = peakDesign (getParamState (base), getParamState (base + 1), getParamState (base + 2), getSampleRate());
    auto& c = peaks[(size_t) which];
    c.b0.store ((float) d[0]);
    c.b1.store ((float) d[1]);
    c.b2.store ((float) d[2]);
    c.a1.store ((float) d[3]);
    c.a2.store ((float) d[4]);
}

void QorDriveBase::designShelf() noexcept
{
    const double f = getParamState (ShelfHz), gainDb = getParamState (ShelfGain);
    const double sr = getSampleRate();
    const double w = 2.0 * std::numbers::pi * f / (sr > 0.0 ? sr : 44100.0);
    const double v = std::pow (10.0, -std::abs (gainDb) / 20.0);
    double cw = std::cos (w);
    if (std::abs (cw) < 1.0e-12)
        cw = cw < 0.0 ? -1.0e-12 : 1.0e-12;  // a corner at a quarter of the rate
    const double k = (std::sin (w) - 1.0) / cw;
    const double p = (k + 1.0) * v;
    const double m = 1.0 - k + p;
    const double ratio = ((k - 1.0) + p) / (p - (k - 1.0));

    if (gainDb <= 0.0)
    {
        shelfA0.store ((float) (2.0 * v / m));
        shelfA1.store ((float) (k * 2.0 * v / m));
        shelfB1.store ((float) -ratio);
    }
    else
    {
        shelfA0.store ((float) (m / (2.0 * v)));
        shelfA1.store ((float) (m / (2.0 * v) * ratio));
        shelfB1.store ((float) -k);
    }
}

std::array<float, 5> QorDriveBase::getPeak (int which) const noexcept
{
    const auto& c = peaks[(size_t) std::clamp (which, 0, 3)];
    return { c.b0.load(), c.b1.load(), c.b2.load(), c.a1.load(), c.a2.load() };
}

std::array<float, 3> QorDriveBase::getShelf() const noexcept
{
    return { shelfA0.load(), shelfA1.load(), shelfB1.load() };
}

std::array<float, 3> QorDriveBase::getHighPass() const noexcept
{
    return { hpA0.load(), hpA1.load(), hpB1.load() };
}

void QorDriveBase::prepare (int newBlockSize, double newSampleRate)
{
    QorEffectDsp::prepare (newBlockSize, newSampleRate);
    toneCoefficientsStarted = false;
}

void QorDriveBase::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    for (int done = 0; done < numSamples; done += chunkLength)
        processChunk (in[0] + done, out[0] + done, std::min (chunkLength, numSamples - done));
}

// The engine in passes over a chunk: the input stages, the oversampled clipper (no recursion:
// four samples at a time in single precision), each tone peak that is not a pass-through, and
// the output stages. A recursion is one product and one sum deep from one sample to the next;
// what needs none (the input's flush and feed-forward terms, the blends, the limits that end
// the non-recursive stages) is formed around it, in the same loop where the processor can
// overlap it with the recursion's wait, or over the whole chunk.
//
// The recursive stages leave out the denormal guard (flush-to-zero covers their states, as it
// covers the output coupling's) and run first without their limit to [-1, 1]: a chunk in which
// no value of a stage left that range gives with the limit exactly what it gave without, and a
// chunk in which one did runs that stage again, limited, from the same state.
void QorDriveBase::processChunk (const float* input, float* output, int n) noexcept
{
    auto load = [] (const Coefficients& c) {
        return Biquad { c.b0.load(), c.b1.load(), c.b2.load(), c.a1.load(), c.a2.load() };
    };
    const Biquad p1 = load (peaks[0]), p2 = load (peaks[1]), p3 = load (peaks[2]), p4 = load (peaks[3]);
    const float hp0 = hpA0.load();
    const double hp1 = hpA1.load(), hpb = hpB1.load();
    const double sh0 = shelfA0.load(), sh1 = shelfA1.load(), shb = shelfB1.load();
    const double driveT = driveTarget.load(), toneT = toneTarget.load(), levelT = levelTarget.load();
    const double a = glideCoefficient;
    const float preClipGain = voicing.clipGainShift >= 0 ? std::ldexp (16.0f, voicing.clipGainShift + 1) : 16.0f;
    const double trim = voicing.outTrim;
    const double blend4 = 4.0 * voicing.cleanBlend;   // scaling by 4 is exact: (blend y) 4 rounds as (4 blend) y

    using Run = std::array<double, chunkLength>;
    Run gain, tone, level;
    auto st = state;

    // The tone peaks' and the shelf's coefficients as designed; those in use glide to them. While
    // they move, the stages after the clipper run one sample at a time with each sample's set.
    const std::array<double, numToneCoefficients> toneTargets { p2.b0, p2.b1, p2.b2, p2.a1, p2.a2,
                                                                p3.b0, p3.b1, p3.b2, p3.a1, p3.a2,
                                                                p4.b0, p4.b1, p4.b2, p4.a1, p4.a2,
                                                                sh0, sh1, shb };
    if (! toneCoefficientsStarted)
    {
        toneCoefficientsNow = toneTargets;
        toneCoefficientsStarted = true;
    }
    const bool toneGliding = toneCoefficientsNow != toneTargets;

    // A glide that has come to rest (its next step gives the value it holds) holds it for good.
    auto glide = [a, n] (double target, double& now, Run& values) {
        const auto step = [a, target] (double v) { return kit::denormalGuard ((1.0 - a) * target + a * v); };
        if (step (now) == now)
        {
            std::fill_n (values.begin(), n, now);
            return;
        }
        for (int i = 0; i < n; ++i)
            values[(size_t) i] = now = step (now);
    };
    glide (driveT, st.drive, gain);
    glide (toneT, st.tone, tone);
    glide (levelT, st.level, level);

    // The input high-pass's feed-forward terms, then its recursion and the first peak's, which
    // the drive blends in: the interpolator's input. y3 keeps its three inputs before the chunk
    // in front of it.
    std::array<float, chunkLength + 3> y3;
    y3[0] = st.up[2];
    y3[1] = st.up[1];
    y3[2] = st.up[0];
    std::array<float, chunkLength + 1> x;   // behind the input before the chunk
    Run feed, y1;
    x[0] = static_cast<float> (st.inputPrev);   // a float's value
    for (int i = 0; i < n; ++i)
        x[(size_t) i + 1] = kit::flushInput (input[i]);
    inPairs (
        n,
        [&] (int i) {
            using cmn::Double2;
            const float scaled[2] { hp0 * x[(size_t) i + 1], hp0 * x[(size_t) i + 2] };
            (Double2::loadFloats (scaled) + Double2::broadcast (hp1) * Double2::loadFloats (x.data() + i)).store (feed.data() + i);
        },
        [&] (int i) { feed[(size_t) i] = (double) (hp0 * x[(size_t) i + 1]) + hp1 * (double) x[(size_t) i]; });
    st.inputPrev = x[(size_t) n];

    // The two recursions alone in their loop, each output kept; the drive's blend of the peak
    // into the high-passed input, its guard and limit and the rounding to the interpolator's
    // float after it, over the chunk.
    //
    // Unlimited, the recursions step two samples at a time: the first of a pair as a single step
    // gives it, the second from the outputs before the pair (for y = f + b y' that is
    // (f1 + b f0) + b^2 y', for the peak the same substitution of its two-back form), so each
    // recursion waits for one product and one sum every two samples. The second sample rounds
    // a little differently from a single step (in double precision, far below the float the
    // stage ends in). The limited run, and an odd last sample, take single steps.
    Run shaped;
    const auto inputSteps = [&]<bool limited, bool withPeak> (States& s, int from) {
        double h1 = s.hp[0], h2 = s.hp[1], o1 = s.peak1[0], o2 = s.peak1[1];
        for (int i = from; i < n; ++i)
        {
            const double h = bounded<limited> (feed[(size_t) i] + hpb * h1);
            y1[(size_t) i] = h;
            if constexpr (withPeak)
            {
                const double y = bounded<limited> (p1.runLast (h, h1, h2, o1, o2));
                o2 = o1;
                o1 = y;
                shaped[(size_t) i] = y;
            }
            h2 = h1;
            h1 = h;
        }
        if constexpr (! withPeak)
        {
            o1 = h1;   // a pass-through's outputs are its inputs
            o2 = h2;
        }
        s.hp = { h1, h2 };
        s.peak1 = { o1, o2 };
    };
    const auto inputPairs = [&]<bool withPeak> (States& s) {
        using cmn::Double2;
        auto hPrev = Double2::set (s.hp[1], s.hp[0]), yPrev = Double2::set (s.peak1[1], s.peak1[0]);   // two back, one back
        const auto hb = Double2::broadcast (hpb), hb2 = Double2::set (hpb, hpb * hpb);
        const auto b0 = Double2::broadcast (p1.b0), b1 = Double2::broadcast (p1.b1), b2 = Double2::broadcast (p1.b2);
        const auto a1 = Double2::broadcast (p1.a1);
        const auto c2 = Double2::set (p1.a2, p1.a1 * p1.a2), c1 = Double2::set (p1.a1, p1.a1 * p1.a1 + p1.a2);
        int i = 0;
        for (; i + 2 <= n; i += 2)
        {
            const auto f = Double2::load (feed.data() + i);
            const auto h = Double2::firstThenSecond (f, f + hb * f.firstInBoth()) + hb2 * hPrev.secondInBoth();
            h.store (y1.data() + i);
            if constexpr (withPeak)
            {
                const auto ff = (b0 * h + b1 * Double2::straddle (hPrev, h)) + b2 * hPrev;
                const auto y = (Double2::firstThenSecond (ff, ff + a1 * ff.firstInBoth()) + c2 * yPrev.firstInBoth()) + c1 * yPrev.secondInBoth();
                y.store (shaped.data() + i);
                yPrev = y;
            }
            hPrev = h;
        }
        s.hp = { hPrev.lane (1), hPrev.lane (0) };
        s.peak1 = withPeak ? std::array<double, 2> { yPrev.lane (1), yPrev.lane (0) } : s.hp;
        return i;
    };
    // Unlimited, the kept outputs are the stages' values, whose range decides the limited run.
    const bool withPeak = ! p1.passes();
    {
        auto s = st;
        if (withPeak)
            inputSteps.template operator()<false, true> (s, inputPairs.template operator()<true> (s));
        else
            inputSteps.template operator()<false, false> (s, inputPairs.template operator()<false> (s));
        if (largestMagnitude (y1.data(), n) > 1.0 || (withPeak && largestMagnitude (shaped.data(), n) > 1.0))
        {
            s = st;
            withPeak ? inputSteps.template operator()<true, true> (s, 0) : inputSteps.template operator()<true, false> (s, 0);
        }
        st = s;
    }
    const double* peaked = withPeak ? shaped.data() : y1.data();
    inPairs (
        n,
        [&] (int i) {
            using cmn::Double2;
            const auto h = Double2::load (y1.data() + i);
            kit::settle (h + Double2::load (gain.data() + i) * (Double2::load (peaked + i) - h)).storeFloats (y3.data() + i + 3);
        },
        [&] (int i) {
            const double h = y1[(size_t) i];
            y3[(size_t) i + 3] = static_cast<float> (settle (h + gain[(size_t) i] * (peaked[i] - h)));
        });
    st.up = { y3[(size_t) n + 2], y3[(size_t) n + 1], y3[(size_t) n] };

    // The clipped fine-rate samples by phase (0 the oldest of a sample's four), each behind the
    // three samples before the chunk; the history is kept newest first, four phases a sample.
    std::array<std::array<float, chunkLength + 3>, 4> fine;
    for (size_t j = 0; j < 4; ++j)
        for (size_t s = 0; s < 3; ++s)
            fine[j][2 - s] = st.fine[4 * s + 3 - j];

    // The clip of a limited v, 2 v - v |v|, needs no limit of its own: its exact value lies within
    // [-1, 1], and where the rounded square is a little small it exceeds 1 by less than half a
    // step of the floats above 1, so it rounds to 1.
    //
    // The decimator's taps, newest first, meet the phases from the newest (3) down and the
    // samples from the current one back.
    const auto tapInput = [&fine] (size_t k) { return fine[3 - k % 4].data() + 3 - (int) (k / 4); };
    // The drive's gain with the pre-clip gain, a power of two, folded in: scaling by it is exact,
    // so (g u) 2^s and (g 2^s) u round alike.
    std::array<float, chunkLength> gainF, w;
    for (int i = 0; i < n; ++i)
        gainF[(size_t) i] = static_cast<float> (gain[(size_t) i]) * preClipGain;

    // The interpolation and clip of the whole chunk first, then its decimation: a decimating
    // load spans the clip's stores of two neighbouring groups, which the processor cannot hand
    // on from its store queue while they are still in flight. The taps are broadcast once.
    using cmn::Float4;
    static const auto upTaps = [] {
        std::array<Float4, 16> t;
        for (size_t k = 0; k < 16; ++k)
            t[k] = Float4::broadcast (upFir[k]);
        return t;
    }();
    static const auto downTaps = [] {
        std::array<Float4, 16> t;
        for (size_t k = 0; k < 16; ++k)
            t[k] = Float4::broadcast (downFir[k]);
        return t;
    }();
    const int whole = n - n % 4;
    {
        const Float4 two = Float4::broadcast (2.0f);
        for (int i = 0; i < whole; i += 4)
        {
            const float* xi = y3.data() + i;
            const Float4 x0 = Float4::load (xi), x1 = Float4::load (xi + 1), x2 = Float4::load (xi + 2), x3 = Float4::load (xi + 3);
            const Float4 g = Float4::load (gainF.data() + i);
            for (size_t j = 0; j < 4; ++j)
            {
                const Float4 v = kit::clampUnit (g * (((upTaps[j] * x3 + upTaps[j + 4] * x2) + upTaps[j + 8] * x1) + upTaps[j + 12] * x0));
                (two * v - v * Float4::abs (v)).store (fine[j].data() + 3 + i);
            }
        }
    }
    for (int i = whole; i < n; ++i)
    {
        const float* xi = y3.data() + i;   // xi[3] the newest
        for (size_t j = 0; j < 4; ++j)
        {
            const float v = kit::clampUnit (gainF[(size_t) i] * (((upFir[j] * xi[3] + upFir[j + 4] * xi[2]) + upFir[j + 8] * xi[1]) + upFir[j + 12] * xi[0]));
            fine[j][(size_t) i + 3] = 2.0f * v - v * std::abs (v);
        }
    }
    for (int i = 0; i < whole; i += 4)
    {
        Float4 sum = Float4::zero();
        for (size_t k = 0; k < 16; ++k)
            sum = sum + downTaps[k] * Float4::load (tapInput (k) + i);
        sum.store (w.data() + i);
    }
    for (int i = whole; i < n; ++i)
    {
        float sum = 0.0f;
        for (size_t k = 0; k < 16; ++k)
            sum = sum + downFir[k] * tapInput (k)[i];
        w[(size_t) i] = sum;
    }
    for (size_t s = 0; s < 4; ++s)
        for (size_t j = 0; j < 4; ++j)
            st.fine[4 * s + 3 - j] = fine[j][(size_t) n + 2 - s];

    // Trim and level, the three tone peaks (a pass-through one only hands its input on).
    Run t, bufA;
    inPairs (
        n,
        [&] (int k) {
            using cmn::Double2;
            ((Double2::broadcast (trim) * kit::settle (Double2::loadFloats (w.data() + k))) * Double2::load (level.data() + k)).store (t.data() + k);
        },
        [&] (int k) { t[(size_t) k] = trim * settle ((double) w[(size_t) k]) * level[(size_t) k]; });
    // Gliding, every peak runs limited (the limit changes nothing on a value within [-1, 1], so
    // this is what the chunk-wide rule gives too), and the shelf's coefficients of each sample
    // are kept for the output stage.
    Run shelfB0, shelfB1, shelfA1;
    const double* c = bufA.data();
    if (toneGliding)
    {
        auto& now = toneCoefficientsNow;
        const std::array<std::array<double, 2>*, 3> ins { &st.peak2In, &st.peak3In, &st.peak4In };
        const std::array<std::array<double, 2>*, 3> outs { &st.peak2, &st.peak3, &st.peak4 };
        for (int i = 0; i < n; ++i)
        {
            for (size_t j = 0; j < numToneCoefficients; ++j)
                now[j] = kit::glideToward (now[j], toneTargets[j], a, 1.0e-12);
            double v = t[(size_t) i];
            for (size_t s = 0; s < 3; ++s)
            {
                const Biquad b { now[5 * s], now[5 * s + 1], now[5 * s + 2], now[5 * s + 3], now[5 * s + 4] };
                auto& x = *ins[s];
                auto& y = *outs[s];
                const double u = kit::clampUnit (b.runLast (v, x[0], x[1], y[0], y[1]));
                kit::shift (x, v);
                kit::shift (y, u);
                v = u;
            }
            bufA[(size_t) i] = v;
            shelfB0[(size_t) i] = now[15];
            shelfB1[(size_t) i] = now[16];
            shelfA1[(size_t) i] = now[17];
        }
    }
    else
    {
        c = toneSections ({ Section { &p2, &st.peak2In, &st.peak2 }, Section { &p3, &st.peak3In, &st.peak3 },
                            Section { &p4, &st.peak4In, &st.peak4 } },
                          t.data(), bufA.data(), n);
    }

    // The clean blend, the shelf blended by Tone, the output coupling and its limit. The blend
    // and the shelf's feed-forward terms are formed over the chunk first; then the shelf's and
    // the coupling's recursions run side by side, without the shelf's limit and without the
    // coupling's per-sample check for a value that is not finite; then the output's guard and
    // limit. A chunk in which the shelf left [-1, 1], or after which the coupling's state is not
    // finite (a value that is not finite stays so through the recursion), runs again one sample
    // at a time from the same states, the shelf limited where it needs the limit.
    Run clean, shelfFeed, coupled;
    inPairs (
        n,
        [&] (int k) {
            using cmn::Double2;
            const auto blended = (Double2::broadcast (blend4) * Double2::load (y1.data() + k)) * Double2::load (level.data() + k);
            kit::settle (Double2::load (c + k) + blended).store (clean.data() + k);
        },
        [&] (int k) { clean[(size_t) k] = settle (c[k] + blend4 * y1[(size_t) k] * level[(size_t) k]); });
    if (toneGliding)
    {
        for (int k = 0; k < n; ++k)
        {
            const double ek = clean[(size_t) k];
            const double yF = kit::clampUnit ((shelfB0[(size_t) k] * ek + shelfB1[(size_t) k] * st.shelfIn) + shelfA1[(size_t) k] * st.shelfOut);
            st.shelfIn = ek;
            st.shelfOut = yF;
            output[k] = static_cast<float> (settle (outputCoupling.process (kit::clampUnit (2.0 * (ek + tone[(size_t) k] * (yF - ek))))));
        }
        state = st;
        return;
    }
    shelfFeed[0] = sh0 * clean[0] + sh1 * st.shelfIn;
    for (int k = 1; k < n; ++k)
        shelfFeed[(size_t) k] = sh0 * clean[(size_t) k] + sh1 * clean[(size_t) k - 1];

    const double couplingGain = outputCoupling.getGain(), couplingPole = outputCoupling.getPole();
    double shelfOut = st.shelfOut, couplingIn = outputCoupling.getLastInput(), couplingOut = outputCoupling.getLastOutput();
    Run shelved;
    int k = 0;
    {
        // Two samples at a time, as the input's recursions (a non-finite first sample of a pair
        // reaches the second through the pair's feed, and the pair after it through both).
        using cmn::Double2;
        const auto sb = Double2::broadcast (shb), sb2 = Double2::set (shb, shb * shb);
        const auto cg = Double2::broadcast (couplingGain), cp = Double2::broadcast (couplingPole);
        const auto cp2 = Double2::set (couplingPole, couplingPole * couplingPole), two = Double2::broadcast (2.0);
        auto vPrev = Double2::broadcast (shelfOut), xPrev = Double2::broadcast (couplingIn), yPrev = Double2::broadcast (couplingOut);
        for (; k + 2 <= n; k += 2)
        {
            const auto f = Double2::load (shelfFeed.data() + k);
            const auto v = Double2::firstThenSecond (f, f + sb * f.firstInBoth()) + sb2 * vPrev.secondInBoth();
            v.store (shelved.data() + k);
            const auto ek = Double2::load (clean.data() + k);
            const auto x = kit::clampUnit (two * (ek + Double2::load (tone.data() + k) * (v - ek)));
            const auto g = cg * (x - Double2::straddle (xPrev, x));
            const auto y = Double2::firstThenSecond (g, g + cp * g.firstInBoth()) + cp2 * yPrev.secondInBoth();
            y.store (coupled.data() + k);
            vPrev = v;
            xPrev = x;
            yPrev = y;
        }
        if (k > 0)
        {
            shelfOut = vPrev.lane (1);
            couplingIn = xPrev.lane (1);
            couplingOut = std::isfinite (yPrev.lane (0)) ? yPrev.lane (1) : yPrev.lane (0);
        }
    }
    for (; k < n; ++k)
    {
        const double v = shelfFeed[(size_t) k] + shb * shelfOut;
        shelved[(size_t) k] = v;
        shelfOut = v;
        const double ek = clean[(size_t) k];
        const double x = kit::clampUnit (2.0 * (ek + tone[(size_t) k] * (v - ek)));
        couplingOut = couplingGain * (x - couplingIn) + couplingPole * couplingOut;
        couplingIn = x;
        coupled[(size_t) k] = couplingOut;
    }
    const bool needsLimit = largestMagnitude (shelved.data(), n) > 1.0;
    if (! needsLimit && std::isfinite (couplingOut))
    {
        st.shelfIn = clean[(size_t) n - 1];
        st.shelfOut = shelfOut;
        outputCoupling.setState (couplingIn, couplingOut);
        inPairs (
            n,
            [&] (int k) { kit::settle (cmn::Double2::load (coupled.data() + k)).storeFloats (output + k); },
            [&] (int k) { output[k] = static_cast<float> (settle (coupled[(size_t) k])); });
    }
    else
    {
        const auto outputPass = [&]<bool limited> {
            for (int k = 0; k < n; ++k)
            {
                const double ek = clean[(size_t) k];
                const double yF = bounded<limited> ((sh0 * ek + sh1 * st.shelfIn) + shb * st.shelfOut);
                st.shelfIn = ek;
                st.shelfOut = yF;
                output[k] = static_cast<float> (settle (outputCoupling.process (kit::clampUnit (2.0 * (ek + tone[(size_t) k] * (yF - ek))))));
            }
        };
        needsLimit ? outputPass.template operator()<true>() : outputPass.template operator()<false>();
    }
    state = st;
}

} // namespace qor
