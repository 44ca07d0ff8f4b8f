#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** A label whose in-place editor is an AppTextEditor in the look-and-feel's label font. */
class AppLabel : public juce::Label
{
public:
    using juce::Label::Label;

protected:
    /** Takes the focus from whoever holds it and makes an editor that wants the keyboard and
        consumes escape and return, its text in getLabelFont for this label. */
    juce::TextEditor* createEditorComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppLabel)
};
} // namespace cmn
