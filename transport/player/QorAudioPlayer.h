#pragma once

#include "common/core/AppTimeSliceThread.h"
#include "common/core/FileURL.h"
#include "common/core/QorRecursivePiMutex.h"
#include "common/core/Ramp.h"
#include "common/dsp/MultiBandEQ.h"
#include "common/level/LevelWatcher.h"
#include "transport/QorBasePlayer.h"
#include "transport/player/AudioDataBuffering.h"
#include "transport/player/AudioDataResampler.h"
#include "transport/player/AudioTimeStretcher.h"
#include "transport/player/QorAudioFile.h"
#include "transport/player/QorAudioWaveform.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace qor
{
class QorRecorderFeed;

/**
    The backing-track player: one track held in memory (QorAudioFile) played through the device
    next to the effects chain, at a rate of 20 % to 300 % at unchanged pitch, with a gain, a
    balance, a mute the transport drives, an optional equaliser, a two-channel meter feed and a
    feed into the ideas recorder.

    The chain: a reader over the in-memory copy -> read-ahead stage (filled on the player's
    "audio data thread") -> resampler (track rate to device rate) -> the player. While the rate is
    not 1.0 a time stretcher reads the resampler on the data thread and the audio thread copies
    its output rings instead.

    Positions and lengths are counted in device-rate samples along the track at 100 % speed.

    Threads and hand-over. The audio thread takes no blocking lock and allocates nothing. It
    reads the objects it plays (chain head, stretcher, equaliser) through atomic pointers, once
    per block; the message thread builds a replacement whole, publishes it, waits until the audio
    thread has passed a block boundary (waitForAudioThread) and only then destroys the old one.
    The playing/stopped handshake, the seek flag and the gains cross as atomics. The player lock
    only orders the message-side operations (and a device start or stop on another thread); the
    audio thread never takes it. The end of the track is noticed by the audio thread, which only
    raises a flag: a timer on the message thread sends the stopped report.

    Lock order: player lock, then the data thread's pass lock, then the stretcher's and the
    read-ahead stage's own locks.
*/
class QorAudioPlayer : public QorBasePlayer,
                       public juce::PositionableAudioSource,
                       private juce::Timer
{
public:
    /** The device callback that plays the player: hands it cleared output channels (never the
        device input) and prepares and releases it with the device. */
    class SourcePlayer : public juce::AudioIODeviceCallback
    {
    public:
        explicit SourcePlayer (QorAudioPlayer& p) : player (p) {}
        void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                               int numOutputs, int numSamples,
                                               const juce::AudioIODeviceCallbackContext& context) override; // [audio]
        void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
        void audioDeviceStopped() override;

    private:
        QorAudioPlayer& player;
    };

    static constexpr unsigned recorderSourceFlags = 0x2;
    static constexpr int fadeOutSamples = 256;
    static constexpr double rampSeconds = 0.05;
    static constexpr const char* recentFilesKey = "qor.audio";

    /** Built by the transport after the ideas recorder; recorder may be null (no feed). Starts
        the "audio data thread". [message] */
    QorAudioPlayer (QorTransport* owner, QorRecorderFeed* recorder);
    explicit QorAudioPlayer (QorTransport* owner);
    ~QorAudioPlayer() override;

    // ---- QorBasePlayer [message] ----
    /** Starts playback from the current position; nothing without a track or while playing. */
    void start() override;
    bool isStarted() override { return playing.load(); }
    /** Fades out within the next block, waits for the audio thread (at most 500 x 2 ms) and
        reports the stop; any stretcher is destroyed. */
    void stop() override;

    // ---- juce::PositionableAudioSource ----
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override; // [message or device]
    void releaseResources() override;                                             // [message or device]
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;   // [audio]
    /** Seeks; the audio thread plays silence meanwhile. [message] */
    void setNextReadPosition (juce::int64 position) override;
    /** min(last seek position + samples played since x rate, total length); 0 without a track.
        [any] */
    juce::int64 getNextReadPosition() const override;
    /** The track's length in device-rate samples; 0 without a track. [any] */
    juce::int64 getTotalLength() const override;
    /** Looping only suppresses the stop at the end of the track. [message] */
    void setLooping (bool shouldLoop) override;
    bool isLooping() const override;

    // ---- What the transport and the tools panel drive [message] ----
    juce::AudioIODeviceCallback& getSourcePlayer() noexcept { return sourcePlayer; }
    /** Recomputes the two channel gains from the gain and the balance: ramped over 50 ms when
        smoothly, else at once. */
    void updateOutputGains (bool smoothly);
    /** The transport's output mute: the meter still sees the track, the device and the ideas
        recorder get nothing. Takes effect with the next updateOutputGains. */
    std::atomic<bool> muted { false };
    /** Linear output gain and balance (-1 left .. 1 right), taken by updateOutputGains. */
    std::atomic<float> gain { 1.0f }, pan { 0.0f };
    /** The playback rate (1.0 = 100 %); the next start or createTimeStretcher takes it. A rate of
        0 or below, or above 3, plays as 1.0. */
    std::atomic<double> playbackRate { 1.0 };

    /** The track's own sample rate; 0 without a track. [any] */
    double getSourceSampleRate() const noexcept { return sourceSampleRate.load(); }
    /** Same as getTotalLength. [any] */
    juce::int64 getAudioLengthInSamples() const { return getTotalLength(); }
    /** The device's rate (44100 until the device reports one). [any] */
    double getDeviceSampleRate() const noexcept { return deviceSampleRate.load(); }
    bool isPrepared() const noexcept { return prepared.load(); }

    /** The running stretcher's rate; 0 while there is none. [message] */
    double getTimeStretcherRate() const noexcept { return stretcher != nullptr ? stretcherRate : 0.0; }
    /** Takes rate as the playback rate and, when it is not 1.0 and a track is loaded, builds a
        stretcher over the chain on this thread and publishes it. A playing player is stopped and
        started again around it without reports. */
    void createTimeStretcher (double rate);
    /** Retires the stretcher once the audio thread no longer reads it. */
    void deleteTimeStretcher();

    /** Asks the installed file dialog service for a track ("Load audio file", the formats'
        patterns) starting in folder; the answer goes to tryToLoadAudioFile. */
    void browseForOpenAudioFile (const juce::File& folder);
    /** Loads the track behind the progress window and swaps it in when it has loaded: a failure
        shows the loader's message and keeps the current track; a cancel shows nothing. */
    void tryToLoadAudioFile (const cmn::FileURL& url);
    /** The completion of a load (the loader's outcome). [message] */
    void audioFileLoaded (const std::shared_ptr<QorAudioFile>& file, const juce::Result& result);

    std::shared_ptr<QorAudioFile> getAudioFile() const { return audioFile; }
    std::shared_ptr<QorAudioWaveform> getWaveform() const { return waveform; }
    std::shared_ptr<cmn::LevelWatcher> getLevelWatcher() const { return levelWatcher; }

    /** The equaliser; with create, a 10-band one (flat, active, at the device rate) is made when
        there is none. */
    const std::shared_ptr<cmn::MultiBandEQ>& getEqualizer (bool create);
    /** Installs an equaliser (null removes it); the previous one is released once the audio
        thread has left it. */
    void setEqualizer (std::shared_ptr<cmn::MultiBandEQ> newEqualizer);

    /** The device-rate samples delivered since the last seek, load or rate change (stretched
        output counts as played). [any] */
    juce::int64 getSamplesPlayed() const noexcept { return samplesPlayed.load(); }
    /** The data thread: the chain's and the stretcher's background work. */
    cmn::AppTimeSliceThread& getDataThread() noexcept { return dataThread; }
    /** Checks for the end of the track now instead of at the next timer tick. [message] */
    void pollEndOfTrack();

private:
    void timerCallback() override;
    /** Builds and swaps in the chain over source (null removes it). */
    void setSource (juce::PositionableAudioSource* source, int readAheadSize, int maxChannels, double sourceRate);
    /** Builds a stretcher at rate from the chain's current position and publishes it. */
    void buildStretcher (double rate);
    /** Unpublishes and destroys the stretcher. */
    void destroyStretcher();
    /** Tells the chain's stages who reads them. */
    void updateConsumers();
    /** Moves the whole chain to player position p; the audio thread plays silence meanwhile. */
    void repositionChain (juce::int64 position);
    /** Returns once no audio callback still uses what was published before the call. */
    void waitForAudioThread() const;
    void updateLengthForAudio();
    /** Makes the current position the base of later counting, before a rate change. */
    void rebasePosition();
    static double validRate (double rate) noexcept { return rate <= 0.0 || rate > 3.0 ? 1.0 : rate; }

    /** Produces the block into its first channels; returns the samples it counts as played. */
    int produceBlock (const juce::AudioSourceChannelInfo& info, juce::AudioSource* master,
                      cmn::AudioTimeStretcher* stretch) noexcept; // [audio]
    void applyGains (float* left, float* right, int numSamples) noexcept;     // [audio]

    QorRecorderFeed* ideasRecorder;
    juce::AudioFormatManager formats;
    SourcePlayer sourcePlayer { *this };
    cmn::AppTimeSliceThread dataThread { "audio data thread" };
    std::shared_ptr<cmn::LevelWatcher> levelWatcher;
    std::shared_ptr<QorAudioWaveform> waveform;             // [message]
    std::shared_ptr<QorAudioFile> audioFile;                // [message]

    // The chain, owned and changed by the message thread.
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    juce::PositionableAudioSource* source = nullptr;
    std::unique_ptr<cmn::AudioDataBuffering> bufferingSource;
    std::unique_ptr<cmn::AudioDataResampler> resamplerSource;
    juce::AudioSource* masterSource = nullptr;
    std::unique_ptr<cmn::AudioTimeStretcher> stretcher;
    double stretcherRate = 0.0;
    int numChannels = 0;
    int readAheadSize = 0;
    std::shared_ptr<cmn::MultiBandEQ> equalizer;

    // What the audio thread reads: published by the message thread.
    std::atomic<juce::AudioSource*> audioMaster { nullptr };
    std::atomic<cmn::AudioTimeStretcher*> audioStretcher { nullptr };
    std::atomic<cmn::MultiBandEQ*> audioEqualizer { nullptr };
    std::atomic<int> equalizerBusy { 0 };
    std::atomic<int> audioNumChannels { 0 };
    std::atomic<juce::int64> lengthForAudio { 0 }; // the total length in device samples
    std::atomic<bool> looping { false };
    std::atomic<bool> playing { false };
    std::atomic<bool> stopped { true };
    std::atomic<bool> seeking { false };
    std::atomic<bool> endOfTrack { false };      // raised by the audio thread, taken by the timer
    std::atomic<juce::int64> samplesPlayed { 0 }; // since the last seek or load
    std::atomic<juce::int64> basePosition { 0 };  // the player position of the last seek or load

    // The publish-and-acknowledge handshake: a callback in progress, and callbacks completed.
    mutable std::atomic<bool> inCallback { false };
    std::atomic<std::uint64_t> callbacksDone { 0 };

    // Gains: targets written by the message thread, taken at block start by the audio thread.
    std::atomic<float> leftTarget { 1.0f }, rightTarget { 1.0f };
    std::atomic<bool> gainJump { true };
    std::atomic<std::uint32_t> gainSerial { 1 };
    std::uint32_t gainSerialSeen = 0;         // [audio]
    cmn::LinearRamp leftGain { 1.0f }, rightGain { 1.0f }; // [audio]; prepared while no block runs

    std::atomic<double> deviceSampleRate { 44100.0 };
    std::atomic<double> sourceSampleRate { 0.0 };
    std::atomic<int> blockSize { 128 };
    std::atomic<bool> prepared { false };

    mutable qor::QorRecursivePiMutex playerLock;

    JUCE_DECLARE_NON_COPYABLE (QorAudioPlayer)
};
} // namespace qor
