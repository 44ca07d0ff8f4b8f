/*
 * Runs a mono signal through a chain of identical recursive sections that share one coefficient
 * set but keep separate histories. The setters store parameters and most of them redesign the
 * coefficients at once; processBlock and processSample then apply them. A large frequency jump
 * first saves the present coefficients and histories as an old set, and processBlock runs both
 * sets over the same input and blends the results. Float and double versions of the sets exist
 * side by side, and only the selected one filters. Until a first design has run, the coefficients
 * are all zero and the output is silent.
 */
#include "common/dsp/CascadeFilter.h"

#include "common/core/MathUtil.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

namespace cmn
{
namespace
{
constexpr float twoPi = 6.283185f;
constexpr float maxCrossfadeRatio = 3.0f;

// The single-precision design keeps its historical constant; the double one uses 2 pi itself.
template <typename T>
constexpr T twoPiOf() noexcept
{
    if constexpr (std::is_same_v<T, float>)
        return twoPi;
    else
        return 2.0 * std::numbers::pi;
}

template <typename T>
constexpr T denormalOffsetOf() noexcept
{
    if constexpr (std::is_same_v<T, float>)
        return kDenormalOffset;
    else
        return kDenormalOffsetDouble;
}
} // namespace

void CascadeFilter::init (int newType, int newOrder, float newSampleRate, float frequencyHz, float q)
{
    sampleRate = newSampleRate;
    sampleRateInt = roundHalfEvenToInt (newSampleRate);
    type = newType;
    // Order 5 is the highest: order + 1 sections must fit the six states of a bank.
    order = std::clamp (newOrder, 0, maxSections - 1);
    quality = q;
    // Setting up again discards an earlier gain, so setGain has to follow init.
    gain = 1.0f;
    zeroStates();
    coefficients = {};
    oldCoefficients = {};
    crossfadePending = false;
    crossfadeDone = 0;
    fresh = false;
    previousAboveLimit = false;
    aboveLimit = false;

    // The raw value goes through the same path as any later change, so a frequency below 1/30 Hz or
    // just below Nyquist fades the first block in from the zeroed old set.
    frequency = frequencyHz;
    setFrequency (frequencyHz);
    // The first setFrequency after init starts no fade of its own, however far it jumps, and
    // clears this flag.
    fresh = true;
}

void CascadeFilter::reserve (int maxBlockSize)
{
    if (scratch.getNumSamples() < maxBlockSize)
        scratch.setSize (1, maxBlockSize, false, false, true);
}

// Uses integer halves of the rounded rate: 44100 Hz gives 22050 - 500 = 21550 Hz.
float CascadeFilter::nearNyquistLimit() const noexcept
{
    return static_cast<float> (sampleRateInt / 2 - 500);
}

// Decides on a fade by comparing the new frequency with the one in force, so the comparison and
// the snapshot must both come before the frequency and coefficients are replaced.
void CascadeFilter::setFrequency (float hz) noexcept
{
    const float f = hz < 0.1f ? 0.1f : hz;
    // The ratio is inverted when below 1, so jumps up and down count alike: 1000 to 200 Hz gives 5
    // and fades, 1000 to 400 Hz gives 2.5 and does not.
    float ratio = frequency / f;
    if (ratio < 1.0f)
        ratio = 1.0f / ratio;

    previousAboveLimit = aboveLimit;
    aboveLimit = f > nearNyquistLimit();

    if (ratio > maxCrossfadeRatio || aboveLimit != previousAboveLimit)
    {
        // The histories go with the coefficients so that the old response continues without a
        // break. Another large jump during a fade replaces the old set and starts the fade again
        // from its beginning.
        oldCoefficients = coefficients;
        old = current;
        oldPreciseCoefficients = preciseCoefficients;
        preciseOld = preciseCurrent;
        if (! fresh)
        {
            crossfadePending = true;
            crossfadeDone = 0;
        }
    }

    frequency = f;
    updateCoefficients();
    fresh = false;
}

// The new response applies from the next sample without a fade of its own, and the section
// histories carry over.
void CascadeFilter::setType (int newType) noexcept
{
    type = newType;
    updateCoefficients();
}

void CascadeFilter::setOrder (int newOrder) noexcept
{
    order = std::clamp (newOrder, 0, maxSections - 1);
    // The old set has just as many sections as the new one only while the order stands still, so a
    // running fade cannot survive this change.
    crossfadePending = false;
    crossfadeDone = 0;
    zeroStates();
    updateCoefficients();
}

// Only stores the value; it reaches the sound at the next coefficient update, for example through
// setFrequency or setType.
void CascadeFilter::setGain (float linearGain) noexcept
{
    gain = linearGain;
}

void CascadeFilter::setDoublePrecision (bool on) noexcept
{
    precise = on;
    crossfadePending = false;
    crossfadeDone = 0;
    // The bank being switched to may hold histories from its last use, so both start from zero.
    // The redesign below is needed too, because the double coefficients are not kept up to date
    // while double precision is off.
    zeroStates();
    updateCoefficients();
}

void CascadeFilter::clear() noexcept
{
    crossfadePending = false;
    crossfadeDone = 0;
    zeroStates();
}

void CascadeFilter::zeroStates() noexcept
{
    current = {};
    old = {};
    preciseCurrent = {};
    preciseOld = {};
}

// Repairs the stored parameters before designing: a negative Q becomes 0 and an unknown type
// becomes the one-pole low-pass. The design and the processing loops rely on type and poles
// agreeing.
void CascadeFilter::updateCoefficients() noexcept
{
    if (quality < 0.0f)
        quality = 0.0f;
    if (type < 0 || type > highShelf)
        type = onePoleLowPass;

    poles = type <= onePoleHighPass ? 1 : 2;
    coefficients = design<float>();
    if (precise)
        preciseCoefficients = design<double>();
}

template <typename T>
std::array<T, 5> CascadeFilter::design() const noexcept
{
    const auto sections = static_cast<T> (numSections());
    const T quality_ = quality, gain_ = gain, frequency_ = frequency, sampleRate_ = sampleRate;
    // Takes the n-th root for n sections, so the per-section values multiply back to the set one:
    // Q 8 over three sections is 2 each. A Q of 1 or less is used unchanged in every section.
    const T q = (order > 0 && quality_ > T (1)) ? std::pow (quality_, T (1) / sections) : quality_;
    const T g = order > 0 ? std::pow (gain_, T (1) / sections) : gain_;

    std::array<T, 5> c {};

    if (frequency > nearNyquistLimit())
    {
        // Just below Nyquist the design is unusable; each type falls back to its limit behaviour.
        switch (type)
        {
            // Gives y = 0.5 (x - x1), which is 0 at DC and 1 at Nyquist.
            case onePoleHighPass: c[0] = T (0.5); c[1] = T (-0.5); break;
            // The coefficients stay zero, so these two types are silent here.
            case highPass:
            case bandPass: break;
            case lowShelf: c[0] = g; break;
            // A lone b0 of 1 passes the signal through unchanged.
            default: c[0] = T (1); break;
        }
        return c;
    }

    const T w = frequency_ < T (0.1f) ? T (0.6283185f) / sampleRate_ : twoPiOf<T>() * frequency_ / sampleRate_;
    const T s = std::sin (w);
    const T cw = std::cos (w);
    const T one = 1, two = 2;

    switch (type)
    {
        case onePoleLowPass:
        {
            // The feedback terms are stored with the sign that lets the loops add them. Here b0 =
            // 1 - p makes the gain at DC exactly 1.
            const T p = std::exp (-w);
            c = { one - p, 0, 0, p, 0 };
            break;
        }
        case onePoleHighPass:
        {
            const T p = std::exp (-w);
            c = { (one + p) / two, -(one + p) / two, 0, p, 0 };
            break;
        }
        case lowPass:
        {
            const T alpha = s / (two * q);
            const T a0 = one + alpha;
            c = { (one - cw) / (two * a0), (one - cw) / a0, (one - cw) / (two * a0), two * cw / a0, -(one - alpha) / a0 };
            break;
        }
        case highPass:
        {
            const T alpha = s / (two * q);
            const T a0 = one + alpha;
            c = { (one + cw) / (two * a0), -(one + cw) / a0, (one + cw) / (two * a0), two * cw / a0, -(one - alpha) / a0 };
            break;
        }
        case bandPass:
        {
            // Constant-peak band-pass, lifted by sqrt(q + 1).
            const T alpha = s / (two * q);
            const T a0 = one + alpha;
            const T k = std::sqrt (q + one);
            c = { k * alpha / a0, 0, -k * alpha / a0, two * cw / a0, -(one - alpha) / a0 };
            break;
        }
        case notch:
        {
            // Q enters as its square root, so a Q of 4 gives the width that 2 gives in the
            // low-pass formula.
            const T alpha = s / (two * std::sqrt (q));
            const T a0 = one + alpha;
            c = { one / a0, -two * cw / a0, one / a0, two * cw / a0, -(one - alpha) / a0 };
            break;
        }
        case peak:
        {
            // With A = 1 the numerator equals the denominator and the section is flat; the same
            // holds for both shelves.
            const T A = g;
            const T alpha = s / (T (6) * q);
            const T a0 = one + alpha / A;
            c = { (one + alpha * A) / a0, -two * cw / a0, (one - alpha * A) / a0, two * cw / a0, -(one - alpha / A) / a0 };
            break;
        }
        case lowShelf:
        {
            const T A = g;
            const T beta = s * std::sqrt (A) / std::sqrt (q);
            const T a0 = (A + one) + (A - one) * cw + beta;
            c = { A * ((A + one) - (A - one) * cw + beta) / a0, two * A * ((A - one) - (A + one) * cw) / a0,
                  A * ((A + one) - (A - one) * cw - beta) / a0, two * ((A - one) + (A + one) * cw) / a0,
                  -((A + one) + (A - one) * cw - beta) / a0 };
            break;
        }
        case highShelf:
        default:
        {
            const T A = g;
            const T beta = s * std::sqrt (A) / std::sqrt (q);
            const T a0 = (A + one) - (A - one) * cw + beta;
            c = { A * ((A + one) + (A - one) * cw + beta) / a0, -two * A * ((A - one) + (A + one) * cw) / a0,
                  A * ((A + one) + (A - one) * cw - beta) / a0, -two * ((A - one) - (A + one) * cw) / a0,
                  -((A + one) - (A - one) * cw - beta) / a0 };
            break;
        }
    }
    return c;
}

// Filters the whole block through one section before the next, in place. Each section's output is
// narrowed to float on the way, even in double precision; only the histories keep the full type.
template <typename T>
void CascadeFilter::runSections (float* data, int numSamples, const std::array<T, 5>& c, Bank<T>& bank, int sections,
                                 int numPoles) noexcept
{
    const T b0 = c[0], b1 = c[1], b2 = c[2], a1 = c[3], a2 = c[4];
    constexpr T offset = denormalOffsetOf<T>();

    for (int k = 0; k < sections; ++k)
    {
        auto st = bank[(size_t) k];

        if (numPoles == 2)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const T x = data[i];
                const T y = b0 * x + b1 * st.x1 + b2 * st.x2 + a1 * st.y1 + a2 * st.y2;
                st.x2 = st.x1;
                st.x1 = x;
                st.y2 = st.y1;
                // The offset goes into the feedback only, not into the output sample, and keeps a
                // decaying tail out of the slow denormal range.
                st.y1 = y + offset;
                data[i] = static_cast<float> (y);
            }
        }
        else if (numPoles == 1)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const T x = data[i];
                const T y = b0 * x + b1 * st.x1 + a1 * st.y1;
                st.x1 = x;
                st.y1 = y + offset;
                data[i] = static_cast<float> (y);
            }
        }

        bank[(size_t) k] = st;
    }
}

void CascadeFilter::processBlock (float* data, int numSamples) noexcept
{
    // The old set runs only over the samples the fade still covers: the rest of the block, or of a
    // fixed-length fade that this block begins or goes on with.
    const int fadeTotal = crossfadeLength > 0 ? crossfadeLength : numSamples;
    const int fadeFrom = crossfadeLength > 0 ? crossfadeDone : 0;
    // With a length of 1000 and blocks of 512, the first block fades 512 samples and the second
    // the remaining 488. If the length is cut below what has been played, this turns negative,
    // nothing is blended and the fade ends below.
    const int fading = crossfadePending && numSamples > 0 ? std::min (numSamples, fadeTotal - fadeFrom) : 0;

    if (fading > 0)
    {
        if (scratch.getNumSamples() < fading)
            scratch.setSize (1, fading, false, false, true); // only when no reserve covered it

        auto* oldOut = scratch.getWritePointer (0);
        // The input must be copied before the new set filters it in place, as both sets need the
        // same samples.
        std::copy (data, data + fading, oldOut);
        if (precise)
            runSections (oldOut, fading, oldPreciseCoefficients, preciseOld, numSections(), poles);
        else
            runSections (oldOut, fading, oldCoefficients, old, numSections(), poles);
    }

    if (precise)
        runSections (data, numSamples, preciseCoefficients, preciseCurrent, numSections(), poles);
    else
        runSections (data, numSamples, coefficients, current, numSections(), poles);

    if (fading > 0)
    {
        const auto* oldOut = scratch.getReadPointer (0);
        const float n = static_cast<float> (fadeTotal);
        for (int i = 0; i < fading; ++i)
        {
            // Dividing by the whole fade length continues the ramp across blocks. A fade of 4 runs
            // 0, 0.25, 0.5, 0.75, so it starts on the old response and the sample after it is
            // fully new.
            const float t = static_cast<float> (fadeFrom + i) / n;
            data[i] = t * data[i] + (1.0f - t) * oldOut[i];
        }
    }

    crossfadeDone = fadeFrom + fading;
    if (crossfadeDone >= fadeTotal)
    {
        crossfadePending = false;
        crossfadeDone = 0;
    }
}

float CascadeFilter::processSample (float x) noexcept
{
    crossfadePending = false;
    crossfadeDone = 0;
    return precise ? runSample (x, preciseCoefficients, preciseCurrent) : runSample (x, coefficients, current);
}

// Takes one sample through all sections, updating the bank directly. The value between sections
// stays in T and is narrowed once at the end, so double precision results can differ slightly from
// processBlock.
template <typename T>
float CascadeFilter::runSample (float input, const std::array<T, 5>& c, Bank<T>& bank) noexcept
{
    constexpr T offset = denormalOffsetOf<T>();
    const int sections = numSections();
    T x = input;

    if (poles == 2)
    {
        for (int k = 0; k < sections; ++k)
        {
            auto& st = bank[(size_t) k];
            const T y = c[0] * x + c[1] * st.x1 + c[2] * st.x2 + c[3] * st.y1 + c[4] * st.y2;
            st.x2 = st.x1;
            st.x1 = x;
            st.y2 = st.y1;
            st.y1 = y + offset;
            x = y;
        }
    }
    else if (poles == 1)
    {
        for (int k = 0; k < sections; ++k)
        {
            auto& st = bank[(size_t) k];
            const T y = c[0] * x + c[1] * st.x1 + c[3] * st.y1;
            st.x1 = x + offset;
            st.y1 = y;
            x = y;
        }
    }

    return static_cast<float> (x);
}
} // namespace cmn
