#pragma once

#include "common/core/DocBase.h"
#include "common/ui/views/ViewBase.h"

#include <memory>

namespace cmn
{
/** The page that edits a document. It starts with a default document of its own (made with
    std::make_shared), which is what the main client reports as its document while this page is
    its editor page; a subclass may put the document it edits in its place. Message thread only. */
class EditorViewBase : public ViewBase,
                       public juce::ChangeBroadcaster,
                       public juce::ChangeListener
{
public:
    EditorViewBase();
    ~EditorViewBase() override = default;

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    /** Whether the document may be left (saving or discarding its changes, perhaps after asking
        the user); true lets the caller go on. */
    virtual bool canLeaveDocument (bool flag) = 0;

    /** Told true when the preferences lobby starts to slide over this page and false when it has
        slid away. */
    virtual void lobbyVisibilityChanged (bool lobbyShown) = 0;

    const std::shared_ptr<DocBase>& getDocument() const noexcept { return document; }

protected:
    /** Replaces the edited document; an empty pointer is ignored, so a page always has one. */
    void setDocument (std::shared_ptr<DocBase> newDocument);

private:
    std::shared_ptr<DocBase> document;
};
} // namespace cmn
