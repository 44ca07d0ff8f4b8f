#include "common/dsp/TwoStageConvolver.h"

#include <cmath>
#include <new>

namespace cmn
{
namespace
{
// Rough cost per sample in complex multiply-adds: a transform of n real samples counts about
// n log2 n / 2 of them.
double transformCost (size_t n) noexcept
{
    return 0.5 * static_cast<double> (n) * std::log2 (static_cast<double> (n));
}

double uniformCost (size_t partition, size_t length) noexcept
{
    const auto segments = static_cast<double> ((length + partition - 1) / partition);
    return segments + 2.0 * transformCost (2 * partition) / static_cast<double> (partition);
}
} // namespace

size_t TwoStageConvolver::chooseTailPartition (size_t headPartition, size_t length) noexcept
{
    // Up to this many partitions one stage is cheap enough, and keeps the layout short impulses
    // have always had.
    constexpr size_t maxSingleStageSegments = 64;

    if (headPartition == 0 || (length + headPartition - 1) / headPartition <= maxSingleStageSegments)
        return 0;

    size_t best = 0;
    double bestCost = uniformCost (headPartition, length);

    for (auto t = FftTailConvolver::minStepsPerBlock * headPartition; t <= maxTailPartition; t *= 2)
    {
        if (length <= 3 * t)
            break;

        const auto cost = uniformCost (headPartition, 2 * t) + uniformCost (t, length - 2 * t);

        if (cost < 0.8 * bestCost)
        {
            best = t;
            bestCost = cost;
        }
    }

    return best;
}

bool TwoStageConvolver::prepare (int hostBlockLength, double sampleRate)
{
    if (hostBlockLength == head.getPreparedBlockLength() && sampleRate == head.getPreparedSampleRate())
        return isActive();

    tail.reset();
    scratch.clear();

    if (! head.prepare (hostBlockLength, sampleRate))
        return false;

    const auto& prepared = head.getPreparedImpulse();
    return split (hostBlockLength, prepared.getReadPointer (0), static_cast<size_t> (prepared.getNumSamples()));
}

bool TwoStageConvolver::init (int hostBlockLength, const float* h, size_t length)
{
    tail.reset();
    scratch.clear();

    if (! head.init (hostBlockLength, h, length))
        return false;

    return split (hostBlockLength, h, length);
}

bool TwoStageConvolver::split (int hostBlockLength, const float* h, size_t length)
{
    while (length > 0 && std::abs (h[length - 1]) < FftConvolver::tailThreshold)
        --length;

    const auto b = head.getPartitionLength();
    const auto t = chooseTailPartition (b, length);

    if (t == 0)
        return head.isActive();

    if (! scratch.resize (b) || ! tail.init (b, t, h + 2 * t, length - 2 * t))
    {
        // Not enough memory for the split: the single stage still convolves everything.
        tail.reset();
        scratch.clear();
        return head.init (hostBlockLength, h, length);
    }

    // The head keeps the first 2t samples. A head that is silent there stays inactive and
    // writes silence, to which the tail adds its share.
    head.init (hostBlockLength, h, 2 * t);

    if (head.getPartitionLength() != b && head.isActive())
    {
        tail.reset();
        scratch.clear();
        return head.init (hostBlockLength, h, length);
    }

    return true;
}

void TwoStageConvolver::process (const float* input, float* output, int n) noexcept
{
    if (! tail.isActive())
    {
        head.process (input, output, n);
        return;
    }

    const auto total = static_cast<size_t> (std::max (n, 0));
    const auto piece = scratch.getSize();
    const auto g = head.getGain();

    for (size_t done = 0; done < total; done += piece)
    {
        const auto count = std::min (piece, total - done);
        // The tail takes its input before the head may overwrite it (in and out may be one array).
        tail.process (input + done, scratch.getData(), count);
        head.process (input + done, output + done, static_cast<int> (count));

        for (size_t i = 0; i < count; ++i)
            output[done + i] += scratch[i] * g;
    }
}
} // namespace cmn
