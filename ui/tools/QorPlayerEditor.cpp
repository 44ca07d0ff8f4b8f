/*
 * Connects the widgets of a tools-panel page to the transport's audio player and to a timeline
 * component that exists only while a track is loaded. Track commands and the opening of files are
 * queued on the message thread through postGuarded or postOnTimeline, and look up their target
 * when they run. Gain, pan and rate changes act at once, first on the player and then on the
 * timeline. audioPlayerDataChanged tears down and rebuilds the timeline and meter, while the other
 * widgets are made once in the constructor. The equaliser editor and the recent-files picker are
 * handed to call-outs, so the page refers to them only weakly.
 */
#include "ui/tools/QorPlayerEditor.h"

#include "common/app/AppBase.h"
#include "common/app/QorTestEvents.h"
#include "common/app/TestControlNames.h"
#include "common/dsp/MultiBandEQ.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/widgets/AppComboBox.h"
#include "common/ui/widgets/AppLabel.h"
#include "common/ui/widgets/SvgDrawableButton.h"
#include "engine/QorCommandId.h"
#include "transport/player/QorAudioPlayer.h"
#include "ui/main/QorBaseEditor.h"
#include "ui/main/QorImageHolder.h"
#include "ui/tools/QorPaintHelpers.h"
#include "ui/tools/QorPlaybackTimeline.h"
#include "ui/tools/QorToolHelpers.h"
#include "ui/tools/QorToolsManager.h"

#include <cmath>

namespace qor
{
namespace
{
// A function-local static, so all pages share one watcher. It is returned by reference so that the
// setter can replace the same object that showRecentFiles calls.
std::function<void (RecentFileSelector&)>& recentPickerWatcher()
{
    static std::function<void (RecentFileSelector&)> watcher;
    return watcher;
}

// Percentages that double as the item ids of the rate box, so a selected id is the rate itself.
// JUCE reserves id 0 for "nothing selected" and wants ids to be unique, so new entries must be
// non-zero and distinct.
constexpr int rateItems[] = { 20, 25, 30, 40, 50, 60, 70, 80, 90, 100, 110, 125, 150, 175, 200 };

juce::Font baseFontFor (const cmn::BaseLookAndFeel* lf)
{
    return lf != nullptr ? lf->baseFont : juce::Font (15.0f);
}

std::unique_ptr<cmn::AppLabel> makeCaption (const juce::String& text)
{
    auto label = std::make_unique<cmn::AppLabel> (juce::String(), text);
    label->setFont (baseFontFor (cmn::getAppLookAndFeel()));
    // Clicks on a caption fall through to the component behind it.
    label->setInterceptsMouseClicks (false, false);
    label->setJustificationType (juce::Justification::centred);
    return label;
}

// Rounds instead of truncating, because the result must match an item id exactly: a product of
// 109.99999 has to become 110, not 109. Without a player the normal rate, 100, is returned.
int ratePercentOf (const QorAudioPlayer* player)
{
    return player != nullptr ? (int) std::lround (player->playbackRate.load() * 100.0) : 100;
}
} // namespace

// Makes all widgets first and only then aligns them with the player, which may already hold a
// track or be playing when the page opens.
QorPlayerEditor::QorPlayerEditor (Services s) : QorToolsEditor (std::move (s), false)
{
    auto* player = getPlayer();

    openLabel = makeCaption (TRANS ("Open"));
    addAndMakeVisible (*openLabel);
    // Shared set-up for the page's buttons. Each button made here is registered with the page, so
    // it also needs an entry in the destructor's removeListener loop.
    const auto makeButton = [this] (std::unique_ptr<cmn::SvgDrawableButton> button)
    {
        button->setWantsKeyboardFocus (false);
        button->addListener (this);
        return button;
    };
    openButton = makeButton (std::make_unique<cmn::SvgDrawableButton> (openResource, 85));
    openButton->setTooltip (TRANS ("Open an audio"));
    cmn::TestControlNames::set (*openButton, "backing open");
    addAndMakeVisible (*openButton);

    recentLabel = makeCaption (TRANS ("Recent"));
    addAndMakeVisible (*recentLabel);
    recentButton = makeButton (std::make_unique<cmn::SvgDrawableButton> (recentResource, 85));
    recentButton->setTooltip (TRANS ("Recent audio"));
    cmn::TestControlNames::set (*recentButton, "backing recent");
    addAndMakeVisible (*recentButton);

    panSlider = std::make_unique<cmn::PanSlider>();
    panSlider->listeners.add (this);
    // The painter captures nothing, so it does not depend on the page's lifetime. The knob's
    // position and enabled state are passed on to the strip drawing.
    panSlider->customPainter = [] (juce::Graphics& g, juce::Rectangle<float> area, const juce::Slider::RotaryParameters&,
                                   double position, bool enabled, bool, bool)
    {
        drawImageStripFrame (getSharedImageHolder (QorSharedImage::AccentKnobStrip), paintResources::accentKnobStrip, g, area,
                             enabled, position);
    };
    // The value popup is a child of this page. It appears while dragging and also on hover, where
    // popupHoverMs limits how long it stays.
    panSlider->setPopupDisplayEnabled (true, true, this, popupHoverMs);
    panSlider->setWantsKeyboardFocus (false);
    addAndMakeVisible (*panSlider);

    positionIndicator = std::make_unique<QorPlayerIndicator>();
    addAndMakeVisible (*positionIndicator);

    eqButton = makeButton (std::make_unique<cmn::SvgDrawableButton> (eqResource, 0, true, 0.15f, 0.6375f));
    eqButton->setTooltip (TRANS ("Backing track EQ"));
    // A click must not flip this button: its state mirrors the player's equaliser, and a click
    // only opens the editor.
    eqButton->setClickingTogglesState (false);
    eqButton->setToggleState (isEqualizerActive(), juce::dontSendNotification);
    addAndMakeVisible (*eqButton);

    gotoStartButton = makeButton (std::make_unique<cmn::SvgDrawableButton> (gotoStartResource, 64));
    addAndMakeVisible (*gotoStartButton);
    gotoEndButton = makeButton (std::make_unique<cmn::SvgDrawableButton> (gotoEndResource, 64));
    addAndMakeVisible (*gotoEndButton);
    restartButton = makeButton (std::make_unique<cmn::SvgDrawableButton> (restartResource, 64));
    addAndMakeVisible (*restartButton);

    loopButton = makeButton (std::make_unique<cmn::SvgDrawableButton> (loopResource, 0, true, 0.15f, 0.6375f));
    // cmdAudioToggleLoop inverts the state itself. If the click toggled as well, an "off" button
    // would turn on, be read as on, and be set to off again.
    loopButton->setClickingTogglesState (false);
    loopButton->setToggleState (player != nullptr && player->isLooping(), juce::dontSendNotification);
    addAndMakeVisible (*loopButton);

    rateBox = std::make_unique<cmn::AppComboBox> (juce::String());
    rateBox->setTooltip (TRANS ("Playback rate"));
    cmn::TestControlNames::set (*rateBox, "backing rate");
    rateBox->setWantsKeyboardFocus (false);
    rateBox->addSectionHeading (TRANS ("Playback rate"));
    rateBox->addSeparator();
    for (const auto percent : rateItems)
        rateBox->addItem (juce::String (percent) + "%", percent);
    // Selected silently, since this value comes from the player and must not be sent back to it as
    // a user's choice.
    rateBox->setSelectedId (ratePercentOf (player), juce::dontSendNotification);
    rateBox->addListener (this);
    addAndMakeVisible (*rateBox);

    trackNameLabel = makeCaption (juce::String());
    // A long name is squeezed to 75 % of its normal width before it is shortened.
    trackNameLabel->setMinimumHorizontalScale (0.75f);
    trackNameLabel->setAlpha (0.85f);
    addAndMakeVisible (*trackNameLabel);

    addHeaderText (openLabel->getText());
    addHeaderText (recentLabel->getText());

    const auto playing = services.transport != nullptr && services.transport->isAudioPlaybackStarted();
    forceStartedState (playing);

    // A track loaded before the page was opened takes the same path as a newly reported one, which
    // gives it a timeline and a meter.
    if (isTrackLoaded())
        audioPlayerDataChanged();
    updateButtonTooltips();
}

// Detaches the page from everything it listens to while its members still exist.
QorPlayerEditor::~QorPlayerEditor()
{
    // A picker still open forgets the page: rows chosen later do nothing.
    if (auto* selector = recentSelector.get())
        selector->removeListener (this);
    releaseTimelineAndMeter();
    rateBox->removeListener (this);
    panSlider->listeners.remove (this);
    for (auto* button : { eqButton.get(), gotoStartButton.get(), gotoEndButton.get(), restartButton.get(), loopButton.get(),
                          openButton.get(), recentButton.get() })
        button->removeListener (this);
    // The meter was given a raw pointer to this watcher, so the page's reference goes only after
    // releaseTimelineAndMeter has detached and deleted the meter.
    meterWatcher.reset();
}

// The raw pointer does not keep the player alive, so callers fetch it afresh and use it only
// within the current call. The equaliser editor, which lives longer, holds the shared pointer
// instead.
QorAudioPlayer* QorPlayerEditor::getPlayer() const
{
    return services.transport != nullptr ? services.transport->getAudioPlayer().get() : nullptr;
}

bool QorPlayerEditor::isTrackLoaded() const
{
    auto* player = getPlayer();
    if (player == nullptr)
        return false;
    const auto file = player->getAudioFile();
    // A file object with no data counts as no track.
    return file != nullptr && file->data.getSize() > 0;
}

bool QorPlayerEditor::isEqualizerActive() const
{
    auto* player = getPlayer();
    if (player == nullptr)
        return false;
    // Passing false only asks for the equaliser; showAudioEqEditor passes true, which makes one
    // when there is none.
    const auto& eq = player->getEqualizer (false);
    return eq != nullptr && eq->isActive();
}

float QorPlayerEditor::gainToDb (float gain) noexcept
{
    if (! (gain > 0.0f))
        return QorPlaybackTimeline::minimumGainDb;
    return juce::jmax (QorPlaybackTimeline::minimumGainDb, 20.0f * std::log10 (gain));
}

// These accessors dereference widgets that the constructor makes and that are not replaced later,
// so the references hold for the page's lifetime.
juce::Label& QorPlayerEditor::getOpenLabel() noexcept { return *openLabel; }
juce::Button& QorPlayerEditor::getOpenButton() noexcept { return *openButton; }
juce::Label& QorPlayerEditor::getRecentLabel() noexcept { return *recentLabel; }
juce::Button& QorPlayerEditor::getRecentButton() noexcept { return *recentButton; }
juce::Button& QorPlayerEditor::getEqButton() noexcept { return *eqButton; }
juce::Button& QorPlayerEditor::getGotoStartButton() noexcept { return *gotoStartButton; }
juce::Button& QorPlayerEditor::getGotoEndButton() noexcept { return *gotoEndButton; }
juce::Button& QorPlayerEditor::getRestartButton() noexcept { return *restartButton; }
juce::Button& QorPlayerEditor::getLoopButton() noexcept { return *loopButton; }
juce::ComboBox& QorPlayerEditor::getRateBox() noexcept { return *rateBox; }
juce::Label& QorPlayerEditor::getTrackNameLabel() noexcept { return *trackNameLabel; }

//==============================================================================
juce::String QorPlayerEditor::getTitle() const
{
    return QorToolsManager::getToolName (toolType);
}

juce::String QorPlayerEditor::getShortcutText() const
{
    auto* app = cmn::AppBase::getInstance();
    return app != nullptr ? app->getCommandKeysText (toCommandID (QorCommandId::ToggleBackingTrackPlayback)) : juce::String();
}

// Starting goes through the timeline, so nothing happens without a track. Unlike the cmdAudio
// methods, these handlers act immediately instead of posting.
void QorPlayerEditor::startClicked()
{
    if (timeline != nullptr)
        timeline->startPlayback();
}

// Here the timeline serves only as the sign that a track is loaded; the player itself is stopped.
void QorPlayerEditor::stopClicked()
{
    if (timeline != nullptr)
        if (auto* player = getPlayer())
            player->stop();
}

void QorPlayerEditor::rewindKeyPressed()
{
    if (timeline != nullptr)
        timeline->goToStart();
}

void QorPlayerEditor::fastForwardKeyPressed()
{
    if (timeline != nullptr)
        timeline->goToEnd();
}

// Depends on whether a track is loaded, not on whether it is playing. The open and recent buttons
// are left alone, so a track can still be chosen when the rest is hidden. The meter and timeline
// are absent from the list because they exist only with a track.
void QorPlayerEditor::startedStateChanged()
{
    const auto loaded = isTrackLoaded();
    getStartButton().setEnabled (loaded);
    getStartLabel().setEnabled (loaded);
    getLevelLabel().setEnabled (loaded);
    // The casts give the list a single element type. The null test below lets this run before
    // every widget has been made.
    for (juce::Component* c : { (juce::Component*) loopButton.get(), (juce::Component*) eqButton.get(),
                                (juce::Component*) positionIndicator.get(), (juce::Component*) gotoStartButton.get(),
                                (juce::Component*) gotoEndButton.get(), (juce::Component*) restartButton.get(),
                                (juce::Component*) rateBox.get(), (juce::Component*) trackNameLabel.get(),
                                (juce::Component*) panSlider.get() })
        if (c != nullptr)
            c->setVisible (loaded);
}

void QorPlayerEditor::updateButtonTooltips()
{
    QorToolsEditor::updateButtonTooltips();
    auto* app = cmn::AppBase::getInstance();
    // The test of gotoStartButton stands for all four buttons used below, which the constructor
    // makes before it calls this method.
    if (app == nullptr || gotoStartButton == nullptr)
        return;
    app->setCommandTooltip (gotoStartButton.get(), toCommandID (QorCommandId::GotoStart));
    app->setCommandTooltip (gotoEndButton.get(), toCommandID (QorCommandId::GotoEnd));
    app->setCommandTooltip (restartButton.get(), toCommandID (QorCommandId::RestartFromBeginning));
    app->setCommandTooltip (loopButton.get(), toCommandID (QorCommandId::ToggleAudioLoop));
}

//==============================================================================
void QorPlayerEditor::postGuarded (std::function<void (QorPlayerEditor&)> fn)
{
    // The queued call holds a weak reference instead of this, so a page deleted between posting
    // and running turns the call into nothing.
    juce::WeakReference<QorPlayerEditor> page (this);
    juce::MessageManager::callAsync ([page, fn = std::move (fn)]
    {
        if (auto* p = page.get())
            fn (*p);
    });
}

// The call works on its own shared reference to the timeline, so the object stays alive until fn
// returns even if the page lets go of it meanwhile.
void QorPlayerEditor::postOnTimeline (std::function<void (QorPlayerEditor&, QorPlaybackTimeline&)> fn)
{
    postGuarded ([fn = std::move (fn)] (QorPlayerEditor& page)
    {
        // The timeline of the moment: a track loaded since the command was given gets its effect.
        if (auto current = page.timeline)
            fn (page, *current);
    });
}

//==============================================================================
void QorPlayerEditor::cmdAudioGotoStart()
{
    postOnTimeline ([] (QorPlayerEditor&, QorPlaybackTimeline& t) { t.goToStart(); });
}

void QorPlayerEditor::cmdAudioGotoEnd()
{
    postOnTimeline ([] (QorPlayerEditor&, QorPlaybackTimeline& t) { t.goToEnd(); });
}

void QorPlayerEditor::cmdAudioRestartFromBeginning()
{
    postOnTimeline ([] (QorPlayerEditor& page, QorPlaybackTimeline& t)
    {
        // Moves before starting, so playback does not begin at the old position. A missing
        // transport counts as not playing.
        t.goToStart();
        if (page.services.transport == nullptr || ! page.services.transport->isAudioPlaybackStarted())
            t.startPlayback();
    });
}

void QorPlayerEditor::cmdAudioToggleLoop()
{
    // The button shows the new state at once, the timeline takes it when the call runs.
    const auto shouldLoop = ! loopButton->getToggleState();
    // The posted call carries the wanted state, not a request to toggle. Two quick clicks from
    // "off" post true and then false, and the button goes through the same two states.
    loopButton->setToggleState (shouldLoop, juce::dontSendNotification);
    postOnTimeline ([shouldLoop] (QorPlayerEditor&, QorPlaybackTimeline& t) { t.setLooping (shouldLoop); });
}

void QorPlayerEditor::cmdAudioAssignStartLoop()
{
    // Without a timeline there is no playhead to read, so this must be checked now as well as when
    // the posted call runs.
    if (timeline == nullptr)
        return;
    // The playhead at the command, not where it is when the call runs.
    const auto at = timeline->getPlayheadPos();
    postOnTimeline ([at] (QorPlayerEditor& page, QorPlaybackTimeline& t)
    {
        // The loop start is set before looping is switched on, so looping does not begin with the
        // old start.
        t.setLoopStart (at);
        if (! t.isLooping())
        {
            t.setLooping (true);
            // Reads the state back from the timeline, so the button shows what the timeline
            // reports and not what was asked for.
            page.loopButton->setToggleState (t.isLooping(), juce::dontSendNotification);
        }
    });
}

// The counterpart of cmdAudioAssignStartLoop: the same early capture of the playhead, the same
// order and the same button update, applied to the loop's end.
void QorPlayerEditor::cmdAudioAssignEndLoop()
{
    if (timeline == nullptr)
        return;
    const auto at = timeline->getPlayheadPos();
    postOnTimeline ([at] (QorPlayerEditor& page, QorPlaybackTimeline& t)
    {
        t.setLoopEnd (at);
        if (! t.isLooping())
        {
            t.setLooping (true);
            page.loopButton->setToggleState (t.isLooping(), juce::dontSendNotification);
        }
    });
}

void QorPlayerEditor::cmdAudioResetLoop()
{
    if (timeline == nullptr)
        return;
    postOnTimeline ([] (QorPlayerEditor& page, QorPlaybackTimeline& t)
    {
        // The whole track without the shortest-loop rule, then looping off.
        const auto wasLooping = t.isLooping();
        // Resetting also changes the looping state, which is why wasLooping is read beforehand. If
        // looping was already off, the button is left as it is.
        t.resetLoopRange();
        if (wasLooping)
            page.loopButton->setToggleState (t.isLooping(), juce::dontSendNotification);
    });
}

//==============================================================================
QorPlayerEditor::BackingTrackEq::BackingTrackEq (std::shared_ptr<cmn::MultiBandEQ> equaliser, QorPlayerEditor* owner,
                                                 std::shared_ptr<QorAudioPlayer> audioPlayer)
    : cmn::MultiBandEQEditor (std::move (equaliser)),
      page (owner),
      player (std::move (audioPlayer))
{
}

QorPlayerEditor::BackingTrackEq::~BackingTrackEq()
{
    auto& eq = getEqualiser();
    // Unsubscribes first, so that nothing done to the equaliser below can call back into an editor
    // that is being destroyed.
    eq.removeListener (this);

    // The closing rule: an active equaliser left flat goes again; an inactive one stays, stored
    // with the track.
    if (! eq.isActive())
    {
        setPageEqButton (false);
    }
    else if (isFlat (eq))
    {
        // Only while it is still the player's: a track loaded meanwhile brought its own.
        if (player != nullptr && player->getEqualizer (false).get() == &eq)
            player->setEqualizer (nullptr);
        // Asks again after the removal: the answer is false when the player now has no equaliser,
        // and true when a newly loaded track brought an active one.
        setPageEqButton (page != nullptr && page->isEqualizerActive());
    }
    else
    {
        // An active, shaped equaliser keeps the button on while the player still uses it.
        // Otherwise the state of the player's present equaliser decides.
        const auto stillThePlayers = player != nullptr && player->getEqualizer (false).get() == &eq;
        setPageEqButton (stillThePlayers || (page != nullptr && page->isEqualizerActive()));
    }
}

// Looks only at the bands' gains, so a band moved in any other way still counts as flat. Missing
// bands are skipped.
bool QorPlayerEditor::BackingTrackEq::isFlat (const cmn::MultiBandEQ& eq)
{
    for (int k = 0; k < eq.getNumBands(); ++k)
    {
        const auto* band = eq.getBand (k);
        if (band == nullptr)
            continue;
        const auto gain = band->getGain();
        // There is no tolerance: a gain of 1.0 gives exactly 0 dB and passes, while 1.0001 gives
        // about 0.0009 dB and counts as shaped. The first test keeps zero, negative and NaN gains
        // away from the logarithm and treats them as not flat.
        if (! (gain > 0.0) || 20.0 * std::log10 (gain) != 0.0)
            return false;
    }
    return true;
}

void QorPlayerEditor::BackingTrackEq::setPageEqButton (bool on) const
{
    // Does nothing once the page has gone. The change is silent because JUCE would otherwise send
    // a click, which the page answers by opening the editor.
    if (auto* p = page.get())
        p->eqButton->setToggleState (on, juce::dontSendNotification);
}

void QorPlayerEditor::BackingTrackEq::buttonClicked (juce::Button* button)
{
    // The base goes first, so the state read below is the one left after its own handling.
    cmn::MultiBandEQEditor::buttonClicked (button);
    if (button != nullptr && button == &getEnableButton())
        setPageEqButton (getEnableButton().getToggleState());
}

void QorPlayerEditor::BackingTrackEq::eqBandsChanged (cmn::MultiBandEQ* changed)
{
    if (changed != &getEqualiser())
        return;
    cmn::MultiBandEQEditor::eqBandsChanged (changed);
    // The state is read from the player, not from the changed equaliser: after another track has
    // been loaded, the player may hold a different one or none.
    const auto& current = player != nullptr ? player->getEqualizer (false) : nullptr;
    const auto on = current != nullptr && current->isActive();
    getEnableButton().setToggleState (on, juce::dontSendNotification);
    setPageEqButton (on);
}

void QorPlayerEditor::BackingTrackEq::eqParamsChanged (cmn::MultiBandEQ* changed)
{
    if (changed != &getEqualiser())
        return;
    cmn::MultiBandEQEditor::eqParamsChanged (changed);
}

void QorPlayerEditor::showAudioEqEditor()
{
    // Kept as a shared pointer because the editor stores it and may outlive this page.
    auto player = services.transport != nullptr ? services.transport->getAudioPlayer() : nullptr;
    if (player == nullptr)
        return;
    auto eq = player->getEqualizer (true);
    if (eq == nullptr)
        return;

    auto* editor = new BackingTrackEq (eq, this, player);
    const auto& font = editor->getLook().baseFont;
    // The width is three "W" characters plus one column more than there are bands: four bands give
    // five columns.
    editor->setSize (3 * (int) std::ceil (font.getStringWidthFloat ("W"))
                         + cmn::MultiBandEQEditor::columnWidthPerBand * (eq->getNumBands() + 1),
                     cmn::MultiBandEQEditor::heightPixels);
    // Registered here by hand; the matching removeListener is in the editor's destructor.
    eq->addListener (editor);
    eqButton->setToggleState (editor->getEnableButton().getToggleState(), juce::dontSendNotification);
    // A SafePointer, which turns null by itself when the call-out deletes the editor.
    eqEditor = editor;
    // The call-out owns the editor: any dismissal deletes it, which applies the closing rule.
    new cmn::CallOutDialog::Callback (eqButton->getTooltip(), editor, {}, nullptr);
}

void QorPlayerEditor::postOpenAction()
{
    postGuarded ([] (QorPlayerEditor& page)
    {
        // The player is looked up when the call runs, so a player that has gone meanwhile means no
        // chooser.
        if (auto* player = page.getPlayer())
            QorToolHelpers::chooseAudioFile (player);
    });
}

void QorPlayerEditor::setRecentPickerWatcher (std::function<void (RecentFileSelector&)> watcher)
{
    // Replaces any earlier watcher; an empty function switches the notification off.
    recentPickerWatcher() = std::move (watcher);
}

void QorPlayerEditor::showRecentFiles()
{
    auto* selector = new RecentFileSelector (QorToolHelpers::audioFolderKey);
    const auto* lf = cmn::getAppLookAndFeel();
    // Without the application's look and feel, the unit sizes come from the global functions.
    const auto u = lf != nullptr ? lf->unitHeight : cmn::getLookAndFeelUnitHeight();
    const auto w = lf != nullptr ? lf->unitWidth : cmn::getLookAndFeelUnitWidth();
    auto* app = cmn::AppBase::getInstance();
    const auto size = RecentFileSelector::preferredSize (u, w, app != nullptr ? app->getMainClient() : nullptr);
    selector->setSize (size.x, size.y);
    // The page listens and stores its weak reference before the call-out is made, so the picker is
    // fully connected by the time it is shown.
    selector->addListener (this);
    recentSelector = selector;
    new cmn::CallOutDialog::Callback (TRANS ("Open recent audio file"), selector, {}, nullptr);
    // Calling an empty std::function throws, so it is tested first.
    if (recentPickerWatcher())
        recentPickerWatcher() (*selector);
}

void QorPlayerEditor::userHasSelectedRecentFile (const cmn::FileURL& file)
{
    // The posted call runs after this method has returned, when the caller's reference may no
    // longer be valid, so it takes its own copy.
    const auto copy = file;
    postGuarded ([copy] (QorPlayerEditor& page)
    {
        if (auto* player = page.getPlayer())
            player->tryToLoadAudioFile (copy);
    });
}

// A folder cannot be loaded, so it is passed to the player's browser instead; the copy is needed
// for the same reason as for a file.
void QorPlayerEditor::userHasSelectedRecentFolder (const juce::File& folder)
{
    const auto copy = folder;
    postGuarded ([copy] (QorPlayerEditor& page)
    {
        if (auto* player = page.getPlayer())
            player->browseForOpenAudioFile (copy);
    });
}

//==============================================================================
void QorPlayerEditor::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;
    // Buttons are recognised by address, and those the page did not make fall through to the base
    // class.
    if (button == openButton.get())
        postOpenAction();
    else if (button == recentButton.get())
        showRecentFiles();
    else if (button == eqButton.get())
        postGuarded ([] (QorPlayerEditor& page) { page.showAudioEqEditor(); });
    else if (button == gotoStartButton.get())
        cmdAudioGotoStart();
    else if (button == gotoEndButton.get())
        cmdAudioGotoEnd();
    else if (button == restartButton.get())
        cmdAudioRestartFromBeginning();
    else if (button == loopButton.get())
        cmdAudioToggleLoop();
    else
        QorToolsEditor::buttonClicked (button);
}

void QorPlayerEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box != rateBox.get() || timeline == nullptr)
        return;
    // The id is the percentage, so choosing "125%" passes 125 to both the player and the timeline.
    const auto id = rateBox->getSelectedId();
    QorToolHelpers::setPlaybackRatePercent (getPlayer(), id);
    timeline->setRatePercent (id);
    // The box tells its listeners a while after its menu closed: this line says the rate is in
    // use, so that a test starts playback only after it.
    QorTestEvents::report ("backing rate " + juce::String (id));
}

void QorPlayerEditor::meterGainChanged (cmn::LevelWatcher::MeterCompBase* meter, float dB)
{
    if (meter == nullptr || meter != levelMeter.get() || timeline == nullptr)
        return;
    auto* player = getPlayer();
    if (player == nullptr)
    {
        // With no player there is no gain to show, so the timeline falls back to 0 dB.
        timeline->setGainDb (0.0f);
        return;
    }
    // The inverse of gainToDb: -6 dB becomes about 0.501. The bottom of the scale is set to
    // exactly 0, since the formula alone would leave a tiny audible-path gain instead of silence.
    player->gain = dB > QorPlaybackTimeline::minimumGainDb ? std::pow (10.0f, dB / 20.0f) : 0.0f;
    // This call receives only the started flag, so the new gain has to be stored in the player
    // beforehand.
    player->updateOutputGains (player->isStarted());
    timeline->setGainDb (gainToDb (player->gain.load()));
}

void QorPlayerEditor::meterGainDragEnded (cmn::LevelWatcher::MeterCompBase* meter, float, float endDb)
{
    if (meter == nullptr || meter != levelMeter.get())
        return;
    // Stored once when the drag ends, not at each step reported to meterGainChanged.
    QorToolHelpers::storeBackingTrackLevel (endDb);
}

void QorPlayerEditor::panSliderValueChanged (cmn::PanSlider* slider, float value)
{
    // The knob is hidden while no track is loaded, and changes arriving then are ignored.
    if (slider != panSlider.get() || ! panSlider->isVisible() || timeline == nullptr)
        return;
    auto* player = getPlayer();
    if (player == nullptr)
    {
        timeline->setPan (0.0f);
        return;
    }
    // The knob runs from -100 to 100 and the player from -1 to 1, so -35 becomes -0.35. Values
    // beyond the ends are clamped.
    const auto p = juce::jlimit (-1.0f, 1.0f, value / 100.0f);
    // An unchanged pan skips the gain update, but the timeline is still told the current value.
    if (p != player->pan.load())
    {
        player->pan = p;
        player->updateOutputGains (player->isStarted());
    }
    timeline->setPan (player->pan.load());
}

void QorPlayerEditor::timelineTimeChanged (double seconds)
{
    positionIndicator->setPosition (seconds);
}

void QorPlayerEditor::mouseDown (const juce::MouseEvent& event)
{
    // Only the empty timeline area reacts; layoutBody sets that area even when no timeline exists.
    if (timeline == nullptr && timelineArea.contains (event.getPosition()))
        postOpenAction();
}

//==============================================================================
void QorPlayerEditor::releaseTimelineAndMeter()
{
    // The two parts are released independently, because either may be missing: both on the first
    // call from the constructor, or just the meter when the player offers no channels to show.
    if (timeline != nullptr)
    {
        timeline->removeTimelineListener (this);
        timeline->setVisible (false);
        removeChildComponent (timeline.get());
        // The last reference going writes the track's state file.
        timeline.reset();
    }
    if (levelMeter != nullptr)
    {
        levelMeter->removeListener (this);
        // The meter lets go of the watcher before it is deleted; the page's own reference in
        // meterWatcher stays until it is replaced or reset.
        levelMeter->setLevelWatcher (nullptr);
        removeChildComponent (levelMeter.get());
        levelMeter.reset();
    }
}

void QorPlayerEditor::audioPlayerDataChanged()
{
    // Must come before the new timeline is built. If the same track is reported again, the old
    // timeline has to write its state before the new one reads it.
    releaseTimelineAndMeter();
    trackNameLabel->setText (juce::String(), juce::dontSendNotification);

    if (isTrackLoaded())
    {
        auto* player = getPlayer();
        auto newTimeline = std::make_shared<QorPlaybackTimeline> (services.transport);
        timeline = std::move (newTimeline);
        // The new timeline has read its own state by now, so the loop button follows the stored
        // setting of this track.
        loopButton->setToggleState (timeline->isLooping(), juce::dontSendNotification);
        timeline->addTimelineListener (this);
        cmn::TestControlNames::set (*timeline, "backing timeline");
        addAndMakeVisible (*timeline);

        eqButton->setToggleState (isEqualizerActive(), juce::dontSendNotification);

        // The old meter has already been detached, so replacing the previous watcher here leaves
        // no meter pointing at it.
        meterWatcher = player->getLevelWatcher();
        if (meterWatcher != nullptr && meterWatcher->getNumChannels() > 0)
        {
            levelMeter = std::make_unique<cmn::GainLevelMeter> (meterWatcher->getNumChannels(), juce::Colours::transparentBlack);
            levelMeter->setLevelWatcher (meterWatcher.get());
            levelMeter->setWantsKeyboardFocus (false);
            levelMeter->setGainSliderVisible (true);
            levelMeter->addListener (this);
            // The page is already listening, so this is set silently; otherwise the player's own
            // gain would come back through meterGainChanged.
            levelMeter->setGainSliderValueDB (gainToDb (player->gain.load()), juce::dontSendNotification);
            addAndMakeVisible (*levelMeter);
            levelMeter->setGainPopupDisplay (true, true, this, popupHoverMs);
        }

        // The reverse of panSliderValueChanged: a pan of -0.35 puts the knob at -35.
        panSlider->setValue (juce::jlimit (-100.0, 100.0, (double) player->pan.load() * 100.0), juce::dontSendNotification);
        rateBox->setSelectedId (ratePercentOf (player), juce::dontSendNotification);
        // isTrackLoaded has already established that the audio file is not null.
        trackNameLabel->setText (player->getAudioFile()->name, juce::dontSendNotification);
    }

    // Also runs without a track, to hide the track widgets and bring back the empty text. The
    // timeline and meter made above have no bounds until resized has laid out the page.
    startedStateChanged();
    resized();
    repaint();
}

//==============================================================================
void QorPlayerEditor::layoutBody (juce::Rectangle<int>& headerRest, juce::Rectangle<int>& levelRest, juce::Rectangle<int>& body)
{
    // Rows are cut from the caller's rectangles in place, so the order of the calls below is the
    // order on screen.
    const auto marginX = innerMarginX, marginY = innerMarginY;
    const auto labelHeight = rowHeight, rowH = tallRow, knobSize = wideButton;
    // Limits each cut to the height that is left, so in a short column the later rows shrink to
    // nothing instead of overlapping.
    const auto take = [] (juce::Rectangle<int>& area, int height)
    { return area.removeFromTop (juce::jmin (area.getHeight(), juce::jmax (0, height))); };
    const auto centredSquare = [this] (juce::Rectangle<int> row)
    {
        // With a button size of 40 in a row 60 wide, the button starts 10 pixels in. A narrower
        // row reduces its width.
        const auto side = juce::jmin (buttonSize, row.getWidth());
        return juce::Rectangle<int> (row.getX() + (row.getWidth() - side) / 2, row.getY(), juce::jmax (0, side), row.getHeight());
    };

    // Start column: open and recent under their captions.
    take (headerRest, 2 * marginY);
    openLabel->setBounds (take (headerRest, labelHeight));
    openButton->setBounds (centredSquare (take (headerRest, buttonSize)));
    recentLabel->setBounds (take (headerRest, labelHeight));
    recentButton->setBounds (centredSquare (take (headerRest, buttonSize)));

    // Level column: the pan knob at the bottom, the meter above it.
    if (levelMeter != nullptr)
    {
        const auto knobHeight = juce::jmin (levelRest.getHeight(), knobSize);
        panSlider->setBounds (levelRest.getX() + (levelRest.getWidth() - knobSize) / 2, levelRest.getBottom() - knobHeight, knobSize,
                              knobHeight);
        // The knob's height and a margin are taken off first, and the meter gets what remains.
        levelRest.removeFromBottom (knobHeight);
        levelRest.removeFromBottom (juce::jmin (levelRest.getHeight(), marginY));
        levelMeter->setVisible (levelRest.getWidth() > 0 && levelRest.getHeight() > 0);
        const auto meterWidth = (int) std::lround (1.2 * knobSize);
        // A third of the spare width goes to the left of the meter: a column of 90 and a meter of
        // 60 leave 10 on the left and 20 on the right.
        levelMeter->setBounds (levelRest.getX() + (levelRest.getWidth() - meterWidth) / 3, levelRest.getY(), meterWidth,
                               levelRest.getHeight());
    }

    bodyArea = body;

    // The transport row.
    const auto innerHeight = juce::jmax (0, body.getHeight() - 2 * marginY);
    // With a body 100 high, a vertical margin of 5 and a row height of 30, the inner height is 90,
    // r is 30 and c is 28, which leaves 60 for the timeline.
    const auto r = juce::jmin (innerHeight, rowH);
    const auto innerWidth = juce::jmax (0, body.getWidth() - 2 * marginX);
    // The extra pixel centres items of height c, which is r - 2, within the row.
    const auto top = body.getY() + marginY + 1;
    const auto right = body.getX() + marginX + innerWidth;
    const auto c = juce::jmax (0, r - 2);
    auto x = body.getX() + marginX;
    // The gap and place helpers advance the same x and take no more than this width, so when space
    // runs out the later widgets get zero width and do not pass the right margin.
    const auto widthLeft = [&] { return juce::jmax (0, right - x); };
    const auto gap = [&] (int g) { x += juce::jmin (widthLeft(), g); };
    const auto place = [&] (juce::Component& comp, int w, int h)
    {
        const auto width = juce::jmin (widthLeft(), juce::jmax (0, w));
        comp.setBounds (x, top, width, juce::jmax (0, h));
        x += width;
    };

    // The indicator is offered far more width than it needs, and only the size it reports for its
    // digits is used.
    const auto digits = positionIndicator->getDigitsBounds ({ 0, 0, 100 * c, juce::jmax (0, c - 2) });
    place (*positionIndicator, digits.getWidth(), digits.getHeight());
    gap (c);
    place (*gotoStartButton, c, c);
    gap (c / 2);
    place (*gotoEndButton, c, c);
    gap (c);
    place (*restartButton, c, c);
    gap (c);
    place (*loopButton, c, c);
    gap (c);
    const auto textWidth = (int) std::ceil (baseFontFor (getBaseLookAndFeel()).getStringWidthFloat ("00000"));
    // From c = 4 upwards r is at least 6, so r - 5 stays positive; below that the box is given no
    // height.
    place (*rateBox, c + textWidth, c >= 4 ? r - 5 : 0);
    gap (c);
    place (*eqButton, c, c);
    gap (c);
    gap (c / 2);
    // Leaves c / 2 free on the right, matching the half gap before the label: with 200 left and c
    // at 28, the label gets 186. A negative result is raised to zero in place.
    place (*trackNameLabel, widthLeft() - c / 2, c);

    // Everything below the transport row. It is stored even without a timeline, because mouseDown
    // uses it for clicks in the empty body.
    timelineArea = { body.getX() + marginX, body.getY() + marginY + r, innerWidth, juce::jmax (0, innerHeight - r) };
    if (timeline != nullptr)
        timeline->setBounds (timelineArea);
}

void QorPlayerEditor::paint (juce::Graphics& g)
{
    QorToolsEditor::paint (g);
    // Returns before anything is drawn in an empty area, which also keeps the font height below
    // above zero.
    if (bodyArea.getWidth() <= 0 || bodyArea.getHeight() <= 0)
        return;
    const auto* lf = getBaseLookAndFeel();
    g.setColour (lf != nullptr ? lf->panelColour : findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRect (bodyArea);
    QorBaseEditor::drawFrame (g, bodyArea);
    drawPanelCornerImages (g, bodyArea.toFloat());

    if (timeline == nullptr)
    {
        auto font = lf != nullptr ? lf->boldFont : juce::Font (15.0f, juce::Font::bold);
        // The text scales with the page: a body 240 high gives a font height of 30.
        font.setHeight (0.125f * (float) bodyArea.getHeight());
        g.setFont (font);
        // The cast selects JUCE's 8-bit alpha overload rather than the float one; 0x4c is 76 of
        // 255, about 30 % opaque.
        g.setColour ((lf != nullptr ? lf->textColour : juce::Colours::white).withAlpha ((juce::uint8) 0x4c));
        g.drawText (TRANS ("No audio file selected"), bodyArea, juce::Justification::centred, true);
    }
}
} // namespace qor
