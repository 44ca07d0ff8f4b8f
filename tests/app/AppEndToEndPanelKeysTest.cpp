// Return after a click on a knob of an effect's picture panel, in the real program: the knob
// takes no keyboard focus, and neither do the panel's picture buttons (footswitch, lamp,
// controller assignment, effect menu), so Return clicks none of them: no controller window opens
// and the effect is switched neither off nor on.
#include "tests/app/EndToEndSandbox.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
using qor::test::ChildProgram;
using qor::test::latestRectangle;
using qor::test::lineTimeoutMs;
using qor::test::Sandbox;
using qor::test::waitForLineFrom;
using qor::test::writeInput;

/** A panel of cell 0's chain: the item whose panel shows. */
struct PanelKeyCase
{
    const char* what;
    int item;
};

/** Presses and releases the pointer in the middle of the area, the button staying down until the
    program took the press and the release reported. */
bool clickPanelPart (ChildProgram& app, qor::test::XTestKeyboard& hands, juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return false;
    const int mark = app.getLines().size();
    if (! hands.press (area.getCentreX(), area.getCentreY()))
        return false;
    const bool pressed = waitForLineFrom (app, "mouse down ", mark, true) >= 0;
    const bool released = hands.release();
    return pressed && released && waitForLineFrom (app, "mouse up ", mark, true) >= 0;
}
} // namespace

TEST (ApplicationEndToEndPanelKeys, ReturnAfterAClickOnAPanelKnobOpensNoWindowAndSwitchesNothing)
{
    qor::test::XTestKeyboard hands;
    ASSERT_TRUE (hands.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    qor::test::storeCurrentCell (sandbox, 0);
    writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    const auto lines = [&app] { return app.getLines().joinIntoString ("\n"); };
    const auto window = qor::test::waitForEditorOnCellZero (app, hands);
    ASSERT_NE (window, 0u) << "the editor page on cell 0 never showed in a window\n" << lines();

    // Which of the panel's buttons lies topmost depends on the panel's picture: the first
    // focusable child in reading order is the one the focus fell to. The compressor, shown at the
    // start, comes second so that its click shows its panel anew.
    const PanelKeyCase cases[] = {
        { "the cabinet, its controller-assign button topmost", 2 },
        { "the compressor, its lamp topmost", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto itemPrefix = "chain item " + juce::String (c.item) + " ";
        ASSERT_GE (waitForLineFrom (app, itemPrefix, 0, true), 0) << lines();

        // The item clicked in the chain: its panel shows, once more when the selection came back
        // from the device as an undoable step; its knob is clicked after that.
        int mark = app.getLines().size();
        ASSERT_TRUE (clickPanelPart (app, hands, latestRectangle (app, itemPrefix))) << lines();
        const auto shownLine = "shown " + juce::String (c.item) + " ";
        const int firstShown = waitForLineFrom (app, shownLine, mark, true);
        ASSERT_GE (firstShown, 0) << lines();
        const int shown = waitForLineFrom (app, shownLine, firstShown + 1, true);
        ASSERT_GE (shown, 0) << lines();
        // "shown <item> 1|0": on or off.
        const auto stateBefore = app.getLines()[shown];
        ASSERT_GE (waitForLineFrom (app, "param bounds 0 ", firstShown, true), 0) << lines();
        ASSERT_TRUE (clickPanelPart (app, hands, latestRectangle (app, "param bounds 0 ", firstShown))) << lines();

        // Return, then the lobby's key and Escape back: both steps reach the window only when no
        // window took the keyboard, and once the editor page is back whatever Return set off has
        // been reported.
        mark = app.getLines().size();
        ASSERT_TRUE (hands.focusWindow (window));
        ASSERT_TRUE (hands.pressKey ("Return"));
        ASSERT_TRUE (hands.pressKey ("F2"));
        const int lobby = waitForLineFrom (app, "lobby page ", mark, true);
        for (int i = mark; i < app.getLines().size(); ++i)
            EXPECT_FALSE (app.getLines()[i].startsWith ("controllers window ")) << "Return opened the controller window\n" << lines();
        ASSERT_GE (lobby, 0) << lines();
        ASSERT_TRUE (hands.pressKey ("Escape"));
        ASSERT_GE (waitForLineFrom (app, "page editor", lobby), 0) << lines();

        for (int i = mark; i < app.getLines().size(); ++i)
        {
            const auto& line = app.getLines()[i];
            EXPECT_FALSE (line.startsWith ("controllers window ")) << "Return opened the controller window\n" << lines();
            EXPECT_FALSE (line.startsWith ("effect " + juce::String (c.item) + " ")) << "Return switched the effect\n" << lines();
            EXPECT_FALSE (line.startsWith (shownLine) && line != stateBefore) << "Return switched the effect\n" << lines();
        }
    }

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << lines();
}
