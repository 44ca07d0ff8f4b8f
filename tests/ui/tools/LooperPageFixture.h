#pragma once

// What the loop station page's tests share: the program's look-and-feel, a service object whose
// data folder holds a looper configuration with restored layers (loop files of a tone), the
// transport that restores them, and the page built on it.
#include "common/audio/DeviceCallbackChain.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "engine/QorEngineServices.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "transport/QorTransport.h"
#include "transport/looper/QorLooper.h"
#include "ui/tools/QorLooperEditor.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>
#include <vector>

namespace qor::test
{
/** One restored layer as the configuration stores it. */
struct StoredLayer
{
    juce::String name;
    juce::String colour = "ffff4500";
    bool mute = false, solo = false;
    double levelDb = 0.0, pan = 0.0;
};

class LooperPageTest : public LookAndFeelTest
{
public:
    static constexpr double loopRate = 44100.0;
    static constexpr int loopBlock = 441;

    void SetUp() override
    {
        lf = &makeDefault (LookAndFeelKind::Base);
        ASSERT_EQ (lf->unitHeight, 16);
    }

    void TearDown() override
    {
        page.reset();
        if (device != nullptr && transport != nullptr)
            transport->getLooper()->audioDeviceStopped();
        transport.reset();
        device.reset();
        LookAndFeelTest::TearDown();
    }

    juce::File configFile() const
    {
        auto* services = QorEngineServices::getInstalled();
        return services != nullptr ? services->getAppDataFile ("looper", "cfg", false) : juce::File();
    }

    /** A looper configuration with the layers, each playing a second of a tone from its file. */
    void storeLayers (const std::vector<StoredLayer>& stored)
    {
        const auto folder = configFile().getParentDirectory().getChildFile ("LooperFiles");
        ASSERT_TRUE (folder.createDirectory());
        juce::XmlElement layers ("looper.layers");
        int index = 0;
        for (const auto& s : stored)
        {
            auto* e = layers.createNewChildElement ("layer");
            e->setAttribute ("name", s.name);
            e->setAttribute ("file", writeToneFile (folder.getChildFile ("loop_" + juce::String (index++) + ".aiff")));
            e->setAttribute ("colour", s.colour);
            e->setAttribute ("mute", s.mute ? 1 : 0);
            e->setAttribute ("solo", s.solo ? 1 : 0);
            e->setAttribute ("level", s.levelDb);
            e->setAttribute ("pan", s.pan);
        }
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile file (configFile(), options);
        file.setValue ("looper.loop.len", "1.0");
        file.setValue ("looper.layers", &layers);
        ASSERT_TRUE (file.save());
    }

    /** n layers named "1".."n" (sorted as the looper sorts them: give n below 10). */
    void storeLayerCount (int n)
    {
        std::vector<StoredLayer> stored;
        for (int i = 1; i <= n; ++i)
            stored.push_back ({ juce::String (i) });
        storeLayers (stored);
    }

    QorLooper& looper() { return *transport->getLooper(); }

    QorLooperEditor& build (int width = 1400, int height = 220)
    {
        if (transport == nullptr)
            transport = std::make_shared<QorTransport> (chain);
        page = std::make_unique<QorLooperEditor> (QorToolsEditor::Services { transport, nullptr, nullptr });
        page->setBounds (0, 0, width, height);
        return *page;
    }

    /** The looper prepared on a test device (run by hand through its callback). */
    void prepareDevice()
    {
        device = std::make_unique<FakeAudioIODevice> (FakeDeviceShape { .sampleRate = loopRate, .blockSize = loopBlock });
        device->openWith (2, 2);
        looper().audioDeviceAboutToStart (device.get());
    }

    /** Runs the looper's device callback for the blocks, then its message-thread poll. */
    void runBlocks (int blocks)
    {
        juce::AudioBuffer<float> in (2, loopBlock), out (2, loopBlock);
        in.clear();
        for (int i = 0; i < blocks; ++i)
            looper().audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2, loopBlock, {});
        looper().pollAudioThread();
    }

    /** Delivers what was posted so far (a posted call, then the change message it sends). */
    static void deliverPosts()
    {
        for (int round = 0; round < 3; ++round)
        {
            bool seen = false;
            juce::MessageManager::callAsync ([&seen] { seen = true; });
            ASSERT_TRUE (pumpMessagesUntil ([&] { return seen; }));
        }
    }

    static juce::Image render (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true,
                           juce::SoftwareImageType());
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
        return image;
    }

    std::unique_ptr<TestApp> app = TestApp::create();
    cmn::BaseLookAndFeel* lf = nullptr;
    juce::CriticalSection lock;
    cmn::DeviceCallbackChain chain { lock };
    std::unique_ptr<FakeAudioIODevice> device;
    std::shared_ptr<QorTransport> transport;
    std::unique_ptr<QorLooperEditor> page;

private:
    static juce::String writeToneFile (const juce::File& file)
    {
        const int frames = (int) loopRate;
        juce::AudioBuffer<float> audio (2, frames);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                audio.setSample (c, i, 0.3f * std::sin (juce::MathConstants<float>::twoPi * 220.0f * (float) i / (float) loopRate));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), loopRate, 2, 16, {}, 0));
        if (writer != nullptr)
        {
            stream.release();
            writer->writeFromAudioSampleBuffer (audio, 0, frames);
        }
        return file.getFullPathName();
    }
};
} // namespace qor::test
