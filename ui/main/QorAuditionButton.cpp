#include "ui/main/QorAuditionButton.h"

#include "engine/device/QorDeviceManager.h"

namespace qor
{
QorAuditionButton::QorAuditionButton (QorDeviceManager& manager)
    : cmn::SvgDrawableButton (iconResource, 100), deviceManager (manager)
{
    imageOpacity = 1.0f;
    setOpaque (false);
    setSvgResource (iconResource);
    deviceManager.getAudition().addChangeListener (this);
    updateState();
}

QorAuditionButton::~QorAuditionButton()
{
    deviceManager.getAudition().removeChangeListener (this);
}

void QorAuditionButton::updateState()
{
    setToggleState (deviceManager.getAudition().getState() != QorAudition::idle, juce::dontSendNotification);
}
} // namespace qor
