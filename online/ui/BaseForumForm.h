#pragma once

#include "online/forum/ForumManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** The base of the small forum forms shown in a call-out: it keeps a weak reference to the
    manager that opened it, and closes itself through the dialog that holds it. [message] */
class BaseForumForm : public juce::Component, public juce::Button::Listener, public juce::TextEditor::Listener
{
public:
    explicit BaseForumForm (juce::WeakReference<ForumManager> manager);
    ~BaseForumForm() override;

    /** Acts on one of the form's buttons (or its default action); empty in the base. */
    virtual void handleAction (juce::Component* source);
    virtual void performDefaultAction();

    /** Creates and places the children and sets the size; an error text, empty for success. */
    virtual juce::String createForm() = 0;

    /** Closes the dialog that holds the form with the result. */
    virtual void closeForm (int result);

    void paint (juce::Graphics&) override {}
    void resized() override {}
    void buttonClicked (juce::Button*) override {}
    void textEditorTextChanged (juce::TextEditor&) override {}
    void textEditorReturnKeyPressed (juce::TextEditor&) override {}
    void textEditorEscapeKeyPressed (juce::TextEditor&) override {}
    void textEditorFocusLost (juce::TextEditor&) override {}

protected:
    juce::WeakReference<ForumManager> forumManager;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (BaseForumForm)
    JUCE_DECLARE_NON_COPYABLE (BaseForumForm)
};
} // namespace cmn
