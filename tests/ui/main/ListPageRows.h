#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor::test
{
/** The centre of a list page's row in page coordinates, at its scrolled place; the page has
    getListBox() and getRowHeight(). */
template <typename Page>
juce::Point<int> rowCentreOf (Page& page, int row)
{
    auto& list = page.getListBox();
    const auto* viewport = list.getViewport();
    const auto rh = page.getRowHeight();
    return { list.getX() + list.getWidth() / 2,
             list.getY() + viewport->getY() + row * rh + rh / 2 - viewport->getViewPositionY() };
}
} // namespace qor::test
