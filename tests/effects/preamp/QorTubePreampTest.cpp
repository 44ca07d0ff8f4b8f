/*
 * Tests the whole preamp effect: how parameters map to ramp targets, when a change rebuilds the
 * list of processing blocks, and what comes out of the audio call. Continuous controls only move a
 * ramp, while structural ones submit a new list that is crossfaded in. Values set before prepare
 * are therefore in force at once, and those set afterwards take time to arrive. The last tests
 * compare both routes and run the audio call while another thread edits the controls.
 */
#include "effects/preamp/QorTubePreamp.h"

#include "tests/effects/preamp/SchematicTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
using qor::QorTubePreamp;
using namespace qor::test;

TEST (QorTubePreamp, DefaultsGiveTheDocumentedTargets)
{
    QorTubePreamp preamp (44100.0);
    EXPECT_EQ (preamp.getTypeId(), 0x00100000);
    ASSERT_EQ (preamp.getParamCount(), 10);

    // 0.001 stands for unity gain, because the control smoother in the schematics multiplies a
    // steady input by 1000. The mix default of one half becomes 0.0005 in the same way.
    EXPECT_EQ (preamp.stageGainRamp.getRequestedTarget(), 0.001f);
    EXPECT_EQ (preamp.volumeRamp().getRequestedTarget(), 0.001f);
    EXPECT_EQ (preamp.driveRamp.getRequestedTarget(), 0.5f);
    EXPECT_EQ (preamp.bassRamp().getRequestedTarget(), 0.5f);
    EXPECT_EQ (preamp.middleRamp().getRequestedTarget(), 0.5f);
    EXPECT_EQ (preamp.trebleRamp().getRequestedTarget(), 0.5f);
    EXPECT_FLOAT_EQ (preamp.mixRamp.getRequestedTarget(), 0.0005f);
    EXPECT_EQ (preamp.outputGain().getRequestedTarget(), 1.0f);
    EXPECT_EQ (preamp.getModelValue (QorTubePreamp::OutputGain), 1.0f);
    EXPECT_EQ (preamp.getModelValue (QorTubePreamp::Schematic), 0.0f);
    EXPECT_EQ (preamp.getModelValue (QorTubePreamp::ToneStack), 0.0f);

    for (int i = 0; i < QorTubePreamp::NumParams; ++i)
    {
        const auto& d = preamp.getParamTable()[i];
        // The count includes both ends: a range of 0 to 40 in steps of 1 has 41 values.
        EXPECT_EQ (d.valueCount, (d.max - d.min) / d.step + 1.0f) << i;
        EXPECT_EQ (d.flags[0], 1) << i;
        EXPECT_TRUE (d.name.isEmpty()) << i;
    }
}

TEST (QorTubePreamp, LevelLawsSpanTheirDecibelRanges)
{
    struct Case { int index; float value; double expected; };
    // Stage gain covers -12 to +12 dB over 0 to 40, or 0.6 dB per unit, and the volume case fits
    // the same line: 10 gives -6 dB. Output gain covers -20 to +20 dB and does not carry the 0.001
    // scale.
    const Case cases[] = {
        { QorTubePreamp::StageGain, 0.0f, 0.001 * std::pow (10.0, -12.0 / 20.0) },
        { QorTubePreamp::StageGain, 40.0f, 0.001 * std::pow (10.0, 12.0 / 20.0) },
        { QorTubePreamp::Volume, 10.0f, 0.001 * std::pow (10.0, -6.0 / 20.0) },
        { QorTubePreamp::Drive, 25.0f, 0.25 },
        { QorTubePreamp::Drive, 500.0f, 1.0 },     // clamped to the range
        { QorTubePreamp::Mix, 100.0f, 0.001 },
        { QorTubePreamp::OutputGain, 0.0f, 0.1 },
        { QorTubePreamp::OutputGain, 40.0f, 10.0 },
    };
    for (const auto& c : cases)
    {
        QorTubePreamp preamp (44100.0);
        preamp.setParameter (c.index, c.value);
        // Indexed by parameter number, so the order must follow the parameter list. The null
        // entries are parameters without a case above; a case added for one of them needs its ramp
        // filled in first.
        cmn::AtomicTargetRamp* ramps[] = { nullptr, nullptr, &preamp.stageGainRamp, &preamp.driveRamp, &preamp.volumeRamp(),
                                           nullptr, nullptr, nullptr, &preamp.mixRamp, &preamp.outputGain() };
        // The tolerance scales with the expected value, as the targets range from about 0.00025 to
        // 10.
        EXPECT_NEAR (ramps[c.index]->getRequestedTarget(), c.expected, 1.0e-6 * c.expected) << c.index << " " << c.value;
    }
}

TEST (QorTubePreamp, SelectorsRoundToNearestEven)
{
    struct Case { float value; int highest; int expected; };
    // Rounding comes before the range check: 18.4 becomes 18 and is accepted, 11.5 becomes 12 and
    // is refused, and -0.4 becomes 0. Infinity, NaN and 1.0e30 do not fit an int, and converting
    // them is undefined in C++, so they have to be turned away while still floating point.
    const Case cases[] = {
        { 0.5f, 18, 0 },   { 1.5f, 18, 2 },  { 2.5f, 18, 2 },   { 3.5f, 11, 4 },    { 18.0f, 18, 18 },
        { 18.4f, 18, 18 }, { 18.6f, 18, -1 }, { 11.5f, 11, -1 }, { -0.4f, 11, 0 },   { -0.6f, 11, -1 },
        { 1.0e30f, 18, -1 }, { -1.0e30f, 18, -1 },
        { std::numeric_limits<float>::infinity(), 11, -1 },
        { std::numeric_limits<float>::quiet_NaN(), 11, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (QorTubePreamp::selectorValue (c.value, c.highest), c.expected) << c.value;
}

TEST (QorTubePreamp, HalfwaySelectorPlaysTheEvenStack)
{
    const auto input = noise (3000, 7);
    // Every call builds a new preamp, so no filter state or crossfade leaks from one render into
    // the next.
    auto render = [&] (float selector) {
        QorTubePreamp preamp (44100.0);
        preamp.setParameter (QorTubePreamp::ToneStack, selector);
        preamp.prepare (512, 44100.0);
        return renderPreamp (preamp, input, 512);
    };
    const auto two = render (2.0f);
    EXPECT_EQ (render (1.5f), two);
    EXPECT_EQ (render (2.5f), two);
    // Shows that neighbouring stacks do differ, without which the two equalities above would prove
    // little.
    EXPECT_NE (render (3.0f), two);
    // 0.5 rounds to 0, which selects no stack, and the default output gain is exactly 1, so the
    // samples come back bit for bit.
    EXPECT_EQ (render (0.5f), input);  // nothing selected
    EXPECT_EQ (render (12.0f), input); // outside the range: no block
}

TEST (QorTubePreamp, WithoutBlocksTheOutputIsTheInputTimesTheOutputGain)
{
    struct Case { float setting; float gain; };
    const Case cases[] = { { 0.0f, 0.1f }, { 20.0f, 1.0f }, { 40.0f, 10.0f } };
    for (double rate : { 44100.0, 48000.0 })
        for (int blockSize : { 1, 64, 4096 })
            for (const auto& c : cases)
            {
                QorTubePreamp preamp (rate);
                // Set before prepare, so the gain holds from the first sample and no ramp disturbs
                // the comparison.
                preamp.setParameter (QorTubePreamp::OutputGain, c.setting);
                preamp.prepare (blockSize, rate);
                const auto input = noise (5000, 3);
                const auto output = renderPreamp (preamp, input, blockSize);
                for (size_t i = 0; i < input.size(); ++i)
                    ASSERT_FLOAT_EQ (output[i], input[i] * c.gain) << rate << " " << blockSize << " " << i;
            }
}

TEST (QorTubePreamp, OutputGainChangeRampsOverFiftyMilliseconds)
{
    QorTubePreamp preamp (48000.0);
    preamp.prepare (256, 48000.0);
    // Set after prepare, so it ramps. 50 ms at 48000 is 2400 samples, which ends inside the tenth
    // block of 256 and so also checks that the ramp carries on across blocks.
    preamp.setParameter (QorTubePreamp::OutputGain, 0.0f);  // -20 dB
    const std::vector<float> ones (4800, 1.0f);
    const auto output = renderPreamp (preamp, ones, 256);
    // 2400 steps from 1 to 0.1, linear.
    EXPECT_NEAR (output[0], 1.0f - 0.9f / 2400.0f, 1.0e-5f);
    // The first sample has already taken one step, so index 1199 is step 1200, halfway, with a
    // value of 0.55. Index 2399 is the last step.
    EXPECT_NEAR (output[1199], 1.0f - 0.9f * 1200.0f / 2400.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (output[2399], 0.1f);
    EXPECT_FLOAT_EQ (output[4799], 0.1f);
}

TEST (QorTubePreamp, OnlyStructuralControlsRebuild)
{
    struct Case { int index; bool rebuilds; };
    const Case cases[] = {
        { QorTubePreamp::Schematic, true }, { QorTubePreamp::ToneStack, true }, { QorTubePreamp::StageGain, false },
        { QorTubePreamp::Drive, false },    { QorTubePreamp::Volume, false },   { QorTubePreamp::Bass, true },
        { QorTubePreamp::Middle, true },    { QorTubePreamp::Treble, true },    { QorTubePreamp::Mix, false },
        { QorTubePreamp::OutputGain, false },
    };
    // A new preamp for each control keeps the submission counts independent.
    for (const auto& c : cases)
    {
        QorTubePreamp preamp (44100.0);
        // Before prepare nothing is built, whatever is set.
        preamp.setParameter (c.index, preamp.getValue (c.index));
        EXPECT_EQ (preamp.getListsSubmitted(), 0);
        preamp.prepare (128, 44100.0);
        EXPECT_EQ (preamp.getListsSubmitted(), 1);

        // The same value again, then a different one.
        const float same = preamp.getValue (c.index);
        preamp.setParameter (c.index, same);
        // A structural control submits a list even when its value has not changed, so the count
        // depends on which control is set, not on whether it moved.
        EXPECT_EQ (preamp.getListsSubmitted(), c.rebuilds ? 2 : 1) << c.index;
        preamp.setParameter (c.index, same + 1.0f);
        EXPECT_EQ (preamp.getListsSubmitted(), c.rebuilds ? 3 : 1) << c.index;

        // A later prepare rebuilds synchronously.
        preamp.prepare (128, 48000.0);
        // For structural controls that makes one list from the first prepare, two from the edits
        // and one from the second prepare. The other controls see only the two prepares.
        EXPECT_EQ (preamp.getListsSubmitted(), c.rebuilds ? 4 : 2) << c.index;
    }
}

TEST (QorTubePreamp, ParametersBeforePrepareTakeEffectWithoutRamps)
{
    QorTubePreamp preamp (44100.0);
    preamp.setParameter (QorTubePreamp::Drive, 80.0f);
    preamp.setParameter (QorTubePreamp::Bass, 10.0f);
    preamp.setParameter (QorTubePreamp::OutputGain, 40.0f);
    preamp.prepare (64, 44100.0);
    // Prepare takes the requested targets as current values, so nothing glides in from the
    // defaults.
    EXPECT_FALSE (preamp.driveRamp.isRamping());
    EXPECT_FLOAT_EQ (preamp.driveRamp.getCurrent(), 0.8f);
    EXPECT_FLOAT_EQ (preamp.bassRamp().getCurrent(), 0.1f);
    // 2205 is 50 ms at 44100.
    EXPECT_EQ (preamp.stageGainRamp.getRampLength(), 2205);
    EXPECT_EQ (preamp.mixRamp.getRampLength(), 2205);

    const std::vector<float> input (64, 0.25f);
    const auto output = renderPreamp (preamp, input, 64);
    // No schematic or tone stack is selected, so only the output gain acts: 0.25 * 10 = 2.5.
    EXPECT_FLOAT_EQ (output.front(), 2.5f);  // +20 dB at once
}

/** A pass-through schematic that records the drive it takes on each call. */
class DriveProbe final : public QorTubePreamp::PreampSchematic
{
public:
    // Room is reserved up front so that process can append without allocating. The longest run
    // makes 4801 calls: one empty call and 4800 single-sample blocks.
    explicit DriveProbe (QorTubePreamp& p) : PreampSchematic (p) { drives.reserve (20000); }
    void reset() override {}
    void prepare (int, double) override {}
    void process (void*, const float* in, float* out, int n) noexcept override
    {
        // The drive is taken once per call and moves on by n samples, whatever the block size.
        drives.push_back (takeDrive (n));
        for (int i = 0; i < n; ++i)
            out[i] = in[i];
    }
    std::vector<float> drives;
};

TEST (QorTubePreamp, DriveSettlesInFiftyMillisecondsAtEveryBlockSize)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        // The ramp length in samples: 2205 at 44100 and 2400 at 48000.
        const int settle = (int) std::floor (0.05 * rate);
        for (int blockSize : { 1, 64, 235, 512 })
        {
            QorTubePreamp preamp (rate);
            preamp.prepare (blockSize, rate);
            // Shared ownership lets the test go on reading the recorded values after the preamp
            // has been given the probe.
            auto probe = std::make_shared<DriveProbe> (preamp);
            EXPECT_EQ (probe->gain, 1.0);
            EXPECT_EQ (probe->preamp, &preamp);
            preamp.submitDspBank ({ probe }, false);

            // Set after prepare, so the drive ramps from its default of 0.5 up to 1.
            preamp.setParameter (QorTubePreamp::Drive, 100.0f);
            std::vector<float> input ((size_t) blockSize, 0.0f), output ((size_t) blockSize);
            const float* in[] = { input.data(), input.data(), nullptr };
            float* out[] = { output.data(), nullptr };

            // An empty call takes no step.
            preamp.process (nullptr, in, out, 0);
            // The probe is still called for an empty block, but skipping 0 samples leaves the
            // drive at its start value.
            ASSERT_EQ (probe->drives.size(), 1u);
            EXPECT_EQ (probe->drives[0], 0.5f);

            int done = 0;
            while (done < 2 * settle)
            {
                preamp.process (nullptr, in, out, blockSize);
                done += blockSize;
                const float drive = probe->drives.back();
                // The value seen is the one at the end of the block. At 48000 with blocks of 235,
                // the tenth ends at sample 2350 with a drive of about 0.9896, and the eleventh
                // passes 2400 and must read exactly 1.
                if (done < settle)
                {
                    ASSERT_LT (drive, 1.0f) << rate << " " << blockSize << " " << done;
                    ASSERT_NEAR (drive, 0.5f + 0.5f * (float) done / (float) settle, 1.0e-3f);
                }
                else
                    ASSERT_EQ (drive, 1.0f) << rate << " " << blockSize << " " << done;
            }
        }
    }
}

TEST (QorTubePreamp, EverySchematicIsAvailable)
{
    QorTubePreamp preamp (44100.0);
    // Runs one value past each end, where the builder must return null.
    for (int value = 0; value <= QorTubePreamp::numSchematics + 1; ++value)
    {
        const bool available = value >= 1 && value <= QorTubePreamp::numSchematics;
        EXPECT_EQ (QorTubePreamp::makeSchematic (preamp, value) != nullptr, available) << value;
    }
}

TEST (QorTubePreamp, ToneStacksCarryTheirOutputConstants)
{
    // Listed in selector order, so stack 1 is the first entry.
    const double expected[] = { 1.53401, 5.88509, 7.67493, 4.45043, 4.39437, 2.83006,
                                5.56904, 1.94356, 2.37127, 4.68316, 2.14943 };
    QorTubePreamp preamp (44100.0);
    EXPECT_EQ (QorTubePreamp::makeToneStack (preamp, 0), nullptr);
    EXPECT_EQ (QorTubePreamp::makeToneStack (preamp, 12), nullptr);
    for (int value = 1; value <= 11; ++value)
    {
        auto stack = QorTubePreamp::makeToneStack (preamp, value);
        ASSERT_NE (stack, nullptr);
        EXPECT_NE (dynamic_cast<QorTubePreamp::PreampToneStack*> (stack.get()), nullptr);
        EXPECT_EQ (stack->owner, &preamp);
        // The constants pass through float before they are stored as double. Most decimals change
        // slightly on the way, so the expected value is narrowed the same way to make an exact
        // comparison possible.
        EXPECT_EQ (stack->gain, (double) (float) expected[value - 1]) << value;
    }
}

/** The impulse response of the effect after the given edits, made before or after prepare; when
    after, the rebuilt list is awaited and its crossfade played out on silence first. */
void impulseAfterEdits (double rate, int blockSize, bool editBeforePrepare, std::vector<float>& response)
{
    // The result goes out through a reference because ASSERT macros can only be used in functions
    // that return void.
    QorTubePreamp preamp (rate);
    // Treble, tone stack and bass each submit their own list after prepare, while the output gain
    // only starts a ramp.
    auto edit = [&] {
        preamp.setParameter (QorTubePreamp::Treble, 80.0f);
        preamp.setParameter (QorTubePreamp::ToneStack, 8.0f);
        preamp.setParameter (QorTubePreamp::OutputGain, 30.0f);
        preamp.setParameter (QorTubePreamp::Bass, 20.0f);
    };
    if (editBeforePrepare)
        edit();
    preamp.prepare (blockSize, rate);
    if (! editBeforePrepare)
    {
        edit();
        // Each edit's list waits for the audio thread to take the one before it: play silence
        // until the last list is installed and its crossfade is over.
        const std::vector<float> silence ((size_t) blockSize, 0.0f);
        // Both conditions are needed: a list may still be waiting to be installed, or already
        // installed but still fading in. The audio call has to keep running, because the lists
        // move on only as it takes them.
        for (int block = 0; preamp.hasPendingJob() || preamp.isSwitching(); ++block)
        {
            // Turns a list that never arrives into a failed test instead of an endless loop.
            ASSERT_LT (block, 10000000) << "the rebuilt list never arrived";
            renderPreamp (preamp, silence, blockSize);
            // Gives other threads a chance to run while this one spins.
            std::this_thread::yield();
        }
        // A fifth of a second is four times the 50 ms ramp. The silence also leaves the filters at
        // rest for the impulse.
        renderPreamp (preamp, std::vector<float> ((size_t) rate / 5, 0.0f), blockSize);  // ramps settle
    }
    std::vector<float> impulse (4000, 0.0f);
    impulse[0] = 1.0f;
    response = renderPreamp (preamp, impulse, blockSize);
}

TEST (QorTubePreamp, EditsBeforeAndAfterPrepareSoundTheSame)
{
    for (double rate : { 44100.0, 48000.0 })
        for (int blockSize : { 1, 235, 4096 })
        {
            std::vector<float> before, after;
            impulseAfterEdits (rate, blockSize, true, before);
            impulseAfterEdits (rate, blockSize, false, after);
            // A failed ASSERT in the helper ends only the helper and leaves its vector empty. This
            // size check catches that before the samples are indexed.
            ASSERT_EQ (before.size(), after.size());
            EXPECT_NE (before[0], 0.0f);
            // The tolerance is 1.0e-6 absolute for small samples and grows with larger ones. Bit
            // equality is not asked for, since the two routes reach their settings differently.
            for (size_t i = 0; i < before.size(); ++i)
                ASSERT_NEAR (after[i], before[i], 1.0e-6f * (1.0f + std::abs (before[i]))) << rate << " " << blockSize << " " << i;
        }
}

TEST (QorTubePreamp, EveryToneStackKeepsTheRealTimeContract)
{
    // Full-scale noise and silence in random blocks of 1 to 4096 samples (and 96 and 235), while
    // another thread moves the tone controls, which rebuilds and crossfades the list.
    for (double rate : { 44100.0, 48000.0 })
        for (int value = 1; value <= QorTubePreamp::numToneStacks; ++value)
        {
            // The stack is chosen before prepare, so it is in the first list and the noise meets
            // it from the first sample.
            QorTubePreamp preamp (rate);
            preamp.setParameter (QorTubePreamp::ToneStack, (float) value);
            preamp.prepare (4096, rate);

            const auto burst = noise (40000, (unsigned) value);
            // The first half is noise and the second half, 40000 samples, is silence for the decay
            // check at the end.
            std::vector<float> input (burst.size() * 2, 0.0f);
            std::copy (burst.begin(), burst.end(), input.begin());
            const auto pristine = input;
            // Filled with NaN so that any sample the preamp fails to write is caught by the
            // isfinite check.
            std::vector<float> output (input.size(), std::numeric_limits<float>::quiet_NaN());

            std::atomic<bool> stop { false };
            std::thread editor ([&] {
                int k = 0;
                while (! stop.load())
                {
                    // Bass, middle and treble have consecutive numbers, so k % 3 visits each in
                    // turn. As 101 is prime, steps of 37 run through all settings from 0 to 100
                    // before repeating.
                    preamp.setParameter (QorTubePreamp::Bass + k % 3, (float) ((k * 37) % 101));
                    preamp.setParameter (QorTubePreamp::OutputGain, (float) (k % 41));
                    ++k;
                }
            });

            // The seed makes the block sizes repeat from run to run; how the edits fall between
            // the blocks still varies with thread timing.
            std::mt19937 rng ((unsigned) value);
            std::uniform_int_distribution<int> sizes (1, 4096);
            const int fixed[] = { 96, 235 };
            long long allocations = 0;
            int call = 0;
            for (size_t start = 0; start < input.size(); ++call)
            {
                // The first two calls use 96 and 235, the rest are random, and the last is cut to
                // what is left.
                const int wanted = call < 2 ? fixed[call] : sizes (rng);
                const int n = (int) std::min ((size_t) wanted, input.size() - start);
                const float* in[] = { input.data() + start, input.data() + start, nullptr };
                float* out[] = { output.data() + start, nullptr };
                // Created just before the call and read just after it, so the test's own setup is
                // not counted.
                qor::test::AllocationCounter counter;
                preamp.process (nullptr, in, out, n);
                allocations += counter.count();
                start += (size_t) n;
            }
            // The thread is joined before any ASSERT can leave the test early, since destroying a
            // joinable std::thread ends the program.
            stop.store (true);
            editor.join();

            EXPECT_EQ (allocations, 0) << value;
            EXPECT_EQ (input, pristine) << value;
            for (size_t i = 0; i < output.size(); ++i)
                ASSERT_TRUE (std::isfinite (output[i])) << value << " sample " << i;
            // Ten times the largest output constant bounds a passive stack driven at full scale
            // (+20 dB output gain at most); silence after the noise decays to (near) nothing.
            for (float y : output)
                ASSERT_LT (std::abs (y), 10.0f * 10.0f * 7.7f) << value;
            // By the last sample the input has been silent for over 0.8 s at either rate.
            EXPECT_LT (std::abs (output.back()), 1.0e-3f) << value;
        }
}
} // namespace
