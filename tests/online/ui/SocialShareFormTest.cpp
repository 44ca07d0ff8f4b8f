/*
 * Runs the live share form with its real service table, but with a recording launcher in place of
 * the system's, so that a click leaves its command in launches and opens no browser. Most cases
 * build the form directly as an ObservedShareForm, which notes a close request instead of carrying
 * it out. The last case goes through the forum manager and the presenter, and so covers the real
 * closing. Clicks made with triggerClick arrive by the message loop and have to be pumped; direct
 * calls of handleAction do not.
 */
#include "online/ui/SocialShareForm.h"

#include "common/app/SystemOpener.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "online/ui/ForumFormPresenter.h"
#include "tests/online/forum/ForumFixtures.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"

namespace
{
/** A share form that records how it was closed and can lose one icon. */
class ObservedShareForm : public cmn::SocialShareForm
{
public:
    using cmn::SocialShareForm::SocialShareForm;

    // Only records the result. The form is a local object of the test, so it stays usable after
    // Cancel and the test can check what was asked for.
    void closeForm (int result) override { closeResults.push_back (result); }

    juce::Image loadIcon (int imageResource) override
    {
        // A null image stands for an icon that fails to load. Icon numbers start at 1, so the
        // default missingIcon of 0 matches none of them.
        return imageResource == missingIcon ? juce::Image() : cmn::SocialShareForm::loadIcon (imageResource);
    }

    std::vector<int> closeResults;
    int missingIcon = 0;
};

class SocialShareFormTest : public qor::test::ForumTestBase
{
protected:
    void SetUp() override
    {
        app = qor::test::TestApp::create();
        manager = std::make_unique<cmn::ForumManager> (qor::test::makeForumConfig (forum.getApiUrl(), cacheFolder()));
        // The lambda keeps the arguments of each launch in order. It holds the fixture, so it must
        // be removed before the fixture goes, which TearDown does first.
        cmn::SystemOpener::setLauncher ([this] (const juce::StringArray& arguments) {
            launches.push_back (arguments);
            return true;
        });
    }

    void TearDown() override
    {
        cmn::SystemOpener::setLauncher (nullptr);
        // Needed for the case that shows a real call-out: it has to be gone before the manager and
        // the application object are destroyed.
        cmn::CallOutDialog::dismissAllModalCallOuts();
        qor::test::pumpMessagesUntil ([] { return cmn::CallOutDialog::getModalCallOuts().isEmpty(); });
        cmn::ForumManager::setTransactionPresenter ({});
        cmn::ForumManager::setFormPresenter ({});
        manager.reset();
        app.reset();
        ForumTestBase::TearDown();
    }

    // Turns a StringArray into a vector, so that it can be compared with a braced list in a single
    // EXPECT_EQ.
    static std::vector<juce::String> texts (const juce::StringArray& array) { return { array.begin(), array.end() }; }

    // Gives the position among the buttons actually built, which differs from the table position
    // once a service is left out. The result is -1 if the service has no button.
    static int indexOf (const cmn::SocialShareForm& form, const juce::String& name)
    {
        for (int i = 0; i < form.getNumNetworkButtons(); ++i)
            if (form.getNetworkButton (i)->network->name == name)
                return i;
        return -1;
    }

    std::unique_ptr<qor::test::TestApp> app;
    std::unique_ptr<cmn::ForumManager> manager;
    std::vector<juce::StringArray> launches;
};

TEST_F (SocialShareFormTest, TheFormShowsEveryServiceInTableOrderAtTheUnitSizes)
{
    ObservedShareForm form (manager.get(), "My preset", "https://forum.test/t/1");
    ASSERT_EQ (form.createForm(), "");
    ASSERT_EQ (form.getNumNetworkButtons(), 30);
    const auto& networks = cmn::SocialShareForm::socialNetworks();
    for (int i = 0; i < 30; ++i)
    {
        auto* button = form.getNetworkButton (i);
        // Compares addresses, not contents: a button points into the service table itself and
        // holds no copy, so the table has to outlive the form.
        EXPECT_EQ (button->network, &networks[(size_t) i]);
        EXPECT_EQ (button->getTooltip(), networks[(size_t) i].name);
        EXPECT_TRUE (button->isVisible());
        EXPECT_EQ (button->getParentComponent(), &form);
    }

    // The expected bounds are computed from the live unit. The literal numbers further down hold
    // for unit 16 and are therefore checked only there.
    const int u = cmn::getLookAndFeelUnitHeight();
    const auto cancelSize = cmn::SocialShareForm::cancelSizeFor (u);
    const auto expected = cmn::SocialShareForm::computeLayout (cmn::SocialShareForm::formWidthFor (u), u, 30, cancelSize);
    EXPECT_EQ (form.getWidth(), cmn::SocialShareForm::formWidthFor (u));
    EXPECT_EQ (form.getHeight(), expected.height);
    EXPECT_EQ (form.getNetworkButton (29)->getBounds(), expected.buttons.back());
    EXPECT_EQ (form.getCancelButton()->getBounds(), expected.cancel);
    EXPECT_EQ (form.getCancelButton()->getButtonText(), "Cancel");
    EXPECT_EQ (form.getCancelButton()->getExplicitFocusOrder(), 2);
    if (u == 16)
    {
        EXPECT_EQ (form.getBounds(), juce::Rectangle<int> (0, 0, 676, 396));
        EXPECT_EQ (form.getCancelButton()->getBounds(), juce::Rectangle<int> (294, 347, 87, 29));
    }
}

TEST_F (SocialShareFormTest, AServiceWhoseIconDoesNotLoadIsLeftOutAndTheRowsCloseUp)
{
    ObservedShareForm form (manager.get(), "My preset", "https://forum.test/t/1");
    // Has to be set before createForm, which loads the icons and decides which services get a
    // button.
    form.missingIcon = 26; // Twitter's
    ASSERT_EQ (form.createForm(), "");
    ASSERT_EQ (form.getNumNetworkButtons(), 29);
    EXPECT_EQ (indexOf (form, "Twitter"), -1);
    EXPECT_EQ (indexOf (form, "Reddit"), 4);
    EXPECT_EQ (indexOf (form, "LinkedIn"), 5) << "the next service takes the place";

    const int u = cmn::getLookAndFeelUnitHeight();
    const auto expected = cmn::SocialShareForm::computeLayout (form.getWidth(), u, 29, cmn::SocialShareForm::cancelSizeFor (u));
    for (int i = 0; i < 29; ++i)
        EXPECT_EQ (form.getNetworkButton (i)->getBounds(), expected.buttons[(size_t) i]);
    if (u == 16)
    {
        // 29 buttons fill three rows of 8 and leave 5, so button 24 opens the last row at 156.
        // There are still four rows, and the height stays the same as with 30.
        EXPECT_EQ (form.getNetworkButton (24)->getX(), 156);
        EXPECT_EQ (form.getHeight(), 396);
    }
}

TEST_F (SocialShareFormTest, AServiceClickOpensItsAddressEscapedAndKeepsTheFormOpen)
{
    const juce::String page = "https://forum.test/forums/threads/rock.12/";
    // The ampersand in the title would split the query if it reached the address unescaped.
    ObservedShareForm form (manager.get(), "Rock & Roll", page);
    ASSERT_EQ (form.createForm(), "");

    form.getNetworkButton (indexOf (form, "Twitter"))->triggerClick();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return ! launches.empty(); }));
    // The launcher receives the command and the address as separate arguments, so the address must
    // arrive whole as the second one.
    ASSERT_EQ (launches.front().size(), 2);
    EXPECT_EQ (launches.front()[0], "xdg-open");
    const juce::URL opened (launches.front()[1]);
    EXPECT_TRUE (launches.front()[1].startsWith ("https://twitter.com/intent/tweet?"));
    EXPECT_EQ (texts (opened.getParameterNames()), (std::vector<juce::String> { "url", "text" }));
    EXPECT_EQ (texts (opened.getParameterValues()), (std::vector<juce::String> { page, "Rock & Roll" }));
    EXPECT_TRUE (form.closeResults.empty()) << "the form stays open";

    form.getNetworkButton (indexOf (form, "GMail"))->triggerClick();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return launches.size() == 2; }));
    // GMail's address has a fixed first parameter with the value "cm", followed by the title and
    // the page.
    EXPECT_EQ (texts (juce::URL (launches.back()[1]).getParameterValues()), (std::vector<juce::String> { "cm", "Rock & Roll", page }));

    form.getCancelButton()->triggerClick();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return ! form.closeResults.empty(); }));
    // A single 0 is the result of Cancel. It also shows that neither service click asked the form
    // to close.
    EXPECT_EQ (form.closeResults, (std::vector<int> { 0 }));
    EXPECT_EQ (launches.size(), 2u);
}

TEST_F (SocialShareFormTest, WithoutItsManagerTheFormIsNotBuiltAndCancelDoesNothing)
{
    ObservedShareForm orphan (juce::WeakReference<cmn::ForumManager> {}, "x", "https://forum.test/");
    EXPECT_EQ (orphan.createForm(), "Unexpected error");
    // The form gives up before it has added any child, so no half-built form is left behind.
    EXPECT_EQ (orphan.getNumChildComponents(), 0);

    ObservedShareForm form (manager.get(), "My preset", "https://forum.test/t/1");
    ASSERT_EQ (form.createForm(), "");
    // The form refers to its manager weakly and outlives it here. Cancel needs the manager and
    // does nothing, while a service click needs just the address and still launches.
    manager.reset();
    form.handleAction (form.getCancelButton());
    EXPECT_TRUE (form.closeResults.empty());
    form.handleAction (form.getNetworkButton (0));
    EXPECT_EQ (launches.size(), 1u) << "the services still open";
}

TEST_F (SocialShareFormTest, TheForumManagerShowsTheFormInItsCallOutAndCancelClosesIt)
{
    // Only this case needs the presenter, since the others build the form themselves. TearDown
    // clears it again.
    cmn::ForumFormPresenter::install();
    ASSERT_TRUE (manager->showShareForm ("Share", "My preset", "https://forum.test/t/1").wasOk());
    auto* form = dynamic_cast<cmn::SocialShareForm*> (cmn::ForumFormPresenter::getCurrentForm (*manager));
    ASSERT_NE (form, nullptr);
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([form] { return form->isShowing(); }));
    EXPECT_EQ (form->getNumNetworkButtons(), 30);

    form->getCancelButton()->triggerClick();
    // The presenter lets go of the form once it has closed, so form must not be used after this
    // line.
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([this] { return cmn::ForumFormPresenter::getCurrentForm (*manager) == nullptr; }));
    EXPECT_TRUE (launches.empty());
}
} // namespace
