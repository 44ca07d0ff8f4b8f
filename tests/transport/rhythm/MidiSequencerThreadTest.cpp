#include "transport/rhythm/MidiSequencer.h"
#include "tests/support/Timeouts.h"
#include "tests/transport/rhythm/SequencerTestSupport.h"

#include <gtest/gtest.h>

using namespace qor;
using qor::test::noteOnAt;
using qor::test::RecordingReceiver;
using qor::test::startPlaying;

namespace
{
struct ThreadStart
{
    const char* what;
    bool refuseRealtime;
};

class MidiSequencerThread : public ::testing::TestWithParam<ThreadStart>
{
};
} // namespace

// The real updater thread on the real clock: only that events arrive in order and the thread ends.
TEST_P (MidiSequencerThread, PlaysEventsInOrderAndEndsAfterStop)
{
    auto sequencer = std::make_shared<MidiSequencer>();
    auto receiver = std::make_shared<RecordingReceiver> ([] { return juce::Time::getMillisecondCounterHiRes(); });
    sequencer->getTransmitter()->addReceiver (receiver);
    if (GetParam().refuseRealtime)
        sequencer->setRealtimeStarter ([] (juce::Thread&) { return false; });

    // Eighth notes at 120 bpm (250 ms apart), added backwards.
    for (int i = 5; i >= 0; --i)
        sequencer->addEvent (noteOnAt (960 + i * 480, 40 + i));

    juce::WaitableEvent arrived;
    receiver->signalAt (2 + 3, &arrived); // the start's silencing and three notes
    startPlaying (*sequencer);
    ASSERT_TRUE (sequencer->startUpdater());
    if (GetParam().refuseRealtime)
    {
        EXPECT_FALSE (sequencer->isUpdaterRealtime());
    }
    ASSERT_TRUE (arrived.wait (test::scaledTimeoutMs (5000)));

    sequencer->stop();
    ASSERT_TRUE (sequencer->waitForUpdaterToEnd (test::scaledTimeoutMs (5000)));

    const auto texts = receiver->texts();
    ASSERT_GE (texts.size(), 7u);
    EXPECT_EQ (texts[0], "allNotesOff");
    EXPECT_EQ (texts[1], "resetPitchWheels");
    // The six notes in tick order, round again if a loop ended before the stop.
    for (size_t i = 2; i + 2 < texts.size(); ++i)
        EXPECT_EQ (texts[i], "on 1 " + std::to_string (40 + (int) (i - 2) % 6) + " 100");
    EXPECT_EQ (texts[texts.size() - 2], "allNotesOff");
    EXPECT_EQ (texts.back(), "resetPitchWheels");
}

INSTANTIATE_TEST_SUITE_P (Starts, MidiSequencerThread,
                          ::testing::Values (ThreadStart { "realtime", false }, ThreadStart { "fallback", true }),
                          [] (const auto& info) { return std::string (info.param.what); });
