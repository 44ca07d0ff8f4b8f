// An effect's properties in the real program: on the first cell the player right-clicks the
// Compressor in the chain with the real pointer, takes the menu's last entry "Properties" with the
// keys (Up, Return), clicks the second of the presets the bubble lists and then "Go To Preset";
// the program moves to that cell (nothing was edited, so nothing is asked).
#include "tests/app/EndToEndSandbox.h"

#include <gtest/gtest.h>

#include <csignal>

namespace effectPropertiesEndToEnd
{
using qor::test::ChildProgram;
using qor::test::lineTimeoutMs;
using qor::test::Sandbox;
using qor::test::waitForLineFrom;
using qor::test::waitForMainWindow;
using qor::test::writeInput;

constexpr juce::int32 compressorTypeId = 0x00050000;

/** A click as a hand gives it: the button stays down until the program took the press. */
bool clickAndWait (ChildProgram& app, qor::test::XTestKeyboard& hands, juce::Point<int> at, int button = 1)
{
    const int mark = app.getLines().size();
    if (! hands.press (at.x, at.y, button))
        return false;
    if (waitForLineFrom (app, "mouse down ", mark, true) < 0)
        return false;
    return hands.release (button);
}

TEST (ApplicationEndToEndEffectProperties, GoToPresetFromTheCompressorsPropertiesMovesToTheListedCell)
{
    qor::test::XTestKeyboard hands;
    ASSERT_TRUE (hands.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    qor::test::storeCurrentCell (sandbox, 0);
    writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    const auto lines = [&app] { return app.getLines().joinIntoString ("\n"); };
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << lines();
    ASSERT_TRUE (app.waitForLine ("cell 0 ", lineTimeoutMs, true)) << lines();
    const auto window = waitForMainWindow (app, hands);
    ASSERT_NE (window, 0u) << "the program's window never showed";
    ASSERT_TRUE (hands.focusWindow (window));

    // The first effect of the chain is the Compressor.
    const auto compressorLine = "chain item 0 0x" + juce::String::toHexString (compressorTypeId).paddedLeft ('0', 8) + " ";
    ASSERT_GE (waitForLineFrom (app, compressorLine, 0, true), 0) << lines();
    const auto compressor = qor::test::latestRectangle (app, "chain item 0 ", 0);
    ASSERT_FALSE (compressor.isEmpty());

    // Its menu from a right-click; once it takes input, Up reaches its last entry.
    int mark = app.getLines().size();
    ASSERT_TRUE (clickAndWait (app, hands, compressor.getCentre(), 3)) << lines();
    ASSERT_GE (waitForLineFrom (app, "popup menu ", mark, true), 0) << lines() << "\n" << hands.describeScreen();
    const int lastEntry = app.waitForLineMatching ([] (const juce::String& l) { return l.startsWith ("popup-item ") && l.endsWith (" Properties"); },
                                                   lineTimeoutMs, mark);
    ASSERT_GE (lastEntry, 0) << lines();
    mark = app.getLines().size();
    ASSERT_TRUE (hands.pressKey ("Up"));
    ASSERT_TRUE (hands.pressKey ("Return"));

    // The bubble lists at least two cells; its list and button are reported before it says so.
    const int opened = waitForLineFrom (app, "properties " + juce::String (compressorTypeId) + " ", mark, true);
    ASSERT_GE (opened, 0) << lines() << "\n" << hands.describeScreen();
    const auto rows = juce::StringArray::fromTokens (app.getLines()[opened], " ", {})[2].getIntValue();
    ASSERT_GE (rows, 2) << app.getLines()[opened];
    const auto list = qor::test::latestRectangle (app, "bounds properties list ", mark);
    const auto go = qor::test::latestRectangle (app, "bounds properties go ", mark);
    ASSERT_FALSE (list.isEmpty()) << lines();
    ASSERT_FALSE (go.isEmpty()) << lines();

    // The list shows four rows inside its one-pixel outline: the second row's middle.
    const int rowHeight = list.getHeight() / 4;
    const juce::Point<int> secondRow (list.getCentreX(), list.getY() + 1 + rowHeight + rowHeight / 2);
    ASSERT_TRUE (clickAndWait (app, hands, secondRow)) << lines() << "\n" << hands.describeScreen();
    mark = app.getLines().size();
    ASSERT_TRUE (clickAndWait (app, hands, go.getCentre())) << lines();

    // Nothing was edited: the program moves to cell 1 without a question.
    ASSERT_GE (waitForLineFrom (app, "cell 1 ", mark, true), 0) << lines() << "\n" << hands.describeScreen();
    for (int i = mark; i < app.getLines().size(); ++i)
        EXPECT_FALSE (app.getLines()[i].startsWith ("alert ")) << app.getLines()[i];

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << lines();
}
} // namespace effectPropertiesEndToEnd
