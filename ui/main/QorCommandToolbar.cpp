/*
 * Builds a row of icon buttons that post application commands, with a master meter and an output
 * switch tied to the transport. commandButtons pairs each button with its command and serves
 * clicks, tooltips and lookups. User actions go out as posted commands or through
 * setMasterLevelDb; device and transport callbacks come back and set the controls without
 * notification, so the two directions do not feed each other. Registrations are recorded in flags,
 * which the destructor reads to undo them.
 */
#include "ui/main/QorCommandToolbar.h"

#include "common/app/AppBase.h"
#include "common/app/QorTestEvents.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"

namespace qor
{
int QorCommandToolbar::getDefaultThickness()
{
    if (auto* app = cmn::AppBase::getInstance())
        return app->getDefaultBarHeight();
    return juce::roundToInt (2.6f * (float) cmn::getLookAndFeelUnitHeight());
}

QorCommandToolbar::QorCommandToolbar (QorDeviceManager& manager, std::shared_ptr<QorTransport> transportToUse)
    : deviceManager (manager), transport (std::move (transportToUse))
{
    // The items are square at the toolbar's thickness: give it its height before they are made.
    setSize (800, std::max (1, getDefaultThickness()));
    // Records the thickness the first items are made at, so resized touches the buttons only when
    // it differs.
    laidOutThickness = getThickness();
}

QorCommandToolbar::~QorCommandToolbar()
{
    // The flag is set only where transport is not null, so it also stands in for the null check.
    if (followsTransport)
        transport->removeListener (this);
    if (followsDevice)
        deviceManager.removeListener (this);
    if (meter != nullptr)
        meter->removeListener (this);
}

cmn::SvgDrawableButton* QorCommandToolbar::addCommandButton (QorCommandId command, int resource, bool contrastOnImage)
{
    auto button = std::make_unique<cmn::SvgDrawableButton> (resource, juce::DrawableButton::ImageFitted, contrastOnImage,
                                                             commandImageMargin, commandImageOpacity);
    // A 40 pixel toolbar gets 39 by 39 buttons; resized applies the same rule.
    const int side = getThickness() - 1;
    button->setSize (side, side);
    button->addListener (this);
    juce::String name;
    if (auto* app = cmn::AppBase::getInstance())
        name = app->getCommandShortName (toCommandID (command));
    // addItem takes over the button, while commandButtons keeps a plain pointer to it: an item
    // must not be deleted while its entry remains.
    auto* raw = button.get();
    addItem (button.release(), name);
    commandButtons.push_back ({ command, raw });
    return raw;
}

void QorCommandToolbar::addSpacer (float factor)
{
    auto* spacer = new Spacer (factor);
    spacer->minimumSize = 4;
    spacer->setInterceptsMouseClicks (false, false);
    spacer->setWantsKeyboardFocus (false);
    addItem (spacer);
}

void QorCommandToolbar::addMasterMeter (const MeterFactory& createMeter)
{
    // A second call adds nothing, so meter keeps pointing at the one whose listener the destructor
    // removes.
    if (! createMeter || meter != nullptr)
        return;
    auto made = createMeter (juce::Colours::transparentBlack);
    if (made == nullptr)
        return;
    meter = made.get();
    meter->setSize (meterWidth, juce::roundToInt (1.7f * (float) cmn::getLookAndFeelUnitHeight()));
    meter->setWantsKeyboardFocus (false);
    // The level is set before the listener is added, and silently, so building the meter cannot
    // write a level back to the transport.
    if (transport != nullptr)
        meter->setGainSliderValueDB (transport->getMasterLevelDb(), juce::dontSendNotification);
    meter->addListener (this);
    // The slider shows once the meter has a listener to tell of its moves.
    meter->setGainSliderVisible (true);
    meter->setGainPopupDisplay (true, true, nullptr, meterPopupHoverMs);
    addItem (made.release());
}

cmn::SvgDrawableButton* QorCommandToolbar::addOutputButton()
{
    auto* output = addCommandButton (QorCommandId::GlobalOutputOnOff, outputResource, true);
    output->customColour = juce::Colour (globalOutputOnColour);
    output->setSvgResource (outputResource);
    if (transport != nullptr)
    {
        output->setToggleState (transport->isOutputMuted(), juce::dontSendNotification);
        // Registers once at most, however often this is called. The same registration also brings
        // masterLevelChanged, which keeps the meter's slider in step.
        if (! followsTransport)
            transport->addListener (this);
        followsTransport = true;
    }
    return output;
}

void QorCommandToolbar::followDeviceManager()
{
    if (followsDevice)
        return;
    deviceManager.addListener (this);
    followsDevice = true;
}

cmn::SvgDrawableButton* QorCommandToolbar::getButton (QorCommandId command) const
{
    for (const auto& entry : commandButtons)
        if (entry.command == command)
            return entry.button;
    return nullptr;
}

std::vector<QorCommandId> QorCommandToolbar::getButtonCommands() const
{
    std::vector<QorCommandId> commands;
    for (const auto& entry : commandButtons)
        commands.push_back (entry.command);
    return commands;
}

void QorCommandToolbar::updateCommandTooltips()
{
    auto* app = cmn::AppBase::getInstance();
    if (app == nullptr)
        return;
    for (const auto& entry : commandButtons)
        app->setCommandTooltip (entry.button, toCommandID (entry.command));
}

void QorCommandToolbar::buttonClicked (juce::Button* button)
{
    for (const auto& entry : commandButtons)
    {
        if (entry.button == button)
        {
            cmn::postAppCommand (toCommandID (entry.command), true);
            // The tuner window opens or closes later; the button's lamp is drawn again then.
            if (entry.command == QorCommandId::ShowTuner)
                repaintToolbarItemAsync (button, editorRepaintDelayMs);
            return;
        }
    }
    // A button without an entry in commandButtons is left to the base toolbar.
    cmn::AppToolbar::buttonClicked (button);
}

void QorCommandToolbar::resized()
{
    // Items made at another thickness follow it, so the row keeps square buttons.
    const int t = getThickness();
    // Going from 40 to 50 resizes the buttons to 49 by 49. This comes before the base class lays
    // out the row, which then works with the new sizes.
    if (t > 0 && t != laidOutThickness)
    {
        laidOutThickness = t;
        for (auto* item : getItems())
            if (dynamic_cast<juce::Button*> (item) != nullptr)
                item->setSize (t - 1, t - 1);
    }
    cmn::AppToolbar::resized();
}

void QorCommandToolbar::deviceChanged (QorDeviceManager* manager, QorChangeFlags flags)
{
    if (manager == nullptr || ! flags.has (QorChangeFlags::tunerWindow))
        return;
    if (auto* tuner = getButton (QorCommandId::ShowTuner))
    {
        auto device = manager->getDevice();
        // With no device the lamp goes off. Setting the state silently keeps it from reaching the
        // button's listeners as if it were a click.
        tuner->setToggleState (device != nullptr && device->isTunerShown(), juce::dontSendNotification);
    }
}

void QorCommandToolbar::meterGainChanged (cmn::LevelWatcher::MeterCompBase* source, float dB)
{
    if (source == meter && meter != nullptr && transport != nullptr)
        transport->setMasterLevelDb (dB);
}

void QorCommandToolbar::outputMuteChanged (bool muted)
{
    if (auto* output = getButton (QorCommandId::GlobalOutputOnOff))
    {
        output->setToggleState (muted, juce::dontSendNotification);
        // The toolbar on screen tells a test its switch followed, and where the capture stood.
        if (QorTestEvents::isEnabled() && isShowing())
        {
            QorTestEvents::report (muted ? "toolbar output muted" : "toolbar output on");
            QorTestEvents::reportCapturePosition();
        }
    }
}

void QorCommandToolbar::masterLevelChanged (float dB)
{
    // A level set by this meter's own slider may return here, so it is shown without notification
    // and not sent to the transport again.
    if (meter != nullptr)
        meter->setGainSliderValueDB (dB, juce::dontSendNotification);
}
} // namespace qor
