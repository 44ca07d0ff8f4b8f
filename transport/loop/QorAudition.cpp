#include "transport/loop/QorAudition.h"

#include "common/core/GuardedXmlReader.h"
#include "common/core/WriteDataToFile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cmath>
#include <thread>

namespace qor
{
namespace
{
constexpr const char* folderName = "AuditionFiles";
constexpr const char* fileKey = "file";
constexpr int maxFolderAttempts = 100;
/** The rate a restored loop is measured at before the device has been prepared. */
constexpr double defaultSampleRate = 44100.0;

bool onMessageThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm == nullptr || mm->isThisTheMessageThread();
}
} // namespace

//==============================================================================
QorAudition::QorAudition (std::unique_ptr<QorAuditionHost> auditionHost)
    : host (std::move (auditionHost)), level (std::make_shared<cmn::LevelWatcher> ("Level", 1))
{
    // The weak references that device threads take must find their master made already.
    masterReference.getSharedPointer (this);
    restoreFromConfig();
}

QorAudition::~QorAudition()
{
    const juce::ScopedLock sl (controlLock);
    completePendingFinish();
    endWhateverRuns();
    if (loop != nullptr)
    {
        // A phrase whose write still waits for its timer would be lost with the program.
        loop->completePendingWrite();
        writeConfig();
    }
    blockSize.store (0);
    level->resetLevels();
    activeLoop.store (nullptr);
    loop.reset();
    masterReference.clear();
}

//==============================================================================
// "audition.cfg".

void QorAudition::restoreFromConfig()
{
    const auto config = host->getConfigFile();
    if (config == juce::File() || ! config.existsAsFile())
        return;

    // Through the guarded reader: a file that fails it is kept as a ".bad" sibling (it is never
    // written over) and the player is told once.
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 3000;
    juce::String message;
    const auto properties = cmn::GuardedXmlReader::openPropertiesFile (config, options, message);
    if (message.isNotEmpty())
        host->showErrorMessage (message);
    if (! properties->isValidFile() || properties->getFile() != config)
        return;

    // Only a loop file the audition keeps itself: a regular file inside the data folder. Any
    // other path (a pipe would block the start, a device or a file elsewhere would be read) is
    // left alone.
    const auto path = properties->getValue (fileKey);
    if (! cmn::GuardedXmlReader::isRegularFileInside (path, config.getParentDirectory()))
        return;

    auto restored = std::make_shared<QorAuditionLoop> (*host, path);
    const auto length = restored->hasReader() ? restored->getLengthAt (defaultSampleRate) : 0;
    if (length <= 0)
        return;
    replaceLoop (std::move (restored));
    loopLength.store (length);
}

void QorAudition::writeConfig()
{
    const auto config = host->getConfigFile();
    if (config == juce::File() || loop == nullptr)
        return;
    juce::PropertySet properties;
    properties.setValue (fileKey, loop->getLoopFile());
    const auto xml = properties.createXml ("PROPERTIES");
    const auto text = xml->toString();
    cmn::writeDataToFile (config, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

//==============================================================================
// Control.

void QorAudition::waitForAudioThread() const noexcept
{
    // The audio thread raises inUse before it reads the state: once the state has been switched,
    // either that block saw the new state or this loop waits until it has left.
    while (inUse.load() != 0)
        std::this_thread::yield();
}

void QorAudition::endWhateverRuns()
{
    const int was = state.exchange (idle);
    if (was == idle)
        return;
    waitForAudioThread();

    if (was == recording && loop != nullptr)
    {
        if (onMessageThread())
        {
            pendingFinish.store (true);
            completePendingFinish();
        }
        else
        {
            // The chunk pool and the write's timer belong to the message thread.
            pendingFinish.store (true);
            juce::MessageManager::callAsync ([weak = juce::WeakReference<QorAudition> (this)]
                                             {
                                                 if (auto* audition = weak.get())
                                                     audition->completePendingFinish();
                                             });
        }
    }

    playPosition.store (0);
    playPositionSeconds.store (0.0);
    sendChangeMessage();
}

void QorAudition::completePendingFinish()
{
    const juce::ScopedLock sl (controlLock);
    if (! pendingFinish.exchange (false) || loop == nullptr)
        return;
    recordedLength.store (loop->endRecording());
    const auto length = loop->getLengthAt (sampleRate.load());
    if (length <= 0)
    {
        // Nothing was recorded: no loop, no file.
        replaceLoop (nullptr);
        loopLength.store (0);
        return;
    }
    loopLength.store (length);
    loop->scheduleWrite();
}

bool QorAudition::settleFolder()
{
    if (folder.isNotEmpty() && juce::File (folder).isDirectory())
        return true;

    const auto config = host->getConfigFile();
    if (config == juce::File())
    {
        // No data folder: the phrase stays in memory.
        folder.clear();
        return true;
    }

    auto path = config.getParentDirectory().getFullPathName().trimCharactersAtEnd ("/") + "/" + folderName;
    for (int attempt = 0; attempt < maxFolderAttempts; ++attempt)
    {
        const juce::File candidate (path);
        if (! candidate.exists() || candidate.isDirectory())
            break;
        path = path + juce::String (attempt);
    }

    const juce::File target (path);
    const auto first = target.createDirectory();
    if (first.failed() || ! target.isDirectory())
    {
        if (target.createDirectory().failed() || ! target.isDirectory())
        {
            host->showErrorMessage (juce::translate ("Unable to create audition folder _FLDNAME_").replace ("_FLDNAME_", path)
                                    + "\n" + first.getErrorMessage());
            return false;
        }
    }
    folder = path;
    return true;
}

juce::String QorAudition::chooseLoopFile() const
{
    const juce::File dir (folder);
    const auto next = [this] { return juce::String::toHexString ((juce::uint32) host->nextRandomInt()).toLowerCase(); };
    for (;;)
    {
        const auto first = next();
        const auto candidate = dir.getChildFile ("audition_" + first + next() + ".aiff");
        if (! candidate.exists())
            return candidate.getFullPathName();
    }
}

void QorAudition::replaceLoop (std::shared_ptr<QorAuditionLoop> newLoop)
{
    // Only while the audio thread does not use the loop (idle, and the last block has left).
    activeLoop.store (newLoop.get());
    auto previous = std::exchange (loop, std::move (newLoop));
    previous.reset(); // a write waiting for its timer never happens; a running one is waited for
}

void QorAudition::startRecording()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const juce::ScopedLock sl (controlLock);
    completePendingFinish();
    endWhateverRuns();
    if (! settleFolder())
        return;

    const auto rate = sampleRate.load();
    const auto oneSecond = juce::jmax (1, (int) std::nearbyint (rate));
    if (chunkPool == nullptr || chunkPool->getFramesPerChunk() != oneSecond)
    {
        chunkPool = std::make_shared<QorRecordChunkPool>();
        chunkPool->prepare (QorAuditionLoop::numChannels, oneSecond);
    }

    auto newLoop = std::make_shared<QorAuditionLoop> (*host, juce::String());
    newLoop->prepareToPlay (blockSize.load(), rate);
    newLoop->beginRecording (chunkPool, folder.isNotEmpty() ? chooseLoopFile() : juce::String());
    replaceLoop (std::move (newLoop));

    recordedLength.store (0);
    loopLength.store (0);
    playPosition.store (0);
    playPositionSeconds.store (0.0);
    state.store (recording);
    sendChangeMessage();
}

void QorAudition::startPlayback()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const juce::ScopedLock sl (controlLock);
    completePendingFinish();
    endWhateverRuns();
    if (loop == nullptr || loopLength.load() <= 0)
        return;
    playPosition.store (0);
    playPositionSeconds.store (0.0);
    state.store (playing);
    sendChangeMessage();
}

void QorAudition::stop()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const juce::ScopedLock sl (controlLock);
    completePendingFinish();
    endWhateverRuns();
}

//==============================================================================
// Device.

void QorAudition::prepareToPlay (double rate, int size)
{
    const juce::ScopedLock sl (controlLock);
    if (state.load() == recording)
        endWhateverRuns(); // a recording keeps the rate it began at

    sampleRate.store (rate);
    blockSize.store (size);
    level->setSampleRate (rate);
    level->setBlockSize (size);
    if (loop != nullptr)
    {
        loop->prepareToPlay (size, rate);
        if (! pendingFinish.load())
            loopLength.store (loop->getLengthAt (rate));
    }
    playPosition.store (0);
    playPositionSeconds.store (0.0);
}

void QorAudition::releaseResources()
{
    const juce::ScopedLock sl (controlLock);
    endWhateverRuns();
    blockSize.store (0);
    level->resetLevels();
}

//==============================================================================
// Audio thread.

void QorAudition::processBlock (juce::AudioBuffer<float>& buffer, int inputMode) noexcept
{
    inUse.store (1); // before the state is read: see waitForAudioThread
    const int current = state.load();
    auto* const l = current != idle ? activeLoop.load() : nullptr;
    const int n = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    if (l != nullptr && n > 0 && numChannels >= 2)
    {
        auto* const* channels = buffer.getArrayOfWritePointers();
        if (current == playing)
        {
            const auto rate = sampleRate.load();
            const auto length = loopLength.load();
            if (length > 0 && rate > 0.0)
            {
                auto position = playPosition.load();
                if (position < 0 || position >= length)
                    position = 0;
                // The part of the block past the loop's end continues from its start, as often
                // as a loop shorter than the block needs.
                for (int done = 0; done < n;)
                {
                    const auto part = (int) juce::jmin<std::int64_t> (n - done, length - position);
                    float* const parts[2] { channels[0] + done, channels[1] + done };
                    l->addLoopToBuffer (parts, 2, part, (double) position / rate);
                    done += part;
                    position += part;
                    if (position >= length)
                        position = 0;
                }
                playPosition.store (position);
                playPositionSeconds.store ((double) position / rate);
            }
        }
        else if (current == recording)
        {
            const float* const routed[2] { channels[inputMode == 2 ? 1 : 0], channels[inputMode == 1 ? 0 : 1] };
            l->appendInputData (routed, n);
            recordedLength.fetch_add (n);
        }
    }
    inUse.store (0);
}
} // namespace qor
