#pragma once

#include "common/dsp/ConvolverBuffer.h"
#include "common/dsp/FftImpl.h"
#include "common/dsp/SpectrumBuffer.h"

#include <memory>
#include <vector>

namespace cmn
{
/** The late part of a long impulse, convolved in large uniform partitions whose work is spread
    evenly over the small steps of the head convolver, so that no single call pays for a whole
    large transform pair and the products of every partition.

    Input is taken in blocks of T samples (the tail partition). Once a block is complete its
    spectrum is taken at the next step, the products with the impulse partitions are summed over
    the steps that follow, and the inverse transform runs at the last step of the same period, so
    the result is ready one full block later. Output sample t therefore holds the convolution
    with impulse samples from offset 2T on: the head convolver covers the first 2T samples and
    the sum of both adds no delay (overlap-save, impulse partitions zero-padded to 2T).

    A step is due every S samples (the head's partition length, T / S at least 4). Every call
    of process() takes any count; work runs when a step boundary is crossed. Never allocates or
    locks in process(); prepare-time calls allocate.

    When a block has enough steps, the two large transforms are spread too (decimation in time
    into `radix` transforms of 2T / radix samples): the forward one as one small transform per
    step followed by the combination of their spectra in bin ranges, the inverse one as one
    small transform of every radix-th output sample per step. No step then pays for a whole
    large transform, which would otherwise make the step after a block boundary several times
    as costly as the others. */
class FftTailConvolver
{
public:
    FftTailConvolver();
    ~FftTailConvolver();

    FftTailConvolver (const FftTailConvolver&) = delete;
    FftTailConvolver& operator= (const FftTailConvolver&) = delete;

    /** The smallest step count per tail block: one step for the forward transform, at least
        two for the products, one for the inverse. */
    static constexpr size_t minStepsPerBlock = 4;

    /** Partitions length samples of tail (the impulse from offset 2 * tailPartition on) into
        blocks of tailPartition samples, processed in steps of stepLength. Both are powers of
        two, tailPartition at least minStepsPerBlock steps. False, leaving it inactive, for bad
        sizes, an empty tail or a failed allocation. Allocates. */
    bool init (size_t stepLength, size_t tailPartition, const float* tail, size_t length);

    /** Releases everything: inactive, silent. */
    void reset() noexcept;

    /** [audio] Takes count input samples and writes the tail's share of the same positions into
        output (distinct arrays). Silent while inactive. */
    void process (const float* input, float* output, size_t count) noexcept;

    bool isActive() const noexcept { return numPartitions > 0; }
    size_t getPartitionLength() const noexcept { return partition; }
    size_t getNumPartitions() const noexcept { return numPartitions; }
    size_t getStepLength() const noexcept { return step; }

    /** The number of small transforms each large one is split into: 1 when a block has too few
        steps to spread them (both large transforms then run whole, in one step each). */
    size_t getRadix() const noexcept { return radix; }

    /** The largest split considered; beyond it the combination work grows faster than the
        steps shrink. */
    static constexpr size_t maxRadix = 16;

    /** The split that makes the costliest step of a block cheapest, for blocks of stepsPerBlock
        steps, tail partitions of tailPartition samples and numPartitions of them. */
    static size_t chooseRadix (size_t stepsPerBlock, size_t tailPartition, size_t numPartitions) noexcept;

private:
    bool build (size_t stepLength, size_t tailPartition, const float* tail, size_t length);
    void runStep() noexcept;
    void runSpreadStep() noexcept;
    void forwardPart (size_t r) noexcept;
    void combinePart (size_t chunk) noexcept;
    void inversePart (size_t r) noexcept;

    size_t step = 0, partition = 0, stepsPerBlock = 0, numPartitions = 0, numBins = 0;
    FftImpl fft;
    std::vector<std::unique_ptr<SpectrumBuffer>> impulseSpectra;
    std::vector<std::unique_ptr<SpectrumBuffer>> inputSpectra;   // ring, newest at newestSlot
    SpectrumBuffer accumulator;
    ConvolverBuffer<float> window;     // 2T: the previous block, then the block being filled
    ConvolverBuffer<float> transform;  // 2T work array for both transforms
    ConvolverBuffer<float> outputs[2]; // T each: the tail's output playing in the current
                                       // block, and the one being made for the next
    int playingIndex = 0;
    size_t position = 0;               // samples of the current block taken so far
    size_t stepIndex = 1;              // the next step of the current block (1-based)
    size_t newestSlot = 0;

    // The spread transforms (radix > 1): sub-transforms of m = 2T / radix samples.
    size_t radix = 1, subSize = 0;
    FftImpl subFft;
    ConvolverBuffer<float> frozen;        // 2T: the window as it stood at the block boundary
    ConvolverBuffer<float> subTime;       // m: one sub-transform's samples
    std::vector<std::unique_ptr<SpectrumBuffer>> subSpectra; // radix spectra of m / 2 + 1 bins
    SpectrumBuffer subWork;               // m / 2 + 1: the inverse's input for one output phase
    ConvolverBuffer<float> twiddleRe, twiddleIm; // 2T: e^(-2 pi i k / 2T)
};
} // namespace cmn
