/*
 * Computes the bounds and visibility of a row of page buttons. If the whole row does not fit, the
 * two end pages take their room first, then the scroll buttons, and the pages between share what
 * is left. All of them draw on one PageBarSlots, whose x and remaining change with each placement,
 * so the order of the calls decides the result.
 */
#include "online/ui/ThreadsPageBarLayout.h"

#include "common/core/MathUtil.h"

namespace cmn
{
// Units of 20 and 10 give buttons of 30 by 30 and a gap of 30 / 4 = 7.
ThreadsPageBarLayout::Sizes ThreadsPageBarLayout::Sizes::fromUnits (int unitHeight, int unitWidth)
{
    Sizes sizes;
    sizes.buttonHeight = roundHalfEvenToInt (1.5 * unitHeight);
    sizes.buttonWidth = roundHalfEvenToInt (3.0 * unitWidth);
    sizes.gap = sizes.buttonHeight / 4;
    return sizes;
}

namespace
{
/** A running row of slots: each button keeps its full size, centred on a slot that may be
    narrower than the button when the row runs out of room. */
struct PageBarSlots
{
    int x, y, remaining;
    const ThreadsPageBarLayout::Sizes& sizes;

    juce::Rectangle<int> place()
    {
        // With 20 pixels left for a button of 30, the slot is 20 and the button starts 5 pixels
        // before it.
        const int slot = juce::jmin (remaining, sizes.buttonWidth);
        const juce::Rectangle<int> bounds (x + (slot - sizes.buttonWidth) / 2, y, sizes.buttonWidth, sizes.buttonHeight);
        remaining -= slot;
        const int gap = juce::jmin (sizes.gap, remaining);
        x += slot + gap;
        remaining -= gap;
        return bounds;
    }

    /** A button whose slot ends at the given right edge. */
    juce::Rectangle<int> placeEndingAt (int right)
    {
        const int slot = juce::jmin (remaining, sizes.buttonWidth);
        remaining -= slot;
        return { right - slot + (slot - sizes.buttonWidth) / 2, y, sizes.buttonWidth, sizes.buttonHeight };
    }
};
} // namespace

ThreadsPageBarLayout::Result ThreadsPageBarLayout::compute (const Input& input)
{
    Result result;
    const int n = juce::jmax (0, input.numPages);
    const auto& sizes = input.sizes;
    result.pages.assign ((size_t) n, {});
    result.pageVisible.assign ((size_t) n, false);
    if (n == 0)
        return result;

    const auto& area = input.area;
    const int x0 = area.getX(), width = area.getWidth();
    const int yc = area.getY() + (area.getHeight() - sizes.buttonHeight) / 2;

    // Five pages need 4 * 7 + 5 * 30 = 178. In this case firstVisiblePage stays -1 in the result.
    if (width >= (n - 1) * sizes.gap + n * sizes.buttonWidth)
    {
        PageBarSlots slots { x0, yc, width, sizes };
        for (int i = 0; i < n; ++i)
        {
            result.pages[(size_t) i] = slots.place();
            result.pageVisible[(size_t) i] = true;
        }
        return result;
    }

    const int step = sizes.buttonWidth + sizes.gap;
    // Cuts the width to whole buttons: 300 gives 300 - 4 - 7 = 289, which is 8 buttons and 7 gaps.
    // The test of step avoids dividing by zero.
    const int avail = step > 0 ? width - (width % step) - sizes.gap : width;

    PageBarSlots slots { x0, yc, avail, sizes };
    result.pages[0] = slots.place();
    result.pageVisible[0] = true;

    if (n > 1)
    {
        result.pages[(size_t) n - 1] = slots.placeEndingAt (x0 + avail);
        result.pageVisible[(size_t) n - 1] = true;
    }

    int first = input.firstVisiblePage;
    if (first == -1)
        first = input.currentIndex;

    // A window starting past page 1 needs room for the left scroll button. With 20 pages and page
    // 10 current, 222 pixels remain, so count is (222 - 37) / 37 = 5.
    const int lead = first > 1 ? step : 0;
    const int count = step > 0 ? (slots.remaining - lead) / step : 0;
    // Near the end the window moves back to stay full: from 18, first becomes 20 - 5 - 1 = 14.
    if (first + count >= n)
        first = juce::jmax (n - count - 1, 0);
    result.firstVisiblePage = first;

    if (first >= 2)
    {
        result.prev = slots.place();
        result.prevVisible = true;
    }

    const int end = first + count;
    if (end <= n - 2)
    {
        // Leaves a gap before the last page's button.
        slots.remaining -= juce::jmin (sizes.gap, slots.remaining);
        result.next = slots.placeEndingAt (slots.x + slots.remaining);
        result.nextVisible = true;
    }

    for (int i = 1; i < n - 1; ++i)
    {
        // The right scroll button uses up one of the counted places, so in the example pages 10 to
        // 13 show and 14 finds no room.
        if (i < first || i >= end || slots.remaining <= sizes.buttonWidth)
            continue;
        result.pages[(size_t) i] = slots.place();
        result.pageVisible[(size_t) i] = true;
    }
    return result;
}
} // namespace cmn
