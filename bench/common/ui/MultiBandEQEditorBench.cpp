// The equaliser editor's paint: with both response curves rebuilt (a 10-band equaliser over an
// 800-pixel graph, the hover curve of one band included), and with the curves from the cache.
#include "common/dsp/MultiBandEQ.h"
#include "common/ui/eq/MultiBandEQEditor.h"
#include "common/ui/lookandfeel/StandardLookAndFeel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace
{
// Times the equaliser editor's paint into an off-screen image in two states, with the response
// curves rebuilt each time and with them cached. Both benchmarks build the same fixture, which
// installs its look and feel as the global default, sets the band gains, creates the editor and
// hands one band's dot a hand-made mouse-enter event, so no window or real pointer is needed. One
// benchmark calls resized() before each paint to drop the curves; the other paints once before its
// timed loop.
struct Fixture
{
    Fixture()
    {
        lookAndFeel.updateColourScheme();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        // The gains cycle through -6, 0 and +6 dB: band 0 gives (0 - 1) * 6 = -6, band 1 gives 0,
        // band 2 gives +6, and the hovered band 4 gets 0.
        for (int band = 0; band < eq->getNumBands(); ++band)
            eq->setBandGainDb (band, (band % 3 - 1) * 6.0);
        editor = std::make_unique<cmn::MultiBandEQEditor> (eq);

        // The mouse over band 4's point, so that its hover curve is drawn too.
        auto& dot = editor->getBandControl (4)->dot;
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> at (5.0f, 5.0f);
        const juce::MouseEvent enter (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(),
                                      juce::MouseInputSource::defaultPressure,
                                      juce::MouseInputSource::defaultOrientation,
                                      juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                      juce::MouseInputSource::defaultTiltY, &dot, &dot, now, at, now, 1, false);
        dot.mouseEnter (enter);
    }

    ~Fixture()
    {
        // The editor goes while the look and feel is still installed; the default is then cleared
        // because it points to a member about to be destroyed.
        editor.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    void paint()
    {
        juce::Graphics g (image);
        editor->paint (g);
    }

    cmn::StandardLookAndFeel lookAndFeel;
    std::shared_ptr<cmn::MultiBandEQ> eq = std::make_shared<cmn::MultiBandEQ> (10);
    std::unique_ptr<cmn::MultiBandEQEditor> editor;
    juce::Image image { juce::Image::ARGB, 1000, 400, true, juce::SoftwareImageType() };
};

double maxOf (const std::vector<double>& v)
{
    return *std::max_element (v.begin(), v.end());
}

void paintBuildingBothCurves (benchmark::State& state)
{
    Fixture f;
    if (f.editor->getGraphArea().getWidth() != 800.0f)
        state.SkipWithError ("the graph is not 800 pixels wide");
    for (auto _ : state)
    {
        f.editor->resized(); // clears both cached curves
        f.paint();
    }
}
BENCHMARK (paintBuildingBothCurves)->Unit (benchmark::kMicrosecond)->Repetitions (9)->ComputeStatistics ("max", maxOf);

void paintWithCachedCurves (benchmark::State& state)
{
    Fixture f;
    // Fills the curve cache, so that the first timed paint does not pay for building it.
    f.paint();
    for (auto _ : state)
        f.paint();
}
BENCHMARK (paintWithCachedCurves)->Unit (benchmark::kMicrosecond)->Repetitions (9)->ComputeStatistics ("max", maxOf);
} // namespace
