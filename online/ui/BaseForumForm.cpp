/*
 * Gives forum forms their shared defaults: an opaque component, action hooks that do nothing until
 * overridden, and closing through the enclosing dialog.
 */
#include "online/ui/BaseForumForm.h"

#include "common/ui/dialogs/CloseEnclosingDialog.h"

namespace cmn
{
BaseForumForm::BaseForumForm (juce::WeakReference<ForumManager> manager) : forumManager (std::move (manager))
{
    setOpaque (true);
}

BaseForumForm::~BaseForumForm() = default;

void BaseForumForm::handleAction (juce::Component*)
{
}

void BaseForumForm::performDefaultAction()
{
}

void BaseForumForm::closeForm (int result)
{
    closeEnclosingDialog (this, result);
}
} // namespace cmn
