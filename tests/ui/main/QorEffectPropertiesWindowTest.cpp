// The properties bubble on a real editor screen under a virtual display: the screen opens it for
// an effect, a click on a listed cell and on "Go To Preset" moves the screen to that cell once the
// bubble has gone (after the save question), the favourite switch ranks the effect type in the
// effects page's catalogue, and nothing acts for a screen that is gone.
#include "common/ui/dialogs/CallOutDialog.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "engine/device/QorPresetData.h"
#include "tests/common/ui/SyntheticMouse.h"
#include "tests/ui/main/EditorScreenFixture.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorEffectProperties.h"
#include "ui/main/QorEffectPropertiesComp.h"
#include "ui/main/QorEffectsListEditor.h"
#include "ui/main/QorRightSideBar.h"

namespace qor::test
{
namespace
{
// Drives the properties bubble from a real editor screen through to its effect on device and
// catalogue. A test fills cells, makes the screen, opens the bubble and clicks in it; the action
// runs later from the message loop, so results are awaited with pumpMessagesUntil and not read
// straight after the click. The fixture answers the save question itself and notes whether the
// bubble was still there when it was asked. Screen, bubble and test effects depend on the device,
// which is why they are taken down in a set order.
class EffectPropertiesWindow : public EditorScreenFixture
{
public:
    void SetUp() override
    {
        EditorScreenFixture::SetUp();
        // With auto-save off, leaving an edited cell reaches the save question, which the tests
        // answer and count.
        app->getSettings()->setValue (QorEditorManager::autoSaveKey, false);
        // Needs the device's catalogue, so it comes after the base set-up. The tests use types 0
        // and 1, hence the check for at least two ids.
        effects = std::make_unique<TestEffects> (*device->getEffectFactory());
        ASSERT_GE (effects->ids.size(), 2u);
    }

    void TearDown() override
    {
        // Bubbles go first, and the flush lets their delayed closing finish while the screen still
        // exists. The screen follows, then the test effects, and the base fixture with the device
        // comes last.
        cmn::CallOutDialog::dismissAllModalCallOuts();
        flushMessages();
        screen.reset();
        flushMessages();
        effects.reset();
        EditorScreenFixture::TearDown();
    }

    QorEditorManager& makeScreen()
    {
        screen = std::make_unique<QorEditorManager> (manager);
        screen->setSize (1200, 800);
        screen->setSavePromptFunction ([this] (QorEditorManager::SavePrompt&) {
            // Noted at the moment of the question: true if a call-out is still modal or the
            // content component still exists.
            promptsWithBubbleOpen.push_back (! cmn::CallOutDialog::getModalCallOuts().isEmpty() || openContent != nullptr);
            return promptAnswer;
        });
        // The screen catches up with the current cell through messages, so a test must not start
        // before it shows that cell and has its snapshot. EXPECT is used because ASSERT cannot
        // return from a function with a result.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return screen->getShownCell() == manager->getCurrentCell() && screen->getSnapshot() != nullptr; }));
        flushMessages();
        return *screen;
    }

    std::shared_ptr<QorEffectInfo> makeEffect (int which) const { return effects->make (*device->getEffectFactory(), which, true); }

    void putPreset (int cell, const juce::String& name, int which)
    {
        // The preset's chain is this one effect, so the cell turns up in the list for that type.
        auto p = device->createPresetData ({});
        p->name = name;
        p->chain.items = { makeEffect (which) };
        device->setCellData (cell, p, nullptr, true);
    }

    /** Opens the bubble for an effect of the test type `which` and returns its content. */
    QorEffectPropertiesComp* open (int which)
    {
        EXPECT_TRUE (screen->showEffectProperties (makeEffect (which), { 300, 200, 60, 24 }));
        const auto callOuts = cmn::CallOutDialog::getModalCallOuts();
        // A wrong count is recorded here and null returned; callers must check the result before
        // using it.
        EXPECT_EQ (callOuts.size(), 1);
        if (callOuts.size() != 1)
            return nullptr;
        auto* content = dynamic_cast<QorEffectPropertiesComp*> (&callOuts[0]->getContent());
        // The SafePointer turns null when the component is deleted, which is how bubbleGone learns
        // that the content has really gone.
        openContent = content;
        return content;
    }

    bool bubbleGone()
    {
        // Both conditions are needed: a call-out can stop being modal before its content is
        // destroyed.
        return cmn::CallOutDialog::getModalCallOuts().isEmpty() && openContent == nullptr;
    }

    /** A click, as the mouse gives it, on a row of the list. */
    static void clickRow (QorEffectPropertiesComp& content, int row)
    {
        auto& list = *content.getPresetList();
        // Null for a row scrolled out of view, so callers bring the row on screen first. The
        // ASSERT leaves just this helper, and the caller still has to check that the row was
        // selected.
        auto* rowComp = list.getComponentForRowNumber (row);
        ASSERT_NE (rowComp, nullptr);
        sendMouseDown (*rowComp, { 20.0f, 5.0f });
        sendMouseUp (*rowComp, { 20.0f, 5.0f }, { 20.0f, 5.0f });
    }

    /** The list's row of a cell; -1 when the cell is not listed. */
    static int rowOf (const QorEffectPropertiesComp& content, int cell)
    {
        // Other cells of the device may use the type as well, so tests look a row up by its cell
        // and do not assume an index.
        const auto& presets = content.getProperties().presets;
        for (size_t row = 0; row < presets.size(); ++row)
            if (presets[row].cell == cell)
                return (int) row;
        return -1;
    }

    QorEffectFactory& catalogue() const { return *device->getEffectFactory(); }

    std::unique_ptr<TestEffects> effects;
    std::unique_ptr<QorEditorManager> screen;
    juce::Component::SafePointer<juce::Component> openContent;
    std::vector<bool> promptsWithBubbleOpen;
    // Read each time the question is asked, so a test can change it after the screen is made; 3
    // cancels and keeps the current cell.
    int promptAnswer = 2; // discard the edits and go on
};

TEST_F (EffectPropertiesWindow, TheScreenShowsTheBubbleTitledWithTheNameAtTheArea)
{
    auto& s = makeScreen();
    putPreset (12, "Clean Twelve", 0);
    const auto shown = makeEffect (0);
    ASSERT_TRUE (s.showEffectProperties (shown, { 200, 200, 60, 24 }));

    const auto callOuts = cmn::CallOutDialog::getModalCallOuts();
    ASSERT_EQ (callOuts.size(), 1);
    EXPECT_EQ (callOuts[0]->getName(), "\"" + shown->name + "\" properties");
    EXPECT_EQ (callOuts[0]->getTargetArea(), juce::Rectangle<int> (200, 200, 60, 24));
    auto* content = dynamic_cast<QorEffectPropertiesComp*> (&callOuts[0]->getContent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getProperties().typeId, (int) shown->typeId);
    ASSERT_EQ (content->getNumRows(), 1);
    // Compares the end of the row text, so the check does not depend on the label style in force
    // for cell 12.
    EXPECT_TRUE (content->getNameForRow (0).endsWith ("  Clean Twelve")) << content->getNameForRow (0);
    EXPECT_EQ (content->getWidth(), 380);

    cmn::CallOutDialog::dismissAllModalCallOuts();
    // Dismissing takes effect through the message loop, so the list of call-outs is empty only
    // after the flush.
    flushMessages();
    EXPECT_TRUE (cmn::CallOutDialog::getModalCallOuts().isEmpty());
}

TEST_F (EffectPropertiesWindow, NoEffectOrAClosedDeviceShowsNothing)
{
    auto& s = makeScreen();
    EXPECT_FALSE (s.showEffectProperties (nullptr, { 10, 10, 40, 20 }));
    EXPECT_TRUE (cmn::CallOutDialog::getModalCallOuts().isEmpty());

    // Made while the device is open, because makeEffect reads the device's catalogue.
    const auto shown = makeEffect (0);
    device.reset();
    manager->closeDevice();
    flushMessages();
    EXPECT_FALSE (s.showEffectProperties (shown, { 10, 10, 40, 20 }));
    EXPECT_TRUE (cmn::CallOutDialog::getModalCallOuts().isEmpty());
}

TEST_F (EffectPropertiesWindow, GoToPresetMovesToTheClickedCellAfterTheBubbleHasGone)
{
    putPreset (4, "Four", 1);
    putPreset (9, "Nine", 1);
    putPreset (30, "Thirty", 1);
    auto& s = makeScreen();
    // Starting on cell 9 would make the wait below succeed without any move.
    ASSERT_NE (manager->getCurrentCell(), 9);
    // An edit, so that leaving the cell asks first.
    s.presetNameChanged ("Edited");
    flushMessages();
    ASSERT_TRUE (s.isModified());

    auto* content = open (1);
    ASSERT_NE (content, nullptr);
    // The cells listed in order, the three put there among them.
    const int row = rowOf (*content, 9);
    ASSERT_GT (row, rowOf (*content, 4));
    ASSERT_GE (rowOf (*content, 4), 0);
    ASSERT_GT (rowOf (*content, 30), row);
    auto& go = *content->getGoToPresetButton();
    EXPECT_FALSE (go.isEnabled());
    // Needed before the click: the list shows four rows, and a row further down would have no
    // component to click.
    content->getPresetList()->scrollToEnsureRowIsOnscreen (row);
    clickRow (*content, row);
    ASSERT_TRUE (content->getPresetList()->isRowSelected (row));
    ASSERT_TRUE (go.isEnabled());

    // triggerClick posts the click as a message, so nothing has happened yet when it returns.
    go.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return manager->getCurrentCell() == 9; })) << manager->getCurrentCell();
    EXPECT_TRUE (bubbleGone());
    // One entry means one question, and false means that neither call-out nor content was left
    // when it came.
    EXPECT_EQ (promptsWithBubbleOpen, std::vector<bool> { false }) << "asked once, with the bubble gone";
    // The manager changes cell first and the screen follows later, hence a second wait.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return s.getShownCell() == 9; }));
    // The preset list has a row per cell, so cell 9 is row 9.
    EXPECT_EQ (s.getPresetListEditor()->getListBox().getSelectedRow(), 9);
}

TEST_F (EffectPropertiesWindow, CancellingTheSaveQuestionStaysOnTheCell)
{
    putPreset (9, "Nine", 1);
    auto& s = makeScreen();
    const int before = manager->getCurrentCell();
    ASSERT_NE (before, 9);
    s.presetNameChanged ("Edited");
    flushMessages();
    // Set after the screen was made, yet in time, because the prompt function reads the member
    // when it is called.
    promptAnswer = 3;

    auto* content = open (1);
    ASSERT_NE (content, nullptr);
    content->getPresetList()->selectRow (rowOf (*content, 9));
    content->getGoToPresetButton()->triggerClick();
    // A cancelled move changes no cell to wait for, so the question itself is the signal. The
    // flush after it gives a wrong move the chance to happen before the cell is checked.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! promptsWithBubbleOpen.empty(); }));
    flushMessages();
    EXPECT_TRUE (bubbleGone());
    EXPECT_EQ (manager->getCurrentCell(), before);
    EXPECT_TRUE (s.isModified());
}

TEST_F (EffectPropertiesWindow, TheFavouriteSwitchRanksTheTypeInTheEffectsPagesCatalogue)
{
    auto& s = makeScreen();
    ASSERT_NE (s.getRightSideBar(), nullptr);
    ASSERT_NE (s.getRightSideBar()->getEffectsPage(), nullptr);
    // Page and device must share one catalogue object; otherwise the ranks checked below would say
    // nothing about what the page lists.
    ASSERT_EQ (s.getRightSideBar()->getEffectsPage()->getEffectFactory().get(), &catalogue());
    const auto typeId = (std::int32_t) effects->ids[0];
    // A reference to the catalogue's own entry, so its rank shows changes made through the bubble.
    auto& entry = *catalogue().getEffect (typeId);

    struct Case
    {
        int rank, expected;
    };
    // Any positive rank drops to 0, and 0 rises to 1: the switch turns 3 and 9 alike into 0, and
    // the former rank is not kept.
    for (const auto c : { Case { 3, 0 }, Case { 0, 1 }, Case { 9, 0 } })
    {
        SCOPED_TRACE (c.rank);
        catalogue().setEffectRank (typeId, c.rank);
        // The rank has to be in place before the bubble opens, because the switch takes its state
        // from the record built then.
        flushMessages();
        ASSERT_EQ (entry.rank, c.rank);

        auto* content = open (0);
        ASSERT_NE (content, nullptr);
        ASSERT_NE (content->getFavouriteSwitch(), nullptr);
        EXPECT_EQ (content->getFavouriteSwitch()->getToggleState(), c.rank > 0);
        content->getFavouriteSwitch()->triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return entry.rank == c.expected; }));
        // Flipping the switch also closes the bubble, so the next case opens a new one with a new
        // record.
        EXPECT_TRUE (bubbleGone());
        // The favourites list must agree with the rank: it holds the type exactly when the rank is
        // above zero.
        EXPECT_EQ (catalogue().getFavourites().contains (typeId), c.expected > 0);
    }

    // A type the catalogue does not know, and no catalogue, would be made a favourite.
    EXPECT_EQ (QorEffectPropertiesComp::newFavouriteRank (&catalogue(), 0x7ffffff0), 1);
    EXPECT_EQ (QorEffectPropertiesComp::newFavouriteRank (nullptr, typeId), 1);
}

TEST_F (EffectPropertiesWindow, ClosingTheBubbleOtherwiseDoesNothing)
{
    putPreset (9, "Nine", 1);
    auto& s = makeScreen();
    const int before = manager->getCurrentCell();
    const auto typeId = (std::int32_t) effects->ids[1];
    const auto rank = catalogue().getEffect (typeId)->rank;

    auto* content = open (1);
    ASSERT_NE (content, nullptr);
    // A row is selected but the button is not pressed, so the selection alone must not count as a
    // choice when the bubble closes.
    content->getPresetList()->selectRow (rowOf (*content, 9));
    cmn::CallOutDialog::dismissAllModalCallOuts();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return bubbleGone(); }));
    // Once the bubble is gone, the remaining messages are handled too, so that a late action would
    // show in the checks below.
    flushMessages();
    EXPECT_EQ (manager->getCurrentCell(), before);
    EXPECT_EQ (catalogue().getEffect (typeId)->rank, rank);
    // Closing asks no save question, as no cell is left.
    EXPECT_TRUE (promptsWithBubbleOpen.empty());
    (void) s;
}

TEST_F (EffectPropertiesWindow, AnActionForAScreenThatIsGoneDoesNothing)
{
    putPreset (9, "Nine", 1);
    makeScreen();
    const int before = manager->getCurrentCell();
    const auto typeId = (std::int32_t) effects->ids[1];
    // Starting at 0 makes a stray toggle visible, since it would set the rank to 1.
    catalogue().setEffectRank (typeId, 0);
    flushMessages();

    // Go To Preset chosen, then the screen goes before the bubble does.
    auto* content = open (1);
    ASSERT_NE (content, nullptr);
    content->getPresetList()->selectRow (rowOf (*content, 9));
    content->getGoToPresetButton()->triggerClick();
    // The click is still waiting in the message queue when the screen is destroyed, so the action
    // later finds no screen to act on.
    screen.reset();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return bubbleGone(); }));
    flushMessages();
    EXPECT_EQ (manager->getCurrentCell(), before);

    // The favourite switch likewise.
    makeScreen();
    // Opening goes through the screen, so a new one had to be made first; the earlier content
    // pointer is stale by now and is replaced here.
    content = open (1);
    ASSERT_NE (content, nullptr);
    content->getFavouriteSwitch()->triggerClick();
    screen.reset();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return bubbleGone(); }));
    flushMessages();
    EXPECT_EQ (catalogue().getEffect (typeId)->rank, 0);

    // The actions themselves do nothing without a screen.
    QorEffectPropertiesComp::runAction (nullptr, QorEffectPropertiesComp::goToPresetAction, 9);
    // The last argument depends on the action: a cell number for Go To Preset, a type id for the
    // favourite.
    QorEffectPropertiesComp::runAction (nullptr, QorEffectPropertiesComp::toggleFavouriteAction, typeId);
    EXPECT_EQ (manager->getCurrentCell(), before);
    EXPECT_EQ (catalogue().getEffect (typeId)->rank, 0);
}
} // namespace
} // namespace qor::test
