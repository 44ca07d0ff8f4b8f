#include "common/ui/widgets/AppLabel.h"

#include "common/ui/widgets/AppTextEditor.h"

namespace cmn
{
juce::TextEditor* AppLabel::createEditorComponent()
{
    juce::Component::unfocusAllComponents();

    auto* editor = new AppTextEditor (getName());
    editor->setWantsKeyboardFocus (true);
    editor->setEscapeAndReturnKeysConsumed (true);
    // The editor's own constructor chose baseFont; the label's font from the look-and-feel wins.
    editor->applyFontToAllText (getLookAndFeel().getLabelFont (*this));
    return editor;
}
} // namespace cmn
