#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qor
{
class QorParamNumControlLabel;

/** The knob that edits one numeric parameter: a value inside a range with a step, drag gestures
    reported as start, live values and end, a text box that shows and takes the value, and the
    process-wide value bubble shown while dragging. It behaves like a framework slider with these
    differences: a pop-up-menu click goes to the parameter editor around it (no own menu, no
    double-click reset), the keyboard is ignored, ctrl, alt or command switch to the speed-dependent
    drag, the text conversion has a with-suffix flag and a one-based display, the text box comes
    from createTextBox and sits beside the knob square, and the knob is painted in code over one
    shared cap picture (or by the paint hook). [message]

    Two drag styles are used: juce::Slider::RotaryHorizontalVerticalDrag (right or up raises) and
    juce::Slider::LinearVertical. Text box positions: NoTextBox, TextBoxLeft (until the owner sets
    one) and TextBoxRight. */
class QorParamNumControl : public juce::Component,
                           public juce::SettableTooltipClient
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void numControlValueChanged (QorParamNumControl* control) = 0;
        virtual void numControlDragStarted (QorParamNumControl* control) = 0;
        virtual void numControlDragEnded (QorParamNumControl* control) = 0;
    };

    enum class DragMode
    {
        notDragging,
        absoluteDrag,
        velocityDrag
    };

    class Pimpl;

    /** The built-in picture of the knob cap. */
    static constexpr int knobCapPicture = 33;

    QorParamNumControl();
    ~QorParamNumControl() override;

    //==============================================================================
    /** Stores a new range and step; derives the decimal places from the step and re-applies the
        current value (snapped and clamped) without notification. */
    void setRange (double newMinimum, double newMaximum, double newInterval);
    double getMinimum() const noexcept;
    double getMaximum() const noexcept;
    double getInterval() const noexcept;
    int getNumDecimalPlacesToDisplay() const noexcept;

    /** Constrains the value into the range and onto the step. When it differs from the value last
        accepted: refreshes the text box and the bubble, repaints, and for any notification but none
        calls valueChanged and then the listeners (at once when synchronous, else from the
        asynchronous update). */
    void setValue (double newValue, juce::NotificationType notification = juce::sendNotificationAsync);
    double getValue() const;
    /** The value the knob is drawn for and changes are measured from. */
    double getLastAcceptedValue() const noexcept;
    juce::Value& getValueObject() noexcept;

    void setSliderStyle (juce::Slider::SliderStyle newStyle);
    juce::Slider::SliderStyle getSliderStyle() const noexcept;

    void setTextBoxStyle (juce::Slider::TextEntryBoxPosition position, bool isReadOnly, int width, int height);
    juce::Slider::TextEntryBoxPosition getTextBoxPosition() const noexcept;
    void setTextValueSuffix (const juce::String& suffix);
    juce::String getTextValueSuffix() const;
    void setSuffixInTextBox (bool shouldShow);

    /** The bubble while dragging: a child of parent, or a temporary desktop window without one. */
    void setPopupDisplayEnabled (bool shouldShowOnMouseDrag, juce::Component* parent);
    bool isPopupDisplayEnabled() const noexcept;
    /** The bubble's parent; null for a desktop window. */
    juce::Component* getPopupDisplayParent() const noexcept;

    void setScrollWheelEnabled (bool enabled);
    void setVelocityModeParameters (double sensitivity, int threshold, double offset, bool userCanPressKeyToSwapMode);

    /** Adding a listener that is already registered does nothing. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Where the knob or slot is drawn (set by the layout), and the text box, if any. */
    juce::Rectangle<int> getSliderRect() const noexcept;
    QorParamNumControlLabel* getTextBox() const noexcept;

    /** The look-and-feel's base font (the embedded face's while a plain look-and-feel is the
        default): the knob's text box, its bubble and the parameter editors start from it. */
    static juce::Font getBaseFont();

    /** The value bubble of the process, if one is shown, with the knob that owns it. */
    static juce::Component* getValueBubble();
    static QorParamNumControl* getValueBubbleOwner();
    static juce::Label* getValueBubbleLabel();
    /** The bubble's content rectangle and arrow tip, in its own coordinates. */
    static juce::Rectangle<int> getValueBubbleContent();
    static juce::Point<int> getValueBubbleArrowTip();

    //==============================================================================
    virtual void startedDragging() {}
    virtual void stoppedDragging() {}
    virtual void valueChanged() {}
    virtual double getValueFromText (const juce::String& text) const;
    virtual juce::String getTextFromValue (double value, bool withSuffix) const;
    virtual double proportionOfLengthToValue (double proportion) const;
    virtual double valueToProportionOfLength (double value) const;
    virtual double snapValue (double attemptedValue, DragMode dragMode) const;
    /** Makes the text box; the knob owns it and listens to it. */
    virtual QorParamNumControlLabel* createTextBox();

    //==============================================================================
    /** The value arc's colour; alpha 0 selects the default. */
    juce::Colour arcColour { 0x00000000 };
    /** Integer values of 0 and above show one higher, and typed numbers read one lower. */
    bool oneBasedDisplay = false;
    /** The arc grows from 12 o'clock instead of from the scale's start. */
    bool bipolar = false;
    /** When set and it returns true the knob paints nothing else (a picture strip's frame). */
    std::function<bool (juce::Graphics&)> paintHook;
    int bubbleHideDelayMs = 2000;
    /** The bubble's outline when fully opaque (else the look-and-feel's frame colour). */
    juce::Colour bubbleOutlineColour { 0x00000000 };
    float bubbleOutlineThickness = 1.0f;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    void lookAndFeelChanged() override;
    void colourChanged() override;
    void enablementChanged() override;
    void focusOfChildComponentChanged (FocusChangeType cause) override;

private:
    /** Draws the knob for a proportion into the slider rectangle (the scale, the arc while the
        effect is on, the cap, the pointer and the end marks). */
    void paintKnob (juce::Graphics& g, double proportion);

    std::unique_ptr<Pimpl> pimpl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorParamNumControl)
};
} // namespace qor
