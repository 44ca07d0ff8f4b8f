#pragma once

#include "common/core/FileURL.h"
#include "engine/QorFileDialogService.h"
#include "engine/QorPresetContainer.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <optional>

namespace qor
{
class QorDevice;
class QorImpulseManager;
class QorPresetData;
class QorProgressTask;

/** Reads and writes preset containers: cell files, exported presets, backups and the factory
    presets; and the user's file operations on them (backup, restore, export, import), each of
    which asks for its file through the file-dialog service and reports in the application's
    boxes. The impulse store (which may be absent) supplies the impulse section of a backup and
    receives the slots of a restored one. The operations run on the message thread. */
class QorFileManager
{
public:
    /** Told about a preset imported from a file; the editor puts it into the cell. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void presetImported (const std::shared_ptr<QorPresetData>& preset, int cell) = 0;
    };

    /** device is the owning device (may be null for plain reading and writing). */
    explicit QorFileManager (QorImpulseManager* impulses, QorDevice* device = nullptr);
    virtual ~QorFileManager();

    void addListener (Listener* l) { listeners.add (l); }       // [message]
    void removeListener (Listener* l) { listeners.remove (l); } // [message]

    // ---- The user's file operations [message] ----

    /** Proposes a backup name and asks where to save; the chosen file receives all 128 cells
        and the impulse slots. */
    void createDeviceBackupWithGrantedPermissions();
    /** Restores url when it names an existing file, otherwise asks for a backup first. */
    void restoreDeviceBackupWithGrantedPermissions (const cmn::FileURL& url);
    /** Asks for confirmation, then checks the backup and restores it. */
    void restoreDeviceBackupAskUser (const cmn::FileURL& url);
    /** Asks where to save the current preset and exports it there. */
    void exportCurrentPatchToFileWithGrantedPermissions();
    /** Writes the current cell as a one-record container; an empty url does nothing, a name
        without extension gets ".vndvo". */
    void exportCurrentPresetToFile (const cmn::FileURL& url, bool toTemporaryFile);
    /** Writes the current cell into this process's private temporary folder for dragging out
        and returns the file, written or not (a failure has been shown). */
    juce::File exportCurrentPresetToTempFile();
    /** Asks for a preset file and imports it into the cell. */
    void importPresetFromFileToCellWithGrantedPermissions (int cell);
    /** Reads the file and hands its first preset, posted, to the listeners for the cell. A file
        that is missing, unreadable, holds no preset or a damaged one changes nothing and gives
        one message naming it (see unusableFileMessage). */
    void importPatchFromFileAndSetToCell (const cmn::FileURL& url, int cell) const;

    /** The message for a file given to the program that cannot be used: the reason, then the
        file's name on a line of its own (unless the reason already names it). */
    static juce::String unusableFileMessage (const juce::String& reason, const juce::String& fileName);
    /** The reason for a file given to the program that does not exist. */
    static juce::String missingFileReason();

    /** The one dialog launcher: a new launch replaces a pending request, whose answer is then
        dropped. The callback gets the chosen file only. */
    void launchFileChooser (bool forOpening, bool forBackup, const juce::String& proposedName,
                            std::function<void (const cmn::FileURL&)> callback);
    bool hasPendingFileChooser() const noexcept { return fileChooser.has_value(); }

    /** Replaces each of . / \ : % & * ? with "-". */
    static juce::String sanitiseFileName (const juce::String& name);

    /** The name proposed for a new backup at the given local time. */
    static juce::String makeBackupName (const juce::String& nameTemplate, juce::Time when);

    /** The private folder of temporary exports: $XDG_RUNTIME_DIR/<product>/drag when that
        variable names a folder, else a folder made with mkdtemp; mode 0700, created on first use
        and removed by removeTemporaryExportFolder. An invalid file when none can be made. */
    static juce::File getTemporaryExportFolder();
    /** Removes the folder of temporary exports: the one this process made, and the one below
        $XDG_RUNTIME_DIR that an earlier run left behind. The application calls it at start (the
        single running instance owns that folder) and at quit. */
    static void removeTemporaryExportFolder();

    /** The clock that dates backup names (tests replace it). */
    std::function<juce::Time()> clock = [] { return juce::Time::getCurrentTime(); };
    /** The pause after each restored record, in ms (tests replace the restore's pause). */
    int restorePauseMs = 25;
    /** Applied to each restore task before it starts (tests install pauses). */
    std::function<void (QorProgressTask&)> prepareRestoreTask;

    /** Reads the container in file, appending its records. With impulses given, a backup's
        impulse section is read into it (one entry per slot read, null for an empty one); the
        slots are handed back, never stored here: the caller stores them once it has checked
        the whole backup. A failed read hands back no slots. */
    juce::Result readPresetsFile (const juce::File& file, QorPresetInfoList& records,
                                  QorPresetContainer::ImpulseList* impulses = nullptr) const;

    /** Reads one container from stream (null fails); name gives the extension rule and the
        messages. Records read before a failure stay in records. */
    juce::Result readPresetsStream (juce::InputStream* stream, QorPresetInfoList& records,
                                    const juce::String& name, QorPresetContainer::ImpulseList* impulses = nullptr) const;

    /** Writes the records (and, withImpulses, the 100 slots) to file through the safe-write
        routine: a failed write leaves the previous file intact and no new file behind. The
        error is "Write error!", or the file stream's own text when the file cannot be opened. */
    juce::Result writePresetsFile (const juce::File& file, const QorPresetInfoList& records, bool withImpulses);

    /** major x 100 + minor x 10 + patch, a patch of 10 or more divided by 10 first. */
    static int versionNumberOf (int major, int minor, int patch) noexcept;
    /** The version number of this program, written into every container. */
    static int getCurrentVersionNumber();

    /** Whether a file name passes the extension rule: no extension, or "vndvo" or
        "vndvo_Backup" in any case, trimmed. */
    static bool hasAcceptedExtension (const juce::String& name);

private:
    void checkAndRestoreBackup (const cmn::FileURL& url);
    bool importWithoutNewerVersionQuestion (const cmn::FileURL& url) const;

    QorImpulseManager* impulseStore;
    QorDevice* device;
    std::optional<QorFileDialogService::Request> fileChooser; // the pending dialog request
    int fileChooserNumber = 0;                                 // which request may answer
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorFileManager)
    JUCE_DECLARE_NON_COPYABLE (QorFileManager)
};

} // namespace qor
