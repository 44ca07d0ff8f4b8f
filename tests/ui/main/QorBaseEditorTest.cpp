/*
 * Pins down the layout metrics, frame drawing and mouse-click rules that the panels share through
 * QorBaseEditor, and the item order of the preset popup menu. Expected sizes are recomputed from
 * the look-and-feel unit height with a rounding function of the tests' own. Clicks go through
 * mouseDown on a panel subclass that records the menu request, so no real menu opens. The menu
 * tests need a command manager with the preset commands registered first, because the menu takes
 * its items from there.
 */
#include "tests/ui/main/PanelTestFixture.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "engine/QorCommandId.h"
#include "ui/main/QorBaseEditor.h"
#include "ui/main/QorPopupMenus.h"

#include <cmath>
#include <vector>

namespace qor::test
{
namespace
{
// Independent rounding: halves go to the even neighbour.
int nearestEven (double v)
{
    // Works from the floor, so 4.85 gives 5, 27.2 gives 27, and the ties 2.5 and 3.5 give 2 and 4.
    // A tie moves up only when the floor is odd.
    const auto f = std::floor (v);
    const auto frac = v - f;
    if (frac > 0.5 || (frac == 0.5 && std::fmod (f, 2.0) != 0.0))
        return (int) f + 1;
    return (int) f;
}

// Stands in for a panel whose menu would open on screen. It keeps the flag each request came with,
// so a test sees both how many menus were asked for and for which kind of cell.
class RecordingPanel : public QorBaseEditor
{
public:
    using QorBaseEditor::QorBaseEditor;
    std::vector<bool> menus; // the scratch flag of every menu opened

protected:
    void showPresetMenu (bool scratchCell) override { menus.push_back (scratchCell); }
};

class QorBaseEditorTest : public PanelFixture
{
};
} // namespace

TEST_F (QorBaseEditorTest, MetricsFollowTheUnitHeight)
{
    const auto u = cmn::getLookAndFeelUnitHeight();
    ASSERT_GT (u, 0);

    // The division is done in float and only then widened to double. For a unit of 16 it gives
    // 4.85, so the gap is 5.
    const auto gap = nearestEven ((float) u / 3.3f);
    const auto bar = nearestEven (1.7f * (float) u);
    EXPECT_EQ (QorBaseEditor::getPanelGap(), gap);
    EXPECT_EQ (QorBaseEditor::getFrameCornerSize(), 2 * gap);
    EXPECT_EQ (QorBaseEditor::getBarHeight(), bar);
    // A strip is one bar, a gap above and below, and a part 1.6 bars high that is rounded by
    // itself. For a unit of 16 that is 27 + 10 + 43 = 80.
    EXPECT_EQ (QorBaseEditor::getStripHeight(), bar + 2 * gap + nearestEven (1.6f * (float) bar));

    // These literals hold for a unit height of 16 only; the formulas above cover other heights.
    if (u == 16)
    {
        EXPECT_EQ (QorBaseEditor::getPanelGap(), 5);
        EXPECT_EQ (QorBaseEditor::getFrameCornerSize(), 10);
        EXPECT_EQ (QorBaseEditor::getBarHeight(), 27);
        EXPECT_EQ (QorBaseEditor::getStripHeight(), 80);
    }
}

TEST_F (QorBaseEditorTest, FrameOutlineIsInsetAndNeverNegative)
{
    struct Case
    {
        juce::Rectangle<int> area;
        juce::Rectangle<int> outline;
    };
    // Three pixels come off each side, so 100 x 50 becomes 94 x 44. The third case would give 4 -
    // 6 = -2 and 2 - 6 = -4; both sizes stop at 0 while the corner still moves in by 3.
    const Case cases[] = {
        { { 10, 20, 100, 50 }, { 13, 23, 94, 44 } },
        { { 0, 0, 6, 6 }, { 3, 3, 0, 0 } },
        { { 0, 0, 4, 2 }, { 3, 3, 0, 0 } },
        { { -5, 7, 0, 40 }, { -2, 10, 0, 34 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (QorBaseEditor::getFrameOutline (c.area), c.outline) << c.area.toString();
}

TEST_F (QorBaseEditorTest, DrawFrameOutlinesTheInsetAreaOnly)
{
    // The image starts cleared, so an alpha above 0 means that drawFrame painted that pixel. The
    // outline covers columns 3 to 56 of the 60.
    juce::Image image (juce::Image::ARGB, 60, 60, true);
    {
        // The graphics context lives in its own block so that it is gone, with its drawing
        // finished, before the pixels are read.
        juce::Graphics g (image);
        QorBaseEditor::drawFrame (g, image.getBounds());
    }

    EXPECT_GT (image.getPixelAt (3, 30).getAlpha(), 0) << "left edge of the outline";
    EXPECT_GT (image.getPixelAt (56, 30).getAlpha(), 0) << "right edge of the outline";
    EXPECT_EQ (image.getPixelAt (30, 30).getAlpha(), 0) << "inside stays untouched";
    EXPECT_EQ (image.getPixelAt (0, 30).getAlpha(), 0) << "the 3-pixel margin stays untouched";
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0) << "rounded corner";

    // These areas are narrower than the two margins of 3 pixels together. Nothing is compared
    // here: the calls only have to cope with an area that leaves no room for an outline.
    for (auto size : { 0, 2, 5 })
    {
        juce::Image small (juce::Image::ARGB, 8, 8, true);
        juce::Graphics g (small);
        QorBaseEditor::drawFrame (g, { 0, 0, size, size });
        QorBaseEditor::fillBackground (g, { 0, 0, size, size }, true);
    }
}

TEST_F (QorBaseEditorTest, PopupClickIsRightButtonOrAnyButtonWithCtrl)
{
    using M = juce::ModifierKeys;
    struct Case
    {
        int flags;
        bool popup;
    };
    // Ctrl turns a press of the left or middle button into a popup click, but ctrl with no button
    // is none. Shift and alt make no difference in either direction.
    const Case cases[] = {
        { M::leftButtonModifier, false },
        { M::rightButtonModifier, true },
        { M::middleButtonModifier, false },
        { M::leftButtonModifier | M::ctrlModifier, true },
        { M::middleButtonModifier | M::ctrlModifier, true },
        { M::rightButtonModifier | M::shiftModifier, true },
        { M::leftButtonModifier | M::shiftModifier | M::altModifier, false },
        { M::ctrlModifier, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (QorBaseEditor::isPopupClick (M (c.flags)), c.popup) << "flags " << c.flags;
}

TEST_F (QorBaseEditorTest, PopupClickOpensThePresetMenuForTheCurrentCell)
{
    RecordingPanel panel (*manager);
    panel.createComponents();
    panel.setSize (100, 80);

    struct Case
    {
        int cell;
        int flags;
        std::vector<bool> menus;
    };
    using M = juce::ModifierKeys;
    // An empty list means that the click must open no menu. Where one opens, its flag is true for
    // the scratch cell and false for the ordinary cells 0 and 127.
    const Case cases[] = {
        { 0, M::leftButtonModifier, {} },
        { QorDevice::scratchCell, M::leftButtonModifier, {} },
        { 0, M::rightButtonModifier, { false } },
        { QorDevice::scratchCell, M::rightButtonModifier, { true } },
        { QorDevice::scratchCell, M::leftButtonModifier | M::ctrlModifier, { true } },
        { 127, M::leftButtonModifier | M::ctrlModifier, { false } },
    };

    for (const auto& c : cases)
    {
        device->setCurrentCell (c.cell, nullptr);
        // Without this check a refused cell change would let the click be judged against the cell
        // of the case before.
        ASSERT_EQ (device->getCurrentCell(), c.cell);
        panel.menus.clear();
        panel.mouseDown (mouseDownOn (panel, M (c.flags)));
        EXPECT_EQ (panel.menus, c.menus) << "cell " << c.cell << " flags " << c.flags;
    }
}

namespace
{
/** Knows every command of the preset menu, as the main window's command table does. */
class PresetCommandTarget : public juce::ApplicationCommandTarget
{
public:
    // Ends the search for a command handler here, as there is no further target.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        for (auto command : { QorCommandId::RenamePreset, QorCommandId::EditPresetDescription,
                              QorCommandId::ImportPresetData, QorCommandId::ExportPresetData, QorCommandId::CutPresetData,
                              QorCommandId::CopyPresetData, QorCommandId::PasteClipboard, QorCommandId::ClearCurrentPreset })
            ids.add (toCommandID (command));
    }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        info.setInfo ("Command " + juce::String (id), {}, "Preset", 0);
    }
    bool perform (const InvocationInfo&) override { return true; }
};

std::vector<int> itemIds (const juce::PopupMenu& menu)
{
    // Separators are written as 0, which PopupMenu does not allow as the ID of a real item, so one
    // list of numbers shows both the order and the grouping.
    std::vector<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        ids.push_back (it.getItem().isSeparator ? 0 : it.getItem().itemID);
    return ids;
}
} // namespace

TEST (QorPopupMenus, PresetMenuItemsInOrder)
{
    juce::ApplicationCommandManager commands;
    PresetCommandTarget target;
    commands.registerAllCommandsForTarget (&target);

    struct Case
    {
        bool rename, description;
        std::vector<int> ids;
    };
    constexpr int separator = 0;
    // The part that is the same in all four cases; only what stands before it depends on the two
    // flags.
    const std::vector<int> tail { toCommandID (QorCommandId::ImportPresetData), toCommandID (QorCommandId::ExportPresetData),
                                  separator, toCommandID (QorCommandId::CutPresetData),
                                  toCommandID (QorCommandId::CopyPresetData), toCommandID (QorCommandId::PasteClipboard),
                                  separator, toCommandID (QorCommandId::ClearCurrentPreset) };
    const int rename = toCommandID (QorCommandId::RenamePreset);
    const int description = toCommandID (QorCommandId::EditPresetDescription);
    // Takes the head by value, so appending the common tail changes only the lambda's own copy.
    auto with = [&tail] (std::vector<int> head)
    {
        head.insert (head.end(), tail.begin(), tail.end());
        return head;
    };
    // The leading separator belongs to the optional items: it appears once when either is present,
    // and not at all when both are missing.
    const Case cases[] = {
        { false, false, tail },
        { true, false, with ({ rename, separator }) },
        { false, true, with ({ description, separator }) },
        { true, true, with ({ rename, description, separator }) },
    };

    // Both values of the scratch flag expect the same IDs, so that flag must not add, drop or move
    // an item.
    for (const auto& c : cases)
        for (auto scratch : { false, true })
            EXPECT_EQ (itemIds (QorPopupMenus::buildPresetPopupMenu (commands, scratch, c.rename, c.description)),
                       c.ids)
                << c.rename << c.description << scratch;
}

TEST (QorPopupMenus, PresetMenuIsEmptyBeforeTheCommandsAreRegistered)
{
    juce::ApplicationCommandManager commands;
    // A command item is added only when the manager knows its command. Both optional items are
    // requested here, yet the count, which leaves separators out, stays at 0.
    EXPECT_EQ (QorPopupMenus::buildPresetPopupMenu (commands, false, true, true).getNumItems(), 0);
}
} // namespace qor::test
