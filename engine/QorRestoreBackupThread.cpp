#include "engine/QorRestoreBackupThread.h"

#include "effects/model/QorTranslation.h"
#include "engine/QorEngineServices.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"

namespace qor
{
namespace
{
bool deviceIsOpen (const std::shared_ptr<QorDevice>& device)
{
    if (device == nullptr)
        return false;
    const juce::ScopedLock sl (device->deviceLock);
    return device->isOpen;
}

juce::String editionNameOf (const std::shared_ptr<QorDevice>& device)
{
    return deviceIsOpen (device) ? device->editionName : juce::String();
}
} // namespace

QorRestoreBackupThread::QorRestoreBackupThread (QorDeviceManager& manager,
                                                std::vector<std::shared_ptr<QorPresetInfo>> backupRecords,
                                                const juce::String& name, int pauseMsPerRecord)
    : deviceManager (manager), records (std::move (backupRecords)), backupName (name),
      device (manager.getDevice()), pauseMs (pauseMsPerRecord)
{
}

QorRestoreBackupThread::~QorRestoreBackupThread()
{
    // The caller paused the watchers and switched the effects off only for an open device.
    if (! deviceIsOpen (device))
        return;
    if (auto* presets = device->getPresetManager(); presets != nullptr && ! presets->getWatcher().isThreadRunning())
        presets->getWatcher().restart();
    if (auto impulses = device->getImpulseManager(); impulses != nullptr && ! impulses->getFileWatcher().isThreadRunning())
        impulses->getFileWatcher().restart();
    deviceManager.setEffectsEnabled (true);
}

void QorRestoreBackupThread::run()
{
    // The number of cells is taken once: a device that is not open has none, and every record
    // is then skipped without a pause.
    const int numCells = deviceIsOpen (device) ? QorDevice::numUserCells : 0;
    const juce::WeakReference<QorDevice> target (device.get());

    int counter = 0;
    for (const auto& record : records)
    {
        setProgress ((double) counter / 128.0);
        if (threadShouldExit())
            break;

        if (record != nullptr && (unsigned) record->cellIndex < (unsigned) numCells)
        {
            if (deviceIsOpen (device) && record->rawData != nullptr)
            {
                if (auto preset = device->createPresetData (record->rawData))
                {
                    const int cell = record->cellIndex;
                    juce::MessageManager::callAsync ([target, cell, preset]
                    {
                        if (auto* d = target.get())
                        {
                            d->setCellData (cell, preset, nullptr, true);
                            d->notifyPresetManagerAboutChanges (cell);
                        }
                    });
                }
            }
            if (pause (pauseMs))
                break;
        }
        ++counter;
    }
}

void QorRestoreBackupThread::threadComplete (bool userPressedCancel)
{
    // Every cell this restore changed has posted its file's write by now; the journal goes after
    // them. A cancel ends the restore too: the cells written before it stay restored.
    if (device != nullptr)
    {
        const juce::WeakReference<QorDevice> target (device.get());
        juce::MessageManager::callAsync ([target]
        {
            if (auto* d = target.get())
                if (auto* presets = d->getPresetManager())
                    presets->endRestore();
        });
    }

    auto* services = QorEngineServices::getInstalled();
    if (services == nullptr)
        return;
    if (userPressedCancel)
        services->showMessage (QorTranslation::translate ("Reading \"_DEVICE_\": canceled by user")
                              .replace ("_DEVICE_", editionNameOf (device)));
    else
        services->showMessage (QorTranslation::translate ("The backup \"_FILE_NAME_\" is successfully restored.")
                              .replace ("_FILE_NAME_", backupName));
}
} // namespace qor
