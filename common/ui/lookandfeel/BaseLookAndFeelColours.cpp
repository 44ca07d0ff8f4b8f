#include "common/ui/lookandfeel/BaseLookAndFeel.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

namespace cmn
{
namespace
{
enum class Answer
{
    field,
    text,
    accent,
    highlightedText,
    frame,
    panel,
    altPanel,
    button,
    buttonOver,
    transparentWhite,
    fixed,
    // Ids the program's own drawing never reads: a loud colour shows where one slips through.
    magenta,
    red
};

struct Entry
{
    int id;
    Answer answer;
    juce::uint32 fixed = 0;
};

// The answer for every colour id the framework's widgets ask for; unlisted ids answer red.
const Entry entries[] = {
    { juce::TextEditor::backgroundColourId, Answer::field },
    { juce::CodeEditorComponent::backgroundColourId, Answer::field },
    { juce::CodeEditorComponent::lineNumberBackgroundId, Answer::field },

    { juce::TextEditor::textColourId, Answer::text },
    { juce::CaretComponent::caretColourId, Answer::text },
    { juce::FileChooserDialogBox::titleTextColourId, Answer::text },
    { juce::ComboBox::textColourId, Answer::text },
    { juce::AlertWindow::textColourId, Answer::text },
    { juce::TooltipWindow::textColourId, Answer::text },
    { juce::ListBox::textColourId, Answer::text },
    { juce::DrawableButton::textColourId, Answer::text },
    { juce::CodeEditorComponent::defaultTextColourId, Answer::text },

    { juce::TextEditor::highlightColourId, Answer::accent },
    { juce::TextEditor::focusedOutlineColourId, Answer::accent },
    { juce::HyperlinkButton::textColourId, Answer::accent },
    { juce::DrawableButton::textColourOnId, Answer::accent },
    { juce::CodeEditorComponent::highlightColourId, Answer::accent },

    { juce::TextEditor::highlightedTextColourId, Answer::highlightedText },

    { juce::TextEditor::outlineColourId, Answer::frame },
    { juce::TreeView::linesColourId, Answer::frame },
    { juce::BubbleComponent::outlineColourId, Answer::frame },
    { juce::AlertWindow::outlineColourId, Answer::frame },
    { juce::TooltipWindow::outlineColourId, Answer::frame },
    { juce::ListBox::outlineColourId, Answer::frame },
    { juce::CodeEditorComponent::lineNumberTextId, Answer::frame },
    { juce::TabbedComponent::outlineColourId, Answer::frame },
    { juce::TabbedButtonBar::tabOutlineColourId, Answer::frame },
    { juce::TabbedButtonBar::frontOutlineColourId, Answer::frame },

    { juce::BubbleComponent::backgroundColourId, Answer::panel },
    { juce::AlertWindow::backgroundColourId, Answer::panel },
    { juce::ResizableWindow::backgroundColourId, Answer::panel },

    { juce::TooltipWindow::backgroundColourId, Answer::altPanel },
    { juce::TabbedComponent::backgroundColourId, Answer::altPanel },

    { juce::ListBox::backgroundColourId, Answer::button },
    { juce::TreeView::selectedItemBackgroundColourId, Answer::buttonOver },

    { juce::TreeView::backgroundColourId, Answer::transparentWhite },
    { juce::TreeView::oddItemsColourId, Answer::transparentWhite },
    { juce::TreeView::evenItemsColourId, Answer::transparentWhite },

    { juce::MidiKeyboardComponent::whiteNoteColourId, Answer::fixed, 0xffffffff },
    { juce::MidiKeyboardComponent::blackNoteColourId, Answer::fixed, 0xff000000 },
    { juce::MidiKeyboardComponent::keySeparatorLineColourId, Answer::fixed, 0x66000000 },
    { juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, Answer::fixed, 0x80ffff00 },
    { juce::MidiKeyboardComponent::keyDownOverlayColourId, Answer::fixed, 0xffb6b600 },
    { juce::MidiKeyboardComponent::textLabelColourId, Answer::fixed, 0xff000000 },
    { juce::MidiKeyboardComponent::upDownButtonBackgroundColourId, Answer::fixed, 0xffd3d3d3 },
    { juce::MidiKeyboardComponent::upDownButtonArrowColourId, Answer::fixed, 0xff000000 },
    { juce::MidiKeyboardComponent::shadowColourId, Answer::fixed, 0x4c000000 },

    { juce::TextButton::buttonColourId, Answer::magenta },
    { juce::TextButton::buttonOnColourId, Answer::magenta },
    { juce::TextButton::textColourOffId, Answer::magenta },
    { juce::TextButton::textColourOnId, Answer::magenta },
    { juce::TextEditor::shadowColourId, Answer::magenta },
    { juce::Label::backgroundColourId, Answer::magenta },
    { juce::Label::textColourId, Answer::magenta },
    { juce::Label::outlineColourId, Answer::magenta },
    { juce::ScrollBar::backgroundColourId, Answer::magenta },
    { juce::ScrollBar::thumbColourId, Answer::magenta },
    { juce::LassoComponent<int>::lassoFillColourId, Answer::magenta },
    { juce::LassoComponent<int>::lassoOutlineColourId, Answer::magenta },
    { juce::TreeView::dragAndDropIndicatorColourId, Answer::magenta },
    { juce::DirectoryContentsDisplayComponent::highlightColourId, Answer::magenta },
    { juce::DirectoryContentsDisplayComponent::textColourId, Answer::magenta },
    { juce::PopupMenu::backgroundColourId, Answer::magenta },
    { juce::PopupMenu::textColourId, Answer::magenta },
    { juce::PopupMenu::headerTextColourId, Answer::magenta },
    { juce::PopupMenu::highlightedTextColourId, Answer::magenta },
    { juce::PopupMenu::highlightedBackgroundColourId, Answer::magenta },
    { juce::FileBrowserComponent::currentPathBoxBackgroundColourId, Answer::magenta },
    { juce::FileBrowserComponent::currentPathBoxTextColourId, Answer::magenta },
    { juce::FileBrowserComponent::currentPathBoxArrowColourId, Answer::magenta },
    { juce::FileBrowserComponent::filenameBoxBackgroundColourId, Answer::magenta },
    { juce::FileBrowserComponent::filenameBoxTextColourId, Answer::magenta },
    { juce::ComboBox::backgroundColourId, Answer::magenta },
    { juce::ComboBox::outlineColourId, Answer::magenta },
    { juce::ComboBox::buttonColourId, Answer::magenta },
    { juce::ComboBox::arrowColourId, Answer::magenta },
    { juce::Slider::backgroundColourId, Answer::magenta },
    { juce::Slider::thumbColourId, Answer::magenta },
    { juce::Slider::trackColourId, Answer::magenta },
    { juce::Slider::rotarySliderFillColourId, Answer::magenta },
    { juce::Slider::rotarySliderOutlineColourId, Answer::magenta },
    { juce::Slider::textBoxTextColourId, Answer::magenta },
    { juce::Slider::textBoxBackgroundColourId, Answer::magenta },
    { juce::Slider::textBoxHighlightColourId, Answer::magenta },
    { juce::Slider::textBoxOutlineColourId, Answer::magenta },
    { juce::ProgressBar::backgroundColourId, Answer::magenta },
    { juce::ProgressBar::foregroundColourId, Answer::magenta },
    { juce::Toolbar::backgroundColourId, Answer::magenta },
    { juce::Toolbar::separatorColourId, Answer::magenta },
    { juce::Toolbar::buttonMouseOverBackgroundColourId, Answer::magenta },
    { juce::Toolbar::buttonMouseDownBackgroundColourId, Answer::magenta },
    { juce::Toolbar::labelTextColourId, Answer::magenta },
    { juce::Toolbar::editingModeOutlineColourId, Answer::magenta },
    { juce::DrawableButton::backgroundColourId, Answer::magenta },
    { juce::DrawableButton::backgroundOnColourId, Answer::magenta },
    { juce::FileSearchPathListComponent::backgroundColourId, Answer::magenta },
    { juce::GroupComponent::outlineColourId, Answer::magenta },
    { juce::GroupComponent::textColourId, Answer::magenta },
    { juce::DocumentWindow::textColourId, Answer::magenta },
    { juce::ToggleButton::textColourId, Answer::magenta },
    { juce::ToggleButton::tickColourId, Answer::magenta },
    { juce::ToggleButton::tickDisabledColourId, Answer::magenta },
    { juce::ColourSelector::backgroundColourId, Answer::magenta },
    { juce::ColourSelector::labelTextColourId, Answer::magenta },
    { juce::PropertyComponent::backgroundColourId, Answer::magenta },
    { juce::PropertyComponent::labelTextColourId, Answer::magenta },
    { juce::KeyMappingEditorComponent::backgroundColourId, Answer::magenta },
    { juce::KeyMappingEditorComponent::textColourId, Answer::magenta },
    { juce::TextPropertyComponent::backgroundColourId, Answer::magenta },
    { juce::TextPropertyComponent::textColourId, Answer::magenta },
    { juce::TextPropertyComponent::outlineColourId, Answer::magenta },
    { juce::BooleanPropertyComponent::backgroundColourId, Answer::magenta },
    { juce::BooleanPropertyComponent::outlineColourId, Answer::magenta },

    // Red like every unlisted id, but written into the colour table so that the framework's own
    // widgets find them there.
    { juce::ComboBox::focusedOutlineColourId, Answer::red },
    { juce::ScrollBar::trackColourId, Answer::red },
    { juce::Label::backgroundWhenEditingColourId, Answer::red },
    { juce::Label::textWhenEditingColourId, Answer::red },
    { juce::Label::outlineWhenEditingColourId, Answer::red },
    { juce::TabbedButtonBar::tabTextColourId, Answer::red },
    { juce::TabbedButtonBar::frontTextColourId, Answer::red },
    { juce::SidePanel::backgroundColour, Answer::red },
    { juce::SidePanel::titleTextColour, Answer::red },
    { juce::SidePanel::shadowBaseColour, Answer::red },
    { juce::SidePanel::dismissButtonNormalColour, Answer::red },
    { juce::SidePanel::dismissButtonOverColour, Answer::red },
    { juce::SidePanel::dismissButtonDownColour, Answer::red },
    { juce::DirectoryContentsDisplayComponent::highlightedTextColourId, Answer::red },
    { juce::TableHeaderComponent::textColourId, Answer::red },
    { juce::TableHeaderComponent::backgroundColourId, Answer::red },
    { juce::TableHeaderComponent::outlineColourId, Answer::red },
    { juce::TableHeaderComponent::highlightColourId, Answer::red },
    { juce::MPEKeyboardComponent::whiteNoteColourId, Answer::red },
    { juce::MPEKeyboardComponent::blackNoteColourId, Answer::red },
    { juce::MPEKeyboardComponent::textLabelColourId, Answer::red },
    { juce::MPEKeyboardComponent::noteCircleFillColourId, Answer::red },
    { juce::MPEKeyboardComponent::noteCircleOutlineColourId, Answer::red },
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

constexpr juce::uint32 transparentWhite = 0x00ffffff;
constexpr juce::uint32 magenta = 0xffff00ff;
constexpr juce::uint32 red = 0xffff0000;

const Entry* findEntry (int colourId)
{
    for (const auto& entry : entries)
        if (entry.id == colourId)
            return &entry;
    return nullptr;
}

juce::Colour answerOf (const BaseLookAndFeel& lf, const Entry& entry)
{
    switch (entry.answer)
    {
        case Answer::field: return lf.fieldColour;
        case Answer::text: return lf.textColour;
        case Answer::accent: return lf.accentColour;
        case Answer::highlightedText: return lf.highlightedTextColour;
        case Answer::frame: return lf.frameColour;
        case Answer::panel: return lf.panelColour;
        case Answer::altPanel: return lf.altPanelColour;
        case Answer::button: return lf.buttonColour;
        case Answer::buttonOver: return lf.buttonOverColour;
        case Answer::transparentWhite: return juce::Colour (transparentWhite);
        case Answer::fixed: return juce::Colour (entry.fixed);
        case Answer::magenta: return juce::Colour (magenta);
        case Answer::red: break;
    }
    return juce::Colour (red);
}
} // namespace

juce::Colour BaseLookAndFeel::findColour (int colourId, const juce::Component* component) const
{
    if (component != nullptr && ! component->isOpaque()
        && std::find (std::begin (transparentBackgroundIds), std::end (transparentBackgroundIds), colourId)
               != std::end (transparentBackgroundIds))
        return juce::Colour (transparentWhite);

    if (const auto* entry = findEntry (colourId))
        return answerOf (*this, *entry);
    return juce::Colour (red);
}

void BaseLookAndFeel::fillColourTable()
{
    for (const auto& entry : entries)
        setColour (entry.id, answerOf (*this, entry));
}

void BaseLookAndFeel::updateColourScheme()
{
    menuColours.background = panelColour.getARGB();
    menuColours.highlightedBackground = buttonOverColour.getARGB();
    menuColours.outline = frameColour.getARGB();
    menuColours.separator = frameColour.getARGB();
    menuColours.text = textColour.getARGB();
    menuColours.highlightedText = textColour.getARGB();
    menuColours.headerText = textColour.getARGB();
    fillColourTable();
}
} // namespace cmn
