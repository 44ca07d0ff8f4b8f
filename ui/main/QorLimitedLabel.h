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

protected:
    juce::TextEditor* createEditorComponent() override;
    void editorAboutToBeHidden (juce::TextEditor*) override { repaint(); }

private:
    int maxChars = -1;
    juce::String allowedChars;
};
} // namespace qor
