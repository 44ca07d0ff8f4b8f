#pragma once

#include "ui/params/QorEffectEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qor
{
class QorParamEditorEnum;
class QorParamEditorMemBlock;
class QorParamEditorNum;

/** The common part of the panels whose main setting is picked from a list (an impulse, a cabinet
    model, a chorus mode, a phaser model): the selector parameter keeps its list editor, but the
    list draws a small light-green screen on the panel picture instead of itself (a left click on
    it opens nothing), and three picture buttons sit beside it: previous and next step through
    the list and change the sound at once (each greyed out at its end of the list), open drops
    the list down at the button. With the effect off the screen dims.

    The selector is an enumeration list, or on the impulse panel the impulse list. Previous
    selects index 0 from index 0 or 1, else i - 1; next min (i + 1, n - 1), each by the item's id
    with an asynchronous notification, so that the edit reaches the owner like a choice in the
    list. The screen follows every change of the selector (and of the knobs a subclass watches),
    whoever made it: the player, an undo or a controller.

    With QOR_TEST_EVENTS set, "selector display <first line of the screen>" is written whenever the
    screen's first line changes, and the layout lines name the buttons "prev", "next" and
    "open". [message] */
class QorSelectorDisplayEditor : public QorEffectEditor,
                                 private juce::Value::Listener,
                                 private juce::ComboBox::Listener
{
public:
    /** The screen's colour for lines and texts, and the veil over it while the effect is off. */
    static constexpr juce::uint32 displayColour = 0xff90ee90;
    static constexpr juce::uint8 displayAlpha = 0xbf;
    static constexpr juce::uint8 offVeilAlpha = 0x99;

    QorSelectorDisplayEditor (QorEffectEditorOwner& owner, std::shared_ptr<QorEffectInfo> effect);
    ~QorSelectorDisplayEditor() override;

    /** The selector's parameter editor for every parameter at the selector's index, a knob for
        every other one (adjustKnob may change it), then the three buttons and the subclass's
        extras; the screen is filled at once. */
    void createControls() override;
    /** The base's footswitch and lamp, a repaint of the selector where the subclass asks for it,
        then updateDisplay. */
    void updateOnOffButtons() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The buttons' enabled states and the screen's texts from the selector (and the knobs). */
    void updateDisplay();
    /** What previous and next do. */
    void selectPrevious();
    void selectNext();
    /** Drops the selector's list down at the open button. */
    void openList();

    ImageStripeButton* getPreviousButton() const noexcept { return previousButton.get(); }
    ImageStripeButton* getNextButton() const noexcept { return nextButton.get(); }
    ImageStripeButton* getOpenButton() const noexcept { return openButton.get(); }
    /** The selector's editor; null when the effect has no parameter at the selector's index. */
    QorParamEditorBase* getSelectorEditor() const noexcept;
    /** The list the screen is drawn on; null without a selector editor. */
    juce::ComboBox* getSelectorControl() const noexcept;
    /** The screen's first line as it shows now (the impulse, model or mode). */
    virtual juce::String getDisplayFirstLine() const = 0;
    /** Whether the effect is on (its on value above 0.5); the screen dims while it is not. */
    bool isEffectOn() const noexcept;

protected:
    /** The index of the parameter the screen shows. */
    virtual int getSelectorParameter() const = 0;
    /** Whether the selector is the impulse list (else an enumeration list). */
    virtual bool isImpulseSelector() const { return false; }
    /** Whether a change makes the selector repaint (the impulse and cabinet screens). */
    virtual bool repaintsSelectorOnChange() const { return true; }
    /** Lets a subclass change a knob it made for one of the other parameters. */
    virtual void adjustKnob (const std::shared_ptr<QorParamEditorNum>& /*knob*/) {}
    /** Makes the subclass's own extra buttons, after the three. */
    virtual void createExtras() {}
    /** The subclass's texts (and lamps) from the current values. */
    virtual void updateTexts() = 0;
    /** The selector's position (index, count) for the buttons' states: the list's selected
        index and item count, or on the impulse panel the first ticked stored impulse and the
        number of stored impulses. */
    virtual std::pair<int, int> getListPosition() const;
    /** What previous (forward false) and next select: here the enumeration list's rule. */
    virtual void step (bool forward);
    /** Draws the screen into the selector's area, w by h. */
    virtual void paintDisplay (juce::Graphics& g, int w, int h) = 0;
    /** Sets the fonts from the selector editor's height (hasSelector false: the defaults). */
    virtual void updateFonts (int selectorHeight, bool hasSelector) = 0;
    /** Places the three buttons, then placeExtras, then the fonts. */
    void resizedExtras() override;
    virtual void placeExtras() {}

    /** The screen's colour, and the veil drawn over the whole screen while the effect is off. */
    static juce::Colour getDisplayColour() { return juce::Colour (displayColour).withAlpha (displayAlpha); }
    void paintOffVeil (juce::Graphics& g, int w, int h) const;
    /** One text fitted into the whole screen, centred, in at most two lines; then the veil. */
    void paintSingleText (juce::Graphics& g, int w, int h, const juce::String& text, const juce::Font& font) const;
    /** The value text of the enumeration selector; empty without one. */
    juce::String getSelectedText() const;
    /** The cabinet screens' two lines and lower part, split at s: "Pos.:" and "Dist.:" in the
        label font at the top left of each half, the position and distance centred in the value
        font. */
    static void paintMicrophoneRow (juce::Graphics& g, int w, int h, int s, const juce::Font& labelFont, const juce::Font& valueFont,
                                    const juce::String& position, const juce::String& distance);
    /** The look-and-feel's bold and base fonts at a height. */
    static juce::Font boldFontOfHeight (float height);
    static juce::Font baseFontOfHeight (float height);
    /** Watches a knob editor's value, whoever sets it: the screen follows. */
    void followKnob (const std::shared_ptr<QorParamEditorBase>& editor);

    std::shared_ptr<QorParamEditorEnum> enumSelector;
    std::shared_ptr<QorParamEditorMemBlock> impulseSelector;
    std::unique_ptr<ImageStripeButton> previousButton;
    std::unique_ptr<ImageStripeButton> nextButton;
    std::unique_ptr<ImageStripeButton> openButton;

private:
    void valueChanged (juce::Value& value) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void stopFollowing();

    std::vector<std::shared_ptr<QorParamEditorBase>> followedKnobs;
    juce::String reportedLine;
    bool reportedOnce = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorSelectorDisplayEditor)
};
} // namespace qor
