/*
 * Paints a toggle switch from picture frames and splits its clicks between toggling and the
 * parameter menu. Painting looks up the enclosing parameter editor each time: its strip is used
 * when that has an image, otherwise a lamp picture whose frame getPictureFrame() picks.
 * mouseDown() records in popupClickDown whether the press went to the editor, and mouseUp() reads
 * and clears it, so the two must be changed together.
 */
#include "ui/params/QorParamBoolControl.h"

#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorParamInfo.h"
#include "ui/main/QorBaseEditor.h"
#include "ui/params/QorParamEditorBase.h"

namespace qor
{
QorParamBoolControl::QorParamBoolControl()
    : juce::ToggleButton (juce::String())
{
    setWantsKeyboardFocus (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

QorParamBoolControl::~QorParamBoolControl() = default;

int QorParamBoolControl::getPictureFrame() const
{
    const auto* editor = findParentComponentOfClass<QorParamEditorBase>();
    const auto& param = editor != nullptr ? editor->getParamInfo() : nullptr;
    const auto effectOn = param != nullptr && param->owner != nullptr && param->owner->isOn();
    const auto on = getToggleState();
    // Toggled on gives frame 0 or 2, toggled off 1 or 3. A missing editor, parameter or owner
    // counts as effect off.
    return effectOn ? (on ? 0 : 1) : (on ? 2 : 3);
}

void QorParamBoolControl::paintButton (juce::Graphics& g, bool, bool)
{
    auto* editor = findParentComponentOfClass<QorParamEditorBase>();
    if (const auto* strip = editor != nullptr ? editor->getImageStrip() : nullptr; strip != nullptr && strip->hasImage())
    {
        // Strip frames run the other way from the lamp pictures: here 0 is off and 1 is on.
        strip->drawFrame (g, getToggleState() ? 1 : 0, getLocalBounds().toFloat(),
                          isEnabled() && isMouseOverOrDragging() ? 0.9f : 1.0f);
        return;
    }

    const auto& picture = (offLampRed ? redLamp : greenLamp).getImage();
    const auto frameHeight = picture.getHeight() / 4;
    if (! picture.isValid() || frameHeight <= 0 || getWidth() <= 0 || getHeight() <= 0)
        return;
    // The smaller ratio keeps the frame's proportions: a 100 by 50 frame in a 50 by 50 switch is
    // scaled by 0.5 and drawn 50 by 25, centred.
    const auto scale = juce::jmin ((float) getWidth() / (float) picture.getWidth(), (float) getHeight() / (float) frameHeight);
    const auto area = juce::Rectangle<float> ((float) picture.getWidth() * scale, (float) frameHeight * scale)
                          .withCentre (getLocalBounds().toFloat().getCentre())
                          .toNearestInt();
    g.setOpacity (1.0f);
    g.drawImage (picture, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, getPictureFrame() * frameHeight,
                 picture.getWidth(), frameHeight);
}

void QorParamBoolControl::mouseDown (const juce::MouseEvent& e)
{
    // Reset on each press, so a menu press whose release never arrived cannot swallow a later one.
    popupClickDown = false;
    if (QorBaseEditor::isPopupClick (e.mods))
        if (auto* editor = findParentComponentOfClass<QorParamEditorBase>())
        {
            popupClickDown = true;
            editor->mouseDown (e.getEventRelativeTo (editor));
            return;
        }
    juce::ToggleButton::mouseDown (e);
}

void QorParamBoolControl::mouseUp (const juce::MouseEvent& e)
{
    // The press went to the parameter menu: its release toggles nothing.
    if (popupClickDown)
    {
        popupClickDown = false;
        return;
    }
    juce::ToggleButton::mouseUp (e);
}

void QorParamBoolControl::colourChanged()
{
    repaint();
}
} // namespace qor
