/*
 * Draws an effect's on/off switch with a lit strip under it, and places a controller lamp below
 * when a binding calls for one. A click on the inner switch runs the owner's callback and repaints
 * the strip, while the listener path sends the change message. The size of one picture frame is
 * fixed at construction; the layout scales it into the switch bounds, and painting the strip
 * relies on those bounds. Popup clicks on the switch are passed up, so one handler serves the
 * whole component.
 */
#include "ui/chain/QorEffectOnOffButton.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "effects/model/QorEffectInfo.h"
#include "ui/main/QorBaseEditor.h"
#include "ui/main/QorPresetEffectsEditor.h"
#include "ui/params/QorControlledLed.h"

namespace qor
{
//==============================================================================
QorEffectOnOffButton::OnOffButton::OnOffButton (QorEffectOnOffButton& ownerToUse)
    : cmn::SwitchButton ({}), owner (ownerToUse)
{
}

void QorEffectOnOffButton::OnOffButton::mouseDown (const juce::MouseEvent& e)
{
    // A popup click must not toggle the effect, so the base class does not see it; the event is
    // converted to the owner's coordinates first.
    if (QorBaseEditor::isPopupClick (e.mods))
    {
        owner.mouseDown (e.getEventRelativeTo (&owner));
        return;
    }
    cmn::SwitchButton::mouseDown (e);
}

void QorEffectOnOffButton::OnOffButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& picture = owner.switchImage;
    if (! picture.hasImage() || owner.switchFrame.isEmpty())
        return;
    // On with the mouse over it gives 0 + 1 + 0 = frame 1; off, highlighted and pressed gives 3 +
    // 1 + 1 = frame 5, the last one.
    const int frame = (getToggleState() ? 0 : 3) + (highlighted ? 1 : 0) + (down ? 1 : 0);
    const auto& source = owner.switchFrame;
    g.drawImage (picture.getImage(), 0, 0, getWidth(), getHeight(), source.getX(), source.getY() + frame * source.getHeight(),
                 source.getWidth(), source.getHeight());
}

//==============================================================================
QorEffectOnOffButton::QorEffectOnOffButton()
{
    setOpaque (false);
    switchButton = std::make_unique<OnOffButton> (*this);
    switchButton->setWantsKeyboardFocus (false);
    switchButton->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    switchButton->setOpaque (false);
    // The centre editor sets the callback before the switch can show; a toggle without one (the
    // panel that set it is gone) still switches and repaints.
    switchButton->onClick = [this] {
        if (onStateChange)
            onStateChange();
        repaint();
    };
    addAndMakeVisible (*switchButton);
    switchButton->addListener (this);

    // A picture 600 pixels high gives frames of 100. Without a picture the frame stays empty,
    // which painting and layout both take as nothing to show.
    if (switchImage.hasImage())
        switchFrame = { 0, 0, switchImage.getImage().getWidth(), switchImage.getImage().getHeight() / switchFrames };
}

QorEffectOnOffButton::~QorEffectOnOffButton()
{
    switchButton->removeListener (this);
    led.reset();
}

void QorEffectOnOffButton::setOn (bool on, juce::NotificationType notification)
{
    // A notifying change also runs the switch's onClick, and with it onStateChange;
    // dontSendNotification avoids that when only the display should follow.
    switchButton->setToggleState (on, notification);
    sendChangeMessage(); // posts nothing without change listeners
}

bool QorEffectOnOffButton::isOn() const
{
    return switchButton->getToggleState();
}

void QorEffectOnOffButton::buttonClicked (juce::Button* button)
{
    if (button == switchButton.get())
        sendChangeMessage();
}

void QorEffectOnOffButton::updateControlledLed()
{
    if (effect != nullptr)
    {
        int slot = -1;
        {
            // The lock covers just the search. The slot is copied out, so the lamp is built and
            // refreshed without holding it.
            const juce::ScopedLock lock (effect->ctrlLock2);
            for (const auto& binding : effect->ctrlBindings2)
                if (binding.target == 0)
                {
                    slot = binding.slot;
                    break;
                }
        }

        if (slot >= 0)
        {
            // A lamp made for the effect shown before reads that effect's bindings: it goes.
            if (led != nullptr && led->getEffect() != effect)
                led.reset();
            if (led == nullptr)
            {
                led = std::make_unique<QorControlledLed> (effect, -1);
                addAndMakeVisible (*led);
            }
            led->updateState();
        }
        else
        {
            led.reset();
        }
    }
    // A new lamp has no bounds yet and the component's size has not changed, so the layout is run
    // by hand.
    resized();
}

void QorEffectOnOffButton::mouseDown (const juce::MouseEvent& e)
{
    if (! QorBaseEditor::isPopupClick (e.mods))
        return;
    if (auto* centre = findParentComponentOfClass<QorPresetEffectsEditor>())
        centre->showParamMenu ({});
}

void QorEffectOnOffButton::paint (juce::Graphics& g)
{
    if (switchBounds.isEmpty() || ! indicator.hasImage())
        return;
    // The strip sits directly below the switch and takes its width; its source is one half of the
    // picture.
    const auto& picture = indicator.getImage();
    const int frameHeight = picture.getHeight() / 2;
    const int sourceY = isOn() ? 0 : frameHeight;
    g.drawImage (picture, switchBounds.getX(), switchBounds.getBottom(), switchBounds.getWidth(), frameHeight, 0, sourceY,
                 picture.getWidth(), frameHeight);
}

void QorEffectOnOffButton::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int u = cmn::getLookAndFeelUnitHeight();
    // With a unit of 20 and a height of 100, the strip and lamp rows get 13 each and the switch
    // 74. At a height of 20 the lamp row shrinks to 7 and the switch gets 0, so no height turns
    // negative.
    const int bottom = juce::jmin (h, juce::roundToInt (0.65 * u));
    const int ledRow = juce::jmin (h - bottom, juce::roundToInt (0.65 * u));
    const int top = h - bottom - ledRow;

    if (led != nullptr)
    {
        const int ledW = juce::roundToInt (ledRow * 1.25);
        const int x = juce::jmin (w, (2 * ledW + ledRow / 3) / 2);
        led->setBounds (x, top, juce::jmin (w - x, ledW), ledRow);
    }

    if (switchFrame.isEmpty())
    {
        switchBounds = {};
        return;
    }
    const double frameW = switchFrame.getWidth();
    const double frameH = switchFrame.getHeight();
    // The smaller scale wins, so the frame fits both ways: a 100 x 50 frame in 200 x 74 would need
    // a height of 100 at full width, so it is scaled by 1.48 to 148 x 74 and centred at x = 26.
    const double scale = top < juce::roundToInt (w / frameW * frameH) ? top / frameH : w / frameW;
    const int sw = juce::roundToInt (frameW * scale);
    const int sh = juce::roundToInt (frameH * scale);
    switchBounds = { (w - sw) / 2, (top - sh) / 2, sw, sh };
    switchButton->setBounds (switchBounds);
}
} // namespace qor
