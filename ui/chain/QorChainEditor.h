#pragma once

#include "common/ui/chain/ChainEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qor
{
class QorChainSegmentComp;
class QorDevice;
class QorEffectComp;
class QorEffectFactory;
class QorEffectInfo;
class QorPresetData;

/** The application's chain editor: every item holds an effect of the current preset, every effect
    with branches is a segment with its rows, and the root segment is the chain itself. It converts
    its items into a preset chain and back, keeps the effect clipboard of its item menu and
    rebuilds its items when the splitter bypass switches are switched on or off in the settings.
    Made by the centre editor, which calls initialize once it is built. [message] */
class QorChainEditor : public cmn::ChainEditor,
                       public juce::ChangeListener
{
public:
    static constexpr const char* effectDragDescription = "_EffectItem_";
    static constexpr const char* splitterBypassSwitchKey = "qor.show.splitter.bypass.switch";
    /** The corner pictures of the end of December and of the end of October. */
    static constexpr int winterPicture = 58;
    static constexpr int autumnPicture = 147;

    /** readOnly: the chain only shows (the online preview). The editor keeps the device alive:
        the device manager may close it while the editor screen still stands. */
    QorChainEditor (std::shared_ptr<QorDevice> device, bool readOnly);
    ~QorChainEditor() override;

    //==============================================================================
    /** Every item of the root's rows, in order, as a deep copy into the preset's chain (segments
        with their rows as branches); the selection becomes the selected flat index (0 with none),
        at most the number of copies. */
    void updatePresetFromChain (const std::shared_ptr<QorPresetData>& preset);
    /** The root row shows the preset's effects (shared, not copied) with its selection; without a
        preset the row keeps its items and the selection is cleared. Lays out and re-indexes. */
    void updateChainFromPreset (const std::shared_ptr<QorPresetData>& preset);
    /** Writes each effect's position in the flattened list (segments included) into its record. */
    void updateEffectIndexes();
    /** Brings every Splitter's bypass switches up to date with the tree as it now stands. */
    void updateBypassButtons();
    /** Depth first: every effect component of the segment's rows, a segment right before its own. */
    void collectEffectComps (juce::Array<QorEffectComp*>& out, QorChainSegmentComp& segment);

    /** The component of an effect: a segment for an effect with branches, an item otherwise; for
        the palette the effect is reset to its defaults first. Null for no effect. */
    std::shared_ptr<cmn::ChainItemComp> createEffectComponent (std::shared_ptr<QorEffectInfo> effect, bool forPalette);

    /** The next id of the effect components of the whole process (the first is 3). */
    static juce::int64 nextEffectComponentId();

    //==============================================================================
    // Hooks
    bool hasAddItemButton() override { return false; }
    bool hasResetChainButton() override { return false; }
    bool hasZoomControls() override { return false; }
    /** Every row of the root empties; the zoom stays. */
    void resetChain() override;
    void getItemSize (bool vertical, int& across, int& along) override;
    int getSelectionMargin() override { return selectionMargin; }
    /** The root (type -4), or a new effect of the catalogue for the effects-menu id. */
    std::shared_ptr<cmn::ChainItemComp> createItem (juce::int64 type, bool forPalette) override;
    juce::String getAddItemTooltip (cmn::ChainBranchComp*) override { return TRANS ("Add new effect"); }
    juce::String getBranchOptionsTooltip (cmn::ChainBranchComp*) override { return TRANS ("Branch volume & pan"); }
    juce::Point<int> getBranchButtonSize (cmn::ChainBranchComp*) override { return { branchButtonSize, branchButtonSize }; }
    /** The add menu at the button (at the mouse without one): Paste, then the effects menu. */
    void branchAddItemClicked (cmn::ChainBranchComp* branch, juce::Button* button) override;
    void branchOptionsClicked (cmn::ChainBranchComp*, juce::Button*) override {}
    /** The red bar across the top naming the item that a release would delete. */
    void paintDragDeleteHint (juce::Graphics& g, cmn::ChainItemComp* item) override;
    /** A new effect goes to the recently used list; an item that left corrects the selection,
        one that landed is selected (an instrument displacing the other instruments of its row);
        then the effects are re-indexed, the listeners told and the selection scrolled into view. */
    void itemPlaced (std::shared_ptr<cmn::ChainItemComp> item, cmn::ChainBranchComp* from, int fromIndex,
                     cmn::ChainBranchComp* to, int toIndex) override;
    /** No edge scrolling while an instrument is dragged. */
    void draggingScrollChainIfNeed (const SourceDetails& details) override;
    /** An instrument only into a row of the root. */
    bool canDropItem (cmn::ChainBranchComp* branch, const std::shared_ptr<cmn::ChainItemComp>& item) override;
    /** An instrument always at the front of its row. */
    int getForcedDropIndex (cmn::ChainBranchComp* branch, const std::shared_ptr<cmn::ChainItemComp>& item) override;
    bool canSelectSegments() override { return true; }
    bool hasBranchOptionsButtons() override { return false; }
    /** Horizontal scroll bar only, content-only items, editing unless read-only. */
    void initialize() override;
    bool centreAlongChainAxis() override { return true; }
    int getMinZoomPercent() override { return 1; }
    int getMaxZoomPercent() override { return 100; }

    void lookAndFeelChanged() override;
    /** The generic overlay, the edge lines and the corner picture. */
    void paintOverChildren (juce::Graphics& g) override;
    /** A change of the splitter bypass setting rebuilds every item. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==============================================================================
    // The add menu and the item menu. Both are shown asynchronously and their results come back
    // to the handlers, which do nothing once the editor or what the menu was opened on is gone.

    static constexpr int copyItemId = 259;
    static constexpr int cutItemId = 260;
    static constexpr int pasteItemId = 261;
    static constexpr int turnItemId = 262;
    static constexpr int resetParamsItemId = 263;
    static constexpr int removeItemId = 264;
    static constexpr int propertiesItemId = 265;
    /** "Show impulses manager", posted by the menus' "Manage impulses..." entry. */
    static constexpr int showImpulsesManagerCommand = 10044;

    /** The add menu as it stands: "Paste '<name>'" and a separator while the clipboard holds an
        effect, then the catalogue's effects menu; empty without a catalogue. */
    juce::PopupMenu createAddMenu() const;
    /** What a result of the add menu does to the branch (see the .cpp). */
    void handleAddMenuResult (int result, cmn::ChainBranchComp* branch);

    /** The item's menu (header, Copy, Cut, Turn, Reset params, Replace, Remove, Properties, each
        under its condition); empty for an item that is not an effect component with an effect. */
    juce::PopupMenu createItemMenu (const std::shared_ptr<cmn::ChainItemComp>& item) const;
    /** Opens the menu of the item (the selected one without an item) at the target (at the mouse
        without one); a palette entry opens its properties at once instead. */
    void showItemMenu (std::shared_ptr<cmn::ChainItemComp> item, juce::Component* target);
    /** What a result of the item menu does to the item (see the .cpp). */
    void handleItemMenuResult (int result, const std::shared_ptr<cmn::ChainItemComp>& item);

    /** The screen area the properties of the item point at: its screen bounds, cut to the chain's
        view when it is a chain item and the two overlap. */
    juce::Rectangle<int> getPropertiesTargetArea (cmn::ChainItemComp& item) const;

    /** The menus' look-and-feel and their showing; tests put their own function here to see what
        would be shown and answer it. */
    static std::function<void (juce::PopupMenu&, juce::PopupMenu::Options, std::function<void (int)>)> showMenu;

    //==============================================================================
    /** The corner picture's resource for a local date: 58 from 21 to 31 December, 147 from 21 to
        31 October, 0 on other days. */
    static int getSeasonalPictureFor (juce::Time date);
    /** The clock the corner picture is chosen by; tests put their own date here. */
    static std::function<juce::Time()> currentTime;

    QorDevice& getDevice() const noexcept { return *device; }
    std::shared_ptr<QorEffectFactory> getEffectFactory() const;
    bool isReadOnly() const noexcept { return readOnly; }
    int getItemWidth() const noexcept { return itemWidth; }
    int getItemHeight() const noexcept { return itemHeight; }
    int getBranchButtonSide() const noexcept { return branchButtonSize; }
    int getSeasonalPictureResource() const noexcept { return seasonalPictureResource; }
    const juce::Drawable* getSeasonalPicture() const noexcept { return seasonalPicture.get(); }
    bool isShowingSplitterBypassSwitch() const noexcept { return showSplitterBypassSwitch; }

    std::shared_ptr<QorEffectInfo> clipboardEffect;
    bool showEffectTooltips = true;

private:
    void computeMetrics();
    void updateBranchButtonSize();
    /** A deep copy of the component's effect, with the rows of a segment as its branches. */
    std::shared_ptr<QorEffectInfo> copyEffectOf (cmn::ChainItemComp& item, int& copies);
    /** Lays the whole tree out again at once. */
    void layOutRoot();
    /** The menu's options: the application look-and-feel, aimed at the target's screen bounds or
        at a 1 x 1 area at the mouse. */
    static juce::PopupMenu::Options menuOptionsFor (juce::Component* target);
    /** The item's place in its row, with the row; -1 when its parent is no row or lacks it. */
    static int indexInParentBranch (cmn::ChainItemComp& item, cmn::ChainBranchComp*& branch);
    void removeItem (const std::shared_ptr<cmn::ChainItemComp>& item);
    void replaceItem (const std::shared_ptr<cmn::ChainItemComp>& item, int type);

    const std::shared_ptr<QorDevice> device;
    bool showSplitterBypassSwitch = false;
    const bool readOnly;
    int itemWidth = 0;
    int itemHeight = 0;
    int selectionMargin = 4;
    int branchButtonSize = 0;
    int seasonalPictureResource = 0;
    std::unique_ptr<juce::Drawable> seasonalPicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorChainEditor)
};
} // namespace qor
