#include "engine/QorPresetManager.h"

#include "engine/QorFileManager.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"

#include "common/core/GuardedXmlReader.h"
#include "common/core/PresetConstants.h"
#include "common/core/ResourceStore.h"
#include "common/core/WriteDataToFile.h"
#include "effects/model/QorTranslation.h"
#include "engine/QorEngineServices.h"

namespace qor
{
const char* const QorPresetManager::numberFormatKey = "qor.preset.num.format";

namespace
{
juce::PropertiesFile* settingsOf (QorDevice& device)
{
    auto* manager = device.getManager();
    return manager != nullptr ? manager->getSettings() : nullptr;
}
/** The one record of a cell file holding preset. */
std::shared_ptr<QorPresetInfo> recordOf (const QorDevice& device, const QorPresetData& preset)
{
    auto record = std::make_shared<QorPresetInfo>();
    record->deviceCodeA = device.deviceCodeA;
    record->deviceCodeB = device.deviceCodeB;
    record->deviceVersion = device.deviceVersion;
    record->cellIndex = 0;
    record->name = preset.name;
    record->description = preset.description;
    record->rawData = preset.toRawData();
    return record;
}
} // namespace

QorPresetManager::QorPresetManager (QorDevice& d) : device (d)
{
    settings = settingsOf (device);
    readNumberingSetting();
    watcher.addListener (this);
}

void QorPresetManager::attachToSettings()
{
    // The settings' listener list belongs to the message thread; the device is built on a worker.
    JUCE_ASSERT_MESSAGE_THREAD
    if (settings != nullptr)
        settings->addChangeListener (this);
}

QorPresetManager::~QorPresetManager()
{
    watcher.stop();
    watcher.removeListener (this);
    detachFromSettings();
    masterReference.clear();
}

void QorPresetManager::detachFromSettings()
{
    // The settings file the manager registered with, not the device's current one: by now the
    // device may already have let go of its manager.
    if (settings != nullptr)
        settings->removeChangeListener (this);
    settings = nullptr;
}

void QorPresetManager::readNumberingSetting()
{
    bankLetterNumbering = (settings == nullptr || settings->getIntValue (numberFormatKey, 1) > 0) ? 1 : 0;
}

juce::String QorPresetManager::formatPresetNumber (int cell, int format)
{
    if (format == 1)
        return juce::String (cell / 4 + 1).paddedLeft ('0', 2) + juce::String::charToString ((juce::juce_wchar) ('A' + cell % 4));
    return juce::String (cell).paddedLeft ('0', 3);
}

juce::File QorPresetManager::getCellFilePath (int cell) const
{
    if (presetsFolder == juce::File())
        return {};
    return presetsFolder.getChildFile ("patch_" + juce::String (cell).paddedLeft ('0', 3) + "." + presetFileExtension);
}

void QorPresetManager::reportError (const juce::String& message, bool deferred)
{
    if (message.isEmpty())
        return;

    juce::WeakReference<QorPresetManager> weak (this);
    auto show = [weak, message] {
        auto* self = weak.get();
        if (self != nullptr && self->showError)
            self->showError (message);
        else if (auto* services = QorEngineServices::getInstalled())
            services->showErrorMessage (juce::Result::fail (message));
    };

    if (! deferred && juce::MessageManager::existsAndIsCurrentThread())
        show();
    else
        juce::MessageManager::callAsync (show);
}

void QorPresetManager::report (const Problems& problems, bool namingCells)
{
    if (problems.readError.isNotEmpty())
    {
        auto message = problems.readError;
        if (namingCells && ! problems.damagedFiles.isEmpty())
            message << "\n" << problems.damagedFiles.joinIntoString (", ");
        reportError (message, namingCells);
    }

    if (problems.numWriteFailures > 0)
    {
        // One message per operation: what could not be saved and why, then the file, or the
        // folder when several of its files failed.
        const bool one = problems.numWriteFailures == 1;
        const auto where = one ? problems.firstWriteFailure : presetsFolder;
        const auto what = one ? QorTranslation::translate ("Unable to save the preset file _FILE_")
                                    .replace ("_FILE_", where.getFileName().quoted())
                              : QorTranslation::translate ("Unable to save the preset files");
        reportError (what + ": " + problems.writeError + "\n" + where.getFullPathName(), namingCells);
    }
}

std::shared_ptr<QorPresetData> QorPresetManager::loadFactoryPreset (int cell)
{
    juce::MemoryBlock block;
    if (cell < 0 || cell >= numCells || ! cmn::loadResource (firstFactoryResource + cell, block))
        return device.createPresetData ({});

    juce::MemoryInputStream in (block, false);
    QorPresetInfoList records;
    const auto result = device.getFileManager()->readPresetsStream (&in, records, "factory." + presetFileExtension);
    if (result.failed() || records.empty())
        return device.createPresetData ({});

    return device.createPresetData (records.front()->rawData);
}

std::shared_ptr<QorPresetData> QorPresetManager::readCell (int cell, Problems& problems)
{
    if (cell < 0 || cell >= numCells)
        return device.createPresetData ({});

    const auto file = getCellFilePath (cell);
    if (file == juce::File())
        return device.createPresetData ({});

    if (file.existsAsFile())
    {
        watcher.setWatchedFile (cell, file);

        // A damaged file is kept as it is: it may still be repaired by hand, and it is replaced
        // only when the user saves the cell.
        QorPresetInfoList records;
        const auto result = device.getFileManager()->readPresetsFile (file, records);
        if (result.wasOk() && ! records.empty())
        {
            auto preset = device.createPresetData (records.front()->rawData);
            if (preset->readError.isNotEmpty())
            {
                if (problems.readError.isEmpty())
                    problems.readError = preset->readError;
                problems.damagedFiles.add (file.getFileName());
            }
            return preset;
        }

        // A container without a record (an empty file, cut off before its first record) is as
        // damaged as one that fails to read: a cell file always holds one preset.
        if (problems.readError.isEmpty())
            problems.readError = result.failed() ? result.getErrorMessage() : QorPresetContainer::corruptMessage();
        problems.damagedFiles.add (file.getFileName());
        return device.createPresetData ({});
    }

    auto preset = loadFactoryPreset (cell);
    writeCellRecord (cell, file, recordOf (device, *preset), problems);
    return preset;
}

std::shared_ptr<QorPresetData> QorPresetManager::loadCell (int cell, bool showErrors)
{
    Problems problems;
    auto preset = readCell (cell, problems);
    if (! showErrors)
        problems.readError.clear();
    report (problems, false);
    return preset;
}

juce::File QorPresetManager::getRestoreJournal() const
{
    if (presetsFolder == juce::File())
        return {};
    return presetsFolder.getChildFile ("restore_journal." + presetFileExtension + backupExtensionSuffix);
}

bool QorPresetManager::beginRestore (const std::vector<std::shared_ptr<QorPresetInfo>>& records)
{
    const auto journal = getRestoreJournal();
    if (journal == juce::File())
        return true;
    const auto written = device.getFileManager()->writePresetsFile (journal, records, false);
    if (written.wasOk())
    {
        restoring = true;
        restoreWriteFailed = false;
        return true;
    }
    reportError (QorTranslation::translate ("Unable to start the restore") + ": " + written.getErrorMessage()
                     + "\n" + journal.getFullPathName(),
                 false);
    return false;
}

void QorPresetManager::endRestore()
{
    if (const auto journal = getRestoreJournal(); journal != juce::File() && ! restoreWriteFailed)
        journal.deleteFile();
    restoring = false;
    restoreWriteFailed = false;
}

void QorPresetManager::completeInterruptedRestore (Problems& problems)
{
    const auto journal = getRestoreJournal();
    if (journal == juce::File() || ! journal.existsAsFile())
        return;

    // The journal is written whole before the first cell changes: what it holds is the backup
    // the user chose, and writing it again into every cell finishes what was stopped.
    QorPresetInfoList records;
    const auto read = device.getFileManager()->readPresetsFile (journal, records);
    if (read.failed())
    {
        const auto movedTo = cmn::GuardedXmlReader::moveAside (journal);
        reportError (QorTranslation::translate ("A restore of the presets was interrupted and cannot be completed; "
                                                "the presets are as it left them.")
                         + "\n" + read.getErrorMessage() + "\n" + movedTo.getFullPathName(),
                     true);
        return;
    }

    const int failuresBefore = problems.numWriteFailures;
    for (const auto& record : records)
    {
        if (record == nullptr || record->rawData == nullptr || record->cellIndex < 0 || record->cellIndex >= numCells)
            continue;
        const auto preset = device.createPresetData (record->rawData);
        writeCellRecord (record->cellIndex, getCellFilePath (record->cellIndex), recordOf (device, *preset), problems);
    }
    if (problems.numWriteFailures > failuresBefore)
        return; // kept for the next start; the write failure is told

    journal.deleteFile();
    reportError (QorTranslation::translate ("A restore of the presets was interrupted; it has been completed now."), true);
}

std::vector<std::shared_ptr<QorPresetData>> QorPresetManager::loadAllCells()
{
    Problems problems;
    completeInterruptedRestore (problems);
    std::vector<std::shared_ptr<QorPresetData>> cells;
    cells.reserve ((size_t) numCells);
    for (int cell = 0; cell < numCells; ++cell)
        cells.push_back (readCell (cell, problems));

    // Shown once the start-up is over (the device is built on a worker thread).
    report (problems, true);
    return cells;
}

bool QorPresetManager::writeCellRecord (int cell, const juce::File& file, const std::shared_ptr<QorPresetInfo>& record,
                                        Problems& problems)
{
    juce::Result result = juce::Result::ok();
    {
        const juce::ScopedLock sl (watcher.getLock());
        result = device.getFileManager()->writePresetsFile (file, { record }, false);
        // Recorded even after a failure: the watcher then stays quiet about this file until
        // something changes it, instead of rewriting it (and telling the user) at every sweep.
        watcher.markWatchedFile (cell, file);
    }

    if (result.wasOk())
        return true;

    restoreWriteFailed = restoreWriteFailed || restoring;
    if (problems.numWriteFailures++ == 0)
    {
        // The writer's text, and what the place the file goes to tells about why.
        problems.writeError = result.getErrorMessage();
        if (const auto why = cmn::describeWriteFailure (file); why.isNotEmpty())
            problems.writeError << " (" << why << ")";
        problems.firstWriteFailure = file;
    }
    return false;
}

bool QorPresetManager::saveCellFile (int cell, const juce::File& file, const std::shared_ptr<QorPresetData>& preset)
{
    if (preset == nullptr || file == juce::File())
        return false;

    Problems problems;
    const bool written = writeCellRecord (cell, file, recordOf (device, *preset), problems);
    report (problems, false);
    return written;
}

void QorPresetManager::cellChanged (int cell)
{
    writeCell (cell);
}

bool QorPresetManager::writeCell (int cell)
{
    if (cell < 0 || cell >= numCells)
        return false;

    const auto file = getCellFilePath (cell);
    if (file == juce::File())
        return true;

    auto record = std::make_shared<QorPresetInfo>();
    record->setFromCell (device, cell);

    Problems problems;
    const bool written = writeCellRecord (cell, file, record, problems);
    report (problems, false);
    return written;
}

void QorPresetManager::watchedFileChanged (int index)
{
    if (index < 0 || index >= numCells)
        return;

    if (auto preset = loadCell (index, true))
        device.setCellData (index, preset, nullptr, true);
}

void QorPresetManager::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (settings == nullptr || source != settings)
        return;

    readNumberingSetting();
    settings->saveIfNeeded();
}

} // namespace qor
