/*
 * Walks JUCE's modal component list to close call-outs on pause and raise what is still modal on
 * resume; nothing is remembered between the two, so dismissed call-outs stay closed.
 */
#include "common/app/AppAnimationsPause.h"

#include "common/ui/dialogs/CallOutDialog.h"

namespace cmn
{
bool isDismissedOnPause (const juce::Component* component)
{
    return dynamic_cast<const CallOutDialog*> (component) != nullptr;
}

void pauseAppAnimations()
{
    // Commands are posted, not run here, so the list keeps its indices during the walk.
    auto& modal = *juce::ModalComponentManager::getInstance();
    // Index 0 is the most recent modal component: walk from the oldest.
    for (int i = modal.getNumModalComponents(); --i >= 0;)
        if (auto* component = modal.getModalComponent (i); isDismissedOnPause (component))
            component->postCommandMessage (CallOutDialog::callOutDismissCommandId);
}

void resumeAppAnimations()
{
    auto& modal = *juce::ModalComponentManager::getInstance();
    // Fixed before the loop; an index that no longer exists yields null and is skipped.
    const int count = modal.getNumModalComponents();
    for (int i = 0; i < count; ++i)
        if (auto* component = modal.getModalComponent (i))
            component->toFront (i == count - 1);
}
} // namespace cmn
