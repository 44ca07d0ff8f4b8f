#pragma once

#include "common/meters/GainLevelMeter.h"
#include "common/ui/eq/MultiBandEQEditor.h"
#include "common/ui/widgets/PanSlider.h"
#include "ui/main/RecentFileSelector.h"
#include "ui/tools/QorPlayerIndicator.h"
#include "ui/tools/QorTimelineListener.h"
#include "ui/tools/QorToolsEditor.h"

#include <functional>
#include <memory>
#include <vector>

namespace cmn
{
class AppComboBox;
} // namespace cmn

namespace qor
{
class QorAudioPlayer;
class QorPlaybackTimeline;

/** The "Backing track" page of the tools panel: opening a track (file chooser or recent-files
    picker), start and stop, the position readout, go to start and end, restart, loop, the
    playback rate, the track's name, the equaliser button, the level meter with its gain slider,
    the pan knob and the timeline of the loaded track. Each time the player reports new data the
    page drops the previous timeline (which writes that track's state file) and builds one for the
    new track, which reads its own state. Without a track the body says "No audio file selected"
    and a click there opens the chooser. [message] */
class QorPlayerEditor : public QorToolsEditor,
                        public juce::ComboBox::Listener,
                        public cmn::LevelWatcher::MeterCompBase::Listener,
                        public cmn::PanSlider::Listener,
                        public QorTimelineListener,
                        public RecentFileSelector::Listener
{
public:
    static constexpr int toolType = 1;
    static constexpr int openResource = 1573;
    static constexpr int recentResource = 1571;
    static constexpr int eqResource = 67;
    static constexpr int gotoStartResource = 1565;
    static constexpr int gotoEndResource = 1569;
    static constexpr int restartResource = 1576;
    static constexpr int loopResource = 1572;
    static constexpr int popupHoverMs = 2000;

    explicit QorPlayerEditor (Services services);
    ~QorPlayerEditor() override;

    /** The transport's backing-track player; null without a transport. */
    QorAudioPlayer* getPlayer() const;
    /** True when the player holds a track with audio. */
    bool isTrackLoaded() const;

    /** The meter of the loaded track; null while no track is loaded. */
    cmn::GainLevelMeter* getGainLevelMeter() const noexcept { return levelMeter.get(); }
    QorPlaybackTimeline* getTimeline() const noexcept { return timeline.get(); }

    // The backing track's transport commands, from the page's buttons, the application's
    // commands and the tools panel's MIDI commands. Each posts its effect, guarded by the page's
    // lifetime, and the posted call acts on the timeline the page holds when it runs; without a
    // track nothing happens.
    /** Back to the start, then playing: a playing track keeps playing, a stopped one starts. */
    void cmdAudioRestartFromBeginning();
    /** The loop button takes the inverted state at once; the timeline follows when the call runs. */
    void cmdAudioToggleLoop();
    /** The loop start (or end) at the playhead as it is now; looping goes on when it was off. */
    void cmdAudioAssignStartLoop();
    void cmdAudioAssignEndLoop();
    /** The whole track becomes the loop range, and looping goes off. */
    void cmdAudioResetLoop();
    void cmdAudioGotoStart();
    void cmdAudioGotoEnd();

    /** The equaliser editor of the page's eqButton: its toggles follow the player's equaliser,
        and when it closes an active equaliser left flat is removed from the player again, so a
        track keeps an equaliser only when it was shaped or switched off. It reaches the page
        through a weak reference and the player through a shared one, so a popup that outlives
        its page touches no page and still applies its closing rule. [message] */
    class BackingTrackEq : public cmn::MultiBandEQEditor
    {
    public:
        BackingTrackEq (std::shared_ptr<cmn::MultiBandEQ> eq, QorPlayerEditor* page, std::shared_ptr<QorAudioPlayer> player);
        /** Leaves the equaliser's listeners and applies the closing rule. */
        ~BackingTrackEq() override;

        /** The base's handling; "Enable" then also sets the page's eqButton. */
        void buttonClicked (juce::Button* button) override;
        /** The base's rebuild; then "Enable" and the page's eqButton show whether the player's
            equaliser exists and is active. */
        void eqBandsChanged (cmn::MultiBandEQ* eq) override;
        void eqParamsChanged (cmn::MultiBandEQ* eq) override;

        /** Every band's linear gain positive and exactly 0 dB (no bands count as flat); the
            output gain and the on/off flag play no part. */
        static bool isFlat (const cmn::MultiBandEQ& eq);

    private:
        void setPageEqButton (bool on) const;

        juce::WeakReference<QorPlayerEditor> page;
        std::shared_ptr<QorAudioPlayer> player;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackingTrackEq)
    };

    /** Opens the equaliser editor on the player's equaliser (made when there is none) in a
        desktop call-out titled as the eqButton's tooltip. Nothing without a player. Posted by the
        eqButton. */
    void showAudioEqEditor();
    /** The equaliser editor while its call-out is open. */
    BackingTrackEq* getOpenEqEditor() const noexcept { return eqEditor.getComponent(); }

    /** Opens the player's file chooser in the recent audio folder. Posted by the open button and
        by a click in the empty body. */
    void postOpenAction();
    /** Builds the recent-files picker for the backing tracks and shows it in a desktop call-out. */
    void showRecentFiles();
    /** Told of every recent-files picker a page shows, once it is in its call-out (the test
        reporting follows it); empty by default. */
    static void setRecentPickerWatcher (std::function<void (RecentFileSelector&)> watcher);
    /** The picker the page last opened, while it is open. */
    RecentFileSelector* getOpenRecentSelector() const { return recentSelector.get(); }

    //==============================================================================
    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override { QorToolsEditor::resized(); }

    void buttonClicked (juce::Button* button) override;
    void audioPlayerDataChanged() override;
    void audioPlaybackStarted() override { setStarted (true); }
    void audioPlaybackStopped() override { setStarted (false); }

    juce::String getTitle() const override;
    juce::String getShortcutText() const override;
    void startClicked() override;
    void stopClicked() override;
    void rewindKeyPressed() override;
    void fastForwardKeyPressed() override;
    void startedStateChanged() override;
    void layoutBody (juce::Rectangle<int>& headerRest, juce::Rectangle<int>& levelRest, juce::Rectangle<int>& body) override;
    void updateButtonTooltips() override;

    void comboBoxChanged (juce::ComboBox* box) override;
    void meterGainChanged (cmn::LevelWatcher::MeterCompBase* meter, float dB) override;
    void meterGainDragEnded (cmn::LevelWatcher::MeterCompBase* meter, float startDb, float endDb) override;
    void panSliderValueChanged (cmn::PanSlider* slider, float value) override;
    void panSliderDragStarted (cmn::PanSlider*, float) override {}
    void panSliderDragEnded (cmn::PanSlider*, float, float) override {}
    void timelineTimeChanged (double seconds) override;
    void userHasSelectedRecentFile (const cmn::FileURL& file) override;
    void userHasSelectedRecentFolder (const juce::File& folder) override;

    //==============================================================================
    juce::Label& getOpenLabel() noexcept;
    juce::Button& getOpenButton() noexcept;
    juce::Label& getRecentLabel() noexcept;
    juce::Button& getRecentButton() noexcept;
    cmn::PanSlider& getPanSlider() noexcept { return *panSlider; }
    QorPlayerIndicator& getPositionIndicator() noexcept { return *positionIndicator; }
    juce::Button& getEqButton() noexcept;
    juce::Button& getGotoStartButton() noexcept;
    juce::Button& getGotoEndButton() noexcept;
    juce::Button& getRestartButton() noexcept;
    juce::Button& getLoopButton() noexcept;
    juce::ComboBox& getRateBox() noexcept;
    juce::Label& getTrackNameLabel() noexcept;
    juce::Rectangle<int> getBodyArea() const noexcept { return bodyArea; }
    juce::Rectangle<int> getTimelineArea() const noexcept { return timelineArea; }

    /** The player's gain in dB for the meter and the timeline: -100 for silence, never lower. */
    static float gainToDb (float gain) noexcept;

private:
    /** Queues fn on the message thread; it runs only while the page exists. */
    void postGuarded (std::function<void (QorPlayerEditor&)> fn);
    /** Posts fn with the timeline the page holds when it runs (nothing without one). */
    void postOnTimeline (std::function<void (QorPlayerEditor&, QorPlaybackTimeline&)> fn);
    bool isEqualizerActive() const;
    void releaseTimelineAndMeter();

    juce::Rectangle<int> bodyArea;
    std::unique_ptr<cmn::AppLabel> openLabel;
    std::unique_ptr<cmn::SvgDrawableButton> openButton;
    std::unique_ptr<cmn::AppLabel> recentLabel;
    std::unique_ptr<cmn::SvgDrawableButton> recentButton;
    std::shared_ptr<cmn::LevelWatcher> meterWatcher;
    std::unique_ptr<cmn::GainLevelMeter> levelMeter;
    std::unique_ptr<cmn::PanSlider> panSlider;
    std::unique_ptr<QorPlayerIndicator> positionIndicator;
    std::unique_ptr<cmn::SvgDrawableButton> eqButton;
    std::unique_ptr<cmn::SvgDrawableButton> gotoStartButton, gotoEndButton, restartButton;
    std::unique_ptr<cmn::SvgDrawableButton> loopButton;
    std::unique_ptr<cmn::AppComboBox> rateBox;
    std::unique_ptr<cmn::AppLabel> trackNameLabel;
    std::shared_ptr<QorPlaybackTimeline> timeline;
    juce::Rectangle<int> timelineArea;
    juce::WeakReference<RecentFileSelector> recentSelector;
    juce::Component::SafePointer<BackingTrackEq> eqEditor;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorPlayerEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorPlayerEditor)
};
} // namespace qor
