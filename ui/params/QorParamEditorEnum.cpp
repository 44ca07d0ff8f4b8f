/*
 * Edits an enumeration parameter through a drop-down list whose item ids are the entry values plus
 * one. setValue stores and selects silently, while a choice by the user arrives in
 * comboBoxChanged, which stores the value and then notifies.
 */
#include "ui/params/QorParamEditorEnum.h"

#include "effects/model/QorParamInfo.h"

namespace qor
{
QorParamEditorEnum::QorParamEditorEnum (std::shared_ptr<QorParamInfo> param)
    : QorParamEditorBase (std::move (param)), selector (this)
{
    // Entries without a partner are dropped: 4 values with 3 texts make 3 items. The shift by one
    // keeps value 0 off id 0, which a ComboBox reserves for no selection.
    const auto count = juce::jmin (paramInfo->enumValues.size(), paramInfo->enumTexts.size());
    for (size_t i = 0; i < count; ++i)
        selector.addItem (paramInfo->enumTexts[i], paramInfo->enumValues[i] + 1);
    QorParamEditorEnum::setValue (paramInfo->getRoundedValue());
    updateTooltip();
    addAndMakeVisible (selector);
    selector.addListener (this);
}

QorParamEditorEnum::~QorParamEditorEnum()
{
    selector.removeListener (this);
}

int QorParamEditorEnum::getValue() const
{
    return selector.getSelectedId() - 1;
}

void QorParamEditorEnum::setValue (int value)
{
    // The value is stored even if no entry has it; the list then shows no selection and getValue
    // returns -1.
    paramInfo->value = value;
    selector.setSelectedId (value + 1, juce::dontSendNotification);
}

juce::Rectangle<int> QorParamEditorEnum::layoutControl (juce::Rectangle<int> area, juce::Rectangle<int>&)
{
    selector.setBounds (imageStrip != nullptr ? getLocalBounds() : getComboBounds (area));
    return selector.getBounds();
}

juce::String QorParamEditorEnum::getEnumText (const QorParamInfo& param, int value)
{
    const auto count = juce::jmin (param.enumValues.size(), param.enumTexts.size());
    // If entries share a value, the first one's text is returned.
    for (size_t i = 0; i < count; ++i)
        if (param.enumValues[i] == value)
            return param.enumTexts[i];
    return {};
}

juce::String QorParamEditorEnum::getValueText() const
{
    return getEnumText (*paramInfo, getValue());
}

void QorParamEditorEnum::updateTooltip()
{
    const auto tip = showTooltip ? paramInfo->description : juce::String();
    selector.setTooltip (tip);
}

void QorParamEditorEnum::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &selector)
        return;
    paramInfo->value = getValue();
    notifyValueChanged();
}

void QorParamEditorEnum::setControlPainter (QorParamEnumControl::PaintFunction painter)
{
    selector.setPaintFunction (std::move (painter));
}

void QorParamEditorEnum::showValueSelector (juce::Component* target)
{
    // The call returns before the menu opens, and either component may be deleted meanwhile. The
    // safe pointers then turn null: without the editor nothing happens, without the target
    // showListAt receives null.
    juce::Component::SafePointer<QorParamEditorEnum> self (this);
    juce::Component::SafePointer<juce::Component> at (target);
    juce::MessageManager::callAsync ([self, at] {
        if (self != nullptr)
            self->selector.showListAt (at.getComponent());
    });
}
} // namespace qor
