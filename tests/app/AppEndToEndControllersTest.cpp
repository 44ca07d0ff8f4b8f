// The controller assignments in the real program: a player on the first cell shows the amp's
// panel, opens the controller-assignment window with the panel's button, binds "Control 1" to the
// amp's first knob with the real pointer, closes the window with OK, sees the knob's lamp, takes
// the change back and forth with Ctrl+Z and Ctrl+Y, and saves it: the cell's file then holds the
// binding.
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorEffectInfoSet.h"
#include "engine/QorPresetContainer.h"
#include "engine/device/QorPresetData.h"
#include "tests/app/EndToEndSandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace
{
using qor::test::ChildProgram;
using qor::test::clickNamedControl;
using qor::test::latestRectangle;
using qor::test::lineTimeoutMs;
using qor::test::Sandbox;
using qor::test::waitForLineFrom;
using qor::test::waitForMainWindow;
using qor::test::writeInput;

/** The bindings MIDI controllers drive of the effect at the flattened position in the cell file,
    read back with the engine's container reader; none when the file cannot be read. */
std::vector<qor::QorCtrlBinding> storedMidiBindings (const juce::File& cellFile, int effectIndex)
{
    juce::FileInputStream in (cellFile);
    if (! in.openedOk())
        return {};
    qor::QorPresetInfoList records;
    qor::QorPresetContainer::ReadResult header;
    if (qor::QorPresetContainer::read (in, records, header, nullptr).failed() || records.empty())
        return {};
    auto factory = std::make_shared<qor::QorEffectFactory> (nullptr);
    qor::QorPresetData preset (factory, records.front()->rawData);
    const auto effects = qor::QorEffectInfoSet::collectEffects (preset.chain, true);
    if (! juce::isPositiveAndBelow (effectIndex, effects.size()) || effects[effectIndex] == nullptr)
        return {};
    auto& effect = *effects[effectIndex];
    const juce::ScopedLock lock (effect.ctrlLock2);
    return { effect.ctrlBindings2.begin(), effect.ctrlBindings2.end() };
}

/** Presses and releases the pointer in the middle of the area, the button staying down until the
    program took the press. */
bool clickAt (ChildProgram& app, qor::test::XTestKeyboard& hands, juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return false;
    const int mark = app.getLines().size();
    if (! hands.press (area.getCentreX(), area.getCentreY()))
        return false;
    waitForLineFrom (app, "mouse down ", mark, true);
    return hands.release();
}
} // namespace

TEST (ApplicationEndToEndControllers, ControlOneBoundToTheAmpsKnobInTheWindowIsLitUndoneRedoneAndSaved)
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

    // The amp, item 1, clicked in the chain: its panel shows, its first knob without a lamp.
    ASSERT_GE (waitForLineFrom (app, "chain item 1 ", 0, true), 0) << lines();
    int mark = app.getLines().size();
    ASSERT_TRUE (clickAt (app, hands, latestRectangle (app, "chain item 1 "))) << lines();
    const int firstShown = waitForLineFrom (app, "shown 1 1", mark);
    ASSERT_GE (firstShown, 0) << lines();
    // The selection goes to the cell as an undoable step, whose update shows the panel once
    // more: its button is pressed once that has happened, not while it is made again.
    const int panelShown = waitForLineFrom (app, "shown 1 1", firstShown + 1);
    ASSERT_GE (panelShown, 0) << lines();
    ASSERT_GE (waitForLineFrom (app, "bounds controller assign ", firstShown, true), 0) << lines();
    for (const auto& line : app.getLines())
        ASSERT_FALSE (line.startsWith ("led 1 0 C")) << lines();

    // The panel's controller-assign button opens the window on the amp's rows.
    mark = app.getLines().size();
    ASSERT_TRUE (clickNamedControl (app, hands, "controller assign", firstShown)) << lines();
    ASSERT_GE (waitForLineFrom (app, "controllers window ", mark, true), 0) << lines();
    ASSERT_GE (waitForLineFrom (app, "controllers ok ", mark, true), 0) << lines();
    ASSERT_GE (waitForLineFrom (app, "controller selector 1-0 ", mark, true), 0) << lines();
    const auto selector = latestRectangle (app, "controller selector 1-0 ", mark);
    const auto ok = latestRectangle (app, "controllers ok ", mark);
    ASSERT_TRUE (latestRectangle (app, "controllers window ", mark).contains (selector.getCentre())) << lines();

    // The knob's selector opened, "Control 1" chosen in its popup.
    mark = app.getLines().size();
    ASSERT_TRUE (clickAt (app, hands, selector)) << lines();
    ASSERT_GE (waitForLineFrom (app, "controller item 1 ", mark, true), 0) << lines();
    const auto control1 = latestRectangle (app, "controller item 1 ", mark);
    ASSERT_FALSE (control1.isEmpty());
    mark = app.getLines().size();
    ASSERT_TRUE (clickAt (app, hands, control1)) << lines();
    // The choice is taken into the window's copy: the selectors are filled again.
    ASSERT_GE (waitForLineFrom (app, "controller selector 1-0 ", mark, true), 0) << lines();

    // OK closes the window; the copy is applied to cell 0 and the knob's lamp shows Control 1.
    mark = app.getLines().size();
    ASSERT_TRUE (clickAt (app, hands, ok)) << lines();
    ASSERT_GE (waitForLineFrom (app, "controllers applied 0", mark), 0) << lines();
    ASSERT_GE (waitForLineFrom (app, "led 1 0 C1", mark), 0) << lines();

    // Ctrl+Z takes the binding away, Ctrl+Y brings it back.
    ASSERT_TRUE (hands.focusWindow (window));
    mark = app.getLines().size();
    ASSERT_TRUE (hands.pressKey ("z", { "Control_L" }));
    ASSERT_GE (waitForLineFrom (app, "led 1 0 none", mark), 0) << lines();
    mark = app.getLines().size();
    ASSERT_TRUE (hands.pressKey ("y", { "Control_L" }));
    ASSERT_GE (waitForLineFrom (app, "led 1 0 C1", mark), 0) << lines();

    // Ctrl+S writes the cell: its file holds the binding of slot 0 to the first parameter.
    const auto cellFiles = [&sandbox] { return sandbox.config.findChildFiles (juce::File::findFiles, true, "patch_000.vndvo"); };
    ASSERT_TRUE (hands.pressKey ("s", { "Control_L" }));
    const std::vector<qor::QorCtrlBinding> expected { { 0, 1, 0.0, 1.0 } };
    std::vector<qor::QorCtrlBinding> stored;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) qor::test::scaledTimeoutMs (lineTimeoutMs);
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        const auto files = cellFiles();
        if (! files.isEmpty() && (stored = storedMidiBindings (files.getFirst(), 1)) == expected)
            break;
        app.readFor (50);
    }
    EXPECT_EQ (stored, expected) << lines();

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << lines();
}
