#include "tests/ui/main/UndoTestOwner.h"

using namespace qor;

namespace
{
class QorUndoPlacementTest : public test::UndoFixture
{
protected:
    void SetUp() override
    {
        UndoFixture::SetUp();
        home = current();
        target = home == 7 ? 8 : 7;
        putPreset (home, { makeEffect (0) }, "Home");
        putPreset (target, { makeEffect (1), makeEffect (0) }, "Target");
        // An unsaved edit of the current cell: only its edited copy holds it.
        device->getEditedPreset()->name = "Home edited";
        incoming = device->createPresetData ({});
        incoming->name = "Incoming";
        incoming->chain.items.add (makeEffect (1));
        test::flushMessages();
        clearRecords();
        manager->addListener (&others);
    }

    void TearDown() override
    {
        manager->removeListener (&others);
        UndoFixture::TearDown();
    }

    juce::String storedName (int c) const { return device->getCell (c)->name; }
    juce::String editedName() const { return device->getEditedPreset()->name; }

    int home = 0, target = 0;
    std::shared_ptr<QorPresetData> incoming;
    test::RecordingListener others; // another listener of the device, as the main window is
};

bool anyWholeCellChange (const std::vector<std::uint16_t>& flags)
{
    return std::any_of (flags.begin(), flags.end(), [] (std::uint16_t f) { return (f & QorChangeFlags::paramValues) != 0; });
}
} // namespace

// Into the current cell: written and applied at once; the state the cell showed before becomes
// the snapshot; undo puts it back.
TEST_F (QorUndoPlacementTest, IntoTheCurrentCellAppliesAtOnce)
{
    const auto refreshes = refreshesAfter ([&] { EXPECT_TRUE (undo->setPresetDataToCellForEditing (home, incoming)); });
    EXPECT_EQ (refreshes, std::vector<std::uint16_t> { QorUndonableAction::allFlags });
    EXPECT_EQ (current(), home);
    EXPECT_EQ (editedName(), "Incoming");
    EXPECT_EQ (storedName (home), "Incoming");
    EXPECT_NE (device->getCell (home), incoming) << "the cell holds a copy";
    ASSERT_NE (owner->snapshot, nullptr);
    EXPECT_EQ (owner->snapshot->name, "Home edited");
    EXPECT_EQ (owner->snapshot->cellIndex, home);
    EXPECT_TRUE (undo->hasChanges());

    settle();
    EXPECT_TRUE (undo->undo());
    EXPECT_EQ (current(), home);
    EXPECT_EQ (editedName(), "Home edited");
    EXPECT_EQ (device->getEditedPreset()->chain.items.size(), 1);
}

// Into another cell: that cell becomes current, the previous cell keeps its edited copy, the
// step stays in the history (the screen, as originator, never hears of the cell change), and
// undo returns to the previous cell and restores the target's old preset.
TEST_F (QorUndoPlacementTest, IntoAnotherCellSwitchesCellsAndUndoesBack)
{
    const auto refreshes = refreshesAfter ([&] { EXPECT_TRUE (undo->setPresetDataToCellForEditing (target, incoming)); });
    EXPECT_EQ (refreshes, std::vector<std::uint16_t> { QorUndonableAction::allFlags });
    EXPECT_EQ (current(), target);
    EXPECT_EQ (editedName(), "Incoming");
    EXPECT_EQ (storedName (target), "Incoming");
    EXPECT_EQ (storedName (home), "Home edited") << "the previous cell's edited copy is written back";
    ASSERT_NE (owner->snapshot, nullptr);
    EXPECT_EQ (owner->snapshot->name, "Target");
    EXPECT_EQ (owner->snapshot->cellIndex, target);
    EXPECT_FALSE (anyWholeCellChange (owner->heard));
    EXPECT_TRUE (anyWholeCellChange (others.changes)) << "other listeners hear of the cell change";
    EXPECT_TRUE (undo->canUndo());

    settle();
    EXPECT_TRUE (undo->undo());
    test::flushMessages();
    EXPECT_EQ (current(), home);
    EXPECT_EQ (editedName(), "Home edited");
    EXPECT_EQ (storedName (target), "Target");
    EXPECT_EQ (device->getCell (target)->chain.items.size(), 2);
    EXPECT_FALSE (anyWholeCellChange (owner->heard));
    ASSERT_NE (owner->snapshot, nullptr);
    EXPECT_EQ (owner->snapshot->cellIndex, home) << "going back, the previous cell's state is the snapshot";
    EXPECT_EQ (owner->snapshot->name, "Home edited");

    settle();
    EXPECT_TRUE (undo->redo());
    EXPECT_EQ (current(), target);
    EXPECT_EQ (editedName(), "Incoming");
}

// A preset taken from the online browser goes into the scratch cell.
TEST_F (QorUndoPlacementTest, IntoTheScratchCell)
{
    EXPECT_TRUE (undo->setPresetDataToCellForEditing (QorDevice::scratchCell, incoming, "online"));
    EXPECT_EQ (current(), QorDevice::scratchCell);
    EXPECT_EQ (editedName(), "Incoming");
    EXPECT_EQ (undo->getUndoDescriptions(), juce::StringArray ("online"));
}
