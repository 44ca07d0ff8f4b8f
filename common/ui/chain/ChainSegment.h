#pragma once

#include "common/ui/chain/ChainBranchComp.h"
#include "common/ui/chain/ChainItemComp.h"

namespace cmn
{
/** A segment of the chain tree: the root (one branch) or a 2-, 3- or 4-way splitter. It measures
    the whole tree below it and paints the entry and exit marks, the splitter bracket and, as a
    palette entry, a splitter icon. [message] */
class ChainSegment : public ChainItemComp,
                     public juce::ChangeListener
{
public:
    ChainSegment (ChainEditor& editor, juce::int64 type, juce::int64 id, const juce::String& name, int numBranches);
    ~ChainSegment() override;

    bool isRoot() const override;
    /** Passes the mode on to every item of every branch. */
    void setDisplayMode (const int& mode) override;
    /** Lays out the tree below: each branch measures its items, the branches are stacked across
        the chain and stretched to the longest. */
    bool getLayoutSizes (bool vertical, int& across, int& preferred, int& minimum, int& maximum) override;
    void layoutContent (juce::Rectangle<int>& contentArea) override;
    /** The splitter icon of a palette entry. */
    void paintContent (juce::Graphics& g, int width, int height, bool isMouseOver, bool isButtonDown) override;
    /** The background, the root's entry and exit marks or the splitter bracket. */
    void paintBackground (juce::Graphics& g, int width, int height, bool isMouseOver, bool isButtonDown) override;
    void paintName (juce::Graphics&, int, int, int, int, const juce::String&) override {}
    void dragOverlayStateChanged() override;
    void setDragOverlayOn (bool on) override;

    void lookAndFeelChanged() override;
    void paintOverChildren (juce::Graphics& g) override;

    /** A branch changed: the tree is laid out again from the root. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** Called by each branch at the end of its own paint. */
    virtual void paintBranch (ChainBranchComp& branch, juce::Graphics& g);

    /** Turns the branches and lays the tree out again from the root. */
    void setVertical (bool shouldBeVertical);
    bool isVertical() const { return vertical; }
    /** Depth first; nested segments before their contents when asked for; never the root. */
    juce::Array<std::shared_ptr<ChainItemComp>> getAllItems (bool includeSegments);
    /** Removes the item from every branch list at any depth; children and layout stay. */
    void removeItemFromTree (std::shared_ptr<ChainItemComp> item);

    const juce::OwnedArray<ChainBranchComp>& getBranches() const { return branches; }
    int getLeadIn() const { return leadIn; }
    int getLeadOut() const { return leadOut; }
    /** Asks for the hover frame over the branches at the next paint. */
    void requestHoverFrame() { hoverRequested = true; }

private:
    /** This segment when it is the root, else the nearest root above it; null outside a tree. */
    ChainSegment* findRoot();
    void layOutFromRoot();
    void paintRootMarks (juce::Graphics& g, float t, juce::Colour connector);
    void paintSplitterBracket (juce::Graphics& g, int width, int height, float t, juce::Colour connector);

    /** The editor while it exists: a dragged segment can outlive it (its drag holds it until the
        message loop releases it), and a row's change heard meanwhile must not reach the editor. */
    juce::Component::SafePointer<juce::Component> editorWhileAlive;
    bool hoverRequested = false;
    juce::Point<int> recordedSelectionFrame;
    juce::OwnedArray<ChainBranchComp> branches;
    bool vertical = false;
    int leadIn = 0;
    int leadOut = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainSegment)
};
} // namespace cmn
