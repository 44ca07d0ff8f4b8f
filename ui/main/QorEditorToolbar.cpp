#include "ui/main/QorEditorToolbar.h"

#include "common/app/AppBase.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "ui/main/QorAuditionButton.h"
#include "ui/main/QorUndoManager.h"

namespace qor
{
namespace
{
constexpr float commandImageMargin = 0.15f;
constexpr float commandImageOpacity = 0.9f;

const char* const auditionTooltip =
    "Use the Audition function to tune an effect chain without having to play your guitar";
} // namespace

int QorEditorToolbar::getDefaultThickness()
{
    if (auto* app = cmn::AppBase::getInstance())
        return app->getDefaultBarHeight();
    return juce::roundToInt (2.6f * (float) cmn::getLookAndFeelUnitHeight());
}

const std::vector<QorCommandId>& QorEditorToolbar::getCommands()
{
    static const std::vector<QorCommandId> commands {
        QorCommandId::Options,           QorCommandId::UndoLastChange, QorCommandId::RedoLastChange,
        QorCommandId::DiscardAllChanges, QorCommandId::SaveChanges,    QorCommandId::SaveChainAsPreset,
        QorCommandId::ShowTuner,         QorCommandId::GlobalOutputOnOff, QorCommandId::Help
    };
    return commands;
}

QorEditorToolbar::QorEditorToolbar (QorDeviceManager& manager, QorUndoManager& undo,
                                    std::shared_ptr<QorTransport> transportToUse, const MeterFactory& createMeter)
    : deviceManager (manager), undoManager (undo), transport (std::move (transportToUse))
{
    // The items are square at the toolbar's thickness: give it its height before they are made.
    setSize (800, std::max (1, getDefaultThickness()));
    laidOutThickness = getThickness();

    addSpacer (0.5f);
    addCommandButton (QorCommandId::Options, 106);
    addBlankItem();
    addCommandButton (QorCommandId::UndoLastChange, 176);
    addBlankItem();
    addCommandButton (QorCommandId::RedoLastChange, 150);
    addBlankItem();
    addCommandButton (QorCommandId::DiscardAllChanges, 1637);
    commandButtons.back().placeholder = addBlankItem();
    addBlankItem();
    addCommandButton (QorCommandId::SaveChanges, 1639);
    commandButtons.back().placeholder = addBlankItem();
    addBlankItem();
    addCommandButton (QorCommandId::SaveChainAsPreset, 134);
    commandButtons.back().placeholder = addBlankItem();
    addSpacer (0.0f);
    addCommandButton (QorCommandId::ShowTuner, 172);
    addBlankItem();

    auto audition = std::make_unique<QorAuditionButton> (deviceManager);
    audition->setSize (getThickness() - 1, getThickness() - 1);
    auditionButton = audition.get();
    addItem (audition.release(), auditionTooltip);

    addSpacer (0.0f);

    if (createMeter)
    {
        if (auto made = createMeter (juce::Colours::transparentBlack))
        {
            meter = made.get();
            meter->setSize (meterWidth, juce::roundToInt (1.7f * (float) cmn::getLookAndFeelUnitHeight()));
            meter->setWantsKeyboardFocus (false);
            if (transport != nullptr)
                meter->setGainSliderValueDB (transport->getMasterLevelDb(), juce::dontSendNotification);
            meter->addListener (this);
            meter->setGainSliderVisible (true);
            meter->setGainPopupDisplay (true, true, nullptr, meterPopupHoverMs);
            addItem (made.release());
        }
    }

    addSpacer (0.5f);
    auto* output = addCommandButton (QorCommandId::GlobalOutputOnOff, 114, true);
    output->customColour = juce::Colour (globalOutputOnColour);
    output->setSvgResource (114);
    if (transport != nullptr)
    {
        output->setToggleState (transport->isOutputMuted(), juce::dontSendNotification);
        transport->addListener (this);
    }
    addSpacer (0.0f);
    addCommandButton (QorCommandId::Help, 88);
    addSpacer (0.5f);

    deviceManager.addListener (this);
    deviceChanged (&deviceManager, QorChangeFlags (QorChangeFlags::paramValues));
    updateButtonStates();
    updateCommandTooltips();
}

QorEditorToolbar::~QorEditorToolbar()
{
    if (transport != nullptr)
        transport->removeListener (this);
    deviceManager.removeListener (this);
    if (meter != nullptr)
        meter->removeListener (this);
}

cmn::SvgDrawableButton* QorEditorToolbar::addCommandButton (QorCommandId command, int resource, bool contrastOnImage)
{
    auto button = std::make_unique<cmn::SvgDrawableButton> (resource, juce::DrawableButton::ImageFitted, contrastOnImage,
                                                             commandImageMargin, commandImageOpacity);
    const int side = getThickness() - 1;
    button->setSize (side, side);
    button->addListener (this);
    juce::String name;
    if (auto* app = cmn::AppBase::getInstance())
        name = app->getCommandShortName (toCommandID (command));
    auto* raw = button.get();
    addItem (button.release(), name);
    commandButtons.push_back ({ command, raw, nullptr });
    return raw;
}

void QorEditorToolbar::addSpacer (float factor)
{
    auto* spacer = new Spacer (factor);
    spacer->minimumSize = 4;
    spacer->setInterceptsMouseClicks (false, false);
    addItem (spacer);
}

cmn::SvgDrawableButton* QorEditorToolbar::getButton (QorCommandId command) const
{
    for (const auto& entry : commandButtons)
        if (entry.command == command)
            return entry.button;
    return nullptr;
}

juce::Component* QorEditorToolbar::getPlaceholder (QorCommandId command) const
{
    for (const auto& entry : commandButtons)
        if (entry.command == command)
            return entry.placeholder;
    return nullptr;
}

void QorEditorToolbar::updateButtonStates()
{
    const bool canUndo = undoManager.canUndo();
    const bool canRedo = undoManager.canRedo();
    getButton (QorCommandId::UndoLastChange)->setEnabled (canUndo);
    getButton (QorCommandId::RedoLastChange)->setEnabled (canRedo);

    const bool scratch = deviceManager.getDevice() != nullptr && deviceManager.getCurrentCell() == QorDevice::scratchCell;
    setItemHidden (getButton (QorCommandId::DiscardAllChanges), ! canUndo);
    setItemHidden (getButton (QorCommandId::SaveChanges), ! canUndo || scratch);
    setItemHidden (getButton (QorCommandId::SaveChainAsPreset), ! canUndo || scratch);

    for (const auto& entry : commandButtons)
        if (entry.placeholder != nullptr)
            setItemHidden (entry.placeholder, ! isItemHidden (entry.button));
    resized();
}

void QorEditorToolbar::updateCommandTooltips()
{
    auto* app = cmn::AppBase::getInstance();
    if (app == nullptr)
        return;
    for (const auto& entry : commandButtons)
        app->setCommandTooltip (entry.button, toCommandID (entry.command));
}

void QorEditorToolbar::buttonClicked (juce::Button* button)
{
    for (const auto& entry : commandButtons)
    {
        if (entry.button == button)
        {
            cmn::postAppCommand (toCommandID (entry.command), true);
            if (entry.command == QorCommandId::ShowTuner)
                repaintToolbarItemAsync (button, editorRepaintDelayMs);
            return;
        }
    }
    cmn::AppToolbar::buttonClicked (button);
}

void QorEditorToolbar::resized()
{
    // Items made at another thickness follow it, so the row keeps square buttons.
    const int t = getThickness();
    if (t > 0 && t != laidOutThickness)
    {
        laidOutThickness = t;
        for (auto* item : getItems())
            if (dynamic_cast<juce::Button*> (item) != nullptr)
                item->setSize (t - 1, t - 1);
    }
    cmn::AppToolbar::resized();
}

void QorEditorToolbar::deviceChanged (QorDeviceManager* manager, QorChangeFlags flags)
{
    if (manager == nullptr || ! flags.has (QorChangeFlags::tunerWindow))
        return;
    auto device = manager->getDevice();
    getButton (QorCommandId::ShowTuner)->setToggleState (device != nullptr && device->isTunerShown(), juce::dontSendNotification);
}

void QorEditorToolbar::meterGainChanged (cmn::LevelWatcher::MeterCompBase* source, float dB)
{
    if (source == meter && meter != nullptr && transport != nullptr)
        transport->setMasterLevelDb (dB);
}

void QorEditorToolbar::outputMuteChanged (bool muted)
{
    getButton (QorCommandId::GlobalOutputOnOff)->setToggleState (muted, juce::dontSendNotification);
}

void QorEditorToolbar::masterLevelChanged (float dB)
{
    if (meter != nullptr)
        meter->setGainSliderValueDB (dB, juce::dontSendNotification);
}
} // namespace qor
