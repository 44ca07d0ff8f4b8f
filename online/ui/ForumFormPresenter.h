#pragma once

#include "online/ui/BaseForumForm.h"

namespace cmn
{
/** What the forum manager shows on the screen: the progress window of a running request, and
    the forum forms in a call-out, one per manager (showing another closes the first). [message] */
class ForumFormPresenter
{
public:
    /** Installs both hooks of the forum manager; the application calls it at start. */
    static void install();

    /** Closes the form, if any, then asks it for its content: shown in a call-out with the title,
        or its error shown in an error box and the form destroyed. */
    static void showForm (ForumManager& manager, const juce::String& title, std::unique_ptr<BaseForumForm> form);

    /** The form the manager shows now, or null. */
    static BaseForumForm* getCurrentForm (const ForumManager& manager);

    /** Runs the transaction in a progress window (no cancel button) while messages are dispatched. */
    static void runWithProgressWindow (ForumManager::WebTransaction& transaction);
};
} // namespace cmn
