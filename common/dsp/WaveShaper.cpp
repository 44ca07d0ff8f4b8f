#include "common/dsp/WaveShaper.h"

#include <array>
#include <utility>
#include <vector>

namespace cmn
{
namespace
{
constexpr std::array<int, 5> factors { 1, 2, 4, 8, 12 };
constexpr int maxShaperPrimingPasses = 4096;
constexpr int workMargin = 16;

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
    : oversamplingType (type >= x1 && type <= x12 ? type : x1)
{
    factor = factors[(size_t) oversamplingType];
    factorD = factor;
    invFactorD = 1.0 / factorD;
    oversampledPeriod = 1.0f / (sampleRate * static_cast<float> (factor));
    state.smoothing = smoothingFor (oversampledPeriod);

    if (factor > 1)
        prime();
}

void WaveShaper::prime()
{
    // A converter only yields output once it holds enough input ahead of the output position. Feeding
    // silence one base-rate sample at a time until a call comes back complete leaves exactly that much
    // in hand, so every later call consumes its whole input and fills its whole output.
    const std::vector<float> silence ((size_t) factor, 0.0f);
    std::vector<float> sink ((size_t) factor, 0.0f);

    for (int pass = 0; pass < maxShaperPrimingPasses; ++pass)
    {
        upsampler.process (silence.data(), sink.data(), 1, factor, factorD);
        if (upsampler.getError() != 0 || upsampler.getFramesGenerated() == factor)
            break;
    }

    for (int pass = 0; pass < maxShaperPrimingPasses; ++pass)
    {
        downsampler.process (silence.data(), sink.data(), factor, 1, invFactorD);
        if (downsampler.getError() != 0 || downsampler.getFramesGenerated() == 1)
            break;
    }
}

void WaveShaper::prepare (int maxBlockSize)
{
    const int needed = factor * (maxBlockSize + workMargin);
    if (work.getNumSamples() < needed)
        work.setSize (1, needed, false, false, true);
    upsampler.reserve (maxBlockSize);
    downsampler.reserve (factor * maxBlockSize);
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
    upsampler.process (block, oversampled, numSamples, total, factorD);
    shapeWork (oversampled, total, curve, drive, preGain);
    downsampler.process (oversampled, block, total, numSamples, invFactorD);
}

void WaveShaper::shapeWork (float* data, int numSamples, int curve, juce::SmoothedValue<float>& drive,
                            bool preGain) noexcept
{
    if (curve < 0 || curve >= shaper::numCurves)
        return;

    curveRunners[(size_t) curve](data, numSamples, drive, drive.isSmoothing(), preGain, state);
}
} // namespace cmn
