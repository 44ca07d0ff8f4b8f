// The application object: foreground confirmation, quit while modal, unhandled exceptions.
#include "common/app/Application.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace
{
/** A service that records what the application object tells it. */
class RecordingService : public qor::test::TestApp
{
public:
    static std::unique_ptr<RecordingService> create()
    {
        // The constructor is private, but the lambda is inside the class and may call it. The
        // downcast below holds only while the returned object is the one this factory made.
        auto* made = cmn::AppBase::getOrCreateInstance ([] { return new RecordingService(); });
        return std::unique_ptr<RecordingService> (static_cast<RecordingService*> (made));
    }

    void foregroundStateChanged (bool foreground) override { foregroundCalls.push_back (foreground); }
    // Counts without calling the base class, so a quit request in a test has no further effect.
    void systemRequestedQuit() override { ++quitRequests; }

    std::vector<bool> foregroundCalls;
    int quitRequests = 0;

private:
    RecordingService() = default;
};

// Joins a recording service to a real application object and replaces its two outside links: the
// active state comes from a flag and message boxes land in a list. Both lambdas capture this, so a
// Shell has to stay where it was built.
struct Shell
{
    Shell()
        : service (RecordingService::create()),
          application ([s = service.get()] { return s; }, {})
    {
        application.setActiveSource ([this] { return active; });
        application.setMessagePresenter ([this] (const juce::String& title, const juce::String& text) {
            boxes.push_back (title + ": " + text);
        });
    }

    /** One poll, then the confirmation as its timer would run it. */
    void pollAndConfirm()
    {
        application.pollForeground();
        application.confirmForeground();
    }

    // Declared before the application, which holds a raw pointer to it through the lambda. Members
    // are destroyed in reverse order, so the application goes first.
    std::unique_ptr<RecordingService> service;
    cmn::Application application;
    bool active = false;
    std::vector<juce::String> boxes;
};

// Checks the timer's interval instead of waiting for it, then calls the confirmation directly,
// which keeps the test independent of real time.
TEST (ApplicationShell, FirstForegroundPollLeadsToOneCallWithTrue150msLater)
{
    Shell shell;
    shell.active = true;
    shell.application.pollForeground();

    // The pointer is used again after confirmForeground, so the test relies on the confirmation
    // object being kept once it has run.
    auto* pending = shell.application.getPendingConfirmation();
    ASSERT_NE (pending, nullptr);
    EXPECT_TRUE (pending->isTimerRunning());
    EXPECT_EQ (pending->getTimerInterval(), cmn::Application::confirmDelayMs);
    EXPECT_TRUE (shell.service->foregroundCalls.empty()) << "nothing before the confirmation";

    shell.application.confirmForeground();
    EXPECT_EQ (shell.service->foregroundCalls, std::vector<bool> { true });
    EXPECT_FALSE (pending->isTimerRunning()) << "a confirmation runs once";

    // Polls that see the same state start no new confirmation.
    shell.application.pollForeground();
    EXPECT_EQ (shell.application.getPendingConfirmation(), pending);
}

// Follows the reported states: true is reported first, then the flag goes to false and back to
// true. The confirmation finds the state that was last reported, so the list keeps its one entry.
TEST (ApplicationShell, FlickerShorterThanTheConfirmationIsNotReported)
{
    Shell shell;
    shell.active = true;
    shell.pollAndConfirm();
    ASSERT_EQ (shell.service->foregroundCalls.size(), 1u);

    // Away and back before the confirmation: each change replaces the pending confirmation.
    shell.active = false;
    shell.application.pollForeground();
    shell.active = true;
    shell.application.pollForeground();
    auto* second = shell.application.getPendingConfirmation();
    EXPECT_TRUE (second->isTimerRunning());
    shell.application.confirmForeground();
    EXPECT_EQ (shell.service->foregroundCalls.size(), 1u);

    // A lasting change is reported exactly once.
    shell.active = false;
    shell.pollAndConfirm();
    shell.application.pollForeground();
    shell.application.confirmForeground();
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ (shell.service->foregroundCalls, (std::vector<bool> { true, false }));
}

// Without a main window the active flag alone decides. With one, the process must be active and
// the window must be showing, so neither an active process with a hidden window nor an inactive
// one with a visible window counts.
TEST (ApplicationShell, ForegroundNeedsTheActiveProcessAndAShowingMainWindow)
{
    juce::Component window;
    window.setSize (50, 50);
    struct Case
    {
        bool active;
        bool withWindow;
        bool visibleOnDesktop;
        bool expected;
    };
    // The cases share one window, so each pass sets its desktop state in full and does not depend
    // on the order of the table.
    for (const auto& c : { Case { true, false, false, true }, Case { false, false, false, false },
                           Case { true, true, false, false }, Case { true, true, true, true },
                           Case { false, true, true, false } })
    {
        if (c.visibleOnDesktop)
        {
            window.addToDesktop (0);
            window.setVisible (true);
        }
        else
        {
            window.setVisible (false);
            window.removeFromDesktop();
        }
        EXPECT_EQ (cmn::Application::isForeground (c.active, c.withWindow ? &window : nullptr), c.expected)
            << c.active << c.withWindow << c.visibleOnDesktop;
    }
}

TEST (ApplicationShell, QuitWithAModalDialogDismissesItAndAsksAgainLater)
{
    Shell shell;
    juce::Component dialog;
    dialog.setSize (40, 40);
    dialog.addToDesktop (0);
    dialog.setVisible (true);
    // Takes no keyboard focus and leaves the dialog's deletion to this scope, which matters
    // because the dialog is a local object.
    dialog.enterModalState (false);
    ASSERT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

    // The first request is used up by closing the dialog. The service hears of it only through a
    // later message, so the count is 0 here and reaches 1 while messages are pumped.
    shell.application.systemRequestedQuit();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << "dismissed";
    EXPECT_EQ (shell.service->quitRequests, 0) << "not quit at once";

    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return shell.service->quitRequests > 0; }, 5000));
    EXPECT_EQ (shell.service->quitRequests, 1);

    // With nothing modal the request goes straight to the service.
    shell.application.systemRequestedQuit();
    EXPECT_EQ (shell.service->quitRequests, 2);
    dialog.removeFromDesktop();
}

// An answer of true makes JUCE skip its own check for a running instance. The service's false is
// passed on until the program reports that it has made that check itself.
TEST (ApplicationShell, OneInstanceIsLeftToJuceOnlyWhenTheProgramDidNotCheckItItself)
{
    Shell shell;
    EXPECT_FALSE (shell.service->moreThanOneInstanceAllowed());
    EXPECT_FALSE (shell.application.moreThanOneInstanceAllowed()) << "the service's answer";
    shell.application.setSingleInstanceHandled (true);
    EXPECT_TRUE (shell.application.moreThanOneInstanceAllowed()) << "already kept to one instance";
}

// An empty text and a null exception both produce no box. The third call gives "Error: disk on
// fire", where Shell's presenter joins title and text with the colon.
TEST (ApplicationShell, UnhandledExceptionShowsItsTextUnlessEmpty)
{
    Shell shell;
    const std::runtime_error withText ("disk on fire");
    const std::runtime_error empty ("");
    shell.application.unhandledException (&empty, "file.cpp", 1);
    shell.application.unhandledException (nullptr, "file.cpp", 2);
    EXPECT_TRUE (shell.boxes.empty());
    shell.application.unhandledException (&withText, "file.cpp", 3);
    EXPECT_EQ (shell.boxes, std::vector<juce::String> { "Error: disk on fire" });
}

TEST (ApplicationShell, ExceptionEscapingAPostedCallbackIsShownAndTheLoopGoesOn)
{
    Shell shell;
    juce::MessageManager::callAsync ([] { throw std::runtime_error ("posted failure"); });
    bool laterRan = false;
    // Posted after the throwing callback, so once this one has run the exception has already been
    // handled and the list of boxes can be checked.
    juce::MessageManager::callAsync ([&] { laterRan = true; });
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return laterRan; }));
    EXPECT_EQ (shell.boxes, std::vector<juce::String> { "Error: posted failure" });
}
} // namespace
