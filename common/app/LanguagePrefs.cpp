#include "common/app/LanguagePrefs.h"

#include "common/app/AppBase.h"
#include "common/app/SystemOpener.h"
#include "common/ui/dialogs/HelpCalloutComp.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
LanguagePrefs::LanguagePrefs (const juce::String& downloadAddress)
    : downloadUrl (downloadAddress)
{
    setOpaque (false);

    captionLabel = std::make_unique<AppLabel> (juce::String(), TRANS ("UI Language"));
    if (auto* lf = getAppLookAndFeel())
        captionLabel->setFont (lf->baseFont);
    captionLabel->setJustificationType (juce::Justification::centredLeft);
    captionLabel->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*captionLabel);

    languageBox = std::make_unique<AppComboBox>();
    languageChanged();
    languageBox->addListener (this);
    addAndMakeVisible (*languageBox);

    infoButton = std::make_unique<SvgDrawableButton> (infoIconResource, juce::DrawableButton::ImageOnButtonBackground,
                                                      false, 0.15f, 0.75f);
    infoButton->setTooltip (TRANS ("Language file info"));
    infoButton->setWantsKeyboardFocus (false);
    updateInfoButton();
    infoButton->onClick = [this] { showLanguageFileInfo(); };
    addAndMakeVisible (*infoButton);

    localization().addListener (this);
}

LanguagePrefs::~LanguagePrefs()
{
    if (auto* app = AppBase::getInstance())
        app->getLocalization().removeListener (this);
    infoButton.reset();
    languageBox.reset();
    captionLabel.reset();
}

Localization& LanguagePrefs::localization()
{
    auto* app = AppBase::getInstance();
    jassert (app != nullptr); // the row lives inside the running application
    return app->getLocalization();
}

void LanguagePrefs::updateInfoButton()
{
    infoButton->setEnabled (localization().currentFileName.trim().isNotEmpty());
}

void LanguagePrefs::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int labelWidth = juce::jmin (w, w / 2);
    captionLabel->setBounds (0, 0, labelWidth, h);

    int rest = w - labelWidth;
    const int side = juce::jmin (rest, h);
    infoButton->setBounds (w - side, 0, side, h);
    rest -= side;

    const int gap = juce::jmin (rest, h / 4);
    rest -= gap;
    languageBox->setBounds (labelWidth, 0, rest, h);
}

void LanguagePrefs::languageChanged()
{
    auto& loc = localization();
    languageBox->clear (juce::dontSendNotification);

    int selectedEntry = 0;
    for (int j = 0; j < loc.languageNames.size(); ++j)
    {
        languageBox->addItem (loc.languageNames[j], j + 1);
        if (loc.fileNames[j] == loc.currentFileName)
            selectedEntry = j;
    }

    if (downloadUrl.isNotEmpty())
    {
        languageBox->addSeparator();
        languageBox->addItem (TRANS ("Download Language Files..."), downloadItemId);
    }

    languageBox->setSelectedId (selectedEntry + 1, juce::dontSendNotification);
}

void LanguagePrefs::comboBoxChanged (juce::ComboBox* box)
{
    if (box != languageBox.get())
        return;
    const int id = languageBox->getSelectedId();
    if (id == 0)
        return;

    juce::WeakReference<LanguagePrefs> weakPage (this);

    if (id == downloadItemId && downloadUrl.isNotEmpty())
    {
        const auto address = downloadUrl;
        juce::MessageManager::callAsync ([weakPage, address] {
            SystemOpener::openWebAddress (address);
            if (auto* page = weakPage.get())
                page->languageChanged();
        });
        return;
    }

    const auto& names = localization().fileNames;
    const int index = languageBox->getSelectedItemIndex();
    const auto chosenName = juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String();

    juce::MessageManager::callAsync ([weakPage, chosenName] {
        auto* app = AppBase::getInstance();
        if (app == nullptr)
            return;
        auto& loc = app->getLocalization();

        const auto trimmed = chosenName.trim();
        juce::File file;
        if (trimmed.isNotEmpty() && loc.fileNames.contains (trimmed))
            file = loc.languagesFolder.getChildFile (trimmed);
        loc.changeLanguage (file);

        if (auto* page = weakPage.get())
            page->updateInfoButton();

        if (auto* window = app->getMainWindow())
            window->repaint();

        if (auto* page = weakPage.get())
            HelpCalloutComp::showHelpCallout (page->captionLabel->getText(),
                                              "\n" + Localization::getRestartNotice() + "\n",
                                              page->languageBox.get());
    });
}

juce::String LanguagePrefs::downloadAddressFor (const juce::String& vendorSiteBase)
{
    const auto base = vendorSiteBase.trim();
    return base.isEmpty() ? juce::String() : base + "/vantrel-qor-language-files";
}

int LanguagePrefs::infoWidthFor (const juce::String& title)
{
    return 3 * juce::jmax (35, title.length());
}

juce::StringArray LanguagePrefs::splitCommentWords (const juce::String& trimmedComments)
{
    juce::StringArray words;
    juce::String word;
    bool insideApostrophes = false;
    for (auto c : trimmedComments)
    {
        if (c == '\'')
            insideApostrophes = ! insideApostrophes;

        if (c == ' ' && ! insideApostrophes)
        {
            words.add (word);
            word.clear();
        }
        else
        {
            word += juce::String::charToString (c);
        }
    }
    words.add (word);
    return words;
}

juce::StringArray LanguagePrefs::wrapComments (const juce::String& comments, int width)
{
    juce::StringArray lines;
    juce::String line;
    for (const auto& word : splitCommentWords (comments.trim()))
    {
        line << word << " ";
        if (line.length() >= width)
        {
            lines.add (line);
            line.clear();
        }
    }
    lines.add (line);
    return lines;
}

juce::String LanguagePrefs::buildInfoText (const Localization& loc, int width)
{
    juce::StringArray lines;
    const auto addSection = [&lines] (const char* heading, const juce::String& value) {
        if (value.isNotEmpty())
            lines.addArray ({ heading, value, juce::String() });
    };
    // The section headings stay as they are in every language.
    addSection ("File:", loc.currentFileName);
    addSection ("Language:", loc.language);
    addSection ("Countries:", loc.countries);
    addSection ("Contributor:", loc.contributor);
    if (loc.comments.trim().isNotEmpty())
    {
        lines.add ("Comments:");
        lines.addArray (wrapComments (loc.comments, width));
        lines.add (juce::String());
    }
    lines.add (juce::String::repeatedString (" ", juce::jmax (1, width)));
    return lines.joinIntoString ("\n");
}

void LanguagePrefs::showLanguageFileInfo()
{
    const auto title = infoButton->getTooltip();
    HelpCalloutComp::showHelpCallout (title, buildInfoText (localization(), infoWidthFor (title)), languageBox.get());
}
} // namespace cmn
