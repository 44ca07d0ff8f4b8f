#include "ui/main/QorPresetEffectsEditor.h"

#include "common/app/QorTestEvents.h"
#include "common/app/TestControlNames.h"
#include "common/meters/GainLevelMeter.h"
#include "common/ui/UiServices.h"
#include "common/ui/chain/ChainSegment.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorPresetData.h"
#include "common/app/AppBase.h"
#include "engine/QorCommandId.h"
#include "engine/device/QorDevice.h"
#include "ui/chain/QorBottomSideBar.h"
#include "ui/chain/QorChainEditor.h"
#include "ui/chain/QorChainSegmentComp.h"
#include "ui/chain/QorDspMeter.h"
#include "ui/chain/QorEffectOnOffButton.h"
#include "ui/chain/QorEffectComp.h"
#include "ui/main/QorLayoutLinesWatcher.h"
#include "effects/model/QorParamInfo.h"

namespace qor
{
namespace
{
/** A slider's decibels as a linear gain: 0 at the bottom of its range. */
float gainOfDb (float dB)
{
    return dB <= cmn::LevelWatcher::MeterCompBase::minGainDb ? 0.0f : juce::Decibels::decibelsToGain (dB, -1000.0f);
}

/** A linear gain as a slider's decibels: the bottom of the range for 0 or less. */
float dbOfGain (float gain)
{
    return gain <= 0.0f ? cmn::LevelWatcher::MeterCompBase::minGainDb
                        : juce::jmax (cmn::LevelWatcher::MeterCompBase::minGainDb, 20.0f * std::log10 (gain));
}
} // namespace

QorPresetEffectsEditor::QorParamsPanel::QorParamsPanel (QorPresetEffectsEditor& ownerEditor)
    : owner (ownerEditor)
{
    setOpaque (true);
}

void QorPresetEffectsEditor::QorParamsPanel::paint (juce::Graphics& g)
{
    const auto* lf = cmn::getAppLookAndFeel();
    g.fillAll (lf != nullptr ? lf->panelColour : juce::Colours::darkgrey);
}

void QorPresetEffectsEditor::QorParamsPanel::resized()
{
    // The header row along the top: picture, on/off switch, name, and the MIDI and menu buttons
    // at the right end. The browser's preview lays nothing out.
    if (! owner.online)
    {
        const int w = getWidth(), h = getHeight();
        const int gap = QorBaseEditor::getPanelGap();
        const int u = cmn::getLookAndFeelUnitHeight();
        const int uw = cmn::getLookAndFeelUnitWidth();
        const int bar = juce::roundToInt (1.7 * u);
        const int top = juce::jmin (h, gap);
        const int rest = h - top;
        const int hh = juce::jmax (0, juce::jmin (rest, juce::roundToInt (bar * 1.2)));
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
        if (picture.isNull())
            pictureArea = pictureArea.withWidth (0);
        advance (pictureArea.getWidth());

        const int switchWidth = juce::jmax (0, juce::jmin (free, juce::roundToInt (4.0 * u)));
        owner.onOffButton->setBounds (x, top, switchWidth, juce::roundToInt (1.5 * hh));
        int remaining = juce::jmax (0, free - switchWidth);
        remaining -= juce::jmin (remaining, gap);

        const int right = x + free;
        const int menuSide = juce::jmin (remaining, bar);
        owner.effectMenuButton.setBounds (right - menuSide, top, menuSide, menuSide);
        remaining -= menuSide;
        const auto baseFont = cmn::getAppLookAndFeel() != nullptr ? cmn::getAppLookAndFeel()->baseFont : juce::Font();
        if (owner.midiButton != nullptr)
        {
            const int midiWidth = juce::jmin (juce::jmax (0, remaining - gap),
                                              (int) std::ceil (baseFont.getStringWidthFloat (owner.midiButton->getButtonText())) + juce::roundToInt (2.0 * uw));
            owner.midiButton->setBounds (right - menuSide - gap - midiWidth, top, midiWidth, bar);
        }

        const int labelX = x + switchWidth + gap;
        const int labelSpace = juce::jmax (0, right - labelX);
        owner.effectNameLabel.setBounds (labelX, top, labelSpace - juce::jmin (labelSpace, 2 * gap), 2 * bar);
    }
    const auto area = getLocalBounds();
    owner.listeners.call ([area] (Listener& l) { l.paramsPanelLaidOut (area); });
}

void QorPresetEffectsEditor::QorParamsPanel::mouseDown (const juce::MouseEvent& e)
{
    // A popup click asks for the selected effect's options.
    if (QorBaseEditor::isPopupClick (e.mods))
        cmn::postAppCommand (toCommandID (QorCommandId::SelectedEffectOptions));
}

//==============================================================================
QorPresetEffectsEditor::QorPresetEffectsEditor (QorDeviceManager& manager, bool onlineVariant,
                                                std::shared_ptr<QorTransport> transportToUse)
    : QorBaseEditor (manager), online (onlineVariant), transport (std::move (transportToUse))
{
    setOpaque (true);
    onOffButton = std::make_unique<QorEffectOnOffButton>();

    auto* lookAndFeel = cmn::getAppLookAndFeel();
    if (lookAndFeel != nullptr)
        effectNameLabel.setFont (lookAndFeel->baseFont);
    effectNameLabel.setInterceptsMouseClicks (false, false);

    // The selected effect's item menu, aimed at the button.
    effectMenuButton.onClick = [this] {
        if (chainEditor != nullptr)
            chainEditor->showItemMenu (nullptr, &effectMenuButton);
    };
    midiButton = std::make_unique<MidiAutoAssignButton> (*this);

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
    inputMeter = makeMeter (deviceManager.getInputLevelWatcher(), deviceManager.getInputGain());
    outputMeter = makeMeter (deviceManager.getOutputLevelWatcher(), deviceManager.getOutputGain());
    // The names the end-to-end tests aim at.
    cmn::TestControlNames::set (onOffButton->getSwitch(), "onoff");
    cmn::TestControlNames::set (*inputRouteButton, "input route");
    if (inputMeter != nullptr)
        cmn::TestControlNames::set (*inputMeter, "input-meter");
    if (outputMeter != nullptr)
        cmn::TestControlNames::set (*outputMeter, "output-meter");

    deviceManager.addListener (this);
    if (auto* settings = cmn::getUiSettings())
        checkAudioInterface = settings->getBoolValue (checkConnectionKey, true);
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
    lookAndFeelChanged();
}

QorPresetEffectsEditor::~QorPresetEffectsEditor()
{
    if (chainEditor != nullptr)
        chainEditor->removeListener (this);
    if (bottomBar != nullptr)
    {
        bottomBar->removeListener (this);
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
    for (const auto& editor : paramEditors)
    {
        editor->removeChangeListener (this);
        editor->removeListener (this);
    }
    paramEditors.clear();
    shownEffectIndex = -1;
    shownEffect.reset();
    layoutLines.reset();
    onOffButton->onStateChange = nullptr;
    // The panel's children are the editor's own members: they leave it before it goes.
    if (paramsPanel != nullptr)
        paramsPanel->removeAllChildren();
}

void QorPresetEffectsEditor::createComponents()
{
    if (componentsCreated)
        return;
    componentsCreated = true;
    const juce::ScopedValueSetter<bool> layingOut (inLayout, true);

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

    setParamsDocked (false);
    setShowEffectTooltips (showTooltips, true);

    if (chainEditor != nullptr)
    {
        refreshSelectedEffect();
        if (QorTestEvents::isEnabled() && chainEditor->rootSegment != nullptr)
            layoutLines = std::make_unique<QorLayoutLinesWatcher> (*chainEditor->rootSegment, [this] { return makeLayoutLines(); });
    }
}

//==============================================================================
// Layout

int QorPresetEffectsEditor::getBottomStrip() const
{
    return bottomBar != nullptr && bottomBar->isVisible() ? cmn::BaseDockingPanel::getStripThickness() : 0;
}

juce::Point<int> QorPresetEffectsEditor::getChainAreaSize() const
{
    const int h = getHeight();
    const int above = h - juce::jmin (h, getBottomStrip());
    return { getWidth(), juce::jmin (above, paramsDocked ? above : juce::roundToInt (h / 2.5)) };
}

bool QorPresetEffectsEditor::wantsParamsDocked() const
{
    const int h = getHeight();
    return h - juce::roundToInt (h / 2.5) < QorBottomSideBar::computeThickness();
}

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
    resized();
    repaint();
}

void QorPresetEffectsEditor::layoutColumn (juce::Rectangle<int> column, juce::Component* top, juce::Component* meter, int columnContent)
{
    if (column.getWidth() <= 0 || column.getHeight() <= 0 || chainEditor == nullptr)
        return;
    const int item = juce::roundToInt (1.8 * cmn::getLookAndFeelUnitHeight());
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
    if (! paramsDocked && bottomBar != nullptr)
        bottomBar->setVisible (false);
    const juce::ScopedValueSetter<bool> layingOut (inLayout, true);
    const int w = getWidth(), h = getHeight();

    // A free height under the chain's share below the bar's thickness puts the parameters in the
    // bar, and back out once there is room again; the switch runs on the next turn of the message
    // loop, after the host's layout, and lays out again.
    if (paramsPanel != nullptr && wantsParamsDocked() != paramsDocked)
    {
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
    const int chainHeight = juce::jmin (h - juce::jmin (h, strip), getChainAreaSize().y);
    chainArea = { 2 * g, 2 * g, juce::jmax (0, w - 4 * g), juce::jmax (0, chainHeight - 4 * g) };

    const int columnContent = juce::roundToInt (1.8 * u) * 3 / 2;
    if (chainEditor != nullptr)
    {
        const int slot = columnContent + 2 * sideMargin;
        const int left = juce::jmin (chainArea.getWidth(), slot);
        const int right = juce::jmin (chainArea.getWidth() - left, slot);
        {
            // After every layout the selected item shows.
            const cmn::ChainEditor::ScopedViewRestorer keepView (*chainEditor, true);
            chainEditor->setBounds (chainArea.getX() + left, g - 1, juce::jmax (0, chainArea.getWidth() - left - right),
                                    juce::jmax (0, chainArea.getHeight() + 2 * g + 2));
            chainEditor->zoomToFit (false, true);
        }
        const auto editorBounds = chainEditor->getBounds();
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
    if (bottomBar != nullptr && bottomBar->isVisible() && bottomBar->getPanelState() != cmn::BaseDockingPanel::collapsed)
        bottomBar->setPanelState (cmn::BaseDockingPanel::collapsed, true, true);
}

void QorPresetEffectsEditor::lookAndFeelChanged()
{
    const auto* lf = cmn::getAppLookAndFeel();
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
    if (child != nullptr && child == bottomBar.get() && ! inLayout)
    {
        resized();
        repaint();
    }
}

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
    return getLocalArea (&view, juce::Rectangle<int> (view.getMaximumVisibleWidth(), view.getMaximumVisibleHeight()));
}

juce::Rectangle<int> QorPresetEffectsEditor::getChainItemBounds (int index) const
{
    const auto items = getChainItems();
    if (! juce::isPositiveAndBelow (index, items.size()) || items[index] == nullptr || ! items[index]->isVisible())
        return {};
    return getLocalArea (items[index], items[index]->getLocalBounds()).getIntersection (getChainViewBounds());
}

void QorPresetEffectsEditor::selectionChanged (cmn::ChainEditor*)
{
    if (chainEditor == nullptr)
        return;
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
    if (previous != index && ! updatingFromDevice && ! chainEditor->isReadOnly())
        listeners.call ([index] (Listener& l) { l.chainSelectionChanged (index); });
}

void QorPresetEffectsEditor::chainChanged (cmn::ChainEditor*)
{
    refreshSelectedEffect();
    if (updatingFromDevice || chainEditor == nullptr || chainEditor->isReadOnly())
        return;
    listeners.call ([] (Listener& l) { l.chainChanged(); });
    sendEditMessage();
}

juce::Array<QorEffectComp*> QorPresetEffectsEditor::getEffectComps() const
{
    juce::Array<QorEffectComp*> comps;
    for (auto* item : getChainItems())
        comps.add (dynamic_cast<QorEffectComp*> (item));
    return comps;
}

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
    shownEffectIndex = juce::jlimit (0, getChainItems().size(), index);
    shownEffect = effect;
    if (effect == nullptr)
    {
        clearEffectEditor();
        return;
    }
    updateEffectControls (effect);
}

void QorPresetEffectsEditor::clearEffectEditor()
{
    if (online)
        return;
    shownEffectIndex = -1;
    shownEffect.reset();
    if (paramsPanel != nullptr)
        paramsPanel->picture = {};
    for (const auto& editor : paramEditors)
    {
        editor->removeChangeListener (this);
        editor->removeListener (this);
        if (paramsPanel != nullptr)
            paramsPanel->removeChildComponent (editor.get());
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
    editor->setVisible (param == nullptr || ! param->invisible);
    if (paramsPanel != nullptr)
        paramsPanel->addChildComponent (editor.get());
    paramEditors.push_back (std::move (editor));
}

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
    const bool changed = value != editStartValue;
    listeners.call ([effect, param, value, changed] (Listener& l) { l.paramChangeEnded (effect, param, value, changed); });
    editStartValue = -1;
}

void QorPresetEffectsEditor::paramEditorValueChanged (QorParamEditorBase* editor)
{
    const int param = indexOfParamEditor (editor);
    if (param < 0 || updatingFromDevice)
        return;
    const int effect = getSelectedItemIndex();
    const auto& info = editor->getParamInfo();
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

void QorPresetEffectsEditor::updateEffectControls (const std::shared_ptr<QorEffectInfo>& effect)
{
    const bool wasOn = onOffButton->isOn();
    if (effect != nullptr)
    {
        if (onOffButton->effect != effect)
            onOffButton->effect = effect;
        onOffButton->setOn (effect->on > 0.5f, juce::dontSendNotification);
        onOffButton->setVisible (! effect->alwaysOn && effect->typeId != 0);
        onOffButton->updateControlledLed();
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
        effectNameLabel.setVisible (true);
    }
    else
    {
        effectNameLabel.setVisible (false);
    }
    if (paramsPanel != nullptr)
        paramsPanel->repaint (paramsPanel->getPictureArea());
    // The picture panels show these two; the generic editors do without.
    midiButton->setVisible (false);
    effectMenuButton.setVisible (false);

    if (bottomBar != nullptr)
    {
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
        paramsPanel->resized();
        paramsPanel->repaint();
    }
    if (QorTestEvents::isEnabled())
    {
        const bool on = effect != nullptr && onOffButton->isOn();
        QorTestEvents::report ("shown " + juce::String (shownEffectIndex) + (on ? " 1" : " 0"));
        QorTestEvents::report (juce::String ("effect switch ") + (effect == nullptr ? "none" : on ? "on" : "off"));
    }
}

void QorPresetEffectsEditor::effectSwitchToggled()
{
    auto shown = onOffButton->effect;
    if (shown == nullptr || chainEditor == nullptr)
        return;
    const bool on = onOffButton->isOn();
    shown->on = on ? 1.0f : 0.0f;
    chainEditor->repaint();
    if (updatingFromDevice || chainEditor->isReadOnly())
        return;
    const int selected = getSelectedItemIndex();
    if (juce::isPositiveAndBelow (selected, getChainItems().size()))
        listeners.call ([selected, on] (Listener& l) { l.setEffectState (selected, on); });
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
    const auto text = [] (juce::Rectangle<int> r) {
        return juce::String (r.getX()) + " " + juce::String (r.getY()) + " " + juce::String (r.getWidth()) + " " + juce::String (r.getHeight());
    };
    const auto items = getChainItems();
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
    lines.add ("chain view " + text (getChainViewBounds() + getScreenPosition()));
    return lines;
}

void QorPresetEffectsEditor::showParamMenu (const std::shared_ptr<QorParamInfo>&)
{
}

void QorPresetEffectsEditor::showControllerAssignments (const std::shared_ptr<QorParamInfo>&)
{
}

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
    const juce::ScopedValueSetter<bool> applying (updatingFromDevice, true);
    if (flags.has (QorChangeFlags::structure))
        rebuildFromDevice (preset);
    else
        rebindFromDevice (preset);
}

void QorPresetEffectsEditor::rebuildFromDevice (const std::shared_ptr<QorPresetData>& preset)
{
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

    {
        const cmn::ChainEditor::ScopedViewRestorer keepView (*chainEditor, cellSwitched);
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
    reportChain();
    if (layoutLines != nullptr)
    {
        layoutLines->forget();
        layoutLines->update();
    }
    repaint();
}

void QorPresetEffectsEditor::rebindFromDevice (const std::shared_ptr<QorPresetData>& preset)
{
    if (preset == nullptr || preset->chain.items.isEmpty())
        return;
    const auto effects = QorEffectInfoSet::collectEffects (preset->chain, true);
    const auto comps = getEffectComps();
    const int selected = juce::jlimit (0, comps.size(), (int) preset->chainSelection);
    for (int i = 0; i < juce::jmin (effects.size(), comps.size()); ++i)
        if (effects[i] != nullptr && comps[i] != nullptr)
            comps[i]->setEffect (effects[i]);
    chainEditor->setSelectedItemIdx (selected, juce::dontSendNotification);
    refreshSelectedEffect();
    reportChain();
    repaint();
}

void QorPresetEffectsEditor::updateEffectStates (const std::shared_ptr<QorPresetData>& preset, QorChangeFlags)
{
    showPreset (preset);
}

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
    chainEditor->setSelectedItemIdx (preset->chainSelection, juce::dontSendNotification);
    chainEditor->updateSelectionAfterChange();
    chainEditor->updateEffectIndexes();
    return true;
}

void QorPresetEffectsEditor::showPreset (const std::shared_ptr<QorPresetData>& preset)
{
    if (chainEditor == nullptr)
        return;
    // The chain shown already holds equal effects (a selection change, or the device taking in an
    // edit made here): the items stay, so that an item being pressed or dragged lives on.
    if (rebindIfSameChain (preset))
    {
        const juce::ScopedValueSetter<bool> applying (updatingFromDevice, true);
        refreshSelectedEffect();
        reportChain();
        repaint();
        return;
    }
    const cmn::ChainEditor::ScopedViewRestorer keepView (*chainEditor, false);
    const juce::ScopedValueSetter<bool> applying (updatingFromDevice, true);
    chainEditor->updateChainFromPreset (preset);
    refreshSelectedEffect();
    reportChain();
    if (layoutLines != nullptr)
    {
        layoutLines->forget();
        layoutLines->update();
    }
    repaint();
}
} // namespace qor
