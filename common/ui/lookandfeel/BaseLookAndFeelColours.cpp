/*
 * Decides which colour each JUCE widget colour id gets, using one table that links ids to roles
 * instead of finished colours. findColour first handles see-through backgrounds, then looks the id
 * up and turns its role into a colour from the current palette fields, so it follows a palette
 * change at once. The menu colours and JUCE's own colour table hold copies instead.
 * updateColourScheme renews both, so it has to run after a palette field changes.
 */
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

namespace cmn
{
namespace
{
// The role an id plays, turned into a real colour by answerOf at the moment of asking. A new value
// needs a case there, or it comes out red.
enum class Answer
{
    // From here to ButtonOver, each value stands for a palette field of the look and feel, so
    // every id with that role changes together when the field does.
    Field,
    Text,
    Accent,
    HighlightedText,
    Frame,
    Panel,
    AltPanel,
    Button,
    ButtonOver,
    // Paints nothing, whatever the palette: the alpha is zero.
    TransparentWhite,
    // Takes the colour from the entry's own fixed value, so these ids stay the same under every
    // palette.
    Fixed,
    // Ids the program's own drawing never reads: a loud colour shows where one slips through.
    Magenta,
    // Gives the same colour as an id with no entry. The difference is that fillColourTable writes
    // listed ids to JUCE's table and cannot write unlisted ones.
    Red
};

// One row of the table. Rows are plain aggregates, so the field order here must match the order of
// values in the braces below.
struct Entry
{
    // Keep each id to a single row. With two rows, findEntry would return the first, while
    // fillColourTable would leave the last one in JUCE's table, and the two lookups would
    // disagree.
    int id;
    Answer answer;
    // Packed as alpha, red, green, blue, and read only when answer is Fixed. 0x66000000, for
    // example, is black at 40% opacity (0x66 is 102 of 255). The default lets the other rows leave
    // it out.
    juce::uint32 fixed = 0;
};

// The answer for every colour id the framework's widgets ask for; unlisted ids answer red.
const Entry entries[] = {
    { juce::TextEditor::backgroundColourId, Answer::Field },
    { juce::CodeEditorComponent::backgroundColourId, Answer::Field },
    { juce::CodeEditorComponent::lineNumberBackgroundId, Answer::Field },

    { juce::TextEditor::textColourId, Answer::Text },
    { juce::CaretComponent::caretColourId, Answer::Text },
    { juce::FileChooserDialogBox::titleTextColourId, Answer::Text },
    { juce::ComboBox::textColourId, Answer::Text },
    { juce::AlertWindow::textColourId, Answer::Text },
    { juce::TooltipWindow::textColourId, Answer::Text },
    { juce::ListBox::textColourId, Answer::Text },
    { juce::DrawableButton::textColourId, Answer::Text },
    { juce::CodeEditorComponent::defaultTextColourId, Answer::Text },

    { juce::TextEditor::highlightColourId, Answer::Accent },
    { juce::TextEditor::focusedOutlineColourId, Answer::Accent },
    { juce::HyperlinkButton::textColourId, Answer::Accent },
    { juce::DrawableButton::textColourOnId, Answer::Accent },
    { juce::CodeEditorComponent::highlightColourId, Answer::Accent },

    { juce::TextEditor::highlightedTextColourId, Answer::HighlightedText },

    { juce::TextEditor::outlineColourId, Answer::Frame },
    { juce::TreeView::linesColourId, Answer::Frame },
    { juce::BubbleComponent::outlineColourId, Answer::Frame },
    { juce::AlertWindow::outlineColourId, Answer::Frame },
    { juce::TooltipWindow::outlineColourId, Answer::Frame },
    { juce::ListBox::outlineColourId, Answer::Frame },
    { juce::CodeEditorComponent::lineNumberTextId, Answer::Frame },
    { juce::TabbedComponent::outlineColourId, Answer::Frame },
    { juce::TabbedButtonBar::tabOutlineColourId, Answer::Frame },
    { juce::TabbedButtonBar::frontOutlineColourId, Answer::Frame },

    { juce::BubbleComponent::backgroundColourId, Answer::Panel },
    { juce::AlertWindow::backgroundColourId, Answer::Panel },
    { juce::ResizableWindow::backgroundColourId, Answer::Panel },

    { juce::TooltipWindow::backgroundColourId, Answer::AltPanel },
    { juce::TabbedComponent::backgroundColourId, Answer::AltPanel },

    { juce::ListBox::backgroundColourId, Answer::Button },
    { juce::TreeView::selectedItemBackgroundColourId, Answer::ButtonOver },

    { juce::TreeView::backgroundColourId, Answer::TransparentWhite },
    { juce::TreeView::oddItemsColourId, Answer::TransparentWhite },
    { juce::TreeView::evenItemsColourId, Answer::TransparentWhite },

    { juce::MidiKeyboardComponent::whiteNoteColourId, Answer::Fixed, 0xffffffff },
    { juce::MidiKeyboardComponent::blackNoteColourId, Answer::Fixed, 0xff000000 },
    { juce::MidiKeyboardComponent::keySeparatorLineColourId, Answer::Fixed, 0x66000000 },
    { juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, Answer::Fixed, 0x80ffff00 },
    { juce::MidiKeyboardComponent::keyDownOverlayColourId, Answer::Fixed, 0xffb6b600 },
    { juce::MidiKeyboardComponent::textLabelColourId, Answer::Fixed, 0xff000000 },
    { juce::MidiKeyboardComponent::upDownButtonBackgroundColourId, Answer::Fixed, 0xffd3d3d3 },
    { juce::MidiKeyboardComponent::upDownButtonArrowColourId, Answer::Fixed, 0xff000000 },
    { juce::MidiKeyboardComponent::shadowColourId, Answer::Fixed, 0x4c000000 },

    { juce::TextButton::buttonColourId, Answer::Magenta },
    { juce::TextButton::buttonOnColourId, Answer::Magenta },
    { juce::TextButton::textColourOffId, Answer::Magenta },
    { juce::TextButton::textColourOnId, Answer::Magenta },
    { juce::TextEditor::shadowColourId, Answer::Magenta },
    { juce::Label::backgroundColourId, Answer::Magenta },
    { juce::Label::textColourId, Answer::Magenta },
    { juce::Label::outlineColourId, Answer::Magenta },
    { juce::ScrollBar::backgroundColourId, Answer::Magenta },
    { juce::ScrollBar::thumbColourId, Answer::Magenta },
    { juce::LassoComponent<int>::lassoFillColourId, Answer::Magenta },
    { juce::LassoComponent<int>::lassoOutlineColourId, Answer::Magenta },
    { juce::TreeView::dragAndDropIndicatorColourId, Answer::Magenta },
    { juce::DirectoryContentsDisplayComponent::highlightColourId, Answer::Magenta },
    { juce::DirectoryContentsDisplayComponent::textColourId, Answer::Magenta },
    { juce::PopupMenu::backgroundColourId, Answer::Magenta },
    { juce::PopupMenu::textColourId, Answer::Magenta },
    { juce::PopupMenu::headerTextColourId, Answer::Magenta },
    { juce::PopupMenu::highlightedTextColourId, Answer::Magenta },
    { juce::PopupMenu::highlightedBackgroundColourId, Answer::Magenta },
    { juce::FileBrowserComponent::currentPathBoxBackgroundColourId, Answer::Magenta },
    { juce::FileBrowserComponent::currentPathBoxTextColourId, Answer::Magenta },
    { juce::FileBrowserComponent::currentPathBoxArrowColourId, Answer::Magenta },
    { juce::FileBrowserComponent::filenameBoxBackgroundColourId, Answer::Magenta },
    { juce::FileBrowserComponent::filenameBoxTextColourId, Answer::Magenta },
    { juce::ComboBox::backgroundColourId, Answer::Magenta },
    { juce::ComboBox::outlineColourId, Answer::Magenta },
    { juce::ComboBox::buttonColourId, Answer::Magenta },
    { juce::ComboBox::arrowColourId, Answer::Magenta },
    { juce::Slider::backgroundColourId, Answer::Magenta },
    { juce::Slider::thumbColourId, Answer::Magenta },
    { juce::Slider::trackColourId, Answer::Magenta },
    { juce::Slider::rotarySliderFillColourId, Answer::Magenta },
    { juce::Slider::rotarySliderOutlineColourId, Answer::Magenta },
    { juce::Slider::textBoxTextColourId, Answer::Magenta },
    { juce::Slider::textBoxBackgroundColourId, Answer::Magenta },
    { juce::Slider::textBoxHighlightColourId, Answer::Magenta },
    { juce::Slider::textBoxOutlineColourId, Answer::Magenta },
    { juce::ProgressBar::backgroundColourId, Answer::Magenta },
    { juce::ProgressBar::foregroundColourId, Answer::Magenta },
    { juce::Toolbar::backgroundColourId, Answer::Magenta },
    { juce::Toolbar::separatorColourId, Answer::Magenta },
    { juce::Toolbar::buttonMouseOverBackgroundColourId, Answer::Magenta },
    { juce::Toolbar::buttonMouseDownBackgroundColourId, Answer::Magenta },
    { juce::Toolbar::labelTextColourId, Answer::Magenta },
    { juce::Toolbar::editingModeOutlineColourId, Answer::Magenta },
    { juce::DrawableButton::backgroundColourId, Answer::Magenta },
    { juce::DrawableButton::backgroundOnColourId, Answer::Magenta },
    { juce::FileSearchPathListComponent::backgroundColourId, Answer::Magenta },
    { juce::GroupComponent::outlineColourId, Answer::Magenta },
    { juce::GroupComponent::textColourId, Answer::Magenta },
    { juce::DocumentWindow::textColourId, Answer::Magenta },
    { juce::ToggleButton::textColourId, Answer::Magenta },
    { juce::ToggleButton::tickColourId, Answer::Magenta },
    { juce::ToggleButton::tickDisabledColourId, Answer::Magenta },
    { juce::ColourSelector::backgroundColourId, Answer::Magenta },
    { juce::ColourSelector::labelTextColourId, Answer::Magenta },
    { juce::PropertyComponent::backgroundColourId, Answer::Magenta },
    { juce::PropertyComponent::labelTextColourId, Answer::Magenta },
    { juce::KeyMappingEditorComponent::backgroundColourId, Answer::Magenta },
    { juce::KeyMappingEditorComponent::textColourId, Answer::Magenta },
    { juce::TextPropertyComponent::backgroundColourId, Answer::Magenta },
    { juce::TextPropertyComponent::textColourId, Answer::Magenta },
    { juce::TextPropertyComponent::outlineColourId, Answer::Magenta },
    { juce::BooleanPropertyComponent::backgroundColourId, Answer::Magenta },
    { juce::BooleanPropertyComponent::outlineColourId, Answer::Magenta },

    // Red like every unlisted id, but written into the colour table so that the framework's own
    // widgets find them there.
    { juce::ComboBox::focusedOutlineColourId, Answer::Red },
    { juce::ScrollBar::trackColourId, Answer::Red },
    { juce::Label::backgroundWhenEditingColourId, Answer::Red },
    { juce::Label::textWhenEditingColourId, Answer::Red },
    { juce::Label::outlineWhenEditingColourId, Answer::Red },
    { juce::TabbedButtonBar::tabTextColourId, Answer::Red },
    { juce::TabbedButtonBar::frontTextColourId, Answer::Red },
    { juce::SidePanel::backgroundColour, Answer::Red },
    { juce::SidePanel::titleTextColour, Answer::Red },
    { juce::SidePanel::shadowBaseColour, Answer::Red },
    { juce::SidePanel::dismissButtonNormalColour, Answer::Red },
    { juce::SidePanel::dismissButtonOverColour, Answer::Red },
    { juce::SidePanel::dismissButtonDownColour, Answer::Red },
    { juce::DirectoryContentsDisplayComponent::highlightedTextColourId, Answer::Red },
    { juce::TableHeaderComponent::textColourId, Answer::Red },
    { juce::TableHeaderComponent::backgroundColourId, Answer::Red },
    { juce::TableHeaderComponent::outlineColourId, Answer::Red },
    { juce::TableHeaderComponent::highlightColourId, Answer::Red },
    { juce::MPEKeyboardComponent::whiteNoteColourId, Answer::Red },
    { juce::MPEKeyboardComponent::blackNoteColourId, Answer::Red },
    { juce::MPEKeyboardComponent::textLabelColourId, Answer::Red },
    { juce::MPEKeyboardComponent::noteCircleFillColourId, Answer::Red },
    { juce::MPEKeyboardComponent::noteCircleOutlineColourId, Answer::Red },
};

// Background ids a non-opaque component is answered with transparent white for, so that it
// shows what lies behind it.
const int transparentBackgroundIds[] = {
    juce::TextEditor::backgroundColourId,
    juce::Label::backgroundColourId,
    juce::ScrollBar::backgroundColourId,
    juce::TreeView::backgroundColourId,
    juce::PopupMenu::backgroundColourId,
    juce::ComboBox::backgroundColourId,
    juce::Slider::backgroundColourId,
    juce::AlertWindow::backgroundColourId,
    juce::ProgressBar::backgroundColourId,
    juce::TooltipWindow::backgroundColourId,
    juce::ListBox::backgroundColourId,
    juce::Toolbar::backgroundColourId,
    juce::DrawableButton::backgroundColourId,
    juce::FileSearchPathListComponent::backgroundColourId,
    juce::CodeEditorComponent::backgroundColourId,
    juce::ResizableWindow::backgroundColourId,
    juce::TabbedComponent::backgroundColourId,
    juce::ColourSelector::backgroundColourId,
    juce::PropertyComponent::backgroundColourId,
    juce::KeyMappingEditorComponent::backgroundColourId,
    juce::TextPropertyComponent::backgroundColourId,
    juce::BooleanPropertyComponent::backgroundColourId,
};

// The top byte is the alpha, and 00 makes the colour invisible. The colour part stays white, which
// shows only if a caller later raises the alpha.
constexpr juce::uint32 transparentWhite = 0x00ffffff;
constexpr juce::uint32 magenta = 0xffff00ff;
constexpr juce::uint32 red = 0xffff0000;

// Scans the table from the top and returns a pointer into it, which stays valid because the array
// is static. An unlisted id gives null, which the caller has to check.
const Entry* findEntry (int colourId)
{
    for (const auto& entry : entries)
        if (entry.id == colourId)
            return &entry;
    return nullptr;
}

// Reads the palette fields on every call and stores nothing, so the result is right only for the
// palette as it stands. findColour and fillColourTable both go through here, which keeps their
// answers for a listed id the same.
juce::Colour answerOf (const BaseLookAndFeel& lf, const Entry& entry)
{
    // There is no default case, so a compiler with switch warnings on can point out an Answer
    // value that was added without a case.
    switch (entry.answer)
    {
        case Answer::Field: return lf.fieldColour;
        case Answer::Text: return lf.textColour;
        case Answer::Accent: return lf.accentColour;
        case Answer::HighlightedText: return lf.highlightedTextColour;
        case Answer::Frame: return lf.frameColour;
        case Answer::Panel: return lf.panelColour;
        case Answer::AltPanel: return lf.altPanelColour;
        case Answer::Button: return lf.buttonColour;
        case Answer::ButtonOver: return lf.buttonOverColour;
        case Answer::TransparentWhite: return juce::Colour (transparentWhite);
        // The only case that looks at the row beyond its answer: the key separator row, for
        // instance, returns 0x66000000 as it stands.
        case Answer::Fixed: return juce::Colour (entry.fixed);
        case Answer::Magenta: return juce::Colour (magenta);
        // Leaves the switch for the shared red return below, which also catches any value without
        // a case.
        case Answer::Red: break;
    }
    return juce::Colour (red);
}
} // namespace

// Answers for one id and, if given, the component asking. An opaque text editor gets fieldColour
// for its background, a non-opaque one gets transparent white, and both get textColour for their
// text, since only background ids are in the transparent list.
juce::Colour BaseLookAndFeel::findColour (int colourId, const juce::Component* component) const
{
    // This has to come before the table lookup, because most of these ids also have a row there. A
    // non-opaque label would otherwise get the magenta of its background row. With a null
    // component nothing is known about opacity, so the table decides.
    if (component != nullptr && ! component->isOpaque()
        && std::find (std::begin (transparentBackgroundIds), std::end (transparentBackgroundIds), colourId)
               != std::end (transparentBackgroundIds))
        return juce::Colour (transparentWhite);

    // The entry gives only the role; answerOf supplies the colour from this object's current
    // palette.
    if (const auto* entry = findEntry (colourId))
        return answerOf (*this, *entry);
    // An id without a row still gets a visible colour, so a missing entry shows up on screen.
    return juce::Colour (red);
}

// Copies the present answer for every listed id into JUCE's own table, which serves lookups that
// do not come through the findColour above. No component is involved here, so the rule for
// non-opaque components does not apply: the text editor background is stored as fieldColour.
void BaseLookAndFeel::fillColourTable()
{
    // Setting an id again replaces its earlier colour, so this can be run any number of times.
    // Unlisted ids are left untouched.
    for (const auto& entry : entries)
        setColour (entry.id, answerOf (*this, entry));
}

// Call this after changing palette fields, as both the menu colours and JUCE's table are snapshots
// of them. It only updates stored colours and asks for no repaint.
void BaseLookAndFeel::updateColourScheme()
{
    // menuColours holds packed ARGB numbers, not juce::Colour objects, hence the conversion on
    // each line.
    menuColours.background = panelColour.getARGB();
    menuColours.highlightedBackground = buttonOverColour.getARGB();
    // Outline and separators share the frame colour, so a menu's inner lines match its border.
    menuColours.outline = frameColour.getARGB();
    menuColours.separator = frameColour.getARGB();
    menuColours.text = textColour.getARGB();
    // Highlighted items keep the normal text colour, so only the background marks them.
    // buttonOverColour therefore has to stay readable behind textColour.
    menuColours.highlightedText = textColour.getARGB();
    menuColours.headerText = textColour.getARGB();
    // Without this step, widgets that read JUCE's table would keep the old palette while menus and
    // findColour already used the new one.
    fillColourTable();
}
} // namespace cmn
