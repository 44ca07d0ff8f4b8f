#pragma once

#include "engine/QorFileDialogService.h"
#include "engine/QorFileWatchThread.h"
#include "engine/QorImpulseConvertor.h"
#include "engine/QorPresetContainer.h"

#include "effects/model/QorImpulseSlots.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace qor
{
/** The store of 100 numbered impulse slots: one file per slot ("impulse_NN.vnimp") in the
    store's folder and an XML index ("impulses.idx") with the slot names. Slots 0..5 have
    built-in sample impulses that come back whenever their files are missing.

    Audio files are imported into a slot through QorImpulseConvertor: the file is checked here,
    converted on the convertor's thread, and written into the slot on the message thread.

    Broadcasts a change after every change of a slot. The slot entries and the index are
    changed under the watcher's (recursive) lock, so the container reader and the factory reset
    may write slots from their own threads; everything else runs on the message thread. */
class QorImpulseManager : public juce::ChangeBroadcaster,
                          public QorImpulseConvertor::Listener,
                          public QorFileWatchThread::Listener,
                          public QorImpulseSlots
{
public:
    static constexpr int numSlots = 100;
    static constexpr int numBuiltInSlots = 6;
    static constexpr int firstBuiltInResource = 1280;

    struct Slot
    {
        juce::String name;
        std::int64_t lastModified = 0;
        std::int64_t size = 0;
    };

    /** Fills a block with one built-in resource; false leaves it as it was. */
    using ResourceProvider = std::function<bool (int number, juce::MemoryBlock& dest)>;

    /** Prepares the folder (a plain file in its place is deleted) and loads the index. The
        watcher is not started: the owner starts it once all its files are known. */
    explicit QorImpulseManager (const juce::File& impulsesFolder, ResourceProvider builtIns = {});
    ~QorImpulseManager() override;

    juce::File getImpulseFilePath (int slot) const;
    juce::File getIndexFile() const;

    /** The built-in sample of a slot, else the empty impulse; never null. [any] */
    std::shared_ptr<QorNamedMemBlock> getBuiltInImpulse (int slot) const;

    /** The slot's block read from its file; null for a slot outside 0..99 or a slot file that
        cannot be read. A missing built-in file is restored first. [any] */
    std::shared_ptr<QorNamedMemBlock> getImpulse (int slot) override;

    /** Writes the block into the slot (safely: temporary sibling, then rename); false for a null
        block, a slot outside 0..99, a block that is not a usable impulse (checkImpulse) or a
        failed write, all of which leave the slot as it was. error (if given) gets the reason.
        An empty block clears the slot. [any] */
    bool setImpulse (int slot, const std::shared_ptr<QorNamedMemBlock>& block, juce::Result* error = nullptr);

    /** Whether a block can live in a slot: empty (a cleared slot), or an impulse that decodes to
        1 or 2 channels of at least one non-silent frame, no longer than the import allows, with
        a head gain in (0, 1]. The failure carries the import's own message. [any] */
    static juce::Result checkImpulse (const QorNamedMemBlock& block);

    /** Stores the impulse section of a backup (slot i from entry i; null entries are left
        alone) once every block passed checkImpulse; otherwise nothing is stored and the result
        names the refused slots. A failed write stops there. [any] */
    juce::Result storeImpulses (const QorPresetContainer::ImpulseList& impulses);

    /** Empties the slot's file and names it "Empty"; with askUser only after the user confirmed
        (the question needs the application's message boxes; without them nothing is cleared). */
    void handleClearImpulse (int slot, bool askUser);

    /** Exchanges the contents of two slots (the impulses page's drag of one row onto another):
        their files, names and table entries. Both files are read first; slot u then gets t's
        bytes and slot t gets u's, each through the safe write (temporary sibling, then rename),
        and when the second write fails u gets its own bytes back. The table and the index change
        only when both writes succeeded; false (a slot outside 0..99, u equal to t, a slot file
        that cannot be read, a read-only slot file or a failed write) leaves both slots and the
        table as they were. A failed write is reported like every other. [message] */
    bool exchangeImpulses (int u, int t);

    // The catalogue's view of the slots (its effects menu). [message]
    int getNumImpulseSlots() const override { return (int) slots.size(); }
    juce::String getImpulseSlotName (int slot) const override;
    std::int64_t getImpulseSlotSize (int slot) const override;

    void loadIndex();
    void saveIndex();

    /** The settings key of the folder of the last chosen impulse file. */
    static constexpr const char* importFolderKey = "qor.impulses.dir";

    /** Opens the "Load impulse" dialog for the slot; a chosen file is imported into it. [message] */
    void handleImportImpulse (int slot);

    /** Remembers the slot in pendingImportSlot and asks the file-dialog service for an audio
        file, starting in the folder of the last chosen one. onChosen gets the answer (nothing
        when the dialog was dismissed); an answer to a replaced request, or one that arrives
        after the store has gone, is dropped. [message] */
    void chooseImpulseFile (int slot, std::function<void (std::optional<cmn::FileURL>)> onChosen);

    /** Checks the file (readable, at most 10 s) and starts its conversion into the slot; also
        the entry for files dropped on a slot. A refused file gets an error box. [message] */
    void importImpulse (int slot, const juce::String& path);

    /** Writes a finished conversion into its slot, or tells the user why it failed. [message] */
    void impulseConverted (bool userPressedCancel, QorImpulseConvertor& convertor) override;

    /** [message, tests] Called with each convertor before it is launched. */
    std::function<void (QorImpulseConvertor&)> prepareConvertor;

    bool hasPendingFileChooser() const noexcept { return fileChooser.has_value(); }
    int getPendingImportSlot() const noexcept { return pendingImportSlot; }

    void watchedFileChanged (int index) override; // [message]

    QorFileWatchThread& getFileWatcher() noexcept { return fileWatcher; }

    /** The translated name of an empty slot. */
    static juce::String emptyName();

    /** Where failures to write the store's files go: one message per failing operation,
        naming the file. By default the application's error box. [any] */
    std::function<void (const juce::String&)> showError;

    /** The slot entries; read by the impulses page, which may rename an entry and then call
        saveIndex and sendChangeMessage. */
    std::vector<Slot> slots;

private:
    /** Collects the write failures of one public operation and reports them once at its end;
        operations nest (saveIndex inside getImpulse), only the outermost reports. */
    class Operation;

    juce::File refreshSlotInfo (int slot, Slot& info);
    bool writeStoreFile (const juce::File& file, const juce::MemoryBlock& data);
    bool writeExchangedSlotFile (const juce::File& file, const juce::MemoryBlock& data);
    void reportFailures();

    juce::File impulsesFolder;
    ResourceProvider builtIns;
    QorFileWatchThread fileWatcher { 1 };
    std::optional<QorFileDialogService::Request> fileChooser; // the running "Load impulse" dialog [message]
    int pendingImportSlot = -1;                                // its slot [message]
    int fileChooserNumber = 0;                                 // which request may answer [message]
    std::set<QorImpulseConvertor*> runningConvertors;          // told when the store goes [message]

    // Guarded by the watcher's lock, like the slots.
    int operationDepth = 0;
    juce::String firstFailure;   // the first failed write of the running operation
    int numFailures = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorImpulseManager)
    JUCE_DECLARE_NON_COPYABLE (QorImpulseManager)
};

} // namespace qor
