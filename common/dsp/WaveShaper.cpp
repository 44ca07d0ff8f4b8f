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

// One loop per curve so that the curve's branch is resolved outside the sample loop. With a steady
// drive the drive-derived factors are computed once per block.
template <int Curve>
void runCurve (float* data, int numSamples, juce::SmoothedValue<float>& drive, bool moving, bool preGain,
               shaper::State& state) noexcept
{
    if (moving)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto f = shaper::makeFactors (Curve, shaper::driveShape (drive.getNextValue()));
            data[i] = shaper::shape<Curve> (data[i], f, state, preGain);
        }
    }
    else
    {
        const auto f = shaper::makeFactors (Curve, shaper::driveShape (drive.getTargetValue()));
        for (int i = 0; i < numSamples; ++i)
            data[i] = shaper::shape<Curve> (data[i], f, state, preGain);
    }
}

template <std::size_t... I>
constexpr std::array<CurveRunner, sizeof...(I)> makeRunners (std::index_sequence<I...>)
{
    return { &runCurve<static_cast<int> (I)>... };
}

constexpr auto curveRunners = makeRunners (std::make_index_sequence<shaper::numCurves>());
} // namespace

WaveShaper::WaveShaper (int type, float sampleRate)
    : oversamplingType (type >= x1 && type <= x12 ? type : x1),
      factor (factorFor (oversamplingType)),
      oversampler (factor, tapsPerPhase)
{
    oversampledPeriod = 1.0f / (sampleRate * static_cast<float> (factor));
    state.smoothing = smoothingFor (oversampledPeriod);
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

    curveRunners[(size_t) curve](data, numSamples, drive, drive.isSmoothing(), preGain, state);
}
} // namespace cmn
