#pragma once

#include "ui/tools/QorRecorderIndicator.h"
#include "ui/tools/QorToolsEditor.h"

#include <memory>

namespace cmn
{
class AppLabel;
class BaseRecorderSettings;
class GainLevelMeter;
class LevelWatcher;
class SvgDrawableButton;
} // namespace cmn

namespace qor
{
class QorRecorder;
class QorRecorderSheet;

/**
    The ideas recorder's tool page: start and stop in the header, a History button under them,
    the recorder's settings sheet in a framed panel, and, while a recording runs, the level of
    what goes into the file and the recording time. The page follows the transport's recording
    reports, never its own button presses, and locks the settings while a recording runs.
    [message]
*/
class QorRecorderEditor : public QorToolsEditor,
                          public juce::ComboBox::Listener,
                          public juce::TextEditor::Listener
{
public:
    static constexpr int historyResource = 1571;
    /** Padding of the settings frame beyond the sheet's own width, in pixels. */
    static constexpr int framePadding = 20;

    explicit QorRecorderEditor (Services services);
    ~QorRecorderEditor() override;

    juce::String getTitle() const override;
    juce::String getShortcutText() const override;
    void startClicked() override;
    void stopClicked() override;
    void startedStateChanged() override;
    void layoutBody (juce::Rectangle<int>& headerRest, juce::Rectangle<int>& levelRest, juce::Rectangle<int>& body) override;

    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox*) override {}

    void recordingStarted() override;
    void recordingStopped() override;
    void recordingTimeChanged (int seconds) override;

    /** The recorder's player; null without a transport or recorder. */
    QorRecorder* getRecorder() const;

    /** Null without a transport. */
    QorRecorderSheet* getSheet() const noexcept { return sheet.get(); }
    QorRecorderIndicator& getIndicator() noexcept { return indicator; }
    /** Null when the recorder has no level watcher with channels. */
    cmn::GainLevelMeter* getMeter() const noexcept { return meter.get(); }
    juce::Label& getHistoryLabel() noexcept;
    juce::Label& getSettingsLabel() noexcept;
    juce::Button& getHistoryButton() noexcept;
    juce::Rectangle<int> getSettingsFrame() const noexcept { return settingsFrame; }

    /** The layout's gap between rows (the inner margin) and the meter's width (the wide button). */
    int getGap() const noexcept { return innerMarginY; }
    int getMeterWidth() const noexcept { return wideButton; }

private:
    juce::Rectangle<int> settingsFrame;
    std::unique_ptr<cmn::AppLabel> historyLabel;
    std::unique_ptr<cmn::SvgDrawableButton> historyButton;
    std::unique_ptr<cmn::AppLabel> settingsLabel;
    std::unique_ptr<QorRecorderSheet> sheet;
    std::shared_ptr<cmn::BaseRecorderSettings> settings;
    std::shared_ptr<cmn::LevelWatcher> watcher;
    std::unique_ptr<cmn::GainLevelMeter> meter;
    QorRecorderIndicator indicator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorRecorderEditor)
};
} // namespace qor
