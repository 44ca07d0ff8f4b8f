#pragma once

#include "online/ui/BaseForumForm.h"

#include <memory>
#include <vector>

namespace cmn
{
/** Passes an address (the forum page of a shared preset) and a text to one of 30 share services:
    one icon button per service in a fixed order, and "Cancel". A click fills the service's
    address template and opens it in the browser; the form stays open, so several services can
    be used in a row.

    The text and the address are outside input (a preset title written by any forum user): each
    is escaped as one query value before it goes into the template, so an "&" or "=" in a title
    stays part of the title and can never add a parameter to the service's address. The address
    is opened through SystemOpener (an argument vector, no shell). [message] */
class SocialShareForm : public BaseForumForm
{
public:
    /** One share service: its name (the button's tooltip), the number of its icon among the
        image resources, and its address template, in which "{title}" stands for the share
        text and "{url}" for the shared address. */
    struct SocialNetwork
    {
        juce::String name;
        int imageResource = 0;
        juce::String addressTemplate;

        /** The address the browser gets for the text and the shared address. */
        juce::String makeShareAddress (const juce::String& text, const juce::String& url) const;

        /** Fills the template and opens it; false when the address was refused or nothing
            could be started. */
        bool share (const juce::String& text, const juce::String& url) const;
    };

    /** The 30 services in button order, built once and never changed. */
    static const std::vector<SocialNetwork>& socialNetworks();

    /** An icon button of one service. */
    class SocialNetworksButton : public juce::ImageButton
    {
    public:
        explicit SocialNetworksButton (const SocialNetwork& entry) : juce::ImageButton (juce::String()), network (&entry) {}

        const SocialNetwork* network; ///< its entry of socialNetworks (not owned)
    };

    SocialShareForm (juce::WeakReference<ForumManager> manager, const juce::String& shareText, const juce::String& shareUrl);
    ~SocialShareForm() override;

    juce::String createForm() override;
    void handleAction (juce::Component* source) override;
    void buttonClicked (juce::Button* button) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Places the children for the width; the height they need. */
    int layoutForm (int width);

    /** Where the children go for a width, a unit height, a number of service buttons and the
        Cancel button's size (an empty size: no Cancel button). */
    struct Layout
    {
        std::vector<juce::Rectangle<int>> buttons;
        juce::Rectangle<int> cancel;
        int height = 0;
    };
    static Layout computeLayout (int width, int unitHeight, int numButtons, juce::Point<int> cancelSize);

    /** The form's width and the Cancel button's size for a unit height. */
    static int formWidthFor (int unitHeight);
    static juce::Point<int> cancelSizeFor (int unitHeight);

    int getNumNetworkButtons() const { return networkButtons.size(); }
    SocialNetworksButton* getNetworkButton (int index) const { return networkButtons[index]; }
    juce::Button* getCancelButton() const { return cancelButton.get(); }

protected:
    /** The icon of a service; a null image leaves the service out. */
    virtual juce::Image loadIcon (int imageResource);

private:
    juce::OwnedArray<SocialNetworksButton> networkButtons;
    const juce::String shareText;
    const juce::String shareUrl;
    std::unique_ptr<juce::TextButton> cancelButton;

    JUCE_DECLARE_NON_COPYABLE (SocialShareForm)
};
} // namespace cmn
