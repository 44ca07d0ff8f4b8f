// The panels that pick from a list on a small screen, on a virtual display with the real pointer:
// a click on the screen opens nothing, the open button drops the list down at itself, next
// changes the model on screen once the selection arrived, previous picks the stored impulse
// before the held one, and a lamp of the HD cabinet shows its lit frame only while it is held.

#include "common/ui/lookandfeel/ResourceImage.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorImpulseSlots.h"
#include "effects/model/QorNamedMemBlock.h"
#include "tests/app/XTestKeyboard.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/ui/params/EffectPanelFixture.h"
#include "ui/params/QorEffectEditorRegistry.h"
#include "ui/params/QorImpulseResponseEditor.h"
#include "ui/params/QorIrCabGuitarMonoExEditor.h"
#include "ui/params/QorParamEditorEnum.h"
#include "ui/params/QorParamIrControl.h"
#include "ui/params/QorPhaserEditor.h"

#include <gtest/gtest.h>

namespace qor::test
{
namespace
{
namespace selectorpanelsgui
{
// A snapshot of the top-level windows in the desktop's own order. The tests compare two snapshots
// with ==, so both the members and their order must match; a popup menu shows up as an extra
// entry.
juce::Array<juce::Component*> desktopWindows()
{
    juce::Array<juce::Component*> all;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        all.add (juce::Desktop::getInstance().getComponent (i));
    return all;
}

// Counts the positions at which two images differ. Images of unequal size count as differing
// everywhere: 10 x 4 against 10 x 5 gives 40, without reading a pixel out of range.
int differentPixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return a.getWidth() * a.getHeight();
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}

// Each test calls show() first, which fills shown and panel. The panel edits the same effect
// object that shown points to, so a test clicks on the screen and then reads the outcome from
// shown, from the panel's getters and from the counters in owner.
class SelectorPanelsGuiTest : public OnScreenTest
{
protected:
    void SetUp() override
    {
        OnScreenTest::SetUp();
        window.setBounds (100, 100, 900, 400);
        window.addAndMakeVisible (owner.ownerComponent);
        owner.ownerComponent.setBounds (window.getLocalBounds());
        // show() caps a panel at this same 880 x 350, so the two places must change together.
        owner.paramsPanel.setBounds (10, 40, 880, 350);
        owner.onOff.setOn (true, juce::dontSendNotification);
        // A fatal failure here skips the test body, but TearDown still runs, with panel still
        // null.
        ASSERT_TRUE (xtest.isUsable());
    }

    void TearDown() override
    {
        // A test that stops at a failed ASSERT can leave its list open. The menu goes first, and
        // the messages pumped next let it finish closing while the panel it belongs to still
        // exists.
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessagesFor (50);
        if (panel != nullptr)
            owner.paramsPanel.removeChildComponent (panel.get());
        panel.reset();
        OnScreenTest::TearDown();
    }

    /** The catalogue's effect on its panel at half its face's size, once it reached the screen. */
    template <typename Panel>
    Panel& show (QorEffectTypeId id)
    {
        // A copy, so that what a test changes stays out of the catalogue. The entry is
        // dereferenced at once, so the id must be one the catalogue knows.
        shown = QorEffectInfo::clone (*catalogue.getEffect (id));
        shown->on = 1.0f;
        panel = QorEffectEditorRegistry::getInstance().make (owner, shown);
        // Panel must be the editor class the registry makes for this id. The check is an EXPECT
        // because gtest's ASSERT macros return void and cannot be used in a function that returns
        // a reference.
        auto* typed = dynamic_cast<Panel*> (panel.get());
        EXPECT_NE (typed, nullptr);
        panel->init();
        owner.paramsPanel.addAndMakeVisible (*panel);
        panel->toBack();
        const cmn::ResourceImage face (panel->getBackgroundImage());
        // Each side is halved and then capped on its own: a face of 1000 x 500 gives 500 x 250,
        // while 2000 x 900 gives 880 x 350 and no longer keeps its proportions.
        panel->setBounds (0, 0, juce::jmin (880, face.getImage().getWidth() / 2), juce::jmin (350, face.getImage().getHeight() / 2));
        // Real pointer clicks go to whatever is on the display, so the tests may only start once
        // the panel has been drawn there.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return screenMatches (*panel); })) << xtest.describeScreen();
        return *typed;
    }

    /** The screen's pixels in the area once two grabs in a row agree (the last paint arrived). */
    juce::Image settledGrab (juce::Rectangle<int> area)
    {
        auto last = xtest.grabScreen (area);
        // Three agreeing polls in a row are needed, and a differing one starts the count again:
        // same, same, different, same, same, same ends at the sixth. The result of the wait is not
        // checked, so after a timeout the latest grab is returned.
        int agreeing = 0;
        pumpMessagesUntil ([&] {
            const auto now = xtest.grabScreen (area);
            agreeing = differentPixels (last, now) == 0 ? agreeing + 1 : 0;
            last = now;
            return agreeing >= 3;
        });
        return last;
    }

    /** Whether the component's pixels on screen are what it paints now. */
    bool screenMatches (juce::Component& c)
    {
        const auto area = c.getScreenBounds();
        const auto grabbed = xtest.grabScreen (area);
        juce::Image expected (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        {
            juce::Graphics g (expected);
            c.paintEntireComponent (g, false);
        }
        // Fewer than a tenth of the pixels may differ: for 400 x 200 that is at most 7,999 of
        // 80,000. Validity is tested as well because a null image measures 0 x 0 and would count
        // as having no differences.
        return grabbed.isValid() && differentPixels (grabbed, expected) < area.getWidth() * area.getHeight() / 10;
    }

    const QorEffectFactory catalogue { nullptr };
    // Declared before panel, so it outlives the editor that was made with a reference to it.
    TestPanelOwner owner;
    XTestKeyboard xtest;
    std::shared_ptr<QorEffectInfo> shown;
    std::shared_ptr<QorEffectEditor> panel;
};

TEST_F (SelectorPanelsGuiTest, TheScreenOpensNothingTheOpenButtonDropsTheListAndNextChangesTheScreen)
{
    auto& phaser = show<QorPhaserEditor> (0x160000);
    auto* screen = phaser.getSelectorControl();
    ASSERT_NE (screen, nullptr);
    ASSERT_TRUE (screen->isShowing());
    EXPECT_EQ (phaser.getDisplayText(), "Boss PH-3");
    pumpMessagesFor (50);

    // A click on the screen itself: no list.
    auto before = desktopWindows();
    const auto centre = screen->getScreenBounds().getCentre();
    ASSERT_TRUE (xtest.click (centre.x, centre.y));
    // There is no event to wait for when nothing should happen, so a fixed time is given for a
    // list to appear before the windows are compared.
    pumpMessagesFor (200);
    EXPECT_EQ (desktopWindows(), before);
    EXPECT_FALSE (screen->isPopupActive());

    // The open button: the list drops down at it.
    auto* openButton = phaser.getOpenButton();
    const auto openAt = openButton->getScreenBounds().getCentre();
    ASSERT_TRUE (xtest.click (openAt.x, openAt.y));
    juce::Component* menu = nullptr;
    ASSERT_TRUE (pumpMessagesUntil ([&] {
        // The menu is recognised as a window that was not there before the click, is showing and
        // already has a height.
        for (auto* c : desktopWindows())
            if (! before.contains (c) && c->isShowing() && c->getHeight() > 0)
                menu = c;
        return menu != nullptr;
    })) << xtest.describeScreen();
    // The menu's top may lie above or below the button's bottom edge by the button's height plus
    // 2: for a button 20 high, up to 22 pixels.
    EXPECT_LE (std::abs (menu->getScreenY() - openButton->getScreenBounds().getBottom()), openButton->getHeight() + 2)
        << "at the open button";
    juce::PopupMenu::dismissAllActiveMenus();
    // The next click must wait until the menu is gone, since an open menu would take that click as
    // its own dismissal.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return desktopWindows() == before; }));

    // Next: the model changes, on screen too, once the selection arrived.
    const auto screenArea = screen->getScreenBounds();
    // Grabbed after the menu closed and before the click, so that the later difference comes from
    // the new model and not from the list lying over the screen.
    const auto shownBefore = xtest.grabScreen (screenArea);
    const auto nextAt = phaser.getNextButton()->getScreenBounds().getCentre();
    ASSERT_TRUE (xtest.click (nextAt.x, nextAt.y));
    // The count starts at zero for each test because gtest builds a new fixture, so exactly 1 also
    // shows that the earlier clicks changed no value.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return owner.editorValueChanges == 1; })) << xtest.describeScreen();
    EXPECT_EQ (shown->parameters[0]->getRoundedValue(), 1);
    EXPECT_EQ (phaser.getDisplayText(), "MXR Phase 90");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return differentPixels (shownBefore, xtest.grabScreen (screenArea)) > 20; }));
    EXPECT_TRUE (phaser.getPreviousButton()->isEnabled());
}

TEST_F (SelectorPanelsGuiTest, AHeldLampShowsItsLitFrameOnlyWhileHeldAndChangesNothing)
{
    auto& cab = show<QorIrCabGuitarMonoExEditor> (0x120100);
    // The last microphone's lamp is dark, the chosen one's lit.
    const int microphone = shown->parameters[1]->getRoundedValue();
    // The test holds lamp 3, which must not be the chosen one: a lamp already lit would give no
    // dark frame to compare with.
    ASSERT_NE (microphone, 3);
    auto* lamp = cab.getLed (3);
    ASSERT_NE (lamp, nullptr);
    ASSERT_TRUE (lamp->isShowing());
    ASSERT_FALSE (lamp->getToggleState());
    ASSERT_TRUE (cab.getLed (microphone)->getToggleState());
    const auto area = lamp->getScreenBounds();
    ASSERT_FALSE (area.isEmpty());
    // A point near the window's bottom left corner. The pointer is parked there so that the
    // reference grab shows the lamp without any hover effect.
    const juce::Point<int> away (window.getScreenX() + 5, window.getScreenBounds().getBottom() - 5);
    ASSERT_TRUE (xtest.move (away.x, away.y));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! lamp->isMouseOver(); }));
    const auto dark = settledGrab (area);

    ASSERT_TRUE (xtest.press (area.getCentreX(), area.getCentreY()));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return lamp->isDown(); })) << xtest.describeScreen();
    // More pixels than the lamp is wide must change: a lamp 20 wide needs at least 21, so a few
    // stray pixels do not pass as the lit frame.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return differentPixels (dark, xtest.grabScreen (area)) > area.getWidth(); }));
    // Released over the lamp, which completes a full click; the checks below show that even this
    // leaves the chosen microphone alone.
    ASSERT_TRUE (xtest.release());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! lamp->isDown(); }));
    // Released: the frame it draws is the dark one again, and nothing was switched.
    EXPECT_EQ (cab.getStripFrame (*lamp, lamp->isDown(), lamp->getToggleState()), 0);
    EXPECT_FALSE (lamp->getToggleState());
    EXPECT_EQ (owner.editorValueChanges, 0);
    EXPECT_TRUE (owner.values.empty());
    EXPECT_EQ (shown->parameters[1]->getRoundedValue(), microphone);
}
/** Two stored impulses, in slots 0 and 2. */
class TwoImpulses : public QorImpulseSlots
{
public:
    // Far more slots than are filled, so a search for a neighbour has to pass over empty ones.
    int getNumImpulseSlots() const override { return 100; }
    juce::String getImpulseSlotName (int slot) const override { return at (slot) != nullptr ? at (slot)->getName() : juce::String(); }
    std::int64_t getImpulseSlotSize (int slot) const override
    {
        return at (slot) != nullptr ? (std::int64_t) at (slot)->getData().getSize() : 0;
    }
    std::shared_ptr<QorNamedMemBlock> getImpulse (int slot) override { return at (slot); }

    // The two blocks differ in name and in length, 64 and 96 zero bytes.
    std::shared_ptr<QorNamedMemBlock> alpha = std::make_shared<QorNamedMemBlock> ("Alpha", juce::MemoryBlock (64, true));
    std::shared_ptr<QorNamedMemBlock> beta = std::make_shared<QorNamedMemBlock> ("Beta", juce::MemoryBlock (96, true));

private:
    // Slot 1 is left empty on purpose of the lookup: stepping back from Beta in slot 2 has to skip
    // it to reach Alpha in slot 0. Any other slot, negative ones included, gives null, which the
    // methods above turn into an empty name or a size of 0.
    std::shared_ptr<QorNamedMemBlock> at (int slot) const { return slot == 0 ? alpha : slot == 2 ? beta : nullptr; }
};

TEST_F (SelectorPanelsGuiTest, TheImpulseListOpensAtItsButtonAndPreviousPicksTheStoredImpulseBefore)
{
    TwoImpulses store;
    QorParamIrControl::setImpulseSlots (&store);
    struct Uninstall
    {
        // Runs on every way out, a failed ASSERT included. As uninstall is declared after store,
        // it is destroyed first, so the global pointer is cleared while the store still exists.
        ~Uninstall() { QorParamIrControl::setImpulseSlots (nullptr); }
    } uninstall;

    // The catalogue's effect, holding the second stored impulse.
    const auto& entry = catalogue.getEffect (0x3E0000);
    // Checked before show(), which dereferences the entry without a test of its own.
    ASSERT_NE (entry, nullptr);
    auto* impulse = &show<QorImpulseResponseEditor> (0x3E0000);
    ASSERT_NE (impulse, nullptr);
    // The block and its hash are set together so that the parameter's value matches the impulse it
    // holds. These are plain writes to the effect; the editor is addressed separately afterwards,
    // and the wait confirms that its text followed.
    shown->parameters[0]->memoryBlock = store.beta;
    shown->parameters[0]->value = store.beta->getHash();
    impulse->getSelectorEditor()->setValue (0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return impulse->getDisplayText() == "Beta"; }));
    EXPECT_TRUE (impulse->getPreviousButton()->isEnabled());
    // Beta sits in slot 2, the last filled one, so there is nothing to step forward to although
    // the store reports 100 slots.
    EXPECT_FALSE (impulse->getNextButton()->isEnabled());
    pumpMessagesFor (50);

    const auto before = desktopWindows();
    auto* openButton = impulse->getOpenButton();
    const auto openAt = openButton->getScreenBounds().getCentre();
    ASSERT_TRUE (xtest.click (openAt.x, openAt.y));
    juce::Component* menu = nullptr;
    ASSERT_TRUE (pumpMessagesUntil ([&] {
        for (auto* c : desktopWindows())
            if (! before.contains (c) && c->isShowing() && c->getHeight() > 0)
                menu = c;
        return menu != nullptr;
    })) << xtest.describeScreen();
    EXPECT_LE (std::abs (menu->getScreenY() - openButton->getScreenBounds().getBottom()), openButton->getHeight() + 2);
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return desktopWindows() == before; }));

    const auto previousAt = impulse->getPreviousButton()->getScreenBounds().getCentre();
    ASSERT_TRUE (xtest.click (previousAt.x, previousAt.y));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return owner.editorValueChanges == 1; })) << xtest.describeScreen();
    // Compares pointers: the parameter must share the store's own block, and a copy with equal
    // bytes would fail.
    EXPECT_EQ (shown->parameters[0]->memoryBlock, store.alpha);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return impulse->getDisplayText() == "Alpha"; }));
    // Alpha is the first stored impulse, so the two buttons have swapped their states compared
    // with Beta.
    EXPECT_FALSE (impulse->getPreviousButton()->isEnabled());
    EXPECT_TRUE (impulse->getNextButton()->isEnabled());
}
} // namespace selectorpanelsgui
} // namespace
} // namespace qor::test
