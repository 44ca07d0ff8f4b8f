/*
 * Joins a preset's effect chain, the selected effect's parameters and the gain meters in one
 * editor and keeps them in step with the device both ways. What the player does arrives in
 * callbacks of the chain, the parameter widgets and the switch and goes on to the listeners. What
 * the device reports arrives in updateFromDevice and updateEffectStates, which hold
 * updatingFromDevice so that the callbacks they cause are not sent back. Chain items and parameter
 * controls share effect records, so the shown effect is dropped before a rebuild replaces them.
 * createComponents must run before there is a chain or a parameters panel.
 */
#include "ui/main/QorPresetEffectsEditor.h"

#include "common/app/QorTestEvents.h"
#include "common/app/TestControlNames.h"
#include "common/meters/GainLevelMeter.h"
#include "common/ui/UiServices.h"
#include "common/ui/chain/ChainBranchComp.h"
#include "common/ui/chain/ChainSegment.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorPresetData.h"
#include "common/app/AppBase.h"
#include "engine/QorCommandId.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorScopedDeviceLock.h"
#include "effects/model/QorNamedMemBlock.h"
#include "effects/model/QorEffectInfoSet.h"
#include "ui/chain/QorBottomSideBar.h"
#include "ui/chain/QorChainEditor.h"
#include "ui/chain/QorChainSegmentComp.h"
#include "ui/chain/QorDspMeter.h"
#include "ui/chain/QorEffectOnOffButton.h"
#include "ui/chain/QorEffectComp.h"
#include "ui/main/QorLayoutLinesWatcher.h"
#include "effects/model/QorParamInfo.h"
#include "ui/chain/QorChainItemComp.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorImageHolder.h"
#include "ui/main/QorPanelPainting.h"
#include "ui/params/QorControlledLed.h"
#include "ui/params/QorEffectEditor.h"
#include "ui/params/QorEffectEditorRegistry.h"
#include "ui/params/QorParamNumControl.h"
#include "effects/model/QorEffectInfoSet.h"
#include "common/ui/lookandfeel/ResourceImage.h"

namespace qor
{
namespace
{
/** A slider's decibels as a linear gain: 0 at the bottom of its range. */
float gainOfDb (float dB)
{
    // The floor of -1000 takes the place of JUCE's default cut-off at -100 dB, so that the test
    // against minGainDb decides what becomes exactly 0. Above that bottom the usual scale holds: 0
    // dB gives 1 and -20 dB gives 0.1.
    return dB <= cmn::LevelWatcher::MeterCompBase::minGainDb ? 0.0f : juce::Decibels::decibelsToGain (dB, -1000.0f);
}

/** A linear gain as a slider's decibels: the bottom of the range for 0 or less. */
float dbOfGain (float gain)
{
    // The test for 0 comes first because the logarithm of 0 is minus infinity and that of a
    // negative gain is not a number. A gain of 0.1 gives -20 dB; one too small for the slider is
    // held at its bottom.
    return gain <= 0.0f ? cmn::LevelWatcher::MeterCompBase::minGainDb
                        : juce::jmax (cmn::LevelWatcher::MeterCompBase::minGainDb, 20.0f * std::log10 (gain));
}

/** Whether the items can take the records index by index: as many items as records, each of its
    record's type. While the player changes the chain, also each item where its own record was
    indexed: a dragged item that left its place shifts the items after it. */
bool itemsMatchRecords (const juce::Array<QorEffectComp*>& comps, const juce::Array<std::shared_ptr<QorEffectInfo>>& effects,
                        bool inPlace)
{
    if (comps.size() != effects.size())
        return false;
    for (int i = 0; i < comps.size(); ++i)
    {
        // A null entry stands for a chain item that is not a QorEffectComp, and it counts as a
        // mismatch. Types alone cannot tell two effects of one type apart: once a drag has swapped
        // them the types still agree, and only externalIndex shows the move.
        const auto* comp = comps[i];
        if (comp == nullptr || comp->effect == nullptr || effects[i] == nullptr || comp->effect->typeId != effects[i]->typeId
            || (inPlace && comp->effect->externalIndex != i))
            return false;
    }
    return true;
}

/** The parameters panel's backdrop (stretched without its bottom two rows) and its corner mark. */
constexpr int paramsPanelPicture = 1526;
constexpr int paramsPanelCornerPicture = 41;
constexpr int paramsPanelCornerSize = 12;

juce::String boundsText (juce::Rectangle<int> r)
{
    return juce::String (r.getX()) + " " + juce::String (r.getY()) + " " + juce::String (r.getWidth()) + " " + juce::String (r.getHeight());
}
} // namespace

QorPresetEffectsEditor::QorParamsPanel::QorParamsPanel (QorPresetEffectsEditor& ownerEditor)
    : owner (ownerEditor)
{
    // An opaque component has to cover its whole area itself; the fillAll at the start of paint
    // does that even when no picture can be loaded.
    setOpaque (true);
    cornerMark = cmn::loadResourceImage (paramsPanelCornerPicture);
}

void QorPresetEffectsEditor::QorParamsPanel::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (w <= 0 || h <= 0)
        return;
    const auto* lf = cmn::getAppLookAndFeel();
    g.fillAll (lf != nullptr ? lf->panelColour : juce::Colours::darkgrey);

    // The backdrop without its bottom two rows, stretched over the whole panel.
    const auto& backdrop = getSharedImageHolder (QorSharedImage::ParamsPanel).get (paramsPanelPicture);
    // More than two rows must be there, since the two left out would otherwise leave a height of 0
    // to divide by below.
    if (backdrop.isValid() && backdrop.getHeight() > 2)
    {
        // A 300 x 202 picture on a 600 x 400 panel keeps 200 rows and is scaled by 2 in both
        // directions. Width and height have their own factors, so the picture may be distorted.
        const int rows = backdrop.getHeight() - 2;
        scaledBackdrop.draw (g, backdrop.getClippedImage ({ 0, 0, backdrop.getWidth(), rows }), paramsPanelPicture,
                             juce::AffineTransform::scale ((float) w / (float) backdrop.getWidth(), (float) h / (float) rows), 1.0f);
    }

    // The corner mark is a white shape: it takes the frame colour.
    if (cornerMark.isValid())
    {
        const int c = paramsPanelCornerSize;
        g.setColour (panelFrameColour().withAlpha ((juce::uint8) 0xe6));
        // The last argument of drawImage uses the picture's alpha as a mask for the current
        // colour. On a panel 300 wide the right marks start at 288, so that they end at the edge.
        for (const auto corner : { juce::Point<int> (0, 0), { w - c, 0 }, { 0, h - c }, { w - c, h - c } })
            g.drawImage (cornerMark, corner.x, corner.y, c, c, 0, 0, cornerMark.getWidth(), cornerMark.getHeight(), true);
    }

    // The shown effect's box with its lit or dark picture, as its chain item draws them.
    const auto& effect = owner.shownEffect;
    if (! pictureArea.isEmpty() && effect != nullptr)
    {
        // The saved state takes back the moved origin and the clip at the end of the block. The
        // clip is set after the origin and therefore counts from the box's own corner.
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (pictureArea.getPosition());
        g.reduceClipRegion (0, 0, pictureArea.getWidth(), pictureArea.getHeight());
        paintEffectBox (g, effect.get(), picture, pictureArea.getWidth(), pictureArea.getHeight(), false, false);
    }
}

// Finds the font height for names in a cell of cw x ch. It starts from the base height scaled by
// how far the cell exceeds three bars, then takes off 1 at a time until a "W" fits the width. With
// u = 10, ch = 112, gap = 5 and a base of 15, three bars are 51, the room is 102 and the search
// starts at 30. No value comes back when the cell has no more height than the bars need; the
// caller then leaves the font as it was.
std::optional<float> QorPresetEffectsEditor::QorParamsPanel::fitNameFontHeight (int cw, int ch, int gap, int u, int uw,
                                                                                  const juce::Font& baseFont)
{
    const int q = juce::jmax (0, cw - 4 * gap);
    const int r = juce::jmax (0, ch - 2 * gap);
    const int bar3 = 3 * juce::roundToInt (1.7 * u);
    if (bar3 <= 0 || bar3 >= r)
        return std::nullopt;
    const float baseHeight = baseFont.getHeight();
    float size = (float) r / (float) bar3 * baseHeight;
    // The loop ends in every case: a pass either returns or makes the size smaller by 1, and a
    // size at or below the base height returns the base height.
    for (;;)
    {
        if (size <= baseHeight)
            return baseHeight;
        const float w = baseFont.withHeight (size).getStringWidthFloat ("W") + 0.5f;
        // With a usable width q of 200 the limit is 100, so a "W" may be about 10 pixels wide.
        // Comparing ten times the width keeps a decimal place through the rounding.
        if (juce::roundToInt (10.0f * w) > juce::roundToInt ((float) q / 2.0f))
        {
            size -= 1.0f;
            continue;
        }
        if (juce::jmax (0, juce::jmin (q - juce::roundToInt (2.0 * uw), juce::roundToInt (3.33f * w))) <= q / 4)
            return size;
        size -= 1.0f;
    }
}

// Fits a picture panel into the space below top, keeping its proportions and centring it. A 600 x
// 300 background in a space of 900 x 600 is scaled by 1.5, the smaller of 1.5 and 2, and gets 900
// x 450 at 75 below top. An editor without a background is treated as 100 x 100.
void QorPresetEffectsEditor::QorParamsPanel::layoutEffectEditor (QorEffectEditor& editor, int top, int rest)
{
    // An empty picture area turns off both the effect box in paint and the click that switches the
    // effect in mouseDown, since the picture panel covers that place.
    pictureArea = {};
    const int w = getWidth();
    int naturalWidth = 100, naturalHeight = 100;
    if (const auto* background = editor.getBackground())
    {
        naturalWidth = background->getImage().getWidth();
        naturalHeight = background->getImage().getHeight();
        // The sizes are divisors further down, so a background without an extent leaves early.
        if (naturalWidth <= 0 || naturalHeight <= 0)
        {
            editor.setBounds (0, 0, juce::jmax (0, naturalWidth), juce::jmax (0, naturalHeight));
            return;
        }
    }
    const double scale = juce::jmax (0.0, juce::jmin ((double) w / naturalWidth, (double) rest / naturalHeight));
    const double x = ((double) w - naturalWidth * scale) / 2.0;
    const double y = ((double) rest - naturalHeight * scale) / 2.0 + top;
    editor.setBounds (juce::Rectangle<double> (x, y, naturalWidth * scale, naturalHeight * scale).toNearestInt());
}

// Lays out the header row (picture, switch, name and the buttons at the right) and below it the
// visible parameter editors. It is used when the effect has no picture panel, and also with no
// effect shown, when the grid is empty.
void QorPresetEffectsEditor::QorParamsPanel::layoutGrid (int top, int rest)
{
    const int w = getWidth();
    const int gap = QorBaseEditor::getPanelGap();
    const int u = cmn::getLookAndFeelUnitHeight();
    const int uw = cmn::getLookAndFeelUnitWidth();
    const int bar = juce::roundToInt (1.7 * u);
    const int hh = juce::jmax (0, juce::jmin (rest, juce::roundToInt (bar * 1.2)));
    // x and free always add up to the same right edge, as advance moves both by the same amount.
    // With w = 400 and gap = 5, x starts at 20 and free at 370, so the edge is 390.
    int x = 2 * gap + juce::jmin (w - 4 * gap, 2 * gap);
    int free = w - 4 * gap - juce::jmin (w - 4 * gap, 2 * gap);
    const auto advance = [&x, &free, gap] (int width) {
        x += width;
        free -= width;
        const int step = juce::jmin (juce::jmax (0, free), 2 * gap);
        x += step;
        free -= step;
    };

    pictureArea = { x, top, juce::jmax (0, juce::jmin (free, juce::roundToInt (1.7 * hh))), hh };
    // Without a picture the box has no width but keeps its place in the row, and advance still
    // adds the gap after it.
    if (picture.isNull())
        pictureArea = pictureArea.withWidth (0);
    advance (pictureArea.getWidth());

    const int switchWidth = juce::jmax (0, juce::jmin (free, juce::roundToInt (4.0 * u)));
    owner.onOffButton->setBounds (x, top, switchWidth, juce::roundToInt (1.5 * hh));
    // From here remaining counts what is left between the switch and the right edge. The menu
    // button takes its square from it first and the controller button gets no more than the rest.
    int remaining = juce::jmax (0, free - switchWidth);
    remaining -= juce::jmin (remaining, gap);

    const int right = x + free;
    const int menuSide = juce::jmin (remaining, bar);
    owner.effectMenuButton.setBounds (right - menuSide, top, menuSide, menuSide);
    remaining -= menuSide;
    const auto baseFont = cmn::getAppLookAndFeel() != nullptr ? cmn::getAppLookAndFeel()->baseFont : juce::Font();
    if (owner.midiButton != nullptr)
    {
        // The button is as wide as its text plus two width units, and narrower where the row has
        // less room. Both terms stay at 0 or above, so a tight row gives an empty button and not a
        // negative width.
        const int midiWidth = juce::jmin (juce::jmax (0, remaining - gap),
                                          (int) std::ceil (baseFont.getStringWidthFloat (owner.midiButton->getButtonText())) + juce::roundToInt (2.0 * uw));
        owner.midiButton->setBounds (right - menuSide - gap - midiWidth, top, midiWidth, bar);
    }

    const int labelX = x + switchWidth + gap;
    const int labelSpace = juce::jmax (0, right - labelX);
    owner.effectNameLabel.setBounds (labelX, top, labelSpace - juce::jmin (labelSpace, 2 * gap), 2 * bar);

    // The grid: the visible editors in rows of three, each row centred.
    std::vector<QorParamEditorBase*> shown;
    for (const auto& editor : owner.paramEditors)
        if (editor != nullptr && editor->isVisible())
            shown.push_back (editor.get());
    const int n = (int) shown.size();
    if (n == 0)
        return;
    // The space under the header is shortened by one gap, but never by more than there is.
    int area = rest - hh;
    const int y0 = top + hh + juce::jmin (juce::jmax (0, area), gap);
    area -= juce::jmin (juce::jmax (0, area), gap);
    // Rounds up: 5 editors need (5 + 2) / 3 = 2 rows.
    const int rows = (n + 2) / 3;
    const int cw = (w - 4 * gap) / 3;
    // The second term is the height a cell has with three rows, so one or two rows do not stretch
    // their cells. An area of 300 with gap = 5 and 2 rows gives the smaller of 142 and 93.
    const int ch = juce::jmin ((area - gap * (rows + 1)) / rows, (area - 4 * gap) / 3);

    // getEditorFont hands out a reference to a shared font, so the new height is not limited to
    // this grid. It is set before the bounds below, so that editors laid out by them can already
    // use it.
    const auto base = QorParamNumControl::getBaseFont();
    if (const auto fitted = fitNameFontHeight (cw, ch, gap, u, uw, base))
        QorParamEditorBase::getEditorFont() = base.withHeight (*fitted);

    for (int i = 0; i < n; ++i)
    {
        const int row = i / 3, column = i % 3;
        // The last row may hold fewer than three editors, and its free width is split evenly
        // around them. At w = 400 and cw = 126 a row of two has v = 148 / 3 = 49, which puts the
        // cells at 49 and 224.
        const int m = juce::jmin (3, n - 3 * row);
        const int v = (w - cw * m) / (m + 1);
        shown[(size_t) i]->setBounds (v + column * (cw + v), y0 + row * ch + gap * (row + 1), juce::jmax (0, cw), juce::jmax (0, ch));
    }
}

void QorPresetEffectsEditor::QorParamsPanel::resized()
{
    // The browser's preview lays nothing out.
    if (! owner.online)
    {
        const int h = getHeight();
        const int top = juce::jmin (h, QorBaseEditor::getPanelGap());
        const int rest = h - top;
        if (owner.effectEditor != nullptr)
            layoutEffectEditor (*owner.effectEditor, top, rest);
        else
            layoutGrid (top, rest);
        reportParamBounds();
    }
    // The listeners hear of the panel's area in the online variant too, where nothing was laid out
    // above.
    const auto area = getLocalBounds();
    owner.listeners.call ([area] (Listener& l) { l.paramsPanelLaidOut (area); });
}

void QorPresetEffectsEditor::QorParamsPanel::reportParamBounds() const
{
    // The bounds go out in screen coordinates, which mean something only while the panel is on the
    // screen.
    if (! QorTestEvents::isEnabled() || ! isShowing())
        return;
    for (size_t i = 0; i < owner.paramEditors.size(); ++i)
        if (const auto& editor = owner.paramEditors[i]; editor != nullptr && editor->isShowing())
            QorTestEvents::report ("param bounds " + juce::String ((int) i) + " " + boundsText (editor->getScreenBounds()));
}

void QorPresetEffectsEditor::QorParamsPanel::mouseDown (const juce::MouseEvent& e)
{
    // A popup click asks for the selected effect's options.
    if (QorBaseEditor::isPopupClick (e.mods))
    {
        cmn::postAppCommand (toCommandID (QorCommandId::SelectedEffectOptions));
        return;
    }
    // A click on the picture switches the effect, unless it is always on.
    const auto& effect = owner.shownEffect;
    // pictureArea is empty while a picture panel is shown, so a click on the panel's free margin
    // does nothing then. A type id of 0 has no switch either, as in updateEffectControls.
    if (effect == nullptr || effect->alwaysOn || effect->typeId == 0 || ! pictureArea.contains (e.getPosition()))
        return;
    // The switch is turned on a later message, after this mouse event has been dealt with. By then
    // the panel, the button or the shown effect may be gone, which is why they are tested again
    // there and not captured.
    juce::Component::SafePointer<QorParamsPanel> self (this);
    juce::MessageManager::callAsync ([self] {
        if (self == nullptr || self->owner.onOffButton == nullptr || self->owner.shownEffect == nullptr)
            return;
        auto& button = *self->owner.onOffButton;
        // A notification is asked for because effectSwitchToggled, which passes the change on,
        // hangs on the button's onStateChange.
        button.setOn (! button.isOn(), juce::sendNotification);
    });
}

//==============================================================================
QorPresetEffectsEditor::QorPresetEffectsEditor (QorDeviceManager& manager, bool onlineVariant,
                                                std::shared_ptr<QorTransport> transportToUse)
    : QorBaseEditor (manager), online (onlineVariant), transport (std::move (transportToUse))
{
    setOpaque (true);
    // The timer is set up here but not started; rebuildWhenEditEnds starts it when a rebuild has
    // to wait for a drag.
    rebuildAfterEdit.onCheck = [this] { rebuildIfEditEnded(); };
    onOffButton = std::make_unique<QorEffectOnOffButton>();

    auto* lookAndFeel = cmn::getAppLookAndFeel();
    if (lookAndFeel != nullptr)
        effectNameLabel.setFont (lookAndFeel->baseFont);
    // The name lets clicks through to the panel beneath, so that a popup click on it still reaches
    // the panel's mouseDown.
    effectNameLabel.setInterceptsMouseClicks (false, false);

    // The selected effect's item menu, aimed at the button.
    effectMenuButton.onClick = [this] {
        if (chainEditor != nullptr)
            chainEditor->showItemMenu (nullptr, &effectMenuButton);
    };
    midiButton = std::make_unique<MidiAutoAssignButton> (*this);

    // Without settings the tooltip flag keeps the value it was declared with.
    if (auto* settings = cmn::getUiSettings())
    {
        showTooltips = settings->getBoolValue (showTooltipsKey, true);
        settings->addChangeListener (this);
    }

    inputRouteButton = std::make_unique<cmn::SvgDrawableButton> (inputRouteIcon, juce::DrawableButton::ImageFitted, false, 0.2f, 0.75f);
    inputRouteButton->setTooltip (TRANS ("Input channel route"));
    inputRouteButton->onClick = [this] { onClickInputModeSelector(); };
    addAndMakeVisible (*inputRouteButton);

    dspMeter = std::make_unique<QorDspMeter> (this, &deviceManager);
    addAndMakeVisible (*dspMeter);
    // makeMeter returns null for a watcher that is missing or has no channels, so inputMeter and
    // outputMeter are tested before each use.
    inputMeter = makeMeter (deviceManager.getInputLevelWatcher(), deviceManager.getInputGain());
    outputMeter = makeMeter (deviceManager.getOutputLevelWatcher(), deviceManager.getOutputGain());
    // The names the end-to-end tests aim at.
    cmn::TestControlNames::set (onOffButton->getSwitch(), "onoff");
    cmn::TestControlNames::set (*inputRouteButton, "input route");
    if (inputMeter != nullptr)
        cmn::TestControlNames::set (*inputMeter, "input-meter");
    if (outputMeter != nullptr)
        cmn::TestControlNames::set (*outputMeter, "output-meter");

    // The editor registers after the meters are made, so that a gain change reported from now on
    // finds them in place.
    deviceManager.addListener (this);
    if (auto* settings = cmn::getUiSettings())
        checkAudioInterface = settings->getBoolValue (checkConnectionKey, true);
    // Only an editor with a transport has the warning. The first check is posted, not run inside
    // the constructor, and the weak reference covers an editor that is deleted before the message
    // arrives.
    if (transport != nullptr)
    {
        audioInterfaceWarning = std::make_unique<ConnectAudioInterfaceWarning>();
        addChildComponent (*audioInterfaceWarning);
        transport->addListener (this);
        juce::WeakReference<QorPresetEffectsEditor> weakThis (this);
        juce::MessageManager::callAsync ([weakThis] {
            if (auto* self = weakThis.get())
                self->applyOutputWarningRule();
        });
    }
    setWantsKeyboardFocus (true);
    // The meters exist by now, and this call gives them their background and opacity.
    lookAndFeelChanged();
}

// Takes the editor out of the objects that could still call it, then takes borrowed components out
// of their parents, before the members are destroyed. A new registration or callback that captures
// the editor needs its counterpart here.
QorPresetEffectsEditor::~QorPresetEffectsEditor()
{
    rebuildAfterEdit.stopTimer();
    // watchedRoot gives null once the root segment it watched has been deleted, and then there is
    // nothing left to unregister from.
    if (auto* root = watchedRoot.getComponent())
        root->removeComponentListener (&rootHeightWatch);
    if (chainEditor != nullptr)
        chainEditor->removeListener (this);
    if (bottomBar != nullptr)
    {
        bottomBar->removeListener (this);
        // The bar may hold the parameters panel as its content while docked. The panel belongs to
        // this editor, so the bar lets go of it first.
        bottomBar->setContent (nullptr);
    }
    deviceManager.removeListener (this);
    if (transport != nullptr)
        transport->removeListener (this);
    if (auto* settings = cmn::getUiSettings())
        settings->removeChangeListener (this);
    for (auto* meter : { inputMeter.get(), outputMeter.get() })
        if (meter != nullptr)
            meter->removeListener (this);
    // The widgets are shared pointers and may outlive this list, so they are told to forget the
    // editor before the list is cleared.
    for (const auto& editor : paramEditors)
    {
        editor->removeChangeListener (this);
        editor->removeListener (this);
    }
    paramEditors.clear();
    if (effectEditor != nullptr && paramsPanel != nullptr)
        paramsPanel->removeChildComponent (effectEditor.get());
    effectEditor.reset();
    shownEffectIndex = -1;
    shownEffect.reset();
    // The watcher was built on the chain's root segment and its callback captures this editor, so
    // it goes while both still exist.
    layoutLines.reset();
    onOffButton->onStateChange = nullptr;
    // The panel's children are the editor's own members: they leave it before it goes.
    if (paramsPanel != nullptr)
        paramsPanel->removeAllChildren();
}

// Builds the chain, the parameters panel and the bottom bar on the first call; later calls return
// at once. inLayout is held throughout, so bounds changes of the bar while it is being set up do
// not start a layout through childBoundsChanged.
void QorPresetEffectsEditor::createComponents()
{
    if (componentsCreated)
        return;
    componentsCreated = true;
    const juce::ScopedValueSetter<bool> layingOut (inLayout, true);

    // With no device there is no chain editor, but the panel and the bar are still made. That is
    // why the other methods test chainEditor for null.
    if (auto device = deviceManager.getDevice())
    {
        // Only the online browser's preview shows a chain that cannot be edited.
        chainEditor = std::make_unique<QorChainEditor> (device, online);
        chainEditor->setVertical (false);
        chainEditor->initialize();
        addAndMakeVisible (*chainEditor);
        chainEditor->addListener (this);
    }

    paramsPanel = std::make_unique<QorParamsPanel> (*this);
    // The controls join the panel hidden; updateEffectControls decides for each effect which of
    // them show. They remain members of this editor, not of the panel.
    paramsPanel->addChildComponent (*midiButton);
    paramsPanel->addChildComponent (effectMenuButton);
    effectNameLabel.setOpaque (false);
    effectNameLabel.setMinimumHorizontalScale (1.0f);
    effectNameLabel.setText ({}, juce::dontSendNotification);
    effectNameLabel.setJustificationType (juce::Justification::centredTop);
    paramsPanel->addChildComponent (effectNameLabel);
    paramsPanel->addChildComponent (*onOffButton);
    onOffButton->onStateChange = [this] { effectSwitchToggled(); };

    bottomBar = std::make_shared<QorBottomSideBar> (this, online ? TRANS ("Preset list") : TRANS ("Parameters"));
    bottomBar->dock (cmn::BaseDockingPanel::bottom);
    bottomBar->setOverlapMode (true);
    bottomBar->addListener (this);

    // The panel starts undocked. If the height is too small for that, the resized() inside
    // setParamsDocked posts the switch to the bar.
    setParamsDocked (false);
    // The flag already has this value, so the call has to be forced to reach the chain items and
    // the switch that were just made.
    setShowEffectTooltips (showTooltips, true);

    // Shows the effect that is selected from the start, then watches the root segment. Its present
    // height is stored first, so that the watch has something to compare a later height with and
    // refits the zoom on a change.
    if (chainEditor != nullptr)
    {
        refreshSelectedEffect();
        if (auto* root = chainEditor->rootSegment.get())
        {
            rootHeightWatch.height = root->getHeight();
            rootHeightWatch.onHeightChanged = [this] { refitChainZoom(); };
            root->addComponentListener (&rootHeightWatch);
            watchedRoot = root;
        }
        if (QorTestEvents::isEnabled() && chainEditor->rootSegment != nullptr)
            layoutLines = std::make_unique<QorLayoutLinesWatcher> (*chainEditor->rootSegment, [this] { return makeLayoutLines(); });
    }
}

//==============================================================================
// Layout

int QorPresetEffectsEditor::getBottomStrip() const
{
    // A hidden bar takes no height, so showing or hiding it changes the layout.
    // updateEffectControls lays out again for that reason.
    return bottomBar != nullptr && bottomBar->isVisible() ? cmn::BaseDockingPanel::getStripThickness() : 0;
}

// The chain gets h / 2.5 of the height, or everything above the strip when the parameters are
// docked. For h = 500 that is 200 undocked; docked with a strip of 20 it is 480.
juce::Point<int> QorPresetEffectsEditor::getChainAreaSize() const
{
    const int h = getHeight();
    const int above = h - juce::jmin (h, getBottomStrip());
    return { getWidth(), juce::jmin (above, paramsDocked ? above : juce::roundToInt (h / 2.5)) };
}

// Compares what the chain's share leaves over with the bar's thickness: at h = 500 the panel would
// have 300, and it docks if the bar needs more. The test uses the height alone and not the current
// state, so it gives the same answer docked or undocked.
bool QorPresetEffectsEditor::wantsParamsDocked() const
{
    const int h = getHeight();
    return h - juce::roundToInt (h / 2.5) < QorBottomSideBar::computeThickness();
}

// Moves the parameters panel between this editor and the bar. The flag is set before anything
// moves, because the layout and the bar's visibility are worked out from it. In each direction the
// old holder lets go of the panel before the new one takes it.
void QorPresetEffectsEditor::setParamsDocked (bool docked)
{
    if (paramsPanel == nullptr || bottomBar == nullptr)
        return;
    paramsDocked = docked;
    if (docked)
    {
        removeChildComponent (paramsPanel.get());
        bottomBar->setContent (paramsPanel.get());
        bottomBar->setVisible (true);
        bottomBar->toFront (false);
    }
    else
    {
        bottomBar->setContent (nullptr);
        bottomBar->setVisible (false);
        addAndMakeVisible (*paramsPanel);
    }
    QorTestEvents::report (juce::String ("params docked ") + (docked ? "1" : "0"));
    listeners.call ([docked] (Listener& l) { l.paramsPanelDockedChanged (docked); });
    // The bounds of the chain and the panel depend on the new state, and resized() returned early
    // when it posted this switch, so the layout is done here.
    resized();
    repaint();
}

// Stacks a button and a meter in one side column, both centred. With u = 10 a button is 18 high;
// in a column 200 high it takes that band, a gap of 3 follows, and the meter fills the 179 below.
// Without a button the meter has the whole height.
void QorPresetEffectsEditor::layoutColumn (juce::Rectangle<int> column, juce::Component* top, juce::Component* meter, int columnContent)
{
    if (column.getWidth() <= 0 || column.getHeight() <= 0 || chainEditor == nullptr)
        return;
    const int item = juce::roundToInt (1.8 * cmn::getLookAndFeelUnitHeight());
    // The meter is at most as wide as the button and at most a third of the chain, so it becomes
    // slimmer in a narrow window. The button keeps its size and stays centred over it.
    const int side = juce::jmin (columnContent, chainEditor->getWidth() / 3);
    const int x0 = column.getX() + (column.getWidth() - side) / 2;
    if (top == nullptr)
    {
        if (meter != nullptr)
            meter->setBounds (x0, column.getY(), side, column.getHeight());
        return;
    }
    const int band = juce::jmin (column.getHeight(), item);
    top->setBounds (x0 + (side - columnContent) / 2, column.getY() + (band - item) / 2, columnContent, item);
    const int gap = juce::jmin (column.getHeight() - band, item / 6);
    if (meter != nullptr)
        meter->setBounds (x0, column.getY() + band + gap, side, column.getHeight() - band - gap);
}

void QorPresetEffectsEditor::resized()
{
    // The bar is hidden before anything is measured, because getBottomStrip counts a visible bar.
    if (! paramsDocked && bottomBar != nullptr)
        bottomBar->setVisible (false);
    const juce::ScopedValueSetter<bool> layingOut (inLayout, true);
    const int w = getWidth(), h = getHeight();

    // A free height under the chain's share below the bar's thickness puts the parameters in the
    // bar, and back out once there is room again; the switch runs on the next turn of the message
    // loop, after the host's layout, and lays out again.
    if (paramsPanel != nullptr && wantsParamsDocked() != paramsDocked)
    {
        // Several resizes may each post this call before the first one runs. The second test makes
        // the later ones do nothing instead of switching back.
        juce::WeakReference<QorPresetEffectsEditor> weakThis (this);
        juce::MessageManager::callAsync ([weakThis] {
            if (auto* self = weakThis.get())
                if (self->wantsParamsDocked() != self->paramsDocked)
                    self->setParamsDocked (! self->paramsDocked);
        });
        return;
    }

    const int u = cmn::getLookAndFeelUnitHeight();
    const int g = getPanelGap();
    const int strip = getBottomStrip();
    // With w = 800, h = 500, g = 5 and no strip the chain's share is 200 high, and its area is 780
    // x 180 at (10, 10).
    const int chainHeight = juce::jmin (h - juce::jmin (h, strip), getChainAreaSize().y);
    chainArea = { 2 * g, 2 * g, juce::jmax (0, w - 4 * g), juce::jmax (0, chainHeight - 4 * g) };

    const int columnContent = juce::roundToInt (1.8 * u) * 3 / 2;
    if (chainEditor != nullptr)
    {
        // A slot for the column is kept free on each side. The left one is taken first, so in a
        // very narrow window the right one gets what is left, down to 0.
        const int slot = columnContent + 2 * sideMargin;
        const int left = juce::jmin (chainArea.getWidth(), slot);
        const int right = juce::jmin (chainArea.getWidth() - left, slot);
        {
            // After every layout the selected item shows.
            const cmn::ChainEditor::ScopedViewRestorer keepView (*chainEditor, true);
            // The chain reaches further up and down than its area: with g = 5 and an area 180 high
            // it runs from 4 to 196.
            chainEditor->setBounds (chainArea.getX() + left, g - 1, juce::jmax (0, chainArea.getWidth() - left - right),
                                    juce::jmax (0, chainArea.getHeight() + 2 * g + 2));
            chainEditor->zoomToFit (false, true);
        }
        const auto editorBounds = chainEditor->getBounds();
        // Both columns get one width, the smallest of two thirds of the height and the free space
        // on either side, so that they match. The height is multiplied before it is divided, which
        // keeps the integer rounding small.
        const int cw = juce::jmin (2 * chainArea.getHeight() / 3, editorBounds.getX() - chainArea.getX(),
                                   chainArea.getRight() - editorBounds.getRight());
        leftColumn = { editorBounds.getX() - sideMargin - cw, chainArea.getY(), juce::jmax (0, cw), chainArea.getHeight() };
        rightColumn = { editorBounds.getRight() + sideMargin, chainArea.getY(), juce::jmax (0, cw), chainArea.getHeight() };
    }
    else
    {
        leftColumn = { chainArea.getX(), chainArea.getY(), 0, chainArea.getHeight() };
        rightColumn = { chainArea.getRight(), chainArea.getY(), 0, chainArea.getHeight() };
    }
    layoutColumn (leftColumn, inputRouteButton.get(), inputMeter.get(), columnContent);
    layoutColumn (rightColumn, dspMeter.get(), outputMeter.get(), columnContent);

    // Its arrow points at the input column.
    if (audioInterfaceWarning != nullptr)
        audioInterfaceWarning->setTopLeftPosition (leftColumn.getRight(), leftColumn.getY() - 6);

    if (paramsPanel != nullptr)
    {
        if (paramsDocked)
        {
            auto whole = getLocalBounds();
            bottomBar->layoutInArea (whole, bottomBar->getCurrentSize());
        }
        else
        {
            // Continuing the example of w = 800, h = 500 and g = 5, the panel starts at y = 210
            // and is 280 high, ending 10 above the bottom edge. It is 780 wide, or 790 in the
            // online variant.
            const int panelWidth = online ? juce::jmax (0, w - 2 * g) : w - 4 * g;
            paramsPanel->setBounds (2 * g, chainHeight + 2 * g, panelWidth, juce::jmax (0, h - juce::jmin (h, strip) - chainHeight - 4 * g));
        }
    }
    if (layoutLines != nullptr)
        layoutLines->update();
}

void QorPresetEffectsEditor::paint (juce::Graphics& g)
{
    const auto* lf = cmn::getAppLookAndFeel();
    g.fillAll (lf != nullptr ? lf->panelColour : juce::Colours::darkgrey);
    const int w = getWidth(), h = getHeight();
    // The heights are worked out as in resized(), so that the two frames enclose the chain and the
    // panel. A change to one calculation has to be made in the other.
    const int chainHeight = juce::jmin (h - juce::jmin (h, getBottomStrip()), getChainAreaSize().y);
    drawFrame (g, { 0, 0, w, chainHeight });
    const int below = h - juce::jmin (h, getBottomStrip());
    const int top = juce::jmin (below, chainHeight);
    drawFrame (g, { 0, top, w, below - top });
}

void QorPresetEffectsEditor::mouseDown (const juce::MouseEvent& e)
{
    if (isPopupClick (e.mods))
    {
        if (! online)
            showPresetMenu (readCurrentCell() == QorDevice::scratchCell);
        return;
    }
    // A plain click beside the open bar folds the docked parameters away. A popup click has
    // returned by now and leaves the bar as it is.
    if (bottomBar != nullptr && bottomBar->isVisible() && bottomBar->getPanelState() != cmn::BaseDockingPanel::collapsed)
        bottomBar->setPanelState (cmn::BaseDockingPanel::collapsed, true, true);
}

void QorPresetEffectsEditor::lookAndFeelChanged()
{
    const auto* lf = cmn::getAppLookAndFeel();
    // Without the program's look-and-feel the background is fully transparent. The meter must then
    // not be opaque, or what lies behind it would not be painted.
    const auto colour = lf != nullptr ? lf->panelColour : juce::Colours::transparentBlack;
    for (auto* meter : { inputMeter.get(), outputMeter.get() })
        if (meter != nullptr)
        {
            meter->setBackgroundColour (colour);
            meter->setOpaque (colour.getAlpha() != 0);
            meter->repaint();
        }
}

void QorPresetEffectsEditor::childBoundsChanged (juce::Component* child)
{
    // Only a change that comes from outside a layout, such as the bar being opened, lays out
    // again. inLayout holds back the changes resized() itself makes, which would otherwise call it
    // again without end.
    if (child != nullptr && child == bottomBar.get() && ! inLayout)
    {
        resized();
        repaint();
    }
}

// Makes a meter with a gain slider for one watcher, or returns null when there are no channels to
// show. The slider is set without a notification, and before this editor starts to listen, so that
// showing the present gain does not count as a change of it.
std::unique_ptr<cmn::LevelWatcher::MeterCompBase> QorPresetEffectsEditor::makeMeter (const std::shared_ptr<cmn::LevelWatcher>& watcher,
                                                                                     float gain)
{
    if (watcher == nullptr || watcher->getNumChannels() < 1)
        return {};
    auto* lookAndFeel = cmn::getAppLookAndFeel();
    auto meter = std::make_unique<cmn::GainLevelMeter> (watcher->getNumChannels(),
                                                        lookAndFeel != nullptr ? lookAndFeel->panelColour : juce::Colours::transparentBlack);
    meter->setWantsKeyboardFocus (false);
    meter->setLevelWatcher (watcher.get());
    meter->setGainSliderVisible (true);
    meter->setGainSliderValueDB (dbOfGain (gain), juce::dontSendNotification);
    meter->addListener (this);
    meter->setGainPopupDisplay (true, true, this, 2000);
    addAndMakeVisible (*meter);
    return meter;
}

// The main window takes the gains when it is there; without one they go to the device manager.
void QorPresetEffectsEditor::meterGainChanged (cmn::LevelWatcher::MeterCompBase* meter, float dB)
{
    // The meter is recognised by its address. A hook, where set, takes the value in decibels; the
    // device manager takes it as a linear gain, hence the conversion.
    if (meter == inputMeter.get())
    {
        if (mainWindowHooks.inputGainChanged)
            mainWindowHooks.inputGainChanged (dB);
        else
            deviceManager.setInputGain (gainOfDb (dB), true);
    }
    else if (meter == outputMeter.get())
    {
        if (mainWindowHooks.outputGainChanged)
            mainWindowHooks.outputGainChanged (dB);
        else
            deviceManager.setOutputGain (gainOfDb (dB), true);
    }
}

void QorPresetEffectsEditor::meterGainDragEnded (cmn::LevelWatcher::MeterCompBase* meter, float startDb, float endDb)
{
    if (meter == inputMeter.get())
    {
        // The hook gets both ends of the gesture. The device manager needs the final value alone,
        // so the start is dropped there.
        if (mainWindowHooks.inputGainDragEnded)
            mainWindowHooks.inputGainDragEnded (startDb, endDb);
        else
            deviceManager.setInputGain (gainOfDb (endDb), true);
    }
    else if (meter == outputMeter.get())
    {
        if (mainWindowHooks.outputGainDragEnded)
            mainWindowHooks.outputGainDragEnded (startDb, endDb);
        else
            deviceManager.setOutputGain (gainOfDb (endDb), true);
    }
}

// The gain was already changed elsewhere and the slider only follows. Asking for no notification
// keeps the value from coming back through meterGainChanged.
void QorPresetEffectsEditor::inputGainChanged (QorDeviceManager*, float gain)
{
    if (inputMeter != nullptr)
    {
        inputMeter->setGainSliderValueDB (dbOfGain (gain), juce::dontSendNotification);
        inputMeter->repaintMeter();
    }
}

void QorPresetEffectsEditor::outputGainChanged (QorDeviceManager*, float gain)
{
    if (outputMeter != nullptr)
    {
        outputMeter->setGainSliderValueDB (dbOfGain (gain), juce::dontSendNotification);
        outputMeter->repaintMeter();
    }
}

int QorPresetEffectsEditor::getSelectedItemIndex() const noexcept
{
    return chainEditor != nullptr ? chainEditor->selectedItemIndex : -1;
}

juce::Array<cmn::ChainItemComp*> QorPresetEffectsEditor::getChainItems() const
{
    // The pointers do not own the items. Use them within the call and fetch them again after a
    // rebuild, which may have replaced the items.
    juce::Array<cmn::ChainItemComp*> result;
    if (chainEditor != nullptr)
        for (const auto& item : chainEditor->getSelectableItems())
            result.add (item.get());
    return result;
}

juce::Rectangle<int> QorPresetEffectsEditor::getChainViewBounds() const
{
    if (chainEditor == nullptr || chainEditor->viewport == nullptr)
        return {};
    const auto& view = *chainEditor->viewport;
    // The size is the viewport's visible part without its scroll bars, turned into this editor's
    // coordinates so that item bounds can be clipped against it.
    return getLocalArea (&view, juce::Rectangle<int> (view.getMaximumVisibleWidth(), view.getMaximumVisibleHeight()));
}

juce::Rectangle<int> QorPresetEffectsEditor::getChainItemBounds (int index) const
{
    const auto items = getChainItems();
    if (! juce::isPositiveAndBelow (index, items.size()) || items[index] == nullptr || ! items[index]->isVisible())
        return {};
    // An item that is partly scrolled out gives its visible part, and one that is scrolled out
    // completely gives an empty rectangle, as an invalid index does.
    return getLocalArea (items[index], items[index]->getLocalBounds()).getIntersection (getChainViewBounds());
}

void QorPresetEffectsEditor::selectionChanged (cmn::ChainEditor*)
{
    if (chainEditor == nullptr)
        return;
    // Read before the controls change, because clearEffectEditor sets shownEffectIndex to -1. The
    // comparison at the end needs the old value.
    const int previous = shownEffectIndex;
    const int index = getSelectedItemIndex();
    const auto comps = getEffectComps();
    if (juce::isPositiveAndBelow (index, comps.size()) && comps[index] != nullptr)
    {
        clearEffectEditor();
        showEffectEditor (index, comps[index]->effect);
    }
    else
    {
        clearEffectEditor();
    }
    reportChain();
    // The listeners hear of a selection only when the index differs from the one shown and the
    // change did not come from the device. Selecting item 2 while item 2 is shown sends nothing.
    if (previous != index && ! updatingFromDevice && ! chainEditor->isReadOnly())
        listeners.call ([index] (Listener& l) { l.chainSelectionChanged (index); });
}

void QorPresetEffectsEditor::chainChanged (cmn::ChainEditor*)
{
    // The controls follow the new chain in any case, even when the change came from the device.
    // The message to the listeners is what depends on its being the player's edit.
    refreshSelectedEffect();
    if (updatingFromDevice || chainEditor == nullptr || chainEditor->isReadOnly())
        return;
    listeners.call ([] (Listener& l) { l.chainChanged(); });
    sendEditMessage();
}

juce::Array<QorEffectComp*> QorPresetEffectsEditor::getEffectComps() const
{
    juce::Array<QorEffectComp*> comps;
    // An item that is not an effect is kept as null, so that an index means the same here as in
    // getChainItems.
    for (auto* item : getChainItems())
        comps.add (dynamic_cast<QorEffectComp*> (item));
    return comps;
}

// Brings the controls in line with the selection at the lowest cost. The same index with the same
// record refreshes the controls and keeps the widgets, so one that is being dragged lives on.
// Another record at the same index rebuilds them, since the old widgets hold the old record's
// parameters.
void QorPresetEffectsEditor::refreshSelectedEffect()
{
    const int index = getSelectedItemIndex();
    const auto comps = getEffectComps();
    if (juce::isPositiveAndBelow (index, comps.size()) && comps[index] != nullptr)
    {
        const auto& record = comps[index]->effect;
        if (index == shownEffectIndex && record == shownEffect)
            updateEffectControls (record);
        else
        {
            clearEffectEditor();
            showEffectEditor (index, record);
        }
        return;
    }
    clearEffectEditor();
}

void QorPresetEffectsEditor::forgetShownEffect()
{
    shownEffectIndex = -1;
    shownEffect.reset();
    if (chainEditor == nullptr)
        return;
    chainEditor->resetChain();
    if (auto* root = chainEditor->rootSegment.get())
    {
        int across = 0, preferred = 0, minimum = 0, maximum = 0;
        root->getLayoutSizes (root->isVertical(), across, preferred, minimum, maximum);
    }
}

void QorPresetEffectsEditor::showEffectEditor (int index, const std::shared_ptr<QorEffectInfo>& effect)
{
    if (online)
        return;
    // The upper limit is the number of items, one more than the last index, so an index too large
    // is stored as the count and then matches no item.
    shownEffectIndex = juce::jlimit (0, getChainItems().size(), index);
    shownEffect = effect;
    if (paramsPanel != nullptr)
    {
        // Cleared first, so that an effect whose picture cannot be found does not show the one
        // before it. The blank icon steps in when the catalogue has no valid strip for the type.
        paramsPanel->picture = {};
        if (effect != nullptr && chainEditor != nullptr)
            if (auto catalogue = chainEditor->getEffectFactory())
            {
                paramsPanel->picture = catalogue->getIconStrip (effect->typeId);
                if (! paramsPanel->picture.isValid())
                    paramsPanel->picture = catalogue->getBlankIcon();
            }
    }
    if (effect == nullptr)
    {
        clearEffectEditor();
        return;
    }

    // A registry set on this editor goes before the program-wide one. When it makes nothing for
    // the effect, the grid of single parameter editors is built instead.
    const auto& registry = effectEditorRegistry != nullptr ? *effectEditorRegistry : QorEffectEditorRegistry::getInstance();
    effectEditor = paramsPanel != nullptr ? registry.make (*this, effect) : nullptr;
    if (effectEditor != nullptr)
    {
        effectEditor->init();
        // The picture panel goes behind its siblings, so that the switch and the two buttons are
        // not covered and can still be clicked.
        for (juce::Component* button : { (juce::Component*) onOffButton.get(), (juce::Component*) &effectMenuButton, (juce::Component*) midiButton.get() })
            if (button != nullptr)
                button->toFront (false);
        effectEditor->setVisible (true);
        paramsPanel->addChildComponent (*effectEditor);
        effectEditor->toBack();
    }
    else
    {
        for (const auto& param : effect->parameters)
            addParamEditor (QorParamEditorBase::createParamEditor (param));
    }
    // Comes last, as it calls the panel's resized(), which lays out the editors made above.
    updateEffectControls (effect);
}

// Takes the shown effect off the panel and leaves the controls in the state for no effect. Calling
// it again with nothing shown does no harm, since the list is empty and the pointers are tested.
void QorPresetEffectsEditor::clearEffectEditor()
{
    if (online)
        return;
    shownEffectIndex = -1;
    shownEffect.reset();
    if (paramsPanel != nullptr)
        paramsPanel->picture = {};
    // The editors stop reporting to this editor whether a picture panel or the grid holds them.
    for (const auto& editor : paramEditors)
    {
        editor->removeChangeListener (this);
        editor->removeListener (this);
        // A widget that a picture panel holds has another parent, so only those placed directly on
        // this panel are removed from it.
        if (paramsPanel != nullptr && editor->getParentComponent() == paramsPanel.get())
            paramsPanel->removeChildComponent (editor.get());
    }
    if (effectEditor != nullptr)
    {
        if (paramsPanel != nullptr)
            paramsPanel->removeChildComponent (effectEditor.get());
        effectEditor.reset();
    }
    paramEditors.clear();
    updateEffectControls (nullptr);
}

void QorPresetEffectsEditor::addParamEditor (std::shared_ptr<QorParamEditorBase> editor)
{
    if (editor == nullptr || online)
        return;
    if (editor->showTooltip != showTooltips)
    {
        editor->showTooltip = showTooltips;
        editor->updateTooltip();
    }
    editor->addChangeListener (this);
    editor->addListener (this);
    const auto& param = editor->getParamInfo();
    // An invisible parameter keeps its hidden editor in the list. The position in the list is sent
    // to the listeners as the parameter's position, and leaving one out would shift those after
    // it.
    editor->setVisible (param == nullptr || ! param->invisible);
    if (paramsPanel != nullptr)
        paramsPanel->addChildComponent (editor.get());
    paramEditors.push_back (std::move (editor));
}

void QorPresetEffectsEditor::sendEffectParamValue (int effectIndex, int paramPosition, int value)
{
    listeners.call ([effectIndex, paramPosition, value] (Listener& l) { l.setEffectParamValue (effectIndex, paramPosition, value); });
}

// Gives the position the listeners know the parameter by, or -1 for an editor no longer in the
// list. The callers drop a report that gets -1.
int QorPresetEffectsEditor::indexOfParamEditor (const QorParamEditorBase* editor) const
{
    for (size_t i = 0; i < paramEditors.size(); ++i)
        if (paramEditors[i].get() == editor)
            return (int) i;
    return -1;
}

void QorPresetEffectsEditor::paramEditorDragStarted (QorParamEditorBase* editor)
{
    const int param = indexOfParamEditor (editor);
    if (param < 0)
        return;
    const int effect = getSelectedItemIndex();
    const int value = editor->getValue();
    // Kept until the gesture ends, where it decides whether anything changed.
    editStartValue = value;
    listeners.call ([effect, param, value] (Listener& l) { l.paramChangeStarted (effect, param, value); });
}

void QorPresetEffectsEditor::paramEditorDragEnded (QorParamEditorBase* editor)
{
    const int param = indexOfParamEditor (editor);
    if (param < 0)
        return;
    const int effect = getSelectedItemIndex();
    const int value = editor->getValue();
    // Compares the two ends and not the way between: a drag from 40 to 70 and back to 40 ends with
    // changed = false.
    const bool changed = value != editStartValue;
    listeners.call ([effect, param, value, changed] (Listener& l) { l.paramChangeEnded (effect, param, value, changed); });
    editStartValue = -1;
    if (QorTestEvents::isEnabled())
        QorTestEvents::report ("param " + juce::String (effect) + " " + juce::String (param) + " " + juce::String (value));
}

void QorPresetEffectsEditor::paramEditorValueChanged (QorParamEditorBase* editor)
{
    const int param = indexOfParamEditor (editor);
    // A widget set from the device reports its change here too. Without this test the value would
    // go back to the listeners as a new edit.
    if (param < 0 || updatingFromDevice)
        return;
    const int effect = getSelectedItemIndex();
    const auto& info = editor->getParamInfo();
    // For a memory block the number in the widget is only the block's hash, so the block itself is
    // sent. The lambda holds its own copy of the pointer.
    if (info != nullptr && info->type == QorParamInfo::typeMemoryBlock)
    {
        auto block = info->memoryBlock;
        listeners.call ([effect, param, block] (Listener& l) { l.paramMemBlockChanged (effect, param, block); });
        return;
    }
    const int value = editor->getValue();
    listeners.call ([effect, param, value] (Listener& l) { l.setEffectParamValue (effect, param, value); });
}

void QorPresetEffectsEditor::setShowEffectTooltips (bool show, bool force)
{
    if (show == showTooltips && ! force)
        return;
    showTooltips = show;
    onOffButton->getSwitch().setTooltip (show ? TRANS ("Turning On/Off the effect processing") : juce::String());
    // Items and widgets keep flags of their own, so those that already agree are skipped unless
    // the call is forced.
    if (chainEditor != nullptr && (chainEditor->showEffectTooltips != show || force))
    {
        chainEditor->showEffectTooltips = show;
        for (auto* item : getEffectComps())
            if (item != nullptr)
                item->updateTooltip();
    }
    for (const auto& editor : paramEditors)
        if (editor->showTooltip != show || force)
        {
            editor->showTooltip = show;
            editor->updateTooltip();
        }
}

// Sets the switch, the name, the picture and the bar's caption for one effect, or for none when it
// is null. It runs after each change of the shown effect and also when only its on state changed,
// so it has to work with widgets that stay.
void QorPresetEffectsEditor::updateEffectControls (const std::shared_ptr<QorEffectInfo>& effect)
{
    const bool wasOn = onOffButton->isOn();
    if (effect != nullptr)
    {
        if (onOffButton->effect != effect)
            onOffButton->effect = effect;
        // The record holds its state as a number, and more than 0.5 means on. No notification is
        // asked for, because the switch follows the record here and this is not a click.
        onOffButton->setOn (effect->on > 0.5f, juce::dontSendNotification);
        onOffButton->setVisible (! effect->alwaysOn && effect->typeId != 0);
        onOffButton->updateControlledLed();
        // The chain draws the state as well and is repainted when the switch has turned. wasOn was
        // read at the top, before setOn.
        if (wasOn != onOffButton->isOn() && chainEditor != nullptr)
            chainEditor->repaint();
    }
    else
    {
        onOffButton->effect.reset();
        onOffButton->updateControlledLed();
        onOffButton->setVisible (false);
    }
    // The name and description show while no picture panel takes the place.
    if (effect != nullptr && effect->typeId != 0)
    {
        effectNameLabel.setText (effect->name + ":  " + effect->description, juce::dontSendNotification);
        effectNameLabel.setVisible (effectEditor == nullptr);
    }
    else
    {
        effectNameLabel.setVisible (false);
    }
    if (paramsPanel != nullptr)
        paramsPanel->repaint (paramsPanel->getPictureArea());
    // The picture panels draw their own menu and controller buttons; these two stay hidden.
    midiButton->setVisible (false);
    effectMenuButton.setVisible (false);

    if (bottomBar != nullptr)
    {
        // A new layout is needed only if the bar came or went, as that changes the strip's height.
        const bool wasVisible = bottomBar->isVisible();
        bottomBar->setVisible (paramsDocked);
        bottomBar->setCaption (effect != nullptr ? effect->name + TRANS (" parameters") : TRANS ("No parameters"));
        if (wasVisible != bottomBar->isVisible())
        {
            resized();
            repaint();
        }
    }
    if (paramsPanel != nullptr)
    {
        // Called directly because the set of visible editors can change while the panel keeps its
        // size, and JUCE calls resized() only for a new size.
        paramsPanel->resized();
        paramsPanel->repaint();
    }
    if (QorTestEvents::isEnabled())
    {
        const bool on = effect != nullptr && onOffButton->isOn();
        QorTestEvents::report ("shown " + juce::String (shownEffectIndex) + (on ? " 1" : " 0"));
        QorTestEvents::report (juce::String ("effect switch ") + (effect == nullptr ? "none" : on ? "on" : "off"));
        reportLedsSoon();
    }
}

void QorPresetEffectsEditor::reportLedsSoon()
{
    // The exchange sets the flag and returns its old value in one step, so a burst of calls posts
    // a single report. reportLeds clears the flag again.
    if (! QorTestEvents::isEnabled() || std::exchange (ledsReportPending, true))
        return;
    // A rebuild clears the lamps and makes them again within one message: only what stays is
    // reported.
    juce::Component::SafePointer<QorPresetEffectsEditor> safeThis (this);
    juce::MessageManager::callAsync ([safeThis] {
        if (safeThis != nullptr)
            safeThis->reportLeds();
    });
}

// Reports the difference from the last time. The key is effect index and parameter index, such as
// "2 5"; a lamp that is gone is reported as none, a new or changed one with its text, and one that
// stayed the same is left out.
void QorPresetEffectsEditor::reportLeds()
{
    ledsReportPending = false;
    std::map<juce::String, juce::String> lit;
    const auto add = [this, &lit] (const QorControlledLed* led) {
        if (led != nullptr && shownEffectIndex >= 0)
            lit[juce::String (shownEffectIndex) + " " + juce::String (led->getParamIndex())] = led->getLedText();
    };
    if (onOffButton != nullptr)
        add (onOffButton->getLed());
    for (const auto& editor : paramEditors)
        if (editor != nullptr)
            add (editor->getControlledLed());

    for (const auto& [key, text] : reportedLeds)
        if (lit.find (key) == lit.end())
            QorTestEvents::report ("led " + key + " none");
    for (const auto& [key, text] : lit)
        if (const auto it = reportedLeds.find (key); it == reportedLeds.end() || it->second != text)
            QorTestEvents::report ("led " + key + " " + text);
    // The new state becomes the base for the next comparison, and only after both loops have used
    // the old one.
    reportedLeds = std::move (lit);
}

// Carries a turn of the switch into the record, which the chain item shares, and then to the
// listeners. The record and the display are changed first, and also when the message is held back
// because the device caused the turn or the chain is read-only.
void QorPresetEffectsEditor::effectSwitchToggled()
{
    auto shown = onOffButton->effect;
    if (shown == nullptr || chainEditor == nullptr)
        return;
    const bool on = onOffButton->isOn();
    shown->on = on ? 1.0f : 0.0f;
    // The header follows the record now: the device's update finds it already in that state.
    updateEffectControls (shown);
    chainEditor->repaint();
    if (updatingFromDevice || chainEditor->isReadOnly())
        return;
    const int selected = getSelectedItemIndex();
    // The selection is checked against the items, since it may be -1 or lie past the last one.
    if (juce::isPositiveAndBelow (selected, getChainItems().size()))
        listeners.call ([selected, on] (Listener& l) { l.setEffectState (selected, on); });
}

// Runs when the root segment's height changes, for instance when a row is added, so that the chain
// fits its area again without a resize of the editor.
void QorPresetEffectsEditor::refitChainZoom()
{
    if (chainEditor != nullptr)
        chainEditor->zoomToFit (false, true);
}

void QorPresetEffectsEditor::zoomScaleChanged (cmn::ChainEditor*)
{
    if (layoutLines != nullptr)
        layoutLines->update();
}

void QorPresetEffectsEditor::reportChain()
{
    if (chainEditor == nullptr || ! QorTestEvents::isEnabled())
        return;
    QorTestEvents::report ("chain " + juce::String (getChainItems().size()) + " selected " + juce::String (getSelectedItemIndex()));
}

juce::StringArray QorPresetEffectsEditor::makeLayoutLines() const
{
    juce::StringArray lines;
    if (chainEditor == nullptr || ! isShowing())
        return lines;
    // The view follows a new zoom on a posted call: until then the items lie at the old scale,
    // where no one sees them. An empty batch now; the watcher looks again.
    if (auto* root = chainEditor->rootSegment.get();
        root != nullptr && std::abs (root->getTransform().mat00 - chainEditor->zoomScale) > 1.0e-4f)
        return lines;
    const auto text = [] (juce::Rectangle<int> r) {
        return juce::String (r.getX()) + " " + juce::String (r.getY()) + " " + juce::String (r.getWidth()) + " " + juce::String (r.getHeight());
    };
    const auto items = getChainItems();
    // First the rows that show, of the chain (item -1) and of each splitter, and their add
    // buttons: "chain row <item> <row> x y w h", "chain add <item> <row> x y w h". The items'
    // lines come right before the view's.
    const auto addRows = [&lines, &text] (const cmn::ChainSegment& segment, int index) {
        const auto& rows = segment.getBranches();
        for (int r = 0; r < rows.size(); ++r)
        {
            auto* row = rows[r];
            if (row == nullptr || ! row->isShowing())
                continue;
            const auto where = juce::String (index) + " " + juce::String (r) + " ";
            // The lines use screen coordinates, so a row or button that is not showing was left
            // out before this point.
            lines.add ("chain row " + where + text (row->getScreenBounds()));
            if (auto* add = row->getAddItemButton(); add != nullptr && add->isShowing())
                lines.add ("chain add " + where + text (add->getScreenBounds()));
        }
    };
    if (auto* root = chainEditor->rootSegment.get())
        addRows (*root, -1);
    for (int i = 0; i < items.size(); ++i)
        if (auto* segment = dynamic_cast<const cmn::ChainSegment*> (items[i]))
            addRows (*segment, i);
    for (int i = 0; i < items.size(); ++i)
        if (auto* effectComp = dynamic_cast<QorEffectComp*> (items[i]); effectComp != nullptr && effectComp->effect != nullptr)
            lines.add ("chain item " + juce::String (i) + " " + QorEffectFactory::formatUsageId ((std::int32_t) effectComp->effect->typeId) + " "
                       + text (items[i]->getScreenBounds()));
    // The bypass switches that show: effect index, row, 1 while the row processes, 0 bypassed.
    for (int i = 0; i < items.size(); ++i)
        if (auto* segment = dynamic_cast<QorChainSegmentComp*> (items[i]))
            for (int branch = 0; branch < 2; ++branch)
                if (auto* button = segment->getBypassButton (branch); button != nullptr && button->isShowing())
                    lines.add ("bypass " + juce::String (i) + " " + juce::String (branch) + " "
                               + (segment->isBranchBypassed (branch) ? "0 " : "1 ") + text (button->getScreenBounds()));
    // The view's bounds count from this editor's corner; adding the editor's screen position
    // brings them in line with the items above.
    lines.add ("chain view " + text (getChainViewBounds() + getScreenPosition()));
    return lines;
}

// Offers the controller entry for an effect as a whole (a null param) or for a parameter that can
// be automated and holds no memory block. The reset entry appears only when the value differs from
// the default. The ids 2 and 1 are what applyParamMenuResult tests, and the menu may be empty.
juce::PopupMenu QorPresetEffectsEditor::makeParamMenu (const std::shared_ptr<QorParamInfo>& param) const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&juce::LookAndFeel::getDefaultLookAndFeel());
    if (midiButton != nullptr && (param == nullptr || (param->automatable && param->memoryBlock == nullptr)))
        menu.addItem (2, midiButton->getTooltip() + "...");
    if (param != nullptr && param->memoryBlock == nullptr && param->defaultStep != param->getRoundedValue())
        menu.addItem (1, TRANS ("Reset to default value"));
    return menu;
}

void QorPresetEffectsEditor::showParamMenu (const std::shared_ptr<QorParamInfo>& param)
{
    auto menu = makeParamMenu (param);
    if (menu.getNumItems() == 0)
        return;
    // The menu answers after this method has returned. The editor may be gone by then, so it is
    // held by a safe pointer, while the parameter is kept alive by the captured shared pointer.
    juce::Component::SafePointer<QorPresetEffectsEditor> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(), [self, param] (int result) {
        if (self != nullptr)
            self->applyParamMenuResult (result, param);
    });
}

void QorPresetEffectsEditor::applyParamMenuResult (int result, const std::shared_ptr<QorParamInfo>& param)
{
    if (result == 2)
    {
        showControllerAssignments (param);
        return;
    }
    // A dismissed menu gives 0 and ends here.
    if (result != 1 || param == nullptr)
        return;
    // The effect may have been changed while the menu was open. If no widget holds the parameter
    // any more, the loop finds nothing and nothing is reset.
    for (const auto& editor : paramEditors)
        if (editor != nullptr && editor->getParamInfo() == param)
        {
            editor->setValue (param->defaultStep);
            paramEditorValueChanged (editor.get());
            // A reset is a whole edit: it ends with the line a gesture ends with.
            if (QorTestEvents::isEnabled())
                QorTestEvents::report ("param " + juce::String (getSelectedItemIndex()) + " "
                                       + juce::String (indexOfParamEditor (editor.get())) + " " + juce::String (editor->getValue()));
            return;
        }
}

// Turns a parameter into a row number: -1 for the effect as a whole, the widget's position for a
// parameter found, and -2 when it has no widget or the selection lies past the last effect. With 4
// effects, an effect index of 4 gives -2 for any parameter.
int QorPresetEffectsEditor::getControllerRow (const std::shared_ptr<QorParamInfo>& param, int effectIndex, int effectCount) const
{
    if (param == nullptr)
        return -1;
    if (effectIndex < effectCount)
        for (size_t i = 0; i < paramEditors.size(); ++i)
            if (paramEditors[i] != nullptr && paramEditors[i]->getParamInfo() == param)
                return (int) i;
    return -2;
}

void QorPresetEffectsEditor::showControllerAssignments (const std::shared_ptr<QorParamInfo>& param)
{
    auto preset = getEditedPresetData();
    if (preset == nullptr)
        return;
    const int effectIndex = preset->chainSelection;
    const int row = getControllerRow (param, effectIndex, QorEffectInfoSet::collectEffects (preset->chain, true).size());
    openControllerAssignments (preset, effectIndex, row);
}

void QorPresetEffectsEditor::openControllerAssignments (std::shared_ptr<QorPresetData> preset, int effectIndex, int row)
{
    // Reported first, so that the menu and the lamps can be followed; the editor screen then opens
    // its controller-assignment window on the copy.
    if (QorTestEvents::isEnabled())
        QorTestEvents::report ("controller assignments " + juce::String (effectIndex) + " " + juce::String (row));
    // The screen is looked for among the parents, so an editor that is not inside one opens
    // nothing.
    if (auto* screen = findParentComponentOfClass<QorEditorManager>())
        screen->showControllerAssignments (std::move (preset), effectIndex, row);
}

// Serves two kinds of sender. A parameter widget means an edit that has to be passed on; the
// settings mean that a preference may have changed, and the values are read again and compared,
// because a change message does not say which one it was.
void QorPresetEffectsEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (dynamic_cast<QorParamEditorBase*> (source) != nullptr)
    {
        sendEditMessage();
        return;
    }
    auto* settings = cmn::getUiSettings();
    if (settings == nullptr || source != settings)
        return;
    setShowEffectTooltips (settings->getBoolValue (showTooltipsKey, true), false);
    const bool check = settings->getBoolValue (checkConnectionKey, true);
    if (check == checkAudioInterface)
        return;
    checkAudioInterface = check;
    applyOutputWarningRule();
}

// Mutes the output and shows the warning while the check is on and the transport does not rule out
// a microphone as input. With the check off, or with another input, both are taken back. Missing
// settings count as the check being on.
void QorPresetEffectsEditor::applyOutputWarningRule()
{
    if (transport == nullptr)
        return;
    auto* settings = cmn::getUiSettings();
    const bool check = settings == nullptr || settings->getBoolValue (checkConnectionKey, true);
    const bool mute = check && ! transport->isInputNotMicrophone();
    if (audioInterfaceWarning != nullptr)
    {
        audioInterfaceWarning->setVisible (mute);
        if (mute)
            audioInterfaceWarning->toFront (false);
    }
    transport->setOutputMute (mute, true);
}

// Returns a copy of the device's edited preset with the chain as it stands on the screen, which
// may be ahead of the device. The chain is written into the clone, so the device's preset stays as
// it is. Null without a device or an edited preset.
std::shared_ptr<QorPresetData> QorPresetEffectsEditor::getEditedPresetData() const
{
    auto device = deviceManager.getDevice();
    if (device == nullptr)
        return {};
    auto edited = device->getEditedPreset();
    auto copy = edited != nullptr ? edited->clone() : nullptr;
    if (copy != nullptr && chainEditor != nullptr)
        chainEditor->updatePresetFromChain (copy);
    return copy;
}

void QorPresetEffectsEditor::updateFromDevice (const std::shared_ptr<QorPresetData>& preset, QorChangeFlags flags)
{
    if (chainEditor == nullptr)
        return;
    // Set for the whole update and put back on leaving, even on an early return, so that the
    // handlers called meanwhile take none of it for an edit of the player.
    const juce::ScopedValueSetter<bool> applying (updatingFromDevice, true);
    if (flags.has (QorChangeFlags::structure))
        rebuildFromDevice (preset);
    else
        rebindFromDevice (preset);
}

// Shows a preset in one of three ways. The same cell with an equal chain keeps its items and gives
// them the new records. A different chain during a drag is put off until the drag is over.
// Otherwise the items are thrown away and built again, and so they are for another cell, even
// during a drag.
void QorPresetEffectsEditor::rebuildFromDevice (const std::shared_ptr<QorPresetData>& preset)
{
    // A rebuild that was waiting is settled by this call, or asked for again further down.
    rebuildAfterEdit.stopTimer();
    bool cellSwitched = false;
    if (chainEditor->isReadOnly())
    {
        if (chainEditor->viewport != nullptr)
            chainEditor->viewport->setViewPosition (0, 0);
    }
    else if (preset != nullptr && preset->cellIndex != shownCell)
    {
        shownCell = preset->cellIndex;
        cellSwitched = true;
    }

    // The same cell with the same effects in the same places (the device taking in an edit made
    // here): the items stay, so that an item being pressed or dragged lives on.
    if (! cellSwitched && ! chainEditor->isReadOnly() && rebindIfSameChain (preset))
    {
        refreshSelectedEffect();
        reportChain();
        repaint();
        return;
    }

    // Another chain while the player drags or drops an item of this one: the items stay until
    // the edit has been taken in.
    if (! cellSwitched && ! chainEditor->isReadOnly() && chainEditor->isChangingChain())
    {
        rebuildWhenEditEnds();
        return;
    }

    {
        // The restorer encloses the whole exchange including resized(), so that its destructor
        // works on the new chain at its final size.
        const cmn::ChainEditor::ScopedViewRestorer keepView (*chainEditor, cellSwitched);
        // The shown effect and its widgets go before the chain is filled again, so that no control
        // is left on a record of the old one. A null preset stops there and leaves the chain
        // empty.
        forgetShownEffect();
        clearEffectEditor();
        if (preset != nullptr)
        {
            chainEditor->updateChainFromPreset (preset);
            if (! getChainItems().isEmpty())
                refreshSelectedEffect();
        }
        resized();
    }
    QorTestEvents::report ("rebuild " + juce::String (preset != nullptr ? preset->cellIndex : -1));
    reportChain();
    if (layoutLines != nullptr)
    {
        layoutLines->forget();
        layoutLines->update();
    }
    repaint();
}

// Gives the present items new records without building the chain again. It is used when no
// structure change was reported, and still compares first, because items and records are paired by
// index alone. A preset without items is ignored.
void QorPresetEffectsEditor::rebindFromDevice (const std::shared_ptr<QorPresetData>& preset)
{
    if (preset == nullptr || preset->chain.items.isEmpty())
        return;
    const auto effects = QorEffectInfoSet::collectEffects (preset->chain, true);
    const auto comps = getEffectComps();
    // Items that do not stand for the records, index by index, never take them: while the player
    // drags or drops an item they are left as the pointer put them and the chain is rebuilt once
    // the edit has been taken in, otherwise it is rebuilt now.
    const bool changing = ! chainEditor->isReadOnly() && chainEditor->isChangingChain();
    if (! itemsMatchRecords (comps, effects, changing))
    {
        if (changing)
            rebuildWhenEditEnds();
        else
            rebuildFromDevice (preset);
        return;
    }
    rebuildAfterEdit.stopTimer();
    // The limit allows the number of items itself: with 4 items a selection of 9 becomes 4, which
    // stands for no item, and refreshSelectedEffect then clears the controls.
    const int selected = juce::jlimit (0, comps.size(), (int) preset->chainSelection);
    for (int i = 0; i < juce::jmin (effects.size(), comps.size()); ++i)
        if (effects[i] != nullptr && comps[i] != nullptr)
            comps[i]->setEffect (effects[i]);
    // Set without a notification, so the controls are refreshed by hand in the next step.
    chainEditor->setSelectedItemIdx (selected, juce::dontSendNotification);
    refreshSelectedEffect();
    reportChain();
    repaint();
}

void QorPresetEffectsEditor::rebuildWhenEditEnds()
{
    // A timer that is already running is left alone. Starting it again on each update would push
    // the check back as long as updates keep coming.
    if (! rebuildAfterEdit.isTimerRunning())
        rebuildAfterEdit.startTimer (editCheckMs);
}

void QorPresetEffectsEditor::rebuildIfEditEnded()
{
    if (chainEditor == nullptr)
    {
        rebuildAfterEdit.stopTimer();
        return;
    }
    // The timer keeps running here, so the question is asked again after the next period.
    if (chainEditor->isChangingChain())
        return;
    rebuildAfterEdit.stopTimer();
    // The preset is fetched now and not kept from the update that was put off, since the device
    // has taken in the edit meanwhile. It is cloned under the device lock and used after the lock
    // is released.
    std::shared_ptr<QorPresetData> preset;
    if (deviceManager.isDeviceOpen())
    {
        const QorScopedDeviceLock lock (&deviceManager);
        auto device = deviceManager.getDevice();
        if (auto edited = device != nullptr ? device->getEditedPreset() : nullptr)
            preset = edited->clone();
    }
    if (preset == nullptr)
        return;
    const juce::ScopedValueSetter<bool> applying (updatingFromDevice, true);
    rebuildFromDevice (preset);
}

// Takes over changes that leave the chain's structure alone. Several flags may come in one call,
// and each has its own step that touches only what belongs to it. Items and records are paired by
// index, so during a drag that no longer matches nothing is copied and a rebuild is put off
// instead.
void QorPresetEffectsEditor::updateEffectStates (const std::shared_ptr<QorPresetData>& preset, QorChangeFlags flags)
{
    if (preset == nullptr || chainEditor == nullptr)
        return;
    // Whatever the widgets and the switch do while they follow goes nowhere.
    const juce::ScopedValueSetter<bool> applying (updatingFromDevice, true);
    const auto effects = QorEffectInfoSet::collectEffects (preset->chain, true);
    const auto items = getChainItems();
    const auto comps = getEffectComps();
    // Items the player is moving stand for other records than those at their indexes.
    if (! chainEditor->isReadOnly() && chainEditor->isChangingChain() && ! itemsMatchRecords (comps, effects, true))
    {
        rebuildWhenEditEnds();
        return;
    }
    // Items and records can differ in number outside a drag too, so the loops run to the smaller
    // count.
    const int count = juce::jmin (effects.size(), comps.size());
    const auto recordAt = [&comps] (int i) -> QorEffectInfo* {
        return comps[i] != nullptr ? comps[i]->effect.get() : nullptr;
    };
    const auto repaintItem = [&items] (int i) {
        if (juce::isPositiveAndBelow (i, items.size()) && items[i] != nullptr)
            items[i]->repaint();
    };

    if (flags.has (QorChangeFlags::onOff))
        for (int i = 0; i < count; ++i)
        {
            // The item's own record is changed in place and not replaced, and equal states are
            // skipped. An update that repeats what the player just did therefore draws and reports
            // nothing.
            auto* shown = recordAt (i);
            if (shown == nullptr || effects[i] == nullptr || shown->isOn() == effects[i]->isOn())
                continue;
            const bool on = effects[i]->isOn();
            shown->on = on ? 1.0f : 0.0f;
            // The switch stays on the item's record, which a toggle of the player then changes.
            if (i == shownEffectIndex)
            {
                updateEffectControls (comps[i]->effect);
                repaint();
            }
            repaintItem (i);
            QorTestEvents::report ("effect " + juce::String (i) + (on ? " 1" : " 0"));
        }

    // Works on splitters alone and takes over their two bypass parameters. Other values wait for
    // the paramValue flag.
    if (flags.has (QorChangeFlags::branchView))
        for (int i = 0; i < count; ++i)
            if (auto* shown = recordAt (i); shown != nullptr && effects[i] != nullptr && isSplitter (*shown)
                && takeBranchBypass (*shown, *effects[i]))
                showBranchBypass (comps[i]);

    if (flags.has (QorChangeFlags::paramValue))
        followParamValues (effects, comps);

    if (flags.has (QorChangeFlags::branchBypass))
        chainEditor->repaint();
    if (layoutLines != nullptr && flags.has (QorChangeFlags::branchView | QorChangeFlags::paramValue | QorChangeFlags::branchBypass))
        layoutLines->update();

    if (flags.has (QorChangeFlags::ctrlBindings))
    {
        // The records get the new bindings before the lamps are updated, because the lamps read
        // them.
        followCtrlBindings (comps);
        onOffButton->updateControlledLed();
        for (const auto& editor : paramEditors)
            if (editor != nullptr)
                editor->updateControlledLed();
        for (int i = 0; i < items.size(); ++i)
            repaintItem (i);
        repaint();
        reportLedsSoon();
    }
}

// Takes any chain item: one that is not a segment, or is null, leaves just the chain to be
// repainted.
void QorPresetEffectsEditor::showBranchBypass (QorEffectComp* comp)
{
    // The switches and the veils of the rows follow the record at once.
    if (auto* segment = dynamic_cast<QorChainSegmentComp*> (comp))
    {
        segment->updateBypassButtons();
        segment->repaint();
    }
    chainEditor->repaint();
}

bool QorPresetEffectsEditor::isSplitter (const QorEffectInfo& effect) noexcept
{
    return effect.typeId == QorEffectFactory::splitterTypeId;
}

bool QorPresetEffectsEditor::takeBranchBypass (QorEffectInfo& shown, const QorEffectInfo& fresh)
{
    bool changed = false;
    // Positions 0 and 3 hold the bypass values of the two rows. A parameter that is not there
    // counts as 0, so going from 0 to 1 is a change, while a missing one against a 0 is none.
    for (const int k : { 0, 3 })
    {
        auto* target = shown.getParameter (k);
        const auto* source = fresh.getParameter (k);
        const int now = target != nullptr ? target->getRoundedValue() : 0;
        const int next = source != nullptr ? source->getRoundedValue() : 0;
        if (now == next)
            continue;
        if (target != nullptr)
            target->value = next;
        changed = true;
    }
    return changed;
}

// Works in two passes: first the widgets of the shown effect, then the records of the chain items.
// Widget and item can share one parameter, so with the passes the other way round the values would
// already look equal and the widget would not be redrawn. The caller holds updatingFromDevice,
// which keeps the setValue calls from being reported as edits.
void QorPresetEffectsEditor::followParamValues (const juce::Array<std::shared_ptr<QorEffectInfo>>& effects,
                                                const juce::Array<QorEffectComp*>& comps)
{
    // The shown effect's widgets first, compared before the records change under them.
    if (juce::isPositiveAndBelow (shownEffectIndex, effects.size()) && effects[shownEffectIndex] != nullptr)
    {
        const auto& fresh = *effects[shownEffectIndex];
        const bool splitter = isSplitter (fresh);
        // The pairing is by position, and the smaller count guards against an effect with more
        // parameters than widgets or the reverse.
        const size_t widgets = juce::jmin (fresh.parameters.size(), paramEditors.size());
        for (size_t k = 0; k < widgets; ++k)
        {
            const auto& editor = paramEditors[k];
            const auto& source = fresh.parameters[k];
            if (editor == nullptr || source == nullptr)
                continue;
            const int next = source->getRoundedValue();
            if (source->type == QorParamInfo::typeMemoryBlock)
            {
                const auto& param = editor->getParamInfo();
                // Another block, even one of the same size, is another impulse.
                if (param == nullptr || param->memoryBlock == source->memoryBlock)
                    continue;
                // The block goes into the parameter itself, and its hash becomes the number the
                // widget holds; no block gives 0. setValue then reads the number just stored.
                param->memoryBlock = source->memoryBlock;
                param->value = source->memoryBlock != nullptr ? source->memoryBlock->getHash() : 0;
                editor->setValue (param->getRoundedValue());
                editor->repaint();
                continue;
            }
            // Unchanged widgets are left alone, which saves the repaint and a report line.
            if (editor->getValue() == next)
                continue;
            editor->setValue (next);
            editor->repaint();
            // The same line a gesture ends with, so that a value coming back (an undo, a
            // controller) can be followed too.
            if (QorTestEvents::isEnabled())
                QorTestEvents::report ("param " + juce::String (shownEffectIndex) + " " + juce::String ((int) k) + " " + juce::String (next));
            if (splitter && (k == 0 || k == 3))
                chainEditor->repaint();
        }
    }

    // Every item's record takes the new values, so that the next structural edit, which writes
    // the items back into the cell, keeps what a controller or an undo changed meanwhile.
    const int count = juce::jmin (effects.size(), comps.size());
    for (int i = 0; i < count; ++i)
    {
        auto* shown = comps[i] != nullptr ? comps[i]->effect.get() : nullptr;
        if (shown == nullptr || effects[i] == nullptr)
            continue;
        const auto& fresh = *effects[i];
        bool bypassChanged = false;
        // A record with fewer parameters than the other is followed as far as both go.
        const size_t params = juce::jmin (shown->parameters.size(), fresh.parameters.size());
        for (size_t k = 0; k < params; ++k)
        {
            auto& target = shown->parameters[k];
            const auto& source = fresh.parameters[k];
            if (target == nullptr || source == nullptr)
                continue;
            if (source->type == QorParamInfo::typeMemoryBlock)
            {
                // The pointers are compared, not the contents. The shown effect's block may
                // already have been taken over in the first pass and is then skipped.
                if (target->memoryBlock != source->memoryBlock)
                {
                    target->memoryBlock = source->memoryBlock;
                    target->value = source->memoryBlock != nullptr ? source->memoryBlock->getHash() : 0;
                }
                continue;
            }
            const int next = source->getRoundedValue();
            // Both sides are compared as rounded values, so a difference that rounding removes
            // does not overwrite the stored one.
            if (target->getRoundedValue() == next)
                continue;
            target->value = next;
            bypassChanged = bypassChanged || (isSplitter (*shown) && (k == 0 || k == 3));
        }
        // Done once after the loop, so an item whose two bypass values both changed is redrawn a
        // single time.
        if (bypassChanged)
            showBranchBypass (comps[i]);
    }
}

// Copies the controller bindings from the device's edited preset into the items' records. The
// update's own preset is not used for this, and without an open device nothing changes.
void QorPresetEffectsEditor::followCtrlBindings (const juce::Array<QorEffectComp*>& comps)
{
    if (! deviceManager.isDeviceOpen())
        return;
    juce::Array<std::shared_ptr<QorEffectInfo>> effects;
    {
        // The device lock is held only while the effects are collected. The shared pointers in the
        // array keep the records alive afterwards, so the copying does not hold the device up.
        const QorScopedDeviceLock lock (&deviceManager);
        auto device = deviceManager.getDevice();
        auto edited = device != nullptr ? device->getEditedPreset() : nullptr;
        if (edited == nullptr)
            return;
        effects = QorEffectInfoSet::collectEffects (edited->chain, true);
    }
    const int count = juce::jmin (effects.size(), comps.size());
    for (int i = 0; i < count; ++i)
    {
        auto* shown = comps[i] != nullptr ? comps[i]->effect.get() : nullptr;
        auto* fresh = effects[i].get();
        // An item may stand for the very record the device uses; it then has the bindings already.
        if (shown == nullptr || fresh == nullptr || shown == fresh)
            continue;
        // Each list is copied under its own lock, for no longer than the copy takes, and swapped
        // into the item's record after both locks are released.
        juce::Array<QorCtrlBinding> list1, list2;
        {
            const juce::ScopedLock lock (fresh->ctrlLock1);
            list1 = fresh->ctrlBindings1;
        }
        {
            const juce::ScopedLock lock (fresh->ctrlLock2);
            list2 = fresh->ctrlBindings2;
        }
        shown->ctrlBindings1.swapWith (list1);
        shown->ctrlBindings2.swapWith (list2);
        // The marks the lamps read follow the lists.
        shown->onOffBoundByList1 = fresh->onOffBoundByList1;
        shown->onOffBoundByList2 = fresh->onOffBoundByList2;
        const size_t params = juce::jmin (shown->parameters.size(), fresh->parameters.size());
        for (size_t k = 0; k < params; ++k)
            if (shown->parameters[k] != nullptr && fresh->parameters[k] != nullptr)
            {
                shown->parameters[k]->boundByList1 = fresh->parameters[k]->boundByList1;
                shown->parameters[k]->boundByList2 = fresh->parameters[k]->boundByList2;
            }
    }
}

// Keeps the items if the preset describes the chain they already show, with the same bindings. All
// pairs are checked before the first record is handed over, so a mismatch at the last item returns
// false with no item changed, and the caller can still rebuild.
bool QorPresetEffectsEditor::rebindIfSameChain (const std::shared_ptr<QorPresetData>& preset)
{
    if (preset == nullptr || chainEditor == nullptr)
        return false;
    const auto items = getChainItems();
    const auto effects = QorEffectInfoSet::collectEffects (preset->chain, true);
    if (items.size() != effects.size())
        return false;
    juce::Array<QorEffectComp*> comps;
    for (int i = 0; i < items.size(); ++i)
    {
        auto* comp = dynamic_cast<QorEffectComp*> (items[i]);
        if (comp == nullptr || comp->effect == nullptr || effects[i] == nullptr || ! comp->effect->isSameAs (effects[i])
            || ! comp->effect->hasSameCtrlBindings (effects[i]))
            return false;
        comps.add (comp);
    }
    for (int i = 0; i < comps.size(); ++i)
        comps[i]->setEffect (effects[i]);
    // The selection is set without a notification, so the follow-up work on the selection and the
    // item indexes is asked for directly.
    chainEditor->setSelectedItemIdx (preset->chainSelection, juce::dontSendNotification);
    chainEditor->updateSelectionAfterChange();
    chainEditor->updateEffectIndexes();
    return true;
}
} // namespace qor
