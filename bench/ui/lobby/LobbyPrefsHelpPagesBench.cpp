// Building the lobby's Preferences and Help pages while the start-up probe of the vendor's web
// site still runs (its first candidate holds the probe, and with it the finder's lock, until the
// run ends): neither page waits for the network. Each build is one iteration, repeated 20 times;
// read the median and the worst ("probe_running" stays 1 when the probe was still running after
// the last build). Run under xvfb-run.
#include "common/core/VendorSiteFinder.h"
#include "common/ui/lookandfeel/StandardLookAndFeel.h"
#include "tests/support/TestApp.h"
#include "ui/lobby/QorLobbyPageHelp.h"
#include "ui/lobby/QorLobbyPagePrefs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace
{
/** The service object, the look-and-feel and a vendor probe that holds until the process ends. */
struct PagesFixture
{
    PagesFixture()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        app->initialise();
        probe = std::thread ([this] { finder.find(); });
        probing.wait (10000);
    }

    ~PagesFixture()
    {
        released.signal();
        probe.join();
        app.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    cmn::StandardLookAndFeel lookAndFeel;
    std::unique_ptr<qor::test::TestApp> app = qor::test::TestApp::create();
    juce::WaitableEvent probing, released;
    std::atomic<bool> probeDone { false };
    cmn::VendorSiteFinder finder { [] { return juce::StringArray { "https://held.example.net", "https://second.example.net" }; },
                                   [this] (const juce::URL& address, int) {
                                       if (address.getDomain() == "held.example.net")
                                       {
                                           probing.signal();
                                           released.wait (-1);
                                       }
                                       probeDone = true;
                                       return false;
                                   } };
    std::thread probe;
};

PagesFixture* current = nullptr; // made by main for the whole run

PagesFixture& fixture()
{
    return *current;
}

template <typename MakePage>
void timePageBuild (benchmark::State& state, MakePage makePage)
{
    auto& f = fixture();
    for (auto _ : state)
    {
        auto page = makePage (f);
        page->setBounds (0, 0, 1000, 700);
        benchmark::DoNotOptimize (page.get());
    }
    state.counters["probe_running"] = f.probeDone ? 0.0 : 1.0;
}

void buildPreferencesPage (benchmark::State& state)
{
    timePageBuild (state, [] (PagesFixture& f) {
        return std::make_unique<qor::QorLobbyPagePrefs> (nullptr, 0, [] (const juce::String&) {}, f.finder);
    });
}
BENCHMARK (buildPreferencesPage)->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (20)->ComputeStatistics ("max", [] (const std::vector<double>& v) {
    return *std::max_element (v.begin(), v.end());
});

void buildHelpPage (benchmark::State& state)
{
    timePageBuild (state, [] (PagesFixture& f) { return std::make_unique<qor::QorLobbyPageHelp> (nullptr, 5, f.finder); });
}
BENCHMARK (buildHelpPage)->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (20)->ComputeStatistics ("max", [] (const std::vector<double>& v) {
    return *std::max_element (v.begin(), v.end());
});
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    {
        // Goes (and lets its probe go) while JUCE still runs.
        PagesFixture pages;
        current = &pages;
        benchmark::RunSpecifiedBenchmarks();
        current = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
