#pragma once

#include "common/core/DocBase.h"
#include "common/tuner/TunerInterface.h"
#include "effects/model/QorCatalogueOwner.h"
#include "effects/model/QorFilterChain.h"
#include "engine/device/QorChainFade.h"
#include "engine/device/QorPresetData.h"
#include "engine/QorFileManager.h"
#include "engine/QorImpulseManager.h"
#include "engine/QorPresetManager.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <functional>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace qor
{
class QorDeviceManager;
class QorDeviceManagerListener;
class QorEffectFactory;
class QorTunerPopup;

/**
    The document the editor works on: 128 user preset cells and the scratch cell 128, the current
    cell, the edited preset the audio thread plays, the tempo, and the running effect chain.

    Threads: the message thread edits; one pool thread ("Pool") builds or updates chains; the audio
    thread runs processChain. The audio thread takes no lock: a new chain reaches it through a ring
    of four slots and one atomic hand-over state (idle, pending, crossfading) that only moves by
    compare-exchange. A job writes the slot after the running one only while the state is idle,
    and only the audio thread moves the running index, so the two never touch the same slot.
    Chains are released on the pool or message thread, never on the audio thread.
*/
class QorDevice : public cmn::DocBase,
                  public QorCatalogueOwner
{
public:
    static constexpr int numUserCells = 128;
    static constexpr int scratchCell = 128;
    static constexpr int numCells = 129;
    static constexpr int ringSize = 4;

    enum HandOverState : int { idle = 0, pending = 1, crossfading = 2 };

    /** Builds the catalogue, the stores and the 129 cells. No cell is selected. Runs on the
        device-open worker. manager may be null (a device used on its own). The device's files
        (cells, impulses, favourites) live in dataFolder; by default the application's shared
        data folder, and with neither the cells stay in memory with the default preset. */
    explicit QorDevice (QorDeviceManager* manager, const juce::File& dataFolder = {});
    ~QorDevice() override;

    // ---- Cells (message thread) ----

    /** A copy of cells[cell] taken under the lock (a worker may replace the cell right after), or
        an empty pointer outside 0..128. */
    std::shared_ptr<QorPresetData> getCell (int cell) const;
    int getCurrentCell() const noexcept { return currentCell.load(); }
    std::shared_ptr<QorPresetData> getEditedPreset() const;

    /** Selects a cell: applies it (forced) and remembers a user cell in the settings. */
    void setCurrentCell (int cell, QorDeviceManagerListener* originator);

    /** Makes the slot's preset the edited preset, raising change bits (see the .cpp). */
    void applyPresetData (bool forced, const std::shared_ptr<QorPresetData>& slot, QorDeviceManagerListener* originator);

    /** Puts a preset into a cell; applies it when the cell is current and apply is set. */
    void setCellData (int cell, const std::shared_ptr<QorPresetData>& preset, QorDeviceManagerListener* originator,
                      bool apply);

    /** A negative cell means the scratch cell; stores a clone of preset (when given) and selects the cell. */
    void loadPresetIntoCell (int cell, const QorPresetData* preset);

    /** A preset read from bytes, or the default empty preset for null bytes. */
    std::shared_ptr<QorPresetData> createPresetData (const std::shared_ptr<QorRawPresetData>& bytes) const;

    void notifyPresetManagerAboutChanges (int cell);
    void selectNextCell (int cell);

    /** The preset navigation commands: a bank is the four cells n * 4 to n * 4 + 3, and a bank
        preset is one of those four in the bank of the current cell. */
    enum class Navigation { NextBank, PrevBank, NextPreset, PrevPreset, BankPresetA, BankPresetB, BankPresetC, BankPresetD };

    /** The cell a navigation command goes to from the current cell, or -1 when it goes nowhere.
        Navigation stays within the user cells and never wraps: from the scratch cell only the
        moves down reach the user cells (to the last cell or the last bank). A target equal to
        the current cell, or a current cell that is no cell, gives -1. Every window and the MIDI
        control ask this one rule. [any] */
    static int getNavigationTarget (Navigation command, int current) noexcept;

    /** Pedal and control moves from MIDI control: change a clone of the edited preset and put it back. */
    void setPedalValue (int typeId, int position, int value);
    void setControlValue (int slot, int value);

    // ---- Tempo ----

    /** [audio] Only while following the host: stores a changed host tempo (30..320) for the
        message thread to pick up with takeHostTempoChange. Never posts or allocates. The effective
        tempo follows only while the mode is still 0 when it is written: a preset with its own
        tempo selected meanwhile keeps its tempo. */
    void setBpmValueFromHost (int bpm) noexcept;

    /** [message] True once after the audio thread stored a new host tempo. */
    bool takeHostTempoChange() noexcept { return hostTempoChanged.exchange (false); }

    int getHostBpm() const noexcept { return hostBpm.load(); }
    int getEffectiveBpm() const noexcept { return bpmOf (tempoState.load()); }
    int getTempoMode() const noexcept { return modeOf (tempoState.load()); }
    /** [message] Sets the tempo mode and the effective tempo together, in one store. */
    void setTempoModeAndBpm (int mode, int bpm) noexcept { tempoState.store (packTempo (mode, bpm)); }

    // ---- Chain (see QorDeviceChain.cpp) ----

    /** [message] Sizes the hand-over buffers and schedules a forced rebuild. A new size or rate
        first discards every chain of the ring and stops the jobs: no chain prepared for other
        values reaches the audio thread. Never concurrent with processChain (the manager has
        stopped the audio thread's use of the device). */
    void prepare (int blockSize, double sampleRate);

    /** [message] Stops jobs and empties the ring. Never concurrent with processChain. */
    void release();

    /** [audio] Runs the current chain, handing over to a pending one with the fades unless
        takePending is false (the caller then takes it with takeHandOver). Blocks up to any
        length: longer ones are run in prepared-size pieces. */
    void processChain (const juce::MidiBuffer& midi, const float* inLeft, const float* inRight, const float* mono,
                       float* outLeft, float* outRight, int numSamples, bool takePending = true) noexcept;

    /** [audio] At block start: starts the hand-over to a pending chain, if one waits, and returns
        the latency of the chain the block hands over to (0 for none), so a caller can keep its
        own dry path in step with the chain. */
    int takeHandOver() noexcept;

    /** Cancels queued and running jobs and queues one built from the current state. [message] */
    void scheduleChainUpdate (bool forced);

    /** Re-sends tempo-synced parameter values; runs as an in-place chain job, so models never get
        values from two threads. [message] */
    void updateTempoSyncedParams();

    /** The chain the audio thread runs now (for tests and the load meter). [not audio] */
    std::shared_ptr<QorFilterChain> getRunningChain() const;
    /** The pending chain when one waits for the audio thread, else the running one. [not audio] */
    std::shared_ptr<QorFilterChain> getNewestChain() const;
    /** [audio] True when the running chain has at least one node. */
    bool runningChainHasFilters() const noexcept;
    int getHandOverState() const noexcept { return handOver.load(); }

    /** Waits until no job is queued or running (tests and shut-down). [message] */
    bool waitForJobs (int timeoutMs);

    /** [message] True when no job is queued or running and no hand-over waits or runs: the
        running chain (possibly none, for a preset without effects) is the last one asked for. */
    bool isChainSettled() const noexcept;

    /** [message] Whether the audio thread runs the chain and so takes pending chains over. While
        it does not (not prepared, effects switched off, a rate that cannot be served), a job that
        waits for a hand-over sleeps until this changes instead of polling. */
    void setChainsTaken (bool taken);
    /** True while a job sleeps because the audio thread takes no chains. */
    bool isJobWaitingForAudio() const noexcept { return jobWaitingForAudio.load(); }

    int getFadeOutLength() const noexcept { return fadeOutLength; }
    int getFadeInLength() const noexcept { return fadeInLength; }

    // ---- QorCatalogueOwner ----
    double getSampleRate() const override { return sampleRate; }
    int getBlockSize() const override { return blockSize; }
    QorImpulseSlots* getImpulseSlots() const override { return impulseManager.get(); }
    juce::File getDataFolder() const override { return dataFolder; }

    std::shared_ptr<QorImpulseManager> getImpulseManager() const { return impulseManager; }

    /** [message] Registers the stores with the settings. The constructor runs on the open worker,
        so a device built there is attached by the manager when it installs it. Idempotent. */
    void attachListeners();

    // ---- Tuner window (message thread) ----

    /** Makes a tuner window for a device; returns the window, owned by the call-out it opens, or
        null when none could be shown. Set by the user interface. */
    using TunerWindowOpener = std::function<QorTunerPopup* (QorDevice&)>;
    static void setTunerWindowOpener (TunerWindowOpener opener);

    /** Shows (opening a window unless one closed less than 500 ms ago) or forgets the tuner
        window, and tells the listeners with the tuner bit. */
    void showTunerWindow (bool show);
    /** Called by a tuner window as it goes: forgets it, tells the listeners and remembers when. */
    void tunerWindowClosed (QorTunerPopup* window);
    /** Remembers when a tuner window went whose device had already gone. */
    static void recordTunerWindowClosed() noexcept;
    /** Milliseconds after a tuner window closed during which showing a new one does nothing. */
    static constexpr juce::int64 tunerReopenDelayMs = 500;
    /** The wall clock of the tuner's reopen rule, in milliseconds; tests replace it (null
        restores the system clock). */
    using TunerClock = juce::int64 (*)();
    static void setTunerClock (TunerClock clock) noexcept;
    bool isTunerShown() const noexcept { return tunerShown; }
    QorTunerPopup* getTunerPopup() const noexcept { return tunerPopup; }
    /** The window as the tuner analysis sees it, set by whoever makes the window (its type is
        not known here). Held weakly, so a window that has gone reads as null. */
    void setTunerDisplay (cmn::TunerInterface* display) { tunerDisplay = display; }
    cmn::TunerInterface* getTunerDisplay() const noexcept { return tunerDisplay.get(); }
    /** Wall-clock milliseconds at which the last tuner window closed (0: none yet). */
    static juce::int64 getLastTunerClosedTime() noexcept { return lastTunerClosedMs.load(); }

    std::shared_ptr<QorEffectFactory> getEffectFactory() const { return effectFactory; }
    /** The cell files' manager. Not owning: it refers back to the device and lives exactly as
        long as the device, so nobody else may keep it. */
    QorPresetManager* getPresetManager() const noexcept { return presetManager.get(); }
    std::shared_ptr<QorFileManager> getFileManager() const { return fileManager; }
    QorDeviceManager* getManager() const noexcept { return manager; }
    /** Called by a manager that goes away while others still hold the device: the device stops
        its chain job (which reads the manager) and then using the manager and its settings.
        [message] */
    void detachFromManager() noexcept;

    /** Number of chains built (not updated in place) since construction. */
    int getNumChainsBuilt() const noexcept { return chainsBuilt.load(); }

    std::atomic<int> hostBpm { QorPresetData::defaultBpm };

    bool isOpen = false; // guarded by deviceLock
    std::uint8_t deviceCodeA = 1, deviceCodeB = 255;
    juce::String deviceVersion { "4.0" };
    juce::String editionName { "Dravo" };

    // Guards the cells, the edited preset and isOpen. Taken after the manager's setup lock, never
    // before it (see QorDeviceManager), and before ringLock.
    juce::CriticalSection deviceLock;

private:
    class UpdateFilterChainJob;
    friend class UpdateFilterChainJob;

    // The tempo mode (high half) and the effective tempo (low half) in one word, so that the audio
    // thread's host tempo never lands after the message thread switched to a preset's own tempo.
    static constexpr std::uint32_t packTempo (int mode, int bpm) noexcept
    {
        return ((std::uint32_t) (mode & 0xffff) << 16) | (std::uint32_t) (bpm & 0xffff);
    }
    static constexpr int modeOf (std::uint32_t state) noexcept { return (int) (std::int16_t) (state >> 16); }
    static constexpr int bpmOf (std::uint32_t state) noexcept { return (int) (state & 0xffff); }

    void notify (QorChangeFlags flags, QorDeviceManagerListener* originator);
    void reapplyMidiValues (QorPresetData& preset) const;
    bool changeEditedClone (const std::function<bool (QorPresetData&)>& change);

    // Chain job steps (pool thread).
    void runUpdate (UpdateFilterChainJob& job);
    bool updateInPlace (UpdateFilterChainJob& job, const QorPresetData& preset, const QorFilterChain& chain);
    void installChain (UpdateFilterChainJob& job, std::shared_ptr<QorFilterChain> chain);
    void processCrossfade (const juce::MidiBuffer& midi, const float* inLeft, const float* inRight, const float* mono,
                           float* outLeft, float* outRight, int numSamples) noexcept;
    void startHandOver() noexcept;
    void processPiece (const juce::MidiBuffer& midi, const float* inLeft, const float* inRight, const float* mono,
                       float* outLeft, float* outRight, int numSamples, bool takePending) noexcept;

    QorDeviceManager* manager;
    juce::File dataFolder;
    std::shared_ptr<QorEffectFactory> effectFactory;
    std::unique_ptr<QorPresetManager> presetManager;
    std::shared_ptr<QorImpulseManager> impulseManager;
    std::shared_ptr<QorFileManager> fileManager;

    std::atomic<int> currentCell { -1 };
    std::vector<std::shared_ptr<QorPresetData>> cells;
    std::shared_ptr<QorPresetData> editedPreset;
    std::atomic<bool> hostTempoChanged { false };
    std::atomic<std::uint32_t> tempoState { packTempo (0, QorPresetData::defaultBpm) }; // [any]
    bool listenersAttached = false;

    bool tunerShown = false;             // [message]
    QorTunerPopup* tunerPopup = nullptr; // [message] owned by its call-out
    juce::WeakReference<cmn::TunerInterface> tunerDisplay; // [message]
    static std::atomic<juce::int64> lastTunerClosedMs;

    // Chain hand-over.
    double sampleRate = 44100.0;
    int blockSize = 512;
    juce::ThreadPool pool;
    struct Slot
    {
        std::shared_ptr<QorFilterChain> fromChain, toChain;
    };
    std::array<Slot, ringSize> chainRing;
    mutable std::mutex ringLock;          // between the message thread and the pool, never the audio thread
    std::atomic<int> ringIndex { 0 };     // written by the audio thread only
    std::atomic<int> handOver { idle };
    std::atomic<bool> forcePending { false };
    std::atomic<int> chainsBuilt { 0 };
    // Counts prepare calls: a job publishes only chains prepared for the size and rate in force.
    std::uint64_t generation = 0;         // guarded by ringLock
    std::atomic<bool> chainsTaken { true };
    std::atomic<bool> jobWaitingForAudio { false };
    juce::WaitableEvent handOverWake;
    juce::AudioBuffer<float> outgoingBuffer, incomingBuffer;
    QorChainFade fadeOut, fadeIn;
    int fadeOutLength = 0, fadeInLength = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorDevice)
};
} // namespace qor
