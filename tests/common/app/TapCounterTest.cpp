/*
 * Feeds a tap tempo counter a made-up clock and checks the tempo it returns. A table case gives
 * the time before each tap; the test moves the clock on, lets resetIfIdle see the pause, taps and
 * compares. The cases fix these rules: the result is the mean of the single tempos once four
 * intervals are stored, and before that it is the caller's tempo, or zero without one. Two more
 * tests cover the edge of the reset gap and the default clock.
 */
#include "common/app/TapCounter.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace
{
// A minute has 60000 ms, so taps 500 ms apart give 120.
constexpr double bpmOf (double intervalMs) { return 60000.0 / intervalMs; }

struct TapCase
{
    std::string name;
    std::optional<double> callerBpm; // when set, resetIfIdle runs with it before every tap
    std::vector<double> gapsMs;      // time before each tap; the first is counted from construction
    std::vector<double> expected;    // the result of every tap
    size_t storedAfter;              // intervals stored after the last tap
};

std::vector<double> repeat (double value, size_t count) { return std::vector<double> (count, value); }

std::vector<double> concat (std::vector<double> a, const std::vector<double>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

std::vector<TapCase> cases()
{
    // Long enough for resetIfIdle to restart the counter. Without a restart an interval of this
    // length is not stored.
    const double pause = 10000.0;
    // The bounce after 30 ms is not stored but still moves the last tap time, so the next interval
    // is 470 ms. Intervals of 2050 ms (about 29 BPM) and 150 ms (400 BPM) count towards the four
    // needed, yet stay out of the mean; 200 ms (300 BPM) is in it.
    return {
        { "steady taps after a pause", 90.0, { pause, 500, 500, 500, 500 }, { 90, 90, 90, 90, bpmOf (500) }, 4 },
        { "a bounce is not stored", 90.0, { pause, 500, 30, 470, 500, 500 },
          { 90, 90, 90, 90, 90, (bpmOf (500) + bpmOf (470) + bpmOf (500) + bpmOf (500)) / 4.0 }, 4 },
        { "slow intervals count but are not averaged", 90.0, { pause, 2050, 500, 500, 500 },
          { 90, 90, 90, 90, bpmOf (500) }, 4 },
        { "only slow intervals keep the caller's tempo", 90.0, { pause, 2050, 2050, 2050, 2050 },
          { 90, 90, 90, 90, 90 }, 4 },
        { "fast intervals are left out of the mean", 90.0, { pause, 150, 200, 150, 200 },
          { 90, 90, 90, 90, bpmOf (200) }, 4 },
        { "a new counter without a restart starts at zero", std::nullopt, { 400 }, { 0 }, 1 },
        { "a pause without a restart is not stored", std::nullopt, { pause, 500 }, { 0, 0 }, 1 },
        { "the oldest of 21 intervals is dropped after the mean",
          90.0, concat ({ pause, 250 }, repeat (500, 21)),
          concat (concat (repeat (90, 4), repeat ((bpmOf (250) + bpmOf (500) * 3) / 4.0, 1)),
                  [] {
                      // Means over the growing history up to 21 intervals, then over 21 equal ones.
                      std::vector<double> r;
                      // n = 5 gives (240 + 4 * 120) / 5 = 144. At n = 21 the 250 ms interval still
                      // counts, for about 125.7.
                      for (int n = 5; n <= 21; ++n)
                          r.push_back ((bpmOf (250) + bpmOf (500) * (n - 1)) / n);
                      // That interval was dropped after the last mean, so 21 intervals of 500 ms
                      // give 120. The oldest goes again, which leaves 20.
                      r.push_back (bpmOf (500));
                      return r;
                  }()),
          20 },
    };
}

class TapCounterCases : public ::testing::TestWithParam<TapCase>
{
};

TEST_P (TapCounterCases, ReturnsTheExpectedTempoOnEveryTap)
{
    const auto& c = GetParam();
    double now = 1000.0;
    // The counter reads now through a reference, so now has to be declared first and outlive it.
    cmn::TapCounter counter ([&now] { return now; });

    ASSERT_EQ (c.gapsMs.size(), c.expected.size());

    for (size_t i = 0; i < c.gapsMs.size(); ++i)
    {
        now += c.gapsMs[i];

        // This has to come before tap(), which moves the last tap time and so would hide the
        // pause.
        if (c.callerBpm)
            counter.resetIfIdle (*c.callerBpm);

        EXPECT_NEAR (counter.tap(), c.expected[i], 1e-9) << "tap " << i;
        EXPECT_EQ (counter.getLastTapMs(), now) << "tap " << i;
    }

    EXPECT_EQ (counter.getIntervals().size(), c.storedAfter);
}

INSTANTIATE_TEST_SUITE_P (Taps, TapCounterCases, ::testing::ValuesIn (cases()),
                          [] (const auto& info)
                          {
                              std::string n;
                              // GoogleTest does not take blanks in a test name, so they become
                              // underscores. The cast is needed because isalnum is undefined for
                              // negative values.
                              for (auto ch : info.param.name)
                                  n += std::isalnum ((unsigned char) ch) ? ch : '_';
                              return n;
                          });

TEST (TapCounter, RestartOnlyAfterTheResetGap)
{
    double now = 0.0;
    cmn::TapCounter counter ([&now] { return now; });

    for (int i = 0; i < 5; ++i)
    {
        now += 500.0;
        counter.tap();
    }

    ASSERT_EQ (counter.getIntervals().size(), 5u); // the first counts from construction

    now += counter.getResetGapMs(); // exactly the gap: no restart
    counter.resetIfIdle (77.0);
    EXPECT_EQ (counter.getIntervals().size(), 5u);

    now += 1.0;
    counter.resetIfIdle (77.0);
    EXPECT_TRUE (counter.getIntervals().empty());
    EXPECT_EQ (counter.getLastTapMs(), now);
    // The restart set the last tap time to now, so this tap has an interval of zero and returns
    // the caller's tempo.
    EXPECT_EQ (counter.tap(), 77.0);
}

TEST (TapCounter, DefaultClockIsTheHighResolutionCounter)
{
    cmn::TapCounter counter;
    const auto before = juce::Time::getMillisecondCounterHiRes();
    counter.tap();
    EXPECT_GE (counter.getLastTapMs(), before);
}
} // namespace
