#include "engine/QorImpulseManager.h"

#include "common/audio/AudioFormats.h"
#include "common/core/DialogFolder.h"
#include "common/core/GuardedXmlReader.h"
#include "common/core/ResourceStore.h"
#include "common/core/StreamText.h"
#include "common/core/Version.h"
#include "common/core/WriteDataToFile.h"
#include "effects/amps/QorImpulseBlock.h"
#include "effects/model/QorTranslation.h"
#include "engine/QorEngineServices.h"
#include "engine/QorProgressTaskRunner.h"

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include <sys/stat.h>

namespace qor
{
namespace
{
const char* const indexFileName = "impulses.idx";
const char* const builtInNames[QorImpulseManager::numBuiltInSlots] = {
    "Cab IR Sample1", "Cab IR Sample2", "Cab IR Sample3",
    "Cab IR Sample4", "Rev IR Sample5", "Rev IR Sample6"
};

constexpr double maxImpulseSeconds = 10.0;

juce::String cellTag (int slot)
{
    return "cell" + juce::String (slot).paddedLeft ('0', 3);
}

/** The text of a failed write: the stream's own reason, or the generic one when the routine
    gives none (a write or rename that failed after the file was opened). */
juce::String writeFailureText (const juce::Result& error)
{
    auto text = error.getErrorMessage();
    if (text.endsWith ("!!!"))
        text = text.dropLastCharacters (3);
    return text.isNotEmpty() ? text : juce::String ("Write error!");
}

/** The write failure last told for each store folder, shared by every store of the process: a
    store rebuilt on the same folder (the device reopened) does not tell it again. [any] */
class ToldFailures
{
public:
    /** True when the reason is news for the folder (and records it). */
    bool tell (const juce::File& folder, const juce::String& reason)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        auto& told = reasons[folder.getFullPathName()];
        if (told == reason)
            return false;
        told = reason;
        return true;
    }

    void forget (const juce::File& folder)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        reasons.erase (folder.getFullPathName());
    }

private:
    std::mutex mutex;
    std::map<juce::String, juce::String> reasons;
};

ToldFailures& toldFailures()
{
    static ToldFailures told;
    return told;
}

juce::String appProductName()
{
    if (auto* services = QorEngineServices::getInstalled())
        return services->getProductName();
    return cmn::Version().productName;
}
} // namespace

class QorImpulseManager::Operation
{
public:
    explicit Operation (QorImpulseManager& m) : manager (m), lock (m.fileWatcher.getLock()) { ++manager.operationDepth; }

    ~Operation()
    {
        if (--manager.operationDepth == 0)
            manager.reportFailures();
    }

private:
    QorImpulseManager& manager;
    const juce::ScopedLock lock;

    JUCE_DECLARE_NON_COPYABLE (Operation)
};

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
    // A conversion still running finds no store to write into.
    for (auto* convertor : runningConvertors)
        convertor->removeListener (this);
    runningConvertors.clear();
    fileChooser.reset();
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

bool QorImpulseManager::writeStoreFile (const juce::File& file, const juce::MemoryBlock& data)
{
    juce::Result error = juce::Result::ok();
    if (cmn::writeDataToFile (file, data.getData(), data.getSize(), &error))
        return true;

    if (numFailures++ == 0)
        firstFailure = writeFailureText (error) + "\n" + file.getFullPathName();
    return false;
}

void QorImpulseManager::reportFailures()
{
    if (numFailures == 0)
        return;

    // Several files of one operation failed together (a full disk, a folder in the way): one
    // message naming the folder rather than one per file.
    auto message = firstFailure;
    if (numFailures > 1)
        message = firstFailure.upToFirstOccurrenceOf ("\n", false, false) + "\n" + impulsesFolder.getFullPathName();
    numFailures = 0;
    firstFailure.clear();

    // The same reason again (every refresh retries a missing slot file, each slot asked for
    // tries its own file, a store rebuilt on the same folder starts over) is not shown again
    // until a write of the index has succeeded.
    if (! toldFailures().tell (impulsesFolder, message.upToFirstOccurrenceOf ("\n", false, false)))
        return;

    juce::WeakReference<QorImpulseManager> weak (this);
    juce::MessageManager::callAsync ([weak, message] {
        auto* self = weak.get();
        if (self != nullptr && self->showError)
            self->showError (message);
        else if (auto* services = QorEngineServices::getInstalled())
            services->showErrorMessage (juce::Result::fail (message));
    });
}

juce::File QorImpulseManager::refreshSlotInfo (int slot, Slot& info)
{
    info.name = info.name.trim();
    auto file = getImpulseFilePath (slot);

    if (! file.existsAsFile())
    {
        // One safe write with the whole content: a slot file never exists empty in place of
        // its sample, so a failed write leaves no file that would later pass for a cleared slot.
        const auto builtIn = getBuiltInImpulse (slot);
        info.name = builtIn->getName();
        writeStoreFile (file, builtIn->getData());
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
    const Operation operation (*this);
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
        if (auto* services = QorEngineServices::getInstalled())
            services->showErrorMessage (juce::Result::fail (cmn::GuardedXmlReader::setAsideMessage (index, movedTo, error)));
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
    const Operation operation (*this);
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

    // Recorded whether or not the write succeeded: an index that could not be written is not
    // reported as changed (and rewritten) at every sweep of the watcher.
    const auto index = getIndexFile();
    if (writeStoreFile (index, out.getMemoryBlock()))
        toldFailures().forget (impulsesFolder);
    fileWatcher.markWatchedFile (0, index);
}

std::shared_ptr<QorNamedMemBlock> QorImpulseManager::getImpulse (int slot)
{
    if (slot < 0 || slot >= numSlots)
        return nullptr;

    const Operation operation (*this);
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

juce::Result QorImpulseManager::checkImpulse (const QorNamedMemBlock& block)
{
    const auto& data = block.getData();
    if (data.getSize() == 0)
        return juce::Result::ok(); // the empty impulse: a cleared slot

    const auto unknownFormat = juce::Result::fail (
        QorTranslation::translate ("Audio file import failed due to unknown audio file format!"));

    const auto head = QorImpulseBlock::parseHead (data.getData(), data.getSize());
    if (! head.valid)
        return unknownFormat;

    if (head.hasGain)
    {
        // The importer stores at most 0.5; the effects would apply anything up to their cap.
        float gain = 0.0f;
        std::memcpy (&gain, static_cast<const char*> (data.getData()) + 5, sizeof (gain));
        if (! (gain > 0.0f && gain <= 1.0f))
            return unknownFormat;
    }

    const auto decoded = QorImpulseBlock::decode (data.getData(), data.getSize());
    if (! decoded.readable || decoded.numChannels < 1 || decoded.numChannels > QorImpulseBlock::maxChannels
        || decoded.samples.getNumSamples() < 1 || decoded.sampleRate <= 0.0)
        return unknownFormat;

    if (decoded.samples.getNumSamples() / decoded.sampleRate > maxImpulseSeconds)
        return juce::Result::fail (QorTranslation::translate ("Audio file import failed due to the impulse is too long! "
                                                              "_APP_ allows impulses up to ")
                                       .replace ("_APP_", appProductName())
                                   + "10" + " sec.");

    // A file whose header promises frames its data does not hold decodes to silence.
    if (decoded.samples.getMagnitude (0, decoded.samples.getNumSamples()) <= 0.0f)
        return unknownFormat;

    return juce::Result::ok();
}

bool QorImpulseManager::setImpulse (int slot, const std::shared_ptr<QorNamedMemBlock>& block, juce::Result* error)
{
    const auto refuse = [error] (const juce::Result& why) {
        if (error != nullptr)
            *error = why;
        return false;
    };

    if (block == nullptr || slot < 0 || slot >= numSlots)
        return refuse (juce::Result::fail (QorTranslation::translate ("Unable to convert the impulse!")));

    if (const auto check = checkImpulse (*block); check.failed())
        return refuse (check);

    {
        const Operation operation (*this);
        const auto file = getImpulseFilePath (slot);
        juce::Result writeError = juce::Result::ok();
        if (! cmn::writeDataToFile (file, block->getData().getData(), block->getData().getSize(), &writeError))
            return refuse (juce::Result::fail (writeFailureText (writeError) + "\n" + file.getFullPathName()));

        if ((int) slots.size() < numSlots)
            slots.resize ((size_t) numSlots);

        slots[(size_t) slot].name = block->getName();
        slots[(size_t) slot].lastModified = QorFileWatchThread::readModificationTime (file.getFullPathName());
        saveIndex();
    }

    sendChangeMessage();
    return true;
}

juce::Result QorImpulseManager::storeImpulses (const QorPresetContainer::ImpulseList& impulses)
{
    const int count = juce::jmin ((int) impulses.size(), numSlots);

    juce::String reason;
    juce::StringArray refused;
    for (int slot = 0; slot < count; ++slot)
    {
        if (impulses[(size_t) slot] == nullptr)
            continue;
        if (const auto check = checkImpulse (*impulses[(size_t) slot]); check.failed())
        {
            if (reason.isEmpty())
                reason = check.getErrorMessage();
            refused.add (getImpulseFilePath (slot).getFileName());
        }
    }
    if (! refused.isEmpty())
        return juce::Result::fail (reason + "\n" + refused.joinIntoString (", "));

    for (int slot = 0; slot < count; ++slot)
    {
        juce::Result error = juce::Result::ok();
        if (impulses[(size_t) slot] != nullptr && ! setImpulse (slot, impulses[(size_t) slot], &error))
            return error;
    }
    return juce::Result::ok();
}

void QorImpulseManager::handleClearImpulse (int slot, bool askUser)
{
    if (slot < 0 || slot >= numSlots)
        return;

    if (askUser)
    {
        juce::WeakReference<QorImpulseManager> weak (this);
        if (auto* services = QorEngineServices::getInstalled())
            services->askUser (QorTranslation::translate ("Are you sure you want to delete the selected IRs?"),
                               QorTranslation::translate ("OK"), [weak, slot] (bool ok)
                               {
                                   if (auto* manager = weak.get(); ok && manager != nullptr)
                                       manager->handleClearImpulse (slot, false);
                               });
        return;
    }

    setImpulse (slot, std::make_shared<QorNamedMemBlock> (emptyName(), juce::MemoryBlock()));
}

void QorImpulseManager::handleImportImpulse (int slot)
{
    chooseImpulseFile (slot, [this] (std::optional<cmn::FileURL> chosen)
    {
        if (! chosen.has_value() || chosen->isEmpty() || ! chosen->isLocalFile())
            return;
        const auto file = chosen->getLocalFile();
        if (! file.existsAsFile() || ! file.getParentDirectory().isDirectory())
            return;

        if (auto* services = QorEngineServices::getInstalled())
        {
            services->getSettings()->setValue (importFolderKey, file.getParentDirectory().getFullPathName());
            services->getSettings()->saveIfNeeded();
        }
        importImpulse (pendingImportSlot, file.getFullPathName());
    });
}

void QorImpulseManager::chooseImpulseFile (int slot, std::function<void (std::optional<cmn::FileURL>)> onChosen)
{
    pendingImportSlot = slot;

    const auto documents = cmn::DialogFolder::getDefault();
    juce::File folder = documents;
    juce::String wildcard;
    if (auto* services = QorEngineServices::getInstalled())
    {
        const auto stored = services->getSettings()->getValue (importFolderKey, documents.getFullPathName());
        if (juce::File::isAbsolutePath (stored) && juce::File (stored).isDirectory())
            folder = juce::File (stored);
        wildcard = services->getAudioFormats().getWildcardForAllFormats();
    }

    QorFileDialogService::Request request;
    request.forOpening = true;
    request.title = QorTranslation::translate ("Load impulse");
    request.startFile = folder;
    request.wildcard = wildcard + ";";
    request.flags = QorFileDialogService::openMode | QorFileDialogService::canSelectFiles;

    // A new dialog replaces a pending one, whose answer is then dropped.
    fileChooser = request;
    const int number = ++fileChooserNumber;

    auto* service = QorFileDialogService::getInstalled();
    if (service == nullptr)
        return;

    juce::WeakReference<QorImpulseManager> weak (this);
    service->launch (request, [weak, number, onChosen = std::move (onChosen)] (std::optional<cmn::FileURL> chosen)
    {
        auto* self = weak.get();
        if (self == nullptr || self->fileChooserNumber != number || ! self->fileChooser.has_value())
            return;
        self->fileChooser.reset();
        if (onChosen)
            onChosen (std::move (chosen));
    });
}

namespace
{
/** Why an audio file cannot be an impulse although its format was recognised, or empty. A file
    whose header claims more audio than its bytes hold is damaged (not too long), as the backing
    track's loader finds too; a file holding samples that are not finite numbers would make
    every cabinet using it silent. */
juce::String findDamage (juce::AudioFormatReader& reader, const juce::File& file)
{
    if (! cmn::holdsDeclaredAudio (reader, file.getSize()))
        return QorTranslation::translate (cmn::damagedAudioFileText);

    // Only files short enough to be accepted are read through here; longer ones are refused next.
    if ((double) reader.lengthInSamples / reader.sampleRate > QorImpulseConvertor::maxSeconds)
        return {};

    constexpr int chunk = 16384;
    juce::AudioBuffer<float> piece ((int) juce::jmax (1u, reader.numChannels), chunk);
    for (juce::int64 pos = 0; pos < reader.lengthInSamples; pos += chunk)
    {
        const int n = (int) juce::jmin ((juce::int64) chunk, reader.lengthInSamples - pos);
        piece.clear();
        reader.read (&piece, 0, n, pos, true, true);
        for (int c = 0; c < piece.getNumChannels(); ++c)
        {
            const auto* x = piece.getReadPointer (c);
            for (int i = 0; i < n; ++i)
                if (! std::isfinite (x[i]))
                    return QorTranslation::translate ("Audio file import failed: the file holds samples "
                                                      "that are not numbers!");
        }
    }
    return {};
}
} // namespace

void QorImpulseManager::importImpulse (int slot, const juce::String& path)
{
    auto* services = QorEngineServices::getInstalled();
    const auto refuse = [services] (const juce::String& text) {
        if (services != nullptr)
            services->showErrorMessage (juce::Result::fail (text));
    };

    if (slot < 0 || slot >= numSlots || ! juce::File::isAbsolutePath (path))
        return;

    const auto unknownFormat = QorTranslation::translate ("Audio file import failed due to unknown audio file format!");
    const juce::File file (path);
    std::unique_ptr<juce::AudioFormatReader> reader;
    if (services != nullptr && file.existsAsFile())
        if (auto stream = std::make_unique<juce::FileInputStream> (file); stream->openedOk())
            reader.reset (services->getAudioFormats().createReaderFor (std::move (stream)));

    if (reader == nullptr || ! (reader->sampleRate > 0.0) || reader->lengthInSamples <= 0)
    {
        refuse (unknownFormat);
        return;
    }

    if (const auto damage = findDamage (*reader, file); damage.isNotEmpty())
    {
        refuse (damage + "\n" + file.getFullPathName());
        return;
    }

    if ((double) reader->lengthInSamples / reader->sampleRate > QorImpulseConvertor::maxSeconds)
    {
        refuse (QorTranslation::translate ("Audio file import failed due to the impulse is too long! "
                                           "_APP_ allows impulses up to ")
                    .replace ("_APP_", appProductName())
                + "10" + " sec.");
        return;
    }
    reader.reset();

    auto convertor = std::make_unique<QorImpulseConvertor> (slot, path);
    convertor->addListener (this);
    if (prepareConvertor)
        prepareConvertor (*convertor);
    runningConvertors.insert (convertor.get());

    QorProgressTaskRunner::Options options;
    options.title = QorTranslation::translate ("Audio Data Loading");
    options.hasProgressBar = true;
    options.hasCancelButton = true;
    options.cancelTimeoutMs = 10000;
    QorProgressTaskRunner::launch (std::move (convertor), options);
}

void QorImpulseManager::impulseConverted (bool userPressedCancel, QorImpulseConvertor& convertor)
{
    runningConvertors.erase (&convertor);
    convertor.removeListener (this);
    if (userPressedCancel)
        return;

    auto* services = QorEngineServices::getInstalled();
    if (convertor.data.isEmpty())
    {
        if (services != nullptr)
            services->showMessage (QorTranslation::translate ("Unable to load the \"_FILE_NAME_\"!")
                                  .replace ("_FILE_NAME_", convertor.sourcePath));
        return;
    }

    // The store's reason follows the generic text: a slot that could not be written says why.
    const auto name = juce::File (convertor.sourcePath).getFileNameWithoutExtension();
    juce::Result error = juce::Result::ok();
    if (! setImpulse (convertor.slot, std::make_shared<QorNamedMemBlock> (name, convertor.data), &error))
        if (services != nullptr)
            services->showMessage (QorTranslation::translate ("Unable to convert the impulse!") + "\n"
                              + error.getErrorMessage());
}

void QorImpulseManager::watchedFileChanged (int)
{
    loadIndex();
    sendChangeMessage();
}

//==============================================================================
// The exchange of two slots: the one change that writes two slot files and must leave both as
// they were when either write fails.

namespace
{
/** Whether the file's permission bits allow nobody to write it. Checked on the bits rather than
    with access(): a privileged process may write anything, but a slot file the user marked
    read-only is still not replaced. */
bool exchangeSlotFileIsReadOnly (const juce::File& file)
{
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

/** The whole slot file, empty for a missing or empty file; false when a file with content (or a
    folder in its place) cannot be read completely. */
bool readExchangeSlotFile (const juce::File& file, juce::MemoryBlock& dest)
{
    dest.reset();
    if (! file.exists())
        return true;
    if (file.isDirectory())
        return false;

    const auto size = file.getSize();
    if (size <= 0)
        return true;
    return file.loadFileAsData (dest) && (juce::int64) dest.getSize() == size;
}
} // namespace

bool QorImpulseManager::writeExchangedSlotFile (const juce::File& file, const juce::MemoryBlock& data)
{
    if (file.existsAsFile() && exchangeSlotFileIsReadOnly (file))
    {
        if (numFailures++ == 0)
            firstFailure = "Write error!\n" + file.getFullPathName();
        return false;
    }

    return writeStoreFile (file, data);
}

bool QorImpulseManager::exchangeImpulses (int u, int t)
{
    if (u == t || ! juce::isPositiveAndBelow (u, numSlots) || ! juce::isPositiveAndBelow (t, numSlots))
        return false;

    {
        const Operation operation (*this);
        if ((int) slots.size() < numSlots)
            saveIndex();

        const auto fileU = getImpulseFilePath (u);
        const auto fileT = getImpulseFilePath (t);

        juce::MemoryBlock bytesU, bytesT;
        if (! readExchangeSlotFile (fileU, bytesU) || ! readExchangeSlotFile (fileT, bytesT))
            return false;

        if (! writeExchangedSlotFile (fileU, bytesT))
            return false;

        if (! writeExchangedSlotFile (fileT, bytesU))
        {
            // u already holds t's bytes: it gets its own back, so neither slot has changed.
            writeStoreFile (fileU, bytesU);
            return false;
        }

        std::swap (slots[(size_t) u], slots[(size_t) t]);
        saveIndex(); // also takes the new times and sizes from the files
    }

    sendChangeMessage();
    return true;
}

} // namespace qor
