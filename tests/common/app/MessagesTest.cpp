/*
 * Checks how the application's message functions become alert boxes. Each call posts its box to
 * the message thread; once messages are pumped, the box appears in alerts().shown, and answer()
 * plays the user by passing a result to the box's callback. Boxes appear in the order of the
 * calls, which lets the tests address them by index.
 */
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using Kind = cmn::AlertPresenter::Kind;
using qor::test::TestApp;

// Results go into a vector of the test, so they can be read without touching the callback object
// after it has been handed over.
struct ResultCallback : juce::ModalComponentManager::Callback
{
    explicit ResultCallback (std::vector<int>& r) : results (r) {}
    void modalStateFinished (int result) override { results.push_back (result); }
    std::vector<int>& results;
};

TEST (AppBaseMessages, BoxesArePostedNotShownAtOnce)
{
    auto app = TestApp::create();
    app->showMessage ("Saved.");
    EXPECT_TRUE (app->alerts().shown.empty()) << "nothing shows before the call returns";

    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return ! app->alerts().shown.empty(); }));
    const auto& alert = app->alerts().shown[0].alert;
    EXPECT_EQ (alert.kind, Kind::information);
    EXPECT_EQ (alert.title, "Vantrel Dravo");
    EXPECT_EQ (alert.message, "Saved.");
    EXPECT_EQ (alert.buttons, juce::StringArray ("OK"));
}

TEST (AppBaseMessages, ErrorBoxShowsTheResultTextAndEmptyTextsShowNothing)
{
    auto app = TestApp::create();
    std::vector<int> results;
    // A result that is ok has no error to show, so neither a box nor its callback may follow. The
    // next two calls have empty texts and are dropped as well.
    app->showErrorMessage (juce::Result::ok(), new ResultCallback (results));
    app->showMessage ({});
    app->showAskUser ({}, nullptr);
    app->showErrorMessage (juce::Result::fail ("Disk full"), new ResultCallback (results));
    app->showMessage ("last");

    // Posted calls run in order: once the last box is shown, every earlier one would be too.
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return app->alerts().shown.size() == 2; }));
    EXPECT_EQ (app->alerts().shown[1].alert.message, "last");
    const auto& alert = app->alerts().shown[0].alert;
    EXPECT_EQ (alert.kind, Kind::error);
    EXPECT_EQ (alert.title, "Error");
    EXPECT_EQ (alert.message, "Disk full");

    // The first argument is the index in shown, the second the result handed to the callback.
    app->alerts().answer (0, 1);
    EXPECT_EQ (results, std::vector<int> { 1 }) << "only the shown box's callback runs";
}

TEST (AppBaseMessages, QuestionHasOkAndCancelAndAnEmptyOkTextShowsOk)
{
    auto app = TestApp::create();
    std::vector<int> results;
    app->showAskUser ("Replace?", new ResultCallback (results), {});
    app->showAskUser ("Delete?", new ResultCallback (results), "Delete");

    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return app->alerts().shown.size() == 2; }));
    EXPECT_EQ (app->alerts().shown[0].alert.kind, Kind::question);
    EXPECT_EQ (app->alerts().shown[0].alert.title, "Vantrel Dravo");
    EXPECT_EQ (app->alerts().shown[0].alert.buttons, juce::StringArray ({ "OK", "Cancel" }));
    EXPECT_EQ (app->alerts().shown[1].alert.buttons, juce::StringArray ({ "Delete", "Cancel" }));

    // Answered in reverse order: the results follow the answers, not the order of showing, and
    // each reaches its own box's callback.
    app->alerts().answer (1, 0);
    app->alerts().answer (0, 1);
    EXPECT_EQ (results, (std::vector<int> { 0, 1 }));
}

TEST (AppBaseMessages, ATitledQuestionIsTheSameBoxUnderTheCallersTitle)
{
    auto app = TestApp::create();
    std::vector<int> results;
    app->showAskUserTitled ("Clear controller assignments", "Clear them all?", new ResultCallback (results), "Clear");
    app->showAskUserTitled ("Nothing to ask", {}, new ResultCallback (results)); // no text: no box
    // The call before this one made no box, so this question is at index 1 of shown, not 2.
    app->showAskUserTitled ({}, "Untitled?", new ResultCallback (results));

    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return app->alerts().shown.size() == 2; }));
    const auto& titled = app->alerts().shown[0].alert;
    EXPECT_EQ (titled.kind, Kind::question);
    EXPECT_EQ (titled.title, "Clear controller assignments");
    EXPECT_EQ (titled.message, "Clear them all?");
    EXPECT_EQ (titled.buttons, juce::StringArray ({ "Clear", "Cancel" }));
    // Without a title of its own the box carries the product's name, as every other question.
    EXPECT_EQ (app->alerts().shown[1].alert.title, "Vantrel Dravo");
    EXPECT_EQ (app->alerts().shown[1].alert.buttons, juce::StringArray ({ "OK", "Cancel" }));

    app->alerts().answer (0, 1);
    app->alerts().answer (1, 0);
    EXPECT_EQ (results, (std::vector<int> { 1, 0 }));
}

TEST (AppBaseMessages, BoxesMayBeAskedForFromAnotherThread)
{
    auto app = TestApp::create();
    std::thread worker ([&] { app->showErrorMessage (juce::Result::fail ("from a worker")); });
    // Joining before any message is pumped also shows that the call only posts. If it waited for
    // the message thread, which is blocked here, the test would hang.
    worker.join();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return ! app->alerts().shown.empty(); }));
    EXPECT_EQ (app->alerts().shown[0].alert.message, "from a worker");
}

TEST (AppBaseMessages, BoxPostedBeforeTheServiceIsGoneIsDropped)
{
    auto app = TestApp::create();
    std::vector<int> results;
    app->showAskUser ("Late?", new ResultCallback (results));
    // Destroys the application while its box is still queued.
    app.reset();
    bool later = false;
    // Queued behind the box, so once this has run the box's turn has passed. The alerts went with
    // the application, which leaves the callback's results as the thing to check.
    juce::MessageManager::callAsync ([&] { later = true; });
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return later; }));
    EXPECT_TRUE (results.empty());
}
} // namespace
