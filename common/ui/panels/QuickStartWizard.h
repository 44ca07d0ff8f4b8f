#pragma once

#include "common/ui/panels/SlidingPanelComponent.h"

#include <functional>
#include <memory>

namespace cmn
{
/** The body of a wizard dialog: picture pages in a sliding panel that advance on their own
    until the user clicks a dot, a "Close" button and a "Don't show this window again" toggle.
    Subclasses supply the pages (createPages) and store the toggle (dontShowAgainChanged).
    onFinished, when given, runs once after the wizard has been destroyed. [message] */
class QuickStartWizard : public juce::Component, public juce::Button::Listener, public juce::Timer
{
public:
    /** How often the pages advance by default. */
    static constexpr int defaultAdvanceMs = 5000;

    explicit QuickStartWizard (std::function<void()> onFinished);
    ~QuickStartWizard() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void buttonClicked (juce::Button* button) override;
    /** Shows the next page (the first after the last) until the user has clicked a dot; then
        the timer stops for good. */
    void timerCallback() override;

    /** Fills the panel with pages. */
    virtual void createPages() = 0;
    /** The toggle's new state. */
    virtual void dontShowAgainChanged (bool dontShow) = 0;

    SlidingPanelComponent& getSlidingPanel() noexcept { return slidingPanel; }
    juce::TextButton& getCloseButton() noexcept { return *closeButton; }
    juce::ToggleButton& getDontShowAgainToggle() noexcept { return *dontShowAgainToggle; }

    /** Restarts the advance timer with another period, in milliseconds. */
    void setAdvanceInterval (int milliseconds);

private:
    std::unique_ptr<juce::TextButton> closeButton;
    std::unique_ptr<juce::ToggleButton> dontShowAgainToggle;
    SlidingPanelComponent slidingPanel;
    std::function<void()> onFinished;
    // The buttons' own sizes, which the layout clips to the room there is.
    juce::Rectangle<int> closeSize, toggleSize;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuickStartWizard)
};
} // namespace cmn
