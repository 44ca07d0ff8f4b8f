/*
 * Chooses the editor's font at construction and again after each look-and-feel change.
 */
#include "common/ui/widgets/AppTextEditor.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
AppTextEditor::AppTextEditor (const juce::String& name)
    : juce::TextEditor (name)
{
    updateFont();
    setEscapeAndReturnKeysConsumed (false);
}

void AppTextEditor::updateFont()
{
    juce::Font font;
    // No parent exists during construction, so a label's font is picked up only by a later call.
    if (auto* label = dynamic_cast<juce::Label*> (getParentComponent()))
        font = label->getFont();
    else if (auto* lf = getAppLookAndFeel())
        font = lf->baseFont;
    else
        font = getFont();

    setFont (font);
    // setFont alone affects only text inserted afterwards.
    applyFontToAllText (font);
    repaint();
}

void AppTextEditor::lookAndFeelChanged()
{
    juce::TextEditor::lookAndFeelChanged();
    updateFont();
}
} // namespace cmn
