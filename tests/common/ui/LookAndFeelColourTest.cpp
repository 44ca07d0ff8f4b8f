/*
 * Checks which colour each look-and-feel kind answers for a colour id, and how the answer depends
 * on the component that asks. A table pairs ids and askers with expected colours, and every row
 * runs against every kind, first through the two-argument findColour and then through JUCE's own
 * colour table. The remaining tests cover unknown ids, colours set on a component, and whether the
 * table holds every id that JUCE's classic style defines.
 */
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "tests/common/ui/LookAndFeelFixture.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{
using qor::test::LookAndFeelKind;

// The component passed along with the query: none at all, or one that is opaque or not.
enum class Asker
{
    None,
    Opaque,
    Transparent
};

struct ColourCase
{
    const char* title;
    int colourId;
    Asker asker;
    // Computed from the look-and-feel under test, because a palette entry can differ from kind to
    // kind while the row stays the same.
    std::function<juce::Colour (const cmn::BaseLookAndFeel&)> expected;
};

void PrintTo (const ColourCase& c, std::ostream* os)
{
    *os << c.title;
}

// Expects the same literal colour from every kind. The value is captured by copy, since the lambda
// outlives this call.
auto fixed (juce::uint32 argb)
{
    return [argb] (const cmn::BaseLookAndFeel&) { return juce::Colour (argb); };
}

// Expects whatever the given palette member holds in the instance under test; the member is read
// when the test runs, not when the table is built.
auto entry (juce::Colour cmn::BaseLookAndFeel::*member)
{
    return [member] (const cmn::BaseLookAndFeel& lf) { return lf.*member; };
}

using L = cmn::BaseLookAndFeel;

// Several ids appear more than once to show the effect of the asker. The editor background is the
// field colour for no component or an opaque one, but transparent white for a non-opaque one. The
// bubble background keeps the panel colour even for a transparent asker. Rows expecting 0xffff0000
// match the answer for unknown ids, so they would also pass if the id were not handled at all.
const ColourCase colourCases[] = {
    { "editor_background_without_component", juce::TextEditor::backgroundColourId, Asker::None, entry (&L::fieldColour) },
    { "editor_background_transparent_editor", juce::TextEditor::backgroundColourId, Asker::Transparent, fixed (0x00ffffff) },
    { "editor_background_opaque_editor", juce::TextEditor::backgroundColourId, Asker::Opaque, entry (&L::fieldColour) },
    { "label_background_opaque_label", juce::Label::backgroundColourId, Asker::Opaque, fixed (0xffff00ff) },
    { "label_background_transparent_label", juce::Label::backgroundColourId, Asker::Transparent, fixed (0x00ffffff) },
    { "combo_focus_outline_without_component", juce::ComboBox::focusedOutlineColourId, Asker::None, fixed (0xffff0000) },
    { "combo_focus_outline_transparent", juce::ComboBox::focusedOutlineColourId, Asker::Transparent, fixed (0xffff0000) },
    { "tree_background_without_component", juce::TreeView::backgroundColourId, Asker::None, fixed (0x00ffffff) },
    { "tree_background_opaque", juce::TreeView::backgroundColourId, Asker::Opaque, fixed (0x00ffffff) },
    { "tree_odd_items", juce::TreeView::oddItemsColourId, Asker::Opaque, fixed (0x00ffffff) },
    { "keyboard_key_down", juce::MidiKeyboardComponent::keyDownOverlayColourId, Asker::None, fixed (0xffb6b600) },
    { "keyboard_shadow", juce::MidiKeyboardComponent::shadowColourId, Asker::Transparent, fixed (0x4c000000) },
    { "caret", juce::CaretComponent::caretColourId, Asker::None, entry (&L::textColour) },
    { "hyperlink_text", juce::HyperlinkButton::textColourId, Asker::Transparent, entry (&L::accentColour) },
    { "editor_highlighted_text", juce::TextEditor::highlightedTextColourId, Asker::None, entry (&L::highlightedTextColour) },
    { "tab_front_outline", juce::TabbedButtonBar::frontOutlineColourId, Asker::None, entry (&L::frameColour) },
    { "window_background_opaque", juce::ResizableWindow::backgroundColourId, Asker::Opaque, entry (&L::panelColour) },
    { "window_background_transparent", juce::ResizableWindow::backgroundColourId, Asker::Transparent, fixed (0x00ffffff) },
    { "bubble_background_transparent", juce::BubbleComponent::backgroundColourId, Asker::Transparent, entry (&L::panelColour) },
    { "tooltip_background", juce::TooltipWindow::backgroundColourId, Asker::None, entry (&L::altPanelColour) },
    { "list_background", juce::ListBox::backgroundColourId, Asker::Opaque, entry (&L::buttonColour) },
    { "tree_selected_row", juce::TreeView::selectedItemBackgroundColourId, Asker::None, entry (&L::buttonOverColour) },
    { "text_button_fill", juce::TextButton::buttonColourId, Asker::Transparent, fixed (0xffff00ff) },
    { "slider_thumb", juce::Slider::thumbColourId, Asker::None, fixed (0xffff00ff) },
    { "scroll_bar_track", juce::ScrollBar::trackColourId, Asker::None, fixed (0xffff0000) },
    { "tab_text", juce::TabbedButtonBar::tabTextColourId, Asker::Opaque, fixed (0xffff0000) },
    { "label_editing_text", juce::Label::textWhenEditingColourId, Asker::None, fixed (0xffff0000) },
};

class LookAndFeelColourAnswer : public ::testing::TestWithParam<std::tuple<LookAndFeelKind, ColourCase>>
{
};

TEST_P (LookAndFeelColourAnswer, MatchesTheTable)
{
    const auto& [kind, c] = GetParam();
    const auto lf = qor::test::makeLookAndFeel (kind);

    juce::Component asker;
    // Only opacity is set. The asker has no parent, colours or look-and-feel of its own that could
    // influence the answer.
    asker.setOpaque (c.asker == Asker::Opaque);
    const auto* component = c.asker == Asker::None ? nullptr : &asker;

    EXPECT_EQ (lf->findColour (c.colourId, component), c.expected (*lf));
}

TEST_P (LookAndFeelColourAnswer, TableHoldsTheAnswerWithoutAComponent)
{
    // Stock widgets read the colour table: it must carry every answer a component-less call gives.
    const auto& [kind, c] = GetParam();
    // The row's asker and expected colour play no part here, only its id. The presence check comes
    // first because JUCE's one-argument findColour asserts and returns black for an id missing
    // from the table.
    const auto lf = qor::test::makeLookAndFeel (kind);
    EXPECT_TRUE (lf->isColourSpecified (c.colourId));
    EXPECT_EQ (lf->findColour (c.colourId), lf->findColour (c.colourId, nullptr));
}

INSTANTIATE_TEST_SUITE_P (Ids, LookAndFeelColourAnswer,
                          ::testing::Combine (::testing::ValuesIn (qor::test::allLookAndFeelKinds),
                                              ::testing::ValuesIn (colourCases)),
                          [] (const auto& info) {
                              // Joins the kind and the row title, so titles must be unique within
                              // the table and limited to letters, digits and underscores.
                              return std::string (qor::test::nameOf (std::get<0> (info.param))) + "_"
                                     + std::get<1> (info.param).title;
                          });

TEST (LookAndFeelColourAnswers, UnknownIdsAreRed)
{
    const auto lf = qor::test::makeLookAndFeel (LookAndFeelKind::Base);
    juce::Component opaque;
    opaque.setOpaque (true);
    // A large positive id, zero and a negative one; red is the answer with or without a component.
    for (int id : { 0x7fff1234, 0, -5 })
    {
        EXPECT_EQ (lf->findColour (id, nullptr), juce::Colour (0xffff0000));
        EXPECT_EQ (lf->findColour (id, &opaque), juce::Colour (0xffff0000));
    }
}

TEST (LookAndFeelColourTable, StockTextEditorFindsTheProductFieldColour)
{
    const auto lf = qor::test::makeLookAndFeel (LookAndFeelKind::Product);
    juce::TextEditor editor;
    editor.setLookAndFeel (lf.get());
    // Asks through the editor, as JUCE's own painting code does, and compares with a literal, so a
    // change to this palette entry fails here.
    EXPECT_EQ (editor.findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff16181d));
    editor.setLookAndFeel (nullptr);
}

TEST (LookAndFeelColourTable, ColoursSetOnAComponentKeepPrecedence)
{
    const auto lf = qor::test::makeLookAndFeel (LookAndFeelKind::Dark);
    juce::Label label;
    label.setLookAndFeel (lf.get());
    label.setColour (juce::Label::textColourId, juce::Colour (0xff123456));
    EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (0xff123456));
    // Setting one colour on the label overrides that id alone; the outline still comes from the
    // look-and-feel.
    EXPECT_EQ (label.findColour (juce::Label::outlineColourId), juce::Colour (0xffff00ff));
    label.setLookAndFeel (nullptr);
}

TEST (LookAndFeelColourTable, EveryIdTheClassicStyleKnowsIsAnswered)
{
    // Whatever id a stock widget may ask for is in the table (a missing one would read as black).
    const juce::LookAndFeel_V2 classic;
    const auto lf = qor::test::makeLookAndFeel (LookAndFeelKind::Standard);
    int checked = 0;
    // Scans 65,536 consecutive ids, 0x1000000 to 0x100ffff, the block in which JUCE's widgets
    // number their colours.
    for (int id = 0x1000000; id < 0x1010000; ++id)
        if (classic.isColourSpecified (id))
        {
            ++checked;
            EXPECT_TRUE (lf->isColourSpecified (id)) << "0x" << juce::String::toHexString (id);
        }
    // Keeps the test from passing emptily if the scan ever stops finding ids that the classic
    // style defines.
    EXPECT_GT (checked, 50);
}
} // namespace
