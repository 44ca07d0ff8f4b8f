#pragma once

#include "common/ui/widgets/AppLabel.h"
#include "common/ui/widgets/AppTextEditor.h"
#include "common/ui/widgets/SvgDrawableButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qor
{
/**
    The preferences row "Back-up presets file name template": a caption, the editor of the
    template the presets backup names its file from, and a button that explains the formatting
    codes in a call-out.

    Every keystroke is stored at once through the store function, so the settings always hold
    what the editor shows. An edit runs from its first change to the editor's loss of focus;
    Escape during an edit stores and shows again the template the edit started from, Return keeps
    the text; both hand the focus to the help button, which ends the edit. Message thread only.
*/
class QorBackupNameTemplate : public juce::Component,
                              public juce::Button::Listener,
                              public juce::TextEditor::Listener
{
public:
    /** Stores a template (and saves the settings at once). */
    using Store = std::function<void (const juce::String& text)>;

    static constexpr const char* templateKey = "qor.backup.name.template";
    static constexpr int helpIconResource = 1634;

    /** The editor starts with the stored template. */
    explicit QorBackupNameTemplate (Store store);
    ~QorBackupNameTemplate() override;

    void resized() override;

    /** The help button: shows the formatting codes. */
    void buttonClicked (juce::Button* button) override;
    void textEditorTextChanged (juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;
    void textEditorFocusLost (juce::TextEditor& editor) override;
    /** Escape belongs to the edit: it goes no further than the row while the editor has the
        focus (the lobby around would take it as "leave"). */
    bool keyPressed (const juce::KeyPress& key) override;

    /** The help call-out's title and text lines. */
    static juce::String getHelpTitle();
    static juce::StringArray getHelpLines();

    /** The template stored now. */
    static juce::String getStoredTemplate();

    cmn::AppLabel& getLabel() noexcept { return label; }
    cmn::AppTextEditor& getEditor() noexcept { return editor; }
    cmn::SvgDrawableButton& getHelpButton() noexcept { return helpButton; }
    /** True from an edit's first change until the editor loses the focus. */
    bool isEditing() const { return pendingOriginal != idleMark; }

private:
    static constexpr const char* idleMark = "*";

    Store store;
    cmn::AppLabel label;
    cmn::AppTextEditor editor;
    cmn::SvgDrawableButton helpButton;
    /** The template stored before the edit in progress; idleMark between edits. */
    juce::String pendingOriginal { idleMark };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorBackupNameTemplate)
};
} // namespace qor
