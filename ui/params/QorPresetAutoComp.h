#pragma once

#include "effects/model/QorCtrlBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
class SvgDrawableButton;
}

namespace qor
{
class QorEditorManager;
class QorEffectsTree;
class QorPresetData;

/**
    The controller-assignment window: the controllers tree of a working copy of the edited preset
    under a two-column header ("Effects", "Controller") whose controller half holds the configure
    button (closes the window and opens the MIDI options) and the clear button (asks, then removes
    every binding MIDI controllers drive), and an OK button below.

    The window remembers every binding of the copy when it opens (both binding lists, effect by
    effect in chain order). When it is deleted with bindings that differ in any way, the copy is
    handed, 50 ms later, to the editor screen, which writes it into the cell as one undoable step
    and lets the centre editor's lamps follow. The copy is written only into the cell that was
    current when the window opened: when another cell became current meanwhile, or the editor
    screen is gone or browsing online, nothing is written. Message thread only.
*/
class QorPresetAutoComp : public juce::Component
{
public:
    /** Resources of the header buttons' pictures. */
    static constexpr int configureIconResource = 135;
    static constexpr int clearIconResource = 1591;
    /** How long after the window is deleted its changes are applied. */
    static constexpr int applyDelayMs = 50;

    /** Builds the window on preset (a copy it keeps) with the row rowCode of the effect at
        flattened index effectIndex preselected, and shows it in a call-out on the desktop titled
        with the command's short name; the call-out owns it. Returns the window. */
    static QorPresetAutoComp* showWindow (QorEditorManager& editorManager, std::shared_ptr<QorPresetData> preset,
                                          int effectIndex, int rowCode);

    QorPresetAutoComp (QorEditorManager& editorManager, std::shared_ptr<QorPresetData> preset, int effectIndex,
                       int rowCode);
    /** Applies a changed copy (see the class comment). */
    ~QorPresetAutoComp() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    /** Every binding of the preset: per effect in flattened chain order, its first list and then
        the list MIDI controllers drive, each copied under its lock and sorted (slot, target,
        minimum, maximum), so that a choice changed back compares equal. */
    static juce::Array<QorCtrlBinding> takeBindingSnapshot (const QorPresetData* preset);

    /** Asks whether to clear every controller binding; the answer arrives later. */
    void askToClear();
    /** Removes every binding MIDI controllers drive from the copy (and its marks); the tree's
        names and selectors follow. */
    void clearControllerBindings();

    /** The window's title: the controller-assign command's short name. */
    static juce::String getWindowTitle();

    QorEffectsTree& getTree() const noexcept { return *tree; }
    const std::shared_ptr<QorPresetData>& getPreset() const noexcept { return preset; }
    int getHeaderHeight() const noexcept { return headerHeight; }
    juce::Button& getConfigureButton() const noexcept;
    juce::Button& getClearButton() const noexcept;
    juce::TextButton& getOkButton() const noexcept { return *okButton; }
    /** The cell the copy belongs to (current when the window opened), -1 without a device. */
    int getCell() const noexcept { return cell; }

    /** The window in its call-out has its place and its tree its scroll: with test lines on, it
        reports "controllers window x y w h", "controllers ok x y w h" and the selectors that
        show (see AssignComponent::reportLayout). Made by showWindow once the set-up it posted
        has run. */
    void settle();
    /** Whether settle ran: the selectors report their places from then on. */
    bool isSettled() const noexcept { return settled; }

private:
    /** Each shown selector at or below item reports its place. */
    static void reportSelectorsBelow (juce::TreeViewItem* item);
    /** Brings the selected row's effect group into view, the selected row last so that it shows. */
    void scrollSelectionIntoView();

    QorEditorManager& editorManager;
    std::shared_ptr<QorPresetData> preset;
    int headerHeight = 0;
    int cell = -1;
    bool settled = false;
    juce::Array<QorCtrlBinding> bindingsAtOpening;
    std::unique_ptr<QorEffectsTree> tree;
    std::unique_ptr<cmn::SvgDrawableButton> configureButton;
    std::unique_ptr<cmn::SvgDrawableButton> clearButton;
    std::unique_ptr<juce::TextButton> okButton;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorPresetAutoComp)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorPresetAutoComp)
};
} // namespace qor
