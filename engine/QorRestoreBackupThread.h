#pragma once

#include "engine/QorPresetInfo.h"
#include "engine/QorProgressTask.h"

#include <memory>
#include <vector>

namespace qor
{
class QorDevice;
class QorDeviceManager;

/**
    Writes a checked backup into the device's cells one by one, while the cell and impulse file
    watchers are paused and the effects are off (the caller does both before launching; the
    destructor undoes them). run() makes each preset on its own thread and hands it to the
    message thread, which puts it into its cell, so the cells only ever change there and the
    audio keeps running. Cells written before a cancel stay restored. The journal the caller
    wrote before launching (QorPresetManager::beginRestore) is removed once the last cell's
    file has been written.
*/
class QorRestoreBackupThread : public QorProgressTask
{
public:
    QorRestoreBackupThread (QorDeviceManager& manager, std::vector<std::shared_ptr<QorPresetInfo>> backupRecords,
                            const juce::String& name, int pauseMsPerRecord = 25);
    ~QorRestoreBackupThread() override;

    void run() override;
    void threadComplete (bool userPressedCancel) override;

    QorDeviceManager& deviceManager;
    std::vector<std::shared_ptr<QorPresetInfo>> records;
    juce::String backupName;

private:
    std::shared_ptr<QorDevice> device; // taken on the message thread at creation
    int pauseMs;
};
} // namespace qor
