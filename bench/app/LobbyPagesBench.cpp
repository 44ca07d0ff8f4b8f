// How long the preferences lobby takes to build its pages when it opens, with and without the
// "Backup/Restore" page: the product's service object started in this process with the null
// audio device and a returning player's settings, a second client window (off the screen, so
// that its switches complete at once) opens the lobby twenty times from the editor page (the
// backup page listed) and twenty times from the welcome page (not listed); each time counts the
// switch to the lobby (the view made, its pages built, the first page selected and laid out).
// Prints the median and the worst in milliseconds. Run it under xvfb-run:
//
//     xvfb-run -a build/bench/app_lobby_pages_bench [--runs 20]
#include "app/QorAppAdapter.h"
#include "app/QorClientWnd.h"
#include "app/QorLobbyView.h"
#include "app/QorMain.h"
#include "tests/support/MessagePump.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
juce::JUCEApplicationBase* noApplicationObject() { return nullptr; }

/** Opens the lobby runs times from the client's current page; the times in milliseconds. */
std::vector<double> timeLobbyOpenings (qor::QorClientWnd& client, int runs, int expectedPages)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        client.showView (cmn::ClientWndBase::lobbyKind, {}, qor::QorLobbyView::preferencesPage);
        times.push_back (juce::Time::getMillisecondCounterHiRes() - start);
        auto* lobby = dynamic_cast<qor::QorLobbyView*> (client.getCurrentPage().get());
        if (lobby == nullptr || lobby->getNumPages() != expectedPages)
        {
            std::fprintf (stderr, "the lobby did not open with %d pages on run %d\n", expectedPages, run + 1);
            return {};
        }
        client.leaveLobby();
    }
    std::sort (times.begin(), times.end());
    return times;
}
} // namespace

int main (int argc, char** argv)
{
    int runs = 20;
    for (int i = 1; i + 1 < argc; ++i)
        if (juce::String (argv[i]) == "--runs")
            runs = juce::jmax (1, juce::String (argv[i + 1]).getIntValue());

    // Run as the application runs: the framework then prepares Xlib for threads and installs its
    // X error handlers, which a bare virtual display needs.
    juce::JUCEApplicationBase::createInstance = &noApplicationObject;
    juce::ScopedJuceInitialiser_GUI gui;
    auto root = juce::File::createTempFile ("qor-lobby-bench");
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
            client.deviceOpened();
            const auto withBackup = timeLobbyOpenings (client, runs, 7);
            client.showView (cmn::ClientWndBase::welcomeKind);
            const auto withoutBackup = timeLobbyOpenings (client, runs, 6);
            if (withBackup.empty() || withoutBackup.empty())
                result = 1;
            else
                for (const auto& [what, times] : { std::pair { "with the backup page", &withBackup },
                                                   std::pair { "without the backup page", &withoutBackup } })
                    std::printf ("lobby pages built %s over %d runs: median %.2f ms, worst %.2f ms\n", what, runs,
                                 (*times)[times->size() / 2], times->back());
        }
        app.closeAllWindows();
        app.shutdown();
    }
    cmn::AppBase::deleteInstance();
    cmn::AppBase::deleteAudioDeviceManager();
    root.deleteRecursively();
    return result;
}
