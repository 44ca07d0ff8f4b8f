/*
 * Gives an editor page a document from construction on, so getDocument can be used before
 * setDocument has run.
 */
#include "common/ui/views/EditorViewBase.h"

namespace cmn
{
EditorViewBase::EditorViewBase()
    : document (std::make_shared<DocBase>())
{
    setOpaque (true);
}

void EditorViewBase::setDocument (std::shared_ptr<DocBase> newDocument)
{
    // Other holders of the previous pointer keep that document alive, and no change message is
    // sent here.
    if (newDocument != nullptr)
        document = std::move (newDocument);
}
} // namespace cmn
