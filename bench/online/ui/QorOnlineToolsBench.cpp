// The online browser's tools column and toolbar: a selection change in the tools (the buttons
// set for the newly selected post, then the whole column painted again), signed in at the fake
// forum on the loopback; and the toolbar's layout at widths where items go behind "More..." (µs).
#include "online/ui/QorOnlineToolbar.h"
#include "online/ui/QorOnlineTools.h"

#include "common/app/MasterLevelWatcher.h"
#include "common/audio/DeviceCallbackChain.h"
#include "common/meters/MeterComp.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/midi/QorMidiCtrlManager.h"
#include "tests/support/FakeForum.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
// Takes one value per repetition and returns the largest, or 0 when there are none, as there is
// then no element to dereference.
double worstOfToolsBench (const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::max_element (values.begin(), values.end());
}

/** A settings file in a temporary folder, removed afterwards. */
struct ToolsBenchSettings
{
    ToolsBenchSettings()
    {
        // The name was only chosen as a free one, so the folder has to be made here.
        folder.createDirectory();
        juce::PropertiesFile::Options options;
        options.applicationName = "online_tools_bench";
        options.filenameSuffix = ".cfg";
        file = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("settings.cfg"), options);
    }
    ~ToolsBenchSettings()
    {
        // A PropertiesFile saves pending changes when destroyed, so it must go before the folder,
        // or it could write the file again after the deletion.
        file.reset();
        folder.deleteRecursively();
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_tools_bench", "");
    std::unique_ptr<juce::PropertiesFile> file;
};

/** The look, a device manager (no device) and its forum manager's stand-in at the fake forum. */
struct ToolsBenchRig
{
    ToolsBenchRig() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    // The device manager goes while its settings and MIDI manager still exist, and the default
    // look is cleared before lookAndFeel is destroyed. Forum managers from signedInForum() use the
    // cache folder, so callers declare them after the rig and they are gone by now.
    ~ToolsBenchRig()
    {
        deviceManager.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        cache.deleteRecursively();
    }

    // The caller owns the manager. The login's result is not looked at here, so the caller asks
    // isLoggedIn().
    std::unique_ptr<cmn::ForumManager> signedInForum()
    {
        cmn::ForumConfig config;
        config.apiUrl = forum.getApiUrl();
        config.apiKey = qor::test::FakeForum::apiKey;
        config.cacheFolder = cache;
        auto manager = std::make_unique<cmn::ForumManager> (config);
        manager->login (nullptr);
        return manager;
    }

    cmn::BaseLookAndFeel lookAndFeel;
    ToolsBenchSettings settings;
    qor::QorMidiCtrlManager midi;
    // Its initialiser uses settings and midi, so it must stay declared below both.
    std::shared_ptr<qor::QorDeviceManager> deviceManager = std::make_shared<qor::QorDeviceManager> (settings.file.get(), &midi);
    juce::File cache = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_tools_cache", "");
    qor::test::FakeForum forum;
};

// Builds a thread with one post, without asking the forum. For id 2 the post is number 20. A liked
// thread also gets a video address, while the other one's is empty.
std::shared_ptr<cmn::ForumThread> benchThread (int id, bool liked)
{
    auto post = std::make_shared<cmn::ForumPost>();
    post->postId = id * 10;
    post->threadTitle = "Preset " + juce::String (id);
    post->isLiked = liked;
    post->likeCount = 3;
    post->canLike = post->canView = post->canReport = true;
    post->permalink = "https://forum.test/threads/" + juce::String (id) + "/";
    post->reportUrl = post->permalink + "report";
    post->videoUrl = liked ? juce::String ("https://video.test/watch?v=1") : juce::String();
    auto thread = std::make_shared<cmn::ForumThread>();
    thread->threadId = id;
    thread->posts.push_back (post);
    return thread;
}

void onlineToolsSelectionChange (benchmark::State& state)
{
    ToolsBenchRig rig;
    auto forumManager = rig.signedInForum();
    qor::QorOnlineTools tools (*rig.deviceManager, forumManager.get());
    tools.setSize (200, 600);
    // Two posts that differ in every button the selection touches.
    const std::shared_ptr<cmn::ForumThread> threads[] = { benchThread (1, false), benchThread (2, true) };
    juce::Image canvas (juce::Image::ARGB, tools.getWidth(), tools.getHeight(), true);
    size_t next = 0;
    for (auto _ : state)
    {
        // The index runs 0, 1, 0, 1, so each call selects the other thread and no iteration
        // repeats a selection.
        tools.setSelectedThread (threads[next++ % 2]);
        juce::Graphics g (canvas);
        tools.paintEntireComponent (g, false);
    }
    // Tested after the loop, so it adds nothing to the measured time.
    if (! forumManager->isLoggedIn())
        state.SkipWithError ("the fake forum did not sign in");
}
BENCHMARK (onlineToolsSelectionChange)->Unit (benchmark::kMicrosecond)->Repetitions (5)->ComputeStatistics ("worst", worstOfToolsBench);

void onlineToolbarLayout (benchmark::State& state)
{
    ToolsBenchRig rig;
    // The chain is given this lock, so the lock is declared first and outlives it.
    juce::CriticalSection callbackLock;
    cmn::DeviceCallbackChain chain (callbackLock);
    auto watcher = std::make_shared<cmn::MasterLevelWatcher> (nullptr, chain.getOutputMeter());
    // The lambda holds the watcher by shared pointer, which keeps it alive as long as the toolbar
    // can ask for a meter.
    qor::QorOnlineToolbar toolbar (*rig.deviceManager, nullptr, [watcher] (juce::Colour background) {
        return std::unique_ptr<cmn::LevelWatcher::MeterCompBase> (watcher->createMeterComp (background));
    });
    // Only the width comes from the argument; the height is the one the toolbar already has.
    toolbar.setSize ((int) state.range (0), toolbar.getHeight());
    for (auto _ : state)
        toolbar.resized();
    // Holds for 600, 400 and 250, where the overflow button must show. At 1200 nothing is checked.
    if (state.range (0) < 700 && ! toolbar.getOverflowButton().isVisible())
        state.SkipWithError ("nothing went behind More...");
}
// 1200: everything fits; 600, 400 and 250: more and more items behind "More...".
BENCHMARK (onlineToolbarLayout)->Arg (1200)->Arg (600)->Arg (400)->Arg (250)->Unit (benchmark::kMicrosecond)->Repetitions (5)->ComputeStatistics ("worst", worstOfToolsBench);
} // namespace
