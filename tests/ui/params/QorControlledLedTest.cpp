/*
 * Checks the lamp that shows which controller drives a parameter or the on/off state: the binding
 * it picks, the number, tooltip and text it derives, and how it paints them. The state cases fill
 * an effect's second binding list through bindController, where the order of the calls matters,
 * and read the lamp's answers. The painting cases render the lamp and the look-and-feel's button
 * background separately in the same state, so that the pixels that differ are the text.
 */
#include "ui/params/QorControlledLed.h"

#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/ui/params/ParamEditorFixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace qor::test
{
namespace
{
struct LedCase
{
    const char* name;
    std::vector<std::pair<int, int>> bindings; // slot, target, in list order
    // The lamp looks for the target one above this index, so -1 stands for the on/off lamp with
    // target 0.
    int paramIndex;
    // One above the slot of the binding found, or 0 when there is none to show.
    int number;
    const char* tooltip;
};

class LedStates : public ::testing::TestWithParam<LedCase>
{
};

TEST_P (LedStates, TheFirstBindingOfTheLampsTargetGivesNumberTooltipAndText)
{
    const auto& c = GetParam();
    auto effect = makeEffect (3);
    for (auto [slot, target] : c.bindings)
        bindController (*effect, slot, target);

    // Built after the bindings and read without a call to updateState, so the constructor must
    // already have looked them up.
    QorControlledLed led (effect, c.paramIndex);
    EXPECT_EQ (led.getControllerNumber(), c.number) << c.name;
    EXPECT_EQ (led.getTooltip(), juce::String (c.tooltip)) << c.name;
    EXPECT_EQ (led.getLedText(), c.number > 0 ? "C" + juce::String (c.number) : juce::String ("C")) << c.name;
}

// Slots count from 0 and the shown numbers from 1. In the second row the lamp for index -1 passes
// over slot 4, which is bound to target 1, and shows slot 5 as 6. The search ends at the first
// binding of the target even if its slot is negative: with slots -3 and 3 on target 1 the number
// stays 0 and does not become 4.
INSTANTIATE_TEST_SUITE_P (
    Bindings, LedStates,
    ::testing::Values (LedCase { "slot 2 on the first parameter", { { 2, 1 } }, 0, 3, "Controller: Control 3" },
                       LedCase { "on/off lamp looks for target 0", { { 4, 1 }, { 5, 0 } }, -1, 6, "Controller: Control 6" },
                       LedCase { "parameter lamp looks for its index + 1", { { 5, 0 }, { 0, 2 } }, 1, 1, "Controller: Control 1" },
                       LedCase { "last slot", { { 7, 3 } }, 2, 8, "Controller: Control 8" },
                       LedCase { "first in list order wins", { { 6, 1 }, { 1, 1 } }, 0, 7, "Controller: Control 7" },
                       LedCase { "negative slot is not found", { { -1, 1 } }, 0, 0, "" },
                       LedCase { "a negative first binding hides a later one", { { -3, 1 }, { 3, 1 } }, 0, 0, "" },
                       LedCase { "another target only", { { 2, 3 } }, 0, 0, "" },
                       LedCase { "no bindings", {}, -1, 0, "" }));

// A failed lookup clears the tooltip but leaves the number from the last good one, so the text
// goes on showing "C3" where a new lamp would show "C".
TEST (QorControlledLed, KeepsItsNumberWithoutTooltipOnceItsBindingIsGoneOrNegative)
{
    auto effect = makeEffect (2);
    bindController (*effect, 2, 2);
    QorControlledLed led (effect, 1);
    ASSERT_EQ (led.getControllerNumber(), 3);

    // The last argument is the slot and not the target: the later call with -2 removes the
    // negative binding and leaves slot 4 on the same target.
    effect->removeCtrlBindings (effect->ctrlBindings2, effect->ctrlLock2, 2);
    led.updateState();
    EXPECT_EQ (led.getControllerNumber(), 3);
    EXPECT_EQ (led.getTooltip(), juce::String());
    EXPECT_EQ (led.getLedText(), "C3");

    bindController (*effect, -2, 2);
    led.updateState();
    EXPECT_EQ (led.getControllerNumber(), 3);
    EXPECT_EQ (led.getTooltip(), juce::String());

    bindController (*effect, 4, 2);
    led.updateState(); // the negative binding comes first and still hides this one
    EXPECT_EQ (led.getControllerNumber(), 3);

    effect->removeCtrlBindings (effect->ctrlBindings2, effect->ctrlLock2, -2);
    led.updateState();
    // Slot 4 is now the first binding of target 2, so the number changes to 4 + 1.
    EXPECT_EQ (led.getControllerNumber(), 5);
    EXPECT_EQ (led.getTooltip(), "Controller: Control 5");
}

TEST (QorControlledLed, ReadsOnlyTheListMidiControllersDrive)
{
    auto effect = makeEffect (1);
    // Target 1 is the one this lamp looks for, so reading the first list by mistake would show 6.
    effect->addCtrlBinding (effect->ctrlBindings1, effect->ctrlLock1, { 5, 1, 0.0, 1.0 });
    QorControlledLed led (effect, 0);
    EXPECT_EQ (led.getControllerNumber(), 0);
    EXPECT_EQ (led.getTooltip(), juce::String());
}

TEST (QorControlledLed, IsAnUnfocusablePointingHandButtonThatHoldsItsEffect)
{
    auto effect = makeEffect (1);
    std::weak_ptr<QorEffectInfo> watch = effect;
    {
        QorControlledLed led (effect, 0);
        // The test gives up its own reference, so within this block the lamp alone keeps the
        // effect alive; once the lamp is gone the weak pointer must have expired.
        effect.reset();
        EXPECT_FALSE (watch.expired());
        EXPECT_FALSE (led.getWantsKeyboardFocus());
        EXPECT_FALSE (led.isOpaque());
        EXPECT_EQ (led.getName(), juce::String());
        EXPECT_TRUE (led.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    }
    EXPECT_TRUE (watch.expired());

    // A lamp may be built without an effect and then behaves like one that has no binding.
    QorControlledLed none (nullptr, 0);
    EXPECT_EQ (none.getTooltip(), juce::String());
    EXPECT_EQ (none.getLedText(), "C");
}

//==============================================================================
class LedPainting : public LookAndFeelTest
{
protected:
    void SetUp() override { lf = &makeDefault (LookAndFeelKind::Product); }

    /** The lamp rendered, and the look-and-feel's button background alone in the same state. */
    std::pair<juce::Image, juce::Image> render (QorControlledLed& led, juce::Button::ButtonState state)
    {
        // The component paints from its own state while the background is told its state by flags,
        // so both must be given the same one. Pressed counts as hovered too: buttonDown sets over
        // and down.
        led.setState (state);
        const auto over = state != juce::Button::buttonNormal, down = state == juce::Button::buttonDown;
        auto background = renderDrawing (led.getWidth(), led.getHeight(), [&] (juce::Graphics& g) {
            lf->drawImageButtonBackground (g, led, true, over, down);
        });
        return { renderComponent (led, "led"), background };
    }

    /** The pixels the text changed. */
    static juce::Rectangle<int> textBounds (const juce::Image& led, const juce::Image& background)
    {
        // One box around all differing pixels, which also takes in the gaps between letters. It
        // stays empty when nothing differs. Differences of up to 2 are ignored so that rounding is
        // not taken for text.
        juce::Rectangle<int> bounds;
        for (int y = 0; y < led.getHeight(); ++y)
            for (int x = 0; x < led.getWidth(); ++x)
                if (! coloursMatch (led.getPixelAt (x, y), background.getPixelAt (x, y), 2))
                    bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });
        return bounds;
    }

    cmn::BaseLookAndFeel* lf = nullptr;
};

TEST_F (LedPainting, LightGreenTextIsOpaqueOnlyWhileHighlightedOrDownOverTheButtonBackground)
{
    auto effect = makeEffect (1);
    bindController (*effect, 2, 1);
    QorControlledLed led (effect, 0);
    led.setSize (40, 20);

    for (auto state : { juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown })
    {
        const auto [image, background] = render (led, state);
        // 191 is three quarters of 255, rounded down.
        const auto alpha = state == juce::Button::buttonNormal ? 191 : 255;

        // Every pixel the text did not touch is the look-and-feel's background with its outline.
        const auto text = textBounds (image, background);
        ASSERT_FALSE (text.isEmpty()) << state;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                if (! text.contains (x, y))
                {
                    ASSERT_TRUE (coloursMatch (image.getPixelAt (x, y), background.getPixelAt (x, y), 2)) << x << "," << y;
                }
            }

        // A pixel inside a stroke of the letters is the light green at the state's alpha over the background.
        int best = -1;
        // The text colour has green 238 and blue 144. Over a background where the two are close,
        // green minus blue is therefore greatest where a letter covers the pixel most, which
        // avoids the blended edges of the glyphs.
        juce::Point<int> at;
        for (int y = text.getY(); y < text.getBottom(); ++y)
            for (int x = text.getX(); x < text.getRight(); ++x)
                if (const auto green = (int) image.getPixelAt (x, y).getGreen() - (int) image.getPixelAt (x, y).getBlue(); green > best)
                {
                    best = green;
                    at = { x, y };
                }
        const auto expected = background.getPixelAt (at.x, at.y).overlaidWith (juce::Colour (0xff90ee90).withAlpha ((juce::uint8) alpha));
        EXPECT_TRUE (pixelIs (image, at.x, at.y, expected, 3)) << state;
    }
}

TEST_F (LedPainting, TextIsCentredInTheBoldFontNoTallerThanTheLamp)
{
    auto effect = makeEffect (1);
    bindController (*effect, 0, 1);
    QorControlledLed led (effect, 0);

    // Returns the box of the drawn letters for a lamp of the given size; the same lamp is resized
    // for each measurement.
    const auto glyphs = [&] (int w, int h) {
        led.setSize (w, h);
        const auto [image, background] = render (led, juce::Button::buttonNormal);
        return textBounds (image, background);
    };

    // Rounded up so that both tall lamps certainly exceed the font's height and meet the cap,
    // while the lamp 9 pixels high has to shrink its text.
    const auto boldHeight = (int) std::ceil (lf->boldFont.getHeight());
    const auto tall = glyphs (60, boldHeight + 20), taller = glyphs (60, boldHeight + 40), small = glyphs (60, 9);
    ASSERT_FALSE (tall.isEmpty());
    // Capped at the bold font's height: a taller lamp draws the same letters.
    EXPECT_EQ (tall.getHeight(), taller.getHeight());
    EXPECT_EQ (tall.getWidth(), taller.getWidth());
    EXPECT_LT (small.getHeight(), tall.getHeight());
    EXPECT_LE (small.getHeight(), 9);
    // Centred both ways (within the rounding of the glyphs' own spacing).
    EXPECT_NEAR (tall.getCentreX(), 30, 2);
    EXPECT_NEAR (tall.getCentreY(), (boldHeight + 20) / 2, 2);
    EXPECT_NEAR (taller.getCentreY(), (boldHeight + 40) / 2, 2);
}

TEST_F (LedPainting, ALampThatNeverFoundABindingPaintsTheLetterAlone)
{
    auto bound = makeEffect (1), unbound = makeEffect (1);
    bindController (*bound, 4, 1);
    QorControlledLed withNumber (bound, 0), alone (unbound, 0);
    withNumber.setSize (60, 20);
    alone.setSize (60, 20);
    const auto [numberImage, numberBackground] = render (withNumber, juce::Button::buttonNormal);
    const auto [aloneImage, aloneBackground] = render (alone, juce::Button::buttonNormal);
    // "C" alone is narrower than "C5" and both are centred.
    const auto c5 = textBounds (numberImage, numberBackground), c = textBounds (aloneImage, aloneBackground);
    // The margin of 4 pixels asks for a whole digit's worth of difference, so that a blended edge
    // cannot satisfy the check.
    EXPECT_LT (c.getWidth() + 4, c5.getWidth());
    EXPECT_NEAR (c.getCentreX(), 30, 2);
}
} // namespace
} // namespace qor::test
