#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace qor::test
{
/** A small real file system for the life of the object: a tmpfs mounted on a fresh temporary
    folder, which fill() makes full, so that writes fail the way they do on a full disk. Mounting
    needs the superuser; without it the folder is an ordinary one and fill() injects the failure
    instead: the process's file-size limit drops to 0, so every write of data into a regular file
    fails (creating an empty file still works, as on a full tmpfs). */
class SmallDisk
{
public:
    explicit SmallDisk (int kilobytes)
    {
        folder.createDirectory();
        const auto options = "size=" + juce::String (kilobytes) + "k";
        mounted = ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, options.toRawUTF8()) == 0;
    }

    ~SmallDisk()
    {
        release();
        if (mounted)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
        folder.deleteRecursively();
    }

    bool isMounted() const noexcept { return mounted; }

    /** Writes a filler file until the file system refuses more: every later write of data fails
        with "no space left". */
    void fill()
    {
        if (! mounted)
        {
            // Never fill a real disk: refuse the writes instead.
            if (! limited && ::getrlimit (RLIMIT_FSIZE, &previousLimit) == 0)
            {
                previousHandler = ::signal (SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead
                rlimit none = previousLimit;
                none.rlim_cur = 0;
                limited = ::setrlimit (RLIMIT_FSIZE, &none) == 0;
            }
            return;
        }
        const auto path = folder.getChildFile (".filler").getFullPathName();
        const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0)
            return;
        const std::vector<char> chunk (4096, 'f');
        for (;;)
        {
            if (::write (fd, chunk.data(), chunk.size()) > 0)
                continue;
            if (::write (fd, chunk.data(), 1) <= 0) // the last partial page
                break;
        }
        ::close (fd);
    }

    /** Remounts the file system read-only, so that every write there fails as on a folder the
        user may not write (which a superuser could still write). False when it is not mounted. */
    bool makeReadOnly()
    {
        return mounted && ::mount (nullptr, folder.getFullPathName().toRawUTF8(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    /** Makes a read-only file system writable again. */
    void makeWritable()
    {
        if (mounted)
            ::mount (nullptr, folder.getFullPathName().toRawUTF8(), nullptr, MS_REMOUNT, nullptr);
    }

    /** Gives the space back. */
    void release()
    {
        if (limited)
        {
            ::setrlimit (RLIMIT_FSIZE, &previousLimit);
            ::signal (SIGXFSZ, previousHandler);
            limited = false;
        }
        folder.getChildFile (".filler").deleteFile();
    }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("qor_small_disk", "");

private:
    bool mounted = false;
    bool limited = false;
    rlimit previousLimit {};
    void (*previousHandler) (int) = SIG_DFL;
};

/** Every file below folder (the filler excepted) with its bytes, to prove that nothing stored
    changed. The bytes are kept as strings: JUCE compares two empty memory blocks (an empty
    impulse slot's file) with memcmp of null pointers. */
inline std::vector<std::pair<juce::String, std::string>> snapshotOf (const juce::File& folder)
{
    std::vector<std::pair<juce::String, std::string>> files;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        if (file.getFileName() == ".filler")
            continue;
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        files.emplace_back (file.getRelativePathFrom (folder), std::string (data.begin(), data.end()));
    }
    std::sort (files.begin(), files.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
    return files;
}
} // namespace qor::test
