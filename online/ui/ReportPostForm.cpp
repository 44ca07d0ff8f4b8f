/*
 * Takes a typed reason and sends it, with the number of a post, to the forum manager. createForm
 * sets up the child components and sizes the form; computeLayout is the one source of positions,
 * used for the form's height there and, through layoutForm, on each resize. Button clicks and the
 * default action meet in handleAction, which goes on to sendReport or closeForm. The manager can
 * vanish while the form exists, so createForm and handleAction test it first.
 */
#include "online/ui/ReportPostForm.h"

#include "common/app/AppBase.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
namespace
{
// Both texts stay untranslated here and go through TRANS in createForm, when the form is built.
// The closing colon belongs to the label; sendReport strips it for its bubble.
constexpr const char* reportReasonText = "Report Reason:";
constexpr const char* reportNoteText = "Please note: Sound is very subjective area, many people have different tastes of the "
                                       "type of 'sound' they prefer.";
} // namespace

ReportPostForm::ReportPostForm (juce::WeakReference<ForumManager> manager, int postToReport)
    : BaseForumForm (std::move (manager)), postId (postToReport)
{
    // The lambda captures nothing, so it holds no pointer to the form. With no application
    // instance it shows nothing.
    showError = [] (const juce::Result& result) {
        if (auto* app = AppBase::getInstance())
            app->showErrorMessage (result);
    };
}

ReportPostForm::~ReportPostForm() = default;

// createForm and computeLayout both take the height from here, so their button sizes agree. A unit
// height of 20 gives 36.
int ReportPostForm::buttonHeightFor (int unitHeight)
{
    return juce::roundToInt (1.8 * unitHeight);
}

int ReportPostForm::formWidthFor (int unitWidth)
{
    return juce::roundToInt (48.0 * unitWidth);
}

juce::String ReportPostForm::createForm()
{
    if (forumManager == nullptr)
        return "Unexpected error";

    const int buttonHeight = buttonHeightFor (getLookAndFeelUnitHeight());
    for (auto* button : { &submitButton, &cancelButton })
    {
        button->setSize (3 * buttonHeight, buttonHeight);
        button->addListener (this);
        addAndMakeVisible (*button);
    }
    submitButton.setButtonText (TRANS ("Submit"));
    // The editor has order 1, so Tab goes from the reason to Submit and then to Cancel, although
    // the buttons are added first.
    submitButton.setExplicitFocusOrder (2);
    cancelButton.setButtonText (TRANS ("Cancel"));
    cancelButton.setExplicitFocusOrder (3);

    reasonLabel.setText (TRANS (reportReasonText), juce::dontSendNotification);
    reasonLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (reasonLabel);

    reasonEditor.setMultiLine (true, true);
    reasonEditor.setReturnKeyStartsNewLine (true);
    reasonEditor.setReadOnly (false);
    reasonEditor.setScrollbarsShown (true);
    reasonEditor.setCaretVisible (true);
    reasonEditor.setPopupMenuEnabled (true);
    reasonEditor.setText ({}, false);
    reasonEditor.addListener (this);
    reasonEditor.setExplicitFocusOrder (1);
    addAndMakeVisible (reasonEditor);

    noteLabel.setText (TRANS (reportNoteText), juce::dontSendNotification);
    noteLabel.setInterceptsMouseClicks (false, false);
    noteLabel.setAlpha (0.5f);
    noteLabel.setMinimumHorizontalScale (1.0f);
    noteLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (noteLabel);

    const int width = formWidthFor (getLookAndFeelUnitWidth());
    // setSize leads to resized, which places the children. The same width and units go into both
    // passes, so the height chosen here fits them.
    setSize (width, computeLayout (width, getLookAndFeelUnitHeight(), getLookAndFeelUnitWidth()).height);
    return {};
}

// With units 20 high and 10 wide the form is 480 wide: margin is 12, row 34 and half 17, so each
// side takes 29 and 422 remain for the content.
ReportPostForm::Layout ReportPostForm::computeLayout (int width, int unitHeight, int unitWidth)
{
    const int margin = juce::roundToInt (0.6 * unitHeight);
    const int row = juce::roundToInt (1.7 * unitHeight);
    const int half = row / 2;
    const int indent = juce::roundToInt (0.66 * unitWidth);
    const int buttonHeight = buttonHeightFor (unitHeight);
    const int buttonWidth = 3 * buttonHeight;

    // Each side's inset is taken only as far as the width allows.
    const int side = juce::jlimit (0, juce::jmax (0, width / 2), margin + half);
    const int x0 = side;
    const int contentWidth = juce::jmax (0, width - 2 * side);

    Layout layout;
    layout.reasonLabel = { x0 + 10, margin, juce::jmax (0, contentWidth - 20), row };
    layout.reasonEditor = { x0 + indent, margin + row, juce::jmax (0, contentWidth - 2 * indent), 3 * row };
    layout.noteLabel = { x0 + 10, margin + 4 * row, juce::jmax (0, contentWidth - 20), 2 * row };

    // The six rows are one for the label, three for the editor and two for the note. In the
    // example buttonsY is 12 + 204 + 17 + 24 = 257 and the height 257 + 36 + 24 = 317.
    const int buttonsY = margin + 6 * row + half + 2 * margin;
    const int groupWidth = buttonWidth + buttonWidth / 2 + buttonWidth;
    // Both buttons and the gap between them are centred as one group of 108 + 54 + 108 = 270, so
    // Submit starts at 29 + 76 = 105. The buttons do not shrink; in a form narrower than the group
    // they reach past both edges.
    const int groupX = x0 + (contentWidth - groupWidth) / 2;
    layout.submit = { groupX, buttonsY, buttonWidth, buttonHeight };
    layout.cancel = { groupX + buttonWidth + buttonWidth / 2, buttonsY, buttonWidth, buttonHeight };
    layout.height = buttonsY + buttonHeight + 2 * margin;
    return layout;
}

int ReportPostForm::layoutForm (int width)
{
    const auto layout = computeLayout (width, getLookAndFeelUnitHeight(), getLookAndFeelUnitWidth());
    reasonLabel.setBounds (layout.reasonLabel);
    reasonEditor.setBounds (layout.reasonEditor);
    noteLabel.setBounds (layout.noteLabel);
    submitButton.setBounds (layout.submit);
    cancelButton.setBounds (layout.cancel);
    return layout.height;
}

void ReportPostForm::paint (juce::Graphics& g)
{
    if (auto* lf = dynamic_cast<BaseLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        g.fillAll (lf->altPanelColour);
    else
        g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

void ReportPostForm::resized()
{
    layoutForm (getWidth());
}

void ReportPostForm::buttonClicked (juce::Button* button)
{
    handleAction (button);
}

void ReportPostForm::textEditorReturnKeyPressed (juce::TextEditor&)
{
    handleAction (&submitButton);
}

void ReportPostForm::performDefaultAction()
{
    handleAction (&submitButton);
}

void ReportPostForm::handleAction (juce::Component* source)
{
    // With the manager gone neither button acts, Cancel included.
    if (forumManager == nullptr)
        return;
    if (source == &submitButton)
        sendReport();
    else if (source == &cancelButton)
        closeForm (0);
}

void ReportPostForm::sendReport()
{
    // Trimming comes before the test, so a reason of spaces or line breaks counts as empty.
    const auto text = reasonEditor.getText().trim();
    if (text.isEmpty())
    {
        reasonEditor.setText ({}, false);
        reasonEditor.grabKeyboardFocus();
        // The field name goes in after translation, so a translated sentence has to keep "_FLD_".
        lastBubbleText = TRANS ("The field \"_FLD_\" is required").replace ("_FLD_", reasonLabel.getText().removeCharacters (":"));

        // Nothing here owns the bubble: the last argument of showAt makes it delete itself after
        // 6000 ms or a mouse click. It must be on the desktop before showAt works out its
        // position.
        auto* bubble = new juce::BubbleMessageComponent (500);
        bubble->setAlwaysOnTop (true);
        bubble->addToDesktop (0);
        juce::AttributedString message;
        const auto font = reasonLabel.getFont();
        message.append (lastBubbleText, font, findColour (juce::Label::textColourId));
        bubble->showAt (&reasonEditor, message, 6000, true, true);
        return;
    }

    // A failed report is told and keeps the form open with the reason; a sent one closes it.
    const juce::Component::SafePointer<ReportPostForm> self (this);
    // Should the form be deleted during this call, self turns null and no member may be touched;
    // result is a local and stays valid.
    const auto result = forumManager->reportPost (postId, text);
    if (self == nullptr)
        return;
    if (result.failed())
    {
        if (showError)
            showError (result);
        return;
    }
    closeForm (0);
}
} // namespace cmn
