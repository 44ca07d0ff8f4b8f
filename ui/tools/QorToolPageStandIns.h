#pragma once

#include "common/meters/GainLevelMeter.h"
#include "engine/QorCommandId.h"
#include "transport/QorRhythmPattern.h"
#include "ui/tools/QorToolsEditor.h"

#include <memory>
#include <vector>

namespace qor
{
/** What the four tool pages share until their own screens are built: the title from the tool
    type, the shortcut of the page's start/stop command, and start/stop through the page's
    player. The players' screens replace these bodies, not the interfaces the tools panel uses.
    [message] */
class QorStandInToolPage : public QorToolsEditor
{
public:
    QorStandInToolPage (Services services, int toolType, QorCommandId toggleCommand, bool recordingTool);

    int getToolType() const noexcept { return toolType; }
    /** The page's player; null without a transport. */
    virtual QorBasePlayer* getPlayer() const = 0;

    juce::String getTitle() const override;
    juce::String getShortcutText() const override;
    void startClicked() override;
    void stopClicked() override;
    void startedStateChanged() override {}
    void layoutBody (juce::Rectangle<int>&, juce::Rectangle<int>&, juce::Rectangle<int>&) override {}

    std::shared_ptr<QorTransport> getTransport() const { return services.transport; }

private:
    const int toolType;
    const QorCommandId toggleCommand;
};

/** The backing-track page (tab 1): the level meter and the transport commands. */
class QorPlayerEditor : public QorStandInToolPage, public cmn::LevelWatcher::MeterCompBase::Listener
{
public:
    explicit QorPlayerEditor (Services services);
    ~QorPlayerEditor() override;

    QorBasePlayer* getPlayer() const override;
    void audioPlaybackStarted() override { setStarted (true); }
    void audioPlaybackStopped() override { setStarted (false); }

    cmn::GainLevelMeter* getGainLevelMeter() const noexcept { return meter.get(); }
    /** Applies the meter's level to the backing track (stand-in: remembered) and stores it. */
    void meterGainChanged (cmn::LevelWatcher::MeterCompBase* source, float dB) override;

    // Each posts its work, guarded by the page's lifetime (stand-in: the name is recorded).
    void cmdAudioRestartFromBeginning() { post ("restart"); }
    void cmdAudioToggleLoop() { post ("toggleLoop"); }
    void cmdAudioAssignStartLoop() { post ("loopStart"); }
    void cmdAudioAssignEndLoop() { post ("loopEnd"); }
    void cmdAudioResetLoop() { post ("resetLoop"); }
    void cmdAudioGotoStart() { post ("gotoStart"); }
    void cmdAudioGotoEnd() { post ("gotoEnd"); }

    std::vector<juce::String> commandsRun;
    std::vector<float> levelsApplied;

private:
    void post (const char* command);
    std::unique_ptr<cmn::GainLevelMeter> meter;
};
} // namespace qor
