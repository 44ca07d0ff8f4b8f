// A parameters panel of code-drawn knobs repainted into a software image: 21 knobs of 100 x 100
// in rows of three, each inside its parameter editor, half of them with the value arc (their
// effect on), the others without. Aim: the whole grid well under 16 ms, so that a panel repaints
// within one frame. Reported per grid (the benchmark's time) and per knob (knob_time).
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorParamInfo.h"
#include "ui/params/QorParamEditorBase.h"
#include "ui/params/QorParamNumControl.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
constexpr int gridKnobs = 21;
constexpr int gridColumns = 3;
constexpr int knobSize = 100;

double maxOfGrid (const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element (v.begin(), v.end());
}

/** An editor that only hosts its knob: the grid times the knobs, not the editors' panels. */
class GridEditor : public qor::QorParamEditorBase
{
public:
    explicit GridEditor (std::shared_ptr<qor::QorParamInfo> param)
        : QorParamEditorBase (std::move (param))
    {
        addAndMakeVisible (knob);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.setRange (0, 100, 1);
    }
    void updateTooltip() override {}
    void paint (juce::Graphics&) override {}
    void resized() override { knob.setBounds (getLocalBounds()); }

    qor::QorParamNumControl knob;
};

void BM_KnobGridPaint (benchmark::State& state)
{
    // Two effects, one on (its knobs draw the arc) and one off.
    std::vector<std::shared_ptr<qor::QorEffectInfo>> effects;
    for (const auto on : { 1.0f, 0.0f })
    {
        auto effect = std::make_shared<qor::QorEffectInfo>();
        effect->on = on;
        effects.push_back (effect);
    }

    juce::Component grid;
    grid.setSize (gridColumns * knobSize, (gridKnobs + gridColumns - 1) / gridColumns * knobSize);
    std::vector<std::unique_ptr<GridEditor>> editors;
    for (int i = 0; i < gridKnobs; ++i)
    {
        auto& effect = effects[(size_t) (i % 2)];
        auto param = std::make_shared<qor::QorParamInfo>();
        param->owner = effect.get();
        param->type = qor::QorParamInfo::typeNumber;
        param->maximum = 100;
        effect->parameters.push_back (param);
        auto editor = std::make_unique<GridEditor> (param);
        editor->knob.setValue (10 + 4 * i, juce::dontSendNotification);
        grid.addAndMakeVisible (*editor);
        editor->setBounds (i % gridColumns * knobSize, i / gridColumns * knobSize, knobSize, knobSize);
        editors.push_back (std::move (editor));
    }

    juce::Image canvas (juce::Image::ARGB, grid.getWidth(), grid.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        grid.paintEntireComponent (g, false);
    }
    benchmark::DoNotOptimize (canvas.getPixelAt (knobSize / 2, knobSize / 2));
    state.counters["knob_time"] = benchmark::Counter ((double) state.iterations() * gridKnobs,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK (BM_KnobGridPaint)->Unit (benchmark::kMillisecond)->Repetitions (9)->ComputeStatistics ("max", maxOfGrid);
} // namespace
