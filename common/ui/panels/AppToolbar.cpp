/*
 * Lays out a strip of owned components along one axis and moves those that do not fit into a
 * popup. resized() does the main work: it lets a stretchable resizer share out the length, places
 * the items and leaves each one's visible flag saying whether it fitted.
 * createMissingItemsComponent() reads those flags to choose what to lend to the popup, and the
 * popup's destructor returns the loans and runs resized() again. Deliberate hiding is kept apart
 * in hiddenItems, because the visible flags are rewritten by each layout.
 */
#include "common/ui/panels/AppToolbar.h"

#include "common/ui/DelayedCall.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/panels/BarThickness.h"
#include "common/ui/panels/BaseDockingPanel.h"
#include "common/ui/widgets/SvgDrawableButton.h"

#include <algorithm>

namespace cmn
{
namespace
{
// Upper limit for the growth of one flexible spacer; items and fixed spacers get their own size as
// maximum, so spare length ends up here.
constexpr int flexibleSpacerMaximum = 32768;

// Orders for the resizer: flexible spacers give and take space first, then the fixed spacers
// (small ones before large ones), items last.
constexpr int flexibleOrder = 0;
constexpr int smallSpacerOrder = 1;
constexpr int largeSpacerOrder = 2;
constexpr int itemOrder = 3;

juce::LookAndFeel& defaultLookAndFeel()
{
    return juce::LookAndFeel::getDefaultLookAndFeel();
}
} // namespace

//==============================================================================
AppToolbar::Spacer::Spacer (float factor) : sizeFactor (factor)
{
    // Clicks on a spacer fall through to the toolbar behind it.
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
}

void AppToolbar::Spacer::paint (juce::Graphics& g)
{
    if (! visible)
        return;

    auto* lf = getAppLookAndFeel();
    if (lf == nullptr)
        return;
    g.setColour (lf->frameColour);

    // The bar runs across the toolbar: 80 % of the thickness and the middle 20 % of the spacer's
    // length. A 10 x 28 spacer in a horizontal toolbar is filled from x 4 to 6 and y 2.8 to 25.2.
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    if (vertical)
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (0.1f * w, 0.4f * h, 0.9f * w, 0.6f * h));
    else
        g.fillRect (juce::Rectangle<float>::leftTopRightBottom (0.4f * w, 0.1f * h, 0.6f * w, 0.9f * h));
}

//==============================================================================
AppToolbar::MissingItemsComponent::MissingItemsComponent (AppToolbar& owner, int height)
    : juce::PopupMenu::CustomComponent (true), toolbar (&owner), rowHeight (height)
{
}

AppToolbar::MissingItemsComponent::~MissingItemsComponent()
{
    // Null once the toolbar has been deleted; there is then nobody to return items to.
    auto* owner = toolbar.get();
    if (owner == nullptr)
        return;

    // Children and indices are kept in the same (toolbar) order.
    const auto count = std::min ((int) itemIndices.size(), getNumChildComponents());
    // The pairs are copied out first because takeBack() reparents each child, which shifts the
    // child indices still to be read.
    std::vector<std::pair<juce::Component*, int>> borrowed;
    for (int i = 0; i < count; ++i)
        borrowed.emplace_back (getChildComponent (i), itemIndices[(size_t) i]);

    for (auto& [item, index] : borrowed)
        owner->takeBack (*item, index);

    // The items come back invisible, so a new layout has to decide which of them fit now.
    owner->resized();
}

void AppToolbar::MissingItemsComponent::getIdealSize (int& idealWidth, int& idealHeight)
{
    // The size comes from layoutRows(), which therefore has to run before the menu asks for it.
    idealWidth = getWidth();
    idealHeight = getHeight();
}

void AppToolbar::MissingItemsComponent::borrowAtFront (juce::Component& item, int itemIndex)
{
    // Both lists grow at the front: borrowing item 5 and then item 3 gives the indices 3, 5 with
    // the children in the same order. The destructor pairs them by position.
    itemIndices.insert (itemIndices.begin(), itemIndex);
    item.setVisible (true);
    addChildComponent (item, 0);
}

void AppToolbar::MissingItemsComponent::layoutRows()
{
    int x = margin;
    int y = margin;
    int right = 0;

    for (auto* child : getChildren())
    {
        const auto w = child->getWidth();
        if (w <= 0)
            continue;

        // The first item of a row is placed even if it is too wide, so no row stays empty. With
        // 100 pixel items, x goes 8, 108, 208; at 308 the right edge would be 408, so the fourth
        // item starts a new row.
        if (! (x + w < rowLimit || x == margin))
        {
            y += rowHeight;
            x = margin;
        }

        // Centred in the row; an item taller than the row starts at the row's top instead of
        // rising into the one above.
        child->setBounds (x, y + std::max (0, juce::roundToInt ((rowHeight - child->getHeight()) * 0.5)), w,
                          child->getHeight());
        x += w;
        right = std::max (right, x);
    }

    setSize (right + margin, y + rowHeight + margin);
}

//==============================================================================
AppToolbar::AppToolbar()
{
    setWantsKeyboardFocus (false);

    // The look and feel returns a raw pointer that the caller owns.
    overflowButton.reset (defaultLookAndFeel().createTabBarExtrasButton());
    addChildComponent (*overflowButton);
    overflowButton->setAlwaysOnTop (true);
    overflowButton->addListener (this);
    overflowButton->setTooltip ("More...");

    setOpaque (true);
    // Starts as a square. setBounds() runs resized(), which uses the overflow button, so the
    // button has to exist by this point.
    const auto t0 = barThicknessForUnit (getLookAndFeelUnitHeight());
    setBounds (0, 0, t0, t0);
}

AppToolbar::~AppToolbar()
{
    // Cleared first, so that a popup destroyed from here on finds a null toolbar and does not call
    // takeBack() on one that is half gone.
    masterReference.clear();

    // Last first; an item sitting in an open popup leaves it as it is deleted.
    for (int i = items.size(); --i >= 0;)
        items.remove (i, true);

    hiddenItems.clear();
    overflowButton->removeListener (this);
    overflowButton.reset();
}

int AppToolbar::getThickness() const noexcept
{
    return vertical ? getWidth() : getHeight();
}

int AppToolbar::getLength() const noexcept
{
    return vertical ? getHeight() : getWidth();
}

juce::Component* AppToolbar::addItem (juce::Component* item, const juce::String& tooltip)
{
    if (item == nullptr)
        return nullptr;

    if (tooltip.isNotEmpty())
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (item))
            client->setTooltip (tooltip);

    item->setWantsKeyboardFocus (false);
    // The list entry has to be there before resized(), which walks the items and not the children.
    // The item needs its size by now too, since one with no length along the bar is left out of
    // the layout.
    items.add (item);
    item->setVisible (true);
    addAndMakeVisible (item);
    resized();
    return item;
}

juce::Button* AppToolbar::addBlankItem()
{
    auto* button = new SvgDrawableButton (blankItemResource, juce::DrawableButton::ImageFitted, false, 0.15f, 0.9f);
    button->setEnabled (false);
    // Sized before addItem(), because a button of width 0 would get no place. A thickness of 28
    // gives a square of 27.
    const auto side = getThickness() - 1;
    button->setSize (side, side);
    addItem (button, {});
    return button;
}

bool AppToolbar::isItemHidden (const juce::Component* item) const
{
    // Reports deliberate hiding only: an item that merely overflowed is not in this list, and
    // neither are spacers. The search relies on the list being sorted by address.
    return std::binary_search (hiddenItems.begin(), hiddenItems.end(), item);
}

void AppToolbar::setItemHidden (juce::Component* item, bool hidden)
{
    if (item == nullptr)
        return;

    if (auto* spacer = dynamic_cast<Spacer*> (item))
    {
        spacer->visible = ! hidden;
        spacer->repaint();
        return;
    }

    // One search answers both questions: whether the item is listed, and where to insert it so
    // that the list stays sorted.
    const auto pos = std::lower_bound (hiddenItems.begin(), hiddenItems.end(), item);
    const bool present = pos != hiddenItems.end() && *pos == item;

    if (hidden)
    {
        if (present)
            return;
        hiddenItems.insert (pos, item);
        resized();
        return;
    }

    // Comes before the early return, so a drawable button refreshes its image for the enabled
    // state even if it was not hidden.
    if (auto* drawable = dynamic_cast<juce::DrawableButton*> (item))
        drawable->enablementChanged();

    if (! present)
        return;

    hiddenItems.erase (pos);
    resized();
}

void AppToolbar::repaintToolbarItemAsync (juce::Component* item, int delayMs)
{
    // Turns null when the component is deleted, which makes a late call do nothing. A null item
    // ends the same way.
    juce::Component::SafePointer<juce::Component> safeItem (item);
    cmn::callAfterDelay (delayMs, [safeItem]
                                 {
                                     if (safeItem != nullptr)
                                         safeItem->repaint();
                                 });
}

void AppToolbar::lookAndFeelChanged()
{
    // Goes through the items, not the children, so that those lent to an open popup are reached as
    // well.
    for (auto* item : items)
        item->lookAndFeelChanged();
}

void AppToolbar::paint (juce::Graphics& g)
{
    if (! isOpaque())
        return;

    auto* lf = getAppLookAndFeel();
    if (lf == nullptr)
    {
        g.fillAll (defaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
        return;
    }

    lf->fillPanelShade (g, { getWidth(), getHeight() }, vertical, gradientBackground, backgroundShade);

    g.setColour (lf->frameColour);
    const auto w = getWidth();
    const auto h = getHeight();
    // BorderSize takes top, left, bottom, right; each call passes the width of a single edge.
    if (borderLines.getRight() > 0)
        lf->fillBorder (g, w, h, { 0, 0, 0, borderLines.getRight() });
    if (borderLines.getLeft() > 0)
        lf->fillBorder (g, w, h, { 0, borderLines.getLeft(), 0, 0 });
    if (borderLines.getBottom() > 0)
        lf->fillBorder (g, w, h, { 0, 0, borderLines.getBottom(), 0 });
    if (borderLines.getTop() > 0)
        lf->fillBorder (g, w, h, { borderLines.getTop(), 0, 0, 0 });
}

bool AppToolbar::isLayoutFrozen() const
{
    // A toolbar outside any docking panel is never frozen.
    auto* panel = findParentComponentOfClass<BaseDockingPanel>();
    return panel != nullptr && panel->isAnimating();
}

// Works in three passes: offer each item that takes part to the resizer, compare the resulting
// total with the length, then place the items one after another. Between the first and last pass
// the visible flag means "has a slot in the resizer"; afterwards it means "fits".
void AppToolbar::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto t = getThickness();
    const auto length = getLength();

    juce::StretchableObjectResizer resizer;
    for (auto* item : items)
    {
        bool takesPart = false;

        if (auto* spacer = dynamic_cast<Spacer*> (item))
        {
            spacer->vertical = vertical;
            if (spacer->sizeFactor <= 0.0f)
            {
                const auto current = 2 * t;
                if (current > 0 && spacer->minimumSize > 0)
                {
                    resizer.addItem (current, spacer->minimumSize, flexibleSpacerMaximum, flexibleOrder);
                    takesPart = true;
                }
            }
            else
            {
                // Maximum equals the starting size, so a fixed spacer can shrink but not grow.
                // With a thickness of 28 and a factor of 0.5 it is 14 long and may shrink to 4, or
                // stays at 14 if it shows its bar.
                const auto s = juce::roundToInt (spacer->sizeFactor * (float) t);
                const auto minimum = spacer->visible ? s : std::min (s, spacer->minimumSize);
                if (s > 0 && minimum > 0)
                {
                    resizer.addItem (s, minimum, s, spacer->sizeFactor <= 1.0f ? smallSpacerOrder : largeSpacerOrder);
                    takesPart = true;
                }
            }
        }
        else if (! isItemHidden (item))
        {
            const auto own = vertical ? item->getHeight() : item->getWidth();
            if (own > 0)
            {
                // Equal minimum and maximum keep the item at its own length, so a shortage beyond
                // what the spacers can give shows up as overflow.
                resizer.addItem (own, own, own, itemOrder);
                takesPart = true;
            }
        }

        item->setVisible (takesPart);
    }

    resizer.resizeToFit (length);

    // Sizes are cut to whole pixels in this one place, so that the total and the running position
    // below add up the same numbers.
    auto sizeAt = [&resizer] (int k)
    { return k < resizer.getNumItems() ? (int) resizer.getItemSize (k) : 0; };

    int total = 0;
    for (int k = 0; k < resizer.getNumItems(); ++k)
        total += sizeAt (k);

    // While frozen, the limit below stays at the full length: items beyond the end are hidden, but
    // the button does not appear.
    const bool overflowing = total > length && ! isLayoutFrozen();

    const auto b = juce::roundToInt (0.7 * t);
    overflowButton->setSize (b, b);
    if (vertical)
        overflowButton->setCentrePosition (getWidth() / 2, getHeight() - b / 2 - overflowButtonGap);
    else
        overflowButton->setCentrePosition (getWidth() - b / 2 - overflowButtonGap, getHeight() / 2);
    overflowButton->setEnabled (true);
    overflowButton->setVisible (overflowing);

    // Three 28 pixel items with two spacers shrunk to 4 need 92. At length 90 and thickness 28 the
    // button is 20 wide and starts at 66, so the limit is 62: the items end at 28, 60 and 92, and
    // the third goes to the popup.
    const auto limit = overflowing ? (vertical ? overflowButton->getY() : overflowButton->getX()) - overflowButtonGap
                                   : length;

    auto& animator = juce::Desktop::getInstance().getAnimator();
    int p = 0;
    int k = 0;
    for (auto* item : items)
    {
        if (! item->isVisible())
            continue;

        // k counts visible items only, in the order in which they were given to the resizer, so it
        // must advance exactly once for each of them.
        const auto s = sizeAt (k++);
        // A running animation would go on moving the item after this layout; false stops it where
        // it is instead of jumping to its target.
        animator.cancelAnimation (item, false);

        const bool isSpacer = dynamic_cast<Spacer*> (item) != nullptr;
        if (vertical)
        {
            if (isSpacer)
                item->setBounds (0, p, getWidth(), s);
            else
                item->setBounds (std::max (0, juce::roundToInt ((getWidth() - item->getWidth()) * 0.5)), p,
                                 item->getWidth(), s);
        }
        else
        {
            if (isSpacer)
                item->setBounds (p, 0, s, getHeight());
            else
                item->setBounds (p, std::max (0, juce::roundToInt ((getHeight() - item->getHeight()) * 0.5)), s,
                                 item->getHeight());
        }

        p += s;
        // The position does not decrease, so once an item is past the limit all later ones are
        // too, even short ones.
        item->setVisible (p <= limit);
    }
}

std::unique_ptr<AppToolbar::MissingItemsComponent> AppToolbar::createMissingItemsComponent()
{
    auto popup = std::make_unique<MissingItemsComponent> (*this, getThickness());

    // Last to first, as borrowAtFront() needs to end up with toolbar order.
    for (int i = items.size(); --i >= 0;)
    {
        auto* item = items.getUnchecked (i);
        if (dynamic_cast<Spacer*> (item) != nullptr || item->isVisible() || isItemHidden (item))
            continue;
        popup->borrowAtFront (*item, i);
    }

    popup->layoutRows();
    return popup;
}

void AppToolbar::buttonClicked (juce::Button* button)
{
    if (button != overflowButton.get())
        return;

    juce::PopupMenu menu;
    // The custom component is reference counted and outlives this local menu. When the menu lets
    // go of it, its destructor returns the items.
    menu.addCustomItem (1, createMissingItemsComponent(), nullptr, {});
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (overflowButton.get()));
}

void AppToolbar::takeBack (juce::Component& item, int itemIndex)
{
    // The index doubles as z-order position. The popup returns items in ascending order, so those
    // that belong before this one are already back.
    item.setVisible (false);
    addChildComponent (item, itemIndex);
}
} // namespace cmn
