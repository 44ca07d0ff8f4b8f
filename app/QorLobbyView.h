#pragma once

#include "common/app/LobbyViewBase.h"

namespace cmn
{
class AudioDevicesSetupPageScrolled;
}

namespace qor
{
class QorClientWnd;

/**
    The preferences lobby of the main window, in its first form: the six pages (Preferences,
    Audio, MIDI, Shortcut keys, Backup/Restore, Help), the quit page and the Back button. The
    Audio page holds the audio devices page for the application's audio device manager;
    leaving the lobby returns to the page that belongs to the device (the editor page while one
    is open, else the welcome page), and the frame stores the audio device state when the view
    goes. Message thread only.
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

    explicit QorLobbyView (QorClientWnd& owner);
    ~QorLobbyView() override;

    void createPages (int initialPageId, cmn::ClientWndBase& client) override;
    void backButtonPressed() override;
    void currentPageChanged() override;

    /** The Audio page (null before the pages are made, or without an audio device manager). */
    cmn::AudioDevicesSetupPageScrolled* getAudioDevicesPage() const noexcept { return audioDevicesPage; }

private:
    juce::Component::SafePointer<QorClientWnd> client;
    cmn::AudioDevicesSetupPageScrolled* audioDevicesPage = nullptr;
};
} // namespace qor
