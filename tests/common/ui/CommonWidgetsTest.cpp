/*
 * Checks list boxes, tabs, combo boxes and the text editor by rendering them into images and
 * comparing pixels with the look-and-feel's own colours. The fixtures build on Widgets, whose
 * look-and-feel exists before the widgets that derived fixtures hold as members. Their helpers put
 * a widget into a known state and return its picture, while synthetic mouse events drive hover,
 * clicks and selection. Several tests first assert that a picture contains something to compare,
 * so that an empty drawing cannot pass.
 */
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/widgets/AppComboBox.h"
#include "common/ui/widgets/AppListBox.h"
#include "common/ui/widgets/AppListBoxModel.h"
#include "common/ui/widgets/AppStringListBox.h"
#include "common/ui/widgets/AppTabbedComponent.h"
#include "common/ui/widgets/AppTextEditor.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/common/ui/SyntheticMouse.h"
#include "tests/common/ui/DrawingProbes.h"

#include <gtest/gtest.h>

namespace
{
using qor::test::LookAndFeelKind;
using qor::test::pixelIs;
using qor::test::renderDrawing;

using qor::test::maxAlpha;
using qor::test::sameImages;

class Widgets : public qor::test::LookAndFeelTest
{
protected:
    // Members of a base class are initialised before those of a derived one, so the list, tabs and
    // box of the fixtures below are created when this look-and-feel is already made.
    cmn::BaseLookAndFeel& lf = makeDefault (LookAndFeelKind::Standard);
};

//==============================================================================
struct Recorder : cmn::AppStringListBox::Listener
{
    // Counts callbacks, not rows, so two recorders can be compared to see whether both were told
    // the same number of times.
    int selections = 0;
    std::vector<int> doubleClickedRows;
    void selectionChanged (cmn::AppStringListBox&) override { ++selections; }
    void itemDoubleClicked (cmn::AppStringListBox&, int row, const juce::MouseEvent&) override
    {
        doubleClickedRows.push_back (row);
    }
};

class StringList : public Widgets
{
protected:
    cmn::AppStringListBox list;

    // Texts and ids are separate lists and may differ in length; some tests rely on that.
    // updateContent() comes last, because the list reads its number of rows from the model then.
    void fill (juce::StringArray texts, std::vector<int> ids)
    {
        list.items = texts;
        list.itemIds = std::move (ids);
        list.setBounds (0, 0, 200, 120);
        list.updateContent();
    }

    // Calls the row painting directly with the given flags, so neither a real selection nor a
    // mouse is needed. The 200 x 22 image matches the list's width and row height.
    juce::Image paintRow (int row, bool selected, bool over)
    {
        return renderDrawing (200, 22, [&] (juce::Graphics& g) { list.paintListBoxItem (row, g, 200, 22, selected, over); });
    }
};

TEST_F (StringList, RowHeightFollowsTheBaseFont)
{
    EXPECT_EQ (lf.baseFont.getHeight(), 15.0f);
    EXPECT_EQ (list.getRowHeight(), 22);
    // The list is its own model, so no separate model has to be kept alive beside it.
    EXPECT_EQ (list.getModel(), &list);
}

TEST_F (StringList, TextForIdLooksUpTheParallelLists)
{
    // One text against two ids: 7 is at index 0 and finds "Clean", while 3 is at index 1, where
    // there is no text, and gives an empty string. Ids that are not in the list, 99 and -1, do the
    // same.
    fill ({ "Clean" }, { 7, 3 });
    struct Case
    {
        int id;
        const char* text;
    };
    for (const auto c : { Case { 7, "Clean" }, Case { 3, "" }, Case { 99, "" }, Case { -1, "" } })
        EXPECT_EQ (list.getTextForId (c.id), juce::String (c.text)) << c.id;
}

TEST_F (StringList, SelectedIdIsTheLowestSelectedRowsId)
{
    fill ({ "a", "b", "c" }, { 10, 20, 30 });
    // With nothing selected the answer is -1, the same value as for a selected row without an id.
    EXPECT_EQ (list.getSelectedId(), -1);
    list.selectRow (2);
    EXPECT_EQ (list.getSelectedId(), 30);
    // The last false asks the list not to deselect row 2 first. With rows 0 and 2 selected the
    // lower one decides, which gives 10 and not 30.
    list.selectRow (0, false, false);
    EXPECT_EQ (list.getSelectedId(), 10);

    // Three texts but a single id: row 2 can be selected, yet index 2 is past the end of the ids.
    fill ({ "a", "b", "c" }, { 10 });
    list.selectRow (2);
    EXPECT_EQ (list.getSelectedId(), -1); // the row has no id
}

TEST_F (StringList, RowFillFollowsSelectionThenHover)
{
    fill ({ "Crunch", "" }, { 1, 2 });
    struct Case
    {
        bool selected, over;
        juce::Colour expected;
    };
    // Selection wins over hover: with both flags set the fill is the pressed colour. With neither
    // there is no fill, and the image stays transparent.
    for (const auto& c : { Case { true, true, lf.buttonDownColour }, Case { true, false, lf.buttonDownColour },
                           Case { false, true, lf.buttonOverColour }, Case { false, false, juce::Colours::transparentBlack } })
    {
        EXPECT_TRUE (pixelIs (paintRow (0, c.selected, c.over), 1, 1, c.expected)) << c.selected << c.over;
        // (199, 21) is the last pixel of the 200 x 22 row; together with (1, 1) it shows that the
        // fill spans the whole row.
        EXPECT_TRUE (pixelIs (paintRow (0, c.selected, c.over), 199, 21, c.expected)) << c.selected << c.over;
    }

    // A row with an empty text, or beyond the texts, draws nothing at all.
    const auto inked = [] (juce::Colour c) { return c.getAlpha() > 0; };
    // Row 1 has an empty text, row 2 is one past the end and -1 is before the start. The flag
    // pairs are the ones that fill a normal row, so a count of 0 shows that even the fill is
    // skipped.
    for (const int row : { 1, 2, -1 })
        for (const auto& [selected, over] : { std::pair (true, true), std::pair (true, false), std::pair (false, true) })
            EXPECT_EQ (qor::test::countPixels (paintRow (row, selected, over), inked), 0) << row;
}

TEST_F (StringList, DisabledParentDimsTheTextToAQuarter)
{
    fill ({ "HHHHHHHH" }, { 1 });
    juce::Component parent;
    // As a child, the list takes on the disabled state of its parent without being disabled
    // itself.
    parent.addAndMakeVisible (list);

    const auto enabled = paintRow (0, false, false);
    // The area starts at 4 and ends at 4 + 192 = 196, which leaves a margin of 4 pixels on each
    // side of the text.
    EXPECT_TRUE (qor::test::everyNonBackgroundPixelInside (enabled, { 4, 0, 192, 22 }));
    const auto full = maxAlpha (enabled);
    // The text must be drawn strongly enough for the dimmed value to be clearly different from the
    // full one.
    ASSERT_GT (full, 0x80);

    parent.setEnabled (false);
    ASSERT_TRUE (list.isEnabled() == false);
    // 0x40 is 64 of 255, so text that peaks at 255 is expected to peak at 64 when disabled, within
    // 2 for rounding.
    EXPECT_NEAR (maxAlpha (paintRow (0, false, false)), full * 0x40 / 255.0, 2.0);
}

TEST_F (StringList, RowsTrackTheMouseAndReportToEveryListener)
{
    fill ({ "One", "Two", "Three" }, { 1, 2, 3 });
    Recorder first, second;
    list.addListener (&first);
    list.addListener (&second);

    // The row component exists only for a row that is on screen, which is why fill() gives the
    // list its size first.
    auto* row = dynamic_cast<cmn::AppListBoxModel::RowComponent*> (list.getComponentForRowNumber (1));
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getRow(), 1);

    // Hover: the row repaints in the hover fill while the mouse is over it.
    qor::test::sendMouseEnter (*row, { 10, 5 });
    EXPECT_TRUE (row->isMouseOverRow());
    // The list knows the hovered row through the row component's enter and exit events; -1 stands
    // for no row.
    EXPECT_EQ (list.getHoveredRow(), 1);
    EXPECT_TRUE (pixelIs (qor::test::renderComponent (*row), 1, 1, lf.buttonOverColour));
    qor::test::sendMouseExit (*row, { 10, 5 });
    EXPECT_EQ (list.getHoveredRow(), -1);
    EXPECT_TRUE (pixelIs (qor::test::renderComponent (*row), 1, 1, juce::Colours::transparentBlack));

    // A click selects through the list's own row handling.
    qor::test::sendMouseDown (*row, { 10, 5 });
    qor::test::sendMouseUp (*row, { 10, 5 }, { 10, 5 });
    EXPECT_TRUE (list.isRowSelected (1));
    // One click may report more than one selection change, so only a minimum is required, and both
    // listeners must have the same count.
    EXPECT_GE (first.selections, 1);
    EXPECT_EQ (first.selections, second.selections);
    // The mouse has already left the row, so this fill comes from the selection alone.
    EXPECT_TRUE (pixelIs (qor::test::renderComponent (*row), 1, 1, lf.buttonDownColour));

    // The handler is called directly with an event whose click count is 2, and both listeners must
    // receive the row number.
    row->mouseDoubleClick (qor::test::makeMouseEvent (*row, { 10, 5 }, {}, { 10, 5 }, 2));
    EXPECT_EQ (first.doubleClickedRows, std::vector<int> { 1 });
    EXPECT_EQ (second.doubleClickedRows, std::vector<int> { 1 });

    list.removeListener (&second);
    list.selectRow (2);
    // The counts were equal before the removal, so a lead of exactly 1 means one report to the
    // first listener and none to the removed one.
    EXPECT_EQ (first.selections, second.selections + 1);
}

TEST_F (StringList, RowsShowTheCursorTheModelGivesThem)
{
    struct HandRows : cmn::AppListBoxModel
    {
        int getNumRows() override { return 3; }
        // Overriding one overload hides the others of the same name in the base class; the
        // using-declaration makes them visible again.
        void paintListBoxItem (int, juce::Graphics&, int, int, bool, bool) override {}
        using cmn::AppListBoxModel::paintListBoxItem;
        juce::MouseCursor getMouseCursorForRow (int row) override
        {
            // Only the middle row differs, so a cursor applied to the whole list, or to the wrong
            // row, would be noticed.
            return row == 1 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor;
        }
    } model;
    cmn::AppListBox hands;
    hands.setModel (&model);
    hands.setBounds (0, 0, 200, 120);
    hands.updateContent();
    for (const int row : { 0, 1, 2 })
    {
        auto* rowComp = hands.getComponentForRowNumber (row);
        ASSERT_NE (rowComp, nullptr) << row;
        // Asks through the look-and-feel for the cursor to show over the row component, so the
        // test covers the way from the model to the row and not just the model's answer.
        const auto shown = rowComp->getLookAndFeel().getMouseCursorFor (*rowComp);
        EXPECT_EQ (shown == juce::MouseCursor::PointingHandCursor, row == 1) << row;
    }
    // The list lets go of the local model while both still exist.
    hands.setModel (nullptr);
}

TEST_F (StringList, RowsArePaintedOnceInTheList)
{
    // Without a fill a second pass over the text would show as heavier anti-aliased edges.
    fill ({ "HHHH" }, { 1 });
    const auto image = qor::test::renderComponent (list);
    const auto rowArea = list.getRowPosition (0, true);
    // The clipped image has its own origin at the row's corner, so its coordinates match those of
    // the reference drawing.
    const auto rowImage = image.getClippedImage (rowArea);
    // Sampled near the right end of the row, where the short text does not reach, so it is the
    // bare colour behind the row.
    const auto background = rowImage.getPixelAt (rowArea.getWidth() - 2, 2);
    // The reference is one pass of the row's painting over that same colour; a second pass in the
    // list would make its soft text edges heavier than these.
    const auto reference = renderDrawing (rowArea.getWidth(), rowArea.getHeight(), [&] (juce::Graphics& g) {
        g.fillAll (background);
        list.paintListBoxItem (0, g, rowArea.getWidth(), rowArea.getHeight(), false, false);
    });
    // Without any text in the reference the comparison below would only compare background with
    // background.
    ASSERT_GT (qor::test::countPixels (reference, [&] (juce::Colour c) { return c != background; }), 0);
    for (int y = 0; y < rowArea.getHeight(); ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_TRUE (pixelIs (rowImage, x, y, reference.getPixelAt (x, y), 1)) << x << "," << y;
}

//==============================================================================
TEST (ListBoxDrag, TouchAndPenDragOnlyWhenEnabled)
{
    using T = juce::MouseInputSource::InputSourceType;
    struct Case
    {
        T type;
        bool touchDragEnabled, allowed;
    };
    // A mouse may drag whatever the flag says; touch and pen follow the flag.
    for (const auto& c : { Case { T::mouse, true, true }, Case { T::mouse, false, true }, Case { T::touch, true, true },
                           Case { T::touch, false, false }, Case { T::pen, true, true }, Case { T::pen, false, false } })
        EXPECT_EQ (cmn::AppListBox::allowsDragFrom (c.type, c.touchDragEnabled), c.allowed)
            << (int) c.type << c.touchDragEnabled;

    cmn::AppListBox list;
    EXPECT_TRUE (list.touchDragEnabled);
    EXPECT_TRUE (list.isOpaque());
}

//==============================================================================
class Tabs : public Widgets
{
protected:
    // Kept after frontTab() returns, so that a test can go on to look at the other tab of the same
    // component.
    std::unique_ptr<cmn::AppTabbedComponent> tabs;

    // Builds a new component on each call, replacing the previous one, and returns the picture of
    // the first tab's button alone, without the rest of the bar or the content.
    juce::Image frontTab (int depth, juce::TabbedButtonBar::Orientation orientation, int thickness)
    {
        tabs = std::make_unique<cmn::AppTabbedComponent> (depth);
        // Replaces the thickness that the constructor derived from the depth, so the strip can be
        // tested on its own.
        tabs->accentThickness = thickness;
        tabs->setOrientation (orientation);
        tabs->setTabBarDepth (depth);
        // The argument true hands the new content component over to the tabs, which delete it.
        tabs->addTab ("One", lf.panelColour, new juce::Component(), true);
        tabs->addTab ("Two", lf.panelColour, new juce::Component(), true);
        tabs->setBounds (0, 0, 400, 300);
        tabs->setCurrentTabIndex (0);
        return qor::test::renderComponent (*tabs->getTabbedButtonBar().getTabButton (0));
    }
};

TEST_F (Tabs, AccentIsAnEighthOfTheIntendedDepth)
{
    // Rounded half to even, as every size of the interface.
    struct Case
    {
        int depth, thickness;
    };
    const auto u = lf.unitHeight;
    ASSERT_EQ (u, 16);
    // With a unit of 16, 1.8 units are 28.8, rounded to a depth of 29, and 29 / 8 = 3.625 gives 4.
    // The halves show the rounding: 4 / 8 = 0.5 gives 0, 12 / 8 = 1.5 gives 2 and 20 / 8 = 2.5
    // also gives 2.
    for (const auto c : { Case { juce::roundToInt (1.8 * u), 4 }, Case { juce::roundToInt (1.5 * u), 3 }, Case { 4, 0 }, Case { 12, 2 }, Case { 20, 2 }, Case { 3, 0 } })
        EXPECT_EQ (cmn::AppTabbedComponent (c.depth).accentThickness, c.thickness) << c.depth;
    EXPECT_TRUE (cmn::AppTabbedComponent (29).isOpaque());
    EXPECT_EQ (cmn::AppTabbedComponent (29).getOrientation(), juce::TabbedButtonBar::TabsAtTop);
}

TEST_F (Tabs, FrontTabCarriesTheStripAlongItsOuterEdge)
{
    struct Case
    {
        juce::TabbedButtonBar::Orientation orientation;
        int thickness;
        // The strip as a function of the tab's size.
        std::function<juce::Rectangle<int> (int w, int h)> strip;
    };
    // Top tabs have the strip in their first 4 rows and bottom tabs in their last 4. Left tabs
    // have it in their last 4 columns and right tabs in their first 4.
    for (const auto& c : {
             Case { juce::TabbedButtonBar::TabsAtTop, 4, [] (int w, int) { return juce::Rectangle<int> (0, 0, w, 4); } },
             Case { juce::TabbedButtonBar::TabsAtBottom, 4, [] (int w, int h) { return juce::Rectangle<int> (0, h - 4, w, 4); } },
             Case { juce::TabbedButtonBar::TabsAtLeft, 4, [] (int w, int h) { return juce::Rectangle<int> (w - 4, 0, 4, h); } },
             Case { juce::TabbedButtonBar::TabsAtRight, 4, [] (int, int h) { return juce::Rectangle<int> (0, 0, 4, h); } },
             // Thicker than the tab: clipped to the tab's depth.
             Case { juce::TabbedButtonBar::TabsAtTop, 100, [] (int w, int h) { return juce::Rectangle<int> (0, 0, w, h); } },
             Case { juce::TabbedButtonBar::TabsAtLeft, 100, [] (int w, int h) { return juce::Rectangle<int> (0, 0, w, h); } } })
    {
        const auto image = frontTab (29, c.orientation, c.thickness);
        const auto strip = c.strip (image.getWidth(), image.getHeight());
        const auto isAccent = [&] (juce::Colour px) { return px == lf.accentColour; };
        // The exact count rules out accent pixels outside the strip, while the two opposite
        // corners below fix where it lies.
        EXPECT_EQ (qor::test::countPixels (image, isAccent), strip.getWidth() * strip.getHeight())
            << (int) c.orientation << " " << c.thickness;
        EXPECT_TRUE (pixelIs (image, strip.getX(), strip.getY(), lf.accentColour));
        EXPECT_TRUE (pixelIs (image, strip.getRight() - 1, strip.getBottom() - 1, lf.accentColour));
    }
}

TEST_F (Tabs, NoStripOnBackTabsOrWithoutThickness)
{
    const auto isAccent = [&] (juce::Colour px) { return px == lf.accentColour; };
    EXPECT_EQ (qor::test::countPixels (frontTab (29, juce::TabbedButtonBar::TabsAtTop, 0), isAccent), 0);
    // A negative thickness behaves like 0 and draws no strip.
    EXPECT_EQ (qor::test::countPixels (frontTab (29, juce::TabbedButtonBar::TabsAtTop, -2), isAccent), 0);

    // Called for its effect only: it leaves a component whose front tab has a strip, so the back
    // tab could have had one too.
    frontTab (29, juce::TabbedButtonBar::TabsAtTop, 4);
    const auto back = qor::test::renderComponent (*tabs->getTabbedButtonBar().getTabButton (1));
    EXPECT_EQ (qor::test::countPixels (back, isAccent), 0);
}

//==============================================================================
class ComboBox : public Widgets
{
protected:
    cmn::AppComboBox box;

    void SetUp() override
    {
        box.setBounds (0, 0, 200, 24);
        box.addItem ("Clean", 1);
        box.addItem ("Crunch", 2);
    }

    // Each call paints into a new image, so pictures taken before and after a change can be
    // compared.
    juce::Image render() { return qor::test::renderComponent (box); }
};

TEST_F (ComboBox, LightsUpBetweenEnterAndExit)
{
    // (3, 3) lies inside the box, clear of its outline, so it shows the body fill.
    EXPECT_TRUE (pixelIs (render(), 3, 3, lf.buttonColour));
    qor::test::sendMouseEnter (box, { 5, 5 });
    EXPECT_TRUE (box.isMouseOverBox());
    EXPECT_TRUE (pixelIs (render(), 3, 3, lf.buttonOverColour));
    qor::test::sendMouseExit (box, { 5, 5 });
    EXPECT_FALSE (box.isMouseOverBox());
    EXPECT_TRUE (pixelIs (render(), 3, 3, lf.buttonColour));
}

TEST_F (ComboBox, HintShowsOnlyWhileNothingIsChosenAndNotEdited)
{
    const juce::Colour red (0xffff0000);
    // Pure red text makes the difference between the red and blue channels a measure of how
    // strongly the hint is drawn.
    box.setColour (juce::ComboBox::textColourId, red);
    const auto withoutHint = render();
    box.setTextWhenNothingSelected ("Choose a sound");
    const auto withHint = render();
    ASSERT_FALSE (sameImages (withoutHint, withHint));

    // Half alpha: no pixel gets redder than the red at alpha 0x80 over the body.
    const auto halfRed = lf.buttonColour.overlaidWith (red.withAlpha ((juce::uint8) 0x80));
    int reddest = 0;
    // The last 30 columns are left out; in a box 200 wide, columns 0 to 169 are searched.
    for (int y = 0; y < withHint.getHeight(); ++y)
        for (int x = 0; x < withHint.getWidth() - 30; ++x)
            reddest = juce::jmax (reddest, withHint.getPixelAt (x, y).getRed() - withHint.getPixelAt (x, y).getBlue());
    // Text at full alpha would go well past this limit; the 2 allows for rounding. The lower limit
    // of three quarters then catches a hint that is much too faint.
    EXPECT_LE (reddest, halfRed.getRed() - halfRed.getBlue() + 2);
    EXPECT_GE (reddest, (halfRed.getRed() - halfRed.getBlue()) * 3 / 4);

    box.setSelectedId (2, juce::dontSendNotification);
    const auto chosen = render();
    // With an item chosen, taking the hint away must not change a single pixel, which shows that
    // it had no part in the picture.
    box.setTextWhenNothingSelected ({});
    EXPECT_TRUE (sameImages (chosen, render()));
}

TEST_F (ComboBox, HintHiddenWhileTheLabelIsEdited)
{
    box.setEditableText (true);
    box.showEditor();
    juce::Label* label = nullptr;
    // The box offers no direct access to its label here, so it is looked for among the children.
    for (auto* child : box.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            label = l;
    ASSERT_NE (label, nullptr);
    ASSERT_TRUE (label->isBeingEdited());

    // Nothing is chosen at this point, so only the open editor can be the reason that the hint
    // stays hidden.
    const auto withoutHint = render();
    box.setTextWhenNothingSelected ("Choose a sound");
    EXPECT_TRUE (sameImages (withoutHint, render()));
}

//==============================================================================
TEST_F (Widgets, TextEditorTakesTheBaseFontAndLeavesEscapeAndReturn)
{
    cmn::AppTextEditor editor ("name");
    EXPECT_EQ (editor.getName(), "name");
    EXPECT_EQ (editor.getFont(), lf.baseFont);
    // A result of false leaves the key unconsumed, so a parent can still act on it. This editor
    // stands alone; one opened by a label takes both keys.
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));

    // Inside a label it follows the label's font.
    juce::Label label;
    label.setFont (juce::Font (23.0f));
    label.addAndMakeVisible (editor);
    // The font is looked up again on request: the editor had the base font, and now that its
    // parent is a label it takes the 23 of that label.
    editor.updateFont();
    EXPECT_EQ (editor.getFont().getHeight(), 23.0f);
    // Takes the editor out while both objects exist. The label does not delete it, as the editor
    // is a local of this test.
    label.removeChildComponent (&editor);
}
} // namespace
