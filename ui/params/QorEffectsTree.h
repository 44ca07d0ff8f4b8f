#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

namespace qor
{
class QorEditorManager;
class QorLayoutLinesWatcher;
class QorEffectInfo;
class QorMidiCtrl;
class QorMidiCtrlMappingSet;
class QorParamInfo;
class QorPresetData;

/**
    The controllers tree of the controller-assignment window: every effect of a working copy of a
    preset, in chain order (a splitter before the effects of its branches), each opening to an
    "On/Off" row (not for an always-on effect or the empty type 0) and one row per parameter that
    may be bound (not invisible, automatable, no memory block). Each of those rows holds a
    ControllerSelector that binds one of the eight controller commands "Control 1" to "Control 8"
    to the switch or parameter; a choice changes the working copy at once, so that a slot drives
    one target in the whole preset. The window owns the copy and hands it to the undo history.

    Row codes: -2 an effect's own row, -1 its on/off row, k the parameter at position k of the
    effect's list; the binding target of a row is its code + 1, and control slot s is the
    controller command 31 + s. Every row's unique name is makeItemId (position of its effect in
    the flattened chain, row code), the hidden root's "root_item".

    Only the binding list MIDI controllers drive (ctrlBindings2) is read or changed, always under
    that effect's ctrlLock2; the other list is never touched. Selecting a row selects its effect in
    the editor screen's chain and in the working copy. Message thread only.
*/
class QorEffectsTree : public juce::TreeView
{
public:
    class TopLevelItem;
    class EffectTreeItem;
    class ParamTreeItem;
    class AssignComponent;
    class ControllerSelector;

    /** The row code of an effect's own row and of its on/off row. */
    static constexpr int effectRow = -2;
    static constexpr int onOffRow = -1;

    /** initialEffectIndex and initialRow name the row preselect selects. Builds the controller
        names; the rows come with buildItems. */
    QorEffectsTree (QorEditorManager& editorManager, std::shared_ptr<QorPresetData> preset,
                    int initialEffectIndex, int initialRow);
    ~QorEffectsTree() override;

    /** The window's set-up: a hidden root, single selection, rows open by default, indent 12, the
        rows built and the initial row preselected; the tree becomes opaque. */
    void buildItems();

    /** "3--2" for the row of the effect at index 3, "3-5" for its parameter 5. */
    static juce::String makeItemId (int effectIndex, int rowCode);

    /** Rebuilds the slot -> "effect / target" map from the working copy's bindings; a slot bound
        twice shows the target found last in chain order. */
    void updateControllerNames();

    /** Binds slot newSlot (0..7) to the row's target, taking the slot from whatever else in the
        preset held it, or removes the row's binding with -1. Every existing selector follows. */
    void assignController (const std::shared_ptr<QorEffectInfo>& effect, int rowCode, int newSlot);

    /** Refills every existing row component's selector at or below item (rows scrolled out of
        view have none; they fill themselves when made). */
    void refreshSelectors (juce::TreeViewItem* item);

    /** Depth-first search by unique name. Rows are opened to be searched and closed again when
        nothing matched below them. */
    static juce::TreeViewItem* findItemById (juce::TreeViewItem* item, const juce::String& id);

    /** Selects, without notification, the row named by the initial effect index and row (an
        effect row also opens); nothing when no row has that name. */
    void preselect();

    /** What each controller command is mapped to: "ch 1, # 7, Kb" per MIDI controller, joined by
        "; "; empty while the mapping set does not exist (no device opened yet). */
    juce::String getControllersText (int commandId) const;
    static juce::String getControllersText (const QorMidiCtrlMappingSet* mappings, int commandId);
    static juce::String describeCtrl (const QorMidiCtrl& ctrl);

    /** Splits at carriage returns and line feeds, dropping pieces of white space only: first gets
        the first piece, second the next one when there is one (else it keeps its value); nothing
        changes when no piece remains. */
    static void splitTwoLines (const juce::String& text, juce::String& first, juce::String& second);

    /** The columns, in the coordinates of the tree's parent (the window). */
    void setColumnWidths (int nameWidth, int controllerWidth);
    int getNameColumnWidth() const noexcept { return nameColumnWidth; }
    int getControllerColumnWidth() const noexcept { return controllerColumnWidth; }

    const std::map<int, juce::String>& getControllerNames() const noexcept { return controllerNames; }
    const std::shared_ptr<QorPresetData>& getPreset() const noexcept { return preset; }
    QorEditorManager& getEditorManager() const noexcept { return editorManager; }
    TopLevelItem* getRoot() const noexcept { return root.get(); }
    QorMidiCtrlMappingSet* getMappingSet() const;

    /** The effects in chain order, splitters before their branches; empty without a preset. */
    juce::Array<std::shared_ptr<QorEffectInfo>> getFlattenedChain() const;

    /** A row was selected: its effect becomes the chain editor's selection (asynchronously) and
        is scrolled into view, and the working copy's chain selection. */
    void followSelection (int effectIndex);

    /** The catalogue's picture of the effect's type (the blank one without a picture) while the
        device is open; none otherwise. */
    juce::Image getIconFor (const QorEffectInfo& effect) const;

    /** The slot of the first binding of the list MIDI controllers drive whose target is target,
        -1 without one; taken under the effect's lock. */
    static int findSlotOfTarget (QorEffectInfo& effect, int target);
    /** A slot of one of the eight controller commands. */
    static bool isControlSlot (int slot) noexcept;

    /** Row heights: round (1.7 u) for an effect, round (round (1.7 u) * 1.25) for a parameter. */
    static int getEffectRowHeight();
    static int getParamRowHeight();

    void paint (juce::Graphics& g) override;

private:
    QorEditorManager& editorManager;
    std::shared_ptr<QorPresetData> preset;
    int nameColumnWidth = 0;
    int controllerColumnWidth = 0;
    int initialEffectIndex = -1;
    int initialRow = effectRow;
    std::map<int, juce::String> controllerNames;
    std::unique_ptr<TopLevelItem> root;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorEffectsTree)
};

//==============================================================================
/** The hidden root; its rows are the effects. */
class QorEffectsTree::TopLevelItem : public juce::TreeViewItem,
                                     public juce::ChangeListener
{
public:
    explicit TopLevelItem (QorEffectsTree& tree);
    ~TopLevelItem() override;

    bool mightContainSubItems() override { return true; }
    juce::String getUniqueName() const override { return "root_item"; }
    void itemOpennessChanged (bool isNowOpen) override;

    /** Recreates the effect rows from the working copy; rows whose names survive keep their
        openness. */
    void rebuildItems();

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    QorEffectsTree& tree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopLevelItem)
};

/** An effect's row: its icon and name; opening it makes its on/off and parameter rows, closing
    it deletes them. */
class QorEffectsTree::EffectTreeItem : public juce::TreeViewItem
{
public:
    EffectTreeItem (QorEffectsTree& tree, std::shared_ptr<QorEffectInfo> effect, juce::Image icon, int flatIndex);
    ~EffectTreeItem() override;

    bool mightContainSubItems() override { return true; }
    juce::String getUniqueName() const override;
    void itemOpennessChanged (bool isNowOpen) override;
    int getItemHeight() const override;
    void paintItem (juce::Graphics& g, int width, int height) override;
    void itemSelectionChanged (bool isNowSelected) override;

    const std::shared_ptr<QorEffectInfo>& getEffect() const noexcept { return effect; }
    const juce::Image& getIcon() const noexcept { return icon; }
    int getFlatIndex() const noexcept { return flatIndex; }

private:
    QorEffectsTree& tree;
    std::shared_ptr<QorEffectInfo> effect;
    juce::Image icon;
    const int flatIndex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectTreeItem)
};

/** The on/off row (row code -1) or a parameter's row of an effect; its component holds the
    selector. */
class QorEffectsTree::ParamTreeItem : public juce::TreeViewItem
{
public:
    ParamTreeItem (QorEffectsTree& tree, std::shared_ptr<QorEffectInfo> effect, int flatIndex, int rowCode);
    ~ParamTreeItem() override;

    bool mightContainSubItems() override { return false; }
    juce::String getUniqueName() const override;
    void itemOpennessChanged (bool isNowOpen) override;
    int getItemHeight() const override;
    std::unique_ptr<juce::Component> createItemComponent() override;
    void itemSelectionChanged (bool isNowSelected) override;

    QorEffectsTree& getTree() const noexcept { return tree; }
    const std::shared_ptr<QorEffectInfo>& getEffect() const noexcept { return effect; }
    int getFlatIndex() const noexcept { return flatIndex; }
    int getRowCode() const noexcept { return rowCode; }
    /** The row's component while the tree shows one. */
    AssignComponent* getComponent() const;

private:
    QorEffectsTree& tree;
    std::shared_ptr<QorEffectInfo> effect;
    const int flatIndex;
    const int rowCode;
    juce::Component::SafePointer<juce::Component> component;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamTreeItem)
};

/** What a parameter row shows: the target's name in the name column and the selector in the
    controller column. Clicks beside the selector reach the tree and select the row. */
class QorEffectsTree::AssignComponent : public juce::Component,
                                        private juce::ComboBox::Listener
{
public:
    AssignComponent (QorEffectsTree& tree, ParamTreeItem& item);
    ~AssignComponent() override;

    /** Refills the selector: its items with what each slot drives and which MIDI controllers
        drive it, the row's slot as the selection and its two display lines. */
    void updateSelector();

    void paint (juce::Graphics& g) override;
    void resized() override;

    ControllerSelector& getSelector() const noexcept { return *selector; }
    /** With test lines on and the window settled: "controller selector <row name> x y w h", the
        part of the selector the tree's view shows, in screen pixels; nothing while none shows.
        Written whenever the row moves (a scroll) and, with again, also when unchanged (the
        selector was filled again). */
    void reportLayout (bool again);
    /** The parameter of the row; null for the on/off row. */
    const std::shared_ptr<QorParamInfo>& getParameter() const noexcept { return parameter; }
    /** "On/Off" (translated) or the parameter's name. */
    juce::String getRowText() const;
    /** The slot of the row's binding, -1 without one. */
    int findCurrentSlot() const;

private:
    void comboBoxChanged (juce::ComboBox* combo) override;
    juce::StringArray makeLayoutLines() const;

    QorEffectsTree& tree;
    ParamTreeItem& item;
    std::shared_ptr<QorEffectInfo> effect;
    const int rowCode;
    std::shared_ptr<QorParamInfo> parameter;
    std::unique_ptr<ControllerSelector> selector;
    std::unique_ptr<QorLayoutLinesWatcher> layoutLines; // only with test lines on

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AssignComponent)
};
} // namespace qor
