/*
 * Checks when the looper's input counts as a signal: the detector scales the input by the noise
 * reducer's floor gain, measures it in pieces of 64 samples and compares the level with a
 * threshold. The tests feed steady signals just below and just above that threshold, then blocks
 * that are loud in one chosen place. A detector must be prepared before it can find anything, and
 * release takes that ability away again.
 */
#include "transport/looper/QorLooperSignalDetector.h"

#include "effects/stomps/dynamics/QorNoiseReduction.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** A steady signal of mean absolute level a: +a, -a, +a, ... */
std::vector<float> steady (float a, int n)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = (i % 2 == 0) ? a : -a;
    return v;
}

// Both channels read the same buffer, so passing 1 for channels changes only how many are
// examined, not the level. The threshold is fixed at 0.001.
bool detectSteady (qor::QorLooperSignalDetector& detector, float a, int n, int channels = 2)
{
    const auto signal = steady (a, n);
    const float* inputs[] { signal.data(), signal.data() };
    return detector.detect (inputs, channels, n, 0.001f);
}
} // namespace

TEST (QorLooperSignalDetector, ScalesByTheReducersOwnFloorGain)
{
    qor::QorLooperSignalDetector detector;
    detector.prepare (44100.0, 512);
    qor::QorNoiseReduction reference (44100.0);
    reference.setParameter (qor::QorNoiseReduction::Sens, 1.0f);
    reference.setParameter (qor::QorNoiseReduction::Mode, 1.0f);
    // Exact equality holds only if the detector's reducer runs at the same rate with the same Sens
    // and Mode as the reference.
    EXPECT_EQ (detector.getFloorGain(), reference.getFloorGain());
    EXPECT_NEAR (detector.getFloorGain(), 0.9606, 1.0e-4);
}

class SignalDetectorBlocks : public ::testing::TestWithParam<int>
{
};

TEST_P (SignalDetectorBlocks, TheDefaultThresholdActsOnTheReducedCopy)
{
    // 0.9606 x 0.00104 lies below 0.001, 0.9606 x 0.00105 above it.
    for (const double rate : { 44100.0, 48000.0 })
    {
        qor::QorLooperSignalDetector detector;
        detector.prepare (rate, 512);
        EXPECT_FALSE (detectSteady (detector, 0.00104f, GetParam())) << rate;
        EXPECT_TRUE (detectSteady (detector, 0.00105f, GetParam())) << rate;
        EXPECT_TRUE (detectSteady (detector, 0.00105f, GetParam(), 1)) << "one input: " << rate;
    }
}

// 64 is exactly one piece, 130 leaves two samples over, and 4096 is larger than the 512 given to
// prepare.
INSTANTIATE_TEST_SUITE_P (Blocks, SignalDetectorBlocks, ::testing::Values (64, 130, 512, 4096));

TEST (QorLooperSignalDetector, OnlyWholePiecesOfSixtyFourSamplesCount)
{
    qor::QorLooperSignalDetector detector;
    detector.prepare (48000.0, 256);
    EXPECT_FALSE (detectSteady (detector, 0.5f, 63)) << "a block shorter than a piece never starts";

    // Loud only in the tail after the last whole piece: not measured.
    std::vector<float> tail (200, 0.0f);
    // Three whole pieces cover samples 0 to 191, so the loud samples 192 to 199 belong to no
    // piece.
    std::fill (tail.begin() + 192, tail.end(), 0.5f);
    const float* tailInputs[] { tail.data(), tail.data() };
    EXPECT_FALSE (detector.detect (tailInputs, 2, 200, 0.001f));

    // Loud in the third piece, and only on the second channel: found.
    std::vector<float> quiet (256, 0.0f), loud (256, 0.0f);
    std::fill (loud.begin() + 128, loud.begin() + 192, 0.01f);
    const float* inputs[] { quiet.data(), loud.data() };
    EXPECT_TRUE (detector.detect (inputs, 2, 256, 0.001f));
}

TEST (QorLooperSignalDetector, WithoutAReducerNothingStartsAndDetectingAllocatesNothing)
{
    qor::QorLooperSignalDetector detector;
    EXPECT_FALSE (detectSteady (detector, 0.5f, 512));
    detector.prepare (48000.0, 512);
    // At 0.0001 the level stays under the threshold, so no call can finish early on a find. The
    // buffer is built before the counter so that its own allocation is not counted.
    const auto signal = steady (0.0001f, 4096);
    const float* inputs[] { signal.data(), signal.data() };
    qor::test::AllocationCounter counter;
    for (int i = 0; i < 100; ++i)
        detector.detect (inputs, 2, 4096, 0.001f);
    EXPECT_EQ (counter.count(), 0);
    detector.release();
    EXPECT_FALSE (detectSteady (detector, 0.5f, 512));
}
