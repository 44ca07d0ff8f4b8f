#include "app/QorLobbyView.h"

#include "app/QorClientWnd.h"
#include "common/app/QorTestEvents.h"
#include "common/app/AppBase.h"
#include "common/app/LobbyPageBase.h"
#include "ui/lobby/AudioDevicesSetupPageScrolled.h"

namespace qor
{
QorLobbyView::QorLobbyView (QorClientWnd& owner) : client (&owner)
{
}

QorLobbyView::~QorLobbyView() = default;

void QorLobbyView::createPages (int, cmn::ClientWndBase&)
{
    pages.add (new cmn::LobbyPageBase (juce::translate ("Preferences"), this, preferencesPage));
    if (auto* devices = cmn::AppBase::getAudioDeviceManager())
    {
        // The audio devices page works on the application's device manager.
        audioDevicesPage = new cmn::AudioDevicesSetupPageScrolled (this, audioPage, devices);
        pages.add (audioDevicesPage);
    }
    else
    {
        pages.add (new cmn::LobbyPageBase (juce::translate ("Audio"), this, audioPage));
    }
    pages.add (new cmn::LobbyPageBase (juce::translate ("MIDI"), this, midiPage));
    pages.add (new cmn::LobbyPageBase (juce::translate ("Shortcut keys"), this, shortcutKeysPage));
    pages.add (new cmn::LobbyPageBase (juce::translate ("Backup/Restore"), this, backupRestorePage));
    pages.add (new cmn::LobbyPageBase (juce::translate ("Help"), this, helpPage));
    addExitPage();
}

void QorLobbyView::backButtonPressed()
{
    // The frame stores the chosen audio device when the view goes, after the slide.
    if (auto* owner = client.getComponent())
        owner->leaveLobby();
}

void QorLobbyView::currentPageChanged()
{
    // While the lobby opens, the client reports its first page once it is in place.
    auto* owner = client.getComponent();
    if (owner != nullptr && owner->getCurrentPage().get() == this && owner->getPageState() == cmn::ClientWndBase::lobbyKind)
        QorTestEvents::reportLobbyPage (*this);
}
} // namespace qor
