/*
 * Serves indexed reads and edits of the presets held in the cells, plus the tempo that the device
 * and its current presets share. Reads go through accessPreset, which prefers the edited preset
 * for the current cell, so an editor sees unsaved changes. Writes take two routes: texts and the
 * chain selection are set directly in both the stored and the edited preset, while effect switches
 * and parameters are changed in the stored preset and handed back through setCellData. The tempo
 * goes to the device first and is copied into the presets afterwards.
 */
#include "effects/model/QorNamedMemBlock.h"
#include "effects/model/QorParamInfo.h"
#include "engine/device/QorDeviceManager.h"

// The editors' locked access to the cells. Every operation runs on the message thread, checks that
// a device is open and takes the device's lock, since worker threads replace the edited preset
// and the cells during restore and reset.

namespace qor
{
namespace
{
bool inRange (int cell) noexcept
{
    // One comparison covers both ends: cell -1 turns into the largest unsigned value and fails
    // just like an index past the end.
    return (unsigned) cell < (unsigned) QorDevice::numCells;
}

// The index is a position in the list collected from the chain on this call, so it only means
// something for the chain as it stands now. An index outside the list gives null.
std::shared_ptr<QorEffectInfo> effectAt (const QorPresetData& preset, int effect)
{
    const auto all = QorEffectInfoSet::collectEffects (preset.chain, true);
    return (unsigned) effect < (unsigned) all.size() ? all[effect] : nullptr;
}
} // namespace

// The returned pointer shares ownership, so the preset outlives a replacement of its cell while
// the caller still holds it.
const std::shared_ptr<QorPresetData> QorDeviceManager::accessPreset (const QorDevice& dev, int cell,
                                                                     bool forEffects) const
{
    // Caller holds the device lock. The current cell reads the edited preset; without one, the
    // texts fall back to the stored preset and the effects count as absent.
    if (! inRange (cell))
        return {};
    if (cell == dev.getCurrentCell())
    {
        if (auto edited = dev.getEditedPreset())
            return edited;
        // An effect query on the current cell ends here: getCellEffectState then gives -1 and
        // getCellEffectParam null, even if the stored preset has that effect.
        if (forEffects)
            return {};
    }
    return dev.getCell (cell);
}

int QorDeviceManager::getNumCells() const
{
    if (! isDeviceOpen())
        return 0;
    const juce::ScopedLock sl (device->deviceLock);
    return QorDevice::numUserCells;
}

int QorDeviceManager::getCurrentCell() const
{
    if (! isDeviceOpen())
        return -1;
    const juce::ScopedLock sl (device->deviceLock);
    return device->getCurrentCell();
}

bool QorDeviceManager::isScratchCellCurrent() const
{
    return getCurrentCell() == QorDevice::scratchCell;
}

std::shared_ptr<QorFileManager> QorDeviceManager::getFileManager() const
{
    static const std::shared_ptr<QorFileManager> none;
    return isDeviceOpen() ? device->getFileManager() : none;
}

// The member pointer picks the text, so name and description share one path. An empty result can
// mean a closed device, a bad index, a missing preset or a text that really is empty.
juce::String QorDeviceManager::getCellText (int cell, juce::String QorPresetData::* field) const
{
    if (! isDeviceOpen())
        return {};
    const juce::ScopedLock sl (device->deviceLock);
    const auto preset = accessPreset (*device, cell, false);
    return preset != nullptr ? (*preset).*field : juce::String();
}

void QorDeviceManager::setCellText (int cell, juce::String QorPresetData::* field, const juce::String& text)
{
    if (! isDeviceOpen() || ! inRange (cell))
        return;
    const juce::ScopedLock sl (device->deviceLock);
    if (const auto& stored = device->getCell (cell))
        (*stored).*field = text;
    // Reads of the current cell come from the edited preset, so writing only the stored one would
    // leave the old text showing.
    if (cell == device->getCurrentCell())
        if (auto edited = device->getEditedPreset())
            (*edited).*field = text;
}

juce::String QorDeviceManager::getCellName (int cell) const { return getCellText (cell, &QorPresetData::name); }
void QorDeviceManager::setCellName (int cell, const juce::String& name) { setCellText (cell, &QorPresetData::name, name); }

juce::String QorDeviceManager::getCellDescription (int cell) const
{
    return getCellText (cell, &QorPresetData::description);
}

void QorDeviceManager::setCellDescription (int cell, const juce::String& text)
{
    setCellText (cell, &QorPresetData::description, text);
}

int QorDeviceManager::getCellChainSelection (int cell) const
{
    if (! isDeviceOpen())
        return -1;
    const juce::ScopedLock sl (device->deviceLock);
    const auto preset = accessPreset (*device, cell, false);
    return preset != nullptr ? preset->chainSelection : -1;
}

// Listeners are notified once if at least one preset was written, even when the selection equals
// the old one; a cell with no preset stays silent.
void QorDeviceManager::setCellChainSelection (int cell, int selection, QorDeviceManagerListener* originator)
{
    if (! isDeviceOpen() || ! inRange (cell))
        return;
    const juce::ScopedLock sl (device->deviceLock);
    bool changed = false;
    if (const auto& stored = device->getCell (cell))
    {
        stored->chainSelection = selection;
        changed = true;
    }
    if (cell == device->getCurrentCell())
        if (auto edited = device->getEditedPreset())
        {
            edited->chainSelection = selection;
            changed = true;
        }
    if (changed)
        triggerAsyncNotifyAboutDeviceChanges (QorChangeFlags::selection, originator);
}

// Three results: 1 for on, 0 for off, -1 when there is no such effect to ask.
int QorDeviceManager::getCellEffectState (int cell, int effect) const
{
    if (! isDeviceOpen())
        return -1;
    const juce::ScopedLock sl (device->deviceLock);
    const auto preset = accessPreset (*device, cell, true);
    const auto e = preset != nullptr ? effectAt (*preset, effect) : nullptr;
    return e == nullptr ? -1 : (e->isOn() ? 1 : 0);
}

void QorDeviceManager::setCellEffectState (int cell, int effect, int state, QorDeviceManagerListener* originator)
{
    if (! isDeviceOpen() || ! inRange (cell))
        return;
    const juce::ScopedLock sl (device->deviceLock);
    const auto preset = device->getCell (cell);
    const auto e = preset != nullptr ? effectAt (*preset, effect) : nullptr;
    // Any state above 0 means on, so 0 and -1 both switch off. Asking for the state the stored
    // effect already has returns before setCellData.
    if (e == nullptr || e->isOn() == (state > 0))
        return;
    e->on = state > 0 ? 1.0f : 0.0f;
    device->setCellData (cell, preset, originator, true);
}

// The lock covers only the lookup; the caller uses the parameter after it is released. The result
// is null for a bad index, negative ones included.
std::shared_ptr<QorParamInfo> QorDeviceManager::getCellEffectParam (int cell, int effect, int param) const
{
    static const std::shared_ptr<QorParamInfo> none;
    if (! isDeviceOpen())
        return none;
    const juce::ScopedLock sl (device->deviceLock);
    const auto preset = accessPreset (*device, cell, true);
    const auto e = preset != nullptr ? effectAt (*preset, effect) : nullptr;
    if (e == nullptr || (unsigned) param >= (unsigned) e->parameters.size())
        return none;
    return e->parameters[(size_t) param];
}

// The callback runs at once, under the lock, and returns whether it altered the parameter; false
// skips setCellData. Because it is never kept, it may capture the caller's locals by reference.
void QorDeviceManager::changeStoredParam (int cell, int effect, int param, QorDeviceManagerListener* originator,
                                          const std::function<bool (QorParamInfo&)>& change)
{
    // On the stored preset of the cell (also for the current one); putting it back applies it.
    if (! isDeviceOpen() || ! inRange (cell))
        return;
    const juce::ScopedLock sl (device->deviceLock);
    const auto preset = device->getCell (cell);
    const auto e = preset != nullptr ? effectAt (*preset, effect) : nullptr;
    if (e == nullptr || (unsigned) param >= (unsigned) e->parameters.size() || e->parameters[(size_t) param] == nullptr)
        return;
    if (change (*e->parameters[(size_t) param]))
        device->setCellData (cell, preset, originator, true);
}

void QorDeviceManager::setCellEffectParamValue (int cell, int effect, int param, int value,
                                                QorDeviceManagerListener* originator)
{
    changeStoredParam (cell, effect, param, originator, [value] (QorParamInfo& p)
    {
        // A value that already rounds to the requested one is left alone, fraction included.
        if (p.getRoundedValue() == value)
            return false;
        p.value = value;
        return true;
    });
}

void QorDeviceManager::setCellEffectParamMemBlock (int cell, int effect, int param,
                                                   std::shared_ptr<QorNamedMemBlock> block,
                                                   QorDeviceManagerListener* originator)
{
    changeStoredParam (cell, effect, param, originator, [&block] (QorParamInfo& p)
    {
        // The same name and size is not enough: a re-imported impulse keeps both.
        if (p.memoryBlock != nullptr && block != nullptr
            && (p.memoryBlock == block || p.memoryBlock->hasSameContentAs (*block)))
            return false;
        // The hash has to be read before the move below empties the pointer. A null block stores 0
        // and drops the old block.
        p.value = block != nullptr ? block->getHash() : 0;
        p.memoryBlock = std::move (block);
        return true;
    });
}

void QorDeviceManager::setTempo (int mode, int bpm)
{
    if (! isDeviceOpen())
        return;

    // Mode and tempo are stored together, so the audio thread's host tempo cannot land between
    // them (see QorDevice::setBpmValueFromHost).
    const bool modeChanged = mode != device->getTempoMode();
    // In mode 0 the bpm argument is ignored and the host's tempo is used; either source is clamped
    // to the allowed range.
    const int t = juce::jlimit (QorPresetData::minBpm, QorPresetData::maxBpm, mode != 0 ? bpm : device->getHostBpm());
    if (t == device->getEffectiveBpm() && ! modeChanged)
        return;
    device->setTempoModeAndBpm (mode, t);

    {
        const juce::ScopedLock sl (device->deviceLock);
        // Read back from the device, so the presets record what it holds rather than what was
        // requested.
        const int deviceMode = device->getTempoMode();
        const int effective = device->getEffectiveBpm();
        // Either preset may be null. Should both be the same object, the second pass finds nothing
        // left to change.
        for (const auto& preset : { device->getCell (device->getCurrentCell()), device->getEditedPreset() })
        {
            if (preset == nullptr)
                continue;
            // Presets store only mode 0 or 1: a device mode of 2 is saved as 0, and the tempo
            // below is then skipped.
            if (preset->tempoMode != deviceMode)
                preset->tempoMode = (deviceMode == 0 || deviceMode == 1) ? deviceMode : 0;
            // A preset in mode 0 keeps its own tempo: with 120 stored and the host at 97, it stays
            // at 120.
            if (preset->tempoMode != 0 && preset->bpm != effective)
                preset->bpm = (effective >= QorPresetData::minBpm && effective <= QorPresetData::maxBpm)
                                  ? effective
                                  : QorPresetData::defaultBpm;
        }
    }

    // Runs after the presets have been brought in line and the lock scope has closed.
    device->updateTempoSyncedParams();
    triggerAsyncNotifyAboutDeviceChanges (QorChangeFlags::tempo, nullptr);
}
} // namespace qor
