/*
 * Measures, places and paints one node of the chain tree, whose branches hold items that may be
 * segments themselves. A change in a branch, or a turn of the chain, climbs to the root and lays
 * the whole tree out from there, since a nested size affects everything above it. Painting runs in
 * two stages: the background draws the connectors and records the selection frame, and the frames
 * are drawn once the child branches have been painted.
 */
#include "common/ui/chain/ChainSegment.h"

#include "common/ui/chain/ChainEditor.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace cmn
{
ChainSegment::ChainSegment (ChainEditor& owner, juce::int64 itemType, juce::int64 itemId, const juce::String& name,
                            int numBranches)
    : ChainItemComp (owner, itemType, itemId, name, true), editorWhileAlive (&owner)
{
    for (int i = 0; i < numBranches; ++i)
    {
        auto* branch = branches.add (new ChainBranchComp (*this));
        branch->setName (numBranches == 1 ? "Root chain" : "Splitter chain");
        if (numBranches != 1)
            branch->addBranchOptionsButton();
        addAndMakeVisible (branch);
        branch->addChangeListener (this);
    }
    ChainSegment::dragOverlayStateChanged();

    // Both leads must be set before the first measurement below, which offsets the branches by
    // them. With a unit width of 10 the root gets 30 at each end and a splitter 20.
    const auto w = (double) getLookAndFeelUnitWidth();
    leadIn = leadOut = juce::roundToInt (w * (isRoot() ? 3.0 : 2.0));

    int across = 0, preferred = 0, minimum = 0, maximum = 0;
    ChainSegment::getLayoutSizes (vertical, across, preferred, minimum, maximum);
    ChainSegment::lookAndFeelChanged();
}

ChainSegment::~ChainSegment()
{
    // Each branch refers back to this segment, so the branches stop notifying it and are deleted
    // while it is still whole.
    for (int i = branches.size(); --i >= 0;)
    {
        branches[i]->removeChangeListener (this);
        branches.remove (i);
    }
}

bool ChainSegment::isRoot() const
{
    return getId() == editor.rootItemId;
}

// Nested segments pass the mode further down through the same override. Setting the current mode
// again returns early and does not reach the items.
void ChainSegment::setDisplayMode (const int& mode)
{
    if (mode == getDisplayMode())
        return;
    ChainItemComp::setDisplayMode (mode);
    for (auto* branch : branches)
        for (auto& item : branch->getItems())
            item->setDisplayMode (mode);
}

// This does more than report sizes: it moves and resizes the branches and the segment itself. For
// a horizontal splitter with leads of 20, g = 4 and branches of 100 x 30 and 160 x 30, the
// branches go to y = 4 and y = 34, both become 160 long, and the segment becomes 200 x 68.
bool ChainSegment::getLayoutSizes (bool placeVertically, int& across, int& preferred, int& minimum, int& maximum)
{
    const auto g = juce::roundToInt (2.0f * editor.getSelectionThickness());
    int stacked = 0;
    int longest = 0;
    for (auto* branch : branches)
    {
        branch->updateLayout (false);
        if (placeVertically)
        {
            branch->setTopLeftPosition (g + stacked, leadIn);
            longest = std::max (longest, leadIn + branch->getHeight() + leadOut);
            stacked += branch->getWidth();
        }
        else
        {
            branch->setTopLeftPosition (leadIn, g + stacked);
            longest = std::max (longest, leadIn + branch->getWidth() + leadOut);
            stacked += branch->getHeight();
        }
    }

    // Every branch reaches as far as the longest; its centre line covers the extra length.
    const auto branchLength = std::max (0, longest - leadIn - leadOut);
    // A second pass is needed because the longest branch is known only after all have been
    // measured. The buttons are positioned last, against the final branch size.
    for (auto* branch : branches)
    {
        if (placeVertically)
            branch->setSize (branch->getWidth(), branchLength);
        else
            branch->setSize (branchLength, branch->getHeight());
        branch->positionButtons();
    }

    if (placeVertically)
        setSize (stacked + 2 * g, longest);
    else
        setSize (longest, stacked + 2 * g);

    across = placeVertically ? getWidth() : getHeight();
    // Equal values make the segment rigid: a parent branch gets no room to stretch or squeeze it.
    preferred = minimum = maximum = longest;
    return true;
}

// The rectangle is not used, as getLayoutSizes() has already placed the branches.
void ChainSegment::layoutContent (juce::Rectangle<int>&)
{
    buttonStateChanged();
}

// With the chain overlay the branches can be edited and lie on top; without an overlay they are
// only shown; in the palette they are hidden, which leaves the tile to the icon from
// paintContent() and raises the overlay above the other children.
void ChainSegment::dragOverlayStateChanged()
{
    const auto state = getDragOverlayState();
    for (auto* branch : branches)
    {
        branch->setEditable (state == chainItemOverlay);
        branch->setAlwaysOnTop (state == chainItemOverlay);
        branch->setVisible (state != paletteEntryOverlay);
    }
    if (auto* overlay = getDragOverlay())
        overlay->setAlwaysOnTop (state == paletteEntryOverlay);
}

void ChainSegment::setDragOverlayOn (bool on)
{
    if (isDragOverlayOn() == on)
        return;
    setDragOverlayState (on ? chainItemOverlay : noOverlay);
    for (auto* branch : branches)
        branch->setEditable (on);
}

void ChainSegment::lookAndFeelChanged()
{
    ChainItemComp::lookAndFeelChanged();
    int across = 0, preferred = 0, minimum = 0, maximum = 0;
    getLayoutSizes (vertical, across, preferred, minimum, maximum);
}

// The search starts with this segment, so the root finds itself. A palette entry or a detached
// segment reaches the top without a match and gets null, which makes layOutFromRoot() do nothing.
ChainSegment* ChainSegment::findRoot()
{
    for (juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (auto* segment = dynamic_cast<ChainSegment*> (c); segment != nullptr && segment->isRoot())
            return segment;
    return nullptr;
}

void ChainSegment::layOutFromRoot()
{
    if (auto* root = findRoot())
    {
        int across = 0, preferred = 0, minimum = 0, maximum = 0;
        // The root's own direction is used, not that of the segment that asked.
        root->getLayoutSizes (root->vertical, across, preferred, minimum, maximum);
        root->repaint();
    }
}

void ChainSegment::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // This test must come first, because the layout reads from the editor reference, which does
    // not show whether the editor still exists.
    if (editorWhileAlive == nullptr)
        return; // released after its editor went: nothing to lay out
    for (auto* branch : branches)
        if (branch == source)
        {
            layOutFromRoot();
            return;
        }
}

void ChainSegment::paintBranch (ChainBranchComp&, juce::Graphics&) {}

void ChainSegment::setVertical (bool shouldBeVertical)
{
    if (shouldBeVertical == vertical)
        return;
    vertical = shouldBeVertical;
    // All branches are turned before the single layout, so the tree is never measured with only
    // some of them turned.
    for (auto* branch : branches)
        branch->setVertical (vertical);
    layOutFromRoot();
}

// For a root holding A, a splitter with B and C in its branches, and then D, the result is A, B,
// C, D, or A, splitter, B, C, D with segments included. The array shares ownership of the items.
juce::Array<std::shared_ptr<ChainItemComp>> ChainSegment::getAllItems (bool includeSegments)
{
    juce::Array<std::shared_ptr<ChainItemComp>> all;
    // A nested segment adds itself here, so the loop below must not add it as well.
    // shared_from_this() requires that a shared pointer already owns the segment.
    if (includeSegments && ! isRoot())
        all.add (shared_from_this());
    for (auto* branch : branches)
        for (auto& item : branch->getItems())
        {
            if (auto* nested = dynamic_cast<ChainSegment*> (item.get()))
                all.addArray (nested->getAllItems (includeSegments));
            else
                all.add (item);
        }
    return all;
}

// The item is passed by value, so it stays alive while the lists drop their references to it.
void ChainSegment::removeItemFromTree (std::shared_ptr<ChainItemComp> item)
{
    for (auto* branch : branches)
    {
        for (auto& entry : branch->getItems())
            if (auto* nested = dynamic_cast<ChainSegment*> (entry.get()))
                nested->removeItemFromTree (item);
        // Removal waits until the loop over this branch's items has ended, so the list does not
        // change while it is being walked.
        branch->removeFromList (item);
    }
}

//==============================================================================
void ChainSegment::paintBackground (juce::Graphics& g, int width, int height, bool, bool)
{
    g.fillAll (editor.getBackgroundColour());
    if (getDragOverlayState() == paletteEntryOverlay)
        return;

    const auto t = editor.getItemFrameThickness (false);
    const auto connector = editor.getItemFrameColour (false);
    if (branches.size() == 1)
        paintRootMarks (g, t, connector);
    else if (branches.size() > 1)
        paintSplitterBracket (g, width, height, t, connector);

    // Only the size is recorded here, because the branches are painted after the background and
    // would cover a frame drawn now; paintOverChildren() draws it.
    if (editor.canSelectSegments() && editor.selectedItemId == getId())
        recordedSelectionFrame = { width, height };
}

namespace
{
/** Maps a shape described along and across a horizontal chain into the segment's coordinates. */
struct ChainAxes
{
    bool vertical;

    // The painting code works in along and across only: (10, 3) stays (10, 3) in a horizontal
    // chain and becomes (3, 10) in a vertical one.
    juce::Point<float> point (float along, float across) const
    {
        return vertical ? juce::Point<float> (across, along) : juce::Point<float> (along, across);
    }

    juce::Rectangle<float> rect (float along, float across, float length, float thickness) const
    {
        return vertical ? juce::Rectangle<float> (across, along, thickness, length)
                        : juce::Rectangle<float> (along, across, length, thickness);
    }

    void arrowhead (juce::Graphics& g, float base, float centre, float halfWidth, float tip) const
    {
        juce::Path p;
        p.addTriangle (point (base, centre - halfWidth), point (base, centre + halfWidth), point (tip, centre));
        g.fillPath (p);
    }
};
} // namespace

void ChainSegment::paintRootMarks (juce::Graphics& g, float t, juce::Colour connector)
{
    const ChainAxes axes { vertical };
    auto* branch = branches.getFirst();
    const auto branchBounds = branch->getBounds();
    // The centre line of the only branch, across the chain; both marks lie on it.
    const auto c = vertical ? (float) branchBounds.getX() + (float) branchBounds.getWidth() / 2.0f
                            : (float) branchBounds.getY() + (float) branchBounds.getHeight() / 2.0f;
    const auto branchEnd = (float) (vertical ? branchBounds.getBottom() : branchBounds.getRight());
    const auto d = (float) juce::roundToInt (2.0 * getLookAndFeelUnitWidth()) / 3.0f;
    const auto textColour = getChainPalette().textColour;
    const auto p = (float) leadIn;
    const auto q = (float) leadOut;

    const auto circle = [&] (float start, float side) {
        // The stroke is centred on the ellipse, so its outer edge ends t / 2 inside the given
        // side, exactly where the connector begins. The clamp covers a side thinner than two
        // strokes.
        const auto diameter = std::max (side - 2.0f * t, 0.0f);
        g.setColour (textColour);
        const auto centre = axes.point (start + side / 2.0f, c);
        g.drawEllipse (centre.x - diameter / 2.0f, centre.y - diameter / 2.0f, diameter, diameter, t);
    };

    if (p > 0)
    {
        circle (0.0f, p / 3.0f);
        g.setColour (connector);
        g.fillRect (axes.rect (p / 3.0f - t / 2.0f, c - t / 2.0f, p - p / 3.0f + t, t));
        // The second value keeps the tip from passing the start of the branch. With a lead of 30
        // and d of about 6.7, the base is at 15 and the tip at about 21.7.
        const auto base = std::min (p / 2.0f, p - d);
        axes.arrowhead (g, base, c, d / 2.0f, base + d);
    }
    if (q > 0)
    {
        circle (branchEnd + q - q / 3.0f, q / 3.0f);
        g.setColour (connector);
        g.fillRect (axes.rect (branchEnd, c - t / 2.0f, q - q / 3.0f + t / 2.0f, t));
        const auto base = std::min (branchEnd + q / 3.0f, branchEnd + q - d);
        axes.arrowhead (g, base, c, d / 2.0f, base + d);
    }
}

// Draws one rounded rectangle whose long sides run along the centre lines of the first and last
// branch, then joins the inner branches and the outer connectors to it. The caller ensures at
// least two branches. Positions at the exit end use leadIn too, which relies on the constructor
// giving both leads the same value.
void ChainSegment::paintSplitterBracket (juce::Graphics& g, int width, int height, float t, juce::Colour connector)
{
    const ChainAxes axes { vertical };
    const auto length = (float) (vertical ? height : width);
    const auto middle = (float) (vertical ? width : height) / 2.0f;
    const auto p = (float) leadIn;
    const auto q = (float) leadOut;
    const auto centreOf = [this] (const ChainBranchComp& b) {
        return vertical ? (float) b.getX() + (float) b.getWidth() / 2.0f : (float) b.getY() + (float) b.getHeight() / 2.0f;
    };
    const auto endOf = [this] (const ChainBranchComp& b) {
        return (float) (vertical ? b.getBottom() : b.getRight());
    };

    g.setColour (connector);
    // With leads of 20 and a length of 200, the rectangle runs from about 13.3 to 186.7, leaving a
    // third of the lead between it and the branches.
    const auto start = p > 0 ? std::min (length, 2.0f * p / 3.0f) : 0.0f;
    const auto end = q > 0 ? std::max (start, length - 2.0f * p / 3.0f) : length;
    const auto first = centreOf (*branches.getFirst());
    const auto last = centreOf (*branches.getLast());
    const auto a = axes.point (start, first);
    const auto b = axes.point (end, last);
    g.drawRoundedRectangle (juce::Rectangle<float> (a, b), p / 3.0f, t);

    // The outer branches already lie on the rectangle's sides, so only those between them need
    // stubs; a two-way splitter has none.
    for (int i = 1; i < branches.size() - 1; ++i)
    {
        const auto c = centreOf (*branches[i]);
        if (p > 0)
            g.fillRect (axes.rect (vertical ? 2.0f * p / 3.0f : 2.0f * p / 3.0f - t / 2.0f, c - t / 2.0f, p / 3.0f, t));
        if (q > 0)
            g.fillRect (axes.rect (endOf (*branches[i]), c - t / 2.0f, q / 3.0f - t / 2.0f, t));
    }
    if (p > 0)
    {
        // The extra pixel runs under the arrowhead's base so that no seam shows between line and
        // arrow.
        g.fillRect (axes.rect (0.0f, middle - t / 2.0f, p / 3.0f + 1.0f, t));
        axes.arrowhead (g, p / 3.0f, middle, p / 6.0f, 2.0f * p / 3.0f);
    }
    if (q > 0)
    {
        g.fillRect (axes.rect (length - 2.0f * p / 3.0f, middle - t / 2.0f, p / 3.0f + 1.0f, t));
        axes.arrowhead (g, length - p / 3.0f, middle, p / 6.0f, length);
    }
}

void ChainSegment::paintOverChildren (juce::Graphics& g)
{
    // The request lasts for one paint and is cleared before drawing, so the frame vanishes at the
    // next paint unless it is asked for again.
    if (hoverRequested)
    {
        hoverRequested = false;
        paintHoverFrame (g);
    }
    if (recordedSelectionFrame.x > 0 && recordedSelectionFrame.y > 0 && editor.editMode)
        drawChainItemFrame (g, editor, recordedSelectionFrame.x, recordedSelectionFrame.y, 1,
                            editor.getSelectionColour());
    // Clearing the size makes the frame depend on the background recording it anew, so a
    // deselected segment loses it at its next paint.
    recordedSelectionFrame = {};
}

void ChainSegment::paintContent (juce::Graphics& g, int w, int h, bool, bool)
{
    // Besides limiting the icon to the palette, this guarantees two branches, as the spacing below
    // divides by n - 1.
    if (getDragOverlayState() != paletteEntryOverlay || std::min (w, h) == 0 || branches.size() < 2)
        return;

    g.setColour (getChainPalette().textColour);
    // The icon is at most twice as wide as high, and centred: in 100 x 30 it takes 60 pixels, and
    // x0 is 22.
    const auto iw = std::min (w, 2 * h);
    const auto wi = (float) std::max (iw - 4, 0);
    const auto hi = (float) std::max (h - 4, 0);
    const auto x0 = (float) ((w - iw) / 2 + 2);
    const auto n = (float) branches.size();
    // The editor's direction decides here, not the segment's own, which a palette entry does not
    // get from a tree.
    if (! editor.vertical)
    {
        g.fillRect (x0, hi / 2 + 1, wi / 2, 2.0f);
        g.fillRect (x0 + wi / 2 - 1, 2.0f, 2.0f, hi);
        // The 2 taken from the height is the line's thickness, so the last line ends level with
        // the bar: with h = 30 and three branches the lines start at y = 2, 14 and 26, and the bar
        // ends at 28.
        for (int i = 0; i < branches.size(); ++i)
            g.fillRect (x0 + wi / 2, 2 + (float) i * (hi - 2) / (n - 1), wi / 2, 2.0f);
    }
    else
    {
        g.fillRect (x0 + wi / 2 - 1, 2.0f, 2.0f, hi / 2 - 1);
        g.fillRect (x0, hi / 2 + 1, wi, 2.0f);
        for (int i = 0; i < branches.size(); ++i)
            g.fillRect (x0 + (float) i * wi / (n - 1), hi / 2 + 1, 2.0f, hi / 2);
    }
}
} // namespace cmn
