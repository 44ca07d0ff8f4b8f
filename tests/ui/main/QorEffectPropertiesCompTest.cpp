// The properties bubble's content made from records, without a window: its layout at the base
// look-and-feel (unit height 16, so rows are 27 pixels high), its rows, its painting and its
// button's state.
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "ui/main/QorEffectPropertiesComp.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qor::test
{
namespace
{
// Checks the properties content by its bounds, texts, painted pixels and button state, without
// opening a window. The fixture installs the base look-and-feel, makes records by hand and works
// out the label column width; a test hands a record to the component and reads back what it made
// of it. Empty record fields drop their rows, so the expected positions are running sums of the
// row height and its integer fractions 27 / 4 = 6 and 27 / 2 = 13. Those sums hold for unit height
// 16, which the fixture checks before a test body runs.
constexpr int rowHeight = 27; // round (1.7 x 16)

class EffectPropertiesLayout : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so a changed unit height shows as
    // one message and not as a string of wrong positions.
    void SetUp() override { ASSERT_EQ (lookAndFeel->unitHeight, 16); }

    // An empty string stands for an absent field and makes the component leave that row out; the
    // default empty preset list leaves out the list and its button. Type id and name are fixed
    // because the layout tests do not read them.
    static std::shared_ptr<QorEffectProperties> record (const juce::String& description, const juce::String& category,
                                                         const juce::String& processing, const juce::String& favourite,
                                                         std::vector<QorEffectProperties::PresetUse> presets = {})
    {
        auto r = std::make_shared<QorEffectProperties>();
        r->typeId = 0x00050000;
        r->name = "Compressor";
        r->description = description;
        r->category = category;
        r->processing = processing;
        r->favourite = favourite;
        r->presets = std::move (presets);
        return r;
    }

    /** The label column as wide as the widest of the row labels, rounded up, plus a row height. */
    int labelColumn (std::initializer_list<const char*> labels) const
    {
        // Measuring with the look-and-feel's own font keeps the expected column right where the
        // installed fonts have other widths.
        int widest = 0;
        for (const auto* text : labels)
            widest = juce::jmax (widest, (int) std::ceil (lookAndFeel->baseFont.getStringWidthFloat (text)));
        // The added row height is the space between label and value. A widest text of 70.2 pixels
        // gives 71 + 27 = 98. The cap is the full row width, 380 - 2 x 12 = 356, and takes effect
        // once the text is wider than 329 pixels.
        return juce::jmin (widest + rowHeight, 356);
    }

    // Must stay declared before asDefault, which refers to it: members are built in this order and
    // destroyed in reverse, so the referring object goes first.
    std::unique_ptr<cmn::BaseLookAndFeel> lookAndFeel = makeLookAndFeel (LookAndFeelKind::Base);
    ScopedDefaultLookAndFeel asDefault { *lookAndFeel };
    // The labels agree with four cells to a bank: 9 / 4 = 2 gives bank 03 and the remainder 1
    // gives B; 30 / 4 = 7 with remainder 2 gives 08C. The component prints the label as it stands
    // in the record and does not derive it from the cell number.
    const std::vector<QorEffectProperties::PresetUse> threeCells { { 4, "02A", "Four Clean" },
                                                                   { 9, "03B", "Nine Lead" },
                                                                   { 30, "08C", "Thirty Ambient" } };
};

// With all rows there the y positions form one sum: 8 + 54 = 62 for the category, 62 + 27 = 89 for
// the processing, 116 + 6 = 122 for the favourite, 149 + 13 = 162 for the used-in label and 162 +
// 27 = 189 for the list.
TEST_F (EffectPropertiesLayout, EveryRowPresentStacksFromTheDescriptionDown)
{
    QorEffectPropertiesComp comp (nullptr, record ("Evens out the level", "Dynamics", "Mono", "no", threeCells));
    const int L = labelColumn ({ "Category:", "Processing:", "Favorite:" });
    // A font that measures nothing would give a column of exactly one row height, and the bounds
    // below would then prove little.
    ASSERT_GT (L, rowHeight);

    EXPECT_TRUE (comp.isOpaque());
    ASSERT_NE (comp.getDescriptionLabel(), nullptr);
    // Two rows high, 2 x 27 = 54, and reaching 4 pixels past the content on either side: from -4
    // to 384 against a width of 380.
    EXPECT_EQ (comp.getDescriptionLabel()->getBounds(), juce::Rectangle<int> (-4, 8, 388, 54));
    EXPECT_EQ (comp.getDescriptionLabel()->getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_EQ (comp.getDescriptionLabel()->getText(), "Evens out the level");
    EXPECT_EQ (comp.getDescriptionLabel()->getMinimumHorizontalScale(), 1.0f) << "never squeezed";

    struct Row
    {
        const char* what;
        juce::Component* label;
        juce::Component* value;
        int y;
    };
    // Category and processing follow the description; the favourite row comes after a gap of
    // r / 4 (6), the used-in label after one of r / 2 (13).
    for (const auto& row : { Row { "category", comp.getCategoryLabel(), comp.getCategoryValue(), 62 },
                             Row { "processing", comp.getProcessingLabel(), comp.getProcessingValue(), 89 } })
    {
        ASSERT_NE (row.label, nullptr) << row.what;
        ASSERT_NE (row.value, nullptr) << row.what;
        EXPECT_EQ (row.label->getBounds(), juce::Rectangle<int> (12, row.y, L, rowHeight)) << row.what;
        // Label and value share 356 pixels, so what the label column takes the value loses, and
        // the right edge stays at 368.
        EXPECT_EQ (row.value->getBounds(), juce::Rectangle<int> (L + 12, row.y, 356 - L, rowHeight)) << row.what;
    }
    ASSERT_NE (comp.getFavouriteLabel(), nullptr);
    ASSERT_NE (comp.getFavouriteSwitch(), nullptr);
    EXPECT_EQ (comp.getFavouriteLabel()->getBounds(), juce::Rectangle<int> (12, 122, L, rowHeight));
    // The switch is two row heights wide, 54, and does not fill the value column as the texts do.
    EXPECT_EQ (comp.getFavouriteSwitch()->getBounds(), juce::Rectangle<int> (L + 12, 122, 54, rowHeight));
    EXPECT_EQ (comp.getUsedInLabel().getBounds(), juce::Rectangle<int> (12, 162, 356, rowHeight));
    EXPECT_EQ (comp.getUsedInLabel().getText(), "Used in 3 preset(s):");

    ASSERT_NE (comp.getPresetList(), nullptr);
    ASSERT_NE (comp.getGoToPresetButton(), nullptr);
    // Four rows high, 4 x 27 = 108, although it holds three cells; it ends at 297.
    EXPECT_EQ (comp.getPresetList()->getBounds(), juce::Rectangle<int> (12, 189, 356, 108));
    EXPECT_EQ (comp.getPresetList()->getRowHeight(), rowHeight);
    EXPECT_EQ (comp.getPresetList()->getOutlineThickness(), 1);
    EXPECT_FALSE (comp.getPresetList()->isOpaque());
    // Half a row below the list, 297 + 13 = 310, and centred: (380 - 120) / 2 = 130.
    EXPECT_EQ (comp.getGoToPresetButton()->getBounds(), juce::Rectangle<int> (130, 310, 120, rowHeight));
    EXPECT_EQ (comp.getGoToPresetButton()->getButtonText(), "Go To Preset");
    // The button ends at 337, and another 13 pixels close the content at 350.
    EXPECT_EQ (comp.getBounds(), juce::Rectangle<int> (0, 0, 380, 350));

    // The labels show and take no clicks.
    for (auto* label : { comp.getCategoryLabel(), comp.getCategoryValue(), comp.getProcessingLabel(),
                         comp.getProcessingValue(), comp.getFavouriteLabel(), &comp.getUsedInLabel() })
    {
        EXPECT_TRUE (label->isVisible());
        EXPECT_GE (comp.getIndexOfChildComponent (label), 0);
        // Both flags start as true, so a false one must have been written by the label.
        bool self = true, children = true;
        label->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self) << label->getText();
    }

    // Laying out again changes nothing.
    comp.setSize (500, 500);
    // The size just set is not the one the content chose, yet the row keeps its place and width,
    // because the layout does not depend on the outer size.
    EXPECT_EQ (comp.getUsedInLabel().getBounds(), juce::Rectangle<int> (12, 162, 356, rowHeight));
}

// Rows close up when a field is empty, but the gap above the favourite row and the one above the
// used-in label go with those rows, whatever stands before them.
TEST_F (EffectPropertiesLayout, AbsentFieldsLeaveTheirRowsOut)
{
    struct Case
    {
        const char* what;
        juce::String description, category, processing, favourite;
        int firstRowY;  // of the first row label, -1 without any
        int usedInY;
        int height;
    };
    // Without a description the favourite row is at 8 + 2 x 27 + 6 = 68 and the used-in label at
    // 68 + 27 + 13 = 108. The favourite alone is at 8 + 6 = 14, its used-in label at 14 + 27 + 13
    // = 54. With nothing else the label is at 8 + 13 = 21.
    for (const auto& c : { Case { "no description", "", "Dynamics", "Mono", "yes", 8, 108, 148 },
                           Case { "only the processing", "", "", "Stereo", "", 8, 48, 88 },
                           Case { "only the favourite", "", "", "", "no", 14, 54, 94 },
                           Case { "nothing but the count", "", "", "", "", -1, 21, 61 },
                           Case { "only a description", "Plain", "", "", "", -1, 75, 115 } })
    {
        SCOPED_TRACE (c.what);
        QorEffectPropertiesComp comp (nullptr, record (c.description, c.category, c.processing, c.favourite));
        EXPECT_EQ (comp.getDescriptionLabel() != nullptr, c.description.isNotEmpty());
        EXPECT_EQ (comp.getCategoryLabel() != nullptr, c.category.isNotEmpty());
        EXPECT_EQ (comp.getProcessingLabel() != nullptr, c.processing.isNotEmpty());
        EXPECT_EQ (comp.getFavouriteSwitch() != nullptr, c.favourite.isNotEmpty());
        EXPECT_EQ (comp.getPresetList(), nullptr);
        EXPECT_EQ (comp.getGoToPresetButton(), nullptr);

        // Looked up in stacking order, so the result is the topmost row label, or null when the
        // record has none of the three fields.
        juce::Component* first = comp.getCategoryLabel() != nullptr     ? (juce::Component*) comp.getCategoryLabel()
                                 : comp.getProcessingLabel() != nullptr ? (juce::Component*) comp.getProcessingLabel()
                                                                        : (juce::Component*) comp.getFavouriteLabel();
        if (c.firstRowY >= 0)
        {
            ASSERT_NE (first, nullptr);
            EXPECT_EQ (first->getY(), c.firstRowY);
        }
        EXPECT_EQ (comp.getUsedInLabel().getText(), "Used in 0 preset(s):");
        EXPECT_EQ (comp.getUsedInLabel().getY(), c.usedInY);
        // The window ends r / 2 below the used-in label.
        EXPECT_EQ (comp.getHeight(), c.usedInY + rowHeight + 13);
        EXPECT_EQ (comp.getHeight(), c.height);
        EXPECT_EQ (comp.getWidth(), 380);
    }

    // The label column follows the labels that are there.
    QorEffectPropertiesComp processingOnly (nullptr, record ("", "", "Mono", ""));
    const int L = labelColumn ({ "Processing:" });
    EXPECT_EQ (processingOnly.getProcessingLabel()->getBounds(), juce::Rectangle<int> (12, 8, L, rowHeight));
    EXPECT_EQ (processingOnly.getProcessingValue()->getBounds(), juce::Rectangle<int> (L + 12, 8, 356 - L, rowHeight));
}

// Twenty repeats push the label past the cap of 356, so the value starts at 12 + 356 = 368 with a
// width of 356 - 356 = 0 and not a negative one. The processing row shares the column and loses
// its value width too.
TEST_F (EffectPropertiesLayout, AVeryLongRowLabelTakesTheWholeRowAndLeavesTheValueNoWidth)
{
    // A translation whose label is wider than the row.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (
        "language: Test\n\"Category:\" = \"" + juce::String::repeatedString ("Category ", 20) + "\"\n", false));
    // The component has to be made while the test language is current, since it takes its label
    // texts here.
    QorEffectPropertiesComp comp (nullptr, record ("", "Dynamics", "Mono", ""));
    // Reset ahead of the first ASSERT, whose early return would otherwise leave the test language
    // in place for later tests. JUCE owns the mappings it is given and deletes them when they are
    // replaced.
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    ASSERT_NE (comp.getCategoryLabel(), nullptr);
    EXPECT_EQ (comp.getCategoryLabel()->getBounds(), juce::Rectangle<int> (12, 8, 356, rowHeight));
    EXPECT_EQ (comp.getCategoryValue()->getBounds(), juce::Rectangle<int> (368, 8, 0, rowHeight));
    EXPECT_EQ (comp.getProcessingValue()->getBounds(), juce::Rectangle<int> (368, 35, 0, rowHeight));
}

TEST_F (EffectPropertiesLayout, CellsAreListedInOrderAsNumberTwoSpacesAndName)
{
    QorEffectPropertiesComp comp (nullptr, record ("", "Dynamics", "Mono", "no", threeCells));
    ASSERT_EQ (comp.getNumRows(), 3);
    const juce::StringArray expected { "02A  Four Clean", "03B  Nine Lead", "08C  Thirty Ambient" };
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ (comp.getNameForRow (row), expected[row]) << row;
    EXPECT_EQ (comp.getNameForRow (3), "");

    // Each row draws its text inside the row's margins of 12 pixels; a row beyond the list
    // draws nothing.
    const auto inked = [] (juce::Colour c) { return c.getAlpha() > 0; };
    for (int row = 0; row < 3; ++row)
    {
        // Neither selected nor hovered, so no background is filled and the pixels with any alpha
        // are the text alone.
        const auto image = renderDrawing (356, rowHeight, [&] (juce::Graphics& g) { comp.paintListBoxItem (row, g, 356, rowHeight, false, false); });
        const auto ink = boundsOfPixels (image, inked);
        ASSERT_FALSE (ink.isEmpty()) << row;
        EXPECT_GE (ink.getX(), 12) << row;
        EXPECT_LE (ink.getRight(), 356 - 12) << row;
    }
    for (const int row : { 3, -1 })
    {
        // Selected and hovered are both passed as true, so a background painted for a row outside
        // the list would be caught as well as text.
        const auto image = renderDrawing (356, rowHeight, [&] (juce::Graphics& g) { comp.paintListBoxItem (row, g, 356, rowHeight, true, true); });
        EXPECT_EQ (countPixels (image, inked), 0) << row;
    }
}

TEST_F (EffectPropertiesLayout, RowsFillSelectedAlwaysInTheDownColourAndHoveredInTheOverColour)
{
    QorEffectPropertiesComp comp (nullptr, record ("", "Dynamics", "Mono", "no", threeCells));
    struct Case
    {
        bool selected, over;
        juce::Colour fill;
    };
    // Selection wins over hovering: with both set the row takes the down colour. The last case
    // expects transparent pixels, that is, no fill at all.
    for (const auto& c : { Case { true, true, lookAndFeel->buttonDownColour }, Case { true, false, lookAndFeel->buttonDownColour },
                           Case { false, true, lookAndFeel->buttonOverColour },
                           Case { false, false, juce::Colours::transparentBlack } })
    {
        const auto image = renderDrawing (356, rowHeight, [&] (juce::Graphics& g) {
            comp.paintListBoxItem (1, g, 356, rowHeight, c.selected, c.over);
        });
        // Text keeps to x 12 up to 344, so x 1 and x 355 show the fill alone. Lying near opposite
        // corners, the two points also show that it spans the row.
        EXPECT_TRUE (pixelIs (image, 1, 1, c.fill)) << c.selected << c.over;
        EXPECT_TRUE (pixelIs (image, 355, rowHeight - 1, c.fill)) << c.selected << c.over;
    }
    // With equal colours the table above could not tell a selected row from a hovered one.
    ASSERT_NE (lookAndFeel->buttonDownColour, lookAndFeel->buttonOverColour);

    // The content itself is the panel colour wherever no child draws.
    const auto image = renderComponent (comp);
    // Both points lie in the margins: rows start at x 12 and y 8, and the last 13 pixels at the
    // bottom are free.
    EXPECT_TRUE (pixelIs (image, 2, 2, lookAndFeel->panelColour));
    EXPECT_TRUE (pixelIs (image, comp.getWidth() - 1, comp.getHeight() - 1, lookAndFeel->panelColour));
}

TEST_F (EffectPropertiesLayout, GoToPresetWaitsForARowAndRowsShowAPointingHand)
{
    QorEffectPropertiesComp comp (nullptr, record ("", "Dynamics", "Mono", "no", threeCells));
    // List and button can be dereferenced here because the record lists cells; for a record
    // without any, both getters return null.
    auto& list = *comp.getPresetList();
    auto& go = *comp.getGoToPresetButton();
    EXPECT_FALSE (go.isEnabled());
    // The button follows the selection at once in both directions; no messages are pumped between
    // the change and the check.
    list.selectRow (2);
    EXPECT_TRUE (go.isEnabled());
    list.deselectAllRows();
    EXPECT_FALSE (go.isEnabled());
    // Row 0 has to enable the button too: its index is zero, yet it is a real selection.
    list.selectRow (0);
    EXPECT_TRUE (go.isEnabled());

    for (int row = 0; row < 3; ++row)
    {
        EXPECT_EQ (comp.getMouseCursorForRow (row), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
        // A ListBox keeps components for the rows in view, and at four rows high it shows all
        // three.
        auto* rowComp = list.getComponentForRowNumber (row);
        ASSERT_NE (rowComp, nullptr) << row;
        // JUCE asks the look-and-feel for the cursor of the component under the mouse, so this
        // checks what the user gets and not just what the list model returns.
        EXPECT_TRUE (rowComp->getLookAndFeel().getMouseCursorFor (*rowComp) == juce::MouseCursor::PointingHandCursor) << row;
    }
}

TEST_F (EffectPropertiesLayout, TheFavouriteSwitchShowsTheRecordAndCarriesTheTip)
{
    const juce::String tip = "Effect marked as favorites will show up on the top of the 'Effects' list";
    // The record holds the state as text: "yes" turns the switch on and "no" leaves it off.
    for (const auto& [favourite, on] : { std::pair ("yes", true), std::pair ("no", false) })
    {
        QorEffectPropertiesComp comp (nullptr, record ("", "", "", favourite));
        ASSERT_NE (comp.getFavouriteSwitch(), nullptr);
        EXPECT_EQ (comp.getFavouriteSwitch()->getToggleState(), on) << favourite;
        EXPECT_EQ (comp.getFavouriteSwitch()->getButtonText(), "");
        EXPECT_EQ (comp.getFavouriteSwitch()->getTooltip(), tip);
        EXPECT_EQ (comp.getFavouriteLabel()->getTooltip(), tip);
        EXPECT_EQ (comp.getFavouriteLabel()->getText(), "Favorite:");
    }
}
} // namespace
} // namespace qor::test
