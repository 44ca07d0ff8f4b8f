/*
 * Checks the two-band equaliser by the sound that comes out of it. gainDbAt() sends a sine through
 * it in blocks and compares the level before and after, and the table uses this to show that each
 * shelf moves tones on its own side and leaves those on the far side almost alone. The last test
 * checks that an inactive equaliser hands back the very same samples.
 */
#include "transport/QorRhythmEq.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qor::test
{
namespace
{
// Level change in dB of a sine through the equaliser, measured over its second half second.
double gainDbAt (QorRhythmEq& eq, double hz, double rate)
{
    // One second of sound, whatever the rate.
    const int frames = static_cast<int> (rate);
    juce::AudioBuffer<float> buffer (2, frames);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, 0.25f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate)));
    // Taken before processing, because the equaliser overwrites the buffer. The first half is left
    // out, so the filters' settling does not count.
    const auto before = buffer.getRMSLevel (0, frames / 2, frames / 2);
    for (int start = 0; start < frames; start += 512)
    {
        // The block points into the buffer's own channels, so processing it changes the buffer in
        // place. The last block is shorter: 44100 frames make 86 blocks of 512 and one of 68.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, std::min (512, frames - start));
        eq.process (block);
    }
    return juce::Decibels::gainToDecibels (buffer.getRMSLevel (0, frames / 2, frames / 2) / before);
}
} // namespace

TEST (QorRhythmEq, HasABassShelfAndATrebleShelf)
{
    QorRhythmEq eq;
    ASSERT_EQ (eq.getNumBands(), 2);
    EXPECT_EQ (eq.getBand (QorRhythmEq::bassBand)->getType(), 6);
    EXPECT_DOUBLE_EQ (eq.getBand (QorRhythmEq::bassBand)->getFrequency(), 250.0);
    EXPECT_EQ (eq.getBand (QorRhythmEq::trebleBand)->getType(), 7);
    EXPECT_DOUBLE_EQ (eq.getBand (QorRhythmEq::trebleBand)->getFrequency(), 1200.0);
}

struct EqCase
{
    const char* name;
    int band;
    double bandDb;
    double hz;
    double expectedDb;
    double toleranceDb;
};

class QorRhythmEqShelves : public ::testing::TestWithParam<EqCase> {};

TEST_P (QorRhythmEqShelves, ShelfMovesItsSideOfTheSpectrumOnly)
{
    const auto& c = GetParam();
    for (const double rate : { 44100.0, 48000.0 })
    {
        // A new equaliser for each rate, so no filter state carries over from the one before.
        QorRhythmEq eq;
        eq.setSampleRate (rate);
        eq.setBandGainDb (c.band, c.bandDb);
        EXPECT_NEAR (gainDbAt (eq, c.hz, rate), c.expectedDb, c.toleranceDb) << rate;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, QorRhythmEqShelves,
                          ::testing::Values (EqCase { "BassRaisesLowTone", 0, 6.0, 60.0, 6.0, 0.6 },
                                             EqCase { "BassLeavesHighTone", 0, 6.0, 5000.0, 0.0, 0.5 },
                                             EqCase { "TrebleCutsHighTone", 1, -6.0, 8000.0, -6.0, 0.6 },
                                             EqCase { "TrebleLeavesLowTone", 1, -6.0, 60.0, 0.0, 0.5 }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (QorRhythmEq, InactiveEqualiserPassesTheBlockUnchanged)
{
    QorRhythmEq eq;
    eq.setSampleRate (48000.0);
    // Strong gains on both bands, so an equaliser that still worked would visibly change the
    // noise.
    eq.setBandGainDb (QorRhythmEq::bassBand, 12.0);
    eq.setBandGainDb (QorRhythmEq::trebleBand, -12.0);
    eq.setActive (false);

    juce::AudioBuffer<float> block (2, 256);
    // The fixed seed gives the same noise in every run.
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            block.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    juce::AudioBuffer<float> original (block);
    eq.process (block);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (block.getSample (c, i), original.getSample (c, i));
}
} // namespace qor::test
