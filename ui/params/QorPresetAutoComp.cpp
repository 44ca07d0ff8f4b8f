/*
 * Shows a call-out with a tree of effects and their controller assignments, and applies what
 * changed when it closes. showWindow() hands the window to the call-out. The constructor records
 * the current cell and a snapshot of the preset's bindings, and the destructor takes a second
 * snapshot. If the two differ, the preset goes to the editor manager after a delay, provided the
 * editor mode is on and the cell is still the same. The OK and configure buttons only have to
 * close the window for this to happen.
 */
#include "ui/params/QorPresetAutoComp.h"

#include "common/app/AppBase.h"
#include "common/app/QorTestEvents.h"
#include "common/ui/DelayedCall.h"
#include "common/ui/UiServices.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/dialogs/CloseEnclosingDialog.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/widgets/SvgDrawableButton.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorEffectInfoSet.h"
#include "engine/QorCommandId.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorPresetData.h"
#include "ui/main/QorEditorManager.h"
#include "ui/params/QorEffectsTree.h"

#include <algorithm>
#include <tuple>

namespace qor
{
namespace
{
constexpr int autoCompIconOpacityPercent = 75;

void reportAutoCompBounds (const juce::String& what, const juce::Component& c)
{
    const auto r = c.getScreenBounds();
    QorTestEvents::report (what + " " + juce::String (r.getX()) + " " + juce::String (r.getY()) + " "
                           + juce::String (r.getWidth()) + " " + juce::String (r.getHeight()));
}

// The last row the tree shows below item: down through the last rows of open items.
juce::TreeViewItem* lastShownRowBelow (juce::TreeViewItem* item)
{
    // A closed or empty item is its own last row, and null stays null. If an open root holds A and
    // an open B with rows B1 and B2, the result is B2.
    while (item != nullptr && item->isOpen() && item->getNumSubItems() > 0)
        item = item->getSubItem (item->getNumSubItems() - 1);
    return item;
}

int currentCellOf (QorEditorManager& manager)
{
    // Without a device manager the cell is -1, for which the destructor's delayed call applies
    // nothing.
    auto* devices = manager.getDeviceManager();
    return devices != nullptr ? devices->getCurrentCell() : -1;
}
} // namespace

juce::String QorPresetAutoComp::getWindowTitle()
{
    if (auto* app = cmn::AppBase::getInstance())
    {
        const auto name = app->getCommandShortName (toCommandID (QorCommandId::ControllerAssign));
        if (name.isNotEmpty())
            return name;
    }
    return TRANS ("Controller") + " " + TRANS ("assign");
}

// The returned pointer does not own the window and goes stale when the call-out closes. settle()
// is only posted here, so it has not run yet when the caller gets the window.
QorPresetAutoComp* QorPresetAutoComp::showWindow (QorEditorManager& editorManager, std::shared_ptr<QorPresetData> preset,
                                                  int effectIndex, int rowCode)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* window = new QorPresetAutoComp (editorManager, std::move (preset), effectIndex, rowCode);
    // The call-out owns the window from here on and deletes it when it closes.
    new cmn::CallOutDialog::Callback (getWindowTitle(), window, {}, nullptr);

    // Posted after the tree's own sizing and the scroll that follows it.
    juce::Component::SafePointer<QorPresetAutoComp> safeWindow (window);
    // The window can be closed before this message arrives; the safe pointer is null then.
    juce::MessageManager::callAsync ([safeWindow] {
        if (safeWindow != nullptr)
            safeWindow->settle();
    });
    return window;
}

void QorPresetAutoComp::settle()
{
    // Set whether or not test events are on; only the reports below depend on them.
    settled = true;
    if (! QorTestEvents::isEnabled())
        return;
    reportAutoCompBounds ("controllers window", *this);
    reportAutoCompBounds ("controllers ok", getOkButton());
    reportSelectorsBelow (tree->getRootItem());
}

void QorPresetAutoComp::reportSelectorsBelow (juce::TreeViewItem* item)
{
    if (item == nullptr)
        return;
    // A row without a component reports nothing, but its sub-items are still visited.
    if (auto* row = dynamic_cast<QorEffectsTree::ParamTreeItem*> (item))
        if (auto* comp = row->getComponent())
            comp->reportLayout (true);
    for (int i = 0; i < item->getNumSubItems(); ++i)
        reportSelectorsBelow (item->getSubItem (i));
}

//==============================================================================
QorPresetAutoComp::QorPresetAutoComp (QorEditorManager& manager, std::shared_ptr<QorPresetData> presetToEdit,
                                      int effectIndex, int rowCode)
    : editorManager (manager), preset (std::move (presetToEdit))
{
    JUCE_ASSERT_MESSAGE_THREAD
    cell = currentCellOf (editorManager);
    // Taken before the tree exists, so that no change made through this window can already be in
    // it.
    bindingsAtOpening = takeBindingSnapshot (preset.get());

    tree = std::make_unique<QorEffectsTree> (editorManager, preset, effectIndex, rowCode);
    tree->buildItems();
    addAndMakeVisible (*tree);

    configureButton = std::make_unique<cmn::SvgDrawableButton> (configureIconResource, autoCompIconOpacityPercent);
    configureButton->setWantsKeyboardFocus (false);
    configureButton->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    configureButton->setTooltip (TRANS ("Configure controllers"));
    configureButton->onClick = [this] {
        // Closing applies what changed; the MIDI options open once the call-out has gone.
        cmn::closeEnclosingDialog (this, 0);
        cmn::postAppCommand (toCommandID (QorCommandId::MidiOptions), true);
    };
    addAndMakeVisible (*configureButton);

    clearButton = std::make_unique<cmn::SvgDrawableButton> (clearIconResource, autoCompIconOpacityPercent);
    clearButton->setWantsKeyboardFocus (false);
    clearButton->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    clearButton->setTooltip (TRANS ("Clear controller assignments"));
    clearButton->onClick = [this] { askToClear(); };
    addAndMakeVisible (*clearButton);

    okButton = std::make_unique<juce::TextButton> (TRANS ("OK"));
    okButton->setWantsKeyboardFocus (false);
    okButton->onClick = [this] { cmn::closeEnclosingDialog (this, 0); };
    addAndMakeVisible (*okButton);

    setOpaque (false);

    // The wanted size is 38 by 26 look units, cut to the main client: with a unit width of 10 and
    // a client 300 wide, 380 becomes 300.
    int width = juce::roundToInt (38.0 * cmn::getLookAndFeelUnitWidth());
    int height = juce::roundToInt (26.0 * cmn::getLookAndFeelUnitHeight());
    if (auto* services = cmn::UiServices::get())
        if (auto* client = services->getMainClient())
        {
            width = juce::jmin (width, client->getWidth());
            height = juce::jmin (height, client->getHeight());
        }
    // Has to come last: setSize() leads to resized(), which uses the tree and the three buttons
    // without a null check.
    setSize (width, height);
}

QorPresetAutoComp::~QorPresetAutoComp()
{
    const auto bindingsAtClosing = takeBindingSnapshot (preset.get());
    if (bindingsAtClosing != bindingsAtOpening)
    {
        // This object is gone when the delayed call runs, so the lambda captures no this: it
        // shares the preset, copies the cell and holds the manager weakly. If the mode or the cell
        // has changed by then, the edit is dropped and not tried again.
        juce::WeakReference<QorEditorManager> weakManager (&editorManager);
        auto copy = preset;
        const int copysCell = cell;
        cmn::callAfterDelay (applyDelayMs, [weakManager, copy, copysCell] {
            auto* manager = weakManager.get();
            if (manager == nullptr || manager->getMode() != QorEditorMode::Editor)
                return;
            // The copy replaces only the cell it was taken from, never whichever is current now.
            if (copysCell < 0 || currentCellOf (*manager) != copysCell)
                return;
            manager->updateCurrentPresetCtrlAssignments (copy);
            QorTestEvents::report ("controllers applied " + juce::String (copysCell));
        });
    }

    // Deleted here, the tree last, while the preset and the other members still exist.
    okButton.reset();
    clearButton.reset();
    configureButton.reset();
    tree.reset();
}

juce::Button& QorPresetAutoComp::getConfigureButton() const noexcept { return *configureButton; }
juce::Button& QorPresetAutoComp::getClearButton() const noexcept { return *clearButton; }

// Collects the bindings effect by effect, each effect's first list before its second. Without a
// preset both snapshots are empty and therefore equal, so the destructor applies nothing.
juce::Array<QorCtrlBinding> QorPresetAutoComp::takeBindingSnapshot (const QorPresetData* presetData)
{
    juce::Array<QorCtrlBinding> all;
    if (presetData == nullptr)
        return all;
    for (const auto& effect : QorEffectInfoSet::collectEffects (presetData->chain, true))
    {
        if (effect == nullptr)
            continue;
        juce::Array<QorCtrlBinding> first, second;
        {
            // Each lock is held just for its copy and released before the next is taken; the
            // sorting below works on the copies.
            const juce::ScopedLock lock (effect->ctrlLock1);
            first = effect->ctrlBindings1;
        }
        {
            const juce::ScopedLock lock (effect->ctrlLock2);
            second = effect->ctrlBindings2;
        }
        // A choice changed back re-appends its binding: the order within a list carries no
        // meaning, so each list is compared in one order.
        for (auto* list : { &first, &second })
        {
            // Sorted by slot, then target, minimum and maximum: lists with slots 3, 1 and 1, 3
            // both become 1, 3 and compare equal.
            std::sort (list->begin(), list->end(), [] (const QorCtrlBinding& a, const QorCtrlBinding& b) {
                return std::tie (a.slot, a.target, a.minimum, a.maximum) < std::tie (b.slot, b.target, b.minimum, b.maximum);
            });
            all.addArray (*list);
        }
    }
    return all;
}

//==============================================================================
void QorPresetAutoComp::askToClear()
{
    juce::Component::SafePointer<QorPresetAutoComp> safeThis (this);
    // The callback is handed to the app or, without one, to the UI services; if there is neither,
    // nobody takes it and it is deleted at the end.
    auto* answer = juce::ModalCallbackFunction::create ([safeThis] (int result) {
        // An answer after the window closed finds nothing to clear.
        if (result == 1 && safeThis != nullptr)
            safeThis->clearControllerBindings();
    });
    const auto question = TRANS ("Are you sure you want to clear all assignemets?");
    // The box is titled with what the clear button says it does.
    if (auto* app = cmn::AppBase::getInstance())
    {
        app->showAskUserTitled (clearButton->getTooltip(), question, answer, TRANS ("Clear"));
        return;
    }
    if (auto* services = cmn::UiServices::get())
    {
        services->showAskUser (question, answer, TRANS ("Clear"));
        return;
    }
    delete answer;
}

// Empties the second binding list of the effects, while the first list stays as it is. Only the
// preset held here changes; the editor manager gets it through the destructor when the window
// closes.
void QorPresetAutoComp::clearControllerBindings()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (preset == nullptr)
        return;
    for (const auto& effect : QorEffectInfoSet::collectEffects (preset->chain, true))
    {
        if (effect == nullptr)
            continue;
        // Removing bindings changes the live list, so the loop runs over a copy made under the
        // lock.
        juce::Array<QorCtrlBinding> bindings;
        {
            const juce::ScopedLock lock (effect->ctrlLock2);
            bindings = effect->ctrlBindings2;
        }
        for (const auto& binding : bindings)
            effect->removeCtrlBindings (effect->ctrlBindings2, effect->ctrlLock2, binding.slot);
    }
    // The bindings were changed without going through the tree, so its names and selectors are
    // brought up to date here.
    tree->updateControllerNames();
    tree->refreshSelectors (tree->getRootItem());
}

//==============================================================================
void QorPresetAutoComp::resized()
{
    const int u = cmn::getLookAndFeelUnitHeight();
    const int wu = cmn::getLookAndFeelUnitWidth();
    const int W = getWidth(), H = getHeight();
    auto* lf = cmn::getAppLookAndFeel();

    // Laid out from the bottom up. With units of 10 by 20 and a window of 380 by 520, the header
    // is 34 high, the gap q is 9 and the OK button is 36 high at y 475. The tree gets 371 by 432
    // at (9, 34), which ends at 466, one gap above the button.
    headerHeight = juce::roundToInt (1.7 * u);
    const int q = juce::roundToInt (1.8 * u) / 4;

    const auto font = lf != nullptr ? lf->baseFont : juce::Font (15.0f);
    const int okWidth = (int) std::ceil (font.getStringWidthFloat (okButton->getButtonText())) + juce::roundToInt (4.0 * wu);
    const int b = juce::roundToInt (1.8 * u);
    const int h1 = H - juce::jmin (H, q);
    const int k = juce::jmin (h1, b);
    // When less height is left than the button needs, it is centred on the rest and sticks out:
    // with 20 left for a button of 36, y is -8.
    okButton->setBounds ((W - okWidth) / 2, h1 - k + (k - b) / 2, okWidth, b);
    const int h2 = h1 - k - juce::jmin (h1 - k, q);

    const int nameColumnWidth = juce::roundToInt (15.0 * wu);
    const int scrollBarWidth = lf != nullptr ? lf->getDefaultScrollbarWidth() : 18;
    // What remains beside the scroll bar and the names: 380 - 18 - 150 = 212.
    const int controllerColumnWidth = W - scrollBarWidth - nameColumnWidth;
    tree->setColumnWidths (nameColumnWidth, controllerColumnWidth);
    const int treeX = juce::jmin (W, q);
    const int treeY = juce::jmin (h2, headerHeight);
    tree->setBounds (treeX, treeY, W - treeX, h2 - treeY);

    // The tree sizes its content asynchronously: the scroll is made now and again once the
    // content has its size.
    scrollSelectionIntoView();
    juce::Component::SafePointer<QorPresetAutoComp> safeThis (this);
    juce::MessageManager::callAsync ([safeThis] {
        if (safeThis != nullptr)
            safeThis->scrollSelectionIntoView();
    });

    // Both icons are placed from the right end of the controller column. In the same example s0 is
    // 30 and cw is 210, so the clear button is at x 330; taking off its 30 and a gap of 15 puts
    // the configure button at x 285. The jmin calls keep a narrow column from giving negative
    // sizes.
    const int s0 = juce::jmax (0, juce::jmin (H, headerHeight) - 4);
    const int c0 = juce::jmin (juce::jmax (W, 0), nameColumnWidth);
    int cw = juce::jmin (juce::jmax (W, 0) - c0, controllerColumnWidth);
    cw -= juce::jmin (cw, 2);
    int s = juce::jmin (cw, s0);
    clearButton->setBounds (c0 + cw - s, 2, s, s);
    cw -= s;
    cw -= juce::jmin (cw, s0 / 2);
    s = juce::jmin (cw, s0);
    configureButton->setBounds (c0 + cw - s, 2, s, s);
}

void QorPresetAutoComp::scrollSelectionIntoView()
{
    auto* selected = tree != nullptr ? tree->getSelectedItem (0) : nullptr;
    if (selected == nullptr)
        return;
    // The order of the calls decides the result, since each may undo part of the one before.
    // Starting at the bottom makes the view come up to the effect row, then down as far as its
    // last row needs; the selected row comes last, so it is visible even if the effect's rows do
    // not all fit.
    tree->scrollToKeepItemVisible (lastShownRowBelow (tree->getRootItem()));
    // A selected row that is not an effect row stands for its parent; the root is not taken as an
    // effect.
    auto* effectRow = dynamic_cast<QorEffectsTree::EffectTreeItem*> (selected) != nullptr ? selected : selected->getParentItem();
    if (effectRow != nullptr && effectRow != tree->getRootItem())
    {
        tree->scrollToKeepItemVisible (effectRow);
        tree->scrollToKeepItemVisible (lastShownRowBelow (effectRow));
    }
    tree->scrollToKeepItemVisible (selected);
}

void QorPresetAutoComp::paint (juce::Graphics& g)
{
    if (tree == nullptr)
        return;
    auto* lf = cmn::getAppLookAndFeel();
    const auto background = lf != nullptr ? lf->findColour (juce::ListBox::backgroundColourId)
                                          : findColour (juce::ListBox::backgroundColourId);
    const int W = getWidth(), H = getHeight();

    g.setColour (background);
    // The tree starts one gap in from the left edge, so the strip beside it is filled here.
    g.fillRect (0, headerHeight, tree->getX(), tree->getHeight());

    constexpr double darker = 0.7692308;
    // Each channel is scaled and truncated, so 200 becomes 153; the alpha is kept.
    const auto header = juce::Colour ((juce::uint8) (background.getRed() * darker),
                                      (juce::uint8) (background.getGreen() * darker),
                                      (juce::uint8) (background.getBlue() * darker), background.getAlpha());
    const int shownHeader = juce::jmax (0, juce::jmin (H, headerHeight));
    g.setColour (header);
    g.fillRect (0, 0, W, shownHeader);

    g.setFont (lf != nullptr ? lf->baseFont : juce::Font (15.0f));
    g.setColour (lf != nullptr ? lf->textColour : juce::Colours::black);
    // The text margin on both sides: with a unit width of 10 it is 6, which leaves 138 of a name
    // column of 150. The header's columns are measured from the window's left edge, not from the
    // tree's.
    const int m = juce::roundToInt (0.6 * cmn::getLookAndFeelUnitWidth());
    const int nameWidth = juce::jmin (W, tree->getNameColumnWidth());
    g.drawText (TRANS ("Effects"), m, 0, juce::jmax (0, nameWidth - 2 * m), shownHeader,
                juce::Justification::centredLeft, false);
    g.drawText (TRANS ("Controller"), nameWidth + m, 0,
                juce::jmax (0, juce::jmin (W - nameWidth, tree->getControllerColumnWidth()) - 2 * m), shownHeader,
                juce::Justification::centredLeft, false);
}

// These lines lie on the tree's own area, so they have to be drawn after the children. With a
// header of 34 and a tree 432 high they are at y 33 and 465, and the column line ends just above
// the lower one.
void QorPresetAutoComp::paintOverChildren (juce::Graphics& g)
{
    if (tree == nullptr)
        return;
    auto* lf = cmn::getAppLookAndFeel();
    const int W = getWidth();
    g.setColour (lf != nullptr ? lf->frameColour : juce::Colours::grey);
    g.fillRect (0, headerHeight - 1, W, 1);
    g.fillRect (0, headerHeight + tree->getHeight() - 1, W, 1);
    if (tree->getNameColumnWidth() > 0)
        g.fillRect (juce::jmin (W, tree->getNameColumnWidth()) - 1, 0, 1, headerHeight + tree->getHeight() - 1);
}
} // namespace qor
