// The online preset browser over an editor screen with an open device, against the fake forum on
// the loopback with a page of 20 threads whose attachments are factory-preset containers: from
// the browser's construction (what "Online presets" does once the editor screen asks for it) to
// its first paint, and on to the end of the table's validation pass with every row listed (ms);
// and from a row selection to the scratch cell holding that row's preset, current (ms, median and
// worst of 20 repetitions).
#include "online/ui/QorOnlineBrowser.h"

#include "common/core/ResourceStore.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "engine/QorPresetContainer.h"
#include "engine/QorPresetManager.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorPresetData.h"
#include "engine/midi/QorMidiCtrlManager.h"
#include "online/forum/ForumManager.h"
#include "online/ui/QorOnlinePresetTable.h"
#include "tests/support/FakeForum.h"
#include "tests/support/TestApp.h"
#include "ui/main/QorEditorManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace
{
constexpr int browserBenchThreads = 20;

double worstOfBrowserBench (const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::max_element (values.begin(), values.end());
}

bool dispatchBrowserBenchUntil (const std::function<bool()>& done)
{
    const auto end = juce::Time::getMillisecondCounter() + 30000;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    return true;
}

/** The service object, the look, an open device on a settings file of a temporary folder, its
    editor screen, and a forum manager at the fake forum serving one page of factory presets. */
struct BrowserBenchRig
{
    BrowserBenchRig()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        folder.createDirectory();
        juce::PropertiesFile::Options options;
        options.applicationName = "online_browser_bench";
        options.filenameSuffix = ".cfg";
        settings = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("settings.cfg"), options);
        deviceManager = std::make_shared<qor::QorDeviceManager> (settings.get(), &midi);

        std::vector<juce::var> threads;
        for (int i = 1; i <= browserBenchThreads; ++i)
        {
            juce::MemoryBlock stored;
            cmn::loadResource (qor::QorPresetManager::firstFactoryResource + i, stored);
            forum.setAttachment (100 + i, std::string (static_cast<const char*> (stored.getData()), stored.getSize()));
            auto thread = qor::test::FakeForum::makeThread (i, 100 + i);
            auto* attachment = thread["first_post"]["attachments"][0].getDynamicObject();
            attachment->setProperty ("filename", "Preset " + juce::String (i) + ".vndvo");
            auto* links = new juce::DynamicObject();
            links->setProperty ("data", forum.getBase() + "/forums/attachments/" + juce::String (100 + i) + "/data");
            attachment->setProperty ("links", juce::var (links));
            threads.push_back (thread);
        }
        forum.setThreads (threads);

        cmn::ForumConfig config;
        config.apiUrl = forum.getApiUrl();
        config.apiKey = qor::test::FakeForum::apiKey;
        forumManager = std::make_unique<cmn::ForumManager> (config);
        deviceManager->openDeviceNow();
        screen = std::make_unique<qor::QorEditorManager> (deviceManager);
        screen->setSize (1200, 800);
    }

    ~BrowserBenchRig()
    {
        browser.reset();
        dispatchBrowserBenchUntil ([] { return true; });
        screen.reset();
        forumManager.reset();
        deviceManager.reset();
        settings.reset();
        folder.deleteRecursively();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    qor::QorOnlineBrowser& open()
    {
        browser = std::make_unique<qor::QorOnlineBrowser> (*screen, 0, forumManager.get());
        browser->setSize (1200, 772);
        return *browser;
    }

    bool rowsListed() const
    {
        return browser != nullptr && browser->getTable().getNumPresets() >= browserBenchThreads
               && browser->getTable().getTable().getNumRows() >= browserBenchThreads;
    }

    std::unique_ptr<qor::test::TestApp> app = qor::test::TestApp::create();
    cmn::BaseLookAndFeel lookAndFeel;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_browser_bench", "");
    std::unique_ptr<juce::PropertiesFile> settings;
    qor::QorMidiCtrlManager midi;
    std::shared_ptr<qor::QorDeviceManager> deviceManager;
    qor::test::FakeForum forum;
    std::unique_ptr<cmn::ForumManager> forumManager;
    std::unique_ptr<qor::QorEditorManager> screen;
    std::unique_ptr<qor::QorOnlineBrowser> browser;
};

using BenchClock = std::chrono::steady_clock;

double secondsSince (BenchClock::time_point start)
{
    return std::chrono::duration<double> (BenchClock::now() - start).count();
}

/** Construction to the first paint (range 0) or to every row listed (range 1). */
void onlineBrowserOpen (benchmark::State& state)
{
    BrowserBenchRig rig;
    if (! rig.deviceManager->isDeviceOpen())
        state.SkipWithError ("the device did not open");
    const bool untilRows = state.range (0) == 1;
    juce::Image canvas (juce::Image::ARGB, 1200, 772, true);
    for (auto _ : state)
    {
        const auto start = BenchClock::now();
        auto& browser = rig.open();
        browser.setVisible (true);
        {
            juce::Graphics g (canvas);
            browser.paintEntireComponent (g, false);
        }
        if (untilRows && ! dispatchBrowserBenchUntil ([&rig] { return rig.rowsListed(); }))
            state.SkipWithError ("the page never listed its presets");
        state.SetIterationTime (secondsSince (start));
        rig.browser.reset();
        dispatchBrowserBenchUntil ([] { return true; });
    }
}
BENCHMARK (onlineBrowserOpen)->Arg (0)->Arg (1)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5)
    ->Repetitions (5)->ComputeStatistics ("worst", worstOfBrowserBench);

/** A row selected to the scratch cell current with that row's preset. */
void onlineBrowserRowSelection (benchmark::State& state)
{
    BrowserBenchRig rig;
    auto& browser = rig.open();
    if (! dispatchBrowserBenchUntil ([&rig] { return rig.rowsListed(); }))
        state.SkipWithError ("the page never listed its presets");
    auto device = rig.deviceManager->getDevice();
    auto& table = browser.getTable();
    int row = 0;
    for (auto _ : state)
    {
        row = (row + 1) % browserBenchThreads;
        const auto start = BenchClock::now();
        table.getTable().selectRow (row);
        const auto selected = table.getSelectedRowPreset().preset;
        const bool done = selected != nullptr && dispatchBrowserBenchUntil ([&] {
            const auto cell = device->getCell (qor::QorOnlineBrowser::scratchCell);
            return rig.deviceManager->getCurrentCell() == qor::QorOnlineBrowser::scratchCell && cell != nullptr
                   && cell->name == selected->name && browser.getInfoEditor() != nullptr
                   && browser.getInfoEditor()->getNameLabel().getText() == selected->name;
        });
        if (! done)
            state.SkipWithError ("the scratch cell never took the row's preset");
        state.SetIterationTime (secondsSince (start));
    }
}
BENCHMARK (onlineBrowserRowSelection)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (20)
    ->ReportAggregatesOnly (true)->ComputeStatistics ("worst", worstOfBrowserBench);
} // namespace
