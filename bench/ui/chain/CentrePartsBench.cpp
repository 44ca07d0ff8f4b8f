// One paint of the centre editor's DSP load meter (80 x 40: text, track and a 37 % fill) and of
// the effect on/off switch with its lit strip (80 x 64, the switch 80 x 38), at scale 1 and 2, into
// a software image off the desktop. The meter repaints at most ten times a second, the switch
// when the player or the device toggles it. The audio-interface warning (236 x 82) painted first
// after a resize, which blurs its drop shadow, and painted again from the kept shadow. Each
// reports its median and worst case over 9 runs.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "ui/chain/QorDspMeter.h"
#include "ui/chain/QorEffectOnOffButton.h"
#include "ui/main/QorPresetEffectsEditor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
double worstOf (const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element (v.begin(), v.end());
}

/** A meter whose load is 37 %. */
class FixedLoadMeter : public qor::QorDspMeter
{
public:
    FixedLoadMeter() : qor::QorDspMeter (nullptr, nullptr) { stopTimer(); }

protected:
    int readLoad() const override { return 37; }
};

/** The product's look as the default for the run's paints. */
struct DefaultLook
{
    DefaultLook()
    {
        lookAndFeel.updateColourScheme();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    }
    ~DefaultLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    cmn::BaseLookAndFeel lookAndFeel;
};

void paintAtScale (benchmark::State& state, juce::Component& component)
{
    const auto scale = (float) state.range (0);
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) component.getWidth() * scale),
                       juce::roundToInt ((float) component.getHeight() * scale), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        component.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}

void BM_DspMeterPaint (benchmark::State& state)
{
    DefaultLook look;
    FixedLoadMeter meter;
    meter.setSize (80, 40);
    meter.timerCallback();
    paintAtScale (state, meter);
}

void BM_OnOffButtonPaint (benchmark::State& state)
{
    DefaultLook look;
    qor::QorEffectOnOffButton button;
    button.setSize (80, 64);
    button.setOn (true, juce::dontSendNotification);
    paintAtScale (state, button);
}

void BM_WarningFirstPaint (benchmark::State& state)
{
    DefaultLook look;
    qor::QorPresetEffectsEditor::ConnectAudioInterfaceWarning warning;
    juce::Image image (juce::Image::ARGB, warning.getWidth(), warning.getHeight(), true, juce::SoftwareImageType());
    const int height = warning.getHeight();
    for (auto _ : state)
    {
        // A resize drops the kept shadow, so the paint makes it again.
        state.PauseTiming();
        warning.setSize (warning.getWidth(), height + 1);
        warning.setSize (warning.getWidth(), height);
        state.ResumeTiming();
        juce::Graphics g (image);
        warning.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}

void BM_WarningCachedPaint (benchmark::State& state)
{
    DefaultLook look;
    qor::QorPresetEffectsEditor::ConnectAudioInterfaceWarning warning;
    paintAtScale (state, warning);
}
} // namespace

BENCHMARK (BM_WarningFirstPaint)->Unit (benchmark::kMicrosecond)->Repetitions (9)->ComputeStatistics ("max", worstOf);
BENCHMARK (BM_WarningCachedPaint)->Arg (1)->Unit (benchmark::kMicrosecond)->Repetitions (9)->ComputeStatistics ("max", worstOf);
BENCHMARK (BM_DspMeterPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond)->Repetitions (9)->ComputeStatistics ("max", worstOf);
BENCHMARK (BM_OnOffButtonPaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond)->Repetitions (9)->ComputeStatistics ("max", worstOf);
