#include "tests/ui/main/UndoTestOwner.h"

#include "effects/model/QorNamedMemBlock.h"
#include "ui/main/QorUndoActions.h"

#include <limits>

using namespace qor;

namespace
{
class QorUndoManagerTest : public test::UndoFixture
{
public:
    void SetUp() override
    {
        UndoFixture::SetUp();
        cell = current();
        // A chain of plain effect, splitter (plain effect in A, plain effect in B), plain effect:
        // flattened 0 plain, 1 splitter, 2 A's effect, 3 B's effect, 4 plain.
        putPreset (cell, { makeEffect (0), makeSplitter (makeEffect (1), makeEffect (0)), makeEffect (1, false) });
        flushAndClear();
    }

    void flushAndClear()
    {
        test::flushMessages();
        clearRecords();
    }

    int rounded (int effect, int param) const
    {
        const auto p = manager->getCellEffectParam (cell, effect, param);
        return p != nullptr ? p->getRoundedValue() : -1;
    }

    int cell = 0;
};

struct EditCase
{
    const char* name;
    std::function<void (QorUndoManagerTest&)> edit;
    std::function<juce::String (QorUndoManagerTest&)> read;
    std::uint16_t flags;
};
} // namespace

// Every kind of edit: one step, the new value in place, undo brings the old one back and redo the
// new one; each perform and undo posts exactly one refresh with the action's flags, followed by
// the modified flag.
TEST_F (QorUndoManagerTest, EveryEditIsOneStepThatUndoesAndRedoes)
{
    const auto paramText = [] (int e, int p) {
        return [e, p] (QorUndoManagerTest& t) { return juce::String (t.rounded (e, p)); };
    };
    const auto block = std::make_shared<QorNamedMemBlock> ("cab", juce::MemoryBlock ("abcd", 4));

    const std::vector<EditCase> cases {
        { "name", [] (QorUndoManagerTest& t) { t.undo->changePresetName (t.cell, "Renamed"); },
          [] (QorUndoManagerTest& t) { return t.manager->getCellName (t.cell); }, QorChangeFlags::name },
        { "description", [] (QorUndoManagerTest& t) { t.undo->changePresetDescription (t.cell, "Warm"); },
          [] (QorUndoManagerTest& t) { return t.manager->getCellDescription (t.cell); }, QorChangeFlags::description },
        { "selection", [] (QorUndoManagerTest& t) { t.undo->changeChainSelection (t.cell, 3); },
          [] (QorUndoManagerTest& t) { return juce::String (t.manager->getCellChainSelection (t.cell)); },
          QorChangeFlags::selection },
        { "effect off", [] (QorUndoManagerTest& t) { t.undo->changeEffectState (t.cell, 2, 0); },
          [] (QorUndoManagerTest& t) { return juce::String (t.manager->getCellEffectState (t.cell, 2)); },
          QorChangeFlags::onOff },
        { "effect on", [] (QorUndoManagerTest& t) { t.undo->changeEffectState (t.cell, 4, 1); },
          [] (QorUndoManagerTest& t) { return juce::String (t.manager->getCellEffectState (t.cell, 4)); },
          QorChangeFlags::onOff },
        { "plain parameter", [] (QorUndoManagerTest& t) { t.undo->changeEffectParam (t.cell, 0, 0, t.rounded (0, 0) + 1, -1); },
          paramText (0, 0), QorChangeFlags::paramValue },
        { "branch A switch", [] (QorUndoManagerTest& t) { t.undo->changeEffectParam (t.cell, 1, 0, 1 - t.rounded (1, 0), -1); },
          paramText (1, 0), 0x810 },
        { "branch B switch", [] (QorUndoManagerTest& t) { t.undo->changeEffectParam (t.cell, 1, 3, 1 - t.rounded (1, 3), -1); },
          paramText (1, 3), 0x810 },
        { "splitter level", [] (QorUndoManagerTest& t) { t.undo->changeEffectParam (t.cell, 1, 1, t.rounded (1, 1) + 1, -1); },
          paramText (1, 1), QorChangeFlags::paramValue },
        { "tempo", [] (QorUndoManagerTest& t) { t.undo->changeBpmValues (1, 97); },
          [] (QorUndoManagerTest& t) { return juce::String (t.device->getTempoMode()) + "/" + juce::String (t.device->getEffectiveBpm()); },
          QorChangeFlags::tempo },
        { "whole preset", [] (QorUndoManagerTest& t) {
              auto p = t.device->getEditedPreset()->clone();
              p->chain.items.remove (0);
              t.undo->changeCellData (t.cell, p); },
          [] (QorUndoManagerTest& t) { return juce::String (t.device->getEditedPreset()->chain.items.size()); },
          QorUndonableAction::allFlags },
        { "memory block", [block] (QorUndoManagerTest& t) { t.undo->changeEffectParamMemBlock (t.cell, 4, 0, block); },
          [] (QorUndoManagerTest& t) {
              const auto p = t.manager->getCellEffectParam (t.cell, 4, 0);
              return p != nullptr && p->memoryBlock != nullptr ? p->memoryBlock->getName() : juce::String ("none"); },
          QorChangeFlags::paramValue },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        undo->clearUndoHistory();
        const auto before = c.read (*this);

        EXPECT_EQ (refreshesAfter ([&] { c.edit (*this); }), std::vector<std::uint16_t> { c.flags });
        EXPECT_EQ (owner->changedFlagRaisedAfterRefresh, std::vector<bool> { true });
        const auto after = c.read (*this);
        EXPECT_NE (after, before);
        EXPECT_EQ (undo->getUndoDescriptions().size(), 1);

        EXPECT_EQ (refreshesAfter ([&] { EXPECT_TRUE (undo->undo()); }), std::vector<std::uint16_t> { c.flags });
        EXPECT_EQ (c.read (*this), before);
        EXPECT_FALSE (undo->canUndo());

        EXPECT_TRUE (undo->redo());
        EXPECT_EQ (c.read (*this), after);
        EXPECT_TRUE (undo->undo());
        settle();
    }
}

// Edits that would change nothing record no step and post nothing.
TEST_F (QorUndoManagerTest, NoOpEditsRecordNothing)
{
    // A block in place, for the case of another block with the same hash.
    manager->setCellEffectParamMemBlock (cell, 4, 0, std::make_shared<QorNamedMemBlock> ("cab", juce::MemoryBlock ("abcd", 4)),
                                         nullptr);
    settle();
    const std::vector<std::pair<const char*, std::function<void()>>> cases {
        { "same name", [&] { undo->changePresetName (cell, manager->getCellName (cell)); } },
        { "same description", [&] { undo->changePresetDescription (cell, manager->getCellDescription (cell)); } },
        { "same selection", [&] { undo->changeChainSelection (cell, manager->getCellChainSelection (cell)); } },
        { "same effect state", [&] { undo->changeEffectState (cell, 0, manager->getCellEffectState (cell, 0)); } },
        { "no such effect", [&] { undo->changeEffectState (cell, 99, 1); } },
        { "equal old and new value", [&] { undo->changeEffectParam (cell, 0, 0, 7, 7); } },
        { "no such parameter", [&] { undo->changeEffectParam (cell, 0, 999, 7, 3); } },
        { "same tempo and mode", [&] {
              undo->changeBpmValues (device->getTempoMode(), ChangeBpmValuesAction::currentTempo (*manager)); } },
        { "equal preset", [&] { undo->changeCellData (cell, device->getEditedPreset()->clone()); } },
        { "empty preset", [&] { undo->changeCellData (cell, nullptr); } },
        { "equal preset with another selection", [&] {
              auto p = device->getEditedPreset()->clone();
              p->chainSelection = 2;
              undo->changeCellData (cell, p); } },
        { "block with the same name and size", [&] {
              undo->changeEffectParamMemBlock (cell, 4, 0, std::make_shared<QorNamedMemBlock> ("cab", juce::MemoryBlock ("wxyz", 4))); } },
    };

    for (const auto& [name, edit] : cases)
    {
        SCOPED_TRACE (name);
        undo->clearUndoHistory();
        flushAndClear();
        edit();
        test::flushMessages();
        EXPECT_FALSE (undo->canUndo());
        EXPECT_TRUE (owner->refreshes.empty());
    }
}

// Only chain-selection steps before the undo position count as unchanged.
TEST_F (QorUndoManagerTest, HasChangesIgnoresSelectionStepsAndRedoableSteps)
{
    EXPECT_FALSE (undo->hasChanges());
    undo->changeChainSelection (cell, 1);
    undo->changeChainSelection (cell, 2);
    EXPECT_TRUE (undo->canUndo());
    EXPECT_FALSE (undo->hasChanges());

    undo->changePresetName (cell, "Other");
    EXPECT_TRUE (undo->hasChanges());

    EXPECT_TRUE (undo->undo()); // the rename is now only redoable
    EXPECT_FALSE (undo->hasChanges());

    EXPECT_TRUE (undo->undo());
    EXPECT_TRUE (undo->undo());
    EXPECT_FALSE (undo->hasChanges());
    EXPECT_EQ (manager->getCellName (cell), "Test");
}

// A knob gesture sends values to the device directly; its end records one step whose perform
// finds the value in place and only refreshes; undo restores the value at the gesture's start.
TEST_F (QorUndoManagerTest, KnobGestureRecordsOneStepFromStartToEnd)
{
    const int start = rounded (0, 0);
    for (int v : { start + 4, start + 2 })
        manager->setCellEffectParamValue (cell, 0, 0, v, owner.get());
    flushAndClear();

    EXPECT_EQ (refreshesAfter ([&] { undo->changeEffectParam (cell, 0, 0, start + 2, start); }),
               std::vector<std::uint16_t> { QorChangeFlags::paramValue });
    EXPECT_TRUE (owner->heard.empty()) << "the value was already in place: the device was not written";
    EXPECT_EQ (rounded (0, 0), start + 2);
    EXPECT_EQ (undo->getUndoDescriptions().size(), 1);

    EXPECT_TRUE (undo->undo());
    EXPECT_EQ (rounded (0, 0), start);
}

// changeCellData brings the selection into the flattened chain: in the caller's preset for a
// selection past the end, in the recorded copy for a negative one.
TEST_F (QorUndoManagerTest, WholePresetSelectionIsBroughtIntoTheChain)
{
    struct Case { int selection, expectedInData, expectedInCell; };
    for (const auto& c : { Case { 9, 4, 4 }, Case { 5, 4, 4 }, Case { 4, 4, 4 }, Case { -3, -3, 0 } })
    {
        SCOPED_TRACE (c.selection);
        auto p = device->getEditedPreset()->clone();
        p->name = "Sel " + juce::String (c.selection);
        p->chainSelection = c.selection;
        undo->changeCellData (cell, p);
        EXPECT_EQ (p->chainSelection, c.expectedInData);
        EXPECT_EQ (manager->getCellChainSelection (cell), c.expectedInCell);
        settle();
    }

    auto empty = device->getEditedPreset()->clone();
    empty->chain.items.clear();
    empty->chainSelection = 3;
    undo->changeCellData (cell, empty);
    EXPECT_EQ (empty->chainSelection, -1);
}

// Cells are checked before anything is read: 0..127 and the scratch cell with an open device,
// nothing else, and nothing at all without a device or an owner.
TEST_F (QorUndoManagerTest, CellCheckAcceptsUserCellsAndTheScratchCellOnly)
{
    struct Case { int cell; bool recorded; };
    for (const auto& c : { Case { 0, true }, Case { 127, true }, Case { 128, true }, Case { 129, false },
                           Case { -1, false }, Case { std::numeric_limits<int>::min(), false } })
    {
        SCOPED_TRACE (c.cell);
        undo->clearUndoHistory();
        undo->changePresetName (c.cell, "Checked");
        EXPECT_EQ (undo->canUndo(), c.recorded);
        EXPECT_EQ (undo->setPresetDataToCellForEditing (c.cell, nullptr), false);
    }

    QorUndoManager orphan (nullptr);
    orphan.changePresetName (cell, "No owner");
    orphan.changeBpmValues (1, 99);
    EXPECT_FALSE (orphan.canUndo());

    manager->closeDevice();
    undo->clearUndoHistory();
    for (int c : { 0, 128 })
    {
        undo->changePresetName (c, "Closed");
        undo->changeChainSelection (c, 1);
        EXPECT_FALSE (undo->setPresetDataToCellForEditing (c, device->createPresetData ({})));
    }
    undo->changeBpmValues (1, 99);
    EXPECT_FALSE (undo->canUndo());
}

// Once the owner has gone, actions neither perform nor undo, and nothing is posted.
TEST_F (QorUndoManagerTest, ActionsDoNothingAfterTheOwnerHasGone)
{
    ChangePresetNameAction late (owner.get(), cell, "Late");
    ChangePresetNameAction early (owner.get(), cell, "Early");
    EXPECT_TRUE (early.perform());
    test::flushMessages();

    auto keptManager = manager;
    owner.reset();
    EXPECT_FALSE (late.perform());
    EXPECT_FALSE (early.undo());
    EXPECT_EQ (keptManager->getCellName (cell), "Early");

    undo->changePresetName (cell, "Orphaned");
    EXPECT_FALSE (undo->canUndo());
    EXPECT_EQ (keptManager->getCellName (cell), "Early");
}

// A refresh posted before the owner goes is dropped.
TEST_F (QorUndoManagerTest, PostedRefreshIsDroppedWhenTheOwnerGoes)
{
    undo->changePresetName (cell, "Posted");
    EXPECT_TRUE (owner->refreshes.empty()) << "the refresh runs later, not inside perform";
    owner.reset();
    test::flushMessages(); // would crash or record into a dead owner if the weak check were missing
    EXPECT_TRUE (undo->canUndo());
    undo->undo();
    EXPECT_EQ (manager->getCellName (cell), "Posted") << "an action whose owner has gone changes nothing";
}
