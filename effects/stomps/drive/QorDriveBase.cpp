#include "effects/stomps/drive/QorDriveBase.h"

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
    if (numSamples <= 0)
        return;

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

    auto st = state;
    for (int i = 0; i < numSamples; ++i)
    {
        const float xf = kit::flushInput (in[0][i]);

        st.drive = kit::denormalGuard ((1.0 - a) * driveT + a * st.drive);
        st.tone = kit::denormalGuard ((1.0 - a) * toneT + a * st.tone);
        st.level = kit::denormalGuard ((1.0 - a) * levelT + a * st.level);
        const double g = st.drive;

        const double y1 = settle ((double) (hp0 * xf) + hp1 * st.inputPrev + hpb * st.hp[0]);
        st.inputPrev = xf;
        const double y2 = settle (p1.run (y1, st.hp, st.peak1));
        shift (st.hp, y1);
        shift (st.peak1, y2);

        const double y3 = settle (y1 + g * (y2 - y1));

        // Four fine-rate samples, oldest (phase 0) first; the history is kept newest first.
        std::copy_backward (st.fine.begin(), st.fine.end() - 4, st.fine.end());
        for (size_t j = 0; j < 4; ++j)
        {
            const double u = g * (upFir[j] * y3 + upFir[j + 4] * st.up[0] + upFir[j + 8] * st.up[1] + upFir[j + 12] * st.up[2]);
            const double v = kit::denormalGuard (kit::clampUnit (u * preClipGain));
            st.fine[3 - j] = kit::clampUnit (2.0 * v - v * std::abs (v));
        }
        st.up = { y3, st.up[0], st.up[1] };

        const double w = settle (decimate (st.fine));
        const double t = trim * w * st.level;

        const double yA = settle (p2.run (t, st.peak2In, st.peak2));
        const double yB = settle (p3.run (yA, st.peak2, st.peak3));
        const double yC = settle (p4.run (yB, st.peak3, st.peak4));
        shift (st.peak2In, t);
        shift (st.peak2, yA);
        shift (st.peak3, yB);
        shift (st.peak4, yC);

        const double e = settle (yC + blend * y1 * 4.0 * st.level);
        const double yF = settle (sh0 * e + sh1 * st.shelfIn + shb * st.shelfOut);
        st.shelfIn = e;
        st.shelfOut = yF;

        out[0][i] = static_cast<float> (settle (outputCoupling.process (2.0 * (e + st.tone * (yF - e)))));
    }
    state = st;
}

} // namespace qor
