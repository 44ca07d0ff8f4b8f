// The online preset table against the fake forum on the loopback, over a page of 20 threads whose
// attachments are factory-preset containers: the check of one thread as the validation worker
// runs it (download, container read, preset made by the device), then the download and the read
// alone (ms per thread); and building the share form with its 30 service icons (ms).
#include "online/ui/QorOnlinePresetTable.h"
#include "online/ui/SocialShareForm.h"

#include "common/core/ResourceStore.h"
#include "engine/QorFileManager.h"
#include "engine/QorPresetContainer.h"
#include "engine/QorPresetManager.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "tests/support/FakeForum.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
constexpr int benchThreads = 20;

// Gets one value per repetition and returns the slowest. The empty case is caught first because
// max_element would then give end(), which must not be dereferenced.
double worstOfPresetBench (const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::max_element (values.begin(), values.end());
}

// Runs the message loop in slices of about 1 ms until the condition holds, and gives up after 30 s
// with false. The condition is tested first, so one that already holds dispatches nothing. It must
// be called on the message thread.
bool dispatchPresetBenchUntil (const std::function<bool()>& done)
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

/** Stands for the validation worker: never started, never asked to exit. */
class IdleWorker : public juce::Thread
{
public:
    IdleWorker() : juce::Thread ("bench worker") {}
    void run() override {}
};

// Lets the setup wait for the end of a validation pass by counting the calls of
// validationFinished().
class CountingTable : public qor::QorOnlinePresetTable
{
public:
    using qor::QorOnlinePresetTable::QorOnlinePresetTable;
    void validationFinished() override
    {
        // The base class goes first, so whoever sees the new count also finds its work done.
        qor::QorOnlinePresetTable::validationFinished();
        ++finishedPasses;
    }
    int finishedPasses = 0;
};

/** A page of factory-preset threads on a fake forum, a device, and a table showing the page. The
    forum manager keeps no cache, so every check downloads. */
struct PresetPage
{
    // Fills the forum first, then opens the device and makes the table, and dispatches messages
    // until the first pass ends. A timeout or a short list leaves ready false, which each
    // benchmark using the page tests before its loop.
    PresetPage()
    {
        std::vector<juce::var> threads;
        for (int i = 1; i <= benchThreads; ++i)
        {
            juce::MemoryBlock stored;
            // Counting starts at 1, so the resource at firstFactoryResource itself is not used.
            // For i = 3 the resource is the first plus 3, the attachment 103 and the file name
            // "Preset 3.vndvo".
            cmn::loadResource (qor::QorPresetManager::firstFactoryResource + i, stored);
            forum.setAttachment (100 + i, std::string (static_cast<const char*> (stored.getData()), stored.getSize()));
            // Kept in page order for presetTableContainerRead, which needs the bytes without a
            // download: containers[0] is preset 1.
            containers.push_back (stored);

            auto thread = qor::test::FakeForum::makeThread (i, 100 + i);
            // Points into the object that the thread shares by reference count, so the properties
            // set here are in the thread pushed below.
            auto* attachment = thread["first_post"]["attachments"][0].getDynamicObject();
            attachment->setProperty ("filename", "Preset " + juce::String (i) + ".vndvo");
            auto* links = new juce::DynamicObject();
            links->setProperty ("data", forum.getBase() + "/forums/attachments/" + juce::String (100 + i) + "/data");
            // The var takes over the new object by reference count, so nothing else has to delete
            // it.
            attachment->setProperty ("links", juce::var (links));
            threads.push_back (thread);
        }
        forum.setThreads (threads);

        cmn::ForumConfig config;
        config.apiUrl = forum.getApiUrl();
        config.apiKey = qor::test::FakeForum::apiKey;
        forumManager = std::make_unique<cmn::ForumManager> (config);
        deviceManager->openDeviceNow();
        table = std::make_unique<CountingTable> (*deviceManager, forumManager.get());
        table->setSize (800, 400);
        ready = dispatchPresetBenchUntil ([this] { return table->finishedPasses == 1; }) && table->getNumPresets() == benchThreads;
    }

    // The table goes first, since it was given a reference to the device manager and a plain
    // pointer to the forum manager. The forum itself, declared first, goes last.
    ~PresetPage()
    {
        table.reset();
        deviceManager.reset();
        forumManager.reset();
    }

    qor::test::FakeForum forum;
    std::vector<juce::MemoryBlock> containers;
    std::unique_ptr<cmn::ForumManager> forumManager;
    std::shared_ptr<qor::QorDeviceManager> deviceManager = std::make_shared<qor::QorDeviceManager>();
    std::unique_ptr<CountingTable> table;
    bool ready = false;
};

void presetTableValidateItem (benchmark::State& state)
{
    PresetPage page;
    if (! page.ready)
        state.SkipWithError ("the first page never listed its presets");
    IdleWorker worker;
    // The node is the page the table already shows, so the loop works on parsed threads and
    // fetches no list.
    const auto node = page.table->getCurrentNode();
    size_t next = 0;
    for (auto _ : state)
    {
        if (! page.table->validateItem (node->threads[next], worker))
            state.SkipWithError ("a factory preset was refused");
        next = (next + 1) % node->threads.size();
        if (next == 0)
        {
            state.PauseTiming();
            // After the twentieth thread the index wraps to 0. The validation state is reset with
            // the clock stopped, so the next round goes over the same 20 threads and the reset is
            // not measured.
            page.table->resetValidation();
            state.ResumeTiming();
        }
    }
}
BENCHMARK (presetTableValidateItem)->Unit (benchmark::kMillisecond)->Repetitions (5)->ComputeStatistics ("worst", worstOfPresetBench);

void presetTableDownload (benchmark::State& state)
{
    PresetPage page;
    if (! page.ready)
        state.SkipWithError ("the first page never listed its presets");
    IdleWorker worker;
    const auto node = page.table->getCurrentNode();
    size_t next = 0;
    for (auto _ : state)
    {
        // A copy, so the downloaded data lands in it and is freed at the end of the iteration,
        // while the thread's own attachment stays as it was.
        auto attachment = node->threads[next]->getFirstPost()->attachments.front();
        if (page.forumManager->getAttachmentData (&worker, attachment).failed())
            state.SkipWithError ("a download failed");
        next = (next + 1) % node->threads.size();
    }
}
BENCHMARK (presetTableDownload)->Unit (benchmark::kMillisecond)->Repetitions (5)->ComputeStatistics ("worst", worstOfPresetBench);

void presetTableContainerRead (benchmark::State& state)
{
    PresetPage page;
    if (! page.ready)
        state.SkipWithError ("the first page never listed its presets");
    const auto device = page.deviceManager->getDevice();
    const auto files = device->getFileManager();
    size_t next = 0;
    for (auto _ : state)
    {
        // With false the stream reads the stored block in place, so no copy is timed, and the
        // block must outlive the stream.
        juce::MemoryInputStream in (page.containers[next], false);
        qor::QorPresetInfoList records;
        // The test for an empty list also guards records.front() in the else branch.
        if (files->readPresetsStream (&in, records, "Preset.vndvo").failed() || records.empty())
            state.SkipWithError ("a factory container was refused");
        else
            benchmark::DoNotOptimize (device->createPresetData (records.front()->rawData));
        next = (next + 1) % page.containers.size();
    }
}
BENCHMARK (presetTableContainerRead)->Unit (benchmark::kMillisecond)->Repetitions (5)->ComputeStatistics ("worst", worstOfPresetBench);

void shareFormBuild (benchmark::State& state)
{
    qor::test::FakeForum forum;
    cmn::ForumConfig config;
    config.apiUrl = forum.getApiUrl();
    cmn::ForumManager manager (config);
    for (auto _ : state)
    {
        cmn::SocialShareForm form (&manager, "My preset", forum.getBase() + "/forums/threads/1/");
        // createForm() returns an error text, empty on success. The 30 has to follow the number of
        // services the form offers, or the benchmark reports an error.
        if (form.createForm().isNotEmpty() || form.getNumNetworkButtons() != 30)
            state.SkipWithError ("the form was not built whole");
    }
}
BENCHMARK (shareFormBuild)->Unit (benchmark::kMillisecond)->Repetitions (5)->ComputeStatistics ("worst", worstOfPresetBench);
} // namespace
