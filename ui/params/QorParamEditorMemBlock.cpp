/*
 * Edits a parameter whose content is a named memory block, identified to callers by its hash. The
 * parameter owns the choice: setValue and setParamInfo only make the editor read it again, while
 * impulseChosen writes a new block into it and notifies.
 */
#include "ui/params/QorParamEditorMemBlock.h"

#include "effects/model/QorNamedMemBlock.h"
#include "effects/model/QorParamInfo.h"

namespace qor
{
QorParamEditorMemBlock::QorParamEditorMemBlock (std::shared_ptr<QorParamInfo> param)
    : QorParamEditorBase (std::move (param)), selector (*this)
{
    const auto name = paramInfo->memoryBlock != nullptr ? paramInfo->memoryBlock->getName() : juce::String();
    selector.setText (name, juce::dontSendNotification);
    selector.setText (name, juce::sendNotificationAsync);
    updateTooltip();
    addAndMakeVisible (selector);
    blockHash = paramInfo->memoryBlock != nullptr ? paramInfo->memoryBlock->getHash() : 0;
}

QorParamEditorMemBlock::~QorParamEditorMemBlock() = default;

int QorParamEditorMemBlock::getValue() const
{
    // This is the hash cached at the last refresh or choice, whereas getValueText reads the
    // parameter's block directly.
    return blockHash;
}

void QorParamEditorMemBlock::setValue (int)
{
    refreshFromParam();
}

void QorParamEditorMemBlock::setParamInfo (std::shared_ptr<QorParamInfo> param)
{
    // The base must swap the parameter first, because the refresh reads name and hash from
    // paramInfo.
    QorParamEditorBase::setParamInfo (std::move (param));
    refreshFromParam();
}

void QorParamEditorMemBlock::refreshFromParam()
{
    const auto& block = paramInfo->memoryBlock;
    // Only the cached hash is updated here; paramInfo->value is left as it was.
    blockHash = block != nullptr ? block->getHash() : 0;
    selector.setText (block != nullptr ? block->getName() : juce::String(), juce::sendNotificationAsync);
    updateTooltip();
}

juce::Rectangle<int> QorParamEditorMemBlock::layoutControl (juce::Rectangle<int> area, juce::Rectangle<int>&)
{
    selector.setBounds (imageStrip != nullptr ? getLocalBounds() : getComboBounds (area));
    return selector.getBounds();
}

juce::String QorParamEditorMemBlock::getValueText() const
{
    return paramInfo->memoryBlock != nullptr ? paramInfo->memoryBlock->getName() : juce::String();
}

void QorParamEditorMemBlock::updateTooltip()
{
    selector.setTooltip (showTooltip ? paramInfo->description : juce::String());
}

void QorParamEditorMemBlock::impulseChosen (const std::shared_ptr<QorNamedMemBlock>& block)
{
    // The block must not be null, since its hash is read unchecked. Block, value and cached hash
    // are all set before notifying, so listeners see them agree.
    paramInfo->memoryBlock = block;
    paramInfo->value = block->getHash();
    blockHash = block->getHash();
    notifyValueChanged();
}
} // namespace qor
