#pragma once

#include "common/ui/widgets/AppLabel.h"

namespace qor
{
/** A label whose editor takes at most maxChars characters (-1: any number) out of allowedChars
    (empty: any), and shows the text cursor while it can be edited. */
class QorLimitedLabel : public cmn::AppLabel
{
public:
    using cmn::AppLabel::AppLabel;

    void setInputLimit (int maxCharacters, const juce::String& allowedCharacters);
    juce::MouseCursor getMouseCursor() override;

    /** While the editor is open, the focus given to the label goes on to the editor: a menu that
        opened it hands the window's focus back to the label as it closes. */
    void focusGained (FocusChangeType cause) override;

protected:
    juce::TextEditor* createEditorComponent() override;
    /** The closing editor hands the keyboard focus it held to the window's content, where the
        window's command keys listen: otherwise nothing would hold it. */
    void editorAboutToBeHidden (juce::TextEditor* editor) override;

private:
    int maxChars = -1;
    juce::String allowedChars;
};
} // namespace qor
