#pragma once

#include "common/ui/widgets/IChainItemsPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
class ChainEditor;
class ChainItemComp;

/** The palette of item types that can be dragged into a chain: one real item per type, in palette
    mode, shown at twice the chain's tile size in wrapping rows of a scrolling view. The chain takes
    the dragged entry itself; the palette puts a fresh entry of the same type in its place. [message] */
class ChainItemPaletteComp : public juce::Component,
                             public juce::DragAndDropContainer,
                             public IChainItemsPalette
{
public:
    /** One entry for each of the editor's palette types, at 400 x 200. */
    explicit ChainItemPaletteComp (ChainEditor& editor);
    ~ChainItemPaletteComp() override;

    /** A new entry of the type from the editor's factory at the index (appended when the index is
        negative or past the end); nothing when the factory makes none. The caller lays out. */
    void addEntry (juce::int64 type, int index);

    /** Rows of entries at twice the tile size, 8 pixels apart, wrapping at the view's width. */
    void resized() override;

    /** A fresh entry of the taken item's type where the item stood (at the end when it was none). */
    void itemTaken (std::shared_ptr<ChainItemComp> item) override;

    const juce::Array<std::shared_ptr<ChainItemComp>>& getEntries() const { return entries; }
    juce::Viewport& getViewport() { return viewport; }

private:
    ChainEditor& editor;
    juce::Viewport viewport;
    juce::Array<std::shared_ptr<ChainItemComp>> entries;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainItemPaletteComp)
};
} // namespace cmn
