/*
 * Fills a scrolling column with one chain item per effect type of a category and puts a fresh item
 * where one was taken. Control runs from fill() or replaceTakenItem() through addItem(), which
 * asks the item factory for the component; resized() then gives the items their bounds. The vector
 * of entries sets the order, and the content's children are inserted at the same index. fill()
 * does no layout, so a resize has to follow it.
 */
#include "ui/main/QorEffectsPalette.h"

#include "common/app/QorTestEvents.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "effects/model/QorEffectFactory.h"
#include "ui/chain/QorChainItemComp.h"
#include "ui/chain/QorChainSegmentComp.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorLayoutLinesWatcher.h"

namespace qor
{
QorEffectsPalette::QorEffectsPalette (ItemFactory factory, std::shared_ptr<QorEffectFactory> fx, int category)
    : itemFactory (std::move (factory)), effectFactory (std::move (fx)), categoryId (category)
{
    setWantsKeyboardFocus (true);
    viewport.setScrollBarsShown (true, false);
    viewport.setViewedComponent (&content, false);
    if (QorTestEvents::isEnabled())
        layoutLines = std::make_unique<QorLayoutLinesWatcher> (content, [this] { return makeLayoutLines(); });
}

QorEffectsPalette::~QorEffectsPalette()
{
    // The watcher's callback uses this palette and its content, so it goes before anything is
    // taken apart.
    layoutLines.reset();
    viewport.setViewedComponent (nullptr, false);
    // The items are shared and may outlive the palette, so they are detached while the content
    // still exists.
    for (const auto& entry : entries)
        content.removeChildComponent (entry.get());
}

// Meant for one call: entries is not cleared first, so a second call would append the category's
// items again.
void QorEffectsPalette::fill()
{
    if (effectFactory != nullptr)
    {
        juce::Array<std::int32_t> typeIds;
        effectFactory->getCategoryEffectIds (categoryId, typeIds);
        for (const auto id : typeIds)
            addItem (id, -1);
    }

    addAndMakeVisible (viewport);
}

void QorEffectsPalette::addItem (int typeId, int index)
{
    auto item = itemFactory ? itemFactory (typeId) : nullptr;
    if (item == nullptr)
        return;

    item->setDragOverlayState (cmn::ChainItemComp::paletteEntryOverlay);
    item->setDisplayMode (item->getEditor().getPaletteDisplayMode());

    // With 3 entries, an index of -1, 3 or 7 becomes 3, the end of the list.
    if (index < 0 || index >= (int) entries.size())
        index = (int) entries.size();
    entries.insert (entries.begin() + index, item);
    content.addAndMakeVisible (*item, index);
}

void QorEffectsPalette::replaceTakenItem (const std::shared_ptr<cmn::ChainItemComp>& item)
{
    if (item == nullptr)
        return;

    const auto found = std::find (entries.begin(), entries.end(), item);
    if (found == entries.end())
        return;

    // The index is taken before the erase, so the new entry lands in the same place. If the
    // factory returns null, the later entries move up instead.
    const auto index = (int) std::distance (entries.begin(), found);
    content.removeChildComponent (item.get());
    entries.erase (found);
    addItem ((int) item->getType(), index);
    resized();
}

void QorEffectsPalette::paint (juce::Graphics& g)
{
    const auto* lf = cmn::getAppLookAndFeel();
    g.fillAll (lf != nullptr ? lf->deepPanelColour : juce::Colours::darkgrey);
}

void QorEffectsPalette::resized()
{
    viewport.setBounds (getLocalBounds().reduced (1));

    // With a viewport 248 wide and a scroll bar of 8, width is 240 and height is 232 * 4 / 5 =
    // 185. Items are 216 wide at x 16, with tops at 8, 201 and 394.
    const int width = viewport.getWidth() - viewport.getScrollBarThickness();
    const int height = (width - itemGap) * 4 / 5;

    for (size_t k = 0; k < entries.size(); ++k)
        entries[k]->setBounds (itemLeft, itemGap + (int) k * (height + itemGap), width - 24, height);

    const int n = (int) entries.size();
    // An empty palette gets the height of a single item with its gaps, 201 in the example above.
    content.setSize (width - itemGap, n > 0 ? itemGap + n * (height + itemGap) : height + 2 * itemGap);
    if (layoutLines != nullptr)
        layoutLines->update();
}

juce::StringArray QorEffectsPalette::makeLayoutLines() const
{
    juce::StringArray lines;
    if (! content.isShowing())
        return lines;
    const auto text = [] (juce::Rectangle<int> r) {
        return juce::String (r.getX()) + " " + juce::String (r.getY()) + " " + juce::String (r.getWidth()) + " " + juce::String (r.getHeight());
    };
    const auto view = viewport.getScreenBounds();
    // Skipped entries still count, so the number written is the position in entries. An entry
    // partly in view is included, and one without a star button gets four zeros.
    for (size_t k = 0; k < entries.size(); ++k)
    {
        auto* entry = entries[k].get();
        if (entry == nullptr || ! entry->isVisible() || ! view.intersects (entry->getScreenBounds()))
            continue;
        juce::Component* star = nullptr;
        if (auto* item = dynamic_cast<QorChainItemComp*> (entry))
            star = item->getFavoriteButton();
        else if (auto* segment = dynamic_cast<QorChainSegmentComp*> (entry))
            star = segment->getFavoriteButton();
        lines.add ("palette " + juce::String ((int) k) + " " + QorEffectFactory::formatUsageId ((std::int32_t) entry->getType()) + " "
                   + text (entry->getScreenBounds()) + " star " + text (star != nullptr ? star->getScreenBounds() : juce::Rectangle<int>()));
    }
    return lines;
}

void QorEffectsPalette::dragOperationStarted (const juce::DragAndDropTarget::SourceDetails&)
{
    if (auto* screen = findParentComponentOfClass<QorEditorManager>())
        screen->collapseFloatingSideBars();
}
} // namespace qor
