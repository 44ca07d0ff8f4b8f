#pragma once

// What the looper's tests share: a temporary data folder with engine services that keep their
// data files in it and run a job pool, a chunk pool, and an owner double for layers.
#include "common/audio/AudioFormats.h"
#include "tests/engine/RecordingServices.h"
#include "tests/support/MessagePump.h"
#include "transport/looper/QorLooperLayer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace qor::test
{
/** Records what a layer tells its looper. */
struct LayerOwnerDouble : QorLooperLayer::Owner
{
    void reportError (const juce::String& message) override { errors.add (message); }
    void updateLayersAudibility() override { ++audibilityUpdates; }
    bool isStarted() override { return started; }

    juce::StringArray errors;
    int audibilityUpdates = 0;
    bool started = false;
};

/** A data folder in the test's temporary folder, services over it, and a chunk pool. */
struct LooperFolder
{
    LooperFolder()
    {
        folder.createDirectory();
        juce::PropertiesFile::Options options;
        options.applicationName = "settings";
        options.filenameSuffix = ".cfg";
        settings = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("settings.cfg"), options);
        auto owned = std::make_unique<RecordingEngineServices> (*settings);
        services = owned.get();
        services->appDataFolder = folder;
        cmn::registerAudioFormats (services->getAudioFormats());
        scoped = std::make_unique<ScopedEngineServices> (std::move (owned));
    }

    ~LooperFolder()
    {
        scoped.reset();
        settings.reset();
        folder.setReadOnly (false, true);
        folder.deleteRecursively();
    }

    std::shared_ptr<QorRecordChunkPool> makePool (double rate, int reserve = 3)
    {
        auto pool = std::make_shared<QorRecordChunkPool>();
        pool->prepare (2, juce::roundToInt (rate), reserve);
        return pool;
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_looper", "");
    std::unique_ptr<juce::PropertiesFile> settings;
    RecordingEngineServices* services = nullptr;
    std::unique_ptr<ScopedEngineServices> scoped;
};

/** A layer of the owner, prepared and recording from writePosition with a loop of loopLength
    frames (0: a first layer) into chunks of the pool. */
inline std::shared_ptr<QorLooperLayer> startRecordingLayer (QorLooperLayer::Owner& owner, std::shared_ptr<QorRecordChunkPool> pool,
                                                            double rate, int block, std::int64_t writePosition,
                                                            std::int64_t loopLength, const juce::String& target = {})
{
    auto layer = std::make_shared<QorLooperLayer> (owner, juce::String());
    layer->prepareToPlay (block, rate);
    QorLooperLayer::RecordingSetup setup;
    setup.pool = std::move (pool);
    setup.writePosition = writePosition;
    setup.loopLength = loopLength;
    setup.sampleRate = rate;
    setup.targetFile = target;
    layer->beginRecording (setup);
    return layer;
}

/** Feeds frames [from, from + count) of signal (channel, frame) to the layer in blocks, as the
    looper appends them. */
inline void appendSignal (QorLooperLayer& layer, const std::function<float (int, std::int64_t)>& signal,
                          std::int64_t from, std::int64_t count, int block)
{
    std::vector<float> left ((size_t) block), right ((size_t) block);
    for (std::int64_t done = 0; done < count;)
    {
        const auto n = (int) std::min<std::int64_t> (block, count - done);
        for (int i = 0; i < n; ++i)
        {
            left[(size_t) i] = signal (0, from + done + i);
            right[(size_t) i] = signal (1, from + done + i);
        }
        const float* channels[] { left.data(), right.data() };
        layer.appendInputData (channels, n);
        done += n;
    }
}

/** The layer's memory, channel by channel. */
inline std::vector<std::vector<float>> recordedFrames (const QorLooperLayer& layer)
{
    const auto n = (int) layer.getRecording().getNumFrames();
    std::vector<std::vector<float>> frames (2, std::vector<float> ((size_t) n));
    float* dest[] { frames[0].data(), frames[1].data() };
    layer.getRecording().read (dest, 2, 0, n);
    return frames;
}
} // namespace qor::test
