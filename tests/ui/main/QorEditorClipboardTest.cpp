/*
 * Tests copy, cut, paste and clear of whole presets between device cells, the editor's clipboard
 * and the text pasteboard. Two cells are filled with presets that differ in name and chain length,
 * so either property shows which preset ended up where. The clipboard's callbacks are replaced by
 * a text list and two counters, while edits run through the fixture's undo manager and are checked
 * by undoing them. SetUp empties the records last, so the counts belong to the test alone.
 */
#include "tests/ui/main/UndoTestOwner.h"

using namespace qor;

namespace
{
class QorEditorClipboardTest : public test::UndoFixture
{
protected:
    void SetUp() override
    {
        UndoFixture::SetUp();
        cell = current();
        // Picks cell 3, or 4 when 3 is the current cell, so the two presets never share a cell.
        other = cell == 3 ? 4 : 3;
        putPreset (cell, { makeEffect (0), makeEffect (1) }, "Current");
        putPreset (other, { makeEffect (1) }, "Other");
        clipboard = std::make_unique<QorEditorClipboard> (*owner, *undo, exporter);
        // The exported text goes into a list, which leaves the system pasteboard untouched and
        // keeps every copy for comparison.
        clipboard->writeToPasteboard = [this] (const juce::String& text) { pasteboard.add (text); };
        clipboard->commandStatusChanged = [this] { ++statusChanges; };
        clipboard->refreshPresetList = [this] { ++listRefreshes; };
        // Filling the cells may have posted messages. They are run first and the records cleared
        // afterwards, or they would count as results of the test.
        test::flushMessages();
        clearRecords();
    }

    juce::String name (int c) const { return manager->getCellName (c); }

    int cell = 0, other = 0;
    QorPresetTextExport exporter { manager.get() };
    std::unique_ptr<QorEditorClipboard> clipboard;
    juce::StringArray pasteboard;
    int statusChanges = 0, listRefreshes = 0;
};

} // namespace

// The first copy enables Paste once; a later copy replaces the clipboard and the text without
// telling the command manager again. The text is the copied preset's export.
TEST_F (QorEditorClipboardTest, CopyFillsClipboardAndPasteboard)
{
    EXPECT_FALSE (clipboard->holdsPreset());
    ASSERT_TRUE (clipboard->copyCellToClipboard (cell));
    EXPECT_EQ (statusChanges, 1);
    ASSERT_TRUE (clipboard->holdsPreset());
    EXPECT_EQ (clipboard->getClipboard()->name, "Current");
    EXPECT_NE (clipboard->getClipboard(), device->getEditedPreset()) << "the clipboard holds a copy";
    ASSERT_EQ (pasteboard.size(), 1);
    EXPECT_EQ (pasteboard[0], exporter.exportPresetAsText (cell, clipboard->getClipboard()));
    EXPECT_TRUE (pasteboard[0].contains ("Preset name: Current\r\n"));

    ASSERT_TRUE (clipboard->copyCellToClipboard (other));
    EXPECT_EQ (statusChanges, 1);
    EXPECT_EQ (clipboard->getClipboard()->name, "Other");
    ASSERT_EQ (pasteboard.size(), 2);
    EXPECT_TRUE (pasteboard[1].contains ("Preset name: Other\r\n"));
    // The preset list is refreshed for both copies, unlike the command status, which changes only
    // when the clipboard goes from empty to filled.
    EXPECT_EQ (listRefreshes, 2);
    EXPECT_FALSE (undo->canUndo()) << "copying is no edit";
}

// Nothing to copy: a cell outside the device, or no open device.
TEST_F (QorEditorClipboardTest, CopyOfNothingLeavesEverythingAlone)
{
    EXPECT_FALSE (clipboard->copyCellToClipboard (129));
    EXPECT_FALSE (clipboard->copyCellToClipboard (-1));
    // With the device closed, even the cell that was valid before has nothing to copy.
    manager->closeDevice();
    EXPECT_FALSE (clipboard->copyCellToClipboard (cell));
    EXPECT_FALSE (clipboard->holdsPreset());
    EXPECT_TRUE (pasteboard.isEmpty());
    EXPECT_EQ (statusChanges, 0);
}

// Cut copies the current cell, then clears it in one undoable step.
TEST_F (QorEditorClipboardTest, CutCopiesThenClears)
{
    // The name and chain length of a cleared cell are taken from a freshly made empty preset, so
    // the test does not depend on what those defaults are.
    const auto empty = device->createPresetData ({});
    const auto refreshes = refreshesAfter ([&] { EXPECT_TRUE (clipboard->cutCurrentCell()); });
    // One refresh carrying all flags: the clearing is a single change, and the copy before it adds
    // no refresh.
    EXPECT_EQ (refreshes, std::vector<std::uint16_t> { QorUndonableAction::allFlags });
    ASSERT_TRUE (clipboard->holdsPreset());
    EXPECT_EQ (clipboard->getClipboard()->name, "Current");
    EXPECT_EQ (clipboard->getClipboard()->chain.items.size(), 2);
    EXPECT_EQ (name (cell), empty->name);
    EXPECT_EQ (device->getEditedPreset()->chain.items.size(), empty->chain.items.size());
    EXPECT_EQ (undo->getUndoDescriptions().size(), 1);

    settle();
    EXPECT_TRUE (undo->undo());
    EXPECT_EQ (name (cell), "Current");
    EXPECT_EQ (device->getEditedPreset()->chain.items.size(), 2);
    EXPECT_TRUE (clipboard->holdsPreset()) << "undoing the cut keeps the copy";
}

// Paste needs a preset in the clipboard and writes a copy of it into the current cell.
TEST_F (QorEditorClipboardTest, PasteWritesTheClipboardIntoTheCurrentCell)
{
    // With an empty clipboard the paste must fail and leave no undo step.
    EXPECT_FALSE (clipboard->pasteIntoCurrentCell());
    EXPECT_FALSE (undo->canUndo());

    ASSERT_TRUE (clipboard->copyCellToClipboard (other));
    EXPECT_TRUE (clipboard->pasteIntoCurrentCell());
    EXPECT_EQ (current(), cell);
    EXPECT_EQ (name (cell), "Other");
    EXPECT_EQ (device->getEditedPreset()->chain.items.size(), 1);
    // The cell gets an object of its own. The next lines change that object's name to show that
    // the clipboard does not follow.
    EXPECT_NE (device->getCell (cell), clipboard->getClipboard());

    device->getEditedPreset()->name = "Changed after paste";
    EXPECT_EQ (clipboard->getClipboard()->name, "Other") << "the clipboard is not shared with the cell";

    settle();
    EXPECT_TRUE (undo->undo());
    EXPECT_EQ (name (cell), "Current");
}

// Clear acts on the cell the screen last showed, not on a fresh query of the device.
TEST_F (QorEditorClipboardTest, ClearActsOnTheShownCell)
{
    // Only the shown cell moves; the device's current cell stays where it was. The names below
    // tell which of the two was cleared.
    owner->shownCell = other;
    EXPECT_TRUE (clipboard->clearShownCell());
    EXPECT_EQ (name (other), device->createPresetData ({})->name);
    EXPECT_EQ (name (cell), "Current");
    // Clearing, unlike cutting, leaves the clipboard empty.
    EXPECT_FALSE (clipboard->holdsPreset());

    EXPECT_TRUE (undo->undo());
    EXPECT_EQ (name (other), "Other");

    owner->shownCell = -1;
    // The history is emptied first, so canUndo below speaks only of the refused call. A shown cell
    // of -1 means that there is nothing to clear.
    undo->clearUndoHistory();
    EXPECT_FALSE (clipboard->clearShownCell());
    EXPECT_FALSE (undo->canUndo());
}
