/*
 * Fills a scrolling view with one item per palette type and puts a new one in place of each item
 * the chain takes. The constructor gets the types from the editor, has its factory make the items,
 * then sizes itself, which lays them out. The array and the viewed component's child list keep the
 * same order; the array shares ownership, while the component only shows the items.
 */
#include "common/ui/chain/ChainItemPaletteComp.h"

#include "common/ui/chain/ChainEditor.h"
#include "common/ui/chain/ChainItemComp.h"

#include <algorithm>

namespace cmn
{
namespace
{
constexpr int paletteGap = 8;
} // namespace

ChainItemPaletteComp::ChainItemPaletteComp (ChainEditor& owner) : editor (owner)
{
    viewport.setName ({});
    viewport.setViewedComponent (new juce::Component(), true);

    juce::Array<juce::int64> types;
    editor.getPaletteItemTypes (types);
    for (auto type : types)
        addEntry (type, -1);

    addAndMakeVisible (viewport);
    // Comes last because the size change runs resized(), which places the entries; addEntry()
    // gives them no bounds.
    setSize (400, 200);
}

ChainItemPaletteComp::~ChainItemPaletteComp()
{
    // The entries leave the viewed component before it goes.
    if (auto* content = viewport.getViewedComponent())
        content->removeAllChildren();
    entries.clear();
}

void ChainItemPaletteComp::addEntry (juce::int64 type, int index)
{
    auto item = editor.createItem (type, true);
    if (item == nullptr)
        return;
    if (item->getDragOverlayState() != ChainItemComp::paletteEntryOverlay)
        item->setDragOverlayState (ChainItemComp::paletteEntryOverlay);
    if (index < 0 || index > entries.size())
        index = entries.size();
    entries.insert (index, item);
    item->setVisible (true);
    viewport.getViewedComponent()->addChildComponent (item.get(), index);
}

void ChainItemPaletteComp::resized()
{
    viewport.setBounds (getLocalBounds().reduced (1));

    const auto size = editor.getItemSizePoint (false);
    const auto along = size.x;
    const auto across = size.y;
    const auto mode = editor.getPaletteDisplayMode();
    const auto rowHeight = 2 * across;
    const auto scale = (float) rowHeight / (float) across;
    const auto entryWidth = juce::roundToInt ((float) along * scale);
    const auto entryHeight = juce::roundToInt ((float) across * scale);
    const auto step = entryWidth + paletteGap;
    // The wrap tests the unscaled tile length: a row takes an entry whose tile would still fit.
    const auto rowEnd = viewport.getWidth() - viewport.getScrollBarThickness() - paletteGap;

    int x = paletteGap, y = paletteGap, widest = 0;
    for (auto& entry : entries)
    {
        entry->setDisplayMode (mode);
        // The first test keeps a row from staying empty in a narrow view. With 60 x 30 tiles,
        // entries start at 8, 136 and 264; if rowEnd is 380, the third stays (264 + 60 fits) and a
        // fourth at 392 wraps.
        if (x > paletteGap && x + along > rowEnd)
        {
            y += rowHeight;
            x = paletteGap;
        }
        entry->setBounds (x, y + (rowHeight - entryHeight) / 2, entryWidth, entryHeight);
        entry->setScale (scale);
        x += step;
        widest = std::max (widest, x);
    }

    if (auto* content = viewport.getViewedComponent())
        content->setSize (widest, y + rowHeight + paletteGap);
}

void ChainItemPaletteComp::itemTaken (std::shared_ptr<ChainItemComp> item)
{
    if (item == nullptr)
        return;
    // An item found at 2 is replaced at 2; one not found gives -1, which addEntry() turns into an
    // append.
    const auto index = entries.indexOf (item);
    if (index >= 0)
        entries.remove (index);
    addEntry (item->getType(), index);
    resized();
}
} // namespace cmn
