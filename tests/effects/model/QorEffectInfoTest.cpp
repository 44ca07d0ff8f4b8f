/*
 * Checks the record that holds one effect's state: copying, comparing, resetting and driving it
 * from controllers. Copies refer back to the catalogue entry they came from, so that entry has to
 * outlive them. Controller bindings sit in two lists, and a call takes a list together with its
 * own lock; list 1 sets the on/off switch by threshold while list 2 toggles it. A binding names a
 * slot, a target and a range, where target 0 is the switch and target n is parameter n - 1.
 */
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorNamedMemBlock.h"
#include "tests/effects/model/TestRecords.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace qor;
using qor::test::makeEffect;
using qor::test::makeSplitter;

constexpr QorEffectTypeId driveId = 0x000B0200;

// The arguments are the current values of three parameters whose maximum is 100.
std::shared_ptr<QorEffectInfo> threeKnobs (double a = 10, double b = 20, double c = 30)
{
    return makeEffect (driveId, { { 1, 100, 22, a }, { 1, 100, 80, b }, { 1, 100, 79, c } });
}

// ---------------------------------------------------------------- clone

TEST (QorEffectInfo, CloneOfACloneNamesTheCatalogueEntry)
{
    const auto entry = threeKnobs();
    const auto first = QorEffectInfo::clone (*entry);
    const auto second = QorEffectInfo::clone (*first);
    EXPECT_EQ (first->prototype, entry.get());
    // The second copy skips over the first and points to the original entry, so an intermediate
    // copy can be released without leaving a dangling pointer.
    EXPECT_EQ (second->prototype, entry.get());
    EXPECT_EQ (&second->getCatalogueEntry(), entry.get());
}

TEST (QorEffectInfo, CloneClampsRankAndBranchCountAndShowsHiddenEntries)
{
    struct Case { int rank, expectedRank, branches, expectedBranches; };
    // Ranks are limited to 0 to 9 and branch counts to 0 to 4: 12 becomes 9, 7 becomes 4, and
    // negatives become 0.
    const Case cases[] { { 12, 9, 7, 4 }, { -3, 0, -1, 0 }, { 5, 5, 2, 2 } };
    for (const auto& c : cases)
    {
        auto entry = threeKnobs();
        entry->rank = c.rank;
        entry->branchCount = c.branches;
        entry->visible = false;
        entry->ownPanel = false;
        entry->flagByte = 7;
        const auto copy = QorEffectInfo::clone (*entry);
        EXPECT_EQ (copy->rank, c.expectedRank);
        EXPECT_EQ (copy->branchCount, c.expectedBranches);
        EXPECT_TRUE (copy->visible);
        EXPECT_TRUE (copy->ownPanel);
        EXPECT_EQ (copy->flagByte, 0);
    }
}

TEST (QorEffectInfo, CloneIsDeepForParametersAndBranchesAndSharesBlocks)
{
    auto entry = makeEffect (0x003E0000, { { QorParamInfo::typeMemoryBlock, 0, 0 }, { 1, 250, 60, 42 } });
    auto block = std::make_shared<QorNamedMemBlock> ("Cab", juce::MemoryBlock (8, true));
    entry->parameters[0]->memoryBlock = block;
    // A memory block parameter has the block's hash as its value, so both are set together.
    entry->parameters[0]->value = block->getHash();
    entry->parameters[1]->enumValues = { 1, 2 };
    entry->parameters[1]->enumTexts = { "a", "b" };
    entry->on = 0.7f;
    entry->addCtrlBinding (entry->ctrlBindings2, entry->ctrlLock2, { 3, 2, 0.0, 1.0 });

    auto splitter = makeSplitter();
    splitter->branches[0].add (entry);
    splitter->branches[1].add (threeKnobs());

    const auto copy = QorEffectInfo::clone (*splitter);
    ASSERT_EQ (copy->branches[0].size(), 1);
    const auto& copiedEntry = copy->branches[0].getReference (0);
    EXPECT_NE (copiedEntry.get(), entry.get());
    // Equal although the nested entry's switch is 0.7 and its copy's is 1.0, so the two count as
    // the same state.
    EXPECT_TRUE (copy->isSameAs (splitter));

    EXPECT_EQ (copiedEntry->parameters[0]->memoryBlock, block);
    // The owner has to be the copy; kept from the source, it would lead back into the original
    // effect.
    EXPECT_EQ (copiedEntry->parameters[0]->owner, copiedEntry.get());
    EXPECT_EQ (copiedEntry->parameters[1]->enumTexts, entry->parameters[1]->enumTexts);
    EXPECT_EQ (copiedEntry->on, 1.0f);
    EXPECT_TRUE (copiedEntry->parameters[1]->boundByList2);
    EXPECT_EQ (copiedEntry->ctrlBindings2.size(), 1);

    copiedEntry->parameters[1]->value = 99;
    EXPECT_EQ (entry->parameters[1]->value, 42);
    EXPECT_FALSE (copy->isSameAs (splitter));
}

// ---------------------------------------------------------------- isSameAs

TEST (QorEffectInfo, IsSameAsComparesValuesAfterRoundingHalfToEven)
{
    struct Case { double a, b; bool same; };
    // Halves go to the even neighbour: 2.5 rounds to 2 and matches 2.4, while 3.5 rounds to 4 and
    // matches 4.4 but not 3.4. Both -0.5 and 0.4 give zero.
    const Case cases[] { { 2.4, 2.6, false }, { 2.5, 2.4, true }, { 3.5, 4.4, true }, { 3.5, 3.4, false }, { -0.5, 0.4, true } };
    for (const auto& c : cases)
        EXPECT_EQ (threeKnobs (c.a)->isSameAs (threeKnobs (c.b)), c.same) << c.a << " vs " << c.b;
}

TEST (QorEffectInfo, IsSameAsIgnoresNamesButNotStructure)
{
    const auto base = threeKnobs();

    auto renamed = threeKnobs();
    renamed->name = "Other";
    renamed->description = "Another text";
    renamed->version = 9;
    EXPECT_TRUE (base->isSameAs (renamed));

    auto otherType = threeKnobs();
    otherType->typeId = 0x000B0300;
    EXPECT_FALSE (base->isSameAs (otherType));

    auto switchedOn = threeKnobs();
    switchedOn->on = 1.0f;
    EXPECT_FALSE (base->isSameAs (switchedOn));

    auto fewer = threeKnobs();
    fewer->parameters.pop_back();
    EXPECT_FALSE (base->isSameAs (fewer));

    auto retyped = threeKnobs();
    retyped->parameters[2]->type = QorParamInfo::typeTime;
    EXPECT_FALSE (base->isSameAs (retyped));

    auto bound = threeKnobs();
    bound->addCtrlBinding (bound->ctrlBindings1, bound->ctrlLock1, { 1, 0, 0.0, 1.0 });
    EXPECT_FALSE (base->isSameAs (bound));
    EXPECT_FALSE (base->isSameAs (nullptr));
}

TEST (QorEffectInfo, IsSameAsRecursesIntoBranches)
{
    auto a = makeSplitter();
    auto b = makeSplitter();
    a->branches[1].add (threeKnobs (1));
    b->branches[1].add (threeKnobs (1));
    EXPECT_TRUE (a->isSameAs (b));
    b->branches[1].getReference (0)->parameters[0]->value = 2;
    EXPECT_FALSE (a->isSameAs (b));
    // Put back first, so the extra effect is the sole difference in the next comparison.
    b->branches[1].getReference (0)->parameters[0]->value = 1;
    b->branches[1].add (threeKnobs());
    EXPECT_FALSE (a->isSameAs (b));
}

TEST (QorEffectInfo, BindingsCompareExactlyAndNaNNeverEquals)
{
    auto a = threeKnobs();
    auto b = threeKnobs();
    a->addCtrlBinding (a->ctrlBindings2, a->ctrlLock2, { 4, 1, 0.25, 0.75 });
    b->addCtrlBinding (b->ctrlBindings2, b->ctrlLock2, { 4, 1, 0.25, 0.75 });
    EXPECT_TRUE (a->hasSameCtrlBindings (b));
    // Differs by 0.00000001, which double resolves but float at this size doesn't, so the range
    // has to be compared in double.
    b->ctrlBindings2.getReference (0).maximum = 0.75000001;
    EXPECT_FALSE (a->hasSameCtrlBindings (b));
    // Comparing the effect with itself has to fail once a NaN is in a binding, which rules out a
    // shortcut for identical objects.
    b->ctrlBindings2.getReference (0).maximum = std::nan ("");
    EXPECT_FALSE (b->hasSameCtrlBindings (b));
}

// ---------------------------------------------------------------- resetToDefaults

TEST (QorEffectInfo, ResetToDefaultsSetsDefaultsAndSwitchesOn)
{
    auto splitter = makeSplitter();
    splitter->parameters[0]->value = 1.0;
    splitter->parameters[3]->value = 1.0;
    splitter->resetToDefaults();
    EXPECT_EQ (splitter->on, 1.0f);
    const double expected[] { 0, 75, 55, 0, 125, 55, 0 };
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ (splitter->parameters[i]->value, expected[i]) << i;

    // With type id 0 a reset switches the effect off, unless it is marked always on.
    auto untyped = makeEffect (0, { { 1, 10, 3, 7 } });
    untyped->on = 1.0f;
    untyped->resetToDefaults();
    EXPECT_EQ (untyped->on, 0.0f);
    untyped->alwaysOn = true;
    untyped->resetToDefaults();
    EXPECT_EQ (untyped->on, 1.0f);
}

TEST (QorEffectInfo, ResetToDefaultsKeepsMemoryBlocks)
{
    auto ir = makeEffect (0x003E0000, { { QorParamInfo::typeMemoryBlock, 0, 0 } });
    auto block = std::make_shared<QorNamedMemBlock> ("IR", juce::MemoryBlock (4, true));
    ir->parameters[0]->memoryBlock = block;
    ir->parameters[0]->value = block->getHash();
    ir->resetToDefaults();
    // Value and block stay together; resetting the value alone would leave a hash that no longer
    // matches the block.
    EXPECT_EQ (ir->parameters[0]->value, block->getHash());
    EXPECT_EQ (ir->parameters[0]->memoryBlock, block);
}

// ---------------------------------------------------------------- controller values

TEST (QorEffectInfo, ListOneSetsTheSwitchByThresholdAndReportsChangesOnce)
{
    auto fx = threeKnobs();
    fx->addCtrlBinding (fx->ctrlBindings1, fx->ctrlLock1, { 7, 0, 0.0, 1.0 });
    EXPECT_TRUE (fx->onOffBoundByList1);
    // On at 0.5, off at 0.49. The result reports a change of state, so a repeated 0.7 returns
    // false.
    EXPECT_TRUE (fx->applyCtrlValue (fx->ctrlBindings1, fx->ctrlLock1, 7, 0.5f, false));
    EXPECT_EQ (fx->on, 1.0f);
    EXPECT_TRUE (fx->applyCtrlValue (fx->ctrlBindings1, fx->ctrlLock1, 7, 0.49f, false));
    EXPECT_EQ (fx->on, 0.0f);
    EXPECT_TRUE (fx->applyCtrlValue (fx->ctrlBindings1, fx->ctrlLock1, 7, 0.7f, false));
    EXPECT_FALSE (fx->applyCtrlValue (fx->ctrlBindings1, fx->ctrlLock1, 7, 0.7f, false));
    EXPECT_EQ (fx->on, 1.0f);
    EXPECT_FALSE (fx->applyCtrlValue (fx->ctrlBindings1, fx->ctrlLock1, 8, 0.0f, false)); // no binding of slot 8
}

TEST (QorEffectInfo, ListTwoTogglesAndParametersOnlyNeverTouchesTheSwitch)
{
    auto fx = threeKnobs();
    fx->addCtrlBinding (fx->ctrlBindings2, fx->ctrlLock2, { 7, 0, 0.0, 1.0 });
    for (int i = 0; i < 4; ++i)
    {
        const float before = fx->on;
        // The controller value plays no part for list 2: 0.0 sent four times flips the switch four
        // times, and each call counts as a change.
        EXPECT_TRUE (fx->applyCtrlValue (fx->ctrlBindings2, fx->ctrlLock2, 7, 0.0f, false));
        EXPECT_NE (fx->on, before);
    }
    const float before = fx->on;
    // The last argument limits the call to parameters, so the binding to the switch is passed
    // over.
    EXPECT_FALSE (fx->applyCtrlValue (fx->ctrlBindings2, fx->ctrlLock2, 7, 1.0f, true));
    EXPECT_FALSE (fx->applyCtrlValue (fx->ctrlBindings1, fx->ctrlLock1, 7, 1.0f, true));
    EXPECT_EQ (fx->on, before);
}

TEST (QorEffectInfo, ParameterTargetsMapTheControllerIntoTheBindingRange)
{
    auto fx = threeKnobs (0, 0, 0);
    fx->addCtrlBinding (fx->ctrlBindings2, fx->ctrlLock2, { 1, 2, 0.2, 0.6 }); // second knob, 20 %..60 %
    fx->addCtrlBinding (fx->ctrlBindings2, fx->ctrlLock2, { 1, 3, 0.0, 1.0 }); // only the first binding of a slot counts
    EXPECT_TRUE (fx->applyCtrlValue (fx->ctrlBindings2, fx->ctrlLock2, 1, 0.5f, true));
    // 0.2 + 0.5 * (0.6 - 0.2) is 0.4, and 0.4 of the maximum 100 is 40; the tolerance absorbs
    // float rounding.
    EXPECT_NEAR (fx->parameters[1]->value, 40.0, 1e-4);
    EXPECT_EQ (fx->parameters[2]->value, 0.0);
    EXPECT_FALSE (fx->applyCtrlValue (fx->ctrlBindings2, fx->ctrlLock2, 1, 0.5f, true));
    EXPECT_TRUE (fx->applyCtrlValue (fx->ctrlBindings2, fx->ctrlLock2, 1, 1.0f, false));
    EXPECT_NEAR (fx->parameters[1]->value, 60.0, 1e-4);
    EXPECT_TRUE (fx->parameters[1]->boundByList2);
}

TEST (QorEffectInfo, TimeParametersStayOnTheirSideOfTheNoteBoundary)
{
    struct Case { double start; float x; double low, high; };
    // The maximum is 2013 and the tempo count 16, so 0 to 1997 are times and 1998 to 2013 note
    // values. The start value picks the side, and the controller sweeps that part alone: from 500,
    // full travel ends at 1997. Equal bounds pin the result exactly.
    const Case cases[] { { 2000, 0.0f, 1998, 1998 }, { 2000, 1.0f, 2013, 2013 }, { 500, 1.0f, 1997, 1997 }, { 500, 0.0f, 0, 0 } };
    for (const auto& c : cases)
    {
        auto fx = makeEffect (0x00270000, { { QorParamInfo::typeTime, 2013, 454, c.start, 16 } });
        fx->addCtrlBinding (fx->ctrlBindings2, fx->ctrlLock2, { 2, 1, 0.0, 1.0 });
        fx->applyCtrlValue (fx->ctrlBindings2, fx->ctrlLock2, 2, c.x, true);
        EXPECT_GE (fx->parameters[0]->value, c.low) << c.start << " " << c.x;
        EXPECT_LE (fx->parameters[0]->value, c.high) << c.start << " " << c.x;
    }
}

TEST (QorEffectInfo, TargetBeyondTheParametersMarksTheSwitchButIsIgnored)
{
    auto fx = threeKnobs();
    // Target 9 is past the three parameters. Adding it raises the switch's flag, yet applying it
    // leaves the switch off and reports no change.
    fx->addCtrlBinding (fx->ctrlBindings1, fx->ctrlLock1, { 2, 9, 0.0, 1.0 });
    EXPECT_TRUE (fx->onOffBoundByList1);
    EXPECT_FALSE (fx->applyCtrlValue (fx->ctrlBindings1, fx->ctrlLock1, 2, 1.0f, false));
    EXPECT_EQ (fx->on, 0.0f);
}

TEST (QorEffectInfo, RemoveCtrlBindingsDropsOneSlotAndItsFlags)
{
    auto fx = threeKnobs();
    fx->addCtrlBinding (fx->ctrlBindings1, fx->ctrlLock1, { 5, 1, 0.0, 1.0 });
    fx->addCtrlBinding (fx->ctrlBindings1, fx->ctrlLock1, { 6, 2, 0.0, 1.0 });
    fx->addCtrlBinding (fx->ctrlBindings1, fx->ctrlLock1, { 5, 0, 0.0, 1.0 });
    fx->addCtrlBinding (fx->ctrlBindings2, fx->ctrlLock2, { 5, 1, 0.0, 1.0 });
    // Slot 5 has two bindings in list 1 and one in list 2. The first two go, along with their
    // flags, while the flag for slot 6 and the whole of list 2 stay.
    fx->removeCtrlBindings (fx->ctrlBindings1, fx->ctrlLock1, 5);
    ASSERT_EQ (fx->ctrlBindings1.size(), 1);
    EXPECT_EQ (fx->ctrlBindings1[0].slot, 6);
    EXPECT_FALSE (fx->parameters[0]->boundByList1);
    EXPECT_FALSE (fx->onOffBoundByList1);
    EXPECT_TRUE (fx->parameters[1]->boundByList1);
    EXPECT_TRUE (fx->parameters[0]->boundByList2); // list 2 untouched
    EXPECT_EQ (fx->ctrlBindings2.size(), 1);
}

TEST (QorEffectInfo, ConvertOffSplitterBypassesEveryBranch)
{
    auto splitter = makeSplitter();
    splitter->on = 0.0f;
    // An off splitter becomes an on splitter with both branches bypassed, at indexes 0 and 3. One
    // that is already on keeps its bypass value, and the drive effect below isn't switched on.
    splitter->convertOffSplitter();
    EXPECT_EQ (splitter->on, 1.0f);
    EXPECT_EQ (splitter->parameters[0]->value, 1.0);
    EXPECT_EQ (splitter->parameters[3]->value, 1.0);
    EXPECT_EQ (splitter->parameters[6]->value, 0.0);

    auto onSplitter = makeSplitter();
    onSplitter->on = 1.0f;
    onSplitter->convertOffSplitter();
    EXPECT_EQ (onSplitter->parameters[0]->value, 0.0);

    auto drive = threeKnobs (0);
    drive->convertOffSplitter();
    EXPECT_EQ (drive->on, 0.0f);
}
} // namespace
