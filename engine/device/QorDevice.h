#pragma once

#include "common/core/DocBase.h"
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

    /** cells[cell] under the lock, or a static empty pointer outside 0..128. */
    const std::shared_ptr<QorPresetData>& getCell (int cell) const;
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

    /** Pedal and control moves from MIDI control: change a clone of the edited preset and put it back. */
    void setPedalValue (int typeId, int position, int value);
    void setControlValue (int slot, int value);

    // ---- Tempo ----

    /** [audio] Only while following the host: stores a changed host tempo (30..320) for the
        message thread to pick up with takeHostTempoChange. Never posts or allocates. */
    void setBpmValueFromHost (int bpm) noexcept;

    /** [message] True once after the audio thread stored a new host tempo. */
    bool takeHostTempoChange() noexcept { return hostTempoChanged.exchange (false); }

    int getHostBpm() const noexcept { return hostBpm.load(); }
    int getEffectiveBpm() const noexcept { return effectiveBpm.load(); }
    int getTempoMode() const noexcept { return tempoMode.load(); }
    void setTempoModeAndBpm (int mode, int bpm) noexcept { tempoMode.store (mode); effectiveBpm.store (bpm); }

    // ---- Chain (see QorDeviceChain.cpp) ----

    /** [message] Sizes the hand-over buffers and schedules a forced rebuild. Never concurrent with
        processChain (the manager has stopped the audio thread's use of the device). */
    void prepare (int blockSize, double sampleRate);

    /** [message] Stops jobs and empties the ring. Never concurrent with processChain. */
    void release();

    /** [audio] Runs the current chain, handing over to a pending one with the fades. Blocks up to
        any length: longer ones are run in prepared-size pieces. */
    void processChain (const juce::MidiBuffer& midi, const float* inLeft, const float* inRight, const float* mono,
                       float* outLeft, float* outRight, int numSamples) noexcept;

    /** Cancels queued and running jobs and queues one built from the current state. [message] */
    void scheduleChainUpdate (bool forced);

    /** Re-sends tempo-synced parameter values; runs as an in-place chain job, so models never get
        values from two threads. [message] */
    void updateTempoSyncedParams();

    /** The chain the audio thread runs now (for tests and the load meter). [not audio] */
    std::shared_ptr<QorFilterChain> getRunningChain() const;
    /** [audio] True when the running chain has at least one node. */
    bool runningChainHasFilters() const noexcept;
    int getHandOverState() const noexcept { return handOver.load(); }

    /** Waits until no job is queued or running (tests and shut-down). [message] */
    bool waitForJobs (int timeoutMs);

    int getFadeOutLength() const noexcept { return fadeOutLength; }
    int getFadeInLength() const noexcept { return fadeInLength; }

    // ---- QorCatalogueOwner ----
    double getSampleRate() const override { return sampleRate; }
    int getBlockSize() const override { return blockSize; }
    QorImpulseSlots* getImpulseSlots() const override { return impulseManager.get(); }
    juce::File getDataFolder() const override { return dataFolder; }

    std::shared_ptr<QorImpulseManager> getImpulseManager() const { return impulseManager; }

    std::shared_ptr<QorEffectFactory> getEffectFactory() const { return effectFactory; }
    /** The cell files' manager. Not owning: it refers back to the device and lives exactly as
        long as the device, so nobody else may keep it. */
    QorPresetManager* getPresetManager() const noexcept { return presetManager.get(); }
    std::shared_ptr<QorFileManager> getFileManager() const { return fileManager; }
    QorDeviceManager* getManager() const noexcept { return manager; }
    /** Called by a manager that goes away while others still hold the device: the device stops
        using the manager and its settings. [message] */
    void detachFromManager() noexcept;

    /** Number of chains built (not updated in place) since construction. */
    int getNumChainsBuilt() const noexcept { return chainsBuilt.load(); }

    std::atomic<int> hostBpm { QorPresetData::defaultBpm };
    std::atomic<int> effectiveBpm { QorPresetData::defaultBpm };
    std::atomic<int> tempoMode { 0 };

    bool isOpen = false; // guarded by deviceLock
    std::uint8_t deviceCodeA = 1, deviceCodeB = 255;
    juce::String deviceVersion { "4.0" };
    juce::String editionName { "Dravo" };

    juce::CriticalSection deviceLock;

private:
    class UpdateFilterChainJob;
    friend class UpdateFilterChainJob;

    void notify (QorChangeFlags flags, QorDeviceManagerListener* originator);
    void reapplyMidiValues (QorPresetData& preset) const;
    bool changeEditedClone (const std::function<bool (QorPresetData&)>& change);

    // Chain job steps (pool thread).
    void runUpdate (UpdateFilterChainJob& job);
    bool updateInPlace (UpdateFilterChainJob& job, const QorPresetData& preset, const QorFilterChain& chain);
    void installChain (UpdateFilterChainJob& job, std::shared_ptr<QorFilterChain> chain);
    void processCrossfade (const juce::MidiBuffer& midi, const float* inLeft, const float* inRight, const float* mono,
                           float* outLeft, float* outRight, int numSamples) noexcept;
    void processPiece (const juce::MidiBuffer& midi, const float* inLeft, const float* inRight, const float* mono,
                       float* outLeft, float* outRight, int numSamples) noexcept;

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
    juce::AudioBuffer<float> outgoingBuffer, incomingBuffer;
    QorChainFade fadeOut, fadeIn;
    int fadeOutLength = 0, fadeInLength = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorDevice)
};
} // namespace qor
