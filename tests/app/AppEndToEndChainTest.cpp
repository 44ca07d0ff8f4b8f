// A player edits the chain of the real program with the real X pointer: an effect dragged from
// the effects page into the chain is heard at once and leaves the recently used list naming it;
// Ctrl+Z takes it out again and the sound goes back; the effects page's star makes a favourite.
// An effect dragged off the chain, however fast, leaves it alone and nothing else.
#include "tests/app/EndToEndSandbox.h"
#include "common/core/ResourceStore.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "engine/QorFileManager.h"
#include "engine/QorPresetContainer.h"
#include "engine/QorPresetManager.h"
#include "engine/device/QorPresetData.h"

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
using qor::test::waitForLineFrom;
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

//==============================================================================
// Drag-delete: an effect pressed and dragged off the chain (released above it) leaves the chain,
// and only it, whether the pointer leaves slowly or at once, whether the effect was selected
// before (a press on an unselected one also selects it, a step the device takes in while the
// drag runs), in the main row or in a row of a splitter.

constexpr juce::int32 splitterTypeId = 0x00500600;
constexpr juce::int32 delayTypeId = 0x00270000;
constexpr int parallelBrightCell = 108;

/** The file of a cell in the sandbox. */
juce::File cellFile (const Sandbox& sandbox, int cell)
{
    return sandbox.config.getChildFile ("Morvik/Shared/presets_dravo_4.0/patch_" + juce::String (cell).paddedLeft ('0', 3) + ".vndvo");
}

/** The first cells as "Parallel Bright" reshaped into a chain of seven: Compressor, JcClean,
    cabinet, Splitter (ModDly | ModDly), Room Rvb; the splitter is effect 3, its delays 4 and 5. */
bool writeChainsOfSeven (const Sandbox& sandbox, int cells)
{
    juce::MemoryBlock stored;
    if (! cmn::loadResource (qor::QorPresetManager::firstFactoryResource + parallelBrightCell, stored))
        return false;
    juce::MemoryInputStream in (stored, false);
    qor::QorPresetInfoList records;
    qor::QorPresetContainer::ReadResult header;
    if (qor::QorPresetContainer::read (in, records, header, nullptr).failed() || records.empty())
        return false;
    records.resize (1);
    auto catalogue = std::make_shared<qor::QorEffectFactory> (nullptr);
    qor::QorPresetData preset (catalogue, records.front()->rawData);
    auto& items = preset.chain.items;
    const auto& delay = catalogue->getEffect (delayTypeId);
    if (items.size() != 3 || items[1] == nullptr || items[1]->typeId != splitterTypeId || delay == nullptr
        || delay->typeId != delayTypeId)
        return false;
    auto splitter = items[1];
    const auto rowA = splitter->branches[0];
    if (rowA.size() != 2)
        return false;
    splitter->branches[0] = { qor::QorEffectInfo::clone (*delay) };
    splitter->branches[1] = { qor::QorEffectInfo::clone (*delay) };
    items = juce::Array<std::shared_ptr<qor::QorEffectInfo>> { items[0], rowA[0], rowA[1], splitter, items[2] };
    preset.chainSelection = 0;
    records.front()->rawData = preset.toRawData();
    const auto bytes = qor::QorPresetContainer::compose (records, qor::QorFileManager::getCurrentVersionNumber(), false, {});
    for (int cell = 0; cell < cells; ++cell)
    {
        const auto file = cellFile (sandbox, cell);
        if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData (bytes.getData(), bytes.getSize()))
            return false;
    }
    return true;
}

/** Depth first, as the chain numbers its effects: each effect's type, and for one in a splitter's
    row the row ("00270000 in row 1"). */
void describeEffects (const juce::Array<std::shared_ptr<qor::QorEffectInfo>>& effects, const juce::String& row, juce::StringArray& out)
{
    for (const auto& effect : effects)
    {
        if (effect == nullptr)
            continue;
        out.add (qor::QorEffectFactory::formatUsageId ((std::int32_t) effect->typeId) + row);
        for (int b = 0; b < effect->getNumBranches(); ++b)
            describeEffects (effect->branches[(size_t) b], " in row " + juce::String (b), out);
    }
}

/** The chain of a cell as its file holds it; empty when it cannot be read. */
juce::StringArray savedChain (const Sandbox& sandbox, int cell)
{
    juce::FileInputStream in (cellFile (sandbox, cell));
    qor::QorPresetInfoList records;
    qor::QorPresetContainer::ReadResult header;
    juce::StringArray chain;
    if (! in.openedOk() || qor::QorPresetContainer::read (in, records, header, nullptr).failed() || records.empty())
        return chain;
    qor::QorPresetData preset (std::make_shared<qor::QorEffectFactory> (nullptr), records.front()->rawData);
    describeEffects (preset.chain.items, {}, chain);
    return chain;
}

/** The latest line starting with the text; empty when none came. */
juce::String latestLine (const ChildProgram& app, const juce::String& start)
{
    const auto& lines = app.getLines();
    for (int i = lines.size(); --i >= 0;)
        if (lines[i].startsWith (start))
            return lines[i];
    return {};
}

/** "chain <count> selected <index>" as (count, index); (-1, -1) for another line. */
std::pair<int, int> chainCountLine (const juce::String& line)
{
    const auto words = juce::StringArray::fromTokens (line, " ", {});
    if (words.size() != 4 || words[0] != "chain" || words[2] != "selected")
        return { -1, -1 };
    return { words[1].getIntValue(), words[3].getIntValue() };
}

/** The latest "chain <count> selected <index>" line as (count, index). */
std::pair<int, int> latestChainCount (const ChildProgram& app)
{
    const auto& lines = app.getLines();
    for (int i = lines.size(); --i >= 0;)
        if (const auto found = chainCountLine (lines[i]); found.first >= 0)
            return found;
    return { -1, -1 };
}

/** The item bounds of the latest whole layout batch (the lines before a "chain view" line) from
    `from` on, by index, and the view it reports; empty when no batch came. */
std::map<int, juce::Rectangle<int>> latestItemBatch (const ChildProgram& app, int from, juce::Rectangle<int>* view = nullptr)
{
    std::map<int, juce::Rectangle<int>> items;
    const auto& lines = app.getLines();
    int end = lines.size();
    while (--end >= from && ! lines[end].startsWith ("chain view "))
    {
    }
    if (end < from)
        return items;
    if (view != nullptr)
        *view = boundsIn (lines[end], 2);
    for (int i = end; --i >= 0 && ! lines[i].startsWith ("chain view ");)
        if (lines[i].startsWith ("chain item "))
        {
            const auto words = juce::StringArray::fromTokens (lines[i], " ", {});
            items[words[2].getIntValue()] = boundsIn (lines[i], 4);
        }
    return items;
}

/** Waits for a layout batch from `from` on that lays out `count` items (in the view given, when
    one is); its items, empty after the time-out. */
std::map<int, juce::Rectangle<int>> waitForItemBatch (ChildProgram& app, int from, size_t count, juce::Rectangle<int> inView = {})
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) qor::test::scaledTimeoutMs (lineTimeoutMs);
    for (;;)
    {
        juce::Rectangle<int> view;
        auto items = latestItemBatch (app, from, &view);
        if (items.size() == count && (inView.isEmpty() || view == inView))
            return items;
        if (juce::Time::getMillisecondCounter() > deadline)
            return {};
        app.readFor (20);
    }
}

struct DragDeleteCase
{
    const char* name;
    int effect;       // the effect pressed and dragged off
    bool selectFirst; // selected by a click before the press
    bool fast;        // the pointer leaves the chain at once, else in steps, each taken in
    int repeats;
};

TEST (ApplicationEndToEndChain, AnEffectDraggedOffTheChainIsTheOnlyOneThatGoes)
{
    qor::test::XTestKeyboard pointer;
    ASSERT_TRUE (pointer.isUsable()) << "no X display with the XTEST extension";

    const DragDeleteCase cases[] = {
        { "slow, unselected, main row", 1, false, false, 2 },
        { "fast, unselected, main row", 1, false, true, 20 },
        { "fast, selected, main row", 2, true, true, 3 },
        { "slow, selected, main row", 6, true, false, 2 },
        { "fast, unselected, in a splitter row", 4, false, true, 5 },
        { "slow, unselected, in a splitter row", 5, false, false, 2 },
        { "fast, selected, in a splitter row", 5, true, true, 3 },
    };
    int drags = 0;
    for (const auto& c : cases)
        drags += c.repeats;

    // Each drag on a cell of its own, saved afterwards: the next cell down holds the next chain of seven.
    Sandbox sandbox;
    ASSERT_TRUE (writeChainsOfSeven (sandbox, drags));
    const auto original = savedChain (sandbox, 0);
    ASSERT_EQ (original.size(), 7) << original.joinIntoString (", ");
    writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (app.waitForLine ("cell 0 ", lineTimeoutMs, true)) << app.getLines().joinIntoString ("\n");
    const auto window = waitForMainWindow (app, pointer);
    ASSERT_NE (window, 0u) << "the program's window never showed";
    ASSERT_TRUE (pointer.focusWindow (window));

    const auto chainView = [&app] {
        juce::Rectangle<int> view;
        for (const auto& line : app.getLines())
            if (line.startsWith ("chain view "))
                view = boundsIn (line, 2);
        return view;
    };
    // Waits for the selection to reach the index, as the chain reports it.
    const auto waitForSelection = [&app] (int from, int index) {
        return app.waitForLineMatching ([index] (const juce::String& l) { return chainCountLine (l).second == index; }, lineTimeoutMs, from) >= 0;
    };

    // Both side bars folded, whatever the first showing left open: the chain keeps its place.
    ASSERT_GE (waitForLineFrom (app, "keyboard ", 0, true), 0) << app.getLines().joinIntoString ("\n");
    int settled = 0; // the layout from here on shows the bars folded
    for (const juce::String panel : { "left-bar", "right-bar" })
        if (latestLine (app, "panel " + panel + " ").startsWith ("panel " + panel + " expanded"))
        {
            const auto fold = boundsIn (latestLine (app, "control " + panel + "-fold "), 2);
            const int mark = settled = app.getLines().size();
            ASSERT_TRUE (pointer.press (fold.getCentreX(), fold.getCentreY()));
            ASSERT_GE (waitForLineFrom (app, "mouse down ", mark, true), 0);
            ASSERT_TRUE (pointer.release());
            ASSERT_GE (waitForLineFrom (app, "panel " + panel + " collapsed", mark), 0) << app.getLines().joinIntoString ("\n");
        }

    // The chain as it rests in its view on the editor page; a cell shown later is laid out in
    // passing states before it rests in that same view.
    ASSERT_EQ (waitForItemBatch (app, settled, 7).size(), 7u) << app.getLines().joinIntoString ("\n");
    const auto restingView = chainView();
    int cell = 0;
    int cellShown = 0; // the first line of the current cell's showing
    for (const auto& c : cases)
    {
        for (int attempt = 1; attempt <= c.repeats; ++attempt, ++cell)
        {
            SCOPED_TRACE (juce::String (c.name) + ", drag " + juce::String (attempt) + " on cell " + juce::String (cell));
            if (cell > 0)
            {
                // Shift+Down: the next cell, unmodified since the save.
                ASSERT_TRUE (pointer.focusWindow (window));
                cellShown = app.getLines().size();
                ASSERT_TRUE (pointer.pressKey ("Down", { "Shift_L" }));
                ASSERT_GE (waitForLineFrom (app, "cell " + juce::String (cell) + " ", cellShown, true), 0) << app.getLines().joinIntoString ("\n");
                cellShown = waitForLineFrom (app, "rebuild " + juce::String (cell), cellShown);
                ASSERT_GE (cellShown, 0) << app.getLines().joinIntoString ("\n");
            }
            auto items = waitForItemBatch (app, cellShown, 7, restingView);
            ASSERT_EQ (items.size(), 7u) << app.getLines().joinIntoString ("\n");

            // The selection as the case wants it: the effect itself, or another one.
            const auto selected = latestChainCount (app).second;
            const int wanted = c.selectFirst ? c.effect : (c.effect == 0 ? 6 : 0);
            if (c.selectFirst ? selected != c.effect : selected == c.effect)
            {
                const int mark = app.getLines().size();
                const auto at = items.at (wanted).getCentre();
                ASSERT_TRUE (pointer.press (at.x, at.y));
                ASSERT_GE (waitForLineFrom (app, "mouse down ", mark, true), 0);
                ASSERT_TRUE (pointer.release());
                ASSERT_TRUE (waitForSelection (mark, wanted)) << app.getLines().joinIntoString ("\n");
                items = waitForItemBatch (app, cellShown, 7, restingView);
                ASSERT_EQ (items.size(), 7u);
            }

            // Press on the effect and leave the chain upwards, past the top of its view.
            const auto grab = items.at (c.effect).getCentre();
            const juce::Point<int> away (grab.x, chainView().getY() - 40);
            const int pressed = app.getLines().size();
            ASSERT_TRUE (pointer.press (grab.x, grab.y));
            if (c.fast)
            {
                for (int i = 1; i <= 4; ++i)
                    ASSERT_TRUE (pointer.move (grab.x, grab.y + (away.y - grab.y) * i / 4));
            }
            else
            {
                // A few pixels at a time: the press is taken in and the effect selected before
                // the drag begins, and the drag leaves the chain only then.
                ASSERT_GE (waitForLineFrom (app, "mouse down ", pressed, true), 0);
                ASSERT_TRUE (pointer.move (grab.x, grab.y - 3));
                ASSERT_TRUE (waitForSelection (pressed, c.effect)) << app.getLines().joinIntoString ("\n");
                for (int y = grab.y - 6; y > away.y; y -= 6)
                {
                    ASSERT_TRUE (pointer.move (grab.x, y));
                    app.readFor (5);
                }
                ASSERT_TRUE (pointer.move (away.x, away.y));
            }
            // The chain laid out without the dragged effect; the pointer lets go above it.
            ASSERT_EQ (waitForItemBatch (app, pressed, 6).size(), 6u) << app.getLines().joinIntoString ("\n");
            const int released = app.getLines().size();
            ASSERT_TRUE (pointer.release());
            const auto up = waitForLineFrom (app, "mouse up ", released, true);
            ASSERT_GE (up, 0) << app.getLines().joinIntoString ("\n");
            const auto after = app.waitForLineMatching ([] (const juce::String& l) { return chainCountLine (l).first >= 0; },
                                                        lineTimeoutMs, up);
            ASSERT_GE (after, 0) << app.getLines().joinIntoString ("\n");
            EXPECT_EQ (chainCountLine (app.getLines()[after]).first, 6) << app.getLines()[after];

            // What the device holds, saved: the chain without the dragged effect, nothing else
            // changed. The editor reports its state at its own pace: the drop's change first.
            const auto modifiedDeadline = juce::Time::getMillisecondCounter() + (juce::uint32) qor::test::scaledTimeoutMs (lineTimeoutMs);
            while (latestLine (app, "preset ") != "preset modified" && juce::Time::getMillisecondCounter() < modifiedDeadline)
                app.readFor (20);
            ASSERT_EQ (latestLine (app, "preset "), "preset modified") << app.getLines().joinIntoString ("\n");
            ASSERT_TRUE (pointer.focusWindow (window));
            const int saved = app.getLines().size();
            ASSERT_TRUE (pointer.pressKey ("s", { "Control_L" }));
            ASSERT_GE (waitForLineFrom (app, "preset unmodified", saved), 0) << app.getLines().joinIntoString ("\n");
            auto expected = original;
            expected.remove (c.effect);
            EXPECT_EQ (savedChain (sandbox, cell).joinIntoString (", "), expected.joinIntoString (", "));
            if (::testing::Test::HasFailure())
                break;
        }
        if (::testing::Test::HasFailure())
            break;
    }

    // The last drag's image fades out in a window of its own: the program quits once it has gone
    // (a window still fading when the display closes takes the program down with it).
    EXPECT_EQ (qor::test::waitForPopupsToClose (app), 0) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");
}

// Quitting while the image of an effect dragged off the chain still fades out: the program ends
// cleanly (the fading window goes while the display is still open).
TEST (ApplicationEndToEndChain, QuittingRightAfterADragDeleteEndsCleanly)
{
    qor::test::XTestKeyboard pointer;
    ASSERT_TRUE (pointer.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    ASSERT_TRUE (writeChainsOfSeven (sandbox, 1));
    writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    const auto window = waitForMainWindow (app, pointer);
    ASSERT_NE (window, 0u) << "the program's window never showed";
    ASSERT_TRUE (pointer.focusWindow (window));
    ASSERT_GE (waitForLineFrom (app, "keyboard ", 0, true), 0) << app.getLines().joinIntoString ("\n");
    const auto items = waitForItemBatch (app, 0, 7);
    ASSERT_EQ (items.size(), 7u) << app.getLines().joinIntoString ("\n");

    // The selected first effect, pressed and dragged off upwards; the program is interrupted as
    // soon as it took the release.
    const auto grab = items.at (0).getCentre();
    const auto away = latestItemBatch (app, 0).at (0).getY() - 80;
    const int pressed = app.getLines().size();
    ASSERT_TRUE (pointer.press (grab.x, grab.y));
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE (pointer.move (grab.x, grab.y + (away - grab.y) * i / 4));
    ASSERT_EQ (waitForItemBatch (app, pressed, 6).size(), 6u) << app.getLines().joinIntoString ("\n");
    const int released = app.getLines().size();
    ASSERT_TRUE (pointer.release());
    ASSERT_GE (waitForLineFrom (app, "mouse up ", released, true), 0) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");
}
} // namespace chainEndToEnd
