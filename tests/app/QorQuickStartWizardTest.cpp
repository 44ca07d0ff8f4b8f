// The quick-start wizard: its two forms, its pages, its refusals and the one-at-a-time rule.
#include "app/QorQuickStartPage.h"
#include "app/QorQuickStartWizard.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/dialogs/CloseEnclosingDialog.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/ResourceImage.h"
#include "tests/app/AppFixture.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using qor::QorQuickStartPage;
using qor::QorQuickStartWizard;

// Checks the quick-start wizard at three depths: shown as a modal call-out over a parent
// component, built directly without being shown, and through the static helpers that compute
// titles, colours and picture areas. The pictures come from a replaceable static function, so
// tests can swap in plain coloured images like the one made here or leave some out. That function
// is shared by all wizards, which is why the fixture saves it first and puts it back at the end.
// Closing and finishing callbacks go through the message loop, so the tests pump messages before
// they count them.
juce::Image solidPicture (juce::Colour colour, int width = 800, int height = 464)
{
    juce::Image picture (juce::Image::RGB, width, height, false);
    juce::Graphics (picture).fillAll (colour);
    return picture;
}

class QorQuickStartWizardTest : public qor::test::QorMainFixture
{
protected:
    QorQuickStartWizardTest()
    {
        app = qor::QorMain::getInstance();
        savedSource = QorQuickStartWizard::pictureSource();
        parent.setSize (1600, 1000);
        // The parent is a visible desktop window, large enough for the wizard, so that show() does
        // not refuse it for its size.
        parent.addToDesktop (0);
        parent.setVisible (true);
    }

    ~QorQuickStartWizardTest() override
    {
        // The call-outs are closed and the loop is pumped until the wizard is gone while the
        // parent still exists, as members are destroyed only after this body. The picture source
        // is put back last.
        cmn::CallOutDialog::dismissAllModalCallOuts();
        qor::test::pumpMessagesUntil ([] { return QorQuickStartWizard::getOpenWizard() == nullptr; });
        QorQuickStartWizard::pictureSource() = savedSource;
    }

    qor::QorMain* app = nullptr;
    std::function<juce::Image (int)> savedSource;
    juce::Component parent;
};

TEST_F (QorQuickStartWizardTest, TitlesOfBothFormsCarryTheNames)
{
    // Form 0 uses the first name as it is; form 1 uses the second name, adds the service's words
    // and sets the whole in quotes.
    EXPECT_EQ (QorQuickStartWizard::titleFor (0, "Amp Room", "Amp Suite"), "How to use Amp Room");
    EXPECT_EQ (QorQuickStartWizard::titleFor (1, "Amp Room", "Amp Suite"), "How to use \"Amp Suite Preset Sharing Service\"");

    auto* wizard = QorQuickStartWizard::show (0, &parent, {});
    ASSERT_NE (wizard, nullptr);
    const auto callOuts = cmn::CallOutDialog::getModalCallOuts();
    ASSERT_EQ (callOuts.size(), 1);
    EXPECT_EQ (callOuts[0]->getName(), "Quick Start: How to use " + app->getApplicationName());
}

TEST_F (QorQuickStartWizardTest, SizesFollowTheUnitsAndPagesAdvanceEveryFiveSeconds)
{
    auto* wizard = QorQuickStartWizard::show (0, &parent, {});
    ASSERT_NE (wizard, nullptr);
    const int u = cmn::getLookAndFeelUnitHeight(), w = cmn::getLookAndFeelUnitWidth();
    // All sizes are multiples of the look-and-feel units. With a unit height of 20, for example, a
    // row is 36 pixels and the close button 108 by 36.
    const int row = juce::roundToInt (1.8 * u);
    EXPECT_EQ (wizard->getWidth(), juce::roundToInt (58.0 * w));
    EXPECT_EQ (wizard->getHeight(), juce::roundToInt (32.0 * u));
    EXPECT_EQ (wizard->getCloseButton().getWidth(), 3 * row);
    EXPECT_EQ (wizard->getCloseButton().getHeight(), row);
    EXPECT_EQ (wizard->getDontShowAgainToggle().getHeight(), row);
    EXPECT_EQ (wizard->getTimerInterval(), 5000);
    EXPECT_EQ (wizard->getMode(), 0);
}

TEST_F (QorQuickStartWizardTest, TheEightBuiltInPicturesBecomePagesOneToEight)
{
    // Built without show(), so there is no call-out and createPages() has to be called by hand.
    QorQuickStartWizard wizard (0, nullptr);
    wizard.createPages();
    ASSERT_EQ (wizard.getSlidingPanel().getNumPages(), 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (wizard.getSlidingPanel().getPage (i)->name, juce::String (i + 1));
        const auto picture = cmn::loadResourceImage (QorQuickStartWizard::firstPictureResource + i);
        EXPECT_EQ (picture.getWidth(), 800) << i;
        EXPECT_EQ (picture.getHeight(), 464) << i;
    }
}

TEST_F (QorQuickStartWizardTest, MissingPicturesAreLeftOutAndTheOthersKeepTheirNames)
{
    // The index counts from 0, so the pictures named "3" and "8" are missing. A name follows the
    // picture's index and not the page's position: the third page is called "4".
    QorQuickStartWizard::pictureSource() = [] (int index)
    { return index == 2 || index == 7 ? juce::Image() : solidPicture (juce::Colours::red); };
    QorQuickStartWizard wizard (0, nullptr);
    wizard.createPages();
    juce::StringArray names;
    for (int i = 0; i < wizard.getSlidingPanel().getNumPages(); ++i)
        names.add (wizard.getSlidingPanel().getPage (i)->name);
    EXPECT_EQ (names, juce::StringArray ({ "1", "2", "4", "5", "6", "7" }));
}

TEST_F (QorQuickStartWizardTest, RefusedWizardsShowNothingAndRunTheCallbackOnce)
{
    struct Case
    {
        const char* what;
        int parentWidth, parentHeight;
        bool pictures;
    };
    // The same formulas as for the wizard's own size. The first two cases are one pixel short in
    // one direction and large enough in the other, so each tests a single limit.
    const int width = juce::roundToInt (58.0 * cmn::getLookAndFeelUnitWidth());
    const int height = juce::roundToInt (32.0 * cmn::getLookAndFeelUnitHeight());
    const Case cases[] { { "too narrow", width - 1, 1000, true },
                         { "too low", 1600, height - 1, true },
                         { "no pictures", 1600, 1000, false } };
    for (const auto& c : cases)
    {
        QorQuickStartWizard::pictureSource() = [&] (int) { return c.pictures ? solidPicture (juce::Colours::red) : juce::Image(); };
        juce::Component small;
        small.setSize (c.parentWidth, c.parentHeight);
        int finished = 0;
        EXPECT_EQ (QorQuickStartWizard::show (0, &small, [&] { ++finished; }), nullptr) << c.what;
        EXPECT_TRUE (cmn::CallOutDialog::getModalCallOuts().isEmpty()) << c.what;
        // The callback may not run inside show(), even when nothing is shown, so the count is
        // still 0 here.
        EXPECT_EQ (finished, 0) << c.what << ": posted, not called at once";
        // Waiting also makes sure the callback has run before finished, which it holds by
        // reference, goes out of scope.
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return finished > 0; })) << c.what;
        EXPECT_EQ (finished, 1) << c.what;
    }
}

TEST_F (QorQuickStartWizardTest, ANewerWizardClosesTheOlderWithoutItsCallback)
{
    int first = 0, second = 0;
    auto* older = QorQuickStartWizard::show (0, &parent, [&] { ++first; });
    ASSERT_NE (older, nullptr);
    auto* newer = QorQuickStartWizard::show (1, &parent, [&] { ++second; });
    ASSERT_NE (newer, nullptr);
    EXPECT_EQ (QorQuickStartWizard::getOpenWizard(), newer);
    // The older call-out may need the message loop to go away. The pointer older is not used after
    // the second show(), since that wizard may already be deleted.
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([] { return cmn::CallOutDialog::getModalCallOuts().size() == 1; }));

    newer->getCloseButton().triggerClick();
    // The older wizard's post (if any) was queued before the newer one's.
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return second == 1; }));
    // Messages are handled in the order they were posted, so a count of 0 at this point means that
    // the older wizard posted no callback.
    EXPECT_EQ (first, 0);
    EXPECT_EQ (QorQuickStartWizard::getOpenWizard(), nullptr);
}

TEST_F (QorQuickStartWizardTest, TheCheckBoxStoresOnlyItsFormsKeyAndSavesAtOnce)
{
    struct Case
    {
        int mode;
        const char* changed;
        const char* untouched;
    };
    for (const auto& c : { Case { 0, "qor.dont.show.quick-start", "qor.dont.show.online-guide" },
                           Case { 1, "qor.dont.show.online-guide", "qor.dont.show.quick-start" } })
    {
        auto* settings = app->getSettings();
        // A marker that neither "0" nor "1" can be mistaken for, so any write to the other form's
        // key shows up. The key under test is removed, so the first tick has to create it.
        settings->setValue (c.untouched, "unset");
        settings->removeValue (c.changed);
        ASSERT_TRUE (settings->save());

        QorQuickStartWizard wizard (c.mode, nullptr);
        for (const bool ticked : { true, false })
        {
            // Changes the state without a notification, so that the direct buttonClicked() call is
            // the only one that stores it.
            wizard.getDontShowAgainToggle().setToggleState (ticked, juce::dontSendNotification);
            wizard.buttonClicked (&wizard.getDontShowAgainToggle());
            // A new object for each check reads the file from disk, which proves that the value
            // was saved at once and not just kept in memory.
            juce::PropertiesFile stored (settingsFile(), {});
            EXPECT_EQ (stored.getValue (c.changed), ticked ? "1" : "0") << c.mode;
            EXPECT_EQ (stored.getValue (c.untouched), "unset") << c.mode;
        }
    }
}

// The second case mixes the channels: red ff stays ff, green 80 becomes 9d, blue 00 becomes 3a,
// and the alpha of 80 passes through unchanged.
TEST_F (QorQuickStartWizardTest, PageBackgroundIsTheButtonColourBrightened)
{
    struct Case
    {
        juce::uint32 in, out;
    };
    // 255 - (255 - c) / 1.3, truncated: 0 -> 58, 128 -> 157, 255 -> 255; alpha kept.
    for (const auto& c : { Case { 0xff000000, 0xff3a3a3a }, Case { 0x80ff8000, 0x80ff9d3a }, Case { 0xffffffff, 0xffffffff } })
        EXPECT_EQ (QorQuickStartPage::backgroundFor (juce::Colour (c.in)).getARGB(), c.out) << std::hex << c.in;
}

TEST_F (QorQuickStartWizardTest, PagePictureIsFittedInsideTheMarginsAndCentred)
{
    struct Case
    {
        int width, height, pictureWidth, pictureHeight;
        juce::Rectangle<float> expected;
    };
    // A margin of 12 is kept on each side. In the second case 400 by 100 remain, the scale is the
    // smaller of 400/800 and 100/400, so 0.25, giving 200 by 100; x is 12 + (400 - 200) / 2 = 112.
    // In the third no width is left and in the fourth the picture is empty, and both give an empty
    // area.
    const Case cases[] { { 224, 148, 200, 100, { 12.0f, 24.0f, 200.0f, 100.0f } },
                         { 424, 124, 800, 400, { 112.0f, 12.0f, 200.0f, 100.0f } },
                         { 24, 100, 10, 10, {} },
                         { 100, 100, 0, 0, {} } };
    for (const auto& c : cases)
        EXPECT_EQ (QorQuickStartPage::pictureArea (c.width, c.height, c.pictureWidth, c.pictureHeight), c.expected)
            << c.width << "x" << c.height;
}

TEST_F (QorQuickStartWizardTest, PagePaintsBackgroundShadowPictureAndFrame)
{
    QorQuickStartPage page (solidPicture (juce::Colours::red, 200, 100));
    // The size of the first case above, so the picture covers x 12 to 212 and y 24 to 124, and its
    // shadow x 16 to 216 and y 28 to 128. The sampled points below follow from these edges.
    page.setSize (224, 148);
    const auto shot = page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f);
    // Lies in the margin, clear of picture and shadow, so it gives the plain background colour for
    // the comparisons.
    const auto background = shot.getPixelAt (2, 2);
    EXPECT_EQ (shot.getPixelAt (112, 74), juce::Colours::red);
    // Below and right of the picture: the shadow, 4 pixels down and right.
    EXPECT_EQ (shot.getPixelAt (214, 126), juce::Colour (0xff202020));
    EXPECT_EQ (shot.getPixelAt (214, 20), background) << "no shadow above the picture's offset";
    // The one-pixel frame on the picture's edge is neither picture nor background.
    EXPECT_NE (shot.getPixelAt (12, 74), juce::Colours::red);
    // One pixel further in the picture's own colour must be back, which limits the frame to a
    // single pixel.
    EXPECT_EQ (shot.getPixelAt (13, 74), juce::Colours::red);
    EXPECT_NE (shot.getPixelAt (12, 74), background);
}
} // namespace
