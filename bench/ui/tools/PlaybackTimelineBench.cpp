// The backing-track timeline on a 10-minute track (44.1 kHz, mono) loaded into the real player:
// - timelineConstruct: a new timeline, its track's state file (with an equaliser) read and
//   applied to the player, then laid out 800 px wide;
// - timelineDestroy: its destruction, which writes the state file;
// - timelineTick: one 8 ms timer tick while the track plays, the view following the playhead.
// Each runs once per repetition; median and worst ("max") of 20.
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "tests/transport/player/PlayerTestSupport.h"
#include "transport/QorTransport.h"
#include "ui/tools/QorPlaybackTimeline.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
constexpr double trackRate = 44100.0;
constexpr double trackSeconds = 600.0;

double maxOf (const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element (v.begin(), v.end());
}

/** The service object, a transport and the 10-minute track, made once for the program. */
struct Fixture
{
    Fixture()
    {
        const auto file = qor::test::writeWav (app->getRoot().getChildFile ("ten minutes.wav"),
                                               qor::test::sineTrack (1, (int) (trackSeconds * trackRate), trackRate, 220.0),
                                               trackRate);
        loaded = qor::test::loadTrack (*transport->getAudioPlayer(), file, 600000);
        file.deleteFile();
    }

    std::unique_ptr<qor::test::TestApp> app = qor::test::TestApp::create();
    juce::CriticalSection lock;
    cmn::DeviceCallbackChain chain { lock };
    std::shared_ptr<qor::QorTransport> transport = std::make_shared<qor::QorTransport> (chain);
    bool loaded = false;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

std::unique_ptr<qor::QorPlaybackTimeline> makeTimeline()
{
    auto timeline = std::make_unique<qor::QorPlaybackTimeline> (fixture().transport);
    timeline->setSize (800, 120);
    return timeline;
}

/** A timeline left with a loop, a position and an equaliser, so its state file holds them all. */
void leaveState()
{
    auto timeline = makeTimeline();
    timeline->setLooping (true);
    timeline->setLoopEnd (300.0);
    timeline->setLoopStart (240.0);
    timeline->movePlayhead (250.0);
    fixture().transport->getAudioPlayer()->getEqualizer (true)->setBandGainDb (4, 6.0);
}

void BM_TimelineConstruct (benchmark::State& state)
{
    if (! fixture().loaded)
    {
        state.SkipWithError ("the track did not load");
        return;
    }
    leaveState();
    for (auto _ : state)
    {
        auto timeline = makeTimeline();
        benchmark::DoNotOptimize (timeline->getViewStart());
        state.PauseTiming();
        timeline.reset();
        state.ResumeTiming();
    }
}

void BM_TimelineDestroy (benchmark::State& state)
{
    if (! fixture().loaded)
    {
        state.SkipWithError ("the track did not load");
        return;
    }
    leaveState();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto timeline = makeTimeline();
        fixture().transport->getAudioPlayer()->getEqualizer (true);
        state.ResumeTiming();
        timeline.reset();
    }
}

void BM_TimelineTick (benchmark::State& state)
{
    auto& f = fixture();
    if (! f.loaded)
    {
        state.SkipWithError ("the track did not load");
        return;
    }
    auto player = f.transport->getAudioPlayer();
    auto timeline = makeTimeline();
    timeline->setLooping (false);
    timeline->movePlayhead (0.0);
    player->start();
    qor::test::pumpMessagesUntil ([&] { return timeline->isTimerRunning(); });
    timeline->stopTimer(); // ticks come from the loop below only

    double seconds = 100.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        seconds += 0.008;
        player->setNextReadPosition ((juce::int64) (seconds * trackRate));
        state.ResumeTiming();
        timeline->timerCallback();
    }
    benchmark::DoNotOptimize (timeline->getViewStart());
    player->stop();
    qor::test::pumpMessagesUntil ([&] { return ! f.transport->isAudioPlaybackStarted(); });
}
} // namespace

BENCHMARK (BM_TimelineConstruct)->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (20)->ComputeStatistics ("max", maxOf);
BENCHMARK (BM_TimelineDestroy)->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (20)->ComputeStatistics ("max", maxOf);
BENCHMARK (BM_TimelineTick)->Unit (benchmark::kMicrosecond)->Iterations (1)->Repetitions (20)->ComputeStatistics ("max", maxOf);
