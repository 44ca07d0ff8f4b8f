// Text editors, labels and combo boxes. Drawn in JUCE's classic style for now, so that every widget
// stays usable until the family gets the program's own drawing.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
void BaseLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& textEditor)
{
    fallback->fillTextEditorBackground (g, width, height, textEditor);
}

void BaseLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& textEditor)
{
    fallback->drawTextEditorOutline (g, width, height, textEditor);
}

juce::CaretComponent* BaseLookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    return fallback->createCaretComponent (keyFocusOwner);
}

void BaseLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isMouseButtonDown, int buttonX,
                                    int buttonY, int buttonW, int buttonH, juce::ComboBox& comboBox)
{
    fallback->drawComboBox (g, width, height, isMouseButtonDown, buttonX, buttonY, buttonW, buttonH, comboBox);
}

juce::Font BaseLookAndFeel::getComboBoxFont (juce::ComboBox& comboBox)
{
    return fallback->getComboBoxFont (comboBox);
}

juce::Label* BaseLookAndFeel::createComboBoxTextBox (juce::ComboBox& comboBox)
{
    return fallback->createComboBoxTextBox (comboBox);
}

void BaseLookAndFeel::positionComboBoxText (juce::ComboBox& comboBox, juce::Label& label)
{
    fallback->positionComboBoxText (comboBox, label);
}

juce::PopupMenu::Options BaseLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& comboBox, juce::Label& label)
{
    return fallback->getOptionsForComboBoxPopupMenu (comboBox, label);
}

void BaseLookAndFeel::drawComboBoxTextWhenNothingSelected (juce::Graphics& g, juce::ComboBox& comboBox,
                                                           juce::Label& label)
{
    fallback->drawComboBoxTextWhenNothingSelected (g, comboBox, label);
}

void BaseLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    fallback->drawLabel (g, label);
}

juce::Font BaseLookAndFeel::getLabelFont (juce::Label& label)
{
    return fallback->getLabelFont (label);
}

juce::BorderSize<int> BaseLookAndFeel::getLabelBorderSize (juce::Label& label)
{
    return fallback->getLabelBorderSize (label);
}
} // namespace cmn
