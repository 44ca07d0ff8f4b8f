#include "common/app/LatestVersionUserDialog.h"

#include "common/app/AppBase.h"
#include "common/app/LatestVersionChecker.h"
#include "common/app/SystemOpener.h"
#include "common/core/Version.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/SvgResources.h"

namespace cmn
{
namespace
{
juce::String updateDialogApplicationName()
{
    if (auto* app = AppBase::getInstance())
        return app->getApplicationName();
    return Version().applicationName;
}
} // namespace

LatestVersionUserDialog::LatestVersionUserDialog (const LatestVersionChecker& checker)
    : downloadAddress (checker.getDownloadAddress())
{
    messageLabel.setText (getMessageText(), juce::dontSendNotification);
    messageLabel.setFont (juce::Font (15.0f, juce::Font::plain));
    messageLabel.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (messageLabel);

    notesTitleLabel.setText (TRANS ("Release Notes:"), juce::dontSendNotification);
    notesTitleLabel.setFont (juce::Font (15.0f, juce::Font::plain));
    notesTitleLabel.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (notesTitleLabel);

    notesBox.setMultiLine (true, true);
    notesBox.setReturnKeyStartsNewLine (true);
    notesBox.setReadOnly (true);
    notesBox.setScrollbarsShown (true);
    notesBox.setCaretVisible (false);
    notesBox.setPopupMenuEnabled (false);
    notesBox.setText (checker.getReleaseNotes(), false);
    addAndMakeVisible (notesBox);

    okButton.setButtonText (TRANS ("OK"));
    cancelButton.setButtonText (TRANS ("Cancel"));
    okButton.addListener (this);
    cancelButton.addListener (this);
    addAndMakeVisible (okButton);
    addAndMakeVisible (cancelButton);

    icon = createSvgDrawable (iconResource);

    setSize (dialogWidth, dialogHeight);
}

LatestVersionUserDialog::~LatestVersionUserDialog()
{
    okButton.removeListener (this);
    cancelButton.removeListener (this);
}

juce::String LatestVersionUserDialog::getTitleText()
{
    return TRANS ("A new version of '_VER_' is available").replace ("_VER_", updateDialogApplicationName());
}

juce::String LatestVersionUserDialog::getMessageText()
{
    return TRANS ("A new version of '_VER_' is available - would you like to download it?")
        .replace ("_VER_", updateDialogApplicationName());
}

juce::Colour LatestVersionUserDialog::getBackgroundColour()
{
    if (auto* lf = getAppLookAndFeel())
        return lf->altPanelColour;
    return juce::Colour (0xffe6e6e6);
}

juce::DialogWindow* LatestVersionUserDialog::launch (const LatestVersionChecker& checker)
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = getTitleText();
    options.dialogBackgroundColour = getBackgroundColour();
    options.content.setOwned (new LatestVersionUserDialog (checker));
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    return options.launchAsync();
}

void LatestVersionUserDialog::paint (juce::Graphics& g)
{
    g.fillAll (getBackgroundColour());
    if (auto* lf = getAppLookAndFeel())
        g.setColour (lf->textColour);
    if (icon != nullptr)
        icon->drawWithin (g, juce::Rectangle<float> (20.0f, 17.0f, 64.0f, 64.0f), juce::RectanglePlacement::stretchToFit, 1.0f);
}

void LatestVersionUserDialog::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    messageLabel.setBounds (88, 40, 397, 51);
    notesTitleLabel.setBounds (22, 92, 341, 24);
    notesBox.setBounds (24, 112, 476, 102);
    okButton.setBounds (w - 178, h - 37, 70, 28);
    cancelButton.setBounds (w - 94, h - 37, 70, 28);
}

void LatestVersionUserDialog::buttonClicked (juce::Button* button)
{
    auto* window = findParentComponentOfClass<juce::DialogWindow>();
    if (window == nullptr)
        return;

    if (button == &okButton)
    {
        const auto address = downloadAddress;
        window->exitModalState (1);
        // The address came from the network: only a web address with a host is opened, and only
        // as one argument of the desktop's opener (never through a shell, never a local file).
        SystemOpener::openWebAddress (address);
    }
    else if (button == &cancelButton)
    {
        window->exitModalState (0);
    }
}
} // namespace cmn
