#pragma once

#include "common/core/FileURL.h"

#include <functional>
#include <memory>
#include <optional>

namespace qor
{
/**
    Open and save dialogs for the engine, which includes no window code: a request is answered
    asynchronously, on the message thread, with the chosen file or with nothing when the user
    dismissed the dialog. The application installs the real service; without one a request
    does nothing (its answer never comes).
*/
class QorFileDialogService
{
public:
    enum Flags
    {
        openMode = 1,
        saveMode = 2,
        canSelectFiles = 4,
        warnAboutOverwriting = 8,
        canSelectDirectories = 16
    };

    struct Request
    {
        bool forOpening = true;
        juce::String title;
        juce::File startFile;   // a folder, or a folder + proposed name
        juce::String wildcard;  // e.g. "*.vndvo;"
        int flags = 0;
    };

    using Answer = std::function<void (std::optional<cmn::FileURL>)>;

    virtual ~QorFileDialogService() = default;

    /** [message] Shows the dialog; answer runs once on the message thread. */
    virtual void launch (const Request& request, Answer answer) = 0;

    /** [message] Replaces the installed service (null removes it). */
    static void install (std::unique_ptr<QorFileDialogService> service);
    static QorFileDialogService* getInstalled() noexcept;
};
} // namespace qor
