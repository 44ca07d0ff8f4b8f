#pragma once

#include "common/ui/widgets/AppComboBox.h"
#include "ui/params/QorEffectsTree.h"

namespace qor
{
/**
    The drop-down of a controllers tree row: "(none)" (id 10000) and "Control 1" to "Control 8"
    (ids 1 to 8 for slots 0 to 7), each telling on its first line what the slot drives in the
    working preset and on its second which MIDI controllers are mapped to that command. It draws
    its two lines itself (the combo box's label stays hidden), shows only its text while idle (an
    unbound row shows nothing until the mouse is over it), and opens a popup of two-line rows.
    Selected id 0 means the row has no binding. Message thread only.
*/
class QorEffectsTree::ControllerSelector : public cmn::AppComboBox
{
public:
    class MidiMenuComponent;

    static constexpr int noneId = 10000;
    /** With test lines on, "controller item <id> x y w h" is written for each row of the popup
        this long after it opened, when the menu lets a click choose. */
    static constexpr int popupRowsTakeClicksMs = 300;

    explicit ControllerSelector (ParamTreeItem& item);
    ~ControllerSelector() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    /** Selects the row first (with notification: the chain follows), then shows the two-line
        rows; a chosen item becomes the selection, announced asynchronously. */
    void showPopup() override;

    /** The main line in textFont at the bottom of the upper part and the second line in smallFont
        under it; one line centred vertically without a second line. */
    void drawTexts (juce::Graphics& g, int x, int y, int w, int h, const juce::String& mainText,
                    const juce::String& secondText) const;
    static void drawTexts (juce::Graphics& g, const juce::Font& mainFont, const juce::Font& secondFont, int x, int y,
                           int w, int h, const juce::String& first, const juce::String& second);

    /** The display lines; set by the row's updateSelector. */
    void setDisplayText (const juce::String& text);
    const juce::String& getMainText() const noexcept { return mainText; }
    const juce::String& getSecondText() const noexcept { return secondText; }

    const juce::Font& getTextFont() const noexcept { return textFont; }
    const juce::Font& getSmallFont() const noexcept { return smallFont; }
    ParamTreeItem& getItem() const noexcept { return item; }

    /** Drawn with its hover look: the popup is open, or the mouse is over it or presses it while
        it is enabled. */
    bool isHot() const;
    /** Our popup is showing. */
    bool isOwnPopupOpen() const noexcept { return popupOpen; }

private:
    void updateFonts();
    void hideLabel();
    void popupClosed (int result);

    ParamTreeItem& item;
    juce::Font textFont;
    juce::Font smallFont;
    juce::String mainText;
    juce::String secondText;
    bool popupOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerSelector)
};

/** One row of the selector's popup: a tick column and the item's two lines. */
class QorEffectsTree::ControllerSelector::MidiMenuComponent : public juce::PopupMenu::CustomComponent
{
public:
    MidiMenuComponent (ControllerSelector& selector, const juce::String& mainText, const juce::String& secondText,
                       bool ticked);
    ~MidiMenuComponent() override;

    void paint (juce::Graphics& g) override;
    /** The look-and-feel's menu item size for the main line at round (1.7 u), or at
        round (round (1.7 u) * 1.25) with a second line. */
    void getIdealSize (int& idealWidth, int& idealHeight) override;

    const juce::String& getMainText() const noexcept { return mainText; }
    const juce::String& getSecondText() const noexcept { return secondText; }
    bool isTicked() const noexcept { return ticked; }

private:
    juce::Font textFont, smallFont; // the selector's, copied: the popup may outlive it
    const juce::String mainText;
    const juce::String secondText;
    const bool ticked;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMenuComponent)
};
} // namespace qor
