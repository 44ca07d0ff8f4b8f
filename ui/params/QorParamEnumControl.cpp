/*
 * Draws a combo box by hand and opens its items as a menu, either on a click or at another
 * component through showListAt. The paint function, when set, replaces the drawing and also stops
 * left clicks from opening the list. A choice made in showListAt's menu goes back through
 * setSelectedId, so the combo box's listeners hear of it in the usual way.
 */
#include "ui/params/QorParamEnumControl.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/widgets/SendMouseExit.h"
#include "ui/main/QorBaseEditor.h"
#include "ui/params/QorParamEditorBase.h"

namespace qor
{
QorParamEnumControl::QorParamEnumControl (QorParamEditorBase* owner)
    : cmn::MouseOverHighlights (*this, owner), cmn::AppComboBox (juce::String()), ownerEditor (owner)
{
    setJustificationType (juce::Justification::centred);
    setWantsKeyboardFocus (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Hides the label from the start, without waiting for a change of look.
    lookAndFeelChanged();
}

QorParamEnumControl::~QorParamEnumControl() = default;

void QorParamEnumControl::setPaintFunction (PaintFunction function)
{
    // An empty function brings back the built-in drawing and the left click.
    paintFunction = std::move (function);
    repaint();
}

void QorParamEnumControl::lookAndFeelChanged()
{
    // Must run before the loop: a JUCE combo box creates a new label when its look changes, and
    // that new label is the one to hide.
    cmn::AppComboBox::lookAndFeelChanged();
    // The control draws its text itself.
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            label->setVisible (false);
}

void QorParamEnumControl::showListAt (juce::Component* target)
{
    // Works on a copy, so the ticks and the look set below do not alter the list's own menu.
    auto menu = *getRootMenu();
    const auto selected = getSelectedId();
    bool anyItem = false;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        anyItem = anyItem || ! it.getItem().isSeparator;
    if (anyItem)
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (auto& item = it.getItem(); item.itemID != 0)
                item.isTicked = item.itemID == selected;
    if (auto* lf = cmn::getAppLookAndFeel())
        menu.setLookAndFeel (lf);

    // The menu answers later, when this control may already be deleted; the safe pointer is then
    // null and the callback does nothing.
    juce::Component::SafePointer<QorParamEnumControl> list (this);
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (target)
                            .withItemThatMustBeVisible (selected)
                            .withMaximumNumColumns (1)
                            .withStandardItemHeight (juce::roundToInt (1.5 * cmn::getLookAndFeelUnitHeight())),
                        [list] (int chosen) {
                            if (list == nullptr)
                                return;
                            list->hidePopup();
                            list->repaint();
                            // A result of 0 means the menu was closed without a choice, so the
                            // selection stays.
                            if (chosen != 0)
                                list->setSelectedId (chosen, juce::sendNotificationAsync);
                        });
}

void QorParamEnumControl::mouseDown (const juce::MouseEvent& e)
{
    if (QorBaseEditor::isPopupClick (e.mods))
    {
        cmn::sendMouseExit (this);
        // The event is converted to the editor's coordinates, so the editor sees the click at the
        // right place.
        if (auto* editor = findParentComponentOfClass<QorParamEditorBase>())
            editor->mouseDown (e.getEventRelativeTo (editor));
        return;
    }
    if (! paintFunction)
        cmn::AppComboBox::mouseDown (e);
}

void QorParamEnumControl::paint (juce::Graphics& g)
{
    const auto enabled = isEnabled();
    const auto over = isMouseOverBox();
    const auto down = isMouseButtonDown();
    if (paintFunction)
    {
        paintFunction (g, enabled, over, down);
        return;
    }

    const auto* palette = cmn::paletteFor (*this);
    if (palette == nullptr)
        return;
    const auto w = getWidth();
    const auto h = getHeight();
    const auto text = getText();
    const auto arrow = enabled ? h : 0;
    // This is both the width left for the text and the arrow's x position. At 100 x 20, a text
    // gets 80 pixels with the arrow at 80; without a text the arrow moves to 40, the middle. A
    // disabled control has no arrow and gives its text the full width.
    const auto field = text.isNotEmpty() ? w - arrow : (w - arrow) / 2;
    const auto lit = over || down;

    if (enabled && lit)
    {
        g.fillAll (down ? palette->buttonDownColour : palette->buttonOverColour);
    }
    else if (enabled)
    {
        g.setColour (palette->frameColour.withAlpha ((juce::uint8) (isHighlighted() ? 0xff : 0xd9)));
        g.drawRect (getLocalBounds(), 1);
    }

    // At a field of 80 and a height of 20 this is 20 / 4 + 2 = 7, unless 0.6 of the font height is
    // less. The text then gets 80 - 14 = 66 pixels, and none is drawn when the margins use up the
    // field.
    const auto margin = juce::jmin (juce::jmin (field, h) / 4 + 2, juce::roundToInt (0.6 * palette->baseFont.getHeight()));
    if (field > 2 * margin)
    {
        const auto v = juce::jmin (4, juce::roundToInt (0.3 * h));
        g.setColour (palette->textColour.withMultipliedAlpha (! enabled ? 0.5f : (lit ? 1.0f : 0.85f)));
        g.setFont (QorParamEditorBase::getEditorFont());
        g.drawFittedText (text, margin, v, field - 2 * margin, h - 2 * v, getJustificationType(), 1);
    }

    if (enabled)
    {
        const auto factor = lit ? 1.0f : (isHighlighted() ? 0.8f : 0.55f);
        const auto size = text.isNotEmpty() ? arrow - 3 : arrow;
        cmn::BaseLookAndFeel::drawDropDownArrow (g, palette->textColour.withMultipliedAlpha (factor), true, (float) field,
                                                 (float) ((h - arrow) / 2), (float) size, (float) arrow);
    }
}
} // namespace qor
