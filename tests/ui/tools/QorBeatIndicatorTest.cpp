/*
 * Checks the bar and beat readout at two levels: the static functions that turn a tick into a
 * position and a position into digit cells, then whole indicator objects. Positions count bars and
 * beats from zero, while the digits shown are one higher. The object tests build an indicator on
 * the fixture's transport, or on none, and read its texts, digits and bounds through getters.
 * Because the indicator runs its own thread, one test reads the digits again after several poll
 * intervals.
 */
#include "ui/tools/QorBeatIndicator.h"

#include "common/audio/DeviceCallbackChain.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "transport/QorTransport.h"

#include <gtest/gtest.h>

#include <vector>

namespace qor
{
namespace
{
struct PositionCase
{
    std::int64_t tick;
    int numerator, denominator;
    std::int64_t bar, beat;
};

class BeatPositions : public ::testing::TestWithParam<PositionCase>
{
};

// Tick 960 is bar 0, beat 0, and a beat lasts 3840 / denominator ticks. Tick 6720 in 4/4 is 5760
// past that start: one bar of 3840 and two beats of 960, hence { 1, 2 }. A tick before the start
// gives a negative beat in bar 0, not the last beat of bar -1: tick 0 expects { 0, -1 }.
TEST_P (BeatPositions, CountFromTheTracksFirstTick)
{
    const auto& c = GetParam();
    EXPECT_EQ (QorBeatIndicator::positionOfTick (c.tick, c.numerator, c.denominator), (QorBeatIndicator::Position { c.bar, c.beat }))
        << c.tick << " in " << c.numerator << "/" << c.denominator;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, BeatPositions, ::testing::Values (
    PositionCase { 960, 4, 4, 0, 0 },
    PositionCase { 960 + 3840 + 2 * 960, 4, 4, 1, 2 },
    PositionCase { 960 + 959, 4, 4, 0, 0 },
    PositionCase { 960 + 4 * 3840 - 1, 4, 4, 3, 3 },
    PositionCase { 960 + 479, 6, 8, 0, 0 },        // 480 ticks a beat
    PositionCase { 960 + 480, 6, 8, 0, 1 },
    PositionCase { 960 + 2880, 6, 8, 1, 0 },      // 2880 ticks a bar
    PositionCase { 960 + 1920, 3, 2, 0, 1 },      // 1920 ticks a beat
    PositionCase { 960 + 5760, 3, 2, 1, 0 },      // 5760 ticks a bar
    PositionCase { 960 + 11 * 960, 12, 4, 0, 11 },
    PositionCase { 960 + 120, 7, 32, 0, 1 },
    PositionCase { 0, 4, 4, 0, -1 }));
// clang-format on

TEST (BeatDigits, MasksAndCellsFollowTheLengthAndTheMetre)
{
    struct Row { int bars, numerator; const char* mask; int barDigits, beatDigits; };
    // Only a positive bar count gets bar cells and the colon; zero or a negative count leaves the
    // beat alone.
    for (auto r : { Row { 4, 4, "-:-", 1, 1 }, Row { 12, 4, "--:-", 2, 1 }, Row { 120, 4, "---:-", 3, 1 }, Row { -8, 4, "-", 0, 1 },
                    Row { 0, 4, "-", 0, 1 }, Row { -8, 12, "--", 0, 2 }, Row { 9, 10, "-:--", 1, 2 }, Row { 99, 3, "--:-", 2, 1 } })
    {
        const auto bars = QorBeatIndicator::barDigitsFor (r.bars), beats = QorBeatIndicator::beatDigitsFor (r.numerator);
        EXPECT_EQ (bars, r.barDigits) << r.bars;
        EXPECT_EQ (beats, r.beatDigits) << r.numerator;
        EXPECT_EQ (QorBeatIndicator::makeMask (bars, beats), r.mask) << r.bars << " " << r.numerator;
    }

    using Cells = std::vector<int>;
    struct Shown { QorBeatIndicator::Position position; int barDigits, beatDigits; Cells cells; };
    // Cells hold the one-based numbers split into decimal digits, padded with zeros on the left:
    // beat 8 in two cells becomes 0 and 9. A negative beat puts -1 in the bar's cell as well as
    // its own.
    for (const auto& s : { Shown { { 0, 0 }, 1, 1, Cells { 1, 1 } }, Shown { { 1, 2 }, 1, 1, Cells { 2, 3 } },
                           Shown { { 10, 0 }, 2, 1, Cells { 1, 1, 1 } }, Shown { { 122, 11 }, 3, 2, Cells { 1, 2, 3, 1, 2 } },
                           Shown { { 0, 8 }, 0, 2, Cells { 0, 9 } }, Shown { { 0, -1 }, 1, 1, Cells { -1, -1 } } })
        EXPECT_EQ (QorBeatIndicator::makeDigits (s.position, s.barDigits, s.beatDigits), s.cells);
}

// The order of the members matters: the chain is built from the lock and the transport from the
// chain, and they are destroyed in reverse.
class BeatIndicator : public ::testing::Test
{
protected:
    std::unique_ptr<test::TestApp> app = test::TestApp::create();
    juce::CriticalSection lock;
    cmn::DeviceCallbackChain chain { lock };
    std::shared_ptr<QorTransport> transport = std::make_shared<QorTransport> (chain);
};

TEST_F (BeatIndicator, ABarsReadoutStartsAtBarOneBeatOneAndNamesItsCells)
{
    QorBeatIndicator indicator (transport.get(), 4, 4, 4);
    EXPECT_EQ (indicator.getThreadName(), "Show beats");
    EXPECT_TRUE (indicator.isThreadRunning());
    EXPECT_EQ (indicator.getMaskText(), "-:-");
    EXPECT_EQ (indicator.getSizingText(), "--:--");
    EXPECT_EQ (indicator.getTooltip(), "bar : beat");
    EXPECT_FALSE (indicator.getWantsKeyboardFocus());
    EXPECT_EQ (indicator.getDigitValues(), (std::vector<int> { 1, 1 }));
    // A stopped player sits at the track's first tick: the thread keeps bar 1, beat 1.
    juce::Thread::sleep (3 * QorBeatIndicator::pollIntervalMs);
    EXPECT_EQ (indicator.getDigitValues(), (std::vector<int> { 1, 1 }));
}

TEST_F (BeatIndicator, AMetronomeReadoutShowsTheBeatAloneAndWithoutAPlayerBeatOne)
{
    QorBeatIndicator metronome (transport.get(), -8, 12, 8);
    // The sign of the bar count only selects the beat-alone readout; getBars() gives the magnitude
    // back.
    EXPECT_EQ (metronome.getBars(), 8);
    EXPECT_EQ (metronome.getTooltip(), "beat");
    EXPECT_EQ (metronome.getMaskText(), "--");
    EXPECT_EQ (metronome.getDigitValues(), (std::vector<int> { 0, 1 }));

    QorBeatIndicator alone (nullptr, 2, 3, 4);
    EXPECT_EQ (alone.getDigitValues(), (std::vector<int> { 1, 1 }));
    EXPECT_EQ (alone.getShownPosition(), (QorBeatIndicator::Position { 0, 0 }));
}

TEST_F (BeatIndicator, FitsItsDigitsIntoTheSpaceGiven)
{
    QorBeatIndicator indicator (transport.get(), 12, 4, 4);
    const juce::Rectangle<int> area (10, 20, 200, 60);
    const auto bounds = indicator.getDigitsBounds (area);
    EXPECT_FALSE (bounds.isEmpty());
    EXPECT_TRUE (area.contains (bounds));
    EXPECT_TRUE (indicator.getDigitsBounds ({}).isEmpty());
}
} // namespace
} // namespace qor
