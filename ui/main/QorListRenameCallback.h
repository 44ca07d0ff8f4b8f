#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qor
{
/** The in-place row editor of the list pages: a modal text editor over one row. Return commits
    the text exactly as typed (an empty text too); Escape, a click outside the editor or losing
    the focus leave everything unchanged. The modal component manager deletes the callback after
    modalStateFinished, and the editor with it. [message] */
class QorListRenameCallback : public juce::ModalComponentManager::Callback
{
public:
    /** The editor: a modal click outside it ends the rename without change instead of beeping. */
    class RenameEditor : public juce::TextEditor
    {
    public:
        RenameEditor() = default;
        void inputAttemptWhenModal() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenameEditor)
    };

    using Commit = std::function<void (int row, const juce::String& text)>;

    /** Builds the editor over the row: listBox is its parent; font is the page's row font. */
    QorListRenameCallback (Commit commit, int row, juce::ListBox& listBox, int rowHeight, const juce::Font& font);

    /** Opens a rename on the row with its current name and enters the modal state. */
    static void open (Commit commit, int row, juce::ListBox& listBox, int rowHeight, const juce::Font& font,
                      const juce::String& currentName);

    /** Where the editor goes, in list box coordinates: the row's scrolled place inside a 1-px
        margin. */
    static juce::Rectangle<int> editorBounds (const juce::ListBox& listBox, int row, int rowHeight);

    void modalStateFinished (int returnValue) override;

    RenameEditor& getEditor() noexcept { return editor; }

private:
    Commit commit;
    int row;
    RenameEditor editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorListRenameCallback)
};
} // namespace qor
