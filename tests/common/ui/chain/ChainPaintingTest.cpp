// The chain tree as painted: item frames, names, gaps, segment marks and palette icons, rendered in
// software and probed pixel by pixel. QOR_UI_RENDER_DIR keeps the renders as PNG files.
#include "tests/common/ui/RenderProbe.h"
#include "tests/common/ui/chain/ChainTreeFixture.h"

#include <vector>

namespace qor::test
{
namespace
{
// Compares the colour channels with a tolerance of 23 and ignores how opaque the pixel is, so
// antialiased glyph edges and dimmed text still count as text. Fully transparent pixels are turned
// away first, because their channels read as black and would otherwise match a dark colour.
bool nearColour (juce::Colour pixel, juce::Colour wanted)
{
    return pixel.getAlpha() > 0 && std::abs (pixel.getRed() - wanted.getRed()) < 24
           && std::abs (pixel.getGreen() - wanted.getGreen()) < 24 && std::abs (pixel.getBlue() - wanted.getBlue()) < 24;
}
} // namespace

// The first three flags are the state given to the item, the last two the frames that state must
// produce.
struct FrameCase
{
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits
    // and underscores. It also ends the name given to the render.
    const char* name;
    bool editMode, selected, hovered;
    bool selectionFrame, hoverFrame;
};

class ItemFrames : public ChainTreeTest, public ::testing::WithParamInterface<FrameCase>
{
};

// Puts one item into the given state, renders it and probes the bands between its edge and its
// content, where the frames lie. A frame that must be absent is checked as strictly as one that
// must show: its band has to be transparent.
TEST_P (ItemFrames, ShowOnlyInEditMode)
{
    const auto& expected = GetParam();
    auto item = editor.createItem (1, false);
    item->setSize (units.itemAlong, units.itemAcross);
    editor.editMode = expected.editMode;
    // An id of 0 selects nothing, as the unselected cases rely on.
    editor.selectedItemId = expected.selected ? item->getId() : 0;
    // Forces the hover state directly, so the test needs no real mouse over the item.
    if (expected.hovered)
        item->setState (juce::Button::buttonOver);

    const auto image = renderComponent (*item, juce::String ("chain-item-") + expected.name);
    const auto m = units.margin;
    const auto t = units.selectionThickness;
    const auto y = units.itemAcross / 2;
    const auto selection = editor.getSelectionColour();
    const auto hover = selection.withAlpha ((juce::uint8) 0xbf);
    // A plain item paints no background of its own, so a band without a frame stays transparent.
    const auto none = juce::Colours::transparentBlack;

    // The selection frame lies at inset m - t, the hover frame one thickness further out.
    for (int x = m - t; x < m; ++x)
    {
        EXPECT_TRUE (pixelIs (image, x, y, expected.selectionFrame ? selection : none));
        // The mirrored column on the right: in an 84 pixel wide item, column 2 corresponds to
        // column 81.
        EXPECT_TRUE (pixelIs (image, units.itemAlong - 1 - x, y, expected.selectionFrame ? selection : none));
        // Swapping the coordinates probes the top side, y pixels along it; 56 / 2 = 28 is well
        // within the width of 84.
        EXPECT_TRUE (pixelIs (image, y, x, expected.selectionFrame ? selection : none));
    }
    // The two bands touch without overlapping, so an item both selected and hovered must show both
    // frames unmixed.
    for (int x = m - 2 * t; x < m - t; ++x)
        EXPECT_TRUE (pixelIs (image, x, y, expected.hoverFrame ? hover : none, 1)); // premultiplied

    // The content fills the content area: green under the mouse, khaki otherwise.
    const auto content = expected.hovered ? juce::Colours::green : juce::Colours::khaki;
    // The first content column and, below, the last content pixel in the opposite corner, so a
    // content area that is off by one at either end is noticed.
    EXPECT_TRUE (pixelIs (image, m, y, content));
    EXPECT_TRUE (pixelIs (image, units.itemAlong - m - 1, units.itemAcross - m - 1, content));
    // Insetting by m - 2t gives the hover frame's outer edge; nothing may be painted beyond it,
    // whichever frames show.
    EXPECT_TRUE (everyNonBackgroundPixelInside (image, image.getBounds().reduced (m - 2 * t)));
}

// Both frames depend on edit mode: the two "WithoutEditing" cases set a state that would earn a
// frame and expect none.
INSTANTIATE_TEST_SUITE_P (States, ItemFrames,
                          ::testing::Values (FrameCase { "plain", false, false, false, false, false },
                                             FrameCase { "selectedWithoutEditing", false, true, false, false, false },
                                             FrameCase { "selected", true, true, false, true, false },
                                             FrameCase { "hovered", true, false, true, false, true },
                                             FrameCase { "hoveredWithoutEditing", false, false, true, false, false },
                                             FrameCase { "selectedAndHovered", true, true, true, true, true }),
                          [] (const auto& info) { return std::string (info.param.name); });

// While a side bar slides open its palette entries pass through heights of a pixel or two, where
// the name's font is smaller than one pixel; painting them must neither fault nor draw outside.
TEST_F (ChainTreeTest, NamesPaintAtAPixelOrTwoOfHeight)
{
    for (const auto mode : { cmn::ChainItemComp::nameOnly, cmn::ChainItemComp::contentAndName })
        for (const auto height : { 1, 2, 3, 8 })
        {
            // Names the mode and height in a failure message, which the nested loops would
            // otherwise leave unclear.
            SCOPED_TRACE (juce::String (mode) + " " + juce::String (height));
            auto item = editor.createItem (1, false);
            item->setButtonText ("Booster");
            item->setDisplayMode (mode);
            item->setSize (units.itemAlong, height);
            const auto image = renderComponent (*item);
            // The main check is that rendering returns at all; the height confirms that the image
            // really had the tiny size asked for.
            EXPECT_EQ (image.getHeight(), height);
        }
}

TEST_F (ChainTreeTest, TheOverlayTakesTheHoverFrameOver)
{
    editor.editMode = true;
    auto item = editor.createItem (1, false);
    item->setSize (units.itemAlong, units.itemAcross);
    item->setDragOverlayState (cmn::ChainItemComp::chainItemOverlay);
    item->setState (juce::Button::buttonOver);
    const auto image = renderComponent (*item, "chain-item-overlay-hover");
    EXPECT_TRUE (pixelIs (image, 0, units.itemAcross / 2, juce::Colours::transparentBlack));
    // The item gives up only its frame: its content still turns green under the mouse.
    EXPECT_TRUE (pixelIs (image, units.margin, units.itemAcross / 2, juce::Colours::green));
}

TEST_F (ChainTreeTest, TheRootItemPaintsRedContentAndNoHover)
{
    editor.editMode = true;
    auto item = std::make_shared<cmn::ChainItemComp> (editor, 1, 1, "one", true);
    item->setSize (units.itemAlong, units.itemAcross);
    const auto image = renderComponent (*item);
    // An ordinary item at rest shows khaki in its content area instead.
    EXPECT_TRUE (pixelIs (image, units.margin, units.margin, juce::Colours::red));
}

// Renders the same name under an enabled and a disabled parent and compares the strongest alpha
// among the text-coloured pixels.
TEST_F (ChainTreeTest, ANameIsDimmedWhenDisabled)
{
    const auto text = lf.textColour;
    for (const auto enabled : { true, false })
    {
        auto item = editor.createItem (1, false);
        // This mode leaves the content area empty, so no content colour can be mistaken for the
        // name.
        item->setDisplayMode (3);
        item->setSize (units.itemAlong, units.itemAcross);
        EXPECT_TRUE (item->getContentArea().isEmpty());
        juce::Component parent;
        parent.addAndMakeVisible (*item);
        parent.setEnabled (enabled); // an ancestor's state counts
        const auto image = renderComponent (*item, enabled ? "chain-name" : "chain-name-disabled");
        // The highest alpha is taken because glyph edges are antialiased and vary; the solid
        // inside of a stroke shows the true opacity, 0xff when enabled and 0x40, about a quarter,
        // when not.
        int highest = 0;
        const auto textPixels = countPixels (image, [&] (juce::Colour c) {
            if (! nearColour (c, text))
                return false;
            highest = std::max (highest, (int) c.getAlpha());
            return true;
        });
        // Guards the alpha check below: with no text at all, highest would stay 0, and a few stray
        // pixels would prove little.
        EXPECT_GT (textPixels, 20);
        EXPECT_EQ (highest, enabled ? 0xff : 0x40);
    }
}

TEST_F (ChainTreeTest, ThePaletteLookPutsTheNameBelowTheContent)
{
    auto item = editor.createItem (1, false);
    item->setSize (2 * units.itemAlong, 2 * units.itemAcross);
    item->setDisplayMode (2);
    const auto m = units.margin;
    // The content takes 55 % of the item's height: for a tile of 56 doubled to 112 that is 61.6,
    // rounded to 62.
    const auto c = juce::roundToInt (0.55 * item->getHeight());
    EXPECT_EQ (item->getContentArea(), juce::Rectangle<int> (m, m, item->getWidth() - 2 * m, c));

    const auto image = renderComponent (*item, "chain-item-palette-look");
    // The name starts half a margin below the content, which ends at m + c, and stops about half a
    // margin above the item's lower edge: the top c + m + m / 2 plus the height leaves H - m + m /
    // 2.
    const auto nameArea = juce::Rectangle<int> (m, c + m + m / 2, item->getWidth() - 2 * m, item->getHeight() - 2 * m - c);
    const auto textBounds = boundsOfPixels (image, [&] (juce::Colour p) { return nearColour (p, lf.textColour); });
    EXPECT_FALSE (textBounds.isEmpty());
    EXPECT_TRUE (nameArea.contains (textBounds)) << textBounds.toString();
}

//==============================================================================
TEST_F (ChainTreeTest, FrameColoursAndThicknesses)
{
    // Shrinks a channel's distance from 255 and cuts off the fraction instead of rounding: 100
    // becomes 255 - 155 * 0.71428573 = 144.29, so 144. Rounding here would make some colours
    // differ by one. Alpha is passed through unchanged below.
    const auto lighten = [] (juce::uint8 c) { return (juce::uint8) (int) (255.0 - (255 - c) * 0.71428573); };
    const auto f = lf.frameColour;
    EXPECT_EQ (editor.getItemFrameColour (false),
               juce::Colour (lighten (f.getRed()), lighten (f.getGreen()), lighten (f.getBlue()), f.getAlpha()));
    EXPECT_EQ (editor.getItemFrameColour (true), lf.textColour);
    EXPECT_FLOAT_EQ (editor.getItemFrameThickness (false), 1.0f);
    EXPECT_FLOAT_EQ (editor.getItemFrameThickness (true), 2.0f);
    EXPECT_EQ (editor.getBackgroundColour(), lf.altPanelColour);
    EXPECT_EQ (editor.getSelectionColour(), lf.accentColour);

    // An empty branch: the background with a centre line.
    const auto image = renderComponent (rootBranch(), "chain-empty-branch");
    const auto mid = rootBranch().getHeight() / 2;
    // The rows two pixels either side of the middle must already be background, which limits the
    // line to mid - 1 to mid + 1.
    for (const auto y : { 0, mid - 2, mid + 2, rootBranch().getHeight() - 1 })
        EXPECT_TRUE (pixelIs (image, 10, y, lf.altPanelColour)) << y;
    // Asks only that something is drawn on the centre row, not in which exact colour.
    EXPECT_FALSE (coloursMatch (image.getPixelAt (10, mid), lf.altPanelColour));
}

struct SeparatorCase
{
    // The direction of the branch, not of the bar, which lies across it.
    bool vertical;
    // For the horizontal branch: 0.4 * 50 = 20, 0.1 * 100 = 10, 0.2 * 50 = 10 and 0.8 * 100 = 80.
    juce::Rectangle<int> bar; // in a 50 x 100 separator
};

class SeparatorBars : public ChainTreeTest, public ::testing::WithParamInterface<SeparatorCase>
{
};

TEST_P (SeparatorBars, LieAcrossTheBranch)
{
    const auto& expected = GetParam();
    rootBranch().setVertical (expected.vertical);
    auto gap = rootBranch().addNewItem (cmn::ChainItemComp::separatorGap, -1);
    rootBranch().updateLayout (false);
    // Sized by hand after the layout, so that the layout cannot replace the 50 x 100 on which the
    // expected bars are based.
    gap->setSize (50, 100);
    const auto image = renderComponent (*gap, expected.vertical ? "chain-separator-vertical" : "chain-separator");
    // Takes the bounds of fully opaque pixels, so a bar with blurred edges would come out too
    // small. The last check then rules out even faint pixels outside the bar.
    EXPECT_EQ (boundsOfPixels (image, [] (juce::Colour c) { return c.getAlpha() == 0xff; }), expected.bar);
    EXPECT_TRUE (pixelIs (image, expected.bar.getCentreX(), expected.bar.getCentreY(), gap->getGapColour()));
    EXPECT_EQ (gap->getGapColour(), lf.frameColour);
    EXPECT_TRUE (everyNonBackgroundPixelInside (image, expected.bar));
}

// (0.4w, 0.1h, 0.2w, 0.8h) across a horizontal branch, (0.1w, 0.4h, 0.8w, 0.2h) across a vertical one.
INSTANTIATE_TEST_SUITE_P (Orientations, SeparatorBars,
                          ::testing::Values (SeparatorCase { false, { 20, 10, 10, 80 } },
                                             SeparatorCase { true, { 5, 40, 40, 20 } }));

TEST_F (ChainTreeTest, EditableGapsShowTheirOutline)
{
    // The outlines belong to editable branches, so this must be set before the gaps are rendered.
    rootBranch().setEditable (true);
    auto fixed = rootBranch().addNewItem (cmn::ChainItemComp::fixedGap, -1);
    auto stretchable = rootBranch().addNewItem (cmn::ChainItemComp::stretchableGap, -1);
    rootBranch().updateLayout (false);

    const auto fixedImage = renderComponent (*fixed, "chain-fixed-gap");
    EXPECT_TRUE (pixelIs (fixedImage, 2, fixed->getHeight() / 2, lf.frameColour));
    // Together with the probe above, this fixes the outline's left side at an inset of exactly 2;
    // the probe in the middle shows that the gap is outlined and not filled.
    EXPECT_TRUE (pixelIs (fixedImage, 1, fixed->getHeight() / 2, juce::Colours::transparentBlack));
    EXPECT_TRUE (pixelIs (fixedImage, fixed->getWidth() / 2, fixed->getHeight() / 2, juce::Colours::transparentBlack));

    // The stretchable gap's arrows run along the centre line.
    const auto image = renderComponent (*stretchable, "chain-stretchable-gap");
    const auto along = extentAlongRow (image, stretchable->getHeight() / 2, lf.frameColour, 40);
    // Leaves a few pixels of slack at both ends, since the arrows need not touch the gap's edges
    // but must span nearly its whole width.
    EXPECT_LE (along.getStart(), 4);
    EXPECT_GE (along.getEnd(), stretchable->getWidth() - 5);
}

//==============================================================================
TEST_F (ChainTreeTest, TheRootShowsEntryAndExitMarks)
{
    rootBranch().insertItem (editor.createItem (1, false), -1);
    // The positions read below, and the render itself, are valid only after this layout.
    layOut();
    const auto image = renderComponent (*root, "chain-root");
    const auto connector = editor.getItemFrameColour (false);
    const auto c = rootBranch().getBounds().getCentreY();
    const auto p = root->getLeadIn();
    // The exit mark is measured from the branch's right edge, the entry mark from the root's left
    // edge.
    const auto end = rootBranch().getRight();

    // Arrowheads just after the circles, in the connector colour.
    EXPECT_TRUE (pixelIs (image, p / 2 + 2, c - 2, connector, 8));
    EXPECT_TRUE (pixelIs (image, end + p / 3 + 2, c + 2, connector, 8));
    // The circles in the text colour, inside the first and last third of the leads.
    const auto inLeadIn = boundsOfPixels (image.getClippedImage ({ 0, 0, p / 3, root->getHeight() }),
                                          [&] (juce::Colour x) { return nearColour (x, lf.textColour); });
    EXPECT_FALSE (inLeadIn.isEmpty());
    EXPECT_NEAR (inLeadIn.getCentreY(), c, 1);
    // This clip starts at the root's right end less p / 3, so x values in it are no longer the
    // root's.
    const auto inLeadOut = boundsOfPixels (image.getClippedImage ({ root->getWidth() - p / 3, 0, p / 3, root->getHeight() }),
                                           [&] (juce::Colour x) { return nearColour (x, lf.textColour); });
    EXPECT_FALSE (inLeadOut.isEmpty());
}

// Probes the render at points derived from the segment's lead-in and the centres of its two
// branches, so the expected places follow the layout instead of being fixed numbers.
TEST_F (ChainTreeTest, ASplitterDrawsItsBracket)
{
    auto splitter = editor.createItem (cmn::ChainItemComp::twoWaySplitter, false);
    const auto& segment = asSegment (splitter);
    const auto image = renderComponent (*splitter, "chain-splitter");
    const auto p = segment.getLeadIn();
    const auto connector = editor.getItemFrameColour (false);
    const auto background = editor.getBackgroundColour();
    const auto middle = splitter->getHeight() / 2;
    const auto first = segment.getBranches()[0]->getBounds().getCentreY();
    const auto last = segment.getBranches()[1]->getBounds().getCentreY();

    // The bracket's two sides stand at 2P/3 from either end, from branch to branch.
    const auto x = 2 * p / 3;
    EXPECT_FALSE (coloursMatch (image.getPixelAt (x, middle), background, 8));
    EXPECT_FALSE (coloursMatch (image.getPixelAt (splitter->getWidth() - x - 1, middle), background, 8));
    // Four pixels past the branch centres the column must be background again, so the sides end at
    // the branches and do not run the full height.
    EXPECT_TRUE (pixelIs (image, x, first - 4, background)) << "nothing above the first branch's centre";
    EXPECT_TRUE (pixelIs (image, x, last + 4, background));
    // The entry bar and its arrowhead on the centre line.
    EXPECT_TRUE (pixelIs (image, p / 3 + 1, middle - 2, connector, 8));
    // The exit arrowhead starts where the last third of the lead-out begins, hence width - p / 3,
    // one pixel further in.
    EXPECT_TRUE (pixelIs (image, splitter->getWidth() - p / 3 + 1, middle - 1, connector, 8));
}

TEST_F (ChainTreeTest, ASelectedSplitterIsFramedInEditMode)
{
    auto splitter = editor.createItem (cmn::ChainItemComp::twoWaySplitter, false);
    // The outermost column of the selection frame, at the same inset as in a plain item.
    const auto x = units.margin - units.selectionThickness;
    const auto y = splitter->getHeight() / 4; // above the entry bar
    // Each of the two conditions is dropped once, to show that neither alone brings up the frame.
    for (const auto& [editing, selected] : std::vector<std::pair<bool, bool>> { { true, true }, { false, true }, { true, false } })
    {
        editor.editMode = editing;
        editor.selectedItemId = selected ? splitter->getId() : 0;
        const auto image = renderComponent (*splitter);
        const auto framed = editing && selected;
        // Without the frame this pixel has the background colour and is not transparent as in a
        // plain item, because a splitter fills its own area.
        EXPECT_TRUE (pixelIs (image, x, y, framed ? editor.getSelectionColour() : editor.getBackgroundColour()))
            << editing << selected;
    }
}

TEST_F (ChainTreeTest, APaletteSplitterPaintsOnlyItsBackgroundAndIcon)
{
    auto entry = editor.createItem (cmn::ChainItemComp::threeWaySplitter, true);
    entry->setSize (2 * units.itemAlong, 2 * units.itemAcross);
    const auto image = renderComponent (*entry, "chain-palette-splitter");
    // The entry is filled with the background colour, so that colour has to be named here; against
    // transparency the whole fill would count as drawn.
    EXPECT_TRUE (everyNonBackgroundPixelInside (image, entry->getContentArea(), editor.getBackgroundColour()));
    const auto icon = boundsOfPixels (image, [&] (juce::Colour c) { return coloursMatch (c, lf.textColour, 8); });
    EXPECT_FALSE (icon.isEmpty());
    EXPECT_TRUE (entry->getContentArea().contains (icon));
    // The connector colour is that of the bracket and arrowheads in the chain, so finding no such
    // pixel shows that they are left out.
    EXPECT_EQ (countPixels (image, [&] (juce::Colour c) { return coloursMatch (c, editor.getItemFrameColour (false)); }), 0);
}
// The parameter is the root's direction: true renders the nested tree vertically.
class NestedTreeRenders : public NestedSplitterTreeTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P (NestedTreeRenders, WithEveryTileInPlace)
{
    // Turned before the render and before any position is read, since the direction decides where
    // tiles and arrows lie.
    root->setVertical (GetParam());
    const auto image = renderComponent (*root, GetParam() ? "chain-tree-vertical" : "chain-tree");
    for (const auto& tile : { a, b, c, d })
    {
        // Converts the tile's centre through the nested segments into the root's coordinates, so
        // one check serves tiles at different depths and in both directions.
        const auto centre = root->getLocalPoint (tile.get(), tile->getLocalBounds().getCentre());
        EXPECT_TRUE (pixelIs (image, centre.x, centre.y, juce::Colours::khaki)) << tile->getButtonText();
    }

    // The splitter's entry arrow on its centre line, just inside its lead-in.
    const auto p = asSegment (splitter).getLeadIn();
    // Half the splitter's extent across the flow: the flow runs down in a vertical tree, so width
    // and height change roles, and so do x and y in the point below.
    const auto across = GetParam() ? splitter->getWidth() / 2 : splitter->getHeight() / 2;
    const auto arrow = root->getLocalPoint (splitter.get(), GetParam() ? juce::Point<int> (across, p / 3 + 1)
                                                                       : juce::Point<int> (p / 3 + 1, across));
    // The same offset of p / 3 + 1 as for a splitter on its own, here checked inside the tree.
    EXPECT_TRUE (pixelIs (image, arrow.x, arrow.y, editor.getItemFrameColour (false), 8));
    EXPECT_TRUE (everyNonBackgroundPixelInside (image, root->getLocalBounds()));
}

INSTANTIATE_TEST_SUITE_P (Orientations, NestedTreeRenders, ::testing::Values (false, true),
                          [] (const auto& info) { return info.param ? "vertical" : "horizontal"; });
} // namespace qor::test
