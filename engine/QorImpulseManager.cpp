#include "engine/QorImpulseManager.h"

#include "common/app/AppBase.h"
#include "common/app/WriteDataToFile.h"
#include "common/core/GuardedXmlReader.h"
#include "common/core/ResourceStore.h"
#include "effects/model/QorTranslation.h"

namespace qor
{
namespace
{
const char* const indexFileName = "impulses.idx";
const char* const builtInNames[QorImpulseManager::numBuiltInSlots] = {
    "Cab IR Sample1", "Cab IR Sample2", "Cab IR Sample3",
    "Cab IR Sample4", "Rev IR Sample5", "Rev IR Sample6"
};

juce::String cellTag (int slot)
{
    return "cell" + juce::String (slot).paddedLeft ('0', 3);
}
} // namespace

QorImpulseManager::QorImpulseManager (const juce::File& folder, ResourceProvider provider)
    : impulsesFolder (folder), builtIns (std::move (provider))
{
    if (! builtIns)
        builtIns = [] (int number, juce::MemoryBlock& dest) { return cmn::loadResource (number, dest); };

    if (impulsesFolder.existsAsFile())
        impulsesFolder.deleteFile();
    if (! impulsesFolder.isDirectory())
        impulsesFolder.createDirectory();

    loadIndex();
    fileWatcher.addListener (this);
}

QorImpulseManager::~QorImpulseManager()
{
    fileWatcher.removeListener (this);
    fileWatcher.stop();
    masterReference.clear();
}

juce::String QorImpulseManager::emptyName()
{
    return QorTranslation::translate ("Empty");
}

juce::File QorImpulseManager::getImpulseFilePath (int slot) const
{
    return impulsesFolder.getChildFile ("impulse_" + juce::String (slot).paddedLeft ('0', 2) + ".vnimp");
}

juce::File QorImpulseManager::getIndexFile() const
{
    return impulsesFolder.getChildFile (indexFileName);
}

std::shared_ptr<QorNamedMemBlock> QorImpulseManager::getBuiltInImpulse (int slot) const
{
    if (slot >= 0 && slot < numBuiltInSlots)
    {
        juce::MemoryBlock data;
        if (builtIns (firstBuiltInResource + slot, data) && data.getSize() > 0)
            return std::make_shared<QorNamedMemBlock> (builtInNames[slot], data);
    }

    return std::make_shared<QorNamedMemBlock> (emptyName(), juce::MemoryBlock());
}

bool QorImpulseManager::writeDataToFile (const juce::File& file, const juce::MemoryBlock& data)
{
    return cmn::writeDataToFile (file, data.getData(), data.getSize());
}

juce::File QorImpulseManager::refreshSlotInfo (int slot, Slot& info) const
{
    info.name = info.name.trim();
    auto file = getImpulseFilePath (slot);

    if (! file.existsAsFile())
    {
        const auto builtIn = getBuiltInImpulse (slot);
        info.name = builtIn->getName();
        if (file.create().wasOk() && builtIn->getData().getSize() > 0)
            writeDataToFile (file, builtIn->getData());
    }

    if (file.existsAsFile())
    {
        info.lastModified = QorFileWatchThread::readModificationTime (file.getFullPathName());
        info.size = file.getSize();
        if (info.name.isEmpty())
            info.name = file.getFileNameWithoutExtension();
        return file;
    }

    info = { emptyName(), 0, 0 };
    return {};
}

void QorImpulseManager::loadIndex()
{
    const juce::ScopedLock sl (fileWatcher.getLock());
    slots.clear();

    const auto index = getIndexFile();
    if (! index.existsAsFile())
    {
        saveIndex();
        return;
    }

    auto error = juce::Result::ok();
    const auto root = cmn::GuardedXmlReader::parseFile (index, "impulses", error, true);
    if (root == nullptr)
    {
        // A damaged index is kept as a ".bad" sibling, the user is told once, and a fresh index
        // is built from the slot files.
        const auto movedTo = cmn::GuardedXmlReader::moveAside (index);
        if (auto* app = cmn::AppBase::getInstance())
            app->showErrorMessage (juce::Result::fail (cmn::GuardedXmlReader::setAsideMessage (index, movedTo, error)));
        saveIndex();
        return;
    }

    for (int slot = 0; slot < numSlots; ++slot)
    {
        Slot info;
        refreshSlotInfo (slot, info);

        const auto tag = cellTag (slot);
        for (auto* child : root->getChildIterator())
        {
            if (child->getTagName().equalsIgnoreCase (tag))
            {
                if (child->hasAttribute ("name"))
                    info.name = child->getStringAttribute ("name");
                break;
            }
        }

        slots.push_back (info);
    }

    fileWatcher.setWatchedFile (0, index);
}

void QorImpulseManager::saveIndex()
{
    const juce::ScopedLock sl (fileWatcher.getLock());
    juce::XmlElement root ("impulses");

    for (int slot = 0; slot < numSlots; ++slot)
    {
        if ((int) slots.size() <= slot)
            slots.emplace_back();

        auto& info = slots[(size_t) slot];
        refreshSlotInfo (slot, info);

        auto* child = root.createNewChildElement (cellTag (slot));
        child->setAttribute ("name", info.name);
        child->setAttribute ("lmd", juce::String::toHexString ((juce::int64) info.lastModified));
        child->setAttribute ("size", juce::String::toHexString ((juce::int64) info.size));
    }

    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 200;
    format.newLineChars = "\r\n";

    juce::MemoryOutputStream out;
    out.writeString (root.toString (format));

    const auto index = getIndexFile();
    writeDataToFile (index, out.getMemoryBlock());
    fileWatcher.setWatchedFile (0, index);
}

std::shared_ptr<QorNamedMemBlock> QorImpulseManager::getImpulse (int slot)
{
    if (slot < 0 || slot >= numSlots)
        return nullptr;

    const juce::ScopedLock sl (fileWatcher.getLock());
    if ((int) slots.size() < numSlots)
        saveIndex();

    auto& stored = slots[(size_t) slot];
    auto info = stored;
    const auto file = refreshSlotInfo (slot, info);

    std::shared_ptr<QorNamedMemBlock> block;
    if (info.size > 0)
    {
        juce::MemoryBlock data;
        if (! file.loadFileAsData (data))
            return nullptr;
        block = std::make_shared<QorNamedMemBlock> (info.name, data);
    }
    else
    {
        block = std::make_shared<QorNamedMemBlock> (emptyName(), juce::MemoryBlock());
    }

    if (info.name != stored.name || info.lastModified != stored.lastModified || info.size != stored.size)
    {
        stored = info;
        saveIndex();
    }

    return block;
}

juce::String QorImpulseManager::getImpulseSlotName (int slot) const
{
    return juce::isPositiveAndBelow (slot, (int) slots.size()) ? slots[(size_t) slot].name : juce::String();
}

std::int64_t QorImpulseManager::getImpulseSlotSize (int slot) const
{
    return juce::isPositiveAndBelow (slot, (int) slots.size()) ? slots[(size_t) slot].size : 0;
}

bool QorImpulseManager::setImpulse (int slot, const std::shared_ptr<QorNamedMemBlock>& block)
{
    if (block == nullptr || slot < 0 || slot >= numSlots)
        return false;

    {
        const juce::ScopedLock sl (fileWatcher.getLock());
        const auto file = getImpulseFilePath (slot);
        if (! writeDataToFile (file, block->getData()))
            return false;

        if ((int) slots.size() < numSlots)
            slots.resize ((size_t) numSlots);

        slots[(size_t) slot].name = block->getName();
        slots[(size_t) slot].lastModified = QorFileWatchThread::readModificationTime (file.getFullPathName());
        saveIndex();
    }

    sendChangeMessage();
    return true;
}

void QorImpulseManager::handleClearImpulse (int slot, bool askUser)
{
    if (slot < 0 || slot >= numSlots)
        return;

    if (askUser)
    {
        struct AskUserModalCallback final : juce::ModalComponentManager::Callback
        {
            AskUserModalCallback (QorImpulseManager& m, int s) : manager (&m), slot (s) {}
            void modalStateFinished (int result) override
            {
                if (result == 1 && manager != nullptr)
                    manager->handleClearImpulse (slot, false);
            }
            juce::WeakReference<QorImpulseManager> manager;
            int slot;
        };

        if (auto* app = cmn::AppBase::getInstance())
            app->showAskUser (QorTranslation::translate ("Are you sure you want to delete the selected IRs?"),
                              new AskUserModalCallback (*this, slot), QorTranslation::translate ("OK"));
        return;
    }

    setImpulse (slot, std::make_shared<QorNamedMemBlock> (emptyName(), juce::MemoryBlock()));
}

void QorImpulseManager::watchedFileChanged (int)
{
    loadIndex();
    sendChangeMessage();
}

} // namespace qor
