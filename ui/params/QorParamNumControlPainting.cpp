// The knob's picture, drawn in code over the shared cap picture, and the value bubble.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/ResourceImage.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorParamInfo.h"
#include "ui/params/QorParamEditorBase.h"
#include "ui/params/QorParamNumControlPimpl.h"

#include <cmath>

namespace qor
{
namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

std::unique_ptr<QorParamNumControl::Pimpl::PopupDisplayComponent>& popupDisplayHolder()
{
    // Made on the first call. This is the bubble's only owner, so a pointer from getPopupDisplay()
    // goes stale once the holder is reset or refilled.
    static std::unique_ptr<QorParamNumControl::Pimpl::PopupDisplayComponent> bubble;
    return bubble;
}

const cmn::BaseLookAndFeel* knobPalette (juce::Component& c)
{
    return cmn::paletteFor (c);
}

/** Whether the effect of the parameter editor around the knob is switched on. */
bool isEffectOn (const juce::Component& knob)
{
    // A knob outside an editor, or in one without a parameter or owner, counts as off and shows no
    // value arc.
    const auto* editor = knob.findParentComponentOfClass<QorParamEditorBase>();
    if (editor == nullptr || editor->getParamInfo() == nullptr || editor->getParamInfo()->owner == nullptr)
        return false;
    return editor->getParamInfo()->owner->isOn();
}

/** Each of red, green and blue scaled by factor (truncated), alpha kept. */
juce::Colour scaledChannels (juce::Colour c, double factor)
{
    return juce::Colour ((juce::uint8) (c.getRed() * factor), (juce::uint8) (c.getGreen() * factor),
                         (juce::uint8) (c.getBlue() * factor), c.getAlpha());
}

// Disabled is tested first, so a disabled knob has a grey arc whatever its colour; a fully
// transparent arcColour selects the fixed blue. Otherwise each channel keeps 0.588235 of its
// distance from 255: 100 becomes 163 and 0 becomes 105.
juce::Colour arcFillColour (juce::Colour arcColour, bool disabled)
{
    if (disabled)
        return juce::Colour (0x80808080);
    if (arcColour.getAlpha() == 0)
        return juce::Colour (0xbf3ba9ce);
    // The group's colour lightened towards white, nearly opaque.
    const auto lighten = [] (juce::uint8 c) { return (juce::uint8) (255 - (255 - c) * 0.588235); };
    return juce::Colour (lighten (arcColour.getRed()), lighten (arcColour.getGreen()), lighten (arcColour.getBlue()),
                         (juce::uint8) 0xfc);
}
} // namespace

//==============================================================================
void QorParamNumControl::paint (juce::Graphics& g)
{
    // A hook that returns true replaces the standard picture; after false the knob is painted over
    // whatever the hook drew.
    if (paintHook && paintHook (g))
        return;
    paintKnob (g, valueToProportionOfLength (pimpl->lastCurrentValue));
}

// Draws from back to front, so the order of the blocks matters. Angles are radians clockwise from
// the top: with the default 1.2 pi and 2.8 pi the scale runs from lower left over the top to lower
// right, and a proportion of 0.5 gives 2 pi, straight up.
void QorParamNumControl::paintKnob (juce::Graphics& g, double proportion)
{
    // The knob is the largest circle centred in sliderRect: 60 by 40 gives a radius of 20, with x0
    // 10 in from the left edge, and a tickRadius of 17.6.
    const auto area = pimpl->sliderRect.toFloat();
    const auto radius = juce::jmin (area.getWidth() / 2.0f, area.getHeight() / 2.0f);
    const auto x0 = area.getX() + area.getWidth() / 2.0f - radius;
    const auto y0 = area.getY() + area.getHeight() / 2.0f - radius;
    const auto diameter = 2.0f * radius;
    const auto cx = x0 + radius;
    const auto cy = y0 + radius;
    const auto tickRadius = 0.98f * radius - 2.0f;
    const auto start = pimpl->rotaryStartAngle;
    const auto end = pimpl->rotaryEndAngle;
    const auto angle = start + (float) proportion * (end - start);
    const auto* palette = knobPalette (*this);
    const auto frame = palette != nullptr ? palette->frameColour : juce::Colour (0xff484848);

    // Shadow ring under the scale.
    juce::Path shadow;
    shadow.addPieSegment (x0, y0, diameter, diameter, start - 0.05f, end + 0.05f, 0.5f);
    shadow.closeSubPath();
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    g.fillPath (shadow);

    // 31 ticks of two steps with gaps of one step fill the 92 steps of the scale.
    const auto step = std::abs (end - start) / 92.0f;
    juce::Path ticks;
    for (int i = 0; i < 31; ++i)
    {
        const auto t = start + 3.0f * step * (float) i;
        // The last tick starts at step 90 and ends at step 92, on the end angle.
        ticks.addPieSegment (cx - tickRadius, cy - tickRadius, 2.0f * tickRadius, 2.0f * tickRadius, t, t + 2.0f * step, 0.8f);
    }
    g.setColour (frame.withAlpha ((juce::uint8) 0x80));
    g.fillPath (ticks);

    // The value arc, the same ticks clipped to it, only while the effect is on.
    auto arcStart = start;
    auto arcEnd = angle;
    // A bipolar arc grows from 2 pi, which is the middle of the scale only while start and end lie
    // evenly around it. With the default angles a proportion of 0.25 gives an arc from 1.6 pi to 2
    // pi.
    if (bipolar)
    {
        if (proportion < 0.5)
            arcStart = angle, arcEnd = twoPi;
        else if (proportion > 0.5)
            arcStart = twoPi, arcEnd = angle;
        // Within 0.015 radians of the middle, about 0.3 percent of the default scale, the arc is
        // emptied so that no sliver shows.
        if (proportion == 0.5 || std::abs (angle - twoPi) < 0.015f)
            arcEnd = arcStart;
    }
    if (arcEnd > arcStart && isEffectOn (*this))
    {
        const auto r = 0.99f * tickRadius;
        juce::Path arc;
        for (int i = 0; i < 31; ++i)
        {
            // For a plain arc at a proportion of 0.5 the end is step 46: tick 15 covers steps 45
            // to 47 and is cut at 46, and tick 16 at step 48 ends the loop. Ticks wholly before
            // arcStart come out with to equal to from and are left out.
            const auto t = start + 3.0f * step * (float) i;
            if (t >= arcEnd)
                break;
            const auto from = juce::jmax (t, arcStart);
            const auto to = juce::jmax (from, juce::jmin (t + 2.0f * step, arcEnd));
            if (to > from)
                arc.addPieSegment (cx - r, cy - r, 2.0f * r, 2.0f * r, from, to, 0.82f);
        }
        const auto fill = arcFillColour (arcColour, ! isEnabled());
        g.setColour (fill);
        g.fillPath (arc);
        g.setColour (scaledChannels (fill, 0.625));
        g.strokePath (arc, juce::PathStrokeType (0.017f * diameter));
    }

    // The cap, inset by 0.13 of the knob on each side and nudged to sit under the light.
    if (const auto& cap = pimpl->knobCap.getImage(); cap.isValid())
    {
        // A diameter of 40 gives a side of 29.6 and offsets of 5.28 and 5.52; with x0 and y0 at
        // zero this rounds to a 30 by 30 square at (5, 6).
        const auto side = diameter - 0.26f * diameter;
        const auto dest = juce::Rectangle<float> (x0 + 0.13f * diameter + 0.002f * diameter,
                                                  y0 + 0.13f * diameter + 0.008f * diameter, side, side)
                              .toNearestInt();
        // Of a picture taller than it is wide only the top is used: of 100 by 400, the first 100
        // by 100. The transform scales width and height separately so that this part fills dest
        // exactly.
        const auto source = juce::jmin (cap.getWidth(), cap.getHeight());
        // As drawImage (cap, dest, top of the picture) scales it, kept for the next paint.
        if (g.getInternalContext().clipRegionIntersects (dest))
            pimpl->scaledCap.draw (g, cap.getClippedImage ({ 0, 0, cap.getWidth(), source }), 0,
                                   juce::AffineTransform::scale ((float) dest.getWidth() / (float) cap.getWidth(),
                                                                 (float) dest.getHeight() / (float) source)
                                       .translated ((float) dest.getX(), (float) dest.getY()),
                                   1.0f);
    }

    // Pointer.
    juce::Path pointer;
    // Built pointing up from the origin, so that the rotation turns it about the knob's centre;
    // the move to (cx, cy) has to come after the rotation.
    pointer.addRectangle (-0.075f * tickRadius, -0.52f * tickRadius, 0.15f * tickRadius, (0.52f - 0.0325f) * tickRadius);
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));
    g.setColour (juce::Colour (0xff202020));
    g.fillPath (pointer);

    // End marks at both ends of the scale.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
    const auto markSize = 0.15f * tickRadius;
    for (const auto a : { start, end })
    {
        const auto centre = juce::Point<float> (cx, cy).getPointOnCircumference (1.125f * tickRadius, a);
        g.fillEllipse (juce::Rectangle<float> (markSize, markSize).withCentre (centre));
    }
}

//==============================================================================
QorParamNumControl::Pimpl::PopupDisplayComponent* QorParamNumControl::Pimpl::getPopupDisplay()
{
    return popupDisplayHolder().get();
}

void QorParamNumControl::Pimpl::deletePopupDisplay()
{
    popupDisplayHolder().reset();
}

QorParamNumControl::Pimpl::PopupDisplayComponent* QorParamNumControl::Pimpl::getOwnPopupDisplay() const
{
    auto* bubble = getPopupDisplay();
    // Compared by address, so that a knob can tell its own bubble from one that another knob has
    // put up since.
    return bubble != nullptr && &bubble->getOwner() == &owner ? bubble : nullptr;
}

void QorParamNumControl::Pimpl::showPopupDisplay()
{
    // The parent, or the desktop window with its transform, has to be in place before
    // updateFromOwner(), because updatePosition() reads it to choose the coordinates.
    deletePopupDisplay();
    auto bubble = std::make_unique<PopupDisplayComponent> (owner);
    if (parentForPopupDisplay != nullptr)
    {
        parentForPopupDisplay->addChildComponent (*bubble);
    }
    else
    {
        // A desktop window does not inherit the scale of the knob's parents, so it gets that scale
        // as its own transform.
        bubble->setTransform (juce::AffineTransform::scale (juce::Component::getApproximateScaleFactorForComponent (&owner)));
        bubble->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    }
    bubble->setVisible (true);
    popupDisplayHolder() = std::move (bubble);
    popupDisplayHolder()->updateFromOwner();
}

//==============================================================================
QorParamNumControl::Pimpl::PopupDisplayComponent::PopupDisplayComponent (QorParamNumControl& knob)
    : owner (knob), font (getBaseFont())
{
    label.setText ({}, juce::dontSendNotification);
    label.setBorderSize ({});
    label.setFont (font);
    // A single click opens the editor, and losing the focus keeps the typed text instead of
    // discarding it.
    label.setEditable (true, false, false);
    label.setWantsKeyboardFocus (true);
    label.setJustificationType (juce::Justification::centred);
    label.addListener (this);
    addAndMakeVisible (label);

    shadow.setShadowProperties (juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x59), 5, {}));
    setComponentEffect (&shadow);
    setAlwaysOnTop (true);
    // On the desktop the bubble has no parent to inherit a look from, so it borrows the knob's
    // until the destructor lets go of it.
    setLookAndFeel (&owner.getLookAndFeel());
}

QorParamNumControl::Pimpl::PopupDisplayComponent::~PopupDisplayComponent()
{
    setLookAndFeel (nullptr);
}

juce::Rectangle<int> QorParamNumControl::Pimpl::PopupDisplayComponent::getContentSize() const
{
    // If "20000 Hz" is 52.3 wide and the suffix 18.2, the width is 53 + 40 + 19 = 112. The value
    // plays no part, so the bubble keeps its width during a drag.
    const auto suffix = owner.getTextValueSuffix();
    auto width = (int) std::ceil (font.getStringWidthFloat ("20000" + suffix)) + 40;
    if (suffix.isNotEmpty())
        width += (int) std::ceil (font.getStringWidthFloat (suffix));
    return { width, (int) (2.0f * font.getHeight()) };
}

void QorParamNumControl::Pimpl::PopupDisplayComponent::updateFromOwner()
{
    // Without a notification labelTextChanged() is not called, so the shown text is not parsed
    // back into the value.
    label.setText (owner.getTextFromValue (owner.getValue(), true), juce::dontSendNotification);
    updatePosition();
    repaint();
}

void QorParamNumControl::Pimpl::PopupDisplayComponent::updatePosition()
{
    juce::Rectangle<int> target, space;
    if (auto* parent = getParentComponent())
    {
        target = parent->getLocalArea (&owner, owner.getLocalBounds());
        space = parent->getLocalBounds();
    }
    else
    {
        // setBounds() takes coordinates from before the transform, so screen positions are
        // converted back: at a scale of 2, screen x 400 becomes 200.
        const auto inverse = getTransform().inverted();
        target = owner.getScreenBounds().transformedBy (inverse);
        space = getParentMonitorArea().transformedBy (inverse);
    }

    const auto size = getContentSize();
    // A content of 112 by 30 makes the bubble 142 by 60, with the arrow of 10 inside the margin of
    // 15. Above the knob the tip is at (71, 55): for a knob with centre x 200 and top 300 the
    // bounds start at (129, 245), which puts the tip on (200, 300). Below the knob the tip's y is
    // 5.
    content = { distanceFromTarget, distanceFromTarget, size.getWidth(), size.getHeight() };
    const auto totalW = content.getWidth() + 2 * distanceFromTarget;
    const auto totalH = content.getHeight() + 2 * distanceFromTarget;

    // A knob reaching past the edge of the space counts as having no room on that side; equal room
    // puts the bubble above.
    const auto spaceAbove = juce::jmax (0, target.getY() - space.getY());
    const auto spaceBelow = juce::jmax (0, space.getBottom() - target.getBottom());
    juce::Point<int> targetPoint (target.getCentreX(), target.getY());
    arrowTip = { totalW / 2, content.getBottom() + arrowLength };
    if (spaceAbove < spaceBelow)
    {
        targetPoint.y = target.getBottom();
        arrowTip.y = content.getY() - arrowLength;
    }
    setBounds (targetPoint.x - arrowTip.x, targetPoint.y - arrowTip.y, totalW, totalH);
}

void QorParamNumControl::Pimpl::PopupDisplayComponent::startHideTimer()
{
    // A delay of zero or less becomes 1 ms, so the bubble is still deleted from the timer and not
    // inside the call that started it.
    startTimer (juce::jmax (1, owner.bubbleHideDelayMs));
}

void QorParamNumControl::Pimpl::PopupDisplayComponent::paint (juce::Graphics& g)
{
    const auto body = content.toFloat();
    const auto tip = arrowTip.toFloat();
    juce::Path bubble;
    // The tip's one-pixel box keeps the tip inside the area given to addBubble() and not on its
    // edge, where the arrow would be left out. A body 30 high limits the arrow's base to 6.
    bubble.addBubble (body.reduced (0.5f), body.getUnion ({ tip.x, tip.y, 1.0f, 1.0f }), tip, 5.0f,
                      juce::jmin (15.0f, 0.2f * body.getWidth(), 0.2f * body.getHeight()));

    const auto* palette = knobPalette (*this);
    g.setColour (palette != nullptr ? palette->panelColour : juce::Colour (0xff16181d));
    g.fillPath (bubble);
    const auto frame = palette != nullptr ? palette->frameColour : juce::Colour (0xff484848);
    // An outline colour with any transparency is passed over in favour of the frame colour.
    g.setColour (owner.bubbleOutlineColour.isOpaque() ? owner.bubbleOutlineColour : frame);
    g.strokePath (bubble, juce::PathStrokeType (owner.bubbleOutlineThickness));
}

void QorParamNumControl::Pimpl::PopupDisplayComponent::resized()
{
    // Reads content, so updatePosition() has to set it before calling setBounds().
    label.setBounds (content.withCentre (getLocalBounds().getCentre()).reduced (4));
}

void QorParamNumControl::Pimpl::PopupDisplayComponent::mouseUp (const juce::MouseEvent&)
{
    stopTimer();
    label.showEditor();
}

bool QorParamNumControl::Pimpl::PopupDisplayComponent::canModalEventBeSentToComponent (const juce::Component* target)
{
    // The bubble's value stays editable while a modal component is up.
    return dynamic_cast<const juce::Label*> (target) != nullptr;
}

void QorParamNumControl::Pimpl::PopupDisplayComponent::timerCallback()
{
    stopTimer();
    // Deleting the bubble destroys this object, so nothing may touch a member after it.
    if (getPopupDisplay() == this)
        deletePopupDisplay();
}

void QorParamNumControl::Pimpl::PopupDisplayComponent::labelTextChanged (juce::Label*)
{
    // A typed value opens no drag gesture; the listeners hear of it asynchronously.
    owner.setValue (owner.getValueFromText (label.getText()), juce::sendNotificationAsync);
}

void QorParamNumControl::Pimpl::PopupDisplayComponent::editorShown (juce::Label*, juce::TextEditor& editor)
{
    // The countdown must not run while the user types, or it would delete the bubble with its open
    // editor; editorHidden() starts it again.
    stopTimer();
    editor.setJustification (juce::Justification::centred);
    editor.setFont (font);
    editor.setIndents (0, 0);
    editor.setLookAndFeel (&owner.getLookAndFeel());
}

void QorParamNumControl::Pimpl::PopupDisplayComponent::editorHidden (juce::Label*, juce::TextEditor&)
{
    startHideTimer();
}

//==============================================================================
juce::Component* QorParamNumControl::getValueBubble() { return Pimpl::getPopupDisplay(); }

QorParamNumControl* QorParamNumControl::getValueBubbleOwner()
{
    auto* bubble = Pimpl::getPopupDisplay();
    return bubble != nullptr ? &bubble->getOwner() : nullptr;
}

juce::Label* QorParamNumControl::getValueBubbleLabel()
{
    auto* bubble = Pimpl::getPopupDisplay();
    return bubble != nullptr ? &bubble->getLabel() : nullptr;
}

// In the bubble's own coordinates, and empty when there is no bubble.
juce::Rectangle<int> QorParamNumControl::getValueBubbleContent()
{
    auto* bubble = Pimpl::getPopupDisplay();
    return bubble != nullptr ? bubble->getContent() : juce::Rectangle<int>();
}

juce::Point<int> QorParamNumControl::getValueBubbleArrowTip()
{
    auto* bubble = Pimpl::getPopupDisplay();
    return bubble != nullptr ? bubble->getArrowTip() : juce::Point<int>();
}
} // namespace qor
