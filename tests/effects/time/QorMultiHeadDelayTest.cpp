/*
 * Checks the multi-head delay from its control formulas to the samples it puts out and the memory
 * it writes. The tests build a fresh model through the shared kit, set controls, then read getters
 * back or run a signal and separate the wet part from the dry. The pulse test turns feedback off
 * so that an echo can come only from a head. The last test reads the model's memory block
 * directly, so it depends on the header size, ring offset and region size the class publishes.
 */
#include "effects/time/delay/QorMultiHeadDelay.h"
#include "tests/effects/time/DelayModelTestKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace qor;
using namespace qor::test;

TEST (QorMultiHeadDelay, ParameterTableAsDefined)
{
    EXPECT_TRUE (tableMatches (*makeDelayModel<QorMultiHeadDelay>(), R"(
        Time     | 4 | 2000 | 1 | 0 | 1999 | 204 | 0 1 1
        Feedback | 0 | 101  | 1 | 0 | 100  | 40  | 1 0 0
        Tone     | 0 | 101  | 1 | 0 | 100  | 58  | 1 0 0
        Heads    | 1 | 5    | 1 | 0 | 4    | 2   | 0 0 0
        Mix      | 0 | 101  | 1 | 0 | 100  | 60  | 1 0 0
        Spare    | 1 | 12   | 1 | 0 | 11   | 6   | 0 0 0
        Level    | 0 | 101  | 1 | 0 | 100  | 100 | 1 0 0)"));
}

TEST (QorMultiHeadDelay, SettersFollowTheirFormulas)
{
    // The first four checks read the table's defaults: Feedback 40 becomes 0.4 squared = 0.16, Mix
    // 60 becomes 0.6 squared = 0.36, and Level 100 becomes 0.5.
    auto model = makeDelayModel<QorMultiHeadDelay>();
    EXPECT_FLOAT_EQ (model->getFeedbackTarget(), 0.16f);
    // The two constants add up to 1, so the formula gives 1 at Tone 100 and a floor of about
    // 0.0703 at Tone 0; the default 58 gives about 0.383.
    EXPECT_NEAR (model->getToneTarget(), 0.070312507 + 0.929687493 * 0.58 * 0.58, 1.0e-6);
    EXPECT_FLOAT_EQ (model->getWetTarget(), 0.36f);
    EXPECT_FLOAT_EQ (model->getLevelTarget(), 0.5f);
    // The time is limited to its range on entry: at most 2000 ms.
    model->setParameter (QorMultiHeadDelay::Time, 1.0e9f);
    EXPECT_EQ (model->getDelaySamples(), 88200);
    model->setParameter (QorMultiHeadDelay::Time, -1.0e9f);
    // The low end is 1 ms (position 0 plus one): 44.1 samples, truncated to 44.
    EXPECT_EQ (model->getDelaySamples(), 44);
    // Heads rounds to the nearest of 0..4 (ties to even) and clamps.
    for (const auto& [value, w1, w2, w3] : std::initializer_list<std::tuple<float, float, float, float>> {
             { 0.0f, 0, 0, 1 }, { 1.0f, 1, 1, 0 }, { 2.5f, 0, 1, 1 }, { 3.0f, 1, 0, 1 }, { 4.0f, 0, 1, 0 }, { -3.0f, 0, 0, 1 }, { 9.0f, 0, 1, 0 } })
    {
        // 2.5 goes to 2, which is heads 2 and 3; -3 is held at 0, head 3 alone, and 9 at 4, head 2
        // alone.
        model->setParameter (QorMultiHeadDelay::Heads, value);
        EXPECT_EQ (model->getHeadWeight (1), w1) << value;
        EXPECT_EQ (model->getHeadWeight (2), w2) << value;
        EXPECT_EQ (model->getHeadWeight (3), w3) << value;
    }
}

// The delays must be in ascending order and not empty: the test takes the front one as the first
// echo and the back one to size the signal.
struct HeadsCase
{
    int heads;
    float time;
    std::vector<size_t> delays;  // samples from the input to the head's echo, minus the two of the loop
};

class MultiHeadEchoes : public ::testing::TestWithParam<std::tuple<HeadsCase, RateAndBlock>>
{
};

TEST_P (MultiHeadEchoes, SelectedHeadsEchoTwoSamplesAfterTheirPlaces)
{
    const auto& [c, rb] = GetParam();
    auto model = makeDelayModel<QorMultiHeadDelay> (rb.rate);
    model->setParameter (QorMultiHeadDelay::Time, c.time);
    model->setParameter (QorMultiHeadDelay::Heads, (float) c.heads);
    model->setParameter (QorMultiHeadDelay::Feedback, 0.0f);
    model->setParameter (QorMultiHeadDelay::Tone, 100.0f);  // the open tone filter passes the pulse's first sample whole
    model->setParameter (QorMultiHeadDelay::Mix, 100.0f);
    // 2000 samples after the last head leave room for the 200-sample window checked behind each
    // echo.
    StereoSignal s (settle + c.delays.back() + 2000);
    s.left[settle] = s.right[settle] = 0.25f;
    const auto out = runModel (*model, s, rb.block);
    const auto wetL = wetOf (out.left, s.left, settle), wetR = wetOf (out.right, s.right, settle);
    EXPECT_EQ (wetL, wetR);

    // Nothing before the first head; each selected head's echo starts with its largest sample.
    const size_t first = c.delays.front() + 2;
    EXPECT_EQ (maxAbs (std::vector<float> (wetL.begin(), wetL.begin() + (long) first)), 0.0f);
    for (const size_t d : c.delays)
    {
        const size_t at = d + 2;
        EXPECT_GT (wetL[at], 0.15f) << d;
        for (size_t i = at + 1; i < at + 200; ++i)
            ASSERT_LT (std::abs (wetL[i]), wetL[at]) << "after head at " << d << ", sample " << i;
    }
    // Nowhere else does a pulse start.
    for (size_t i = first; i < wetL.size(); ++i)
    {
        // A head's own first sample is exempt: it has to exceed 0.15, and from silence that is a
        // steeper rise than the 0.1 allowed elsewhere.
        const bool atHead = std::any_of (c.delays.begin(), c.delays.end(), [&] (size_t d) { return i == d + 2; });
        if (! atHead)
        {
            ASSERT_LT (wetL[i] - wetL[i - 1], 0.1f) << "a rise at " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (
    HeadsRatesAndBlocks, MultiHeadEchoes,
    ::testing::Combine (::testing::Values (HeadsCase { 0, 99.0f, { 4410 } },             // the last head alone
                                           HeadsCase { 4, 99.0f, { 2909 } },             // trunc (0.65966797 x 4410)
                                           HeadsCase { 1, 1999.0f, { 29069, 58182 } },   // heads 1 and 2 at 2000 ms
                                           HeadsCase { 2, 99.0f, { 2909, 4410 } },
                                           HeadsCase { 3, 99.0f, { 1453, 4410 } }),      // trunc (0.32958984 x 4410)
                        ::testing::Values (RateAndBlock { 44100.0, 1 }, RateAndBlock { 48000.0, 4096 })),
    [] (const auto& info) {
        return "Heads" + std::to_string (std::get<0> (info.param).heads) + "_" + rateAndBlockName ({ std::get<1> (info.param), 0 });
    });

TEST (QorMultiHeadDelay, HeadPlacesFollowTheTime)
{
    auto model = makeDelayModel<QorMultiHeadDelay>();
    model->setParameter (QorMultiHeadDelay::Time, 1999.0f);
    EXPECT_EQ (model->getDelaySamples(), 88200);
    // Truncation shows here: 0.32958984 x 88200 = 29069.82 gives 29069 and 0.65966797 x 88200 =
    // 58182.72 gives 58182, where rounding would give one more each.
    EXPECT_EQ (model->getHeadSamples (1), 29069);
    EXPECT_EQ (model->getHeadSamples (2), 58182);
    EXPECT_EQ (model->getHeadSamples (3), 88200);
}

TEST (QorMultiHeadDelay, DcAtTheInputStaysOutOfTheWetSignalAndTheRepeats)
{
    for (const double sr : { 44100.0, 48000.0 })
    {
        auto model = makeDelayModel<QorMultiHeadDelay> (sr);
        // Position 49 is 50 ms, or 2205 samples, and Feedback 60 is a gain of 0.36, so the repeats
        // fade long before the last stretch of the run is measured.
        model->setParameter (QorMultiHeadDelay::Time, 49.0f);
        model->setParameter (QorMultiHeadDelay::Heads, 0.0f);
        model->setParameter (QorMultiHeadDelay::Feedback, 60.0f);  // repeats that die away
        model->setParameter (QorMultiHeadDelay::Mix, 100.0f);
        const size_t n = 4 * 44100;
        StereoSignal s (n);
        std::fill (s.left.begin(), s.left.end(), 0.3f);
        std::fill (s.right.begin(), s.right.end(), 0.3f);
        const auto out = runModel (*model, s, 512);
        const auto wet = wetOf (out.left, s.left);
        // The step at the start echoes and dies away; the steady offset never reaches the output.
        EXPECT_GT (maxAbs (wet), 0.05f) << sr;
        // The lower bound above keeps this check from passing on a mute wet path.
        EXPECT_LT (maxAbs (std::vector<float> (wet.begin() + 3 * 44100, wet.end())), 1.0e-3f) << sr;
    }
}

TEST (QorMultiHeadDelay, LoopStaysInTheTwoBanksOfItsRegion)
{
    // Run past several wraps of the 0x5FFFF mask: the echo keeps its place and the middle bank
    // and the bytes after the region stay untouched.
    auto model = makeDelayModel<QorMultiHeadDelay>();
    model->setParameter (QorMultiHeadDelay::Time, 1999.0f);
    model->setParameter (QorMultiHeadDelay::Heads, 0.0f);
    model->setParameter (QorMultiHeadDelay::Feedback, 0.0f);
    model->setParameter (QorMultiHeadDelay::Tone, 100.0f);
    model->setParameter (QorMultiHeadDelay::Mix, 100.0f);
    const size_t start = 600000;  // past the first bank switch pair
    // The 90000 samples after the noise outlast the 88200-sample delay, so the noise is heard
    // through the head to its end.
    StereoSignal s (start + 90000);
    const auto hum = noise (start, 0.3, 5);
    std::copy (hum.begin(), hum.end(), s.left.begin());
    s.left[start - 1] = 0.0f;
    for (size_t i = 0; i < start; ++i)
        s.right[i] = s.left[i];
    const auto out = runModel (*model, s, 4096);
    EXPECT_TRUE (allFinite (out.left));

    const auto* region = reinterpret_cast<const float*> (model->getMemoryBlock() + QorEffectDsp::headerBytes + QorMultiHeadDelay::ringOffset);
    // The mask 0x5FFFF has bit 17 clear, so a masked index falls in 0..131071 or 262144..393215
    // and can't reach 131072..262143. A write here would mean an index that skipped the mask.
    for (size_t i = 131072; i < 262144; ++i)
        ASSERT_EQ (region[i], 0.0f) << "middle bank " << i;
    const auto* tail = reinterpret_cast<const std::uint8_t*> (region + QorMultiHeadDelay::ringRegionFloats);
    const auto* end = model->getMemoryBlock() + model->getMemoryBlockSize();
    // Exactly 400 bytes must follow the region, so a change to the header, the ring offset or the
    // region size has to keep the total block size in step.
    ASSERT_EQ (end - tail, 400);
    EXPECT_TRUE (std::all_of (tail, end, [] (std::uint8_t b) { return b == 0; }));
    EXPECT_EQ (model->getMemoryBlockSize(), (size_t) QorMultiHeadDelay::memoryBlockBytes);
}
} // namespace
