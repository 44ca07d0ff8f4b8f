// A text field opened once its window has the keyboard keeps it, also when the display moved the
// keyboard elsewhere a moment before and the window has not yet heard of it (a click on a menu
// does that; on a loaded machine the menu's command runs before the window reads the change).
#include "ui/main/QorWindowKeyboard.h"

#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
struct FocusableBox : public juce::Component
{
    FocusableBox() { setWantsKeyboardFocus (true); }
};

/** A top-level window with a focusable box and a name whose field the action opens (the field
    closes when it loses the keyboard, as the preset names' fields do). */
struct TestWindow : public juce::Component
{
    explicit TestWindow (juce::Rectangle<int> area)
    {
        addAndMakeVisible (box);
        addAndMakeVisible (name);
        name.setText ("name", juce::dontSendNotification);
        setBounds (area);
        box.setBounds (0, 0, 100, 30);
        name.setBounds (0, 40, 200, 24);
        addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible (true);
    }
    ~TestWindow() override { removeFromDesktop(); }

    FocusableBox box;
    juce::Label name;
};

class QorWindowKeyboardTest : public ::testing::Test
{
protected:
    /** Gives the window the display's keyboard and its box the window's. */
    static bool focus (TestWindow& window)
    {
        window.getPeer()->grabFocus();
        return qor::test::pumpMessagesUntil ([&] {
            if (window.getPeer()->isFocused() && ! window.box.hasKeyboardFocus (false))
                window.box.grabKeyboardFocus();
            return window.getPeer()->isFocused() && window.box.hasKeyboardFocus (false);
        });
    }
};

TEST_F (QorWindowKeyboardTest, AFieldOpenedAfterTheDisplayMovedTheKeyboardAwayKeepsIt)
{
    TestWindow main ({ 100, 100, 300, 200 });
    TestWindow other ({ 500, 100, 300, 200 });
    ASSERT_TRUE (focus (main));

    // The display moves the keyboard to the other window; the main window has not read the
    // change yet, so its box still holds the keyboard as far as it knows.
    other.getPeer()->grabFocus();
    ASSERT_TRUE (main.box.hasKeyboardFocus (false));

    bool focusedWhenRun = false;
    bool ran = false;
    qor::whenWindowHasKeyboard (main.box, [&] {
        ran = true;
        focusedWhenRun = main.getPeer()->isFocused();
        main.name.showEditor();
    });
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return ran; }));
    EXPECT_TRUE (focusedWhenRun) << "the field opened while the display's keyboard was elsewhere";

    // Whatever the display still had to tell the window has arrived: the field keeps the keys.
    qor::test::pumpMessagesFor (300);
    EXPECT_TRUE (main.getPeer()->isFocused());
    auto* field = main.name.getCurrentTextEditor();
    ASSERT_NE (field, nullptr) << "the field closed when the window heard of the change";
    EXPECT_TRUE (field->hasKeyboardFocus (false));
}

TEST_F (QorWindowKeyboardTest, WithTheKeyboardInTheWindowTheActionRunsAtOnce)
{
    TestWindow main ({ 100, 100, 300, 200 });
    ASSERT_TRUE (focus (main));
    bool ran = false;
    qor::whenWindowHasKeyboard (main.box, [&] { ran = true; });
    EXPECT_TRUE (ran);
}
} // namespace
