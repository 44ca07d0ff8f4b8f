// A player bypasses a row of a Splitter in the real program with the real X pointer: the row's
// switch silences it, a double click on one of its veiled effects brings it back, and Ctrl+Z takes
// back a second bypass. The sound is compared loop against loop of the looped guitar recording,
// each stretch starting at the same place of it. On a small screen a Splitter dragged into the
// chain shows whole, both rows and their add buttons.
#include "tests/app/EndToEndSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <iostream>
#include <map>

namespace
{
using qor::test::bandLevels;
using qor::test::capturedSamples;
using qor::test::ChildProgram;
using qor::test::inputSeconds;
using qor::test::lineTimeoutMs;
using qor::test::loopAlignedStart;
using qor::test::rate;
using qor::test::readCapture;
using qor::test::Sandbox;
using qor::test::spectrumDistance;
using qor::test::trailingRectangle;
using qor::test::waitForCapture;
using qor::test::waitForLineFrom;
using qor::test::waitForMainWindow;
using qor::test::writeInput;
using qor::test::XTestKeyboard;

/** The rectangle of the latest line starting with the prefix; empty when none. */
juce::Rectangle<int> latestBounds (const ChildProgram& app, const juce::String& prefix)
{
    const auto& lines = app.getLines();
    for (int i = lines.size(); --i >= 0;)
        if (lines[i].startsWith (prefix))
            return trailingRectangle (lines[i]);
    return {};
}

/** Presses the button at the point, holds it until the program took the press, releases it. */
bool clickAndHoldUntilTaken (ChildProgram& app, qor::test::XTestKeyboard& hands, juce::Point<int> at)
{
    const int mark = app.getLines().size();
    if (! hands.press (at.x, at.y))
        return false;
    const bool taken = waitForLineFrom (app, "mouse down ", mark, true) >= 0;
    return hands.release() && taken;
}
} // namespace

// "Parallel Bright" (Compressor, Splitter (JcClean, cabinet | Comet, cabinet), Room Rvb) with the
// splitter bypass switches on: the Splitter is effect 1, the Comet effect 4 in its row B.
TEST (ApplicationEndToEndSplitter, ARowsSwitchSilencesItADoubleClickBringsItBackAndCtrlZUndoesABypass)
{
    qor::test::XTestKeyboard hands;
    ASSERT_TRUE (hands.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    {
        juce::PropertiesFile stored (sandbox.settingsFile(), {});
        stored.setValue ("qor.curr.preset", 108);
        stored.setValue ("qor.show.splitter.bypass.switch", true);
        stored.save();
    }
    writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (app.waitForLine ("cell 108 ", lineTimeoutMs, true)) << app.getLines().joinIntoString ("\n");
    ASSERT_GE (waitForLineFrom (app, "bypass 1 0 1 ", 0, true), 0) << app.getLines().joinIntoString ("\n");
    ASSERT_GE (waitForLineFrom (app, "bypass 1 1 1 ", 0, true), 0) << app.getLines().joinIntoString ("\n");
    ASSERT_GE (waitForLineFrom (app, "chain item 4 ", 0, true), 0) << app.getLines().joinIntoString ("\n");

    // Two whole loops of the unchanged chain.
    const auto loop = (juce::int64) (rate * inputSeconds);
    const auto settle = (juce::int64) rate; // longer than the reverb's tail
    const auto firstStart = capturedSamples (sandbox.capture) + settle;
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, firstStart + 2 * loop));

    const auto window = waitForMainWindow (app, hands);
    ASSERT_NE (window, 0u) << "the program's window never showed";
    ASSERT_TRUE (hands.focusWindow (window));

    // Row B's switch: the row is bypassed.
    int mark = app.getLines().size();
    const auto switchB = latestBounds (app, "bypass 1 1 ");
    ASSERT_FALSE (switchB.isEmpty());
    ASSERT_TRUE (clickAndHoldUntilTaken (app, hands, switchB.getCentre()));
    ASSERT_GE (waitForLineFrom (app, "bypass 1 1 0 ", mark, true), 0) << app.getLines().joinIntoString ("\n");
    const auto bypassedStart = loopAlignedStart (firstStart, capturedSamples (sandbox.capture) + settle, loop);
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, bypassedStart + loop));

    // A double click on the Comet, veiled in the bypassed row: the row processes again. The two
    // clicks go to the display one right after the other, as a hand's do; the display stamps them
    // with its own times, which the program compares.
    mark = app.getLines().size();
    const auto comet = latestBounds (app, "chain item 4 ");
    ASSERT_FALSE (comet.isEmpty());
    const auto centre = comet.getCentre();
    ASSERT_TRUE (hands.click (centre.x, centre.y));
    ASSERT_TRUE (hands.click (centre.x, centre.y));
    ASSERT_GE (waitForLineFrom (app, "bypass 1 1 1 ", mark, true), 0) << app.getLines().joinIntoString ("\n");
    const auto restoredStart = loopAlignedStart (firstStart, capturedSamples (sandbox.capture) + settle, loop);
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, restoredStart + loop));

    // The switch again, then Ctrl+Z: bypassed, then processing again.
    mark = app.getLines().size();
    ASSERT_TRUE (clickAndHoldUntilTaken (app, hands, latestBounds (app, "bypass 1 1 ").getCentre()));
    const auto bypassedAgain = waitForLineFrom (app, "bypass 1 1 0 ", mark, true);
    ASSERT_GE (bypassedAgain, 0) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (hands.focusWindow (window));
    ASSERT_TRUE (hands.pressKey ("z", { "Control_L" }));
    ASSERT_GE (waitForLineFrom (app, "bypass 1 1 1 ", bypassedAgain + 1, true), 0) << app.getLines().joinIntoString ("\n");

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");

    const auto captured = readCapture (sandbox.capture);
    ASSERT_GE ((juce::int64) captured.getNumSamples(), restoredStart + loop);
    const float* left = captured.getReadPointer (0);
    const int length = (int) loop;
    const auto before1 = bandLevels (left, (int) firstStart, length);
    const auto before2 = bandLevels (left, (int) (firstStart + loop), length);
    const auto bypassed = bandLevels (left, (int) bypassedStart, length);
    const auto restored = bandLevels (left, (int) restoredStart, length);
    const double own = spectrumDistance (before1, before2);
    const double withoutRowB = std::min (spectrumDistance (before1, bypassed), spectrumDistance (before2, bypassed));
    const double back = spectrumDistance (before2, restored);
    std::cerr << "spectrum distance, own " << own << " dB, row B bypassed " << withoutRowB << " dB, restored " << back << " dB\n";
    EXPECT_GT (withoutRowB, 1.0) << "the bypassed row is still heard";
    EXPECT_GT (withoutRowB, 4.0 * own) << "the change is within the chain's own variation";
    // Back within the chain's own loop-to-loop variation; two loops of the unchanged chain can
    // agree to a ten-thousandth of a decibel, so the variation counts as at least a hundredth.
    EXPECT_LE (back, std::max (own, 0.01)) << "the restored row does not sound as before";
}

namespace
{
constexpr juce::int32 splitterTypeId = 0x00500600;

/** The last numbers of a line as a rectangle, after its first `skip` words. */
juce::Rectangle<int> rectangleAfter (const juce::String& line, int skip)
{
    const auto words = juce::StringArray::fromTokens (line, " ", {});
    if (words.size() < skip + 4)
        return {};
    return { words[skip].getIntValue(), words[skip + 1].getIntValue(), words[skip + 2].getIntValue(), words[skip + 3].getIntValue() };
}

/** One layout batch of the chain: its view, its items (bounds and type) and its rows and their
    add buttons, keyed "<item> <row>" (item -1 is the chain itself). */
struct ChainBatch
{
    juce::Rectangle<int> view;
    std::map<int, std::pair<juce::int32, juce::Rectangle<int>>> items;
    std::map<juce::String, juce::Rectangle<int>> rows, adds;

    juce::String describe() const
    {
        juce::String text = "view " + view.toString();
        for (const auto& [index, item] : items)
            text << "; item " << index << " " << juce::String::toHexString (item.first) << " " << item.second.toString();
        for (const auto& [key, row] : rows)
            text << "; row " << key << " " << row.toString();
        for (const auto& [key, add] : adds)
            text << "; add " << key << " " << add.toString();
        return text;
    }
};

/** The latest whole batch from `from` on (the lines up to a "chain view" line); no view when none came. */
ChainBatch latestChainBatch (const ChildProgram& app, int from)
{
    ChainBatch batch;
    const auto& lines = app.getLines();
    int end = lines.size();
    while (--end >= from && ! lines[end].startsWith ("chain view "))
    {
    }
    if (end < from)
        return batch;
    batch.view = rectangleAfter (lines[end], 2);
    for (int i = end; --i >= 0 && ! lines[i].startsWith ("chain view ");)
    {
        const auto words = juce::StringArray::fromTokens (lines[i], " ", {});
        if (lines[i].startsWith ("chain item "))
            batch.items[words[2].getIntValue()] = { (juce::int32) words[3].getHexValue32(), rectangleAfter (lines[i], 4) };
        else if (lines[i].startsWith ("chain row "))
            batch.rows[words[2] + " " + words[3]] = rectangleAfter (lines[i], 4);
        else if (lines[i].startsWith ("chain add "))
            batch.adds[words[2] + " " + words[3]] = rectangleAfter (lines[i], 4);
    }
    return batch;
}

/** Waits for a batch from `from` on that passes the check; the latest batch either way. */
ChainBatch waitForChainBatch (ChildProgram& app, int from, const std::function<bool (const ChainBatch&)>& check)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) qor::test::scaledTimeoutMs (lineTimeoutMs);
    for (;;)
    {
        const auto batch = latestChainBatch (app, from);
        if ((! batch.view.isEmpty() && check (batch)) || juce::Time::getMillisecondCounter() > deadline)
            return batch;
        app.readFor (20);
    }
}

/** Every item of the batch lies inside its view. */
bool itemsInside (const ChainBatch& batch)
{
    return ! batch.items.empty()
           && std::all_of (batch.items.begin(), batch.items.end(), [&batch] (const auto& item) { return batch.view.contains (item.second.second); });
}

/** The batch's splitter shows whole in the view: its box, both rows top to bottom, both add buttons. */
bool splitterInside (const ChainBatch& batch)
{
    for (const auto& [index, item] : batch.items)
        if (item.first == splitterTypeId)
        {
            const auto key = [index = index] (int row) { return juce::String (index) + " " + juce::String (row); };
            const auto inView = [&batch] (const std::map<juce::String, juce::Rectangle<int>>& places, const juce::String& k, bool whole) {
                const auto found = places.find (k);
                if (found == places.end())
                    return false;
                const auto& r = found->second;
                return whole ? batch.view.contains (r) : (r.getY() >= batch.view.getY() && r.getBottom() <= batch.view.getBottom());
            };
            return item.second.getY() >= batch.view.getY() && item.second.getBottom() <= batch.view.getBottom()
                   && inView (batch.rows, key (0), false) && inView (batch.rows, key (1), false)
                   && inView (batch.adds, key (0), true) && inView (batch.adds, key (1), true);
        }
    return false;
}
} // namespace

// A display of 1366 x 800 with both side bars open: the four effects of "Glass Bright" show whole,
// none cut at the view's edge; a Splitter dragged from the effects page into the chain is fitted
// into the chain's view, which does not scroll up and down: both its rows and both their add
// buttons show inside it.
TEST (ApplicationEndToEndSplitter, ASplitterDraggedIntoTheChainOfASmallScreenShowsWhole)
{
    // A display of that size of its own: it tells its number on the given descriptor.
    Sandbox sandbox;
    ChildProgram server ("Xvfb", { "-displayfd", "2", "-screen", "0", "1366x800x24", "-nolisten", "tcp" }, {}, sandbox.root);
    const auto numberLine = server.waitForLineMatching ([] (const juce::String& line) { return line.isNotEmpty() && line.containsOnly ("0123456789"); },
                                                        lineTimeoutMs);
    ASSERT_GE (numberLine, 0) << server.getLines().joinIntoString ("\n");
    const auto displayName = ":" + server.getLines()[numberLine];
    XTestKeyboard hands (displayName);
    ASSERT_TRUE (hands.isUsable()) << displayName;

    writeInput (sandbox.input);
    auto environment = sandbox.environment();
    environment.set ("DISPLAY", displayName);
    ChildProgram app (QOR_APP_BINARY, {}, environment, sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (app.waitForLine ("cell 0 ", lineTimeoutMs, true)) << app.getLines().joinIntoString ("\n");
    const auto window = waitForMainWindow (app, hands);
    ASSERT_NE (window, 0u) << "the program's window never showed";
    ASSERT_TRUE (hands.focusWindow (window));

    // Both side bars open, each with a click on its fold button.
    for (const juce::String panel : { "left-bar", "right-bar" })
    {
        ASSERT_GE (app.waitForLineMatching ([&panel] (const juce::String& l) { return l.startsWith ("control " + panel + "-fold ") && ! l.endsWith (" none"); },
                                            lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");
        juce::String state;
        for (const auto& line : app.getLines())
            if (line.startsWith ("panel " + panel + " "))
                state = line;
        if (! state.startsWith ("panel " + panel + " expanded"))
        {
            const int mark = app.getLines().size();
            ASSERT_TRUE (clickAndHoldUntilTaken (app, hands, latestBounds (app, "control " + panel + "-fold ").getCentre()));
            ASSERT_GE (waitForLineFrom (app, "panel " + panel + " expanded", mark, true), 0) << app.getLines().joinIntoString ("\n");
        }
    }

    // The chain of four as it rests with both bars open (the latest layout): whole in its view.
    const auto four = waitForChainBatch (app, 0, [] (const ChainBatch& b) { return b.items.size() == 4 && itemsInside (b); });
    ASSERT_EQ (four.items.size(), 4u) << four.describe();
    EXPECT_TRUE (itemsInside (four)) << "the chain of four does not show whole: " << four.describe();

    // The Splitter's entry on the effects page, pressed below its star and dragged to the
    // boundary of the first two effects; the chain takes it in as a fifth item.
    const auto entryLine = app.waitForLineMatching ([] (const juce::String& l) {
        const auto words = juce::StringArray::fromTokens (l, " ", {});
        return words.size() > 6 && words[0] == "palette" && (juce::int32) words[2].getHexValue32() == splitterTypeId;
    }, lineTimeoutMs);
    ASSERT_GE (entryLine, 0) << app.getLines().joinIntoString ("\n");
    juce::String entry;
    for (const auto& line : app.getLines())
    {
        const auto words = juce::StringArray::fromTokens (line, " ", {});
        if (words.size() > 6 && words[0] == "palette" && (juce::int32) words[2].getHexValue32() == splitterTypeId)
            entry = line;
    }
    const auto entryBounds = rectangleAfter (entry, 3);
    const auto words = juce::StringArray::fromTokens (entry, " ", {});
    const auto star = words.size() >= 12 && words[7] == "star" ? rectangleAfter (entry, 8) : juce::Rectangle<int>();
    const auto bar = latestBounds (app, "control right-bar ");
    const auto shown = entryBounds.getIntersection (bar);
    ASSERT_GT (shown.getBottom(), star.getBottom() + 8) << "the Splitter's entry hardly shows: " << entry;
    const juce::Point<int> grab (entryBounds.getX() + 12, (star.getBottom() + shown.getBottom()) / 2);
    const auto first = four.items.at (0).second, second = four.items.at (1).second;
    const juce::Point<int> boundary ((first.getRight() + second.getX()) / 2, first.getCentreY());

    const int beforeDrag = app.getLines().size();
    ASSERT_TRUE (hands.press (grab.x, grab.y));
    constexpr int steps = 24;
    for (int i = 1; i <= steps; ++i)
        ASSERT_TRUE (hands.move (grab.x + (boundary.x - grab.x) * i / steps, grab.y + (boundary.y - grab.y) * i / steps));
    const auto taken = waitForChainBatch (app, beforeDrag, [] (const ChainBatch& b) { return b.items.size() == 5; });
    ASSERT_EQ (taken.items.size(), 5u) << taken.describe();
    ASSERT_TRUE (hands.move (boundary.x, boundary.y + 1));
    const int dropped = app.getLines().size();
    ASSERT_TRUE (hands.release());
    ASSERT_GE (app.waitForLineMatching ([] (const juce::String& l) { return l.startsWith ("chain 5 selected "); }, lineTimeoutMs, dropped), 0)
        << app.getLines().joinIntoString ("\n");

    // Fitted into the view once the chain has taken the Splitter in.
    const auto fitted = waitForChainBatch (app, dropped, splitterInside);
    EXPECT_TRUE (splitterInside (fitted)) << "the Splitter does not show whole: " << fitted.describe();

    // The program quits once the drag's image, fading in a window of its own, has gone.
    qor::test::waitForPopupsToClose (app);
    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");
}

