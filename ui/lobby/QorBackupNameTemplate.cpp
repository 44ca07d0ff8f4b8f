/*
 * Lays out one row of label, editor and help button, and sends the editor's text to the injected
 * store function on a text change. Reading goes the other way through getStoredTemplate(), which
 * asks the application settings directly, so the store function must write under templateKey for
 * the two to agree. pendingOriginal carries the edit state: it holds idleMark while idle and the
 * template to return to during an edit. Return and Escape end an edit indirectly, by moving the
 * focus away so that textEditorFocusLost() resets that state.
 */
#include "ui/lobby/QorBackupNameTemplate.h"

#include "common/app/AppBase.h"
#include "common/ui/dialogs/HelpCalloutComp.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace qor
{
namespace
{
// A line of the help text. The prefixes are padded to seven characters, so "- %a   " and "- %app "
// put their descriptions at the same character position.
struct FormattingCode
{
    const char* prefix; // not translated: the code itself
    // The English text is the translation key; getHelpLines() translates it when the help is asked
    // for.
    const char* description;
};

// "%app" is ours; the others are the time formatting codes the backup writer hands on.
constexpr FormattingCode formattingCodes[] = {
    { "- %app ", "is replaced by the application name." },
    { "- %a   ", "is replaced by the abbreviated weekday name." },
    { "- %A   ", "is replaced by the full weekday name." },
    { "- %b   ", "is replaced by the abbreviated month name." },
    { "- %B   ", "is replaced by the full month name." },
    { "- %c   ", "is replaced by the date and time representation." },
    { "- %x   ", "is replaced by the date representation." },
    { "- %X   ", "is replaced by the time representation." },
    { "- %d   ", "is replaced by the day of the month as a decimal number." },
    { "- %H   ", "is replaced by the hour (24-hour clock) as a decimal number." },
    { "- %I   ", "is replaced by the hour (12-hour clock) as a decimal number." },
    { "- %m   ", "is replaced by the month as a decimal number [01,12]." },
    { "- %M   ", "is replaced by the minute as a decimal number." },
    { "- %p   ", "is replaced by the either AM or PM" },
    { "- %S   ", "is replaced by the second as a decimal number." },
    { "- %y   ", "is replaced by the year without century as a decimal number [00,99]." },
    { "- %Y   ", "is replaced by the year with century as a decimal number." },
};
} // namespace

QorBackupNameTemplate::QorBackupNameTemplate (Store storeFunction)
    : store (std::move (storeFunction)),
      label ({}, TRANS ("Back-up presets file name template")),
      helpButton (helpIconResource, juce::DrawableButton::ImageOnButtonBackground, false, 0.15f, 0.75f)
{
    setOpaque (false);
    // Without a look and feel the label keeps its default font.
    if (const auto* lf = cmn::getAppLookAndFeel())
        label.setFont (lf->baseFont);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);

    // The false suppresses the change notification and the listener is added afterwards, so
    // filling in the stored text neither starts an edit nor stores anything.
    editor.setText (getStoredTemplate(), false);
    editor.addListener (this);
    addAndMakeVisible (editor);

    helpButton.setTooltip (TRANS ("Template help"));
    // Return and Escape hand the focus to this button, so it has to accept it; otherwise the
    // editor could keep the focus and the edit would stay open.
    helpButton.setWantsKeyboardFocus (true);
    helpButton.addListener (this);
    addAndMakeVisible (helpButton);
}

QorBackupNameTemplate::~QorBackupNameTemplate()
{
    helpButton.removeListener (this);
    editor.removeListener (this);
}

juce::String QorBackupNameTemplate::getStoredTemplate()
{
    auto* app = cmn::AppBase::getInstance();
    return app != nullptr ? app->getSettings()->getValue (templateKey) : juce::String();
}

void QorBackupNameTemplate::resized()
{
    // For 401 by 24 pixels: the label takes 200, the button is 24 square at x 377, 177 pixels
    // remain, and the editor gets 171 of them, leaving a gap of 6 before the button.
    const int w = getWidth(), h = getHeight();
    const int half = w / 2;
    label.setBounds (0, 0, half, h);
    // Capped by the right half, so the room left for the editor cannot become negative in a narrow
    // row: 30 by 24 gives a side of 15 and an editor of width 0.
    const int side = juce::jmin (w - half, h);
    helpButton.setBounds (w - side, 0, side, side);
    const int room = w - half - side;
    editor.setBounds (half, 0, room - juce::jmin (room, h / 4), h);
}

juce::String QorBackupNameTemplate::getHelpTitle()
{
    return TRANS ("Back-up presets file name template");
}

juce::StringArray QorBackupNameTemplate::getHelpLines()
{
    juce::StringArray lines;
    // The placeholder is replaced after translation, so the translation must contain _FNT_
    // unchanged.
    lines.add (TRANS ("The '_FNT_' may consist of one or more formatting codes.").replace ("_FNT_", getHelpTitle()));
    lines.add (TRANS ("The formatting codes are preceded by a percent sign (%)."));
    lines.add (TRANS ("Characters that do not begin with % are copied unchanged to the file name."));
    lines.add (" ");
    for (const auto& code : formattingCodes)
        lines.add (juce::String (code.prefix) + juce::translate (code.description));
    return lines;
}

void QorBackupNameTemplate::buttonClicked (juce::Button* button)
{
    if (button == &helpButton)
        cmn::HelpCalloutComp::showHelpCallout (getHelpTitle(), getHelpLines().joinIntoString ("\n"), &editor);
}

void QorBackupNameTemplate::textEditorTextChanged (juce::TextEditor&)
{
    // Must run before the store call below, which overwrites the settings: the first change of an
    // edit is the last moment the old template can be read there.
    if (! isEditing())
        pendingOriginal = getStoredTemplate();
    // Calling an empty std::function would throw, so a row built without one just edits its text.
    if (store)
        store (editor.getText());
}

void QorBackupNameTemplate::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // Nothing to store here, since textEditorTextChanged() has already passed the text on.
    helpButton.grabKeyboardFocus();
}

void QorBackupNameTemplate::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    if (isEditing())
    {
        // Both uses of pendingOriginal come before the focus moves, because losing the focus
        // resets it to idleMark.
        if (store)
            store (pendingOriginal);
        // Set silently, or the change callback would store the same text a second time.
        editor.setText (pendingOriginal, false);
    }
    helpButton.grabKeyboardFocus();
}

void QorBackupNameTemplate::textEditorFocusLost (juce::TextEditor&)
{
    // The next change then counts as the start of a new edit and reads the stored template afresh.
    pendingOriginal = idleMark;
}

bool QorBackupNameTemplate::keyPressed (const juce::KeyPress& key)
{
    // Returning true consumes the key; other keys yield false and travel on to the parent
    // components.
    return key.isKeyCode (juce::KeyPress::escapeKey) && editor.hasKeyboardFocus (false);
}
} // namespace qor
