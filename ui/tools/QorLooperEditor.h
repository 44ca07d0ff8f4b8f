#pragma once

#include "common/core/FileURL.h"
#include "common/meters/MeterCompBase.h"
#include "common/ui/lookandfeel/ResourceImage.h"
#include "common/ui/widgets/PanSlider.h"
#include "ui/tools/QorLooperIndicator.h"
#include "ui/tools/QorToolsEditor.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace cmn
{
class AppLabel;
class GainLevelMeter;
class SvgDrawableButton;
class SwitchButton;
} // namespace cmn

namespace qor
{
class QorBeatIndicator;
class QorLayerComp;
class QorLooper;

/**
    The loop station's tool page. The header column holds the record (or play) and stop buttons
    under their captions, the loop time readout with the looper's status line above it, the loop
    progress under it and the record lamp over it, and the place of the rhythm's bar and beat; the
    level column the input meter with its level slider and the input pan; the body the auto-start
    switch with its threshold knob, and the layers: one strip per looper layer in a row that
    scrolls sideways, beside the export and delete buttons.

    The page reads the looper's state, positions and settings through its atomics and its layer
    list on the message thread only, and rebuilds its strips on the looper's change message.
    The header's first button and its caption always name what a press does next ("Rec",
    "Play", "O.Dub"); the lamp blinks while the looper waits for the signal or for the loop's
    start, and stays lit while it records. "Export mix" writes one loop of all layers to a file
    the user chooses, behind a progress window.
    [message]
*/
class QorLooperEditor : public QorToolsEditor,
                        private juce::Timer,
                        public juce::TextEditor::Listener,
                        public cmn::LevelWatcher::MeterCompBase::Listener,
                        public cmn::PanSlider::Listener,
                        public juce::Slider::Listener
{
public:
    /** Blinks the record lamp (300 ms on, 300 ms off) from its creation; its end leaves the lamp
        as the looper's state has it: lit while recording, overdubbing or waiting for either. */
    class RedLedBlinking : public juce::Timer
    {
    public:
        static constexpr int periodMs = 300;
        RedLedBlinking (QorLooperEditor& page, juce::Button& led);
        ~RedLedBlinking() override;
        void timerCallback() override;

    private:
        QorLooperEditor& page;
        juce::Button& led;
    };

    static constexpr int timerIntervalMs = 50;
    static constexpr int exportCancelTimeoutMs = 500;
    static constexpr int looperToolType = 3;
    static constexpr int playResource = 1579;
    static constexpr int exportResource = 1578, deleteResource = 1568;
    static constexpr int ledOffResource = 1528, ledOnResource = 1529;
    /** Strip row: first strip x, strip y, the gap after each strip, the height the row keeps
        free. */
    static constexpr int stripsLeft = 8, stripsTop = 2, stripsGap = 8, stripsHeightLoss = 4;
    /** The layers' side column: its width limits, and the space kept right of the viewport. */
    static constexpr int sideColumnMin = 80, sideColumnMax = 160, viewportRightGap = 12;
    static constexpr int progressBarHeight = 6;
    static constexpr float viewportCorner = 10.0f;

    explicit QorLooperEditor (Services services);
    ~QorLooperEditor() override;

    /** The transport's looper; null without a transport or looper. */
    QorLooper* getLooper() const;

    juce::String getTitle() const override;
    juce::String getShortcutText() const override;
    void startClicked() override;
    void stopClicked() override;
    void startedStateChanged() override;
    void layoutBody (juce::Rectangle<int>& headerRest, juce::Rectangle<int>& levelRest, juce::Rectangle<int>& body) override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void buttonClicked (juce::Button* button) override;
    /** The looper's change message rebuilds the strips; the key mappings go to the base. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Space and the play key press the header's first button; the stop key stops while
        started (else it is passed on); rewind and fast-forward go to the base's hooks and on. */
    bool keyPressed (const juce::KeyPress& key) override;
    /** The record, play and stop tooltips with the keys of the looper's two commands. */
    void updateButtonTooltips() override;

    void looperStarted() override;
    void looperStopped() override;
    void looperDataChanged() override { startedStateChanged(); }
    void looperTimePosChanged (int seconds) override { timeReadout.setSeconds (seconds); }
    void rhythmPlaybackStarted() override { updateRhythmSyncDisplay (true); }
    void rhythmPlaybackStopped() override { updateRhythmSyncDisplay (false); }
    void rhythmPlayerDataChanged() override;

    /** Shows "Rhythm" and a bar:beat display of the current pattern while the rhythm runs,
        rebuilt when the pattern's metre or length changes; removes both when it stops. */
    void updateRhythmSyncDisplay (bool rhythmRunning);

    void textEditorReturnKeyPressed (juce::TextEditor&) override;

    /** While the looper runs: repaints the progress strip under the digits. */
    void timerCallback() override;
    bool isPageTimerRunning() const noexcept { return isTimerRunning(); }
    /** The strip the timer repaints: the progress bar, within the page. */
    juce::Rectangle<int> getTimerRepaintArea() const;

    /** Asks the file-dialog service for the export's file, starting in the folder. */
    void browseForFileToExport (const juce::File& startFolder, std::function<void (std::optional<cmn::FileURL>)> completion);
    /** Writes one loop of all layers to the chosen file behind a progress window. */
    void exportLayersMixToFile (const cmn::FileURL& chosen);

    /** The state a press of the header's first button leads to, as the last refresh saw it. */
    int getNextState() const noexcept { return nextState; }
    juce::Label& getStateCaption() noexcept { return getStartLabel(); }
    RedLedBlinking* getBlinker() const noexcept { return blinker.get(); }
    QorBeatIndicator* getBeatDisplay() const noexcept { return beatDisplay.get(); }

    void meterGainChanged (cmn::LevelWatcher::MeterCompBase* meter, float dB) override;
    void panSliderValueChanged (cmn::PanSlider* slider, float value) override;
    void panSliderDragStarted (cmn::PanSlider*, float) override {}
    void panSliderDragEnded (cmn::PanSlider*, float, float) override {}
    void sliderValueChanged (juce::Slider* slider) override;

    /** Drops every strip and makes one per looper layer, in the looper's order, then lays the
        page out again. */
    void rebuildStrips();

    QorLooperIndicator& getTimeReadout() noexcept { return timeReadout; }
    juce::Button& getRecordLed() noexcept;
    juce::Button& getPlayButton() noexcept;
    juce::Label& getRhythmCaption() noexcept;
    cmn::PanSlider& getPanKnob() noexcept { return *panKnob; }
    juce::Label& getAutoStartCaption() noexcept;
    juce::Button& getAutoStartSwitch() noexcept;
    juce::Label& getThresholdCaption() noexcept;
    juce::Slider& getThresholdKnob() noexcept;
    /** Null when the looper's input watcher is missing or has no channels. */
    cmn::GainLevelMeter* getInputMeter() const noexcept { return inputMeter.get(); }
    juce::Label& getLayersCaption() noexcept;
    juce::Label& getExportCaption() noexcept;
    juce::Button& getExportButton() noexcept;
    juce::Label& getDeleteCaption() noexcept;
    juce::Button& getDeleteButton() noexcept;
    juce::Viewport& getLayersViewport() noexcept { return layersViewport; }
    const std::vector<std::shared_ptr<QorLayerComp>>& getStrips() const noexcept { return strips; }
    juce::Rectangle<int> getDigitsArea() const noexcept { return digitsArea; }
    juce::Rectangle<int> getAutoStartPanel() const noexcept { return autoStartPanel; }
    juce::Rectangle<int> getLayersPanel() const noexcept { return layersPanel; }
    /** The status line and the progress bar as the last layout placed them; empty before. */
    juce::Rectangle<int> getStatusLineArea() const;
    juce::Rectangle<int> getProgressBarArea() const;
    /** The width of the layers' side column for the current look-and-feel. */
    int getSideColumnWidth() const;
    /** Strip width: round(2.4 x the strip's pan knob size). */
    static int getStripWidth() noexcept;

private:
    /** Places the strips in the holder and sizes the holder round them. */
    void layoutStrips();
    void paintRecordLed (juce::Graphics& g, juce::Button& button);
    void paintAutoStartSwitch (juce::Graphics& g, juce::Button& button, bool over, bool down);
    void paintPanel (juce::Graphics& g, juce::Rectangle<int> area) const;

    juce::String statusText;
    int nextState = 0;
    QorLooperIndicator timeReadout;
    cmn::ResourceImage ledOff { ledOffResource }, ledOn { ledOnResource };
    std::unique_ptr<cmn::SwitchButton> recordLed;
    std::unique_ptr<cmn::AppLabel> rhythmCaption;
    std::unique_ptr<cmn::SvgDrawableButton> playButton;
    std::unique_ptr<cmn::AppLabel> exportCaption;
    std::unique_ptr<cmn::SvgDrawableButton> exportButton;
    std::unique_ptr<cmn::AppLabel> deleteCaption;
    std::unique_ptr<cmn::SvgDrawableButton> deleteButton;
    std::unique_ptr<cmn::PanSlider> panKnob;
    juce::Rectangle<int> autoStartPanel;
    std::unique_ptr<cmn::AppLabel> autoStartCaption;
    std::unique_ptr<cmn::SwitchButton> autoStartSwitch;
    std::unique_ptr<cmn::AppLabel> thresholdCaption;
    std::unique_ptr<juce::Slider> thresholdKnob;
    std::shared_ptr<cmn::LevelWatcher> inputWatcher;
    std::unique_ptr<cmn::GainLevelMeter> inputMeter;
    juce::Rectangle<int> layersPanel;
    std::unique_ptr<cmn::AppLabel> layersCaption;
    juce::Viewport layersViewport;
    juce::Component* holder = nullptr; // owned by the viewport
    std::vector<std::shared_ptr<QorLayerComp>> strips;
    juce::Rectangle<int> digitsArea;
    juce::ChangeBroadcaster* looperBroadcaster = nullptr;
    std::unique_ptr<RedLedBlinking> blinker;
    std::unique_ptr<QorBeatIndicator> beatDisplay;
    juce::String recordTooltip, playTooltip, stopTooltip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorLooperEditor)
};
} // namespace qor
