#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** A combo box that lights up under the mouse and draws its body with the application's
    default look-and-feel; the hint for "nothing selected" is drawn at half the text alpha. */
class AppComboBox : public juce::ComboBox
{
public:
    using juce::ComboBox::ComboBox;

    bool isMouseOverBox() const noexcept { return mouseOver; }

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    /** The open popup takes over the hover look at once. */
    void showPopup() override;

protected:
    /** For a subclass that shows its own popup: the box loses its hover look as the popup opens. */
    void clearMouseOver() noexcept { mouseOver = false; }

private:
    juce::Label* findLabel() const;

    bool mouseOver = false;
    bool buttonDown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppComboBox)
};
} // namespace cmn
