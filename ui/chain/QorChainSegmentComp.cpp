/*
 * Builds and drives the component of an effect with rows. Child items come from the effect's
 * branch lists, while switches, palette buttons and letters follow the overlay state, the drag
 * state and the stored parameters. Bypass is read from the effect's parameters each time it is
 * needed; a toggle goes out through the editor manager above, and the switches are then set from
 * what the effect holds. Painting refreshes the switches too, so that refresh must change nothing
 * once they are right.
 */
#include "ui/chain/QorChainSegmentComp.h"

#include "common/ui/chain/ChainBranchComp.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorParamInfo.h"
#include "ui/chain/QorChainEditor.h"
#include "ui/chain/QorChainItemComp.h"
#include "ui/main/QorEditorManager.h"

namespace qor
{
namespace
{
/** The parameter that bypasses row i of a Splitter: 0 for A, 3 for B. */
int bypassParameterOf (int branch)
{
    return branch < 1 ? 0 : 3;
}

/** Shows a switch above the drag overlay (which covers the segment) or hides it below everything.
    Runs from paint: a switch already in the state asked for is left alone, since every reorder
    repaints the segment. */
void showSwitchOnTop (juce::Component& segment, juce::Component& button, const juce::Component* overlay, bool show)
{
    if (show)
    {
        const bool aboveOverlay = overlay == nullptr
                                  || segment.getIndexOfChildComponent (&button) > segment.getIndexOfChildComponent (overlay);
        if (button.isVisible() && button.isAlwaysOnTop() && aboveOverlay)
            return;
        // The flag is set before toFront because JUCE keeps an ordinary child below its
        // always-on-top siblings. The hiding below clears it before toBack for the same reason.
        button.setVisible (true);
        button.setAlwaysOnTop (true);
        button.toFront (false);
    }
    else
    {
        // Once both flags are clear, returning early avoids the repaint that toBack could trigger,
        // which would lead to another paint and so on without end.
        if (! button.isVisible() && ! button.isAlwaysOnTop())
            return;
        button.setVisible (false);
        button.setAlwaysOnTop (false);
        button.toBack();
    }
}
} // namespace

// The base gets at least one row, also for a null effect or one with no branches. The initialiser
// list still reads fx, so it may be moved from only in the body.
QorChainSegmentComp::QorChainSegmentComp (QorChainEditor& owner, std::shared_ptr<QorEffectInfo> fx, juce::int64 type,
                                          juce::int64 id, const juce::String& name, bool isRootSegment)
    : cmn::ChainSegment (owner, type, id, name, fx != nullptr ? std::max (1, fx->getNumBranches()) : 1),
      chainEditor (owner)
{
    effect = std::move (fx);
    // The true asks for the events of nested children too; without it the pointer moving onto a
    // row or item would not reach the repainter.
    addMouseListener (&hoverRepainter, true);
    // A root gets no buttons, and this constructor does not fill its rows. Its null favoriteButton
    // later makes layoutContent stop after the base layout.
    if (! isRootSegment)
    {
        const bool editable = ! owner.isReadOnly();
        // The switches' presence is fixed here; a change of the setting rebuilds every component.
        if (owner.isShowingSplitterBypassSwitch())
        {
            // Both switches exist or neither does. In a read-only editor they get no click handler
            // here.
            bypassButtonA = std::make_unique<QorBypassBranchButton> (*this, ! editable, 0);
            bypassButtonB = std::make_unique<QorBypassBranchButton> (*this, ! editable, 1);
            for (auto* button : { bypassButtonA.get(), bypassButtonB.get() })
            {
                addChildComponent (*button);
                if (editable)
                    button->onClick = [this, branch = button->getBranch()] { toggleBranchBypass (branch); };
            }
        }
        // Filled before updateButtonVisibility below, whose switch test looks for effects in the
        // rows.
        rebuildBranches();
        favoriteButton = std::make_unique<QorFavoriteButton> (*this, ! editable);
        addAndMakeVisible (*favoriteButton);
        if (editable)
        {
            favoriteButton->onClick = [this] { toggleFavorite(); };
            menuButton = std::make_unique<QorChainItemMenuButton>();
            // shared_from_this is called on the click, not here: no shared_ptr owns the object yet
            // while its constructor runs.
            menuButton->onClick = [this] { chainEditor.showItemMenu (shared_from_this(), menuButton.get()); };
            addAndMakeVisible (*menuButton);
        }
        updateButtonVisibility();
    }
    updateTooltip();
}

QorChainSegmentComp::~QorChainSegmentComp()
{
    // The listener is a member of this class and is destroyed before the base Component, so it is
    // detached first.
    removeMouseListener (&hoverRepainter);
}

void QorChainSegmentComp::itemMenuRequested (const juce::MouseEvent&)
{
    if (! isRoot() && chainEditor.editMode)
        chainEditor.showItemMenu (shared_from_this(), nullptr);
}

void QorChainSegmentComp::rebuildBranches()
{
    if (effect == nullptr)
        return;
    const auto& rows = getBranches();
    // The smaller of split count and row count bounds the loop, so an effect with no branches
    // leaves its single row alone.
    for (int i = 0; i < effect->getNumBranches() && i < rows.size(); ++i)
    {
        auto* row = rows[i];
        row->clearItems();
        // A child for which no component is made is skipped. A nested segment fills its own rows
        // in its constructor, which carries the build down the nesting.
        for (const auto& child : effect->branches[(size_t) i])
            if (auto item = chainEditor.createEffectComponent (child, false))
                row->insertItem (item, -1);
    }
}

//==============================================================================
bool QorChainSegmentComp::isBranchBypassed (const QorEffectInfo* fx, int branch)
{
    if (fx == nullptr || fx->typeId != QorEffectFactory::splitterTypeId || (branch != 0 && branch != 1))
        return false;
    const auto* parameter = fx->getParameter (bypassParameterOf (branch));
    return parameter != nullptr && parameter->getRoundedValue() != 0;
}

QorChainSegmentComp* QorChainSegmentComp::findBypassedBranchAbove (const juce::Component& component, int& branch)
{
    // Take an item in row B of a Splitter that sits in row A of another. If the inner B processes
    // and the outer A is bypassed, the first pass moves on to the inner segment and the second
    // returns the outer one with branch 0. On a null result branch keeps the caller's value.
    const juce::Component* current = &component;
    for (;;)
    {
        const auto* row = dynamic_cast<const cmn::ChainBranchComp*> (current->getParentComponent());
        if (row == nullptr)
            return nullptr;
        auto& segment = row->getSegment();
        if (segment.isRoot())
            return nullptr;
        const int index = segment.getBranches().indexOf (row);
        if (index != 0 && index != 1)
            return nullptr;
        if (auto* splitter = dynamic_cast<QorChainSegmentComp*> (&segment); splitter != nullptr && splitter->isBranchBypassed (index))
        {
            branch = index;
            return splitter;
        }
        current = &segment;
    }
}

bool QorChainSegmentComp::liesInBypassedBranch() const
{
    int branch = -1;
    return findBypassedBranchAbove (*this, branch) != nullptr;
}

bool QorChainSegmentComp::holdsVisibleEffect (const cmn::ChainBranchComp& row)
{
    for (const auto& item : row.getItems())
    {
        if (item == nullptr || item->isBeingDragged())
            continue;
        // A plain item counts by itself, a nested segment only through its rows, so a Splitter
        // with empty rows leaves the enclosing row without a switch.
        if (dynamic_cast<const QorChainItemComp*> (item.get()) != nullptr)
            return true;
        if (auto* nested = dynamic_cast<const QorChainSegmentComp*> (item.get()))
            for (const auto* nestedRow : nested->getBranches())
                if (holdsVisibleEffect (*nestedRow))
                    return true;
    }
    return false;
}

void QorChainSegmentComp::toggleBranchBypass (int branch)
{
    if (effect == nullptr || getBranches().isEmpty() || effect->typeId != QorEffectFactory::splitterTypeId)
        return;
    const int parameterIndex = bypassParameterOf (branch);
    const auto* parameter = effect->getParameter (parameterIndex);
    // A stored 0 or a missing parameter becomes 1, any other rounded value becomes 0.
    const int value = parameter == nullptr || parameter->getRoundedValue() == 0 ? 1 : 0;
    const int index = editor.getItemIndex (shared_from_this());
    if (index < 0)
        return;
    if (auto* screen = findParentComponentOfClass<QorEditorManager>())
        screen->setEffectParamValue (index, parameterIndex, value);
    // The device tells the chain of the change later; until then the switches show what is stored.
    for (int i = 0; i < 2; ++i)
        if (auto* button = getBypassButton (i))
            button->setToggleState (! isBranchBypassed (i), juce::dontSendNotification);
}

bool QorChainSegmentComp::shouldShowBypassButton (int branch) const
{
    // The order matters: getBypassButton is null for any branch but 0 and 1, which drops negative
    // values, and the size check comes before the row is dereferenced below.
    if (getBypassButton (branch) == nullptr || isBeingDragged() || getDragOverlayState() == paletteEntryOverlay
        || branch >= getBranches().size())
        return false;
    return holdsVisibleEffect (*getBranches()[branch]) && ! liesInBypassedBranch();
}

void QorChainSegmentComp::updateBypassButtons()
{
    for (int i = 0; i < 2; ++i)
        if (auto* button = getBypassButton (i))
        {
            // Lit means processing, the inverse of the parameter. No notification is sent, since
            // one would run onClick and toggle the bypass from inside a refresh.
            button->setToggleState (! isBranchBypassed (i), juce::dontSendNotification);
            showSwitchOnTop (*this, *button, getDragOverlay(), shouldShowBypassButton (i));
        }
}

//==============================================================================
void QorChainSegmentComp::updateTooltip()
{
    if (! tooltipEnabled || effect == nullptr || isRoot())
        setTooltip ({});
    else
        setTooltip (getDragOverlayState() == paletteEntryOverlay ? effect->description : effect->name);
}

void QorChainSegmentComp::setToggleState (bool state, juce::NotificationType notification)
{
    juce::Button::setToggleState (state, notification);
}

void QorChainSegmentComp::addToParent (juce::Component& parent, int zOrder)
{
    setVisible (true);
    parent.addChildComponent (this, zOrder);
}

void QorChainSegmentComp::layoutContent (juce::Rectangle<int>& area)
{
    // The base runs first because the switches below are placed from the bounds of the rows.
    cmn::ChainSegment::layoutContent (area);
    if (favoriteButton == nullptr)
        return;
    const auto places = QorChainItemComp::placeButtons (area);
    favoriteButton->setBounds (places.led);
    if (menuButton != nullptr)
        menuButton->setBounds (places.menu);
    favoriteButton->setToggleState (effect != nullptr && effect->rank > 0, juce::dontSendNotification);

    // Each switch in the lead-in left of its row, A below the middle of its row and B above the
    // middle of its, so that both sit between the two rows' lines.
    const auto& rows = getBranches();
    if (bypassButtonA != nullptr && bypassButtonB != nullptr && getDragOverlayState() != paletteEntryOverlay && rows.size() >= 2)
        for (int i = 0; i < 2; ++i)
        {
            const auto* row = rows[i];
            const int p = row->getX();
            const int y = row->getY();
            const int h = std::max (row->getHeight(), 0);
            // With p = 20 and h = 100, k is 60 and s is 20. For A at y = 0 the top is 60 - 20 + 8
            // + 2 = 50, for B at y = 100 it is 200 - 60 - 28 + 2 = 114. Both are 36 high, so A
            // spans 50 to 86 and B 114 to 150.
            const int k = std::min (h, h / 2 + p / 2);
            const int s = std::min (k, p);
            const int top = i == 0 ? y + k - s + juce::roundToInt (0.4 * s) + 2 : y + h - k - juce::roundToInt (1.4 * s) + 2;
            auto* button = getBypassButton (i);
            button->setBounds (juce::roundToInt (0.2 * p) + 2, top, std::max (p - 4, 0), std::max (2 * s - 4, 0));
            button->setToggleState (! isBranchBypassed (i), juce::dontSendNotification);
        }
    updateButtonVisibility();
}

void QorChainSegmentComp::updateButtonVisibility()
{
    const bool show = getDragOverlayState() == paletteEntryOverlay && ! isBeingDragged();
    for (juce::Component* button : { (juce::Component*) favoriteButton.get(), (juce::Component*) menuButton.get() })
    {
        if (button == nullptr)
            continue;
        button->setVisible (show);
        button->setAlwaysOnTop (show);
        if (show)
            button->toFront (false);
        else
            button->toBack();
    }
    updateBypassButtons();
}

void QorChainSegmentComp::paintContent (juce::Graphics& g, int width, int height, bool, bool)
{
    if (width == 0 || height == 0)
        return;
    if (getDragOverlayState() == paletteEntryOverlay)
        paintEffectBox (g, effect.get(), icon, width, height, true, ! isRenderingDragImage());
    // An effect dropped into an empty row, or a row above bypassed or restored, shows here.
    updateBypassButtons();
}

void QorChainSegmentComp::paintBackground (juce::Graphics& g, int width, int height, bool isMouseOver, bool isButtonDown)
{
    // A palette entry is drawn by paintEffectBox in paintContent, so the segment's own backdrop is
    // left out.
    if (getDragOverlayState() == paletteEntryOverlay)
        return;
    cmn::ChainSegment::paintBackground (g, width, height, isMouseOver, isButtonDown);
}

void QorChainSegmentComp::dragOverlayStateChanged()
{
    cmn::ChainSegment::dragOverlayStateChanged();
    updateTooltip();
    updateButtonVisibility();
}

void QorChainSegmentComp::beingDraggedChanged()
{
    updateButtonVisibility();
}

void QorChainSegmentComp::itemDoubleClicked (const juce::MouseEvent& e)
{
    if (! chainEditor.editMode || effect == nullptr || effect->typeId != QorEffectFactory::splitterTypeId)
        return;
    if (e.x < 0 || e.x >= getWidth())
        return;
    const auto& rows = getBranches();
    for (int i = 0; i < rows.size(); ++i)
    {
        const auto* row = rows[i];
        // The lower edge is excluded: with rows at 0 to 60 and 60 to 120, a click at y = 60
        // belongs to the second alone. A row without a visible effect is left unchanged.
        if (e.y >= row->getY() && e.y < row->getBottom() && holdsVisibleEffect (*row) && ! liesInBypassedBranch())
        {
            toggleBranchBypass (i);
            return;
        }
    }
}

//==============================================================================
bool QorChainSegmentComp::showsBranchLetters() const
{
    if (isRoot() || getDragOverlayState() == paletteEntryOverlay || getBranches().size() != 2 || isBeingDragged()
        || isRenderingDragImage())
        return false;
    // The true counts the pointer over rows and items as over the segment. Painting reads this, so
    // the letters come and go with the hover repainter's repaints.
    return editor.selectedItemId == getId() || isMouseOver (true);
}

QorChainSegmentComp::LetterBoxes QorChainSegmentComp::getLetterBoxes (int branch) const
{
    const auto& rows = getBranches();
    if ((branch != 0 && branch != 1) || branch >= rows.size())
        return {};
    const int u = cmn::getLookAndFeelUnitHeight();
    const int r = juce::roundToInt (1.7 * u);
    const int px = juce::roundToInt (1.2 * cmn::getLookAndFeelUnitWidth());
    const int py = juce::roundToInt (0.5 * u);
    const int aw = std::max (getWidth() - 2 * px, 0);
    const auto* row = rows[branch];
    const int ah = std::max (row->getHeight() - 2 * py, 0);
    // With r = 17, py = 5 and a row 60 high, ah is 50 and lh 17: A at y = 0 gets 13 to 30, B at y
    // = 60 gets 90 to 107. In a flat row lh shrinks to half of ah.
    const int lh = std::min (ah / 2, r);
    const int lw = std::min (aw, r);
    // A's boxes end at its row's middle, B's start at its row's middle: both face the other row.
    const int top = branch == 0 ? row->getY() + py + ah / 2 - lh : row->getY() + py + ah - ah / 2;
    // The right box takes its width first and the left one gets what remains: with aw = 20 and r =
    // 17 they are 17 and 3 wide, so they do not overlap.
    return { { px + aw - lw, top, lw, lh }, { px, top, std::min (aw - lw, r), lh } };
}

void QorChainSegmentComp::paintOverChildren (juce::Graphics& g)
{
    // The base draws first, so the letters end up on top of its overlay.
    cmn::ChainSegment::paintOverChildren (g);
    if (! showsBranchLetters())
        return;
    const auto palette = cmn::getChainPalette();
    g.setColour (palette.textColour.withAlpha ((juce::uint8) 0xa6));
    g.setFont (palette.baseFont);
    for (int i = 0; i < 2; ++i)
    {
        const auto boxes = getLetterBoxes (i);
        const juce::String letter (i == 0 ? "A" : "B");
        g.drawFittedText (letter, boxes.right, juce::Justification::centredRight, 1);
        g.drawFittedText (letter, boxes.left, juce::Justification::centredLeft, 1);
    }
}
} // namespace qor
