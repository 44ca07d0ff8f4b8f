#pragma once

#include "common/core/ListenerList.h"
#include "common/core/Ramp.h"
#include "common/core/SharedTimer.h"
#include "common/dsp/ChannelResampler.h"
#include "common/level/LevelWatcher.h"
#include "common/tuner/TunerFilter.h"
#include "effects/model/QorNamedMemBlock.h"
#include "effects/model/QorParamInfo.h"
#include "engine/device/QorAudioSeams.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManagerListener.h"
#include "transport/loop/QorAudition.h"
#include "engine/midi/QorMidiCtrlManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace qor
{
class QorForumManager;
class QorProgressTask;

/**
    The audio processor the transport plays: routes and converts the interface's input to the
    internal 44100 Hz, runs the device's chain under the wet/dry ramp, applies the gains, feeds the
    meters and the tuner and converts back. It also opens and closes the device, tells listeners
    about changes and gives the editors locked access to the cells.

    Device lifetime: the audio thread reaches the device through an atomic pointer and counts its
    blocks in an epoch (odd while inside a block). Before the message thread drops its shared
    pointer it clears the atomic pointer and waits until the block that may have read it has
    ended, so no device is ever destroyed on the audio thread.
*/
class QorDeviceManager : public juce::AudioProcessor,
                         public std::enable_shared_from_this<QorDeviceManager>,
                         private cmn::SharedTimer
{
public:
    static constexpr double internalRate = 44100.0;
    static constexpr int resamplerTaps = 32;
    /** The longest chain latency, in internal samples, the dry path can follow; a longer chain
        leaves its dry path this far behind. */
    static constexpr int maxDryDelay = 4096;

    /** settings (may be null) holds the audio keys and the current cell; midi (may be null) is
        MIDI control. Both must outlive the manager. */
    explicit QorDeviceManager (juce::PropertiesFile* settings = nullptr, QorMidiCtrlManager* midi = nullptr);
    ~QorDeviceManager() override;

    // ---- juce::AudioProcessor ----
    const juce::String getName() const override { return "Vantrel Qor"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override; // [audio]
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override { playHead.store (newPlayHead); }
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // ---- Lifecycle (message thread) ----
    /** Requests the device once: builds it on a worker thread and installs it on the message
        thread. Later calls do nothing. */
    void openDevice (bool unused = false);
    /** Builds and installs a device on the calling (message) thread; what openDevice's worker and
        completion do, for headless use. */
    void openDeviceNow();
    bool isOpenRequested() const noexcept { return openRequested; }
    /** True while a requested device is being built. [message] */
    bool isOpening() const noexcept { return opener != nullptr; }
    /** Closes any open device, prepares the new one, selects the stored cell, attaches it to MIDI
        control and tells the listeners. [message] */
    void installOpenedDevice (std::shared_ptr<QorDevice> newDevice);
    virtual bool isDeviceOpen() const;
    virtual void closeDevice();
    /** Hands the backup to the open device's file manager, which asks and restores (or asks for
        a backup first when url names no file); nothing without an open device. [message] */
    void restoreDeviceBackup (const cmn::FileURL& url);
    std::shared_ptr<QorDevice> getDevice() const { return device; }
    /** Rewrites every cell and impulse slot from the factory contents in a progress task; with
        askUser only after the user confirmed. Nothing without an open device. [message] */
    void resetToFactoryDefaults (bool askUser);
    /** Called with each reset task before it is launched (tests cancel it from here). [message] */
    std::function<void (QorProgressTask&)> prepareResetTask;

    void addListener (QorDeviceManagerListener* l) { listeners.add (l); }
    void removeListener (QorDeviceManagerListener* l) { listeners.remove (l); }

    /** Posts deviceChanged to every listener but the originator; acts on the tuner bit at once. [message] */
    void triggerAsyncNotifyAboutDeviceChanges (QorChangeFlags flags, QorDeviceManagerListener* originator);

    /** Picks up a host tempo change that the audio thread stored. [message] (also run by a timer) */
    void pollHostTempo();

    // ---- Gains, routing, effects switch (message thread; the audio thread reads atomics) ----
    /** Linear gains; a value that is not finite is refused (nothing changes, nothing is posted). */
    void setInputGain (float gain, bool notify);
    void setOutputGain (float gain, bool notify = true);
    float getInputGain() const noexcept { return inputGain.load(); }
    float getOutputGain() const noexcept { return outputGain.load(); }
    void setInputMode (int mode) noexcept { inputMode.store (juce::jlimit (0, 2, mode)); }
    int getInputMode() const noexcept { return inputMode.load(); }
    void setEffectsEnabled (bool enabled);
    bool areEffectsEnabled() const noexcept { return effectsEnabled.load(); }
    int getCpuLoad() const noexcept { return cpuLoad.load(); }

    /** The load figure for a block that took elapsedMs of durationMs, with or without a chain. */
    static int computeCpuLoad (double elapsedMs, double durationMs, bool chainHasFilters) noexcept;

    // ---- Audio-side state for meters, tests and the harness ----
    int getInternalBlockSize() const noexcept { return internalBlockSize; }
    double getInternalSampleRate() const noexcept { return internalSampleRate; }
    bool isConverting() const noexcept { return leftResampler.isActive(); }
    /** Empty, or why the interface's rate cannot be served (the effects are then bypassed). */
    juce::String getRateProblem() const { return rateProblem; }
    bool isPrepared() const noexcept { return prepared.load() != 0; }
    /** The latency, in internal-rate samples, of the chain the audio path runs; the dry path is
        delayed by as much, so the output's latency holds with the effects on or off. [any] */
    int getChainLatencySamples() const noexcept { return chainLatency.load(); }
    /** The routed input ("Input") and the output after the output gains ("Output"). */
    const std::shared_ptr<cmn::LevelWatcher>& getInputLevelWatcher() const noexcept { return inputLevelWatcher; }
    const std::shared_ptr<cmn::LevelWatcher>& getOutputLevelWatcher() const noexcept { return outputLevelWatcher; }
    /** The pitch analysis the input feeds while a tuner display is attached. */
    cmn::TunerFilter& getTunerFilter() noexcept { return tunerFilter; }
    /** The transport's ideas recorder and looper (either may be null). Returns once the block in
        progress, which may still use the previous ones, has ended, so that they can go right
        after. [message] */
    void setRecorder (QorRecorderFeed* r, QorLooperFeed* l = nullptr) noexcept;
    /** The audition (made in the constructor, owned until the destructor) for its button and
        popup. */
    QorAudition& getAudition() noexcept { return *audition; }
    QorMidiCtrlManager* getMidiCtrlManager() const noexcept { return midiManager; }
    juce::PropertiesFile* getSettings() const noexcept { return settings; }

    // ---- Locked cell accessors (message thread; see QorDeviceManagerCells.cpp) ----
    int getNumCells() const;
    int getCurrentCell() const;
    bool isScratchCellCurrent() const;
    std::shared_ptr<QorFileManager> getFileManager() const;

    /** The one forum manager, made by the constructor and kept for the manager's whole life;
        views keep weak references to it. [message] */
    const std::shared_ptr<QorForumManager>& getForumManager() const noexcept { return forumManager; }
    juce::String getCellName (int cell) const;
    void setCellName (int cell, const juce::String& name);
    juce::String getCellDescription (int cell) const;
    void setCellDescription (int cell, const juce::String& text);
    int getCellChainSelection (int cell) const;
    void setCellChainSelection (int cell, int selection, QorDeviceManagerListener* originator);
    int getCellEffectState (int cell, int effect) const;
    void setCellEffectState (int cell, int effect, int state, QorDeviceManagerListener* originator);
    std::shared_ptr<QorParamInfo> getCellEffectParam (int cell, int effect, int param) const;
    void setCellEffectParamValue (int cell, int effect, int param, int value, QorDeviceManagerListener* originator);
    void setCellEffectParamMemBlock (int cell, int effect, int param, std::shared_ptr<QorNamedMemBlock> block,
                                     QorDeviceManagerListener* originator);
    void setTempo (int mode, int bpm);

    /** Maps MIDI commands 19 (input level) and 20 (output level) to the gains. */
    class MidiControllerListener : public QorMidiCtrlManager::Listener
    {
    public:
        MidiControllerListener (QorDeviceManager& m) : manager (m) {}
        ~MidiControllerListener() override;
        void midiCtrlCommand (int commandId, int value) override;
        /** The linear gain of a controller value: 0 mutes, 127 gives +6 dB. */
        static float gainForValue (int value) noexcept;

    private:
        QorDeviceManager& manager;
    };

private:
    void timerCallback() override { pollHostTempo(); }
    /** Tells the device whether the audio thread runs its chain now. [message] */
    void updateChainsTaken();
    /** Tells the listeners, on the message thread, when the rate problem differs from what they
        were told last. [any but audio] */
    void postRateProblem (const juce::String& problem);
    class ThreadedOpenDevice;
    std::unique_ptr<juce::Thread> opener;
    void dropAudioDevicePointer();
    template <typename Callback>
    void notifyListenersAsync (Callback&& callback);

    void processPiece (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept;
    void processMono (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept;
    /** servesAudition is false on the one-channel path: a mono device neither records nor
        plays the audition. */
    void processStereo (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool servesAudition = true) noexcept;
    void feedLooper (juce::AudioBuffer<float>& buffer, int n) noexcept;
    void delayDry (const float* left, const float* right, int n) noexcept;
    void processInternal (QorDevice& dev, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int n, int mode) noexcept;
    void changeStoredParam (int cell, int effect, int param, QorDeviceManagerListener* originator,
                            const std::function<bool (QorParamInfo&)>& change);
    juce::String getCellText (int cell, juce::String QorPresetData::* field) const;
    void setCellText (int cell, juce::String QorPresetData::* field, const juce::String& text);
    const std::shared_ptr<QorPresetData> accessPreset (const QorDevice& dev, int cell, bool forEffects) const;

    juce::PropertiesFile* settings;
    QorMidiCtrlManager* midiManager;

    // Device and its audio-thread handle.
    std::shared_ptr<QorDevice> device;
    std::atomic<QorDevice*> audioDevice { nullptr };
    std::atomic<std::uint64_t> blockEpoch { 0 };
    bool openRequested = false;
    cmn::ListenerList<QorDeviceManagerListener> listeners;
    std::unique_ptr<MidiControllerListener> midiControllerListener;

    // Serialises prepareToPlay and releaseResources (the thread that starts and stops the audio
    // device) with installOpenedDevice and closeDevice (the message thread), so a new device is
    // always prepared for the rate and capacity in force. The audio thread never takes it.
    // Lock order: this lock first, then a device's deviceLock (or the scoped lock's fallback),
    // then the device's own inner locks. Nothing takes this lock while holding a device's lock;
    // QorScopedDeviceLock takes it before the device's, so a scope may close or install a device.
    friend class QorScopedDeviceLock;
    juce::CriticalSection deviceSetupLock;

    // Audio side.
    std::atomic<int> prepared { 0 };
    std::atomic<int> processing { 0 };
    std::atomic<int> cpuLoad { 0 };
    int maxBlockSize = 0;
    double hostSampleRate = 0.0;
    double internalSampleRate = internalRate;
    int internalBlockSize = 512;
    int internalCapacity = 512;
    juce::String rateProblem;
    juce::String reportedRateProblem; // [message] what the listeners were last told
    bool rateSupported = true;
    std::atomic<int> inputMode { 1 };
    int preparedInputMode = 1;
    std::atomic<float> inputGain { 1.0f }, outputGain { 1.0f };
    juce::CriticalSection inputGainLock, outputGainLock;
    cmn::AtomicTargetRamp inputGainRamp { 1.0f }, outputGainRampLeft { 1.0f }, outputGainRampRight { 1.0f };
    cmn::AtomicTargetRamp tunerMuteRamp { 1.0f }, wetRamp { 1.0f };
    std::atomic<bool> effectsEnabled { true };
    juce::AudioBuffer<float> chunkBuffer, monoScratchBuffer, analysisBuffer, dryBuffer, routeBuffer;
    juce::AudioBuffer<float> dryRing; // maxDryDelay + 1 samples of the dry input per channel
    int dryRingWrite = 0;             // [audio]
    int dryDelay = 0;                 // [audio] the running chain's latency, taken at block start
    std::atomic<int> chainLatency { 0 }; // [audio] writes, [any] reads
    cmn::ChannelResampler leftResampler { internalRate, resamplerTaps };
    cmn::ChannelResampler rightResampler { internalRate, resamplerTaps };
    cmn::TunerFilter tunerFilter; // its thread "TunerThread" runs only while a display is attached
    const std::shared_ptr<cmn::LevelWatcher> inputLevelWatcher = std::make_shared<cmn::LevelWatcher> ("Input", 2);
    const std::shared_ptr<cmn::LevelWatcher> outputLevelWatcher = std::make_shared<cmn::LevelWatcher> ("Output", 2);
    std::atomic<QorRecorderFeed*> recorder { nullptr };
    std::atomic<QorLooperFeed*> looper { nullptr };
    std::unique_ptr<QorAudition> audition;
    std::atomic<juce::AudioPlayHead*> playHead { nullptr };

    // Last: destroyed first, while the listener list it leaves still exists.
    std::shared_ptr<QorForumManager> forumManager;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorDeviceManager)
};
} // namespace qor
