/*
 * Turns mouse drags, the wheel, typed text and outside writes to a juce::Value into one
 * constrained number, and lays out the knob or slot with its text box. The public class mostly
 * forwards to Pimpl, which holds the state and calls back the owner's virtual hooks for text,
 * proportions and snapping. Changes from each of these sources meet in Pimpl::setValue, which
 * rounds and clamps, compares with lastCurrentValue, refreshes the display and then notifies.
 * Hooks and listeners may delete the knob, so several methods hold a SafePointer and check it
 * before going on. A press stores the anchors that later drag events measure from.
 */
#include "ui/params/QorParamNumControl.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/EmbeddedFonts.h"
#include "ui/main/QorBaseEditor.h"
#include "ui/params/QorParamEditorBase.h"
#include "ui/params/QorParamNumControlPimpl.h"

#include <cmath>

namespace qor
{
namespace
{
// testFlags is true when at least one of these is held, so a single key is enough for the
// speed-dependent drag.
constexpr auto velocityModifiers = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier
                                   | juce::ModifierKeys::commandModifier;
} // namespace

//==============================================================================
QorParamNumControl::Pimpl::Pimpl (QorParamNumControl& o)
    : owner (o),
      textBoxWidth (juce::roundToInt (5.33 * cmn::getLookAndFeelUnitWidth())),
      textBoxHeight (juce::roundToInt (1.1 * cmn::getLookAndFeelUnitHeight()))
{
    currentValue.addListener (this);
}

QorParamNumControl::Pimpl::~Pimpl()
{
    // The value object may share its source with others that outlive the knob, so the listener is
    // taken off before the rest is torn down.
    currentValue.removeListener (this);
    // The bubble is shared by the process; it is deleted here only when this knob owns it.
    if (getOwnPopupDisplay() != nullptr)
        deletePopupDisplay();
}

double QorParamNumControl::Pimpl::constrainedValue (double v) const noexcept
{
    // Steps are counted from the minimum, not from zero, and halves round up: with minimum 0 and
    // interval 0.5, 1.3 becomes 1.5. An interval of 0 leaves the value continuous.
    if (interval > 0.0)
        v = minimum + interval * std::floor ((v - minimum) / interval + 0.5);
    // Clamping comes after rounding because rounding can overshoot: in 0 to 10 with interval 4, 10
    // rounds to 12 and is brought back to 10. An empty or inverted range yields the minimum.
    if (v <= minimum || maximum <= minimum)
        return minimum;
    if (v >= maximum)
        return maximum;
    return v;
}

void QorParamNumControl::Pimpl::setRange (double newMinimum, double newMaximum, double newInterval)
{
    if (minimum == newMinimum && maximum == newMaximum && interval == newInterval)
        return;
    minimum = newMinimum;
    maximum = newMaximum;
    interval = newInterval;

    // One decimal place fewer for every trailing zero of the step written with seven decimals.
    numDecimalPlaces = 7;
    // A step of 0.05 gives 500000, whose five trailing zeros leave 2 places; a step of 1 leaves 0.
    // A step of 0 skips the loop and keeps 7 places, since zero would otherwise count as endless
    // trailing zeros.
    if (auto steps = (juce::int64) std::llround (interval * 10000000.0); steps != 0)
        for (; steps % 10 == 0 && numDecimalPlaces > 0; steps /= 10)
            --numDecimalPlaces;

    // The old value may lie outside the new range or between its steps.
    setValue ((double) currentValue.getValue(), juce::dontSendNotification);
    // Needed even when the value stays the same: setValue then returns early, but the number of
    // decimal places may have changed.
    updateText();
}

void QorParamNumControl::Pimpl::setValue (double newValue, juce::NotificationType notification)
{
    newValue = constrainedValue (newValue);
    // The comparison is with the last accepted value, not with currentValue, because an outside
    // write has already changed currentValue by the time valueChanged calls this.
    if (newValue == lastCurrentValue)
        return;

    // Passing true discards a half-typed entry, which would otherwise overwrite the new value when
    // the editor closes.
    if (valueBox != nullptr)
        valueBox->hideEditor (true);
    // Must be stored before currentValue is assigned and before anyone is notified, so that a
    // repeated call with the same value stops at the check above.
    lastCurrentValue = newValue;
    // The value object notifies its listeners (this among them) asynchronously; by then the
    // value is the accepted one and the call changes nothing.
    if ((double) currentValue.getValue() != newValue)
        currentValue = newValue;

    // The display is refreshed before the notification, the last step, because a listener may
    // delete the knob.
    updateText();
    owner.repaint();
    if (auto* bubble = getOwnPopupDisplay())
        bubble->updateFromOwner();
    triggerChangeMessage (notification);
}

void QorParamNumControl::Pimpl::updateText()
{
    if (valueBox == nullptr)
        return;
    const auto text = owner.getTextFromValue ((double) currentValue.getValue(), showSuffixInTextBox);
    if (text != valueBox->getText())
        valueBox->setText (text, juce::dontSendNotification);
}

void QorParamNumControl::Pimpl::triggerChangeMessage (juce::NotificationType notification)
{
    if (notification == juce::dontSendNotification)
        return;
    // valueChanged is a virtual hook that may delete the knob, and this object with it. The hook
    // runs at once even for an asynchronous notification; only the listeners wait.
    juce::Component::SafePointer<QorParamNumControl> alive (&owner);
    owner.valueChanged();
    if (alive == nullptr)
        return;
    if (notification == juce::sendNotificationSync)
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void QorParamNumControl::Pimpl::handleAsyncUpdate()
{
    // When called directly for a synchronous change, this drops an update still pending from an
    // earlier asynchronous one, so the listeners are not called a second time for it.
    cancelPendingUpdate();
    // The list tells when a listener deleted the knob (and with it the list).
    auto* control = &owner;
    listeners.call ([control] (QorParamNumControl::Listener& l) { l.numControlValueChanged (control); });
}

void QorParamNumControl::Pimpl::sendDragStart()
{
    sendDragNotification (&QorParamNumControl::startedDragging, &QorParamNumControl::Listener::numControlDragStarted);
}

void QorParamNumControl::Pimpl::sendDragEnd()
{
    sendDragNotification (&QorParamNumControl::stoppedDragging, &QorParamNumControl::Listener::numControlDragEnded);
}

// The knob's own hook runs before the listeners. Both are passed as member pointers so that start
// and end share the same check for a knob deleted by the hook.
void QorParamNumControl::Pimpl::sendDragNotification (void (QorParamNumControl::*hook)(),
                                                      void (QorParamNumControl::Listener::*call) (QorParamNumControl*))
{
    juce::Component::SafePointer<QorParamNumControl> alive (&owner);
    (owner.*hook)();
    if (alive == nullptr)
        return;
    auto* control = &owner;
    listeners.call ([control, call] (QorParamNumControl::Listener& l) { (l.*call) (control); });
}

void QorParamNumControl::Pimpl::labelTextChanged (juce::Label* label)
{
    if (label != valueBox.get())
        return;
    juce::Component::SafePointer<QorParamNumControl> alive (&owner);
    // The text passes through the owner's virtual conversions, so a one-based display turns a
    // typed 5 into 4 before it is compared and stored.
    const auto newValue = owner.snapValue (owner.getValueFromText (valueBox->getText()), DragMode::notDragging);
    if (newValue != (double) currentValue.getValue())
    {
        // The change is sent synchronously so that listeners hear of it while the ScopedDrag still
        // exists, as they do for a wheel step.
        ScopedDrag drag (*this);
        setValue (newValue, juce::sendNotificationSync);
    }
    // Rejected or clamped input is replaced by the stored value's text.
    if (alive != nullptr)
        updateText();
}

void QorParamNumControl::Pimpl::valueChanged (juce::Value&)
{
    // Reached when the value object changes, including from outside. The box, knob and bubble
    // follow, but neither the hook nor the listeners are called.
    setValue ((double) currentValue.getValue(), juce::dontSendNotification);
}

//==============================================================================
void QorParamNumControl::Pimpl::lookAndFeelChanged()
{
    if (textBoxPos != juce::Slider::NoTextBox)
    {
        // Text and font are read before the old box is destroyed, so the rebuilt box looks the
        // same. The first time there is no box and both come from the defaults.
        const auto previousText = valueBox != nullptr
                                      ? valueBox->getText()
                                      : owner.getTextFromValue ((double) currentValue.getValue(), showSuffixInTextBox);
        const auto font = valueBox != nullptr ? valueBox->getFont() : getBaseFont();
        valueBox.reset();
        valueBox.reset (owner.createTextBox());
        valueBox->setJustificationType (juce::Justification::centred);
        valueBox->setKeyboardType (juce::TextInputTarget::decimalKeyboard);
        owner.addAndMakeVisible (*valueBox);
        valueBox->setFont (font);
        valueBox->setWantsKeyboardFocus (false);
        valueBox->setText (previousText, juce::dontSendNotification);
        valueBox->setTooltip (owner.getTooltip());
        valueBox->addListener (this);
        updateTextBoxEnablement();
    }
    else
    {
        valueBox.reset();
    }
    // The new box has no bounds yet, and without a box the knob can take its space, so the layout
    // has to run again.
    owner.resized();
    owner.repaint();
}

void QorParamNumControl::Pimpl::updateTextBoxEnablement()
{
    // A single click opens the editor. The last argument keeps the typed text when the editor
    // loses focus instead of discarding it.
    if (valueBox != nullptr)
        valueBox->setEditable (editableText && owner.isEnabled(), false, false);
}

void QorParamNumControl::Pimpl::layout()
{
    deletePopupDisplay();

    const auto w = owner.getWidth();
    const auto h = owner.getHeight();
    const auto sideways = textBoxPos == juce::Slider::TextBoxLeft || textBoxPos == juce::Slider::TextBoxRight;
    const auto unitWidth = cmn::getLookAndFeelUnitWidth();
    // Space kept free for the knob: two units of width beside a sideways box, or one unit width of
    // height above or below it.
    const auto minSpaceAcross = sideways ? 2 * unitWidth : 0;
    const auto minSpaceDown = sideways ? 0 : unitWidth;

    juce::Rectangle<int> box;
    auto area = owner.getLocalBounds();
    if (textBoxPos != juce::Slider::NoTextBox)
    {
        // The box shrinks before the knob does: beside a knob 100 wide with a unit width of 12, it
        // gets at most 76. The inner jmax keeps the upper limit from going below 0 in tiny
        // components.
        const auto tbw = juce::jlimit (0, juce::jmax (0, w - minSpaceAcross), textBoxWidth);
        const auto tbh = juce::jlimit (0, juce::jmax (0, h - minSpaceDown), textBoxHeight);
        switch (textBoxPos)
        {
            case juce::Slider::TextBoxLeft:
                box = { 0, (h - tbh) / 2, tbw, tbh };
                // The knob area reaches half the box height under the box: for w = 100 and a box
                // of 60 by 20, it starts at 50 and is 50 wide. The rotary branch below then moves
                // the box clear of the knob square.
                area = { tbw - tbh / 2, 0, juce::jmax (0, w - tbw + tbh / 2), h };
                break;
            case juce::Slider::TextBoxRight:
                box = { w - tbw - 4, (h - tbh) / 2, tbw, tbh };
                area = { 0, 0, juce::jmax (0, w - tbw + tbh / 2), h };
                break;
            case juce::Slider::TextBoxAbove:
                box = { (w - tbw) / 2, 0, tbw, tbh };
                area = { 0, tbh, w, juce::jmax (0, h - tbh) };
                break;
            case juce::Slider::TextBoxBelow:
                box = { (w - tbw) / 2, h - tbh, tbw, tbh };
                area = { 0, 0, w, juce::jmax (0, h - tbh) };
                break;
            case juce::Slider::NoTextBox:
            default:
                break;
        }
    }

    if (style == juce::Slider::LinearVertical)
    {
        // The slot is normally inset by 10 pixels at each end, and by less when the component is
        // under 16 pixels wide or high.
        const auto indent = juce::jmin (8, h / 2, w / 2) + 2;
        area = area.reduced (0, indent);
        sliderRegionStart = area.getY();
        // At least 1, because the drag code divides by it.
        sliderRegionSize = juce::jmax (1, area.getHeight());
    }
    else
    {
        // The largest circle that leaves a 2 pixel margin: an area of 50 by 40 gives a radius of
        // 18, so a square of 36 centred in the area.
        const auto r = juce::jmax (0, juce::jmin (area.getWidth(), area.getHeight()) / 2 - 2);
        const auto side = 2 * r;
        const auto centre = area.toFloat().getCentre();
        area = { juce::roundToInt (centre.x - (float) r), juce::roundToInt (centre.y - (float) r), side, side };
        // The text box keeps half its height away from the knob square.
        if (textBoxPos == juce::Slider::TextBoxLeft)
            box.setX (area.getX() - box.getWidth() - box.getHeight() / 2);
        else if (textBoxPos == juce::Slider::TextBoxRight)
            box.setX (area.getRight() + box.getHeight() / 2);
    }

    sliderRect = area;
    if (valueBox != nullptr)
        valueBox->setBounds (box);
}

//==============================================================================
void QorParamNumControl::Pimpl::mouseDown (const juce::MouseEvent& e)
{
    // The parameter menu opens from the editor around the knob, even a disabled one.
    if (QorBaseEditor::isPopupClick (e.mods))
        if (auto* editor = owner.findParentComponentOfClass<QorParamEditorBase>())
        {
            // The editor expects coordinates relative to itself, so the event is converted first.
            editor->mouseDown (e.getEventRelativeTo (editor));
            return;
        }

    // Cleared before the check below, so that after a press on a disabled knob or an empty range
    // the following drag events are ignored.
    useDragEvents = false;
    mouseDragStartPos = mousePosWhenLastDragged = e.position;
    currentDrag.reset();

    if (! owner.isEnabled() || minimum >= maximum)
        return;

    useDragEvents = true;
    if (valueBox != nullptr)
        valueBox->hideEditor (true);
    // valueOnMouseDown is the fixed anchor of absolute drags. valueWhenLastDragged is the running
    // value of the drag and is kept before rounding to the step.
    valueWhenLastDragged = valueOnMouseDown = (double) currentValue.getValue();
    if (popupDisplayEnabled)
        showPopupDisplay();
    else
        deletePopupDisplay();

    juce::Component::SafePointer<QorParamNumControl> alive (&owner);
    // Starting the gesture can run code that deletes the knob, hence the check before the press is
    // handled as a first drag event. That event lets a slot that follows the pointer jump to it at
    // once; a rotary knob has not moved yet and keeps its value.
    currentDrag = std::make_unique<ScopedDrag> (*this);
    if (alive != nullptr)
        mouseDrag (e);
}

// Ctrl (the command key here) or Alt makes a drag speed-dependent. A click with Ctrl held is the
// parameter menu's click, so the key is pressed after the button went down; a window manager may
// take Alt-drags for itself (moving the window) before they reach the knob.
bool QorParamNumControl::Pimpl::isAbsoluteDragMode (juce::ModifierKeys modifiers) const
{
    return ! (userKeyOverridesVelocity && modifiers.testFlags (velocityModifiers));
}

void QorParamNumControl::Pimpl::handleAbsoluteDrag (const juce::MouseEvent& e)
{
    double proportion = 0.0;
    if (style == juce::Slider::LinearVertical)
    {
        // Without snapsToMousePos an absolute drag leaves a vertical slot's value alone.
        if (! snapsToMousePos)
            return;
        // Screen y grows downwards, so the proportion is inverted: with a slot starting at 10 and
        // 100 long, y = 35 gives 0.75.
        proportion = 1.0 - (e.position.y - (float) sliderRegionStart) / (double) sliderRegionSize;
    }
    else
    {
        // Movement to the right and upwards adds up and is measured from the press, not from the
        // last event, so returning to the press point restores the value. If the full extent were
        // 250 pixels, 30 right and 20 up would add 0.2.
        const auto mouseDiff = (e.position.x - mouseDragStartPos.x) + (mouseDragStartPos.y - e.position.y);
        proportion = owner.valueToProportionOfLength (valueOnMouseDown) + mouseDiff / (double) pixelsForFullDragExtent;
    }
    valueWhenLastDragged = owner.proportionOfLengthToValue (juce::jlimit (0.0, 1.0, proportion));
}

void QorParamNumControl::Pimpl::handleVelocityDrag (const juce::MouseEvent& e)
{
    const auto linear = style == juce::Slider::LinearVertical;
    // Unlike the absolute drag, this measures from the previous event, since the step depends on
    // how far the pointer moved in between.
    const auto mouseDiff = linear ? (double) (e.position.y - mousePosWhenLastDragged.y)
                                  : (double) ((e.position.x - mousePosWhenLastDragged.x)
                                              + (mousePosWhenLastDragged.y - e.position.y));
    const auto maxSpeed = juce::jmax (200.0, (double) sliderRegionSize);
    auto speed = juce::jlimit (0.0, maxSpeed, std::abs (mouseDiff));
    // Without movement the pointer is not hidden either, so a mere press leaves it visible.
    if (speed == 0.0)
        return;

    // Slow movements step finely, fast ones up to a fifth of the range per event.
    speed = 0.2 * velocityModeSensitivity
            * (1.0 + std::sin (juce::MathConstants<double>::pi
                               * (1.5 + juce::jmin (0.5, velocityModeOffset
                                                             + juce::jmax (0.0, speed - velocityModeThreshold) / maxSpeed))));
    if (mouseDiff < 0)
        speed = -speed;
    // For a slot mouseDiff is positive downwards, while moving down must lower the value.
    if (linear)
        speed = -speed;

    // The step is added to the unrounded running value. Slow movements smaller than one interval
    // therefore build up instead of being rounded away at each event.
    const auto proportion = juce::jlimit (0.0, 1.0, owner.valueToProportionOfLength (valueWhenLastDragged) + speed);
    valueWhenLastDragged = owner.proportionOfLengthToValue (proportion);
    // The pointer is hidden and may travel past the screen's edges.
    e.source.enableUnboundedMouseMovement (true, false);
}

void QorParamNumControl::Pimpl::mouseDrag (const juce::MouseEvent& e)
{
    if (! useDragEvents || ! owner.isEnabled() || minimum >= maximum)
        return;

    // Speed control is dropped when one pixel already covers less than one step: a range of 0 to
    // 10 with step 1 over 100 pixels gives 0.1 per pixel, so the drag stays absolute whatever key
    // is held.
    const auto absolute = isAbsoluteDragMode (e.mods) || (maximum - minimum) / sliderRegionSize < interval;
    if (absolute)
        handleAbsoluteDrag (e);
    else
        handleVelocityDrag (e);

    valueWhenLastDragged = juce::jlimit (minimum, maximum, valueWhenLastDragged);
    juce::Component::SafePointer<QorParamNumControl> alive (&owner);
    setValue (owner.snapValue (valueWhenLastDragged, absolute ? DragMode::absoluteDrag : DragMode::velocityDrag),
              juce::sendNotificationSync);
    // Updated last, since handleVelocityDrag needs the previous position, and only if no listener
    // deleted the knob.
    if (alive != nullptr)
        mousePosWhenLastDragged = e.position;
}

void QorParamNumControl::Pimpl::mouseUp (const juce::MouseEvent&)
{
    if (owner.isEnabled() && useDragEvents && minimum < maximum)
    {
        // The pointer is put back while the gesture is still open, because the calculation uses
        // the value and anchors of this drag.
        restoreMouseIfHidden();
        currentDrag.reset();
    }
    // The bubble stays visible after the release until the timer started here closes it.
    if (auto* bubble = getOwnPopupDisplay())
        bubble->startHideTimer();
    // Also ends a gesture whose knob was disabled, or whose range became empty, between press and
    // release; the block above is skipped then.
    currentDrag.reset();
}

void QorParamNumControl::Pimpl::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    // Releasing the key of a velocity drag makes it absolute again: the pointer comes back.
    if (owner.isEnabled() && isAbsoluteDragMode (modifiers))
        restoreMouseIfHidden();
}

// Ends the hidden, unbounded pointer of a velocity drag and places it where it matches the current
// value, so that an absolute drag can go on from there without a jump. Sources not in that mode
// are left alone.
void QorParamNumControl::Pimpl::restoreMouseIfHidden()
{
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        if (! source.isUnboundedMouseMovementEnabled())
            continue;
        source.enableUnboundedMouseMovement (false);

        const auto value = (double) currentValue.getValue();
        juce::Point<float> position;
        if (style == juce::Slider::LinearVertical)
        {
            const auto y = (float) sliderRegionStart
                           + (float) ((1.0 - owner.valueToProportionOfLength (value)) * sliderRegionSize);
            position = owner.localPointToGlobal (juce::Point<float> ((float) owner.getWidth() * 0.5f, y));
        }
        else
        {
            // Back where the value would have been reached by an absolute drag from the press.
            const auto delta = (float) (pixelsForFullDragExtent
                                        * (owner.valueToProportionOfLength (valueOnMouseDown)
                                           - owner.valueToProportionOfLength (value)));
            // The distance is split evenly between both axes: with a full extent of 250 and a
            // value raised by 0.2 of the range, delta is -50 and the pointer lands 25 right of and
            // 25 above the press.
            position = source.getLastMouseDownPosition() + juce::Point<float> (-delta / 2.0f, delta / 2.0f);
            // The computed point can lie far outside the knob, so it is pulled back to 4 pixels
            // within its edges.
            position = owner.getScreenBounds().reduced (4).toFloat().getConstrainedPoint (position);
            // Since the pointer may have been pulled back, its new position and the running value
            // become the anchors for the rest of the drag.
            mouseDragStartPos = mousePosWhenLastDragged = owner.getLocalPoint (nullptr, position);
            valueOnMouseDown = valueWhenLastDragged;
        }
        // A MouseInputSource is a light handle, so moving the copy moves the same pointer.
        juce::MouseInputSource (source).setScreenPosition (position);
    }
}

// Returns whether the event was used up; on false the public method passes it on.
bool QorParamNumControl::Pimpl::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! owner.isEnabled() || ! scrollWheelEnabled)
        return false;
    // Some systems send the same wheel event twice.
    if (e.eventTime == lastMouseWheelTime)
        return true;
    lastMouseWheelTime = e.eventTime;
    // The wheel has no effect during a drag or on an empty range, but the event still counts as
    // handled, so nothing behind the knob scrolls.
    if (minimum >= maximum || e.mods.isAnyMouseButtonDown())
        return true;

    // Passing false accepts the typed text instead of discarding it, which can change the value;
    // that is why the value is read only afterwards.
    if (valueBox != nullptr)
        valueBox->hideEditor (false);

    const auto value = (double) currentValue.getValue();
    // The axis with the larger movement wins; horizontal movement counts in the opposite
    // direction.
    const auto amount = (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY)
                        * (wheel.isReversed ? -1.0f : 1.0f);
    const auto proportion = juce::jlimit (0.0, 1.0, owner.valueToProportionOfLength (value) + 0.15 * amount);
    const auto delta = owner.proportionOfLengthToValue (proportion) - value;
    if (delta != 0.0)
    {
        // A notch moves by at least one interval, or small movements would be rounded away. With
        // an amount of 0.2, a range of 0 to 100 with step 1 moves by 3, but a range of 0 to 10
        // moves by 1 instead of 0.3. At an end of the range delta is 0 and nothing is sent.
        const auto newValue = value + juce::jmax (interval, std::abs (delta)) * (delta < 0 ? -1.0 : 1.0);
        ScopedDrag drag (*this);
        setValue (owner.snapValue (newValue, DragMode::notDragging), juce::sendNotificationSync);
    }
    return true;
}

//==============================================================================
QorParamNumControl::QorParamNumControl()
    : pimpl (std::make_unique<Pimpl> (*this))
{
    setWantsKeyboardFocus (false);
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Called here and not in Pimpl's constructor because it comes back through resized, which
    // needs pimpl to be set. During construction the virtual calls reach this class's versions, so
    // a subclass's createTextBox is first used at the next rebuild.
    pimpl->lookAndFeelChanged();
    pimpl->updateText();
}

// Defined here because the header only declares Pimpl, and unique_ptr needs the complete type to
// delete it.
QorParamNumControl::~QorParamNumControl() = default;

void QorParamNumControl::setRange (double newMinimum, double newMaximum, double newInterval)
{
    pimpl->setRange (newMinimum, newMaximum, newInterval);
}

double QorParamNumControl::getMinimum() const noexcept { return pimpl->minimum; }
double QorParamNumControl::getMaximum() const noexcept { return pimpl->maximum; }
double QorParamNumControl::getInterval() const noexcept { return pimpl->interval; }
int QorParamNumControl::getNumDecimalPlacesToDisplay() const noexcept { return pimpl->numDecimalPlaces; }

void QorParamNumControl::setValue (double newValue, juce::NotificationType notification)
{
    pimpl->setValue (newValue, notification);
}

double QorParamNumControl::getValue() const { return (double) pimpl->currentValue.getValue(); }
// After an outside write to the value object, this still gives the former value until the
// asynchronous callback has run, while getValue already gives the new one.
double QorParamNumControl::getLastAcceptedValue() const noexcept { return pimpl->lastCurrentValue; }
juce::Value& QorParamNumControl::getValueObject() noexcept { return pimpl->currentValue; }

void QorParamNumControl::setSliderStyle (juce::Slider::SliderStyle newStyle)
{
    if (pimpl->style == newStyle)
        return;
    pimpl->style = newStyle;
    repaint();
    lookAndFeelChanged();
}

juce::Slider::SliderStyle QorParamNumControl::getSliderStyle() const noexcept { return pimpl->style; }

void QorParamNumControl::setTextBoxStyle (juce::Slider::TextEntryBoxPosition position, bool isReadOnly, int width, int height)
{
    // An unchanged style returns early, since a rebuild would destroy the box along with any entry
    // being typed.
    if (pimpl->textBoxPos == position && pimpl->editableText == ! isReadOnly && pimpl->textBoxWidth == width
        && pimpl->textBoxHeight == height)
        return;
    pimpl->textBoxPos = position;
    pimpl->editableText = ! isReadOnly;
    pimpl->textBoxWidth = width;
    pimpl->textBoxHeight = height;
    repaint();
    lookAndFeelChanged();
}

juce::Slider::TextEntryBoxPosition QorParamNumControl::getTextBoxPosition() const noexcept { return pimpl->textBoxPos; }

void QorParamNumControl::setTextValueSuffix (const juce::String& suffix)
{
    if (pimpl->textSuffix == suffix)
        return;
    pimpl->textSuffix = suffix;
    pimpl->updateText();
}

juce::String QorParamNumControl::getTextValueSuffix() const { return pimpl->textSuffix; }

void QorParamNumControl::setSuffixInTextBox (bool shouldShow)
{
    if (pimpl->showSuffixInTextBox == shouldShow)
        return;
    pimpl->showSuffixInTextBox = shouldShow;
    pimpl->updateText();
}

void QorParamNumControl::setPopupDisplayEnabled (bool shouldShowOnMouseDrag, juce::Component* parent)
{
    // Read at the next press; a bubble already shown is not touched.
    pimpl->popupDisplayEnabled = shouldShowOnMouseDrag;
    pimpl->parentForPopupDisplay = parent;
}

bool QorParamNumControl::isPopupDisplayEnabled() const noexcept { return pimpl->popupDisplayEnabled; }

juce::Component* QorParamNumControl::getPopupDisplayParent() const noexcept { return pimpl->parentForPopupDisplay; }

void QorParamNumControl::setScrollWheelEnabled (bool enabled) { pimpl->scrollWheelEnabled = enabled; }

// Sensitivity scales the step of each event, threshold is the number of pixels subtracted from
// each movement, and offset is added to the curve's input, so a positive one makes even slow
// movements count.
void QorParamNumControl::setVelocityModeParameters (double sensitivity, int threshold, double offset,
                                                    bool userCanPressKeyToSwapMode)
{
    pimpl->velocityModeSensitivity = sensitivity;
    pimpl->velocityModeThreshold = threshold;
    pimpl->velocityModeOffset = offset;
    pimpl->userKeyOverridesVelocity = userCanPressKeyToSwapMode;
}

void QorParamNumControl::addListener (Listener* listener) { pimpl->listeners.add (listener); }
void QorParamNumControl::removeListener (Listener* listener) { pimpl->listeners.remove (listener); }

juce::Rectangle<int> QorParamNumControl::getSliderRect() const noexcept { return pimpl->sliderRect; }
// The pointer is good only until the next rebuild: a change of style, text box settings,
// look-and-feel or colours replaces the box.
QorParamNumControlLabel* QorParamNumControl::getTextBox() const noexcept { return pimpl->valueBox.get(); }

juce::Font QorParamNumControl::getBaseFont()
{
    if (auto* lf = cmn::getAppLookAndFeel())
        return lf->baseFont;
    return cmn::EmbeddedFonts::makeFont (15.0f, false);
}

//==============================================================================
double QorParamNumControl::getValueFromText (const juce::String& text) const
{
    auto t = text.trimStart();
    // The suffix is removed even when the box does not show it, so a user may type it or leave it
    // out.
    if (pimpl->textSuffix.isNotEmpty() && t.endsWith (pimpl->textSuffix))
        t = t.substring (0, t.length() - pimpl->textSuffix.length());
    while (t.startsWithChar ('+'))
        t = t.substring (1).trimStart();

    // Reading stops at a comma: "2,5" is 2.
    const auto value = t.initialSectionContainingOnly ("0123456789.,-").getDoubleValue();
    // Undoes the one-based display: a typed 1 gives 0, while -3 stays -3. Text without a leading
    // number reads as 0 before this step.
    if (oneBasedDisplay && juce::roundToInt (value) >= 0)
        return value - 1.0;
    return value;
}

juce::String QorParamNumControl::getTextFromValue (double value, bool withSuffix) const
{
    juce::String text;
    if (pimpl->numDecimalPlaces <= 0)
    {
        // With no decimal places the value is shown as a rounded integer; in a one-based display 0
        // appears as 1 and -1 stays -1.
        auto i = juce::roundToInt (value);
        if (oneBasedDisplay && i >= 0)
            ++i;
        text = juce::String (i);
    }
    else
    {
        // The number of places is fixed, so with 2 places 0.5 reads 0.50.
        text = juce::String (value, pimpl->numDecimalPlaces);
    }
    return withSuffix ? text + pimpl->textSuffix : text;
}

// A subclass that overrides this for a curved scale must override valueToProportionOfLength as its
// inverse, because drags and wheel steps convert in both directions.
double QorParamNumControl::proportionOfLengthToValue (double proportion) const
{
    return pimpl->minimum + (pimpl->maximum - pimpl->minimum) * proportion;
}

double QorParamNumControl::valueToProportionOfLength (double value) const
{
    // An empty range has no length: everything sits at its start.
    const auto range = pimpl->maximum - pimpl->minimum;
    // In a range of -10 to 10, the value 5 lies at 0.75.
    return range > 0.0 ? (value - pimpl->minimum) / range : 0.0;
}

double QorParamNumControl::snapValue (double attemptedValue, DragMode) const
{
    // Nothing is rounded here, as setValue applies the step and range afterwards; a subclass can
    // pull values to preferred points according to the drag mode.
    return attemptedValue;
}

QorParamNumControlLabel* QorParamNumControl::createTextBox()
{
    return new QorParamNumControlLabel();
}

//==============================================================================
void QorParamNumControl::resized() { pimpl->layout(); }

void QorParamNumControl::mouseDown (const juce::MouseEvent& e) { pimpl->mouseDown (e); }
void QorParamNumControl::mouseDrag (const juce::MouseEvent& e) { pimpl->mouseDrag (e); }
void QorParamNumControl::mouseUp (const juce::MouseEvent& e) { pimpl->mouseUp (e); }

void QorParamNumControl::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A disabled knob, or one with the wheel switched off, lets the event travel to its parent, so
    // a surrounding view can still scroll.
    if (! pimpl->mouseWheelMove (e, wheel))
        juce::Component::mouseWheelMove (e, wheel);
}

void QorParamNumControl::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    pimpl->modifierKeysChanged (modifiers);
}

void QorParamNumControl::lookAndFeelChanged() { pimpl->lookAndFeelChanged(); }
// The text box is rebuilt on a colour change as well, keeping its text and font.
void QorParamNumControl::colourChanged() { pimpl->lookAndFeelChanged(); }

void QorParamNumControl::enablementChanged()
{
    // Only the box's editability changes; the box itself is kept.
    pimpl->updateTextBoxEnablement();
    repaint();
}

void QorParamNumControl::focusOfChildComponentChanged (FocusChangeType)
{
    repaint();
}
} // namespace qor
