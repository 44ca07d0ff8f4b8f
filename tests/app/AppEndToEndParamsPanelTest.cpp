// The parameters panel in the real program: a player on the first cell clicks the amp in the
// chain, drags its first knob (Gain) upwards with the real pointer, hears the louder sound in the
// capture, and takes it back with Ctrl+Z; and the knob's parameter menu, opened with a right-click
// of the real pointer, resets the knob as one undo step and opens the controller assignments.
#include "tests/app/EndToEndSandbox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <functional>

namespace
{
using qor::test::capturedSamples;
using qor::test::ChildProgram;
using qor::test::inputSeconds;
using qor::test::lineTimeoutMs;
using qor::test::loopAlignedStart;
using qor::test::rate;
using qor::test::Sandbox;
using qor::test::waitForCapture;
using qor::test::latestRectangle;
using qor::test::waitForLineFrom;
using qor::test::waitForMainWindow;
using qor::test::writeInput;

double levelDb (const float* samples, juce::int64 start, int length)
{
    double sum = 0.0;
    for (int i = 0; i < length; ++i)
        sum += (double) samples[start + i] * samples[start + i];
    return 10.0 * std::log10 (sum / length + 1.0e-20);
}

/** Waits until the program holds the keyboard ("keyboard window" its latest state line): a menu
    closes itself at once while none of the program's windows has the focus. */
bool waitForProgramFocus (ChildProgram& app)
{
    const auto& lines = app.getLines();
    for (int i = lines.size(); --i >= 0;)
        if (lines[i].startsWith ("keyboard "))
        {
            if (lines[i] == "keyboard window")
                return true;
            return app.waitForLineMatching ([] (const juce::String& l) { return l == "keyboard window"; }, lineTimeoutMs, i + 1) >= 0;
        }
    return app.waitForLineMatching ([] (const juce::String& l) { return l == "keyboard window"; }, lineTimeoutMs) >= 0;
}

/** The item of a menu reported from `from` on whose text matches; its line's index, -1 after the
    time-out. */
int waitForMenuItem (ChildProgram& app, const std::function<bool (const juce::String&)>& textMatches, int from)
{
    return app.waitForLineMatching (
        [&textMatches] (const juce::String& line) {
            if (! line.startsWith ("popup-item "))
                return false;
            auto words = juce::StringArray::fromTokens (line, " ", {});
            words.removeRange (0, 5);
            return textMatches (words.joinIntoString (" "));
        },
        lineTimeoutMs, from);
}

/** Where a "popup-item x y w h <text>" line's item lies on the screen. */
juce::Rectangle<int> itemArea (const juce::String& line)
{
    const auto words = juce::StringArray::fromTokens (line, " ", {});
    if (words.size() < 5)
        return {};
    return { words[1].getIntValue(), words[2].getIntValue(), words[3].getIntValue(), words[4].getIntValue() };
}

/** Where the chain's item 1 shows once the cell's chain is built and the page rests: the chain
    reports its items at every layout, also while the window takes its size, and the page reports
    the rows it shows ("control chain-row <i> x y w h") only while nothing moves. Empty after the
    time-out. */
juce::Rectangle<int> restingItem1 (ChildProgram& app)
{
    if (waitForLineFrom (app, "rebuild 0", 0) < 0 || waitForLineFrom (app, "control chain-row 1 ", 0, true) < 0)
        return {};
    return latestRectangle (app, "control chain-row 1 ");
}

/** Clicks the amp (item 1) where the resting page shows it, as a hand does, and waits until the
    centre shows it for good with its editors laid out: the Gain knob's place, or an empty
    rectangle when one of these never came. */
juce::Rectangle<int> showAmpsGainKnob (ChildProgram& app, qor::test::XTestKeyboard& hands)
{
    const auto amp = restingItem1 (app);
    if (amp.isEmpty())
        return {};
    const int mark = app.getLines().size();
    if (! hands.press (amp.getCentreX(), amp.getCentreY()))
        return {};
    const bool pressed = waitForLineFrom (app, "mouse down ", mark, true) >= 0;
    if (! hands.release() || ! pressed || ! qor::test::waitForSelectionOfItem (app, 1, mark) || waitForLineFrom (app, "shown 1 1", mark) < 0
        || waitForLineFrom (app, "param bounds 0 ", mark, true) < 0)
        return {};
    return latestRectangle (app, "param bounds 0 ");
}

/** The value at the end of a "param <effect> <index> <value>" line. */
int lineValue (const juce::String& line)
{
    return line.fromLastOccurrenceOf (" ", false, false).getIntValue();
}
} // namespace

TEST (ApplicationEndToEndParamsPanel, TheAmpsGainKnobDraggedWithTheRealPointerIsHeardAndUndone)
{
    qor::test::XTestKeyboard hands;
    ASSERT_TRUE (hands.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    qor::test::storeCurrentCell (sandbox, 0);
    writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    const auto window = qor::test::waitForEditorOnCellZero (app, hands);
    ASSERT_NE (window, 0u) << "the editor page on cell 0 never showed in a window\n" << app.getLines().joinIntoString ("\n");

    // The amp, item 1, clicked in the chain: its editors are laid out.
    const auto gain = showAmpsGainKnob (app, hands);
    ASSERT_FALSE (gain.isEmpty()) << app.getLines().joinIntoString ("\n");

    // Two passes of the looped input as it sounds now; every later stretch starts a whole number
    // of passes after the first, so that all of them hear the same part of the input.
    const auto settle = (juce::int64) rate;
    const auto loop = (juce::int64) (rate * inputSeconds);
    const int span = (int) loop;
    const auto firstStart = loopAlignedStart (0, capturedSamples (sandbox.capture) + settle, loop);
    const auto secondStart = firstStart + loop;
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, secondStart + span));

    // The knob dragged upwards: one edit gesture with a higher value.
    int mark = app.getLines().size();
    const int x = gain.getCentreX(), y = gain.getCentreY();
    ASSERT_TRUE (hands.press (x, y));
    ASSERT_GE (waitForLineFrom (app, "mouse down ", mark, true), 0) << app.getLines().joinIntoString ("\n");
    for (int step = 1; step <= 10; ++step)
        ASSERT_TRUE (hands.move (x, y - 15 * step));
    ASSERT_TRUE (hands.release());
    const int changedLine = waitForLineFrom (app, "param 1 0 ", mark, true);
    ASSERT_GE (changedLine, 0) << app.getLines().joinIntoString ("\n");
    const int raised = app.getLines()[changedLine].fromLastOccurrenceOf (" ", false, false).getIntValue();
    EXPECT_GT (raised, 0);

    const auto changedStart = loopAlignedStart (firstStart, capturedSamples (sandbox.capture) + settle, loop);
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, changedStart + span));

    // Ctrl+Z: the value and the sound come back.
    ASSERT_TRUE (hands.focusWindow (window));
    mark = app.getLines().size();
    ASSERT_TRUE (hands.pressKey ("z", { "Control_L" }));
    // The undone value is taken over in place by the knob, which shows its earlier value.
    const int undoneLine = waitForLineFrom (app, "param 1 0 ", mark, true);
    ASSERT_GE (undoneLine, 0) << app.getLines().joinIntoString ("\n");
    EXPECT_LT (app.getLines()[undoneLine].fromLastOccurrenceOf (" ", false, false).getIntValue(), raised);
    const auto backStart = loopAlignedStart (firstStart, capturedSamples (sandbox.capture) + settle, loop);
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, backStart + span));

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");

    const auto captured = qor::test::readCapture (sandbox.capture);
    ASSERT_GE ((juce::int64) captured.getNumSamples(), backStart + span);
    const float* left = captured.getReadPointer (0);
    const double first = levelDb (left, firstStart, span);
    const double second = levelDb (left, secondStart, span);
    const double changed = levelDb (left, changedStart, span);
    const double back = levelDb (left, backStart, span);
    const double ownDifference = std::abs (first - second);
    EXPECT_GT (std::abs (changed - first), 1.0) << first << " " << second << " " << changed;
    EXPECT_GT (std::abs (changed - first), 4.0 * ownDifference) << first << " " << second << " " << changed;
    EXPECT_LT (std::abs (back - first), juce::jmax (0.5, 4.0 * ownDifference)) << first << " " << back;
}

TEST (ApplicationEndToEndParamsPanel, TheKnobsMenuOpenedWithARightClickResetsItAsOneUndoStepAndOpensTheControllers)
{
    qor::test::XTestKeyboard hands;
    ASSERT_TRUE (hands.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    qor::test::storeCurrentCell (sandbox, 0);
    writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    const auto window = qor::test::waitForEditorOnCellZero (app, hands);
    ASSERT_NE (window, 0u) << "the editor page on cell 0 never showed in a window\n" << app.getLines().joinIntoString ("\n");

    // The amp shown, its Gain knob moved away from where it was.
    const auto gain = showAmpsGainKnob (app, hands);
    ASSERT_FALSE (gain.isEmpty()) << app.getLines().joinIntoString ("\n");
    const int x = gain.getCentreX(), y = gain.getCentreY();

    int mark = app.getLines().size();
    ASSERT_TRUE (hands.press (x, y));
    ASSERT_GE (waitForLineFrom (app, "mouse down ", mark, true), 0) << app.getLines().joinIntoString ("\n");
    for (int step = 1; step <= 10; ++step)
        ASSERT_TRUE (hands.move (x, y - 15 * step));
    ASSERT_TRUE (hands.release());
    const int movedLine = waitForLineFrom (app, "param 1 0 ", mark, true);
    ASSERT_GE (movedLine, 0) << app.getLines().joinIntoString ("\n");
    const int moved = lineValue (app.getLines()[movedLine]);

    // A right-click on the knob opens its menu: the controller entry first, then the reset.
    const auto openMenu = [&] (int& itemsFrom) {
        ASSERT_TRUE (hands.focusWindow (window));
        ASSERT_TRUE (waitForProgramFocus (app)) << app.getLines().joinIntoString ("\n");
        itemsFrom = app.getLines().size();
        ASSERT_TRUE (hands.click (x, y, 3));
        ASSERT_GE (waitForLineFrom (app, "popup menu ", itemsFrom, true), 0) << app.getLines().joinIntoString ("\n");
    };
    const auto isController = [] (const juce::String& text) { return text.endsWith ("...") && text.length() > 3; };
    const auto isReset = [] (const juce::String& text) { return text == "Reset to default value"; };

    int menuFrom = 0;
    openMenu (menuFrom);
    if (HasFatalFailure())
        return;
    const int resetItem = waitForMenuItem (app, isReset, menuFrom);
    ASSERT_GE (resetItem, 0) << app.getLines().joinIntoString ("\n");
    const int controllerItem = waitForMenuItem (app, isController, menuFrom);
    ASSERT_GE (controllerItem, 0) << app.getLines().joinIntoString ("\n");
    const auto resetArea = itemArea (app.getLines()[resetItem]);
    ASSERT_FALSE (resetArea.isEmpty()) << app.getLines()[resetItem];
    EXPECT_LT (itemArea (app.getLines()[controllerItem]).getY(), resetArea.getY()) << "the controller entry comes first";

    // The reset chosen with the pointer: the knob takes its default, a value other than the moved one.
    mark = app.getLines().size();
    ASSERT_TRUE (hands.click (resetArea.getCentreX(), resetArea.getCentreY()));
    const int resetLine = waitForLineFrom (app, "param 1 0 ", mark, true);
    ASSERT_GE (resetLine, 0) << app.getLines().joinIntoString ("\n");
    const int reset = lineValue (app.getLines()[resetLine]);
    EXPECT_NE (reset, moved);
    ASSERT_GE (waitForLineFrom (app, "popup closed", mark), 0) << app.getLines().joinIntoString ("\n");

    // The reset reached the device as one undo step: Ctrl+Z brings the moved value back to the knob.
    ASSERT_TRUE (hands.focusWindow (window));
    ASSERT_TRUE (waitForProgramFocus (app)) << app.getLines().joinIntoString ("\n");
    mark = app.getLines().size();
    ASSERT_TRUE (hands.pressKey ("z", { "Control_L" }));
    ASSERT_GE (waitForLineFrom (app, "param 1 0 " + juce::String (moved), mark), 0) << app.getLines().joinIntoString ("\n");

    // The controller entry opens the controller assignments on the amp's Gain row.
    openMenu (menuFrom);
    if (HasFatalFailure())
        return;
    const int entry = waitForMenuItem (app, isController, menuFrom);
    ASSERT_GE (entry, 0) << app.getLines().joinIntoString ("\n");
    const auto entryArea = itemArea (app.getLines()[entry]);
    ASSERT_FALSE (entryArea.isEmpty()) << app.getLines()[entry];
    mark = app.getLines().size();
    ASSERT_TRUE (hands.click (entryArea.getCentreX(), entryArea.getCentreY()));
    ASSERT_GE (waitForLineFrom (app, "controller assignments 1 0", mark), 0) << app.getLines().joinIntoString ("\n");
    ASSERT_GE (waitForLineFrom (app, "popup window ", mark, true), 0) << app.getLines().joinIntoString ("\n");

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");
}
