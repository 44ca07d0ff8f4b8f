/*
 * Holds a list of recording files with their creation times, which a subclass fills through
 * setPaths when it loads and writes out when it saves. Edits look the file up with find, so they
 * act on its first entry. The modified flag tells the subclass that there is something to store:
 * edits raise it, and setPaths clears it, then raises it again for each path it drops.
 */
#include "transport/recorder/BaseRecorderHistory.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

namespace cmn
{
BaseRecorderHistory::~BaseRecorderHistory() = default;

std::vector<std::shared_ptr<BaseRecorderHistory::Item>>::iterator BaseRecorderHistory::find (const juce::File& file)
{
    // Paths compare as the file system compares them (juce::File's rule).
    return std::find_if (items.begin(), items.end(), [&] (const auto& item) { return juce::File (item->path) == file; });
}

void BaseRecorderHistory::removeFile (const juce::File& file)
{
    const auto found = find (file);
    if (found == items.end())
        return;
    items.erase (found);
    modified = true;
}

bool BaseRecorderHistory::addOrUpdate (const juce::File& file, juce::int64 time)
{
    const auto found = find (file);
    if (found != items.end())
    {
        (*found)->time = time;
        modified = true;
        return false;
    }
    items.push_back (std::make_shared<Item> (Item { file.getFullPathName(), time }));
    modified = true;
    return true;
}

juce::int64 BaseRecorderHistory::getCreationTime (const juce::File& file)
{
    // juce::File::getCreationTime gives the inode change time on Linux, which every rename or
    // permission change moves.
    struct statx info {};
    // The returned mask has to be tested before the birth time is used, because statx succeeds
    // even where the file system keeps none.
    if (::statx (AT_FDCWD, file.getFullPathName().toRawUTF8(), 0, STATX_BTIME | STATX_MTIME, &info) != 0)
        return 0;
    const auto& stamp = (info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime : info.stx_mtime;
    // Whole milliseconds: 12 s and 345678901 ns give 12345.
    return (juce::int64) stamp.tv_sec * 1000 + (juce::int64) stamp.tv_nsec / 1000000;
}

void BaseRecorderHistory::setPaths (const juce::StringArray& paths)
{
    items.clear();
    modified = false;
    for (const auto& path : paths)
    {
        // The absolute-path test comes first, since juce::File would resolve a relative path
        // against the working folder. A path failing any test gets time 0 and is dropped below,
        // like a file whose time cannot be read.
        const auto time = path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile()
                              ? getCreationTime (juce::File (path))
                              : 0;
        if (time < 1)
        {
            modified = true;
            continue;
        }
        items.push_back (std::make_shared<Item> (Item { path, time }));
    }
    // Stable, so files with equal times keep their stored order.
    std::stable_sort (items.begin(), items.end(), [] (const auto& a, const auto& b) { return a->time < b->time; });
}
} // namespace cmn
