#include "common/dsp/FftTailConvolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace cmn
{
namespace
{
bool isPowerOfTwo (size_t n) noexcept
{
    return n > 0 && (n & (n - 1)) == 0;
}
} // namespace

size_t FftTailConvolver::chooseRadix (size_t stepsPerBlock, size_t tailPartition, size_t numPartitions) noexcept
{
    // The block's steps after its boundary: radix for the forward transforms, radix for the
    // combination, radix for the inverse (one step each without a split), the rest for the
    // products. The split chosen makes the costliest step cheapest, counted in complex
    // multiply-adds (a transform of n real samples about n log2 n / 2 of them).
    const auto transformCost = [] (size_t n) { return 0.5 * static_cast<double> (n) * std::log2 (static_cast<double> (n)); };
    const auto bins = static_cast<double> (tailPartition + 1);
    const auto productCost = [&] (size_t steps)
    { return static_cast<double> ((numPartitions + steps - 1) / steps) * bins; };

    size_t best = 1;
    double bestCost = stepsPerBlock > 2 ? std::max (transformCost (2 * tailPartition), productCost (stepsPerBlock - 2)) : 0.0;

    for (size_t r = 2; r <= maxRadix; r *= 2)
    {
        const auto m = 2 * tailPartition / r;

        if (stepsPerBlock < 3 * r + 2 || m < 32)
            break;

        const auto transformStep = std::max (transformCost (m) + static_cast<double> (m), bins + transformCost (m));
        const auto cost = std::max (transformStep, productCost (stepsPerBlock - 1 - 3 * r));

        if (cost < bestCost)
        {
            best = r;
            bestCost = cost;
        }
    }

    return best;
}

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

    radix = chooseRadix (t / stepLength, t, count);

    if (radix > 1)
    {
        const auto n = 2 * t;
        subSize = n / radix;
        subFft.setSize (subSize);

        if (! frozen.resize (n) || ! subTime.resize (subSize) || ! subWork.resize (subSize / 2 + 1)
            || ! twiddleRe.resize (n) || ! twiddleIm.resize (n))
            return false;

        subSpectra.reserve (radix);

        for (size_t r = 0; r < radix; ++r)
        {
            auto spectrum = std::make_unique<SpectrumBuffer>();

            if (! spectrum->resize (subSize / 2 + 1))
                return false;

            subSpectra.push_back (std::move (spectrum));
        }

        const double twoPi = 6.283185307179586476925286766559;

        for (size_t k = 0; k < n; ++k)
        {
            const auto angle = -twoPi * static_cast<double> (k) / static_cast<double> (n);
            twiddleRe[k] = static_cast<float> (std::cos (angle));
            twiddleIm[k] = static_cast<float> (std::sin (angle));
        }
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
    subFft.setSize (0);
    frozen.clear();
    subTime.clear();
    subSpectra.clear();
    subWork.clear();
    twiddleRe.clear();
    twiddleIm.clear();
    radix = 1;
    subSize = 0;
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
    if (radix > 1)
    {
        runSpreadStep();
        return;
    }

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

void FftTailConvolver::runSpreadStep() noexcept
{
    if (position == partition)
    {
        // A block is complete: what was made during it plays now; the window is kept as it
        // stands for the forward transform spread over the steps that follow.
        playingIndex = 1 - playingIndex;
        newestSlot = newestSlot == 0 ? numPartitions - 1 : newestSlot - 1;
        std::memcpy (frozen.getData(), window.getData(), 2 * partition * sizeof (float));
        std::memmove (window.getData(), window.getData() + partition, partition * sizeof (float));
        accumulator.zero();
        position = 0;
        stepIndex = 1;
        return;
    }

    // Steps 1 .. radix: the small forward transforms; radix + 1 .. 2 radix: their combination;
    // then the products; the last radix steps: the inverse, one output phase each.
    const auto productSteps = stepsPerBlock - 1 - 3 * radix;
    const auto firstProduct = 2 * radix + 1;
    const auto firstInverse = firstProduct + productSteps;

    if (stepIndex <= radix)
    {
        forwardPart (stepIndex - 1);
    }
    else if (stepIndex < firstProduct)
    {
        combinePart (stepIndex - radix - 1);
    }
    else if (stepIndex < firstInverse)
    {
        const auto index = stepIndex - firstProduct;
        const auto first = index * numPartitions / productSteps;
        const auto last = (index + 1) * numPartitions / productSteps;

        for (size_t k = first; k < last; ++k)
            multiplyAccumulate (accumulator, *impulseSpectra[k], *inputSpectra[(newestSlot + k) % numPartitions], numBins);
    }
    else
    {
        inversePart (stepIndex - firstInverse);
    }

    ++stepIndex;
}

void FftTailConvolver::forwardPart (size_t r) noexcept
{
    // Every radix-th sample of the window, from phase r.
    const float* source = frozen.getData() + r;
    float* dest = subTime.getData();

    for (size_t m = 0; m < subSize; ++m)
        dest[m] = source[m * radix];

    auto& spectrum = *subSpectra[r];
    subFft.getCalc().forward (dest, spectrum.real(), spectrum.imag());
}

void FftTailConvolver::combinePart (size_t chunk) noexcept
{
    // X[k] = sum over r of e^(-2 pi i r k / 2T) Y_r[k mod m], for one range of bins.
    const auto first = chunk * numBins / radix;
    const auto last = (chunk + 1) * numBins / radix;
    const auto mask = 2 * partition - 1;
    const auto half = subSize / 2;
    auto& newest = *inputSpectra[newestSlot];
    float* __restrict outRe = newest.real();
    float* __restrict outIm = newest.imag();
    const float* wRe = twiddleRe.getData();
    const float* wIm = twiddleIm.getData();

    std::fill (outRe + first, outRe + last, 0.0f);
    std::fill (outIm + first, outIm + last, 0.0f);

    for (size_t r = 0; r < radix; ++r)
    {
        const float* yRe = subSpectra[r]->real();
        const float* yIm = subSpectra[r]->imag();

        for (size_t k = first; k < last; ++k)
        {
            const auto j = k & (subSize - 1);
            const float a = j <= half ? yRe[j] : yRe[subSize - j];
            const float b = j <= half ? yIm[j] : -yIm[subSize - j];
            const auto w = (r * k) & mask;
            outRe[k] += a * wRe[w] - b * wIm[w];
            outIm[k] += a * wIm[w] + b * wRe[w];
        }
    }
}

void FftTailConvolver::inversePart (size_t r) noexcept
{
    // Output samples r, r + radix, ... form a real sequence whose spectrum is
    // Z_r[j] = (1 / radix) sum over q of X[j + q m] e^(2 pi i r (j + q m) / 2T).
    const auto n = 2 * partition;
    const auto mask = n - 1;
    const auto half = subSize / 2;
    const float scale = 1.0f / static_cast<float> (radix);
    const float* xRe = accumulator.real();
    const float* xIm = accumulator.imag();
    const float* wRe = twiddleRe.getData();
    const float* wIm = twiddleIm.getData();
    float* zRe = subWork.real();
    float* zIm = subWork.imag();

    for (size_t j = 0; j <= half; ++j)
    {
        float sumRe = 0.0f, sumIm = 0.0f;

        for (size_t q = 0; q < radix; ++q)
        {
            const auto k = j + q * subSize;
            const float a = k <= partition ? xRe[k] : xRe[n - k];
            const float b = k <= partition ? xIm[k] : -xIm[n - k];
            const auto w = (r * k) & mask;
            // (a + ib) times the conjugate twiddle.
            sumRe += a * wRe[w] + b * wIm[w];
            sumIm += b * wRe[w] - a * wIm[w];
        }

        zRe[j] = sumRe * scale;
        zIm[j] = sumIm * scale;
    }

    subFft.getCalc().inverse (zRe, zIm, subTime.getData(), true);

    // Overlap-save keeps the second half of the window: sub-samples m / 2 .. m - 1.
    float* out = outputs[1 - playingIndex].getData() + r;
    const float* source = subTime.getData() + half;

    for (size_t m = 0; m < half; ++m)
        out[m * radix] = source[m];
}
} // namespace cmn
