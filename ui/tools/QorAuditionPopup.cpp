/*
 * Gives the user a window to record, play back and stop an audition. The buttons and the Space key
 * send commands to the device manager's QorAudition, whose change messages come back through
 * updateState() and set the status text, the enabled states and the timer. While the audition
 * runs, the timer compares its position with the seconds shown, rewrites the digits when they
 * differ and repaints the progress strip. paint() draws the status, strip and image around
 * indicatorBounds, so resized() must have filled that first. A pointer shared by the whole file,
 * kept in step with QorAuditionButton, names the popup opened last.
 */
#include "ui/tools/QorAuditionPopup.h"

#include "common/level/LevelWatcher.h"
#include "common/meters/MeterComp.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/ResourceImage.h"
#include "common/ui/widgets/AppLabel.h"
#include "common/ui/widgets/SvgDrawableButton.h"
#include "engine/device/QorDeviceManager.h"
#include "ui/main/QorAuditionButton.h"
#include "ui/main/QorBaseEditor.h"
#include "ui/tools/QorPaintHelpers.h"

#include <cmath>
#include <mutex>

namespace qor
{
namespace
{
// Set at the end of the constructor and cleared in the destructor, but only by the popup it still
// points to. It does not own the popup.
QorAuditionPopup* openAuditionPopup = nullptr; // [message]

// resized() measures the captions with the same font they are drawn in, so their widths fit;
// without an app look and feel both fall back to 15 points high.
juce::Font auditionBaseFont()
{
    if (auto* lf = cmn::getAppLookAndFeel())
        return lf->baseFont;
    return juce::Font (15.0f);
}

std::unique_ptr<cmn::SvgDrawableButton> makeAuditionButton (int resource, const juce::String& tooltip, std::function<void()> action)
{
    auto button = std::make_unique<cmn::SvgDrawableButton> (resource, QorAuditionPopup::buttonOpacity);
    // A click must not take the keyboard focus from the popup, or its keyPressed() would no longer
    // get Space.
    button->setWantsKeyboardFocus (false);
    button->setTooltip (tooltip);
    button->onClick = std::move (action);
    return button;
}

std::unique_ptr<cmn::AppLabel> makeAuditionCaption (const juce::String& text)
{
    auto label = std::make_unique<cmn::AppLabel> (juce::String(), text);
    label->setFont (auditionBaseFont());
    label->setJustificationType (juce::Justification::centred);
    label->setInterceptsMouseClicks (false, false);
    return label;
}
} // namespace

//==============================================================================
QorAuditionPopup::Indicator::Indicator()
{
    // Equal mask and sizing texts let getDigitsBounds() skip its second layout. The mask's four
    // '-' cells need the four values that clearDigits() puts in.
    maskText = "--:--";
    sizingText = "--:--";
    setTooltip ("mm : ss");
    clearDigits();
}

// Wraps at one hour and splits the rest into tens and units: 754 s gives 1, 2, 3, 4 (12:34), and
// 3725 s wraps to 125 s, shown as 02:05. Negative seconds count as 0.
void QorAuditionPopup::Indicator::updateDigits()
{
    const auto s = juce::jmax (0, secondsShown) % 3600;
    {
        const std::scoped_lock scoped (lock);
        digitValues = { s / 600, s / 60 - (s / 600) * 10, (s % 60) / 10, (s % 60) % 10 };
    }
    // Triggered after the lock is released; the repaint itself then happens on the message thread,
    // whichever thread called.
    triggerAsyncUpdate();
}

void QorAuditionPopup::Indicator::handleAsyncUpdate()
{
    repaint();
}

void QorAuditionPopup::Indicator::clearDigits()
{
    {
        const std::scoped_lock scoped (lock);
        digitValues.assign (4, 0);
    }
    triggerAsyncUpdate();
}

// Returns a copy, so the caller can read it after the lock is gone while another thread writes new
// digits.
std::vector<int> QorAuditionPopup::Indicator::getDigits()
{
    const std::scoped_lock scoped (lock);
    return digitValues;
}

//==============================================================================
QorAuditionPopup::QorAuditionPopup (QorDeviceManager& manager) : deviceManager (manager)
{
    auto& audition = deviceManager.getAudition();
    // The shared pointer is held for the popup's whole life, so the watcher outlasts the meter
    // made from it. Without a watcher there is no meter, and resized() allows for that.
    levelWatcher = audition.getLevelWatcher();
    if (levelWatcher != nullptr)
    {
        // A bar on the popup's own background.
        meter = levelWatcher->createMeterComp (juce::Colours::transparentBlack);
        addAndMakeVisible (*meter);
    }

    indicator = std::make_unique<Indicator>();
    addAndMakeVisible (*indicator);
    setWantsKeyboardFocus (true);

    juce::Component::SafePointer<QorAuditionPopup> safe (this);
    // Turns a QorAudition method into a click handler. The audition is looked up at the click, and
    // the SafePointer makes a click that arrives after the popup is gone do nothing.
    const auto act = [safe] (void (QorAudition::*call)()) {
        return [safe, call] {
            if (auto* popup = safe.getComponent())
                (popup->deviceManager.getAudition().*call)();
        };
    };
    recordButton = makeAuditionButton (recordResource, TRANS ("Start audition recording"), act (&QorAudition::startRecording));
    addAndMakeVisible (*recordButton);
    recordCaption = makeAuditionCaption (TRANS ("Record"));
    addAndMakeVisible (*recordCaption);
    playButton = makeAuditionButton (playResource, TRANS ("Start audition playback"), act (&QorAudition::startPlayback));
    addAndMakeVisible (*playButton);
    playCaption = makeAuditionCaption (TRANS ("Play"));
    addAndMakeVisible (*playCaption);
    stopButton = makeAuditionButton (stopResource, TRANS ("Stop audition"), act (&QorAudition::stop));
    addAndMakeVisible (*stopButton);
    stopCaption = makeAuditionCaption (TRANS ("Stop"));
    addAndMakeVisible (*stopCaption);

    idleImage = cmn::loadResourceImage (idleImageResource);
    recordingImage = cmn::loadResourceImage (recordingImageResource);

    // Registered before the first updateState(), so a change after that first reading is not
    // missed. updateState() uses the buttons, captions and indicator without creating them, so
    // they must exist by now.
    audition.addChangeListener (this);
    updateState();
    setOpaque (true);
    // Calls resized() at once, which dereferences the indicator and the whole button row; it must
    // stay below their creation.
    setSize (340, 200);
    openAuditionPopup = this;
    QorAuditionButton::setOpenPopup (this);
}

QorAuditionPopup::~QorAuditionPopup()
{
    stopTimer();
    auto& audition = deviceManager.getAudition();
    // Done before startPlayback() below, so that a change it reports cannot call updateState() on
    // a popup that is being destroyed.
    audition.removeChangeListener (this);
    // Closing the popup ends a recording and plays it at once.
    if (audition.getState() == QorAudition::recording)
        audition.startPlayback();
    // A newer popup may have taken over the pointer; closing the older one must then leave it
    // alone. It is cleared before the change message goes out, so a listener that asks for the
    // open popup no longer gets this one.
    if (openAuditionPopup == this)
    {
        openAuditionPopup = nullptr;
        QorAuditionButton::setOpenPopup (nullptr);
    }
    // The button updates its light now, while this broadcaster still exists (this also drops a
    // pending change message).
    sendSynchronousChangeMessage();
    removeAllChangeListeners();
}

int QorAuditionPopup::unitHeight() const
{
    return cmn::getLookAndFeelUnitHeight();
}

void QorAuditionPopup::updateState()
{
    const auto state = deviceManager.getAudition().getState();
    if (state == QorAudition::recording || state == QorAudition::playing)
    {
        // Starting a running timer again would reset its countdown, and frequent change messages
        // could then hold back the ticks.
        if (! isTimerRunning())
            startTimer (timerMs);
        statusText = state == QorAudition::recording ? TRANS ("Recording...") : TRANS ("Playing...");
    }
    else
    {
        stopTimer();
        statusText = TRANS ("Stopped...");
        // Also true the first time, since secondsShown starts at -1; from then on an idle audition
        // shows 00:00 without rewriting the digits at each change.
        if (indicator != nullptr && indicator->secondsShown != 0)
        {
            indicator->secondsShown = 0;
            indicator->updateDigits();
        }
    }
    repaint();

    const bool hasLoop = deviceManager.getAudition().hasLoop();
    const bool running = state != QorAudition::idle;
    // Play depends on there being a loop and not on the state, so it can be pressed during a
    // recording too. Stop works in every state but idle.
    playButton->setEnabled (hasLoop);
    playCaption->setEnabled (hasLoop);
    stopButton->setEnabled (running);
    stopCaption->setEnabled (running);
    recordButton->setEnabled (true);
    recordCaption->setEnabled (true);
}

void QorAuditionPopup::timerCallback()
{
    const auto b = indicatorBounds;
    // Only the progress strip under the readout moves at this rate; the indicator repaints itself,
    // and updateState() repaints the rest.
    if (! b.isEmpty())
        repaint (juce::Rectangle<int> (b.getX(), b.getBottom(), b.getWidth(), progressHeight).getIntersection (getLocalBounds()));

    const auto& audition = deviceManager.getAudition();
    const double rate = audition.getSampleRate();
    // The recorded length is in samples, so it needs a positive rate: 120000 samples at 48000 Hz
    // are 2.5 s, cut to 2. A rate of 0 counts as 0 s.
    const double t = audition.getState() == QorAudition::recording
                         ? (rate > 0.0 ? (double) audition.getRecordedLength() / rate : 0.0)
                         : audition.getPlayPositionSeconds();
    const int s = (int) t;
    // The timer ticks ten times a second, but the digits are rewritten only when the whole second
    // changes. A position of -1 s or less shows zeros.
    if (s != indicator->secondsShown)
    {
        indicator->secondsShown = s;
        if (s >= 0)
            indicator->updateDigits();
        else
            indicator->clearDigits();
    }
}

bool QorAuditionPopup::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    if (code != juce::KeyPress::spaceKey && code != juce::KeyPress::playKey)
        return false;
    // The command runs after this key event has been handled, by which time the popup may have
    // closed; the SafePointer covers that. Returning true keeps the key from being passed on.
    juce::Component::SafePointer<QorAuditionPopup> safe (this);
    juce::MessageManager::callAsync ([safe] {
        if (auto* popup = safe.getComponent())
            popup->handleSpace();
    });
    return true;
}

void QorAuditionPopup::handleSpace()
{
    auto& audition = deviceManager.getAudition();
    if (audition.getState() == QorAudition::recording)
        audition.startPlayback();
    else
        audition.startRecording();
}

// Works inwards from a 10 pixel border: one unit off the top, the captions at the bottom, the
// buttons above them, and the rest, m, for the readout. At 340 x 200 with u = 20, captionUnit = 34
// and b = 36, m is 90, the buttons start at y = 120 and the captions at 156, ending at 190.
void QorAuditionPopup::resized()
{
    const int u = unitHeight(), uw = cmn::getLookAndFeelUnitWidth();
    const int l = juce::jmax (0, getWidth() - 20);
    int f = juce::jmax (0, getHeight() - 20);
    const int t0 = juce::jmin (f, u);
    f -= t0;
    const int y0 = 10 + t0;
    const int captionUnit = roundEven (1.7f * (float) u);
    const int lh = juce::jmin (f, captionUnit);
    f -= lh;
    const int b = roundEven (1.8f * (float) u);
    const int bh = juce::jmin (f, b);
    const int m = f - bh;
    const int yb = y0 + m, yc = yb + bh;
    // Three buttons leave four equal gaps: (320 - 108) / 4 = 53 puts them at x = 63, 152 and 241.
    // In a narrow popup this turns negative and the loop clamps it to 0.
    const int g = (l - 3 * b) / 4;

    const auto font = auditionBaseFont();
    int x = 10, r = l;
    const std::pair<cmn::SvgDrawableButton*, cmn::AppLabel*> row[] = { { recordButton.get(), recordCaption.get() },
                                                                        { playButton.get(), playCaption.get() },
                                                                        { stopButton.get(), stopCaption.get() } };
    // r is the width still free, so a row that runs out of room shrinks its last buttons to
    // nothing instead of passing the border. Captions are centred under their button and may be
    // wider than it.
    for (const auto& [button, caption] : row)
    {
        const int gi = juce::jmax (0, juce::jmin (r, g));
        x += gi;
        const int wi = juce::jmax (0, juce::jmin (r - gi, b));
        button->setBounds (x, yb, wi, bh);
        x += wi;
        r -= gi + wi;
        const int cw = (int) std::ceil (font.getStringWidthFloat (caption->getText())) + uw;
        caption->setBounds (button->getX() + (button->getWidth() - cw) / 2, yc, cw, lh);
    }

    const int a = (captionUnit + 10) / 2;
    const juce::Rectangle<int> area (10, y0 + a, l, juce::jmax (0, m - 2 * a));
    // The first call also builds the digit renderer, without which the indicator paints only its
    // background. When the readout does not fit, the empty result makes paint() and
    // timerCallback() skip what surrounds it.
    const auto digits = indicator->getDigitsBounds (area);
    const int iw = digits.getWidth(), ih = digits.getHeight();
    indicator->setBounds ((l - iw) / 2 + 10, y0 + a + (area.getHeight() - ih) / 2, iw, ih);
    indicatorBounds = indicator->getBounds();

    if (meter != nullptr && ! indicatorBounds.isEmpty())
    {
        const int c = roundEven (1.25f * (float) u);
        // Spans the status line, the readout and the progress strip, so its height is the sum of
        // the three.
        meter->setBounds (indicatorBounds.getRight() + 2, indicatorBounds.getY() - c, 10, ih + progressHeight + c);
    }
}

void QorAuditionPopup::paint (juce::Graphics& g)
{
    const auto all = getLocalBounds();
    QorBaseEditor::fillBackground (g, all, true);
    drawPanelCornerImages (g, all.toFloat());

    const auto b = indicatorBounds;
    if (indicator == nullptr || b.isEmpty())
        return;
    const int u = unitHeight();
    const auto background = indicator->getBackgroundColour(), text = indicator->getTextColour();

    const int c = roundEven (1.25f * (float) u);
    if (c > 0)
    {
        const juce::Rectangle<int> status (b.getX(), b.getY() - c, b.getWidth(), c);
        g.setColour (background);
        g.fillRect (status);
        g.setColour (text);
        g.setFont (auditionBaseFont());
        g.drawText (statusText, status, juce::Justification::centred, true);
    }

    const juce::Rectangle<int> bar (b.getX(), b.getBottom(), b.getWidth(), progressHeight);
    g.setColour (background);
    g.fillRect (bar);
    const auto& audition = deviceManager.getAudition();
    const double rate = audition.getSampleRate();
    const double loopSeconds = rate > 0.0 ? (double) audition.getLoopLength() / rate : 0.0;
    // A positive loop length implies a positive rate, so the division below is safe from zero.
    // With a 120 pixel strip, 2 s of an 8 s loop fill 30 pixels; the limit holds positions outside
    // the loop to the strip.
    if (loopSeconds > 0.0)
    {
        const double t = audition.getState() == QorAudition::recording ? (double) audition.getRecordedLength() / rate
                                                                        : audition.getPlayPositionSeconds();
        g.setColour (text);
        g.fillRect (juce::Rectangle<float> ((float) bar.getX(), (float) bar.getY(),
                                            (float) juce::jlimit (0.0, (double) b.getWidth(), t * b.getWidth() / loopSeconds),
                                            (float) progressHeight));
    }

    const int s = roundEven (0.8f * (float) u);
    const auto& image = audition.getState() == QorAudition::recording ? recordingImage : idleImage;
    if (s > 0 && image.isValid())
        g.drawImage (image, juce::Rectangle<float> ((float) (b.getX() + (b.getWidth() - s) / 2), (float) (bar.getBottom()),
                                                    (float) s, (float) s),
                     juce::RectanglePlacement::stretchToFit);
}

// These references stay valid as long as the popup: the constructor creates the buttons and
// captions and nothing replaces them.
juce::Button& QorAuditionPopup::getRecordButton() const noexcept { return *recordButton; }
juce::Button& QorAuditionPopup::getPlayButton() const noexcept { return *playButton; }
juce::Button& QorAuditionPopup::getStopButton() const noexcept { return *stopButton; }
juce::Label& QorAuditionPopup::getRecordCaption() const noexcept { return *recordCaption; }
juce::Label& QorAuditionPopup::getPlayCaption() const noexcept { return *playCaption; }
juce::Label& QorAuditionPopup::getStopCaption() const noexcept { return *stopCaption; }

//==============================================================================
QorAuditionPopup* QorAuditionPopup::getOpenPopup() noexcept
{
    return openAuditionPopup;
}

QorAuditionPopup* QorAuditionPopup::open (QorDeviceManager& manager, juce::Rectangle<int> screenArea)
{
    // The returned pointer is not an owning one. It dangles once the call-out has closed, so keep
    // it in a SafePointer if it must last.
    auto* popup = new QorAuditionPopup (manager);
    new cmn::CallOutDialog::Callback (TRANS ("Audition"), popup, screenArea, nullptr);
    return popup;
}

void QorAuditionPopup::installOpener (std::function<void (QorAuditionPopup&)> onOpened)
{
    // The button gets the popup as a change broadcaster, after onOpened has seen it. onOpened is
    // copied into the opener and lives as long as that does.
    QorAuditionButton::setPopupOpener ([onOpened] (QorDeviceManager& manager, juce::Rectangle<int> area) -> juce::ChangeBroadcaster* {
        auto* popup = open (manager, area);
        if (onOpened)
            onOpened (*popup);
        return popup;
    });
}

void QorAuditionPopup::uninstallOpener()
{
    QorAuditionButton::setPopupOpener ({});
}
} // namespace qor
