#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace cmn
{
/** The body of a small dialog: a content area that a subclass lays out and, under it, a centred
    row of equally wide buttons sized from the look-and-feel's units. Up to six buttons map to
    the hooks below; Return presses the default button; a button that acted closes the enclosing
    dialog (dialog window, call-out or full-client dialog) with result 0.

    A subclass fills the slots it needs, listens to them, adds them as children and lists the
    ones of the row in `rowButtons`. [message] */
class AppDialogPanel : public juce::Component, public juce::Button::Listener
{
public:
    /** Where the row's buttons go for a panel width: the width widened to fit the row, and each
        button's bounds with y = 0 at the row's top. A pure function of its arguments. */
    struct ButtonRow
    {
        int width = 0;
        int buttonHeight = 0;
        int gap = 0;
        int margin = 0;
        std::vector<juce::Rectangle<int>> buttons;
    };

    /** The row of numButtons for a wished width, with unit height u and unit width w. */
    static ButtonRow layoutButtonRow (int width, int numButtons, int u, int w);

    explicit AppDialogPanel (const juce::String& name);
    ~AppDialogPanel() override;

    /** Lays out the content and the button row for a width; returns the panel's size. The creator
        of a dialog calls it with getPreferredContentWidth() and gives the panel that size. */
    juce::Point<int> updateLayout (int width);

    void buttonClicked (juce::Button* button) override;
    virtual int getPreferredContentWidth() { return 300; }
    /** Places the content for a width; returns its width and height. */
    virtual juce::Point<int> layoutContent (int width) { return { width, 0 }; }
    /** Gates the first and second buttons. */
    virtual bool isInputValid() { return true; }
    virtual void firstButtonClicked() {}
    virtual void secondButtonClicked() {}
    virtual void thirdButtonClicked() {}
    virtual void fourthButtonClicked() {}
    /** The fifth and the sixth button both end here. */
    virtual void lastButtonsClicked() {}

    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

protected:
    /** Closes the dialog this panel sits in with result 0. */
    void closeDialog();

    // Declared in slot order, so the last is deleted first.
    std::unique_ptr<juce::Button> firstButton, secondButton, thirdButton, fourthButton, fifthButton, sixthButton;
    /** The button that Return presses; not owned, may be null. */
    juce::Button* defaultButton = nullptr;
    /** The buttons of the row, in order; not owned. */
    std::vector<juce::Button*> rowButtons;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppDialogPanel)
};
} // namespace cmn
