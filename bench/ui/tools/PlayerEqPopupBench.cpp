// The backing track's equaliser popup on a loaded 10-second track (44.1 kHz, mono) that plays
// through a device thread pulling 256-frame blocks at 48 kHz pace:
// - playerEqPopupOpen: what showAudioEqEditor does to the editor (the player's 10-band equaliser
//   made and installed through the equaliser exchange, the editor built, sized and listening) to
//   the end of its first paint into a software image; the benchmarks run off the desktop, so the
//   call-out's own window is left out;
// - playerEqPopupClose: the editor's destruction with its closing rule, which removes the flat
//   equaliser from the playing player through the equaliser exchange (published, acknowledged by
//   the audio thread, released here).
// Each runs once per repetition; median and worst ("max") of 20.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "tests/transport/player/PlayerTestSupport.h"
#include "transport/QorTransport.h"
#include "ui/tools/QorPlayerEditor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr double eqTrackRate = 44100.0;
constexpr double deviceRate = 48000.0;
constexpr int deviceBlock = 256;

double maxOfEqRuns (const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element (v.begin(), v.end());
}

/** The service object, a transport whose player plays a 10-second track on a device thread, and
    the page over it; made once. */
struct EqPopupFixture
{
    EqPopupFixture()
    {
        const auto file = qor::test::writeWav (app->getRoot().getChildFile ("ten seconds.wav"),
                                               qor::test::sineTrack (1, (int) (10.0 * eqTrackRate), eqTrackRate, 220.0),
                                               eqTrackRate);
        loaded = qor::test::loadTrack (*player(), file, 60000);
        file.deleteFile();
        page = std::make_unique<qor::QorPlayerEditor> (qor::QorToolsEditor::Services { transport, nullptr, nullptr });
        page->setSize (1000, 260);
        if (! loaded)
            return;
        player()->prepareToPlay (deviceBlock, deviceRate);
        player()->setLooping (true);
        player()->start();
        device = std::thread ([this]
        {
            juce::AudioBuffer<float> out (2, deviceBlock);
            const auto period = std::chrono::microseconds ((long long) (1.0e6 * deviceBlock / deviceRate));
            while (! quit.load())
            {
                qor::test::pull (*player(), out, deviceBlock);
                std::this_thread::sleep_for (period);
            }
        });
    }

    ~EqPopupFixture()
    {
        quit = true;
        if (device.joinable())
            device.join();
        page.reset();
    }

    qor::QorAudioPlayer* player() const { return transport->getAudioPlayer().get(); }

    std::unique_ptr<qor::test::TestApp> app = qor::test::TestApp::create();
    juce::CriticalSection lock;
    cmn::DeviceCallbackChain chain { lock };
    std::shared_ptr<qor::QorTransport> transport = std::make_shared<qor::QorTransport> (chain);
    std::unique_ptr<qor::QorPlayerEditor> page;
    std::atomic<bool> quit { false };
    std::thread device;
    bool loaded = false;
};

EqPopupFixture& eqFixture()
{
    // Deleted when JUCE shuts down, before the timer thread its players need.
    struct Holder : juce::DeletedAtShutdown
    {
        std::unique_ptr<EqPopupFixture> fixture;
    };
    static auto* holder = [] {
        auto fixture = std::make_unique<EqPopupFixture>();
        auto* h = new Holder();
        h->fixture = std::move (fixture);
        return h;
    }();
    return *holder->fixture;
}

void BM_PlayerEqPopupOpen (benchmark::State& state)
{
    auto& f = eqFixture();
    if (! f.loaded)
    {
        state.SkipWithError ("the track did not load");
        return;
    }
    for (auto _ : state)
    {
        auto eq = f.player()->getEqualizer (true);
        auto editor = std::make_unique<qor::QorPlayerEditor::BackingTrackEq> (eq, f.page.get(), f.transport->getAudioPlayer());
        const auto& font = editor->getLook().baseFont;
        editor->setSize (3 * (int) std::ceil (font.getStringWidthFloat ("W"))
                             + cmn::MultiBandEQEditor::columnWidthPerBand * (eq->getNumBands() + 1),
                         cmn::MultiBandEQEditor::heightPixels);
        eq->addListener (editor.get());
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            editor->paintEntireComponent (g, true);
        }
        state.PauseTiming();
        eq.reset();
        editor.reset(); // the closing rule removes the flat equaliser again
        state.ResumeTiming();
    }
}

void BM_PlayerEqPopupClose (benchmark::State& state)
{
    auto& f = eqFixture();
    if (! f.loaded)
    {
        state.SkipWithError ("the track did not load");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        auto eq = f.player()->getEqualizer (true);
        auto* editor = new qor::QorPlayerEditor::BackingTrackEq (eq, f.page.get(), f.transport->getAudioPlayer());
        eq->addListener (editor);
        eq.reset();
        state.ResumeTiming();
        delete editor;
        benchmark::DoNotOptimize (f.player()->getEqualizer (false));
    }
}
} // namespace

BENCHMARK (BM_PlayerEqPopupOpen)->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (20)->ComputeStatistics ("max", maxOfEqRuns);
BENCHMARK (BM_PlayerEqPopupClose)->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (20)->ComputeStatistics ("max", maxOfEqRuns);
