#include "transport/rhythm/MidiSequencer.h"
#include "tests/support/Timeouts.h"
#include "tests/transport/rhythm/SequencerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

// A sequencer on the real clock with six notes 250 ms apart (eighths at 120 bpm), added
// backwards, and a recording receiver.
class MidiSequencerThread : public ::testing::TestWithParam<ThreadStart>
{
protected:
    void SetUp() override
    {
        sequencer->getTransmitter()->addReceiver (receiver);
        if (GetParam().refuseRealtime)
            sequencer->setRealtimeStarter ([] (juce::Thread&) { return false; });
        for (int i = 5; i >= 0; --i)
            sequencer->addEvent (noteOnAt (960 + i * 480, 40 + i));
    }

    std::shared_ptr<MidiSequencer> sequencer = std::make_shared<MidiSequencer>();
    std::shared_ptr<RecordingReceiver> receiver =
        std::make_shared<RecordingReceiver> ([] { return juce::Time::getMillisecondCounterHiRes(); });
    juce::WaitableEvent arrived;
};

// Silencing, then the notes 40 to 45 in tick order (round again if a loop ended before the stop),
// then the stop's silencing last.
void expectOnePassInOrder (const std::vector<std::string>& texts)
{
    ASSERT_GE (texts.size(), 5u);
    EXPECT_EQ (texts[0], "allNotesOff");
    EXPECT_EQ (texts[1], "resetPitchWheels");
    const auto firstNote = std::find_if (texts.begin(), texts.end(), [] (const auto& t) { return t.rfind ("on ", 0) == 0; });
    ASSERT_NE (firstNote, texts.end());
    const auto notes = std::vector<std::string> (firstNote, texts.end() - 2);
    for (size_t i = 0; i < notes.size(); ++i)
        EXPECT_EQ (notes[i], "on 1 " + std::to_string (40 + (int) i % 6) + " 100");
    EXPECT_EQ (texts[texts.size() - 2], "allNotesOff");
    EXPECT_EQ (texts.back(), "resetPitchWheels");
}
} // namespace

// The real updater thread on the real clock: only that events arrive in order and the thread ends.
TEST_P (MidiSequencerThread, PlaysEventsInOrderAndEndsAfterStop)
{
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

    expectOnePassInOrder (receiver->texts());
}

// A start right after a stop, while the old updater is still on its way out, plays again.
TEST_P (MidiSequencerThread, StartRightAfterStopPlaysAgain)
{
    receiver->signalAt (2 + 1, &arrived);
    startPlaying (*sequencer);
    ASSERT_TRUE (sequencer->startUpdater());
    ASSERT_TRUE (arrived.wait (test::scaledTimeoutMs (5000)));

    for (int restart = 0; restart < 20; ++restart)
    {
        // Restart the moment the old updater has silenced the receivers: it has decided to end
        // and is on its way out.
        arrived.reset();
        receiver->clear();
        receiver->signalAt (2, &arrived);
        sequencer->stop();
        ASSERT_TRUE (arrived.wait (test::scaledTimeoutMs (5000))) << restart;

        receiver->clear();
        arrived.reset();
        receiver->signalAt (2 + 1, &arrived);
        startPlaying (*sequencer);
        ASSERT_TRUE (sequencer->startUpdater());
        ASSERT_TRUE (arrived.wait (test::scaledTimeoutMs (5000))) << restart;
    }

    sequencer->stop();
    ASSERT_TRUE (sequencer->waitForUpdaterToEnd (test::scaledTimeoutMs (5000)));
    expectOnePassInOrder (receiver->texts());
}

INSTANTIATE_TEST_SUITE_P (Starts, MidiSequencerThread,
                          ::testing::Values (ThreadStart { "realtime", false }, ThreadStart { "fallback", true }),
                          [] (const auto& info) { return std::string (info.param.what); });
