#include "app/QorLobbyView.h"

#include "app/QorClientWnd.h"
#include "common/app/QorTestEvents.h"
#include "common/app/AppBase.h"
#include "common/app/LobbyPageBase.h"

namespace qor
{
namespace
{
// The Audio page: the device selector fills it.
class QorLobbyAudioPage : public cmn::LobbyPageBase
{
public:
    QorLobbyAudioPage (cmn::LobbyViewBase* owner, juce::AudioDeviceManager& devices)
        : cmn::LobbyPageBase (juce::translate ("Audio"), owner, QorLobbyView::audioPage),
          selector (devices, 0, 2, 1, 2, false, false, true, false)
    {
        addAndMakeVisible (selector);
    }

    void resized() override { selector.setBounds (getLocalBounds().reduced (8)); }

    juce::AudioDeviceSelectorComponent selector;
};
} // namespace

QorLobbyView::QorLobbyView (QorClientWnd& owner) : client (&owner)
{
}

QorLobbyView::~QorLobbyView() = default;

void QorLobbyView::createPages (int, cmn::ClientWndBase&)
{
    pages.add (new cmn::LobbyPageBase (juce::translate ("Preferences"), this, preferencesPage));
    if (auto* devices = cmn::AppBase::getAudioDeviceManager())
    {
        auto* audio = new QorLobbyAudioPage (this, *devices);
        audioSelector = &audio->selector;
        pages.add (audio);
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
