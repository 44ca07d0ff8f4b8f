#pragma once

#include "common/ui/widgets/SvgDrawableButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace cmn
{
/** A row of icon buttons joined into one segmented control; clicks are reported by button id,
    posted to the message thread. [message] */
class SvgButtonsGroup : public juce::Component, private juce::Button::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void svgButtonClicked (int buttonId) = 0;
    };

    SvgButtonsGroup();
    ~SvgButtonsGroup() override;

    /** Appends an icon button on a button background; an id already in the group is ignored. */
    void addButton (int buttonId, int resourceIndex, const juce::String& tooltip);

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** The buttons, left to right. */
    const juce::OwnedArray<SvgDrawableButton>& getButtons() const noexcept { return buttons; }

    /** Equal widths from the left; the remainder of the division stays empty at the right end. */
    void resized() override;

    /** Whether buttons added from now on take the keyboard focus. */
    bool buttonsWantFocus = false;

private:
    void buttonClicked (juce::Button* button) override;
    void joinEdges();

    juce::OwnedArray<SvgDrawableButton> buttons;
    std::map<juce::Button*, int> buttonIds;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SvgButtonsGroup)
};
} // namespace cmn
