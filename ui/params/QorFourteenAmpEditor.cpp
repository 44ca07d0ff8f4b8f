/*
 * Adds a two-position channel switch to the amplifier panel and lets it choose the lamp's lit
 * frame. The switch's toggle state holds the channel: createControls sets it from the parameter,
 * toggleChannel flips it and passes it on, and getStripFrame reads it whenever the lamp is drawn.
 * The base class builds the other controls.
 */
#include "ui/params/QorFourteenAmpEditor.h"

#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorParamInfo.h"
#include "ui/params/QorPanelStrips.h"
#include "ui/params/layout/QorPanelLayout.h"

namespace qor
{
QorFourteenAmpEditor::~QorFourteenAmpEditor() = default;

int QorFourteenAmpEditor::getBackgroundImage()
{
    return 1120;
}

std::unique_ptr<QorControlImageStrip> QorFourteenAmpEditor::createControlImageStrip (int controlId)
{
    return createPanelStrip ("QorFourteenAmpEditor", controlId);
}

// Searches by parameter number and returns the place in the list, which indexes the parameters and
// goes out with the change message.
int QorFourteenAmpEditor::findChannelPosition() const
{
    if (effect == nullptr)
        return -1;
    for (size_t i = 0; i < effect->parameters.size(); ++i)
        if (effect->parameters[i] != nullptr && effect->parameters[i]->number == channelParameter)
            return (int) i;
    return -1;
}

void QorFourteenAmpEditor::createControls()
{
    // channelSwitch is still null while the base builds its controls; getStripFrame allows for
    // that and uses the base rule until the switch exists.
    QorAmpEffectEditor::createControls();

    channelSwitch = std::make_unique<ImageStripeButton> (*this, createControlImageStrip (QorControlId::channelSwitch));
    channelSwitch->onClick = [this] { toggleChannel(); };
    // Round to nearest: a stored 0.6 is channel 1.
    const int position = findChannelPosition();
    const bool second = position >= 0 && effect->parameters[(size_t) position]->getRoundedValue() > 0;
    // Silent, so showing the stored channel does not count as a click and posts nothing.
    channelSwitch->setToggleState (second, juce::dontSendNotification);
    // Without a channel parameter a click would have nothing to switch (the first parameter is
    // then the gain), so the switch does not show.
    if (channelSwitch->hasPicture() && position >= 0)
    {
        addAndMakeVisible (*channelSwitch);
        addReportedControl ("channel switch", *channelSwitch);
    }
}

void QorFourteenAmpEditor::resizedExtras()
{
    if (channelSwitch != nullptr && channelSwitch->hasPicture() && channelSwitch->isVisible())
        channelSwitch->updateBounds();
}

void QorFourteenAmpEditor::toggleChannel()
{
    const bool second = ! channelSwitch->getToggleState();
    channelSwitch->setToggleState (second, juce::dontSendNotification);
    const int position = findChannelPosition();
    if (position >= 0)
    {
        const int value = second ? 1 : 0;
        // The model is updated before the message is posted, so code reading the parameter
        // meanwhile sees the new channel.
        effect->parameters[(size_t) position]->value = value;
        sendChangeParamMessageAsync (position, value);
    }
    // The lamp's lit colour tells the channel: it changes now, before the device answers.
    if (ledButton != nullptr)
        ledButton->repaint();
}

int QorFourteenAmpEditor::getStripFrame (ImageStripeButton& button, bool isDown, bool isToggledOn)
{
    if (&button == ledButton.get() && button.hasPicture() && channelSwitch != nullptr)
    {
        // Pressing the lamp is enough to show a lit frame, even while it is toggled off.
        if (! isDown && ! isToggledOn)
            return 0;
        return 2 - (channelSwitch->getToggleState() ? 1 : 0);
    }
    return QorAmpEffectEditor::getStripFrame (button, isDown, isToggledOn);
}
} // namespace qor
