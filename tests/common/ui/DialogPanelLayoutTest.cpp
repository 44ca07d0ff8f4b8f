// The dialog panel without a window: the button row as a pure computation, the panel's layout
// around its content, the mapping of its six buttons to hooks, and Return.
#include "common/ui/dialogs/AppDialogPanel.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
using cmn::AppDialogPanel;

// One input and its expected row. Buttons share one size and sit at y = 0, so their left edges
// alone place them.
struct RowCase
{
    const char* label;
    // `width` is only an offer: the row may come out wider, as 200 becomes 264 below. `u` sets the
    // button size and margin, `w` the smallest gap: u = 16 gives 80 x 29 and 6, w = 12 gives
    // roundToInt (6.24) = 6.
    int width, numButtons, u, w;
    int expectedWidth, buttonWidth, buttonHeight, gap, margin;
    std::vector<int> xs;
};

class ButtonRowLayout : public ::testing::TestWithParam<RowCase>
{
};

TEST_P (ButtonRowLayout, PlacesEqualButtonsCentredWithTheGap)
{
    const auto& c = GetParam();
    const auto row = AppDialogPanel::layoutButtonRow (c.width, c.numButtons, c.u, c.w);

    EXPECT_EQ (row.width, c.expectedWidth);
    EXPECT_EQ (row.buttonHeight, c.buttonHeight);
    EXPECT_EQ (row.margin, c.margin);
    // With no buttons there is nothing to separate, so the gap in that case's row is not compared.
    if (c.numButtons > 0)
    {
        EXPECT_EQ (row.gap, c.gap);
    }
    // Fatal on a mismatch, because the loop indexes both lists by the same `i`.
    ASSERT_EQ (row.buttons.size(), c.xs.size());
    for (size_t i = 0; i < c.xs.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (row.buttons[i], juce::Rectangle<int> (c.xs[i], 0, c.buttonWidth, c.buttonHeight));
        EXPECT_LE (row.buttons[i].getRight(), row.width);
        if (i > 0)
        {
            EXPECT_EQ (row.buttons[i].getX() - row.buttons[i - 1].getRight(), row.gap);
        }
    }
    // Centred: the space left of the row and right of it differ by at most one pixel.
    if (! row.buttons.empty())
    {
        // An odd remainder cannot be split evenly: in twoWide 400 - 160 - 29 = 211, which leaves
        // 105 on the left and 106 on the right.
        EXPECT_NEAR (row.buttons.front().getX(), row.width - row.buttons.back().getRight(), 1);
    }
}

// The label becomes the test's name, so it must be unique and hold only letters, digits and
// underscores. In oneCentred the button and two gaps need 80 + 2 x 6 = 92, which fits in 100, so
// the width stays and the spare 20 is halved to 10.
INSTANTIATE_TEST_SUITE_P (
    Cases, ButtonRowLayout,
    ::testing::Values (
        // Three buttons at 200: the row needs 3 x 80 + 4 x 6 = 264, gap min (24 / 4, 29) = 6.
        RowCase { "threeWidened", 200, 3, 16, 12, 264, 80, 29, 6, 6, { 6, 92, 178 } },
        // A wide panel: the gap is capped at the button height, (400 - 160 - 29) / 2 = 105.
        RowCase { "twoWide", 400, 2, 16, 12, 400, 80, 29, 29, 6, { 105, 214 } },
        RowCase { "oneCentred", 100, 1, 16, 12, 100, 80, 29, 10, 6, { 10 } },
        // A larger unit: buttons 100 x 36, half-spacing roundToInt (7.8) = 8, margin 8.
        RowCase { "largerUnit", 100, 2, 20, 15, 224, 100, 36, 8, 8, { 8, 116 } },
        // The embedded font's w = 13 gives roundToInt (6.76) = 7 per gap: 2 x 80 + 3 x 7 = 181.
        RowCase { "embeddedFontUnits", 0, 2, 16, 13, 181, 80, 29, 7, 6, { 7, 94 } },
        RowCase { "noButtons", 300, 0, 16, 12, 300, 80, 29, 0, 6, {} }),
    [] (const auto& info) { return std::string (info.param.label); });

// A panel whose content is a fixed-height strip, with row buttons in slots 1 to n.
class TestPanel : public AppDialogPanel
{
public:
    // Fills all six slots whatever `numRowButtons` is, so a panel without a row can still be
    // clicked by slot. Only the first n are entered in `rowButtons`, which the layout uses.
    explicit TestPanel (int numRowButtons, int contentHeight = 50) : AppDialogPanel ("Test"), height (contentHeight)
    {
        std::array<std::unique_ptr<juce::Button>*, 6> slots { &firstButton, &secondButton, &thirdButton,
                                                              &fourthButton, &fifthButton, &sixthButton };
        for (int i = 0; i < 6; ++i)
        {
            *slots[(size_t) i] = std::make_unique<juce::TextButton> ("b" + juce::String (i + 1));
            (*slots[(size_t) i])->addListener (this);
            addAndMakeVisible (slots[(size_t) i]->get());
            if (i < numRowButtons)
                rowButtons.push_back (slots[(size_t) i]->get());
        }
    }

    // Records the width the panel chose, so a test can see both its value and how many layout
    // passes ran.
    juce::Point<int> layoutContent (int width) override
    {
        contentWidths.push_back (width);
        return { width, height };
    }
    bool isInputValid() override { return valid; }
    void firstButtonClicked() override { ++hooks[0]; }
    void secondButtonClicked() override { ++hooks[1]; }
    void thirdButtonClicked() override { ++hooks[2]; }
    void fourthButtonClicked() override { ++hooks[3]; }
    // Shared by the fifth and sixth buttons, hence five counters for six slots.
    void lastButtonsClicked() override { ++hooks[4]; }

    // The index must be 0 to 5 and is not checked; the panel keeps ownership of the button.
    juce::Button* slot (int index) const
    {
        const std::array<juce::Button*, 6> all { firstButton.get(), secondButton.get(), thirdButton.get(),
                                                 fourthButton.get(), fifthButton.get(), sixthButton.get() };
        return all[(size_t) index];
    }
    void setDefault (int index) { defaultButton = index < 0 ? nullptr : slot (index); }
    int totalHooks() const { return hooks[0] + hooks[1] + hooks[2] + hooks[3] + hooks[4]; }

    int height;
    bool valid = true;
    std::array<int, 5> hooks {};
    std::vector<int> contentWidths;
};

TEST (AppDialogPanel, StacksTheRowUnderTheContent)
{
    TestPanel panel (3);
    const int u = cmn::getLookAndFeelUnitHeight();
    const int w = cmn::getLookAndFeelUnitWidth();
    // 10 is far too narrow for three buttons, so the row decides the width. With u = 16 and w = 12
    // the result would be 264 by 50 + 29 + 2 x 6 = 91.
    const auto size = panel.updateLayout (10);

    // The content is laid out at the widened width; the row sits one margin under it.
    const int bw = juce::roundToInt (5.0 * u), bh = juce::roundToInt (1.8 * u), margin = juce::roundToInt (0.4 * u);
    const int widened = 3 * bw + 4 * juce::roundToInt (0.52 * w);
    // One pass only: the panel must settle the width before it lays out the content.
    ASSERT_EQ (panel.contentWidths.size(), 1u);
    EXPECT_EQ (panel.contentWidths[0], widened);
    EXPECT_EQ (size, juce::Point<int> (widened, 50 + bh + 2 * margin));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (panel.slot (i)->getY(), 50 + margin);
        EXPECT_EQ (panel.slot (i)->getHeight(), bh);
        EXPECT_EQ (panel.slot (i)->getWidth(), bw);
    }
}

TEST (AppDialogPanel, WithoutRowButtonsIsTheContentSize)
{
    TestPanel panel (0, 77);
    EXPECT_EQ (panel.updateLayout (123), juce::Point<int> (123, 77));
    EXPECT_EQ (panel.getPreferredContentWidth(), 300);
}

TEST (AppDialogPanel, ResizedLaysOutAtItsOwnWidth)
{
    TestPanel panel (2);
    // setSize() calls resized() before it returns, so no message loop is needed. Only the last
    // recorded width counts.
    panel.setSize (500, 200);
    ASSERT_FALSE (panel.contentWidths.empty());
    EXPECT_EQ (panel.contentWidths.back(), 500);
    // Two buttons centred in 500 with the gap capped at the button height.
    const auto* first = panel.slot (0);
    const auto* second = panel.slot (1);
    EXPECT_EQ (second->getX() - first->getRight(), first->getHeight());
    EXPECT_NEAR (first->getX(), 500 - second->getRight(), 1);
}

struct ClickCase
{
    int slot;
    bool inputValid;
    int expectedHook; // -1: none
};

class DialogPanelButtons : public ::testing::TestWithParam<ClickCase>
{
};

TEST_P (DialogPanelButtons, MapSlotsToHooks)
{
    const auto& c = GetParam();
    // No button is in the row, so the mapping must go by slot alone.
    TestPanel panel (0);
    panel.valid = c.inputValid;
    panel.buttonClicked (panel.slot (c.slot));

    // Comparing all five counters also catches a second hook firing.
    std::array<int, 5> expected {};
    if (c.expectedHook >= 0)
        expected[(size_t) c.expectedHook] = 1;
    EXPECT_EQ (panel.hooks, expected);
}

// Slots 0 and 1 are held back by invalid input; slots 2, 3 and 5 are clicked with invalid input to
// show that they are not.
INSTANTIATE_TEST_SUITE_P (Slots, DialogPanelButtons,
                          ::testing::Values (ClickCase { 0, true, 0 }, ClickCase { 0, false, -1 },
                                             ClickCase { 1, true, 1 }, ClickCase { 1, false, -1 },
                                             ClickCase { 2, false, 2 }, ClickCase { 3, false, 3 },
                                             ClickCase { 4, true, 4 }, ClickCase { 5, false, 4 }));

TEST (AppDialogPanel, IgnoresButtonsThatAreNotItsSlots)
{
    TestPanel panel (0);
    juce::TextButton stranger ("x");
    panel.buttonClicked (&stranger);
    panel.buttonClicked (nullptr);
    EXPECT_EQ (panel.totalHooks(), 0);
}

struct KeyCase
{
    const char* label;
    juce::KeyPress key;
    bool hasDefault;
    bool consumed;
};

class DialogPanelReturn : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P (DialogPanelReturn, PressesTheDefaultButtonOnPlainReturnOnly)
{
    const auto& c = GetParam();
    TestPanel panel (2);
    // Slot 2 is used because its hook runs whatever isInputValid() says, and it lies outside this
    // panel's two-button row.
    panel.setDefault (c.hasDefault ? 2 : -1);
    EXPECT_EQ (panel.keyPressed (c.key), c.consumed);
    // No messages are pumped, so the hook must have run inside keyPressed().
    EXPECT_EQ (panel.hooks[2], c.consumed ? 1 : 0);
    EXPECT_EQ (panel.totalHooks(), c.consumed ? 1 : 0);
}

// An unconsumed key returns false, which lets JUCE offer it to the parent component.
INSTANTIATE_TEST_SUITE_P (
    Keys, DialogPanelReturn,
    ::testing::Values (
        KeyCase { "plainReturn", juce::KeyPress (juce::KeyPress::returnKey), true, true },
        KeyCase { "noDefault", juce::KeyPress (juce::KeyPress::returnKey), false, false },
        KeyCase { "shiftReturn", juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0), true, false },
        KeyCase { "ctrlReturn", juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0), true, false },
        KeyCase { "altReturn", juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::altModifier, 0), true, false },
        KeyCase { "otherKey", juce::KeyPress ('a'), true, false },
        KeyCase { "escape", juce::KeyPress (juce::KeyPress::escapeKey), true, false }),
    [] (const auto& info) { return std::string (info.param.label); });
} // namespace
