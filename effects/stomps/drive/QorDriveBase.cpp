#include "effects/stomps/drive/QorDriveBase.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#define QOR_DRIVE_SSE2 1
#endif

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

/** A direct-form-I stage over input and output histories (one and two samples back). */
struct Biquad
{
    double b0, b1, b2, a1, a2;
    double run (double x, const std::array<double, 2>& in, const std::array<double, 2>& out) const noexcept
    {
        return b0 * x + b1 * in[0] + b2 * in[1] + a1 * out[0] + a2 * out[1];
    }
};

using kit::shift;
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

void QorDriveBase::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    for (int done = 0; done < numSamples; done += chunkLength)
        processChunk (in[0] + done, out[0] + done, std::min (chunkLength, numSamples - done));
}

// The engine in three passes over a chunk, each a loop the processor can overlap from one sample
// to the next: the recursive input stages, the oversampled clipper (no recursion, so it runs
// over the whole chunk at once, one polyphase branch at a time), the recursive output stages.
// Every value is formed with the same operations in the same order as one sample at a time.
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
    const double preClipGain = voicing.clipGainShift >= 0 ? std::ldexp (16.0, voicing.clipGainShift + 1) : 16.0;
    const double trim = voicing.outTrim, blend = voicing.cleanBlend;

    // y3 keeps the three inputs of the interpolator before the chunk in front of it.
    std::array<double, chunkLength> y1, gain, tone, level, w;
    std::array<double, chunkLength + 3> y3;
    auto st = state;
    y3[0] = st.up[2];
    y3[1] = st.up[1];
    y3[2] = st.up[0];

    // A glide that has come to rest (its next step gives the value it holds) holds it for good.
    auto glide = [a, n] (double target, double& now, std::array<double, chunkLength>& values) {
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

    for (int i = 0; i < n; ++i)
    {
        const float xf = kit::flushInput (input[i]);
        const double g = gain[(size_t) i];

        const double h = settle ((double) (hp0 * xf) + hp1 * st.inputPrev + hpb * st.hp[0]);
        st.inputPrev = xf;
        const double y2 = settle (p1.run (h, st.hp, st.peak1));
        shift (st.hp, h);
        shift (st.peak1, y2);

        y1[(size_t) i] = h;
        y3[(size_t) i + 3] = settle (h + g * (y2 - h));
    }
    st.up = { y3[(size_t) n + 2], y3[(size_t) n + 1], y3[(size_t) n] };

    // The clipped fine-rate samples by phase (0 the oldest of a sample's four), each behind the
    // three samples before the chunk; the history is kept newest first, four phases a sample.
    std::array<std::array<double, chunkLength + 3>, 4> fine;
    for (size_t j = 0; j < 4; ++j)
        for (size_t s = 0; s < 3; ++s)
            fine[j][2 - s] = st.fine[4 * s + 3 - j];

    // The decimator's taps, newest first, meet the phases from the newest (3) down and the
    // samples from the current one back, summed tap by tap as one sample at a time sums them.
    const auto tapInput = [&fine] (size_t k) { return fine[3 - k % 4].data() + 3 - (int) (k / 4); };
    int i = 0;
#if QOR_DRIVE_SSE2
    {
        // Two samples at a time, each lane with the scalar loop's operations in its order: the
        // four phases of both, then their decimated sample.
        const __m128d pre = _mm_set1_pd (preClipGain), one = _mm_set1_pd (1.0), minusOne = _mm_set1_pd (-1.0);
        const __m128d two = _mm_set1_pd (2.0), signBit = _mm_set1_pd (-0.0);
        const __m128d guard = _mm_set1_pd (static_cast<double> (kit::guardConstant));
        for (; i + 2 <= n; i += 2)
        {
            const double* x = y3.data() + i;
            const __m128d x0 = _mm_loadu_pd (x), x1 = _mm_loadu_pd (x + 1), x2 = _mm_loadu_pd (x + 2), x3 = _mm_loadu_pd (x + 3);
            const __m128d g = _mm_loadu_pd (gain.data() + i);
            for (size_t j = 0; j < 4; ++j)
            {
                __m128d u = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (upFir[j]), x3), _mm_mul_pd (_mm_set1_pd (upFir[j + 4]), x2));
                u = _mm_add_pd (u, _mm_mul_pd (_mm_set1_pd (upFir[j + 8]), x1));
                u = _mm_add_pd (u, _mm_mul_pd (_mm_set1_pd (upFir[j + 12]), x0));
                u = _mm_mul_pd (g, u);
                const __m128d m = _mm_min_pd (one, _mm_max_pd (minusOne, _mm_mul_pd (u, pre)));
                const __m128d c = _mm_or_pd (_mm_and_pd (m, signBit), guard);
                const __m128d v = _mm_sub_pd (_mm_add_pd (m, c), c);
                const __m128d r = _mm_sub_pd (_mm_mul_pd (two, v), _mm_mul_pd (v, _mm_andnot_pd (signBit, v)));
                _mm_storeu_pd (fine[j].data() + 3 + i, _mm_min_pd (one, _mm_max_pd (minusOne, r)));
            }
            __m128d sum = _mm_setzero_pd();
            for (size_t k = 0; k < 16; ++k)
                sum = _mm_add_pd (sum, _mm_mul_pd (_mm_set1_pd (downFir[k]), _mm_loadu_pd (tapInput (k) + i)));
            _mm_storeu_pd (w.data() + i, sum);
        }
    }
#endif
    for (; i < n; ++i)
    {
        const double* x = y3.data() + i;   // x[3] the newest
        for (size_t j = 0; j < 4; ++j)
        {
            const double u = gain[(size_t) i] * (upFir[j] * x[3] + upFir[j + 4] * x[2] + upFir[j + 8] * x[1] + upFir[j + 12] * x[0]);
            const double v = kit::denormalGuard (kit::clampUnit (u * preClipGain));
            fine[j][(size_t) i + 3] = kit::clampUnit (2.0 * v - v * std::abs (v));
        }
        double sum = 0.0;
        for (size_t k = 0; k < 16; ++k)
            sum += (double) downFir[k] * tapInput (k)[i];
        w[(size_t) i] = sum;
    }

    for (size_t s = 0; s < 4; ++s)
        for (size_t j = 0; j < 4; ++j)
            st.fine[4 * s + 3 - j] = fine[j][(size_t) n + 2 - s];

#if QOR_DRIVE_SSE2
    // The output stages as a pipeline in two pairs of lanes: in one step the first peak takes
    // sample k and the second k - 2 (one pair), the third peak k - 4 and the shelf k - 6 (the
    // other pair), the output coupling then finishes sample k - 6. Each lane is one stage with
    // its own histories and the scalar form's operations in their order (the shelf as a section
    // whose x2 and y2 terms are zero); a lane's input is what the stage before it gave two
    // steps earlier, so the lanes of a step do not wait on each other. Where the pipeline fills
    // and drains, a lane outside the chunk keeps its histories as they are.
    auto coupling = outputCoupling;
    std::array<double, chunkLength> outA, outB, e;
    const auto pair = [] (double lo, double hi) { return _mm_set_pd (hi, lo); };
    const auto lo = [] (__m128d v) { return _mm_cvtsd_f64 (v); };
    const auto hi = [] (__m128d v) { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); };
    const __m128d one = _mm_set1_pd (1.0), minusOne = _mm_set1_pd (-1.0), signBit = _mm_set1_pd (-0.0);
    const __m128d guard = _mm_set1_pd (static_cast<double> (kit::guardConstant));
    const auto settle2 = [&] (__m128d v) {
        const __m128d c = _mm_or_pd (_mm_and_pd (v, signBit), guard);
        return _mm_min_pd (one, _mm_max_pd (minusOne, _mm_sub_pd (_mm_add_pd (v, c), c)));
    };
    struct Lanes
    {
        __m128d b0, b1, b2, a1, a2;   // coefficients, one stage a lane
        __m128d x1, x2, y1, y2;       // histories
        __m128d run (__m128d x) const noexcept
        {
            return _mm_add_pd (_mm_add_pd (_mm_add_pd (_mm_add_pd (_mm_mul_pd (b0, x), _mm_mul_pd (b1, x1)), _mm_mul_pd (b2, x2)),
                                          _mm_mul_pd (a1, y1)),
                               _mm_mul_pd (a2, y2));
        }
        void push (__m128d x, __m128d y) noexcept
        {
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
        }
        void push (__m128d x, __m128d y, __m128d keep) noexcept   // keep: the lanes that stand still
        {
            const auto pick = [keep] (__m128d old, __m128d now) { return _mm_or_pd (_mm_and_pd (keep, old), _mm_andnot_pd (keep, now)); };
            x2 = pick (x2, x1);
            x1 = pick (x1, x);
            y2 = pick (y2, y1);
            y1 = pick (y1, y);
        }
    };
    Lanes ab { pair (p2.b0, p3.b0), pair (p2.b1, p3.b1), pair (p2.b2, p3.b2), pair (p2.a1, p3.a1), pair (p2.a2, p3.a2),
               pair (st.peak2In[0], st.peak2[0]), pair (st.peak2In[1], st.peak2[1]),
               pair (st.peak2[0], st.peak3[0]), pair (st.peak2[1], st.peak3[1]) };
    Lanes cf { pair (p4.b0, sh0), pair (p4.b1, sh1), pair (p4.b2, 0.0), pair (p4.a1, shb), pair (p4.a2, 0.0),
               pair (st.peak3[0], st.shelfIn), pair (st.peak3[1], 0.0), pair (st.peak4[0], st.shelfOut), pair (st.peak4[1], 0.0) };

    const __m128d all = _mm_castsi128_pd (_mm_set1_epi32 (-1));
    const auto keepMask = [&] (bool keepLo, bool keepHi) { return pair (keepLo ? lo (all) : 0.0, keepHi ? lo (all) : 0.0); };
    const auto step = [&]<bool whole> (int k) {
        const bool a = whole || k < n, b = whole || (k >= 2 && k - 2 < n);
        const bool c = whole || (k >= 4 && k - 4 < n), f = whole || (k >= 6 && k - 6 < n);
        const double t = a ? trim * settle (w[(size_t) k]) * level[(size_t) k] : 0.0;
        const __m128d xab = pair (t, b ? outA[(size_t) k - 2] : 0.0);
        const __m128d yab = settle2 (ab.run (xab));
        if constexpr (whole)
            ab.push (xab, yab);
        else
            ab.push (xab, yab, keepMask (! a, ! b));
        if (a)
            outA[(size_t) k] = lo (yab);
        if (b)
            outB[(size_t) k - 2] = hi (yab);

        const __m128d xcf = pair (c ? outB[(size_t) k - 4] : 0.0, f ? e[(size_t) k - 6] : 0.0);
        const __m128d ycf = settle2 (cf.run (xcf));
        if constexpr (whole)
            cf.push (xcf, ycf);
        else
            cf.push (xcf, ycf, keepMask (! c, ! f));
        if (c)
        {
            const auto j = (size_t) k - 4;
            e[j] = settle (lo (ycf) + blend * y1[j] * 4.0 * level[j]);
        }
        if (f)
        {
            const auto m = (size_t) k - 6;
            output[m] = static_cast<float> (settle (coupling.process (2.0 * (e[m] + tone[m] * (hi (ycf) - e[m])))));
        }
    };
    constexpr int depth = 6;
    int k = 0;
    for (; k < std::min (depth, n); ++k)
        step.template operator()<false> (k);
    for (; k < n; ++k)
        step.template operator()<true> (k);
    for (; k < n + depth; ++k)
        step.template operator()<false> (k);

    st.peak2In = { lo (ab.x1), lo (ab.x2) };
    st.peak2 = { lo (ab.y1), lo (ab.y2) };
    st.peak3 = { hi (ab.y1), hi (ab.y2) };
    st.peak4 = { lo (cf.y1), lo (cf.y2) };
    st.shelfIn = hi (cf.x1);
    st.shelfOut = hi (cf.y1);
#else
    // The output stages as a pipeline: in one step the first peak takes sample i, the second
    // i - 1, the third i - 2 and the shelf and output coupling i - 3, so that the four
    // recursions of a step do not wait on each other. Each stage still takes its samples in
    // order and reads its input history from the stage before it, as one sample at a time does.
    std::array<double, chunkLength + 2> outA, outB, outC;   // each behind its two samples before the chunk
    outA[0] = st.peak2[1];
    outA[1] = st.peak2[0];
    outB[0] = st.peak3[1];
    outB[1] = st.peak3[0];
    outC[0] = st.peak4[1];
    outC[1] = st.peak4[0];
    auto coupling = outputCoupling;

    const auto stageA = [&] (int i) {
        const double t = trim * settle (w[(size_t) i]) * level[(size_t) i];
        const double yA = settle (p2.run (t, st.peak2In, st.peak2));
        shift (st.peak2In, t);
        shift (st.peak2, yA);
        outA[(size_t) i + 2] = yA;
    };
    const auto stageB = [&] (int i) {
        const double yB = settle (p3.run (outA[(size_t) i + 2], { outA[(size_t) i + 1], outA[(size_t) i] }, st.peak3));
        shift (st.peak3, yB);
        outB[(size_t) i + 2] = yB;
    };
    const auto stageC = [&] (int i) {
        const double yC = settle (p4.run (outB[(size_t) i + 2], { outB[(size_t) i + 1], outB[(size_t) i] }, st.peak4));
        shift (st.peak4, yC);
        outC[(size_t) i + 2] = yC;
    };
    const auto stageD = [&] (int i) {
        const double e = settle (outC[(size_t) i + 2] + blend * y1[(size_t) i] * 4.0 * level[(size_t) i]);
        const double yF = settle (sh0 * e + sh1 * st.shelfIn + shb * st.shelfOut);
        st.shelfIn = e;
        st.shelfOut = yF;
        output[i] = static_cast<float> (settle (coupling.process (2.0 * (e + tone[(size_t) i] * (yF - e)))));
    };
    // Where the pipeline fills and drains, a stage runs only on samples of the chunk.
    const auto partialStep = [&] (int i) {
        if (i < n)
            stageA (i);
        if (i >= 1 && i - 1 < n)
            stageB (i - 1);
        if (i >= 2 && i - 2 < n)
            stageC (i - 2);
        if (i >= 3 && i - 3 < n)
            stageD (i - 3);
    };
    constexpr int depth = 3;
    int step = 0;
    for (; step < std::min (depth, n); ++step)
        partialStep (step);
    for (; step < n; ++step)
    {
        stageA (step);
        stageB (step - 1);
        stageC (step - 2);
        stageD (step - 3);
    }
    for (; step < n + depth; ++step)
        partialStep (step);
#endif
    outputCoupling = coupling;
    state = st;
}

} // namespace qor
