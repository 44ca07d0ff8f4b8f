/*
 * Moves preset records between files or streams and the container format. Reading passes from the
 * file to a stream, through the name check, to QorPresetContainer::read; the caller's impulse list
 * is filled only at the end. Writing composes the whole container in memory first and then hands
 * the bytes to the safe-write routine. Failures come back as a juce::Result for the caller to
 * show.
 */
#include "engine/QorFileManager.h"

#include "engine/QorImpulseManager.h"

#include "common/core/WriteDataToFile.h"
#include "common/core/PresetConstants.h"
#include "common/core/Version.h"
#include "effects/model/QorTranslation.h"

namespace qor
{
namespace
{
juce::String withName (const juce::String& message, const juce::String& name)
{
    return name.isEmpty() ? message : message + ": \"" + name + "\"";
}
} // namespace

QorFileManager::QorFileManager (QorImpulseManager* impulses, QorDevice* owner)
    : impulseStore (impulses), device (owner)
{
}

int QorFileManager::versionNumberOf (int major, int minor, int patch) noexcept
{
    // The patch has one decimal digit in the result: 1.4.12 becomes 100 + 40 + 1 = 141, where
    // adding 12 would give 152, the number of 1.5.2.
    if (patch >= 10)
        patch /= 10;
    return major * 100 + minor * 10 + patch;
}

int QorFileManager::getCurrentVersionNumber()
{
    const cmn::Version v;
    return versionNumberOf (v.major, v.minor, v.patch);
}

bool QorFileManager::hasAcceptedExtension (const juce::String& name)
{
    const auto dot = name.lastIndexOfChar ('.');
    // A dot before the last slash belongs to a folder: in "/a.b/lead" the dot is at 2 and the
    // slash at 4, so the name has no extension.
    if (dot < 0 || dot < name.lastIndexOfChar ('/'))
        return true;

    const auto extension = name.substring (dot + 1).trim();
    return extension.isEmpty()
        || extension.equalsIgnoreCase (presetFileExtension)
        || extension.equalsIgnoreCase (presetFileExtension + backupExtensionSuffix);
}

juce::Result QorFileManager::readPresetsFile (const juce::File& file, QorPresetInfoList& records,
                                              QorPresetContainer::ImpulseList* impulses) const
{
    juce::FileInputStream in (file);
    return readPresetsStream (in.openedOk() ? &in : nullptr, records, file.getFullPathName(), impulses);
}

juce::Result QorFileManager::readPresetsStream (juce::InputStream* stream, QorPresetInfoList& records,
                                                const juce::String& name, QorPresetContainer::ImpulseList* impulses) const
{
    if (impulses != nullptr)
        impulses->clear();

    if (stream == nullptr)
        return juce::Result::fail (withName ("Unable to read the file", name));

    if (! hasAcceptedExtension (name))
        return juce::Result::fail (withName ("Unsupported file format", name));

    QorPresetContainer::ReadResult header;
    QorPresetContainer::ImpulseList slots;
    // Slots are read into a local list, so a read that fails part-way leaves the caller's list
    // empty, as cleared above.
    const auto result = QorPresetContainer::read (*stream, records, header, impulses != nullptr ? &slots : nullptr);
    if (result.failed())
        return result;

    // Without the flag the caller's list stays empty, which a restore takes to mean that the
    // existing slots are kept.
    if (impulses != nullptr && header.hasImpulseFlag)
        *impulses = std::move (slots);

    return juce::Result::ok();
}

juce::Result QorFileManager::writePresetsFile (const juce::File& file, const QorPresetInfoList& records, bool withImpulses)
{
    QorPresetContainer::ImpulseSource source;
    if (impulseStore != nullptr)
        source = [this] (int slot) { return impulseStore->getImpulse (slot); };

    const auto data = QorPresetContainer::compose (records, getCurrentVersionNumber(), withImpulses, source);

    if (file.isDirectory())
        return juce::Result::fail (QorTranslation::translate ("Unable to open file for writing"));

    juce::Result error = juce::Result::ok();
    if (! cmn::writeDataToFile (file, data.getData(), data.getSize(), &error))
    {
        // The routine marks a file it could not open with "!!!" after the stream's reason; a
        // container reports that reason as the stream gives it.
        auto text = error.getErrorMessage();
        if (text.endsWith ("!!!"))
            text = text.dropLastCharacters (3);
        return juce::Result::fail (text.isNotEmpty() ? text : juce::String ("Write error!"));
    }

    return juce::Result::ok();
}

} // namespace qor
