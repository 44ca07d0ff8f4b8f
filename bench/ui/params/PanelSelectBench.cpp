#include "common/ui/lookandfeel/ResourceImage.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "tests/ui/params/EffectPanelFixture.h"
#include "ui/params/QorEffectEditorRegistry.h"
#include "ui/params/QorPanelPictureCache.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <set>

// Selecting an effect with a picture panel: the panel is made by the registry, initialised (its
// pictures decoded unless another holder, such as the cache of the panels shown last, keeps
// them), laid out at a typical parameters-panel size and painted once into an image, after which
// the previous panel and its editors go. Reported per panel: the bytes of the decoded pictures it
// holds.
namespace
{
constexpr int benchPanelWidth = 900, benchPanelHeight = 260;

const qor::QorEffectFactory& benchCatalogue()
{
    static const qor::QorEffectFactory catalogue (nullptr);
    return catalogue;
}

/** The shown panel of a test owner, replaced by each selection. */
struct PanelSelection
{
    qor::test::TestPanelOwner owner;
    std::shared_ptr<qor::QorEffectEditor> shown;
    juce::Image canvas { juce::Image::ARGB, benchPanelWidth, benchPanelHeight, true };

    PanelSelection() { owner.paramsPanel.setBounds (0, 0, benchPanelWidth, benchPanelHeight); }

    ~PanelSelection() { clear(); }

    void clear()
    {
        if (shown != nullptr)
            owner.paramsPanel.removeChildComponent (shown.get());
        shown.reset();
        owner.paramEditors.clear();
    }

    void select (const std::shared_ptr<qor::QorEffectInfo>& effect)
    {
        // The new panel is built while the previous one still shows, as a selection does.
        std::vector<std::shared_ptr<qor::QorParamEditorBase>> previousEditors;
        previousEditors.swap (owner.paramEditors);
        auto panel = qor::QorEffectEditorRegistry::getInstance().make (owner, effect);
        panel->init();
        if (shown != nullptr)
            owner.paramsPanel.removeChildComponent (shown.get());
        shown = std::move (panel);
        previousEditors.clear();
        owner.paramsPanel.addAndMakeVisible (*shown);
        shown->toBack();
        shown->setBounds (0, 0, benchPanelWidth, benchPanelHeight);
        juce::Graphics g (canvas);
        shown->paintEntireComponent (g, false);
    }

    /** The bytes of the distinct decoded pictures the shown panel holds. */
    int64_t decodedBytes() const
    {
        std::set<juce::int64> counted;
        int64_t bytes = 0;
        const auto add = [&] (const cmn::ResourceImage* image) {
            if (image != nullptr && image->hasImage() && counted.insert (image->getIndex()).second)
                bytes += (int64_t) image->getImage().getWidth() * image->getImage().getHeight() * 4;
        };
        add (shown->getBackground());
        for (int id : { qor::QorEffectEditor::footswitchId, qor::QorEffectEditor::ledId, qor::QorEffectEditor::controllerAssignId,
                        qor::QorEffectEditor::effectMenuId })
            if (auto* button = shown->getSpecialButton (id); button != nullptr && button->getStrip() != nullptr)
                add (button->getStrip()->getResourceImage());
        for (const auto& editor : owner.paramEditors)
            if (auto* strip = editor->getImageStrip())
                add (strip->getResourceImage());
        return bytes;
    }
};

std::shared_ptr<qor::QorEffectInfo> benchEffect (qor::QorEffectTypeId id)
{
    auto effect = qor::QorEffectInfo::clone (*benchCatalogue().getEffect (id));
    effect->on = 1.0f;
    return effect;
}
} // namespace

// The twenty-one picture panels' effects, timed in milliseconds with the worst of five runs.
static void everyPanel (benchmark::internal::Benchmark* b)
{
    for (const int id : { 0x010000, 0x020000, 0x030000, 0x050000, 0x070000, 0x0B0200, 0x0B0C00, 0x0B0D00, 0x0B0E00, 0x0B0F00, 0x0C0000,
                          0x0D0100, 0x0E0200, 0x0E0300, 0x0E0400, 0x0E0500, 0x0E0800, 0x0E0C00, 0x270000, 0x300000, 0x500600 })
        b->Arg (id);
    b->Unit (benchmark::kMillisecond)
        ->ComputeStatistics ("max", [] (const std::vector<double>& v) { return *std::max_element (v.begin(), v.end()); })
        ->Repetitions (5);
}

// One panel selected again and again, each time after another panel (the Booster's) and with the
// cache of recent panels' pictures emptied, so that its pictures are decoded anew: the cost of a
// first selection.
static void BM_PanelSelect (benchmark::State& state)
{
    const auto id = static_cast<qor::QorEffectTypeId> (state.range (0));
    PanelSelection selection;
    const auto effect = benchEffect (id);
    const auto other = benchEffect (0x030000);
    int64_t bytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        selection.select (other);
        selection.clear();
        qor::QorPanelPictureCache::getInstance().clear();
        state.ResumeTiming();
        selection.select (effect);
        bytes = selection.decodedBytes();
    }
    state.counters["decodedBytes"] = (double) bytes;
}
BENCHMARK (BM_PanelSelect)->Apply (everyPanel);

// Going back to a panel shown a moment ago, after another one (the Booster's): its pictures are
// still in the cache of recent panels' pictures, so nothing is decoded.
static void BM_PanelReselect (benchmark::State& state)
{
    const auto id = static_cast<qor::QorEffectTypeId> (state.range (0));
    PanelSelection selection;
    const auto effect = benchEffect (id);
    const auto other = benchEffect (0x030000);
    int64_t bytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        selection.select (effect);
        selection.select (other);
        selection.clear();
        state.ResumeTiming();
        selection.select (effect);
        bytes = selection.decodedBytes();
    }
    state.counters["decodedBytes"] = (double) bytes;
}
BENCHMARK (BM_PanelReselect)->Apply (everyPanel);

// Switching back and forth between an amplifier and a reverb: each selection drops the other
// panel, whose pictures stay in the cache of recent panels' pictures for the way back. With the
// argument 0 the cache keeps nothing, so that each way decodes its pictures anew (as before the
// cache).
static void BM_PanelSelectAlternate (benchmark::State& state)
{
    auto& cache = qor::QorPanelPictureCache::getInstance();
    cache.clear();
    cache.setLimitBytes (state.range (0) != 0 ? qor::QorPanelPictureCache::defaultLimitBytes : 0);
    PanelSelection selection;
    const std::shared_ptr<qor::QorEffectInfo> effects[] { benchEffect (0x0D0100), benchEffect (0x370000) };
    int turn = 0;
    for (auto _ : state)
        selection.select (effects[turn++ & 1]);
    state.counters["decodedBytes"] = (double) selection.decodedBytes();
    cache.setLimitBytes (qor::QorPanelPictureCache::defaultLimitBytes);
}
BENCHMARK (BM_PanelSelectAlternate)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond)->Repetitions (5)
    ->ComputeStatistics ("max", [] (const std::vector<double>& v) { return *std::max_element (v.begin(), v.end()); });
