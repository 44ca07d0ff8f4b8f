// The device manager's reset of every cell and impulse slot to the factory contents.
#include "engine/device/QorDeviceManager.h"

#include "effects/model/QorTranslation.h"
#include "engine/QorEngineServices.h"
#include "engine/QorProgressTaskRunner.h"
#include "engine/QorResetToFactoryDefaultThread.h"

namespace qor
{
// With askUser set, this call only puts the question and returns; the reset itself starts in a
// second call with askUser false, made when the answer is OK. Without installed services nobody
// can be asked, so nothing is reset.
void QorDeviceManager::resetToFactoryDefaults (bool askUser)
{
    if (! isDeviceOpen())
        return;

    if (askUser)
    {
        juce::WeakReference<QorDeviceManager> weak (this);
        if (auto* services = QorEngineServices::getInstalled())
            services->askUser (QorTranslation::translate ("All existing presets and impulses will be overwritten. "
                                                          "Do you want to continue?"),
                               QorTranslation::translate ("OK"), [weak] (bool ok)
                               {
                                   // The answer may come after the manager is gone, hence the weak
                                   // reference. The second call also checks again that a device is
                                   // still open.
                                   if (auto* manager = weak.get(); ok && manager != nullptr)
                                       manager->resetToFactoryDefaults (false);
                               });
        return;
    }

    QorProgressTaskRunner::Options options;
    options.title = QorTranslation::translate ("Reset to factory defaults...");
    options.hasCancelButton = true;
    options.cancelTimeoutMs = 500;
    auto task = std::make_unique<QorResetToFactoryDefaultThread> (*this);
    // The hook must run before the launch, because the task's ownership moves to the runner there.
    if (prepareResetTask)
        prepareResetTask (*task);
    QorProgressTaskRunner::launch (std::move (task), options);
}
} // namespace qor
