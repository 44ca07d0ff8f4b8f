// The generic editor's branch buttons, add menu and palette dialog off the desktop: the buttons
// rendered and probed, the menu as a value with its result handler, the dialog's layout.
#include "common/ui/chain/ChainItemPaletteComp.h"
#include "tests/common/ui/chain/ChainTreeFixture.h"
#include "tests/common/ui/RenderProbe.h"

#include <vector>

namespace qor::test
{
namespace
{
/** A default editor, initialised. */
class ChainMenusTest : public ChainTreeTest
{
protected:
    // The bounds are set before initialize(), so the tree is first built in an editor that already
    // has its 400 x 300 size.
    void SetUp() override
    {
        plain.setBounds (0, 0, 400, 300);
        plain.initialize();
    }

    void TearDown() override
    {
        // The component tree goes before the base fixture is torn down. The editor itself is a
        // member and is destroyed only after TearDown() has returned, so without this its tree
        // would outlive whatever the base releases.
        plain.rootSegment.reset();
        ChainTreeTest::TearDown();
    }

    // Dereferences without a check, so it needs the root segment and first branch that
    // initialize() left behind. It looks the branch up on each call and holds no pointer between
    // calls.
    cmn::ChainBranchComp& plainBranch() { return *plain.rootSegment->getBranches().getFirst(); }

    cmn::ChainEditor plain;
};

// The parts of a menu item the tests compare, copied out so that a whole menu can be checked
// against a literal list in one assertion.
struct MenuEntry
{
    int id;
    juce::String text;
    bool enabled;

    bool operator== (const MenuEntry& other) const
    {
        return id == other.id && text == other.text && enabled == other.enabled;
    }
};

std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    // The iterator starts in front of the first item, so next() has to succeed before getItem() is
    // used. It stays on the top level; a separator would show up as an entry of its own.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        entries.push_back ({ it.getItem().itemID, it.getItem().text, it.getItem().isEnabled });
    return entries;
}

/** The button painted in the state given, on a transparent image of its size. */
template <typename BranchButton>
juce::Image paintedButton (BranchButton& button, bool over, const juce::String& name)
{
    return renderDrawing (button.getWidth(), button.getHeight(),
                          [&] (juce::Graphics& g) { button.paintButton (g, over, false); }, name);
}
} // namespace

TEST_F (ChainMenusTest, TheAddMenuOffersTheItemKindsAndTakesAnIdEachTime)
{
    // Ids are compared with this starting value, not with fixed numbers, so the test doesn't
    // depend on how many ids initialising the editor used up.
    const auto before = plain.lastItemId;
    juce::int64 type = 0;
    const auto menu = plain.createAddItemMenu (type);
    // Order counts here as well as content. The ids are the results that the handler from
    // makeAddItemMenuHandler() is given, so renumbering an entry changes what gets added.
    EXPECT_EQ (entriesOf (menu), (std::vector<MenuEntry> { { 1, "Chain item", true },
                                                          { 2, "2-way splitter", true },
                                                          { 3, "3-way splitter", true },
                                                          { 4, "4-way splitter", true } }));
    EXPECT_EQ (type, before + 1);
    EXPECT_EQ (plain.lastItemId, before + 1);

    juce::int64 next = 0;
    plain.createAddItemMenu (next);
    EXPECT_EQ (next, before + 2) << "every opening takes one, chosen or not";
}

// One menu result and what it should leave in the branch.
struct MenuResultCase
{
    int result;
    int addedBranches; // -1: nothing added; 0: a plain item
};

class ChainAddMenuResults : public ChainMenusTest, public ::testing::WithParamInterface<MenuResultCase>
{
};

TEST_P (ChainAddMenuResults, AddTheChosenKindAtTheEnd)
{
    const auto& c = GetParam();
    // An item is already there, so a new one at the end must land at index 1; in an empty branch,
    // front and end would look the same.
    plainBranch().addNewItem (1, -1);
    juce::int64 type = 0;
    plain.createAddItemMenu (type);
    // The handler is called directly with the result, so no menu has to be opened and no message
    // loop has to run.
    plain.makeAddItemMenuHandler (&plainBranch(), type) (c.result);

    const auto& items = plainBranch().getItems();
    if (c.addedBranches < 0)
    {
        EXPECT_EQ (items.size(), 1);
        return;
    }
    ASSERT_EQ (items.size(), 2);
    // A splitter is a ChainSegment and a plain item is not, so the cast tells the two kinds apart;
    // null is the expected outcome for result 1.
    auto* segment = dynamic_cast<cmn::ChainSegment*> (items[1].get());
    if (c.addedBranches == 0)
    {
        EXPECT_EQ (segment, nullptr) << "a plain item";
        // The id reserved when the menu was created becomes the type of the plain item.
        EXPECT_EQ (items[1]->getType(), type);
    }
    else
    {
        ASSERT_NE (segment, nullptr);
        EXPECT_EQ (segment->getBranches().size(), c.addedBranches);
    }
    EXPECT_GT (plain.rootSegment->getWidth(), items[1]->getRight()) << "the tree is laid out again";
}

// For results 2 to 4 the id equals the number of branches. 0 is what a dismissed PopupMenu
// returns, and 5 lies just past the last entry; both must leave the single existing item alone.
INSTANTIATE_TEST_SUITE_P (Results, ChainAddMenuResults,
                          ::testing::Values (MenuResultCase { 1, 0 }, MenuResultCase { 2, 2 }, MenuResultCase { 3, 3 },
                                             MenuResultCase { 4, 4 }, MenuResultCase { 0, -1 },
                                             MenuResultCase { 5, -1 }));

TEST_F (ChainMenusTest, AResultAfterTheBranchOrTheEditorWentDoesNothing)
{
    auto splitter = plainBranch().addNewItem (cmn::ChainItemComp::twoWaySplitter, -1);
    auto* row = dynamic_cast<cmn::ChainSegment&> (*splitter).getBranches()[0];
    juce::int64 type = 0;
    plain.createAddItemMenu (type);
    // The handler has to be made while the row exists. From the removal on, the raw row pointer
    // dangles and must not be used by the test.
    const auto forRow = plain.makeAddItemMenuHandler (row, type);
    plainBranch().removeItemAt (0);
    // The test's own handle is dropped too, so that it can't keep the removed splitter and its row
    // alive.
    splitter.reset();
    // Result 1 would add a plain item to a living row. The count below also shows that the item
    // isn't diverted to the remaining branch.
    forRow (1);
    EXPECT_EQ (plainBranch().getItems().size(), 0);

    // On the heap, so that the editor can be destroyed in mid-test while its handler lives on.
    auto heapEditor = std::make_unique<cmn::ChainEditor>();
    heapEditor->initialize();
    const auto forGone = heapEditor->makeAddItemMenuHandler (heapEditor->rootSegment->getBranches()[0], type);
    heapEditor.reset();
    forGone (2); // nothing to reach, nothing done
}

TEST_F (ChainMenusTest, TheBranchButtonsOfADefaultEditor)
{
    // The create functions return raw pointers that the caller owns, hence the unique_ptr around
    // each.
    std::unique_ptr<juce::Button> add (plain.createBranchAddItemButton (&plainBranch()));
    std::unique_ptr<juce::Button> options (plain.createBranchOptionsButton (&plainBranch()));
    ASSERT_NE (dynamic_cast<cmn::ChainEditor::BranchAddItemButton*> (add.get()), nullptr);
    ASSERT_NE (dynamic_cast<cmn::ChainEditor::BranchOptionsButton*> (options.get()), nullptr);
    EXPECT_EQ (add->getName(), "add_new");
    EXPECT_EQ (options->getName(), "options");
    EXPECT_EQ (add->getTooltip(), "Add new chain intem");
    EXPECT_EQ (options->getTooltip(), "Branch options");
    const auto size = plain.getBranchButtonSize (&plainBranch());
    EXPECT_EQ (add->getBounds(), juce::Rectangle<int> (0, 0, size.x, size.y));
    EXPECT_EQ (options->getBounds(), juce::Rectangle<int> (0, 0, size.x, size.y));
    EXPECT_EQ (add->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_NE (plainBranch().getAddItemButton(), nullptr) << "a default branch shows one";
}

TEST_F (ChainMenusTest, TheAddButtonDrawsAPlusInTheIconColour)
{
    cmn::ChainEditor::BranchAddItemButton button (plain);
    button.setSize (100, 100); // circle 12.5 .. 87.5, icon 29 .. 71
    const auto frame = plain.getItemFrameColour (false);
    const auto idle = paintedButton (button, false, "chain-add-button");
    const auto over = paintedButton (button, true, "chain-add-button-over");
    // The centre and a point 2 pixels inside the end of each arm, so a plus that is too short or
    // off centre fails.
    for (const auto& p : { juce::Point<int> (50, 50), juce::Point<int> (31, 50), juce::Point<int> (50, 31),
                           juce::Point<int> (69, 50), juce::Point<int> (50, 69) })
    {
        EXPECT_TRUE (pixelIs (idle, p.x, p.y, frame)) << p.toString();
        EXPECT_TRUE (pixelIs (over, p.x, p.y, lf.textColour)) << p.toString();
    }
    EXPECT_TRUE (pixelIs (idle, 33, 33, plain.getBackgroundColour())) << "between the arms";
    EXPECT_TRUE (pixelIs (idle, 3, 3, juce::Colours::transparentBlack)) << "outside the circle, not hovered";
}

TEST_F (ChainMenusTest, TheOptionsButtonDrawsBarsRisingToFullHeight)
{
    cmn::ChainEditor::BranchOptionsButton button (plain);
    button.setSize (100, 100); // box 12.5 .. 87.5, icon (29, 29, 42, 42): 21 bars 1 wide, 2 apart
    const auto image = paintedButton (button, true, "chain-options-button");
    const auto isIcon = [&image, this] (int x, int y) { return coloursMatch (image.getPixelAt (x, y), lf.textColour); };
    // Bar i starts at x = 29 + 2 * (i - 1) and is 2 * i tall, standing on y = 71 (exclusive). Bar
    // 1 covers 69 to 71 at x = 29; bar 21 covers the full 29 to 71 at x = 69.
    for (int i = 1; i <= 21; ++i)
    {
        const auto x = 29 + 2 * (i - 1);
        EXPECT_EQ (extentAlongColumn (image, x, lf.textColour), juce::Range<int> (71 - 2 * i, 71)) << "bar " << i;
        // Row 70 is the lowest one and crosses all the bars, so two bars running together would
        // show here first.
        EXPECT_FALSE (isIcon (x + 1, 70)) << "a pixel between bars " << i;
    }
    EXPECT_FALSE (isIcon (71, 70)) << "nothing after the last bar";
}

TEST_F (ChainMenusTest, AnOptionsIconNarrowerThanTwoPixelsHasNoBars)
{
    cmn::ChainEditor::BranchOptionsButton button (plain);
    button.setSize (4, 4); // icon 1.68 wide
    const auto image = paintedButton (button, true, "chain-options-button-tiny");
    EXPECT_TRUE (boundsOfPixels (image, [this] (juce::Colour c) { return coloursMatch (c, lf.textColour, 8); }).isEmpty());
    // Proves that the button was painted at all; a blank image would pass the check above as well.
    EXPECT_FALSE (boundsOfPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; }).isEmpty()) << "the box";
}

TEST_F (ChainMenusTest, ThePaletteDialogStacksPaletteHelpAndButton)
{
    // The pixel values below hold only for this unit, so the test stops here if it differs.
    ASSERT_EQ (units.u, 16);
    std::unique_ptr<cmn::ChainItemPaletteComp> palette (plain.createItemsPalette());
    ASSERT_NE (palette, nullptr);
    EXPECT_EQ (palette->getBounds(), juce::Rectangle<int> (0, 0, 400, 200));
    EXPECT_EQ (palette->getEntries().size(), 4);

    // The dialog takes the palette over; the local pointer is empty from here on and the palette
    // is reached through getPalette().
    cmn::ChainEditor::ItemsPaletteDialog dialog (plain, std::move (palette));
    EXPECT_EQ (dialog.getGap(), 13);
    EXPECT_EQ (dialog.getButtonHeight(), 29);
    // The height adds up from the top: gap 13, palette 200, help 58, gap 13, button 29, gap 13,
    // which makes 326.
    EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (0, 0, 480, 326));
    EXPECT_TRUE (dialog.isOpaque());

    auto& button = dialog.getResetButton();
    // Text width depends on the font, so it is asked of the look and feel instead of being written
    // as a number.
    const auto width = dialog.getLookAndFeel().getTextButtonWidthToFitText (button, 29);
    EXPECT_EQ (button.getButtonText(), "Reset chain");
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> ((480 - width) / 2, 284, width, 29));
    EXPECT_EQ (dialog.getHelpLabel().getBounds(), juce::Rectangle<int> (0, 213, 480, 58));
    // The palette is stretched from its own 400 to the dialog's width of 480 but keeps its height
    // of 200.
    EXPECT_EQ (dialog.getPalette()->getBounds(), juce::Rectangle<int> (0, 13, 480, 200));
    EXPECT_EQ (dialog.getHelpLabel().getText(),
               "You can drag the items above and drop them onto a chain to add them.\nItems on the chain can also be "
               "dragged around to change their order, or dragged off the edge to remove them.");
    EXPECT_EQ (dialog.getHelpLabel().getJustificationType(), juce::Justification::centred);
    // Both start as true, so a false can only have come from the label.
    bool clicks = true, childClicks = true;
    dialog.getHelpLabel().getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);

    // Too low for everything: the button keeps its row first, the palette gives way.
    dialog.setSize (480, 60);
    EXPECT_EQ (button.getBounds().getHeight(), 29);
    EXPECT_EQ (dialog.getPalette()->getHeight(), 0);

    // Gives the reset something to remove; on an empty branch the final check would prove nothing.
    plainBranch().addNewItem (1, -1);
    // Calling onClick directly runs the reset at once, whereas triggerClick() would post it to the
    // message loop.
    button.onClick();
    EXPECT_EQ (plainBranch().getItems().size(), 0) << "the button resets the chain";
}
} // namespace qor::test
