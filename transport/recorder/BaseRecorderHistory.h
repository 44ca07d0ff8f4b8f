#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace cmn
{
/** The recordings the ideas recorder has made: one item per file with the file's creation
    time. A subclass stores the paths (load, save); the times always come from the files, so a
    recording deleted or moved elsewhere drops out at the next load. [message] */
class BaseRecorderHistory
{
public:
    struct Item
    {
        juce::String path;
        juce::int64 time = 0; // creation time, ms since 1970
    };

    virtual ~BaseRecorderHistory();

    /** Replaces the list from the store; false, list unchanged, when nothing is stored. */
    virtual bool load() = 0;
    /** Stores the list; clears the modified flag. */
    virtual bool save() = 0;

    /** Removes the first item of that file and marks the history modified; nothing when there
        is none. */
    void removeFile (const juce::File& file);
    /** Gives the first item of that file the time, or appends a new item; true when it
        appended. */
    bool addOrUpdate (const juce::File& file, juce::int64 time);

    const std::vector<std::shared_ptr<Item>>& getItems() const noexcept { return items; }
    bool isModified() const noexcept { return modified; }
    void setModified (bool isNowModified = true) noexcept { modified = isNowModified; }

    /** A file's creation time in ms since 1970: its birth time where the file system keeps one,
        else its modification time; 0 when it cannot be read. */
    static juce::int64 getCreationTime (const juce::File& file);

protected:
    /** Replaces the list with the paths that name existing files with a creation time of at
        least 1 ms, oldest first; marks the history modified when it dropped any. */
    void setPaths (const juce::StringArray& paths);

private:
    std::vector<std::shared_ptr<Item>>::iterator find (const juce::File& file);

    bool modified = false;
    std::vector<std::shared_ptr<Item>> items;
};
} // namespace cmn
