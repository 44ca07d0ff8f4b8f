// The chain tree off the desktop: a full layout from the root of a tree with three nested
// splitters (30 and 120 items), the two timed alternately for their ratio (layout should grow
// about linearly), the paint of the 30-item tree at scale 1.0 and 2.0, the editor's lookups and
// selection by index on trees of 30 and 200 items (each walks the flattened tree; timed
// alternately for their ratio), a palette of 130 entries built and laid out, and a zoom step and
// the host's zoom to fit on the 30-item tree, each with the delivery of its change; one drag move
// that takes an item across a branch of 30 tiles, and the drag image of a tile at zoom 1 and 2.
#include "common/ui/chain/ChainBranchComp.h"
#include "common/ui/chain/ChainEditor.h"
#include "common/ui/chain/ChainItemPaletteComp.h"
#include "common/ui/chain/ChainSegment.h"
#include "common/ui/lookandfeel/StandardLookAndFeel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct TreeFixture
{
    /** A root with a 2-way splitter holding a 3-way splitter, and a second 2-way splitter; tiles,
        gaps and separators spread over every branch until the tree holds numItems items. */
    explicit TreeFixture (int numItems)
    {
        lookAndFeel.updateColourScheme();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        editor.setEditMode (true);
        editor.initialize();
        root = editor.rootSegment;

        auto& rootBranch = *root->getBranches().getFirst();
        rootBranch.addNewItem (1, -1);
        auto outer = rootBranch.addNewItem (cmn::ChainItemComp::twoWaySplitter, -1);
        auto inner = dynamic_cast<cmn::ChainSegment&> (*outer).getBranches()[1]->addNewItem (
            cmn::ChainItemComp::threeWaySplitter, -1);
        rootBranch.addNewItem (cmn::ChainItemComp::twoWaySplitter, -1);

        std::vector<cmn::ChainBranchComp*> branches;
        for (auto& item : root->getAllItems (true))
            if (auto* segment = dynamic_cast<cmn::ChainSegment*> (item.get()))
                for (auto* branch : segment->getBranches())
                    branches.push_back (branch);
        branches.push_back (&rootBranch);

        const juce::int64 types[] = { 1, 1, cmn::ChainItemComp::fixedGap, 1, cmn::ChainItemComp::separatorGap };
        for (int i = 0; root->getAllItems (true).size() < numItems; ++i)
            branches[(size_t) i % branches.size()]->insertItem (editor.createItem (types[i % 5], false), -1);
        layOut();
    }

    ~TreeFixture()
    {
        root.reset();
        editor.rootSegment.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    void layOut()
    {
        int across = 0, preferred = 0, minimum = 0, maximum = 0;
        root->getLayoutSizes (root->isVertical(), across, preferred, minimum, maximum);
    }

    void paintInto (juce::Image& image, float scale)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        root->paintEntireComponent (g, false);
    }

    cmn::StandardLookAndFeel lookAndFeel;
    cmn::ChainEditor editor;
    std::shared_ptr<cmn::ChainSegment> root;
};

double maxOf (const std::vector<double>& v)
{
    return *std::max_element (v.begin(), v.end());
}

double medianOf (std::vector<double> v)
{
    std::nth_element (v.begin(), v.begin() + (long) v.size() / 2, v.end());
    return v[v.size() / 2];
}

double microsecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
}

/** Runs the message loop until everything posted so far has been delivered. */
void deliverPosted()
{
    bool delivered = false;
    juce::MessageManager::callAsync ([&delivered] { delivered = true; });
    while (! delivered)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
}

void layoutFromTheRoot (benchmark::State& state)
{
    TreeFixture f ((int) state.range (0));
    if (f.root->getAllItems (true).size() != state.range (0))
        state.SkipWithError ("the tree does not hold the asked number of items");
    for (auto _ : state)
        f.layOut();
}
BENCHMARK (layoutFromTheRoot)->Arg (30)->Arg (120)->Unit (benchmark::kMicrosecond)->Repetitions (9)->ComputeStatistics ("max", maxOf);

/** Both trees laid out alternately; reports the ratio of their medians (120 : 30). */
/** Times the two calls alternately, once each per iteration, and reports their medians, worst
    cases and the ratio of the medians (large : small) in microseconds. */
void timeAlternately (benchmark::State& state, const std::function<void()>& smallCall, const std::string& smallName,
                      const std::function<void()>& largeCall, const std::string& largeName)
{
    std::vector<double> smallTimes, largeTimes;
    const auto timeOf = [] (const std::function<void()>& call) {
        const auto start = std::chrono::steady_clock::now();
        call();
        return microsecondsSince (start);
    };
    for (auto _ : state)
    {
        smallTimes.push_back (timeOf (smallCall));
        largeTimes.push_back (timeOf (largeCall));
    }
    state.counters["median" + smallName + "us"] = medianOf (smallTimes);
    state.counters["median" + largeName + "us"] = medianOf (largeTimes);
    state.counters["worst" + smallName + "us"] = maxOf (smallTimes);
    state.counters["worst" + largeName + "us"] = maxOf (largeTimes);
    state.counters["ratio"] = medianOf (largeTimes) / medianOf (smallTimes);
}

void layoutRatio120To30 (benchmark::State& state)
{
    TreeFixture small (30), large (120);
    timeAlternately (state, [&small] { small.layOut(); }, "30", [&large] { large.layOut(); }, "120");
}
BENCHMARK (layoutRatio120To30)->Unit (benchmark::kMicrosecond)->Repetitions (5);

void paintTheTree (benchmark::State& state)
{
    TreeFixture f (30);
    const auto scale = (float) state.range (0) / 10.0f;
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) f.root->getWidth() * scale),
                       juce::roundToInt ((float) f.root->getHeight() * scale), true, juce::SoftwareImageType());
    for (auto _ : state)
        f.paintInto (image, scale);
}
BENCHMARK (paintTheTree)->Arg (10)->Arg (20)->Unit (benchmark::kMicrosecond)->Repetitions (9)->ComputeStatistics ("max", maxOf);

/** The editor operations that walk the flattened tree, each aimed at its last entry (the longest
    walk). Selection alternates between the last two entries, as a selection that changes. */
enum class TreeWalk
{
    findItemById,
    getItemIndex,
    setSelectedItemIdx
};

std::function<void()> walkOf (TreeFixture& f, TreeWalk walk)
{
    const auto items = f.editor.getSelectableItems();
    auto last = items.getLast();
    const auto count = items.size();
    switch (walk)
    {
        case TreeWalk::findItemById:
            return [&f, id = last->getId()] { benchmark::DoNotOptimize (f.editor.findItemById (id)); };
        case TreeWalk::getItemIndex:
            return [&f, last] { benchmark::DoNotOptimize (f.editor.getItemIndex (last)); };
        case TreeWalk::setSelectedItemIdx:
            return [&f, count] {
                f.editor.setSelectedItemIdx (f.editor.selectedItemIndex == count - 1 ? count - 2 : count - 1,
                                             juce::dontSendNotification);
            };
    }
    return {};
}

/** Per call on a tree of 30 and of 200 items, timed alternately. */
void treeWalkRatio (benchmark::State& state)
{
    const auto walk = (TreeWalk) state.range (0);
    TreeFixture small (30), large (200);
    timeAlternately (state, walkOf (small, walk), "30", walkOf (large, walk), "200");
}
BENCHMARK (treeWalkRatio)
    ->ArgName ("walk")
    ->Arg ((int) TreeWalk::findItemById)
    ->Arg ((int) TreeWalk::getItemIndex)
    ->Arg ((int) TreeWalk::setSelectedItemIdx)
    ->Unit (benchmark::kMicrosecond)
    ->Repetitions (5);

/** Times each call with its delivery of the posted zoom change (the holder re-lays out the root
    and the viewport its bars); reports the median and the worst call. */
void timeZoomCalls (benchmark::State& state, const std::function<void (TreeFixture&, int)>& prepare,
                    const std::function<void (TreeFixture&, int)>& call)
{
    TreeFixture f (30);
    f.editor.setSize (1000, 300);
    std::vector<double> times;
    int i = 0;
    for (auto _ : state)
    {
        prepare (f, i);
        deliverPosted();
        const auto start = std::chrono::steady_clock::now();
        call (f, i++);
        deliverPosted();
        const auto us = microsecondsSince (start);
        state.SetIterationTime (us / 1.0e6);
        times.push_back (us);
    }
    state.counters["medianUs"] = medianOf (times);
    state.counters["worstUs"] = maxOf (times);
}

/** One zoom step on the 30-item tree, between 100 % and 150 %. */
void zoomStep (benchmark::State& state)
{
    timeZoomCalls (state, [] (TreeFixture&, int) {},
                   [] (TreeFixture& f, int i) { f.editor.setZoomScale (i % 2 == 0 ? 1.5f : 1.0f); });
}
BENCHMARK (zoomStep)->UseManualTime()->Unit (benchmark::kMicrosecond)->Repetitions (5);

/** The host's fit of the 30-item tree in a 1000 x 300 view, from 100 % each time. */
void zoomToFitFromFullSize (benchmark::State& state)
{
    timeZoomCalls (state, [] (TreeFixture& f, int) { f.editor.setZoomScale (1.0f); },
                   [] (TreeFixture& f, int) { f.editor.zoomToFit (false, true); });
}
BENCHMARK (zoomToFitFromFullSize)->UseManualTime()->Unit (benchmark::kMicrosecond)->Repetitions (5);

/** An editor whose palette offers 130 plain item types, as many as the largest effects category. */
struct LargePaletteEditor : cmn::ChainEditor
{
    void getPaletteItemTypes (juce::Array<juce::int64>& out) override
    {
        for (int i = 0; i < 130; ++i)
            out.add (1);
    }
};

void buildALargePalette (benchmark::State& state)
{
    cmn::StandardLookAndFeel lookAndFeel;
    lookAndFeel.updateColourScheme();
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    {
        LargePaletteEditor editor;
        for (auto _ : state)
        {
            cmn::ChainItemPaletteComp palette (editor); // its first layout comes with its size
            if (palette.getEntries().size() != 130)
                state.SkipWithError ("the palette does not hold 130 entries");
        }
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
BENCHMARK (buildALargePalette)->Unit (benchmark::kMillisecond)->Repetitions (9)->ComputeStatistics ("max", maxOf);
/** One drag move that takes the first or the last of 30 tiles to the other end of the branch:
    29 places, each a re-layout with new animation targets, then the tree's layout on delivery. */
void dragMoveAcrossABranch (benchmark::State& state)
{
    cmn::StandardLookAndFeel lookAndFeel;
    lookAndFeel.updateColourScheme();
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    {
        cmn::ChainEditor editor;
        editor.setEditMode (true);
        editor.initialize();
        auto& branch = *editor.rootSegment->getBranches().getFirst();
        for (int i = 0; i < 30; ++i)
            branch.addNewItem (1, -1);
        deliverPosted();
        auto dragged = branch.getItems().getFirst();
        const auto farEnd = branch.getWidth() + 1000;

        std::vector<double> times;
        int i = 0;
        for (auto _ : state)
        {
            const auto toEnd = i++ % 2 == 0;
            const auto start = std::chrono::steady_clock::now();
            branch.itemDragMove ({ juce::var (editor.dragDescription), dragged.get(), { toEnd ? farEnd : -1000, 10 } });
            deliverPosted();
            const auto us = microsecondsSince (start);
            state.SetIterationTime (us / 1.0e6);
            times.push_back (us);
            if (branch.indexOfItem (dragged.get()) != (toEnd ? 29 : 0))
                state.SkipWithError ("the item did not cross the branch");
        }
        state.counters["medianUs"] = medianOf (times);
        state.counters["worstUs"] = maxOf (times);
        juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
BENCHMARK (dragMoveAcrossABranch)->UseManualTime()->Unit (benchmark::kMicrosecond)->Repetitions (5);

/** The drag image of an 84 x 56 tile (its paint, the alpha and the per-pixel fade) at a zoom. */
void dragImageOfATile (benchmark::State& state)
{
    TreeFixture f (30);
    f.editor.setZoomScale ((float) state.range (0) / 100.0f);
    auto tile = f.root->getBranches().getFirst()->getItems().getFirst();
    std::vector<double> times;
    for (auto _ : state)
    {
        juce::Point<int> grab (10, 10);
        const auto start = std::chrono::steady_clock::now();
        auto image = tile->createDragImage (grab);
        const auto us = microsecondsSince (start);
        benchmark::DoNotOptimize (image);
        state.SetIterationTime (us / 1.0e6);
        times.push_back (us);
    }
    state.counters["medianUs"] = medianOf (times);
    state.counters["worstUs"] = maxOf (times);
}
BENCHMARK (dragImageOfATile)->Arg (100)->Arg (200)->UseManualTime()->Unit (benchmark::kMicrosecond)->Repetitions (5);
} // namespace
