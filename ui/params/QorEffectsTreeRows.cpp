/*
 * Turns the flattened effect chain into tree rows and links each parameter row's drop-down to a
 * control slot. The top-level item makes one effect row per non-null chain entry, and an effect
 * row makes its On/Off and parameter rows when it opens. The component of a parameter row draws
 * the name and holds the selector. updateSelector fills that selector silently from the current
 * binding, and a user's choice comes back through comboBoxChanged to the tree's assignController.
 * Rows are known by chain index and row code, so a change message rebuilds them from the chain.
 */
#include "ui/params/QorEffectsTree.h"

#include "common/app/QorTestEvents.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/ResourceImage.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorParamInfo.h"
#include "engine/midi/QorMidiCtrlManager.h"
#include "ui/main/QorLayoutLinesWatcher.h"
#include "ui/params/QorEffectsTreeControllerSelector.h"
#include "ui/params/QorPresetAutoComp.h"

namespace qor
{
namespace
{
/** Whether a parameter gets a row: it may be bound and shows. */
bool parameterGetsRow (const QorParamInfo* param) noexcept
{
    // Parameters that carry a memory block are left out as well as hidden and non-automatable
    // ones; a null entry is accepted and gets no row.
    return param != nullptr && ! param->invisible && param->automatable && param->memoryBlock == nullptr
           && param->type != QorParamInfo::typeMemoryBlock;
}
} // namespace

//==============================================================================
QorEffectsTree::TopLevelItem::TopLevelItem (QorEffectsTree& owner) : tree (owner) {}

QorEffectsTree::TopLevelItem::~TopLevelItem() = default;

void QorEffectsTree::TopLevelItem::itemOpennessChanged (bool)
{
    tree.resized();
}

void QorEffectsTree::TopLevelItem::rebuildItems()
{
    // The restorer saves which rows are open and puts that back in its destructor, at the end of
    // this method, when the new rows exist. It matches rows by getUniqueName, so the names have to
    // come out the same after a rebuild. On a first fill there is nothing to save.
    std::unique_ptr<OpennessRestorer> restorer;
    if (getNumSubItems() > 0)
        restorer = std::make_unique<OpennessRestorer> (*this);

    clearSubItems();
    const auto effects = tree.getFlattenedChain();
    for (int i = 0; i < effects.size(); ++i)
    {
        // The row keeps i, its place in the chain with null entries counted: in a chain of A,
        // null, B the row of B has index 2, not 1.
        const auto& effect = effects.getReference (i);
        if (effect == nullptr)
            continue;
        // Rows are open by default: adding one builds its parameter rows at once.
        addSubItem (new EffectTreeItem (tree, effect, tree.getIconFor (*effect), i));
    }
}

void QorEffectsTree::TopLevelItem::changeListenerCallback (juce::ChangeBroadcaster*)
{
    rebuildItems();
}

//==============================================================================
QorEffectsTree::EffectTreeItem::EffectTreeItem (QorEffectsTree& owner, std::shared_ptr<QorEffectInfo> effectToShow,
                                                juce::Image iconToShow, int index)
    : tree (owner), effect (std::move (effectToShow)), icon (std::move (iconToShow)), flatIndex (index)
{
}

QorEffectsTree::EffectTreeItem::~EffectTreeItem() = default;

// The row code effectRow tells this row's id apart from those of its parameter rows, which share
// the same flatIndex.
juce::String QorEffectsTree::EffectTreeItem::getUniqueName() const
{
    return makeItemId (flatIndex, effectRow);
}

// Closing deletes the child rows and opening makes them anew from the effect's present parameters.
// The check for zero sub-items keeps a second open notification from adding the rows twice.
void QorEffectsTree::EffectTreeItem::itemOpennessChanged (bool isNowOpen)
{
    if (! isNowOpen)
    {
        clearSubItems();
    }
    else if (getNumSubItems() == 0 && effect != nullptr)
    {
        // An effect that is always on, or whose type id is 0, gets no On/Off row.
        if (! effect->alwaysOn && effect->typeId != 0)
            addSubItem (new ParamTreeItem (tree, effect, flatIndex, onOffRow));
        // The row code is the position in the unfiltered list, because AssignComponent indexes the
        // parameters with it. If parameter 0 is hidden, the first row shown has code 1.
        for (size_t k = 0; k < effect->parameters.size(); ++k)
            if (parameterGetsRow (effect->parameters[k].get()))
                addSubItem (new ParamTreeItem (tree, effect, flatIndex, (int) k));
    }
    tree.resized();
}

int QorEffectsTree::EffectTreeItem::getItemHeight() const
{
    return getEffectRowHeight();
}

void QorEffectsTree::EffectTreeItem::paintItem (juce::Graphics& g, int width, int height)
{
    auto* lf = cmn::getAppLookAndFeel();
    const int unitWidth = cmn::getLookAndFeelUnitWidth();
    // The jmin calls here and below keep the widths from going negative in a very narrow row.
    const int margin = juce::jmin (width, unitWidth / 2);
    int x = margin;
    int w = width - margin;

    if (icon.isValid())
    {
        // The icon gets a square as high as the row, and the source rectangle takes just the left
        // half of the image. With width 200, height 30 and margin 10, side is 30 and gap 10, so
        // the name starts at x 50 and has 150 pixels.
        const int side = juce::jmin (w, height);
        g.setColour (juce::Colours::black);
        cmn::drawImageFitted (g, icon, juce::Rectangle<int> (margin, 0, side, height).toFloat(),
                              { 0, 0, icon.getWidth() / 2, icon.getHeight() });
        const int gap = juce::jmin (w - side, height / 3);
        x = margin + side + gap;
        w -= side + gap;
    }

    if (effect == nullptr || w <= 0)
        return;
    g.setColour (lf != nullptr ? lf->textColour : juce::Colours::black);
    g.setFont (lf != nullptr ? lf->boldFont : juce::Font (15.0f, juce::Font::bold));
    g.drawText (effect->name, x, 0, w, height, juce::Justification::centredLeft, true);
}

// Deselection is ignored: when the selection moves, the newly selected row reports its own index.
void QorEffectsTree::EffectTreeItem::itemSelectionChanged (bool isNowSelected)
{
    if (isNowSelected)
        tree.followSelection (flatIndex);
}

//==============================================================================
QorEffectsTree::ParamTreeItem::ParamTreeItem (QorEffectsTree& owner, std::shared_ptr<QorEffectInfo> effectOfRow,
                                              int index, int code)
    : tree (owner), effect (std::move (effectOfRow)), flatIndex (index), rowCode (code)
{
}

QorEffectsTree::ParamTreeItem::~ParamTreeItem() = default;

juce::String QorEffectsTree::ParamTreeItem::getUniqueName() const
{
    return makeItemId (flatIndex, rowCode);
}

void QorEffectsTree::ParamTreeItem::itemOpennessChanged (bool)
{
    tree.resized();
}

int QorEffectsTree::ParamTreeItem::getItemHeight() const
{
    return getParamRowHeight();
}

std::unique_ptr<juce::Component> QorEffectsTree::ParamTreeItem::createItemComponent()
{
    // The tree view receives ownership of the component; the row keeps just a pointer for
    // getComponent.
    auto made = std::make_unique<AssignComponent> (tree, *this);
    component = made.get();
    return made;
}

// Gives null while the row has no component, so callers have to check.
QorEffectsTree::AssignComponent* QorEffectsTree::ParamTreeItem::getComponent() const
{
    return dynamic_cast<AssignComponent*> (component.getComponent());
}

// Passes the index of the effect, not of the parameter: selecting any row of an effect follows
// that effect.
void QorEffectsTree::ParamTreeItem::itemSelectionChanged (bool isNowSelected)
{
    if (isNowSelected)
        tree.followSelection (flatIndex);
}

//==============================================================================
QorEffectsTree::AssignComponent::AssignComponent (QorEffectsTree& owner, ParamTreeItem& row)
    : tree (owner), item (row), effect (row.getEffect()), rowCode (row.getRowCode())
{
    // A row code outside the parameter list leaves parameter null, and getRowText then names the
    // row On/Off.
    if (effect != nullptr && rowCode >= 0 && (size_t) rowCode < effect->parameters.size())
        parameter = effect->parameters[(size_t) rowCode];

    setComponentID (row.getUniqueName());
    // Clicks beside the selector fall through to the tree, which selects the row.
    setInterceptsMouseClicks (false, true);

    selector = std::make_unique<ControllerSelector> (row);
    addAndMakeVisible (*selector);
    if (QorTestEvents::isEnabled())
        layoutLines = std::make_unique<QorLayoutLinesWatcher> (*selector, [this] { return makeLayoutLines(); });
    // The first fill comes before addListener, so building the row cannot reach comboBoxChanged
    // and assign something.
    updateSelector();
    selector->addListener (this);
}

QorEffectsTree::AssignComponent::~AssignComponent()
{
    // The watcher refers to the selector and its callback uses this component, so it goes first,
    // while both still exist.
    layoutLines.reset();
    selector->removeListener (this);
}

// Gives no line until the window has settled and the selector shows. The rectangle is in screen
// coordinates and clipped to the viewport, so a row scrolled out of view gives no line and a
// half-hidden one gives its visible part.
juce::StringArray QorEffectsTree::AssignComponent::makeLayoutLines() const
{
    auto* window = findParentComponentOfClass<QorPresetAutoComp>();
    if (window == nullptr || ! window->isSettled() || ! selector->isShowing())
        return {};
    auto* view = tree.getViewport();
    const auto shown = selector->getScreenBounds().getIntersection (view != nullptr ? view->getScreenBounds()
                                                                                   : tree.getScreenBounds());
    if (shown.isEmpty())
        return {};
    return { "controller selector " + item.getUniqueName() + " " + juce::String (shown.getX()) + " "
             + juce::String (shown.getY()) + " " + juce::String (shown.getWidth()) + " " + juce::String (shown.getHeight()) };
}

// Does nothing unless test events were enabled when the row was built, since the watcher is made
// only then.
void QorEffectsTree::AssignComponent::reportLayout (bool again)
{
    if (layoutLines == nullptr)
        return;
    if (again)
        layoutLines->forget();
    layoutLines->update();
}

// Targets are numbered one above the row codes: the row of parameter 0 looks for target 1. The
// result is -1 when there is no effect.
int QorEffectsTree::AssignComponent::findCurrentSlot() const
{
    return effect != nullptr ? findSlotOfTarget (*effect, rowCode + 1) : -1;
}

void QorEffectsTree::AssignComponent::updateSelector()
{
    // Refilling is silent, as a notification here would look like a choice by the user.
    selector->clear (juce::dontSendNotification);
    const int current = findCurrentSlot();

    selector->addItem (TRANS ("(none)"), ControllerSelector::noneId);
    const auto& names = tree.getControllerNames();
    for (int slot = 0; slot < QorMidiCtrlManager::numControlSlots; ++slot)
    {
        // Each item's text has two lines, split by the line break: the command with the name found
        // for its slot, if there is one, then its MIDI controllers.
        auto text = QorMidiCtrlManager::getControlCommandName (slot);
        if (const auto it = names.find (slot); it != names.end())
            text << " - " << it->second;
        text << "\r\n" << tree.getControllersText (QorMidiCtrlManager::firstControlCommand + slot);
        selector->addItem (text, slot + 1);
    }
    // Item ids are slot + 1: slot 2 selects id 3, and -1 becomes id 0, which leaves nothing
    // selected.
    selector->setSelectedId (current + 1, juce::dontSendNotification);

    // Stays empty for an unbound row, so the selector has no text to show there.
    juce::String display;
    if (current >= 0)
    {
        display = QorMidiCtrlManager::getControlCommandName (current);
        // A slot outside the commands' range has no controllers of its own.
        if (isControlSlot (current))
            display << "\r\n" << tree.getControllersText (QorMidiCtrlManager::firstControlCommand + current);
    }
    selector->setDisplayText (display);
    reportLayout (true);
}

juce::String QorEffectsTree::AssignComponent::getRowText() const
{
    return parameter != nullptr ? parameter->name : TRANS ("On/Off");
}

// The text box starts at 4 and is 8 narrower than the column, leaving 4 pixels free on both sides:
// a column of 200 gives 192, ending at 196.
void QorEffectsTree::AssignComponent::paint (juce::Graphics& g)
{
    auto* lf = cmn::getAppLookAndFeel();
    g.setColour (lf != nullptr ? lf->textColour : juce::Colours::black);
    g.setFont (lf != nullptr ? lf->baseFont : juce::Font (15.0f));
    // The name column is measured from the window's edge, without the row's indent.
    g.drawFittedText (getRowText(), 4, 0, juce::jmax (0, tree.getNameColumnWidth() - 8), getHeight(),
                      juce::Justification::centredLeft, 1);
}

void QorEffectsTree::AssignComponent::resized()
{
    // The columns are given in the window's coordinates: the tree's own position there is
    // added back, so that a tree without a parent lays out as one at its place in a window.
    const auto origin = tree.getPosition();
    // Both column edges are converted to this component's coordinates, which cancels the row's
    // indent and keeps the selectors of different rows aligned. With columns of 200 and 180, the
    // tree at x 10 in its parent and this component at x 40 in the tree, x1 is 150 and x2 is 330.
    const int x1 = getLocalPoint (&tree, juce::Point<int> (tree.getNameColumnWidth(), 0) - origin).x;
    const int x2 = getLocalPoint (&tree, juce::Point<int> (tree.getNameColumnWidth() + tree.getControllerColumnWidth(), 0)
                                             - origin)
                       .x;
    const int w = getWidth();
    const int left = juce::jmin (w, x1);
    // The selector ends at the column's edge or the row's, whichever comes first, less 4 pixels on
    // both sides. With x1 150, x2 330 and a width of 400 it starts at 154 and is 172 wide.
    selector->setBounds (left + 4, 0, juce::jmax (0, juce::jmin (w - left, x2 - x1) - 8), getHeight());
}

void QorEffectsTree::AssignComponent::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo != selector.get())
        return;
    const int id = selector->getSelectedId();
    if (id == 0)
        return; // no item chosen: the selection was cleared by a refill
    // Reverses the numbering of updateSelector: id 3 is slot 2, and the "(none)" item becomes -1,
    // which stands for no slot.
    const int newSlot = id == ControllerSelector::noneId ? -1 : id - 1;
    tree.assignController (effect, rowCode, newSlot);
}
} // namespace qor
