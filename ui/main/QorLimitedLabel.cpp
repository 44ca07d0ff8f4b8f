#include "ui/main/QorLimitedLabel.h"

namespace qor
{
void QorLimitedLabel::setInputLimit (int maxCharacters, const juce::String& allowedCharacters)
{
    maxChars = maxCharacters;
    allowedChars = allowedCharacters;
}

juce::MouseCursor QorLimitedLabel::getMouseCursor()
{
    return (isEditableOnSingleClick() || isEditableOnDoubleClick()) ? juce::MouseCursor::IBeamCursor
                                                                    : juce::MouseCursor::NormalCursor;
}

juce::TextEditor* QorLimitedLabel::createEditorComponent()
{
    auto* editor = cmn::AppLabel::createEditorComponent();

    if (editor != nullptr)
        editor->setInputRestrictions (juce::jmax (0, maxChars), allowedChars);

    return editor;
}
} // namespace qor
