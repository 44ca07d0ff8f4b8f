// The backup page lists the recent backups again at every change of the settings file while it
// exists: the time of one such refresh with ten recent backups, one of them in a folder that no
// longer exists (it is dropped from the application's list and put back before the next run), in
// microseconds, with the worst single run as a counter beside the usual times.
#include "common/ui/lookandfeel/StandardLookAndFeel.h"
#include "tests/support/TestApp.h"
#include "ui/lobby/QorLobbyPageBackup.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
void refreshRecentImports (benchmark::State& state)
{
    cmn::StandardLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    {
        auto app = qor::test::TestApp::create();
        app->initialise();

        const auto folder = app->getRoot().getChildFile ("backups");
        folder.createDirectory();
        juce::StringArray entries; // newest first
        for (int i = 0; i < 9; ++i)
        {
            const auto file = folder.getChildFile ("Presets " + juce::String (i) + ".vndvo");
            file.replaceWithText ("backup " + juce::String (i));
            entries.insert (0, cmn::FileURL (file).toDecodedString());
        }
        entries.insert (4, cmn::FileURL (app->getRoot().getChildFile ("gone").getChildFile ("Presets.vndvo")).toDecodedString());
        const auto stored = entries.joinIntoString ("\n");

        auto& list = app->getRecentFiles (qor::QorLobbyPageBackup::recentKey);
        auto page = std::make_unique<qor::QorLobbyPageBackup> (nullptr);
        page->setBounds (0, 0, 900, 700);

        double worst = 0.0;
        for (auto _ : state)
        {
            state.PauseTiming();
            list.clear();
            list.restoreFromString (stored);
            state.ResumeTiming();

            const auto start = juce::Time::getMillisecondCounterHiRes();
            page->refreshRecentImports (false);
            worst = juce::jmax (worst, juce::Time::getMillisecondCounterHiRes() - start);
            benchmark::DoNotOptimize (page->getNumRows());
        }
        state.counters["worst_us"] = worst * 1000.0;
        state.counters["rows"] = page->getNumRows();
        page.reset();
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
BENCHMARK (refreshRecentImports)->Unit (benchmark::kMicrosecond);
} // namespace
