// The user's file operations of QorFileManager: backup, restore, export and import, each asking
// for its file through the file-dialog service and reporting in the application's boxes.

#include "engine/QorFileManager.h"

#include "common/core/DialogFolder.h"
#include "common/core/PresetConstants.h"
#include "common/core/PrivateFolder.h"
#include "effects/model/QorTranslation.h"
#include "engine/QorCommandId.h"
#include "engine/QorEngineServices.h"
#include "engine/QorImpulseManager.h"
#include "engine/QorProgressTaskRunner.h"
#include "engine/QorRestoreBackupThread.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor
{
namespace
{
// Used both for writing a backup and for checking one, so changing it would make existing backups
// of 128 records fail the restore check.
constexpr int numBackupRecords = 128;
// Backups and single presets have separate recent lists, so each kind of dialog opens in its own
// last folder.
const char* const backupRecentKey = "qor.backup";
const char* const presetRecentKey = "qor.preset";

juce::String backupExtension() { return presetFileExtension + backupExtensionSuffix; }

// Looked up afresh on each use rather than cached, because install may replace or remove the
// services; callers must handle null.
QorEngineServices* services() { return QorEngineServices::getInstalled(); }

juce::String productName()
{
    // A fixed name stands in when no services are installed, so that backup names and export
    // folders can still be formed.
    if (auto* s = services())
        return s->getProductName();
    return "Vantrel Dravo";
}

void showError (const juce::String& text)
{
    // Without services the error is dropped silently; callers still have to stop on their own.
    if (auto* s = services())
        s->showErrorMessage (juce::Result::fail (text));
}

void addRecent (const char* key, const cmn::FileURL& url)
{
    if (auto* s = services())
        s->addRecentFile (key, url);
}

juce::String currentPresetName (QorDevice& device)
{
    // The lock covers choosing the current cell as well as reading its name, so both belong to the
    // same moment.
    const juce::ScopedLock sl (device.deviceLock);
    const auto& preset = device.getCell (device.getCurrentCell());
    return preset != nullptr ? preset->name.trim() : juce::String();
}

std::shared_ptr<QorPresetInfo> currentRecord (QorDevice& device)
{
    auto record = std::make_shared<QorPresetInfo>();
    const juce::ScopedLock sl (device.deviceLock);
    // The record is filled under the device lock, and callers then write it to disk after the lock
    // is released.
    record->setFromCell (device, device.getCurrentCell());
    return record;
}

// The private folder of temporary exports, made on first use.
juce::CriticalSection exportFolderLock;
juce::File exportFolder; // guarded by exportFolderLock

/** $XDG_RUNTIME_DIR/<product>/drag, or an invalid file when that variable names no folder. */
juce::File runtimeExportFolder()
{
    const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    // A relative path is refused before a juce::File is made from it, as juce::File expects
    // absolute paths.
    if (runtime.isEmpty() || ! juce::File::isAbsolutePath (runtime) || ! juce::File (runtime).isDirectory())
        return {};
    // The product name comes from the installed services, so the path may differ when this runs
    // before they are installed or after they are removed.
    return juce::File (runtime).getChildFile (juce::File::createLegalFileName (productName())).getChildFile ("drag");
}
} // namespace

QorFileManager::~QorFileManager()
{
    // Turns every weak reference to this manager null before its members go, so late dialog
    // answers and posted calls find nothing to act on.
    masterReference.clear();
}

juce::String QorFileManager::sanitiseFileName (const juce::String& name)
{
    // Characters are swapped by position, so both strings must keep the same length, here eight.
    // "Lead 1.5/2" becomes "Lead 1-5-2".
    return name.replaceCharacters (".\\/:%&*?", "--------");
}

juce::String QorFileManager::makeBackupName (const juce::String& nameTemplate, juce::Time when)
{
    // "%app" has to be replaced before the time is formatted, since the formatter would read its
    // "%a" as the weekday code.
    const auto formatted = when.formatted (nameTemplate.replace ("%app", productName()));
    // The extension is added after sanitising, which would otherwise turn its dot into a dash.
    return sanitiseFileName (formatted) + "." + backupExtension();
}

void QorFileManager::launchFileChooser (bool forOpening, bool forBackup, const juce::String& proposedName,
                                        std::function<void (const cmn::FileURL&)> callback)
{
    const auto extension = forBackup ? backupExtension() : presetFileExtension;
    const auto key = forBackup ? backupRecentKey : presetRecentKey;
    const auto name = juce::File::createLegalFileName (proposedName).trim();

    const auto fallback = cmn::DialogFolder::getDefault();
    juce::File folder = fallback;
    // The recent folder is only a preference: without services, or without a recent file that
    // still exists, the dialog starts in the default folder.
    if (auto* s = services())
        folder = s->getRecentDirectory (key, fallback);

    QorFileDialogService::Request request;
    request.forOpening = forOpening;
    request.title = QorTranslation::translate (forOpening ? "Open file" : "Save file");
    // With no proposed name, as when opening, the dialog gets the folder alone.
    request.startFile = name.isEmpty() ? folder : folder.getChildFile (name);
    request.wildcard = "*." + extension + ";";
    request.flags = forOpening ? (QorFileDialogService::openMode | QorFileDialogService::canSelectFiles)
                               : (QorFileDialogService::saveMode | QorFileDialogService::canSelectFiles
                                  | QorFileDialogService::warnAboutOverwriting);

    // The new request replaces any pending one; an answer to a replaced request, or one that
    // arrives after this manager has gone, is dropped.
    fileChooser = request;
    // Each launch takes a new number. If request 1 is still open when request 2 starts, the late
    // answer to 1 compares 1 with 2 and is dropped.
    const int number = ++fileChooserNumber;

    auto* service = QorFileDialogService::getInstalled();
    // The request has already been recorded at this point, so hasPendingFileChooser reports it
    // even when no service can show it.
    if (service == nullptr)
        return;

    juce::WeakReference<QorFileManager> weak (this);
    service->launch (request, [weak, number, callback = std::move (callback)] (std::optional<cmn::FileURL> chosen)
    {
        auto* self = weak.get();
        if (self == nullptr || self->fileChooserNumber != number || ! self->fileChooser.has_value())
            return;
        // Cleared before the callback runs, so that a callback which launches another dialog does
        // not have its new request wiped afterwards.
        self->fileChooser.reset();
        // A dismissed dialog still ends the pending request, but the callback is not told.
        if (chosen.has_value() && ! chosen->isEmpty() && callback)
            callback (*chosen);
    });
}

//==============================================================================
void QorFileManager::createDeviceBackupWithGrantedPermissions()
{
    juce::String nameTemplate;
    if (auto* s = services())
        nameTemplate = s->getSettings()->getValue ("qor.backup.name.template");

    // Capturing this is enough here, because launchFileChooser checks its weak reference before it
    // runs the callback.
    launchFileChooser (false, true, makeBackupName (nameTemplate, clock()), [this] (const cmn::FileURL& url)
    {
        if (device == nullptr)
            return;

        QorPresetInfoList records;
        {
            // One lock spans the whole loop so the cells are taken together; it is released before
            // the file is written, to keep disk work outside it.
            const juce::ScopedLock sl (device->deviceLock);
            for (int cell = 0; cell < numBackupRecords; ++cell)
            {
                auto record = std::make_shared<QorPresetInfo>();
                record->setFromCell (*device, cell);
                records.push_back (std::move (record));
            }
        }

        // Only local files can be written, so any other address becomes a failed result and takes
        // the same error path as a failed write.
        const auto result = url.isLocalFile()
                                ? writePresetsFile (url.getLocalFile(), records, true)
                                : juce::Result::fail (QorTranslation::translate ("Unable to open file for writing"));
        auto* s = services();
        if (s == nullptr)
            return;
        if (result.failed())
        {
            s->showErrorMessage (result);
            return;
        }

        // Reached only after a successful write, so a failed backup neither sets this flag nor
        // enters the recent list.
        s->getSettings()->setValue ("qor.have.any.backup", true);
        s->saveSettings();
        addRecent (backupRecentKey, url);
        s->showMessage (QorTranslation::translate ("The backup \"_FILE_NAME_\" is complete.")
                            .replace ("_FILE_NAME_", url.getFileNameWithoutExtension()));
    });
}

void QorFileManager::restoreDeviceBackupWithGrantedPermissions (const cmn::FileURL& url)
{
    if (url.exists())
        restoreDeviceBackupAskUser (url);
    else
        launchFileChooser (true, true, {}, [this] (const cmn::FileURL& chosen) { restoreDeviceBackupAskUser (chosen); });
}

void QorFileManager::restoreDeviceBackupAskUser (const cmn::FileURL& url)
{
    auto* s = services();
    // Nothing is overwritten without a confirmed question, so with no services to ask it the
    // restore does not start.
    if (s == nullptr || device == nullptr)
        return;
    // The answer arrives later, when this manager may already be gone, hence the weak reference
    // and the copy of url.
    juce::WeakReference<QorFileManager> weak (this);
    s->askUser (QorTranslation::translate ("All existing \"_DEVICE_\" presets will be overwritten. "
                                           "Do you want to continue?")
                    .replace ("_DEVICE_", device->editionName),
                QorTranslation::translate ("OK"), [weak, url] (bool ok)
                {
                    if (auto* manager = weak.get(); ok && manager != nullptr)
                        manager->checkAndRestoreBackup (url);
                });
}

// Works in a strict order: read, check, open the journal, store the impulse slots, quieten the
// device, launch the task. A refusal before the journal step leaves cells and slots as they were.
// The url enters the recent list first, even if the file then proves unusable.
void QorFileManager::checkAndRestoreBackup (const cmn::FileURL& url)
{
    addRecent (backupRecentKey, url);

    // The impulse section is handed back, not stored: the user's slots change only once the
    // whole backup has passed the checks below.
    QorPresetInfoList records;
    QorPresetContainer::ImpulseList impulses;
    juce::Result result = juce::Result::ok();
    if (url.isLocalFile())
    {
        result = readPresetsFile (url.getLocalFile(), records, &impulses);
    }
    else
    {
        std::unique_ptr<juce::InputStream> stream;
        result = url.openForReading (stream);
        // The stream is read only if opening succeeded; otherwise the reason for the failed
        // opening is what the user sees.
        if (result.wasOk())
            result = readPresetsStream (stream.get(), records, url.getAddressText(), &impulses);
    }
    if (result.failed())
    {
        showError (result.getErrorMessage());
        return;
    }

    const auto invalid = QorTranslation::translate ("Invalid backup file: ");
    if ((int) records.size() != numBackupRecords)
    {
        showError (invalid + QorTranslation::translate ("wrong number of presets"));
        return;
    }
    // Record i must name cell i: a file of 128 records whose sixth record carries cellIndex 6
    // instead of 5 is refused as a whole.
    for (int i = 0; i < numBackupRecords; ++i)
    {
        if (records[(size_t) i] == nullptr || records[(size_t) i]->cellIndex != i)
        {
            showError (invalid + QorTranslation::translate ("wrong order of presets"));
            return;
        }
    }

    // The restore writes into the cells of a managed device; a device used on its own has no
    // restore, and then no slot changes either.
    auto* manager = device != nullptr ? device->getManager() : nullptr;
    if (manager == nullptr)
        return;

    // The journal first: once a cell has changed, a restore stopped half-way is completed from
    // it at the next start.
    const bool open = manager->isDeviceOpen();
    // A closed device has no preset manager to use here, so its restore runs without a journal.
    auto* presets = open ? device->getPresetManager() : nullptr;
    // If the journal cannot be started, the restore ends here, before any slot or cell has
    // changed.
    if (presets != nullptr && ! presets->beginRestore (records))
        return;

    // An empty list means the backup had no impulse section, and the user's present slots are then
    // left alone.
    if (! impulses.empty() && impulseStore != nullptr)
    {
        const auto stored = impulseStore->storeImpulses (impulses);
        if (stored.failed())
        {
            // No cell has been written yet, so the restore that was begun is closed again instead
            // of being left open.
            if (presets != nullptr)
                presets->endRestore();
            showError (stored.getErrorMessage());
            return;
        }
    }

    QorProgressTaskRunner::Options options;
    options.title = QorTranslation::translate ("Restoring \"_DEV_\" backup...")
                        .replace ("_DEV_", open ? device->editionName : juce::String());
    options.cancelTimeoutMs = 500;

    // The records are moved into the task, so beginRestore must have used them before this line.
    auto task = std::make_unique<QorRestoreBackupThread> (*manager, std::move (records),
                                                          url.getFileNameWithoutExtension(), restorePauseMs);
    if (prepareRestoreTask)
        prepareRestoreTask (*task);

    // The watchers and effects are stopped before the task is launched, not after, so they are not
    // left running when it starts writing cells. This method does not start them again.
    if (open)
    {
        if (presets != nullptr && presets->getWatcher().isThreadRunning())
            presets->getWatcher().stop();
        if (impulseStore != nullptr && impulseStore->getFileWatcher().isThreadRunning())
            impulseStore->getFileWatcher().stop();
        manager->setEffectsEnabled (false);
    }

    // The task now belongs to the runner, so it must not be touched after this call.
    QorProgressTaskRunner::launch (std::move (task), options);
}

//==============================================================================
void QorFileManager::exportCurrentPatchToFileWithGrantedPermissions()
{
    if (device == nullptr)
        return;
    launchFileChooser (false, false, currentPresetName (*device),
                       [this] (const cmn::FileURL& url) { exportCurrentPresetToFile (url, false); });
}

void QorFileManager::exportCurrentPresetToFile (const cmn::FileURL& url, bool toTemporaryFile)
{
    if (url.isEmpty() || device == nullptr)
        return;

    // Only a missing extension is filled in: "Lead" becomes "Lead.vndvo", while a name that
    // already has one keeps it.
    const auto target = url.getFileExtension().isEmpty() ? url.withFileExtension (presetFileExtension) : url;
    const QorPresetInfoList records { currentRecord (*device) };

    const auto result = target.isLocalFile()
                            ? writePresetsFile (target.getLocalFile(), records, false)
                            : juce::Result::fail (QorTranslation::translate ("Unable to open file for writing"));
    if (result.failed())
    {
        showError (result.getErrorMessage());
        return;
    }
    // Temporary exports stay out of the recent list, which would otherwise point the next dialog
    // at the private drag folder.
    if (! toTemporaryFile)
        addRecent (presetRecentKey, target);
}

juce::File QorFileManager::getTemporaryExportFolder()
{
    const juce::ScopedLock sl (exportFolderLock);
    // The remembered folder is reused only while it still exists; if something removed it, a new
    // one is made below.
    if (exportFolder != juce::File() && exportFolder.isDirectory())
        return exportFolder;
    exportFolder = juce::File();

    // The product folder is made before the "drag" folder inside it, and failure of either leads
    // to the mkdtemp fallback.
    if (const auto drag = runtimeExportFolder(); drag != juce::File())
        if (cmn::makePrivateFolder (drag.getParentDirectory()) && cmn::makePrivateFolder (drag))
            return exportFolder = drag;

    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qor-drag-XXXXXX")
                       .getFullPathName().toStdString();
    // mkdtemp writes the generated name over the six X characters, so pattern holds the real path
    // after the call. On failure the folder stays invalid.
    if (::mkdtemp (pattern.data()) != nullptr)
        exportFolder = juce::File (juce::String (pattern));
    return exportFolder;
}

void QorFileManager::removeTemporaryExportFolder()
{
    const juce::ScopedLock sl (exportFolderLock);
    // The false argument tells JUCE not to follow symbolic links while deleting.
    if (exportFolder != juce::File())
        exportFolder.deleteRecursively (false);
    exportFolder = juce::File();

    // Only a real folder of ours: a link planted there is left alone, and so is its target.
    const auto drag = runtimeExportFolder();
    struct stat info {};
    // lstat describes a link itself and not its target, so S_ISDIR is false for a link; the owner
    // must also be the current user.
    if (drag != juce::File() && ::lstat (drag.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode)
        && info.st_uid == ::getuid())
        drag.deleteRecursively (false);
}

juce::File QorFileManager::exportCurrentPresetToTempFile()
{
    if (device == nullptr)
        return {};

    const auto folder = getTemporaryExportFolder();
    if (folder == juce::File())
    {
        showError (QorTranslation::translate ("Unable to open file for writing"));
        return {};
    }

    // The name is sanitised so that a preset called "Lead/Solo" becomes one file in this folder,
    // not a path into a subfolder.
    const auto file = folder.getChildFile (sanitiseFileName (currentPresetName (*device)) + "." + presetFileExtension);
    const auto path = file.getFullPathName().toRawUTF8();

    // Our own earlier export of this name (or whatever stands there, never followed) goes first;
    // the name is then taken exclusively before the safe write replaces it.
    if (! file.isDirectory())
        ::unlink (path);
    // O_EXCL makes the call fail if anything, even a link, has taken the name since the unlink;
    // mode 0600 limits access to the user.
    const int fd = ::open (path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        showError (QorTranslation::translate ("Unable to open file for writing") + ": \"" + file.getFullPathName() + "\"");
        return file;
    }
    ::close (fd);

    exportCurrentPresetToFile (cmn::FileURL (file), true);
    return file;
}

//==============================================================================
void QorFileManager::importPresetFromFileToCellWithGrantedPermissions (int cell)
{
    launchFileChooser (true, false, {}, [this, cell] (const cmn::FileURL& url)
    {
        // The check opens its own stream and closes it, so the import reads the file again from
        // the start.
        if (importWithoutNewerVersionQuestion (url))
            importPatchFromFileAndSetToCell (url, cell);
    });
}

// Returns true when the import should go on. Files that cannot be opened or recognised also give
// true, because the import itself then reports the problem, once.
bool QorFileManager::importWithoutNewerVersionQuestion (const cmn::FileURL& url) const
{
    std::unique_ptr<juce::InputStream> in;
    if (url.openForReading (in).failed() || in == nullptr)
        return true;

    char magic[4] {};
    if (in->read (magic, 4) != 4 || std::memcmp (magic, "DVO1", 4) != 0)
        return true;
    const int header = in->readInt();
    // The version sits above the low eight bits: a header of 0x8D00 gives 0x8D, or 141, so a
    // program at 140 goes on to ask. Headers above 0x3E6FF, which shift to 999 or more, skip the
    // question.
    if (header > 0x3E6FF || getCurrentVersionNumber() >= (header >> 8))
        return true;

    auto* s = services();
    if (s == nullptr)
        return true;
    const auto text = QorTranslation::translate ("The _FILE_NAME_ was created by newer version of _APP_. "
                                                 "Do you want to check for updates now?")
                          .replace ("_FILE_NAME_", url.getFileNameWithoutExtension())
                          .replace ("_APP_", productName());
    // Accepting cancels this import and posts the update command; declining imports the file
    // despite its newer version.
    if (s->askUserNow (text, QorTranslation::translate ("OK"), QorTranslation::translate ("Not now")))
    {
        s->invokeCommandAsync (toCommandID (QorCommandId::CheckForUpdates));
        return false;
    }
    return true;
}

juce::String QorFileManager::unusableFileMessage (const juce::String& reason, const juce::String& fileName)
{
    // Errors from readPresetsStream may already end with the quoted name, so it is not added a
    // second time.
    if (fileName.isEmpty() || reason.contains (fileName))
        return reason;
    return reason + "\n" + fileName;
}

juce::String QorFileManager::missingFileReason()
{
    return QorTranslation::translate ("The file does not exist.");
}

void QorFileManager::importPatchFromFileAndSetToCell (const cmn::FileURL& url, int cell) const
{
    // This is the same text that the reading methods put in their messages, which lets
    // unusableFileMessage recognise it.
    const auto name = url.isLocalFile() ? url.getLocalFile().getFullPathName() : url.getAddressText();
    const auto refuse = [&name] (const juce::String& reason) { showError (unusableFileMessage (reason, name)); };

    QorPresetInfoList records;
    juce::Result result = juce::Result::ok();
    if (url.isLocalFile())
    {
        // Checked separately so that a missing file gets its own reason instead of the general
        // "Unable to read the file".
        if (! url.getLocalFile().existsAsFile())
            return refuse (missingFileReason());
        result = readPresetsFile (url.getLocalFile(), records);
    }
    else
    {
        std::unique_ptr<juce::InputStream> stream;
        result = url.openForReading (stream);
        if (result.wasOk())
            result = readPresetsStream (stream.get(), records, url.getAddressText());
    }
    if (result.failed())
        return refuse (result.getErrorMessage());

    // Tested only after reading, so an unusable file is reported even when there is no device to
    // import into.
    if (device == nullptr)
        return;
    // A container without a preset, or a preset too short to hold its own header, is as damaged
    // as one the reader refused.
    const auto bytes = records.empty() || records.front() == nullptr ? nullptr : records.front()->rawData;
    // Only the first record is used; further records in the container are ignored.
    if (bytes == nullptr || bytes->size() < 8)
        return refuse (QorPresetContainer::corruptMessage());
    const auto preset = device->createPresetData (bytes);
    if (preset == nullptr)
        return;
    if (preset->readError.isNotEmpty())
        return refuse (preset->readError);

    // Only a preset that passed every check gets its file into the recent list.
    addRecent (presetRecentKey, url);
    // The cast is needed because this method is const while the weak reference is to a non-const
    // manager.
    juce::WeakReference<QorFileManager> weak (const_cast<QorFileManager*> (this));
    // Posting lets this call return before the listeners run. The captured shared pointer keeps
    // the preset alive until then, and if the manager has gone the import is dropped.
    juce::MessageManager::callAsync ([weak, preset, cell]
    {
        if (auto* self = weak.get())
            self->listeners.call ([&] (Listener& l) { l.presetImported (preset, cell); });
    });
}
} // namespace qor
