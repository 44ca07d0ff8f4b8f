/*
 * Turns a band's type, frequency, Q and gain into normalised biquad coefficients and filters audio
 * through the resulting chain. Band fields are plain values until updateCoefficients runs design
 * and passes the result to both channel filters and to the display array that getResponse reads.
 * Appending a band or changing the sample rate does this at once. process then runs one channel
 * through the bands in list order, so each band works on the output of the one before it.
 */
#include "common/dsp/EqProcessor.h"

#include "common/core/MathUtil.h"

#include <algorithm>
#include <cmath>

namespace cmn
{
namespace
{
struct Biquad
{
    double b0, b1, b2, a1, a2; // normalised: a0 = 1
};

// Low pass, band pass, notch and all-pass through the bilinear variable n = 1 / tan (pi f / fs).
Biquad designBilinear (int type, double f, double fs, double q) noexcept
{
    // f must lie above 0, as n grows without bound towards it, and q must not be 0. At a quarter
    // of the sample rate n is 1, and with q = 1 this gives c = 1/3, a1 = 0 and a2 = 1/3.
    const double n = 1.0 / std::tan (juce::MathConstants<double>::pi * f / fs);
    const double c = 1.0 / (1.0 + n / q + n * n);
    const double a1 = 2.0 * c * (1.0 - n * n);
    const double a2 = c * (1.0 - n / q + n * n);

    switch (type)
    {
        case 1: return { c, 2.0 * c, c, a1, a2 };
        case 3: return { c * n / q, 0.0, -c * n / q, a1, a2 };
        case 4: return { c * (1.0 + n * n), a1, c * (1.0 + n * n), a1, a2 };
        // The numerator is the denominator in reverse order, which keeps the magnitude at 1 and
        // changes only the phase.
        default: return { a2, a1, 1.0, a1, a2 };
    }
}

Biquad designHighPass (double f, double fs, double q) noexcept
{
    // Works with the tangent itself, not its reciprocal, so f = 0 stays finite. The numerator 1,
    // -2, 1 sums to 0 at DC, and the gain at fs / 2 is 1.
    const double t = std::tan (juce::MathConstants<double>::pi * f / fs);
    const double c = 1.0 / (1.0 + t / q + t * t);
    return { c, -2.0 * c, c, 2.0 * c * (t * t - 1.0), c * (1.0 - t / q + t * t) };
}

// Shelves and peak in the Q form with A = sqrt (gain); the 1e-15 floor keeps a gain of 0 finite
// and frequencies below 2 Hz design as 2 Hz.
Biquad designWithGain (int type, double f, double fs, double q, double gain) noexcept
{
    const float a = std::sqrt (std::max (1.0e-15f, static_cast<float> (gain)));
    const double A = a;
    const double w = 2.0 * juce::MathConstants<double>::pi * std::max (f, 2.0) / fs;
    const double cs = std::cos (w);
    const double sn = std::sin (w);

    if (type == 8)
    {
        // At the centre the response is A * A, the gain itself: a gain of 4 gives A = 2 and a peak
        // of 4. With a gain of 1 numerator and denominator match.
        const double alpha = sn * 0.5 / q;
        const double a0 = 1.0 + alpha / A;
        const double b1 = -2.0 * cs / a0;
        return { (1.0 + alpha * A) / a0, b1, (1.0 - alpha * A) / a0, b1, (1.0 - alpha / A) / a0 };
    }

    const double beta = static_cast<double> (std::sqrt (a)) * sn / q;

    if (type == 6)
    {
        const double a0 = (A + 1.0) + (A - 1.0) * cs + beta;
        return { A * ((A + 1.0) - (A - 1.0) * cs + beta) / a0,
                 2.0 * A * ((A - 1.0) - (A + 1.0) * cs) / a0,
                 A * ((A + 1.0) - (A - 1.0) * cs - beta) / a0,
                 -2.0 * ((A - 1.0) + (A + 1.0) * cs) / a0,
                 ((A + 1.0) + (A - 1.0) * cs - beta) / a0 };
    }

    // The high shelf mirrors the low shelf by negating cs and both middle coefficients, so the
    // gain applies at fs / 2 while DC stays at 1.
    const double a0 = (A + 1.0) - (A - 1.0) * cs + beta;
    return { A * ((A + 1.0) + (A - 1.0) * cs + beta) / a0,
             -2.0 * A * ((A - 1.0) + (A + 1.0) * cs) / a0,
             A * ((A + 1.0) + (A - 1.0) * cs - beta) / a0,
             2.0 * ((A - 1.0) - (A + 1.0) * cs) / a0,
             ((A + 1.0) - (A - 1.0) * cs - beta) / a0 };
}

Biquad design (int type, double f, double fs, double q, double gain) noexcept
{
    switch (type)
    {
        case 2: return designHighPass (f, fs, q);
        case 6:
        case 7:
        case 8: return designWithGain (type, f, fs, q, gain);
        default: return designBilinear (type, f, fs, q);
    }
}
} // namespace

void EqProcessor::Band::ChannelFilter::setState (float s1, float s2) noexcept
{
    // processSamples holds the same lock for a block, so both values change together between
    // blocks.
    const juce::SpinLock::ScopedLockType lock (processLock);
    v1 = s1;
    v2 = s2;
}

void EqProcessor::Band::updateCoefficients() noexcept
{
    const auto d = design (type, frequency, sampleRate, q, gain);
    auto* c = coefficients.coefficients;
    c[0] = static_cast<float> (d.b0);
    c[1] = static_cast<float> (d.b1);
    c[2] = static_cast<float> (d.b2);
    c[3] = static_cast<float> (d.a1);
    c[4] = static_cast<float> (d.a2);

    filters[0].setCoefficients (coefficients);
    filters[1].setCoefficients (coefficients);

    display[0] = c[0];
    display[1] = c[1];
    display[2] = c[2];
    display[3] = 1.0;
    display[4] = c[3];
    display[5] = c[4];
}

std::complex<double> EqProcessor::Band::getResponse (double hz) const noexcept
{
    const double w = 2.0 * juce::MathConstants<double>::pi * hz / sampleRate;
    const auto zInv = std::exp (std::complex<double> (0.0, -w));
    const auto zInv2 = zInv * zInv;
    const auto num = display[0] + display[1] * zInv + display[2] * zInv2;
    const auto den = display[3] + display[4] * zInv + display[5] * zInv2;
    return num / den;
}

EqProcessor::EqProcessor() = default;

EqProcessor::~EqProcessor()
{
    // Weak references turn null first, so a holder that checks finds null while the rest is torn
    // down.
    masterReference.clear();
    listeners.clear();

    for (int i = bands.size(); --i >= 0;)
        bands.remove (i);
}

int EqProcessor::addFilter (int type, float frequency, float q, float gainDb)
{
    auto band = std::make_unique<Band>();
    band->setType (type);
    band->setFrequency (frequency);
    band->setRange (frequency, frequency);
    band->setSampleRate (sampleRate);
    band->setQ (q);
    band->setGain (decibelsToGain (gainDb));
    band->updateCoefficients();

    const int index = bands.size();
    bands.add (band.release());
    return index;
}

void EqProcessor::setSampleRate (double rate) noexcept
{
    // Written so that a NaN on either side counts as a change.
    if (rate == sampleRate)
        return;

    sampleRate = rate;

    for (auto* band : bands)
    {
        band->setSampleRate (rate);
        band->updateCoefficients();
    }
}

void EqProcessor::process (int channel, float* samples, int numSamples) noexcept
{
    // Read once per call, so a switch takes effect at the next block. Filter states stay as they
    // are while inactive.
    if (active.load (std::memory_order_relaxed) == 0)
        return;

    for (auto* band : bands)
        band->getFilter (channel).processSamples (samples, numSamples);
}
} // namespace cmn
