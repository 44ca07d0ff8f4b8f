// The backing-track page on a 10-minute track (44.1 kHz, mono) loaded into the real player:
// - playerPageDataChanged: what the page does when the player reports new data: the previous
//   timeline released (its state file written), a new one built with its state file read, the
//   meter built and the page laid out, 1000 x 260;
// - playerPagePaint: one paint of the whole page with its children into a software image.
// Each runs once per repetition; median and worst ("max") of 20.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "tests/transport/player/PlayerTestSupport.h"
#include "transport/QorTransport.h"
#include "ui/tools/QorPlaybackTimeline.h"
#include "ui/tools/QorPlayerEditor.h"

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

/** The service object, a transport with the 10-minute track and a page over it, made once. */
struct Fixture
{
    Fixture()
    {
        const auto file = qor::test::writeWav (app->getRoot().getChildFile ("ten minutes.wav"),
                                               qor::test::sineTrack (1, (int) (trackSeconds * trackRate), trackRate, 220.0),
                                               trackRate);
        loaded = qor::test::loadTrack (*transport->getAudioPlayer(), file, 600000);
        file.deleteFile();
        page = std::make_unique<qor::QorPlayerEditor> (qor::QorToolsEditor::Services { transport, nullptr, nullptr });
        page->setSize (1000, 260);
    }

    std::unique_ptr<qor::test::TestApp> app = qor::test::TestApp::create();
    juce::CriticalSection lock;
    cmn::DeviceCallbackChain chain { lock };
    std::shared_ptr<qor::QorTransport> transport = std::make_shared<qor::QorTransport> (chain);
    std::unique_ptr<qor::QorPlayerEditor> page;
    bool loaded = false;
};

Fixture& fixture()
{
    // Deleted when JUCE shuts down, before the timer thread its players need.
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

void BM_PlayerPageDataChanged (benchmark::State& state)
{
    if (! fixture().loaded)
    {
        state.SkipWithError ("the track did not load");
        return;
    }
    auto& page = *fixture().page;
    for (auto _ : state)
    {
        page.audioPlayerDataChanged();
        benchmark::DoNotOptimize (page.getTimeline());
    }
}

void BM_PlayerPagePaint (benchmark::State& state)
{
    if (! fixture().loaded)
    {
        state.SkipWithError ("the track did not load");
        return;
    }
    auto& page = *fixture().page;
    if (page.getTimeline() != nullptr)
        if (auto waveform = fixture().transport->getAudioPlayer()->getWaveform())
            qor::test::pumpMessagesUntil ([&] { return waveform->isCalculationDone(); }, 600000);
    juce::Image image (juce::Image::ARGB, page.getWidth(), page.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        page.paintEntireComponent (g, true);
    }
}
} // namespace

BENCHMARK (BM_PlayerPageDataChanged)->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (20)->ComputeStatistics ("max", maxOf);
BENCHMARK (BM_PlayerPagePaint)->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (20)->ComputeStatistics ("max", maxOf);
