/*
 * Limits what can be typed into a label's editor and looks after the keyboard focus around
 * editing. setInputLimit only stores the limits; createEditorComponent applies them, so an editor
 * that is already open keeps its old ones.
 */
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

void QorLimitedLabel::focusGained (FocusChangeType cause)
{
    if (auto* editor = getCurrentTextEditor(); editor != nullptr && editor->isShowing())
    {
        editor->grabKeyboardFocus();
        return;
    }
    cmn::AppLabel::focusGained (cause);
}

void QorLimitedLabel::editorAboutToBeHidden (juce::TextEditor* editor)
{
    repaint();
    // If the focus has already moved to another control, it is left there.
    if (editor == nullptr || ! editor->hasKeyboardFocus (true))
        return;
    auto* window = dynamic_cast<juce::ResizableWindow*> (getTopLevelComponent());
    auto* content = window != nullptr ? window->getContentComponent() : nullptr;
    if (content == nullptr || ! content->getWantsKeyboardFocus())
        return;
    // The editor goes after this call, and the focus with it.
    juce::MessageManager::callAsync ([content = juce::Component::SafePointer<juce::Component> (content)] {
        // By the time this runs the content may be deleted or hidden, or something else may have
        // taken the focus.
        if (content != nullptr && content->isShowing() && juce::Component::getCurrentlyFocusedComponent() == nullptr)
            content->grabKeyboardFocus();
    });
}

juce::TextEditor* QorLimitedLabel::createEditorComponent()
{
    auto* editor = cmn::AppLabel::createEditorComponent();

    // The default of -1 becomes 0, which JUCE's text editor takes as no length limit.
    if (editor != nullptr)
        editor->setInputRestrictions (juce::jmax (0, maxChars), allowedChars);

    return editor;
}
} // namespace qor
