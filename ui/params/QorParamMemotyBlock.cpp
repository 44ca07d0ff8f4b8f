/*
 * Keeps a memory-block parameter among the editors without drawing a control: setValue copies the
 * block's hash into value, while getValueText reads the name from the block at each call.
 */
#include "ui/params/QorParamMemotyBlock.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "effects/model/QorNamedMemBlock.h"
#include "effects/model/QorParamInfo.h"

namespace qor
{
QorParamMemotyBlock::QorParamMemotyBlock (std::shared_ptr<QorParamInfo> param) : QorParamEditorBase (std::move (param))
{
}

QorParamMemotyBlock::~QorParamMemotyBlock() = default;

void QorParamMemotyBlock::paint (juce::Graphics&)
{
}

void QorParamMemotyBlock::resized()
{
    if (controlledLed == nullptr)
        return;
    // With a height of 40, a unit of 16 and enough width, the lamp is 20 by 16 at y = 24.
    const int m = juce::jmin (getHeight(), cmn::getLookAndFeelUnitHeight());
    controlledLed->setBounds (0, getHeight() - m, juce::jmin (getWidth(), juce::roundToInt (1.25 * m)), m);
}

int QorParamMemotyBlock::getValue() const
{
    return value;
}

void QorParamMemotyBlock::setValue (int)
{
    // The hash is a snapshot: if the block changes later, getValue reports the former hash until
    // setValue runs again.
    value = paramInfo != nullptr && paramInfo->memoryBlock != nullptr ? paramInfo->memoryBlock->getHash() : 0;
    if (paramInfo != nullptr)
        updateTooltip();
}

juce::String QorParamMemotyBlock::getValueText() const
{
    return paramInfo != nullptr && paramInfo->memoryBlock != nullptr ? paramInfo->memoryBlock->getName() : juce::String();
}

void QorParamMemotyBlock::setParamInfo (std::shared_ptr<QorParamInfo> param)
{
    // The base takes the parameter and calls setValue, which reads the new block's hash.
    QorParamEditorBase::setParamInfo (std::move (param));
}

void QorParamMemotyBlock::updateTooltip()
{
}

void QorParamMemotyBlock::removeNameLabel()
{
    // This only detaches the label; the nameLabel object itself lives on.
    removeChildComponent (&nameLabel);
}
} // namespace qor
