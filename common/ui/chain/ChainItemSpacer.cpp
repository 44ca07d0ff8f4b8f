/*
 * Sizes and draws the gaps of a branch. The weight picks the sizing rule: zero or less makes the
 * gap stretchable, anything above fixes its length in gap units. Painting depends on the drag
 * overlay state, so a plain gap draws nothing until an overlay is on, while a separator shows its
 * bar in every state.
 */
#include "common/ui/chain/ChainItemSpacer.h"

#include "common/ui/chain/ChainBranchComp.h"

#include <algorithm>

namespace cmn
{
ChainItemSpacer::ChainItemSpacer (ChainEditor& owner, juce::int64 itemType, juce::int64 itemId, float gapWeight,
                                  bool isSeparatorGap)
    : ChainItemComp (owner, itemType, itemId, {}, false), weight (gapWeight), separator (isSeparatorGap)
{
    setWantsKeyboardFocus (false);
}

bool ChainItemSpacer::getLayoutSizes (bool, int& across, int& preferred, int& minimum, int& maximum)
{
    const auto u = getGapUnit();
    across = u;
    if (weight <= 0.0f)
    {
        preferred = 2 * u;
        minimum = 4;
        maximum = 0x8000;
        return true;
    }

    const auto d = juce::roundToInt (weight * (float) u);
    preferred = maximum = d;
    // The smaller of the two keeps the minimum from exceeding the length: with u = 30, weight 0.5
    // gives 15 with minimum 4, while weight 0.1 gives 3 with minimum 3.
    minimum = separator ? d : std::min (d, 4);
    if (getDragOverlayState() == paletteEntryOverlay)
        preferred = maximum = separator ? u / 3 : u / 2;
    return true;
}

void ChainItemSpacer::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Outside a branch, as in the palette, the cast gives null and the gap is drawn as in a
    // horizontal chain.
    auto* branch = dynamic_cast<ChainBranchComp*> (getParentComponent());
    const auto inVertical = branch != nullptr && branch->isVertical();
    const auto colour = getGapColour();
    g.setColour (colour);

    if (separator)
    {
        if (inVertical)
            g.fillRect (0.1f * w, 0.4f * h, 0.8f * w, 0.2f * h);
        else
            g.fillRect (0.4f * w, 0.1f * h, 0.2f * w, 0.8f * h);
    }
    if (getDragOverlayState() == noOverlay || separator)
        return;

    // The inset shrinks with the gap so that the outline keeps some width: 2 from 7 pixels up, 1
    // at 5 or 6, 0 at 3 or 4.
    const auto ix = std::min ((getWidth() - 3) / 2, 2);
    const auto iy = std::min ((getHeight() - 3) / 2, 2);
    g.drawRect (ix, iy, getWidth() - 2 * ix, getHeight() - 2 * iy, 1);
    if (weight > 0.0f)
        return;

    // A stretchable gap shows two arrows pointing outwards.
    juce::Path arrows;
    if (inVertical)
    {
        arrows.addArrow ({ w / 2, 0.4f * h, w / 2, (float) (2 * iy) }, 1.5f, 0.15f * w, 0.2f * w);
        arrows.addArrow ({ w / 2, 0.6f * h, w / 2, h - (float) (2 * iy) }, 1.5f, 0.15f * w, 0.2f * w);
    }
    else
    {
        arrows.addArrow ({ 0.4f * w, h / 2, (float) (2 * ix), h / 2 }, 1.5f, 0.15f * h, 0.2f * h);
        arrows.addArrow ({ 0.6f * w, h / 2, w - (float) (2 * ix), h / 2 }, 1.5f, 0.15f * h, 0.2f * h);
    }
    g.fillPath (arrows);
}
} // namespace cmn
