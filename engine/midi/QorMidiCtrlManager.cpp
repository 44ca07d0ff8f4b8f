/*
 * Turns incoming MIDI control changes into commands for the open device and the listeners. Input
 * callbacks queue messages under queueLock and wake a worker thread, which takes the whole queue,
 * looks each message up in the published snapshot, works out a value and posts the command to the
 * message thread. The worker reads the snapshot and not the mapping set, so edited mappings reach
 * it only through publishSnapshot. The last pedal and control values sit in atomics, because
 * several threads use them. setDevice drives the set-up: the first device creates the commands and
 * mappings and starts the worker, and only then is input registered.
 */
#include "engine/midi/QorMidiCtrlManager.h"

#include "engine/QorCommandId.h"
#include "engine/QorEngineServices.h"
#include "engine/device/QorDevice.h"
#include "engine/midi/QorToolNames.h"

#include <optional>

namespace qor
{
namespace
{
    const char* const settingsKey = "midi_ctrls";

    /** Registers with the application's audio device manager for every enabled input. Without
        installed services there is no application audio set-up to hear, so nothing is registered. */
    class AppInputRegistration : public QorMidiCtrlManager::InputRegistration
    {
    public:
        void add (juce::MidiInputCallback& callback) override
        {
            auto* services = QorEngineServices::getInstalled();
            if (services == nullptr)
                return;
            if (auto* adm = services->getAudioDeviceManager())
            {
                adm->addMidiInputDeviceCallback ({}, &callback);
                // Set only when the callback was really added, so remove does nothing after an add
                // that found no services or no device manager.
                registered = true;
            }
        }

        void remove (juce::MidiInputCallback& callback) override
        {
            if (! registered)
                return;
            // Cleared before the services are looked up, so a later add starts afresh even if they
            // are gone by now.
            registered = false;
            if (auto* services = QorEngineServices::getInstalled())
                if (auto* adm = services->getAudioDeviceManager())
                    adm->removeMidiInputDeviceCallback ({}, &callback);
        }

    private:
        bool registered = false;
    };

    juce::String appCommandName (QorCommandId command)
    {
        auto* services = QorEngineServices::getInstalled();
        // Without services the name is empty, but the command is still added under its id.
        return services != nullptr ? services->getCommandShortName (toCommandID (command)) : juce::String();
    }

    QorMidiCtrlCommand sameText (const juce::String& group, int id, const juce::String& name)
    {
        return { group, id, name, name, 0 };
    }

    /** The preset navigation a command of the "Presets navigation" group stands for. */
    std::optional<QorDevice::Navigation> navigationOf (int commandId) noexcept
    {
        using Navigation = QorDevice::Navigation;
        // These ids must match those createMappingSet gives the navigation commands. Any other id
        // yields no navigation, and runCommand goes on to the pedals and control slots.
        switch (commandId)
        {
            case 1: return Navigation::NextBank;
            case 2: return Navigation::PrevBank;
            case 3: return Navigation::BankPresetA;
            case 4: return Navigation::BankPresetB;
            case 5: return Navigation::BankPresetC;
            case 6: return Navigation::BankPresetD;
            case 7: return Navigation::NextPreset;
            case 8: return Navigation::PrevPreset;
            default: return std::nullopt;
        }
    }

    // How long the destructor waits for the worker, which leaves as soon as it is woken: only a
    // machine too busy to schedule it takes long, and a worker killed by force aborts the program.
    constexpr int workerStopTimeoutMs = 5000;
} // namespace

// Starts neither the worker nor any input; that waits for the first device. The snapshot begins
// empty and not null, so its readers need no null check. A null registration selects the
// application's own inputs.
QorMidiCtrlManager::QorMidiCtrlManager (juce::PropertiesFile* s, std::unique_ptr<InputRegistration> r)
    : juce::Thread ("MidiCtrlManager"),
      settings (s),
      registration (r != nullptr ? std::move (r) : std::make_unique<AppInputRegistration>()),
      wakeEvent (false),
      snapshot (std::make_shared<const Snapshot>()),
      selfRef (this)
{
}

// The order matters. Input is unregistered first, so that no new message is queued. The exit flag
// is set before the signal because run waits without a timeout: woken before the flag is set, the
// worker could go back to sleep. The mapping set goes only after the worker was told to stop.
QorMidiCtrlManager::~QorMidiCtrlManager()
{
    if (mappingSet != nullptr)
        mappingSet->removeChangeListener (this);
    setDevice (nullptr);
    signalThreadShouldExit();
    wakeEvent.signal();
    stopThread (workerStopTimeoutMs);
    mappingSet.reset();
    masterReference.clear(); // posted actions find the manager gone
    cancelPendingUpdate();
}

//==============================================================================
void QorMidiCtrlManager::setDevice (const std::shared_ptr<QorDevice>& d)
{
    {
        // Messages still queued were played for the previous device and must not act on the new
        // one.
        const juce::ScopedLock sl (queueLock);
        queue.clear();
    }
    device = d;

    // Closing the device ends the input but keeps the mapping set and the worker, so the next
    // device finds its controllers still assigned.
    if (d == nullptr)
    {
        if (attached)
        {
            registration->remove (*this);
            attached = false;
        }
        return;
    }

    if (mappingSet == nullptr)
        createMappingSet();

    // Passing from one device straight to another keeps the registration, so the callback is not
    // added twice.
    if (! attached)
    {
        registration->add (*this);
        attached = true;
    }
}

void QorMidiCtrlManager::createMappingSet()
{
    if (mappingSet != nullptr)
        mappingSet->removeChangeListener (this);
    mappingSet = std::make_unique<QorMidiCtrlMappingSet> (*this);

    addCommand (sameText ("General", 100, appCommandName (QorCommandId::GlobalOutputOnOff)));

    const juce::String nav ("Presets navigation");
    addCommand ({ nav, 2, "Prev bank", "Select the Prev preset bank", 0 });
    addCommand ({ nav, 1, "Next bank", "Select the Next preset bank", 0 });
    addCommand ({ nav, 3, "Bank preset A", "Select the preset 'A' from the current bank", 0 });
    addCommand ({ nav, 4, "Bank preset B", "Select the preset 'B' from the current bank", 0 });
    addCommand ({ nav, 5, "Bank preset C", "Select the preset 'C' from the current bank", 0 });
    addCommand ({ nav, 6, "Bank preset D", "Select the preset 'D' from the current bank", 0 });
    addCommand ({ nav, 8, "Prev preset", "Select the Prev preset", 0 });
    addCommand ({ nav, 7, "Next preset", "Select the Next preset", 0 });
    addCommand ({ nav, 9, "Volume Pedal", "Controls the openness/position of the volume.", 0 });
    addCommand ({ nav, 10, "Wah Pedal", "Controls the openness/position of the wah.", 0 });
    addCommand ({ nav, 19, "Input level", "Controls the input level.", 0 });
    addCommand ({ nav, 20, "Output level", "Controls the output level.", 0 });

    for (int id = firstControlCommand; id < firstControlCommand + numControlSlots; ++id)
    {
        const auto name = getControlCommandName (id - firstControlCommand);
        addCommand ({ "Effects chain", id, name, "Controls the param assigned to '" + name + "'.", 0 });
    }

    const auto tools = [] (int k) { return "Tools : " + getToolDisplayName (k); };
    // Tool commands: (tool group, id, application command whose short name is the name, or a fixed name).
    using C = QorCommandId;
    // appCommand is read only when fixedName is null; in rows with a fixed name, such as 102, C {}
    // merely fills the place.
    struct ToolRow { int group; int id; C appCommand; const char* fixedName; };
    static constexpr ToolRow toolRows[] = {
        { 0, 101, C::ToggleRhythmPlayback, nullptr }, { 0, 102, C {}, "Rhythm playback level" },
        { 0, 103, C::ToggleMetronome, nullptr }, { 0, 104, C::ToggleDrums, nullptr }, { 0, 105, C::TapTempo, nullptr },
        { 3, 116, C::ToggleLooperRecPlay, nullptr }, { 3, 117, C::StopLooper, nullptr },
        { 1, 106, C::ToggleBackingTrackPlayback, nullptr }, { 1, 107, C {}, "Backing track level" },
        { 1, 108, C::RestartFromBeginning, nullptr }, { 1, 109, C::ToggleAudioLoop, nullptr },
        { 1, 110, C::AssignLoopStart, nullptr }, { 1, 111, C::AssignLoopEnd, nullptr }, { 1, 112, C::ResetLoop, nullptr },
        { 1, 113, C::GotoStart, nullptr }, { 1, 114, C::GotoEnd, nullptr },
        { 2, 115, C::ToggleIdeasRecording, nullptr },
    };
    for (const auto& row : toolRows)
        addCommand (sameText (tools (row.group), row.id,
                              row.fixedName != nullptr ? juce::String (row.fixedName) : appCommandName (row.appCommand)));

    // The saved mappings are loaded after all commands exist, because addCommand removes the
    // mappings of each id it adds for the first time.
    mappingSet->clear();
    if (settings != nullptr)
        if (auto xml = settings->getXmlValue (settingsKey))
            mappingSet->loadFromXml (*xml);
    // The worker would go on using the old snapshot without this call.
    publishSnapshot();
    mappingSet->addChangeListener (this);

    // Drops a signal left from earlier, so a newly started worker sleeps until a message arrives.
    wakeEvent.reset();
    if (! isThreadRunning())
        startThread();
}

void QorMidiCtrlManager::addCommand (const QorMidiCtrlCommand& command)
{
    // A known id is overwritten in place: its controllers stay assigned, pointers to the entry
    // stay valid and no update is triggered.
    for (int i = commands.size(); --i >= 0;)
    {
        if (commands.getUnchecked (i)->id == command.id)
        {
            *commands.getUnchecked (i) = command;
            return;
        }
    }
    commands.add (new QorMidiCtrlCommand (command));
    if (mappingSet != nullptr)
        mappingSet->removeMappings (command.id); // a new command starts without controllers
    triggerAsyncUpdate();
}

juce::Array<int> QorMidiCtrlManager::getCommandIdsInGroup (const juce::String& group) const
{
    juce::Array<int> ids;
    for (const auto* c : commands)
        if (c->group == group)
            ids.add (c->id);
    return ids;
}

const QorMidiCtrlCommand* QorMidiCtrlManager::findCommand (int id) const noexcept
{
    for (int i = commands.size(); --i >= 0;)
        if (commands.getUnchecked (i)->id == id)
            return commands.getUnchecked (i);
    return nullptr;
}

void QorMidiCtrlManager::sendCommand (int commandId, int value)
{
    listeners.call ([&] (Listener& l) { l.midiCtrlCommand (commandId, value); });
}

//==============================================================================
void QorMidiCtrlManager::publishSnapshot()
{
    // The new snapshot is built completely before the lock is taken, so readers wait only for a
    // pointer swap. A worker still busy with the old one keeps it alive through its own shared
    // pointer.
    auto next = std::make_shared<Snapshot>();
    if (mappingSet != nullptr)
    {
        next->reserve ((size_t) mappingSet->size());
        for (int i = 0; i < mappingSet->size(); ++i)
        {
            const auto* m = mappingSet->getMapping (i);
            next->push_back ({ m->commandId, std::vector<QorMidiCtrl> (m->ctrls.begin(), m->ctrls.end()) });
        }
    }
    std::shared_ptr<const Snapshot> old;
    {
        const std::lock_guard<std::mutex> sl (snapshotLock);
        old = std::move (snapshot);
        snapshot = std::move (next);
    }
    // old is released here, outside the lock
}

std::shared_ptr<const QorMidiCtrlManager::Snapshot> QorMidiCtrlManager::getSnapshot() const
{
    const std::lock_guard<std::mutex> sl (snapshotLock);
    return snapshot;
}

bool QorMidiCtrlManager::getAssignedPedalValue (int command, std::int32_t& value) const
{
    const std::atomic<int>* slot = command == volumePedalCommand ? &volumePedalValue
                                 : command == wahPedalCommand    ? &wahPedalValue
                                                                 : nullptr;
    // Only the two pedal commands have an answer here. Whenever the result is false, value is left
    // as the caller set it.
    if (slot == nullptr)
        return false;
    const auto snap = getSnapshot();
    // Searched from the end, so if a command has several entries the last one decides, even when
    // it holds no controllers.
    for (auto it = snap->rbegin(); it != snap->rend(); ++it)
    {
        if (it->commandId != command)
            continue;
        if (it->ctrls.empty())
            return false;
        value = slot->load();
        return true;
    }
    return false;
}

//==============================================================================
void QorMidiCtrlManager::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    // The lock is shared with the worker, which holds it only to swap the queue out, so the MIDI
    // callback never waits for messages to be handled.
    const juce::ScopedLock sl (queueLock);
    queue.push_back (message);
    wakeEvent.signal();
}

void QorMidiCtrlManager::run()
{
    std::vector<juce::MidiMessage> batch;
    while (! threadShouldExit())
    {
        // The event resets itself when a wait returns, and a signal given while a batch is being
        // handled stays set for the next wait. Several messages may share one signal, which is why
        // the whole queue is taken each time.
        wakeEvent.wait (-1);
        if (threadShouldExit())
            break;
        {
            const juce::ScopedLock sl (queueLock);
            // batch is empty here, so the swap empties the queue and hands its storage back for
            // reuse.
            std::swap (queue, batch);
        }
        if (threadShouldExit())
            break;
        handleMidiMessages (batch);
        batch.clear();
    }
}

void QorMidiCtrlManager::handleMidiMessages (const std::vector<juce::MidiMessage>& batch)
{
    const auto snap = getSnapshot(); // one view of the set for the whole batch
    for (const auto& message : batch)
    {
        // While commands are suspended, no command is posted and no stored value changes, but the
        // listeners still receive each message.
        if (commandSuspendCount.load() == 0)
            handleMidiMessage (*snap, message);
        postMessageToListeners (message);
    }
}

std::atomic<int>* QorMidiCtrlManager::storedSlot (int commandId) noexcept
{
    if (commandId == volumePedalCommand)
        return &volumePedalValue;
    if (commandId == wahPedalCommand)
        return &wahPedalValue;
    // Control slots follow the command ids without gaps: firstControlCommand + 2 uses
    // controlValues[2]. Other commands have no stored value, and null tells valueFor so.
    if (commandId >= firstControlCommand && commandId < firstControlCommand + numControlSlots)
        return &controlValues[(size_t) (commandId - firstControlCommand)];
    return nullptr;
}

int QorMidiCtrlManager::valueFor (std::uint8_t mode, int v, const std::atomic<int>* stored) noexcept
{
    const auto toggled = [stored]
    {
        // With no stored state there is nothing to flip, so each accepted message sends 127.
        if (stored == nullptr)
            return 127;
        const int s = stored->load();
        return s > 0 ? 0 : 127; // -1 (none) and 0 both turn on
    };

    // A result of -1 tells the caller to ignore the message. Take a switch (0x21 >> 4 = 2) whose
    // stored value is 0: a press with 127 gives 127, the release with 0 gives -1, and the next
    // press gives 0. A button would flip on the release as well.
    switch (mode >> 4)
    {
        case 0x0: return juce::jmin (v, 127);
        case 0x1: return toggled();
        case 0x2: return v == 0 ? -1 : toggled();
        default: return v;
    }
}

void QorMidiCtrlManager::handleMidiMessage (const Snapshot& snap, const juce::MidiMessage& message)
{
    if (! message.isController())
        return;

    const SnapshotEntry* found = nullptr;
    const QorMidiCtrl* ctrl = nullptr;
    // The first entry holding the controller wins, so a controller assigned to two commands drives
    // only the earlier one.
    for (const auto& entry : snap)
    {
        for (const auto& c : entry.ctrls)
            if (c.isSameController (message))
            {
                found = &entry;
                ctrl = &c;
                break;
            }
        if (found != nullptr)
            break;
    }
    if (found == nullptr)
        return;

    const int cmd = found->commandId;
    auto* slot = storedSlot (cmd);
    const int value = valueFor (ctrl->mode, message.getControllerValue(), slot);
    if (value < 0)
        return;
    // Stored here and not when the command runs, so a second toggle in the same batch already sees
    // the new state.
    if (slot != nullptr)
        slot->store (juce::jmin (value, 127));
    // The device and the listeners are reached on the message thread. The lambda holds a copy of
    // the weak reference and does nothing once the manager is gone.
    if (value <= 127)
        juce::MessageManager::callAsync ([weak = selfRef, cmd, value]
        {
            if (auto* m = weak.get())
                m->runCommand (cmd, value);
        });
}

void QorMidiCtrlManager::postMessageToListeners (const juce::MidiMessage& message)
{
    juce::MessageManager::callAsync ([weak = selfRef, message]
    {
        if (auto* m = weak.get())
            m->listeners.call ([&] (Listener& l) { l.midiMessageReceived (message); });
    });
}

//==============================================================================
void QorMidiCtrlManager::navigate (QorDevice& dev, int target)
{
    const int cell = dev.getCurrentCell();
    if (target == cell)
        return;
    // The gate can refuse the change; when none is set, every change goes through.
    if (navigationGate && ! navigationGate (cell, target))
        return;
    dev.setCurrentCell (target, nullptr);
}

void QorMidiCtrlManager::runCommand (int cmd, int value)
{
    // The device is held weakly, and a command may arrive after it closed. The device part is then
    // skipped, but the listeners are still told.
    if (auto dev = device.lock())
    {
        if (const auto navigation = navigationOf (cmd))
        {
            // Releases (value 0) do nothing.
            const int cell = dev->getCurrentCell();
            const int target = QorDevice::getNavigationTarget (*navigation, cell);
            if (value >= 1 && target >= 0)
            {
                // The next preset is chosen by the device itself, so this path bypasses navigate
                // and has to ask the gate on its own.
                if (*navigation != QorDevice::Navigation::NextPreset)
                    navigate (*dev, target);
                else if (! navigationGate || navigationGate (cell, target))
                    dev->selectNextCell (cell);
            }
        }
        else if (cmd == volumePedalCommand)
            dev->setPedalValue (volumePedalTypeId, volumePedalParameter, value);
        else if (cmd == wahPedalCommand)
            dev->setPedalValue (wahPedalTypeId, wahPedalParameter, value);
        else if (cmd >= firstControlCommand && cmd < firstControlCommand + numControlSlots)
            dev->setControlValue (cmd - firstControlCommand, value);
    }
    // Reached for each command, including navigation releases with value 0 and changes the gate
    // refused.
    sendCommand (cmd, value);
}

void QorMidiCtrlManager::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (mappingSet == nullptr || source != mappingSet.get())
        return;
    for (int id = firstControlCommand; id < firstControlCommand + numControlSlots; ++id)
    {
        bool held = false;
        for (int i = mappingSet->size(); --i >= 0;)
            if (const auto* m = mappingSet->getMapping (i); m->commandId == id)
            {
                held = ! m->ctrls.isEmpty();
                break;
            }
        // A control that lost its last controller forgets its value. Toggling treats -1 as off, so
        // a button assigned to it later sends 127 first.
        if (! held)
            controlValues[(size_t) (id - firstControlCommand)].store (-1);
    }
}
} // namespace qor
