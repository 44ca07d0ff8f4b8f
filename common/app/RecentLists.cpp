/*
 * Keeps a files list and a folders list per key in two maps that registerKey fills together. A
 * list is changed by taking its entries out as text, editing them and refilling it. The settings
 * are read by restore and written by add alone, so keys must be registered before restore for
 * their stored entries to come back.
 */
#include "common/app/RecentLists.h"

#include "common/core/DialogFolder.h"

namespace cmn
{
namespace
{
juce::RecentlyOpenedFilesList makeList()
{
    juce::RecentlyOpenedFilesList list;
    list.setMaxNumberOfItems (RecentLists::maxEntries);
    return list;
}
} // namespace

juce::String RecentLists::settingName (const juce::String& key, bool isFolders)
{
    // With the key "My Songs" the files go to "recent_My_Songs_files" and the folders to
    // "recent_My_Songs_dirs".
    return "recent_" + key.replaceCharacter (' ', '_') + (isFolders ? "_dirs" : "_files");
}

juce::StringArray RecentLists::entriesOf (const juce::RecentlyOpenedFilesList& list)
{
    const auto text = list.toString();
    return text.isEmpty() ? juce::StringArray() : juce::StringArray::fromLines (text);
}

void RecentLists::setEntries (juce::RecentlyOpenedFilesList& list, const juce::StringArray& entries)
{
    list.clear();
    if (! entries.isEmpty())
        list.restoreFromString (entries.joinIntoString ("\n"));
}

void RecentLists::registerKey (const juce::String& key)
{
    // Without this check a second registration would replace filled lists with empty ones.
    if (files.count (key) != 0)
        return;
    files[key] = makeList();
    folders[key] = makeList();
}

void RecentLists::restore (const juce::PropertySet& settings)
{
    for (auto* map : { &files, &folders })
    {
        for (auto& [key, list] : *map)
        {
            // The address of the map being walked tells whether the folders' or the files' setting
            // is read.
            const auto text = settings.getValue (settingName (key, map == &folders)).trim();
            if (text.isNotEmpty())
                list.restoreFromString (text);
        }
    }
}

void RecentLists::putFirst (juce::RecentlyOpenedFilesList& list, const juce::String& entry)
{
    auto entries = entriesOf (list);
    // Removed first, so a reused entry moves to the front instead of appearing twice; the
    // comparison is case-sensitive. A new entry on a full list makes eleven, and the refill drops
    // the last, the oldest.
    entries.removeString (entry);
    entries.insert (0, entry);
    setEntries (list, entries);
}

void RecentLists::add (const juce::String& key, const FileURL& url, juce::PropertySet& settings)
{
    const auto fileList = files.find (key);
    const auto folderList = folders.find (key);
    if (fileList == files.end() || folderList == folders.end())
        return;

    // A URL that is not a local file has no folder to remember, so it leaves the folders list as
    // it was.
    putFirst (fileList->second, url.toDecodedString());
    if (url.isLocalFile())
        putFirst (folderList->second, url.getLocalFile().getParentDirectory().getFullPathName());

    settings.setValue (settingName (key, false), fileList->second.toString());
    settings.setValue (settingName (key, true), folderList->second.toString());
}

juce::File RecentLists::getRecentDirectory (const juce::String& key, const juce::File& fallback)
{
    const auto it = folders.find (key);
    if (it != folders.end())
    {
        auto entries = entriesOf (it->second);
        // Runs backwards so that a removal does not shift the entries still to be checked.
        for (int i = entries.size(); --i >= 0;)
            if (entries[i].isEmpty() || ! juce::File::isAbsolutePath (entries[i]) || ! juce::File (entries[i]).exists())
                entries.remove (i);

        // Only the list in memory is pruned; the settings keep the dropped folders until the next
        // add for this key.
        setEntries (it->second, entries);
        if (! entries.isEmpty())
            return juce::File (entries[0]);
    }

    return DialogFolder::existingOrDefault (fallback);
}

juce::RecentlyOpenedFilesList& RecentLists::getFiles (const juce::String& key)
{
    const auto it = files.find (key);
    if (it != files.end())
        return it->second;

    static juce::RecentlyOpenedFilesList none = makeList();
    // Emptied at each call, since an earlier caller may have added to this shared list.
    none.clear();
    return none;
}

juce::RecentlyOpenedFilesList* RecentLists::findFolders (const juce::String& key)
{
    const auto it = folders.find (key);
    return it != folders.end() ? &it->second : nullptr;
}
} // namespace cmn
