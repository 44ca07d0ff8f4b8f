#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
class LatestVersionChecker;

/** Offers the newer version that an update check found: a message, the release notes and OK /
    Cancel. OK ends the dialog with 1 and opens the download address through SystemOpener (an
    address it refuses opens nothing); Cancel ends it with 0. The address and the notes are copied
    from the checker when the dialog is built, so the dialog outlives the checker safely.
    [message] */
class LatestVersionUserDialog : public juce::Component, public juce::Button::Listener
{
public:
    static constexpr int dialogWidth = 518;
    static constexpr int dialogHeight = 269;
    static constexpr int iconResource = 94;

    explicit LatestVersionUserDialog (const LatestVersionChecker& checker);
    ~LatestVersionUserDialog() override;

    /** Shows a dialog for the checker in a modal window, asynchronously; returns the window (it
        deletes itself and the dialog when its modal state ends). */
    static juce::DialogWindow* launch (const LatestVersionChecker& checker);

    /** The window title and message with the application name in place of "_VER_". */
    static juce::String getTitleText();
    static juce::String getMessageText();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    juce::Label& getMessageLabel() noexcept { return messageLabel; }
    juce::Label& getNotesTitleLabel() noexcept { return notesTitleLabel; }
    juce::TextEditor& getNotesBox() noexcept { return notesBox; }
    juce::TextButton& getOkButton() noexcept { return okButton; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }
    const juce::Drawable* getIcon() const noexcept { return icon.get(); }
    const juce::String& getDownloadAddress() const noexcept { return downloadAddress; }

    /** The background: the light or dark palette's alternate panel shade. */
    static juce::Colour getBackgroundColour();

private:
    juce::String downloadAddress;
    juce::Label messageLabel { "Content Label" };
    juce::Label notesTitleLabel { "Change Log Label" };
    juce::TextButton okButton { "OK" };
    juce::TextButton cancelButton { "Cancel" };
    juce::TextEditor notesBox;
    std::unique_ptr<juce::Drawable> icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LatestVersionUserDialog)
};
} // namespace cmn
