/*
 * Checks the service's audio side without a sound card: known file formats, the device manager on
 * a silent null device, the callback chain, and the device state kept in the settings. Each test
 * creates a TestApp first, because the manager, the chain and the settings are reached through
 * that service. State to be restored has to be stored before the manager is first asked for, since
 * that is when the device is opened from it. Callbacks run on the device's thread and publish what
 * they saw through atomics, which the tests poll while pumping messages.
 */
#include "common/app/NullAudioIODeviceType.h"
#include "common/audio/AudioFormats.h"
#include "common/audio/DeviceCallbackChain.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
using qor::test::TestApp;

// Measures each block on the audio thread and leaves the figures for the test thread to read. The
// shared figures are atomic; lastAllocations is plain because only the audio callback touches it.
class CountingCallback : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        float peak = 0.0f;
        for (int c = 0; c < numInputs; ++c)
            for (int i = 0; i < numSamples; ++i)
                peak = std::max (peak, std::abs (inputs[c][i]));
        // Fills the outputs with full-scale samples while the inputs are expected to be silent. A
        // device that passed its output back to its input would show up as an input peak of 1.0.
        for (int c = 0; c < numOutputs; ++c)
            std::fill (outputs[c], outputs[c] + numSamples, 1.0f);

        // Heap allocations on this thread since the previous block: the device loop and the
        // manager between two callbacks must not allocate.
        const auto allocations = qor::test::allocationsOnCurrentThread();
        // The first block has no earlier reading to compare with and is skipped. After that any
        // difference counts: a reading of 40 followed by 40 adds nothing, 40 followed by 41 marks
        // the block. The span between two readings includes the rest of this callback as well.
        if (blocks.load() > 0 && allocations != lastAllocations)
            ++blocksWithAllocations;
        lastAllocations = allocations;

        // Keeps the largest peak of the whole run, so a single sample that is not silent in any
        // block stays visible at the end.
        inputPeak.store (std::max (inputPeak.load(), peak));
        samplesPerBlock.store (numSamples);
        channelsIn.store (numInputs);
        // Raised last, so a test that sees a given number of blocks also sees the other figures of
        // those blocks.
        ++blocks;
    }
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override { startedRate.store (device->getCurrentSampleRate()); }
    void audioDeviceStopped() override {}

    std::atomic<int> blocks { 0 }, samplesPerBlock { 0 }, channelsIn { 0 }, blocksWithAllocations { 0 };
    long long lastAllocations = 0; // [audio] only
    std::atomic<float> inputPeak { 0.0f };
    std::atomic<double> startedRate { 0.0 };
};

// The position in the list matters, since the first format is also the default. Extensions are
// looked up both with and without the leading dot, and ".bwf" belongs to WAV.
TEST (AudioFormats, RegisteredInOrderWithWavAsDefault)
{
    auto app = TestApp::create();
    auto& formats = app->getAudioFormats();
    ASSERT_EQ (formats.getNumKnownFormats(), 4);
    EXPECT_EQ (formats.getKnownFormat (0)->getFormatName(), "WAV file");
    EXPECT_EQ (formats.getKnownFormat (1)->getFormatName(), "AIFF file");
    EXPECT_EQ (formats.getKnownFormat (2)->getFormatName(), "FLAC file");
    EXPECT_EQ (formats.getKnownFormat (3)->getFormatName(), "Ogg-Vorbis file");
    EXPECT_EQ (formats.getDefaultFormat(), formats.getKnownFormat (0));
    EXPECT_EQ (formats.findFormatForFileExtension (".bwf"), formats.getKnownFormat (0));
    EXPECT_EQ (formats.findFormatForFileExtension ("aif"), formats.getKnownFormat (1));
}

// Name and content disagree on purpose: real WAV data is stored as "take.dat" and plain text as
// "fake.wav". A check by extension would get both wrong. A file that does not exist is simply not
// audio.
TEST (AudioFormats, AudioFileIsRecognisedByContent)
{
    auto app = TestApp::create();
    auto& formats = app->getAudioFormats();
    const auto realAudio = app->getRoot().getChildFile ("take.dat");
    {
        juce::WavAudioFormat wav;
        // The writer takes over the released stream. Its destructor completes the file, so the
        // scope has to end before the file is examined.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (realAudio.createOutputStream().release(), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> sine (1, 441);
        for (int i = 0; i < 441; ++i)
            sine.setSample (0, i, std::sin (0.1f * (float) i));
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (sine, 0, 441));
    }
    const auto fake = app->getRoot().getChildFile ("fake.wav");
    ASSERT_TRUE (fake.replaceWithText ("this is not audio"));

    EXPECT_TRUE (cmn::isAudioFile (formats, realAudio));
    EXPECT_FALSE (cmn::isAudioFile (formats, fake));
    EXPECT_FALSE (cmn::isAudioFile (formats, app->getRoot().getChildFile ("missing.wav")));
}

TEST (AudioDevices, NullDeviceOpensWithoutASoundCardAndRunsTheCallback)
{
    auto app = TestApp::create();
    auto* manager = cmn::AppBase::getAudioDeviceManager();
    ASSERT_NE (manager, nullptr);
    EXPECT_EQ (cmn::AppBase::getAudioDeviceManager(), manager) << "one manager";

    auto* device = manager->getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getTypeName(), cmn::NullAudioIODeviceType::typeName);
    EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 2);
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);

    CountingCallback callback;
    manager->addAudioCallback (&callback);
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return callback.blocks.load() >= 5; }));
    // Removed before the figures are read, so no further block changes them, and before the local
    // callback is destroyed, so the manager keeps no pointer to it.
    manager->removeAudioCallback (&callback);

    EXPECT_EQ (callback.samplesPerBlock.load(), device->getCurrentBufferSizeSamples());
    EXPECT_EQ (callback.channelsIn.load(), 2);
    EXPECT_EQ (callback.inputPeak.load(), 0.0f) << "inputs are silent";
    EXPECT_EQ (callback.blocksWithAllocations.load(), 0);
    EXPECT_EQ (callback.startedRate.load(), device->getCurrentSampleRate());
}

// Follows the chain from its creation with the manager to its end, with one callback still
// registered when the manager is deleted.
TEST (AudioDevices, CallbackChainIsMadeAndDeletedWithTheManager)
{
    auto app = TestApp::create();
    auto* chain = cmn::AppBase::getDeviceCallbackChain();
    ASSERT_NE (chain, nullptr);
    EXPECT_EQ (chain->getDeviceManager(), cmn::AppBase::getAudioDeviceManager());
    EXPECT_EQ (cmn::AppBase::getDeviceCallbackChain(), chain) << "one chain";

    // A player registered with the chain is started at once (the device runs) and plays.
    struct StopAware : public CountingCallback
    {
        // The flag is how the test learns that the deletion reached a callback that was never
        // removed.
        void audioDeviceStopped() override { stopped.store (true); }
        std::atomic<bool> stopped { false };
    } callback;
    chain->addCallback (&callback);
    // Read without pumping messages: the device already runs, so addCallback has to call
    // audioDeviceAboutToStart before it returns.
    EXPECT_EQ (callback.startedRate.load(), chain->getCurrentDevice()->getCurrentSampleRate());
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return callback.blocks.load() >= 3; }));

    // Deleting the manager stops what still runs through the chain, then deletes the chain.
    cmn::AppBase::deleteAudioDeviceManager();
    EXPECT_TRUE (callback.stopped.load());
}

// The same stored attributes under two root tags: only "DEVICESETUP" is restored.
TEST (AudioDevices, StoredStateIsRestoredOnlyUnderItsOwnRoot)
{
    // A new service for each tag, so the second pass neither inherits settings nor finds a manager
    // that is already open.
    for (auto* tag : { "DEVICESETUP", "OTHERSETUP" })
    {
        auto app = TestApp::create();
        juce::XmlElement state (tag);
        state.setAttribute ("deviceType", cmn::NullAudioIODeviceType::typeName);
        state.setAttribute ("audioOutputDeviceName", cmn::NullAudioIODeviceType::deviceName);
        state.setAttribute ("audioInputDeviceName", cmn::NullAudioIODeviceType::deviceName);
        // Rate and buffer size differ from the defaults of 44100 and 512, so a restored state
        // (96000 and 256) cannot be mistaken for an ignored one.
        state.setAttribute ("audioDeviceRate", 96000.0);
        state.setAttribute ("audioDeviceBufferSize", 256);
        // Has to come before the first getAudioDeviceManager call, as the device is opened from
        // the stored state at that point.
        app->getSettings()->setValue ("audio.device.state", &state);

        auto* device = cmn::AppBase::getAudioDeviceManager()->getCurrentAudioDevice();
        ASSERT_NE (device, nullptr) << tag;
        const bool restored = juce::String (tag) == "DEVICESETUP";
        EXPECT_EQ (device->getCurrentSampleRate(), restored ? 96000.0 : 44100.0) << tag;
        EXPECT_EQ (device->getCurrentBufferSizeSamples(), restored ? 256 : 512) << tag;
    }
}

// The device type is valid but the named device does not exist. The manager must still end up with
// an open device, here the null device under its own name.
TEST (AudioDevices, StoredDeviceThatIsGoneFallsBackToTheDefault)
{
    auto app = TestApp::create();
    juce::XmlElement state ("DEVICESETUP");
    state.setAttribute ("deviceType", cmn::NullAudioIODeviceType::typeName);
    state.setAttribute ("audioOutputDeviceName", "Unplugged Interface");
    state.setAttribute ("audioInputDeviceName", "Unplugged Interface");
    app->getSettings()->setValue ("audio.device.state", &state);

    auto* device = cmn::AppBase::getAudioDeviceManager()->getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), cmn::NullAudioIODeviceType::deviceName);
}

TEST (AudioDevices, SavingWithoutAChosenSetupStoresEmptyStateAndWritesTheFile)
{
    auto app = TestApp::create();
    app->getSettings()->setValue ("audio.device.state", "stale");
    app->saveAudioDeviceState();
    // The fallback "absent" separates a key stored with an empty value from a missing key. The old
    // "stale" has to be replaced by the former.
    EXPECT_EQ (app->getSettings()->getValue ("audio.device.state", "absent"), "");
    EXPECT_TRUE (app->getSettings()->getFile().existsAsFile());
    EXPECT_FALSE (app->getSettings()->needsToBeSaved());
}

TEST (AudioDevices, ChosenSetupIsSavedAsOneLineOfXml)
{
    auto app = TestApp::create();
    auto* manager = cmn::AppBase::getAudioDeviceManager();
    auto setup = manager->getAudioDeviceSetup();
    // Must differ from the current rate of 44100, because JUCE returns early when the requested
    // setup equals the running one.
    setup.sampleRate = 48000.0;
    // The second argument marks the setup as the user's choice, and only such a setup yields state
    // to save; the test above covers the case without one. An empty return text means success.
    ASSERT_EQ (manager->setAudioDeviceSetup (setup, true), "");

    app->saveAudioDeviceState();
    const auto text = app->getSettings()->getValue ("audio.device.state");
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_FALSE (text.startsWith ("<?xml"));
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("DEVICESETUP"));
    EXPECT_EQ (xml->getDoubleAttribute ("audioDeviceRate"), 48000.0);
    // Opens the file a second time through a separate object, which proves that the text reached
    // the disk and not just the settings in memory.
    EXPECT_EQ (juce::PropertiesFile (app->getSettings()->getFile(), {}).getValue ("audio.device.state"), text);
}

// Asks twice so that each answer has its own question: the first gets 0 and must not run the
// action, the second gets 1 and runs it once. The button index and the modal result differ, as
// "OK" is button 0 but answers 1.
TEST (AudioDevices, AskingForADeviceRunsTheActionOnlyOnOk)
{
    auto app = TestApp::create();
    int accepted = 0;
    app->askUserForAudioDeviceSelect ([&] { ++accepted; });
    app->askUserForAudioDeviceSelect ([&] { ++accepted; });
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return app->alerts().shown.size() == 2; }));

    const auto& alert = app->alerts().shown[0].alert;
    EXPECT_EQ (alert.kind, cmn::AlertPresenter::Kind::question);
    EXPECT_TRUE (alert.message.contains ("(ALSA or JACK recommended)")) << alert.message;
    EXPECT_FALSE (alert.message.contains ("_DRV_"));
    EXPECT_EQ (alert.buttons[0], "OK");

    app->alerts().answer (0, 0);
    EXPECT_EQ (accepted, 0);
    app->alerts().answer (1, 1);
    EXPECT_EQ (accepted, 1);
}
} // namespace
