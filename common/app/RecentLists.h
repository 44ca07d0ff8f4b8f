#pragma once

#include "common/core/FileURL.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <map>

namespace cmn
{
/** The recently used files and folders, one pair of lists per purpose key (most recent first,
    at most 10 each). File entries are FileURL texts decoded once (reopen them with
    FileURL::fromDecodedText); folder entries are full paths. Stored as the settings
    "recent_" + key + "_files" and "recent_" + key + "_dirs", blanks in the key written as "_",
    one entry per line. [message] */
class RecentLists
{
public:
    static constexpr int maxEntries = 10;

    /** Creates the key's two empty lists; a key already registered is left as it is. */
    void registerKey (const juce::String& key);

    /** Refills every registered list from the settings (lists without a stored text stay). */
    void restore (const juce::PropertySet& settings);

    /** Puts the file first (and its folder, for a local file) and writes both lists to the
        settings; nothing for an unregistered key. */
    void add (const juce::String& key, const FileURL& url, juce::PropertySet& settings);

    /** The most recent folder that still exists (missing ones are dropped from memory), else the
        fallback when it exists as a folder, else DialogFolder::getDefault() (the documents
        folder when it exists, else the home folder). */
    juce::File getRecentDirectory (const juce::String& key, const juce::File& fallback);

    /** The key's files list; an unregistered key gets a shared empty list. */
    juce::RecentlyOpenedFilesList& getFiles (const juce::String& key);

    /** The key's folders list; null for an unregistered key. */
    juce::RecentlyOpenedFilesList* findFolders (const juce::String& key);

    /** The entries of a list, most recent first. */
    static juce::StringArray entriesOf (const juce::RecentlyOpenedFilesList& list);

    static juce::String settingName (const juce::String& key, bool folders);

private:
    static void setEntries (juce::RecentlyOpenedFilesList& list, const juce::StringArray& entries);
    static void putFirst (juce::RecentlyOpenedFilesList& list, const juce::String& entry);

    std::map<juce::String, juce::RecentlyOpenedFilesList> files;
    std::map<juce::String, juce::RecentlyOpenedFilesList> folders;
};
} // namespace cmn
