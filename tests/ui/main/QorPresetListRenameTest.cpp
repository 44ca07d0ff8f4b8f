/*
 * Drives the in-place renaming of preset list rows: a test opens an editor over a row, ends it
 * with a key, a click or a focus change, then looks at the cell's name, its file and the undo
 * history. The fixture names eight cells and then deletes their files, so a file found later was
 * written by the rename under test. Cell 4 is the shown cell, and its renames go through undo,
 * while those of other cells do not. An editor ends through posted messages, so results are read
 * only after settling.
 */
#include "tests/ui/main/PresetListTestFixture.h"

#include "ui/main/QorListRenameCallback.h"

namespace qor::test
{
namespace
{
class QorPresetListRenameTest : public PresetListFixture
{
public:
    void SetUp() override
    {
        PresetListFixture::SetUp();
        // Files are deleted to see which ones a rename writes: the watcher must not restore them.
        device->getPresetManager()->getWatcher().stop();
        // The screen gets a native window of its own, which TearDown has to take off the desktop
        // again.
        owner->addToDesktop (0);
        owner->setVisible (true);
        // The names P0 to P7 are the ones the tests expect back whenever a rename is cancelled,
        // undone or dropped.
        for (int cell = 0; cell < 8; ++cell)
            manager->setCellName (cell, "P" + juce::String (cell));
        device->setCurrentCell (4, nullptr);
        // Set by hand to agree with the device's current cell, so both take cell 4 as the shown
        // one.
        owner->shownCell = 4;
        // Work posted by the naming and the cell change must run before the deletion below, or a
        // late write could bring a file back.
        flushMessages();
        for (int cell = 0; cell < 8; ++cell)
            cellFile (cell).deleteFile();
    }

    void TearDown() override
    {
        // Ending a modal state makes the component inactive at once, so the next pass finds the
        // one beneath it and the loop comes to an end. The callbacks come later, in the flush.
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);
        flushMessages();
        // One test destroys the owner itself, so it may already be null here.
        if (owner != nullptr)
            owner->removeFromDesktop();
        PresetListFixture::TearDown();
    }

    // Returns null when no editor opened. The search takes the first editor among the list box's
    // children, so an earlier one must have been settled away before the next is opened.
    QorListRenameCallback::RenameEditor* openEditor (int cell)
    {
        page->showRenameEditor (cell);
        for (auto* child : page->getListBox().getChildren())
            if (auto* editor = dynamic_cast<QorListRenameCallback::RenameEditor*> (child))
                return editor;
        return nullptr;
    }

    /** Waits until the modal state has ended and what it posted has run. */
    static void settle()
    {
        // A failed assertion in this helper only leaves the helper; the calling test goes on.
        ASSERT_TRUE (pumpMessagesUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
        flushMessages();
        // The second round is for messages that were posted while the first was running.
        flushMessages();
    }

    // Says something about a rename only because SetUp has deleted the files of cells 0 to 7.
    bool written (int cell) const { return cellFile (cell).existsAsFile(); }
};
} // namespace

TEST_F (QorPresetListRenameTest, TheEditorOpensOnTheRowWithItsNameAndTheRowFont)
{
    auto* editor = openEditor (2);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "P2");
    EXPECT_TRUE (editor->isCurrentlyModal());
    EXPECT_FALSE (editor->isMultiLine());
    EXPECT_FLOAT_EQ (editor->getFont().getHeight(), page->getRowFont().getHeight());

    const auto& list = page->getListBox();
    const auto* viewport = list.getViewport();
    const auto rh = page->getRowHeight();
    // The bounds are in list box coordinates, one pixel inside the row on each side. With a row
    // height of 20, row 2 gives a top of 40 + 1 below the viewport's top and a height of 18.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (viewport->getX() + 1, 2 * rh + viewport->getY() + 1,
                                                          viewport->getViewWidth() - 2, rh - 2));
    // The first editor has to be gone, or the null check at the end would find it instead of
    // judging the two calls outside the rows.
    editor->exitModalState (0);
    settle();

    // Outside the rows nothing opens.
    page->showRenameEditor (128);
    page->showRenameEditor (-1);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (QorPresetListRenameTest, APartlyScrolledRowGetsTheEditorAtItsScrolledPlace)
{
    auto& list = page->getListBox();
    auto* viewport = list.getViewport();
    const auto rh = page->getRowHeight();
    // With a row height of 20 the view starts at 70 while row 3 starts at 60, so the row's top
    // lies 10 above the view.
    viewport->setViewPosition (0, 3 * rh + rh / 2); // row 3 half above the view

    EXPECT_EQ (QorListRenameCallback::editorBounds (list, 3, rh),
               juce::Rectangle<int> (viewport->getX() + 1, viewport->getY() - rh / 2 + 1, viewport->getViewWidth() - 2,
                                     rh - 2));
    auto* editor = openEditor (3);
    ASSERT_NE (editor, nullptr);
    // The editor is neither clamped to the view, nor is the row scrolled fully into sight when it
    // opens. This editor stays open and is ended by TearDown.
    EXPECT_LT (editor->getY(), viewport->getY());
    EXPECT_EQ (editor->getParentComponent(), &list);
}

TEST_F (QorPresetListRenameTest, ReturnRenamesAnotherCellAtOnceWithoutAnUndoStep)
{
    auto* editor = openEditor (6);
    ASSERT_NE (editor, nullptr);
    // The trailing spaces are deliberate input: the name is expected back untrimmed.
    editor->setText ("Lead  ", true);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    settle();

    EXPECT_EQ (manager->getCellName (6), "Lead  ");
    EXPECT_TRUE (written (6));
    // Only the renamed cell's file may appear, not that of the current cell.
    EXPECT_FALSE (written (4));
    EXPECT_FALSE (undo->canUndo());
}

TEST_F (QorPresetListRenameTest, RenamingTheShownCellIsOneUndoStep)
{
    auto* editor = openEditor (4);
    ASSERT_NE (editor, nullptr);
    editor->setText ("Clean", true);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    settle();

    EXPECT_EQ (manager->getCellName (4), "Clean");
    ASSERT_TRUE (undo->canUndo());
    EXPECT_TRUE (undo->undo());
    flushMessages();
    EXPECT_EQ (manager->getCellName (4), "P4");
    // A single undo has brought P4 back and used up the history, so the rename recorded exactly
    // one step.
    EXPECT_FALSE (undo->canUndo());
}

TEST_F (QorPresetListRenameTest, TheSameNameWritesAndRecordsNothing)
{
    // Cell 4 takes the path with undo and cell 6 the one without; neither may treat an unchanged
    // name as a rename.
    for (const int cell : { 4, 6 })
    {
        auto* editor = openEditor (cell);
        ASSERT_NE (editor, nullptr);
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        settle();
        EXPECT_EQ (manager->getCellName (cell), "P" + juce::String (cell));
        EXPECT_FALSE (written (cell)) << cell;
        EXPECT_FALSE (undo->canUndo()) << cell;
    }
}

TEST_F (QorPresetListRenameTest, AnEmptyTextIsAName)
{
    auto* editor = openEditor (1);
    ASSERT_NE (editor, nullptr);
    editor->setText ({}, true);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    settle();
    EXPECT_EQ (manager->getCellName (1), "");
    // The written file shows that an empty text counts as a change and not as a cancelled edit.
    EXPECT_TRUE (written (1));
}

TEST_F (QorPresetListRenameTest, EscapeAClickOutsideOrLosingFocusChangeNothing)
{
    struct Case
    {
        const char* name;
        std::function<void (QorListRenameCallback::RenameEditor&)> end;
    };
    juce::TextEditor elsewhere;
    owner->addAndMakeVisible (elsewhere);
    elsewhere.setBounds (0, 0, 10, 10);

    // The handlers are called directly, so no real mouse or window focus is needed. JUCE calls
    // inputAttemptWhenModal when the user clicks a component that the modal one blocks.
    const Case cases[] = {
        { "escape", [] (auto& e) { EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); } },
        { "click outside", [] (auto& e) { e.inputAttemptWhenModal(); } },
        { "focus elsewhere", [] (auto& e) { e.focusLost (juce::Component::focusChangedByMouseClick); } },
    };

    for (const auto& c : cases)
    {
        auto* editor = openEditor (5);
        ASSERT_NE (editor, nullptr) << c.name;
        // The text must differ from P5, or a wrongly accepted edit would leave no trace.
        editor->setText ("Changed", true);
        c.end (*editor);
        settle();
        EXPECT_EQ (manager->getCellName (5), "P5") << c.name;
        EXPECT_FALSE (written (5)) << c.name;
    }
    EXPECT_FALSE (undo->canUndo());
}

TEST_F (QorPresetListRenameTest, ARenameWhoseScreenHasGoneIsDropped)
{
    auto* editor = openEditor (6);
    ASSERT_NE (editor, nullptr);
    editor->setText ("Gone", true);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The modal state ends in a message already queued; the screen goes in the message after
    // it, so the rename it posts finds no screen.
    juce::MessageManager::callAsync ([this] {
        // Proves the order the test depends on: the modal state is already over when the screen is
        // destroyed.
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
        owner->removeFromDesktop();
        page.reset();
        // The owner's pointer is cleared before the undo object goes, so the owner cannot reach a
        // destroyed one while it is itself destroyed.
        owner->undo = nullptr;
        undo.reset();
        owner.reset();
    });
    flushMessages();
    flushMessages();
    // Shows that the queued destruction did run; without it the unchanged name below would prove
    // nothing.
    ASSERT_EQ (owner, nullptr);
    EXPECT_EQ (manager->getCellName (6), "P6");
}
} // namespace qor::test
