// The lobby's "Help" page: its version line, its four links (what they show, open and post), the
// addresses they build from the vendor's site, and its layout on tall, short and narrow pages.
#include "common/app/SystemOpener.h"
#include "common/core/VendorSiteFinder.h"
#include "common/core/Version.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "engine/QorCommandId.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "ui/lobby/QorLobbyPageHelp.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using qor::QorLobbyPageHelp;
using qor::test::pumpMessagesUntil;

/** The main window's stand-in: offers the two commands the page posts and records those that
    reach it. */
class HelpCommands : public juce::Component, public juce::ApplicationCommandTarget
{
public:
    // The command chain ends here, so an id this target does not handle goes no further.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    // These ids reach the command manager only when a test registers this target; until then the
    // manager knows no names for them.
    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        ids.add (qor::toCommandID (qor::QorCommandId::CheckForUpdates));
        ids.add (qor::toCommandID (qor::QorCommandId::CommunityForum));
    }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        // The short name given here is the text the page's command links show once the commands
        // are registered.
        info.setInfo (id == qor::toCommandID (qor::QorCommandId::CheckForUpdates) ? "Check for Updates" : "Vantrel Community Forum",
                      {}, "Help", 0);
    }
    bool perform (const InvocationInfo& info) override
    {
        // Ids are kept in order of arrival, so a test can check both which commands came and in
        // which order; returning true reports the command as handled.
        performed.push_back (info.commandID);
        return true;
    }

    std::vector<int> performed;
};

/** A vendor site finder that has found the base. */
std::unique_ptr<cmn::VendorSiteFinder> siteAt (const juce::String& base)
{
    // The finder gets one candidate and a check that accepts any address, so the base is taken
    // without any network access.
    auto finder = std::make_unique<cmn::VendorSiteFinder> ([base] { return juce::StringArray { base }; },
                                                           [] (const juce::URL&, int) { return true; });
    finder->find();
    return finder;
}

// Fixture that gives the page a running application, a main client that records commands and a
// launcher that records what would be opened. A click therefore ends in one of two lists:
// commands.performed for posted commands, launches for addresses handed to the system.
class QorLobbyPageHelpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app->initialise();
        app->setMainClient (&commands);
        // The launcher is static state that outlives the test and captures this fixture, so
        // TearDown has to take it out again. Each launch is stored as one string, program first
        // and arguments joined by spaces; true tells the opener that the launch worked.
        cmn::SystemOpener::setLauncher ([this] (const juce::StringArray& arguments) {
            launches.add (arguments.joinIntoString (" "));
            return true;
        });
    }

    void TearDown() override
    {
        cmn::SystemOpener::setLauncher (nullptr);
        // The application is declared before commands and so destroyed after it; without this
        // reset it would be left pointing at a destroyed client.
        app->setMainClient (nullptr);
        app->getCommandManager().clearCommands();
    }

    // The finder is destroyed when this returns, so the page has to take the site's address from
    // it while it is being constructed; later clicks cannot ask the finder.
    std::unique_ptr<QorLobbyPageHelp> makePage (const juce::String& base = "https://www.example.org")
    {
        const auto finder = siteAt (base);
        return std::make_unique<QorLobbyPageHelp> (nullptr, 5, *finder);
    }

    std::unique_ptr<qor::test::TestApp> app = qor::test::TestApp::create();
    HelpCommands commands;
    juce::StringArray launches;
};

TEST_F (QorLobbyPageHelpTest, ShowsTheVersionAndTheLogo)
{
    auto page = makePage();
    EXPECT_EQ (page->getName(), "Help");
    EXPECT_EQ (page->pageId, 5);
    EXPECT_EQ (page->getVersionLabel().getText(), "Version " + app->getVersionText());
    EXPECT_TRUE (page->getLogo().isValid());
    EXPECT_EQ (page->getLogo().getWidth(), page->getLogo().getHeight()) << "a square logo";
    EXPECT_TRUE (QorLobbyPageHelp::getRightsText().startsWith (cmn::Version().notice));
    // The rights text begins with the version's notice and must add something after it.
    EXPECT_GT (QorLobbyPageHelp::getRightsText().length(), cmn::Version().notice.length());

    // It paints without a fault at any size, the logo included.
    for (const auto size : { juce::Point<int> { 900, 700 }, juce::Point<int> { 300, 60 }, juce::Point<int> { 1, 1 } })
    {
        page->setSize (size.x, size.y);
        const auto image = page->createComponentSnapshot (page->getLocalBounds());
        EXPECT_EQ (image.getWidth(), size.x);
    }
}

TEST_F (QorLobbyPageHelpTest, TheLinksOpenTheManualAndAFeedbackMailThroughTheOpener)
{
    auto page = makePage ("https://docs.example.org:8443/");
    EXPECT_EQ (page->getQuickStartLink().getButtonText(), "Quick Start Manual");
    EXPECT_EQ (page->getFeedbackLink().getButtonText(), "Send us your feedback to help make Vantrel Dravo better");
    // The casts give the braced list a single element type for links of different classes.
    for (juce::Button* link : { (juce::Button*) &page->getCheckUpdatesLink(), (juce::Button*) &page->getQuickStartLink(),
                                (juce::Button*) &page->getForumLink(), (juce::Button*) &page->getFeedbackLink() })
        EXPECT_TRUE (link->getTooltip().isEmpty()) << "no address as a tooltip";

    // triggerClick delivers the click through the message queue, hence the wait before the
    // launches are read.
    page->getQuickStartLink().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return launches.size() == 1; }));
    // Only the host of the base survives: the port 8443 and the trailing slash are gone from the
    // address.
    EXPECT_EQ (launches[0], "xdg-open https://docs.example.org/doc/vantrel-dvo-manual.pdf");

    page->getFeedbackLink().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return launches.size() == 2; }));
    EXPECT_EQ (launches[1], "xdg-open mailto:feedback@morvikaudio.com?subject=Vantrel%20Dravo%20feedback");
    // Both links go straight to the opener and post nothing to the main client.
    EXPECT_TRUE (commands.performed.empty());
}

TEST_F (QorLobbyPageHelpTest, TheManualIsOnTheSecureSchemeOfTheSiteHostAndNothingOpensWithoutOne)
{
    struct Case
    {
        const char* base;
        const char* address;
        bool opens;
    };
    const Case cases[] = {
        { "https://www.morvikaudio.com", "https://www.morvikaudio.com/doc/vantrel-dvo-manual.pdf", true },
        { "http://127.0.0.1:8080", "https://127.0.0.1/doc/vantrel-dvo-manual.pdf", true },
        { "", "https:///doc/vantrel-dvo-manual.pdf", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.base);
        // The scheme and port of the base are replaced, not kept: http on port 8080 becomes https
        // on the same host without a port.
        EXPECT_EQ (qor::QorShowQuickStartButton::addressFor (c.base), c.address);
        launches.clear();
        auto page = makePage (c.base);
        page->getQuickStartLink().triggerClick();
        // An expected launch ends the wait early, with 5000 as the limit. The absence of a launch
        // gives no signal, so that case waits out a short 200 and the count below decides.
        pumpMessagesUntil ([this] { return launches.size() == 1; }, c.opens ? 5000 : 200);
        EXPECT_EQ (launches.size(), c.opens ? 1 : 0);
    }
}

TEST_F (QorLobbyPageHelpTest, TheCommandLinksShowTheCommandNamesAndPostTheirCommands)
{
    const int check = qor::toCommandID (qor::QorCommandId::CheckForUpdates);
    const int forum = qor::toCommandID (qor::QorCommandId::CommunityForum);

    // Not registered: no text, and a click still posts the id.
    {
        auto page = makePage();
        EXPECT_EQ (page->getCheckUpdatesLink().getButtonText(), "");
        EXPECT_EQ (page->getForumLink().getButtonText(), "");
        page->getForumLink().triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([this] { return commands.performed.size() == 1; }));
        EXPECT_EQ (commands.performed[0], forum);
    }

    app->getCommandManager().registerAllCommandsForTarget (&commands);
    // The forum id from the first click is still recorded; left in, the wait below would end after
    // one more command and the order check would fail.
    commands.performed.clear();
    // A new page is made after the registration, and its links now have names to show.
    auto page = makePage();
    EXPECT_EQ (page->getCheckUpdatesLink().getButtonText(), "Check for Updates");
    EXPECT_EQ (page->getForumLink().getButtonText(), "Vantrel Community Forum");
    page->getCheckUpdatesLink().triggerClick();
    page->getForumLink().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return commands.performed.size() == 2; }));
    EXPECT_EQ (commands.performed, (std::vector<int> { check, forum }));
    EXPECT_TRUE (launches.isEmpty()) << "the commands open what they open themselves";
}

TEST_F (QorLobbyPageHelpTest, OnAPageUnderEightyPixelsTheLogoShrinksAndTheLinksAndNoticeGetNoHeight)
{
    const int uh = cmn::getLookAndFeelUnitHeight();
    // With a unit height of 16 the gap is round (6.4) = 6 and the left margin round (27.2) = 27,
    // so a budget of 40 means a page 52 high.
    const int gap = juce::roundToInt (0.4 * uh), left = juce::roundToInt (1.7 * uh);
    auto page = makePage();
    // The links are listed from top to bottom, which the overlap check below relies on.
    auto links = { (juce::Component*) &page->getCheckUpdatesLink(), (juce::Component*) &page->getQuickStartLink(),
                   (juce::Component*) &page->getForumLink(), (juce::Component*) &page->getFeedbackLink() };

    struct Case
    {
        int budget;     // the page's height less the top and bottom gaps
        int logoSide;
    };
    // The logo's side is the budget capped at 80. The cases sit on both sides of that cap: 79
    // still shrinks it, 80 gives the full logo and leaves nothing below, 500 leaves room for the
    // rest.
    for (const auto& c : { Case { 0, 0 }, Case { 1, 1 }, Case { 40, 40 }, Case { 79, 79 }, Case { 80, 80 }, Case { 500, 80 } })
    {
        SCOPED_TRACE (c.budget);
        page->setBounds (0, 0, 1200, c.budget + 2 * gap);
        EXPECT_EQ (page->getLogoBox(), juce::Rectangle<int> (left, gap, c.logoSide, c.logoSide));
        EXPECT_LE (page->getVersionLabel().getBottom(), gap + c.logoSide);
        // The label is capped by the logo's side: at a unit height of 16 it is 27 high beside a
        // logo of 40, but 1 high beside a logo of 1.
        EXPECT_EQ (page->getVersionLabel().getHeight(), juce::jmin (c.logoSide, juce::roundToInt (1.7 * uh)));
        int previousBottom = 0;
        for (auto* link : links)
        {
            // Checked in both directions: a link has no height up to a budget of 80 and must have
            // some above it.
            EXPECT_EQ (link->getHeight() == 0, c.budget <= 80);
            EXPECT_GE (link->getY(), previousBottom) << "links never overlap";
            // Budget plus gap is the page's height less the bottom gap, the lowest point any part
            // may reach.
            EXPECT_LE (link->getBottom(), c.budget + gap);
            previousBottom = link->getBottom();
        }
        if (c.budget <= 80)
        {
            EXPECT_EQ (page->getLegalBox().getHeight(), 0);
        }
        EXPECT_LE (page->getLegalBox().getBottom(), c.budget + gap);
    }

    // On a tall page the notice box takes the rest, across the page less both margins.
    page->setBounds (0, 0, 1200, 900);
    EXPECT_EQ (page->getLegalBox().getBottom(), 900 - gap);
    EXPECT_EQ (page->getLegalBox().getWidth(), 1200 - 2 * left);
    EXPECT_GE (page->getLegalBox().getY(), page->getFeedbackLink().getBottom());
}

// The limit is 1.8 times the box width, rounded, and only a line longer than it takes three lines.
// With no width the limit is 0, so a line of 1 gives three while a line of 0 is not longer and
// stays at two.
TEST_F (QorLobbyPageHelpTest, TheNoticeTakesThreeLinesOnlyWhenItsLineIsLongerThanOnePointEightBoxes)
{
    struct Case
    {
        float lineWidth;
        int boxWidth;
        int lines;
    };
    const Case cases[] = {
        { 180.0f, 100, 2 },   // exactly 1.8 boxes
        { 180.2f, 100, 3 },   // rounded up, one pixel more
        { 179.0f, 100, 2 },
        { 1.0f, 0, 3 },       // a box of no width
        { 0.0f, 0, 2 },
        { 181.0f, 101, 2 },   // 1.8 x 101 = 181.8, rounded to 182
        { 183.0f, 101, 3 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (QorLobbyPageHelp::noticeLinesFor (c.lineWidth, c.boxWidth), c.lines) << c.lineWidth << " in " << c.boxWidth;

    // The page decides by the notice's own width in its font: a narrow page gives three lines,
    // a wide one two.
    auto page = makePage();
    // The height stays at 900 in both layouts, so only the width can change the number of lines.
    page->setBounds (0, 0, 6000, 900);
    EXPECT_EQ (page->getNoticeLines(), 2);
    page->setBounds (0, 0, 500, 900);
    EXPECT_EQ (page->getNoticeLines(), 3);
}
} // namespace
