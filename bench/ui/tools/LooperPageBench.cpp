// The loop station's tool page off the desktop, at the base look-and-feel (u = 16), on a looper
// that restored its layers from a temporary data folder: the strips rebuilt for 32 layers (what
// the looper's change message sets off, up to the laid-out page), and one full paint of the page
// with 8 strips into a software image. Median and worst of 20.
#include "common/audio/AudioFormats.h"
#include "common/audio/DeviceCallbackChain.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "tests/engine/RecordingServices.h"
#include "transport/QorTransport.h"
#include "transport/looper/QorLooper.h"
#include "ui/tools/QorLayerComp.h"
#include "ui/tools/QorLooperEditor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
double worstOfLooperPageRuns (const std::vector<double>& v)
{
    // Dereferencing the result of max_element on an empty vector would be undefined, so an empty
    // set of runs reports 0.
    return v.empty() ? 0.0 : *std::max_element (v.begin(), v.end());
}

/** Services over a temporary data folder whose looper configuration holds the layers, the
    transport that restores them, and the base look-and-feel as the default. */
struct LooperPageBenchFixture
{
    // The order matters: the scoped services must be in place and the layer files and looper.cfg
    // on disk before the transport is built, because it restores its layers from them.
    explicit LooperPageBenchFixture (int layerCount)
    {
        lookAndFeel.updateColourScheme();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        folder.createDirectory();
        settings = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("settings.cfg"), juce::PropertiesFile::Options());
        auto owned = std::make_unique<qor::test::RecordingEngineServices> (*settings);
        owned->appDataFolder = folder;
        cmn::registerAudioFormats (owned->getAudioFormats());
        scoped = std::make_unique<qor::test::ScopedEngineServices> (std::move (owned));
        storeLayers (layerCount);
        transport = std::make_shared<qor::QorTransport> (chain);
    }

    // Tears down in reverse: the transport goes while the services it was built under still exist,
    // and the folder once the settings file object is gone. The default look-and-feel is cleared
    // last, before the member it points to is destroyed.
    ~LooperPageBenchFixture()
    {
        transport.reset();
        scoped.reset();
        settings.reset();
        folder.deleteRecursively();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    void storeLayers (int count)
    {
        const auto loops = folder.getChildFile ("LooperFiles");
        loops.createDirectory();
        // Half a second at the 44100 Hz given to the writer (22050 / 44100 = 0.5), matching the
        // loop length stored below.
        const int frames = 22050;
        juce::AudioBuffer<float> audio (2, frames);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                audio.setSample (c, i, 0.3f * std::sin (0.03f * (float) i));
        juce::XmlElement layers ("looper.layers");
        for (int i = 0; i < count; ++i)
        {
            const auto file = loops.getChildFile ("loop_" + juce::String (i) + ".aiff");
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
            // The writer owns the stream only if it was created, so the unique_ptr gives it up
            // inside the branch. On failure the stream is still freed here.
            if (std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 2, 16, {}, 0)); writer != nullptr)
            {
                stream.release();
                writer->writeFromAudioSampleBuffer (audio, 0, frames);
            }
            auto* e = layers.createNewChildElement ("layer");
            // Numbers start at 1 and are padded to two digits: i = 0 gives "Layer 01", i = 31
            // gives "Layer 32".
            e->setAttribute ("name", "Layer " + juce::String (i + 1).paddedLeft ('0', 2));
            e->setAttribute ("file", file.getFullPathName());
        }
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile config (folder.getChildFile ("looper.cfg"), options);
        config.setValue ("looper.loop.len", "0.5");
        // The element is stored as XML text, so the local tree need not outlive this call.
        config.setValue ("looper.layers", &layers);
        config.save();
    }

    cmn::BaseLookAndFeel lookAndFeel;
    // An unused name is picked, so a folder left by another run is not reused.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_looper_bench", "");
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<qor::test::ScopedEngineServices> scoped;
    // Declared before the chain, which is constructed with it and so must be destroyed first.
    juce::CriticalSection lock;
    cmn::DeviceCallbackChain chain { lock };
    std::shared_ptr<qor::QorTransport> transport;
};

void BM_LooperStripsRebuild32 (benchmark::State& state)
{
    LooperPageBenchFixture f (32);
    qor::QorLooperEditor page (qor::QorToolsEditor::Services { f.transport, nullptr, nullptr });
    page.setBounds (0, 0, 1400, 220);
    // After an error the timed loop runs no iterations, so back() below is never reached with an
    // empty list of strips.
    if (page.getStrips().size() != 32u)
        state.SkipWithError ("the looper did not restore its 32 layers");
    for (auto _ : state)
    {
        // Called directly rather than through a posted change message, so the rebuild finishes
        // inside the timed iteration without a message loop.
        page.changeListenerCallback (f.transport->getLooper().get());
        benchmark::DoNotOptimize (page.getStrips().back()->getBounds());
    }
}
// The "max" is taken over the 20 repetitions, each already an average of its iterations, so it is
// the slowest repetition and not the slowest single rebuild.
BENCHMARK (BM_LooperStripsRebuild32)
    ->Unit (benchmark::kMillisecond)
    ->Repetitions (20)
    ->ComputeStatistics ("max", worstOfLooperPageRuns);

void BM_LooperPagePaint8 (benchmark::State& state)
{
    // Declared before the page so that the page is destroyed first, while the transport and the
    // default look-and-feel still exist.
    LooperPageBenchFixture f (8);
    qor::QorLooperEditor page (qor::QorToolsEditor::Services { f.transport, nullptr, nullptr });
    page.setBounds (0, 0, 1400, 220);
    if (page.getStrips().size() != 8u)
        state.SkipWithError ("the looper did not restore its 8 layers");
    juce::Image image (juce::Image::ARGB, page.getWidth(), page.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        // A new graphics context per iteration starts each paint from the same state; its setup is
        // part of the measured time.
        juce::Graphics g (image);
        page.paintEntireComponent (g, false);
        // Reads the centre pixel of the 1400 x 220 page, so the painted result counts as used.
        benchmark::DoNotOptimize (image.getPixelAt (700, 110));
    }
}
BENCHMARK (BM_LooperPagePaint8)
    ->Unit (benchmark::kMillisecond)
    ->Repetitions (20)
    ->ComputeStatistics ("max", worstOfLooperPageRuns);
} // namespace
