/*
 * Edits two rhythm records, one for the metronome and one for the drums, and hands the one in use
 * to the rhythm player. A control's callback writes the changed field into the current record, and
 * applyCurrentPattern passes that record on. In the other direction syncFromPlayer copies what the
 * player holds into the record and refreshes the controls without notifications, so a refresh
 * cannot come back as an edit. Both records are loaded in the constructor and saved in the
 * destructor. The level meter exists only when the player offers a level watcher, and the beat
 * indicator only while the rhythm runs, so code touching either must allow for null.
 */
#include "ui/tools/QorRhythmEditor.h"

#include "common/app/AppBase.h"
#include "common/app/QorTestEvents.h"
#include "common/meters/GainLevelMeter.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/widgets/AppComboBox.h"
#include "common/ui/widgets/AppLabel.h"
#include "common/ui/widgets/CenteredRotarySlider.h"
#include "common/ui/widgets/SvgDrawableButton.h"
#include "common/ui/widgets/SwitchButton.h"
#include "engine/QorCommandId.h"
#include "transport/QorRhythmPatterns.h"
#include "transport/rhythm/QorRhythmPlayer.h"
#include "ui/main/QorBaseEditor.h"
#include "ui/tools/QorBeatIndicator.h"
#include "ui/tools/QorPaintHelpers.h"
#include "ui/tools/QorRhythmSettings.h"
#include "ui/tools/QorToolHelpers.h"
#include "ui/tools/QorToolsManager.h"

#include <cmath>

namespace qor
{
namespace
{
constexpr int rhythmToolType = 0;
// Opacity of the captions of the pattern and equaliser controls; the tempo and tap captions are
// drawn at full opacity.
constexpr float secondaryLabelAlpha = 0.75f;

/** The page's base font: the look-and-feel's when it is ours. */
juce::Font labelFontOf (const cmn::BaseLookAndFeel* lf)
{
    return lf != nullptr ? lf->baseFont : juce::Font (15.0f);
}

/** Takes up to height from the top of area (never more than it holds). */
juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int height)
{
    // Callers also use this as a spacer by dropping the result. A negative height counts as zero,
    // so a gap computed from a tiny page cannot grow the area.
    return area.removeFromTop (juce::jlimit (0, area.getHeight(), height));
}

/** A w x h rectangle centred horizontally in row, both limited to the row. */
juce::Rectangle<int> centredIn (juce::Rectangle<int> row, int w, int h)
{
    // Only the horizontal position is centred; the result keeps the top edge of the row. In a row
    // 100 wide, a width of 40 starts 30 from the left.
    w = juce::jlimit (0, row.getWidth(), w);
    h = juce::jlimit (0, row.getHeight(), h);
    return { row.getX() + (row.getWidth() - w) / 2, row.getY(), w, h };
}

// Rounds to the nearest whole number, halves away from zero (2.5 gives 3), where a plain cast
// would cut the fraction off.
int rounded (double value) noexcept
{
    return (int) std::lround (value);
}

/** A row of a given width from the left of row, starting offset in and limited to what remains. */
juce::Rectangle<int> slice (juce::Rectangle<int>& row, int width)
{
    return row.removeFromLeft (juce::jlimit (0, row.getWidth(), width));
}

// Reads the slider's height, so the slider must have its bounds before this is called. What
// boxWidth leaves free of the slider's width goes to the increment and decrement buttons.
void setIncDecTextBox (juce::Slider& slider, int boxWidth)
{
    const auto h = slider.getHeight();
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, juce::jmax (0, boxWidth), h);
    slider.setTextBoxIsEditable (true);
}

/** The film-strip picture of a knob: one frame per position. */
cmn::CenteredRotarySlider::Painter stripPainter (int resource)
{
    // Any resource other than the plain strip uses the accent strip's shared image. Slot and
    // resource are captured by value, so the painter depends on nothing of the page that asked for
    // it.
    const auto slot = resource == paintResources::plainKnobStrip ? QorSharedImage::PlainKnobStrip : QorSharedImage::AccentKnobStrip;
    return [slot, resource] (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::Slider::RotaryParameters&,
                             double proportion, bool enabled, bool, bool)
    {
        drawImageStripFrame (getSharedImageHolder (slot), resource, g, bounds, enabled, proportion);
    };
}
} // namespace

//==============================================================================
double QorRhythmEditor::DenominatorSlider::proportionOfLengthToValue (double p)
{
    // Divides the drag length into six equal parts, one for each denominator from 1 to 32, so that
    // every doubling takes the same distance. A proportion of 0.4 lies between 1/3 and 1/2 and
    // gives 4.
    if (p <= 1.0 / 6.0) return 1.0;
    if (p <= 1.0 / 3.0) return 2.0;
    if (p <= 1.0 / 2.0) return 4.0;
    if (p <= 2.0 / 3.0) return 8.0;
    if (p <= 5.0 / 6.0) return 16.0;
    return 32.0;
}

double QorRhythmEditor::DenominatorSlider::valueToProportionOfLength (double v)
{
    // The upper edge of each sixth, which proportionOfLengthToValue turns back into the same
    // denominator: 4 gives 1/2 and 1/2 gives 4. The two tables must be changed together, or a drag
    // would start from a different value than the one shown. A value between two denominators
    // takes the place of the higher one.
    if (v <= 1.0) return 1.0 / 6.0;
    if (v <= 2.0) return 1.0 / 3.0;
    if (v <= 4.0) return 1.0 / 2.0;
    if (v <= 8.0) return 2.0 / 3.0;
    if (v <= 16.0) return 5.0 / 6.0;
    return 1.0;
}

// Makes the slider move by powers of two although its interval is 1. From 4, one step up attempts
// 5, which lies between 4 and 8 and above the current value, so it becomes 8; from 8, one step
// down attempts 7 and becomes 4. A typed number is treated the same way: 6 gives 8 when coming
// from 4, but 4 when coming from 16.
double QorRhythmEditor::DenominatorSlider::snapValue (double attempted, juce::Slider::DragMode)
{
    // Starts at 2 because no whole number lies between 1 and 2. A value that is itself a power of
    // two fails both strict comparisons and is returned as it is.
    for (double lower = 2.0; lower < 32.0; lower *= 2.0)
    {
        const auto upper = 2.0 * lower;
        if (attempted > lower && attempted < upper)
            return attempted > getValue() ? upper : lower;
    }
    return attempted;
}

//==============================================================================
QorRhythmEditor::QorRhythmEditor (Services s)
    : QorToolsEditor (std::move (s), false),
      metronomePattern (QorRhythmPatterns::getDefaultPattern()),
      drumsPattern (*QorRhythmPatterns::getDefaultDrumsPattern())
{
    setUpTapCounter();

    // Replaces the default records from the initialiser list before any control exists, so the
    // controls are filled only once, with the stored values.
    QorRhythmSettings settings;
    settings.load (QorRhythmSettings::getDefaultFile());
    currentTypeId = settings.typeId;
    metronomePattern = settings.metronome;
    drumsPattern = settings.drums;

    createControls();
    createLevelMeter();

    // The player is given the loaded record first; the controls are then filled from that same
    // record and not from the player's answer.
    QorToolHelpers::setPattern (getRhythmPlayer(), getCurrentPattern());
    updateControls (getCurrentPattern());

    // The page can open while the rhythm is already running, so the started state is taken from
    // the transport instead of being assumed stopped.
    forceStartedState (services.transport != nullptr && services.transport->isRhythmPlaybackStarted());
    updateButtonTooltips();
    lookAndFeelChanged();
}

QorRhythmEditor::~QorRhythmEditor()
{
    QorRhythmSettings settings;
    settings.typeId = currentTypeId;
    settings.metronome = metronomePattern;
    settings.drums = drumsPattern;
    juce::Result error = juce::Result::ok();
    // The program is closing the page: a failed write can only be logged.
    if (! settings.save (QorRhythmSettings::getDefaultFile(), &error) && error.failed())
        juce::Logger::writeToLog ("rhythm.cfg not written: " + error.getErrorMessage());

    beatIndicator.reset();
    // The meter is missing when createLevelMeter found nothing to watch; the type buttons and the
    // pan knob are made unconditionally by createControls and need no test.
    if (levelMeter != nullptr)
        levelMeter->removeListener (this);
    typeButtons->removeListener (this);
    panSlider->listeners.remove (this);
}

// Null without a transport or without a player in it. It is looked up at each use and not stored,
// so a caller gets the transport's present player and has to cope with null.
QorRhythmPlayer* QorRhythmEditor::getRhythmPlayer() const
{
    return services.transport != nullptr ? services.transport->getRhythmPlayer().get() : nullptr;
}

//==============================================================================
std::unique_ptr<cmn::AppLabel> QorRhythmEditor::makeLabel (const juce::String& text, float alpha, juce::Justification justification)
{
    // The label is added invisible. The tempo and tap captions are shown right after they are
    // made, the others by updateControls according to the kind of rhythm. Mouse clicks pass
    // through to what lies beneath.
    auto label = std::make_unique<cmn::AppLabel> (juce::String(), text);
    label->setFont (labelFontOf (getBaseLookAndFeel()));
    label->setJustificationType (justification);
    label->setInterceptsMouseClicks (false, false);
    label->setAlpha (alpha);
    addChildComponent (*label);
    return label;
}

// Sets up a box with draggable up and down buttons that moves in whole steps. The text box has no
// size yet because the slider has no bounds; layoutBody gives it its width through
// setIncDecTextBox. The slider stays hidden until its owner or updateControls shows it.
void QorRhythmEditor::setUpIncDecSlider (juce::Slider& slider, double minimum, double maximum)
{
    slider.setSliderStyle (juce::Slider::IncDecButtons);
    slider.setIncDecButtonsMode (juce::Slider::incDecButtonsDraggable_Vertical);
    slider.setRange (minimum, maximum, 1.0);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 0, 0);
    slider.setTextBoxIsEditable (true);
    slider.addListener (this);
    addChildComponent (slider);
}

// Builds a hidden knob with whole steps. It has no text box, so its value, with the suffix,
// appears only in a popup while the knob is dragged or hovered over; passing this page as the
// parent makes the popup a child of the page.
std::unique_ptr<cmn::CenteredRotarySlider> QorRhythmEditor::createKnob (const juce::String& text, double minimum, double maximum,
                                                                        const juce::String& suffix, int stripResource)
{
    auto knob = std::make_unique<cmn::CenteredRotarySlider> (minimum, maximum, 1.0);
    knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    knob->setRange (minimum, maximum, 1.0);
    knob->setTooltip (text);
    knob->setTextValueSuffix (suffix);
    knob->setPopupDisplayEnabled (true, true, this, popupHoverTimeoutMs);
    knob->customPainter = stripPainter (stripResource);
    knob->addListener (this);
    addChildComponent (*knob);
    return knob;
}

std::unique_ptr<cmn::CenteredRotarySlider> QorRhythmEditor::createDrumsEqSlider (const juce::String& text)
{
    return createKnob (text, -12.0, 12.0, " dB", paintResources::accentKnobStrip);
}

std::unique_ptr<cmn::CenteredRotarySlider> QorRhythmEditor::createReverbSlider (const juce::String& text)
{
    return createKnob (text, 0.0, 100.0, " %", paintResources::plainKnobStrip);
}

// Creates the controls empty or at their defaults; updateControls fills them afterwards. What
// belongs to one kind of rhythm only starts hidden. Captions come before the knobs that borrow
// their text as a tooltip.
void QorRhythmEditor::createControls()
{
    const auto centred = juce::Justification::centred;

    tempoLabel = makeLabel (TRANS ("Tempo"), 1.0f, centred);
    tempoLabel->setVisible (true);
    tempoSlider = std::make_unique<juce::Slider>();
    setUpIncDecSlider (*tempoSlider, QorRhythmSettings::minBpm, QorRhythmSettings::maxBpm);
    tempoSlider->setVisible (true);

    tapLabel = makeLabel (TRANS ("Tap"), 1.0f, centred);
    tapLabel->setVisible (true);
    // Three quarters of the header buttons' opacity, rounded: the tap button is a lesser one.
    auto tap = std::make_unique<cmn::SvgDrawableButton> (tapButtonResource, rounded (buttonOpacity * 0.75));
    tap->setWantsKeyboardFocus (false);
    tap->setTooltip (TRANS ("Tap tempo"));
    tap->addListener (this);
    addAndMakeVisible (*tap);
    tapButton = std::move (tap);

    typeButtons = std::make_unique<cmn::SvgButtonsGroup>();
    // The order counts: updateControls matches the button at index i with type id i + 1.
    typeButtons->addButton (metronomeSelected, metronomeButtonResource, TRANS ("Metronome"));
    typeButtons->addButton (drumsSelected, drumsButtonResource, TRANS ("Drums"));
    typeButtons->setWantsKeyboardFocus (false);
    typeButtons->addListener (this);
    addAndMakeVisible (*typeButtons);

    soundLabel = makeLabel (TRANS ("Metronome sound"), secondaryLabelAlpha, centred);
    styleLabel = makeLabel (TRANS ("Style"), secondaryLabelAlpha, centred);
    // Boxes start hidden and without items; updateControls fills the ones that suit the record
    // shown.
    const auto makeBox = [this]
    {
        auto box = std::make_unique<cmn::AppComboBox>();
        box->addListener (this);
        addChildComponent (*box);
        return box;
    };
    soundBox = makeBox();
    styleBox = makeBox();
    grooveLabel = makeLabel (TRANS ("Groove"), secondaryLabelAlpha, centred);
    grooveBox = makeBox();

    timeSignLabel = makeLabel (TRANS ("Time sign"), secondaryLabelAlpha, centred);
    numeratorSlider = std::make_unique<juce::Slider>();
    setUpIncDecSlider (*numeratorSlider, 1.0, QorRhythmSettings::maxNumerator);
    slashLabel = makeLabel ("/", secondaryLabelAlpha, centred);
    denominatorSlider = std::make_unique<DenominatorSlider>();
    setUpIncDecSlider (*denominatorSlider, 1.0, QorRhythmSettings::maxNumerator);

    accentLabel = makeLabel (TRANS ("Accent"), secondaryLabelAlpha, juce::Justification::centredRight);
    accentSwitch = std::make_unique<cmn::SwitchButton> (juce::String());
    accentSwitch->painter = [] (juce::Graphics& g, cmn::SwitchButton& b, bool over, bool down, bool textLeft, bool alternative)
    {
        drawImageSwitchButton (g, b, over, down, textLeft, alternative);
    };
    // The switch shows the pattern's accent; a click asks for the change, the player's report shows it.
    accentSwitch->setClickingTogglesState (false);
    accentSwitch->setTooltip (TRANS ("First beat accented"));
    accentSwitch->addListener (this);
    addChildComponent (*accentSwitch);

    panSlider = std::make_unique<cmn::PanSlider>();
    panSlider->customPainter = stripPainter (paintResources::accentKnobStrip);
    panSlider->setPopupDisplayEnabled (true, true, this, popupHoverTimeoutMs);
    panSlider->listeners.add (this);
    addAndMakeVisible (*panSlider);

    bassLabel = makeLabel (TRANS ("Bass"), secondaryLabelAlpha, centred);
    bassSlider = createDrumsEqSlider (bassLabel->getText());
    trebleLabel = makeLabel (TRANS ("Treble"), secondaryLabelAlpha, centred);
    trebleSlider = createDrumsEqSlider (trebleLabel->getText());
    reverbLabel = makeLabel (TRANS ("Reverb"), secondaryLabelAlpha, centred);
    reverbSlider = createReverbSlider (TRANS ("Reverb"));
}

// Leaves levelMeter null when there is no player, no watcher or no channel to show. The gain fader
// is part of the meter, so without a meter the page offers no gain control, while the record keeps
// its gain.
void QorRhythmEditor::createLevelMeter()
{
    auto* player = getRhythmPlayer();
    levelWatcher = player != nullptr ? player->getLevelWatcher() : nullptr;
    if (levelWatcher == nullptr || levelWatcher->getNumChannels() < 1)
        return;

    auto* lf = getBaseLookAndFeel();
    levelMeter = std::make_unique<cmn::GainLevelMeter> (levelWatcher->getNumChannels(),
                                                        lf != nullptr ? lf->deepPanelColour : juce::Colours::black);
    // The meter receives a bare pointer; the levelWatcher member keeps the owning handle it was
    // taken from.
    levelMeter->setLevelWatcher (levelWatcher.get());
    levelMeter->setWantsKeyboardFocus (false);
    levelMeter->setGainSliderVisible (true);
    levelMeter->addListener (this);
    levelMeter->setGainPopupDisplay (true, true, this, popupHoverTimeoutMs);
    addAndMakeVisible (*levelMeter);
}

//==============================================================================
juce::Button& QorRhythmEditor::getTapButton() noexcept { return *tapButton; }
juce::ComboBox& QorRhythmEditor::getSoundBox() noexcept { return *soundBox; }
juce::ComboBox& QorRhythmEditor::getStyleBox() noexcept { return *styleBox; }
juce::ComboBox& QorRhythmEditor::getGrooveBox() noexcept { return *grooveBox; }
juce::Button& QorRhythmEditor::getAccentSwitch() noexcept { return *accentSwitch; }
juce::Slider& QorRhythmEditor::getBassSlider() noexcept { return *bassSlider; }
juce::Slider& QorRhythmEditor::getTrebleSlider() noexcept { return *trebleSlider; }
juce::Slider& QorRhythmEditor::getReverbSlider() noexcept { return *reverbSlider; }

// Valid after createControls; before that every entry is null. A new label has to be added here as
// well, or it misses the font change in lookAndFeelChanged.
juce::Array<juce::Label*> QorRhythmEditor::getLabels() const
{
    return { tempoLabel.get(), tapLabel.get(), soundLabel.get(), styleLabel.get(), grooveLabel.get(), timeSignLabel.get(),
             slashLabel.get(), accentLabel.get(), bassLabel.get(), trebleLabel.get(), reverbLabel.get() };
}

// Compares with the text shown, which is the translated one, and returns the first match. An
// unknown text trips the assertion and yields the tempo label, so that a reference can still be
// returned.
juce::Label& QorRhythmEditor::getLabel (const juce::String& text) const
{
    for (auto* label : getLabels())
        if (label->getText() == text)
            return *label;
    jassertfalse;
    return *tempoLabel;
}

//==============================================================================
void QorRhythmEditor::updateControls (const QorRhythmPattern& pattern)
{
    // Brings every control into line with the given record and changes neither the record nor the
    // player. A record of an unknown kind hides both groups of controls, since each group asks for
    // its own type.
    const auto isMetronome = pattern.typeId == metronomeSelected;
    const auto isDrums = pattern.typeId == drumsSelected;

    for (auto* c : std::initializer_list<juce::Component*> { soundLabel.get(), soundBox.get(), timeSignLabel.get(), numeratorSlider.get(),
                                                             slashLabel.get(), denominatorSlider.get(), accentLabel.get(), accentSwitch.get() })
        c->setVisible (isMetronome);
    for (auto* c : std::initializer_list<juce::Component*> { styleLabel.get(), styleBox.get(), grooveLabel.get(), grooveBox.get() })
        c->setVisible (isDrums);

    // Read before the loop below overwrites it, since the repaint depends on whether the
    // visibility changes.
    const auto eqWasVisible = bassSlider->isVisible();
    for (auto* c : std::initializer_list<juce::Component*> { bassLabel.get(), bassSlider.get(), trebleLabel.get(), trebleSlider.get(),
                                                             reverbLabel.get(), reverbSlider.get() })
        c->setVisible (isDrums);
    if (eqWasVisible != isDrums)
        repaint(); // the equaliser's panel is painted for the drums only

    // Without notification, like every other control here: a notification still on its way when
    // the page switches between metronome and drums would write this tempo into the other record.
    tempoSlider->setValue (pattern.bpm, juce::dontSendNotification);

    // Works by position: the first button stands for type 1, the second for type 2. Setting the
    // state without notification keeps the refresh from counting as a click.
    for (int i = 0; i < typeButtons->getButtons().size(); ++i)
        typeButtons->getButtons()[i]->setToggleState (i + 1 == pattern.typeId, juce::dontSendNotification);

    // An unknown type falls back to the default pattern's type, so the category box still offers a
    // list; if that is missing too, the box stays empty.
    const auto& catalogue = QorRhythmPatterns::getInstance();
    auto type = catalogue.findType (pattern.typeId);
    if (type == nullptr)
        type = catalogue.findType (QorRhythmPatterns::getDefaultPattern().typeId);
    auto& categoryBox = isMetronome ? *soundBox : *styleBox;
    // Emptied and refilled silently. A notification here would reach comboBoxChanged, which would
    // choose a new pattern and overwrite the record being shown.
    categoryBox.clear (juce::dontSendNotification);
    if (type != nullptr)
        for (const auto& category : type->categories)
            categoryBox.addItem (category->name, category->id);
    categoryBox.setSelectedId (pattern.categoryId, juce::dontSendNotification);

    if (isMetronome)
    {
        numeratorSlider->setValue (pattern.numerator, juce::dontSendNotification);
        denominatorSlider->setValue (pattern.denominator, juce::dontSendNotification);
        accentSwitch->setToggleState (pattern.accent, juce::dontSendNotification);
    }
    else
    {
        // The grooves listed are those of the record's category. An unknown category falls back to
        // the default pattern's one in the same way as the type above.
        auto category = catalogue.findCategory (pattern.categoryId);
        if (category == nullptr)
            category = catalogue.findCategory (QorRhythmPatterns::getDefaultPattern().categoryId);
        grooveBox->clear (juce::dontSendNotification);
        if (category != nullptr)
            for (const auto& groove : category->patterns)
                grooveBox->addItem (groove->name, groove->id);
        grooveBox->setSelectedId (pattern.id, juce::dontSendNotification);
    }

    if (levelMeter != nullptr)
        levelMeter->setGainSliderValueDB ((float) pattern.gainDb, juce::dontSendNotification);
    // The record holds the pan as a fraction and the knob as a percentage: 0.25 is shown as 25.
    // Anything beyond full left or right is held at the end of the scale.
    panSlider->setValue (juce::jlimit (-100.0, 100.0, (double) pattern.pan * 100.0), juce::dontSendNotification);
    bassSlider->setValue (pattern.bassDb, juce::dontSendNotification);
    trebleSlider->setValue (pattern.trebleDb, juce::dontSendNotification);
    // The record's reverb is a fraction of the knob's maximum, which is 100, so 0.4 is shown as
    // 40. sliderValueChanged makes the opposite conversion.
    reverbSlider->setValue ((double) pattern.reverb * reverbSlider->getMaximum(), juce::dontSendNotification);
}

// Keeps, replaces or removes the indicator so that one exists only while running and always fits
// the current record. The metre is fixed when the indicator is built, so another metre needs a new
// one.
void QorRhythmEditor::updateBeatIndicator (bool running)
{
    const auto& p = getCurrentPattern();
    // The sign tells the two kinds apart: four bars are passed as -4 for the metronome and as 4
    // for the drums. A switch of kind with equal bars and metre is therefore still noticed by the
    // comparison below.
    const auto barsArgument = p.typeId == metronomeSelected ? -p.bars : p.bars;

    if (beatIndicator != nullptr)
    {
        // Nothing relevant has changed, so the running indicator stays and is not restarted by,
        // say, a tempo or pan edit.
        if (running && beatIndicator->getBarsArgument() == barsArgument && beatIndicator->getNumerator() == p.numerator
            && beatIndicator->getDenominator() == p.denominator)
            return;
        removeChildComponent (beatIndicator.get());
        beatIndicator.reset();
        if (! running)
        {
            resized();
            return;
        }
    }
    else if (! running)
    {
        return;
    }

    beatIndicator = std::make_unique<QorBeatIndicator> (services.transport.get(), barsArgument, p.numerator, p.denominator);
    addAndMakeVisible (*beatIndicator);
    // The new child has no bounds until layoutBody places it under the tap button.
    resized();
}

//==============================================================================
void QorRhythmEditor::setUpTapCounter()
{
    // At one tap per beat, 187.5 ms corresponds to 320 bpm and 2000 ms to 30 bpm. The reset gap is
    // one beat at 29 bpm, about 2069 ms, just longer than the longest accepted interval, so a tap
    // at the slowest tempo does not count as a pause.
    tapCounter.minBpm = QorRhythmSettings::minBpm;
    tapCounter.maxBpm = QorRhythmSettings::maxBpm;
    tapCounter.minIntervalMs = 187.5;
    tapCounter.maxIntervalMs = 2000.0;
    tapCounter.resetGapMs = 60000.0 / 29.0;
    tapCounter.maxIntervals = 20;
}

// Replaces the whole counter, which drops the taps made so far and the limits, so the limits are
// set again.
void QorRhythmEditor::setTapClock (cmn::TapCounter::Clock clock)
{
    tapCounter = cmn::TapCounter (std::move (clock));
    setUpTapCounter();
}

int QorRhythmEditor::stepValue (const juce::Slider& slider)
{
    // Slider values are doubles and may fall slightly beside a whole step; rounding turns 119.9999
    // into 120, where a cast would give 119.
    return juce::roundToInt (slider.getValue());
}

// Makes the catalogue's pattern the current record while keeping what the user has set. It does
// not tell the player; the caller follows with applyCurrentPattern.
void QorRhythmEditor::selectPattern (int patternId)
{
    // A copy and not a reference, because the record is overwritten further down and the settings
    // carried over must be the old ones.
    const auto current = getCurrentPattern();
    auto chosen = QorRhythmPatterns::getPatternById (patternId);

    // Only a record of the same kind hands its settings on: a groove brings its own tempo, metre
    // and bars, and the metronome has no equaliser.
    if (current.typeId == metronomeSelected && chosen.typeId == metronomeSelected)
    {
        chosen.bpm = current.bpm;
        chosen.numerator = current.numerator;
        chosen.denominator = current.denominator;
        chosen.accent = current.accent;
    }
    else if (current.typeId == drumsSelected && chosen.typeId == drumsSelected)
    {
        chosen.bassDb = current.bassDb;
        chosen.trebleDb = current.trebleDb;
    }
    // Gain, pan and reverb belong to the listener's taste and not to the pattern, so they carry
    // over even between metronome and drums.
    chosen.gainDb = current.gainDb;
    chosen.pan = current.pan;
    chosen.reverb = current.reverb;

    // The type is set first because it decides which of the two records getCurrentPattern refers
    // to; in the other order the chosen pattern would land in the record of the previous kind.
    currentTypeId = chosen.typeId == drumsSelected ? drumsSelected : metronomeSelected;
    getCurrentPattern() = chosen;
    updateBeatIndicator (isStarted());
}

// Sends the current record to the player. If the change does not apply and the player holds
// something else, the page would show settings that are not in force, so it is then brought back
// to the player's record.
void QorRhythmEditor::applyCurrentPattern()
{
    auto* player = getRhythmPlayer();
    const auto change = QorToolHelpers::setPattern (player, getCurrentPattern());
    if (player == nullptr || change.applies || player->getPattern() == getCurrentPattern())
        return;

    // The refresh runs from the message queue, after the control callback that led here has
    // returned. The page may be closed by then, which the safe pointer detects.
    juce::Component::SafePointer<QorRhythmEditor> safe (this);
    juce::MessageManager::callAsync ([safe]
    {
        if (safe != nullptr)
            safe->syncFromPlayer();
    });
}

// Takes over the player's record, discarding the page's own values for that kind. The controls are
// set without notifications, so this does not send the record back to the player.
void QorRhythmEditor::syncFromPlayer()
{
    auto* player = getRhythmPlayer();
    if (player == nullptr)
        return;
    const auto played = QorRhythmPattern::fromPlayer (player);
    // There is a record only for these two kinds; any other type would otherwise be written into
    // one of them.
    if (played.typeId != metronomeSelected && played.typeId != drumsSelected)
        return;

    // Set before the record is written, so that the pattern goes into the record of its own kind.
    currentTypeId = played.typeId;
    getCurrentPattern() = played;
    updateControls (played);
    updateBeatIndicator (isStarted());
}

// Asking for the other kind switches to it and makes sure it runs: a rhythm already playing goes
// on with the new record and is not stopped. Only asking for the kind already selected turns
// playback off.
void QorRhythmEditor::toggle (int type)
{
    if (currentTypeId != type)
    {
        svgButtonClicked (type);
        if (! isStarted())
            startClicked();
    }
    else if (isStarted())
    {
        stopClicked();
    }
    else
    {
        startClicked();
    }
}

void QorRhythmEditor::toggleMetronome()
{
    toggle (metronomeSelected);
}

void QorRhythmEditor::toggleDrums()
{
    toggle (drumsSelected);
}

// Serves the tap button. The counter is given the present tempo before the tap, and its measured
// tempo is rounded to whole bpm.
void QorRhythmEditor::tapTempo()
{
    if (tapButton == nullptr)
        return;

    const auto before = getCurrentPattern().bpm;
    tapCounter.resetIfIdle (before);
    const auto measured = juce::roundToInt (tapCounter.tap());
    // When the program read the tap: a test compares the tempo with the taps as they arrived.
    if (QorTestEvents::isEnabled())
        QorTestEvents::report ("rhythm tap " + juce::String (tapCounter.getLastTapMs(), 1));
    // A result below the minimum is ignored and not raised to it, so a tap that yields no usable
    // tempo leaves the record alone. A result above the maximum is limited two lines further down.
    if (measured >= QorRhythmSettings::minBpm && measured != before)
    {
        // As typed into the tempo box. The box may still show a value the player has not
        // reported back yet, so the record is set here rather than through its notification.
        tempoSlider->setValue (measured, juce::dontSendNotification);
        getCurrentPattern().bpm = juce::jlimit (QorRhythmSettings::minBpm, QorRhythmSettings::maxBpm, measured);
        applyCurrentPattern();
    }
}

//==============================================================================
juce::String QorRhythmEditor::getTitle() const
{
    return QorToolsManager::getToolName (rhythmToolType);
}

juce::String QorRhythmEditor::getShortcutText() const
{
    auto* app = cmn::AppBase::getInstance();
    return app != nullptr ? app->getCommandKeysText (toCommandID (QorCommandId::ToggleRhythmPlayback)) : juce::String();
}

// Only asks the player; the page's started state is not touched here. Without a player nothing
// happens.
void QorRhythmEditor::startClicked()
{
    if (auto* player = getRhythmPlayer())
        player->start();
}

void QorRhythmEditor::stopClicked()
{
    if (auto* player = getRhythmPlayer())
        player->stop();
}

// Without a player the start button and its caption are greyed out, since startClicked could do
// nothing. The indicator appears or goes with the new state.
void QorRhythmEditor::startedStateChanged()
{
    const auto hasPlayer = getRhythmPlayer() != nullptr;
    getStartLabel().setEnabled (hasPlayer);
    getStartButton().setEnabled (hasPlayer);
    updateBeatIndicator (isStarted());
}

// The base class looks after its own buttons first; the tap button gets a tooltip tied to its
// command, which needs the application object.
void QorRhythmEditor::updateButtonTooltips()
{
    QorToolsEditor::updateButtonTooltips();
    if (auto* app = cmn::AppBase::getInstance())
        app->setCommandTooltip (tapButton.get(), toCommandID (QorCommandId::TapTempo));
}

void QorRhythmEditor::buttonClicked (juce::Button* button)
{
    if (button == tapButton.get())
    {
        tapTempo();
    }
    else if (button == accentSwitch.get())
    {
        // The switch shows the new state once the player reports it.
        getCurrentPattern().accent = ! accentSwitch->getToggleState();
        applyCurrentPattern();
    }
    else
    {
        QorToolsEditor::buttonClicked (button);
    }
}

// Changes only the type and sends the other record as it was left, so going back to the metronome
// finds its earlier sound, tempo and metre again. The id already selected and ids of neither kind
// are ignored.
void QorRhythmEditor::svgButtonClicked (int buttonId)
{
    // The controls switch over when the player reports the new pattern.
    if (buttonId == currentTypeId || (buttonId != metronomeSelected && buttonId != drumsSelected))
        return;
    currentTypeId = buttonId;
    applyCurrentPattern();
}

// A sound or style names a category, and its first pattern is chosen; the groove box carries
// pattern ids directly. The pattern is merged into the record by selectPattern before it is sent.
void QorRhythmEditor::comboBoxChanged (juce::ComboBox* box)
{
    int patternId = 0;
    if (box == soundBox.get() || box == styleBox.get())
    {
        const auto& catalogue = QorRhythmPatterns::getInstance();
        auto category = catalogue.findCategory (box->getSelectedId());
        if (category == nullptr || category->patterns.empty())
        {
            // An id that names no category: the first pattern of the default pattern's category
            // for the current type.
            const auto fallback = currentTypeId == metronomeSelected ? QorRhythmPatterns::getDefaultPattern().categoryId
                                : currentTypeId == drumsSelected     ? QorRhythmPatterns::getDefaultDrumsPattern()->categoryId
                                                                     : 0;
            category = catalogue.findCategory (fallback);
        }
        // If even the fallback category is missing or empty, the default pattern is used, so there
        // is always an id to select.
        patternId = category != nullptr && ! category->patterns.empty() ? category->patterns.front()->id
                                                                         : QorRhythmPatterns::getDefaultPattern().id;
    }
    else if (box == grooveBox.get())
    {
        patternId = box->getSelectedId();
    }
    else
    {
        return;
    }

    selectPattern (patternId);
    applyCurrentPattern();

    // The box lets the keyboard go, so that the application's shortcuts reach it again.
    if (isShowing())
        grabKeyboardFocus();
}

void QorRhythmEditor::sliderValueChanged (juce::Slider* slider)
{
    // A notification may arrive after the page has switched kinds. The metre boxes and equaliser
    // knobs are hidden by then, and ignoring them keeps a late value out of the other kind's
    // record.
    if (slider == nullptr || ! slider->isVisible())
        return;

    // A reference, so the assignments below change the record itself. Each branch returns when its
    // value is unchanged, which spares the player a needless update.
    auto& pattern = getCurrentPattern();
    if (slider == tempoSlider.get())
    {
        const auto value = stepValue (*slider);
        if (value == pattern.bpm)
            return;
        pattern.bpm = juce::jlimit (QorRhythmSettings::minBpm, QorRhythmSettings::maxBpm, value);
    }
    else if (slider == numeratorSlider.get() || slider == denominatorSlider.get())
    {
        const bool isNumerator = slider == numeratorSlider.get();
        auto& field = isNumerator ? pattern.numerator : pattern.denominator;
        const auto value = stepValue (*slider);
        if (value == field)
            return;
        const auto limited = isNumerator ? juce::jlimit (1, QorRhythmSettings::maxNumerator, value)
                                         : QorRhythmSettings::snapDenominatorDown (value);
        // The box is corrected silently, before the next test. If the limited value equals the one
        // in the record, the box goes back to it and nothing is sent to the player.
        if (limited != value)
            slider->setValue (limited, juce::dontSendNotification);
        if (limited == field)
            return;
        field = limited;
    }
    else if (slider == bassSlider.get() || slider == trebleSlider.get())
    {
        auto& field = slider == bassSlider.get() ? pattern.bassDb : pattern.trebleDb;
        const auto value = (double) stepValue (*slider);
        if (value == field)
            return;
        field = value;
    }
    else if (slider == reverbSlider.get())
    {
        const auto maximum = slider->getMaximum();
        const auto value = stepValue (*slider);
        // Compared in whole knob steps, so that a finer stored value survives: 0.404 is shown as
        // 40, and a notification with 40 does not cut it down to 0.4.
        if (juce::roundToInt (pattern.reverb * maximum) == value)
            return;
        pattern.reverb = (float) (value / maximum);
    }
    else
    {
        return;
    }
    applyCurrentPattern();
}

void QorRhythmEditor::panSliderValueChanged (cmn::PanSlider* slider, float value)
{
    if (slider != panSlider.get() || ! slider->isVisible())
        return;
    auto& pattern = getCurrentPattern();
    // The knob's percentage becomes the record's fraction: -50 is stored as -0.5. updateControls
    // multiplies by 100 again.
    const auto pan = value / 100.0f;
    if (pan == pattern.pan)
        return;
    pattern.pan = pan;
    applyCurrentPattern();
}

void QorRhythmEditor::meterGainChanged (cmn::LevelWatcher::MeterCompBase* meter, float dB)
{
    // The null test is needed besides the comparison: without a level meter levelMeter is null
    // too, and a null argument would compare equal.
    if (meter == nullptr || meter != levelMeter.get())
        return;
    auto& pattern = getCurrentPattern();
    if ((double) dB == pattern.gainDb)
        return;
    pattern.gainDb = dB;
    applyCurrentPattern();
}

//==============================================================================
void QorRhythmEditor::layoutBody (juce::Rectangle<int>&, juce::Rectangle<int>& levelRest, juce::Rectangle<int>& body)
{
    if (tempoLabel == nullptr)
        return; // the base lays out before the controls exist

    auto* lf = getBaseLookAndFeel();
    const auto u = lf != nullptr ? lf->unitWidth : cmn::getLookAndFeelUnitWidth();
    const auto mx = innerMarginX, my = innerMarginY;
    const auto row = rowHeight, control = tallRow, button = buttonSize, knob = wideButton;

    // Tempo panel.
    tempoArea = body.removeFromLeft (juce::jmin (body.getWidth(), 10 * u));
    {
        auto c = tempoArea.reduced (juce::jmin (mx, tempoArea.getWidth() / 2), juce::jmin (my, tempoArea.getHeight() / 2));
        tempoLabel->setBounds (takeTop (c, row));
        takeTop (c, 2 * my);
        const auto sliderRow = takeTop (c, rounded (1.1 * control));
        tempoSlider->setBounds (centredIn (sliderRow, 7 * u, sliderRow.getHeight()));
        // Leaves a little more than the slider's height for the buttons. With a unit of 20 and a
        // height of 44 the slider is 140 wide, 48 goes to the buttons and 92 to the text.
        setIncDecTextBox (*tempoSlider, 7 * u - rounded (1.1 * tempoSlider->getHeight()));
        takeTop (c, my);
        tapLabel->setBounds (takeTop (c, row));
        const auto tapRow = takeTop (c, button);
        const auto side = juce::jmin (button, tapRow.getWidth(), tapRow.getHeight());
        tapButton->setBounds (centredIn (tapRow, side, side));
        takeTop (c, my);
        // Present only while running, which is why updateBeatIndicator lays the page out again
        // after creating or removing it. It gets its place from what is left below the tap button.
        if (beatIndicator != nullptr)
            beatIndicator->setBounds (beatIndicator->getDigitsBounds (c));
    }

    // Level area of the header: the pan knob at its foot, the meter above.
    if (levelMeter != nullptr)
    {
        const auto l = levelRest;
        const auto knobW = juce::jmin (knob, l.getWidth());
        const auto knobH = juce::jmin (knob, l.getHeight());
        panSlider->setBounds (l.getX() + (l.getWidth() - knobW) / 2, l.getBottom() - knobH, knobW, knobH);
        // The pan knob takes its room first and the meter gets the rest: of a height of 100, a
        // knob of 40 and a margin of 6 leave 54. With nothing left, the meter is hidden.
        const auto meterH = l.getHeight() - knobH - my;
        levelMeter->setVisible (meterH > 0);
        const auto meterW = juce::jmin (l.getWidth(), rounded (1.2 * knob));
        // A third of the free width goes to the left of the meter, so it stands left of the
        // middle: with 90 available and a meter of 60, it starts 10 in.
        levelMeter->setBounds (l.getX() + (l.getWidth() - meterW) / 3, l.getY(), meterW, juce::jmax (0, meterH));
    }

    // Pattern panel.
    patternArea = body.removeFromLeft (juce::jmin (body.getWidth(), 24 * u));
    {
        auto p = patternArea;
        p.removeFromLeft (juce::jmin (p.getWidth(), 2 * mx));
        p.removeFromRight (juce::jmin (p.getWidth(), 2 * mx));
        p.removeFromBottom (juce::jmin (p.getHeight(), my));
        takeTop (p, 2 * my);
        typeButtons->setBounds (centredIn (takeTop (p, button), 4 * button, button));
        takeTop (p, 2 * my);
        const auto categoryLabelRow = takeTop (p, row);
        // Sound and style share one place, as do the groove and the metre controls below.
        // updateControls shows one set at a time, so all can be laid out whatever the current
        // kind.
        soundLabel->setBounds (categoryLabelRow);
        styleLabel->setBounds (categoryLabelRow);
        takeTop (p, my / 4);
        auto boxRow = takeTop (p, control);
        boxRow = boxRow.reduced (juce::jmin (2 * mx, boxRow.getWidth() / 2), 0);
        soundBox->setBounds (boxRow);
        styleBox->setBounds (boxRow);
        takeTop (p, my);

        p = p.reduced (juce::jmin (2 * mx, p.getWidth() / 2), 0);
        // Three quarters for the time signature, at least 5 units, the rest for the accent. With
        // 200 available and a unit of 20 that is 150 and 50.
        const auto leftWidth = juce::jmin (p.getWidth(), juce::jmax (5 * u, rounded (0.75 * p.getWidth())));

        auto labelRow = takeTop (p, row);
        grooveLabel->setBounds (labelRow);
        timeSignLabel->setBounds (labelRow.withWidth (leftWidth));
        const auto accentX = labelRow.getX() + leftWidth + 4;
        accentLabel->setBounds (accentX, labelRow.getY(), juce::jmax (0, labelRow.getRight() - 4 - accentX), labelRow.getHeight());

        takeTop (p, my / 4);
        const auto controlRow = takeTop (p, control);
        grooveBox->setBounds (controlRow);
        auto timeSign = controlRow.withWidth (leftWidth);
        timeSign.removeFromLeft (juce::jmin (4, timeSign.getWidth()));
        // 12.5 units is the sum of the three slices that follow: 5 for the numerator, 2.5 for the
        // slash and 5 for the denominator.
        timeSign = timeSign.withWidth (juce::jmin (timeSign.getWidth(), rounded (12.5 * u)));
        numeratorSlider->setBounds (slice (timeSign, 5 * u));
        slashLabel->setBounds (slice (timeSign, rounded (2.5 * u)));
        denominatorSlider->setBounds (slice (timeSign, 5 * u));
        // Done after both boxes have their bounds. A part as wide as the box is high remains for
        // the buttons.
        for (auto* s : { numeratorSlider.get(), static_cast<juce::Slider*> (denominatorSlider.get()) })
            setIncDecTextBox (*s, s->getWidth() - s->getHeight());
        accentSwitch->setBounds (controlRow.withTrimmedLeft (leftWidth));
    }

    // Drums equaliser panel.
    eqArea = body.removeFromLeft (juce::jmin (body.getWidth(), juce::jmax (levelRest.getWidth(), eqColumnMinWidth) + 2 * mx));
    {
        auto e = eqArea.reduced (juce::jmin (mx, eqArea.getWidth() / 2), juce::jmin (my, eqArea.getHeight() / 2));
        // The height left after three captions and three margins is shared by three knobs, none
        // larger than the usual knob. With a height of 240, rows of 20 and margins of 10, each
        // gets (240 - 60 - 30) / 3 = 50. A page too low for that gives 0, not a negative size.
        const auto k = juce::jmax (0, juce::jmin ((e.getHeight() - 3 * row - 3 * my) / 3, knob));
        const std::pair<cmn::AppLabel*, juce::Slider*> rows[] = { { bassLabel.get(), bassSlider.get() },
                                                                  { trebleLabel.get(), trebleSlider.get() },
                                                                  { reverbLabel.get(), reverbSlider.get() } };
        for (size_t i = 0; i < std::size (rows); ++i)
        {
            if (i > 0)
                takeTop (e, my);
            rows[i].first->setBounds (takeTop (e, row));
            rows[i].second->setBounds (centredIn (takeTop (e, k), k, k));
        }
    }
}

void QorRhythmEditor::paint (juce::Graphics& g)
{
    QorToolsEditor::paint (g);

    // The clip region is narrowed for one panel and restored on leaving, so the next panel is not
    // clipped to the one before.
    const auto drawPanel = [&g] (juce::Rectangle<int> area)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area);
        QorBaseEditor::drawFrame (g, area);
        drawPanelCornerImages (g, area.toFloat());
    };
    for (const auto& area : { tempoArea, patternArea })
        if (! area.isEmpty())
            drawPanel (area);
    // The equaliser's area is laid out for both kinds but framed for the drums only, matching the
    // visibility of its knobs.
    if (currentTypeId == drumsSelected && ! eqArea.isEmpty())
        drawPanel (eqArea);
}

void QorRhythmEditor::lookAndFeelChanged()
{
    const auto font = labelFontOf (getBaseLookAndFeel());
    // The tempo label stands for all of them: createControls makes the labels together, and before
    // that getLabels would return null pointers.
    if (tempoLabel != nullptr)
        for (auto* label : getLabels())
            label->setFont (font);

    // Measured before the layout, which gives the equaliser column at least this width.
    eqColumnMinWidth = 0;
    // Each translated text is measured in the present font and rounded up, so that a fraction of a
    // pixel does not cut a caption short.
    for (const auto* text : { "Drums EQ", "Bass", "Middle", "Treble" })
        eqColumnMinWidth = juce::jmax (eqColumnMinWidth, (int) std::ceil (font.getStringWidthFloat (TRANS (text))));

    QorToolsEditor::lookAndFeelChanged();
}
} // namespace qor
