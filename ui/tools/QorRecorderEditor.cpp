/*
 * Builds the recorder's tool page and keeps it in step with the transport. Start and stop presses
 * only ask the recorder to act; the recordingStarted, recordingStopped and recordingTimeChanged
 * reports then set the started state and the readout. startedStateChanged turns that state into
 * enabled, locked and visible parts. layoutBody places the history controls, meter, readout and
 * settings sheet, and stores the frame that paint later fills. The sheet and the meter are
 * optional, so code using them checks for null first.
 */
#include "ui/tools/QorRecorderEditor.h"

#include "common/app/AppBase.h"
#include "common/meters/GainLevelMeter.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/widgets/AppLabel.h"
#include "common/ui/widgets/SvgDrawableButton.h"
#include "engine/QorCommandId.h"
#include "transport/recorder/QorRecorder.h"
#include "ui/main/QorBaseEditor.h"
#include "ui/tools/QorPaintHelpers.h"
#include "ui/tools/QorRecorderSheet.h"
#include "ui/tools/QorToolsManager.h"

namespace qor
{
namespace
{
constexpr int recorderToolType = 2;

std::unique_ptr<cmn::AppLabel> makeCaption (const juce::String& text)
{
    auto label = std::make_unique<cmn::AppLabel> (juce::String(), text);
    if (auto* lf = cmn::getAppLookAndFeel())
        label->setFont (lf->baseFont);
    label->setJustificationType (juce::Justification::centred);
    // Captions ignore the mouse, so a click on one goes to the component behind it.
    label->setInterceptsMouseClicks (false, false);
    return label;
}
} // namespace

QorRecorderEditor::QorRecorderEditor (Services s) : QorToolsEditor (std::move (s), true)
{
    // Null without a transport or a recorder. The page is built all the same, and
    // startedStateChanged then keeps the start controls disabled.
    auto* recorder = getRecorder();
    if (recorder != nullptr)
        settings = recorder->getSettings();

    historyLabel = makeCaption (TRANS ("History"));
    addAndMakeVisible (*historyLabel);
    historyButton = std::make_unique<cmn::SvgDrawableButton> (historyResource, buttonOpacity);
    historyButton->setTooltip (TRANS ("Recording history"));
    historyButton->setWantsKeyboardFocus (false);
    historyButton->addListener (this);
    addAndMakeVisible (*historyButton);
    settingsLabel = makeCaption (TRANS ("Recodring settings"));
    addAndMakeVisible (*settingsLabel);
    if (services.transport != nullptr)
    {
        sheet = std::make_unique<QorRecorderSheet> (*services.transport);
        addAndMakeVisible (*sheet);
    }
    addHeaderText (TRANS ("History"));

    if (recorder != nullptr)
        watcher = recorder->getEngine().getLevelWatcher();
    // The meter is sized by channel count, so a watcher without channels gets none. It is added
    // hidden because it shows only while a recording runs.
    if (watcher != nullptr && watcher->getNumChannels() > 0)
    {
        meter = std::make_unique<cmn::GainLevelMeter> (watcher->getNumChannels(), juce::Colours::black);
        meter->setLevelWatcher (watcher.get());
        meter->setWantsKeyboardFocus (false);
        meter->setGainSliderVisible (false);
        addChildComponent (*meter);
    }

    addChildComponent (indicator);
    // The page may be created while a recording already runs, so its state starts from the
    // transport's answer.
    forceStartedState (services.transport != nullptr && services.transport->isRecordingStarted());
    updateButtonTooltips();
}

QorRecorderEditor::~QorRecorderEditor()
{
    historyButton->removeListener (this);
    // The meter was handed a raw pointer to a watcher that is shared with the recorder's engine,
    // so the link is cut before the members are destroyed.
    if (meter != nullptr)
        meter->setLevelWatcher (nullptr);
}

// The pointer is borrowed and looked up afresh on each call, so use it at once, test it for null
// and do not store it.
QorRecorder* QorRecorderEditor::getRecorder() const
{
    return services.transport != nullptr ? services.transport->getRecorder().get() : nullptr;
}

juce::Label& QorRecorderEditor::getHistoryLabel() noexcept { return *historyLabel; }
juce::Label& QorRecorderEditor::getSettingsLabel() noexcept { return *settingsLabel; }
juce::Button& QorRecorderEditor::getHistoryButton() noexcept { return *historyButton; }

juce::String QorRecorderEditor::getTitle() const
{
    return QorToolsManager::getToolName (recorderToolType);
}

juce::String QorRecorderEditor::getShortcutText() const
{
    auto* app = cmn::AppBase::getInstance();
    return app != nullptr ? app->getCommandKeysText (toCommandID (QorCommandId::ToggleIdeasRecording)) : juce::String();
}

void QorRecorderEditor::startClicked()
{
    // No started state is set here. If the recorder does not start, the page stays as it was,
    // since recordingStarted is what moves it on.
    if (auto* recorder = getRecorder())
        recorder->start();
}

void QorRecorderEditor::stopClicked()
{
    if (auto* recorder = getRecorder())
        recorder->stop();
}

void QorRecorderEditor::buttonClicked (juce::Button* button)
{
    if (button == historyButton.get())
    {
        if (auto* recorder = getRecorder())
            recorder->showRecordingHistory();
        return;
    }
    QorToolsEditor::buttonClicked (button);
}

//==============================================================================
void QorRecorderEditor::recordingStarted()
{
    setStarted (true);
    // The indicator still holds the last take's time, because clearing its digits does not reset
    // its seconds. After a take that ended at 95 this writes 0; if it already holds 0, the digits
    // are 0 as well.
    if (indicator.getSeconds() != 0)
        indicator.setSeconds (0);
}

void QorRecorderEditor::recordingStopped()
{
    setStarted (false);
    indicator.clearDigits();
}

void QorRecorderEditor::recordingTimeChanged (int seconds)
{
    indicator.setSeconds (seconds);
}

void QorRecorderEditor::startedStateChanged()
{
    const auto hasRecorder = getRecorder() != nullptr;
    getStartLabel().setEnabled (hasRecorder);
    getStartButton().setEnabled (hasRecorder);

    const auto running = isStarted();
    if (sheet != nullptr)
    {
        // A disabled control gives its keyboard focus to nobody, and the window's keys (the
        // command that stops the recording among them) would go nowhere: the page takes it.
        if (running && isShowing() && sheet->hasKeyboardFocus (true))
            grabKeyboardFocus();
        sheet->setControlsEnabled (! running);
    }
    getLevelLabel().setEnabled (running);
    if (meter != nullptr)
        meter->setVisible (running);
    indicator.setVisible (running);
    if (! running)
        indicator.clearDigits();
}

//==============================================================================
void QorRecorderEditor::layoutBody (juce::Rectangle<int>& column, juce::Rectangle<int>& meterArea, juce::Rectangle<int>& body)
{
    const auto gap = getGap();
    const auto meterWidth = getMeterWidth();

    // The History caption and its button under the header's start controls.
    column.removeFromTop (juce::jmin (2 * gap, column.getHeight()));
    historyLabel->setBounds (column.removeFromTop (juce::jmin (rowHeight, column.getHeight())));
    const auto buttonRow = column.removeFromTop (juce::jmin (buttonSize, column.getHeight()));
    // The button is buttonSize wide, capped by the row, and centred: a side of 30 in a row of 100
    // starts 35 pixels in.
    const auto side = juce::jmin (juce::jmax (0, buttonSize), buttonRow.getWidth());
    historyButton->setBounds (buttonRow.getX() + (buttonRow.getWidth() - side) / 2, buttonRow.getY(), side, buttonRow.getHeight());

    // The meter of what goes into the file, over the recording time.
    if (meter != nullptr)
    {
        // The readout takes its strip off the bottom before the meter is sized, so the meter gets
        // what remains above the gap.
        const auto readoutArea = meterArea.removeFromBottom (juce::jmin (meterWidth, meterArea.getHeight()));
        indicator.setBounds (indicator.getDigitsBounds (readoutArea));
        meterArea.removeFromBottom (juce::jmin (gap, meterArea.getHeight()));
        // A quarter wider than the layout's meter width, so 40 gives 50, unless the column is
        // narrower.
        const auto width = juce::jmin (meterArea.getWidth(), roundEven (1.25f * (float) meterWidth));
        meter->setBounds (meterArea.withSizeKeepingCentre (juce::jmax (0, width), meterArea.getHeight()));
    }

    // The settings in their framed panel.
    const auto* lf = getBaseLookAndFeel();
    const auto unitW = lf != nullptr ? lf->unitWidth : cmn::getLookAndFeelUnitWidth();
    const auto preferred = sheet != nullptr ? sheet->getContentWidth() : 0;
    // The frame leaves room around the sheet's content: a content width of 480 and a unit width of
    // 10 give 480 + 40 + 20 = 540 when the body is wide enough. Without a sheet the content counts
    // as 0.
    const auto frameWidth = juce::jmax (0, juce::jmin (preferred + roundEven (4.0f * (float) unitW), body.getWidth()) + framePadding);
    settingsFrame = { body.getX(), body.getY(), frameWidth, body.getHeight() };
    if (sheet != nullptr)
    {
        // Each inset is capped at half the frame, so a tiny frame yields an empty area instead of
        // a negative size.
        auto area = settingsFrame.reduced (juce::jmin (innerMarginX, settingsFrame.getWidth() / 2),
                                           juce::jmin (gap, settingsFrame.getHeight() / 2));
        area.removeFromBottom (juce::jmin (10, area.getHeight()));
        sheet->setBounds (area);
    }
}

void QorRecorderEditor::paint (juce::Graphics& g)
{
    QorToolsEditor::paint (g);
    // The frame is empty until layoutBody has run with some room, and then only the base page is
    // painted.
    if (settingsFrame.getWidth() <= 0 || settingsFrame.getHeight() <= 0)
        return;
    const auto* lf = getBaseLookAndFeel();
    g.setColour (lf != nullptr ? lf->panelColour : findColour (juce::ResizableWindow::backgroundColourId));
    // The fill comes first, as it would otherwise cover the frame lines and the corner images.
    g.fillRect (settingsFrame);
    QorBaseEditor::drawFrame (g, settingsFrame);
    drawPanelCornerImages (g, settingsFrame.toFloat());
}
} // namespace qor
