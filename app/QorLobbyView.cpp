#include "app/QorLobbyView.h"

#include "app/QorAppAdapter.h"
#include "app/QorClientWnd.h"
#include "app/QorMain.h"
#include "common/app/AppBase.h"
#include "common/app/LobbyPageBase.h"
#include "common/app/QorTestEvents.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/midi/QorMidiCtrlManager.h"
#include "ui/lobby/AudioDevicesSetupPageScrolled.h"
#include "ui/lobby/LobbyKeyMappingPage.h"
#include "ui/lobby/QorLobbyMidiSetupPage.h"
#include "ui/lobby/QorLobbyPageBackup.h"
#include "ui/lobby/QorLobbyPageHelp.h"
#include "ui/lobby/QorLobbyPagePrefs.h"

namespace qor
{
QorLobbyView::QorLobbyView (QorClientWnd& client, std::weak_ptr<QorMidiCtrlManager> manager)
    : clientWnd (&client), midiCtrlManager (std::move (manager))
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto midi = midiCtrlManager.lock())
        ++midi->commandSuspendCount;
}

QorLobbyView::~QorLobbyView()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // Released before the frame's destructor stores the audio device state.
    if (auto midi = midiCtrlManager.lock())
        --midi->commandSuspendCount;
}

bool QorLobbyView::offersBackupPage() const
{
    // Asked while the pages are built, when the client still shows the page the lobby is
    // opened from.
    auto* client = clientWnd.getComponent();
    if (client == nullptr)
        return false;
    const auto& devices = client->getDeviceManager();
    const auto& editor = client->getEditorPage();
    return devices != nullptr && devices->isDeviceOpen() && editor != nullptr && client->getCurrentPage() == editor;
}

void QorLobbyView::createPages (int, cmn::ClientWndBase&)
{
    auto* devices = cmn::AppBase::getAudioDeviceManager();

    pages.add (new QorLobbyPagePrefs (this, preferencesPage, [] (const juce::String& text) {
        if (auto* adapter = QorMain::getAdapter())
            adapter->setBackupNameTemplate (text);
    }));
    if (devices != nullptr)
    {
        audioDevicesPage = new cmn::AudioDevicesSetupPageScrolled (this, audioPage, devices);
        pages.add (audioDevicesPage);
        pages.add (new QorLobbyMidiSetupPage (this, midiPage, *devices, midiCtrlManager.lock().get()));
    }
    else
    {
        pages.add (new cmn::LobbyPageBase (TRANS ("Audio"), this, audioPage));
        pages.add (new cmn::LobbyPageBase (TRANS ("MIDI"), this, midiPage));
    }
    pages.add (new cmn::LobbyKeyMappingPage (TRANS ("Shortcut keys"), this, shortcutKeysPage));
    if (offersBackupPage())
        pages.add (new QorLobbyPageBackup (this, backupRestorePage));
    pages.add (new QorLobbyPageHelp (this, helpPage));
    addExitPage();
}

void QorLobbyView::backButtonPressed()
{
    // Called from inside the lobby's own button, list and key callbacks, and the switch destroys
    // the lobby: the work is posted.
    juce::MessageManager::callAsync ([weakThis = weak_from_this()]
    {
        QorClientWnd* client = nullptr;
        if (const auto self = weakThis.lock())
        {
            client = static_cast<QorLobbyView&> (*self).clientWnd.getComponent();
            // While a switch is under way the lobby is not (or no longer) the settled current page.
            if (client != nullptr
                && (client->getCurrentPage() != self || client->getPageState() != cmn::ClientWndBase::lobbyKind))
                client = nullptr;
        }
        if (client != nullptr)
            client->leaveLobby();
    });
}

void QorLobbyView::currentPageChanged()
{
    // While the lobby opens, the client reports its first page once it is in place.
    auto* owner = clientWnd.getComponent();
    if (owner != nullptr && owner->getCurrentPage().get() == this && owner->getPageState() == cmn::ClientWndBase::lobbyKind)
        QorTestEvents::reportLobbyPage (*this);
}
} // namespace qor
