/*
 * Restores the factory state in two phases on the task's thread: first the cells, then, unless a
 * cell failed or the user cancelled, the impulse slots. Each phase stops its own file watcher and
 * checks for a cancel before every item. Presets reach the device through calls posted to the
 * message thread, while impulses are set directly from the task's thread. A failure is left as
 * text in result, which threadComplete turns into the message for the user.
 */
#include "engine/QorResetToFactoryDefaultThread.h"

#include "effects/model/QorTranslation.h"
#include "engine/QorEngineServices.h"
#include "engine/QorImpulseManager.h"
#include "engine/QorPresetManager.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"

namespace qor
{
namespace
{
constexpr int numCells = QorPresetManager::numCells;

/** Pauses a watcher for one phase and resumes it however the phase ends. */
class PausedWatcher
{
public:
    explicit PausedWatcher (QorFileWatchThread& w) : watcher (w)
    {
        if (watcher.isThreadRunning())
            watcher.stop();
    }

    ~PausedWatcher()
    {
        if (! watcher.isThreadRunning())
            watcher.restart();
    }

private:
    QorFileWatchThread& watcher;
};
} // namespace

QorResetToFactoryDefaultThread::QorResetToFactoryDefaultThread (QorDeviceManager& manager)
    : deviceManager (&manager), device (manager.getDevice())
{
}

void QorResetToFactoryDefaultThread::run()
{
    if (device == nullptr || device->getPresetManager() == nullptr || device->getImpulseManager() == nullptr)
    {
        result = QorTranslation::translate ("An unknown error has occurred while restoring factory defaults!");
        return;
    }

    // restoreCells also returns true after a cancel, so the exit flag is asked again before the
    // impulses start.
    if (! restoreCells() || threadShouldExit())
        return;
    restoreImpulses();
}

bool QorResetToFactoryDefaultThread::restoreCells()
{
    auto& presets = *device->getPresetManager();
    // Lives until this method returns by any path, so the preset watcher is resumed before the
    // impulse phase begins.
    const PausedWatcher paused (presets.getWatcher());
    // Weak, because a posted change may run after the task and its shared device are gone.
    const juce::WeakReference<QorDevice> target (device.get());

    for (int cell = 0; cell < numCells; ++cell)
    {
        if (threadShouldExit())
            break;

        auto factory = presets.loadFactoryPreset (cell);
        const auto file = presets.getCellFilePath (cell);
        std::shared_ptr<QorPresetData> readBack;
        if (file == juce::File())
        {
            // A device without a presets folder keeps its cells in memory only.
            readBack = std::move (factory);
        }
        else
        {
            if (! presets.saveCellFile (cell, file, factory))
            {
                result = QorTranslation::translate ("Unable to restore preset ") + juce::String (cell);
                return false;
            }
            // Read back from the file just written, so the cell holds what the file gives.
            readBack = presets.loadCell (cell, true);
        }

        // The cells change on the message thread only, beside its readers and the chain hand-over.
        if (readBack != nullptr)
            juce::MessageManager::callAsync ([target, cell, readBack]
            {
                if (auto* d = target.get())
                    d->setCellData (cell, readBack, nullptr, true);
            });

        // Cells fill the first 128 of 228 steps: cell 64 gives 64 / 228, about 0.28.
        setProgress ((double) cell / (double) numSteps);
        pause (0); // returns at once; a test may hold the task here until it is cancelled
    }
    return true;
}

void QorResetToFactoryDefaultThread::restoreImpulses()
{
    auto impulses = device->getImpulseManager();
    const PausedWatcher paused (impulses->getFileWatcher());

    for (int slot = 0; slot < QorImpulseManager::numSlots; ++slot)
    {
        if (threadShouldExit())
            break;

        auto block = impulses->getBuiltInImpulse (slot);
        // A slot without a built-in sample is emptied: it gets the empty name and no bytes.
        if (block == nullptr)
            block = std::make_shared<QorNamedMemBlock> (QorImpulseManager::emptyName(), juce::MemoryBlock());
        if (! impulses->setImpulse (slot, block))
        {
            result = QorTranslation::translate ("Unable to restore impulse ") + juce::String (slot);
            return;
        }
        // Slots count on after the cells: slot 50 gives (128 + 50) / 228, about 0.78.
        setProgress ((double) (numCells + slot) / (double) numSteps);
    }
}

void QorResetToFactoryDefaultThread::threadComplete (bool userPressedCancel)
{
    // The preset lists refresh on the device's change message.
    if (auto* manager = deviceManager.get())
        if (auto current = manager->getDevice())
            current->sendChangeMessage();

    auto* services = QorEngineServices::getInstalled();
    if (services == nullptr)
        return;
    // A cancel is reported ahead of a failure, so a result set in a cancelled run is not shown.
    if (userPressedCancel)
        services->showMessage (QorTranslation::translate ("Canceled by user"));
    else if (result.isNotEmpty())
        services->showErrorMessage (juce::Result::fail (result));
    else
        services->showMessage (QorTranslation::translate ("All preset and impulses are successfully restored to factory defaults."));
}
} // namespace qor
