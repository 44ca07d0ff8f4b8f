#pragma once

#include "effects/model/QorEffectDsp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

namespace qor::test
{
/** Two channels in and out plus the dry key, as the chain hands them to a model. */
struct StereoSignal
{
    std::vector<float> left, right, dry;

    explicit StereoSignal (size_t n = 0) : left (n), right (n), dry (n) {}
    size_t size() const noexcept { return left.size(); }
};

/** Runs a model over a signal in blocks of blockSize (the last may be shorter) and returns both
    outputs; the key channel is the signal's dry channel. */
inline StereoSignal runModel (QorEffectDsp& model, const StereoSignal& input, int blockSize)
{
    StereoSignal output (input.size());
    output.dry = input.dry;
    for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, input.size() - start);
        const float* in[] = { input.left.data() + start, input.right.data() + start, input.dry.data() + start };
        float* out[] = { output.left.data() + start, output.right.data() + start };
        model.process (nullptr, in, out, n);
    }
    return output;
}

/** runModel with one parameter change made at the start of the block that begins at changeAt
    (a multiple of blockSize), as the chain-update thread would between two blocks. */
inline StereoSignal runModelWithChange (QorEffectDsp& model, const StereoSignal& input, int blockSize, size_t changeAt,
                                        int index, float value)
{
    StereoSignal output (input.size());
    output.dry = input.dry;
    for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
    {
        if (start == changeAt)
            model.setParameter (index, value);
        const int n = (int) std::min ((size_t) blockSize, input.size() - start);
        const float* in[] = { input.left.data() + start, input.right.data() + start, input.dry.data() + start };
        float* out[] = { output.left.data() + start, output.right.data() + start };
        model.process (nullptr, in, out, n);
    }
    return output;
}

/** A reference for a glided gain, computed on its own in double precision: the value moves from
    `from` towards `to` by the one-pole glide that falls by 60 dB in 40 ms, one step per sample
    from sample changeAt on. */
inline std::vector<double> glidedGain (double from, double to, size_t n, size_t changeAt, double sampleRate)
{
    const double g = std::pow (0.001, 1.0 / (0.040 * sampleRate));
    std::vector<double> gain (n, from);
    double now = from;
    for (size_t i = changeAt; i < n; ++i)
    {
        now = g * now + (1.0 - g) * to;
        gain[i] = now;
    }
    return gain;
}

/** Checks a model's parameter table against a transcription written as text, one row per line:
    "name | kind | values | step | min | max | default | flag flag flag" (an empty name is "-"). */
inline ::testing::AssertionResult tableMatches (const QorEffectDsp& model, const char* transcription)
{
    const auto lines = juce::StringArray::fromLines (juce::String (transcription).trim());
    if (model.getParamCount() != lines.size())
        return ::testing::AssertionFailure() << "rows: " << model.getParamCount() << " vs " << lines.size();
    for (int i = 0; i < lines.size(); ++i)
    {
        auto cells = juce::StringArray::fromTokens (lines[i], "|", "");
        cells.trim();
        if (cells.size() != 8)
            return ::testing::AssertionFailure() << "bad transcription line " << i;
        const auto& d = model.getParamTable()[i];
        const auto name = cells[0] == "-" ? juce::String() : cells[0];
        const auto flags = juce::StringArray::fromTokens (cells[7], " ", "");
        const bool same = d.name == name && static_cast<int> (d.kind) == cells[1].getIntValue() && d.valueCount == cells[2].getFloatValue()
                          && d.step == cells[3].getFloatValue() && d.min == cells[4].getFloatValue()
                          && d.max == cells[5].getFloatValue() && d.defaultValue == cells[6].getFloatValue()
                          && flags.size() == 3 && d.flags[0] == flags[0].getIntValue() && d.flags[1] == flags[1].getIntValue()
                          && d.flags[2] == flags[2].getIntValue();
        if (! same)
            return ::testing::AssertionFailure() << "row " << i << " differs from \"" << lines[i] << "\"";
    }
    return ::testing::AssertionSuccess();
}

/** -60 dBFS: the largest step a parameter change may leave against its smoothed reference. */
inline constexpr double clickLimit = 0.001;

/** The same signal on both channels and the key. */
inline StereoSignal mono (const std::vector<float>& x)
{
    StereoSignal s (x.size());
    s.left = s.right = s.dry = x;
    return s;
}

inline std::vector<float> sine (double freqHz, double amplitude, size_t n, double sampleRate = 44100.0)
{
    std::vector<float> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = (float) (amplitude * std::sin (2.0 * std::numbers::pi * freqHz * (double) i / sampleRate));
    return x;
}

inline std::vector<float> noise (size_t n, double amplitude, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> x (n);
    for (auto& v : x)
        v = (float) amplitude * dist (rng);
    return x;
}

inline std::vector<float> impulse (size_t n, float height = 1.0f, size_t at = 0)
{
    std::vector<float> x (n, 0.0f);
    x[at] = height;
    return x;
}

inline double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
}

/** Amplitude of the f Hz component of x[from, to) at rate sr (a single-bin DFT). */
inline double amplitudeAt (const std::vector<float>& x, double f, double sr, size_t from, size_t to)
{
    std::complex<double> sum {};
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * std::polar (1.0, -2.0 * std::numbers::pi * f * (double) i / sr);
    return 2.0 * std::abs (sum) / (double) (to - from);
}

/** Gain in dB of a response to a steady input, measured over the second half of both. */
inline double gainDb (const std::vector<float>& input, const std::vector<float>& output)
{
    const size_t from = input.size() / 2;
    return 20.0 * std::log10 (rms (output, from, output.size()) / rms (input, from, input.size()));
}

/** The index of the largest magnitude at or after from: the delay of an impulse response. */
inline size_t peakIndex (const std::vector<float>& x, size_t from = 0)
{
    size_t best = from;
    for (size_t i = from; i < x.size(); ++i)
        if (std::abs (x[i]) > std::abs (x[best]))
            best = i;
    return best;
}

/** The first index whose magnitude exceeds threshold, or x.size(). */
inline size_t firstAbove (const std::vector<float>& x, float threshold, size_t from = 0)
{
    for (size_t i = from; i < x.size(); ++i)
        if (std::abs (x[i]) > threshold)
            return i;
    return x.size();
}

inline bool allFinite (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); });
}

inline float maxAbs (const std::vector<float>& x)
{
    float m = 0.0f;
    for (float v : x)
        m = std::max (m, std::abs (v));
    return m;
}
} // namespace qor::test
