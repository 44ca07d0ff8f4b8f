/*
 * Gives the tool pages a simple common behaviour and builds the backing-track page on it. Button
 * clicks go to the page's player, while the visible started state follows the transport's playback
 * callbacks. Meter changes are recorded and stored as a setting, and transport commands are queued
 * to the message thread.
 */
#include "ui/tools/QorToolPageStandIns.h"

#include "common/app/AppBase.h"
#include "engine/midi/QorToolNames.h"
#include "ui/tools/QorToolHelpers.h"

namespace qor
{
QorStandInToolPage::QorStandInToolPage (Services s, int type, QorCommandId command, bool recording)
    : QorToolsEditor (std::move (s), recording), toolType (type), toggleCommand (command)
{
}

juce::String QorStandInToolPage::getTitle() const
{
    return getToolDisplayName (toolType);
}

juce::String QorStandInToolPage::getShortcutText() const
{
    auto* app = cmn::AppBase::getInstance();
    return app != nullptr ? app->getCommandKeysText (toCommandID (toggleCommand)) : juce::String();
}

// Does not switch the controls itself; on the backing-track page that happens when the transport
// reports the start through audioPlaybackStarted.
void QorStandInToolPage::startClicked()
{
    if (auto* player = getPlayer())
        player->start();
}

void QorStandInToolPage::stopClicked()
{
    if (auto* player = getPlayer())
        player->stop();
}

//==============================================================================
QorPlayerEditor::QorPlayerEditor (Services s)
    : QorStandInToolPage (std::move (s), 1, QorCommandId::ToggleBackingTrackPlayback, false),
      meter (std::make_unique<cmn::GainLevelMeter> (2, juce::Colours::black))
{
    meter->addListener (this);
    addAndMakeVisible (*meter);
    // Needed here because the base class creates both sets of controls hidden. It also picks up
    // playback that was already running before the page existed.
    forceStartedState (getTransport() != nullptr && getTransport()->isAudioPlaybackStarted());
}

QorPlayerEditor::~QorPlayerEditor()
{
    meter->removeListener (this);
}

QorBasePlayer* QorPlayerEditor::getPlayer() const
{
    return getTransport() != nullptr ? getTransport()->getAudioPlayer().get() : nullptr;
}

void QorPlayerEditor::meterGainChanged (cmn::LevelWatcher::MeterCompBase*, float dB)
{
    levelsApplied.push_back (dB);
    QorToolHelpers::storeBackingTrackLevel (dB);
}

void QorPlayerEditor::post (const char* command)
{
    // The work runs later, so commandsRun is still unchanged when post returns, and a page deleted
    // in the meantime is skipped. The name is copied into a String for the same delay.
    juce::Component::SafePointer<QorPlayerEditor> page (this);
    const juce::String name (command);
    juce::MessageManager::callAsync ([page, name]
    {
        if (page != nullptr)
            page->commandsRun.push_back (name);
    });
}
} // namespace qor
