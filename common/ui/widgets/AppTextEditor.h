#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** A text editor in the application's base font (its label's font when it edits a label) that
    leaves escape and return to its owner. */
class AppTextEditor : public juce::TextEditor
{
public:
    explicit AppTextEditor (const juce::String& name = {});

    /** Applies baseFont of the default look-and-feel, or the parent label's font, to all text. */
    void updateFont();

    void lookAndFeelChanged() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppTextEditor)
};
} // namespace cmn
