/*
 * Runs the loop station's page: it lays out and paints the controls, turns clicks, keys and slider
 * moves into calls on the transport's looper, and shows what the looper reports. Start and stop
 * requests go to the looper; its change message comes back through changeListenerCallback, which
 * rebuilds the layer strips and then sets buttons, captions and lamp from the state. Layout goes
 * from resized to layoutBody to layoutStrips, and digitsArea, set on the way, places the status
 * line and progress bar in paint. An export renders in a progress task that takes over the render
 * and the file writer.
 */
#include "ui/tools/QorLooperEditor.h"

#include "common/app/AppBase.h"
#include "common/core/DialogFolder.h"
#include "common/audio/AudioFormats.h"
#include "common/dsp/FlushToZero.h"
#include "common/app/TestControlNames.h"
#include "common/meters/GainLevelMeter.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/widgets/AppLabel.h"
#include "common/ui/widgets/CenteredRotarySlider.h"
#include "common/ui/widgets/SvgDrawableButton.h"
#include "common/ui/widgets/SwitchButton.h"
#include "engine/QorCommandId.h"
#include "engine/QorEngineServices.h"
#include "engine/QorFileDialogService.h"
#include "engine/QorProgressTaskRunner.h"
#include "transport/QorRhythmPattern.h"
#include "transport/looper/QorLooper.h"
#include "transport/looper/QorLooperMixExport.h"
#include "transport/rhythm/QorRhythmPlayer.h"
#include "ui/main/QorBaseEditor.h"
#include "ui/tools/QorBeatIndicator.h"
#include "ui/tools/QorLayerComp.h"
#include "ui/tools/QorPaintHelpers.h"
#include "ui/tools/QorToolsManager.h"

#include <cmath>

namespace qor
{
namespace
{
constexpr int looperPopupHoverMs = 2000;

// The caption lets mouse clicks through to what lies behind it. Its font is set from the look's
// base font, so lookAndFeelChanged has to set it again when the look changes.
std::unique_ptr<cmn::AppLabel> makeLooperCaption (const juce::String& text, float alpha)
{
    auto label = std::make_unique<cmn::AppLabel> (juce::String(), text);
    if (auto* lf = cmn::getAppLookAndFeel())
        label->setFont (lf->baseFont);
    label->setInterceptsMouseClicks (false, false);
    label->setJustificationType (juce::Justification::centred);
    label->setAlpha (alpha);
    return label;
}

/** The row of layer strips inside the viewport, on the panel's shade. */
class LayerItemsHolder final : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        if (const auto* lf = cmn::paletteFor (*this))
            g.fillAll (lf->altPanelColour);
    }
};

int unitHeightOf (const cmn::BaseLookAndFeel* lf)
{
    return lf != nullptr ? lf->unitHeight : cmn::getLookAndFeelUnitHeight();
}

int unitWidthOf (const cmn::BaseLookAndFeel* lf)
{
    return lf != nullptr ? lf->unitWidth : cmn::getLookAndFeelUnitWidth();
}

/** The lamp is lit while the looper records, overdubs or waits to do either. */
bool ledLitIn (int state)
{
    // These are the values of QorLooper::State as plain integers; startedStateChanged and the
    // blinker pass the state straight in, so renumbering that enum changes when the lamp is lit.
    return state == 1 || state == 3 || state == 4 || state == 5;
}

juce::String commandKeys (QorCommandId command)
{
    auto* app = cmn::AppBase::getInstance();
    return app != nullptr ? app->getCommandKeysText (toCommandID (command)) : juce::String();
}

/** The program's audio formats, or the same formats registered here without services. */
juce::AudioFormatManager& exportFormats()
{
    if (auto* services = QorEngineServices::getInstalled())
        return services->getAudioFormats();
    // The fallback list lives for the rest of the program. The test for zero known formats skips
    // the registration once the list is filled, so that later calls don't enter the formats twice.
    static juce::AudioFormatManager own;
    if (own.getNumKnownFormats() == 0)
        cmn::registerAudioFormats (own);
    return own;
}

/** Renders the mix into the file on the progress window's thread; the file is finished and
    closed when the task ends, then any error goes to the looper. */
class SaveLayersMixThread final : public QorProgressTask
{
public:
    SaveLayersMixThread (std::weak_ptr<QorLooper> looperToReport, std::unique_ptr<QorLooperMixRender> mixRender,
                         std::unique_ptr<juce::AudioFormatWriter> fileWriter)
        : looper (std::move (looperToReport)), render (std::move (mixRender)), writer (std::move (fileWriter))
    {
    }

    void run() override
    {
        // The floating-point mode belongs to the thread, so it has to be set here, on the thread
        // that renders, and before the first block.
        cmn::FlushToZero::enableForCurrentThread();
        QorLooperMixExport::Hooks hooks;
        // writeMix works through these hooks: shouldStop lets it end early once the thread is
        // asked to exit. They capture this, which holds because the hooks are local to this run
        // and the task outlives it.
        hooks.shouldStop = [this] { return threadShouldExit(); };
        hooks.progress = [this] (double p) { setProgress (p); };
        hooks.betweenBlocks = [this] { pause (1); };
        error = QorLooperMixExport::writeMix (*render, *writer, hooks);
    }

    void threadComplete (bool) override
    {
        writer.reset();
        render.reset();
        // An empty error means there is nothing to report. If the looper has gone in the meantime,
        // the lock gives null and the error is dropped.
        if (error.isNotEmpty())
            if (auto l = looper.lock())
                l->reportError (error);
    }

private:
    std::weak_ptr<QorLooper> looper;
    std::unique_ptr<QorLooperMixRender> render;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::String error; // [task thread] until threadComplete
};
} // namespace

//==============================================================================
QorLooperEditor::RedLedBlinking::RedLedBlinking (QorLooperEditor& p, juce::Button& lamp) : page (p), led (lamp)
{
    startTimer (periodMs);
}

QorLooperEditor::RedLedBlinking::~RedLedBlinking()
{
    // Blinking may stop in its dark half, so the lamp is put back to what the looper's present
    // state asks for. The blinker must therefore end while the page and its lamp still exist.
    auto* looper = page.getLooper();
    led.setToggleState (looper != nullptr && ledLitIn (looper->getState()), juce::dontSendNotification);
    stopTimer();
}

void QorLooperEditor::RedLedBlinking::timerCallback()
{
    led.setToggleState (! led.getToggleState(), juce::dontSendNotification);
}

// Controls are made first and brought in line with the looper last: startedStateChanged and
// lookAndFeelChanged use the buttons, captions and knobs, which must exist by then. Values read
// from the looper are set without notification, so opening the page doesn't write them back.
QorLooperEditor::QorLooperEditor (Services s) : QorToolsEditor (std::move (s), true)
{
    auto* looper = getLooper();

    // The record and stop tooltips name the looper's own commands.
    recordTooltip = getStartButton().getTooltip();
    stopTooltip = getStopButton().getTooltip();
    if (auto* app = cmn::AppBase::getInstance())
    {
        // A command description, where the program has one, replaces the base's tooltip. The
        // result is kept as plain text because updateButtonTooltips builds the shown tooltip from
        // it and adds the keys.
        if (const auto text = app->getCommandDescription (toCommandID (QorCommandId::ToggleLooperRecPlay)); text.isNotEmpty())
            recordTooltip = text;
        if (const auto text = app->getCommandDescription (toCommandID (QorCommandId::StopLooper)); text.isNotEmpty())
            stopTooltip = text;
    }
    getStartButton().setTooltip (recordTooltip);
    getStopButton().setTooltip (stopTooltip);

    addAndMakeVisible (timeReadout);

    recordLed = std::make_unique<cmn::SwitchButton> (juce::String());
    // The lamp reports and isn't a switch: no listener is attached here, and its state comes from
    // startedStateChanged and the blinker.
    recordLed->setClickingTogglesState (false);
    recordLed->setToggleState (false, juce::dontSendNotification);
    recordLed->setTooltip (TRANS ("Auto start overdubbing"));
    recordLed->setWantsKeyboardFocus (false);
    recordLed->painter = [this] (juce::Graphics& g, cmn::SwitchButton& b, bool, bool, bool, bool) { paintRecordLed (g, b); };
    addAndMakeVisible (*recordLed);

    rhythmCaption = makeLooperCaption (TRANS ("Rhythm"), 0.5f);
    addChildComponent (*rhythmCaption);

    const auto makePageButton = [this] (int resource, const juce::String& tooltip)
    {
        auto button = std::make_unique<cmn::SvgDrawableButton> (resource, buttonOpacity);
        button->setTooltip (tooltip);
        button->setWantsKeyboardFocus (false);
        button->addListener (this);
        return button;
    };
    playTooltip = TRANS ("Start looper playback");
    playButton = makePageButton (playResource, playTooltip);
    addChildComponent (*playButton);

    exportCaption = makeLooperCaption (TRANS ("Export mix"), 0.5f);
    addAndMakeVisible (*exportCaption);
    exportButton = makePageButton (exportResource, exportCaption->getText());
    addAndMakeVisible (*exportButton);
    deleteCaption = makeLooperCaption (TRANS ("Delete all"), 0.5f);
    addAndMakeVisible (*deleteCaption);
    deleteButton = makePageButton (deleteResource, deleteCaption->getText());
    addAndMakeVisible (*deleteButton);
    cmn::TestControlNames::set (*exportButton, "looper export mix");
    cmn::TestControlNames::set (*deleteButton, "looper delete all");

    panKnob = std::make_unique<cmn::PanSlider>();
    addAndMakeVisible (*panKnob);

    autoStartCaption = makeLooperCaption (TRANS ("Autostart"), 0.75f);
    // A scale of 1 keeps the letters at full width: a text too long for the caption is cut short
    // rather than squeezed.
    autoStartCaption->setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (*autoStartCaption);
    autoStartSwitch = std::make_unique<cmn::SwitchButton> (juce::String());
    // The switch shows the looper's startOnSignal flag. A click leaves the toggle alone;
    // buttonClicked flips the flag and startedStateChanged then copies it to the switch.
    autoStartSwitch->setClickingTogglesState (false);
    autoStartSwitch->setToggleState (false, juce::dontSendNotification);
    autoStartSwitch->setTooltip (TRANS ("Auto start overdubbing"));
    autoStartSwitch->setWantsKeyboardFocus (false);
    autoStartSwitch->painter = [this] (juce::Graphics& g, cmn::SwitchButton& b, bool over, bool down, bool, bool)
    {
        paintAutoStartSwitch (g, b, over, down);
    };
    autoStartSwitch->addListener (this);
    addAndMakeVisible (*autoStartSwitch);

    thresholdCaption = makeLooperCaption (TRANS ("Threshold"), 0.75f);
    thresholdCaption->setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (*thresholdCaption);
    auto knob = std::make_unique<cmn::CenteredRotarySlider> (0.0, 100.0, 1.0);
    knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob->setRange (0.0, 100.0, 1.0);
    knob->setScrollWheelEnabled (true);
    knob->setTooltip (TRANS ("Auto start threshold"));
    knob->setPopupDisplayEnabled (true, true, nullptr, looperPopupHoverMs);
    knob->customPainter = [] (juce::Graphics& g, juce::Rectangle<float> area, const juce::Slider::RotaryParameters&,
                              double position, bool, bool over, bool)
    {
        // The knob lights up under the mouse.
        drawImageStripFrame (getSharedImageHolder (QorSharedImage::PlainKnobStrip), paintResources::plainKnobStrip, g, area,
                             over, position);
    };
    knob->setWantsKeyboardFocus (false);
    knob->addListener (this);
    thresholdKnob = std::move (knob);
    addAndMakeVisible (*thresholdKnob);

    // The input pan and the input meter.
    panKnob->listeners.add (this);
    panKnob->customPainter = [] (juce::Graphics& g, juce::Rectangle<float> area, const juce::Slider::RotaryParameters&,
                                 double position, bool, bool over, bool)
    {
        drawImageStripFrame (getSharedImageHolder (QorSharedImage::AccentKnobStrip), paintResources::accentKnobStrip, g, area,
                             over, position);
    };
    panKnob->setPopupDisplayEnabled (true, true, this, looperPopupHoverMs);
    if (looper != nullptr)
        panKnob->setValue (juce::jlimit (-100.0, 100.0, looper->getInputStage().getPan() * 100.0), juce::dontSendNotification);

    if (looper != nullptr)
        inputWatcher = looper->getInputLevelWatcher();
    if (inputWatcher != nullptr && inputWatcher->getNumChannels() > 0)
    {
        inputMeter = std::make_unique<cmn::GainLevelMeter> (inputWatcher->getNumChannels(), juce::Colours::transparentBlack);
        inputMeter->setWantsKeyboardFocus (false);
        inputMeter->setLevelWatcher (inputWatcher.get());
        inputMeter->setGainSliderVisible (true);
        inputMeter->addListener (this);
        inputMeter->setGainPopupDisplay (true, true, this, looperPopupHoverMs);
        inputMeter->setGainSliderValueDB ((float) looper->getInputStage().getLevelDb(), juce::dontSendNotification);
        addAndMakeVisible (*inputMeter);
    }

    // The layers.
    layersCaption = makeLooperCaption (TRANS ("Layers"), 1.0f);
    addAndMakeVisible (*layersCaption);
    layersViewport.setScrollBarsShown (false, true);
    // The viewport owns the holder from the next call on, and this member remains a plain pointer
    // to it. The strips become the holder's children but belong to the strips list.
    holder = new LayerItemsHolder();
    layersViewport.setViewedComponent (holder, true);
    addAndMakeVisible (layersViewport);

    // A looper that isn't null implies a transport, because getLooper returns null without one; so
    // the transport can be used after the first test.
    forceStartedState (looper != nullptr && services.transport->isLooperStarted());
    startedStateChanged();
    updateButtonTooltips();

    if (looper != nullptr)
    {
        // The pointer is remembered for comparison with later senders and with the looper found in
        // the destructor. The direct call of the callback builds the strips at once, without
        // waiting for a change message.
        looperBroadcaster = looper;
        looper->addChangeListener (this);
        changeListenerCallback (looper);
    }
    // Comes last because the base lays the page out in answer, which places the controls made
    // above.
    lookAndFeelChanged();
}

QorLooperEditor::~QorLooperEditor()
{
    stopTimer();
    // Ending the blinker sets the lamp once more, so it goes while recordLed still exists. Ending
    // the beat display stops its thread, which may take up to the 100 ms of its timeout.
    blinker.reset();
    beatDisplay.reset();
    // The remembered pointer is compared and not followed: if the transport has changed its looper
    // since, it may point to one already destroyed.
    if (looperBroadcaster != nullptr)
        if (auto* looper = getLooper(); looper == looperBroadcaster)
            looper->removeChangeListener (this);
    // The strips refer to this editor and sit in the holder, so they are taken down while both
    // still exist.
    strips.clear();
    for (auto* button : { (juce::Button*) playButton.get(), (juce::Button*) exportButton.get(),
                          (juce::Button*) deleteButton.get(), (juce::Button*) autoStartSwitch.get() })
        button->removeListener (this);
    thresholdKnob->removeListener (this);
    panKnob->listeners.remove (this);
    if (inputMeter != nullptr)
    {
        inputMeter->removeListener (this);
        inputMeter->setLevelWatcher (nullptr);
    }
}

// Gives the transport's looper without a share in it, or null without a transport or a looper. Use
// the pointer within the call that fetched it; the one that is kept, looperBroadcaster, serves for
// comparison.
QorLooper* QorLooperEditor::getLooper() const
{
    return services.transport != nullptr ? services.transport->getLooper().get() : nullptr;
}

juce::Button& QorLooperEditor::getRecordLed() noexcept { return *recordLed; }
juce::Button& QorLooperEditor::getPlayButton() noexcept { return *playButton; }
juce::Label& QorLooperEditor::getRhythmCaption() noexcept { return *rhythmCaption; }
juce::Label& QorLooperEditor::getAutoStartCaption() noexcept { return *autoStartCaption; }
juce::Button& QorLooperEditor::getAutoStartSwitch() noexcept { return *autoStartSwitch; }
juce::Label& QorLooperEditor::getThresholdCaption() noexcept { return *thresholdCaption; }
juce::Slider& QorLooperEditor::getThresholdKnob() noexcept { return *thresholdKnob; }
juce::Label& QorLooperEditor::getLayersCaption() noexcept { return *layersCaption; }
juce::Label& QorLooperEditor::getExportCaption() noexcept { return *exportCaption; }
juce::Button& QorLooperEditor::getExportButton() noexcept { return *exportButton; }
juce::Label& QorLooperEditor::getDeleteCaption() noexcept { return *deleteCaption; }
juce::Button& QorLooperEditor::getDeleteButton() noexcept { return *deleteButton; }

//==============================================================================
juce::String QorLooperEditor::getTitle() const
{
    return QorToolsManager::getToolName (looperToolType);
}

juce::String QorLooperEditor::getShortcutText() const
{
    auto* app = cmn::AppBase::getInstance();
    return app != nullptr ? app->getCommandKeysText (toCommandID (QorCommandId::ToggleLooperRecPlay)) : juce::String();
}

// The looper decides what a start means in its present state. The play button, Space and the play
// key come here too, so they do the same thing.
void QorLooperEditor::startClicked()
{
    if (auto* looper = getLooper())
        looper->start();
}

void QorLooperEditor::stopClicked()
{
    if (auto* looper = getLooper())
        looper->stop();
}

// Brings the page in line with the looper: the state, the layers and the startOnSignal flag decide
// nextState, the start caption and which of the two start buttons shows. For a stopped looper
// without layers and with the flag on, nextState is waitingForSignal, the caption is "Rec" and the
// record button is visible. With layers it is playing, "Play" and the play button.
void QorLooperEditor::startedStateChanged()
{
    auto* looper = getLooper();
    if (looper == nullptr || playButton == nullptr)
        return;

    const auto state = looper->getState();
    const auto hasLayers = ! looper->getLayers().empty();
    const auto onSignal = looper->startOnSignal.load();

    // What the header's first button does next, so that its caption names it.
    auto next = state;
    juce::String caption ("O.Dub");
    // Record and play buttons share one place, so no case sets both flags. The caption "O.Dub"
    // stays for playing and waitingToOverdub, the named cases that don't set their own.
    bool showRecord = false, showPlay = false;
    switch (state)
    {
        case QorLooper::State::stopped:
            next = hasLayers ? QorLooper::State::playing : (onSignal ? QorLooper::State::waitingForSignal : QorLooper::State::recording);
            caption = hasLayers ? "Play" : "Rec";
            showPlay = hasLayers;
            showRecord = ! hasLayers;
            break;
        case QorLooper::State::waitingForSignal:
            next = QorLooper::State::recording;
            caption = "Rec";
            showRecord = true;
            break;
        case QorLooper::State::playing:
            next = onSignal ? QorLooper::State::waitingToOverdub : QorLooper::State::overdubbing;
            showRecord = true;
            break;
        case QorLooper::State::recording:
        case QorLooper::State::overdubbing:
            next = QorLooper::State::playing;
            caption = "Play";
            showPlay = true;
            break;
        case QorLooper::State::waitingToOverdub:
            next = QorLooper::State::overdubbing;
            showRecord = true;
            break;
        default:
            break;
    }
    nextState = next;

    getStartButton().setVisible (showRecord);
    getStartButton().setEnabled (true);
    playButton->setVisible (showPlay);
    playButton->setEnabled (true);
    getStartLabel().setVisible (true);
    getStartLabel().setEnabled (true);
    getStartLabel().setText (TRANS (caption), juce::dontSendNotification);

    const auto running = state != QorLooper::State::stopped;
    for (auto* c : { (juce::Component*) &getStopButton(), (juce::Component*) &getStopLabel() })
    {
        c->setVisible (true);
        c->setEnabled (running);
    }

    recordLed->setToggleState (ledLitIn (state), juce::dontSendNotification);
    if (state == QorLooper::State::waitingForSignal || state == QorLooper::State::waitingToOverdub)
    {
        // The old blinker ends (and sets the lamp steady) only once the new one is in place.
        auto fresh = std::make_unique<RedLedBlinking> (*this, *recordLed);
        std::swap (fresh, blinker);
    }
    else
    {
        blinker.reset();
    }

    autoStartSwitch->setToggleState (onSignal, juce::dontSendNotification);
    for (auto* c : { (juce::Component*) exportButton.get(), (juce::Component*) exportCaption.get(),
                     (juce::Component*) deleteButton.get(), (juce::Component*) deleteCaption.get() })
        c->setVisible (hasLayers);
    // The inverse of sliderValueChanged: thresholds from 0.0001 to 0.01 become 0 to 100, so
    // 0.00505 gives 50. Without notification the knob's value, which moves in whole steps, isn't
    // stored back over the looper's own.
    thresholdKnob->setValue (((double) looper->threshold.load() - 0.0001) * 100.0 / 0.0099, juce::dontSendNotification);

    if (const auto text = looper->getStateText(); text != statusText)
    {
        statusText = text;
        repaint();
    }
}

void QorLooperEditor::buttonClicked (juce::Button* button)
{
    if (button == playButton.get())
    {
        startClicked();
    }
    else if (button == deleteButton.get())
    {
        if (auto* looper = getLooper())
            looper->clearLayers();
    }
    else if (button == autoStartSwitch.get())
    {
        if (auto* looper = getLooper())
        {
            // Flips the flag in one atomic step. If another thread changed it in between, or the
            // weak exchange fails without cause, current is loaded again and the loop tries with
            // the new opposite.
            auto current = looper->startOnSignal.load();
            while (! looper->startOnSignal.compare_exchange_weak (current, ! current))
            {
            }
        }
        // Writing the flag sends no change message, so the page is brought up to date here. More
        // than the switch can change: with the flag on, a playing looper's nextState becomes
        // waitingToOverdub instead of overdubbing.
        startedStateChanged();
    }
    else if (button == exportButton.get())
    {
        stopClicked();
        // Opening the dialog waits until this click has been handled. The page can be closed
        // before that or while the dialog is open, so both callbacks hold a safe pointer and test
        // it. An empty choice exports nothing.
        juce::Component::SafePointer<QorLooperEditor> page (this);
        juce::MessageManager::callAsync ([page]
        {
            auto* p = page.getComponent();
            if (p == nullptr)
                return;
            p->browseForFileToExport (cmn::DialogFolder::getDefault(),
                                      [page] (std::optional<cmn::FileURL> chosen)
                                      {
                                          if (auto* q = page.getComponent(); q != nullptr && chosen.has_value())
                                              q->exportLayersMixToFile (*chosen);
                                      });
        });
    }
    else
    {
        QorToolsEditor::buttonClicked (button);
    }
}

bool QorLooperEditor::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    // Space always presses the header's first button: the looper's next state, never a stop.
    if (code == juce::KeyPress::spaceKey || code == juce::KeyPress::playKey)
    {
        startClicked();
        return true;
    }
    if (code == juce::KeyPress::stopKey)
    {
        // With nothing running the stop key is left unused, and returning false passes it on to
        // the parent components.
        if (! isStarted())
            return false;
        stopClicked();
        return true;
    }
    // These two keys call their handlers and still return false, so they go on to the parents as
    // well.
    if (code == juce::KeyPress::fastForwardKey)
        fastForwardKeyPressed();
    else if (code == juce::KeyPress::rewindKey)
        rewindKeyPressed();
    return false;
}

void QorLooperEditor::updateButtonTooltips()
{
    if (playButton == nullptr)
        return;
    // Made from the plain texts each time, so that only the latest key shows; a key taken off
    // a command leaves the plain text.
    if (const auto keys = commandKeys (QorCommandId::ToggleLooperRecPlay); keys.isNotEmpty())
    {
        // The command drives both buttons, so they share the record text: with the keys "R" it is
        // recordTooltip followed by " [R] [Space]". Without keys the play button shows its own
        // playTooltip.
        const auto text = recordTooltip + " [" + keys + "] [Space]";
        getStartButton().setTooltip (text);
        playButton->setTooltip (text);
    }
    else
    {
        getStartButton().setTooltip (recordTooltip);
        playButton->setTooltip (playTooltip);
    }
    const auto stopKeys = commandKeys (QorCommandId::StopLooper);
    getStopButton().setTooltip (stopKeys.isNotEmpty() ? stopTooltip + " [" + stopKeys + "]" : stopTooltip);
}

void QorLooperEditor::looperStarted()
{
    setStarted (true);
    startTimer (timerIntervalMs);
}

// The timer repaints just the progress bar, so a last repaint of the whole page follows once it
// has stopped.
void QorLooperEditor::looperStopped()
{
    stopTimer();
    setStarted (false);
    repaint();
}

void QorLooperEditor::rhythmPlayerDataChanged()
{
    updateRhythmSyncDisplay (services.transport != nullptr && services.transport->isRhythmPlaybackStarted());
}

// Shows the caption and a beat indicator while the rhythm runs, and takes them away otherwise. An
// indicator is fixed to its bars and metre, so one that still fits is kept with its thread, and a
// change replaces it: from 4/4 to 3/4 the numerators 4 and 3 differ, the old one goes and a new
// one is made.
void QorLooperEditor::updateRhythmSyncDisplay (bool rhythmRunning)
{
    const auto player = services.transport != nullptr ? services.transport->getRhythmPlayer() : nullptr;
    const auto pattern = QorRhythmPattern::fromPlayer (player.get());
    // A metronome shows the beat alone.
    const auto barsArgument = pattern.typeId == QorRhythmPattern::metronomeType ? -pattern.bars : pattern.bars;

    rhythmCaption->setVisible (rhythmRunning);
    bool changed = false;
    if (beatDisplay != nullptr)
    {
        if (rhythmRunning && beatDisplay->getBarsArgument() == barsArgument && beatDisplay->getNumerator() == pattern.numerator
            && beatDisplay->getDenominator() == pattern.denominator)
            return;
        removeChildComponent (beatDisplay.get());
        beatDisplay.reset();
        changed = true;
    }
    if (rhythmRunning)
    {
        beatDisplay = std::make_unique<QorBeatIndicator> (services.transport.get(), barsArgument, pattern.numerator,
                                                          pattern.denominator);
        addAndMakeVisible (*beatDisplay);
        changed = true;
    }
    // A new indicator has no bounds until layoutBody places it, so the page is laid out again when
    // one came or went.
    if (changed)
        resized();
}

void QorLooperEditor::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // Handing the focus back to the page lets its keys, Space among them, work again after typing.
    // A page that isn't showing can't take the focus.
    if (isShowing())
        grabKeyboardFocus();
}

juce::Rectangle<int> QorLooperEditor::getTimerRepaintArea() const
{
    // The area is the progress bar's, directly under the digits, cut to the page: digits that end
    // at 70 on a page 72 high leave at most 2 rows. Where nothing is left the size becomes 0 and
    // not negative, and timerCallback then repaints nothing.
    const auto left = juce::jmax (0, digitsArea.getX());
    const auto right = juce::jmin (getWidth(), digitsArea.getRight());
    const auto top = juce::jmax (0, digitsArea.getBottom());
    const auto bottom = juce::jmin (getHeight(), digitsArea.getBottom() + progressBarHeight);
    return { left, top, juce::jmax (0, right - left), juce::jmax (0, bottom - top) };
}

void QorLooperEditor::timerCallback()
{
    if (const auto area = getTimerRepaintArea(); ! area.isEmpty())
        repaint (area);
}

//==============================================================================
void QorLooperEditor::browseForFileToExport (const juce::File& startFolder, std::function<void (std::optional<cmn::FileURL>)> completion)
{
    // Without an installed dialog service this returns without calling completion, so a caller
    // mustn't count on an answer.
    auto* dialogs = QorFileDialogService::getInstalled();
    if (dialogs == nullptr)
        return;
    QorFileDialogService::Request request;
    request.forOpening = false;
    request.title = TRANS ("Choose a file for export");
    request.startFile = startFolder;
    request.wildcard = exportFormats().getWildcardForAllFormats() + ";";
    request.flags = QorFileDialogService::saveMode | QorFileDialogService::canSelectFiles | QorFileDialogService::warnAboutOverwriting;
    dialogs->launch (request, std::move (completion));
}

void QorLooperEditor::exportLayersMixToFile (const cmn::FileURL& chosen)
{
    auto looper = services.transport != nullptr ? services.transport->getLooper() : nullptr;
    if (looper == nullptr)
        return;
    auto& formats = exportFormats();
    const auto target = QorLooperMixExport::targetFor (chosen.getLocalFile(), formats);

    // The render comes before the writer, which needs its sample rate. If createWriter returns
    // null, the text it left in error goes to the looper and no task starts.
    auto render = std::make_unique<QorLooperMixRender> (*looper);
    juce::String error;
    auto writer = QorLooperMixExport::createWriter (target, render->getSampleRate(), QorLooperMixRender::numChannels, formats, error);
    if (writer == nullptr)
    {
        looper->reportError (error);
        return;
    }

    QorProgressTaskRunner::Options options;
    options.title = TRANS ("Saving mix...");
    options.hasProgressBar = true;
    options.hasCancelButton = true;
    options.cancelTimeoutMs = exportCancelTimeoutMs;
    QorProgressTaskRunner::launch (std::make_unique<SaveLayersMixThread> (looper, std::move (render), std::move (writer)), options);
}

void QorLooperEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != nullptr && source == looperBroadcaster)
    {
        // The strips are destroyed and made anew at each change message of the looper, so no
        // reference to a strip may be kept across one.
        rebuildStrips();
        startedStateChanged();
        return;
    }
    QorToolsEditor::changeListenerCallback (source);
}

//==============================================================================
void QorLooperEditor::meterGainChanged (cmn::LevelWatcher::MeterCompBase* meter, float dB)
{
    auto* looper = getLooper();
    // An equal level is dropped, so a slider set to the present value doesn't update the gains
    // again. Other values are held between -100 and 12 dB before they reach the input stage.
    if (looper == nullptr || meter != inputMeter.get() || (double) dB == looper->getInputStage().getLevelDb())
        return;
    looper->getInputStage().setLevelDb (juce::jlimit (-100.0, 12.0, (double) dB));
    looper->updateInputGains (looper->isStarted());
}

void QorLooperEditor::panSliderValueChanged (cmn::PanSlider* slider, float value)
{
    auto* looper = getLooper();
    if (looper == nullptr || slider != panKnob.get() || ! panKnob->isVisible())
        return;
    const auto v = (double) value / 100.0;
    if (v == looper->getInputStage().getPan())
        return;
    looper->getInputStage().setPan (juce::jlimit (-1.0, 1.0, v));
    looper->updateInputGains (looper->isStarted());
}

// Maps 0 to 100 evenly onto 0.0001 to 0.01: 50 gives 50 x 0.0099 / 100 + 0.0001 = 0.00505. The
// lower end lies above zero, so the knob can't set a threshold of 0. These numbers must stay in
// step with the inverse in startedStateChanged.
void QorLooperEditor::sliderValueChanged (juce::Slider* slider)
{
    if (auto* looper = getLooper(); looper != nullptr && slider == thresholdKnob.get())
        looper->threshold.store ((float) (slider->getValue() * 0.0099 / 100.0 + 0.0001));
}

//==============================================================================
void QorLooperEditor::rebuildStrips()
{
    // Dropping the list destroys the old strips unless something else shares them, and a destroyed
    // strip leaves the holder by itself.
    strips.clear();
    if (auto* looper = getLooper())
    {
        int index = 1;
        for (const auto& layer : looper->getLayers())
        {
            auto strip = std::make_shared<QorLayerComp> (*this, layer);
            // Test names count from 1 in layer order, such as "looper layer 1 mute", so after a
            // removal the later layers move up a number.
            const auto prefix = "looper layer " + juce::String (index++) + " ";
            cmn::TestControlNames::set (strip->getMuteButton(), prefix + "mute");
            cmn::TestControlNames::set (strip->getSoloButton(), prefix + "solo");
            cmn::TestControlNames::set (strip->getRemoveButton(), prefix + "remove");
            holder->addAndMakeVisible (*strip);
            strips.push_back (std::move (strip));
        }
    }
    resized();
}

int QorLooperEditor::getStripWidth() noexcept
{
    return roundEven (2.4f * (float) QorLayerComp::panKnobSize);
}

void QorLooperEditor::layoutStrips()
{
    const auto stripWidth = getStripWidth();
    const auto viewWidth = layersViewport.getWidth();
    auto areaHeight = layersViewport.getHeight();
    const auto count = (int) strips.size();
    // Counts a gap after each strip, the last included: three strips take stripsLeft + 3 x
    // (stripWidth + stripsGap). Once this reaches the view's width the scroll bar needs room, and
    // its thickness comes off the height so that it doesn't cover the strips.
    const auto total = count == 0 ? 0 : stripsLeft + count * (stripWidth + stripsGap);
    if (count > 0 && total >= viewWidth)
        areaHeight = juce::jmax (0, areaHeight - layersViewport.getScrollBarThickness());
    const auto stripHeight = juce::jmax (0, areaHeight - stripsHeightLoss);

    auto x = stripsLeft;
    for (auto& strip : strips)
    {
        strip->setBounds (x, stripsTop, stripWidth, stripHeight);
        x += stripWidth + stripsGap;
    }
    holder->setBounds (holder->getX(), holder->getY(), total, areaHeight);
}

int QorLooperEditor::getSideColumnWidth() const
{
    const auto* lf = getBaseLookAndFeel();
    const auto font = lf != nullptr ? lf->baseFont : juce::Font (15.0f);
    int widest = 0;
    // The captions are translated, so their widths are measured and rounded up. The widest is then
    // held between sideColumnMin and sideColumnMax, and a longer text gets no more than the
    // maximum.
    for (auto* label : { layersCaption.get(), exportCaption.get(), deleteCaption.get() })
        widest = juce::jmax (widest, (int) std::ceil (font.getStringWidthFloat (label->getText())));
    return juce::jmin (sideColumnMax, juce::jmax (sideColumnMin, widest));
}

//==============================================================================
void QorLooperEditor::lookAndFeelChanged()
{
    const auto* lf = getBaseLookAndFeel();
    // These labels have a font set on them directly, which doesn't follow the look by itself.
    // Without a look of the program's type they keep the font they have.
    if (lf != nullptr)
        for (auto* label : { rhythmCaption.get(), exportCaption.get(), deleteCaption.get(), autoStartCaption.get(),
                             thresholdCaption.get(), layersCaption.get() })
            label->setFont (lf->baseFont);
    // The base forgets its metrics and lays the page out again.
    QorToolsEditor::lookAndFeelChanged();
}

void QorLooperEditor::resized()
{
    // A size of 0 or less marks the metrics as forgotten, as after a change of the look; the next
    // layout computes them again.
    if (buttonSize <= 0)
        computeMetrics();
    const auto* lf = getBaseLookAndFeel();
    const auto u = unitHeightOf (lf), w = unitWidthOf (lf);

    auto content = getLocalBounds().reduced (roundEven (0.75f * (float) w), roundEven (0.1f * (float) u));

    // Header: the state and stop captions over the record (or play) and stop buttons.
    const auto header = content.removeFromLeft (juce::jmin (content.getWidth(), 2 * buttonSize + headerTextWidth));
    auto inner = header.reduced (innerMarginX, innerMarginY);
    auto captions = inner.removeFromTop (juce::jmin (inner.getHeight(), rowHeight));
    getStartLabel().setBounds (captions.removeFromLeft (inner.getWidth() / 2));
    getStopLabel().setBounds (captions);
    const auto buttons = inner.removeFromTop (juce::jmin (inner.getHeight(), buttonSize));
    // A quarter of the spare width goes left of the first button, half between the two and a
    // quarter to the right. With 200 inside and buttons of 60, q = 20: record covers 20 to 80 and
    // stop 120 to 180. If the buttons don't fit, q is 0 and the limits below cut their widths.
    const auto q = juce::jmax (0, (inner.getWidth() - 2 * buttonSize) / 4);
    const auto recordX = juce::jmin (buttons.getRight(), buttons.getX() + q);
    const juce::Rectangle<int> record (recordX, buttons.getY(), juce::jmin (buttons.getRight() - recordX, buttonSize),
                                       buttons.getHeight());
    getStartButton().setBounds (record);
    playButton->setBounds (record);
    const auto stopX = juce::jmin (buttons.getRight(), record.getRight() + 2 * q);
    getStopButton().setBounds (stopX, buttons.getY(), juce::jmin (buttons.getRight() - stopX, buttonSize), buttons.getHeight());
    auto headerRest = inner;

    // Level: the caption over the input meter and pan.
    const auto level = content.removeFromLeft (juce::jmin (content.getWidth(), roundEven (10.0f * (float) w)));
    auto levelInner = level.reduced (innerMarginX, innerMarginY);
    getLevelLabel().setBounds (levelInner.removeFromTop (juce::jmin (levelInner.getHeight(), rowHeight)));
    auto levelRest = levelInner;

    setPanels (header, level);
    auto body = content;
    layoutBody (headerRest, levelRest, body);
}

void QorLooperEditor::layoutBody (juce::Rectangle<int>& headerRest, juce::Rectangle<int>& levelRest, juce::Rectangle<int>& body)
{
    const auto* lf = getBaseLookAndFeel();
    const auto u = unitHeightOf (lf), w = unitWidthOf (lf);
    // Cuts a row from the top of the area, at most what is left and not less than 0. On a small
    // page the later rows become empty instead of getting negative heights.
    const auto take = [] (juce::Rectangle<int>& area, int height) { return area.removeFromTop (juce::jmin (area.getHeight(), juce::jmax (0, height))); };

    // The time readout fills the width of the header at its top; the lamp sits over it.
    take (headerRest, innerMarginY);
    const auto side = juce::jmin (headerRest.getWidth(), headerRest.getHeight());
    const juce::Rectangle<int> square (headerRest.getX(), headerRest.getY(), side, side);
    // Set before what depends on it: the lamp's place below, and later the status line, the
    // progress bar and the timer's repaint area.
    digitsArea = timeReadout.getDigitsBounds (square);
    timeReadout.setBounds (digitsArea);
    const auto led = roundEven (0.75f * (float) u);
    // The lamp's lower edge lies 1.8 units above the digits and the status line takes 1.7 units:
    // with u = 20 that is 36 against 34, so the two don't meet.
    recordLed->setBounds (digitsArea.getX() + (digitsArea.getWidth() - led) / 2,
                          digitsArea.getY() - roundEven (1.8f * (float) u) - led, led, led);
    headerRest.setTop (juce::jmin (headerRest.getBottom(), digitsArea.isEmpty() ? square.getBottom() : digitsArea.getBottom()));
    take (headerRest, innerMarginY);
    rhythmCaption->setBounds (take (headerRest, roundEven (1.2f * (float) u)));
    // What is left of the header holds the rhythm's bar and beat while the rhythm player runs.
    if (beatDisplay != nullptr)
        beatDisplay->setBounds (beatDisplay->getDigitsBounds (headerRest));

    // Level: the pan knob at the bottom, the input meter above it.
    const auto knob = wideButton;
    const auto knobHeight = juce::jmin (knob, levelRest.getHeight());
    panKnob->setBounds (levelRest.getX() + (levelRest.getWidth() - knob) / 2, levelRest.getBottom() - knobHeight, knob, knobHeight);
    if (inputMeter != nullptr)
    {
        const auto above = levelRest.getHeight() - knobHeight - innerMarginY;
        const auto meterWidth = roundEven (1.2f * (float) knob);
        inputMeter->setVisible (above > 0 && levelRest.getWidth() > 0);
        inputMeter->setBounds (levelRest.getX() + (levelRest.getWidth() - meterWidth) / 3, levelRest.getY(), meterWidth,
                               juce::jmax (0, above));
    }

    // Auto start: the switch under its caption, the threshold knob under its own.
    autoStartPanel = body.removeFromLeft (juce::jmin (body.getWidth(), roundEven (8.0f * (float) w)));
    juce::Rectangle<int> column (autoStartPanel.getX() + innerMarginX, autoStartPanel.getY(),
                                 juce::jmax (0, autoStartPanel.getWidth() - 2 * innerMarginX), autoStartPanel.getHeight());
    take (column, innerMarginY);
    take (column, roundEven (0.5f * (float) u));
    // With the caption hidden the switch isn't placed, and the threshold caption and knob move up
    // into its room.
    if (autoStartCaption->isVisible())
    {
        autoStartCaption->setBounds (take (column, roundEven (2.4f * (float) u)));
        autoStartSwitch->setBounds (take (column, roundEven (1.5f * (float) u)));
        take (column, innerMarginY);
    }
    thresholdCaption->setBounds (take (column, roundEven (2.4f * (float) u)));
    const auto knobRow = take (column, knob);
    // The knob keeps its full size and is centred in the row. In a row 20 high a knob of 40 gets
    // an offset of -10 and stands out equally above and below.
    thresholdKnob->setBounds (knobRow.getX() + (knobRow.getWidth() - knob) / 2, knobRow.getY() + (knobRow.getHeight() - knob) / 2,
                              knob, knob);

    // Layers: the side column with its caption and buttons, then the strips' viewport.
    layersPanel = body;
    auto layersInner = layersPanel.reduced (innerMarginX, innerMarginY);
    const auto sideWidth = juce::jmin (getSideColumnWidth(), layersInner.getWidth());
    auto sideColumn = layersInner.withWidth (sideWidth);
    const auto placeButton = [&] (juce::Button& button)
    {
        const auto row = take (sideColumn, buttonSize);
        const auto b = juce::jmin (buttonSize, sideWidth);
        button.setBounds (row.getX() + (sideWidth - b) / 2, row.getY(), b, row.getHeight());
    };
    layersCaption->setBounds (take (sideColumn, rowHeight));
    take (sideColumn, buttonSize);
    placeButton (*exportButton);
    take (sideColumn, innerMarginY);
    exportCaption->setBounds (take (sideColumn, rowHeight));
    take (sideColumn, innerMarginY);
    placeButton (*deleteButton);
    take (sideColumn, innerMarginY);
    deleteCaption->setBounds (take (sideColumn, rowHeight));

    const auto viewRoom = layersInner.getWidth() - sideWidth;
    layersViewport.setBounds (layersInner.getX() + sideWidth, layersInner.getY(), viewRoom - juce::jmin (viewportRightGap, viewRoom),
                              layersInner.getHeight());
    // Reads the viewport's size, so the viewport must have its bounds first.
    layoutStrips();
}

//==============================================================================
juce::Rectangle<int> QorLooperEditor::getStatusLineArea() const
{
    if (digitsArea.isEmpty())
        return {};
    const auto height = roundEven (1.7f * (float) unitHeightOf (getBaseLookAndFeel()));
    return { digitsArea.getX(), digitsArea.getY() - height, digitsArea.getWidth(), height };
}

juce::Rectangle<int> QorLooperEditor::getProgressBarArea() const
{
    if (digitsArea.isEmpty())
        return {};
    return { digitsArea.getX(), digitsArea.getBottom(), digitsArea.getWidth(), progressBarHeight };
}

void QorLooperEditor::paintPanel (juce::Graphics& g, juce::Rectangle<int> area) const
{
    if (area.isEmpty())
        return;
    const auto* lf = getBaseLookAndFeel();
    g.setColour (lf != nullptr ? lf->panelColour : findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRect (area);
    QorBaseEditor::drawFrame (g, area);
    drawPanelCornerImages (g, area.toFloat());
}

void QorLooperEditor::paint (juce::Graphics& g)
{
    QorToolsEditor::paint (g);
    const auto* lf = getBaseLookAndFeel();

    if (! digitsArea.isEmpty())
    {
        const auto status = getStatusLineArea();
        g.setColour (timeReadout.getBackgroundColour());
        g.fillRect (status);
        g.setColour (timeReadout.getTextColour());
        g.setFont (lf != nullptr ? lf->baseFont : juce::Font (15.0f));
        g.drawFittedText (statusText, status, juce::Justification::centred, 1);

        const auto bar = getProgressBarArea();
        g.setColour (timeReadout.getBackgroundColour());
        g.fillRect (bar);
        // A loop without length leaves the bar empty and avoids a division by 0. Otherwise 3 s of
        // a 12 s loop give 0.25, which fills 20 of 80 pixels; limiting the fraction keeps the fill
        // inside the bar.
        if (auto* looper = getLooper(); looper != nullptr && looper->getLoopLengthSeconds() > 0.0)
        {
            const auto fraction = juce::jlimit (0.0, 1.0, looper->getPositionSeconds() / looper->getLoopLengthSeconds());
            g.setColour (timeReadout.getTextColour());
            g.fillRect (bar.withWidth ((int) (bar.getWidth() * fraction)));
        }
    }

    paintPanel (g, autoStartPanel);
    if (! layersPanel.isEmpty())
    {
        paintPanel (g, layersPanel);
        g.setColour (lf != nullptr ? lf->altPanelColour : juce::Colours::darkgrey);
        g.fillRoundedRectangle (layersViewport.getBounds().toFloat(), viewportCorner);
    }
}

void QorLooperEditor::paintRecordLed (juce::Graphics& g, juce::Button& button)
{
    if (g.getClipBounds().isEmpty())
        return;
    const auto& image = (button.getToggleState() ? ledOn : ledOff).getImage();
    if (! image.isValid())
        return;
    const auto iw = (float) image.getWidth(), ih = (float) image.getHeight();
    if (iw <= 0.0f || ih <= 0.0f)
    {
        g.drawImageAt (image, 0, 0);
        return;
    }
    const auto bw = (float) button.getWidth(), bh = (float) button.getHeight();
    // The larger ratio makes the image cover the button, and what sticks out is split evenly
    // between both sides. An image of 40 x 20 in a button of 20 x 20 gives s = 1 and a shift of
    // -10 across.
    const auto s = juce::jmax (bw / iw, bh / ih);
    g.drawImageTransformed (image, juce::AffineTransform::scale (s).translated ((bw - s * iw) / 2.0f, (bh - s * ih) / 2.0f));
}

void QorLooperEditor::paintAutoStartSwitch (juce::Graphics& g, juce::Button& button, bool over, bool down)
{
    const auto& image = getSharedImageHolder (QorSharedImage::ImageSwitch).get (paintResources::imageSwitch);
    // Without a valid image the look draws the switch; without a look either, nothing is drawn.
    if (! image.isValid())
    {
        if (auto* lf = getBaseLookAndFeel())
            lf->drawSwitchButton (g, button, over, down, true, false);
        return;
    }
    // The size follows the height alone: a button 30 high gives a switch of 54.6 x 21, centred
    // whatever the button's width.
    const auto h = 0.7f * (float) button.getHeight();
    const auto w = 2.6f * h;
    if (h <= 0.0f)
        return;
    // The image holds both states, off in the upper half and on in the lower. With an odd height
    // the lower half takes the spare row: 41 splits into 20 and 21.
    const auto half = image.getHeight() / 2;
    const auto source = button.getToggleState() ? juce::Rectangle<int> (0, half, image.getWidth(), image.getHeight() - half)
                                                 : juce::Rectangle<int> (0, 0, image.getWidth(), half);
    const juce::Rectangle<float> target (((float) button.getWidth() - w) / 2.0f, ((float) button.getHeight() - h) / 2.0f, w, h);
    g.setOpacity (1.0f);
    g.drawImage (image.getClippedImage (source), target, juce::RectanglePlacement::stretchToFit);
}
} // namespace qor
