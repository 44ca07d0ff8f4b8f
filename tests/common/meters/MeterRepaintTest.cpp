// The level meter's real repaints in a window on the (virtual) display: it repaints its bar when a
// level moves, nothing while the levels stay, and stops polling and painting while its window is
// hidden. A second meter in its own window serves as the clock: its polls show that the message
// loop ran through so many poll intervals.
#include "common/meters/GainLevelMeter.h"
#include "tests/common/meters/MeterTestSupport.h"

#include <gtest/gtest.h>

using namespace qor::test;

namespace
{
/** A watcher that counts how often a meter asked it for a level. */
struct ReadCountingWatcher final : cmn::LevelWatcher
{
    ReadCountingWatcher() : cmn::LevelWatcher ("Counted", 1) {}
    double getLevel (int, bool& clipped) const override
    {
        ++reads;
        clipped = false;
        return level;
    }
    void start() override {}
    void stop() override {}
    bool canWakeFromSilence() const noexcept override { return false; }   // its meters poll
    double level = 0.0;
    mutable int reads = 0;
};

/** A desktop window around one meter that records the areas it paints. */
struct PaintRecordingWindow final : juce::Component
{
    PaintRecordingWindow (cmn::LevelWatcher& watcher, int x) : meter (1, juce::Colours::black)
    {
        setOpaque (true);
        addAndMakeVisible (meter);
        meter.setLevelWatcher (&watcher);
        setBounds (x, 20, 80, 320);
        meter.setBounds (10, 10, 60, 300);
        setVisible (true);
        addToDesktop (juce::ComponentPeer::windowIsTemporary);
    }
    ~PaintRecordingWindow() override { meter.setLevelWatcher (nullptr); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    void paintOverChildren (juce::Graphics& g) override { painted.push_back (g.getClipBounds()); }

    cmn::GainLevelMeter meter;
    std::vector<juce::Rectangle<int>> painted;
};
} // namespace

TEST (MeterRepaint, RepaintsOnlyItsBarWhenALevelMovesNothingWhileItStaysAndStopsWhileHidden)
{
    DefaultBaseLookAndFeel lf;
    ReadCountingWatcher watched, clockWatcher;
    PaintRecordingWindow window (watched, 20);
    PaintRecordingWindow clock (clockWatcher, 200);
    // Lets the message loop run until the clock meter has polled `polls` more times.
    const auto runPolls = [&clockWatcher] (int polls) {
        const int until = clockWatcher.reads + polls;
        return pumpMessagesUntil ([&] { return clockWatcher.reads >= until; });
    };

    // The first paint starts the polling.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! window.painted.empty() && watched.reads > 0; }));
    ASSERT_TRUE (runPolls (3));

    // Levels that stay: polled, never painted.
    window.painted.clear();
    const int readsBefore = watched.reads;
    ASSERT_TRUE (runPolls (10));
    EXPECT_GE (watched.reads - readsBefore, 5) << "the shown meter stopped polling";
    EXPECT_TRUE (window.painted.empty()) << window.painted.size() << " paints without a level change";

    // A level that moves: the bar, and only the bar, repaints.
    watched.level = 0.8;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! window.painted.empty(); }));
    const auto barArea = window.meter.getBar().getBoundsInParent() + window.meter.getPosition();
    for (const auto& area : window.painted)
        EXPECT_TRUE (barArea.contains (area)) << area.toString() << " lies outside the bar " << barArea.toString();

    // Hidden: the meter stops polling and nothing paints, whatever the level does.
    window.setVisible (false);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! window.meter.isTimerRunning(); }));
    window.painted.clear();
    const int readsHidden = watched.reads;
    watched.level = 0.2;
    ASSERT_TRUE (runPolls (10));
    EXPECT_EQ (watched.reads, readsHidden) << "the hidden meter kept polling";
    EXPECT_TRUE (window.painted.empty());

    // Shown again: it paints and polls again, showing the level it finds.
    window.setVisible (true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! window.painted.empty() && watched.reads > readsHidden; }));
    ASSERT_EQ (window.meter.getCachedLevels().size(), 1u);
    EXPECT_DOUBLE_EQ (window.meter.getCachedLevels()[0].level, 0.2);
}
