/*
 * Edits a two-state parameter with a switch flanked by two texts. Values from outside enter
 * through setValue, which clamps and stores them and moves the switch silently; a click enters
 * through buttonClicked, which stores the switch state and notifies. The editor also listens to
 * the settings file while it lives, to repaint the switch when that broadcasts a change.
 */
#include "ui/params/QorParamEditorBool.h"

#include "effects/model/QorParamInfo.h"
#include "ui/main/QorBaseEditor.h"
#include "ui/params/QorParamEditorEnum.h"

#include <cmath>

namespace qor
{
QorParamEditorBool::QorParamEditorBool (std::shared_ptr<QorParamInfo> param)
    : QorParamEditorBase (std::move (param))
{
    // Texts are taken by position, and a missing one leaves its label empty.
    const auto& texts = paramInfo->enumTexts;
    leftLabel.setText (texts.size() > 0 ? texts[0] : juce::String(), juce::dontSendNotification);
    rightLabel.setText (texts.size() > 1 ? texts[1] : juce::String(), juce::dontSendNotification);
    leftLabel.setJustificationType (juce::Justification::right);
    rightLabel.setJustificationType (juce::Justification::left);
    for (auto* label : { &leftLabel, &rightLabel })
    {
        label->setFont (QorParamNumControl::getBaseFont());
        label->setInterceptsMouseClicks (false, false);
        label->setOpaque (false);
        label->setMinimumHorizontalScale (0.1f);
        addAndMakeVisible (*label);
    }

    toggle.offLampRed = paramInfo->offOn;
    // The starting value is stored back clamped, before the editor listens to the switch.
    QorParamEditorBool::setValue (paramInfo->getRoundedValue());
    updateTooltip();
    addAndMakeVisible (toggle);
    toggle.addListener (this);
    if (auto* settings = getSettingsFile())
        settings->addChangeListener (this);
}

QorParamEditorBool::~QorParamEditorBool()
{
    if (auto* settings = getSettingsFile())
        settings->removeChangeListener (this);
    toggle.removeListener (this);
}

int QorParamEditorBool::getValue() const
{
    return toggle.getToggleState() ? 1 : 0;
}

void QorParamEditorBool::setValue (int value)
{
    // The inner jmax keeps the limits in order if maximum is negative. With maximum 1, a value of
    // 5 is stored as 1 and -2 as 0.
    value = juce::jlimit (0, juce::jmax (0, paramInfo->maximum), value);
    paramInfo->value = value;
    toggle.setToggleState (value != 0, juce::dontSendNotification);
}

juce::Rectangle<int> QorParamEditorBool::layoutControl (juce::Rectangle<int> area, juce::Rectangle<int>&)
{
    if (imageStrip != nullptr && imageStrip->hasImage())
    {
        // Drawn from a picture, the switch covers the whole editor and the labels get empty
        // bounds.
        toggle.setBounds (getLocalBounds());
        leftLabel.setBounds ({});
        rightLabel.setBounds ({});
        return toggle.getBounds();
    }

    const auto& font = getEditorFont();
    // A font height of 14 gives a row of round(14.5 x 1.7) = 25 and, below, a switch of
    // round(80.75) = 81.
    const auto rowH = juce::roundToInt ((font.getHeight() + 0.5) * 1.7);
    juce::Rectangle<int> row (area.getX(), area.getY() + (area.getHeight() - rowH) / 2, area.getWidth(), rowH);
    auto gap = 6;
    auto toggleW = juce::roundToInt (3.23 * rowH);
    // A compact editor puts the switch on the name's row, after its text.
    if (nameLabel.isVisible() && area.getHeight() < QorBaseEditor::getPanelGap() + 2 * rowH)
    {
        const auto nameW = (int) std::ceil (font.getStringWidthFloat (nameLabel.getText())) + 6;
        row.removeFromLeft (juce::jmin (row.getWidth(), nameW));
        gap = 0;
        toggleW = juce::roundToInt (2.25 * rowH);
    }

    // The labels share what the switch and gaps leave: a row of 200 with a switch of 81 gives (200
    // - 81 - 12) / 2 = 53, and the right label takes the remaining 54. In a narrow row the labels
    // shrink to 0 before the switch does.
    const auto labelW = juce::jmax (0, juce::jmin (row.getWidth(), (row.getWidth() - toggleW - 2 * gap) / 2));
    leftLabel.setBounds (row.removeFromLeft (labelW));
    row.removeFromLeft (juce::jmin (gap, row.getWidth()));
    toggle.setBounds (row.removeFromLeft (juce::jmin (toggleW, row.getWidth())));
    row.removeFromLeft (juce::jmin (gap, row.getWidth()));
    rightLabel.setBounds (row);
    for (auto* label : { &leftLabel, &rightLabel })
        label->setFont (font);
    return leftLabel.getBounds().getUnion (toggle.getBounds()).getUnion (rightLabel.getBounds());
}

juce::String QorParamEditorBool::getValueText() const
{
    // Finds the text by entry value, not by position as the labels do.
    return QorParamEditorEnum::getEnumText (*paramInfo, getValue());
}

void QorParamEditorBool::updateTooltip()
{
    toggle.setTooltip (showTooltip ? paramInfo->description : juce::String());
}

void QorParamEditorBool::buttonClicked (juce::Button* button)
{
    if (button != &toggle)
        return;
    // Stored before notifying, so that listeners find the new value in the parameter.
    paramInfo->value = getValue();
    notifyValueChanged();
}

void QorParamEditorBool::changeListenerCallback (juce::ChangeBroadcaster*)
{
    toggle.repaint();
}
} // namespace qor
