#pragma once

#include "common/app/LobbyViewBase.h"

#include <memory>

namespace cmn
{
class AudioDevicesSetupPageScrolled;
}

namespace qor
{
class QorClientWnd;
class QorMidiCtrlManager;

/**
    The product's preferences lobby: the pages Preferences, Audio, MIDI, Shortcut keys,
    Backup/Restore (only when the lobby is opened from the editor page with a device open), Help
    and the quit page. The Audio and MIDI pages work on the application's audio device manager,
    the Backup/Restore page on the device manager of the editor page, the Shortcut keys page on
    the key mappings of its command manager; the Preferences page stores the backup name template
    through the application adapter.

    While a lobby view exists, the MIDI controller manager turns no controller message into a
    command (so that moving a pedal while the lobby is open changes nothing): the view raises the
    manager's suspension count when it is made and lowers it when it goes. Leaving the lobby
    returns, once the lobby's own callbacks are done, to the editor page while a device is open,
    else to the welcome page; the frame stores the audio device state when the view goes.
    Message thread only.
*/
class QorLobbyView : public cmn::LobbyViewBase
{
public:
    enum PageId
    {
        preferencesPage = 0,
        audioPage = 1,
        midiPage = 2,
        shortcutKeysPage = 3,
        backupRestorePage = 4,
        helpPage = 5
    };

    /** midiCtrlManager: whose commands are suspended while the view exists (none: nothing is). */
    QorLobbyView (QorClientWnd& client, std::weak_ptr<QorMidiCtrlManager> midiCtrlManager);
    ~QorLobbyView() override;

    /** Builds the same pages whatever page is about to be shown. */
    void createPages (int initialPageId, cmn::ClientWndBase& client) override;
    /** Posts the return to the previous page; the request is dropped when the view is gone by
        then, or when the client is not showing it as its settled current page. */
    void backButtonPressed() override;
    void currentPageChanged() override;

    /** The Audio page (null before the pages are made, or without an audio device manager). */
    cmn::AudioDevicesSetupPageScrolled* getAudioDevicesPage() const noexcept { return audioDevicesPage; }

private:
    /** The backup page is offered when the client's device is open and the lobby is opened from
        the editor page the client holds. */
    bool offersBackupPage() const;

    juce::Component::SafePointer<QorClientWnd> clientWnd;
    std::weak_ptr<QorMidiCtrlManager> midiCtrlManager;
    cmn::AudioDevicesSetupPageScrolled* audioDevicesPage = nullptr;
};
} // namespace qor
