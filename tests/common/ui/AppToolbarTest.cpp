/*
 * Checks how a toolbar lays its items end to end, shrinks its spacers when space runs short and
 * moves what still does not fit behind an overflow button. Adding an item or resizing the toolbar
 * runs the layout, and the tests then read the items' bounds and visibility.
 * createMissingItemsComponent lends the overflowed items to a popup by changing their parent, and
 * destroying the popup gives them back. The toolbar stays the owner throughout, and its item list
 * keeps the order that both layout and popup follow.
 */
#include "common/ui/panels/AppToolbar.h"
#include "common/ui/panels/BarThickness.h"
#include "common/ui/widgets/SvgDrawableButton.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

using qor::test::LookAndFeelKind;

namespace
{
constexpr int standardUnit = 16;

/** A plain item of a fixed size. */
juce::Component* makeItem (int width, int height)
{
    auto* item = new juce::Component();
    item->setSize (width, height);
    return item;
}

// Counts layout passes by overriding resized, which the toolbar calls for its own layouts too.
// Calls made while the base class is being constructed do not reach this override, so the count
// starts after construction.
class CountingToolbar : public cmn::AppToolbar
{
public:
    void resized() override
    {
        ++layouts;
        cmn::AppToolbar::resized();
    }
    int layouts = 0;
};

class AppToolbarTest : public qor::test::LookAndFeelTest
{
protected:
    void SetUp() override
    {
        // The look and feel becomes the default before a test creates its toolbar, so the toolbar
        // and its items use the same colours and unit that the tests read through lf.
        lf = &makeDefault (LookAndFeelKind::Base);
        ASSERT_EQ (lf->unitHeight, standardUnit);
    }

    /** The overflow button's side and its start along the toolbar, from the toolbar's sizes. */
    static int buttonSide (int thickness) { return juce::roundToInt (0.7 * thickness); }

    cmn::BaseLookAndFeel* lf = nullptr;
};
} // namespace

TEST_F (AppToolbarTest, StartsAsABarSquareWithTheOverflowButtonHidden)
{
    cmn::AppToolbar toolbar;
    // With a unit of 16, 1.7 x 16 = 27.2 rounds to 27; adding 0.533 gives 27.533, which rounds to
    // 28. The inner rounding comes first and has to be kept in that order.
    const auto t0 = juce::roundToInt (juce::roundToInt (1.7 * standardUnit) + 0.03333 * standardUnit);
    EXPECT_EQ (t0, cmn::barThicknessForUnit (standardUnit));
    EXPECT_EQ (toolbar.getBounds(), juce::Rectangle<int> (0, 0, t0, t0));
    EXPECT_TRUE (toolbar.isOpaque());
    EXPECT_FALSE (toolbar.getWantsKeyboardFocus());
    EXPECT_FALSE (toolbar.getOverflowButton().isVisible());
    EXPECT_EQ (toolbar.getOverflowButton().getTooltip(), "More...");
    EXPECT_TRUE (toolbar.getOverflowButton().isAlwaysOnTop());
}

TEST_F (AppToolbarTest, ItemsThatFitRunInOrderCentredAcrossTheToolbar)
{
    struct Size { int along, across; };
    const std::vector<Size> sizes { { 40, 20 }, { 60, 24 }, { 30, 9 } };

    for (const bool vertical : { false, true })
    {
        SCOPED_TRACE (vertical ? "vertical" : "horizontal");
        cmn::AppToolbar toolbar;
        // The direction is set before the size, so the layout that setSize triggers already runs
        // along the right axis.
        toolbar.vertical = vertical;
        const int t = 28;
        const int length = 300;
        vertical ? toolbar.setSize (t, length) : toolbar.setSize (length, t);

        std::vector<juce::Component*> added;
        // The same along and across sizes are swapped for a vertical toolbar, so both directions
        // share one table of expectations.
        for (auto s : sizes)
            added.push_back (toolbar.addItem (vertical ? makeItem (s.across, s.along) : makeItem (s.along, s.across)));

        EXPECT_FALSE (toolbar.getOverflowButton().isVisible());
        // Running start of the next item along the toolbar: 0, 40, then 100, with no gaps between
        // items.
        int p = 0;
        for (size_t i = 0; i < sizes.size(); ++i)
        {
            // Half of the thickness left over: an item 20 across in 28 starts at 4, and one of 24
            // starts at 2.
            const auto across = std::max (0, juce::roundToInt ((t - sizes[i].across) * 0.5));
            const auto expected = vertical ? juce::Rectangle<int> (across, p, sizes[i].across, sizes[i].along)
                                           : juce::Rectangle<int> (p, across, sizes[i].along, sizes[i].across);
            EXPECT_EQ (added[i]->getBounds(), expected) << "item " << i;
            EXPECT_TRUE (added[i]->isVisible());
            p += sizes[i].along;
        }
    }
}

TEST_F (AppToolbarTest, OneItemTooManyGoesBehindTheOverflowButtonAtTheEnd)
{
    for (const bool vertical : { false, true })
    {
        SCOPED_TRACE (vertical ? "vertical" : "horizontal");
        cmn::AppToolbar toolbar;
        toolbar.vertical = vertical;
        const int t = 28;
        const int length = 130;
        vertical ? toolbar.setSize (t, length) : toolbar.setSize (length, t);

        std::vector<juce::Component*> added;
        // The three items need 140 px and the toolbar has 130, so the last one has to go. The
        // first two end at 80, clear of the button.
        for (int along : { 40, 40, 60 })
            added.push_back (toolbar.addItem (vertical ? makeItem (20, along) : makeItem (along, 20)));

        auto& button = toolbar.getOverflowButton();
        const auto b = buttonSide (t);
        EXPECT_EQ (b, 20);
        ASSERT_TRUE (button.isVisible());
        EXPECT_TRUE (button.isEnabled());
        // Centre minus half the side: 130 - 10 - 4 - 10 = 106, so a button 20 px long ends at 126.
        // Across the toolbar it starts at 14 - 10 = 4.
        const auto start = length - b / 2 - cmn::AppToolbar::overflowButtonGap - b / 2;
        const auto centreAcross = t / 2 - b / 2;
        EXPECT_EQ (button.getBounds(), vertical ? juce::Rectangle<int> (centreAcross, start, b, b)
                                                : juce::Rectangle<int> (start, centreAcross, b, b));
        // The end of the last item lies 4 px from the end, the button's far edge too.
        EXPECT_EQ (length - (vertical ? button.getBottom() : button.getRight()), cmn::AppToolbar::overflowButtonGap);

        EXPECT_TRUE (added[0]->isVisible());
        EXPECT_TRUE (added[1]->isVisible());
        EXPECT_FALSE (added[2]->isVisible());

        // Wide enough again: everything shows and the button goes.
        vertical ? toolbar.setSize (t, 140) : toolbar.setSize (140, t);
        EXPECT_TRUE (added[2]->isVisible());
        EXPECT_FALSE (button.isVisible());
    }
}

TEST_F (AppToolbarTest, FlexibleSpacersGiveWayFirstThenFixedSpacersThenItemsOverflow)
{
    // Entries: an item of that width (> 0), a spacer with the size factor (<= 0 flexible) or a
    // visible spacer (factor + 10 marks it; see below). Toolbar thickness 28: factor 0.5 is 14 px.
    struct Entry { bool spacer; float factorOrWidth; bool visibleBar = false; };
    // The lengths are the widths expected after layout, in the order of the entries; overflow
    // tells whether the button shows and the last item is hidden.
    struct Case { const char* name; int length; std::vector<Entry> entries; std::vector<int> lengths; bool overflow; };

    // Spacers shrink to 4 px at the least. In 110 px, the items take 80 and the fixed spacer 14,
    // which leaves 16 for the flexible one. In 90 px the flexible one stops at 4 and the fixed one
    // gets 6. In 80 px even the minimum of 40 + 4 + 4 + 40 = 88 is too long. In the last case 110
    // px must fit in 100, and the spacer of factor 0.5 gives up all 10, from 14 to 4, so the one
    // of factor 2 keeps its 56.
    const std::vector<Case> cases {
        { "flexible takes the free space", 200, { { false, 40 }, { true, 0 }, { false, 40 } }, { 40, 120, 40 }, false },
        { "two flexibles share it", 200, { { false, 40 }, { true, 0 }, { false, 40 }, { true, 0 } }, { 40, 60, 40, 60 }, false },
        { "fixed keeps its size while flexible shrinks", 110,
          { { false, 40 }, { true, 0 }, { true, 0.5f }, { false, 40 } }, { 40, 16, 14, 40 }, false },
        { "flexible at its minimum, fixed shrinks", 90,
          { { false, 40 }, { true, 0 }, { true, 0.5f }, { false, 40 } }, { 40, 4, 6, 40 }, false },
        { "both at their minimum, items overflow", 80,
          { { false, 40 }, { true, 0 }, { true, 0.5f }, { false, 40 } }, { 40, 4, 4, 40 }, true },
        { "a visible spacer keeps its full length", 90,
          { { false, 40 }, { true, 0 }, { true, 0.5f, true }, { false, 40 } }, { 40, 4, 14, 40 }, true },
        { "a spacer of factor above 1 shrinks after those up to 1", 100,
          { { false, 20 }, { true, 0.5f }, { true, 2.0f }, { false, 20 } }, { 20, 4, 56, 20 }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        cmn::AppToolbar toolbar;
        toolbar.setSize (c.length, 28);
        std::vector<juce::Component*> added;
        for (const auto& e : c.entries)
        {
            if (e.spacer)
            {
                auto* spacer = new cmn::AppToolbar::Spacer (e.factorOrWidth);
                // Set before addItem, so the layout that follows the insertion already treats the
                // spacer as visible and keeps its full length.
                spacer->visible = e.visibleBar;
                added.push_back (toolbar.addItem (spacer));
            }
            else
            {
                added.push_back (toolbar.addItem (makeItem ((int) e.factorOrWidth, 20)));
            }
        }

        EXPECT_EQ (toolbar.getOverflowButton().isVisible(), c.overflow);
        int p = 0;
        for (size_t i = 0; i < added.size(); ++i)
        {
            // Positions are checked for overflowed entries as well: they keep their place and
            // length in the sequence and are just made invisible.
            EXPECT_EQ (added[i]->getX(), p) << "entry " << i;
            EXPECT_EQ (added[i]->getWidth(), c.lengths[i]) << "entry " << i;
            p += c.lengths[i];
        }
        if (c.overflow)
        {
            EXPECT_FALSE (added.back()->isVisible());
        }
    }
}

TEST_F (AppToolbarTest, HiddenItemsTakeNoSpaceAndHidingTwiceLaysOutOnce)
{
    CountingToolbar toolbar;
    toolbar.setSize (300, 28);
    auto* first = toolbar.addItem (makeItem (40, 20));
    auto* second = toolbar.addItem (makeItem (50, 20));
    auto* third = toolbar.addItem (makeItem (60, 20));

    // Read after the items are in, so that the layouts caused by setSize and addItem are left out
    // of the comparison.
    const auto before = toolbar.layouts;
    toolbar.setItemHidden (second, true);
    // The repeated call finds the item already hidden and returns without a layout, hence one pass
    // for two calls.
    toolbar.setItemHidden (second, true);
    EXPECT_EQ (toolbar.layouts, before + 1);
    EXPECT_FALSE (second->isVisible());
    // The third item closes up to x = 40, directly after the first; once the second is shown again
    // it returns to 90.
    EXPECT_EQ (third->getX(), first->getWidth());

    // A null item is ignored and causes no layout.
    toolbar.setItemHidden (nullptr, true);
    EXPECT_EQ (toolbar.layouts, before + 1);

    // Showing an item that is not hidden does not lay out again.
    toolbar.setItemHidden (first, false);
    EXPECT_EQ (toolbar.layouts, before + 1);

    toolbar.setItemHidden (second, false);
    EXPECT_EQ (toolbar.layouts, before + 2);
    EXPECT_TRUE (second->isVisible());
    EXPECT_EQ (third->getX(), first->getWidth() + second->getWidth());
}

TEST_F (AppToolbarTest, AHiddenItemNeverGoesToThePopup)
{
    cmn::AppToolbar toolbar;
    // Neither item of 100 px fits in 60, so being hidden is the sole reason why the second one
    // stays out of the popup.
    toolbar.setSize (60, 28);
    auto* shown = toolbar.addItem (makeItem (100, 20));
    auto* hidden = toolbar.addItem (makeItem (100, 20));
    toolbar.setItemHidden (hidden, true);

    auto popup = toolbar.createMissingItemsComponent();
    EXPECT_EQ (popup->getItemIndices(), std::vector<int> { 0 });
    EXPECT_EQ (shown->getParentComponent(), popup.get());
    // A hidden item keeps the toolbar as its parent, while the overflowed one has been moved to
    // the popup.
    EXPECT_EQ (hidden->getParentComponent(), &toolbar);
}

TEST_F (AppToolbarTest, NullItemChangesNothing)
{
    CountingToolbar toolbar;
    toolbar.setSize (100, 28);
    const auto layouts = toolbar.layouts;
    // Null comes back as null, with nothing added to the item list or the children and no layout
    // run.
    EXPECT_EQ (toolbar.addItem (nullptr, "tip"), nullptr);
    EXPECT_EQ (toolbar.getItems().size(), 0);
    EXPECT_EQ (toolbar.getNumChildComponents(), 1); // the overflow button only
    EXPECT_EQ (toolbar.layouts, layouts);
}

TEST_F (AppToolbarTest, AddedItemTakesTheTooltipAndNoKeyboardFocus)
{
    cmn::AppToolbar toolbar;
    toolbar.setSize (100, 28);
    auto* button = new juce::TextButton ("b");
    button->setSize (30, 20);
    // addItem returns the pointer it was given, which lets callers create and add an item in one
    // expression.
    EXPECT_EQ (toolbar.addItem (button, "Does things"), button);
    EXPECT_EQ (button->getTooltip(), "Does things");
    // A JUCE button wants keyboard focus by default, so this shows that addItem switched it off.
    EXPECT_FALSE (button->getWantsKeyboardFocus());
    EXPECT_EQ (button->getParentComponent(), &toolbar);
    EXPECT_TRUE (button->isVisible());
}

TEST_F (AppToolbarTest, BlankItemIsADisabledSquareOfTheBlankImage)
{
    cmn::AppToolbar toolbar;
    toolbar.setSize (200, 28);
    auto* blank = dynamic_cast<cmn::SvgDrawableButton*> (toolbar.addBlankItem());
    // The result is a plain component pointer, so the cast is checked before the button's own
    // fields are read.
    ASSERT_NE (blank, nullptr);
    EXPECT_FALSE (blank->isEnabled());
    EXPECT_EQ (blank->getWidth(), 27);
    EXPECT_EQ (blank->getHeight(), 27);
    EXPECT_EQ (blank->resourceIndex, 66);
    EXPECT_FLOAT_EQ (blank->imageMargin, 0.15f);
    EXPECT_FLOAT_EQ (blank->imageOpacity, 0.9f);
    // A blank item goes to the end of the item list like any other, so it takes part in layout and
    // overflow.
    EXPECT_EQ (toolbar.getItems().getLast(), blank);
}

TEST_F (AppToolbarTest, VisibleSpacerDrawsItsBarButTheLayoutWaitsForTheNextResize)
{
    cmn::AppToolbar toolbar;
    toolbar.setSize (100, 28);
    toolbar.addItem (makeItem (40, 20));
    auto* spacer = static_cast<cmn::AppToolbar::Spacer*> (toolbar.addItem (new cmn::AppToolbar::Spacer (0.5f)));
    toolbar.addItem (makeItem (40, 20));
    // The spacer's full length is 0.5 x 28 = 14, and the three need 94 px. At 86 px the items keep
    // 80, which leaves 6.
    toolbar.setSize (86, 28); // the spacer shrinks to 6
    ASSERT_EQ (spacer->getWidth(), 6);

    // For a spacer, this call with false turns its bar on and does not run a layout, so the width
    // stays at 6 until resized is called.
    toolbar.setItemHidden (spacer, false);
    EXPECT_TRUE (spacer->visible);
    EXPECT_EQ (spacer->getWidth(), 6);
    toolbar.resized();
    // Being visible, the spacer no longer shrinks and takes back its 14 px although the items then
    // overflow.
    EXPECT_EQ (spacer->getWidth(), 14);

    // Horizontal: a vertical bar over 40 % to 60 % of the width, 10 % to 90 % of the height.
    spacer->setSize (20, 30);
    const auto image = qor::test::renderComponent (*spacer, "toolbar-spacer");
    const auto bar = qor::test::boundsOfPixels (image, [this] (juce::Colour c)
                                                { return qor::test::coloursMatch (c, lf->frameColour, 2); });
    EXPECT_EQ (bar, juce::Rectangle<int> (8, 3, 4, 24));

    // With the direction turned, the two ranges trade axes and the bar lies flat: 3 to 27 across
    // and 8 to 12 down.
    spacer->vertical = true;
    spacer->setSize (30, 20);
    const auto across = qor::test::boundsOfPixels (qor::test::renderComponent (*spacer),
                                                   [this] (juce::Colour c)
                                                   { return qor::test::coloursMatch (c, lf->frameColour, 2); });
    EXPECT_EQ (across, juce::Rectangle<int> (3, 8, 24, 4));

    // An invisible spacer paints nothing at all, not even a background.
    spacer->visible = false;
    EXPECT_EQ (qor::test::countPixels (qor::test::renderComponent (*spacer),
                                       [] (juce::Colour c) { return c.getAlpha() > 0; }),
               0);
}

TEST_F (AppToolbarTest, PopupPutsOverflowedItemsInRows)
{
    struct Case { const char* name; std::vector<int> widths; std::vector<juce::Point<int>> origins; juce::Point<int> size; };
    const int t = 28;
    const int m = cmn::AppToolbar::MissingItemsComponent::margin;
    // The margin is 8. An item whose right edge would reach 401 starts a new row unless it is the
    // first in its row: 8 + 150 + 242 = 400 stays, 8 + 150 + 243 = 401 moves down. The 10 px item
    // then follows it in the second row. The ideal width is the longest row plus both margins, and
    // the height is one toolbar thickness per row plus both margins.
    const std::vector<Case> cases {
        { "a wide item after a narrower one starts a row", { 150, 300 }, { { m, m }, { m, m + t } }, { 300 + 2 * m, m + 2 * t + m } },
        { "an item reaching 401 alone stays in its row", { 393 }, { { m, m } }, { 393 + 2 * m, m + t + m } },
        { "items ending below 401 share a row", { 150, 242 }, { { m, m }, { m + 150, m } }, { m + 392 + m, m + t + m } },
        { "one ending at 401 does not", { 150, 243, 10 }, { { m, m }, { m, m + t }, { m + 243, m + t } }, { m + 253 + m, m + 2 * t + m } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        cmn::AppToolbar toolbar;
        // At 60 px not even the first item fits, so all of them overflow and their indices in the
        // popup run from 0.
        toolbar.setSize (60, t);
        std::vector<juce::Component*> added;
        for (auto w : c.widths)
            added.push_back (toolbar.addItem (makeItem (w, 20)));

        auto popup = toolbar.createMissingItemsComponent();
        ASSERT_EQ (popup->getNumChildComponents(), (int) c.widths.size());
        for (size_t i = 0; i < added.size(); ++i)
        {
            EXPECT_EQ (added[i]->getParentComponent(), popup.get());
            EXPECT_EQ (popup->getChildComponent ((int) i), added[i]);
            EXPECT_EQ (popup->getItemIndices()[i], (int) i);
            EXPECT_TRUE (added[i]->isVisible());
            // Rows are as high as the toolbar is thick, and items are centred in them: 20 px in 28
            // gives an offset of 4.
            EXPECT_EQ (added[i]->getPosition(), c.origins[i] + juce::Point<int> (0, (t - 20) / 2));
        }
        int w = 0, h = 0;
        popup->getIdealSize (w, h);
        EXPECT_EQ (juce::Point<int> (w, h), c.size);
    }
}

TEST_F (AppToolbarTest, ClosingThePopupHandsTheItemsBackInToolbarOrder)
{
    cmn::AppToolbar toolbar;
    toolbar.setSize (150, 28); // the overflow button starts at 126, so items end by 122
    // The spacer shrinks to 4 at the least, so the second 60 px item would end at 124 or later,
    // beyond the limit of 122. That leaves the spacer and the first item in the toolbar.
    auto* spacer = toolbar.addItem (new cmn::AppToolbar::Spacer (0.2f));
    auto* a = toolbar.addItem (makeItem (60, 20));
    auto* b = toolbar.addItem (makeItem (60, 20));
    auto* c = toolbar.addItem (makeItem (60, 20));
    ASSERT_TRUE (toolbar.getOverflowButton().isVisible());
    ASSERT_TRUE (a->isVisible());
    ASSERT_FALSE (b->isVisible());

    {
        auto popup = toolbar.createMissingItemsComponent();
        // Indices count places in the toolbar's item list, spacers included, so the two overflowed
        // items are 2 and 3.
        EXPECT_EQ (popup->getItemIndices(), (std::vector<int> { 2, 3 }));
        EXPECT_EQ (b->getParentComponent(), popup.get());
        EXPECT_EQ (c->getParentComponent(), popup.get());
        EXPECT_EQ (spacer->getParentComponent(), &toolbar);
    }

    for (auto* item : { spacer, a, b, c })
        EXPECT_EQ (item->getParentComponent(), &toolbar);
    // Handing an item back does not make it visible: there is still no room for it in the toolbar.
    EXPECT_FALSE (b->isVisible());
    EXPECT_FALSE (c->isVisible());
    // Returned items must go back to their old child positions, not to the end, so that child
    // order matches the item list again. The overflow button follows after them.
    for (int i = 0; i < toolbar.getItems().size(); ++i)
        EXPECT_EQ (toolbar.getChildComponent (i), toolbar.getItems()[i]);

    // Now that there is room, the next layout shows them.
    toolbar.setSize (400, 28);
    EXPECT_TRUE (b->isVisible());
    EXPECT_TRUE (c->isVisible());
}

TEST_F (AppToolbarTest, DeletingTheToolbarWhileItsPopupIsOpenDeletesTheBorrowedItems)
{
    auto toolbar = std::make_unique<cmn::AppToolbar>();
    toolbar->setSize (60, 28);
    // A SafePointer turns null when its component is deleted, so it can be tested after the
    // toolbar has gone.
    juce::Component::SafePointer<juce::Component> item (toolbar->addItem (makeItem (100, 20)));

    auto popup = toolbar->createMissingItemsComponent();
    ASSERT_EQ (item->getParentComponent(), popup.get());
    // The popup is the item's parent at this moment, yet the toolbar, as owner, deletes it, and
    // the deletion also removes it from the popup's children.
    toolbar.reset();
    EXPECT_EQ (item.getComponent(), nullptr);
    EXPECT_EQ (popup->getNumChildComponents(), 0);
    // The popup outlives its toolbar here, so its destructor runs with no toolbar left to return
    // items to.
    popup.reset();
}

TEST_F (AppToolbarTest, PaintsItsShadeAndBorderLines)
{
    struct Case { int shade; juce::BorderSize<int> border; };
    // BorderSize takes top, left, bottom, right: the second case has lines of 1 px at the top and
    // 2 at the bottom, the third 3 at the left and 1 at the right.
    const std::vector<Case> cases { { 0, juce::BorderSize<int> (0) }, { 1, { 1, 0, 2, 0 } }, { 2, { 0, 3, 0, 1 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shade);
        cmn::AppToolbar toolbar;
        toolbar.setSize (60, 28);
        toolbar.backgroundShade = (juce::uint8) c.shade;
        toolbar.borderLines = c.border;

        const auto image = qor::test::renderComponent (toolbar);
        // The shade is an index into these colours, so their order here states which number means
        // which colour.
        const juce::Colour shades[] { lf->altPanelColour, lf->panelColour, lf->deepPanelColour };
        EXPECT_TRUE (qor::test::pixelIs (image, 30, 14, shades[c.shade], 1));

        const auto frame = [this] (juce::Colour col) { return qor::test::coloursMatch (col, lf->frameColour, 1); };
        const auto inner = c.border.subtractedFrom (juce::Rectangle<int> (0, 0, 60, 28));
        const auto framePixels = qor::test::countPixels (image, frame);
        if (c.border.getTop() + c.border.getLeft() + c.border.getBottom() + c.border.getRight() == 0)
            EXPECT_EQ (framePixels, 0);
        else
            EXPECT_EQ (framePixels, 60 * 28 - inner.getWidth() * inner.getHeight());
        for (int y = 0; y < c.border.getTop(); ++y)
            EXPECT_TRUE (qor::test::pixelIs (image, 30, y, lf->frameColour, 1));
        for (int y = 0; y < c.border.getBottom(); ++y)
            EXPECT_TRUE (qor::test::pixelIs (image, 30, 27 - y, lf->frameColour, 1));
        for (int x = 0; x < c.border.getLeft(); ++x)
            EXPECT_TRUE (qor::test::pixelIs (image, x, 14, lf->frameColour, 1));
        for (int x = 0; x < c.border.getRight(); ++x)
            EXPECT_TRUE (qor::test::pixelIs (image, 59 - x, 14, lf->frameColour, 1));
    }
}

TEST_F (AppToolbarTest, ALookAndFeelChangeReachesItemsSittingInThePopup)
{
    struct Counting : juce::Component
    {
        void lookAndFeelChanged() override { ++changes; }
        int changes = 0;
    };

    cmn::AppToolbar toolbar;
    toolbar.setSize (60, 28);
    auto* shown = static_cast<Counting*> (toolbar.addItem (new Counting()));
    shown->setSize (20, 20);
    auto* borrowed = static_cast<Counting*> (toolbar.addItem (new Counting()));
    borrowed->setSize (100, 20);
    auto popup = toolbar.createMissingItemsComponent();
    ASSERT_EQ (borrowed->getParentComponent(), popup.get());

    // Read after the item has moved to the popup, so that notifications from adding and moving it
    // are not counted.
    const auto shownBefore = shown->changes;
    const auto borrowedBefore = borrowed->changes;
    // Called directly, this does not run JUCE's own pass through child components, so both counts
    // depend on the toolbar passing the change on to its items. A rise of exactly one also rules
    // out telling an item twice.
    toolbar.lookAndFeelChanged();
    EXPECT_EQ (shown->changes, shownBefore + 1);
    EXPECT_EQ (borrowed->changes, borrowedBefore + 1);
}
