/*
 * Keeps a hover and a pressed flag from the mouse callbacks and turns them into the look of the
 * box in paint. Presses, releases and the popup still go on to the JUCE base class, which does the
 * real work of the box.
 */
#include "common/ui/widgets/AppComboBox.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
void AppComboBox::mouseEnter (const juce::MouseEvent&)
{
    mouseOver = true;
    repaint();
}

void AppComboBox::mouseExit (const juce::MouseEvent&)
{
    mouseOver = false;
    repaint();
}

void AppComboBox::mouseDown (const juce::MouseEvent& event)
{
    // The pressed look follows the same rule as the base class's own button state.
    buttonDown = isEnabled() && ! event.mods.isPopupMenu();
    juce::ComboBox::mouseDown (event);
}

void AppComboBox::mouseUp (const juce::MouseEvent& event)
{
    buttonDown = false;
    repaint();
    juce::ComboBox::mouseUp (event);
}

void AppComboBox::showPopup()
{
    mouseOver = false;
    repaint();
    juce::ComboBox::showPopup();
}

juce::Label* AppComboBox::findLabel() const
{
    // The base class keeps its label private, so it is found as the first child of that type.
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

void AppComboBox::paint (juce::Graphics& g)
{
    auto* label = findLabel();
    // The label's right edge splits text from button: in a box 200 wide with a label ending at
    // 170, the button area is 30 wide. Without a label it has no width.
    const auto labelRight = label != nullptr ? label->getRight() : getWidth();

    if (auto* lf = getAppLookAndFeel())
        lf->drawComboBoxBackground (g, getWidth(), getHeight(), buttonDown, mouseOver, labelRight, 0,
                                    getWidth() - labelRight, getHeight(), *this);
    else
        getLookAndFeel().drawComboBox (g, getWidth(), getHeight(), buttonDown, labelRight, 0,
                                       getWidth() - labelRight, getHeight(), *this);

    // The hint is drawn only over an empty label that is not being edited, so it cannot overlap
    // real text.
    if (label == nullptr || getTextWhenNothingSelected().isEmpty() || label->getText().isNotEmpty()
        || label->isBeingEdited())
        return;

    const auto textColour = findColour (juce::ComboBox::textColourId);
    const auto font = label->getFont();
    const auto area = label->getBounds().reduced (2, 1);
    // Halves the alpha the colour already has: an opaque 255 becomes 128.
    g.setColour (textColour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (textColour.getAlpha() * 0.5f))));
    g.setFont (font);
    // Allows as many lines as fit whole, but at least one: a label 40 high with a font 15 high
    // gets two.
    g.drawFittedText (getTextWhenNothingSelected(), area, label->getJustificationType(),
                      juce::jmax (1, (int) ((float) label->getHeight() / font.getHeight())), 0.0f);
}
} // namespace cmn
