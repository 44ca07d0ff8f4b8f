// Start-up time of the real program: from its start to the first editor page, with the null
// audio device and a fresh configuration, once as it is and once with every web address
// unreachable (all requests go to a proxy address that never answers). Equal times show that no
// start-up step waits on the network. Run it under xvfb-run (it opens the main window).
#include "tests/app/ChildProgram.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>

namespace
{
void startToEditor (benchmark::State& state, bool networkUnreachable)
{
    for (auto _ : state)
    {
        const auto root = juce::File::createTempFile ("qor-startup");
        root.getChildFile ("runtime").createDirectory();
        juce::StringPairArray env;
        env.set ("QOR_NULL_AUDIO", "1");
        env.set ("QOR_SOFTWARE_RENDERING", "1");
        env.set ("QOR_TEST_EVENTS", "1");
        env.set ("XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName());
        env.set ("XDG_RUNTIME_DIR", root.getChildFile ("runtime").getFullPathName());
        if (networkUnreachable)
            for (auto* key : { "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY" })
                env.set (key, "http://10.255.255.1:9");

        const auto started = juce::Time::getMillisecondCounterHiRes();
        qor::test::ChildProgram app (QOR_APP_BINARY, {}, env, root);
        const bool shown = app.waitForLine ("page editor", 60000);
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;
        app.sendSignal (SIGINT);
        app.waitForExit (30000);
        root.deleteRecursively();
        if (! shown)
        {
            state.SkipWithError ("the editor page did not show");
            break;
        }
        state.SetIterationTime (elapsed / 1000.0);
    }
}

double worst (const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element (v.begin(), v.end());
}

void BM_StartToEditorPage (benchmark::State& state) { startToEditor (state, false); }
void BM_StartToEditorPageNetworkUnreachable (benchmark::State& state) { startToEditor (state, true); }

BENCHMARK (BM_StartToEditorPage)->UseManualTime()->Iterations (1)->Repetitions (10)
    ->ComputeStatistics ("worst", worst)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_StartToEditorPageNetworkUnreachable)->UseManualTime()->Iterations (1)->Repetitions (10)
    ->ComputeStatistics ("worst", worst)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
