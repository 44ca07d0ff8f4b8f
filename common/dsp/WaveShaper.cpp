#include "common/dsp/WaveShaper.h"

#include <array>
#include <utility>

namespace cmn
{
namespace
{
constexpr std::array<int, 5> factors { 1, 2, 4, 8, 12 };
constexpr int workMargin = 16;
// Taps per phase of the oversampling filter: it passes up to 0.44 of the base rate (19.4 kHz at
// 44.1 kHz) and rejects images and aliases from 0.56 of it on by about 90 dB.
constexpr int tapsPerPhase = 48;

int factorFor (int type) noexcept
{
    return factors[(size_t) (type >= 0 && type < (int) factors.size() ? type : 0)];
}

float smoothingFor (float oversampledPeriod) noexcept
{
    return 0.0167f / (oversampledPeriod + 0.0167f);
}

using CurveRunner = void (*) (float*, int, juce::SmoothedValue<float>&, bool, bool, shaper::State&) noexcept;

template <int Curve, bool Averaged>
inline float shapeOne (float x, const shaper::Factors& f, shaper::State& state, bool preGain) noexcept
{
    if constexpr (Averaged && shaper::hasAntiderivative<Curve>)
    {
        const float y = shaper::shapeAveraged<Curve> (state.previousInput, x, f, state);
        state.previousInput2 = state.previousInput;
        state.previousInput = x;
        return y;
    }
    else
        return shaper::shape<Curve> (x, f, state, preGain);
}

// One loop per curve so that the curve's branch is resolved outside the sample loop. With a steady
// drive the drive-derived factors are computed once per block.
template <int Curve, bool Averaged>
void runCurve (float* data, int numSamples, juce::SmoothedValue<float>& drive, bool moving, bool preGain,
               shaper::State& state) noexcept
{
    if (moving)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto f = shaper::makeFactors (Curve, shaper::driveShape (drive.getNextValue()));
            data[i] = shapeOne<Curve, Averaged> (data[i], f, state, preGain);
        }
    }
    else
    {
        const auto f = shaper::makeFactors (Curve, shaper::driveShape (drive.getTargetValue()));
        for (int i = 0; i < numSamples; ++i)
            data[i] = shapeOne<Curve, Averaged> (data[i], f, state, preGain);
    }
}

template <bool Averaged, std::size_t... I>
constexpr std::array<CurveRunner, sizeof...(I)> makeRunners (std::index_sequence<I...>)
{
    return { &runCurve<static_cast<int> (I), Averaged>... };
}

constexpr auto curveRunners = makeRunners<false> (std::make_index_sequence<shaper::numCurves>());
constexpr auto averagedRunners = makeRunners<true> (std::make_index_sequence<shaper::numCurves>());
} // namespace

WaveShaper::WaveShaper (int type, float sampleRate)
    : oversamplingType (type >= x1 && type <= x12 ? type : x1),
      factor (factorFor (oversamplingType)),
      oversampler (factor, tapsPerPhase)
{
    oversampledPeriod = 1.0f / (sampleRate * static_cast<float> (factor));
    state.smoothing = smoothingFor (oversampledPeriod);
    shaper::arcSineTable(); // built here rather than on the audio thread
}

void WaveShaper::prepare (int maxBlockSize)
{
    const int needed = factor * (maxBlockSize + workMargin);
    if (work.getNumSamples() < needed)
        work.setSize (1, needed, false, false, true);
}

void WaveShaper::reset() noexcept
{
    state.envelope = 0.25f;
    state.average = 0.0f;
    state.release = 0.25f;
    state.smoothing = smoothingFor (oversampledPeriod);
}

void WaveShaper::process (float* block, int numSamples, int curve, juce::SmoothedValue<float>& drive,
                          bool preGain) noexcept
{
    if (block == nullptr || numSamples <= 0)
        return;

    if (factor == 1)
    {
        // No resampling: the curve runs on the block itself.
        shapeWork (block, numSamples, curve, drive, preGain);
        return;
    }

    const int total = factor * numSamples;
    if (work.getNumSamples() < total)
        work.setSize (1, factor * (numSamples + workMargin), false, false, true); // unprepared size only

    auto* oversampled = work.getWritePointer (0);
    oversampler.up (block, oversampled, numSamples);
    shapeWork (oversampled, total, curve, drive, preGain);
    oversampler.down (oversampled, block, numSamples);
}

void WaveShaper::shapeWork (float* data, int numSamples, int curve, juce::SmoothedValue<float>& drive,
                            bool preGain) noexcept
{
    if (curve < 0 || curve >= shaper::numCurves)
        return;

    // Every curve keeps the last input, so a switch to an averaged curve starts from the true step.
    const float last = data[numSamples - 1];
    const float beforeLast = numSamples > 1 ? data[numSamples - 2] : state.previousInput;
    const auto& runners = antiderivativeCurves ? averagedRunners : curveRunners;
    runners[(size_t) curve](data, numSamples, drive, drive.isSmoothing(), preGain, state);
    state.previousInput2 = beforeLast;
    state.previousInput = last;
}
} // namespace cmn
