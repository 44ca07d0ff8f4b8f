/*
 * Checks the preset list page: its row texts and painting, how it reports the chosen cell, its
 * toolbar, and drags of rows and preset files. The fixture supplies the page with its owner, the
 * manager and the device, and records the cells reported as chosen. Choices are reported only
 * after a settling time and clicks are posted, so those tests pump messages before they compare. A
 * drag leaves two values in the page, the outlined row and the source row, both -1 at rest; a drop
 * clears them and either moves cells or hands a file to the owner.
 */
#include "tests/ui/main/PresetListTestFixture.h"

#include "engine/device/QorPresetData.h"
#include "ui/main/QorListPageMechanics.h"

#include <set>

namespace qor::test
{
namespace
{
/** The main window's stand-in: records the commands that reach it. */
class CommandClient : public juce::Component, public juce::ApplicationCommandTarget
{
public:
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        for (auto command : { QorCommandId::ImportPresetData, QorCommandId::ExportPresetData, QorCommandId::CutPresetData,
                              QorCommandId::CopyPresetData, QorCommandId::PasteClipboard, QorCommandId::ClearCurrentPreset })
            ids.add (toCommandID (command));
    }
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override {}
    bool perform (const InvocationInfo& info) override
    {
        // Commands are kept in the order they arrive, which the toolbar test compares with the
        // order of its clicks.
        performed.push_back (toCommand (info.commandID));
        return true;
    }
    std::vector<QorCommandId> performed;
};

// Uses EXPECT because the ASSERT macros cannot be used in a function that returns a value. A
// failed write marks the test as failed, but the file object still comes back.
juce::File writeFile (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& bytes)
{
    auto file = folder.getChildFile (name);
    EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    return file;
}

// The size is passed explicitly because some contents hold zero bytes, at which a length taken
// from the string would stop.
juce::MemoryBlock bytesOf (const char* text, size_t size)
{
    return juce::MemoryBlock (text, size);
}

using QorPresetListEditorTest = PresetListFixture;
} // namespace

TEST_F (QorPresetListEditorTest, RowsShowNumberAndNameAtTheBaseFontsRowHeight)
{
    EXPECT_EQ (page->getNumRows(), 128);
    EXPECT_EQ (QorListPageMechanics::getBaseFont().getHeight(), 15.0f);
    EXPECT_EQ (page->getRowHeight(), 27);
    EXPECT_EQ (page->getListBox().getRowHeight(), 27);
    // The row font is a tenth larger than the base font: 15 * 1.1 = 16.5.
    EXPECT_FLOAT_EQ (page->getRowFont().getHeight(), 16.5f);

    manager->setCellName (5, "Crunch");
    manager->setCellName (127, "Last");
    // Four cells share a bank number, counted from 1, and differ by letter. Cell 5 is 5 / 4 + 1 =
    // 2 with remainder 1, so 02B; cell 127 is 31 + 1 = 32 with remainder 3, so 32D.
    EXPECT_EQ (page->getRowText (5), "[ 02B ]    Crunch");
    EXPECT_EQ (page->getRowText (127), "[ 32D ]    Last");
    // Only the eight characters of the number part are compared, since this test gives cell 0 no
    // name.
    EXPECT_EQ (page->getRowText (0).substring (0, 8), "[ 01A ] ");
}

TEST_F (QorPresetListEditorTest, TitleTooltipsAndLayout)
{
    EXPECT_EQ (page->getEditorTitle(), "Device presets");

    manager->setCellDescription (9, "Warm clean with spring");
    EXPECT_EQ (page->getTooltipForRow (9), "Warm clean with spring");
    // Row 128 is one past the last cell and -1 means no row; both get an empty tooltip instead of
    // a cell lookup.
    EXPECT_EQ (page->getTooltipForRow (128), "");
    EXPECT_EQ (page->getTooltipForRow (-1), "");

    // Toolbar across the top inside the gap, the list below it after 4 px down to the gap.
    const auto g = QorBaseEditor::getPanelGap();
    const auto* toolbar = page->getToolbar();
    // The page is 320 x 420 here. With a gap of 4 and a toolbar 30 thick, the toolbar would be 312
    // wide at (4, 4), and the list would start at y = 38 and be 420 - 4 - 38 = 378 high.
    EXPECT_EQ (toolbar->getBounds(), juce::Rectangle<int> (g, g, 320 - 2 * g, toolbar->getThickness()));
    EXPECT_EQ (page->getListBox().getBounds(),
               juce::Rectangle<int> (g, g + toolbar->getThickness() + 4, 320 - 2 * g,
                                     420 - g - (g + toolbar->getThickness() + 4)));

    // The list's rows show the shading through: its viewport is not opaque.
    page->getListBox().setColour (juce::ListBox::backgroundColourId, juce::Colours::red);
    EXPECT_FALSE (page->getListBox().getViewport()->isOpaque());

    // Rows past the last cell draw nothing.
    juce::Image image (juce::Image::ARGB, 50, 27, true);
    {
        juce::Graphics gr (image);
        // The row is passed as selected, so without a range check it would be filled. The image
        // starts fully transparent, which makes an alpha of 0 proof that nothing was drawn.
        page->paintListBoxItem (128, gr, 50, 27, true, false);
    }
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0);
}

TEST_F (QorPresetListEditorTest, MenuButtonIsAnInsetSquareAtTheRowsRightEnd)
{
    // s = min (h, round (2 * 16.5)) = min (h, 33)
    struct Case
    {
        juce::Rectangle<int> row, expected;
    };
    // The button is a square of side s at the row's right end, centred in height, cut to the row
    // and then inset by 2. In the second case s is 33: x is 210 - 33 = 177, y is 54 + (40 - 33) /
    // 2 = 57, and the inset gives (179, 59, 29, 29). The third row is narrower than s, so the
    // width is cut to 20 before the inset. In the last, the inset exceeds the size, which becomes
    // 0 and not negative.
    const Case cases[] = {
        { { 0, 0, 200, 27 }, { 175, 2, 23, 23 } },
        { { 10, 54, 200, 40 }, { 179, 54 + 3 + 2, 29, 29 } },
        { { 0, 0, 20, 27 }, { 2, 2, 16, 23 } },
        { { 0, 0, 2, 2 }, { 2, 2, 0, 0 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (page->getMenuButtonBounds (c.row), c.expected) << c.row.toString();
}

TEST_F (QorPresetListEditorTest, RowPaintingFillsSelectionAndOutlinesTheDropRow)
{
    const int w = 200, h = 27;
    juce::Image image (juce::Image::ARGB, w, h, true);
    {
        // The inner scope ends the Graphics before any pixel is read, so the drawing is finished
        // by then.
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        QorListPageMechanics::paintRow (g, w, h, false, {}, false, 0xA6, page->getRowFont(), true);
    }

    // Outline: red at alpha 0xBF over black, on (2, 2, w - 4, h - 4) with thickness 2.
    const auto outline = image.getPixelAt (2, h / 2);
    // 0xBF is 191, so pure red at that alpha over black gives a red of 191. Sampling at half
    // height keeps clear of the outline's top and bottom strokes.
    EXPECT_NEAR (outline.getRed(), 0xBF, 2);
    EXPECT_EQ (outline.getGreen(), 0);
    EXPECT_EQ (outline.getBlue(), 0);
    EXPECT_NEAR (image.getPixelAt (3, h / 2).getRed(), 0xBF, 2);
    EXPECT_EQ (image.getPixelAt (1, h / 2), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (4, h / 2), juce::Colours::black);
    // The outline is 196 px wide from x = 2, so its last column is 197, which is w - 3, and column
    // 198 has to stay black.
    EXPECT_NEAR (image.getPixelAt (w - 3, h / 2).getRed(), 0xBF, 2);
    EXPECT_EQ (image.getPixelAt (w - 2, h / 2), juce::Colours::black);

    // A selected row is filled wholly; a row that is not selected is not filled.
    juce::Image selected (juce::Image::ARGB, w, h, true);
    {
        juce::Graphics g (selected);
        QorListPageMechanics::paintRow (g, w, h, true, {}, false, 0xA6, page->getRowFont(), false);
    }
    // The image starts transparent, so full alpha in two opposite corners shows an opaque fill
    // that reaches the edges.
    EXPECT_EQ (selected.getPixelAt (0, 0).getAlpha(), 255);
    EXPECT_EQ (selected.getPixelAt (w - 1, h - 1).getAlpha(), 255);
}

TEST_F (QorPresetListEditorTest, AnEmptyChainDimsTheRowText)
{
    // Empties the chain in the device's cell directly; isCellEmpty() reads it on demand, so the
    // page needs no notice.
    device->getCell (3)->chain.items.clear();
    EXPECT_TRUE (page->isCellEmpty (3));
    // An index past the last cell counts as not empty.
    EXPECT_FALSE (page->isCellEmpty (200));

    // The same text drawn dimmed and not dimmed: the dimmed glyphs are lighter by alpha 0xA6.
    auto brightest = [&] (bool empty) {
        juce::Image image (juce::Image::ARGB, 120, 27, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            QorListPageMechanics::paintRow (g, 120, 27, false, "MMMM", empty, 0xA6, page->getRowFont(), false);
        }
        // The brightest pixel represents a fully covered part of a glyph; the antialiased edges
        // are darker and would blur the comparison.
        int best = 0;
        for (int y = 0; y < 27; ++y)
            for (int x = 0; x < 120; ++x)
                best = juce::jmax (best, (int) image.getPixelAt (x, y).getGreen());
        return best;
    };
    const auto full = brightest (false);
    const auto dimmed = brightest (true);
    // Without this check, text that was not drawn at all would give 0 in both images and pass the
    // comparison below.
    ASSERT_GT (full, 0);
    // 0xA6 is 166, so a full brightness of 255 would drop to about 166. The tolerance allows for
    // rounding in the blending.
    EXPECT_NEAR ((double) dimmed, full * 0xA6 / 255.0, 3.0);
}

TEST_F (QorPresetListEditorTest, BandsShadeTheFirstFourRowsOfEveryEightInADarkerButtonColour)
{
    struct Case
    {
        juce::Colour button;
        bool dark;
        juce::Colour expected;
    };
    // Each channel is divided by 1.2 and cut to a whole number: 255 gives 212 and 7 gives 5. The
    // 120 gives 99, not 100, because the floating point product falls just short. A dark scheme
    // uses the colour at full alpha, a light one at alpha 38.
    const Case cases[] = {
        { juce::Colour (120, 60, 30), true, juce::Colour ((juce::uint8) 99, 49, 24, (juce::uint8) 255) },
        { juce::Colour (255, 255, 255), false, juce::Colour ((juce::uint8) 212, 212, 212, (juce::uint8) 38) },
        { juce::Colour (7, 6, 1), true, juce::Colour ((juce::uint8) 5, 4, 0, (juce::uint8) 255) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (QorPresetListEditor::PresetListBox::bandColour (c.button, c.dark), c.expected);

    auto& list = page->getListBox();
    juce::Image image (juce::Image::ARGB, list.getWidth(), list.getHeight(), true);
    {
        juce::Graphics g (image);
        // Calling paint() directly draws the list box without its children, so the image holds the
        // bands and no row contents.
        list.paint (g);
    }
    // Rows are sampled at mid-height, counted from the viewport's top: with rows 27 px high, row 3
    // is read 3 * 27 + 13 = 94 px below it. Rows 0 and 3 bound the shaded half, rows 4 and 7 the
    // plain one, and row 8 begins the next group.
    const auto rh = page->getRowHeight();
    const auto vy = list.getViewport()->getY();
    const auto x = list.getWidth() / 2;
    const auto banded = image.getPixelAt (x, vy + rh / 2);          // row 0
    const auto bandedToo = image.getPixelAt (x, vy + 3 * rh + rh / 2); // row 3
    const auto plain = image.getPixelAt (x, vy + 4 * rh + rh / 2);    // row 4
    const auto plainToo = image.getPixelAt (x, vy + 7 * rh + rh / 2); // row 7
    const auto bandedAgain = image.getPixelAt (x, vy + 8 * rh + rh / 2);
    EXPECT_EQ (banded, bandedToo);
    EXPECT_EQ (banded, bandedAgain);
    EXPECT_EQ (plain, plainToo);
    EXPECT_NE (banded, plain);
}

// Moves quickly through the rows as a held arrow key would. The page's current cell follows at
// once, but the listeners wait until the selection has settled, so the rows passed on the way are
// not reported.
TEST_F (QorPresetListEditorTest, ABurstOfSelectionChangesReachesTheListenersOnceWithTheLastCell)
{
    auto& list = page->getListBox();
    list.selectRow (0);
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE (list.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));

    EXPECT_EQ (list.getSelectedRow (0), 9);
    EXPECT_TRUE (chosen.cells.empty());
    EXPECT_EQ (page->getCurrentCell(), 9);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! chosen.cells.empty(); }));
    // Gives a second report the chance to arrive; the exact comparison would then fail.
    flushMessages();
    EXPECT_EQ (chosen.cells, std::vector<int> { 9 });
}

TEST_F (QorPresetListEditorTest, SetCurrentCellSelectsSilentlyAndShowsTheRowThreeBelow)
{
    auto& list = page->getListBox();
    auto* viewport = list.getViewport();
    const auto rh = page->getRowHeight();
    const auto visibleRows = viewport->getViewHeight() / rh;
    // The scroll checks depend on the view's size: row 15 must start out of sight, and there must
    // be room for a cell together with the three rows below it.
    ASSERT_GT (visibleRows, 4);
    ASSERT_LT (visibleRows, 15);

    page->setCurrentCell (12, false);
    EXPECT_EQ (list.getSelectedRow (0), 12);
    EXPECT_EQ (page->getCurrentCell(), 12);
    // Row 15 became the bottom row.
    EXPECT_EQ (viewport->getViewPositionY() + viewport->getViewHeight(), 16 * rh);

    // From below, a cell above the view scrolls only until the row three below it is on top.
    page->setCurrentCell (120, false);
    page->setCurrentCell (40, false);
    // Coming from cell 120, the view moves up until row 43 is its top row, at 43 * 27 = 1161.
    EXPECT_EQ (viewport->getViewPositionY(), 43 * rh);
    EXPECT_EQ (list.getSelectedRow (0), 40);

    // Three rows below 126 would be row 129, which does not exist. The target stops at row 127, so
    // the view ends at 128 * 27 = 3456.
    page->setCurrentCell (126, false);
    EXPECT_EQ (viewport->getViewPositionY() + viewport->getViewHeight(), 128 * rh);

    // The scratch cell has no row in the list. It clears the selection, yet it is still remembered
    // as the current cell.
    page->setCurrentCell (QorDevice::scratchCell, false);
    EXPECT_EQ (list.getNumSelectedRows(), 0);
    EXPECT_EQ (page->getCurrentCell(), QorDevice::scratchCell);

    flushMessages();
    // Twice the settling time is long enough for a pending report to come out, so an empty record
    // means that none was started.
    pumpMessagesFor (2 * QorPresetListEditor::selectionSettleMs);
    EXPECT_TRUE (chosen.cells.empty());

    // A silent choice is remembered as told: choosing it by hand later says nothing new.
    page->setCurrentCell (12, false);
    // Row 13 is left again before the settling time is over, so only the final row 12 is weighed,
    // and it equals the cell the page already holds as told.
    list.selectRow (13);
    list.selectRow (12);
    pumpMessagesFor (2 * QorPresetListEditor::selectionSettleMs);
    EXPECT_TRUE (chosen.cells.empty());
}

// A false result makes JUCE offer the key to the parent components, so a delete shortcut can still
// work there. A row is selected first because a plain JUCE list box takes the key itself in that
// case.
TEST_F (QorPresetListEditorTest, ForwardDeleteIsLeftToTheEnclosingComponents)
{
    auto& list = page->getListBox();
    list.selectRow (4);
    for (auto mods : { 0, (int) juce::ModifierKeys::commandModifier, (int) juce::ModifierKeys::shiftModifier })
        EXPECT_FALSE (list.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey, mods, 0))) << mods;
    // Other keys must still reach the list's own handling.
    EXPECT_TRUE (list.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (list.getSelectedRow (0), 3);
}

// Import and export stay enabled in every case. Cut, copy and clear need a row, and paste needs
// both a row and a preset on the clipboard.
TEST_F (QorPresetListEditorTest, ToolbarButtonsFollowTheSelectionAndTheClipboard)
{
    struct Case
    {
        int row;
        bool clipboard;
        bool cut, copy, paste, clear;
    };
    const Case cases[] = {
        { -1, false, false, false, false, false },
        { -1, true, false, false, false, false },
        { 0, false, true, true, false, true },
        { 0, true, true, true, true, true },
        { 127, true, true, true, true, true },
    };

    EXPECT_EQ (page->getListBox().getNumSelectedRows(), 0);
    EXPECT_FALSE (page->getButton (QorCommandId::PasteClipboard)->isEnabled());
    EXPECT_FALSE (page->getButton (QorCommandId::CutPresetData)->isEnabled());

    for (const auto& c : cases)
    {
        owner->clipboardHoldsPreset = c.clipboard;
        // The row is passed in, so the cases need no selection, and the list has none during the
        // loop. The clipboard state comes from the owner at the time of the call, which is why the
        // flag is set first.
        page->updateButtons (c.row);
        EXPECT_TRUE (page->getButton (QorCommandId::ImportPresetData)->isEnabled());
        EXPECT_TRUE (page->getButton (QorCommandId::ExportPresetData)->isEnabled());
        EXPECT_EQ (page->getButton (QorCommandId::CutPresetData)->isEnabled(), c.cut) << c.row;
        EXPECT_EQ (page->getButton (QorCommandId::CopyPresetData)->isEnabled(), c.copy) << c.row;
        EXPECT_EQ (page->getButton (QorCommandId::PasteClipboard)->isEnabled(), c.paste) << c.row;
        EXPECT_EQ (page->getButton (QorCommandId::ClearCurrentPreset)->isEnabled(), c.clear) << c.row;
    }

    // Selecting a row enables the row commands.
    owner->clipboardHoldsPreset = false;
    // Here updateButtons() is not called by the test: the change of selection alone has to refresh
    // the toolbar.
    page->getListBox().selectRow (6);
    EXPECT_TRUE (page->getButton (QorCommandId::CopyPresetData)->isEnabled());
    EXPECT_FALSE (page->getButton (QorCommandId::PasteClipboard)->isEnabled());
}

TEST_F (QorPresetListEditorTest, ToolbarHoldsSixButtonsBehindHalfThicknessSpacersAndPostsTheirCommands)
{
    const auto& items = page->getToolbar()->getItems();
    // spacer button, spacer button, spacer spacer button, spacer button, spacer button, spacer spacer button
    ASSERT_EQ (items.size(), 14);
    // The other slots, 1, 3, 6, 8, 10 and 13, hold the buttons. Two spacers in a row stand before
    // the third and the last button and so mark off the groups.
    const std::set<int> spacerSlots { 0, 2, 4, 5, 7, 9, 11, 12 };
    for (int i = 0; i < items.size(); ++i)
    {
        auto* spacer = dynamic_cast<cmn::AppToolbar::Spacer*> (items[i]);
        EXPECT_EQ (spacer != nullptr, spacerSlots.count (i) == 1) << i;
        if (spacer != nullptr)
        {
            // Half the toolbar's thickness per spacer, so a pair adds up to one full thickness.
            // The spacers take up room but draw no divider.
            EXPECT_FLOAT_EQ (spacer->sizeFactor, 0.5f);
            EXPECT_FALSE (spacer->visible);
        }
    }

    CommandClient client;
    app->setMainClient (&client);
    page->getListBox().selectRow (2);
    // The clipboard flag changes after the row was selected, so the buttons have to be updated
    // once more. All six must be enabled, because a disabled button ignores a triggered click and
    // the wait below would run out.
    owner->clipboardHoldsPreset = true;
    page->updateButtons (2);
    const std::vector<QorCommandId> order { QorCommandId::ImportPresetData, QorCommandId::ExportPresetData,
                                            QorCommandId::CutPresetData,    QorCommandId::CopyPresetData,
                                            QorCommandId::PasteClipboard,   QorCommandId::ClearCurrentPreset };
    for (auto id : order)
    {
        auto* button = page->getButton (id);
        ASSERT_NE (button, nullptr);
        // The buttons are squares one pixel smaller than the toolbar's thickness.
        EXPECT_EQ (button->getWidth(), page->getToolbar()->getThickness() - 1);
        EXPECT_EQ (button->getHeight(), button->getWidth());
        EXPECT_TRUE (button->getTooltip().isNotEmpty());
        button->triggerClick();
    }

    ASSERT_TRUE (pumpMessagesUntil ([&] { return client.performed.size() >= order.size(); }));
    flushMessages();
    EXPECT_EQ (client.performed, order);
    // The client is a local of this test, while the app belongs to the fixture and lives on, so it
    // must not keep the pointer.
    app->setMainClient (nullptr);
}

//==============================================================================
TEST_F (QorPresetListEditorTest, DraggingARowOntoAnotherMovesThePresetsBetween)
{
    struct Case
    {
        int from, to, current;
        std::vector<int> expected; // the old cell each of cells 0..7 holds afterwards
        // The current cell follows its preset, not its position: when row 5 moves to 2, a current
        // cell 3 becomes 4, and a current cell 7 outside the range stays.
        int expectedCurrent;
        std::set<int> rewritten;
    };
    // Files are deleted below to see which ones a move writes: the watcher must not restore them.
    device->getPresetManager()->getWatcher().stop();

    // The dragged preset lands on the target row, and those between shift by one towards the gap
    // it left. For 5 to 2, cell 2 gets the old 5, and cells 3, 4 and 5 get the old 2, 3 and 4.
    // Only the cells from the lower to the higher row are written, here 2 to 5. A drop on the
    // row's own place moves and writes nothing.
    const Case cases[] = {
        { 5, 2, 5, { 0, 1, 5, 2, 3, 4, 6, 7 }, 2, { 2, 3, 4, 5 } },
        { 5, 2, 3, { 0, 1, 5, 2, 3, 4, 6, 7 }, 4, { 2, 3, 4, 5 } },
        { 5, 2, 2, { 0, 1, 5, 2, 3, 4, 6, 7 }, 3, { 2, 3, 4, 5 } },
        { 5, 2, 7, { 0, 1, 5, 2, 3, 4, 6, 7 }, 7, { 2, 3, 4, 5 } },
        { 1, 4, 1, { 0, 2, 3, 4, 1, 5, 6, 7 }, 4, { 1, 2, 3, 4 } },
        { 1, 4, 4, { 0, 2, 3, 4, 1, 5, 6, 7 }, 3, { 1, 2, 3, 4 } },
        { 1, 4, 0, { 0, 2, 3, 4, 1, 5, 6, 7 }, 0, { 1, 2, 3, 4 } },
        { 6, 7, 6, { 0, 1, 2, 3, 4, 5, 7, 6 }, 7, { 6, 7 } },
        { 3, 3, 3, { 0, 1, 2, 3, 4, 5, 6, 7 }, 3, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " -> " + juce::String (c.to) + " current " + juce::String (c.current));
        // The previous case has shuffled the presets, so each case names them afresh by position.
        for (int cell = 0; cell < 8; ++cell)
            manager->setCellName (cell, "P" + juce::String (cell));
        device->setCurrentCell (c.current, nullptr);
        flushMessages();
        // Deleted only after the flush, so files written by the renaming above are gone too and
        // what exists later comes from the move.
        for (int cell = 0; cell < 128; ++cell)
            cellFile (cell).deleteFile();

        page->getListBox().selectRow (c.from);
        // The description "x" is no row number, so the page has to recognise its own drag by the
        // source component and take the row from the selection.
        juce::DragAndDropTarget::SourceDetails details ("x", &page->getListBox(), rowCentre (c.to));
        EXPECT_TRUE (page->isInterestedInDragSource (details));
        page->itemDragMove (details);
        EXPECT_EQ (page->getHighlightedDropRow(), c.to);
        page->itemDropped (details);
        EXPECT_EQ (page->getHighlightedDropRow(), -1);
        EXPECT_EQ (page->getDragSourceRow(), -1);
        flushMessages();

        for (int cell = 0; cell < 8; ++cell)
        {
            EXPECT_EQ (manager->getCellName (cell), "P" + juce::String (c.expected[(size_t) cell])) << cell;
            // The presets change places, but each cell object has to carry the index of the place
            // it now stands in.
            EXPECT_EQ (device->getCell (cell)->cellIndex, cell) << cell;
        }
        EXPECT_EQ (device->getCurrentCell(), c.expectedCurrent);

        std::set<int> written;
        // Looks at all 128 cells, so a write outside the moved range would be noticed as well.
        for (int cell = 0; cell < 128; ++cell)
            if (cellFile (cell).existsAsFile())
                written.insert (cell);
        EXPECT_EQ (written, c.rewritten);
    }
}

TEST_F (QorPresetListEditorTest, MovesNeedTheEditorModeARowAndALandingRow)
{
    for (int cell = 0; cell < 8; ++cell)
        manager->setCellName (cell, "P" + juce::String (cell));

    // Compares all eight names, so even a partial shift counts as a change.
    auto namesUnchanged = [&] {
        for (int cell = 0; cell < 8; ++cell)
            if (manager->getCellName (cell) != "P" + juce::String (cell))
                return false;
        return true;
    };

    auto& list = page->getListBox();
    list.selectRow (5);

    // The row and the target are valid here, so only the owner's mode can hold back the move.
    owner->mode = QorEditorMode::OnlineBrowser;
    page->itemDropped ({ "x", &list, rowCentre (2) });
    EXPECT_TRUE (namesUnchanged());

    owner->mode = QorEditorMode::Editor;
    // Lies 3 px below the list, where no row is hit. The hover shows no outline and the drop has
    // no landing row.
    const auto below = juce::Point<int> (list.getX() + 5, list.getBottom() + 3);
    page->itemDragMove ({ "x", &list, below });
    EXPECT_EQ (page->getHighlightedDropRow(), -1);
    page->itemDropped ({ "x", &list, below });
    EXPECT_TRUE (namesUnchanged());

    // Without a selection there is no row to move, even though the target is valid.
    list.deselectAllRows();
    page->itemDropped ({ "x", &list, rowCentre (2) });
    EXPECT_TRUE (namesUnchanged());

    // A page without an owner (no editor screen) moves nothing.
    QorPresetListEditor alone (nullptr, *manager);
    alone.createComponents();
    alone.setSize (300, 400);
    alone.getListBox().selectRow (5);
    // Called directly with two different valid rows, so only the missing owner can stop it.
    alone.moveCell (5, 2);
    EXPECT_TRUE (namesUnchanged());
}

TEST_F (QorPresetListEditorTest, DragsFromElsewhereShowNoOutlineAndDropNothing)
{
    manager->setCellName (2, "Two");
    manager->setCellName (5, "Five");
    juce::Label palette;
    owner->addAndMakeVisible (palette);
    page->getListBox().selectRow (5);

    // The description reads like one of the page's own rows, and a row is selected over a valid
    // target. Only the source component tells this drag apart.
    juce::DragAndDropTarget::SourceDetails foreign ("3", &palette, rowCentre (2));
    EXPECT_FALSE (page->isInterestedInDragSource (foreign));
    page->itemDragEnter (foreign);
    EXPECT_EQ (page->getHighlightedDropRow(), -1);
    // Called although the page declined the drag, so itemDropped() has to check the source for
    // itself; otherwise row 5 would move to row 2.
    page->itemDropped (foreign);
    EXPECT_EQ (manager->getCellName (2), "Two");
    EXPECT_EQ (manager->getCellName (5), "Five");

    // The page's own row: outlined while over a row, cleared when the drag leaves.
    juce::DragAndDropTarget::SourceDetails own ("5", &page->getListBox(), rowCentre (3));
    page->itemDragEnter (own);
    EXPECT_EQ (page->getHighlightedDropRow(), 3);
    page->itemDragExit (own);
    EXPECT_EQ (page->getHighlightedDropRow(), -1);
}

TEST_F (QorPresetListEditorTest, OnlyFilesStartingWithTheContainerMagicAreAccepted)
{
    // The holder only lends a unique path, which is used as a folder here. The folder ends up with
    // files in it, so it is removed recursively at the end.
    juce::TemporaryFile folderHolder;
    const auto folder = folderHolder.getFile();
    ASSERT_TRUE (folder.createDirectory());

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool accepted;
    };
    // The first four bytes decide. A file of exactly those four is enough, "DVO2" fails on the
    // last of them, and files shorter than four bytes are refused without a match on the part they
    // have.
    const Case cases[] = {
        { "single.vndvo", bytesOf ("DVO1\x01\x00\x00\x00", 8), true },
        { "backup.vndvob", bytesOf ("DVO1", 4), true },
        { "other.vndvo", bytesOf ("DVO2\x01\x00", 6), false },
        { "short.vndvo", bytesOf ("DV", 2), false },
        { "empty.vndvo", {}, false },
        { "wav.wav", bytesOf ("RIFF\x10\x00\x00\x00", 8), false },
    };

    for (const auto& c : cases)
    {
        const auto file = writeFile (folder, c.name, c.bytes);
        // The static check and the page's drag check have to give the same answer for each file.
        EXPECT_EQ (QorPresetListEditor::isPresetFile (file), c.accepted) << c.name;
        EXPECT_EQ (page->isInterestedInFileDrag ({ file.getFullPathName() }), c.accepted) << c.name;
    }

    EXPECT_FALSE (QorPresetListEditor::isPresetFile (folder.getChildFile ("missing.vndvo")));
    // An empty list has no first file to look at and has to be refused, not indexed.
    EXPECT_FALSE (page->isInterestedInFileDrag ({}));
    // Only the first file counts.
    EXPECT_FALSE (page->isInterestedInFileDrag (
        { folder.getChildFile ("other.vndvo").getFullPathName(), folder.getChildFile ("single.vndvo").getFullPathName() }));
    folder.deleteRecursively();
}

TEST_F (QorPresetListEditorTest, ADroppedPresetFileGoesToTheEditorScreenForItsRow)
{
    juce::TemporaryFile temp ("vndvob");
    const auto file = temp.getFile();
    ASSERT_TRUE (file.replaceWithData ("DVO1\x02\x00\x00\x00", 8));
    juce::TemporaryFile other ("txt");
    ASSERT_TRUE (other.getFile().replaceWithText ("not a preset"));

    const auto at7 = rowCentre (7);
    page->fileDragEnter ({ file.getFullPathName() }, at7.x, at7.y);
    EXPECT_EQ (page->getHighlightedDropRow(), 7);
    // The page does not import the file itself: it passes the file and the row under the pointer
    // to its owner, which records them here.
    page->filesDropped ({ file.getFullPathName() }, at7.x, at7.y);
    EXPECT_EQ (page->getHighlightedDropRow(), -1);
    // Stops the test if nothing was recorded, since the next lines read the first entry.
    ASSERT_EQ (owner->imports.size(), 1u);
    EXPECT_EQ (owner->imports[0].first, file);
    EXPECT_EQ (owner->imports[0].second, 7);

    // A file that is not a preset shows no outline and is not handed on; nor is a drop below the rows.
    page->fileDragMove ({ other.getFile().getFullPathName() }, at7.x, at7.y);
    EXPECT_EQ (page->getHighlightedDropRow(), -1);
    page->filesDropped ({ other.getFile().getFullPathName() }, at7.x, at7.y);
    const auto& list = page->getListBox();
    // A valid file this time, but the point is 2 px below the list, so there is no row to import
    // into.
    page->filesDropped ({ file.getFullPathName() }, list.getX() + 4, list.getBottom() + 2);
    EXPECT_EQ (owner->imports.size(), 1u);
}

TEST_F (QorPresetListEditorTest, APointerNearTheListsEdgeScrollsIt)
{
    auto& list = page->getListBox();
    auto* viewport = list.getViewport();
    ASSERT_EQ (viewport->getViewPositionY(), 0);

    const juce::Point<int> nearBottom (list.getX() + list.getWidth() / 2, list.getBottom() - 5);
    juce::DragAndDropTarget::SourceDetails own ("0", &list, nearBottom);
    // The pointer is 5 px above the list's bottom edge. Each move event scrolls by at most one
    // row, and repeating it at the same spot has to scroll further, so that a pointer held there
    // keeps the list moving.
    page->itemDragMove (own);
    const auto first = viewport->getViewPositionY();
    EXPECT_GT (first, 0);
    EXPECT_LE (first, page->getRowHeight());
    page->itemDragMove (own);
    EXPECT_GT (viewport->getViewPositionY(), first);

    // Away from the edges nothing scrolls.
    const auto before = viewport->getViewPositionY();
    // The first step was at most one row height, so the division gives 0 or 1 and the pointer goes
    // to row 4 or 5, clear of both edges.
    page->itemDragMove ({ "0", &list, rowCentre (first / page->getRowHeight() + 4) });
    EXPECT_EQ (viewport->getViewPositionY(), before);
    page->itemDragExit (own);
    // The repeat interval belongs to the global desktop, so one set during the scrolling would
    // last beyond this test; 0 turns it off.
    juce::Desktop::getInstance().beginDragAutoRepeat (0);
}

TEST_F (QorPresetListEditorTest, DraggingARowOutOffersATemporaryPresetFileDeletedWithThePage)
{
    device->setCurrentCell (4, nullptr);
    page->getListBox().selectRow (4);
    // The drag description of a row is its cell number as text.
    EXPECT_EQ (page->getDragSourceDescription (page->getListBox().getSelectedRows()).toString(), "4");

    juce::DragAndDropTarget::SourceDetails own ("4", &page->getListBox(), rowCentre (4));
    // Starting the drag notes the source row and writes that row's preset to a temporary file, so
    // the file is ready if the pointer leaves the window.
    page->dragOperationStarted (own);
    EXPECT_EQ (page->getDragSourceRow(), 4);
    const auto file = page->getTemporaryDragFile();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (QorPresetListEditor::isPresetFile (file));

    juce::StringArray files;
    // Starts as false, so the true checked below must have been set by the page.
    bool canMove = false;
    EXPECT_TRUE (page->shouldDropFilesWhenDraggedExternally (own, files, canMove));
    EXPECT_TRUE (canMove);
    EXPECT_EQ (files, juce::StringArray (file.getFullPathName()));

    // The page's own drag coming back as its file moves the row like a row drag.
    manager->setCellName (2, "Two");
    manager->setCellName (4, "Four");
    const auto at2 = rowCentre (2);
    // The drag comes back as a plain file list without a source component. The page has to
    // recognise its own temporary file and treat the drop as a move of the noted row 4, not as an
    // import.
    page->fileDragMove (files, at2.x, at2.y);
    EXPECT_EQ (page->getHighlightedDropRow(), 2);
    page->filesDropped (files, at2.x, at2.y);
    EXPECT_EQ (page->getDragSourceRow(), -1);
    EXPECT_TRUE (owner->imports.empty());
    EXPECT_EQ (manager->getCellName (2), "Four");
    // Moving row 4 to 2 pushes the old cell 2 down to 3, and the current cell goes along with its
    // preset from 4 to 2.
    EXPECT_EQ (manager->getCellName (3), "Two");
    EXPECT_EQ (device->getCurrentCell(), 2);

    // The file has to last as long as the page, since another program may still be reading it
    // after the drop. Only the path is held here, so existence is checked on disk.
    page.reset();
    EXPECT_FALSE (file.exists());
}
} // namespace qor::test
