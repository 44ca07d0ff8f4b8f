#pragma once

#include "common/ui/widgets/AppLabel.h"
#include "common/ui/widgets/AppTextEditor.h"
#include "online/ui/BaseForumForm.h"

namespace cmn
{
/** Reports a forum post with a reason the user types. A failed report shows its error and keeps
    the form open with the reason; a sent one closes it. [message] */
class ReportPostForm final : public BaseForumForm
{
public:
    ReportPostForm (juce::WeakReference<ForumManager> manager, int postToReport);
    ~ReportPostForm() override;

    juce::String createForm() override;
    void handleAction (juce::Component* source) override;
    void performDefaultAction() override;
    void buttonClicked (juce::Button* button) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Places the children for the width; the height the form needs. */
    int layoutForm (int width);

    /** Where the children go for a width and the look-and-feel's units. */
    struct Layout
    {
        juce::Rectangle<int> reasonLabel, reasonEditor, noteLabel, submit, cancel;
        int height = 0;
    };
    static Layout computeLayout (int width, int unitHeight, int unitWidth);
    static int buttonHeightFor (int unitHeight);
    static int formWidthFor (int unitWidth);

    /** Sends the trimmed reason, or asks for one when it is empty. */
    void sendReport();

    juce::TextEditor& getReasonEditor() { return reasonEditor; }
    juce::Button& getSubmitButton() { return submitButton; }
    juce::Button& getCancelButton() { return cancelButton; }

    /** The text of the required-field bubble last shown (tests read it). */
    const juce::String& getLastBubbleText() const { return lastBubbleText; }

    /** Shows an error of the report; the application's error box unless replaced (tests). */
    std::function<void (const juce::Result&)> showError;

private:
    void textEditorReturnKeyPressed (juce::TextEditor&) override;

    int postId;
    AppLabel reasonLabel;
    AppTextEditor reasonEditor;
    AppLabel noteLabel;
    juce::TextButton cancelButton;
    juce::TextButton submitButton;
    juce::String lastBubbleText;

    JUCE_DECLARE_NON_COPYABLE (ReportPostForm)
};
} // namespace cmn
