/*
 * Copies the name and help lines of the open modal call-outs into plain strings, then dismisses
 * them and pumps messages until the list is empty.
 */
#include "tests/common/ui/CallOutProbe.h"

#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/dialogs/HelpCalloutComp.h"
#include "tests/support/MessagePump.h"

namespace qor::test
{
std::vector<ShownCallOut> takeShownCallOuts()
{
    std::vector<ShownCallOut> shown;
    for (auto* callOut : cmn::CallOutDialog::getModalCallOuts())
    {
        ShownCallOut entry { callOut->getName(), {} };
        // Content of another kind leaves the text empty.
        if (auto* help = dynamic_cast<cmn::HelpCalloutComp*> (&callOut->getContent()))
            entry.text = help->getLines().joinIntoString ("\n");
        shown.push_back (entry);
    }
    // Dismissal follows the copying, so no call-out pointer is used after it.
    cmn::CallOutDialog::dismissAllModalCallOuts();
    pumpMessagesUntil ([] { return cmn::CallOutDialog::getModalCallOuts().isEmpty(); });
    return shown;
}
} // namespace qor::test
