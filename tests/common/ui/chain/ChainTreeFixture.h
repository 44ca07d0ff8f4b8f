#pragma once

#include "common/ui/chain/ChainBranchComp.h"
#include "common/ui/chain/ChainEditor.h"
#include "common/ui/chain/ChainItemSpacer.h"
#include "common/ui/chain/ChainSegment.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "tests/common/ui/LookAndFeelFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qor::test
{
/** The sizes the chain tree derives from the live look-and-feel units. */
struct ChainUnits
{
    int u = cmn::getLookAndFeelUnitHeight();
    int w = cmn::getLookAndFeelUnitWidth();
    int tile = juce::roundToInt ((double) juce::roundToInt (1.7 * u) + 0.03333 * u); // S
    int gapUnit = 2 * tile;
    int corner = juce::roundToInt ((double) u / 30.0 + juce::roundToInt (1.7 * u)); // b
    int itemAcross = 2 * corner; // horizontal chain
    int itemAlong = 3 * corner;
    int rootLead = juce::roundToInt (3.0 * w);
    int splitterLead = juce::roundToInt (2.0 * w);
    int selectionThickness = 2;
    int margin = std::max (std::min (juce::roundToInt (0.08 * itemAcross), juce::roundToInt (0.08 * itemAlong)),
                           juce::roundToInt (2.0 * selectionThickness + 0.5));
    int frameRoom = juce::roundToInt (2.0 * selectionThickness); // across a segment, on each side
};

/** What a chain item told its subclass hooks: the call, the item and the editor's selected id
    at that moment. */
struct ChainItemCall
{
    juce::String what;
    juce::int64 itemId = 0;
    juce::int64 selectedAtCall = 0;

    bool operator== (const ChainItemCall& other) const
    {
        return what == other.what && itemId == other.itemId && selectedAtCall == other.selectedAtCall;
    }
};

/** A plain item that records its menu requests and double clicks. */
class RecordingChainItem : public cmn::ChainItemComp
{
public:
    RecordingChainItem (cmn::ChainEditor& e, juce::int64 type, juce::int64 id, std::vector<ChainItemCall>& log)
        : cmn::ChainItemComp (e, type, id, "Recording " + juce::String (id), true), calls (log)
    {
    }

    void itemMenuRequested (const juce::MouseEvent&) override { calls.push_back ({ "menu", getId(), editor.selectedItemId }); }
    void itemDoubleClicked (const juce::MouseEvent&) override { calls.push_back ({ "double", getId(), editor.selectedItemId }); }

private:
    std::vector<ChainItemCall>& calls;
};

/** One itemPlaced report of an editor. */
struct ChainPlacement
{
    std::shared_ptr<cmn::ChainItemComp> item;
    cmn::ChainBranchComp* from = nullptr;
    int fromIndex = -1;
    cmn::ChainBranchComp* to = nullptr;
    int toIndex = -1;
};

/** An editor whose factory refuses one type and makes recording items of another, that offers
    text buttons to the branches made while offerButtons is set, and whose segment selection,
    palette types and root can be changed for a test. */
class TestChainEditor : public cmn::ChainEditor
{
public:
    static constexpr juce::int64 refusedType = 999;
    static constexpr juce::int64 recordingType = 5;

    std::shared_ptr<cmn::ChainItemComp> createItem (juce::int64 type, bool forPalette) override
    {
        if (type == refusedType)
            return nullptr;
        if (type == recordingType || (type == cmn::ChainItemComp::rootSegment && ! rootIsSegment))
        {
            const auto id = type == cmn::ChainItemComp::rootSegment ? rootItemId : ++lastItemId;
            auto item = std::make_shared<RecordingChainItem> (*this, type, id, itemCalls);
            prepareItem (*item, forPalette);
            return item;
        }
        return cmn::ChainEditor::createItem (type, forPalette);
    }

    juce::Button* createBranchAddItemButton (cmn::ChainBranchComp*) override
    {
        return offerButtons ? new juce::TextButton ("+") : nullptr;
    }

    juce::Button* createBranchOptionsButton (cmn::ChainBranchComp*) override
    {
        return offerButtons ? new juce::TextButton ("...") : nullptr;
    }

    void branchAddItemClicked (cmn::ChainBranchComp* branch, juce::Button* button) override
    {
        clicks.push_back ({ branch, button });
    }

    void branchOptionsClicked (cmn::ChainBranchComp* branch, juce::Button* button) override
    {
        clicks.push_back ({ branch, button });
    }

    bool canSelectSegments() override { return segmentsSelectable; }

    void getPaletteItemTypes (juce::Array<juce::int64>& out) override
    {
        if (paletteTypes.has_value())
            out.addArray (*paletteTypes);
        else
            cmn::ChainEditor::getPaletteItemTypes (out);
    }

    void paintDragDeleteHint (juce::Graphics&, cmn::ChainItemComp* item) override { hints.push_back (item); }

    void itemPlaced (std::shared_ptr<cmn::ChainItemComp> item, cmn::ChainBranchComp* from, int fromIndex,
                     cmn::ChainBranchComp* to, int toIndex) override
    {
        placements.push_back ({ std::move (item), from, fromIndex, to, toIndex });
    }

    bool canDropItem (cmn::ChainBranchComp*, const std::shared_ptr<cmn::ChainItemComp>&) override { return ! refuseDrops; }
    int getForcedDropIndex (cmn::ChainBranchComp*, const std::shared_ptr<cmn::ChainItemComp>&) override { return forcedIndex; }

    bool offerButtons = false;
    bool segmentsSelectable = true;
    bool rootIsSegment = true;
    std::optional<juce::Array<juce::int64>> paletteTypes;
    std::vector<std::pair<cmn::ChainBranchComp*, juce::Button*>> clicks;
    std::vector<ChainItemCall> itemCalls;
    std::vector<cmn::ChainItemComp*> hints;
    std::vector<ChainPlacement> placements;
    bool refuseDrops = false;
    int forcedIndex = -1;
};

/** The standard look as the default, an editor, and a root segment made by its factory. */
class ChainTreeTest : public LookAndFeelTest
{
protected:
    cmn::BaseLookAndFeel& lf = makeDefault (LookAndFeelKind::Standard);
    ChainUnits units;
    TestChainEditor editor;
    std::shared_ptr<cmn::ChainSegment> root =
        std::dynamic_pointer_cast<cmn::ChainSegment> (editor.createItem (cmn::ChainItemComp::rootSegment, false));

    cmn::ChainBranchComp& rootBranch() { return *root->getBranches().getFirst(); }

    static cmn::ChainSegment& asSegment (const std::shared_ptr<cmn::ChainItemComp>& item)
    {
        return dynamic_cast<cmn::ChainSegment&> (*item);
    }

    /** Lays the tree out from the root, as a branch change does. */
    void layOut()
    {
        int across = 0, preferred = 0, minimum = 0, maximum = 0;
        root->getLayoutSizes (root->isVertical(), across, preferred, minimum, maximum);
    }

    void TearDown() override
    {
        root.reset();
        LookAndFeelTest::TearDown();
    }
};

/** A root branch holding tile A, a 2-way splitter (B | C and a stretchable gap) and tile D. */
class NestedSplitterTreeTest : public ChainTreeTest
{
protected:
    void SetUp() override
    {
        a = rootBranch().addNewItem (1, -1);
        splitter = rootBranch().addNewItem (cmn::ChainItemComp::twoWaySplitter, -1);
        d = rootBranch().addNewItem (1, -1);
        auto& branches = asSegment (splitter).getBranches();
        b = branches[0]->addNewItem (1, -1);
        c = branches[1]->addNewItem (1, -1);
        gap = branches[1]->addNewItem (cmn::ChainItemComp::stretchableGap, -1);
        layOut();
    }

    std::shared_ptr<cmn::ChainItemComp> a, splitter, d, b, c, gap;
};
} // namespace qor::test
