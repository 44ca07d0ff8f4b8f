// How long the "Shortcut keys" page takes to rebuild its tree after a key change, over the
// application's own command table: the product's service object started in this process with the
// null audio device and a returning player's settings, a second client window (off the screen, so
// that its switches complete at once) opens the lobby on the page; each run changes a key of
// "Options" (adding one, then removing it again) and rebuilds the tree as the change message does.
// Prints the median and the worst in milliseconds. Run it under xvfb-run:
//
//     xvfb-run -a build/bench/app_lobby_keys_bench [--runs 50]
#include "app/QorAppAdapter.h"
#include "app/QorClientWnd.h"
#include "app/QorLobbyView.h"
#include "app/QorMain.h"
#include "engine/QorCommandId.h"
#include "tests/support/MessagePump.h"
#include "ui/lobby/LobbyKeyMappingPage.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
juce::JUCEApplicationBase* noApplicationObject() { return nullptr; }

/** The rebuild after each of runs key changes; the times in milliseconds, sorted. */
std::vector<double> timeRebuilds (cmn::LobbyKeyMappingPage& page, int runs)
{
    auto* editor = page.getEditor();
    auto* mappings = page.getKeyMappings();
    if (editor == nullptr || mappings == nullptr)
        return {};
    const auto options = qor::toCommandID (qor::QorCommandId::Options);
    const juce::KeyPress key ('k', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run)
    {
        if (run % 2 == 0)
            mappings->addKeyPress (options, key);
        else
            mappings->removeKeyPress (key);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        editor->getRootItem().changeListenerCallback (mappings);
        times.push_back (juce::Time::getMillisecondCounterHiRes() - start);
        // The change message itself and the tree's row update, outside the timing.
        qor::test::pumpMessagesFor (5);
    }
    std::sort (times.begin(), times.end());
    return times;
}
} // namespace

int main (int argc, char** argv)
{
    int runs = 50;
    for (int i = 1; i + 1 < argc; ++i)
        if (juce::String (argv[i]) == "--runs")
            runs = juce::jmax (1, juce::String (argv[i + 1]).getIntValue());

    juce::JUCEApplicationBase::createInstance = &noApplicationObject;
    juce::ScopedJuceInitialiser_GUI gui;
    auto root = juce::File::createTempFile ("qor-lobby-keys-bench");
    root.createDirectory();
    ::setenv ("XDG_CONFIG_HOME", root.getFullPathName().toRawUTF8(), 1);
    ::setenv ("QOR_NULL_AUDIO", "1", 1);
    ::setenv ("QOR_VENDOR_SITES", "http://127.0.0.1:1", 1);
    ::setenv ("QOR_PUBLIC_SITES", "http://127.0.0.1:1", 1);
    {
        const auto settingsFile = root.getChildFile ("Morvik/Vantrel Dravo/_app.cfg");
        settingsFile.getParentDirectory().createDirectory();
        juce::PropertiesFile stored (settingsFile, {});
        stored.setValue ("qor.dont.show.quick-start", true);
        stored.setValue ("qor.audio.device.selected", true);
        stored.setValue ("qor.check.updates.on.startup", false);
        stored.save();
    }

    int result = 0;
    {
        auto& app = *qor::QorMain::getInstance();
        app.initialise();
        app.start ({});
        auto* mainClient = dynamic_cast<qor::QorClientWnd*> (app.getMainClient());
        if (mainClient == nullptr || ! qor::test::pumpMessagesUntil ([mainClient] { return mainClient->getEditorScreen() != nullptr; }, 60000))
        {
            std::fprintf (stderr, "the editor page never showed\n");
            result = 1;
        }
        else
        {
            qor::QorClientWnd client (qor::QorMain::getAdapter()->getDeviceManager(), false);
            client.initialise();
            client.setSize (1366, 800);
            client.showView (cmn::ClientWndBase::lobbyKind, {}, qor::QorLobbyView::shortcutKeysPage);
            auto* lobby = dynamic_cast<qor::QorLobbyView*> (client.getCurrentPage().get());
            auto* page = lobby != nullptr ? dynamic_cast<cmn::LobbyKeyMappingPage*> (lobby->getCurrentLobbyPage()) : nullptr;
            juce::Array<juce::CommandID> commands;
            if (page != nullptr)
                page->getCommandIds (commands);
            const auto times = page != nullptr ? timeRebuilds (*page, runs) : std::vector<double>();
            if (times.empty())
            {
                std::fprintf (stderr, "the shortcut keys page did not open\n");
                result = 1;
            }
            else
            {
                std::printf ("shortcut keys tree rebuilt over %d commands, %d runs: median %.3f ms, worst %.3f ms\n",
                             commands.size(), runs, times[times.size() / 2], times.back());
            }
            client.showView (cmn::ClientWndBase::welcomeKind);
        }
        app.closeAllWindows();
        app.shutdown();
    }
    cmn::AppBase::deleteInstance();
    cmn::AppBase::deleteAudioDeviceManager();
    root.deleteRecursively();
    return result;
}
