// The tempo-synced time editor on a virtual display: the note-sync button pressed with the real
// pointer, and a note chosen from the opened note list with the real pointer and keyboard.

#include "tests/app/XTestKeyboard.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "tests/ui/params/ParamEditorFixture.h"
#include "ui/params/QorParamEditorTime.h"

#include <gtest/gtest.h>

namespace qor::test
{
namespace
{
class TimeEditorGuiTest : public OnScreenTest
{
protected:
    void SetUp() override
    {
        OnScreenTest::SetUp();
        window.setBounds (200, 300, 400, 300);

        effect = makeEffect (1);
        effect->on = 1.0f;
        auto& time = *effect->parameters[0];
        time.type = QorParamInfo::typeTime;
        time.name = "Time";
        time.maximum = 2013;
        time.tempoCount = 16;
        time.displayOffset = 3;
        time.defaultStep = 454;
        time.label = "ms";
        time.value = 454;

        editor = std::make_shared<QorParamEditorTime> (effect->parameters[0]);
        window.addAndMakeVisible (*editor);
        editor->setBounds (0, 0, 400, 120);
        editor->addListener (&listener);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        if (buttonHeld)
            xtest.release();
        editor.reset();
        OnScreenTest::TearDown();
    }

    /** Presses the note-sync button with the real pointer, waits until the button took the
        press (a press read after the release would find the pointer's button up), releases it
        and waits for the change it reports. */
    void clickSyncButton (int changesAfter)
    {
        auto& button = editor->getSyncToggle();
        const auto at = button.getScreenBounds().getCentre();
        ASSERT_TRUE (buttonHeld = xtest.press (at.x, at.y));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return button.isDown(); })) << xtest.describeScreen().toStdString();
        buttonHeld = false;
        ASSERT_TRUE (xtest.release());
        ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.changes() == changesAfter; }))
            << xtest.describeScreen().toStdString();
    }

    static juce::Array<juce::Component*> desktopWindows()
    {
        juce::Array<juce::Component*> all;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            all.add (juce::Desktop::getInstance().getComponent (i));
        return all;
    }

    std::unique_ptr<TestApp> app = TestApp::create();
    std::shared_ptr<QorEffectInfo> effect;
    std::shared_ptr<QorParamEditorTime> editor;
    RecordingEditorListener listener;
    XTestKeyboard xtest;
    bool buttonHeld = false;
};

TEST_F (TimeEditorGuiTest, TheButtonAndTheOpenedNoteListTakeTheRealPointerAndKeyboard)
{
    ASSERT_TRUE (xtest.isUsable());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return editor->isShowing() && window.getPeer() != nullptr; }));

    // The note-sync button, clicked: the quarter note.
    clickSyncButton (1);
    EXPECT_EQ (effect->parameters[0]->value, 2008.0);
    EXPECT_EQ (editor->getMode(), 1);
    ASSERT_TRUE (editor->getNoteSelector().isShowing());

    // The list opened as a click opens it: its notes in table order, "1/4" selected.
    auto before = desktopWindows();
    editor->getNoteSelector().showPopup();
    juce::Component* menu = nullptr;
    ASSERT_TRUE (pumpMessagesUntil ([&] {
        for (auto* c : desktopWindows())
            if (! before.contains (c) && c->isShowing() && c->getHeight() > 0)
                menu = c;
        return menu != nullptr;
    }));
    juce::Array<juce::Component*> items;
    for (auto* child : menu->getChildren())
        if (child->isVisible() && child->getHeight() > 0)
            items.add (child);
    ASSERT_EQ (items.size(), 16);

    // "1/8" (entry 7), lit by the real pointer and taken with a real Return key.
    const auto eighth = items[7]->getScreenBounds().getCentre();
    ASSERT_TRUE (xtest.move (eighth.x, eighth.y));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return items[7]->isMouseOver (true); })) << xtest.describeScreen().toStdString();
    ASSERT_TRUE (xtest.pressKey ("Return")) << xtest.describeScreen().toStdString();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.changes() == 2; })) << xtest.describeScreen().toStdString();
    EXPECT_EQ (effect->parameters[0]->value, 2005.0);
    EXPECT_EQ (editor->getValueText(), "Note sync, 1/8");
    EXPECT_EQ (editor->getNameLabel().getText(), "Note sync:");

    // Clicked again: back to the default time on the knob.
    clickSyncButton (3);
    EXPECT_EQ (effect->parameters[0]->value, 454.0);
    EXPECT_TRUE (editor->getKnob().isShowing());
    EXPECT_EQ (editor->getNameLabel().getText(), "Time:");
}

TEST_F (TimeEditorGuiTest, TheKnobRepaintsWhenTheSettingsChange)
{
    int paints = 0;
    editor->getKnob().paintHook = [&paints] (juce::Graphics&) {
        ++paints;
        return false;
    };
    ASSERT_TRUE (pumpMessagesUntil ([&] { return paints > 0; }));
    auto* settings = app->getSettings();
    ASSERT_NE (settings, nullptr);
    const auto before = paints;
    settings->setValue ("qor.test.any.key", juce::Random::getSystemRandom().nextInt());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return paints > before; }));
}
} // namespace
} // namespace qor::test
