#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
/** A modal dialog that covers the whole main client window: a title strip, an owned content
    component kept at least 20 pixels from the top-left corner, an optional dismiss button, and
    a translucent layer over the client. The widget set will give it its own drawing; the
    behaviour here is what the service object relies on. */
class FullClientDialog : public juce::Component, private juce::Button::Listener, private juce::ComponentListener
{
public:
    /** Posting this command message to the dialog ends it with result 0. */
    static constexpr int dismissCommand = 0x3E93FE4B;

    /** Owns the dialog for the modal manager, which deletes this holder (and so the dialog)
        after the modal state ended. */
    class Callback : public juce::ModalComponentManager::Callback
    {
    public:
        void modalStateFinished (int) override {}
        std::unique_ptr<FullClientDialog> dialog;
    };

    FullClientDialog (const juce::String& title, juce::Component* ownedContent, bool showDismissButton,
                      bool dismissOnOutsideClick, float dimming, int titleHeight);
    ~FullClientDialog() override;

    juce::Component* getContent() const noexcept { return content.get(); }
    juce::Button* getDismissButton() const noexcept { return dismissButton.get(); }

    void paint (juce::Graphics& g) override;
    void handleCommandMessage (int commandId) override;
    void inputAttemptWhenModal() override;

private:
    void buttonClicked (juce::Button*) override;
    void componentMovedOrResized (juce::Component&, bool, bool) override;
    void keepContentInside();

    std::unique_ptr<juce::Component> content;
    std::unique_ptr<juce::Button> dismissButton;
    const bool dismissOnOutsideClick;
    const float dimming;
    const int titleHeight;
};
} // namespace cmn
