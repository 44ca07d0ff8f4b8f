// The controllers tree on a virtual display, over the edited preset of a real editor screen: a
// selected row selects its effect in the chain, the selector's popup rows and what choosing one
// does, and the selector's hover look.
#include "engine/midi/QorMidiCtrlManager.h"
#include "tests/app/XTestKeyboard.h"
#include "tests/common/ui/SyntheticMouse.h"
#include "tests/ui/params/EffectsTreeFixture.h"
#include "ui/chain/QorChainEditor.h"

#include <functional>
#include <vector>

namespace qor::test
{
namespace
{
using Tree = QorEffectsTree;
using MenuRow = Tree::ControllerSelector::MidiMenuComponent;

void collectMenuRows (juce::Component& parent, std::vector<MenuRow*>& rows)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* row = dynamic_cast<MenuRow*> (child))
            rows.push_back (row);
        collectMenuRows (*child, rows);
    }
}

/** The rows of the popup menu now open, top to bottom. */
std::vector<MenuRow*> openMenuRows()
{
    std::vector<MenuRow*> rows;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* window = juce::Desktop::getInstance().getComponent (i))
            collectMenuRows (*window, rows);
    std::sort (rows.begin(), rows.end(), [] (MenuRow* a, MenuRow* b) {
        return a->getScreenY() < b->getScreenY();
    });
    return rows;
}

/** Counts the pixels of an image that are not fully transparent. */
int countPaintedPixels (const juce::Image& image)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    return n;
}

juce::Image renderSelector (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

class EffectsTreeGuiTest : public EffectsTreeFixture
{
public:
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        flushMessages();
        window.removeFromDesktop();
        tree.reset();
        EffectsTreeFixture::TearDown();
    }

    /** The device's cell 20 holds the fixture's preset with the selection at 0; the editor screen
        shows it, and the tree works on the centre editor's copy of it, in a window. */
    QorEffectsTree& makeShownTree (int initialEffect = plainA, int initialRow = Tree::effectRow)
    {
        auto cellPreset = makePreset();
        cellPreset->cellIndex = 20;
        cellPreset->chainSelection = 0;
        device->setCellData (20, cellPreset, nullptr, false);
        device->setCurrentCell (20, nullptr);
        flushMessages();
        QorEditorManager::Services services;
        services.transport = transport;
        screen = std::make_shared<QorEditorManager> (manager, services);
        screen->setSize (1400, 800);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return screen->getShownCell() == 20; }));
        centre = screen->getCentreEditor();
        EXPECT_NE (centre, nullptr);
        EXPECT_EQ (centre->getSelectedItemIndex(), 0);

        auto& t = makeTree (initialEffect, initialRow, centre->getEditedPresetData());
        // In a window as the assignment window holds it: below a header, a margin at its left.
        window.setBounds (100, 100, 620, 900);
        window.addAndMakeVisible (t);
        t.setBounds (10, 30, 600, 860);
        window.addToDesktop (0);
        window.setVisible (true);
        settle();
        return t;
    }

    juce::Component window;
    QorPresetEffectsEditor* centre = nullptr;
};

TEST_F (EffectsTreeGuiTest, SelectingARowSelectsItsEffectInTheChainAndTheCopy)
{
    auto& tree = makeShownTree();
    ASSERT_NE (centre->getChainEditor(), nullptr);

    XTestKeyboard xtest;
    ASSERT_TRUE (xtest.isUsable());
    ASSERT_TRUE (pumpMessagesUntil ([this] { return window.isShowing() && window.getPeer() != nullptr; }));
    ASSERT_TRUE (xtest.focusWindow ((unsigned long) (juce::pointer_sized_int) window.getWindowHandle()))
        << xtest.describeScreen().toStdString();

    // The selector stands in the controller column, measured from the window's edge.
    auto* row = paramRow (impulse, Tree::onOffRow);
    ASSERT_NE (row, nullptr);
    auto* component = row->getComponent();
    ASSERT_NE (component, nullptr);
    auto& selector = component->getSelector();
    EXPECT_EQ (selector.getScreenX() - window.getScreenX(), 200 + 4);
    EXPECT_EQ (selector.getWidth(), 380 - 8);
    EXPECT_EQ (selector.getHeight(), component->getHeight());

    // A real click on the impulse processor's switch row, in the name column, once in view.
    tree.scrollToKeepItemVisible (row);
    // Row components come and go with scrolling: the row's current one is asked each time.
    ASSERT_TRUE (pumpMessagesUntil ([&] {
        auto* shown = row->getComponent();
        return shown != nullptr && tree.getViewport()->getScreenBounds().contains (shown->getScreenBounds().getCentre());
    }));
    component = row->getComponent();
    const auto besideSelector = component->getScreenPosition() + juce::Point<int> (10, component->getHeight() / 2);
    ASSERT_TRUE (xtest.click (besideSelector.x, besideSelector.y));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return tree.getSelectedItem (0) == row; })) << xtest.describeScreen().toStdString();
    EXPECT_EQ (preset->chainSelection, impulse);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return centre->getSelectedItemIndex() == impulse; }));

    // An effect row does the same.
    effectRow (plainD)->setSelected (true, true);
    EXPECT_EQ (preset->chainSelection, plainD);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return centre->getSelectedItemIndex() == plainD; }));
}

TEST_F (EffectsTreeGuiTest, ThePopupTicksTheRowsSlotAndChoosingAnItemMovesTheSlot)
{
    auto* set = midi.getMappingSet();
    ASSERT_NE (set, nullptr);
    set->clear();
    set->addCtrl (QorMidiCtrlManager::firstControlCommand + 4, QorMidiCtrl (1, 7, QorMidiCtrl::knob));

    // A's parameter 3 on slot 4 (Control 5).
    auto& tree = makeShownTree (plainD, Tree::effectRow);
    auto a = effectAt (plainA);
    bind (*a, 4, 4);
    tree.updateControllerNames();
    tree.refreshSelectors (tree.getRoot());

    auto* selector = selectorOf (plainA, 3);
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector->getMainText(), "Control 5");
    EXPECT_EQ (selector->getSecondText(), "ch 1, # 7, Kb");

    sendMouseDown (*selector, { 5.0f, 5.0f });
    ASSERT_TRUE (pumpMessagesUntil ([] { return openMenuRows().size() == 9; }));
    sendMouseUp (*selector, { 5.0f, 5.0f }, { 5.0f, 5.0f });

    // Opening the popup selected the row, and with it A in the chain.
    EXPECT_EQ (tree.getSelectedItem (0), paramRow (plainA, 3));
    EXPECT_EQ (preset->chainSelection, plainA);

    const auto rows = openMenuRows();
    ASSERT_EQ (rows.size(), 9u);
    EXPECT_EQ (rows[0]->getMainText(), "(none)");
    EXPECT_FALSE (rows[0]->isTicked());
    for (size_t i = 1; i < rows.size(); ++i)
    {
        SCOPED_TRACE (rows[i]->getMainText());
        EXPECT_EQ (rows[i]->isTicked(), i == 5);
        EXPECT_TRUE (rows[i]->getMainText().startsWith ("Control " + juce::String ((int) i)));
        // Only Control 5 has a controller, and so a second line and a taller row.
        EXPECT_EQ (rows[i]->getSecondText(), i == 5 ? "ch 1, # 7, Kb" : "");
        EXPECT_EQ (rows[i]->getHeight(), i == 5 ? 34 : 27);
    }
    EXPECT_EQ (rows[1]->getMainText(), "Control 1 - " + a->name + " / On/Off");
    EXPECT_EQ (rows[0]->getHeight(), 27);

    // Choosing Control 2 moves slot 1 from A's parameter 0 to parameter 3.
    rows[2]->triggerMenuItem();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return selector->getSelectedId() == 2; }));
    EXPECT_FALSE (selector->isOwnPopupOpen());
    EXPECT_EQ (bindingsOf (*a), (std::vector<QorCtrlBinding> { { 0, 0, 0.0, 1.0 }, { 1, 4, 0.0, 1.0 } }));
    EXPECT_FALSE (a->parameters[0]->boundByList2);
    EXPECT_EQ (selectorOf (plainA, 0)->getSelectedId(), 0);
    EXPECT_EQ (selector->getMainText(), "Control 2");
    EXPECT_EQ (selector->getSecondText(), "") << "Control 2 has no controller";
}

TEST_F (EffectsTreeGuiTest, WithNoControllerMappedEveryPopupRowHasOneLine)
{
    // (Without a mapping set at all the texts are empty just the same; see the headless tests.)
    ASSERT_NE (midi.getMappingSet(), nullptr);
    midi.getMappingSet()->clear();
    makeShownTree();
    auto* selector = selectorOf (plainA, Tree::onOffRow);
    ASSERT_NE (selector, nullptr);
    EXPECT_EQ (selector->getMainText(), "Control 1");
    EXPECT_EQ (selector->getSecondText(), "");

    sendMouseDown (*selector, { 5.0f, 5.0f });
    ASSERT_TRUE (pumpMessagesUntil ([] { return openMenuRows().size() == 9; }));
    sendMouseUp (*selector, { 5.0f, 5.0f }, { 5.0f, 5.0f });
    for (auto* row : openMenuRows())
    {
        EXPECT_EQ (row->getSecondText(), "");
        EXPECT_EQ (row->getHeight(), 27);
    }
    EXPECT_TRUE (openMenuRows()[1]->isTicked());
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! selector->isOwnPopupOpen(); }));
    EXPECT_EQ (selector->getSelectedId(), 1) << "a dismissed popup changes nothing";
    EXPECT_EQ (bindingsOf (*effectAt (plainA))[0], (QorCtrlBinding { 0, 0, 0.0, 1.0 }));
}

TEST_F (EffectsTreeGuiTest, AnUnboundSelectorShowsNothingUntilTheMouseIsOverIt)
{
    makeShownTree();
    auto* unbound = selectorOf (plainA, 3);
    auto* bound = selectorOf (plainA, 0);
    ASSERT_NE (unbound, nullptr);
    ASSERT_NE (bound, nullptr);

    EXPECT_FALSE (unbound->isHot());
    EXPECT_EQ (countPaintedPixels (renderSelector (*unbound)), 0);

    // Idle and bound: its text, no fill (the corners stay clear).
    const auto idle = renderSelector (*bound);
    EXPECT_GT (countPaintedPixels (idle), 0);
    EXPECT_EQ (idle.getPixelAt (1, 1).getAlpha(), 0);
    EXPECT_EQ (idle.getPixelAt (idle.getWidth() - 2, idle.getHeight() / 2).getAlpha(), 0) << "no arrow";

    sendMouseEnter (*unbound, { 5.0f, 5.0f });
    EXPECT_TRUE (unbound->isHot());
    const auto hover = renderSelector (*unbound);
    EXPECT_EQ (countPaintedPixels (hover), hover.getWidth() * hover.getHeight()) << "filled and framed";
    sendMouseExit (*unbound, { -5.0f, -5.0f });
    EXPECT_FALSE (unbound->isHot());
    EXPECT_EQ (countPaintedPixels (renderSelector (*unbound)), 0);
}
} // namespace
} // namespace qor::test
