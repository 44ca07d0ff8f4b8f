/*
 * Keeps an owned row of icon buttons beside a map from button pointer to the caller's id. Adding a
 * button extends both, then joins the edges and lays out the row again. A click goes through the
 * map to find its id, which is then posted to the listeners.
 */
#include "common/ui/widgets/SvgButtonsGroup.h"

namespace cmn
{
SvgButtonsGroup::SvgButtonsGroup()
{
    setOpaque (false);
    // The flag still has its default of false here, so a later change reaches new buttons but not
    // the group itself.
    setWantsKeyboardFocus (buttonsWantFocus);
}

SvgButtonsGroup::~SvgButtonsGroup()
{
    // The map's keys point at buttons the array owns, so it is emptied before they are deleted.
    buttonIds.clear();
    buttons.clear();
}

void SvgButtonsGroup::addButton (int buttonId, int resourceIndex, const juce::String& tooltip)
{
    // The map is keyed by button, so finding an id takes a scan.
    for (const auto& [button, id] : buttonIds)
        if (id == buttonId)
            return;

    auto* button = new SvgDrawableButton (resourceIndex, juce::DrawableButton::ImageFitted, false, 0.25f, 1.0f);
    button->setButtonStyle (juce::DrawableButton::ImageOnButtonBackground);
    button->drawOutline = true;
    // On a button background the "on" icon turns white.
    button->setSvgResource (resourceIndex);
    button->repaint();

    button->setTooltip (tooltip);
    buttons.add (button);
    buttonIds[button] = buttonId;
    button->setWantsKeyboardFocus (buttonsWantFocus);
    button->addListener (this);
    addAndMakeVisible (button);

    // The previous last button now has a neighbour on its right, so the whole row is gone through
    // again.
    joinEdges();
    resized();
}

void SvgButtonsGroup::joinEdges()
{
    const auto count = buttons.size();
    if (count < 2)
        return;

    for (int i = 0; i < count; ++i)
    {
        // Of three buttons the first joins on the right, the middle on both sides and the last on
        // the left.
        const int flags = i == 0 ? juce::Button::ConnectedOnRight
                          : i == count - 1 ? juce::Button::ConnectedOnLeft
                                           : juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight;
        auto* button = buttons[i];
        if (button->getConnectedEdgeFlags() != flags)
        {
            button->setConnectedEdges (flags);
            button->repaint();
        }
    }
}

void SvgButtonsGroup::addListener (Listener* listener)
{
    listeners.add (listener);
}

void SvgButtonsGroup::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

void SvgButtonsGroup::resized()
{
    const auto count = buttons.size();
    if (count == 0)
        return;

    // Integer division: three buttons in 100 pixels get 33 each.
    const auto buttonWidth = getWidth() / count;
    for (int i = 0; i < count; ++i)
        buttons[i]->setBounds (i * buttonWidth, 0, buttonWidth, getHeight());
}

void SvgButtonsGroup::buttonClicked (juce::Button* button)
{
    const auto found = buttonIds.find (button);
    if (found == buttonIds.end())
        return;

    // Posted, so a listener may rebuild or delete the group; a group gone by then gets no call.
    const auto buttonId = found->second;
    juce::Component::SafePointer<SvgButtonsGroup> group (this);
    juce::MessageManager::callAsync ([group, buttonId] {
        if (auto* self = group.getComponent())
            self->listeners.call ([buttonId] (Listener& l) { l.svgButtonClicked (buttonId); });
    });
}
} // namespace cmn
