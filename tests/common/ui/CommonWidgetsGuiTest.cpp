// The common widgets on screen: the combo box's popup and the label's in-place editor.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/widgets/AppComboBox.h"
#include "common/ui/widgets/AppLabel.h"
#include "common/ui/widgets/AppTextEditor.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/common/ui/SyntheticMouse.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{

using WidgetsOnScreen = qor::test::OnScreenTest;

// The box has to lose its hover state inside showPopup() itself, without waiting for a mouse exit
// event.
TEST_F (WidgetsOnScreen, OpeningThePopupDropsTheHoverLookAtOnce)
{
    cmn::AppComboBox box;
    box.addItem ("Clean", 1);
    box.addItem ("Crunch", 2);
    box.setBounds (10, 10, 200, 24);
    window.addAndMakeVisible (box);

    qor::test::sendMouseEnter (box, { 5, 5 });
    ASSERT_TRUE (box.isMouseOverBox());
    // Confirms the hover fill first; otherwise the later check for the plain fill would prove
    // nothing.
    ASSERT_TRUE (qor::test::pixelIs (qor::test::renderComponent (box), 3, 3, lf.buttonOverColour));

    box.showPopup();
    // Checked before any message is pumped, which is what "at once" means here.
    EXPECT_FALSE (box.isMouseOverBox());
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return box.isPopupActive(); }));
    EXPECT_TRUE (qor::test::pixelIs (qor::test::renderComponent (box), 3, 3, lf.buttonColour));

    // The popup is closed and its end awaited while the box still exists.
    box.hidePopup();
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return ! box.isPopupActive(); }));
}

TEST_F (WidgetsOnScreen, LabelEditsInItsLookAndFeelFontAndKeepsEscapeAndReturn)
{
    cmn::AppLabel label ("tempo", "120");
    label.setFont (juce::Font (21.0f));
    label.setColour (juce::Label::textColourId, juce::Colours::red);
    label.setEditable (true);
    label.setBounds (10, 50, 120, 30);
    window.addAndMakeVisible (label);
    // Were the two fonts equal, the font check below would also pass for an editor that had kept
    // the base font.
    ASSERT_NE (lf.getLabelFont (label), lf.baseFont);

    label.showEditor();
    // The cast also checks that the label creates its own kind of editor and not the toolkit's
    // plain one.
    auto* editor = dynamic_cast<cmn::AppTextEditor*> (label.getCurrentTextEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getName(), "tempo");
    EXPECT_EQ (editor->getText(), "120");
    EXPECT_EQ (editor->getFont(), lf.getLabelFont (label));
    EXPECT_TRUE (editor->getWantsKeyboardFocus());
    // The label's own colours stay with the label; the editor asks the look-and-feel.
    EXPECT_FALSE (editor->isColourSpecified (juce::TextEditor::textColourId));

    // Escape is consumed and closes the editor without changing the text.
    editor->setText ("140", false);
    // A result of true means the key was consumed. The new text "140" is in the editor by now, so
    // the label still reading "120" proves that it was discarded.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return ! label.isBeingEdited(); }));
    EXPECT_EQ (label.getText(), "120");

    // Return is consumed and takes the new text.
    label.showEditor();
    // The editor is fetched again because the earlier one was closed by Escape and its pointer
    // must not be used any more.
    editor = dynamic_cast<cmn::AppTextEditor*> (label.getCurrentTextEditor());
    ASSERT_NE (editor, nullptr);
    editor->setText ("140", false);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return ! label.isBeingEdited(); }));
    EXPECT_EQ (label.getText(), "140");
}

// Button and box are focused in turn, since only one component can hold the focus; each is drawn
// while it has it.
TEST_F (WidgetsOnScreen, FocusedButtonAndBoxTakeTheAccentOutline)
{
    juce::TextButton button ("Save");
    button.setBounds (10, 100, 80, 24);
    window.addAndMakeVisible (button);
    cmn::AppComboBox box;
    box.setBounds (100, 100, 120, 24);
    window.addAndMakeVisible (box);
    window.toFront (true);

    const auto accent = lf.accentColour.withAlpha ((juce::uint8) 0x80);
    button.setWantsKeyboardFocus (true);
    button.grabKeyboardFocus();
    // The argument false demands focus on the button itself, not on a child.
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return button.hasKeyboardFocus (false); }));
    const auto buttonImage = qor::test::renderDrawing (80, 24, [&] (juce::Graphics& g) {
        lf.drawImageButtonBackground (g, button, true, false, false);
    });
    // Alpha 0x80 is 128 of 255, about half, so the edge pixel is an even mix of accent and body
    // colour; 1 is allowed for rounding.
    EXPECT_TRUE (qor::test::pixelIs (buttonImage, 0, 12, lf.buttonColour.overlaidWith (accent), 1));

    box.setWantsKeyboardFocus (true);
    box.grabKeyboardFocus();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return box.hasKeyboardFocus (false); }));
    const auto boxImage = qor::test::renderDrawing (120, 24, [&] (juce::Graphics& g) {
        // The rectangle at 96 with width 24 ends at 120, the right edge of the box, so the left
        // edge tested below is clear of it.
        lf.drawComboBoxBackground (g, 120, 24, false, false, 96, 0, 24, 24, box);
    });
    EXPECT_TRUE (qor::test::pixelIs (boxImage, 0, 12, lf.buttonColour.overlaidWith (accent), 1));
}
} // namespace
