/*
 * Keeps the preset cells in memory, one of them current, together with a separate edited copy of
 * the current cell's preset. A cell change or new cell content goes through applyPresetData, which
 * updates the edited copy, raises change flags, schedules a chain update where they call for one,
 * and notifies the manager. Pedal and control values change a clone and store it through
 * setCellData, so they take the same path. deviceLock guards the cells and the edited copy, while
 * the tempo is kept in atomics that the host call can set without that lock.
 */
#include "engine/device/QorDevice.h"

#include "common/core/PoolThreads.h"
#include "common/core/PresetConstants.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorParamInfo.h"
#include "effects/model/QorPedalState.h"
#include "engine/QorEngineServices.h"
#include "engine/device/QorDeviceManager.h"

namespace qor
{
QorDevice::QorDevice (QorDeviceManager* owner, const juce::File& folder)
    : manager (owner), dataFolder (folder), pool (1, 0, juce::Thread::Priority::high)
{
    if (dataFolder == juce::File())
        if (auto* services = QorEngineServices::getInstalled())
            dataFolder = services->getDataFolder();

    // False when neither the argument nor the services gave a folder: there is then no impulse
    // manager, and no presets folder or watcher is set up.
    const bool storesFiles = dataFolder != juce::File();
    if (storesFiles)
        impulseManager = std::make_shared<QorImpulseManager> (dataFolder.getChildFile ("impulses_dravo"));
    // Gets a raw pointer, null without storage; the destructor drops the file manager before the
    // impulse manager.
    fileManager = std::make_shared<QorFileManager> (impulseManager.get(), this);
    effectFactory = std::make_shared<QorEffectFactory> (this);
    if (storesFiles)
        if (const auto usage = effectFactory->loadEffectUsage (dataFolder); usage.failed())
            if (auto* services = QorEngineServices::getInstalled())
                services->showErrorMessage (usage);
    presetManager = std::make_unique<QorPresetManager> (*this);
    if (storesFiles)
        presetManager->setPresetsFolder (dataFolder.getChildFile ("presets_dravo_" + deviceVersionString));

    cells = presetManager->loadAllCells();
    // One entry per user cell from here on; entries added by the resize are null and get a default
    // preset in the loop.
    cells.resize (numUserCells);
    cells.reserve (numCells);
    for (int i = 0; i < numUserCells; ++i)
    {
        auto& preset = cells[(size_t) i];
        if (preset == nullptr)
            preset = createPresetData ({});
        preset->cellIndex = i;
    }
    auto scratch = createPresetData ({});
    scratch->cellIndex = scratchCell;
    scratch->name = untitledPresetName;
    cells.push_back (std::move (scratch));

    if (storesFiles)
    {
        // Started after loadAllCells, so the files it writes for missing cells are not written
        // under a running watcher.
        presetManager->getWatcher().restart();
        impulseManager->getFileWatcher().restart();
    }

    // Built on the open worker, the device leaves listener registration to the message thread
    // (the manager attaches it when it installs it).
    if (juce::MessageManager::existsAndIsCurrentThread())
        attachListeners();
}

QorDevice::~QorDevice()
{
    handOverWake.signal();
    pool.removeAllJobs (true, 50);
    cmn::endPoolThreads (pool); // a job that outlived the short wait must end before the ring goes
    {
        const std::lock_guard<std::mutex> sl (ringLock);
        for (auto& slot : chainRing)
            slot = {};
    }
    presetManager.reset();
    if (manager != nullptr && manager->getSettings() != nullptr)
        manager->getSettings()->saveIfNeeded();
    {
        const juce::ScopedLock sl (deviceLock);
        isOpen = false;
    }
    effectFactory.reset();
    fileManager.reset();
    impulseManager.reset();
    masterReference.clear();
}

void QorDevice::detachFromManager() noexcept
{
    // A chain job reads the manager (its MIDI control) while it builds: stop it first. Jobs
    // scheduled afterwards see no manager.
    handOverWake.signal();
    // Waits without limit (-1), where the destructor first tries 50 ms: no job may still use the
    // manager when the pointer is cleared below.
    pool.removeAllJobs (true, -1);
    if (presetManager != nullptr)
        presetManager->detachFromSettings();
    manager = nullptr;
}

std::atomic<juce::int64> QorDevice::lastTunerClosedMs { 0 };

namespace
{
QorDevice::TunerWindowOpener& tunerWindowOpener()
{
    static QorDevice::TunerWindowOpener opener;
    return opener;
}

juce::int64 systemClock()
{
    return juce::Time::currentTimeMillis();
}

std::atomic<QorDevice::TunerClock> tunerClock { &systemClock };
} // namespace

void QorDevice::attachListeners()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (listenersAttached)
        return;
    listenersAttached = true;
    if (presetManager != nullptr)
        presetManager->attachToSettings();
}

std::shared_ptr<QorPresetData> QorDevice::getCell (int cell) const
{
    const juce::ScopedLock sl (deviceLock);
    if (cell < 0 || cell >= numCells)
        return {};
    // The returned pointer keeps the preset alive after the lock is released, even if the cell is
    // given another one.
    return cells[(size_t) cell];
}

std::shared_ptr<QorPresetData> QorDevice::getEditedPreset() const
{
    const juce::ScopedLock sl (deviceLock);
    return editedPreset;
}

void QorDevice::notify (QorChangeFlags flags, QorDeviceManagerListener* originator)
{
    if (manager != nullptr)
        manager->triggerAsyncNotifyAboutDeviceChanges (flags, originator);
}

void QorDevice::setCurrentCell (int cell, QorDeviceManagerListener* originator)
{
    // Choosing the current cell again is no reload: the edited preset stays and no notification is
    // sent.
    if (cell == currentCell.load())
        return;

    const juce::ScopedLock sl (deviceLock);
    if (cell < 0 || cell >= numCells)
        return;

    currentCell.store (cell);
    // Forced, so the new cell gets a full rebuild even if its preset equals the edited one. The
    // lock is taken again inside; juce::CriticalSection lets the same thread re-enter.
    applyPresetData (true, cells[(size_t) cell], originator);

    // Only user cells are remembered, so the scratch cell does not become the saved selection.
    auto* settings = manager != nullptr ? manager->getSettings() : nullptr;
    if (settings != nullptr && cell < numUserCells && settings->getIntValue ("qor.curr.preset", 0) != cell)
        settings->setValue ("qor.curr.preset", cell);
}

// Makes the slot's preset the edited one. A forced call asks for a complete rebuild without
// comparing the chains; otherwise the differences decide between a change in place and a new clone
// with a chain update. A null preset clears the edited one. setCurrentCell calls it forced,
// setCellData unforced.
void QorDevice::applyPresetData (bool forced, const std::shared_ptr<QorPresetData>& slot,
                                 QorDeviceManagerListener* originator)
{
    const juce::ScopedLock sl (deviceLock);
    const auto preset = slot; // the slot may be replaced while we work
    QorChangeFlags flags (forced ? QorChangeFlags::paramValues : 0);
    bool tempoChanged = false;

    if (preset != nullptr)
    {
        // A preset that follows the host takes the host tempo at once; one with its own tempo
        // takes its bpm. Mode and tempo change in one store (see setBpmValueFromHost).
        const auto before = tempoState.load();
        const int mode = preset->tempoMode;
        const int wanted = mode != 0 ? preset->bpm : hostBpm.load();
        tempoChanged = modeOf (before) != mode || bpmOf (before) != wanted;
        if (tempoChanged)
        {
            tempoState.store (packTempo (mode, wanted));
            flags.raise (QorChangeFlags::tempo);
        }
    }

    if (editedPreset != nullptr && preset != nullptr)
    {
        auto& e = *editedPreset;
        if (e.name != preset->name)
            flags.raise (QorChangeFlags::name);
        if (e.description != preset->description)
            flags.raise (QorChangeFlags::description);

        const bool sameCount = e.chain.items.size() == preset->chain.items.size();
        if (forced)
        {
            flags.raise (QorChangeFlags::paramValues | QorChangeFlags::structure);
        }
        else
        {
            if (e.tempoMode != preset->tempoMode || e.bpm != preset->bpm)
                flags.raise (QorChangeFlags::tempo);
            if (e.chainSelection != preset->chainSelection)
                flags.raise (QorChangeFlags::selection);
            if (! sameCount)
                flags.raise (QorChangeFlags::structure);
            else
                for (int i = 0; i < e.chain.items.size() && ! flags.has (QorChangeFlags::structure); ++i)
                    QorPresetData::compareEffects (e.chain.items[i], preset->chain.items[i], flags);
        }

        // Selection 0x20, name 0x40 and description 0x80 lie outside chainMask 0x51f, so a mere
        // rename changes the existing edited preset and leaves the running chain alone.
        if (! forced && sameCount && ! flags.touchesChain())
        {
            e.chainSelection = preset->chainSelection;
            if (flags.has (QorChangeFlags::name))
                e.name = preset->name;
            if (flags.has (QorChangeFlags::description))
                e.description = preset->description;
            if (tempoChanged)
                scheduleChainUpdate (false);
        }
        else
        {
            // A clone, so that the in-place changes above stay out of the preset stored in the
            // cell.
            editedPreset = preset->clone();
            // The clone carries the stored values; the last pedal and controller positions are put
            // over them, on this copy only.
            if (flags.has (QorChangeFlags::paramValues))
                reapplyMidiValues (*editedPreset);
            scheduleChainUpdate (forced);
        }
    }
    else if (editedPreset != nullptr)
    {
        editedPreset = nullptr;
        // 0xc2 is structure 0x2, name 0x40 and description 0x80 together: with no counterpart to
        // compare, all three count as changed.
        flags.raise (0xc2);
        scheduleChainUpdate (forced);
    }
    else if (preset != nullptr)
    {
        editedPreset = preset->clone();
        flags.raise (0xc2);
        scheduleChainUpdate (forced);
    }

    if (! flags.isEmpty())
        notify (flags, originator);
}

void QorDevice::reapplyMidiValues (QorPresetData& preset) const
{
    auto* midi = manager != nullptr ? manager->getMidiCtrlManager() : nullptr;
    if (midi == nullptr)
        return;

    for (const auto& effect : QorEffectInfoSet::collectEffects (preset.chain, true))
    {
        if (effect == nullptr)
            continue;
        for (int slot = 0; slot < QorMidiCtrlManager::numControlSlots; ++slot)
        {
            const int v = midi->controlValues[(size_t) slot];
            // Values outside 0..127 are skipped; 64 becomes 64 / 127, about 0.504.
            if (v >= 0 && v <= 127)
                effect->applyCtrlValue (effect->ctrlBindings2, effect->ctrlLock2, slot, (float) v / 127.0f, true);
        }

        const auto applyPedal = [&] (int pedalValue, int position)
        {
            if (pedalValue < 0 || pedalValue > 127)
                return;
            if (auto* p = effect->getParameter (position))
                p->value = p->controllerValue (pedalValue);
        };
        if (effect->typeId == QorPedalState::volumePedalTypeId)
            applyPedal (midi->volumePedalValue, QorPedalState::volumePedalParameter);
        else if (effect->typeId == QorPedalState::wahPedalTypeId)
            applyPedal (midi->wahPedalValue, QorPedalState::wahPedalParameter);
    }
}

// Replaces a cell's preset and, for the current cell with apply set, carries it on to the edited
// preset. It requests no file write; a caller that wants one calls notifyPresetManagerAboutChanges
// afterwards, as the backup restore does.
void QorDevice::setCellData (int cell, const std::shared_ptr<QorPresetData>& preset,
                             QorDeviceManagerListener* originator, bool apply)
{
    const juce::ScopedLock sl (deviceLock);
    if (cell < 0 || cell >= numCells)
        return;

    auto& slot = cells[(size_t) cell];
    // The replaced preset may still be held elsewhere; -1 shows such a holder that it belongs to
    // no cell any more.
    if (slot != nullptr && slot != preset)
        slot->cellIndex = -1;
    slot = preset;
    if (preset != nullptr)
        preset->cellIndex = cell;

    if (cell == currentCell.load() && apply)
        applyPresetData (false, slot, originator);
}

// For the current cell, setCellData already applies the clone and setCurrentCell then returns at
// once; for another cell, the first call only stores it and the second applies it. A negative cell
// means the scratch cell, and a null preset just selects the cell.
void QorDevice::loadPresetIntoCell (int cell, const QorPresetData* preset)
{
    if (cell < 0)
        cell = scratchCell;
    if (preset != nullptr)
        setCellData (cell, preset->clone(), nullptr, true);
    setCurrentCell (cell, nullptr);
}

std::shared_ptr<QorPresetData> QorDevice::createPresetData (const std::shared_ptr<QorRawPresetData>& bytes) const
{
    return std::make_shared<QorPresetData> (effectFactory,
                                            bytes != nullptr ? bytes : QorEffectFactory::createDefaultRawPreset());
}

void QorDevice::notifyPresetManagerAboutChanges (int cell)
{
    if (cell < 0 || cell >= numUserCells || presetManager == nullptr)
        return;
    // Asked for without creating one, so a late change during shutdown posts nothing and brings no
    // message manager to life.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->hasStopMessageBeenSent())
        return;
    juce::WeakReference<QorPresetManager> target (presetManager.get());
    juce::MessageManager::callAsync ([target, cell]
    {
        if (auto* pm = target.get())
            pm->cellChanged (cell);
    });
}

void QorDevice::selectNextCell (int cell)
{
    // No wrap-around: with 128 user cells, 126 moves to 127 and 127 stays.
    if (cell < 0 || cell > numUserCells - 2)
        return;
    if (currentCell.load() != cell + 1)
        setCurrentCell (cell + 1, nullptr);
}

int QorDevice::getNavigationTarget (Navigation command, int current) noexcept
{
    if (current < 0 || current >= numCells)
        return -1;
    // Four presets to a bank: from 13 the bank starts at 12, so NextBank gives 16, PrevBank 8 and
    // BankPresetC 14.
    const int bank = current / 4 * 4;
    int target = -1;
    switch (command)
    {
        case Navigation::NextBank:   target = bank + 4; break;
        case Navigation::PrevBank:   target = bank - 4; break;
        case Navigation::NextPreset: target = current + 1; break;
        case Navigation::PrevPreset: target = current - 1; break;
        case Navigation::BankPresetA:
        case Navigation::BankPresetB:
        case Navigation::BankPresetC:
        case Navigation::BankPresetD:
            target = bank + ((int) command - (int) Navigation::BankPresetA);
            break;
    }
    // -1 means no move: past either end, into the scratch cell, or already there. With 128 user
    // cells, NextBank from 126 gives 128 and is refused.
    return target >= 0 && target < numUserCells && target != current ? target : -1;
}

// Runs the change on a clone outside the lock and stores it through setCellData only if the change
// returns true; on false the clone is dropped and the edited preset stays as it was.
bool QorDevice::changeEditedClone (const std::function<bool (QorPresetData&)>& change)
{
    std::shared_ptr<QorPresetData> copy;
    {
        const juce::ScopedLock sl (deviceLock);
        if (editedPreset == nullptr)
            return false;
        copy = editedPreset->clone();
    }
    if (! change (*copy))
        return false;
    setCellData (currentCell.load(), copy, nullptr, true);
    return true;
}

void QorDevice::setPedalValue (int typeId, int position, int value)
{
    changeEditedClone ([&] (QorPresetData& preset)
    {
        bool changed = false;
        for (const auto& effect : QorEffectInfoSet::collectEffects (preset.chain, true))
        {
            if (effect == nullptr || effect->typeId != typeId)
                continue;
            if (auto* p = effect->getParameter (position))
            {
                // Compared by rounded value, so a pedal move too small to show there leads to no
                // new preset and no chain update.
                const auto before = p->getRoundedValue();
                p->value = p->controllerValue (value);
                changed = changed || p->getRoundedValue() != before;
            }
        }
        return changed;
    });
}

void QorDevice::setControlValue (int slot, int value)
{
    const float x = (float) juce::jlimit (0, 127, value) / 127.0f;
    changeEditedClone ([&] (QorPresetData& preset)
    {
        bool changed = false;
        for (const auto& effect : QorEffectInfoSet::collectEffects (preset.chain, true))
            if (effect != nullptr && effect->applyCtrlValue (effect->ctrlBindings2, effect->ctrlLock2, slot, x, false))
                changed = true;
        return changed;
    });
}

void QorDevice::setBpmValueFromHost (int bpm) noexcept
{
    auto state = tempoState.load();
    if (modeOf (state) != 0)
        return;
    bpm = juce::jlimit (QorPresetData::minBpm, QorPresetData::maxBpm, bpm);
    if (bpm == hostBpm.load (std::memory_order_relaxed))
        return;
    // Stored before the exchange, so a host-following preset that reads hostBpm from here on gets
    // the new tempo.
    hostBpm.store (bpm);
    // Only while the mode is still 0: a failed exchange means the message thread stored a new
    // state, which is looked at again.
    while (modeOf (state) == 0 && ! tempoState.compare_exchange_weak (state, packTempo (0, bpm)))
    {
    }
    hostTempoChanged.store (true);
}

void QorDevice::setTunerWindowOpener (TunerWindowOpener opener)
{
    tunerWindowOpener() = std::move (opener);
}

void QorDevice::showTunerWindow (bool show)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! show)
    {
        tunerPopup = nullptr;
        tunerShown = false;
        notify (QorChangeFlags::tunerWindow, nullptr);
        return;
    }

    // A click on the tuner button that closed the call-out must not open it again at once.
    const auto now = tunerClock.load()();
    // After a close at 1000, a call at 1000 + tunerReopenDelayMs - 1 is ignored and one a
    // millisecond later goes on to the opener.
    if (now - lastTunerClosedMs.load() < tunerReopenDelayMs)
        return;

    auto& opener = tunerWindowOpener();
    auto* window = opener ? opener (*this) : nullptr;
    if (window == nullptr)
        return;
    tunerPopup = window;
    tunerShown = true;
    notify (QorChangeFlags::tunerWindow, nullptr);
}

void QorDevice::setTunerClock (TunerClock clock) noexcept
{
    // Null brings back the system clock, so the stored pointer can be called without a check.
    tunerClock.store (clock != nullptr ? clock : &systemClock);
}

void QorDevice::recordTunerWindowClosed() noexcept
{
    lastTunerClosedMs.store (tunerClock.load()());
}

void QorDevice::tunerWindowClosed (QorTunerPopup* window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    recordTunerWindowClosed();
    // A late close from a window that is no longer the current one only records the time; null
    // closes whichever is current.
    if (window != nullptr && window != tunerPopup)
        return;
    tunerPopup = nullptr;
    tunerShown = false;
    notify (QorChangeFlags::tunerWindow, nullptr);
}
} // namespace qor
