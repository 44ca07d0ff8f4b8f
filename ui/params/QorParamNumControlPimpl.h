#pragma once

// The knob's state and its value bubble, shared by the knob's two source files (behaviour and
// painting) and the tests; the knob's owners use QorParamNumControl.h only.

#include "common/core/ListenerList.h"
#include "common/ui/lookandfeel/CachedDropShadowEffect.h"
#include "common/ui/lookandfeel/ResourceImage.h"
#include "common/ui/lookandfeel/TransformedImageCache.h"
#include "ui/params/QorParamNumControl.h"
#include "ui/params/QorParamNumControlLabel.h"

#include <memory>

namespace qor
{
class QorParamNumControl::Pimpl : private juce::AsyncUpdater,
                                  private juce::Label::Listener,
                                  private juce::Value::Listener
{
public:
    /** The value bubble: one for the whole process, pointing at the knob that made it, showing
        (and taking) the value with the suffix. Hidden by its timer after the mouse-up or after its
        editor closed; deleted with its knob. */
    class PopupDisplayComponent : public juce::Component,
                                  private juce::Timer,
                                  private juce::Label::Listener
    {
    public:
        static constexpr int distanceFromTarget = 15;
        static constexpr int arrowLength = 10;

        explicit PopupDisplayComponent (QorParamNumControl& owner);
        ~PopupDisplayComponent() override;

        /** The knob's value text (with suffix), placed again and repainted. */
        void updateFromOwner();
        /** Places the bubble so that its arrow tip touches the knob: above when there is at least
            as much room above as below, else below. */
        void updatePosition();
        void startHideTimer();

        QorParamNumControl& getOwner() const noexcept { return owner; }
        juce::Label& getLabel() noexcept { return label; }
        juce::Rectangle<int> getContent() const noexcept { return content; }
        juce::Point<int> getArrowTip() const noexcept { return arrowTip; }
        /** The content size: as wide as "20000" with the suffix (plus the suffix again) and 40,
            whatever the value; two font heights high. */
        juce::Rectangle<int> getContentSize() const;

        void paint (juce::Graphics& g) override;
        void resized() override;
        void mouseUp (const juce::MouseEvent& e) override;
        bool canModalEventBeSentToComponent (const juce::Component* target) override;

    private:
        void timerCallback() override;
        void labelTextChanged (juce::Label* changed) override;
        void editorShown (juce::Label* shown, juce::TextEditor& editor) override;
        void editorHidden (juce::Label* hidden, juce::TextEditor& editor) override;

        QorParamNumControl& owner;
        cmn::AppLabel label;
        juce::Font font;
        juce::Rectangle<int> content;
        juce::Point<int> arrowTip;
        cmn::CachedDropShadowEffect shadow;

        JUCE_DECLARE_NON_COPYABLE (PopupDisplayComponent)
    };

    /** The one bubble of the process (null when none is shown). */
    static PopupDisplayComponent* getPopupDisplay();
    /** Replaces any bubble by a new one for this knob. */
    void showPopupDisplay();
    /** Deletes the bubble, whichever knob made it. */
    static void deletePopupDisplay();
    /** The bubble when this knob made it, else null. */
    PopupDisplayComponent* getOwnPopupDisplay() const;

    explicit Pimpl (QorParamNumControl& owner);
    ~Pimpl() override;

    double constrainedValue (double value) const noexcept;
    void setRange (double newMinimum, double newMaximum, double newInterval);
    void setValue (double newValue, juce::NotificationType notification);
    void updateText();
    void triggerChangeMessage (juce::NotificationType notification);
    void sendDragStart();
    void sendDragEnd();
    /** Calls the knob's hook, then (unless the hook deleted the knob) every listener. */
    void sendDragNotification (void (QorParamNumControl::*hook)(),
                               void (QorParamNumControl::Listener::*call) (QorParamNumControl*));

    void lookAndFeelChanged();
    void layout();
    void updateTextBoxEnablement();

    void mouseDown (const juce::MouseEvent& e);
    void mouseDrag (const juce::MouseEvent& e);
    void mouseUp (const juce::MouseEvent& e);
    bool mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel);
    void modifierKeysChanged (const juce::ModifierKeys& modifiers);
    bool isAbsoluteDragMode (juce::ModifierKeys modifiers) const;
    void handleAbsoluteDrag (const juce::MouseEvent& e);
    void handleVelocityDrag (const juce::MouseEvent& e);
    void restoreMouseIfHidden();

    /** Opens a drag gesture for its lifetime (wheel steps, typed values, mouse drags). */
    struct ScopedDrag
    {
        explicit ScopedDrag (Pimpl& p) : pimpl (p) { pimpl.sendDragStart(); }
        ~ScopedDrag() { pimpl.sendDragEnd(); }
        Pimpl& pimpl;
    };

    QorParamNumControl& owner;
    juce::Slider::SliderStyle style = juce::Slider::RotaryHorizontalVerticalDrag;
    cmn::ListenerList<QorParamNumControl::Listener> listeners;
    juce::Value currentValue;
    double lastCurrentValue = 0.0;
    double minimum = 0.0, maximum = 10.0, interval = 0.0;
    double valueWhenLastDragged = 0.0, valueOnMouseDown = 0.0;
    double velocityModeSensitivity = 1.0, velocityModeOffset = 0.0;
    int velocityModeThreshold = 1;
    float rotaryStartAngle = juce::MathConstants<float>::pi * 1.2f;
    float rotaryEndAngle = juce::MathConstants<float>::pi * 2.8f;
    juce::Point<float> mouseDragStartPos, mousePosWhenLastDragged;
    int sliderRegionStart = 0, sliderRegionSize = 1;
    int pixelsForFullDragExtent = 250;
    juce::Time lastMouseWheelTime;
    juce::Rectangle<int> sliderRect;
    std::unique_ptr<ScopedDrag> currentDrag;
    juce::Slider::TextEntryBoxPosition textBoxPos = juce::Slider::TextBoxLeft;
    juce::String textSuffix;
    int numDecimalPlaces = 7;
    int textBoxWidth, textBoxHeight;
    bool showSuffixInTextBox = true;
    bool editableText = true;
    bool userKeyOverridesVelocity = true;
    bool popupDisplayEnabled = false;
    bool useDragEvents = false;
    bool scrollWheelEnabled = true;
    bool snapsToMousePos = true;
    std::unique_ptr<QorParamNumControlLabel> valueBox;
    juce::Component* parentForPopupDisplay = nullptr;
    /** The cap picture, shared by the live knobs: decoded with the first, released with the
        last; without image when the resource does not decode (the cap is then not drawn). */
    cmn::ResourceImage knobCap { knobCapPicture };
    /** The cap scaled to this knob's size, kept between paints. */
    cmn::TransformedImageCache scaledCap { 128u * 1024u };

private:
    void handleAsyncUpdate() override;
    void labelTextChanged (juce::Label* label) override;
    void valueChanged (juce::Value& value) override;

    JUCE_DECLARE_NON_COPYABLE (Pimpl)
};
} // namespace qor
