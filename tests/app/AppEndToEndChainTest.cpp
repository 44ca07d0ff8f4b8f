// A player edits the chain of the real program with the real X pointer: an effect dragged from
// the effects page into the chain is heard at once and leaves the recently used list naming it;
// Ctrl+Z takes it out again and the sound goes back; the effects page's star makes a favourite.
#include "tests/app/EndToEndSandbox.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <csignal>
#include <iostream>
#include <map>
#include <vector>

namespace chainEndToEnd
{
using qor::test::bandLevels;
using qor::test::capturedSamples;
using qor::test::ChildProgram;
using qor::test::inputSeconds;
using qor::test::loopAlignedStart;
using qor::test::lineTimeoutMs;
using qor::test::rate;
using qor::test::Sandbox;
using qor::test::spectrumDistance;
using qor::test::waitForCapture;
using qor::test::readCapture;
using qor::test::waitForMainWindow;
using qor::test::writeInput;

constexpr juce::int32 boosterTypeId = 0x00030000;

/** The mean change in dB from a to b of the bands up to 1.6 kHz (the first 15). */
double levelShift (const std::vector<double>& a, const std::vector<double>& b)
{
    const size_t n = std::min<size_t> (15, a.size());
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
        sum += b[i] - a[i];
    return sum / (double) n;
}

/** "x y w h" from the word at `skip` on. */
juce::Rectangle<int> boundsIn (const juce::String& line, int skip)
{
    const auto words = juce::StringArray::fromTokens (line, " ", {});
    if (words.size() < skip + 4)
        return {};
    return { words[skip].getIntValue(), words[skip + 1].getIntValue(), words[skip + 2].getIntValue(), words[skip + 3].getIntValue() };
}

struct Reported
{
    juce::int32 type = 0;
    juce::Rectangle<int> bounds, star;
};

/** The latest report of each index of the lines starting with the prefix ("chain item ",
    "palette "): its type id, its bounds and, for palette entries, its star. */
std::map<int, Reported> latestReports (const ChildProgram& app, const juce::String& prefix)
{
    std::map<int, Reported> items;
    for (const auto& line : app.getLines())
        if (line.startsWith (prefix))
        {
            const auto words = juce::StringArray::fromTokens (line.fromFirstOccurrenceOf (prefix, false, false), " ", {});
            if (words.size() < 6)
                continue;
            Reported r;
            r.type = (juce::int32) words[1].getHexValue32();
            r.bounds = boundsIn (words.joinIntoString (" "), 2);
            if (words.size() >= 11 && words[6] == "star")
                r.star = boundsIn (words.joinIntoString (" "), 7);
            items[words[0].getIntValue()] = r;
        }
    return items;
}

/** Opens the right side bar (the effects page) with a click on its fold button, unless open. */
bool openEffectsPage (ChildProgram& app, qor::test::XTestKeyboard& pointer)
{
    const auto foldLine = app.waitForLineMatching ([] (const juce::String& l) { return l.startsWith ("control right-bar-fold ") && ! l.endsWith (" none"); },
                                                   lineTimeoutMs);
    if (foldLine < 0)
        return false;
    for (const auto& line : app.getLines())
        if (line.startsWith ("panel right-bar expanded"))
            return true;
    juce::String fold;
    for (const auto& line : app.getLines())
        if (line.startsWith ("control right-bar-fold "))
            fold = line;
    const auto button = boundsIn (fold, 2);
    const int from = app.getLines().size();
    return pointer.click (button.getCentreX(), button.getCentreY())
           && app.waitForLineMatching ([] (const juce::String& l) { return l.startsWith ("panel right-bar expanded"); }, lineTimeoutMs, from) >= 0;
}

/** The catalogue's usage files as the program left them in the sandbox. */
std::unique_ptr<qor::QorEffectFactory> readUsage (const Sandbox& sandbox)
{
    const auto found = sandbox.root.findChildFiles (juce::File::findFiles, true, qor::QorEffectFactory::recentFileName);
    auto catalogue = std::make_unique<qor::QorEffectFactory> (nullptr);
    if (! found.isEmpty())
        catalogue->loadEffectUsage (found[0].getParentDirectory());
    return catalogue;
}

// On "Glass Bright" (Compressor, JcClean, cabinet, Room Rvb) the Booster is dragged from the
// effects page to the boundary of the first two effects: it lands there, is selected, is heard
// and becomes the recently used effect; Ctrl+Z takes it out and the level is as before. Then the
// first entry's star makes its effect a favourite.
TEST (ApplicationEndToEndChain, AnEffectDraggedIntoTheChainIsHeardAndCtrlZTakesItOut)
{
    qor::test::XTestKeyboard pointer;
    ASSERT_TRUE (pointer.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (app.waitForLine ("cell 0 ", lineTimeoutMs, true)) << app.getLines().joinIntoString ("\n");
    ASSERT_GE (app.waitForLineMatching ([] (const juce::String& l) { return l.startsWith ("chain 4 selected "); }, lineTimeoutMs), 0)
        << app.getLines().joinIntoString ("\n");

    // Two whole loops of the unchanged chain, after a whole loop in which the compressor and the
    // reverb's tail reach the state the looped input keeps them in. Every stretch compared starts
    // at the same place in the input's loop.
    const auto loop = (juce::int64) (rate * inputSeconds);
    const auto settle = (juce::int64) (rate * 0.5);
    const auto firstStart = capturedSamples (sandbox.capture) + loop;
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, firstStart + 2 * loop));

    const auto window = waitForMainWindow (app, pointer);
    ASSERT_NE (window, 0u) << "the program's window never showed";
    ASSERT_TRUE (pointer.focusWindow (window));
    ASSERT_TRUE (openEffectsPage (app, pointer)) << app.getLines().joinIntoString ("\n");
    // The palette's lines come one by one once the side bar rests: wait for the Booster's own.
    ASSERT_GE (app.waitForLineMatching ([] (const juce::String& l) {
        const auto words = juce::StringArray::fromTokens (l, " ", {});
        return words.size() > 2 && words[0] == "palette" && (juce::int32) words[2].getHexValue32() == boosterTypeId;
    }, lineTimeoutMs), 0)
        << app.getLines().joinIntoString ("\n");
    ASSERT_GE (app.waitForLineMatching ([] (const juce::String& l) { return l.startsWith ("chain view "); }, lineTimeoutMs), 0);

    const auto entries = latestReports (app, "palette ");
    const auto chain = latestReports (app, "chain item ");
    ASSERT_EQ (chain.size(), 4u) << app.getLines().joinIntoString ("\n");
    Reported booster;
    for (const auto& [index, entry] : entries)
        if (entry.type == boosterTypeId)
            booster = entry;
    ASSERT_FALSE (booster.bounds.isEmpty()) << "the Booster is not on the effects page\n" << app.getLines().joinIntoString ("\n");

    // Press near the entry's leading edge, below its star and on the part of it that shows in
    // the side bar; move past the drag threshold and along to the boundary of the first two
    // effects, release there.
    juce::String barLine;
    for (const auto& line : app.getLines())
        if (line.startsWith ("control right-bar "))
            barLine = line;
    const auto shown = booster.bounds.getIntersection (boundsIn (barLine, 2));
    ASSERT_GT (shown.getBottom(), booster.star.getBottom() + 8) << "the Booster's entry hardly shows\n" << app.getLines().joinIntoString ("\n");
    const juce::Point<int> grab (booster.bounds.getX() + 12, (booster.star.getBottom() + shown.getBottom()) / 2);
    const juce::Point<int> boundary ((chain.at (0).bounds.getRight() + chain.at (1).bounds.getX()) / 2 + 12,
                                     chain.at (0).bounds.getCentreY());
    const int beforeDrop = app.getLines().size();
    ASSERT_TRUE (pointer.press (grab.x, grab.y));
    constexpr int steps = 24;
    for (int i = 1; i <= steps; ++i)
        ASSERT_TRUE (pointer.move (grab.x + (boundary.x - grab.x) * i / steps, grab.y + (boundary.y - grab.y) * i / steps));
    // The chain took the entry in once a fifth item is laid out in it.
    ASSERT_GE (app.waitForLineMatching ([] (const juce::String& l) { return l.startsWith ("chain item 4 "); }, lineTimeoutMs, beforeDrop), 0)
        << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (pointer.move (boundary.x, boundary.y));

    // The chain can move under the pointer while the entry is dragged (a side bar floating over
    // it folds away as the drag starts): steered by the latest layout until the Booster's place
    // lies second, the pointer lets go there. A drag is placed where the pointer moves: the
    // pointer never rests, it steps a pixel up or down at each look, as a hand does.
    const auto steerDeadline = juce::Time::getMillisecondCounter() + (juce::uint32) qor::test::scaledTimeoutMs (lineTimeoutMs);
    for (int look = 0;; ++look)
    {
        const auto now = latestReports (app, "chain item ");
        if (now.count (1) != 0 && now.at (1).type == boosterTypeId)
            break;
        ASSERT_LT (juce::Time::getMillisecondCounter(), steerDeadline) << "the Booster never lay second\n" << app.getLines().joinIntoString ("\n");
        std::vector<juce::Rectangle<int>> others;
        for (int i = 0; i < 5; ++i)
            if (now.count (i) != 0 && now.at (i).type != boosterTypeId)
                others.push_back (now.at (i).bounds);
        if (others.size() >= 2)
        {
            ASSERT_TRUE (pointer.move ((others[0].getRight() + others[1].getX()) / 2 + 12, others[0].getCentreY() + look % 2));
        }
        app.readFor (100);
    }
    ASSERT_TRUE (pointer.release());
    ASSERT_TRUE (app.waitForLine ("chain 5 selected 1", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");

    const auto droppedStart = loopAlignedStart (firstStart, capturedSamples (sandbox.capture) + settle, loop);
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, droppedStart + loop));

    // The Booster is the recently used effect.
    {
        const auto usage = readUsage (sandbox);
        ASSERT_FALSE (usage->getRecentlyUsed().isEmpty()) << "no recently used list was written";
        EXPECT_EQ (usage->getRecentlyUsed().getFirst(), boosterTypeId);
    }

    // Ctrl+Z: the chain of four again.
    ASSERT_TRUE (pointer.focusWindow (window));
    const int beforeUndo = app.getLines().size();
    ASSERT_TRUE (pointer.pressKey ("z", { "Control_L" }));
    ASSERT_GE (app.waitForLineMatching ([] (const juce::String& l) { return l.startsWith ("chain 4 selected "); }, lineTimeoutMs, beforeUndo), 0)
        << app.getLines().joinIntoString ("\n");
    const auto undoneStart = loopAlignedStart (firstStart, capturedSamples (sandbox.capture) + settle, loop);
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, undoneStart + loop));

    // The star of the first entry makes its effect a favourite of rank 1.
    const auto first = latestReports (app, "palette ").at (0);
    ASSERT_FALSE (first.star.isEmpty());
    ASSERT_TRUE (pointer.click (first.star.getCentreX(), first.star.getCentreY()));
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) qor::test::scaledTimeoutMs (lineTimeoutMs);
    int rank = 0;
    while (rank != 1 && juce::Time::getMillisecondCounter() < deadline)
    {
        app.readFor (50);
        // The catalogue is kept while its entry is read (the entry lives in the catalogue's map).
        const auto usage = readUsage (sandbox);
        if (const auto& fx = usage->getEffect (first.type))
            rank = fx->rank;
    }
    EXPECT_EQ (rank, 1) << "the star did not make a favourite";

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");

    const auto captured = readCapture (sandbox.capture);
    ASSERT_GE ((juce::int64) captured.getNumSamples(), undoneStart + loop);
    const float* left = captured.getReadPointer (0);
    const int length = (int) loop;
    const auto before1 = bandLevels (left, (int) firstStart, length);
    const auto before2 = bandLevels (left, (int) (firstStart + loop), length);
    const auto dropped = bandLevels (left, (int) droppedStart, length);
    const auto undone = bandLevels (left, (int) undoneStart, length);
    const double own = spectrumDistance (before1, before2);
    const double withBooster = spectrumDistance (before2, dropped);
    const double afterUndo = spectrumDistance (before2, undone);
    // The Booster at its defaults raises the level by well under a decibel, and the chain's own
    // spectrum wanders by a tenth or two of a decibel from loop to loop, band by band: what is
    // compared is the level shift of the bands up to 1.6 kHz, which the wandering averages out
    // of and the boost moves all one way.
    const double ownShift = levelShift (before1, before2);
    const double boost = levelShift (before2, dropped);
    const double undoneShift = levelShift (before2, undone);
    std::cerr << "spectrum distance, own " << own << " dB, with the Booster " << withBooster << " dB, after the undo " << afterUndo
              << " dB; level shift, own " << ownShift << " dB, with the Booster " << boost << " dB, after the undo " << undoneShift << " dB\n";
    EXPECT_GT (boost, 0.3) << "the dropped Booster is not heard";
    EXPECT_GT (boost, 4.0 * std::abs (ownShift)) << "the change is within the chain's own variation";
    EXPECT_LT (std::abs (undoneShift), 0.5 * boost) << "the undo did not take the boost back";
}
} // namespace chainEndToEnd
