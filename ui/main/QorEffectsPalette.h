#pragma once

#include "common/ui/chain/ChainItemComp.h"
#include "common/ui/widgets/BouncingViewport.h"
#include "common/ui/widgets/IChainItemsPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace qor
{
class QorEffectFactory;
class QorLayoutLinesWatcher;

/** The scrolling column of effect items on the effects page, one per effect type of a category.
    Each item is a chain item component, so taking one out is the chain editor's ordinary drag
    and drop; the palette puts a fresh item of the same type where a taken one was. A new palette
    is made for every category selection. [message] */
class QorEffectsPalette : public juce::Component,
                          public juce::DragAndDropContainer,
                          public cmn::IChainItemsPalette
{
public:
    /** Makes the palette entry for an effect type (a chain item in its palette state); may return
        null (the type is left out). */
    using ItemFactory = std::function<std::shared_ptr<cmn::ChainItemComp> (int typeId)>;

    /** Space round and between the items, and their inset from the left. */
    static constexpr int itemGap = 8;
    static constexpr int itemLeft = 16;

    QorEffectsPalette (ItemFactory factory, std::shared_ptr<QorEffectFactory> effectFactory, int categoryId);
    ~QorEffectsPalette() override;

    /** Asks the factory for the category's type ids and adds an item for each, in that order. */
    void fill();

    /** Adds the item of an effect type at index (appended when index is outside the list). */
    void addItem (int typeId, int index);

    /** Told by the chain once it has taken an entry dragged from here: a fresh entry of the same
        type takes its place. An item the palette does not hold is ignored. */
    void itemTaken (std::shared_ptr<cmn::ChainItemComp> item) override { replaceTakenItem (item); }

    int getCategoryId() const noexcept { return categoryId; }
    const std::vector<std::shared_ptr<cmn::ChainItemComp>>& getEntries() const noexcept { return entries; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Component& getContent() noexcept { return content; }
    const std::shared_ptr<QorEffectFactory>& getEffectFactory() const noexcept { return effectFactory; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** A drag leaving the palette: the side bars floating over the chain collapse to their strips,
        so that the chain is free for the drop. */
    void dragOperationStarted (const juce::DragAndDropTarget::SourceDetails& details) override;

private:
    void replaceTakenItem (const std::shared_ptr<cmn::ChainItemComp>& item);

    ItemFactory itemFactory;
    std::shared_ptr<QorEffectFactory> effectFactory;
    const int categoryId;
    juce::BouncingViewport viewport;
    juce::Component content;
    std::vector<std::shared_ptr<cmn::ChainItemComp>> entries;
    std::unique_ptr<QorLayoutLinesWatcher> layoutLines;

    /** "palette <index> <type id> x y w h star x y w h" for each entry the view shows. */
    juce::StringArray makeLayoutLines() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorEffectsPalette)
};
} // namespace qor
