/*
 * Builds the component tree of an effect chain and converts it to and from preset data. Apart from
 * the root, items are made by createEffectComponent, which picks a segment or a plain item and
 * gives it its id, icon and tooltip. On the way in, updateChainFromPreset puts the preset's own
 * effect objects into the tree; on the way out, updatePresetFromChain walks the rows and hands
 * over copies. A change of the splitter bypass setting runs both in turn. After items change, the
 * tree is laid out first, then the effect indexes and the bypass buttons are refreshed.
 */
#include "ui/chain/QorChainEditor.h"

#include "common/ui/UiServices.h"
#include "common/ui/chain/ChainBranchComp.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/SvgResources.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorPresetData.h"
#include "ui/chain/QorChainItemComp.h"
#include "ui/chain/QorChainSegmentComp.h"

#include <atomic>
#include <cmath>

namespace qor
{
std::function<juce::Time()> QorChainEditor::currentTime = [] { return juce::Time::getCurrentTime(); };

namespace
{
bool readSplitterBypassSetting()
{
    auto* settings = cmn::getUiSettings();
    return settings != nullptr && settings->getBoolValue (QorChainEditor::splitterBypassSwitchKey, false);
}
} // namespace

QorChainEditor::QorChainEditor (std::shared_ptr<QorDevice> deviceToUse, bool isReadOnly)
    : device (std::move (deviceToUse)), readOnly (isReadOnly)
{
    jassert (device != nullptr);
    // currentTime is a replaceable function and may be empty; the system clock then stands in. The
    // picture is chosen once here, so an editor kept open past midnight keeps the one it started
    // with.
    seasonalPictureResource = getSeasonalPictureFor (currentTime ? currentTime() : juce::Time::getCurrentTime());
    if (seasonalPictureResource != 0)
        seasonalPicture = cmn::createSvgDrawable (seasonalPictureResource);

    // Read before the editor listens to the settings, so that changeListenerCallback has a value
    // to compare with.
    showSplitterBypassSwitch = readSplitterBypassSetting();
    onZoomChanged = [this] (float) { updateBranchButtonSize(); };
    if (auto* settings = cmn::getUiSettings())
        settings->addChangeListener (this);
    dragDescription = effectDragDescription;
    computeMetrics();
}

QorChainEditor::~QorChainEditor()
{
    // The settings are fetched again because they may no longer exist by now; while they do, the
    // editor has to leave their listener list before it dies.
    if (auto* settings = cmn::getUiSettings())
        settings->removeChangeListener (this);
    seasonalPicture.reset();
    clipboardEffect.reset();
}

int QorChainEditor::getSeasonalPictureFor (juce::Time date)
{
    const int day = date.getDayOfMonth();
    if (day < 21)
        return 0;
    // juce::Time counts months from 0, so 11 is December and 9 is October. 20 December has already
    // returned 0 above; 21 December gets here and yields the winter picture.
    switch (date.getMonth())
    {
        case 11: return winterPicture;
        case 9: return autumnPicture;
        default: return 0;
    }
}

std::shared_ptr<QorEffectFactory> QorChainEditor::getEffectFactory() const
{
    return device != nullptr ? device->getEffectFactory() : nullptr;
}

juce::int64 QorChainEditor::nextEffectComponentId()
{
    // One counter serves all editors, and the atomic increment hands two callers different ids
    // even on different threads.
    static std::atomic<juce::int64> lastId { 2 };
    return ++lastId;
}

//==============================================================================
void QorChainEditor::computeMetrics()
{
    const int u = cmn::getLookAndFeelUnitHeight();
    const int w = cmn::getLookAndFeelUnitWidth();
    const int r = juce::roundToInt (1.7 * u);

    contentMargins.top = 0;
    contentMargins.bottom = 0;
    contentMargins.left = 4;
    contentMargins.right = 4;

    // All sizes follow from the look-and-feel's unit height u. With u = 10, r is 17, the height
    // round(53.72) = 54 and the width 81, before a long group name widens it.
    itemHeight = juce::roundToInt (3.16 * r);
    itemWidth = juce::roundToInt (1.5 * itemHeight);
    if (auto catalogue = getEffectFactory())
    {
        const auto* lf = cmn::getAppLookAndFeel();
        const auto font = lf != nullptr ? lf->boldFont : juce::Font ((float) u, juce::Font::bold);
        int widest = 0;
        // The widest group name in the bold font sets the least width, with one unit width and 2r
        // added around it. Without a catalogue the plain 1.5 ratio stands.
        for (const auto& group : catalogue->getGroups())
            if (group != nullptr)
                widest = std::max (widest, (int) std::ceil (font.getStringWidthFloat (group->name)));
        itemWidth = std::max (itemWidth, widest + w + 2 * r);
    }

    // The smaller of the two 8 % values counts, but never less than 4: an item height of 54 gives
    // 4, a height of 107 gives 9.
    const int m = std::min (juce::roundToInt (0.08 * itemWidth), juce::roundToInt (0.08 * itemHeight));
    selectionMargin = m >= 5 ? m : 4;
    // Has to come last, since the button's upper limit is taken from itemHeight.
    updateBranchButtonSize();
}

// Below a zoomScale of 1 the side is divided by the scale, to offset the shrinking, but it stays
// within half the item height. With u = 10, an item height of 54 and a scale of 0.5, 18 becomes 36
// and is cut to 27.
void QorChainEditor::updateBranchButtonSize()
{
    const int u = cmn::getLookAndFeelUnitHeight();
    branchButtonSize = juce::roundToInt (1.8 * u);
    if (zoomScale > 0.0f && zoomScale < 1.0f)
        branchButtonSize = std::min (juce::roundToInt ((float) branchButtonSize / zoomScale), juce::roundToInt (0.5 * itemHeight));
}

void QorChainEditor::getItemSize (bool isVertical, int& across, int& along)
{
    across = isVertical ? itemWidth : itemHeight;
    along = isVertical ? itemHeight : itemWidth;
}

void QorChainEditor::lookAndFeelChanged()
{
    // The metrics come first so that the layout works with the new sizes.
    computeMetrics();
    resized();
}

//==============================================================================
std::shared_ptr<cmn::ChainItemComp> QorChainEditor::createItem (juce::int64 type, bool forPalette)
{
    // The root needs no catalogue: it wraps an empty effect with type 0 and a single branch, and
    // takes the fixed rootItemId instead of a counted id.
    if (type == cmn::ChainItemComp::rootSegment)
    {
        auto empty = std::make_shared<QorEffectInfo>();
        empty->typeId = 0;
        empty->branchCount = 1;
        auto root = std::make_shared<QorChainSegmentComp> (*this, std::move (empty), 1, rootItemId, "root", true);
        prepareItem (*root, false);
        return root;
    }

    auto catalogue = getEffectFactory();
    // The catalogue takes 32-bit ids, so a wider value is refused instead of being cut down to
    // some other effect's id: 4294967301 would turn into 5.
    if (catalogue == nullptr || type < std::numeric_limits<std::int32_t>::min() || type > std::numeric_limits<std::int32_t>::max())
        return {};
    auto effect = catalogue->createEffectFromMenuItem ((std::int32_t) type);
    if (effect == nullptr)
        return {};
    return createEffectComponent (std::move (effect), forPalette);
}

std::shared_ptr<cmn::ChainItemComp> QorChainEditor::createEffectComponent (std::shared_ptr<QorEffectInfo> effect, bool forPalette)
{
    if (effect == nullptr)
        return {};
    // The reset writes to the object passed in, not to a copy, so a palette caller must not pass
    // an effect that a preset still shares.
    if (forPalette)
        effect->resetToDefaults();

    std::shared_ptr<cmn::ChainItemComp> item;
    // Points at the same object as item, through its other base class; item owns it.
    QorEffectComp* effectComp = nullptr;
    if (effect->getNumBranches() > 0)
    {
        auto segment = std::make_shared<QorChainSegmentComp> (*this, effect, effect->typeId, nextEffectComponentId(), effect->name, false);
        effectComp = segment.get();
        item = segment;
    }
    else
    {
        auto chainItem = std::make_shared<QorChainItemComp> (*this, effect, nextEffectComponentId());
        effectComp = chainItem.get();
        item = chainItem;
    }

    effectComp->tooltipEnabled = showEffectTooltips;
    if (auto catalogue = getEffectFactory())
    {
        effectComp->icon = catalogue->getIconStrip (effect->typeId);
        if (! effectComp->icon.isValid())
            effectComp->icon = catalogue->getBlankIcon();
    }
    item->setDragOverlayState (forPalette ? cmn::ChainItemComp::paletteEntryOverlay : cmn::ChainItemComp::chainItemOverlay);
    effectComp->updateTooltip();
    prepareItem (*item, forPalette);
    return item;
}

void QorChainEditor::resetChain()
{
    if (rootSegment == nullptr)
        return;
    // Every row is emptied, laid out and reported on its own. The selection fields are not written
    // here.
    for (auto* branch : rootSegment->getBranches())
    {
        branch->clearItems();
        branch->updateLayout (false);
        branch->sendChangeMessage();
    }
}

void QorChainEditor::initialize()
{
    // The base goes first, so the viewport and the root are looked at only after its set-up.
    cmn::ChainEditor::initialize();
    if (viewport != nullptr)
    {
        viewport->setScrollBarsShown (false, true, false, false);
        viewport->updateLayout();
    }
    if (itemDisplayMode != cmn::ChainItemComp::contentOnly)
    {
        itemDisplayMode = cmn::ChainItemComp::contentOnly;
        if (rootSegment != nullptr)
        {
            rootSegment->setDisplayMode (itemDisplayMode);
            // The four sizes are not used; the call is made because working them out lays out the
            // tree.
            int across = 0, preferred = 0, minimum = 0, maximum = 0;
            rootSegment->getLayoutSizes (rootSegment->isVertical(), across, preferred, minimum, maximum);
        }
    }
    setEditMode (! readOnly);
}

//==============================================================================
void QorChainEditor::paintOverChildren (juce::Graphics& g)
{
    // The base paints first, so the edge lines and the picture end up on top of its overlay.
    cmn::ChainEditor::paintOverChildren (g);
    g.setColour (cmn::getChainPalette().frameColour);
    g.fillRect (0, 0, 1, getHeight());
    g.fillRect (getWidth() - 1, 0, 1, getHeight());
    if (seasonalPicture != nullptr)
        seasonalPicture->drawWithin (g, { 2.0f, 2.0f, 30.0f, 30.0f }, juce::RectanglePlacement::stretchToFit, 1.0f);
}

void QorChainEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* settings = cmn::getUiSettings();
    // The settings broadcast a change without naming the key, so the flag is read again and
    // compared below; other settings' changes must not rebuild the chain.
    if (settings == nullptr || source != settings)
        return;
    const bool show = readSplitterBypassSetting();
    if (show == showSplitterBypassSwitch)
        return;
    // Set before the rebuild, so that the new items already find the new value. The chain then
    // passes through a temporary preset, which also carries the selection, and afterwards holds
    // copies of its former effects.
    showSplitterBypassSwitch = show;
    auto copy = std::make_shared<QorPresetData>();
    updatePresetFromChain (copy);
    updateChainFromPreset (copy);
    repaint();
}

//==============================================================================
std::shared_ptr<QorEffectInfo> QorChainEditor::copyEffectOf (cmn::ChainItemComp& item, int& copies)
{
    auto* effectComp = dynamic_cast<QorEffectComp*> (&item);
    if (effectComp == nullptr || effectComp->effect == nullptr)
        return {};

    auto copy = QorEffectInfo::clone (*effectComp->effect);
    // Counts nested effects as well, since the selection is an index into the flattened list. A
    // segment whose two rows hold one and two plain effects adds 4.
    ++copies;
    if (auto* segment = dynamic_cast<QorChainSegmentComp*> (&item))
    {
        const auto& rows = segment->getBranches();
        // The record and the component may differ in their number of rows; only those present in
        // both are refilled.
        const int n = std::min (copy->getNumBranches(), rows.size());
        for (int i = 0; i < n; ++i)
        {
            auto& list = copy->branches[(size_t) i];
            // The cloned list is dropped because the row's items, not the effect record, decide
            // what the branch holds and in which order.
            list.clear();
            for (const auto& child : rows[i]->getItems())
                if (child != nullptr)
                    if (auto childCopy = copyEffectOf (*child, copies))
                        list.add (std::move (childCopy));
        }
    }
    return copy;
}

void QorChainEditor::updatePresetFromChain (const std::shared_ptr<QorPresetData>& preset)
{
    if (preset == nullptr)
        return;
    // Cleared even when there is no root, so the preset then ends up with an empty chain and a
    // selection of 0.
    preset->chain.items.clear();
    int copies = 0;
    if (rootSegment != nullptr)
        for (auto* branch : rootSegment->getBranches())
            for (const auto& item : branch->getItems())
                if (item != nullptr)
                    if (auto copy = copyEffectOf (*item, copies))
                        preset->chain.items.add (std::move (copy));

    const int selected = selectedItemIndex < 0 ? 0 : selectedItemIndex;
    preset->chainSelection = std::min (selected, copies);
}

void QorChainEditor::updateChainFromPreset (const std::shared_ptr<QorPresetData>& preset)
{
    if (rootSegment == nullptr)
        return;

    if (! rootSegment->getBranches().isEmpty())
    {
        auto* branch = rootSegment->getBranches().getFirst();
        // Only the first row of the root is filled. Null effects, and those that yield no
        // component, are skipped.
        if (preset != nullptr)
        {
            branch->clearItems();
            for (const auto& effect : preset->chain.items)
                if (effect != nullptr)
                    if (auto item = createEffectComponent (effect, false))
                        branch->insertItem (item, -1);
        }
        // The old items are gone: the stored index and id no longer name anything.
        selectedItemIndex = -1;
        selectedItemId = 0;
        // Set without a notification, so that loading a preset is not reported as a choice by the
        // user.
        setSelectedItemIdx (preset != nullptr ? preset->chainSelection : -1, juce::dontSendNotification);
        updateSelectionAfterChange();
    }

    int across = 0, preferred = 0, minimum = 0, maximum = 0;
    rootSegment->getLayoutSizes (rootSegment->isVertical(), across, preferred, minimum, maximum);
    // The effects are shared with the preset, so this writes the indexes into the preset's own
    // records too.
    updateEffectIndexes();
    updateBypassButtons();
}

void QorChainEditor::updateBypassButtons()
{
    if (rootSegment == nullptr)
        return;
    // A segment laid out before its row took it in could not see the rows above it.
    for (const auto& item : rootSegment->getAllItems (true))
        if (auto* segment = dynamic_cast<QorChainSegmentComp*> (item.get()))
            segment->updateBypassButtons();
}

void QorChainEditor::updateEffectIndexes()
{
    if (rootSegment == nullptr)
        return;
    const auto items = rootSegment->getAllItems (true);
    // Items without an effect still use up a number, so externalIndex is a place among all items,
    // not a count of effects.
    for (int i = 0; i < items.size(); ++i)
        if (auto* effectComp = dynamic_cast<QorEffectComp*> (items[i].get()); effectComp != nullptr && effectComp->effect != nullptr)
            effectComp->effect->externalIndex = i;
}

// Appends to out without clearing it. The pointers are not owning and hold only until the rows
// next change.
void QorChainEditor::collectEffectComps (juce::Array<QorEffectComp*>& out, QorChainSegmentComp& segment)
{
    for (auto* branch : segment.getBranches())
        for (const auto& item : branch->getItems())
            if (auto* effectComp = dynamic_cast<QorEffectComp*> (item.get()))
            {
                out.add (effectComp);
                if (auto* nested = dynamic_cast<QorChainSegmentComp*> (item.get()))
                    collectEffectComps (out, *nested);
            }
}
} // namespace qor
