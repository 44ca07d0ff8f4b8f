#include "transport/rhythm/MidiEventPlayer.h"
#include "transport/rhythm/MidiSequencer.h"
#include "transport/rhythm/MidiTickPlayer.h"
#include "tests/transport/rhythm/SequencerTestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace qor;
using qor::test::noteOnAt;
using qor::test::RecordingReceiver;
using qor::test::SimulatedClock;
using qor::test::startPlaying;

// Whatever ticks the steps land on, including the tick of the last event itself, each event of
// one pass through the track goes out exactly once.
TEST (MidiEventPlayer, EveryEventGoesOutOncePerPassWhereverTheStepsLand)
{
    for (const double stepMs : { 0.1, 0.52, 1.0, 1.37, 25.0 })
    {
        SimulatedClock clock;
        auto sequencer = std::make_shared<MidiSequencer> (clock.function());
        auto receiver = std::make_shared<RecordingReceiver> (clock.function());
        sequencer->getTransmitter()->addReceiver (receiver);
        const std::vector<int> ticks { 960, 961, 1000, 1000, 1500, 2000 };
        for (size_t i = 0; i < ticks.size(); ++i)
            sequencer->addEvent (noteOnAt (ticks[i], (int) i));
        // The loop end lies well after the last event, so the scan runs past the end of the list.
        sequencer->getTickPlayer().setEndTick (4000);
        startPlaying (*sequencer);
        sequencer->updaterStart();

        const double start = clock.get();
        while (clock.get() < start + 1500.0) // 2880 ticks: past the last event, before the end
        {
            clock.set (clock.get() + stepMs);
            sequencer->updaterStep();
        }

        std::map<std::string, int> counts;
        for (const auto& text : receiver->texts())
            ++counts[text];
        for (size_t i = 0; i < ticks.size(); ++i)
            EXPECT_EQ (counts["on 1 " + std::to_string (i) + " 100"], 1) << "note " << i << ", steps of " << stepMs << " ms";
    }
}
