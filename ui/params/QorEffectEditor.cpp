/*
 * Builds one effect's picture panel, lays it out and connects it to its owner. The owner's on/off
 * switch holds the effect's state: a click on the footswitch or lamp flips that switch, and its
 * change message comes back to set both pictures. Parameter editors are made here but kept in the
 * owner's list, which each layout walks again. Controls on the picture are placed from the panel's
 * own size, while the linked menu and MIDI buttons are placed from the parent's width. Those links
 * are weak, so each use first checks that the component still exists.
 */
#include "ui/params/QorEffectEditor.h"

#include "common/app/AppBase.h"
#include "common/app/QorTestEvents.h"
#include "common/app/TestControlNames.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/ResourceImage.h"
#include "common/ui/widgets/SendMouseExit.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorParamInfo.h"
#include "ui/chain/QorChainEditor.h"
#include "ui/chain/QorEffectOnOffButton.h"
#include "ui/main/QorBaseEditor.h"
#include "ui/params/QorParamEditorBool.h"
#include "ui/params/QorParamEditorEnum.h"
#include "ui/params/QorParamEditorMemBlock.h"
#include "ui/params/QorParamEditorNum.h"
#include "ui/params/QorPanelPictureCache.h"
#include "ui/params/QorParamMemotyBlock.h"

#include <cmath>

namespace qor
{
namespace
{
// Gives position, then size, with single spaces between: a 300 by 40 rectangle at 10, 20 becomes
// "10 20 300 40".
juce::String boundsText (juce::Rectangle<int> r)
{
    return juce::String (r.getX()) + " " + juce::String (r.getY()) + " " + juce::String (r.getWidth()) + " "
           + juce::String (r.getHeight());
}
} // namespace

//==============================================================================
QorEffectEditor::ImageStripeButton::ImageStripeButton (QorEffectEditor& panelToUse, std::unique_ptr<QorControlImageStrip> stripToUse)
    : juce::Button ({}), panel (panelToUse), strip (std::move (stripToUse))
{
    // A frame may be drawn partly transparent, so JUCE has to paint the panel beneath the button
    // first.
    setOpaque (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Like every other button of the panels, it takes no keyboard focus: a click on a knob, which
    // takes none either, would otherwise leave the focus with the panel's topmost button, and
    // Return would click it (open the controller window, switch the effect).
    setWantsKeyboardFocus (false);
}

QorEffectEditor::ImageStripeButton::~ImageStripeButton() = default;

void QorEffectEditor::ImageStripeButton::updateBounds()
{
    // The place is worked out from the panel's present size, so this has to run again after each
    // resize to keep the button on its spot in the stretched background. Without a strip the old
    // bounds stay.
    if (strip != nullptr)
        setBounds (strip->getControlBounds (panel.getWidth(), panel.getHeight()));
}

void QorEffectEditor::ImageStripeButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    // Has to come first: the drawing below uses the strip without another null check.
    if (! hasPicture())
        return;
    const auto area = getLocalBounds().toFloat();
    // isEnabled is false as well when a parent is disabled.
    if (! isEnabled())
    {
        // 0x80 is 128, so the opacity is 128 / 255, about 0.5. The toggle state is ignored here,
        // so a disabled lamp shows frame 0 even when it is on.
        strip->drawFrame (g, 0, area, (float) 0x80 / 255.0f);
        return;
    }
    const int frame = panel.getStripFrame (*this, isDown, getToggleState());
    // Under the mouse the opacity is 230 / 255, about 0.9; otherwise it is 1.
    strip->drawFrame (g, frame, area, (float) (isHighlighted ? 0xe6 : 0xff) / 255.0f);
}

//==============================================================================
QorEffectEditor::QorEffectEditor (QorEffectEditorOwner& ownerToUse, std::shared_ptr<QorEffectInfo> effectToShow)
    : owner (ownerToUse), effect (std::move (effectToShow))
{
    setOpaque (false);
}

QorEffectEditor::~QorEffectEditor()
{
    // The switch's onStateChange stays: the centre editor set it once and every later toggle of
    // the switch still has to reach it.
    if (auto* onOff = getLinkedOnOffButton())
        onOff->removeChangeListener (this);
    // The buttons hold a reference to this panel and may be its children, so they are destroyed
    // while the panel is still whole; JUCE takes a destroyed component out of its parent.
    footswitchButton.reset();
    effectMenuButton.reset();
    controllerAssignButton.reset();
    ledButton.reset();
    background.reset();
}

// Separate from the constructor because it calls virtual methods of the subclass (strips,
// background number, controls), which can be reached only once the whole object is constructed.
void QorEffectEditor::init()
{
    // A button without a picture is kept but never becomes a child, so it gets no clicks, while
    // code that uses the pointer, such as the toggle updates, needs no special case.
    const auto makeButton = [this] (int controlId, std::function<void()> action) {
        auto button = std::make_unique<ImageStripeButton> (*this, createControlImageStrip (controlId));
        button->onClick = std::move (action);
        if (button->hasPicture())
            addAndMakeVisible (*button);
        return button;
    };
    footswitchButton = makeButton (footswitchId, [this] { toggleEffect(); });
    // Named for the program's test reports, which list it whenever it shows, also when the panel
    // was laid out before its window appeared.
    cmn::TestControlNames::set (*footswitchButton, "footswitch");
    ledButton = makeButton (ledId, [this] { toggleEffect(); });
    controllerAssignButton = makeButton (controllerAssignId, [this] { openControllerAssignments(); });
    effectMenuButton = makeButton (effectMenuId, [this] { openEffectMenu(); });

    // A holder whose picture did not load is dropped at once, so a null pointer is the one sign of
    // "no background" that paint has to test.
    background = std::make_unique<cmn::ResourceImage> (getBackgroundImage());
    if (! background->hasImage())
        background.reset();

    onOffLink = owner.getEffectOnOffButton();
    menuButtonLink = owner.getEffectMenuButton();
    midiButtonLink = owner.getMidiButton();

    if (auto* onOff = getLinkedOnOffButton())
    {
        // Change messages tell only of later changes, so the present state is also copied by hand
        // just below. The destructor removes this registration.
        onOff->addChangeListener (this);
        const bool on = onOff->isOn();
        footswitchButton->setToggleState (on, juce::dontSendNotification);
        ledButton->setToggleState (on, juce::dontSendNotification);
    }

    // Runs after the buttons and links are set up, so a subclass can rely on them here. Editors
    // added now lie above the picture buttons, since JUCE puts a new child in front.
    createControls();
    // Going back to this effect soon finds its pictures decoded.
    QorPanelPictureCache::getInstance().keepPicturesOf (*this);

    // Each call puts its button in front of its siblings, so a later one ends above an earlier
    // one. The false argument leaves the keyboard focus where it is.
    for (auto* link : { onOffLink.get(), menuButtonLink.get(), midiButtonLink.get() })
        if (link != nullptr)
            link->toFront (false);
}

QorEffectOnOffButton* QorEffectEditor::getLinkedOnOffButton() const
{
    // The cast gives null for an empty link, a deleted switch and a component of another class
    // alike, so callers need one test only.
    return dynamic_cast<QorEffectOnOffButton*> (onOffLink.get());
}

QorEffectEditor::ImageStripeButton* QorEffectEditor::getSpecialButton (int controlId) const noexcept
{
    switch (controlId)
    {
        case footswitchId:
            return footswitchButton.get();
        case ledId:
            return ledButton.get();
        case controllerAssignId:
            return controllerAssignButton.get();
        case effectMenuId:
            return effectMenuButton.get();
        default:
            return nullptr;
    }
}

//==============================================================================
void QorEffectEditor::updateOnOffButtons()
{
    // The lamp is null until init has made it, so a call before then does nothing.
    auto* onOff = getLinkedOnOffButton();
    if (ledButton == nullptr || onOff == nullptr)
        return;
    const bool on = onOff->isOn();
    // Must stay without notification: in JUCE a notifying setToggleState also sends a click, which
    // would run onClick, that is toggleEffect, and flip the switch again.
    ledButton->setToggleState (on, juce::dontSendNotification);
    if (footswitchButton != nullptr)
        footswitchButton->setToggleState (on, juce::dontSendNotification);
}

void QorEffectEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The source needs no check: init registers the panel with the on/off switch, and the state is
    // read afresh from that switch.
    updateOnOffButtons();
}

int QorEffectEditor::getStripFrame (ImageStripeButton&, bool isDown, bool isToggledOn)
{
    // Pressing a button that is off shows frame 1 at once, before the click has changed anything;
    // one that is on stays at 1 while held.
    return isDown || isToggledOn ? 1 : 0;
}

void QorEffectEditor::toggleEffect()
{
    auto* onOff = getLinkedOnOffButton();
    if (onOff == nullptr)
        return;
    cmn::sendMouseExit (&onOff->getSwitch());
    // The pictures are not touched here. The notification makes the switch tell its listeners, and
    // changeListenerCallback then updates footswitch and lamp together.
    onOff->setOn (! onOff->isOn(), juce::sendNotification);
}

void QorEffectEditor::openControllerAssignments()
{
    // Sent before the command, so that the button drops its hover look before the controller
    // window is asked for.
    cmn::sendMouseExit (controllerAssignButton.get());
    cmn::postAppCommand (controllerAssignCommand, true);
}

void QorEffectEditor::openEffectMenu()
{
    cmn::sendMouseExit (effectMenuButton.get());
    if (auto* chain = owner.getChainEditor())
        chain->showItemMenu ({}, effectMenuButton.get());
}

void QorEffectEditor::sendChangeParamMessageAsync (int paramPosition, int value)
{
    // The panel may be destroyed before the message loop gets to the callback, for instance when
    // another effect is shown; the weak reference then reads as null and the value is dropped.
    juce::WeakReference<QorEffectEditor> weakThis (this);
    juce::MessageManager::callAsync ([weakThis, paramPosition, value] {
        auto* self = weakThis.get();
        if (self == nullptr)
            return;
        const int selected = self->owner.getSelectedItemIndex();
        self->owner.sendEffectParamValue (selected, paramPosition, value);
    });
}

//==============================================================================
void QorEffectEditor::paint (juce::Graphics& g)
{
    if (background == nullptr)
        return;
    const auto& picture = background->getImage();
    const int w = picture.getWidth(), h = picture.getHeight();
    // Guards the divisions below against a picture without width or height.
    if (w <= 0 || h <= 0)
        return;
    // The two directions scale separately, so the picture's proportions are not kept: a 1200 by
    // 400 picture on a 600 by 300 panel is scaled by 0.5 across and 0.75 down.
    scaledBackground.draw (g, picture, 0, juce::AffineTransform::scale ((float) getWidth() / (float) w, (float) getHeight() / (float) h), 1.0f);
}

void QorEffectEditor::resized()
{
    // The switch must stay alive although it is not seen, because the footswitch and lamp work
    // through it.
    if (auto* onOff = onOffLink.get())
        onOff->setBounds (0, 0, 0, 0);

    for (auto* button : { footswitchButton.get(), ledButton.get(), controllerAssignButton.get(), effectMenuButton.get() })
        if (button != nullptr && button->hasPicture())
            button->updateBounds();

    for (const auto& editor : owner.getParamEditors())
    {
        if (editor == nullptr)
            continue;
        // An editor without a strip has no place on the picture. It gets an empty rectangle but
        // stays in the list with its listeners.
        if (auto* strip = editor->getImageStrip())
            editor->setBounds (strip->getControlBounds (getWidth(), getHeight()));
        else
            editor->setBounds (0, 0, 0, 0);
    }

    if (auto* parent = getParentComponent())
    {
        const int P = parent->getWidth();
        const int gap = QorBaseEditor::getPanelGap();
        const int s = juce::roundToInt (1.7 * cmn::getLookAndFeelUnitHeight());
        // room is the width still free once one gap is kept at the left edge. With P = 400, gap =
        // 6 and s = 17, room is 394; the menu button takes 17 at x = 383, the next gap 6, and 371
        // remain for the MIDI button. A parent narrower than the gap leaves room 0, never a
        // negative value.
        int room = P - juce::jmin (P, gap);
        const int w1 = juce::jmin (room, s);
        if (auto* menu = menuButtonLink.get())
            menu->setBounds (P - w1, 0, w1, juce::jmax (s, 0));
        room -= w1;
        const int g2 = juce::jmin (room, gap);
        room -= g2;
        if (auto* midi = midiButtonLink.get())
        {
            int wanted = 0;
            // The text width is rounded up so that no part of a pixel is lost, then two unit
            // widths are added as margin. A link that is not a button has no text to measure and
            // gets width 0.
            if (auto* button = dynamic_cast<juce::Button*> (midi))
                wanted = (int) std::ceil (QorParamNumControl::getBaseFont().getStringWidthFloat (button->getButtonText()))
                         + juce::roundToInt (2.0 * cmn::getLookAndFeelUnitWidth());
            // The text may get less than it wants, so that the button never passes the left gap.
            // With P = 50, gap = 6 and s = 17, room is down to 21 here; a wanted width of 40
            // becomes 21 and the button starts at x = 6.
            const int w2 = juce::jmax (0, juce::jmin (wanted, room));
            midi->setBounds (P - w1 - g2 - w2, 0, w2, juce::jmax (s, 0));
        }
    }

    // Has to come before the report, which also lists the subclass's controls and should give
    // their new bounds.
    resizedExtras();
    reportLayout();
}

void QorEffectEditor::addReportedControl (const juce::String& name, juce::Component& control)
{
    // A safe pointer, because the subclass may destroy the control earlier than the panel; it then
    // reads as null and the report skips it.
    reportedControls.emplace_back (name, juce::Component::SafePointer<juce::Component> (&control));
}

void QorEffectEditor::reportLayout()
{
    // Screen positions mean something only while the panel is showing, so a layout done before its
    // window appears writes nothing.
    if (! QorTestEvents::isEnabled() || ! isShowing())
        return;
    // The type id is padded to eight hex digits: 0x0B0200 is written as 0x000b0200, and a panel
    // without an effect as 0x00000000.
    QorTestEvents::report ("panel " + juce::String::formatted ("0x%08x", effect != nullptr ? (unsigned) effect->typeId : 0u) + " "
                           + boundsText (getScreenBounds()));
    const std::pair<const char*, juce::Component*> buttons[] = { { "footswitch", footswitchButton.get() },
                                                                  { "panel led", ledButton.get() },
                                                                  { "controller assign", controllerAssignButton.get() },
                                                                  { "effect menu", effectMenuButton.get() } };
    const auto reportOne = [] (const juce::String& name, juce::Component* control) {
        if (control != nullptr && control->isShowing())
            QorTestEvents::report ("bounds " + name + " " + boundsText (control->getScreenBounds()));
    };
    for (const auto& [name, control] : buttons)
        reportOne (name, control);
    for (const auto& [name, control] : reportedControls)
        reportOne (name, control.getComponent());
}

//==============================================================================
void QorEffectEditor::adoptEditor (const std::shared_ptr<QorParamEditorBase>& editor)
{
    if (auto* listener = owner.getParamEditorListener())
        editor->addListener (listener); // a second add keeps one entry
    if (auto* changeListener = owner.getParamEditorChangeListener())
        editor->addChangeListener (changeListener); // so does this one
    addAndMakeVisible (*editor);
    // JUCE's child list holds plain pointers, so this shared pointer keeps the editor alive after
    // the maker's caller lets go of its own. The next layout finds the editor in this same list.
    owner.getParamEditors().push_back (editor);
}

std::shared_ptr<QorParamEditorBase> QorEffectEditor::createNumEditor (const std::shared_ptr<QorParamInfo>& param, bool)
{
    auto editor = std::make_shared<QorParamEditorNum> (param);
    editor->showTooltip = owner.getShowTooltips();
    editor->updateTooltip();
    // The parameter's number serves as the control id, so it shares one range of numbers with the
    // picture buttons and must stay clear of 8192 to 8195.
    editor->setImageStrip (createControlImageStrip (param->number));
    auto& knob = editor->getKnob();
    knob.setPopupDisplayEnabled (true, &owner.getOwnerComponent());
    knob.bubbleOutlineColour = juce::Colour (bubbleOutlineColour);
    knob.bubbleOutlineThickness = bubbleOutlineThickness;
    editor->updateParamNumControlStyle (knob);
    adoptEditor (editor);
    return editor;
}

std::shared_ptr<QorParamEditorBase> QorEffectEditor::createBoolEditor (const std::shared_ptr<QorParamInfo>& param)
{
    auto editor = std::make_shared<QorParamEditorBool> (param);
    editor->showTooltip = owner.getShowTooltips();
    editor->updateTooltip();
    editor->setImageStrip (createControlImageStrip (param->number));
    adoptEditor (editor);
    return editor;
}

std::shared_ptr<QorParamEditorBase> QorEffectEditor::createEnumEditor (const std::shared_ptr<QorParamInfo>& param)
{
    auto editor = std::make_shared<QorParamEditorEnum> (param);
    editor->showTooltip = owner.getShowTooltips();
    editor->updateTooltip();
    editor->setImageStrip (createControlImageStrip (param->number));
    adoptEditor (editor);
    return editor;
}

std::shared_ptr<QorParamEditorBase> QorEffectEditor::createMemBlockEditor (const std::shared_ptr<QorParamInfo>& param)
{
    auto editor = std::make_shared<QorParamEditorMemBlock> (param);
    editor->showTooltip = owner.getShowTooltips();
    editor->updateTooltip();
    editor->setImageStrip (createControlImageStrip (param->number));
    adoptEditor (editor);
    return editor;
}

std::shared_ptr<QorParamEditorBase> QorEffectEditor::createMemotyBlockEditor (const std::shared_ptr<QorParamInfo>& param)
{
    auto strip = createControlImageStrip (param->number);
    auto editor = std::make_shared<QorParamMemotyBlock> (param);
    // The strip still matters for an editor that draws nothing: resized takes the editor's place
    // from it.
    editor->setImageStrip (std::move (strip));
    // It shows nothing of its own whatever the strip: the panel shows through.
    editor->setOpaque (false);
    editor->removeNameLabel();
    // Unlike the other makers, this one sets the editor's value itself, from the parameter's
    // rounded value.
    editor->setValue (param->getRoundedValue());
    editor->showTooltip = owner.getShowTooltips();
    editor->updateTooltip();
    adoptEditor (editor);
    return editor;
}
} // namespace qor
