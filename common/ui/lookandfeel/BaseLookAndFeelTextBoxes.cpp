// Text editors, labels and combo boxes: input fields in fieldColour with a state outline, labels
// that turn into fields on the aquamarine marker, flat combo boxes with a chevron.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/LookAndFeelDetail.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace cmn
{
using lookAndFeelDetail::fieldMarkerColour;
namespace
{

// Shared by text editors and field-like labels so that their outlines match: 60 % opacity when
// enabled, 20 % when disabled.
juce::uint8 outlineAlpha (bool enabled)
{
    return (juce::uint8) (enabled ? 0x99 : 0x33);
}

void drawFittedLabelText (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                          juce::Rectangle<int> area, const juce::Label& label)
{
    g.setFont (font);
    // As many lines are allowed as fit whole into the area, and at least one: a height of 40 with
    // a 15 px font gives 2. Text that is too long may be squeezed down to the label's minimum
    // horizontal scale.
    g.drawFittedText (text, area, label.getJustificationType(),
                      juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                      label.getMinimumHorizontalScale());
}
} // namespace

void BaseLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (fieldColour);
    g.fillRect (0, 0, width, height);
}

void BaseLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& textEditor)
{
    const bool enabled = textEditor.isEnabled();
    // The accent outline marks a field that can take typing now. A read-only or disabled editor
    // keeps the ordinary outline even with the focus, and focus on a child component counts as
    // well.
    const bool active = textEditor.hasKeyboardFocus (true) && ! textEditor.isReadOnly() && enabled;
    g.setColour ((active ? accentColour : buttonOutlineColour).withAlpha (outlineAlpha (enabled)));
    g.drawRect (0, 0, width, height, 1);
}

juce::CaretComponent* BaseLookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    return new juce::CaretComponent (keyFocusOwner);
}

void BaseLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isMouseButtonDown, int buttonX,
                                    int buttonY, int buttonW, int buttonH, juce::ComboBox& comboBox)
{
    // Stock boxes have no hover look; the program's own box passes its hover state itself.
    drawComboBoxBackground (g, width, height, isMouseButtonDown, false, buttonX, buttonY, buttonW, buttonH, comboBox);
}

juce::Font BaseLookAndFeel::getComboBoxFont (juce::ComboBox& comboBox)
{
    // The font shrinks with low boxes but does not grow beyond baseFont. A box 16 px high allows
    // at most 13.6.
    return baseFont.withHeight (juce::jmin (0.85f * (float) comboBox.getHeight(), baseFont.getHeight()));
}

juce::Label* BaseLookAndFeel::createComboBoxTextBox (juce::ComboBox&)
{
    auto* label = new juce::Label();
    const auto* appLookAndFeel = getAppLookAndFeel();
    // Prefers the base font of the look-and-feel that getAppLookAndFeel finds and falls back to
    // this object's own. positionComboBoxText sets the font again, to suit the box's height.
    label->setFont (appLookAndFeel != nullptr ? appLookAndFeel->baseFont : baseFont);
    // Clicks on the text reach the box, which opens its popup.
    label->setInterceptsMouseClicks (false, false);
    return label;
}

void BaseLookAndFeel::positionComboBoxText (juce::ComboBox& comboBox, juce::Label& label)
{
    const auto width = comboBox.getWidth();
    const auto height = comboBox.getHeight();
    // Leaves a roughly square space on the right for the arrow. A 120 x 24 box gets a label 99
    // wide and 22 high at (1, 1), which ends at x = 100 and leaves 20 px.
    label.setBounds (1, 1, width - height + 3, height - 2);
    label.setFont (getComboBoxFont (comboBox));
}

juce::PopupMenu::Options BaseLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& comboBox, juce::Label& label)
{
    // The selected item is kept in view, the menu is at least as wide as the box, and its rows
    // take the height of the box's text label.
    auto options = juce::PopupMenu::Options()
                       .withTargetComponent (&comboBox)
                       .withItemThatMustBeVisible (comboBox.getSelectedId())
                       .withMinimumWidth (comboBox.getWidth())
                       .withMaximumNumColumns (1)
                       .withStandardItemHeight (label.getHeight());

    // Inside a plug-in editor the menu stays within the editor's window.
    if (auto* editor = comboBox.findParentComponentOfClass<juce::AudioProcessorEditor>())
        options = options.withParentComponent (editor);
    return options;
}

void BaseLookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& comboBox,
                                                           juce::Label& label)
{
    g.setColour (textColour.withMultipliedAlpha (0.5f));
    const auto font = label.getLookAndFeel().getLabelFont (label);
    // The box does the painting here, so the area comes from getBounds, the label's place within
    // the box. drawLabel paints in the label's own coordinates and uses getLocalBounds instead.
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getBounds());
    drawFittedLabelText (g, comboBox.getTextWhenNothingSelected(), font, area, label);
}

void BaseLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto width = label.getWidth();
    const auto height = label.getHeight();
    const bool enabled = label.isEnabled();

    // Returns before any text is drawn, as otherwise the label's text would appear along with the
    // editor's.
    if (label.isBeingEdited())
    {
        // The editor draws the field; the label only frames it.
        if (enabled)
        {
            g.setColour (frameColour);
            g.drawRect (0, 0, width, height, 1);
        }
        return;
    }

    // The background colour id serves as a switch, not as a paint: a label set to the marker
    // colour is drawn as an input field in fieldColour. Any other background colour set on a label
    // is ignored here.
    if (label.findColour (juce::Label::backgroundColourId) == juce::Colour (fieldMarkerColour))
    {
        g.setColour (fieldColour);
        g.fillRect (0, 0, width, height);
        g.setColour ((label.hasKeyboardFocus (true) ? accentColour : buttonOutlineColour)
                         .withAlpha (outlineAlpha (enabled)));
        g.drawRect (0, 0, width, height, 1);
    }

    // A text colour set on the label itself is used as it is, even when the label is disabled.
    // Only the default colour is dimmed.
    if (label.isColourSpecified (juce::Label::textColourId))
        g.setColour (label.findColour (juce::Label::textColourId));
    else
        g.setColour (enabled ? textColour : textColour.withMultipliedAlpha (0.5f));

    const auto font = getLabelFont (label);
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    drawFittedLabelText (g, label.getText(), font, area, label);
}

juce::Font BaseLookAndFeel::getLabelFont (juce::Label& label)
{
    const auto font = label.getFont();
    // Keeps the label's own typeface and style and only caps the height: a label 20 px high allows
    // 17, and smaller fonts stay as they are.
    return font.withHeight (juce::jmin (0.85f * (float) label.getHeight(), font.getHeight()));
}

juce::BorderSize<int> BaseLookAndFeel::getLabelBorderSize (juce::Label& label)
{
    return label.getBorderSize();
}
} // namespace cmn
