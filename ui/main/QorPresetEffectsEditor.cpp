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
#include "ui/chain/QorChainEditor.h"
#include "ui/chain/QorChainSegmentComp.h"
#include "ui/chain/QorDspMeter.h"
#include "ui/chain/QorEffectOnOffButton.h"
#include "ui/chain/QorEffectComp.h"
#include "ui/main/QorLayoutLinesWatcher.h"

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

QorPresetEffectsEditor::ConnectAudioInterfaceWarning::ConnectAudioInterfaceWarning()
{
    const int u = cmn::getLookAndFeelUnitHeight();
    setSize (236, 4 * u + 18);
    setOpaque (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Nothing is drawn yet, so it must not take the chain's clicks.
    setInterceptsMouseClicks (false, false);
}

QorPresetEffectsEditor::QorPresetEffectsEditor (QorDeviceManager& manager, bool onlineVariant,
                                                std::shared_ptr<QorTransport> transportToUse)
    : deviceManager (manager), online (onlineVariant), transport (std::move (transportToUse))
{
    setInterceptsMouseClicks (false, true);
    onOffButton = std::make_unique<QorEffectOnOffButton>();
    addChildComponent (*onOffButton);
    dspMeter = std::make_unique<QorDspMeter> (this, &deviceManager);
    addAndMakeVisible (*dspMeter);
    inputMeter = makeMeter (deviceManager.getInputLevelWatcher(), deviceManager.getInputGain());
    outputMeter = makeMeter (deviceManager.getOutputLevelWatcher(), deviceManager.getOutputGain());
    // The names the end-to-end tests aim at.
    cmn::TestControlNames::set (onOffButton->getSwitch(), "onoff");
    if (inputMeter != nullptr)
        cmn::TestControlNames::set (*inputMeter, "input-meter");
    if (outputMeter != nullptr)
        cmn::TestControlNames::set (*outputMeter, "output-meter");
    deviceManager.addListener (this);
    if (transport != nullptr)
    {
        audioInterfaceWarning = std::make_unique<ConnectAudioInterfaceWarning>();
        addChildComponent (*audioInterfaceWarning);
        if (auto* settings = cmn::getUiSettings())
        {
            checkAudioInterface = settings->getBoolValue (checkConnectionKey, true);
            settings->addChangeListener (this);
        }
        transport->addListener (this);
        juce::WeakReference<QorPresetEffectsEditor> weakThis (this);
        juce::MessageManager::callAsync ([weakThis] {
            if (auto* self = weakThis.get())
                self->applyOutputWarningRule();
        });
    }
}

QorPresetEffectsEditor::~QorPresetEffectsEditor()
{
    deviceManager.removeListener (this);
    for (auto* meter : { inputMeter.get(), outputMeter.get() })
        if (meter != nullptr)
            meter->removeListener (this);
    if (transport != nullptr)
    {
        transport->removeListener (this);
        if (auto* settings = cmn::getUiSettings())
            settings->removeChangeListener (this);
    }
    layoutLines.reset();
    onOffButton->onStateChange = nullptr;
    if (chainEditor != nullptr)
        chainEditor->removeListener (this);
}

void QorPresetEffectsEditor::createComponents()
{
    if (componentsCreated)
        return;
    componentsCreated = true;
    onOffButton->onStateChange = [this] { effectSwitchToggled(); };

    auto device = deviceManager.getDevice();
    if (device == nullptr)
        return;
    // Only the online browser's preview shows a chain that cannot be edited.
    chainEditor = std::make_unique<QorChainEditor> (device, online);
    chainEditor->setVertical (false);
    chainEditor->initialize();
    chainEditor->addListener (this);
    addAndMakeVisible (*chainEditor);
    refreshSelectedEffect();

    if (QorTestEvents::isEnabled() && chainEditor->rootSegment != nullptr)
        layoutLines = std::make_unique<QorLayoutLinesWatcher> (*chainEditor->rootSegment, [this] { return makeLayoutLines(); });
}

void QorPresetEffectsEditor::resized()
{
    // The column at the right: the load meter, the selected effect's switch and the output meter
    // below them; the column at the left, as wide, holds the input meter when there is one.
    const int u = cmn::getLookAndFeelUnitHeight();
    auto area = getLocalBounds();
    const int columnWidth = juce::jmin (area.getWidth() / 3, juce::roundToInt (5.0 * u));
    auto column = area.removeFromRight (columnWidth);
    dspMeter->setBounds (column.removeFromTop (juce::roundToInt (2.5 * u)));
    onOffButton->setBounds (column.removeFromTop (4 * u));
    if (outputMeter != nullptr)
        outputMeter->setBounds (column.reduced (juce::jmax (0, (column.getWidth() - juce::roundToInt (2.7 * u)) / 2), 0));
    if (inputMeter != nullptr)
    {
        auto left = area.removeFromLeft (juce::jmin (area.getWidth() / 2, columnWidth));
        inputMeter->setBounds (left.reduced (juce::jmax (0, (left.getWidth() - juce::roundToInt (2.7 * u)) / 2), 0)
                                   .withTrimmedTop (juce::roundToInt (2.5 * u)));
    }
    if (chainEditor != nullptr)
        chainEditor->setBounds (area);
    // Its arrow points at the input column.
    if (audioInterfaceWarning != nullptr)
        audioInterfaceWarning->setTopLeftPosition (area.getX(), area.getY() - 6);
    if (layoutLines != nullptr)
        layoutLines->update();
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

void QorPresetEffectsEditor::meterGainChanged (cmn::LevelWatcher::MeterCompBase* meter, float dB)
{
    if (meter == inputMeter.get())
        deviceManager.setInputGain (gainOfDb (dB), true);
    else if (meter == outputMeter.get())
        deviceManager.setOutputGain (gainOfDb (dB), true);
}

void QorPresetEffectsEditor::meterGainDragEnded (cmn::LevelWatcher::MeterCompBase* meter, float, float endDb)
{
    meterGainChanged (meter, endDb);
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
    updateEffectControls (nullptr);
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
    auto* settings = cmn::getUiSettings();
    if (settings == nullptr || source != settings)
        return;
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
