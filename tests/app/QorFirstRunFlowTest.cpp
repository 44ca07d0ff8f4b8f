// The first showing of the editor page: the mute while the quick start is up, the quick start,
// the audio-device question, the unmute and the delayed update check.
#include "app/QorAppAdapter.h"
#include "app/QorClientWnd.h"
#include "app/QorQuickStartWizard.h"
#include "app/QorLobbyView.h"
#include "common/app/LobbyPageBase.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "engine/device/QorDeviceManager.h"
#include "tests/app/AppFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "transport/QorTransport.h"
#include "ui/main/QorEditorManager.h"

#include <gtest/gtest.h>

namespace
{
using qor::QorClientWnd;
using qor::QorMain;

class QorFirstRunFlowTest : public qor::test::QorMainFixture
{
protected:
    /** Starts to the editor page with every first-run step switched off, so that the automatic
        first showing passes quietly; the test then runs the flow itself. With holdDelayedCalls,
        delayed calls are kept in delayed for the test to run; without, the window runs them. */
    QorClientWnd& startQuietly (bool holdDelayedCalls = true)
    {
        auto* client = startToEditor();
        auto& app = *QorMain::getInstance();
        auto recorder = std::make_unique<qor::test::RecordingAlertPresenter>();
        alerts = recorder.get();
        app.setAlertPresenter (std::move (recorder));
        if (holdDelayedCalls)
            client->callAfterDelay = [this] (int ms, std::function<void()> call) { delayed.push_back ({ ms, std::move (call) }); };
        client->runUpdateCheck = [this] { idleDuringCheck.push_back (QorMain::getAdapter()->isIdle()); };
        // The start-up command runs the check too: on a slow start it comes after the editor
        // page, and would add a check of its own to the flow's once the test asks for checks. It
        // has run once the device is asked to open (copies of it posted again before then do
        // nothing).
        EXPECT_TRUE (qor::test::pumpMessagesUntil ([] { return QorMain::getAdapter()->getDeviceManager()->isOpenRequested(); }));
        return *client;
    }

    struct Delayed
    {
        int ms;
        std::function<void()> call;
    };
    std::vector<Delayed> delayed;
    std::vector<bool> idleDuringCheck;
    qor::test::RecordingAlertPresenter* alerts = nullptr;
};

TEST_F (QorFirstRunFlowTest, BranchesOfTheFirstShowing)
{
    struct Case
    {
        bool quickStartOff, mutedBefore, answerOk;
    };
    const Case cases[] { { false, false, true }, { false, true, false }, { true, false, false }, { true, true, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "off " << c.quickStartOff << " muted " << c.mutedBefore << " ok " << c.answerOk);
        auto& client = startQuietly();
        auto* adapter = QorMain::getAdapter();
        auto transport = adapter->getTransport();
        auto* settings = QorMain::getInstance()->getSettings();
        settings->setValue ("qor.dont.show.quick-start", c.quickStartOff);
        settings->setValue ("qor.audio.device.selected", false);
        settings->setValue ("qor.check.updates.on.startup", true);
        adapter->setQuickStartShown (false);
        transport->setOutputMute (c.mutedBefore, false);

        client.handleFirstTimeEditorShowing();
        EXPECT_TRUE (transport->isOutputMuted()) << "muted while the quick start runs";
        EXPECT_EQ (adapter->isQuickStartShown(), ! c.quickStartOff);
        if (! c.quickStartOff)
        {
            auto* wizard = qor::QorQuickStartWizard::getOpenWizard();
            ASSERT_NE (wizard, nullptr);
            EXPECT_EQ (wizard->getMode(), 0);
            bool drained = false;
            juce::MessageManager::callAsync ([&] { drained = true; });
            ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return drained; }));
            EXPECT_TRUE (alerts->shown.empty()) << "no question while the wizard is up";
            EXPECT_TRUE (transport->isOutputMuted());
            wizard->getCloseButton().triggerClick();
        }
        else
        {
            EXPECT_EQ (qor::QorQuickStartWizard::getOpenWizard(), nullptr);
        }

        ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return alerts->shown.size() == 1 && transport->isOutputMuted() == c.mutedBefore; }));
        EXPECT_TRUE (alerts->shown[0].alert.message.contains ("select your audio device driver now (ALSA or JACK "));
        ASSERT_EQ (delayed.size(), 1u);
        EXPECT_EQ (delayed[0].ms, 2000);
        EXPECT_TRUE (idleDuringCheck.empty()) << "the check waits for the delay";
        delayed[0].call();
        EXPECT_EQ (idleDuringCheck, std::vector<bool> { false });
        EXPECT_TRUE (adapter->isIdle());

        alerts->answer (0, c.answerOk ? 1 : 0);
        if (c.answerOk)
        {
            ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] {
                auto* lobby = dynamic_cast<qor::QorLobbyView*> (client.getCurrentPage().get());
                auto* page = lobby != nullptr ? dynamic_cast<cmn::LobbyPageBase*> (lobby->getCurrentLobbyPage()) : nullptr;
                return page != nullptr && page->pageId == qor::QorLobbyView::audioPage;
            })) << "OK opens the audio page";
            EXPECT_EQ (juce::PropertiesFile (settingsFile(), {}).getValue ("qor.audio.device.selected"), "1");
        }
        else
        {
            EXPECT_FALSE (settings->getBoolValue ("qor.audio.device.selected", true));
            EXPECT_NE (client.getEditorScreen(), nullptr);
        }

        delayed.clear();
        idleDuringCheck.clear();
        auto& app = *QorMain::getInstance();
        app.closeAllWindows();
        app.shutdown();
        cmn::AppBase::deleteInstance();
        settingsFile().deleteFile();
    }
}

TEST_F (QorFirstRunFlowTest, QuickStartOncePerRunAndADestroyedWindowSkipsTheDelayedCheck)
{
    auto& client = startQuietly();
    auto* adapter = QorMain::getAdapter();
    auto* settings = QorMain::getInstance()->getSettings();
    settings->setValue ("qor.dont.show.quick-start", false);
    settings->setValue ("qor.check.updates.on.startup", true);

    // Already shown in this run: the callback runs at once and nothing is shown.
    adapter->setQuickStartShown (true);
    int called = 0;
    client.showQuickStartWizard ([&] { ++called; });
    EXPECT_EQ (called, 1);
    EXPECT_EQ (qor::QorQuickStartWizard::getOpenWizard(), nullptr);

    adapter->setQuickStartShown (false);
    client.handleFirstTimeMainClientShowing();
    ASSERT_NE (qor::QorQuickStartWizard::getOpenWizard(), nullptr);
    qor::QorQuickStartWizard::getOpenWizard()->getCloseButton().triggerClick();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return delayed.size() == 1; }));

    auto check = delayed[0].call;
    QorMain::getInstance()->closeAllWindows();
    check();
    EXPECT_TRUE (idleDuringCheck.empty());
}

TEST_F (QorFirstRunFlowTest, TheDelayedCheckRunsOnTheWindowsOwnTimerWhichGoesWithTheWindow)
{
    auto& client = startQuietly (false);
    QorMain::getInstance()->getSettings()->setValue ("qor.check.updates.on.startup", true);

    // The start-up's first showing has scheduled the check on the window's timer.
    EXPECT_TRUE (client.isDelayedCallPending());
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return ! idleDuringCheck.empty(); }));
    EXPECT_FALSE (client.isDelayedCallPending());

    // Pending when the program quits: the call goes with the window instead of outliving it
    // (the leak checker of the sanitizer build reports one left behind).
    client.handleFirstTimeMainClientShowing();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return client.isDelayedCallPending(); }));
    QorMain::getInstance()->closeAllWindows();
    EXPECT_EQ (idleDuringCheck.size(), 1u);
}
} // namespace
