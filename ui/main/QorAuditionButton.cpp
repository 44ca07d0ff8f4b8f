/*
 * Turns a toolbar click into stopping the audition or opening its popup, and keeps the button's
 * lit state in step with both. A click is posted to handleClick(), which asks the installed opener
 * for a popup and starts listening to it. Change messages from the audition and the popup end in
 * updateState(), which reads the current state afresh. The opener and the open popup are shared by
 * all buttons, so the opener has to be installed before a click can open anything.
 */
#include "ui/main/QorAuditionButton.h"

#include "common/ui/lookandfeel/SvgResources.h"
#include "engine/device/QorDeviceManager.h"

namespace qor
{
namespace
{
// A function-local static is built on first use, so the opener can be installed whatever the order
// of static initialisation.
QorAuditionButton::PopupOpener& popupOpener()
{
    static QorAuditionButton::PopupOpener opener;
    return opener;
}

juce::ChangeBroadcaster* openPopup = nullptr; // [message]
} // namespace

void QorAuditionButton::setPopupOpener (PopupOpener opener)
{
    popupOpener() = std::move (opener);
}

juce::ChangeBroadcaster* QorAuditionButton::getOpenPopup() noexcept
{
    return openPopup;
}

void QorAuditionButton::setOpenPopup (juce::ChangeBroadcaster* popup) noexcept
{
    openPopup = popup;
}

QorAuditionButton::QorAuditionButton (QorDeviceManager& manager)
    : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted), deviceManager (manager)
{
    setTooltip (TRANS ("Use the Audition function to tune an effect chain without having to play your guitar"));
    setOpaque (false);
    // Called directly to create the images the button starts with.
    lookAndFeelChanged();
    deviceManager.getAudition().addChangeListener (this);
    updateState();
}

// listenedPopup is used only while it still equals openPopup. A popup that has closed may be
// deleted, and its pointer is then compared but not followed.
QorAuditionButton::~QorAuditionButton()
{
    deviceManager.getAudition().removeChangeListener (this);
    // A popup may outlive the button (the toolbar rebuilt while its call-out is open).
    if (listenedPopup != nullptr && listenedPopup == openPopup)
        listenedPopup->removeChangeListener (this);
}

void QorAuditionButton::lookAndFeelChanged()
{
    juce::DrawableButton::lookAndFeelChanged();
    cmn::SvgButtonImages images;
    createSvgButtonImages (resourceIndex, imageOpacity, getStyle() == juce::DrawableButton::ImageOnButtonBackground,
                           juce::Colours::transparentBlack, images);
    images.applyTo (*this);
}

void QorAuditionButton::clicked()
{
    setState (juce::Button::buttonNormal);
    repaint();
    // The button may be deleted before the posted call runs, in which case the click is dropped.
    juce::Component::SafePointer<QorAuditionButton> safe (this);
    juce::MessageManager::callAsync ([safe] {
        if (auto* button = safe.getComponent())
            button->handleClick();
    });
}

void QorAuditionButton::handleClick()
{
    auto& audition = deviceManager.getAudition();
    if (audition.getState() == QorAudition::playing)
    {
        audition.stop();
        return;
    }
    auto& opener = popupOpener();
    if (! opener)
        return;
    const auto screenArea = getScreenBounds();
    auto* popup = opener (deviceManager, screenArea);
    if (popup == nullptr)
        return;
    listenedPopup = popup;
    popup->addChangeListener (this);
    // The popup may have registered itself before this button listened, so one message is
    // requested to light it.
    popup->sendChangeMessage();
}

void QorAuditionButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    getLookAndFeel().drawDrawableButton (g, *this, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

juce::Rectangle<float> QorAuditionButton::getImageBounds() const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // A 40 x 30 button gives { 4, 3, 32, 24 }.
    return { 0.1f * w, 0.1f * h, juce::jmax (0.0f, w - 0.2f * w), juce::jmax (0.0f, h - 0.2f * h) };
}

void QorAuditionButton::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A popup that closed no longer tells this button anything.
    if (source != nullptr && source == listenedPopup && source != openPopup)
        listenedPopup = nullptr;
    updateState();
}

void QorAuditionButton::updateState()
{
    setToggleState (openPopup != nullptr || deviceManager.getAudition().getState() == QorAudition::playing,
                    juce::dontSendNotification);
}
} // namespace qor
