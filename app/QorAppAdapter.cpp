/*
 * Holds shared pointers to the engine's top objects and passes settings, command and main-client
 * calls on to QorMain. The timer posts InitOnStartup until the device manager reports that opening
 * was requested, then stops itself. Image holders are kept in one process-wide list behind a lock,
 * and the destructor empties it before it lets go of the engine objects.
 */
#include "app/QorAppAdapter.h"

#include "app/QorMain.h"
#include "common/app/MasterLevelWatcher.h"
#include "engine/QorCommandId.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/midi/QorMidiCtrlManager.h"
#include "transport/QorTransport.h"
#include "ui/main/QorImageHolder.h"

#include <mutex>
#include <vector>

namespace qor
{
namespace
{
std::mutex holdersLock;
// The list is a function-local static, so it exists by the first registration, whatever the order
// of static initialisation. Callers take holdersLock first.
std::vector<std::function<void()>>& imageHolders()
{
    static std::vector<std::function<void()>> holders;
    return holders;
}
} // namespace

QorAppAdapter::QorAppAdapter (QorMain* owner)
    : application (owner), postCommand ([] (juce::CommandID id) { cmn::postAppCommand (id, true); })
{
    // The tool pages' shared pictures join the shut-down list when they are first loaded.
    QorImageHolder::setRegistry ([] (std::function<void()> release) { registerImageHolder (std::move (release)); });
}

QorAppAdapter::~QorAppAdapter()
{
    stopTimer();
    std::vector<std::function<void()>> holders;
    {
        // The list is swapped out under the lock and run after it is released. std::mutex is not
        // recursive, so a release function that came back to registerImageHolder would otherwise
        // deadlock.
        const std::scoped_lock lock (holdersLock);
        holders.swap (imageHolders());
    }
    for (auto& release : holders)
        if (release)
            release();

    // Each reset drops only the adapter's share; an object is destroyed here only when nobody else
    // holds it.
    midiCtrlManager.reset();
    deviceManager.reset();
    masterLevelWatcher.reset();
    transport.reset();
}

void QorAppAdapter::timerCallback()
{
    if (deviceManager == nullptr)
        return;
    if (deviceManager->isOpenRequested())
    {
        stopTimer();
        return;
    }
    if (postCommand)
        postCommand (toCommandID (QorCommandId::InitOnStartup));
}

void QorAppAdapter::beginBusy() noexcept
{
    ++busyCount;
    idle = false;
}

void QorAppAdapter::endBusy() noexcept
{
    // The test sees the count before the decrement: going from 2 to 1 stays busy, going from 1 to
    // 0 turns idle.
    if (busyCount-- == 1)
        idle = true;
}

QorAppAdapter::ScopedNotIdle::ScopedNotIdle (QorAppAdapter* adapterToUse) noexcept
    : adapter (adapterToUse), wasIdle (adapterToUse != nullptr && adapterToUse->idle)
{
    if (adapter != nullptr)
        adapter->idle = false;
}

QorAppAdapter::ScopedNotIdle::~ScopedNotIdle()
{
    if (adapter != nullptr)
        adapter->idle = wasIdle;
}

juce::ApplicationCommandManager& QorAppAdapter::getCommandManager()
{
    return application->getCommandManager();
}

juce::PropertiesFile* QorAppAdapter::getSettings()
{
    return application->getSettings();
}

void QorAppAdapter::setMainClient (juce::Component* client)
{
    application->setMainClient (client);
}

juce::Component* QorAppAdapter::getMainClient() const
{
    return application->getMainClient();
}

juce::String QorAppAdapter::getCommandShortName (juce::CommandID commandID)
{
    return application->getCommandShortName (commandID);
}

juce::String QorAppAdapter::getCommandDescription (juce::CommandID commandID)
{
    return application->getCommandDescription (commandID);
}

void QorAppAdapter::setBackupNameTemplate (const juce::String& text)
{
    if (auto* settings = getSettings())
    {
        settings->setValue ("qor.backup.name.template", text);
        settings->saveIfNeeded();
    }
}

bool QorAppAdapter::isAudioFile (const juce::String& path)
{
    // juce::File expects an absolute path, so a relative one is refused before a File is built
    // from it.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;
    const juce::File file (path);
    if (! file.exists() || file.isDirectory())
        return false;
    auto& formats = application->getAudioFormats();
    // Creating a reader makes a format open the file, so a matching extension alone is not enough.
    // The reader is closed again on return.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    return reader != nullptr;
}

void QorAppAdapter::registerImageHolder (std::function<void()> release)
{
    const std::scoped_lock lock (holdersLock);
    imageHolders().push_back (std::move (release));
}

size_t QorAppAdapter::getNumImageHolders()
{
    const std::scoped_lock lock (holdersLock);
    return imageHolders().size();
}
} // namespace qor
