#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qor
{
class QorDeviceManager;

/** The toolbar's audition button. A click while the audition plays stops it; otherwise it opens
    the audition popup in a call-out pointing at the button (through the opener the tool pages
    install; without one nothing opens). It is lit while a popup is open or the audition plays.
    [message] */
class QorAuditionButton : public juce::DrawableButton,
                          public juce::ChangeListener
{
public:
    static constexpr int iconResource = 1564;

    /** Opens a popup for the device manager, pointing at the given screen area, and returns it
        (owned by its call-out), or null. */
    using PopupOpener = std::function<juce::ChangeBroadcaster* (QorDeviceManager&, juce::Rectangle<int> screenArea)>;
    static void setPopupOpener (PopupOpener opener);

    /** The one popup that is open (null when none); the popup sets it once built and clears it
        when it goes. */
    static juce::ChangeBroadcaster* getOpenPopup() noexcept;
    static void setOpenPopup (juce::ChangeBroadcaster* popup) noexcept;

    explicit QorAuditionButton (QorDeviceManager& manager);
    ~QorAuditionButton() override;

    void lookAndFeelChanged() override;
    void clicked() override;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    /** The button inset by a tenth on every side. */
    juce::Rectangle<float> getImageBounds() const override;
    /** The audition or a popup changed: lit while a popup is open or the audition plays. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Reads the lit state from the audition and the open popup, without notification. */
    void updateState();

private:
    /** What a click does once posted: stop a playback, else open a popup. */
    void handleClick();

    QorDeviceManager& deviceManager;
    int resourceIndex = iconResource;
    float imageOpacity = 1.0f;
    /** The popup this button listens to, left on destruction. */
    juce::ChangeBroadcaster* listenedPopup = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorAuditionButton)
};
} // namespace qor
