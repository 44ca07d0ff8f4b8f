#include "ui/device/QorFileChooserService.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor
{
QorFileChooserService::QorFileChooserService (bool useDesktopDialogs) : useDesktop (useDesktopDialogs) {}

QorFileChooserService::~QorFileChooserService() = default;

void QorFileChooserService::launch (const Request& request, Answer answer)
{
    int flags = 0;
    if ((request.flags & openMode) != 0)
        flags |= juce::FileBrowserComponent::openMode;
    if ((request.flags & saveMode) != 0)
        flags |= juce::FileBrowserComponent::saveMode;
    if ((request.flags & canSelectFiles) != 0)
        flags |= juce::FileBrowserComponent::canSelectFiles;
    if ((request.flags & warnAboutOverwriting) != 0)
        flags |= juce::FileBrowserComponent::warnAboutOverwriting;

    chooser = std::make_unique<juce::FileChooser> (request.title, request.startFile, request.wildcard, useDesktop);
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

void QorFileChooserService::install (bool useDesktopDialogs)
{
    QorFileDialogService::install (std::make_unique<QorFileChooserService> (useDesktopDialogs));
}
} // namespace qor
