#pragma once

#include "common/app/Localization.h"
#include "common/ui/widgets/AppComboBox.h"
#include "common/ui/widgets/AppLabel.h"
#include "common/ui/widgets/SvgDrawableButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
/** The preferences row in which the display language is chosen: a caption, a drop-down list of
    the installed languages (with an entry that opens the page where language files can be
    downloaded) and an information button that shows the header of the selected language file.
    A thin view over the service object's localisation: it lists what was scanned, asks for a
    change and listens for changes made anywhere. The preferences page that creates it places it
    and gives it its height. [message] */
class LanguagePrefs : public juce::Component,
                      public juce::ComboBox::Listener,
                      public Localization::Listener
{
public:
    /** Id of the "Download Language Files..." item. */
    static constexpr int downloadItemId = 16384;
    /** Icon resource of the information button. */
    static constexpr int infoIconResource = 93;

    /** The download page below the vendor's web site (the base address the update check found);
        empty while no base address is known, so that the box then offers no download item. The
        preferences page builds the row as LanguagePrefs (downloadAddressFor (vendorSite)). */
    static juce::String downloadAddressFor (const juce::String& vendorSiteBase);

    /** The download address may be empty (then the box offers no download item). */
    explicit LanguagePrefs (const juce::String& downloadAddress);
    ~LanguagePrefs() override;

    void resized() override;
    void comboBoxChanged (juce::ComboBox* box) override;
    /** Refills the box from the localisation's entries and selects the current file's entry. */
    void languageChanged() override;

    /** Width in characters of the information call-out for a title. */
    static int infoWidthFor (const juce::String& title);

    /** The comment words: split at every blank (two adjacent blanks give an empty word), except
        inside a stretch between two apostrophes, which keeps its apostrophes. */
    static juce::StringArray splitCommentWords (const juce::String& trimmedComments);

    /** The comment lines for a width: each word followed by one blank; a line ends as soon as it
        reaches the width; the last (possibly empty) line is always kept. */
    static juce::StringArray wrapComments (const juce::String& comments, int width);

    /** The information call-out's text for the localisation's header values and a width. */
    static juce::String buildInfoText (const Localization& localization, int width);

    /** Shows the information call-out (what a click on the information button does). */
    void showLanguageFileInfo();

    AppLabel& getCaptionLabel() noexcept { return *captionLabel; }
    AppComboBox& getLanguageBox() noexcept { return *languageBox; }
    SvgDrawableButton& getInfoButton() noexcept { return *infoButton; }
    const juce::String& getDownloadUrl() const noexcept { return downloadUrl; }

private:
    static Localization& localization();
    void updateInfoButton();

    juce::String downloadUrl;
    std::unique_ptr<AppLabel> captionLabel;
    std::unique_ptr<AppComboBox> languageBox;
    std::unique_ptr<SvgDrawableButton> infoButton;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LanguagePrefs)
    JUCE_DECLARE_NON_COPYABLE (LanguagePrefs)
};
} // namespace cmn
