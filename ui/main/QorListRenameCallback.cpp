/*
 * Runs an in-place rename from start to end. The static open builds the callback with its editor,
 * shows it inside the list box and starts the modal state; the ways out end that state with 1 to
 * keep the text or 0 to drop it. modalStateFinished then takes the editor off the list and passes
 * the text on for a non-zero result.
 */
#include "ui/main/QorListRenameCallback.h"

namespace qor
{
void QorListRenameCallback::RenameEditor::inputAttemptWhenModal()
{
    exitModalState (0);
}

QorListRenameCallback::QorListRenameCallback (Commit c, int r, juce::ListBox& listBox, int rowHeight,
                                              const juce::Font& font)
    : commit (std::move (c)), row (r)
{
    editor.setMultiLine (false, false);
    editor.setSelectAllWhenFocused (true);
    editor.setPopupMenuEnabled (true);
    editor.setFont (font);
    editor.setBounds (editorBounds (listBox, r, rowHeight));

    auto* ed = &editor;
    editor.onReturnKey = [ed] { ed->exitModalState (1); };
    editor.onEscapeKey = [ed] { ed->exitModalState (0); };
    // The focus can also go while the editor is already closing, so the exit runs only while it is
    // still modal.
    editor.onFocusLost = [ed] {
        if (ed->isCurrentlyModal (false))
            ed->exitModalState (0);
    };
}

juce::Rectangle<int> QorListRenameCallback::editorBounds (const juce::ListBox& listBox, int r, int rowHeight)
{
    const auto* viewport = listBox.getViewport();
    if (viewport == nullptr)
        return {};

    // Row 3 of height 20 in a viewport at y 0 scrolled by 30 gives y = 60 - 30 + 1 = 31 and a
    // height of 18.
    return { viewport->getX() + 1, r * rowHeight + viewport->getY() - viewport->getViewPositionY() + 1,
             juce::jmax (0, viewport->getViewWidth() - 2), juce::jmax (0, rowHeight - 2) };
}

void QorListRenameCallback::open (Commit c, int r, juce::ListBox& listBox, int rowHeight, const juce::Font& font,
                                  const juce::String& currentName)
{
    auto* callback = new QorListRenameCallback (std::move (c), r, listBox, rowHeight, font);
    auto& ed = callback->editor;
    ed.setText (currentName, true);
    ed.setVisible (true);
    listBox.addChildComponent (ed);
    // The last argument keeps the modal manager from deleting the editor, which is a member of the
    // callback and not a separate heap object.
    ed.enterModalState (true, callback, false);
}

void QorListRenameCallback::modalStateFinished (int returnValue)
{
    // The text is read and the editor taken off the list first, so that the commit, which may
    // change the list, runs last.
    const auto text = editor.getText();

    if (auto* parent = editor.getParentComponent())
        parent->removeChildComponent (&editor);

    if (returnValue != 0 && commit)
        commit (row, text);
}
} // namespace qor
