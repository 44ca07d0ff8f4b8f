/*
 * Checks the report form on two levels: its layout arithmetic as plain numbers, and the live form
 * against a fake forum server. The fixture installs the form presenter, opens the form through the
 * forum manager and finds it again with getCurrentForm, so a test follows the same route from
 * manager to call-out. Button clicks and closing forms are carried out by the message loop, which
 * is why the tests pump messages before they look at an outcome. The presenters are static state
 * of ForumManager and are cleared after each test. Two further tests cover the progress window
 * shown during a request.
 */
#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "online/ui/ForumFormPresenter.h"
#include "online/ui/ReportPostForm.h"
#include "tests/online/forum/ForumFixtures.h"
#include "tests/support/MessagePump.h"

namespace
{
using qor::test::FakeForum;
using qor::test::LoopbackHttpServer;

TEST (ReportPostFormLayout, TheExampleUnitsGiveTheExampleForm)
{
    const auto layout = cmn::ReportPostForm::computeLayout (cmn::ReportPostForm::formWidthFor (11), 16, 11);
    EXPECT_EQ (cmn::ReportPostForm::formWidthFor (11), 528);
    EXPECT_EQ (layout.height, 254);
    EXPECT_EQ (layout.submit.getWidth(), 87);
    EXPECT_EQ (layout.submit.getHeight(), 29);
    EXPECT_EQ (layout.submit.getY(), 205);
    EXPECT_EQ (layout.cancel.getY(), 205);
    EXPECT_EQ (layout.cancel.getX() - layout.submit.getRight(), 43);
    // The button group (87 + 43 + 87) is centred in the content width (23 to 505).
    EXPECT_EQ (layout.submit.getX(), 155);
    // The group is 217 wide and the content 482, which leaves 265. Half of that, 132.5, drops to
    // 132, so Submit starts at 23 + 132 = 155 and Cancel ends at 155 + 217 = 372.
    EXPECT_EQ (layout.cancel.getRight(), 372);
    // The editor sits 7 pixels inside the content on both sides: it starts at 23 + 7 = 30 and ends
    // at 30 + 468 = 498, which is 505 - 7.
    EXPECT_EQ (layout.reasonEditor, juce::Rectangle<int> (30, 37, 468, 81));
}

TEST (ReportPostFormLayout, ANarrowFormKeepsEveryChildAtZeroWidthOrMore)
{
    // In the example form the editor's side margins add up to 528 - 468 = 60 pixels. Taken from a
    // width of 40 they would leave -20, so the layout has to stop at zero.
    for (int width : { 0, 10, 40, 100 })
    {
        const auto layout = cmn::ReportPostForm::computeLayout (width, 16, 11);
        for (auto& r : { layout.reasonLabel, layout.reasonEditor, layout.noteLabel })
            EXPECT_GE (r.getWidth(), 0) << width;
    }
}

// Gives each test its own manager, which talks to the fake forum, and collects the errors that the
// form would otherwise show to the user.
class ReportPostFormTest : public qor::test::ForumTestBase
{
protected:
    void SetUp() override
    {
        cmn::ForumFormPresenter::install();
        manager = std::make_unique<cmn::ForumManager> (qor::test::makeForumConfig (forum.getApiUrl(), cacheFolder()));
    }

    void TearDown() override
    {
        // Call-outs go first, while the manager they work with still exists. Dismissing them takes
        // effect through the message loop, so the list is pumped empty before anything else is
        // taken down.
        cmn::CallOutDialog::dismissAllModalCallOuts();
        qor::test::pumpMessagesUntil ([] { return cmn::CallOutDialog::getModalCallOuts().isEmpty(); });
        // Both presenters are static, so without this reset they would stay in place for whichever
        // test runs next in the process.
        cmn::ForumManager::setTransactionPresenter ({});
        cmn::ForumManager::setFormPresenter ({});
        manager.reset();
        ForumTestBase::TearDown();
    }

    /** Shows the report form in its call-out and returns it once it shows. */
    cmn::ReportPostForm* showReportForm()
    {
        // EXPECT is used here because gtest's fatal assertions need a function that returns void.
        // Callers therefore have to test the returned pointer for null themselves. Post 42 comes
        // back later as the post_id of the sent report.
        EXPECT_TRUE (manager->showReportForm (42, "Report").wasOk());
        auto* form = dynamic_cast<cmn::ReportPostForm*> (cmn::ForumFormPresenter::getCurrentForm (*manager));
        if (form != nullptr)
        {
            EXPECT_TRUE (qor::test::pumpMessagesUntil ([form] { return form->isShowing(); }));
            // Replaces the form's way of showing an error, so that a failure ends up in
            // shownErrors. The lambda holds the fixture, which outlives the form because TearDown
            // dismisses the call-outs.
            form->showError = [this] (const juce::Result& result) { shownErrors.add (result.getErrorMessage()); };
        }
        return form;
    }

    // Pumps until the presenter has no current form for this manager and reports whether that
    // happened. After a true result, form pointers taken earlier must not be used.
    bool formClosed()
    {
        return qor::test::pumpMessagesUntil ([this] { return cmn::ForumFormPresenter::getCurrentForm (*manager) == nullptr; });
    }

    std::unique_ptr<cmn::ForumManager> manager;
    juce::StringArray shownErrors;
};

TEST_F (ReportPostFormTest, ARequestShowsItsProgressWindowWhileTheMessagesKeepFlowing)
{
    // The reply is held until a timer on the message thread has seen the window: both the window
    // and the dispatching are needed for the request to end before its time-out.
    forum.getServer().setActionReply ("like", LoopbackHttpServer::Reply (200, R"({"status": "ok"})", true));
    // Polls the top-level windows from the message thread. likePost does not return before the
    // request has ended, so this callback can run only if messages are dispatched inside that
    // call.
    struct WindowWatch final : juce::Timer
    {
        void timerCallback() override
        {
            for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
                if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i);
                    window->isShowing() && window->getName() == "Updating data...")
                {
                    seen = true;
                    // Lets the held reply go out. Without this the request could end only by its
                    // time-out, and likePost would not return ok.
                    server->release();
                    stopTimer();
                }
        }
        LoopbackHttpServer* server = nullptr;
        bool seen = false;
    } watch;
    // Must be set before the timer starts, because the callback uses the pointer without a null
    // test.
    watch.server = &forum.getServer();
    watch.startTimer (10);
    EXPECT_TRUE (manager->likePost (3).wasOk());
    EXPECT_TRUE (watch.seen);
}

TEST_F (ReportPostFormTest, TheProgressWindowsCancelEndsARequestThatWouldTakeLong)
{
    // The reply trickles for 20 s; the player presses the window's Cancel as soon as it shows.
    forum.getServer().setActionReply ("like", LoopbackHttpServer::Reply (200, "{\"pad\": \"" + std::string (4000, 'x') + "\"}").trickling (200));
    // Looks for the button by its text among the children of the alert window, since the window is
    // created inside the request and the test has no other hold on it.
    struct CancelPresser final : juce::Timer
    {
        void timerCallback() override
        {
            for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
                if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i));
                    alert != nullptr && alert->isShowing() && alert->getName() == "Updating data...")
                    for (auto* child : alert->getChildren())
                        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == "Cancel")
                        {
                            pressed = true;
                            // The timer stops before the click so that a later tick cannot press
                            // again. triggerClick only posts the click, so the button acts after
                            // this callback has returned.
                            stopTimer();
                            button->triggerClick();
                            return;
                        }
        }
        bool pressed = false;
    } presser;
    presser.startTimer (10);
    const auto started = juce::Time::getMillisecondCounter();
    const auto result = manager->likePost (3);
    // The counter is an unsigned 32-bit value, so the difference stays right even if it wraps
    // between the two readings.
    const auto tookMs = juce::Time::getMillisecondCounter() - started;
    EXPECT_TRUE (presser.pressed) << "the window had no Cancel button";
    EXPECT_EQ (result.getErrorMessage(), "Operation cancelled by user");
    // The limit is 10 s before scaling, half of what the whole reply takes, so waiting for the
    // full body would not pass as a cancel.
    EXPECT_LT (tookMs, (juce::uint32) qor::test::scaledTimeoutMs (10000));
}

TEST_F (ReportPostFormTest, TheFormIsSizedFromTheLiveUnitsWithItsTabOrder)
{
    auto* form = showReportForm();
    ASSERT_NE (form, nullptr);
    // The units are read at run time, so the expected sizes follow whatever look and feel the test
    // machine yields instead of the fixed 16 and 11 above.
    const int uH = cmn::getLookAndFeelUnitHeight(), uW = cmn::getLookAndFeelUnitWidth();
    EXPECT_EQ (form->getWidth(), cmn::ReportPostForm::formWidthFor (uW));
    EXPECT_EQ (form->getHeight(), cmn::ReportPostForm::computeLayout (form->getWidth(), uH, uW).height);
    EXPECT_EQ (form->getSubmitButton().getHeight(), cmn::ReportPostForm::buttonHeightFor (uH));

    auto traverser = form->createKeyboardFocusTraverser();
    ASSERT_NE (traverser, nullptr);
    EXPECT_EQ (traverser->getDefaultComponent (form), &form->getReasonEditor());
    EXPECT_EQ (traverser->getNextComponent (&form->getReasonEditor()), &form->getSubmitButton());
    EXPECT_EQ (traverser->getNextComponent (&form->getSubmitButton()), &form->getCancelButton());
}

TEST_F (ReportPostFormTest, ABlankReasonAsksForOneAndSendsNothing)
{
    auto* form = showReportForm();
    ASSERT_NE (form, nullptr);
    // Spaces, line breaks and a tab: not empty as typed, but nothing is left after trimming. The
    // form is expected to clear the editor as well as to refuse it.
    form->getReasonEditor().setText (" \n  \n\t", false);
    form->getSubmitButton().triggerClick();
    qor::test::pumpMessagesUntil ([form] { return form->getLastBubbleText().isNotEmpty(); });

    EXPECT_EQ (form->getLastBubbleText(), "The field \"Report Reason\" is required");
    EXPECT_TRUE (form->getReasonEditor().getText().isEmpty());
    // Passing true also accepts focus held by a child component of the editor.
    EXPECT_TRUE (form->getReasonEditor().hasKeyboardFocus (true));
    EXPECT_EQ (forum.getServer().totalRequests(), 0);
    EXPECT_EQ (cmn::ForumFormPresenter::getCurrentForm (*manager), form) << "the form stays open";
}

TEST_F (ReportPostFormTest, ReturnInTheReasonAddsANewLineAndSendsNothing)
{
    auto* form = showReportForm();
    ASSERT_NE (form, nullptr);
    auto& editor = form->getReasonEditor();
    editor.grabKeyboardFocus();
    editor.insertTextAtCaret ("first");
    // A true result means the editor consumed the key. JUCE offers an unconsumed key to the parent
    // components, where it could act as a form command.
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (editor.getText(), "first\n");
    EXPECT_EQ (forum.getServer().totalRequests(), 0);
}

TEST_F (ReportPostFormTest, AReasonIsSentTrimmedAndASentReportClosesTheForm)
{
    auto* form = showReportForm();
    ASSERT_NE (form, nullptr);
    // Only the ends are trimmed: the line break between the two lines has to survive into
    // msg_text.
    form->getReasonEditor().setText ("  too loud\nand harsh \n\n", false);
    form->getSubmitButton().triggerClick();
    ASSERT_TRUE (formClosed());

    const auto reports = forum.getServer().requestsWithAction ("report");
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0].field ("msg_text"), "too loud\nand harsh");
    EXPECT_EQ (reports[0].field ("post_id"), "42");
    EXPECT_TRUE (shownErrors.isEmpty());
}

TEST_F (ReportPostFormTest, AFailedReportIsShownAndKeepsTheFormWithItsReason)
{
    // The HTTP status is 200 here; it is the "no" in the body that makes the report fail, and the
    // body's message is what the user gets to see.
    forum.getServer().setActionReply ("report", LoopbackHttpServer::Reply (200, R"({"status": "no", "message": "already reported"})"));
    auto* form = showReportForm();
    ASSERT_NE (form, nullptr);
    form->getReasonEditor().setText ("spam", false);
    form->getSubmitButton().triggerClick();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([this] { return ! shownErrors.isEmpty(); }));

    EXPECT_EQ (shownErrors, juce::StringArray ("already reported"));
    EXPECT_EQ (cmn::ForumFormPresenter::getCurrentForm (*manager), form);
    EXPECT_EQ (form->getReasonEditor().getText(), "spam");
}

TEST_F (ReportPostFormTest, CancelAndAnotherFormCloseTheShowingOne)
{
    auto* first = showReportForm();
    ASSERT_NE (first, nullptr);
    // A SafePointer turns null when its component is deleted, which the raw pointer cannot show.
    // From the next showReportForm call on, first may dangle and is not used again.
    juce::Component::SafePointer<cmn::ReportPostForm> firstAlive (first);
    auto* second = showReportForm();
    ASSERT_NE (second, nullptr);
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return firstAlive == nullptr; })) << "the first form closes";

    second->getCancelButton().triggerClick();
    EXPECT_TRUE (formClosed());
    EXPECT_EQ (forum.getServer().totalRequests(), 0);
}

TEST_F (ReportPostFormTest, AFormWhoseManagerIsGoneIsNotBuiltAndItsButtonsDoNothing)
{
    // A default WeakReference refers to nothing, just as one does whose manager has been
    // destroyed.
    juce::WeakReference<cmn::ForumManager> gone;
    cmn::ReportPostForm orphan (gone, 1);
    EXPECT_EQ (orphan.createForm(), "Unexpected error");

    auto* form = showReportForm();
    ASSERT_NE (form, nullptr);
    juce::Component::SafePointer<cmn::ReportPostForm> alive (form);
    manager.reset();
    form->getReasonEditor().setText ("spam", false);
    form->getSubmitButton().triggerClick();
    form->getCancelButton().triggerClick();
    // There is no event to wait for when nothing should happen, so the posted clicks get a fixed
    // time in which they could do harm.
    qor::test::pumpMessagesFor (200);
    EXPECT_NE (alive.getComponent(), nullptr) << "Submit and Cancel do nothing";
    EXPECT_EQ (forum.getServer().totalRequests(), 0);
}
} // namespace
