#pragma once

#include "common/ui/widgets/SvgDrawableButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
/** A panel shown modally inside the main client window: the client is dimmed, the panel sits in
    a bubble with a title strip and a "Dismiss" cross, and the user can drag it by the margin
    round it. The content's top-left corner stays at least 20 pixels from the dialog's. Created
    through a Callback, which the modal component manager deletes with the dialog and the
    content when the modal state ends. [message] */
class FullClientDialog : public juce::Component, public juce::Button::Listener
{
public:
    /** Posting this command message to the dialog closes it with result 0. */
    static constexpr int fullClientDismissCommandId = 0x3E93FE4B;
    /** Least distance of the content from the dialog's top-left corner, and the drag margin. */
    static constexpr int contentMargin = 20;
    static constexpr float defaultDimAmount = 0.25f;
    /** The dimming layer's colour: grey at a quarter opacity. */
    static constexpr juce::uint32 dimColour = 0x40808080;

    class Callback;

    /** Takes ownership of the content. */
    FullClientDialog (const juce::String& name, juce::Component* content, bool showDismissButton,
                      bool dismissOnClickOutside);
    ~FullClientDialog() override;

    /** Title strip height for the bold font: its height times 1.4, rounded. */
    static int titleHeightFor (const juce::Font& boldFont);

    juce::Component* getContent() const noexcept { return content.get(); }
    juce::Button* getDismissButton() const noexcept { return dismissButton.get(); }
    int getTitleHeight() const noexcept { return titleHeight; }
    juce::Point<int> getShadowSize() const noexcept { return shadowSize; }
    const juce::Image& getShadowImage() const noexcept { return shadowImage; }
    const juce::Path& getOutline() const noexcept { return outline; }
    bool isDragging() const noexcept { return dragging; }
    bool showsDismissButton() const noexcept { return showDismissButton; }
    bool dismissesOnClickOutside() const noexcept { return dismissOnClickOutside; }

    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;
    void handleCommandMessage (int commandId) override;
    bool canModalEventBeSentToComponent (const juce::Component* target) override;
    void inputAttemptWhenModal() override;
    void buttonClicked (juce::Button* button) override;

private:
    bool closesOnOutsideInput() const noexcept { return showDismissButton && dismissOnClickOutside; }
    void keepContentClearOfCorner();
    void layOutAroundContent();
    void updateShadowSize();

    std::unique_ptr<juce::Component> content;
    juce::Point<int> shadowSize;
    juce::Rectangle<int> lastBounds;
    std::unique_ptr<SvgDrawableButton> dismissButton;
    float dimAmount = defaultDimAmount;
    bool showDismissButton = true;
    bool dismissOnClickOutside = false;
    int titleHeight = 0;
    juce::Path outline;
    juce::Image shadowImage;
    bool dragging = false;
    juce::ComponentDragger dragger;
    juce::ComponentBoundsConstrainer constrainer;

    JUCE_DECLARE_NON_COPYABLE (FullClientDialog)
};

//==============================================================================
/** Owns a full-client dialog for the modal component manager. */
class FullClientDialog::Callback : public juce::ModalComponentManager::Callback
{
public:
    /** Builds the dialog over the client window, shows it and makes it modal. */
    Callback (const juce::String& name, juce::Component* content, bool showDismissButton, bool dismissOnClickOutside,
              juce::Component& clientWindow);

    void modalStateFinished (int) override {}

    FullClientDialog& getDialog() noexcept { return dialog; }

private:
    FullClientDialog dialog;

    JUCE_DECLARE_NON_COPYABLE (Callback)
};
} // namespace cmn
