#pragma once

#include "engine/device/QorAudioSeams.h"
#include "transport/QorBasePlayer.h"
#include "transport/loop/QorRecordChunkPool.h"
#include "transport/looper/QorLooperInputStage.h"
#include "transport/looper/QorLooperLayer.h"
#include "transport/looper/QorLooperRules.h"
#include "transport/looper/QorLooperSignalDetector.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qor
{
class QorTransport;

/**
    The loop station: records the processed signal into stacked layers of one loop length, plays
    them in a loop, overdubs further layers while they play, and can wait for the player to start
    playing before it records (auto start on an input threshold).

    One press of the record/play control (start) walks the states: stopped (0), waiting for a
    signal (1), playing (2), recording the first layer (3), waiting to overdub (4), overdubbing
    (5). The first layer is recorded with nothing playing; its end fixes the loop length, rounded
    up to the next rhythm beat while the rhythm player plays. Every later layer is exactly one loop
    long and starts at the loop position that was playing when it began.

    Threads. The message thread owns the layer list, the recording layer and the loop figures. The
    audio thread works on an immutable hand-over (the layers that play, the layer that records, the
    loop length, whether the loop runs) that the message thread publishes and the audio thread
    takes at the start of a block; nothing else crosses except atomics. The audio thread takes no
    lock and allocates nothing. Hand-overs it has let go, and the layers only they still held, are
    released on the message thread. A recording ends in two steps: the audio thread lets the layer
    go at a block start, and only then does the message thread grow and fade its buffer and add it
    to the list. What the audio thread has to report (the whole seconds of its position, a
    threshold crossing) it leaves in atomics that a message-thread poll reads every 20 ms.

    The device manager calls addRecordInput at the end of every processed block, after this
    looper's device callback in the same cycle: a block processed in cycle k is appended to the
    recording in cycle k + 1.
*/
class QorLooper : public QorBasePlayer,
                  public juce::AudioIODeviceCallback,
                  public juce::ChangeBroadcaster,
                  public QorLooperLayer::Owner,
                  public QorLooperFeed,
                  private juce::Timer
{
public:
    using State = QorLooperRules::State;
    static constexpr int numChannels = 2;
    /** The longest the message thread waits for the audio thread to take a hand-over before it
        gives up on a press (a stalled device). */
    static constexpr int handOverTimeoutMs = 1000;
    /** The longest a start waits for a rhythm note. */
    static constexpr int rhythmWaitMs = 1000;
    static constexpr int pollIntervalMs = 20;

    /** Threshold 0.001, input level 0 dB, pan 0, then the settings and layers of "looper.cfg";
        joins no device chain (the transport adds it). A null owner means no rhythm player.
        [message] */
    explicit QorLooper (QorTransport* owner);
    /** Stops, writes every pending loop file now, deletes the prepared next loop file, writes
        "looper.cfg" and lets every layer go. [message] */
    ~QorLooper() override;

    // ---- QorBasePlayer (message thread) ----
    /** One press of the record/play control. May block up to 1000 ms for a rhythm note. */
    void start() override;
    bool isStarted() override { return state.load() != State::stopped; }
    /** Ends a recording, stops playing and rewinds to the loop start; nothing in state 0. */
    void stop() override;

    // ---- juce::AudioIODeviceCallback ----
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;  // [message]
    void audioDeviceStopped() override;                                    // [message]
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override; // [audio]

    // ---- QorLooperFeed ----
    /** Scales the block in place by the input gains, feeds the "Rec. Level" meter and, while a
        layer records, keeps the block for the next callback to append. [audio] */
    void addRecordInput (juce::AudioBuffer<float>& block) noexcept override;

    // ---- Message thread ----
    /** Recomputes the input gains from level and pan: ramped when smoothly, else at once. */
    void updateInputGains (bool smoothly);
    /** Every layer's audible flag from the mutes and solos, then its gains. */
    void updateLayersAudibility() override;
    /** Removes the layer and deletes its loop file (only a loop file in the loop folder); the
        last one removed stops the looper and resets the loop. A layer not held changes nothing. */
    void removeLayer (const std::shared_ptr<QorLooperLayer>& layer);
    /** Stops, removes every layer, deletes their loop files and resets the loop. */
    void clearLayers();
    /** The status text of the current state, translated. */
    juce::String getStateText() const;
    /** Stops the looper and shows "Looper error: " and the message. */
    void reportError (const juce::String& message) override;

    /** A fresh loop file path in the loop folder ("LooperFiles" beside "looper.cfg", made when
        missing); empty, with the error reported, when the folder cannot be made. The file itself
        is not created. */
    juce::String prepareNextLoopFile();
    /** "loop_" + two random numbers in lower-case hexadecimal + ".aiff" in the folder, drawn
        again while a file of that name exists. */
    juce::String makeUniqueLoopFile (const juce::File& folder);

    /** Takes over what the audio thread left: released hand-overs, an ended recording, a threshold
        crossing, the position's whole seconds. The timer runs it every 20 ms from a hand-over or a
        start until the looper is stopped and the audio thread holds nothing more. */
    void pollAudioThread();
    /** Whether the poll runs (it rests while the looper is stopped and idle). */
    bool isPolling() const noexcept { return isTimerRunning(); }

    // ---- Read access (message thread) ----
    int getState() const noexcept { return state.load(); }
    const std::vector<std::shared_ptr<QorLooperLayer>>& getLayers() const noexcept { return layers; }
    std::shared_ptr<QorLooperLayer> getRecordingLayer() const { return recordingLayer; }
    double getPositionSeconds() const noexcept;
    std::int64_t getPositionSamples() const noexcept { return positionShown.load(); }
    std::int64_t getLoopLengthSamples() const noexcept { return loopLengthSamples; }
    double getLoopLengthSeconds() const noexcept { return loopLengthSeconds; }
    double getSampleRate() const noexcept { return sampleRate; }
    /** The device's block size; 0 while no device was started. */
    int getBlockSize() const noexcept { return blockSize; }
    int getLayerCounter() const noexcept { return layerCounter; }
    bool isRunning() const noexcept { return running; }
    bool isWatchingInput() const noexcept { return watchingInput.load(); }
    /** The level and pan the input stage applies; set them, then call updateInputGains. */
    QorLooperInputStage& getInputStage() noexcept { return inputStage; }
    const std::shared_ptr<cmn::LevelWatcher>& getInputLevelWatcher() const noexcept { return inputStage.getLevelWatcher(); }
    /** The auto-start detector (its reducer's floor gain). */
    const QorLooperSignalDetector& getDetector() const noexcept { return detector; }

    // ---- Settings the looper page writes ----
    std::atomic<bool> startOnSignal { false };
    /** Stored with the settings; no looper operation reads it. */
    std::atomic<bool> rhythmSync { false };
    /** Mean absolute input level above which a waiting looper starts recording. */
    std::atomic<float> threshold { 0.001f };
    /** The transport's output mute: the loop still runs, silently. The transport writes it and
        then calls updateInputGains. [any] */
    std::atomic<bool> muted { false };

    /** The folder of the loop files; set when prepareNextLoopFile makes or finds it. [message] */
    juce::String loopsFolder;
    /** The random numbers of the names (the system's generator by default; tests replace it). */
    std::function<int()> randomSource;

private:
    /** What the audio thread plays and records with; immutable once published. */
    struct HandOver
    {
        std::vector<std::shared_ptr<QorLooperLayer>> layers;
        std::shared_ptr<QorLooperLayer> recording;
        std::int64_t loopLength = 0;
        bool running = false;
        // Counters: a change tells the audio thread to act once, even when it skipped the
        // hand-over that changed it.
        std::uint64_t positionSerial = 0;   // the position becomes `position`
        std::int64_t position = 0;
        std::uint64_t recordingSerial = 0;  // a new recording starts
        std::uint64_t serial = 0;
        HandOver* nextReleased = nullptr;   // the audio thread's list of hand-overs let go
    };

    void timerCallback() override { pollAudioThread(); }
    /** [message] Runs the poll if it rests. */
    void keepPolling();

    /** Restores settings and layers from "looper.cfg" (QorLooperConfig.cpp); false when nothing
        was read. */
    bool readConfiguration();
    /** Writes settings and layers to "looper.cfg"; false when it could not be saved. */
    bool writeConfiguration();

    // [message]
    void publish();
    void take (HandOver* next) noexcept; // [audio], or [message] while no device runs
    void releaseTakenHandOvers();
    /** Completes an ended recording once the audio thread has let it go; waits up to waitMs.
        False while it is still pending. */
    bool settle (int waitMs);
    void finishRecordingLayer();
    void completeFinishedLayer();
    void startRecording();
    void resetLoop();
    void rewind();
    void waitForRhythmNote();
    std::int64_t roundUpToBeat (std::int64_t samples) const;
    void postNextLoopFile();
    void deleteLoopFile (const juce::String& path) const;
    int handOverWaitMs() const noexcept;

    // [audio]
    void playLayers (float* const* outputs, int numOutputs, int numSamples) noexcept;
    void feedSilentLayerMeters (int numSamples) noexcept;

    juce::WeakReference<QorTransport> transport;

    // ---- Message thread ----
    std::atomic<int> state { State::stopped };
    std::shared_ptr<QorLooperLayer> recordingLayer;
    std::vector<std::shared_ptr<QorLooperLayer>> layers;
    QorLooperInputStage inputStage;
    QorLooperSignalDetector detector;
    std::shared_ptr<QorRecordChunkPool> chunkPool;
    double sampleRate = 0.0;
    int blockSize = 0;
    bool deviceRunning = false;          // callbacks may run: hand-overs go through the mailbox
    bool running = false;
    std::int64_t loopLengthSamples = 0;
    double loopLengthSeconds = 0.0;
    int lastReportedSecond = -1;
    int layerCounter = 0;
    juce::String currentRecordingFile, nextLoopFile;
    std::uint64_t serial = 0, positionSerial = 0, recordingSerial = 0;
    std::int64_t positionToSet = 0;
    std::shared_ptr<QorLooperLayer> endedLayer; // let go by the hand-over `endedSerial`
    std::uint64_t endedSerial = 0;

    // ---- Crossing ----
    std::atomic<HandOver*> mailbox { nullptr };
    std::atomic<HandOver*> released { nullptr };
    std::atomic<std::uint64_t> takenSerial { 0 };
    std::atomic<std::int64_t> recordedShown { 0 }, positionShown { 0 };
    std::atomic<int> secondShown { -1 };
    std::atomic<bool> watchingInput { false }, crossingSeen { false };

    // ---- Audio thread (the message thread while no device runs) ----
    HandOver* live = nullptr;
    std::uint64_t livePositionSerial = 0, liveRecordingSerial = 0;
    std::int64_t position = 0, recordedSamples = 0;
    int audioLastSecond = -1;
    juce::AudioBuffer<float> pendingInput, silentBuffer;
    int pendingCount = 0;

    JUCE_DECLARE_NON_COPYABLE (QorLooper)
};
} // namespace qor
