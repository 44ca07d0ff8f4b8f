#pragma once

#include "engine/QorProgressTask.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace qor
{
class QorDevice;
class QorDeviceManager;

/**
    Puts every cell file back to the cell's factory preset and every impulse slot back to its
    built-in sample (or empty). run() pauses each file watcher for its own phase, so the program
    does not react to its own writes, and resumes it however the phase ended. Each rewritten
    cell file is read back on the task's thread and the preset is handed to the message thread,
    which puts it into its cell: the current cell sounds as its factory preset at once. The first
    failing cell or slot ends the work; what was written before a cancel or a failure stays.
*/
class QorResetToFactoryDefaultThread : public QorProgressTask
{
public:
    static constexpr int numSteps = 228; // 128 cells, then 100 impulse slots

    /** Takes the manager's device on the message thread. */
    explicit QorResetToFactoryDefaultThread (QorDeviceManager& manager);

    void run() override;                                  // [task thread]
    void threadComplete (bool userPressedCancel) override; // [message]

    /** Empty on success, otherwise what went wrong. [task thread, then message] */
    juce::String result;

private:
    bool restoreCells();
    void restoreImpulses();

    juce::WeakReference<QorDeviceManager> deviceManager; // [message]
    std::shared_ptr<QorDevice> device;                   // taken at creation, kept alive for run()
};
} // namespace qor
