// The backing-track timeline on a 10-minute track (44.1 kHz, mono) loaded into the real player:
// - timelineConstruct: a new timeline, its track's state file (with an equaliser) read and
//   applied to the player, then laid out 800 px wide;
// - timelineDestroy: its destruction, which writes the state file;
// - timelineTick: one 8 ms timer tick while the track plays, the view following the playhead.
// Each runs once per repetition; median and worst ("max") of 20.
// - timelinePaint: one paint of the timeline, 1200 x 200, into a software image with the track's
//   level overview complete, at zoom 1 %, 30 % and 100 % (the view in the middle of the track)
//   and, at 30 %, after a timer tick has moved the playhead and the view; median and worst of 100,
//   to be read against the 8 ms tick.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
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
    // Deleted when JUCE shuts down, before the timer thread its players need (made while the
    // fixture was built, so registered for deletion before the holder): a static fixture would be
    // destroyed after JUCE had gone.
    struct Holder : juce::DeletedAtShutdown
    {
        std::unique_ptr<Fixture> fixture;
    };
    static auto* holder = [] {
        auto fixture = std::make_unique<Fixture>();
        auto* h = new Holder();
        h->fixture = std::move (fixture);
        return h;
    }();
    return *holder->fixture;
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
/** Runs everything posted so far (the overview's rebuilds, the time announcements). */
void deliverPosted()
{
    bool seen = false;
    juce::MessageManager::callAsync ([&seen] { seen = true; });
    qor::test::pumpMessagesUntil ([&] { return seen; });
}

/** The program's look-and-feel as the default while a paint benchmark runs. */
struct ScopedBenchLookAndFeel
{
    ScopedBenchLookAndFeel() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    ~ScopedBenchLookAndFeel() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    cmn::BaseLookAndFeel lookAndFeel;
};

/** A timeline 1200 x 200 at the zoom, its level overview complete; null when the track did not
    load or its overview did not finish. */
std::unique_ptr<qor::QorPlaybackTimeline> makePaintTimeline (int zoomPercent)
{
    auto& f = fixture();
    auto waveform = f.transport->getAudioPlayer()->getWaveform();
    if (! f.loaded || waveform == nullptr
        || ! qor::test::pumpMessagesUntil ([&] { return waveform->isCalculationDone(); }, 120000))
        return nullptr;
    auto timeline = std::make_unique<qor::QorPlaybackTimeline> (f.transport);
    timeline->setSize (1200, 200);
    timeline->setLooping (true);
    timeline->setLoopEnd (320.0);
    timeline->setLoopStart (280.0);
    timeline->setZoom (zoomPercent, true);
    const auto width = timeline->getViewEnd() - timeline->getViewStart();
    timeline->setVisibleRange (300.0 - width / 2.0, 300.0 + width / 2.0);
    timeline->movePlayhead (300.0);
    deliverPosted();
    return timeline;
}

void BM_TimelinePaint (benchmark::State& state)
{
    ScopedBenchLookAndFeel lookAndFeel;
    auto timeline = makePaintTimeline ((int) state.range (0));
    if (timeline == nullptr)
    {
        state.SkipWithError ("the track or its overview did not load");
        return;
    }
    juce::Image image (juce::Image::ARGB, 1200, 200, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    timeline->timelinePaint (g); // fonts and glyphs cached, as on every paint but the first
    for (auto _ : state)
        timeline->timelinePaint (g);
    benchmark::DoNotOptimize (image.getPixelAt (600, 100));
    timeline.reset();
    deliverPosted();
}

void BM_TimelinePaintPlaying (benchmark::State& state)
{
    ScopedBenchLookAndFeel lookAndFeel;
    auto& f = fixture();
    auto timeline = makePaintTimeline (30);
    if (timeline == nullptr)
    {
        state.SkipWithError ("the track or its overview did not load");
        return;
    }
    auto player = f.transport->getAudioPlayer();
    timeline->setLooping (false);
    player->start();
    qor::test::pumpMessagesUntil ([&] { return timeline->isTimerRunning(); });
    timeline->stopTimer(); // ticks come from the loop below only

    juce::Image image (juce::Image::ARGB, 1200, 200, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    timeline->timelinePaint (g);
    double seconds = 300.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        seconds += 0.008;
        player->setNextReadPosition ((juce::int64) (seconds * trackRate));
        timeline->timerCallback();
        state.ResumeTiming();
        timeline->timelinePaint (g);
    }
    benchmark::DoNotOptimize (image.getPixelAt (600, 100));
    player->stop();
    qor::test::pumpMessagesUntil ([&] { return ! f.transport->isAudioPlaybackStarted(); });
    timeline.reset();
    deliverPosted();
}
} // namespace

BENCHMARK (BM_TimelineConstruct)->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (20)->ComputeStatistics ("max", maxOf);
BENCHMARK (BM_TimelineDestroy)->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (20)->ComputeStatistics ("max", maxOf);
BENCHMARK (BM_TimelineTick)->Unit (benchmark::kMicrosecond)->Iterations (1)->Repetitions (20)->ComputeStatistics ("max", maxOf);
BENCHMARK (BM_TimelinePaint)->Arg (1)->Arg (30)->Arg (100)->Unit (benchmark::kMicrosecond)->Iterations (1)->Repetitions (100)->ComputeStatistics ("max", maxOf);
BENCHMARK (BM_TimelinePaintPlaying)->Unit (benchmark::kMicrosecond)->Iterations (1)->Repetitions (100)->ComputeStatistics ("max", maxOf);
