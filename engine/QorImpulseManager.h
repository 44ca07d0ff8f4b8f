#pragma once

#include "engine/QorFileWatchThread.h"

#include "effects/model/QorImpulseSlots.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qor
{
/** The store of 100 numbered impulse slots: one file per slot ("impulse_NN.vnimp") in the
    store's folder and an XML index ("impulses.idx") with the slot names. Slots 0..5 have
    built-in sample impulses that come back whenever their files are missing.

    Broadcasts a change after every change of a slot. The slot entries and the index are
    changed under the watcher's (recursive) lock, so the container reader and the factory reset
    may write slots from their own threads; everything else runs on the message thread. */
class QorImpulseManager : public juce::ChangeBroadcaster,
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
        block, a slot outside 0..99 or a failed write, which leaves the slot as it was. [any] */
    bool setImpulse (int slot, const std::shared_ptr<QorNamedMemBlock>& block);

    /** Empties the slot's file and names it "Empty"; with askUser only after the user confirmed
        (the question needs the application's message boxes; without them nothing is cleared). */
    void handleClearImpulse (int slot, bool askUser);

    // The catalogue's view of the slots (its effects menu). [message]
    int getNumImpulseSlots() const override { return (int) slots.size(); }
    juce::String getImpulseSlotName (int slot) const override;
    std::int64_t getImpulseSlotSize (int slot) const override;

    void loadIndex();
    void saveIndex();

    void watchedFileChanged (int index) override; // [message]

    QorFileWatchThread& getFileWatcher() noexcept { return fileWatcher; }

    /** The translated name of an empty slot. */
    static juce::String emptyName();

    /** The slot entries; read by the impulses page, which may rename an entry and then call
        saveIndex and sendChangeMessage. */
    std::vector<Slot> slots;

private:
    juce::File refreshSlotInfo (int slot, Slot& info) const;
    static bool writeDataToFile (const juce::File& file, const juce::MemoryBlock& data);

    juce::File impulsesFolder;
    ResourceProvider builtIns;
    QorFileWatchThread fileWatcher { 1 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorImpulseManager)
    JUCE_DECLARE_NON_COPYABLE (QorImpulseManager)
};

} // namespace qor
