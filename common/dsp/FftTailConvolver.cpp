#include "common/dsp/FftTailConvolver.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace cmn
{
namespace
{
void multiplyAccumulate (SpectrumBuffer& acc, const SpectrumBuffer& a, const SpectrumBuffer& b, size_t bins) noexcept
{
    float* __restrict accRe = acc.real();
    float* __restrict accIm = acc.imag();
    const float* __restrict aRe = a.real();
    const float* __restrict aIm = a.imag();
    const float* __restrict bRe = b.real();
    const float* __restrict bIm = b.imag();

    for (size_t k = 0; k < bins; ++k)
    {
        accRe[k] += aRe[k] * bRe[k] - aIm[k] * bIm[k];
        accIm[k] += aRe[k] * bIm[k] + aIm[k] * bRe[k];
    }
}

bool isPowerOfTwo (size_t n) noexcept
{
    return n > 0 && (n & (n - 1)) == 0;
}
} // namespace

FftTailConvolver::FftTailConvolver() = default;

FftTailConvolver::~FftTailConvolver()
{
    reset();
}

bool FftTailConvolver::init (size_t stepLength, size_t tailPartition, const float* tail, size_t length)
{
    reset();

    try
    {
        if (build (stepLength, tailPartition, tail, length))
            return true;
    }
    catch (const std::bad_alloc&)
    {
    }

    reset();
    return false;
}

bool FftTailConvolver::build (size_t stepLength, size_t tailPartition, const float* tail, size_t length)
{
    if (tail == nullptr || length == 0 || ! isPowerOfTwo (stepLength) || ! isPowerOfTwo (tailPartition)
        || tailPartition < minStepsPerBlock * stepLength)
        return false;

    const auto t = tailPartition;
    const auto count = (length + t - 1) / t;
    fft.setSize (2 * t);

    if (! transform.resize (2 * t) || ! window.resize (2 * t) || ! outputs[0].resize (t) || ! outputs[1].resize (t)
        || ! accumulator.resize (t + 1))
        return false;

    impulseSpectra.reserve (count);
    inputSpectra.reserve (count);

    for (size_t k = 0; k < count; ++k)
    {
        const auto start = k * t;
        transform.zero();
        std::memcpy (transform.getData(), tail + start, std::min (t, length - start) * sizeof (float));

        auto spectrum = std::make_unique<SpectrumBuffer>();
        auto input = std::make_unique<SpectrumBuffer>();

        if (! spectrum->resize (t + 1) || ! input->resize (t + 1))
            return false;

        fft.getCalc().forward (transform.getData(), spectrum->real(), spectrum->imag());
        impulseSpectra.push_back (std::move (spectrum));
        inputSpectra.push_back (std::move (input));
    }

    step = stepLength;
    partition = t;
    stepsPerBlock = t / stepLength;
    numBins = t + 1;
    numPartitions = count;
    position = 0;
    stepIndex = 1;
    newestSlot = 0;
    playingIndex = 0;
    return true;
}

void FftTailConvolver::reset() noexcept
{
    impulseSpectra.clear();
    inputSpectra.clear();
    accumulator.clear();
    window.clear();
    transform.clear();
    outputs[0].clear();
    outputs[1].clear();
    fft.setSize (0);
    step = partition = stepsPerBlock = numPartitions = numBins = 0;
    position = newestSlot = 0;
    stepIndex = 1;
    playingIndex = 0;
}

void FftTailConvolver::process (const float* input, float* output, size_t count) noexcept
{
    if (numPartitions == 0)
    {
        std::fill (output, output + count, 0.0f);
        return;
    }

    size_t done = 0;

    while (done < count)
    {
        // Up to the next step boundary.
        const auto untilStep = step - (position % step);
        const auto n = std::min (untilStep, count - done);

        std::memcpy (window.getData() + partition + position, input + done, n * sizeof (float));
        std::memcpy (output + done, outputs[playingIndex].getData() + position, n * sizeof (float));
        position += n;
        done += n;

        if (position % step == 0)
            runStep();
    }
}

void FftTailConvolver::runStep() noexcept
{
    auto& calc = fft.getCalc();

    if (position == partition)
    {
        // A block is complete: what was made during it plays now, and its spectrum starts the
        // work for the block after.
        playingIndex = 1 - playingIndex;
        newestSlot = newestSlot == 0 ? numPartitions - 1 : newestSlot - 1;
        auto& newest = *inputSpectra[newestSlot];
        calc.forward (window.getData(), newest.real(), newest.imag());
        std::memmove (window.getData(), window.getData() + partition, partition * sizeof (float));
        accumulator.zero();
        position = 0;
        stepIndex = 1;
        return;
    }

    // Steps 1 .. stepsPerBlock - 2 share the products; the last one transforms back.
    const auto productSteps = stepsPerBlock - 2;

    if (stepIndex <= productSteps)
    {
        const auto first = (stepIndex - 1) * numPartitions / productSteps;
        const auto last = stepIndex * numPartitions / productSteps;

        for (size_t k = first; k < last; ++k)
            multiplyAccumulate (accumulator, *impulseSpectra[k], *inputSpectra[(newestSlot + k) % numPartitions], numBins);
    }
    else
    {
        calc.inverse (accumulator.real(), accumulator.imag(), transform.getData(), true);
        std::memcpy (outputs[1 - playingIndex].getData(), transform.getData() + partition, partition * sizeof (float));
    }

    ++stepIndex;
}
} // namespace cmn
