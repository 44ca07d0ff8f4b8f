#include "ui/device/QorFileChooserService.h"

#include "common/app/QorTestEvents.h"
#include "common/core/DialogFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor
{
namespace
{
// JUCE's own chooser reads colour ids that the program's look-and-feel answers with a loud colour
// on purpose (the program's drawing never reads them). The chooser sets readable colours on its
// own components instead, taken from what the look-and-feel gives text fields and lists.
void setReadableColours (juce::Component& component, juce::LookAndFeel& lf)
{
    const auto text = lf.findColour (juce::ListBox::textColourId);
    const auto field = lf.findColour (juce::TextEditor::backgroundColourId);
    const auto highlight = lf.findColour (juce::TextEditor::highlightColourId);
    const auto highlightedText = lf.findColour (juce::TextEditor::highlightedTextColourId);
    const auto frame = lf.findColour (juce::ListBox::outlineColourId);
    const auto none = juce::Colours::transparentBlack;

    const std::pair<int, juce::Colour> colours[] = {
        { juce::Label::textColourId, text },
        { juce::Label::backgroundColourId, none },
        { juce::Label::outlineColourId, none },
        { juce::TextButton::textColourOffId, text },
        { juce::TextButton::textColourOnId, highlightedText },
        { juce::TextButton::buttonColourId, field },
        { juce::TextButton::buttonOnColourId, highlight },
        { juce::ComboBox::backgroundColourId, field },
        { juce::ComboBox::outlineColourId, frame },
        { juce::ComboBox::buttonColourId, field },
        { juce::ComboBox::arrowColourId, text },
        { juce::ScrollBar::backgroundColourId, none },
        { juce::ScrollBar::thumbColourId, frame },
        { juce::TextEditor::shadowColourId, none },
        { juce::DirectoryContentsDisplayComponent::textColourId, text },
        { juce::DirectoryContentsDisplayComponent::highlightColourId, highlight },
        { juce::DirectoryContentsDisplayComponent::highlightedTextColourId, highlightedText },
        { juce::FileBrowserComponent::currentPathBoxBackgroundColourId, field },
        { juce::FileBrowserComponent::currentPathBoxTextColourId, text },
        { juce::FileBrowserComponent::currentPathBoxArrowColourId, text },
        { juce::FileBrowserComponent::filenameBoxBackgroundColourId, field },
        { juce::FileBrowserComponent::filenameBoxTextColourId, text },
    };
    for (const auto& [id, colour] : colours)
        component.setColour (id, colour);

    // The browser hands its path and file-name colours on to its boxes when the look changes.
    if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (&component))
        browser->sendLookAndFeelChange();

    for (auto* child : component.getChildren())
        setReadableColours (*child, lf);
}

/** The text of the browser's file-name box: the name the dialog proposes. */
juce::String proposedNameOf (const juce::FileBrowserComponent& browser)
{
    for (auto* child : browser.getChildren())
        if (auto* box = dynamic_cast<juce::TextEditor*> (child))
            return box->getText();
    return {};
}
} // namespace

// JUCE's own chooser, built here rather than inside juce::FileChooser so that its colours and
// frame can be set.
struct QorFileChooserService::OwnDialog
{
    OwnDialog (const Request& request, int flags)
        : filter ((flags & juce::FileBrowserComponent::canSelectFiles) != 0 ? request.wildcard : juce::String(), {}, {}),
          browser (flags, request.startFile, &filter, nullptr),
          box (request.title, {}, browser, (flags & juce::FileBrowserComponent::warnAboutOverwriting) != 0,
               browser.findColour (juce::ResizableWindow::backgroundColourId), nullptr)
    {
    }

    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    juce::FileChooserDialogBox box;
};

QorFileChooserService::QorFileChooserService (bool useDesktopDialogs) : useDesktop (useDesktopDialogs) {}

QorFileChooserService::~QorFileChooserService() = default;

void QorFileChooserService::launch (const Request& askedFor, Answer answer)
{
    // Every dialog starts in a folder that exists, whichever folder it was asked to start in.
    auto request = askedFor;
    request.startFile = cmn::DialogFolder::existingStart (request.startFile, request.forOpening);

    int flags = 0;
    if ((request.flags & openMode) != 0)
        flags |= juce::FileBrowserComponent::openMode;
    if ((request.flags & saveMode) != 0)
        flags |= juce::FileBrowserComponent::saveMode;
    if ((request.flags & canSelectFiles) != 0)
        flags |= juce::FileBrowserComponent::canSelectFiles;
    if ((request.flags & warnAboutOverwriting) != 0)
        flags |= juce::FileBrowserComponent::warnAboutOverwriting;
    if ((request.flags & canSelectDirectories) != 0)
        flags |= juce::FileBrowserComponent::canSelectDirectories;

    chooser.reset();
    ownDialog.reset();

    if (! useDesktop || ! juce::FileChooser::isPlatformDialogAvailable())
    {
        launchOwnDialog (request, flags, std::move (answer));
        return;
    }

    chooser = std::make_unique<juce::FileChooser> (request.title, request.startFile, request.wildcard, true);
    chooser->launchAsync (flags, [answer = std::move (answer)] (const juce::FileChooser& fc)
    {
        const auto results = fc.getURLResults();
        if (results.isEmpty() || ! answer)
        {
            if (answer)
                answer (std::nullopt);
            return;
        }
        const auto& url = results.getReference (0);
        answer (url.isLocalFile() ? cmn::FileURL (url.getLocalFile()) : cmn::FileURL (url.toString (true)));
    });
}

void QorFileChooserService::launchOwnDialog (const Request& request, int flags, Answer answer)
{
    ownDialog = std::make_shared<OwnDialog> (request, flags);
    auto& box = ownDialog->box;
    setReadableColours (box, box.getLookAndFeel());
    // A window-manager frame with the title, as every other dialog window of the program has.
    box.setUsingNativeTitleBar (true);
    box.centreWithDefaultSize (nullptr);

    // The dialog may be replaced by a newer request or go with the service before it answers.
    std::weak_ptr<OwnDialog> weakDialog (ownDialog);
    box.enterModalState (true, juce::ModalCallbackFunction::create ([weakDialog, answer = std::move (answer)] (int result)
    {
        const auto dialog = weakDialog.lock();
        if (dialog == nullptr)
            return;
        dialog->box.setVisible (false);
        if (! answer)
            return;
        if (result == 0 || dialog->browser.getNumSelectedFiles() == 0)
            answer (std::nullopt);
        else
            answer (cmn::FileURL (dialog->browser.getSelectedFile (0)));
    }), false);

    if (QorTestEvents::isEnabled())
    {
        QorTestEvents::report ("file dialog " + request.title);
        QorTestEvents::report ("file dialog folder " + ownDialog->browser.getRoot().getFullPathName());
        QorTestEvents::report ("file dialog name " + proposedNameOf (ownDialog->browser).quoted());
    }
}

void QorFileChooserService::install (bool useDesktopDialogs)
{
    QorFileDialogService::install (std::make_unique<QorFileChooserService> (useDesktopDialogs));
}
} // namespace qor
