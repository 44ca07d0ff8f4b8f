#pragma once

#include "engine/QorFileWatchThread.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

namespace juce
{
class PropertiesFile;
}

namespace qor
{
class QorDevice;
class QorPresetData;
class QorPresetInfo;

/** The files of the 128 user cells ("patch_NNN.vndvo", one single-record preset container
    each): loads a cell from its file, fills a missing file from the cell's factory preset,
    rewrites a file when the device asks, and reads back a file another program changed.
    Also turns a cell index into the preset number the user chose to see (01A or 000). */
class QorPresetManager : public juce::ChangeListener,
                         public QorFileWatchThread::Listener
{
public:
    static constexpr int numCells = 128;
    static constexpr int firstFactoryResource = 1286;
    static const char* const numberFormatKey; // "qor.preset.num.format"

    /** Reads the numbering setting. The device sets the folder and starts the watcher. */
    explicit QorPresetManager (QorDevice& device);
    ~QorPresetManager() override;

    /** Listens to the settings for the numbering format. [message] */
    void attachToSettings();

    /** The folder of the cell files; an empty file keeps the cells in memory only. */
    void setPresetsFolder (const juce::File& folder) { presetsFolder = folder; }
    const juce::File& getPresetsFolder() const noexcept { return presetsFolder; }

    juce::File getCellFilePath (int cell) const;

    /** The cell's preset from its file; a missing file is written from the factory preset; an
        unreadable one gives the default preset (and, with showErrors, one message). A file whose
        effects stop at a damaged record gives what was read before it, and is left as it is. */
    std::shared_ptr<QorPresetData> loadCell (int cell, bool showErrors);

    /** Every user cell, as loadCell gives them, for the device's start-up. Problems are told
        once for the whole start: one message naming the damaged cell files, which stay untouched
        until the user saves over them, and one for files that could not be written. */
    std::vector<std::shared_ptr<QorPresetData>> loadAllCells();
    /** The built-in factory preset of a cell, or the default preset. */
    std::shared_ptr<QorPresetData> loadFactoryPreset (int cell);
    /** Writes a preset as the cell's file (safely); false, with a message, when that fails. */
    bool saveCellFile (int cell, const juce::File& file, const std::shared_ptr<QorPresetData>& preset);

    /** A restore writes its presets into the cell files one by one. Before the first, the whole
        backup is written (safely) as a journal beside the cell files, and removed once the last
        has been written: a restore stopped half-way (the program killed, the machine off) is
        completed from the journal at the next start, which says so. False, with a message, when
        the journal cannot be written: the restore must then not start. A restore one of whose
        cell files could not be written keeps its journal, so the next start tries again. [message] */
    bool beginRestore (const std::vector<std::shared_ptr<QorPresetInfo>>& records);
    void endRestore();
    juce::File getRestoreJournal() const;

    /** The device's rewrite request for a changed cell. [message] */
    void cellChanged (int cell);
    /** Writes the cell's preset as its file now; false, with one message saying what failed and
        why, when that fails (the file keeps its previous content). True for a cell that is kept
        in memory only. [message] */
    bool writeCell (int cell);

    /** format 1: bank and letter (01A..32D); otherwise three digits (000..127). */
    static juce::String formatPresetNumber (int cell, int format);
    int getBankLetterNumbering() const noexcept { return bankLetterNumbering; }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override; // [message]
    void watchedFileChanged (int index) override;                          // [message]

    QorFileWatchThread& getWatcher() noexcept { return watcher; }

    /** Stops listening to the settings file it registered with; the device calls this when its
        manager (the owner of that file) goes away first. [message] */
    void detachFromSettings();

    /** Where messages go; by default the application's error box, always on the message
        thread (messages found on other threads are posted there). */
    std::function<void (const juce::String&)> showError;

private:
    /** What went wrong during one operation, reported once at its end. */
    struct Problems
    {
        juce::String readError;
        juce::StringArray damagedFiles;
        juce::String writeError;
        juce::File firstWriteFailure;
        int numWriteFailures = 0;
    };

    std::shared_ptr<QorPresetData> readCell (int cell, Problems& problems);
    void completeInterruptedRestore (Problems& problems);
    bool writeCellRecord (int cell, const juce::File& file, const std::shared_ptr<QorPresetInfo>& record,
                          Problems& problems);
    void report (const Problems& problems, bool namingCells);
    void reportError (const juce::String& message, bool deferred);
    void readNumberingSetting();

    QorDevice& device;
    juce::PropertiesFile* settings = nullptr; // the file this manager listens to, until detached
    int bankLetterNumbering = 1;
    juce::File presetsFolder;
    bool restoring = false;          // between beginRestore and endRestore [message]
    bool restoreWriteFailed = false; // a cell file of that restore was not written [message]
    QorFileWatchThread watcher { numCells };

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorPresetManager)
    JUCE_DECLARE_NON_COPYABLE (QorPresetManager)
};

} // namespace qor
