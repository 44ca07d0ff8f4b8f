#include "common/dsp/PolyphaseOversampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cmn
{
namespace
{
// About 90 dB of stopband.
constexpr double kaiserBeta = 8.96;

double besselI0 (double x) noexcept
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 64 && term > 1.0e-20 * sum; ++k)
    {
        const double h = x / (2.0 * k);
        term *= h * h;
        sum += term;
    }
    return sum;
}

// Eight running sums in a fixed order: the compiler may vectorise them, and the result is the
// same for every call whatever the alignment of the data.
float dot (const float* a, const float* b, int n) noexcept
{
    float s[8] = {};
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k)
            s[k] += a[i + k] * b[i + k];
    for (int k = 0; i < n; ++i, ++k)
        s[k] += a[i] * b[i];
    return ((s[0] + s[4]) + (s[1] + s[5])) + ((s[2] + s[6]) + (s[3] + s[7]));
}
} // namespace

PolyphaseOversampler::PolyphaseOversampler (int newFactor, int tapsPerPhase)
    : factor (std::max (1, newFactor)), taps (std::max (2, tapsPerPhase)), length (factor * taps)
{
    // A symmetric prototype of factor·(taps - 1) + 1 taps (the remaining slots stay zero): its
    // delay, counted twice for the round trip, is then exactly taps - 1 base-rate samples.
    const int used = length - factor + 1;
    const double centre = 0.5 * (used - 1);
    const double cutoff = 1.0 / factor;  // twice the base Nyquist frequency over the oversampled rate
    prototype.assign ((size_t) length, 0.0f);
    std::vector<double> h ((size_t) used);
    double sum = 0.0;
    for (int k = 0; k < used; ++k)
    {
        const double t = k - centre;
        const double arg = std::numbers::pi * cutoff * t;
        const double sinc = t == 0.0 ? 1.0 : std::sin (arg) / arg;
        const double r = t / (centre + 1.0);
        const double window = besselI0 (kaiserBeta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (kaiserBeta);
        h[(size_t) k] = sinc * window;
        sum += h[(size_t) k];
    }
    for (int k = 0; k < used; ++k)
        prototype[(size_t) k] = (float) (h[(size_t) k] / sum);

    phases.assign ((size_t) length, 0.0f);
    for (int p = 0; p < factor; ++p)
        for (int j = 0; j < taps; ++j)
            phases[(size_t) (p * taps + j)] = (float) factor * prototype[(size_t) (p + j * factor)];

    latency = taps - 1;
    upHistory.assign ((size_t) (2 * taps), 0.0f);
    downHistory.assign ((size_t) (2 * length), 0.0f);
}

void PolyphaseOversampler::reset() noexcept
{
    std::fill (upHistory.begin(), upHistory.end(), 0.0f);
    std::fill (downHistory.begin(), downHistory.end(), 0.0f);
    upPos = downPos = 0;
}

void PolyphaseOversampler::up (const float* in, float* out, int numSamples) noexcept
{
    for (int m = 0; m < numSamples; ++m)
    {
        upPos = (upPos == 0 ? taps : upPos) - 1;
        upHistory[(size_t) upPos] = upHistory[(size_t) (upPos + taps)] = in[m];
        const float* newestFirst = upHistory.data() + upPos;
        for (int p = 0; p < factor; ++p)
            out[m * factor + p] = dot (phases.data() + p * taps, newestFirst, taps);
    }
}

void PolyphaseOversampler::down (const float* in, float* out, int numSamples) noexcept
{
    auto push = [this] (float v) noexcept {
        downPos = (downPos == 0 ? length : downPos) - 1;
        downHistory[(size_t) downPos] = downHistory[(size_t) (downPos + length)] = v;
    };
    for (int m = 0; m < numSamples; ++m)
    {
        const float* group = in + m * factor;
        push (group[0]);
        out[m] = dot (prototype.data(), downHistory.data() + downPos, length);
        for (int p = 1; p < factor; ++p)
            push (group[p]);
    }
}
} // namespace cmn
