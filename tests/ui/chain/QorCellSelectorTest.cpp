/*
 * Checks a list of the device's 128 cells from which one is picked, both on its own and inside a
 * modal call-out. The fixture stores presets in cells, builds a selector from the device's present
 * state and collects the replies in a recorder. Clicks and replies travel through the message
 * loop, so a test pumps messages until the reply has come before it looks at it. The expected
 * pixel positions and row heights rest on the look and feel the fixture makes, whose measures are
 * asserted before a test runs.
 */
#include "common/ui/dialogs/CallOutDialog.h"
#include "engine/QorPresetManager.h"
#include "engine/device/QorPresetData.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "tests/ui/main/PanelTestFixture.h"
#include "ui/chain/QorCellSelector.h"

#include <memory>
#include <utility>
#include <vector>

namespace qor::test
{
namespace
{
// Keeps the replies in the order they come, so that a test can check their number as well as their
// content.
struct ChoiceRecorder : QorCellSelector::Listener
{
    void cellSelected (int cell, QorCommandId command) override { choices.emplace_back (cell, command); }
    std::vector<std::pair<int, QorCommandId>> choices;
};

class CellSelectorTest : public PanelFixture
{
public:
    void SetUp() override
    {
        // The pixel numbers in the tests are worked out for a unit height of 16 and a font height
        // of 15. With other values the test stops here instead of failing later on a puzzling
        // coordinate.
        PanelFixture::SetUp();
        ASSERT_EQ (lookAndFeel->unitHeight, 16);
        ASSERT_EQ (lookAndFeel->baseFont.getHeight(), 15.0f);
    }

    void TearDown() override
    {
        // Open call-outs own their selectors, so they are dismissed first, and the flush lets
        // pending messages run while the device and the look and feel still exist.
        cmn::CallOutDialog::dismissAllModalCallOuts();
        flushMessages();
        PanelFixture::TearDown();
        midi.setDevice (nullptr);
        app.reset();
        cmn::AppBase::deleteAudioDeviceManager();
    }

    /** Puts a preset with the current preset's effects (or none) under a name into a cell. */
    void put (int cell, const juce::String& name, bool withEffects)
    {
        // The full variant copies the edited preset, so it relies on that preset holding at least
        // one effect. The assertion below checks this, since an empty one would make the tests for
        // full cells meaningless.
        auto preset = withEffects ? device->getEditedPreset()->clone() : device->createPresetData ({});
        ASSERT_EQ (preset->chain.items.isEmpty(), ! withEffects);
        preset->name = name;
        device->setCellData (cell, preset, nullptr, false);
    }

    /** A selector for the current state of the device, sized as the main window shows it. */
    std::unique_ptr<QorCellSelector> make (const QorDeviceManager* source)
    {
        // The command is handed in here and comes back with the reply, which is why the tests
        // expect SaveChainAsPreset even for a cancelled choice.
        auto selector = std::make_unique<QorCellSelector> (source, QorCommandId::SaveChainAsPreset);
        selector->addListener (&recorder);
        // The layout test derives its button and list bounds from this size.
        selector->setSize (468, 480);
        return selector;
    }

    /** The rows the list shows from top to bottom, as far as they fit whole or in part. */
    static juce::Range<int> visibleRows (QorCellSelector& s)
    {
        auto& list = s.getListBox();
        // Row numbers come from dividing pixels by the row height. The bottom uses the last
        // visible pixel, hence the minus one, and the returned range excludes its end. With rows
        // of 27 and a view at 27 that is 408 high, top is 1, bottom is 434 / 27 = 16 and the range
        // is 1 to 17.
        const int top = list.getViewport()->getViewPositionY() / list.getRowHeight();
        const int bottom = (list.getViewport()->getViewPositionY() + list.getViewport()->getViewHeight() - 1) / list.getRowHeight();
        return { top, bottom + 1 };
    }

    std::unique_ptr<TestApp> app = TestApp::create();
    // Declared before the object that makes it the default, which refers to it. Members go in
    // reverse order, so the look and feel outlives that reference.
    std::unique_ptr<cmn::BaseLookAndFeel> lookAndFeel = makeLookAndFeel (LookAndFeelKind::Base);
    ScopedDefaultLookAndFeel defaultLookAndFeel { *lookAndFeel };
    ChoiceRecorder recorder;
};
} // namespace

TEST_F (CellSelectorTest, RowsNameEveryCellWithItsNumberAndFlagTheCellsWithoutEffects)
{
    // One cell with effects and one without, so that both answers of isCellEmpty are covered by
    // known cells.
    put (5, "Crunch", true);
    put (17, "Spare", false);
    const int format = device->getPresetManager()->getBankLetterNumbering();

    auto s = make (manager.get());
    ASSERT_EQ (s->getNumRows(), 128);
    ASSERT_EQ (s->getRowTexts().size(), 128);
    EXPECT_EQ (s->getRowTexts()[5], "[ " + QorPresetManager::formatPresetNumber (5, format) + " ]  Crunch");
    EXPECT_EQ (s->getRowTexts()[17], "[ " + QorPresetManager::formatPresetNumber (17, format) + " ]  Spare");
    // The literal text holds just for this numbering. Cell 17 is 4 x 4 + 1, so with four cells to
    // a bank it is the second letter of the fifth bank.
    if (format == 1)
    {
        EXPECT_EQ (s->getRowTexts()[17], "[ 05B ]  Spare");
    }
    EXPECT_FALSE (s->isCellEmpty (5));
    EXPECT_TRUE (s->isCellEmpty (17));
    // Compares the whole list with the device. Checking the end of the text from the bracket on
    // keeps this independent of the numbering format.
    for (int row = 0; row < 128; ++row)
    {
        const auto stored = device->getCell (row);
        ASSERT_NE (stored, nullptr);
        EXPECT_TRUE (s->getRowTexts()[row].endsWith ("]  " + stored->name)) << row;
        EXPECT_EQ (s->isCellEmpty (row), stored->chain.items.isEmpty()) << row;
    }

    // A snapshot: later renames do not reach the open list.
    put (5, "Renamed", true);
    EXPECT_TRUE (s->getRowTexts()[5].endsWith ("Crunch"));

    EXPECT_EQ (s->getListBox().getRowHeight(), 27) << "round (1.8 x 15)";
    // 1.8 x 0.2 is 0.36, which rounds to 0. A row height of zero could not be used to divide the
    // list into rows, so it is raised to 1.
    EXPECT_EQ (QorCellSelector::computeRowHeight (juce::Font (0.2f)), 1) << "at least one pixel";

    // Without a device nothing is listed and OK reports no cell.
    auto none = make (nullptr);
    EXPECT_EQ (none->getNumRows(), 0);
    EXPECT_EQ (none->getCurrentCell(), -1);
    // OK still replies without a device. The value is the -1 that a cancelled choice gives too, so
    // a listener has to treat it as no cell.
    none->getOkButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! recorder.choices.empty(); }));
    EXPECT_EQ (recorder.choices, (std::vector<std::pair<int, QorCommandId>> { { -1, QorCommandId::SaveChainAsPreset } }));
}

TEST_F (CellSelectorTest, TheCurrentRowIsSelectedWithTheRowBeforeItOnScreen)
{
    struct Case
    {
        int cell;
        int selected;
    };
    // The cases cover both ends of the list: cell 0 has no row before it and 127 is the last row.
    // The scratch cell has no row in the list, so it gives -1 and no selection.
    for (const auto& c : { Case { 5, 5 }, Case { 0, 0 }, Case { 1, 1 }, Case { 100, 100 }, Case { 127, 127 },
                           Case { QorDevice::scratchCell, -1 } })
    {
        device->setCurrentCell (c.cell, nullptr);
        ASSERT_EQ (manager->getCurrentCell(), c.cell);
        auto s = make (manager.get());
        EXPECT_EQ (s->getCurrentCell(), c.selected) << c.cell;
        EXPECT_EQ (s->getListBox().getSelectedRow (0), c.selected) << c.cell;
        EXPECT_EQ (s->getListBox().getNumSelectedRows(), c.selected >= 0 ? 1 : 0) << c.cell;
        const auto rows = visibleRows (*s);
        if (c.selected >= 0)
        {
            EXPECT_TRUE (rows.contains (c.selected)) << c.cell << ": " << rows.getStart() << ".." << rows.getEnd();
            // For cell 0 the row before would be -1, so the check falls back to row 0 itself.
            EXPECT_TRUE (rows.contains (juce::jmax (0, c.selected - 1))) << c.cell;
        }
        else
        {
            EXPECT_EQ (rows.getStart(), 0) << "nothing selected, nothing scrolled";
        }
    }
}

TEST_F (CellSelectorTest, LayoutPutsTheButtonsInThirdsBelowTheList)
{
    auto s = make (manager.get());
    // u = 16: margin 10, buttons 87 x 29 ("OK Button", "Cancel Button").
    EXPECT_EQ (s->getOkButton().getName(), "OK Button");
    EXPECT_EQ (s->getCancelButton().getName(), "Cancel Button");
    EXPECT_EQ (s->getOkButton().getButtonText(), "OK");
    EXPECT_EQ (s->getCancelButton().getButtonText(), "Cancel");

    // W = 468, H = 480: f = 448, e1 = 450, b = 29, e = 421, s = (448 - 174) / 3 = 91.
    EXPECT_EQ (s->getOkButton().getBounds(), juce::Rectangle<int> (10 + 91, 10 + 421, 87, 29));
    // OK starts at x = 101 and Cancel at 279. The division drops a remainder of 1, so the gap to
    // the right of Cancel is 92 pixels instead of 91.
    EXPECT_EQ (s->getCancelButton().getBounds(), juce::Rectangle<int> (10 + 91 + 87 + 91, 10 + 421, 87, 29));
    // The list is 408 high and ends at 418, which leaves 13 pixels above the buttons at 431.
    EXPECT_EQ (s->getListBox().getBounds(), juce::Rectangle<int> (10, 10, 448, 421 - 13));
}

TEST_F (CellSelectorTest, OkReportsTheSelectedRowCancelNothingAndAGoneSelectorNoOne)
{
    device->setCurrentCell (9, nullptr);
    auto s = make (manager.get());

    s->getOkButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return recorder.choices.size() == 1; }));
    EXPECT_EQ (recorder.choices.back(), std::make_pair (9, QorCommandId::SaveChainAsPreset)) << "OK without touching the list";

    // A row is selected before Cancel, so the -1 shows that Cancel ignores the selection.
    s->getListBox().selectRow (17);
    s->getCancelButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return recorder.choices.size() == 2; }));
    EXPECT_EQ (recorder.choices.back(), std::make_pair (-1, QorCommandId::SaveChainAsPreset));

    // A double click chooses its row; an empty cell is reported like any other.
    put (40, "", false);
    // The handler is called directly, so the row is selected by hand first, as the first click of
    // a real double click would do.
    s->getListBox().selectRow (40);
    s->listBoxItemDoubleClicked (40, mouseDownOn (*s, {}));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return recorder.choices.size() == 3; }));
    EXPECT_EQ (recorder.choices.back(), std::make_pair (40, QorCommandId::SaveChainAsPreset));

    // The reply travels through the message loop and is dropped once the selector is gone.
    s->getOkButton().triggerClick();
    // Deleted with no message pumped since the click, so the reply is still pending. The count has
    // to stay at the three replies from before.
    s.reset();
    flushMessages();
    EXPECT_EQ (recorder.choices.size(), 3u);
}

TEST_F (CellSelectorTest, InACallOutTheReplyArrivesBeforeTheCallOutCloses)
{
    device->setCurrentCell (3, nullptr);
    auto owned = make (manager.get());
    auto* s = owned.get();
    juce::WeakReference<QorCellSelector> weak (s);
    // Releasing the pointer hands the selector to the call-out. From here on the test sees its end
    // through the weak reference alone.
    new cmn::CallOutDialog::Callback ("Pick", owned.release(), {}, nullptr);
    ASSERT_EQ (cmn::CallOutDialog::getModalCallOuts().size(), 1);

    // The reply sees the selector still in its call-out.
    struct Checker : QorCellSelector::Listener
    {
        void cellSelected (int cell, QorCommandId) override
        {
            chosen = cell;
            // The weak reference is tested first, so a selector that is already gone gives false
            // instead of being used.
            inCallOut = selector.get() != nullptr && selector->findParentComponentOfClass<cmn::CallOutDialog>() != nullptr;
        }
        juce::WeakReference<QorCellSelector> selector;
        // Starts at -2 because -1 is a real reply, so a listener that was not called can be told
        // from a cancelled choice.
        int chosen = -2;
        bool inCallOut = false;
    } checker;
    checker.selector = weak;
    s->addListener (&checker);

    s->getListBox().selectRow (6);
    s->getOkButton().triggerClick();
    // Waits for the selector's deletion rather than for the reply. What the listener noted was
    // therefore recorded before the call-out let go of it. The local listener also outlives the
    // selector this way.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return weak.get() == nullptr; }));
    EXPECT_EQ (checker.chosen, 6);
    EXPECT_TRUE (checker.inCallOut);
    EXPECT_EQ (recorder.choices, (std::vector<std::pair<int, QorCommandId>> { { 6, QorCommandId::SaveChainAsPreset } }));
    EXPECT_TRUE (cmn::CallOutDialog::getModalCallOuts().isEmpty());
}

TEST_F (CellSelectorTest, RowsPaintTheMarkerAndDimEmptyCells)
{
    put (2, "Full", true);
    put (3, "Empty", false);
    device->setCurrentCell (2, nullptr);
    auto s = make (manager.get());
    const int w = 300, h = 27;
    const auto marker = lookAndFeel->textColour;

    // Paints one row on a transparent image, so that a pixel with alpha 0 is one the row did not
    // touch.
    auto paintRow = [&] (QorCellSelector& sel, int row, bool selected) {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        sel.paintListBoxItem (row, g, w, h, selected, false);
        return image;
    };

    // The current row's square: at (9, 9), 9 x 9 for a 27-pixel row.
    const auto current = paintRow (*s, 2, false);
    // The centre of the square, 9 + 4 in both directions. The pixel at (4, 4) lies outside it.
    EXPECT_EQ (current.getPixelAt (13, 13), marker);
    EXPECT_EQ (current.getPixelAt (4, 4).getAlpha(), 0);
    const auto other = paintRow (*s, 3, false);
    EXPECT_EQ (other.getPixelAt (13, 13).getAlpha(), 0) << "only the current row is marked";

    // Text of a full cell at full alpha, of an empty one at half.
    auto maxAlpha = [&] (const juce::Image& image) {
        int best = 0;
        for (int y = 0; y < h; ++y)
            for (int x = h; x < w; ++x)
                best = std::max (best, (int) image.getPixelAt (x, y).getAlpha());
        return best;
    };
    EXPECT_EQ (maxAlpha (current), 255);
    EXPECT_NEAR (maxAlpha (other), 128, 2);

    // A selected row is filled with the pressed-button colour; rows past the end paint nothing.
    EXPECT_EQ (paintRow (*s, 3, true).getPixelAt (w - 2, 1), lookAndFeel->buttonDownColour);
    EXPECT_EQ (paintRow (*s, 128, true).getPixelAt (w - 2, 1).getAlpha(), 0);

    // On the scratch cell nothing is marked and the text starts 4 pixels from the left.
    device->setCurrentCell (QorDevice::scratchCell, nullptr);
    auto scratch = make (manager.get());
    const auto plain = paintRow (*scratch, 2, false);
    // Without a marker the text starts further left and may touch this pixel, so ink alone is no
    // failure here, unlike in the check of row 3.
    EXPECT_EQ (plain.getPixelAt (13, 13).getAlpha() == 255 && plain.getPixelAt (13, 13) == marker, false);
    // The width stands for no ink found and would fail the upper bound below. The break leaves
    // just the inner loop; the outer one ends through its own condition.
    int firstInk = w;
    for (int x = 0; x < w && firstInk == w; ++x)
        for (int y = 0; y < h; ++y)
            if (plain.getPixelAt (x, y).getAlpha() > 0)
            {
                firstInk = x;
                break;
            }
    EXPECT_GE (firstInk, 4);
    EXPECT_LT (firstInk, 9) << "text, not the marker column";
}

TEST_F (CellSelectorTest, AHoveredRowTakesTheOverColourUnderTheSelectionsAndThePanelIsOpaque)
{
    auto s = make (manager.get());
    const int w = 300, h = 27;
    struct Case
    {
        bool selected, over;
        juce::Colour fill;
    };
    // With both flags set the selection's colour wins over the hover colour. With neither the row
    // has no fill, so the transparent default colour is expected.
    for (const auto& c : { Case { false, true, lookAndFeel->buttonOverColour }, Case { true, true, lookAndFeel->buttonDownColour },
                           Case { true, false, lookAndFeel->buttonDownColour }, Case { false, false, juce::Colour() } })
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        {
            // The graphics context ends with this block, so the drawing is finished before the
            // pixel is read.
            juce::Graphics g (image);
            s->paintListBoxItem (4, g, w, h, c.selected, c.over);
        }
        EXPECT_EQ (image.getPixelAt (w - 2, 1), c.fill) << c.selected << c.over;
    }

    EXPECT_TRUE (s->isOpaque());
    juce::Image panel (juce::Image::ARGB, s->getWidth(), s->getHeight(), true);
    {
        juce::Graphics g (panel);
        s->paint (g);
    }
    // The point lies inside the margin of 10 pixels around the list, so it shows the panel's own
    // background.
    EXPECT_EQ (panel.getPixelAt (2, 2), lookAndFeel->panelColour);
}

TEST_F (CellSelectorTest, ADoubleClickInACallOutReportsItsRowAndCloses)
{
    auto owned = make (manager.get());
    auto* s = owned.get();
    juce::WeakReference<QorCellSelector> weak (s);
    new cmn::CallOutDialog::Callback ("Pick", owned.release(), {}, nullptr);
    s->getListBox().selectRow (17);
    s->listBoxItemDoubleClicked (17, mouseDownOn (*s, {}));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return weak.get() == nullptr; }));
    // Comparing the whole list proves that the double click gave one reply and that closing the
    // call-out did not add a cancelled one.
    EXPECT_EQ (recorder.choices, (std::vector<std::pair<int, QorCommandId>> { { 17, QorCommandId::SaveChainAsPreset } }));
    EXPECT_TRUE (cmn::CallOutDialog::getModalCallOuts().isEmpty());
}
} // namespace qor::test
