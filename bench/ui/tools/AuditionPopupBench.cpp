// The audition's popup off the desktop, at the base look-and-feel (u = 16), on a device manager
// driven block by block by a test driver: opening it (construction, layout and its first full
// paint into a software image), and one tick of its 100 ms timer while the audition plays a
// three-second phrase, with the part it repaints (the readout and the progress strip under it)
// painted. Median and worst of 20.
#include "common/audio/AudioFormats.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "engine/device/QorDeviceManager.h"
#include "tests/engine/RecordingServices.h"
#include "tests/support/TestAudioDriver.h"
#include "ui/tools/QorAuditionPopup.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
double worstOfAuditionRuns (const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element (v.begin(), v.end());
}

/** Services over a temporary data folder, a device manager with its audition driven at 48 kHz in
    blocks of 480, and the base look-and-feel as the default. */
struct AuditionPopupBenchFixture
{
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 480; // ten milliseconds

    AuditionPopupBenchFixture()
    {
        lookAndFeel.updateColourScheme();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        folder.createDirectory();
        settings = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("settings.cfg"), juce::PropertiesFile::Options());
        auto owned = std::make_unique<qor::test::RecordingEngineServices> (*settings);
        owned->appDataFolder = folder;
        cmn::registerAudioFormats (owned->getAudioFormats());
        scoped = std::make_unique<qor::test::ScopedEngineServices> (std::move (owned));
        manager = std::make_shared<qor::QorDeviceManager>();
        driver = std::make_unique<qor::test::TestAudioDriver> (*manager, rate, blockSize);
        driver->start();
    }

    ~AuditionPopupBenchFixture()
    {
        manager->getAudition().stop();
        driver.reset();
        manager.reset();
        scoped.reset();
        settings.reset();
        folder.deleteRecursively();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** Runs the given number of blocks of a 220 Hz tone through the device. */
    void play (int blocks)
    {
        for (int b = 0; b < blocks; ++b, ++blocksPlayed)
            driver->block (blockSize, [this] (float* const* channels, int numChannels, int n) {
                for (int i = 0; i < n; ++i)
                {
                    const auto t = (double) (blocksPlayed * blockSize + i) / rate;
                    const auto v = (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t));
                    for (int c = 0; c < numChannels; ++c)
                        channels[c][i] = v;
                }
            });
    }

    /** Records a three-second phrase and plays it. */
    void startPlaying()
    {
        auto& audition = manager->getAudition();
        audition.startRecording();
        play (300);
        audition.startPlayback();
    }

    cmn::BaseLookAndFeel lookAndFeel;
    const juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_audition_popup_bench", "") };
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<qor::test::ScopedEngineServices> scoped;
    std::shared_ptr<qor::QorDeviceManager> manager;
    std::unique_ptr<qor::test::TestAudioDriver> driver;
    juce::int64 blocksPlayed = 0;
};

void BM_AuditionPopupOpen (benchmark::State& state)
{
    AuditionPopupBenchFixture f;
    juce::Image image (juce::Image::ARGB, 340, 200, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        qor::QorAuditionPopup popup (*f.manager);
        popup.resized();
        juce::Graphics g (image);
        popup.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (popup.getIndicatorBounds());
    }
}
BENCHMARK (BM_AuditionPopupOpen)
    ->Unit (benchmark::kMillisecond)
    ->Repetitions (20)
    ->ComputeStatistics ("max", worstOfAuditionRuns);

void BM_AuditionPopupTimerTickWhilePlaying (benchmark::State& state)
{
    AuditionPopupBenchFixture f;
    f.startPlaying();
    qor::QorAuditionPopup popup (*f.manager);
    popup.resized();
    juce::Image image (juce::Image::ARGB, popup.getWidth(), popup.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        popup.paintEntireComponent (g, true);
    }
    // The readout and the progress strip under it: what a tick repaints.
    const auto indicator = popup.getIndicatorBounds();
    const auto repainted = indicator.withHeight (indicator.getHeight() + qor::QorAuditionPopup::progressHeight);
    for (auto _ : state)
    {
        state.PauseTiming();
        f.play (10); // the 100 ms between two ticks
        state.ResumeTiming();
        popup.timerCallback();
        juce::Graphics g (image);
        g.reduceClipRegion (repainted);
        popup.paintEntireComponent (g, true);
    }
}
BENCHMARK (BM_AuditionPopupTimerTickWhilePlaying)
    ->Unit (benchmark::kMicrosecond)
    ->Repetitions (20)
    ->ComputeStatistics ("max", worstOfAuditionRuns);
} // namespace
