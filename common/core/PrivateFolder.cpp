/*
 * Creates or adopts a directory, checking what is there before changing its mode.
 */
#include "common/core/PrivateFolder.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace cmn
{
bool makePrivateFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName().toRawUTF8();
    if (::mkdir (path, 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    // lstat describes a link itself, so a link to a folder fails S_ISDIR.
    if (::lstat (path, &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::getuid())
        return false;
    return ::chmod (path, 0700) == 0;
}
} // namespace cmn
