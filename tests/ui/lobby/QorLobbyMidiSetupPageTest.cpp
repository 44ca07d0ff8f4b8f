// The lobby's "MIDI" page: the MIDI inputs part in its MIDI-inputs mode, the caption of the
// controller assignments, and the column the page gives its content at every width and height.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/TestApp.h"
#include "ui/lobby/QorLobbyMidiSetupPage.h"

#include <gtest/gtest.h>

namespace
{
using qor::QorLobbyMidiSetupPage;
using qor::test::FakeAudioDeviceManager;
using qor::test::FakeDeviceShape;

class QorLobbyMidiSetupPageTest : public ::testing::Test
{
protected:
    void SetUp() override { app->initialise(); }

    std::unique_ptr<qor::test::TestApp> app = qor::test::TestApp::create();
    FakeAudioDeviceManager manager { juce::Array<FakeDeviceShape> { FakeDeviceShape() } };
};

TEST_F (QorLobbyMidiSetupPageTest, ShowsTheMidiInputsAndTheAssignmentsCaption)
{
    QorLobbyMidiSetupPage page (nullptr, 2, manager);
    EXPECT_EQ (page.getName(), "MIDI");
    EXPECT_EQ (page.pageId, 2);

    auto& inputs = page.getContent().getMidiInputsPart();
    EXPECT_EQ (inputs.pageId, 0) << "a part of the page, not a page of the lobby";
    EXPECT_NE (inputs.getMidiInputsList(), nullptr);
    EXPECT_EQ (inputs.getSettingsPanel(), nullptr) << "no audio section";
    EXPECT_EQ (inputs.getDeviceTypeBox(), nullptr);

    auto& caption = page.getContent().getAssignLabel();
    EXPECT_EQ (caption.getText(), "MIDI controller(s) assignments:");
    EXPECT_EQ (caption.getJustificationType(), juce::Justification::centredLeft);
    bool clicks = true, childClicks = true;
    caption.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks) << "a click on the caption reaches what lies below";
    EXPECT_TRUE (page.getContent().isParentOf (&caption));
    EXPECT_TRUE (page.isParentOf (&inputs));
}

TEST_F (QorLobbyMidiSetupPageTest, TheContentStartsTwoAndAHalfUnitsInAndIsAtMostFortyEightUnitsWide)
{
    const int uw = cmn::getLookAndFeelUnitWidth();
    const int indent = QorLobbyMidiSetupPage::roundHalfEven (2.5 * uw);
    const int widest = QorLobbyMidiSetupPage::roundHalfEven (48.0 * uw);
    ASSERT_GT (indent, 1);

    struct Case
    {
        int pageWidth;
        int x;
        int width;
    };
    const Case cases[] = {
        { 0, 0, 0 },                                       // nothing to show
        { indent - 1, indent - 1, 0 },                     // narrower than the indent
        { indent, indent, 0 },                             // exactly the indent
        { indent + 7, indent, 7 },                         // a sliver
        { indent + widest, indent, widest },               // just wide enough
        { indent + widest + 1, indent, widest },           // one pixel more stays at the limit
        { 4 * (indent + widest), indent, widest },         // a wide window
    };
    QorLobbyMidiSetupPage page (nullptr, 2, manager);
    for (const auto& c : cases)
    {
        page.setBounds (0, 0, c.pageWidth, 500);
        const auto content = page.getContent().getBounds();
        EXPECT_EQ (content, juce::Rectangle<int> (c.x, 0, c.width, 500)) << "page width " << c.pageWidth;
    }
}

TEST_F (QorLobbyMidiSetupPageTest, TheCaptionSitsBetweenTheInputsAndTheTreeAreaWhichTakesTheRest)
{
    const int uh = cmn::getLookAndFeelUnitHeight(), uw = cmn::getLookAndFeelUnitWidth();
    const int gap = QorLobbyMidiSetupPage::roundHalfEven (0.4 * uh);
    const int captionH = QorLobbyMidiSetupPage::roundHalfEven (1.7 * uh);
    const int indent = QorLobbyMidiSetupPage::roundHalfEven (0.52 * uw);

    qor::QorLobbyMidiSetupComp comp (nullptr, manager);
    const int inputsH = comp.getMidiInputsPart().getHeight();
    ASSERT_GT (inputsH, 0) << "the inputs part gives itself the height of its rows";
    const int w = 600;
    const int full = inputsH + 2 * gap + captionH;

    struct Case
    {
        int height;
        juce::Rectangle<int> caption;
        juce::Rectangle<int> tree;
    };
    const Case cases[] = {
        // Room for everything: the tree takes all that is left.
        { full + 300, { indent, inputsH + gap, w - indent, captionH }, { 0, full, w, 300 } },
        { full, { indent, inputsH + gap, w - indent, captionH }, { 0, full, w, 0 } },
        // Short: the caption is cut, then the gaps, and the tree area is empty.
        { inputsH + gap + 3, { indent, inputsH + gap, w - indent, 3 }, { 0, inputsH + gap + 3, w, 0 } },
        { inputsH + 1, { indent, inputsH + 1, w - indent, 0 }, { 0, inputsH + 1, w, 0 } },
        // Shorter than the inputs part: nothing below it.
        { inputsH / 2, { indent, inputsH / 2, w - indent, 0 }, { 0, inputsH / 2, w, 0 } },
        { 0, { indent, 0, w - indent, 0 }, { 0, 0, w, 0 } },
    };
    for (const auto& c : cases)
    {
        comp.setBounds (0, 0, w, c.height);
        comp.resized();
        EXPECT_EQ (comp.getMidiInputsPart().getPosition(), juce::Point<int> (0, 0)) << c.height;
        EXPECT_EQ (comp.getAssignLabel().getBounds(), c.caption) << "height " << c.height;
        EXPECT_EQ (comp.getAssignTreeArea(), c.tree) << "height " << c.height;
        EXPECT_EQ (comp.getAssignTree().getBounds(), c.tree) << "the assignment tree fills its area";
    }

    // A column narrower than the caption's indent gives the caption no width.
    comp.setBounds (0, 0, indent - 1, full);
    EXPECT_EQ (comp.getAssignLabel().getX(), indent - 1);
    EXPECT_EQ (comp.getAssignLabel().getWidth(), 0);
}
} // namespace
