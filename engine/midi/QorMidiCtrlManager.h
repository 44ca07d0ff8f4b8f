#pragma once

#include "common/core/ListenerList.h"
#include "effects/model/QorPedalState.h"
#include "engine/midi/QorMidiCtrlCommand.h"
#include "engine/midi/QorMidiCtrlMappingSet.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qor
{
class QorDevice;

/**
    Turns control changes from the MIDI inputs into commands of the command table.

    Threads: MIDI input threads only append to the queue under queueLock and wake the worker; the
    worker "MidiCtrlManager" swaps the queue out, matches each message against the published
    snapshot of the mapping set, updates the stored pedal and Control values and posts the command
    and the raw message to the message thread; the message thread edits the set, runs the command
    actions on the device and calls the listeners. No audio thread is involved.
*/
class QorMidiCtrlManager : public juce::AsyncUpdater,
                           public juce::ChangeListener,
                           public juce::MidiInputCallback,
                           public juce::Thread,
                           public QorPedalState
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** Every incoming message, mapped or not, suspended or not. [message] */
        virtual void midiMessageReceived (const juce::MidiMessage& /*message*/) {}
        /** A command with its value 0..127. [message] */
        virtual void midiCtrlCommand (int /*commandId*/, int /*value*/) {}
    };

    /** Where the manager registers as MIDI input callback (all enabled inputs). */
    class InputRegistration
    {
    public:
        virtual ~InputRegistration() = default;
        virtual void add (juce::MidiInputCallback& callback) = 0;
        virtual void remove (juce::MidiInputCallback& callback) = 0;
    };

    /** Decides whether MIDI preset navigation may leave the current cell for target; the
        application may save the left cell here. It never shows a modal prompt. [message] */
    using NavigationGate = std::function<bool (int currentCell, int targetCell)>;

    static constexpr int numControlSlots = 8;
    static constexpr int firstControlCommand = 31;

    /** The untranslated name of the controller command of a control slot (0 .. numControlSlots - 1):
        "Control " and the slot + 1. */
    static juce::String getControlCommandName (int slot) { return "Control " + juce::String (slot + 1); }

    /** settings (may be null) holds "midi_ctrls"; registration defaults to the application's audio
        device manager. */
    explicit QorMidiCtrlManager (juce::PropertiesFile* settings = nullptr,
                                 std::unique_ptr<InputRegistration> registration = nullptr);
    ~QorMidiCtrlManager() override;

    /** Attaches a device (builds the table and the set on the first attach, registers for MIDI)
        or, with null, detaches and unregisters. Queued messages are discarded. [message] */
    void setDevice (const std::shared_ptr<QorDevice>& device);
    std::shared_ptr<QorDevice> getDevice() const { return device.lock(); }

    /** Builds the command table and the set, loads "midi_ctrls" and starts the worker. [message] */
    void createMappingSet();

    void addCommand (const QorMidiCtrlCommand& command);
    juce::Array<int> getCommandIdsInGroup (const juce::String& group) const;
    const juce::OwnedArray<QorMidiCtrlCommand>& getCommands() const noexcept { return commands; }
    const QorMidiCtrlCommand* findCommand (int id) const noexcept;

    /** Null before the first attach. [message] */
    QorMidiCtrlMappingSet* getMappingSet() const noexcept { return mappingSet.get(); }

    void addListener (Listener* l) { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    /** Calls midiCtrlCommand on every listener at once. [message] */
    void sendCommand (int commandId, int value);

    void setNavigationGate (NavigationGate gate) { navigationGate = std::move (gate); }

    /** [any] MIDI input thread: queues a copy and wakes the worker. */
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** [any] See QorPedalState. */
    bool getAssignedPedalValue (int command, std::int32_t& value) const override;

    /** Last values (0..127, -1 for none) of the two pedals and Control 1..8; the worker writes
        them, the device re-applies them when it loads a preset. [any] */
    std::atomic<int> volumePedalValue { 65 };
    std::atomic<int> wahPedalValue { 105 };
    std::array<std::atomic<int>, numControlSlots> controlValues { -1, -1, -1, -1, -1, -1, -1, -1 };

    /** While above 0 no command runs; raw messages still reach the listeners. [any] */
    std::atomic<int> commandSuspendCount { 0 };

    /** One mapping as the worker sees it. */
    struct SnapshotEntry
    {
        int commandId = 0;
        std::vector<QorMidiCtrl> ctrls;
    };
    using Snapshot = std::vector<SnapshotEntry>;

    /** Publishes the set's current content to the worker and the chain builder. [message] */
    void publishSnapshot();
    std::shared_ptr<const Snapshot> getSnapshot() const;

    /** The value a controller message gives a command, or -1 when the message is dropped;
        stored is the command's slot, or null for commands without one. [any] */
    static int valueFor (std::uint8_t mode, int messageValue, const std::atomic<int>* stored) noexcept;

    /** The command action on the device and the listeners (normally posted by the worker). [message] */
    void runCommand (int commandId, int value);

private:
    void handleAsyncUpdate() override {}
    void run() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void handleMidiMessages (const std::vector<juce::MidiMessage>& batch);
    void handleMidiMessage (const Snapshot& snapshot, const juce::MidiMessage& message);
    std::atomic<int>* storedSlot (int commandId) noexcept;
    void postMessageToListeners (const juce::MidiMessage& message);
    void navigate (QorDevice& dev, int target);

    juce::PropertiesFile* settings;                      // [message]
    std::unique_ptr<InputRegistration> registration;     // [message]
    std::weak_ptr<QorDevice> device;                     // [message]
    juce::OwnedArray<QorMidiCtrlCommand> commands;       // [message]
    std::unique_ptr<QorMidiCtrlMappingSet> mappingSet;   // [message]
    bool attached = false;                               // [message]
    NavigationGate navigationGate;                       // [message]

    juce::CriticalSection queueLock;
    std::vector<juce::MidiMessage> queue;                // [any] under queueLock
    juce::WaitableEvent wakeEvent;

    mutable std::mutex snapshotLock;                     // held only to copy or swap the pointer
    std::shared_ptr<const Snapshot> snapshot;            // [any] under snapshotLock

    cmn::ListenerList<Listener> listeners;               // [message]

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorMidiCtrlManager)
    juce::WeakReference<QorMidiCtrlManager> selfRef;     // made once, copied by the worker
    JUCE_DECLARE_NON_COPYABLE (QorMidiCtrlManager)
};
} // namespace qor
