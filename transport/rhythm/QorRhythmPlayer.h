#pragma once

#include "common/core/Ramp.h"
#include "common/level/LevelWatcher.h"
#include "transport/QorBasePlayer.h"
#include "transport/QorPatternChange.h"
#include "transport/QorRhythmEq.h"
#include "transport/QorRhythmPattern.h"
#include "transport/rhythm/MidiChannelDrums.h"
#include "transport/rhythm/MidiChannelMetronome.h"
#include "transport/rhythm/MidiChannelRouter.h"
#include "transport/rhythm/MidiSequencer.h"
#include "transport/rhythm/MidiSynthesizer.h"
#include "transport/rhythm/MidiTrack.h"
#include "transport/rhythm/MidiTransmitter.h"
#include "transport/rhythm/RhythmMidiCollector.h"
#include "transport/rhythm/RhythmSampler.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qor
{
class QorRecorderFeed;

/**
    The rhythm player: plays the current pattern (a metronome click or a drum groove) in a loop
    until it is stopped.

    It owns the MIDI sequencer that plays the one track built from the pattern, the router and
    channels the sequencer's output reaches, and the device callback that renders them. Four
    threads meet here: the message thread starts, stops and changes the pattern; the player's own
    thread "Rhythm player" runs each playback pass, starting the sequencer and following its
    position; the sequencer's "SequencerUpdater" sends the due events every millisecond; the
    audio thread renders.

    Ticks are 960 per quarter note; every track begins at tick 960. A pass lasts until stop: the
    sequencer loops the track by itself. A sequencer that stops within the last half beat of the
    track while the player counts as started is a loop restart (playback again from 960); one that
    stops earlier ends the pass and leaves the player stopped. A start while a pass plays keeps it
    playing from the current tick.

    Locks: `lock` (the playback state) comes before the sequencer's lock; the audio thread takes
    neither. The tick position and the tempo and denominator of the playing pattern are atomics,
    read by the beat indicator and the looper off the message thread; the pattern record itself is
    read and written on the message thread only.

    The player is its own synthesizer: the channels it made (at most its cached metronome and
    drums channels) are rendered by its device callback, which then applies the side gains, the
    drums equaliser and the reverb, feeds the ideas recorder and the meter, and applies the output
    mute. The audio thread takes no lock: the rendered channels are published in fixed slots, and
    gains and reverb parameters are handed over at the start of a block. Tests may install another
    synthesizer and a simulated sequencer clock.
*/
class QorRhythmPlayer : public QorBasePlayer,
                        public juce::Thread,
                        public juce::AudioIODeviceCallback,
                        public MidiSynthesizer,
                        public std::enable_shared_from_this<QorRhythmPlayer>
{
public:
    static constexpr std::int64_t startTick = 960;
    /** A sequencer that stops this close to the track's end is a loop restart (half a beat). */
    static constexpr std::int64_t loopRestartTicks = 480;
    static constexpr int threadStopTimeoutMs = 1000;
    /** The follow loop's polling: fast in the last beat of the track, else slower. */
    static constexpr int followFastMs = 2;
    static constexpr int followSlowMs = 10;

    /** What tests replace. */
    struct Options
    {
        /** The sequencer's clock in milliseconds; empty for the real one. */
        std::function<double()> sequencerClock;
        /** Where the channels' samples come from. */
        RhythmSampleLoader sampleLoader = loadRhythmSample;
        /** Where the rendered blocks are recorded; null for the owner's ideas recorder. */
        QorRecorderFeed* recorderFeed = nullptr;
    };

    /** The last side gains asked for, and whether they ramp. [message] */
    struct OutputGains
    {
        float left = 1.0f, right = 1.0f;
        bool smooth = false;
    };

    /** Builds the sequencer, installs itself as its synthesizer and builds the default pattern's
        track. The owner (may be null) gives the ideas recorder and the beat event. [message] */
    explicit QorRhythmPlayer (QorTransport* owner);
    QorRhythmPlayer (QorTransport* owner, Options options);
    /** Stops the sequencer and the pass thread (waiting at most 1000 ms), then lets the sequencer
        and the channels go. [message] */
    ~QorRhythmPlayer() override;

    // The players' report listeners (the thread's listeners are not used).
    using QorBasePlayer::addListener;
    using QorBasePlayer::removeListener;

    // ---- Playback [message] ----
    void start() override;
    /** True while started, quiet or while the sequencer plays. [any] */
    bool isStarted() override;
    void stop() override;

    // ---- Pattern [message] ----
    /** A copy of the pattern being played. */
    QorRhythmPattern getPattern() const;
    /** Plans the change from the player's state and applies it. */
    void setPattern (const QorRhythmPattern& pattern);
    /** Carries out a planned change: tempo factor, gains, pan, reverb, metronome accent and
        sound, drums equaliser, rebuild, then the data-changed report. Nothing unless it applies. */
    void applyPatternChange (const QorPatternChange& change);
    /** What a pattern change is planned from: the pattern, the pan, the equaliser's band levels
        and the playing state. */
    QorRhythmPlayerState getState() const;
    /** Rebuilds the one track from the pattern; restarts playback (posted) when it was playing. */
    void rebuildRhythmTrack();

    // ---- Values other threads read [any] ----
    std::int64_t getCurrentTick() const noexcept { return currentTick.load(); }
    int getPlayingBpm() const noexcept { return playingBpm.load(); }
    int getPlayingDenominator() const noexcept { return playingDenominator.load(); }

    // ---- Output [message] ----
    /** Side gains from gain and balance: ramped with smooth (over floor(0.05 x rate) samples),
        else at once; the audio thread takes them at the start of its next block. */
    void updateOutputGains (bool smooth);
    OutputGains getOutputGains() const noexcept { return outputGains; }
    float getGain() const noexcept { return gain.load(); }
    float getBalance() const noexcept { return balance.load(); }
    /** The meter of the player's output (muted or not). */
    const std::shared_ptr<cmn::LevelWatcher>& getLevelWatcher() const noexcept { return levelWatcher; }
    /** The side-gain ramps (0 left, 1 right), for inspection while no block runs. */
    const cmn::AtomicTargetRamp& getSideGain (int side) const noexcept { return side == 0 ? leftGain : rightGain; }
    bool isReverbOn() const noexcept { return reverbOn.load() != 0; }
    juce::Reverb::Parameters getReverbParameters() const;
    QorRhythmEq& getDrumsEq() noexcept { return drumsEq; }
    /** The output mute the transport sets: silences the output. [any] */
    std::atomic<bool> muted { false };

    // ---- Sequencer and channels [message] ----
    /** The sequencer's output, made on first call with the router as its receiver. */
    std::shared_ptr<MidiTransmitter> getMidiTransmitter();
    /** Stops playback if started, then drops the sequencer. */
    void releaseSequencer();
    /** Takes every channel out of the router and the synthesizer. */
    void removeAllChannels();
    /** Replaces the synthesizer (null: none): the old one loses its channels and is detached,
        the new one attached. The player installs itself when it is built. */
    void setSynthesizer (MidiSynthesizer* newSynthesizer);
    std::shared_ptr<MidiSequencer> getSequencer() const;
    std::shared_ptr<MidiChannelRouter> getRouter() const;
    /** Copies of the tracks to play (pointers shared with the player). */
    std::vector<std::shared_ptr<MidiTrack>> getTracks() const;
    std::shared_ptr<MidiChannelMetronome> getMetronomeChannel() const;
    std::shared_ptr<MidiChannelDrums> getDrumsChannel() const;
    RhythmMidiCollector& getCollector() noexcept { return collector; }
    int getStartCount() const;
    /** True while a playback pass runs on the player's thread. */
    bool isPassRunning() const { return isThreadRunning(); }

    // ---- juce::Thread ----
    /** One playback pass. ["Rhythm player"] */
    void run() override;

    // ---- juce::AudioIODeviceCallback ----
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override; // [audio]
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void audioDeviceError (const juce::String&) override {}

    // ---- MidiSynthesizer (the player's own) ----
    /** The transport keeps the player in the device callback chain from construction to
        destruction; attaching only marks the synthesizer in use. */
    void attach() override;
    void detach() override;
    bool isAttached() const noexcept { return attached; }
    bool isReady() override { return true; }
    /** The cached metronome or drums channel for the track's type, set up for the track and added
        to the rendered channels. */
    std::shared_ptr<MidiChannel> createChannel (std::shared_ptr<MidiTrack> track) override;
    void removeChannel (std::shared_ptr<MidiChannel> channel) override;
    bool hasChannel (std::shared_ptr<MidiChannel> channel) override;
    /** Prepares the channel for the running device (when one runs) and renders it from the next
        block on. */
    void addChannel (std::shared_ptr<MidiChannel> channel);
    /** The device format last started (0 while none runs). */
    double getSampleRate() const;

    /** The player owns at most its two cached channels: the audio thread renders from this many
        published slots. */
    static constexpr int maxRenderedChannels = 2;

private:
    /** Publishes the rendered list to the audio thread's slots, under channelLock. */
    void publishChannels() noexcept;
    /** Returns once the audio thread is outside the block it may be rendering. */
    void waitForAudioBlockEnd() const;
    /** The position rule of a start and a loop restart, under `lock`. */
    void applyStartPosition();
    /** Starts the sequencer from its position at the tick player's own tempo of 120 bpm (the
        tempo factor supplies the pattern's), under `lock`. */
    void startSequencer (MidiSequencer& seq);
    void publishPattern() noexcept;
    bool sequencerPlaying() const;
    static double tempoFactorFor (int bpm) noexcept;

    Options options;
    QorRecorderFeed* recorder = nullptr;
    QorBeatEvent* beatEvent = nullptr;
    std::vector<std::shared_ptr<MidiTrack>> tracks; // guarded by lock
    QorRhythmPattern pattern;                         // [message]
    std::atomic<int> playingBpm { 120 }, playingDenominator { 4 };

    juce::CriticalSection lock;
    MidiPlayerMode mode;                          // guarded by lock
    std::shared_ptr<MidiSequencer> sequencer;     // set on the message thread, used under lock
    MidiSynthesizer* synthesizer = nullptr;       // guarded by lock
    std::shared_ptr<MidiChannelRouter> router;    // guarded by lock
    std::shared_ptr<MidiTransmitter> transmitter; // guarded by lock
    std::atomic<bool> started { false };
    int startCount = 0;                           // guarded by lock
    std::int64_t startTickOfTrack = startTick;    // guarded by lock
    std::int64_t endTick = 0;                     // guarded by lock
    std::atomic<std::int64_t> currentTick { startTick };
    std::atomic<bool> notifyStartFromThread { false };

    static constexpr int recordSource = 0x1; // the recorder's source "Rhythm player output"
    std::shared_ptr<cmn::LevelWatcher> levelWatcher;
    std::atomic<float> gain { 1.0f }, balance { 0.0f }; // written by the message thread
    OutputGains outputGains;                            // [message]
    cmn::AtomicTargetRamp leftGain { 1.0f }, rightGain { 1.0f };
    std::atomic<int> gainJumps { 0 };  // raised by each jump request; the audio thread follows
    int gainJumpsSeen = 0;             // [audio]
    std::atomic<int> reverbOn { 0 };
    juce::Reverb::Parameters reverbParameters; // guarded by channelLock
    juce::SpinLock reverbHandOverLock;         // the audio thread only tries it
    juce::Reverb::Parameters pendingReverbParameters; // guarded by reverbHandOverLock
    std::atomic<bool> reverbParametersPending { false }, reverbResetPending { false };
    juce::Reverb reverbProcessor;              // [audio], and the device thread while none runs
    bool attached = false;                     // [message]

    juce::CriticalSection channelLock;
    juce::Array<std::shared_ptr<MidiChannel>> channels; // guarded by channelLock
    std::atomic<MidiChannel*> renderedChannels[maxRenderedChannels] {};
    std::atomic<int> audioInBlock { 0 };
    double sampleRate = 0.0;   // guarded by channelLock
    int blockSize = 0;         // guarded by channelLock
    int numInputChannels = 0, numOutputChannels = 0; // guarded by channelLock
    juce::MidiBuffer incomingMidi;                       // [audio]
    RhythmMidiCollector collector;
    std::shared_ptr<MidiChannelMetronome> metronomeChannel; // [message]
    std::shared_ptr<MidiChannelDrums> drumsChannel;         // [message]
    QorRhythmEq drumsEq;

    JUCE_DECLARE_NON_COPYABLE (QorRhythmPlayer)
};
} // namespace qor
