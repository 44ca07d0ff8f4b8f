// The device manager's reset of every cell and impulse slot to the factory contents.
#include "engine/device/QorDeviceManager.h"

#include "common/app/AppBase.h"
#include "effects/model/QorTranslation.h"
#include "engine/QorProgressTaskRunner.h"
#include "engine/QorResetToFactoryDefaultThread.h"

namespace qor
{
void QorDeviceManager::resetToFactoryDefaults (bool askUser)
{
    if (! isDeviceOpen())
        return;

    if (askUser)
    {
        class AskUserModalCallback : public juce::ModalComponentManager::Callback
        {
        public:
            explicit AskUserModalCallback (QorDeviceManager& m) : manager (&m) {}

            void modalStateFinished (int result) override
            {
                if (result == 1)
                    if (auto* m = manager.get())
                        m->resetToFactoryDefaults (false);
            }

        private:
            juce::WeakReference<QorDeviceManager> manager;
        };

        if (auto* app = cmn::AppBase::getInstance())
            app->showAskUser (QorTranslation::translate ("All existing presets and impulses will be overwritten. "
                                                         "Do you want to continue?"),
                              new AskUserModalCallback (*this), QorTranslation::translate ("OK"));
        return;
    }

    QorProgressTaskRunner::Options options;
    options.title = QorTranslation::translate ("Reset to factory defaults...");
    options.hasCancelButton = true;
    options.cancelTimeoutMs = 500;
    auto task = std::make_unique<QorResetToFactoryDefaultThread> (*this);
    if (prepareResetTask)
        prepareResetTask (*task);
    QorProgressTaskRunner::launch (std::move (task), options);
}
} // namespace qor
