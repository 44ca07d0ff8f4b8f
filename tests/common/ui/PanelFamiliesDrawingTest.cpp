// Property panels, file-name boxes, group boxes, table headers, JUCE toolbars, concertina
// headers and layout resizer bars as the look-and-feel draws and lays them out.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
using qor::test::boundsOfPixels;
using qor::test::coloursMatch;
using qor::test::countPixels;
using qor::test::LookAndFeelKind;
using qor::test::pixelIs;
using qor::test::renderComponent;
using qor::test::renderDrawing;

// GoogleTest builds a new fixture object for each test, so the member initialiser calls
// makeDefault anew before a test body creates its first component. The parameterised suites below
// derive from this class as well, so their bodies reach the same kind of lf.
class PanelFamilies : public qor::test::LookAndFeelTest
{
protected:
    cmn::BaseLookAndFeel& lf = makeDefault (LookAndFeelKind::Standard);
};

/** A property row with nothing to edit. */
struct PlainProperty : juce::PropertyComponent
{
    // The name given here is the only text a row has, and it is what the label test expects to see
    // drawn.
    explicit PlainProperty (const juce::String& name) : juce::PropertyComponent (name) {}
    // Pure virtual in the base class, so it must be overridden even though a row without an editor
    // has no value to reload.
    void refresh() override {}
};

/** A toolbar item that only paints its label. */
struct LabelItem : juce::ToolbarItemComponent
{
    // The item id must not be zero, because JUCE asserts on that. The last argument says that the
    // item is not used as a clickable button.
    LabelItem() : juce::ToolbarItemComponent (1, "Go", false) {}
    bool getToolbarItemSizes (int, bool, int& preferred, int& min, int& max) override
    {
        // Equal minimum, preferred and maximum sizes make the item rigid. The tests here hand the
        // item straight to the look-and-feel and don't add it to a toolbar, so their expected
        // pixels don't depend on the 40.
        preferred = min = max = 40;
        return true;
    }
    void paintButtonArea (juce::Graphics&, int, int, bool, bool) override {}
    void contentAreaChanged (const juce::Rectangle<int>&) override {}
};

int maxAlpha (const juce::Image& image)
{
    // Antialiased glyph edges have lower alpha than the solid cores, so the maximum reads the
    // opacity the text was drawn with. It stays 0 for an image with nothing drawn on it.
    int result = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            result = juce::jmax (result, (int) image.getPixelAt (x, y).getAlpha());
    return result;
}

// The colour a pixel holds after `over` is drawn on `under`, both straight colours.
juce::Colour composite (juce::Colour under, juce::Colour over)
{
    // The receiver is the background and the argument lies on top. Alphas add up by coverage: 26
    // over 51 gives roughly 255 - 204 * 229 / 255, about 72. A fully transparent background
    // returns the upper colour as it is.
    return under.overlaidWith (over);
}
} // namespace

//==============================================================================
// Property panels

TEST_F (PanelFamilies, SectionHeaderIsHiddenOnlyForAnEmptyTitle)
{
    EXPECT_EQ (lf.getPropertyPanelSectionHeaderHeight ({}), 0);
    EXPECT_EQ (lf.getPropertyPanelSectionHeaderHeight ("Audio"), 22);
    // A single space counts as a title, so trimming the title before the test for emptiness would
    // break this check.
    EXPECT_EQ (lf.getPropertyPanelSectionHeaderHeight (" "), 22);
}

struct ContentCase
{
    // textW is the expected width of the name column and so also the x at which the content
    // starts.
    int width, height, textW;
};

// WithParamInterface adds GetParam() to the shared fixture, so one body can use both lf and the
// case. The other parameterised suites are put together in the same way.
class PropertyContent : public PanelFamilies, public ::testing::WithParamInterface<ContentCase>
{
};

TEST_P (PropertyContent, NameTakesAThirdUpTo200Pixels)
{
    const auto& c = GetParam();
    PlainProperty property ("Buffer size");
    // The look-and-feel is given only the component, so the size has to be set before the call.
    // The expected rectangle leaves 1 px free at the top and right and 2 px at the bottom: 300 x
    // 25 gives (100, 1, 199, 22), which ends at x 299 and y 23.
    property.setSize (c.width, c.height);
    EXPECT_EQ (lf.getPropertyComponentContentPosition (property),
               juce::Rectangle<int> (c.textW, 1, c.width - c.textW - 1, c.height - 3));
}

INSTANTIATE_TEST_SUITE_P (Widths, PropertyContent,
                          ::testing::Values (ContentCase { 900, 25, 200 }, ContentCase { 300, 25, 100 },
                                             ContentCase { 600, 25, 200 }, ContentCase { 601, 40, 200 },
                                             ContentCase { 599, 25, 199 }, ContentCase { 2, 3, 0 }));

TEST_F (PanelFamilies, PropertyBackgroundLeavesTheBottomRowAsSeparator)
{
    PlainProperty property ("Rate");
    // Red is the canvas colour before drawing, so a pixel that is still red was left untouched.
    // Row 19 must stay red across the full width, while row 18 directly above it is filled.
    const auto red = juce::Colours::red;
    const auto image = renderDrawing (
        80, 20, [&] (juce::Graphics& g) { lf.drawPropertyComponentBackground (g, 80, 20, property); }, {}, red);
    for (const int x : { 0, 40, 79 })
    {
        EXPECT_TRUE (pixelIs (image, x, 0, lf.fieldColour));
        EXPECT_TRUE (pixelIs (image, x, 18, lf.fieldColour));
        EXPECT_TRUE (pixelIs (image, x, 19, red));
    }
}

TEST_F (PanelFamilies, PropertyLabelSitsLeftOfTheContentAndFadesWhenDisabled)
{
    // A component counts as disabled when its parent is, so the row is put in a parent whose state
    // can be switched without touching the row itself.
    juce::Component parent;
    PlainProperty property ("Sample rate");
    parent.addAndMakeVisible (property);
    parent.setSize (300, 30);
    property.setSize (300, 30);
    const auto r = lf.getPropertyComponentContentPosition (property);

    // Called once before and once after the parent is disabled, so the enabled state is the only
    // thing that differs between the two images.
    const auto draw = [&] {
        return renderDrawing (300, 30,
                              [&] (juce::Graphics& g) { lf.drawPropertyComponentLabel (g, 300, 30, property); });
    };
    const auto enabled = draw();
    // At 300 x 30 the content starts at x 100, so the label may only touch (3, 1, 95, 27). That
    // ends at x 98, 2 px short of the content.
    EXPECT_TRUE (qor::test::everyNonBackgroundPixelInside (enabled, { 3, r.getY(), r.getX() - 5, r.getHeight() }));
    EXPECT_EQ (maxAlpha (enabled), 0xff);
    EXPECT_GT (countPixels (enabled, [&] (juce::Colour c) { return c == lf.textColour; }), 0);

    // Disabled through its parent: the glyphs' solid cores drop to 0.6 alpha.
    parent.setEnabled (false);
    const auto disabled = draw();
    // 0.6 * 255 is 153, and the tolerance accepts 152 to 154, enough for rounding in the stored
    // alpha.
    EXPECT_NEAR (maxAlpha (disabled), 0.6 * 255, 1.5);
}

TEST_F (PanelFamilies, SectionHeaderDrawsTheChevronThenTheNameAfterIt)
{
    // Height 22: a 16.5-px chevron box indented 2.75 px; the name starts at x 24.
    const auto image = renderDrawing (200, 22, [&] (juce::Graphics& g) {
        lf.drawPropertyPanelSectionHeader (g, "Audio", true, 200, 22);
    });
    // Exact equality selects only fully covered glyph pixels. Antialiased edges and the
    // translucent chevron drop out, so these bounds belong to the name alone.
    const auto solidText = boundsOfPixels (image, [&] (juce::Colour c) { return c == lf.textColour; });
    ASSERT_FALSE (solidText.isEmpty());
    EXPECT_GE (solidText.getX(), 24);
    EXPECT_LE (solidText.getRight(), 196);

    // The chevron is drawn translucent in the box left of the name.
    const auto chevron =
        boundsOfPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0 && c.getAlpha() <= 0x99; });
    ASSERT_FALSE (chevron.isEmpty());
    EXPECT_GE (chevron.getX(), 2);
    // The alpha range above can also match the soft edges of the name's glyphs, so those bounds
    // only prove a left limit. Cutting the image to its first 22 columns, before the name's start
    // at x 24, isolates the chevron for the full containment check.
    const auto left = boundsOfPixels (image.getClippedImage ({ 0, 0, 22, 22 }),
                                      [] (juce::Colour c) { return c.getAlpha() > 0; });
    // The chevron box runs from 2.75 to 2.75 + 16.5 = 19.25, so it can touch pixels 2 to 19 in
    // each direction, which is this 18-px square.
    EXPECT_TRUE (juce::Rectangle<int> (2, 2, 18, 18).contains (left)) << left.toString();
}

//==============================================================================
// File-name components

class FilenameLayout : public PanelFamilies, public ::testing::WithParamInterface<int>
{
};

TEST_P (FilenameLayout, BrowseButtonFitsItsTextAtTheRightAndTheBoxTakesTheRest)
{
    const auto height = GetParam();
    // No look-and-feel is set on the component, so it is laid out by the default one. The expected
    // values below come from lf and hold only while lf is that default.
    juce::FilenameComponent files ("impulse", {}, true, false, false, "*.wav", {}, "(none)");
    files.setSize (300, height);

    juce::TextButton* browse = nullptr;
    juce::ComboBox* box = nullptr;
    // FilenameComponent keeps its button and box private, so they are found by type among its
    // children. This relies on there being one of each, as a later match would replace an earlier
    // one.
    for (auto* child : files.getChildren())
    {
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            browse = b;
        if (auto* c = dynamic_cast<juce::ComboBox*> (child))
            box = c;
    }
    ASSERT_NE (browse, nullptr);
    ASSERT_NE (box, nullptr);

    EXPECT_EQ (browse->getTooltip(), "click to browse for a different file");
    // The width depends on the height, hence the several heights in the suite. The two expected
    // rectangles share the edge at 300 - width, so there is neither a gap nor an overlap between
    // box and button.
    const auto width = lf.getTextButtonWidthToFitText (*browse, height);
    EXPECT_EQ (browse->getBounds(), juce::Rectangle<int> (300 - width, 0, width, height));
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (0, 0, 300 - width, height));
}

INSTANTIATE_TEST_SUITE_P (Heights, FilenameLayout, ::testing::Values (18, 24, 40));

TEST_F (PanelFamilies, BrowseButtonCarriesItsText)
{
    // The create function returns a raw pointer that the caller owns, so it is wrapped at once.
    std::unique_ptr<juce::Button> button (lf.createFilenameComponentBrowseButton ("..."));
    // The concrete type matters: the layout test above finds the browse button by this type and
    // passes it to getTextButtonWidthToFitText.
    auto* text = dynamic_cast<juce::TextButton*> (button.get());
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (text->getButtonText(), "...");
}

//==============================================================================
// Group boxes

namespace
{
/** The columns, between first and last, where no light (frame-coloured) pixel lies within a row
    of the top line. The title is dark, so it does not fill the gap. */
std::vector<int> topLineGap (const juce::Image& image, float lineY, int first, int last)
{
    std::vector<int> gap;
    // The line can fall between pixel rows, so three rows are searched. A lineY of 11.3 gives rows
    // 10, 11 and 12, and light in one of them is enough to count the column as covered.
    const auto row = (int) std::floor (lineY);
    for (int x = first; x <= last; ++x)
    {
        bool light = false;
        for (int y = row - 1; y <= row + 1; ++y)
        {
            const auto c = image.getPixelAt (x, y);
            // The alpha limit ignores faint antialiasing and the brightness limit ignores the dark
            // title. Without the second one, glyphs that reach the line would split the gap into
            // pieces.
            light = light || (c.getAlpha() > 0x20 && c.getPerceivedBrightness() > 0.5f);
        }
        if (! light)
            gap.push_back (x);
    }
    return gap;
}
} // namespace

TEST_F (PanelFamilies, GroupWithoutTitleIsClosedAtTheTop)
{
    juce::GroupComponent group;
    const auto image = renderDrawing (200, 60, [&] (juce::Graphics& g) {
        lf.drawGroupComponentOutline (g, 200, 60, {}, juce::Justification::left, group);
    });
    // The outline's top follows the font's ascent, so the row is computed from lf.baseFont and
    // keeps matching if the font changes.
    const auto lineY = lf.baseFont.getAscent() - 3.0f;
    // Between the corner arcs (x 3 + 5 to 3 + 194 - 5) the top line has no gap.
    EXPECT_TRUE (topLineGap (image, lineY, 8, 192).empty());
}

struct TitleCase
{
    // Used as the test's name suffix as well, so it must be unique within the suite and contain
    // only characters GoogleTest accepts there, such as letters and digits.
    const char* name;
    juce::Justification justification;
};

class GroupTitle : public PanelFamilies, public ::testing::WithParamInterface<TitleCase>
{
};

TEST_P (GroupTitle, GapInTheTopLineHoldsTheTitle)
{
    const auto& c = GetParam();
    juce::GroupComponent group;
    const juce::String title ("Presets");
    const auto image = renderDrawing (200, 60, [&] (juce::Graphics& g) {
        lf.drawGroupComponentOutline (g, 200, 60, title, c.justification, group);
    }, juce::String ("group_box_") + c.name);

    // Outline x 3, width 194, corners 5; the gap is the title's width rounded up plus 4 px each side.
    const float x = 3.0f, w = 194.0f, cs = 5.0f;
    const auto textW = std::ceil (lf.baseFont.getStringWidthFloat (title)) + 8.0f;
    // Worked example for a title 52.3 px wide: textW is 53 + 8 = 61. Left starts at 3 + 5 + 4 =
    // 12, centred at 8 + (184 - 61) / 2 = 69.5, and right at 3 + 194 - 5 - 61 - 4 = 127, which
    // ends 4 px before the corner.
    float gapStart = x + cs + 4.0f;
    // testFlags looks at single bits, so centredTop matches here through its horizontal part and
    // its vertical part has no effect. Plain left matches neither branch and keeps the start set
    // above.
    if (c.justification.testFlags (juce::Justification::horizontallyCentred))
        gapStart = x + cs + (w - 2.0f * cs - textW) * 0.5f;
    else if (c.justification.testFlags (juce::Justification::right))
        gapStart = x + w - cs - textW - 4.0f;

    // The scan stops at the corner arcs. They curve down away from the line, so their columns
    // would be reported as gaps.
    const auto gap = topLineGap (image, lf.baseFont.getAscent() - 3.0f, 8, 192);
    ASSERT_FALSE (gap.empty());
    EXPECT_NEAR (gap.front(), gapStart, 1.0);
    // back() is the last open column, so adding 1 gives the exclusive end. The 1-px tolerance
    // covers line ends that fall inside a pixel.
    EXPECT_NEAR (gap.back() + 1, gapStart + textW, 1.0);
    // Columns are collected in ascending order, so size and span agree only if none is missing: 12
    // to 72 must give 61 entries. A second gap would widen the span without filling it.
    EXPECT_EQ ((int) gap.size(), gap.back() - gap.front() + 1) << "one gap only";

    // The title sits in the gap.
    const auto text = boundsOfPixels (image, [&] (juce::Colour p) { return p == lf.textColour; });
    ASSERT_FALSE (text.isEmpty());
    EXPECT_GE (text.getX(), (int) gapStart);
    EXPECT_LE (text.getRight(), (int) std::ceil (gapStart + textW));
}

INSTANTIATE_TEST_SUITE_P (Justifications, GroupTitle,
                          ::testing::Values (TitleCase { "Left", juce::Justification::left },
                                             TitleCase { "Centred", juce::Justification::centredTop },
                                             TitleCase { "Right", juce::Justification::right }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (PanelFamilies, GroupOutlineIsFrameColourAtFourFifthsAndHalfThatDisabled)
{
    juce::Component parent;
    juce::GroupComponent group;
    parent.addAndMakeVisible (group);

    // The left edge is a 1-px stroke centred on x 3: it covers columns 2 and 3 half each, so the
    // two columns' coverage adds up to the stroke's alpha.
    const auto edgeAlpha = [&] {
        // Row 30 is half-way down the 60-px box, clear of the rounded corners. The colour check
        // must be an EXPECT: an ASSERT returns void on failure, which doesn't compile in a lambda
        // that returns an int.
        const auto image = renderDrawing (200, 60, [&] (juce::Graphics& g) {
            lf.drawGroupComponentOutline (g, 200, 60, {}, juce::Justification::left, group);
        });
        // Translucent pixels are stored premultiplied: their straight channels lose a little.
        EXPECT_TRUE (coloursMatch (image.getPixelAt (2, 30).withAlpha (1.0f), lf.frameColour, 5))
            << image.getPixelAt (2, 30).toDisplayString (true);
        return (int) image.getPixelAt (2, 30).getAlpha() + (int) image.getPixelAt (3, 30).getAlpha();
    };
    // The sum should be 204 when enabled, about 102 in each column, and 102 when disabled. Adding
    // the columns keeps the check independent of how the stroke is split between them.
    EXPECT_NEAR (edgeAlpha(), 0.8 * 255, 2);
    parent.setEnabled (false);
    EXPECT_NEAR (edgeAlpha(), 0.4 * 255, 2);
}

//==============================================================================
// Table headers

TEST_F (PanelFamilies, TableHeaderFillsPanelWithColumnEdgesAndABottomLine)
{
    juce::TableHeaderComponent header;
    header.addColumn ("Title", 1, 100);
    header.addColumn ("Author", 2, 80);
    header.addColumn ("Hidden", 3, 30);
    header.addColumn ("Likes", 4, 60);
    // The visible columns end at 100, 180 and 240, so their edges are at 99, 179 and 239. If the
    // hidden 30 px still counted, the last edge would move to 269, which is why that pixel is
    // checked for the plain panel shade.
    header.setColumnVisible (3, false);
    header.setSize (300, 24);

    const auto image =
        renderDrawing (300, 24, [&] (juce::Graphics& g) { lf.drawTableHeaderBackground (g, header); }, "table_header");
    for (const int edge : { 99, 179, 239 })
    {
        EXPECT_TRUE (pixelIs (image, edge, 10, lf.frameColour));
        EXPECT_TRUE (pixelIs (image, edge - 1, 10, lf.panelColour));
    }
    EXPECT_TRUE (pixelIs (image, 269, 10, lf.panelColour)) << "the hidden column draws no edge";
    for (const int x : { 0, 150, 299 })
    {
        EXPECT_TRUE (pixelIs (image, x, 23, lf.frameColour));
        EXPECT_TRUE (pixelIs (image, x == 299 ? 298 : x, 22, lf.panelColour));
    }
}

struct ColumnCase
{
    const char* name;
    int flags;
    bool over, down;
    bool filled;
    // Only read when filled is true. It selects the pressed colour instead of the hover colour.
    bool useDownColour;
};

class TableColumnMouse : public PanelFamilies, public ::testing::WithParamInterface<ColumnCase>
{
};

TEST_P (TableColumnMouse, OnlyTheSortColumnHighlights)
{
    const auto& c = GetParam();
    juce::TableHeaderComponent header;
    // The name is empty, so an unsorted column must leave the whole image transparent. A sorted
    // one also draws its arrow near the right end, so its fill is sampled at (1, 1), far from the
    // arrow.
    const auto image = renderDrawing (100, 24, [&] (juce::Graphics& g) {
        lf.drawTableHeaderColumn (g, header, {}, 1, 100, 24, c.over, c.down, c.flags);
    });
    if (c.filled)
        EXPECT_TRUE (pixelIs (image, 1, 1, c.useDownColour ? lf.buttonDownColour : lf.buttonOverColour));
    else
        EXPECT_EQ (countPixels (image, [] (juce::Colour p) { return p.getAlpha() != 0; }), 0);
}

constexpr int forwards = juce::TableHeaderComponent::sortedForwards;
constexpr int backwards = juce::TableHeaderComponent::sortedBackwards;
constexpr int visibleOnly = juce::TableHeaderComponent::visible;

// Hover and press have no effect without a sort flag, either direction enables them, and the last
// case shows that pressed takes effect even when the mouse is not over the column.
INSTANTIATE_TEST_SUITE_P (States, TableColumnMouse,
                          ::testing::Values (ColumnCase { "PlainOver", visibleOnly, true, false, false, false },
                                             ColumnCase { "PlainDown", visibleOnly, true, true, false, false },
                                             ColumnCase { "SortedOver", forwards, true, false, true, false },
                                             ColumnCase { "SortedDown", backwards, true, true, true, true },
                                             ColumnCase { "SortedDownNotOver", forwards, false, true, true, true }),
                          [] (const auto& info) { return std::string (info.param.name); });

class SortArrow : public PanelFamilies, public ::testing::WithParamInterface<bool>
{
};

TEST_P (SortArrow, PointsUpWhenSortedForwards)
{
    const auto isForwards = GetParam();
    juce::TableHeaderComponent header;
    const auto image = renderDrawing (100, 24, [&] (juce::Graphics& g) {
        lf.drawTableHeaderColumn (g, header, {}, 1, 100, 24, false, false, isForwards ? forwards : backwards);
    });

    // Area (4, 0, 92, 24); the arrow box is its right-most 12 px reduced by 2: (86, 2, 8, 20).
    const auto arrow = boundsOfPixels (image, [] (juce::Colour p) { return p.getAlpha() != 0; });
    ASSERT_FALSE (arrow.isEmpty());
    EXPECT_TRUE (juce::Rectangle<int> (86, 2, 8, 20).contains (arrow)) << arrow.toString();
    // The arrow has to span the full width of its box, so its base touches both sides.
    EXPECT_EQ (arrow.getWidth(), 8);

    // A full-coverage pixel is textColour at alpha 0x80.
    const auto arrowColour = lf.textColour.withAlpha ((juce::uint8) 0x80);
    EXPECT_GT (countPixels (image, [&] (juce::Colour p) { return coloursMatch (p, arrowColour, 1); }), 0);

    // Adds up the alpha in one row of the arrow box. The tip covers less of its row than the base,
    // so comparing the first and last rows tells which way the arrow points.
    const auto coverage = [&] (int y) {
        int sum = 0;
        for (int x = 86; x < 94; ++x)
            sum += image.getPixelAt (x, y).getAlpha();
        return sum;
    };
    const auto top = arrow.getY();
    const auto bottom = arrow.getBottom() - 1;
    if (isForwards)
        EXPECT_LT (coverage (top), coverage (bottom));
    else
        EXPECT_GT (coverage (top), coverage (bottom));
}

INSTANTIATE_TEST_SUITE_P (Directions, SortArrow, ::testing::Bool());

TEST_F (PanelFamilies, ColumnNameKeepsClearOfTheArrow)
{
    juce::TableHeaderComponent header;
    const auto image = renderDrawing (100, 24, [&] (juce::Graphics& g) {
        lf.drawTableHeaderColumn (g, header, "Likes and more likes", 1, 100, 24, false, false, forwards);
    });
    // The arrow uses the same colour at half alpha, so exact equality leaves it out and measures
    // only the name.
    const auto text = boundsOfPixels (image, [&] (juce::Colour p) { return p == lf.textColour; });
    ASSERT_FALSE (text.isEmpty());
    EXPECT_GE (text.getX(), 4);
    // The text area ends at x 96 and the arrow takes its last 12 px, so the name has to end by 84.
    EXPECT_LE (text.getRight(), 84);
}

//==============================================================================
// JUCE toolbars

TEST_F (PanelFamilies, ToolbarBackgroundAndItemStates)
{
    juce::Toolbar toolbar;
    LabelItem item;
    const auto background =
        renderDrawing (40, 20, [&] (juce::Graphics& g) { lf.paintToolbarBackground (g, 40, 20, toolbar); });
    EXPECT_TRUE (pixelIs (background, 0, 0, lf.altPanelColour));
    EXPECT_TRUE (pixelIs (background, 39, 19, lf.altPanelColour));

    struct
    {
        // The default colour in the first case is transparent and means that no background is
        // painted. Pressed wins over hover, and it applies without hover too.
        bool over, down;
        juce::Colour expected;
    } const cases[] { { false, false, {} }, { true, false, lf.buttonOverColour }, { true, true, lf.buttonDownColour },
                      { false, true, lf.buttonDownColour } };
    for (const auto& c : cases)
    {
        const auto image = renderDrawing (40, 20, [&] (juce::Graphics& g) {
            lf.paintToolbarButtonBackground (g, 40, 20, c.over, c.down, item);
        });
        EXPECT_TRUE (pixelIs (image, 20, 10, c.expected)) << "over " << c.over << " down " << c.down;
    }
}

TEST_F (PanelFamilies, DisabledToolbarLabelIsDrawnAtAQuarterAlpha)
{
    juce::Component parent;
    LabelItem item;
    parent.addAndMakeVisible (item);
    const auto draw = [&] {
        return renderDrawing (60, 20,
                              [&] (juce::Graphics& g) { lf.paintToolbarButtonLabel (g, 0, 0, 60, 20, "Go", item); });
    };
    const auto enabled = draw();
    EXPECT_EQ (maxAlpha (enabled), 0xff);
    EXPECT_GT (countPixels (enabled, [&] (juce::Colour c) { return c == lf.textColour; }), 0);
    parent.setEnabled (false);
    // 0x40 is 64 and a quarter of 255 is 63.75, so the tolerance of 1 only absorbs rounding.
    EXPECT_NEAR (maxAlpha (draw()), 0x40, 1);

    // A label less than a pixel high still draws without fault.
    const auto tiny =
        renderDrawing (60, 1, [&] (juce::Graphics& g) { lf.paintToolbarButtonLabel (g, 0, 0, 60, 0, "Go", item); });
    // The canvas is 1 px high because an image needs at least one row, while the label's own
    // height is 0. Nothing may be drawn for it.
    EXPECT_EQ (maxAlpha (tiny), 0);
}

namespace
{
/** Marks the extras buttons it makes, to show who made the toolbar's missing-items button. */
struct MarkingLookAndFeel : cmn::BaseLookAndFeel
{
    juce::Button* createTabBarExtrasButton() override
    {
        // The base class still builds the button, so only the id differs from the ordinary one.
        // The raw pointer is passed on and the caller owns it.
        auto* button = cmn::BaseLookAndFeel::createTabBarExtrasButton();
        button->setComponentID ("extras");
        return button;
    }
};
} // namespace

TEST_F (PanelFamilies, ToolbarMissingItemsButtonIsTheTabBarExtrasButton)
{
    MarkingLookAndFeel marking;
    juce::Toolbar toolbar;
    std::unique_ptr<juce::Button> button (marking.createToolbarMissingItemsButton (toolbar));
    ASSERT_NE (button, nullptr);
    // The id is set only in the override above, so finding it proves that the toolbar function
    // goes through the virtual call and doesn't build a button of its own.
    EXPECT_EQ (button->getComponentID(), "extras");
    EXPECT_NE (dynamic_cast<juce::DrawableButton*> (button.get()), nullptr);
}

//==============================================================================
// Concertina headers

class ConcertinaHeader : public PanelFamilies, public ::testing::WithParamInterface<bool>
{
};

TEST_P (ConcertinaHeader, GradientEdgesAndBoldBlackName)
{
    const auto over = GetParam();
    juce::ConcertinaPanel concertina;
    juce::Component panel ("Amp");
    const auto image = renderDrawing (200, 30, [&] (juce::Graphics& g) {
        lf.drawConcertinaPanelHeader (g, { 0, 0, 200, 30 }, over, false, concertina, panel);
    }, over ? "concertina_header_over" : "concertina_header");

    // Only the gradient's top colour depends on hover. Column 190 is used for the samples because
    // the short name starts at x 4 and stays far to the left.
    const auto top = juce::Colours::white.withAlpha ((juce::uint8) (over ? 0x66 : 0x33));
    const auto line = juce::Colours::black.withAlpha ((juce::uint8) 0x1a);
    EXPECT_TRUE (coloursMatch (image.getPixelAt (190, 0), composite (top, line), 3));
    // Mid-way down, away from the name, the gradient is half-way from the top to the bottom colour.
    // The gradient blends premultiplied colours: half-way, the alpha is the mean and the grey
    // level the alpha-weighted mean.
    const auto bottom = juce::Colour (0xff555555).withAlpha ((juce::uint8) 0x1a);
    const auto topA = (float) top.getAlpha(), bottomA = (float) bottom.getAlpha();
    // With hover, the alphas are 102 and 26, so the grey is (102 * 255 + 26 * 85) / 128, about
    // 220, at alpha 64. A plain mean of the two greys would give 170 and miss the tolerance.
    const auto midGrey = (topA * 255.0f + bottomA * 85.0f) / (topA + bottomA);
    const auto mid = juce::Colour::greyLevel (midGrey / 255.0f)
                         .withAlpha ((juce::uint8) juce::roundToInt ((topA + bottomA) / 2.0f));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (190, 15), mid, 4))
        << image.getPixelAt (190, 15).toDisplayString (true);
    // The last row has the dark line on top of the gradient's end. Two layers of alpha 26 combine
    // to about 50.
    EXPECT_NEAR ((int) image.getPixelAt (190, 29).getAlpha(), (int) composite (bottom, line).getAlpha(), 3);

    // The name: opaque black, bold, at most 0.6 of the height, from x 4.
    const auto name = boundsOfPixels (image, [] (juce::Colour p) { return p == juce::Colours::black; });
    ASSERT_FALSE (name.isEmpty());
    EXPECT_GE (name.getX(), 4);
    // 0.6 * 30 is 18. The lower limit of 10 catches a name drawn far too small, which the upper
    // limit alone would accept.
    EXPECT_LE (name.getHeight(), 18);
    EXPECT_GE (name.getHeight(), 10);
}

INSTANTIATE_TEST_SUITE_P (Hover, ConcertinaHeader, ::testing::Bool());

//==============================================================================
// Layout resizer bars

struct BarCase
{
    const char* name;
    // Width and height of the whole bar as drawn. The vertical flag decides which of them is the
    // thickness.
    int w, h;
    bool vertical;
};

class ResizerBarGrip : public PanelFamilies, public ::testing::WithParamInterface<BarCase>
{
};

TEST_P (ResizerBarGrip, FiveDotsAcrossTheMiddle)
{
    const auto& c = GetParam();
    const auto image = renderDrawing (c.w, c.h, [&] (juce::Graphics& g) {
        lf.drawStretchableLayoutResizerBar (g, c.w, c.h, c.vertical, false, false);
    }, juce::String ("resizer_bar_") + c.name);

    // Dots are (thickness - 2) across and 2.5 times that apart, centred on the bar.
    const auto thickness = c.vertical ? c.w : c.h;
    const auto length = c.vertical ? c.h : c.w;
    const auto d = thickness - 2;
    const auto spacing = 2.5 * d;
    const auto mid = thickness / 2;

    // A dot starts where the panel shade gives way along the bar's middle line.
    std::vector<int> dotStarts;
    // Starts as true so that only a change from panel to dot is recorded. The later pixels of the
    // same dot add nothing, which leaves one entry per dot.
    bool previousIsPanel = true;
    for (int i = 2; i < length - 2; ++i)
    {
        const auto p = c.vertical ? image.getPixelAt (mid, i) : image.getPixelAt (i, mid);
        const auto isPanel = coloursMatch (p, lf.panelColour, 2);
        if (previousIsPanel && ! isPanel)
            dotStarts.push_back (i);
        previousIsPanel = isPanel;
    }
    // Has to stop the test on failure, because dotStarts[2] is read below.
    ASSERT_EQ (dotStarts.size(), 5u);
    for (size_t i = 1; i < dotStarts.size(); ++i)
        EXPECT_NEAR (dotStarts[i] - dotStarts[i - 1], spacing, 1.0);
    // The starts are spread two spacings to each side of this one: a 120-px bar gives about 40,
    // 50, 60, 70 and 80.
    EXPECT_NEAR (dotStarts[2], length / 2.0, 1.0) << "the middle dot starts at the bar's centre";

    // Frame lines along both long edges, the panel shade between them and the dots.
    const auto at = [&] (int across, int along) {
        // Swaps the coordinates for horizontal bars so that the checks apply to both directions.
        // Position 3 along the bar lies well before the first dot in each case, which starts at 40
        // or later.
        return c.vertical ? image.getPixelAt (across, along) : image.getPixelAt (along, across);
    };
    EXPECT_TRUE (coloursMatch (at (0, 3), lf.frameColour));
    EXPECT_TRUE (coloursMatch (at (thickness - 1, 3), lf.frameColour));
    EXPECT_TRUE (coloursMatch (at (mid, 3), lf.panelColour));
}

INSTANTIATE_TEST_SUITE_P (Bars, ResizerBarGrip,
                          ::testing::Values (BarCase { "Vertical6", 6, 120, true },
                                             BarCase { "Horizontal6", 120, 6, false },
                                             BarCase { "Vertical8", 8, 160, true },
                                             BarCase { "Horizontal10", 200, 10, false }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (PanelFamilies, SixPixelBarHasFourPixelDotsTenApart)
{
    const auto image = renderDrawing (6, 100, [&] (juce::Graphics& g) {
        lf.drawStretchableLayoutResizerBar (g, 6, 100, true, false, false);
    });
    // Dot i is the circle (1, 30 + 10 i, 4, 4): its four middle pixels are fully covered.
    for (int i = 0; i < 5; ++i)
    {
        const auto y = 30 + 10 * i;
        EXPECT_TRUE (pixelIs (image, 2, y + 1, lf.frameColour));
        EXPECT_TRUE (pixelIs (image, 3, y + 2, lf.frameColour));
        // A dot covers y to y + 3 and the next starts at y + 10, so y + 6 is inside the 6-px gap.
        EXPECT_TRUE (pixelIs (image, 3, y + 6, lf.panelColour)) << "gap after dot " << i;
    }
}

struct HoverCase
{
    const char* name;
    bool over, dragging;
    // Multiplies the accent's red, green and blue but not its alpha. Dragging darkens to 0.8 and
    // takes precedence over hover.
    float scale;
};

class ResizerBarHover : public PanelFamilies, public ::testing::WithParamInterface<HoverCase>
{
};

TEST_P (ResizerBarHover, FillsAccentAndDrawsNothingMore)
{
    const auto& c = GetParam();
    // The size matches the dot test above, where idle dots start at 30, 40, 50, 60 and 70. Rows
    // 32, 50 and 70 therefore cross places where a leftover grip would show up.
    const auto image = renderDrawing (6, 100, [&] (juce::Graphics& g) {
        lf.drawStretchableLayoutResizerBar (g, 6, 100, true, c.over, c.dragging);
    });
    const auto a = lf.accentColour;
    // The casts cut off fractions, and the translucent fill loses a little precision in storage.
    // The tolerance of 3 below covers both.
    const auto expected = juce::Colour::fromRGBA ((juce::uint8) (a.getRed() * c.scale),
                                                  (juce::uint8) (a.getGreen() * c.scale),
                                                  (juce::uint8) (a.getBlue() * c.scale), 0x66);
    // Inside the half-pixel inset rectangle every pixel is the same: no grip, no edges.
    for (const auto y : { 2, 32, 50, 70 })
        for (const auto x : { 1, 3, 4 })
            EXPECT_TRUE (coloursMatch (image.getPixelAt (x, y), expected, 3))
                << x << ", " << y << ": " << image.getPixelAt (x, y).toDisplayString (true);
}

INSTANTIATE_TEST_SUITE_P (States, ResizerBarHover,
                          ::testing::Values (HoverCase { "Over", true, false, 1.0f },
                                             HoverCase { "Dragging", false, true, 0.8f },
                                             HoverCase { "OverWhileDragging", true, true, 0.8f }),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================

TEST_F (PanelFamilies, RealWidgetsPaintWithTheFamilies)
{
    // A property panel with a titled section: the header height comes from the look-and-feel.
    juce::PropertyPanel panel;
    juce::Array<juce::PropertyComponent*> props;
    // addSection hands the row over to the panel, which deletes it, so it must not be deleted
    // here. The array keeps its own copy of the pointer, and props[0] stays valid while the panel
    // lives.
    props.add (new PlainProperty ("Latency"));
    panel.addSection ("Audio", props);
    panel.setSize (300, 200);
    EXPECT_EQ (panel.getTotalContentHeight(), 22 + props[0]->getPreferredHeight());

    // A table header paints the panel shade.
    juce::TableHeaderComponent header;
    header.addColumn ("Title", 1, 100);
    header.setSize (200, 24);
    const auto image = renderComponent (header);
    // The only column ends at x 100, so x 150 shows bare background with no column edge or name.
    EXPECT_TRUE (pixelIs (image, 150, 10, lf.panelColour));
}
