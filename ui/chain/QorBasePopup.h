#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qor
{
class QorDevice;

/** Base of the application's popups (shown as call-out or dialog content): opaque, filled with
    the look-and-feel's panel colour wherever a subclass draws nothing, keeps a weak reference to
    the device it edits, closes on the keys of the command that opened it, so the same key toggles
    the popup, and can close itself asynchronously. A subclass takes the keys once, when it is
    made: remapping the command later leaves an open popup as it is. [message] */
class QorBasePopup : public juce::Component
{
public:
    explicit QorBasePopup (std::weak_ptr<QorDevice> device = {});
    ~QorBasePopup() override;

    std::shared_ptr<QorDevice> getDevice() const { return device.lock(); }
    void setDevice (std::weak_ptr<QorDevice> newDevice) { device = std::move (newDevice); }

    /** The keys that close the popup: those the command manager assigns to the command. */
    void setCloseKeysFromCommand (juce::ApplicationCommandManager& manager, juce::CommandID command);
    void setCloseKeys (const juce::Array<juce::KeyPress>& keys) { closeKeys = keys; }
    const juce::Array<juce::KeyPress>& getCloseKeys() const noexcept { return closeKeys; }

    /** Fills the popup with the panel colour; subclasses paint their face over it. */
    void paint (juce::Graphics& g) override;

    /** One of the close keys closes the popup (asynchronously) and is consumed; any other key
        travels on. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** Closes the popup from the message loop; nothing happens if it is gone by then. */
    void closeAsync();

protected:
    /** Closes the dialog or call-out the popup sits in. */
    virtual void closePopup();

private:
    std::weak_ptr<QorDevice> device;
    juce::Array<juce::KeyPress> closeKeys;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorBasePopup)
    JUCE_DECLARE_NON_COPYABLE (QorBasePopup)
};
} // namespace qor
