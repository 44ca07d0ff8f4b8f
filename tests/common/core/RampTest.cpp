/*
 * Checks linear ramps step by step: the path to the target, the exact landing, and what a new
 * target or length does on the way. LinearRamp is driven directly, by getNext, skip or applyGain.
 * AtomicTargetRamp splits the work: setTarget only records a request, which may come from another
 * thread, and update takes it over at the start of a block. Setting a length comes before setting
 * a target, because a length change ends a running ramp at its target.
 */
#include "common/core/Ramp.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
// Values a ramp of n steps from a to b should visit, computed in double: a + k (b - a) / n.
double ideal (double a, double b, int n, int k)
{
    return a + (b - a) * k / n;
}

TEST (LinearRamp, FollowsTheStraightLineAndEndsExactlyOnTheTarget)
{
    struct Case
    {
        float from, to;
        int steps;
    };
    const Case cases[] = { { 0.1f, 0.9f, 12 }, { 1.0f, 0.0f, 2400 }, { -3.0f, 7.3f, 7 }, { 0.0f, 1.0e-3f, 1 } };
    for (const auto& c : cases)
    {
        cmn::LinearRamp ramp (c.from);
        ramp.setRampLength (c.steps);
        ramp.setTarget (c.to);
        ASSERT_TRUE (ramp.isRamping());
        // The loop stops one step short so that the landing is checked separately. With a single
        // step it does not run at all, and the first getNext must already give the target.
        for (int k = 1; k < c.steps; ++k)
        {
            const float v = ramp.getNext();
            // Float accumulation: at most half an ulp of the larger end per step, plus the step's rounding.
            const double bound = (k + 1) * 1.2e-7 * std::max (std::abs (c.from), std::abs (c.to));
            EXPECT_NEAR (v, ideal (c.from, c.to, c.steps, k), bound) << k;
            EXPECT_TRUE (ramp.isRamping());
        }
        EXPECT_EQ (ramp.getNext(), c.to); // exactly, whatever the rounding on the way
        EXPECT_FALSE (ramp.isRamping());
        EXPECT_EQ (ramp.getNext(), c.to);
        EXPECT_EQ (ramp.getCurrent(), c.to);
    }
}

TEST (LinearRamp, FiftyMillisecondsAtFortyEightKilohertzIsExactly2400Steps)
{
    cmn::LinearRamp ramp (1.0f);
    ramp.setRampLength (48000.0, 0.05);
    EXPECT_EQ (ramp.getRampLength(), 2400);
    ramp.setTarget (0.25f);
    // 48000 * 0.05 is 2400 steps; after 2399 of them the ramp must still be running.
    for (int i = 0; i < 2399; ++i)
        ramp.getNext();
    EXPECT_TRUE (ramp.isRamping());
    EXPECT_EQ (ramp.getNext(), 0.25f);
    EXPECT_FALSE (ramp.isRamping());

    cmn::LinearRamp odd;
    odd.setRampLength (44100.0, 0.05); // floor(2205.0000000000005)
    EXPECT_EQ (odd.getRampLength(), 2205);
}

TEST (LinearRamp, ATargetApproximatelyEqualToTheCurrentTargetIsIgnored)
{
    cmn::LinearRamp ramp (0.0f);
    ramp.setRampLength (100);
    ramp.setTarget (1.0f);
    // 40 of 100 steps are used, which leaves the 60 expected below and a value near 0.4.
    for (int i = 0; i < 40; ++i)
        ramp.getNext();
    const float current = ramp.getCurrent();

    ramp.setTarget (std::nextafter (1.0f, 2.0f)); // within the tolerance: the ramp goes on unchanged
    EXPECT_EQ (ramp.getStepsLeft(), 60);
    EXPECT_EQ (ramp.getTarget(), 1.0f);

    ramp.setTarget (1.0f + 1.0e-5f); // a real change: a full new ramp from where it is
    EXPECT_EQ (ramp.getStepsLeft(), 100);
    EXPECT_EQ (ramp.getCurrent(), current);
    // The new step spreads the remaining distance over the full length: about 0.6 / 100, or 0.006.
    EXPECT_FLOAT_EQ (ramp.getStep(), (1.0f + 1.0e-5f - current) / 100.0f);

    // Near zero the absolute tolerance applies.
    cmn::LinearRamp quiet (0.0f);
    quiet.setRampLength (10);
    quiet.setTarget (1.0e-39f);
    EXPECT_FALSE (quiet.isRamping());
    EXPECT_EQ (quiet.getTarget(), 0.0f);
}

TEST (LinearRamp, WithoutALengthANewTargetJumps)
{
    cmn::LinearRamp ramp (0.5f);
    // No length was set, so there are no steps to spread the change over.
    ramp.setTarget (2.0f);
    EXPECT_FALSE (ramp.isRamping());
    EXPECT_EQ (ramp.getCurrent(), 2.0f);
    EXPECT_EQ (ramp.getNext(), 2.0f);
}

TEST (LinearRamp, ChangingTheLengthJumpsToTheTarget)
{
    cmn::LinearRamp ramp (0.0f);
    ramp.setTarget (1.0f, 50);
    ramp.getNext();
    // The new length drops the 49 steps still left and moves the value to 1.0 at once; it takes
    // effect as a ramp only with the next target.
    ramp.setRampLength (10);
    EXPECT_FALSE (ramp.isRamping());
    EXPECT_EQ (ramp.getCurrent(), 1.0f);
    ramp.setTarget (0.0f);
    EXPECT_EQ (ramp.getStepsLeft(), 10);
}

TEST (LinearRamp, SkipMatchesSingleStepsAndLandsOnTheTarget)
{
    cmn::LinearRamp stepped (0.2f), skipped (0.2f);
    for (auto* r : { &stepped, &skipped })
        r->setTarget (-0.6f, 64);

    for (int i = 0; i < 20; ++i)
        stepped.getNext();
    // The tolerance leaves room for rounding that differs between one skip and twenty single
    // steps.
    EXPECT_NEAR (skipped.skip (20), stepped.getCurrent(), 1.0e-6);
    EXPECT_EQ (skipped.getStepsLeft(), stepped.getStepsLeft());
    EXPECT_EQ (skipped.skip (0), skipped.getCurrent());
    // Only 44 steps are left, so a longer skip must stop at the target and not run past it.
    EXPECT_EQ (skipped.skip (1000), -0.6f);
    EXPECT_FALSE (skipped.isRamping());
}

TEST (LinearRamp, ApplyGainGivesTheSameSamplesWhateverTheBlockSplit)
{
    // The samples are all 1.0, so after applyGain each holds the gain it was given.
    std::vector<float> whole (500, 1.0f), split (500, 1.0f);
    cmn::LinearRamp a (1.0f), b (1.0f);
    a.setTarget (0.0f, 300);
    b.setTarget (0.0f, 300);
    a.applyGain (whole.data(), 500);
    int pos = 0;
    // The sizes add up to 500, and the ramp ends at sample 300, inside the last block, which
    // starts at 200. That block therefore covers both the ramp and the constant gain after it.
    for (int size : { 1, 7, 64, 128, 300 })
    {
        b.applyGain (split.data() + pos, size);
        pos += size;
    }
    ASSERT_EQ (pos, 500);
    EXPECT_EQ (whole, split);
    // The gain moves before it is applied, so the 300th sample, index 299, already has the target
    // value.
    EXPECT_EQ (whole[299], 0.0f);
    EXPECT_EQ (whole[499], 0.0f);
    EXPECT_GT (whole[298], 0.0f);
}

TEST (AtomicTargetRamp, TakesATargetFromAnotherThreadAtTheStartOfABlock)
{
    cmn::AtomicTargetRamp ramp (1.0f);
    ramp.setRampLength (10);

    std::thread writer ([&ramp] { ramp.setTarget (0.0f); });
    // Joining first makes the request certain to be visible to this thread, so the checks below do
    // not depend on timing.
    writer.join();

    EXPECT_EQ (ramp.getRequestedTarget(), 0.0f);
    EXPECT_EQ (ramp.getNext(), 1.0f); // not taken over before the block starts
    EXPECT_FALSE (ramp.isRamping());

    // Counts from here to the end of the test, over both updates and the ten steps, none of which
    // may allocate.
    qor::test::AllocationCounter counter;
    ramp.update();
    EXPECT_TRUE (ramp.isRamping());
    float last = 1.0f;
    for (int i = 0; i < 10; ++i)
    {
        const float v = ramp.getNext();
        EXPECT_LT (v, last);
        last = v;
    }
    EXPECT_EQ (last, 0.0f);
    ramp.update(); // the same target again starts nothing
    EXPECT_FALSE (ramp.isRamping());
    EXPECT_EQ (counter.count(), 0);
}

TEST (AtomicTargetRamp, JumpAndLengthChangeFollowTheRequestedTarget)
{
    cmn::AtomicTargetRamp ramp (0.0f);
    ramp.setRampLength (100);
    ramp.setTarget (0.7f);
    ramp.setRampLength (50); // preparation jumps to the most recent request
    EXPECT_EQ (ramp.getCurrent(), 0.7f);
    EXPECT_FALSE (ramp.isRamping());

    // This has to replace the recorded request as well; if 0.7 were still pending, the update
    // below would start a ramp back to it.
    ramp.setCurrentAndTarget (0.3f);
    EXPECT_EQ (ramp.getRequestedTarget(), 0.3f);
    ramp.update();
    EXPECT_FALSE (ramp.isRamping());
    EXPECT_EQ (ramp.getNext(), 0.3f);
}
} // namespace
