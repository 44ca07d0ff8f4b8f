#pragma once

#include "app/QorClientWnd.h"
#include "app/QorCommandHandlers.h"
#include "app/QorMain.h"
#include "common/app/SystemOpener.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "engine/QorFileDialogService.h"
#include "tests/engine/RecordingServices.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "ui/main/QorEditorManager.h"

#include <memory>
#include <vector>

namespace qor::test
{
/** What the application commands reach outside the process, recorded instead of shown or run
    while it lives: message boxes, file dialogs, started programs (the browser), the user's
    update check, the pasteboard and the editor screen's save prompt (answered from
    promptAnswer: 1 save, 2 discard, 0 cancel). Boxes stay recorded until the service object
    goes. */
class CommandIsolation
{
public:
    CommandIsolation (QorMain& app, QorClientWnd& c) : client (c)
    {
        auto presenter = std::make_unique<RecordingAlertPresenter>();
        alerts = presenter.get();
        app.setAlertPresenter (std::move (presenter));

        auto service = std::make_unique<FakeDialogService>();
        dialogs = service.get();
        QorFileDialogService::install (std::move (service));

        cmn::SystemOpener::setLauncher ([this] (const juce::StringArray& arguments)
        {
            launches.push_back (arguments);
            return true;
        });
        client.getCommandHandlers().runUserUpdateCheck = [this] { userChecks.push_back (QorMain::getAdapter()->isIdle()); };
        client.getCommandHandlers().writeToPasteboard = [this] (const juce::String& text) { pasteboard.add (text); };
        answerPromptsOf (client.getEditorScreen());
    }

    ~CommandIsolation()
    {
        cmn::CallOutDialog::dismissAllModalCallOuts();
        pumpMessagesFor (20);
        client.getCommandHandlers().runUserUpdateCheck = nullptr;
        client.getCommandHandlers().writeToPasteboard = nullptr;
        cmn::SystemOpener::setLauncher (nullptr);
        QorFileDialogService::install (nullptr);
        // The recording presenter stays with the service object: a box posted late is not shown.
    }

    /** The editor screen's save prompt answers from promptAnswer and is counted. */
    void answerPromptsOf (QorEditorManager* editor)
    {
        if (editor != nullptr)
            editor->setSavePromptFunction ([this] (QorEditorManager::SavePrompt&)
            {
                ++prompts;
                return promptAnswer;
            });
    }

    QorClientWnd& client;
    RecordingAlertPresenter* alerts = nullptr;
    FakeDialogService* dialogs = nullptr;
    std::vector<juce::StringArray> launches;
    std::vector<bool> userChecks; // the idle flag during each check
    juce::StringArray pasteboard;
    int prompts = 0;
    int promptAnswer = 1;
};
} // namespace qor::test
