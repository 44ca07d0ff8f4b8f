/*
 * Finds the dialog a component sits in and asks it to close, so the content need not know which
 * kind holds it.
 */
#include "common/ui/dialogs/CloseEnclosingDialog.h"

#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/dialogs/FullClientDialog.h"

namespace cmn
{
void closeEnclosingDialog (juce::Component* component, int result)
{
    if (component == nullptr)
        return;

    // The order of these tests decides, not which dialog is nearer. Only a dialog window receives
    // result.
    if (auto* dialog = component->findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (result);
    else if (auto* callOut = component->findParentComponentOfClass<CallOutDialog>())
        callOut->postCommandMessage (CallOutDialog::callOutDismissCommandId);
    else if (auto* fullClient = component->findParentComponentOfClass<FullClientDialog>())
        fullClient->postCommandMessage (FullClientDialog::fullClientDismissCommandId);
}
} // namespace cmn
