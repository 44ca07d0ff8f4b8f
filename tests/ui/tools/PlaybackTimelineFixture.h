#pragma once

// What the backing-track timeline's tests share: the standard look-and-feel, a service object with
// its temporary data folder, a transport whose real player loads generated tracks, and timelines
// built on it.
#include "common/audio/DeviceCallbackChain.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "tests/transport/player/PlayerTestSupport.h"
#include "transport/QorTransport.h"
#include "ui/tools/QorPlaybackTimeline.h"
#include "ui/tools/QorTrackStateFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace qor::test
{
/** Delivers everything posted so far: a marker posted last has run once it is seen. */
inline void deliverPostedTimelineCalls()
{
    bool seen = false;
    juce::MessageManager::callAsync ([&seen] { seen = true; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return seen; }));
}

class PlaybackTimelineFixture : public LookAndFeelTest
{
public:
    static constexpr int timelineWidth = 600;
    static constexpr int timelineHeight = 120;
    static constexpr double trackRate = 44100.0;

protected:
    void SetUp() override
    {
        lf = &makeDefault (LookAndFeelKind::Standard);
        ASSERT_GT (lf->baseFont.getHeight(), 0.0f);
    }

    void TearDown() override
    {
        deliverPostedTimelineCalls();
        if (player()->isStarted())
            player()->stop();
        LookAndFeelTest::TearDown();
    }

    QorAudioPlayer* player() const { return transport->getAudioPlayer().get(); }

    /** Writes the audio as a track and loads it. */
    void loadAudio (const juce::AudioBuffer<float>& audio, const juce::String& path = "track.wav")
    {
        auto file = app->getRoot().getChildFile (path);
        file.getParentDirectory().createDirectory();
        writeWav (file, audio, trackRate);
        ASSERT_TRUE (test::loadTrack (*player(), file));
        ASSERT_NEAR ((double) player()->getTotalLength() / player()->getDeviceSampleRate(),
                     audio.getNumSamples() / trackRate, 1.0e-9);
    }

    /** Writes a generated track of the given seconds (a sine at hz) and loads it. */
    void loadTrack (double seconds, const juce::String& path = "track.wav", double hz = 440.0)
    {
        loadAudio (sineTrack (1, (int) std::lround (seconds * trackRate), trackRate, hz), path);
    }

    /** Waits until the loaded track's level overview is complete. */
    void waitForWaveform() const
    {
        auto waveform = player()->getWaveform();
        ASSERT_NE (waveform, nullptr);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return waveform->isCalculationDone(); }, 20000));
    }

    juce::String hash() const { return player()->getAudioFile()->md5; }
    juce::File stateFile() const { return QorTrackStateFile::fileFor (hash()); }

    /** A timeline of the usual size; fresh drops the track's state file first. */
    std::unique_ptr<QorPlaybackTimeline> makeTimeline (bool fresh = true)
    {
        if (fresh && player()->getAudioFile() != nullptr)
            stateFile().deleteFile();
        auto timeline = std::make_unique<QorPlaybackTimeline> (transport);
        timeline->setSize (timelineWidth, timelineHeight);
        return timeline;
    }

    /** Writes a hand-made state file for the loaded track. */
    void writeStateFile (const std::vector<std::pair<juce::String, juce::String>>& values) const
    {
        juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n");
        for (const auto& [key, value] : values)
            text << "  <VALUE name=\"" << key << "\" val=\"" << value << "\"/>\n";
        text << "</PROPERTIES>\n";
        stateFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (stateFile().replaceWithText (text));
    }

    double playerSeconds() const { return (double) player()->getNextReadPosition() / player()->getDeviceSampleRate(); }

    /** The scale a zoom percent gives: the base font's height x 32 x percent / 100. */
    double scaleFor (int percent) const { return lf->baseFont.getHeight() * 32.0 * percent / 100.0; }

    /** Starts the player and waits until the transport has told the timeline. */
    void startPlaying (QorPlaybackTimeline& timeline)
    {
        player()->start();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return timeline.isTimerRunning(); }));
        ASSERT_TRUE (transport->isAudioPlaybackStarted());
    }

    std::unique_ptr<TestApp> app = TestApp::create();
    cmn::BaseLookAndFeel* lf = nullptr;
    juce::CriticalSection lock;
    cmn::DeviceCallbackChain chain { lock };
    std::shared_ptr<QorTransport> transport = std::make_shared<QorTransport> (chain);
};
} // namespace qor::test
