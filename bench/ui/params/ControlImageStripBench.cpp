// One frame of a knob strip drawn as a picture panel draws its controls: a 152 x 152 frame of a
// 65-frame strip (a picture of 152 x 9880 with transparent corners, as knob art has) fitted into
// a 100 x 100 and a 300 x 300 software image, frame after frame. A panel repaint draws up to
// about twenty such frames, so one should cost well under 0.5 ms. BM_JuceDrawImageFrame is the
// baseline: the same frames drawn with juce::Graphics::drawImage into the same rectangle (the
// resampling of JUCE's software renderer, which both pay for).
#include "ui/params/QorControlImageStrip.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
constexpr int stripFrameSize = 152;
constexpr int stripFrames = 65;

double maxOfStrip (const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element (v.begin(), v.end());
}

/** Every frame a shaded disc with a pointer at its own angle, over transparent corners. */
juce::Image makeKnobStrip()
{
    juce::Image picture (juce::Image::ARGB, stripFrameSize, stripFrameSize * stripFrames, true, juce::SoftwareImageType());
    juce::Graphics g (picture);
    for (int i = 0; i < stripFrames; ++i)
    {
        const auto frame = juce::Rectangle<float> (0.0f, (float) (i * stripFrameSize), (float) stripFrameSize, (float) stripFrameSize)
                               .reduced (6.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff5a5f66), frame.getTopLeft(), juce::Colour (0xff121416),
                                                 frame.getBottomRight(), false));
        g.fillEllipse (frame);
        const auto angle = juce::MathConstants<float>::pi * (-0.75f + 1.5f * (float) i / (float) (stripFrames - 1));
        const auto centre = frame.getCentre();
        g.setColour (juce::Colours::white);
        g.drawLine ({ centre, centre.getPointOnCircumference (frame.getWidth() * 0.4f, angle) }, 5.0f);
    }
    return picture;
}

/** Times one frame drawn into a size x size software image, frame after frame. */
template <typename DrawFrame>
void timeFrames (benchmark::State& state, DrawFrame&& drawFrame)
{
    const auto size = (int) state.range (0);
    juce::Image canvas (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    juce::Graphics g (canvas);
    g.setColour (juce::Colours::black);
    int frame = 0;
    for (auto _ : state)
    {
        drawFrame (g, frame, size);
        frame = (frame + 1) % stripFrames;
    }
    benchmark::DoNotOptimize (canvas.getPixelAt (size / 2, size / 2));
    state.SetItemsProcessed (state.iterations());
}

void BM_StripDrawFrame (benchmark::State& state)
{
    const double place[4] = { 0.0, 0.0, 1.0, 1.0 };
    const int box[4] = { 0, 0, stripFrameSize, stripFrameSize };
    const qor::QorControlImageStrip strip (makeKnobStrip(), stripFrameSize, stripFrameSize, place, box);
    if (strip.getNumFrames() != stripFrames)
        state.SkipWithError ("the strip does not hold 65 frames");
    timeFrames (state, [&] (juce::Graphics& g, int frame, int size) {
        strip.drawFrame (g, frame, { 0.0f, 0.0f, (float) size, (float) size });
    });
}

void BM_JuceDrawImageFrame (benchmark::State& state)
{
    const auto picture = makeKnobStrip();
    timeFrames (state, [&] (juce::Graphics& g, int frame, int size) {
        g.drawImage (picture, 0, 0, size, size, 0, frame * stripFrameSize, stripFrameSize, stripFrameSize);
    });
}

BENCHMARK (BM_StripDrawFrame)
    ->Arg (100)
    ->Arg (300)
    ->Unit (benchmark::kMicrosecond)
    ->Repetitions (9)
    ->ComputeStatistics ("max", maxOfStrip);
BENCHMARK (BM_JuceDrawImageFrame)
    ->Arg (100)
    ->Arg (300)
    ->Unit (benchmark::kMicrosecond)
    ->Repetitions (9)
    ->ComputeStatistics ("max", maxOfStrip);
} // namespace
