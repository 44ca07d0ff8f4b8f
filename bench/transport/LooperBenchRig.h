#pragma once

// What the looper's benchmarks share: engine services over a temporary folder (the loop files and
// "looper.cfg" go there) and a looper on a fake device, cycled as the device manager cycles it,
// either by the benchmark itself or on a device thread of its own.
#include "common/audio/AudioFormats.h"
#include "tests/engine/RecordingServices.h"
#include "tests/support/FakeAudioIODevice.h"
#include "transport/looper/QorLooper.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace qor::bench
{
inline constexpr double looperRate = 48000.0;

/** Engine services over a temporary folder, with the program's formats and a job pool. */
struct LooperServices
{
    LooperServices()
    {
        folder.createDirectory();
        settings = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("settings.cfg"), juce::PropertiesFile::Options());
        auto owned = std::make_unique<qor::test::RecordingEngineServices> (*settings);
        owned->appDataFolder = folder;
        cmn::registerAudioFormats (owned->getAudioFormats());
        services = owned.get();
        qor::QorEngineServices::install (std::move (owned));
    }
    ~LooperServices()
    {
        qor::QorEngineServices::install (nullptr);
        folder.deleteRecursively();
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_looper_bench", "");
    std::unique_ptr<juce::PropertiesFile> settings;
    qor::test::RecordingEngineServices* services = nullptr; ///< the errors the looper reported
};

/** A looper on a fake device with a noise input. The device runs in cycle() calls of the
    benchmark or, between startDevice and stopDevice, on a thread of its own at 16 times real
    time (`speed`) while the calling (message) thread presses and pumps. */
struct LooperRig
{
    explicit LooperRig (int frames)
        : device (qor::test::FakeDeviceShape { .sampleRate = looperRate, .blockSize = frames }), block (frames)
    {
        device.openWith (2, 2);
        juce::Random random (7);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 8192; ++i)
                noise.setSample (c, i, 0.2f * (random.nextFloat() - 0.5f));
    }
    ~LooperRig() { destroyLooper(); }

    /** Builds the looper (reading "looper.cfg") without starting the device. */
    void buildLooper() { looper = std::make_unique<qor::QorLooper> (nullptr); }
    /** Starts the device for the looper: its layers' readers are primed. */
    void startLooperDevice() { looper->audioDeviceAboutToStart (&device); }
    /** The device stops and the looper goes, as the transport's destruction takes it out of the
        chain and deletes it (writing "looper.cfg"). */
    void destroyLooper()
    {
        stopDevice();
        if (looper != nullptr)
            looper->audioDeviceStopped();
        looper.reset();
    }

    void cycle()
    {
        looper->audioDeviceIOCallbackWithContext (noise.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2, block, {});
        for (int c = 0; c < 2; ++c)
            processed.copyFrom (c, 0, noise, c, 0, block);
        juce::AudioBuffer<float> view (processed.getArrayOfWritePointers(), 2, block);
        looper->addRecordInput (view);
        frames.store (frames.load() + block);
    }

    void startDevice()
    {
        quit = false;
        audio = std::thread ([this]
        {
            const auto begun = std::chrono::steady_clock::now();
            const auto first = frames.load();
            while (! quit.load())
            {
                const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - begun).count();
                if ((double) (frames.load() - first) > elapsed * speed.load() * looperRate)
                    std::this_thread::sleep_for (std::chrono::microseconds (200));
                else
                    cycle();
            }
        });
    }
    void stopDevice()
    {
        quit = true;
        if (audio.joinable())
            audio.join();
    }

    /** Waits until the device thread has played `seconds` more, pumping the message loop (the
        pool's top-ups, the loop files' writes and hand-overs) or not; then polls the looper. */
    void play (double seconds, bool pump)
    {
        const auto target = frames.load() + (std::int64_t) (seconds * looperRate);
        while (frames.load() < target)
        {
            if (pump)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
            else
                std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
        looper->pollAudioThread();
    }

    int countFromFile() const
    {
        int fromFile = 0;
        for (auto& l : looper->getLayers())
            fromFile += l->isPlayingFromFile() ? 1 : 0;
        return fromFile;
    }

    std::unique_ptr<qor::QorLooper> looper;
    qor::test::FakeAudioIODevice device;
    const int block;
    juce::AudioBuffer<float> noise { 2, 8192 }, processed { 2, 8192 }, out { 2, 8192 };
    std::atomic<std::int64_t> frames { 0 };
    std::atomic<bool> quit { false };
    /** How many times faster than real time the device thread runs. */
    std::atomic<double> speed { 16.0 };
    std::thread audio;
};
} // namespace qor::bench
