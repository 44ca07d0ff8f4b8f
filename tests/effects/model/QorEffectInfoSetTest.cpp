/*
 * Checks the flat list gathered from a chain of effects, either with the contents of splitter
 * branches or with the top level alone.
 */
#include "effects/model/QorEffectInfoSet.h"
#include "tests/effects/model/TestRecords.h"

#include <gtest/gtest.h>

namespace
{
using namespace qor;

std::shared_ptr<QorEffectInfo> named (const char* name)
{
    auto e = qor::test::makeEffect (0x00030000);
    e->name = name;
    return e;
}

juce::StringArray namesOf (const juce::Array<std::shared_ptr<QorEffectInfo>>& effects)
{
    juce::StringArray names;
    for (const auto& e : effects)
        names.add (e->name);
    return names;
}

TEST (QorEffectInfoSet, CollectEffectsIsDepthFirstPreOrder)
{
    auto inner = qor::test::makeSplitter();
    inner->name = "Splitter2";
    inner->branches[0].add (named ("C"));
    auto outer = qor::test::makeSplitter();
    outer->name = "Splitter";
    outer->branches[0].add (named ("B"));
    outer->branches[0].add (inner);
    outer->branches[0].add (nullptr);
    outer->branches[1].add (named ("D"));

    QorEffectInfoSet chain;
    chain.items.add (named ("A"));
    chain.items.add (nullptr);
    chain.items.add (outer);
    chain.items.add (named ("E"));

    // With branches included, a splitter comes before its own contents and branch 0 before branch
    // 1, so the nested Splitter2 and C appear ahead of D. Null slots are skipped in both modes.
    EXPECT_EQ (namesOf (QorEffectInfoSet::collectEffects (chain, true)),
               juce::StringArray ({ "A", "Splitter", "B", "Splitter2", "C", "D", "E" }));
    EXPECT_EQ (namesOf (QorEffectInfoSet::collectEffects (chain, false)),
               juce::StringArray ({ "A", "Splitter", "E" }));
}

TEST (QorEffectInfoSet, BranchesBeyondTheBranchCountAreNotCollected)
{
    auto splitter = qor::test::makeSplitter();
    splitter->branchCount = 1;
    splitter->branches[0].add (named ("X"));
    splitter->branches[1].add (named ("Y"));
    QorEffectInfoSet chain;
    chain.items.add (splitter);
    // The splitter and X: with a branch count of 1, the effect in branch 1 is stored but not
    // visited.
    EXPECT_EQ (QorEffectInfoSet::collectEffects (chain, true).size(), 2);
}
} // namespace
