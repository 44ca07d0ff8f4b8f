#pragma once

#include "common/app/LobbyPageScrolled.h"
#include "ui/lobby/LobbyAudioDevicesPage.h"

namespace cmn
{
/** The lobby's "Audio" page: the audio devices page in audio mode, for the application's device
    manager, inside the bouncing viewport. Message thread only. */
class AudioDevicesSetupPageScrolled : public LobbyPageScrolled
{
public:
    /** Works on the application's device manager, or on the given one. */
    AudioDevicesSetupPageScrolled (LobbyViewBase* owningView, int id, juce::AudioDeviceManager* manager = nullptr);

    /** The audio devices page it shows. */
    LobbyAudioDevicesPage& getDevicesPage() const noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDevicesSetupPageScrolled)
};
} // namespace cmn
