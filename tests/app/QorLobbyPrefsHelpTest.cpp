// The product's Preferences and Help pages in its own service object: what a fresh settings file
// shows, that the lobby builds them as its first and its help page, and that the template the
// player types reaches the settings file through the application.
#include "app/QorAppAdapter.h"
#include "app/QorClientWnd.h"
#include "app/QorLobbyView.h"
#include "app/QorMain.h"
#include "tests/app/AppFixture.h"
#include "tests/support/MessagePump.h"
#include "ui/lobby/QorLobbyPageHelp.h"
#include "ui/lobby/QorLobbyPagePrefs.h"

#include <gtest/gtest.h>

namespace
{
using qor::QorLobbyPageHelp;
using qor::QorLobbyPagePrefs;
using qor::QorMain;

class QorLobbyPrefsHelpTest : public qor::test::QorMainFixture
{
protected:
    /** What the settings file on the disk holds for the key (empty when it lacks it). */
    juce::String savedValue (const juce::String& key) const
    {
        juce::PropertiesFile onDisk (settingsFile(), juce::PropertiesFile::Options());
        return onDisk.getValue (key);
    }
};

TEST_F (QorLobbyPrefsHelpTest, AFreshSettingsFileShowsTheProductDefaults)
{
    ASSERT_FALSE (settingsFile().exists());
    QorMain::getInstance()->initialise();
    QorLobbyPagePrefs page (nullptr, QorLobbyView::preferencesPage, {});

    EXPECT_FALSE (page.getPreventScreensaverSwitch().getSwitch().getToggleState());
    EXPECT_FALSE (page.getCheckUpdatesSwitch().getSwitch().getToggleState()) << "the registered default wins over the row's own";
    EXPECT_EQ (page.getNumberingFormat().getComboBox().getText(), "01A-32D");
    EXPECT_FALSE (page.getAutoSaveSwitch().getSwitch().getToggleState());
    EXPECT_EQ (page.getBackupTemplate().getEditor().getText(), "Presets %d-%b-%Y %I-%M %p");
    EXPECT_TRUE (page.getTooltipsSwitch().getSwitch().getToggleState());
    EXPECT_FALSE (page.getSplitterBypassSwitch().getSwitch().getToggleState());
}

TEST_F (QorLobbyPrefsHelpTest, TheLobbyBuildsBothPagesAndTheTemplateIsSavedThroughTheApplication)
{
    ASSERT_NE (startToEditor(), nullptr);
    // A side client, off the screen: its switches complete at once.
    qor::QorClientWnd client (QorMain::getAdapter()->getDeviceManager(), false);
    ASSERT_TRUE (client.initialise());
    client.showView (cmn::ClientWndBase::lobbyKind, {}, QorLobbyView::helpPage);
    auto lobby = std::dynamic_pointer_cast<QorLobbyView> (client.getCurrentPage());
    ASSERT_NE (lobby, nullptr);

    EXPECT_NE (dynamic_cast<QorLobbyPageHelp*> (lobby->getCurrentLobbyPage()), nullptr);
    QorLobbyPagePrefs* prefs = nullptr;
    for (int i = 0; i < lobby->getNumPages(); ++i)
        if (auto* page = dynamic_cast<cmn::LobbyPageBase*> (lobby->getPage (i)); page != nullptr && page->pageId == QorLobbyView::preferencesPage)
            prefs = dynamic_cast<QorLobbyPagePrefs*> (page);
    ASSERT_NE (prefs, nullptr);
    EXPECT_EQ (lobby->getPage (0), prefs) << "the first page";

    prefs->getBackupTemplate().getEditor().setText ("Backup %Y", true);
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([this] { return savedValue ("qor.backup.name.template") == "Backup %Y"; }));
    EXPECT_EQ (QorMain::getAdapter()->getSettings()->getValue ("qor.backup.name.template"), "Backup %Y");

    client.leaveLobby();
}
} // namespace
