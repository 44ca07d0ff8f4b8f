#pragma once

#include "engine/QorFileDialogService.h"

#include <memory>

namespace juce
{
class FileChooser;
}

namespace qor
{
/** Answers the engine's dialog requests with juce::FileChooser, launched asynchronously: the
    desktop's chooser where one exists, otherwise (or when asked to) JUCE's own dialog, given
    readable colours and a window frame. Every dialog starts in a folder that exists
    (cmn::DialogFolder::existingStart). One dialog at a time; a new request replaces the open
    one. With the test events on, JUCE's own dialog reports its title, the folder it shows and
    the name it proposes ("file dialog <title>", "file dialog folder <path>", "file dialog name
    \"<text>\"") once it shows. [message] */
class QorFileChooserService : public QorFileDialogService
{
public:
    explicit QorFileChooserService (bool useDesktopDialogs = true);
    ~QorFileChooserService() override;

    void launch (const Request& request, Answer answer) override;

    /** Makes this the service every engine request goes through. */
    static void install (bool useDesktopDialogs = true);

private:
    struct OwnDialog;
    void launchOwnDialog (const Request& request, int flags, Answer answer);

    bool useDesktop;
    std::unique_ptr<juce::FileChooser> chooser;
    std::shared_ptr<OwnDialog> ownDialog;
};
} // namespace qor
