/*
 * Builds the Audio page by wrapping a newly created LobbyAudioDevicesPage, bound to one device
 * manager, as the scrolled content of the base class.
 */
#include "ui/lobby/AudioDevicesSetupPageScrolled.h"

#include "common/app/AppBase.h"

namespace cmn
{
namespace
{
juce::AudioDeviceManager& chosenManager (juce::AudioDeviceManager* manager)
{
    if (manager != nullptr)
        return *manager;
    auto* appManager = AppBase::getAudioDeviceManager();
    jassert (appManager != nullptr);
    return *appManager;
}
} // namespace

AudioDevicesSetupPageScrolled::AudioDevicesSetupPageScrolled (LobbyViewBase* owningView, int id, juce::AudioDeviceManager* manager)
    : LobbyPageScrolled ({}, owningView, id,
                         new LobbyAudioDevicesPage ({}, id, owningView, chosenManager (manager), 1, true, false))
{
    setName (TRANS ("Audio"));
}

LobbyAudioDevicesPage& AudioDevicesSetupPageScrolled::getDevicesPage() const noexcept
{
    // The cast holds because the constructor passes a LobbyAudioDevicesPage as the content;
    // content of another type would break it.
    return *static_cast<LobbyAudioDevicesPage*> (getContent());
}
} // namespace cmn
