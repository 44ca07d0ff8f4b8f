#include "common/core/WriteDataToFile.h"

namespace cmn
{
bool writeDataToFile (const juce::File& file, const void* data, size_t size, juce::Result* error)
{
    if (data == nullptr)
        size = 0;

    file.getParentDirectory().createDirectory();
    juce::TemporaryFile temporary (file);

    {
        juce::FileOutputStream stream (temporary.getFile(), 8192);
        if (! stream.openedOk())
        {
            if (error != nullptr)
                *error = juce::Result::fail (stream.getStatus().getErrorMessage() + "!!!");
            return false;
        }

        bool written = size == 0 || stream.write (data, size);
        stream.flush();
        if (! written || stream.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace cmn
