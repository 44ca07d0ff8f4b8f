// Text editors, labels and combo boxes as the look-and-feel draws, sizes and sets them up.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/common/ui/DrawingProbes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <optional>

namespace
{
using qor::test::LookAndFeelKind;
using qor::test::pixelIs;
using qor::test::renderDrawing;

using qor::test::fieldMarker;
using qor::test::mostOpaquePixel;

// Fixture for the tests here. Each one sets up a JUCE component, calls the look-and-feel's methods
// on it directly, and checks either pixels of the rendered image or the fonts, bounds and options
// that come back. Expected colours are read from lf itself, so a palette change does not break the
// tests, whereas alphas and sizes are written out as numbers.
class TextBoxDrawing : public qor::test::LookAndFeelTest
{
protected:
    // Googletest builds a new fixture for every test, so makeDefault runs again each time. This is
    // only a reference; the fixture class does not own the object.
    cmn::BaseLookAndFeel& lf = makeDefault (LookAndFeelKind::Standard);
};

//==============================================================================
TEST_F (TextBoxDrawing, TextEditorIsAFieldWithAStateOutline)
{
    juce::TextEditor editor;
    editor.setBounds (0, 0, 60, 20);

    struct Case
    {
        bool enabled;
        juce::uint8 alpha;
    };
    // Only the outline's alpha depends on the enabled state: 0x99 is 60% and 0x33 is 20%. The
    // field colour is expected to be the same in both passes.
    for (const auto c : { Case { true, 0x99 }, Case { false, 0x33 } })
    {
        editor.setEnabled (c.enabled);
        const auto image = renderDrawing (60, 20, [&] (juce::Graphics& g) {
            // The background has to come first, because the expected edge colour is the
            // translucent outline blended over the field.
            lf.fillTextEditorBackground (g, 60, 20, editor);
            lf.drawTextEditorOutline (g, 60, 20, editor);
        });
        EXPECT_TRUE (pixelIs (image, 30, 10, lf.fieldColour));
        // Not focused: the button outline over the field.
        EXPECT_TRUE (
            pixelIs (image, 0, 10, lf.fieldColour.overlaidWith (lf.buttonOutlineColour.withAlpha (c.alpha)), 1));
        // The last column and row, 59 and 19, show that the outline reaches the far corner of the
        // 60 by 20 area.
        EXPECT_TRUE (
            pixelIs (image, 59, 19, lf.fieldColour.overlaidWith (lf.buttonOutlineColour.withAlpha (c.alpha)), 1));
    }

    // The caller owns the returned caret. Declared after the editor, it is destroyed before the
    // editor it was made for.
    std::unique_ptr<juce::CaretComponent> caret (lf.createCaretComponent (&editor));
    ASSERT_NE (caret, nullptr);
}

//==============================================================================
struct LabelCase
{
    const char* name;
    bool enabled;
    // Empty means the label sets no text colour of its own, so the look-and-feel's colour is
    // expected.
    std::optional<juce::Colour> ownTextColour;
    std::optional<juce::Colour> background;
    bool expectField;
};

// TEST_P needs the parameter interface beside the fixture; inheriting from TextBoxDrawing brings
// in lf.
class LabelStates : public TextBoxDrawing, public ::testing::WithParamInterface<LabelCase>
{
};

TEST_P (LabelStates, TextColourAndFieldFollowTheLabelsState)
{
    const auto& c = GetParam();
    juce::Label label ({}, "MMMM");
    label.setFont (lf.baseFont.withHeight (18.0f));
    label.setBounds (0, 0, 120, 24);
    label.setEnabled (c.enabled);
    // Colours are set only when the case supplies one, because setColour makes the ID count as
    // specified on this label, even if the value equals the default.
    if (c.ownTextColour)
        label.setColour (juce::Label::textColourId, *c.ownTextColour);
    if (c.background)
        label.setColour (juce::Label::backgroundColourId, *c.background);

    const auto image = renderDrawing (120, 24, [&] (juce::Graphics& g) { lf.drawLabel (g, label); }, c.name);

    // Disabling halves the alpha of the default text colour only. The "disabled-own-colour" case
    // expects 0xffd02020 at full strength.
    const auto expectedText = c.ownTextColour ? *c.ownTextColour
                                              : (c.enabled ? lf.textColour : lf.textColour.withMultipliedAlpha (0.5f));
    const auto textPixel = mostOpaquePixel (image);
    if (c.expectField)
    {
        // Pixel (1, 1) lies just inside the one-pixel outline and shows the bare field, while (0,
        // 0) lies on the outline and shows the blend.
        EXPECT_TRUE (pixelIs (image, 1, 1, lf.fieldColour));
        const auto outline = lf.buttonOutlineColour.withAlpha ((juce::uint8) (c.enabled ? 0x99 : 0x33));
        EXPECT_TRUE (pixelIs (image, 0, 0, lf.fieldColour.overlaidWith (outline), 1));
    }
    else
    {
        // Without the field nothing may be painted behind the text, not even a background the
        // label asked for: the opaque red case must leave these pixels transparent.
        EXPECT_TRUE (pixelIs (image, 1, 1, juce::Colours::transparentBlack));
        EXPECT_TRUE (pixelIs (image, 0, 0, juce::Colours::transparentBlack));
        EXPECT_TRUE (qor::test::coloursMatch (textPixel, expectedText, 1)) << textPixel.toDisplayString (true);
    }
}

// Only a background equal to fieldMarker turns the field on. The near-marker and red cases guard
// against a loose match or against treating any background as a request for a field.
INSTANTIATE_TEST_SUITE_P (
    TextBoxDrawing, LabelStates,
    ::testing::Values (LabelCase { "enabled", true, {}, {}, false },
                       LabelCase { "disabled", false, {}, {}, false },
                       LabelCase { "disabled-own-colour", false, juce::Colour (0xffd02020), {}, false },
                       LabelCase { "near-marker", true, {}, juce::Colour (0xff7fffd5), false },
                       LabelCase { "opaque-red-background", true, {}, juce::Colours::red, false },
                       LabelCase { "marker", true, {}, juce::Colour (fieldMarker), true },
                       LabelCase { "marker-disabled", false, {}, juce::Colour (fieldMarker), true }),
    [] (const auto& info) {
        // Googletest allows only letters, digits and underscores in these names, so
        // "marker-disabled" becomes "marker_disabled". Names must stay unique after the
        // replacement.
        return juce::String (info.param.name).replaceCharacter ('-', '_').toStdString();
    });

TEST_F (TextBoxDrawing, LabelFontShrinksToTheLabelButNeverGrows)
{
    juce::Label label;
    struct Case
    {
        int height;
        float fontHeight, expected;
    };
    // The numbers fit a cap of 85% of the label's height. A height of 20 caps at 17, so 30 shrinks
    // to 17 and 12 stays; a height of 40 caps at 34, so 30 stays.
    for (const auto c : { Case { 20, 30.0f, 17.0f }, Case { 20, 12.0f, 12.0f }, Case { 40, 30.0f, 30.0f } })
    {
        label.setFont (lf.baseFont.withHeight (c.fontHeight));
        label.setSize (50, c.height);
        EXPECT_FLOAT_EQ (lf.getLabelFont (label).getHeight(), c.expected) << c.height << " " << c.fontHeight;
    }

    // Four different values, so that swapped sides would fail the comparison.
    label.setBorderSize ({ 1, 7, 2, 3 });
    EXPECT_EQ (lf.getLabelBorderSize (label), juce::BorderSize<int> (1, 7, 2, 3));
}

//==============================================================================
TEST_F (TextBoxDrawing, ComboBoxTextSitsLeftOfTheArrowInTheBoxFont)
{
    juce::ComboBox box;
    struct Case
    {
        int width, height;
        juce::Rectangle<int> label;
        float fontHeight;
    };
    // Both cases fit a label width of box width + 3 - box height: 100 + 3 - 24 = 79 and 80 + 3 -
    // 12 = 71. The font fits 85% of the box height, limited to 15: 24 would give 20.4 and so
    // becomes 15, while 12 gives 10.2.
    for (const auto& c : { Case { 100, 24, { 1, 1, 79, 22 }, 15.0f }, Case { 80, 12, { 1, 1, 71, 10 }, 10.2f } })
    {
        box.setSize (c.width, c.height);
        // A new label each pass, so bounds and font can only come from positionComboBoxText.
        juce::Label label;
        lf.positionComboBoxText (box, label);
        EXPECT_EQ (label.getBounds(), c.label);
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), c.fontHeight);
        EXPECT_FLOAT_EQ (lf.getComboBoxFont (box).getHeight(), c.fontHeight);
    }
}

TEST_F (TextBoxDrawing, ComboBoxTextBoxIsAPlainLabelThatLetsClicksThrough)
{
    juce::ComboBox box;
    std::unique_ptr<juce::Label> label (lf.createComboBoxTextBox (box));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getFont(), lf.baseFont);
    // Both start as true, so the false results must have been written by the call. With clicks
    // ignored by the label and its children, they reach the combo box behind.
    bool self = true, children = true;
    label->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST_F (TextBoxDrawing, ComboBoxDrawsItsBodyWithoutHover)
{
    juce::ComboBox box;
    box.setBounds (0, 0, 100, 24);
    const auto image =
        renderDrawing (100, 24, [&] (juce::Graphics& g) { lf.drawComboBox (g, 100, 24, false, 76, 0, 24, 24, box); });
    EXPECT_TRUE (pixelIs (image, 30, 12, lf.buttonColour));

    const auto pressed =
        renderDrawing (100, 24, [&] (juce::Graphics& g) { lf.drawComboBox (g, 100, 24, true, 76, 0, 24, 24, box); });
    EXPECT_TRUE (pixelIs (pressed, 30, 12, lf.buttonDownColour));
}

TEST_F (TextBoxDrawing, NothingSelectedTextIsHalfTheTextColour)
{
    juce::ComboBox box;
    // The box has no items and no selection, which is the state this prompt text is for.
    box.setTextWhenNothingSelected ("MMMM");
    box.setBounds (0, 0, 160, 30);
    juce::Label label;
    label.setFont (lf.baseFont.withHeight (20.0f));
    // This gives the label the bounds that the last check relies on. By the sizes tested above, a
    // 160 by 30 box gives 133 by 28 at (1, 1).
    lf.positionComboBoxText (box, label);

    const auto image =
        renderDrawing (160, 30, [&] (juce::Graphics& g) { lf.drawComboBoxTextWhenNothingSelected (g, box, label); });
    EXPECT_TRUE (qor::test::coloursMatch (mostOpaquePixel (image), lf.textColour.withMultipliedAlpha (0.5f), 1));
    EXPECT_TRUE (qor::test::everyNonBackgroundPixelInside (image, label.getBounds()));
}

//==============================================================================
// A minimal plug-in and its editor, to hold a combo box as a plug-in would.
class SilentProcessor : public juce::AudioProcessor
{
public:
    const juce::String getName() const override { return "silent"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    // Clearing the buffer makes the output silent whatever came in.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { buffer.clear(); }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    // Returns null in step with hasEditor being false; the popup test constructs its PlainEditor
    // directly.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// Adds nothing to the base class; it gives the popup test a real AudioProcessorEditor to place
// above the combo box.
class PlainEditor : public juce::AudioProcessorEditor
{
public:
    explicit PlainEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) {}
};

TEST_F (TextBoxDrawing, PopupOptionsFitTheBoxAndStayInAPluginEditor)
{
    juce::ComboBox box;
    box.addItem ("Clean", 1);
    box.addItem ("Crunch", 2);
    box.addItem ("Lead", 3);
    box.setSelectedId (2, juce::dontSendNotification);
    box.setSize (140, 24);
    juce::Label label;
    // The label's size differs from the box's on purpose: the item height of 22 must come from the
    // label and the minimum width of 140 from the box.
    label.setSize (100, 22);

    juce::Component panel;
    panel.addAndMakeVisible (box);
    auto options = lf.getOptionsForComboBoxPopupMenu (box, label);
    EXPECT_EQ (options.getTargetComponent(), &box);
    EXPECT_EQ (options.getItemThatMustBeVisible(), 2);
    EXPECT_EQ (options.getMinimumWidth(), 140);
    EXPECT_EQ (options.getMaximumNumColumns(), 1);
    EXPECT_EQ (options.getStandardItemHeight(), 22);
    // The box already has a parent, the panel, so null here shows that an ordinary parent is not
    // taken as the popup's parent.
    EXPECT_EQ (options.getParentComponent(), nullptr);

    // The editor keeps a reference to the processor, so the processor is declared first and
    // outlives it.
    SilentProcessor processor;
    PlainEditor editor (processor);
    editor.addAndMakeVisible (panel);
    options = lf.getOptionsForComboBoxPopupMenu (box, label);
    // The editor is now the box's grandparent, so the search has to go past the panel to find it.
    EXPECT_EQ (options.getParentComponent(), &editor);
    // The panel is a local that the editor does not own, so it is detached before either is
    // destroyed.
    editor.removeChildComponent (&panel);
}
} // namespace
