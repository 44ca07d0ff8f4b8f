#pragma once

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace qor::test
{
/** One sinusoid of a test tone: frequency, amplitude, start phase (radians) and, when above 0,
    the time constant of its exponential decay in seconds. */
struct Partial
{
    double frequencyHz = 0.0;
    double amplitude = 0.0;
    double phase = 0.0;
    double decaySeconds = 0.0;
};

/** The sum of the partials, computed in double precision by rotating phasors. */
inline std::vector<float> synthesise (const std::vector<Partial>& partials, double sampleRate, int numSamples)
{
    std::vector<double> sum ((size_t) numSamples, 0.0);
    for (const auto& p : partials)
    {
        const double w = 2.0 * std::numbers::pi * p.frequencyHz / sampleRate;
        const double fade = p.decaySeconds > 0.0 ? std::exp (-1.0 / (p.decaySeconds * sampleRate)) : 1.0;
        const std::complex<double> step = fade * std::polar (1.0, w);
        std::complex<double> z = p.amplitude * std::polar (1.0, p.phase);
        for (int i = 0; i < numSamples; ++i)
        {
            if ((i & 4095) == 0) // renew from the exact value now and then
                z = p.amplitude * std::pow (fade, (double) i) * std::polar (1.0, p.phase + w * i);
            sum[(size_t) i] += z.imag();
            z *= step;
        }
    }
    return { sum.begin(), sum.end() };
}

/** Equal-tempered pitch of a semitone offset from A 440. */
inline double equalTempered (int semitonesFromA4) { return 440.0 * std::pow (2.0, semitonesFromA4 / 12.0); }

/** Nearest equal-tempered note to f (reference 440): note index from A (0..11) and the true
    deviation in cents. */
struct TrueNote
{
    int note;
    double cents;
};

inline TrueNote trueNote (double f)
{
    const double semis = 12.0 * std::log2 (f / 440.0);
    const int nearest = (int) std::lround (semis);
    return { ((nearest % 12) + 12) % 12, (semis - nearest) * 100.0 };
}
} // namespace qor::test
