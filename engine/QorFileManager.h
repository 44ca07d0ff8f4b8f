#pragma once

#include "engine/QorPresetContainer.h"

namespace qor
{
class QorImpulseManager;

/** Reads and writes preset containers: cell files, exported presets, backups and the factory
    presets. The impulse store (which may be absent) supplies the impulse section of a backup
    and receives the slots of a restored one. */
class QorFileManager
{
public:
    explicit QorFileManager (QorImpulseManager* impulses);
    virtual ~QorFileManager() = default;

    /** Reads the container in file, appending its records. With impulses given, a backup's
        impulse section is read into it (one entry per slot read, null for an empty one); the
        slots are handed back, never stored here: the caller stores them once it has checked
        the whole backup. A failed read hands back no slots. */
    juce::Result readPresetsFile (const juce::File& file, QorPresetInfoList& records,
                                  QorPresetContainer::ImpulseList* impulses = nullptr);

    /** Reads one container from stream (null fails); name gives the extension rule and the
        messages. Records read before a failure stay in records. */
    juce::Result readPresetsStream (juce::InputStream* stream, QorPresetInfoList& records,
                                    const juce::String& name, QorPresetContainer::ImpulseList* impulses = nullptr);

    /** Writes the records (and, withImpulses, the 100 slots) to file through the safe-write
        routine: a failed write leaves the previous file intact and no new file behind. The
        error is "Write error!", or the file stream's own text when the file cannot be opened. */
    juce::Result writePresetsFile (const juce::File& file, const QorPresetInfoList& records, bool withImpulses);

    /** major x 100 + minor x 10 + patch, a patch of 10 or more divided by 10 first. */
    static int versionNumberOf (int major, int minor, int patch) noexcept;
    /** The version number of this program, written into every container. */
    static int getCurrentVersionNumber();

    /** Whether a file name passes the extension rule: no extension, or "vndvo" or
        "vndvo_Backup" in any case, trimmed. */
    static bool hasAcceptedExtension (const juce::String& name);

private:
    QorImpulseManager* impulseStore;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorFileManager)
    JUCE_DECLARE_NON_COPYABLE (QorFileManager)
};

} // namespace qor
