#pragma once

#include "common/audio/DeviceCallbackChain.h"
#include "common/core/ListenerList.h"
#include "transport/QorBeatEvent.h"
#include "transport/QorBasePlayer.h"
#include "transport/looper/QorLooper.h"
#include "transport/QorRhythmPattern.h"
#include "transport/player/QorAudioPlayer.h"
#include "transport/recorder/QorRecorder.h"
#include "transport/rhythm/QorRhythmPlayer.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qor
{
/**
    The object through which the audio device reaches the effects engine: a callback of the
    device callback chain that plays one audio processor (the device manager) on the device's
    input channels with the MIDI of all inputs, and silences its share of the output while muted.

    Each cycle the processor gets max(inputs, outputs) channels: the device outputs, each holding
    a copy of the same-index input (surplus outputs zeroed), then scratch channels holding the
    inputs beyond the number of outputs. Everything a cycle touches is sized at device start, so
    a cycle allocates nothing.

    Locks: a cycle takes the transport's callback lock, then the processor's callback lock. A
    device start holds the callback lock while it re-prepares the processor; setProcessor
    prepares outside it and only swaps under it.

    The master level is the target of the chain's smoothed master output gain: it scales the
    summed output sent to the device, which the master output meter then measures.
*/
class QorTransport : public juce::AudioIODeviceCallback,
                     public juce::MidiInputCallback,
                     public juce::Timer,
                     public juce::AudioPlayHead,
                     public QorBasePlayer::Listener
{
public:
    /** What the transport reports to the user interface; every call arrives on the message
        thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void deviceAboutToStart() {}
        virtual void outputMuteChanged (bool /*muted*/) {}
        virtual void masterLevelChanged (float /*dB*/) {}
        virtual void rhythmPlaybackStarted() {}
        virtual void rhythmPlaybackStopped() {}
        virtual void rhythmPlayerDataChanged() {}
        virtual void audioPlayerDataChanged() {}
        virtual void audioPlaybackStarted() {}
        virtual void audioPlaybackStopped() {}
        virtual void recordingStarted() {}
        virtual void recordingStopped() {}
        virtual void recordingTimeChanged (int /*seconds*/) {}
        virtual void looperStarted() {}
        virtual void looperStopped() {}
        virtual void looperDataChanged() {}
        virtual void looperTimePosChanged (int /*position*/) {}
    };

    static constexpr float minimumLevelDb = -100.0f;

    /** Builds the players and registers their device callbacks with the chain in this order:
        recorder (which clears the outputs), rhythm player, backing-track player, looper; the
        transport itself joins last, in registerDeviceCallbacks. Ends muted, telling nobody.
        The chain's device manager (if any) serves the MIDI inputs and the device setup. */
    explicit QorTransport (cmn::DeviceCallbackChain& chain);
    /** Plays through the application's device callback chain (QorEngineServices, which must be
        installed). */
    QorTransport();
    /** Detaches any processor still attached, stops the timer, leaves the MIDI inputs and the
        chain, then lets the players go (rhythm, backing track, recorder, looper). */
    ~QorTransport() override;

    // ---- juce::AudioIODeviceCallback ----
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override; // [audio]
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    // ---- juce::MidiInputCallback ----
    /** Queues the message for the next cycle. [MIDI input thread] */
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** Attaches a processor, prepared for the running device's figures when they are known;
        nothing when it is already attached. [message] */
    void setProcessor (juce::AudioProcessor* processor);
    /** Detaches the processor (releasing it when prepared); a detached device manager loses its
        recorder and looper links. [message] */
    void releaseProcessor();
    juce::AudioProcessor* getProcessor() const;

    /** Joins the device callback chain and listens to all MIDI inputs. [message] */
    void registerDeviceCallbacks();

    /** True when the last device start found no microphone among the input names. [any] */
    bool isInputNotMicrophone() const noexcept { return inputNotMicrophone.load(); }

    /** Sets the master level (clamped at -100 dB, which means gain 0) as the target of the
        chain's master output gain and posts masterLevelChanged; nothing when the level is
        already in force. [message] */
    void setMasterLevelDb (float dB);
    /** The master level read back from the chain's master output gain target; 0 dB without a
        chain. [message] */
    float getMasterLevelDb() const;

    /** Switches the output mute, passes it to the rhythm player, the backing-track player and
        the looper (their gains ramp only while they are started); with notify, posts
        outputMuteChanged. [message] */
    void setOutputMute (bool mute, bool notify);
    bool isOutputMuted() const noexcept { return muted; }

    /** Keeps the transport's output silent whatever the mute value, from the next cycle on, until
        released; the mute value and its notifications are left alone. The first start holds the
        output this way until the quick-start flow has muted it, so that no block sounds before
        that. [message] */
    void setOutputHeld (bool hold) noexcept { outputHeld.store (hold); }
    bool isOutputHeld() const noexcept { return outputHeld.load(); }

    /** The device callback chain the players join; null once it is gone. [message] */
    cmn::DeviceCallbackChain* getDeviceCallbackChain() const noexcept { return chain.get(); }

    // ---- Players ----
    std::shared_ptr<QorRhythmPlayer> getRhythmPlayer() const { return rhythmPlayer; }
    std::shared_ptr<QorAudioPlayer> getAudioPlayer() const { return audioPlayer; }
    std::shared_ptr<QorRecorder> getRecorder() const { return recorder; }
    std::shared_ptr<QorLooper> getLooper() const { return looper; }

    bool isRhythmPlaybackStarted() const noexcept { return rhythmPlaying; }
    bool isAudioPlaybackStarted() const noexcept { return audioPlaying; }
    bool isRecordingStarted() const noexcept { return recording; }
    bool isLooperStarted() const noexcept { return looperRunning; }

    /** The first sample position strictly after samplePosition that lies on a beat of the
        rhythm player's pattern, with the beat length in seconds; (samplePosition, 0) with no
        rhythm player or a rate of 0 or less. [any] */
    std::pair<std::int64_t, double> roundUpToRhythmBeat (std::int64_t samplePosition, double sampleRate) const;

    /** Signalled by the rhythm channels on every note-on they render (audio thread); a start
        that waits for the beat resets it and waits for it. [any] */
    QorBeatEvent& getBeatEvent() noexcept { return beatEvent; }

    // ---- QorBasePlayer::Listener (message thread, except an immediate time position) ----
    void playerStarted (QorBasePlayer* player) override;
    void playerStopped (QorBasePlayer* player) override;
    void playerHasDataChanges (QorBasePlayer* player) override;
    void playerLoopRestarted (QorBasePlayer* player) override;
    void playerTimePosChanged (QorBasePlayer* player, int position) override;

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    // ---- Play head ----
    /** The tempo and time signature of the rhythm pattern last applied (120 bpm, 4/4 at first),
        the only two fields marked present; never playing. Each of the two is read whole, so a
        reader may see the tempo of one pattern with the metre of the next, never a torn value.
        [audio] */
    juce::Optional<PositionInfo> getPosition() const override;
    /** Takes the pattern's tempo and time signature into the play head. [message] */
    void setPositionFromPattern (const QorRhythmPattern& pattern) noexcept;

    // ---- MIDI inputs ----
    /** Every tick (the application starts the timer at 500 ms): enables each MIDI input whose
        name was not in the list seen at the previous tick. [message] */
    void timerCallback() override;
    using MidiDeviceLister = std::function<juce::Array<juce::MidiDeviceInfo>()>;
    using MidiInputEnabler = std::function<void (const juce::String& identifier)>;
    /** Replaces where the MIDI input list comes from and how an input is enabled (tests);
        by default the system's list (empty, said once, while the system has no usable MIDI
        sequencer) and the device manager. [message] */
    void setMidiInputAccess (MidiDeviceLister lister, MidiInputEnabler enabler);
    const juce::StringArray& getKnownMidiInputs() const noexcept { return knownMidiInputs; }

    /** The figures of the running device; 0 while stopped. [any] */
    double getSampleRate() const;
    int getBlockSize() const;

private:
    template <typename Call>
    void post (Call&& call);
    void buildPlayers();
    void setRhythmPlaybackStarted (bool started);
    void setAudioPlaybackStarted (bool started);
    void setRecordingStarted (bool started);
    void setLooperStarted (bool started);
    bool runMicrophoneTest (juce::AudioIODevice& device) const;
    bool processChannels (int numChannels, int numSamples) noexcept; // [audio] under callbackLock
    juce::Array<juce::MidiDeviceInfo> listSystemMidiInputs();

    juce::WeakReference<cmn::DeviceCallbackChain> chain;
    juce::AudioDeviceManager* deviceManager = nullptr;
    bool registered = false; // [message]

    juce::CriticalSection callbackLock;
    juce::AudioProcessor* processor = nullptr; // guarded by callbackLock
    bool prepared = false;                     // guarded: the processor was prepared and awaits release
    double sampleRate = 0.0;                   // guarded
    int blockSize = 0;                         // guarded
    int numInputChannels = 0, numOutputChannels = 0; // guarded
    std::vector<float*> channels;              // guarded: max(inputs, outputs) + 2 entries
    juce::AudioBuffer<float> scratch { 1, 1 }; // guarded: inputs beyond the outputs

    juce::MidiBuffer incomingMidi;          // [audio]
    juce::MidiMessageCollector midiCollector; // [any] its own lock

    std::atomic<bool> outputMute { false };         // [any] read once per cycle
    std::atomic<bool> outputHeld { false };         // [any] read once per cycle
    bool muted = false;                             // [message]
    std::atomic<bool> inputNotMicrophone { false }; // [any]
    QorBeatEvent beatEvent;                         // [any]

    std::atomic<double> positionBpm { 120.0 };                // [any] written by the message thread
    std::atomic<std::uint32_t> positionTimeSignature { 0 };   // [any] numerator << 16 | denominator
    juce::StringArray knownMidiInputs;                        // [message]
    bool midiSequencerMissingSaid = false;                    // [message]

    std::shared_ptr<QorRecorder> recorder;         // [message]
    std::shared_ptr<QorRhythmPlayer> rhythmPlayer; // [message]
    std::shared_ptr<QorAudioPlayer> audioPlayer;   // [message]
    std::shared_ptr<QorLooper> looper;             // [message]
    bool rhythmPlaying = false, audioPlaying = false, recording = false, looperRunning = false; // [message]
    MidiDeviceLister midiDeviceLister;                        // [message]
    MidiInputEnabler midiInputEnabler;                        // [message]
    cmn::ListenerList<Listener> listeners;         // [message]

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorTransport)
    JUCE_DECLARE_NON_COPYABLE (QorTransport)
};
} // namespace qor
