// The main window's keyboard focus: the shortcut keys listen on the content, so the focus the
// window itself is given (by the system, with nothing inside focused) goes on to the content.
#include "app/QorClientWnd.h"
#include "app/QorFrameWindow.h"
#include "app/QorMain.h"
#include "tests/app/AppFixture.h"
#include "tests/support/MessagePump.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorImpulsesListEditor.h"
#include "ui/main/QorRightSideBar.h"

#include <gtest/gtest.h>

namespace
{
using qor::QorMain;

class FrameWindowFocusTest : public qor::test::QorMainFixture
{
protected:
    /** Starts the program to its editor page on screen, the first-run steps switched off. */
    qor::QorFrameWindow* startOnScreen()
    {
        auto& app = *QorMain::getInstance();
        auto* settings = app.getSettings();
        settings->setValue ("qor.dont.show.quick-start", true);
        settings->setValue ("qor.audio.device.selected", true);
        app.initialise();
        app.start ({});
        if (! qor::test::pumpMessagesUntil ([this] { return client() != nullptr && client()->getEditorScreen() != nullptr; }, 20000))
            return nullptr;
        auto* frame = dynamic_cast<qor::QorFrameWindow*> (app.getMainWindow());
        if (frame == nullptr || ! qor::test::pumpMessagesUntil ([frame] { return frame->isShowing() && frame->getPeer() != nullptr; }))
            return nullptr;
        return frame;
    }

    static qor::QorClientWnd* client() { return dynamic_cast<qor::QorClientWnd*> (QorMain::getInstance()->getMainClient()); }
};

TEST_F (FrameWindowFocusTest, TheFocusGivenToTheWindowGoesToItsContentAndTheKeysWork)
{
    auto* frame = startOnScreen();
    ASSERT_NE (frame, nullptr);

    // However the focus was before, the window's own focus ends inside the content.
    for (int round = 0; round < 2; ++round)
    {
        frame->grabKeyboardFocus();
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return client()->hasKeyboardFocus (true); })) << round;
        EXPECT_FALSE (frame->hasKeyboardFocus (false)) << round;
        client()->getEditorScreen()->grabKeyboardFocus();
    }

    // The keys reach the commands from where the focus now is: Ctrl+Down steps a bank.
    frame->grabKeyboardFocus();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    ASSERT_NE (focused, nullptr);
    auto manager = QorMain::getAdapter()->getDeviceManager();
    manager->getDevice()->setCurrentCell (1, nullptr);
    ASSERT_EQ (manager->getCurrentCell(), 1);
    auto* peer = frame->getPeer();
    ASSERT_NE (peer, nullptr);
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (manager->getCurrentCell(), 4);
}

TEST_F (FrameWindowFocusTest, TheWindowsPresetStepsWorkWhileTheImpulseListHoldsTheFocus)
{
    // A click, a slot's menu or the import dialog it opens leaves the focus in the impulse list;
    // Shift and Ctrl with Up or Down still step through the presets and leave the slot selected.
    auto* frame = startOnScreen();
    ASSERT_NE (frame, nullptr);

    auto* editor = client()->getEditorScreen();
    editor->showImpulsesPage();
    auto* page = dynamic_cast<qor::QorImpulsesListEditor*> (editor->getRightSideBar()->getImpulsesPage().get());
    ASSERT_NE (page, nullptr);
    auto& list = page->getListBox();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return list.isShowing(); }));
    list.selectRow (2);
    list.grabKeyboardFocus();
    ASSERT_TRUE (list.hasKeyboardFocus (true));

    auto manager = QorMain::getAdapter()->getDeviceManager();
    manager->getDevice()->setCurrentCell (1, nullptr);
    auto* peer = frame->getPeer();
    const juce::KeyPress presetDown (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0);
    for (int expected : { 2, 3, 4 })
    {
        EXPECT_TRUE (peer->handleKeyPress (presetDown));
        EXPECT_EQ (manager->getCurrentCell(), expected);
    }
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (manager->getCurrentCell(), 3);
    EXPECT_EQ (list.getSelectedRow(), 2);

    // Plain Down still moves the slot selection.
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (list.getSelectedRow(), 3);
    EXPECT_EQ (manager->getCurrentCell(), 3);
}
} // namespace
