#include "ui/main/QorPresetEffectsEditor.h"

#include "common/ui/UiServices.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "effects/model/QorEffectInfoSet.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorPresetData.h"

namespace qor
{
QorPresetEffectsEditor::QorPresetEffectsEditor (QorDeviceManager& manager, bool onlineVariant,
                                                std::shared_ptr<QorTransport> transportToUse)
    : deviceManager (manager), online (onlineVariant), transport (std::move (transportToUse))
{
    setInterceptsMouseClicks (false, false);
    if (transport != nullptr)
    {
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
    if (transport != nullptr)
        transport->removeListener (this);
}

void QorPresetEffectsEditor::createComponents()
{
    componentsCreated = true;
}

void QorPresetEffectsEditor::showParamMenu (const std::shared_ptr<QorParamInfo>&)
{
}

void QorPresetEffectsEditor::showControllerAssignments (const std::shared_ptr<QorParamInfo>&)
{
}

void QorPresetEffectsEditor::applyOutputWarningRule()
{
    if (transport == nullptr)
        return;
    auto* settings = cmn::getUiSettings();
    const bool check = settings == nullptr || settings->getBoolValue (checkConnectionKey, true);
    if (check)
        transport->setOutputMute (! transport->isInputNotMicrophone(), true);
    else
        transport->setOutputMute (false, true);
}

std::shared_ptr<QorPresetData> QorPresetEffectsEditor::getEditedPresetData() const
{
    auto device = deviceManager.getDevice();
    if (device == nullptr)
        return {};
    auto edited = device->getEditedPreset();
    return edited != nullptr ? edited->clone() : nullptr;
}

void QorPresetEffectsEditor::updateFromDevice (const std::shared_ptr<QorPresetData>& preset, QorChangeFlags)
{
    showPreset (preset);
}

void QorPresetEffectsEditor::updateEffectStates (const std::shared_ptr<QorPresetData>& preset, QorChangeFlags)
{
    showPreset (preset);
}

void QorPresetEffectsEditor::showPreset (const std::shared_ptr<QorPresetData>& preset)
{
    rows.clear();
    if (preset != nullptr)
        for (const auto& effect : QorEffectInfoSet::collectEffects (preset->chain, true))
            if (effect != nullptr)
                rows.add (effect->name);
    repaint();
}

void QorPresetEffectsEditor::paint (juce::Graphics& g)
{
    auto* lf = cmn::getAppLookAndFeel();
    const auto u = (float) cmn::getLookAndFeelUnitHeight();
    g.setColour (lf != nullptr ? lf->textColour : juce::Colours::black);
    g.setFont (lf != nullptr ? lf->baseFont : juce::Font (u));
    for (int i = 0; i < rows.size(); ++i)
        g.drawText (rows[i], getRowBounds (i), juce::Justification::centredLeft, true);
}

juce::Rectangle<int> QorPresetEffectsEditor::getRowBounds (int index) const
{
    const auto u = (float) cmn::getLookAndFeelUnitHeight();
    const auto area = getLocalBounds().reduced (juce::roundToInt (u));
    const int rowHeight = juce::roundToInt (1.6f * u);
    return area.withTop (area.getY() + index * rowHeight).withHeight (rowHeight).getIntersection (area);
}
} // namespace qor
