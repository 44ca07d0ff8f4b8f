/*
 * Builds the editor that suits a parameter's type and carries what the editors share: name label,
 * optional lamp, optional picture strip, layout and notifications. resized() places the name
 * first, hands the control's area to the derived layoutControl(), and puts the lamp on top last.
 * Setting a strip stops the editor from painting its own dark panel, and
 * updateParamNumControlStyle() makes a knob follow that choice. The value lives in the shared
 * parameter: the base setValue() only writes it there, and listeners hear of a change through
 * notifyValueChanged().
 */
#include "ui/params/QorParamEditorBase.h"

#include "common/app/AppBase.h"
#include "common/ui/dialogs/HelpCalloutComp.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/ResourceImage.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorGroupInfo.h"
#include "effects/model/QorParamInfo.h"
#include "ui/main/QorBaseEditor.h"
#include "ui/main/QorPanelPainting.h"
#include "ui/main/QorPresetEffectsEditor.h"
#include "ui/params/QorParamEditorBool.h"
#include "ui/params/QorParamEditorEnum.h"
#include "ui/params/QorParamEditorMemBlock.h"
#include "ui/params/QorParamEditorNum.h"
#include "ui/params/QorParamEditorNumList.h"
#include "ui/params/QorParamEditorTime.h"
#include "ui/params/QorParamNumControlLabel.h"

#include <cmath>

namespace qor
{
namespace
{
// One row of a one-row control or of the name: 1.7 font heights (plus a half), rounded.
int editorRowHeight()
{
    // A font height of 15 gives 15.5 * 1.7 = 26.35, so a row of 26 pixels.
    return juce::roundToInt ((QorParamEditorBase::getEditorFont().getHeight() + 0.5) * 1.7);
}

// round(1.7 u): the bar height the knob and the name's row are measured from.
int editorBarHeight()
{
    return juce::roundToInt (1.7 * (double) cmn::getLookAndFeelUnitHeight());
}
} // namespace

//==============================================================================
QorParamEditorBase::ParamNameLabel::ParamNameLabel()
    : cmn::AppLabel ({}, {})
{
    setFont (QorParamNumControl::getBaseFont());
    // Presses on the name fall through to the editor, whose mouseDown() tests the label's bounds
    // to show the help.
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
}

void QorParamEditorBase::ParamNameLabel::paint (juce::Graphics& g)
{
    if (isBeingEdited())
        return;

    const auto* palette = cmn::paletteFor (*this);
    const auto text = palette != nullptr ? palette->textColour : findColour (juce::Label::textColourId);
    // isEnabled() is false when the label or any of its parents is disabled.
    g.setColour (text.withMultipliedAlpha (isEnabled() ? 0.75f : 0.25f));

    const auto labelFont = getFont();
    // The text takes at most 85 % of the label's height, so a low label shrinks the font instead
    // of clipping it.
    const auto font = labelFont.boldened().withHeight (juce::jmin (0.85f * (float) getHeight(), labelFont.getHeight()));
    g.setFont (font);
    // As many whole lines as fit, but at least one: a height of 40 with a 15-pixel font gives 39 /
    // 15 = 2.6, so 2 lines.
    const auto lines = juce::jmax (1, (int) ((float) (getHeight() - 1) / font.getHeight()));
    g.drawFittedText (getText(), 0, 0, getWidth() - 1, getHeight() - 1, getJustificationType(), lines,
                      getMinimumHorizontalScale());
}

//==============================================================================
QorParamEditorBase::QorParamEditorBase (std::shared_ptr<QorParamInfo> param)
    : paramInfo (std::move (param))
{
    jassert (paramInfo != nullptr);
    if (paramInfo != nullptr && paramInfo->name.isNotEmpty())
    {
        nameLabel.setOpaque (false);
        nameLabel.setText (paramInfo->name, juce::dontSendNotification);
        nameLabel.setJustificationType (juce::Justification::left);
        addAndMakeVisible (nameLabel);
    }
    setOpaque (true);
    // This ends in resized() while only the base part exists, so the base layoutControl() runs
    // here; a derived one is reached only by a later resized().
    updateControlledLed();
}

std::shared_ptr<QorParamEditorBase> QorParamEditorBase::createParamEditor (const std::shared_ptr<QorParamInfo>& param)
{
    if (param == nullptr)
        return {};
    switch (param->type)
    {
        case QorParamInfo::typeNumber:
            return std::make_shared<QorParamEditorNum> (param);
        case QorParamInfo::typeTime:
            // A time parameter gets the time editor only when it has tempo entries; without them
            // it is edited as a plain number.
            if (param->tempoCount != 0)
                return std::make_shared<QorParamEditorTime> (param);
            return std::make_shared<QorParamEditorNum> (param);
        case QorParamInfo::typeEnum:
            return std::make_shared<QorParamEditorEnum> (param);
        case QorParamInfo::typeSwitch:
            return std::make_shared<QorParamEditorBool> (param);
        case QorParamInfo::typeNumberList:
            return std::make_shared<QorParamEditorNumList> (param);
        case QorParamInfo::typeMemoryBlock:
            return std::make_shared<QorParamEditorMemBlock> (param);
        default:
            return {};
    }
}

juce::String QorParamEditorBase::getEditorValueText (const QorParamInfo& param)
{
    // The temporary editor works on a copy, so a value it writes to its parameter stays out of the
    // caller's.
    const auto editor = createParamEditor (std::make_shared<QorParamInfo> (param));
    return editor != nullptr ? editor->getValueText() : juce::String();
}

std::function<juce::String (const QorParamInfo&)> QorParamEditorBase::makeValueTextProvider()
{
    struct ControlPictures
    {
        cmn::ResourceImage cap { QorParamNumControl::knobCapPicture };
        cmn::ResourceImage redLamp { QorParamBoolControl::redLampPicture };
        cmn::ResourceImage greenLamp { QorParamBoolControl::greenLampPicture };
    };
    // The captured holders live as long as any copy of this function. Each call builds and
    // destroys an editor, and the holders keep the knob cap and lamp pictures decoded between
    // calls.
    return [pictures = std::make_shared<ControlPictures>()] (const QorParamInfo& param) {
        return getEditorValueText (param);
    };
}

// The members go in the reverse of their declaration: listeners, strip, lamp, label, parameter.
QorParamEditorBase::~QorParamEditorBase() = default;

int QorParamEditorBase::getValue() const
{
    return paramInfo != nullptr ? paramInfo->getRoundedValue() : 0;
}

void QorParamEditorBase::setValue (int value)
{
    if (paramInfo != nullptr)
        paramInfo->value = value;
}

juce::Rectangle<int> QorParamEditorBase::layoutControl (juce::Rectangle<int>, juce::Rectangle<int>&)
{
    return {};
}

juce::String QorParamEditorBase::getValueText() const
{
    return {};
}

void QorParamEditorBase::setParamInfo (std::shared_ptr<QorParamInfo> param)
{
    paramInfo = std::move (param);
    // The rounded value goes back through setValue(), so parameter and editor start from the same
    // whole number.
    if (paramInfo != nullptr)
        setValue (paramInfo->getRoundedValue());
}

//==============================================================================
void QorParamEditorBase::updateControlledLed()
{
    // The lamp is made once and afterwards only refreshed; it is removed when the parameter is no
    // longer bound. The closing resized() gives a new lamp its place.
    JUCE_ASSERT_MESSAGE_THREAD
    if (paramInfo != nullptr && paramInfo->boundByList2)
    {
        if (controlledLed == nullptr && paramInfo->owner != nullptr)
        {
            const auto& list = paramInfo->owner->parameters;
            // Compared by address, so a copied parameter, such as the one getEditorValueText()
            // makes, is not found and gets no lamp.
            const auto found = std::find_if (list.begin(), list.end(),
                                             [this] (const auto& p) { return p.get() == paramInfo.get(); });
            // An effect that is not (or no longer) held by a shared pointer gives no lamp.
            auto effect = paramInfo->owner->weak_from_this().lock();
            if (found != list.end() && effect != nullptr)
            {
                // The lamp is given the parameter's position in the effect's list, not its
                // catalogue number.
                controlledLed = std::make_unique<QorControlledLed> (std::move (effect), (int) (found - list.begin()));
                addAndMakeVisible (*controlledLed);
            }
        }
        if (controlledLed != nullptr)
            controlledLed->updateState();
    }
    else
    {
        controlledLed.reset();
    }
    resized();
}

juce::Font& QorParamEditorBase::getEditorFont()
{
    static juce::Font font = QorParamNumControl::getBaseFont();
    return font;
}

int QorParamEditorBase::getKnobSize (int areaHeight)
{
    // A sixth of the bar height is kept free: a bar of 34 takes 5 pixels off the area. In a very
    // low area the minimum wins, so the knob can be taller than the area.
    return juce::jlimit (minKnobSize, maxKnobSize, areaHeight - editorBarHeight() / 6);
}

int QorParamEditorBase::getKnobGroupWidth (int knobSize)
{
    // 3 knob sizes wide at the smallest knob, 2.5 at the largest.
    return juce::roundToInt (knobSize * ((maxKnobSize - knobSize) * 0.5 / 234.0 + 2.5));
}

void QorParamEditorBase::setImageStrip (std::unique_ptr<QorControlImageStrip> strip)
{
    imageStrip = std::move (strip);
    // Without a strip the editor covers itself with its panel; with one it paints nothing.
    setOpaque (imageStrip == nullptr);
    resized();
    repaint();
}

//==============================================================================
void QorParamEditorBase::resized()
{
    const auto g = QorBaseEditor::getPanelGap();
    const auto u = cmn::getLookAndFeelUnitHeight();
    const auto innerW = juce::jmax (0, getWidth() - 4 * g);
    const auto innerH = juce::jmax (0, getHeight() - 2 * g);

    if (imageStrip != nullptr)
    {
        // The picture panel leaves no room for a name here. Empty bounds contain no point, so the
        // help callout and the hand cursor are off as well.
        labelBounds = {};
    }
    else
    {
        const auto& font = getEditorFont();
        const auto labelW = juce::roundToInt ((font.getStringWidthFloat ("W") + 0.5) * 10.0);
        const auto labelH = editorRowHeight();
        const auto knob = getKnobSize (innerH);
        const auto group = getKnobGroupWidth (knob);
        // The name's right edge at a third of the centred knob group, its bottom on the knob's top.
        labelBounds = { juce::jmax (2 * g, 2 * g + (innerW - group) / 2 + group / 3 - labelW),
                        juce::jmax (g, g + (innerH - knob) / 2 - labelH), labelW, labelH };
    }

    auto top = g;
    auto h = innerH;
    if (nameLabel.isVisible())
    {
        nameLabel.setFont (getEditorFont());
        // The name must be placed before layoutControl() runs, because getComboBounds() reads the
        // label's bounds to make room for it.
        nameLabel.setBounds (labelBounds);
        // The control's area starts only a quarter bar lower, 8 pixels for a bar of 34, so it may
        // overlap the name's row.
        const auto c = juce::jmin (editorBarHeight() / 4, innerH);
        top = g + c;
        h = innerH - c;
    }

    layoutControl ({ 3 * g, top, juce::jmax (0, getWidth() - 6 * g), juce::jmax (0, h) }, labelBounds);

    if (controlledLed != nullptr)
    {
        auto area = getLocalBounds();
        area.removeFromBottom (g);
        // The lamp's row is one unit high, or less in a very low editor, and the lamp is 1.25
        // times as wide as high: 25 by 20 for a unit of 20.
        auto row = area.removeFromBottom (juce::jmin (u, area.getHeight()));
        row.removeFromLeft (juce::roundToInt (0.5 * cmn::getLookAndFeelUnitWidth()));
        controlledLed->setBounds (row.removeFromLeft (juce::roundToInt (1.25 * row.getHeight())));
        // The lamp may be older than the control, which would then cover it; false leaves the
        // keyboard focus where it is.
        controlledLed->toFront (false);
    }
}

void QorParamEditorBase::paint (juce::Graphics& g)
{
    if (imageStrip == nullptr)
        drawRoundedDarkPanel (g, getLocalBounds(), true);
}

void QorParamEditorBase::mouseDown (const juce::MouseEvent& e)
{
    if (QorBaseEditor::isPopupClick (e.mods))
    {
        if (auto* centre = findParentComponentOfClass<QorPresetEffectsEditor>())
            centre->showParamMenu (paramInfo);
        // A menu click ends here even when no effects editor is found above, so it never opens the
        // help callout.
        return;
    }

    // The event may come from another component, so its position is converted before it is
    // compared with the label's bounds.
    const auto position = e.getEventRelativeTo (this).getPosition();
    if (paramInfo != nullptr && paramInfo->description.isNotEmpty() && nameLabel.getBounds().contains (position))
        cmn::HelpCalloutComp::showHelpCallout ("    ", "    " + paramInfo->description + "    \r\n", this);
}

juce::MouseCursor QorParamEditorBase::getMouseCursor()
{
    if (nameLabel.getBounds().contains (getMouseXYRelative()))
        return juce::MouseCursor::PointingHandCursor;
    return juce::Component::getMouseCursor();
}

//==============================================================================
void QorParamEditorBase::setupNumControl (QorParamNumControl& control, double minimum, double maximum, double interval)
{
    const auto* effect = paramInfo != nullptr ? paramInfo->owner : nullptr;
    // Values up to 0xffffff have a zero alpha byte and would draw an invisible arc, so they keep
    // the control's own colour: 0xffff8800 is taken, 0x00ff8800 is not.
    if (effect != nullptr && effect->group != nullptr && effect->group->colour > 0xffffffu)
        control.arcColour = juce::Colour (effect->group->colour);

    control.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    updateParamNumControlStyle (control);
    control.setRange (minimum, maximum, interval);

    if (paramInfo != nullptr)
    {
        // A negative display offset means the shown scale starts below zero.
        control.bipolar = paramInfo->displayOffset < 0.0;
        control.oneBasedDisplay = paramInfo->noZero;
        control.setTextValueSuffix (" " + paramInfo->label);
    }
    // The text box shows the bare number; the unit shows in the bubble only.
    control.setSuffixInTextBox (false);

    updateTooltip();
    // Only a derived editor that is also a knob listener is attached. The cast sees that class
    // only once its constructor has begun, so a call from the base constructor would attach
    // nothing.
    if (auto* listener = dynamic_cast<QorParamNumControl::Listener*> (this))
        control.addListener (listener);
    control.repaint();
}

void QorParamEditorBase::updateParamNumControlStyle (QorParamNumControl& control)
{
    if (imageStrip != nullptr)
    {
        control.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        juce::Component::SafePointer<QorParamNumControl> knob (&control);
        // The strip is read at each paint, so a replaced one shows without restyling the knob. The
        // hook holds a plain pointer to this editor, so the control must not be painted after the
        // editor is gone; the knob itself is guarded by the SafePointer.
        control.paintHook = [this, knob] (juce::Graphics& g) {
            const auto* strip = imageStrip.get();
            // Returning false reports that nothing was drawn.
            if (strip == nullptr || ! strip->hasImage() || knob == nullptr)
                return false;
            const auto proportion = knob->valueToProportionOfLength (knob->getValue());
            const auto frame = getStripFrameIndex (proportion, strip->getNumFrames());
            // A knob under the mouse (or being turned) shows a little of the panel through.
            strip->drawFrame (g, frame, knob->getLocalBounds().toFloat(),
                              (knob->isEnabled() && knob->isMouseOverOrDragging()) ? 0.9f : 1.0f);
            return true;
        };
        return;
    }

    // Clears a hook left from an earlier strip, so that the knob draws itself again.
    control.paintHook = nullptr;
    control.setPopupDisplayEnabled (false, nullptr);
    const auto w = getEditorFont().getStringWidthFloat ("W") + 0.5;
    // Read before the style changes: the font and look are renewed only when the box was not
    // already on the right.
    const auto position = control.getTextBoxPosition();
    // A character width of 12 gives a box of 40 by 20 pixels.
    control.setTextBoxStyle (juce::Slider::TextBoxRight, false, juce::roundToInt (w * 3.33), juce::roundToInt (w * 1.7));
    if (auto* box = control.getTextBox(); box != nullptr && position != juce::Slider::TextBoxRight)
    {
        box->setFont (getEditorFont());
        control.lookAndFeelChanged();
    }
}

juce::Rectangle<int> QorParamEditorBase::getKnobBounds (juce::Rectangle<int> area)
{
    const auto knob = getKnobSize (area.getHeight());
    const auto group = getKnobGroupWidth (knob);
    // The rectangle is as wide as the whole group but only as high as the knob; the extra width
    // leaves room for the text box on the right.
    return { area.getX() + (area.getWidth() - group) / 2, area.getY() + (area.getHeight() - knob) / 2, group, knob };
}

juce::PropertiesFile* QorParamEditorBase::getSettingsFile()
{
    auto* app = cmn::AppBase::getInstance();
    return app != nullptr ? app->getSettings() : nullptr;
}

int QorParamEditorBase::getStripFrameIndex (double proportion, int numFrames) noexcept
{
    // The finite test must come first, because converting NaN to an int is undefined.
    if (numFrames <= 1 || ! std::isfinite (proportion))
        return 0;
    // Rounding up means that any value above the minimum leaves frame 0. With 5 frames, 0.1 gives
    // ceil(0.4) = 1, 0.5 gives 2 and 0.8 gives ceil(3.2) = 4.
    return (int) std::ceil (juce::jlimit (0.0, 1.0, proportion) * (numFrames - 1));
}

//==============================================================================
void QorParamEditorBase::notifyValueChanged()
{
    // The change message is delivered later from the message loop, while the listeners are called
    // at once, so they hear of the change first.
    sendChangeMessage();
    listeners.call ([this] (Listener& l) { l.paramEditorValueChanged (this); });
}

void QorParamEditorBase::notifyEditStarted()
{
    listeners.call ([this] (Listener& l) { l.paramEditorDragStarted (this); });
}

void QorParamEditorBase::notifyEditEnded()
{
    listeners.call ([this] (Listener& l) { l.paramEditorDragEnded (this); });
}

juce::Rectangle<int> QorParamEditorBase::getComboBounds (juce::Rectangle<int> area) const
{
    const auto rowH = editorRowHeight();
    juce::Rectangle<int> row (area.getX(), area.getY() + (area.getHeight() - rowH) / 2, area.getWidth(), rowH);

    const auto name = nameLabel.getBounds();
    // Only a name that really overlaps the row takes space from it; otherwise the row keeps the
    // full width.
    if (nameLabel.isVisible() && ! name.isEmpty() && ! row.isEmpty() && row.intersects (name))
    {
        if (row.getX() < name.getX())
            row.setLeft (name.getX());
        const auto nameWidth = (int) std::ceil (nameLabel.getFont().getStringWidthFloat (nameLabel.getText())) + 8;
        // For a name at x 10 with text 60 wide, the row starts at 10 + 60 + 8 = 78. The jmin
        // leaves an empty row when the name needs it all.
        row.removeFromLeft (juce::jmin (row.getWidth(), nameWidth));
    }

    const auto maxW = juce::roundToInt ((getEditorFont().getHeight() + 0.5) * 25.0);
    if (row.getWidth() > maxW)
    {
        // Takes the same amount off both sides to keep the row centred: 500 against a limit of 400
        // gives 50 each. An odd excess leaves the row one pixel over the limit.
        const auto d = (row.getWidth() - maxW) / 2;
        row = { row.getX() + d, row.getY(), row.getWidth() - 2 * d, row.getHeight() };
    }
    return row;
}
} // namespace qor
