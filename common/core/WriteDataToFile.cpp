/*
 * Writes whole files through a temporary sibling and explains why such a write would fail. The two
 * functions share no state. describeWriteFailure looks at the disk afresh, so it reports what
 * holds when it is called, not what held during a write.
 */
#include "common/core/WriteDataToFile.h"

#include <sys/statvfs.h>
#include <unistd.h>

namespace cmn
{
bool writeDataToFile (const juce::File& file, const void* data, size_t size, juce::Result* error)
{
    if (data == nullptr)
        size = 0;

    file.getParentDirectory().createDirectory();
    juce::TemporaryFile temporary (file);

    {
        // The inner block closes the stream before the temporary takes the target's place.
        juce::FileOutputStream stream (temporary.getFile(), 8192);
        if (! stream.openedOk())
        {
            if (error != nullptr)
                *error = juce::Result::fail (stream.getStatus().getErrorMessage() + "!!!");
            return false;
        }

        bool written = size == 0 || stream.write (data, size);
        stream.flush();
        // Bytes may wait in the 8192-byte buffer, so a failure can show only after the flush.
        if (! written || stream.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

juce::String describeWriteFailure (const juce::File& file)
{
    // The nearest folder that exists: a missing folder is made by the write, unless a plain file
    // stands where one of the folders belongs.
    auto folder = file.getParentDirectory();
    // exists is also true for a plain file, which isDirectory then catches. The root is its own
    // parent, which ends the climb.
    while (! folder.exists() && folder != folder.getParentDirectory())
        folder = folder.getParentDirectory();
    if (! folder.isDirectory())
        return "the folder " + file.getParentDirectory().getFullPathName().quoted()
               + " cannot be made: " + folder.getFullPathName().quoted() + " is a file";

    struct statvfs disk {};
    if (::statvfs (folder.getFullPathName().toRawUTF8(), &disk) == 0)
    {
        if ((disk.f_flag & ST_RDONLY) != 0)
            return "the disk is read-only";
        if (disk.f_bavail == 0)
            return "the disk is full";
    }

    // An existing file is tested itself, a missing one through the nearest folder found.
    const auto& target = file.exists() ? file : folder;
    if (::access (target.getFullPathName().toRawUTF8(), W_OK) != 0)
        return "permission denied";
    return {};
}
} // namespace cmn
