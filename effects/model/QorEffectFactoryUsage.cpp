// Favourite ranks and the recently-used list: changed by the effects page and the chain editor,
// kept in two small XML files of the owner's data folder (the shared folder of the installed
// editions), named after the device's edition: "Dravo.rank" and "Dravo.recent".
#include "effects/model/QorEffectFactory.h"

#include "common/core/GuardedXmlReader.h"
#include "common/core/PresetConstants.h"
#include "common/core/WriteDataToFile.h"

namespace qor
{
const char* const QorEffectFactory::rankFileName = "Dravo.rank";
const char* const QorEffectFactory::recentFileName = "Dravo.recent";

// Type id 0x003E0000 has the hexadecimal digits "3e0000", which are padded to eight and stored as
// "0x003e0000".
juce::String QorEffectFactory::formatUsageId (std::int32_t typeId)
{
    return "0x" + juce::String::toHexString ((juce::uint32) typeId).paddedLeft ('0', 8);
}

std::int32_t QorEffectFactory::parseUsageId (const juce::String& text)
{
    const auto t = text.trim();
    // The digits are read as 64 bits and cut down to the low 32, so an id with its top bit set
    // comes back as the same negative number: "0xfffffffe" gives -2. Text without a number gives
    // 0.
    if (t.startsWithIgnoreCase ("0x"))
        return (std::int32_t) (juce::uint32) t.substring (2).getHexValue64();
    return t.getIntValue();
}

void QorEffectFactory::setEffectRank (std::int32_t typeId, std::int32_t rank)
{
    const auto entry = effects.find (typeId);
    if (entry == effects.end() || entry->second == nullptr || entry->second->rank == rank)
        return;

    const auto clamped = juce::jlimit (0, QorEffectInfo::maxRank, rank);
    entry->second->rank = clamped;
    // Removing before inserting keeps the id unique and moves it to the front on a change of rank:
    // with favourites A, B, a new rank above 0 for B gives B, A. Rank 0 only removes it.
    favourites.removeAllInstancesOf (typeId);
    if (clamped > 0)
        favourites.insert (0, typeId);

    juce::XmlElement root (effectUsageRootTag);
    // The file holds ranks, not the order of the favourites. After loadEffectUsage they therefore
    // stand in ascending type id, whatever order they had in the session.
    for (const auto& [id, fx] : effects) // a std::map: ascending type id
    {
        if (fx != nullptr && fx->rank > 0)
        {
            auto* child = root.createNewChildElement (effectRankTag);
            child->setAttribute (effectUsageIdAttribute, formatUsageId (id));
            child->setAttribute (effectUsageValueAttribute, fx->rank);
        }
    }
    writeUsageFile (rankFileName, root);
    postNotification (true);
}

void QorEffectFactory::addRecentlyUsedEffect (std::int32_t typeId)
{
    // An effect already at the front changes nothing, so repeated use causes no file write and no
    // notification.
    if (! recentlyUsed.isEmpty() && recentlyUsed.getFirst() == typeId)
        return;

    const auto entry = effects.find (typeId);
    if (entry == effects.end() || entry->second == nullptr || ! entry->second->visible)
        return;

    // The old position is removed first, so an effect used again moves to the front instead of
    // appearing twice. Only a new id can lengthen the list, and the oldest entry at the end then
    // drops off.
    recentlyUsed.removeAllInstancesOf (typeId);
    recentlyUsed.insert (0, typeId);
    if (recentlyUsed.size() > maxRecentlyUsed)
        recentlyUsed.removeRange (maxRecentlyUsed, recentlyUsed.size() - maxRecentlyUsed);

    juce::XmlElement root (effectUsageRootTag);
    for (const auto id : recentlyUsed)
        root.createNewChildElement (recentEffectTag)->setAttribute (effectUsageIdAttribute, formatUsageId (id));

    writeUsageFile (recentFileName, root);
    postNotification (false);
}

void QorEffectFactory::writeUsageFile (const char* fileName, const juce::XmlElement& root) const
{
    const auto folder = owner != nullptr ? owner->getDataFolder() : juce::File();
    // Without an owner or a usable folder nothing is written; the change still holds in memory and
    // the caller still notifies the listeners.
    if (folder == juce::File() || ! folder.createDirectory().wasOk())
        return;

    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";

    // Through the safe-write routine: a failed write (a full disk) keeps the previous list
    // instead of renaming an incomplete file over it.
    const auto text = root.toString (format);
    // The byte count leaves out the terminating zero, so the file ends with the XML text. The
    // string must stay alive during the call, because the raw pointer refers to its storage.
    cmn::writeDataToFile (folder.getChildFile (fileName), text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Needs the catalogue to be loaded, since ids without an entry are dropped. The two files are read
// independently, so a damaged one does not keep the other from loading. No notification is posted;
// the caller has to refresh what it shows.
juce::Result QorEffectFactory::loadEffectUsage (const juce::File& folder)
{
    juce::StringArray problems;
    const auto readRoot = [&folder, &problems] (const char* fileName) -> std::unique_ptr<juce::XmlElement> {
        const auto file = folder.getChildFile (fileName);
        if (! file.existsAsFile())
            return nullptr;

        auto error = juce::Result::ok();
        auto xml = cmn::GuardedXmlReader::parseFile (file, effectUsageRootTag, error);
        // A missing file was handled above and is no problem; only a file that exists but cannot
        // be parsed adds a message. It is moved aside here, so the next save does not overwrite
        // it.
        if (xml == nullptr)
            problems.add (cmn::GuardedXmlReader::setAsideMessage (file, cmn::GuardedXmlReader::moveAside (file), error));
        return xml;
    };

    favourites.clearQuick();
    if (const auto xml = readRoot (rankFileName))
    {
        for (auto* child : xml->getChildWithTagNameIterator (effectRankTag))
        {
            const auto id = parseUsageId (child->getStringAttribute (effectUsageIdAttribute));
            const auto entry = effects.find (id);
            if (entry == effects.end() || entry->second == nullptr)
                continue;

            // A value outside the range is clamped rather than rejected: -3 becomes 0, and the
            // effect then does not join the favourites.
            entry->second->rank = juce::jlimit (0, QorEffectInfo::maxRank, child->getIntAttribute (effectUsageValueAttribute));
            if (entry->second->rank >= 1)
                favourites.add (id);
        }
    }

    recentlyUsed.clearQuick();
    if (const auto xml = readRoot (recentFileName))
    {
        for (auto* child : xml->getChildWithTagNameIterator (recentEffectTag))
        {
            const auto id = parseUsageId (child->getStringAttribute (effectUsageIdAttribute));
            // The file runs from newest to oldest, so stopping at the limit keeps the most recent
            // entries.
            if (effects.count (id) != 0 && recentlyUsed.size() < maxRecentlyUsed)
                recentlyUsed.add (id);
        }
    }

    return problems.isEmpty() ? juce::Result::ok() : juce::Result::fail (problems.joinIntoString ("\n"));
}

// The listeners run later on the message thread, after the calling method has returned, and so see
// the finished lists. The factory may be destroyed in between; the weak reference then gives null
// and the call does nothing, where a captured this pointer would dangle.
void QorEffectFactory::postNotification (bool favouritesChange)
{
    juce::WeakReference<QorEffectFactory> weak (this);
    juce::MessageManager::callAsync ([weak, favouritesChange] {
        if (auto* factory = weak.get())
        {
            if (favouritesChange)
                factory->listeners.call ([] (Listener& l) { l.favoritesChanged(); });
            else
                factory->listeners.call ([] (Listener& l) { l.recentlyUsedChanged(); });
        }
    });
}

} // namespace qor
