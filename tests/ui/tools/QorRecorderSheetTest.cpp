/*
 * Drives the recorder sheet's controls and compares the stored preset with what they should leave
 * there. A test writes the preset first and then builds the sheet, because the controls take their
 * initial state from it during construction. Combo and switch changes are sent synchronously and
 * show in the preset at once, while typed text, button clicks and dialog answers pass through the
 * message loop and have to be pumped first. The sheet and the test share one settings object, so a
 * value left by one table row is still there for the next unless that row sets it.
 */
#include "ui/tools/QorRecorderSheet.h"

#include "common/audio/DeviceCallbackChain.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/dialogs/HelpCalloutComp.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/engine/RecordingServices.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "transport/QorTransport.h"
#include "transport/recorder/QorRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace qor
{
namespace
{
using test::LookAndFeelKind;

/** Runs everything posted so far (a text editor reports its changes asynchronously). */
void flushSheetPosts()
{
    // Messages are handled in posting order, so once this callback has run, whatever was posted
    // before it has been handled too. Messages posted by those handlers land behind it and may
    // still be waiting.
    bool seen = false;
    juce::MessageManager::callAsync ([&seen] { seen = true; });
    // An ASSERT needs a function returning void, and on failure it leaves this helper only; the
    // calling test goes on.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return seen; }));
}

/** The sheet on the real recorder settings of a transport, at the base look-and-feel (u = 16). */
class RecorderSheet : public test::LookAndFeelTest
{
public:
    void SetUp() override
    {
        lf = &makeDefault (LookAndFeelKind::Base);
        // The pixel values in the layout test hold for this unit height, so a changed default
        // fails here first, with a clear cause.
        ASSERT_EQ (lf->unitHeight, 16);
        ASSERT_NE (transport->getRecorder(), nullptr);
        settings = transport->getRecorder()->getSettings();
    }

    // Takes things down against their dependencies: the sheet goes while the dialog service and
    // look-and-feel it uses still exist, then the fake service is removed so that it cannot leak
    // into the next test.
    void TearDown() override
    {
        sheet.reset();
        QorFileDialogService::install (nullptr);
        LookAndFeelTest::TearDown();
    }

    // Set the preset before calling this. The new sheet is constructed before the assignment
    // destroys the previous one, and a reference returned by an earlier call dangles afterwards.
    QorRecorderSheet& build()
    {
        sheet = std::make_unique<QorRecorderSheet> (*transport);
        sheet->setBounds (0, 0, 900, 300);
        return *sheet;
    }

    // Gives the live preset by reference, so an assignment in a test is what the next sheet reads,
    // and a read shows what the controls have written.
    cmn::BaseRecorderSettings::Preset& current() { return settings->getCurrent(); }

    /** The switch with the text among the sheet's pages. */
    juce::Button* findSwitch (const juce::String& text)
    {
        // Looks at the direct children of the four pages and returns the first exact match, or
        // null when no switch has that text.
        for (int page = 0; page < 4; ++page)
            for (auto* child : sheet->getContent (page)->getChildren())
                if (auto* button = dynamic_cast<cmn::SwitchButton*> (child); button != nullptr && button->getButtonText() == text)
                    return button;
        return nullptr;
    }

    // Members are built in this order and destroyed in reverse. The application must come first
    // because the JUCE objects need it, the lock and chain must outlive the transport that refers
    // to them, and the sheet goes before the transport.
    std::unique_ptr<test::TestApp> app = test::TestApp::create();
    cmn::BaseLookAndFeel* lf = nullptr;
    juce::CriticalSection lock;
    cmn::DeviceCallbackChain chain { lock };
    std::shared_ptr<QorTransport> transport = std::make_shared<QorTransport> (chain);
    std::shared_ptr<QorRecorderSettings> settings;
    std::unique_ptr<QorRecorderSheet> sheet;
};

// One change of sources and the value it must store. The low bits are the outputs, 0x1 rhythm and
// 0x2 backing track; the bits from 0x10000 up are the combo's choice: 0x30000 for item 2, 0x50000
// for item 3, 0x10000 for item 4, 0x80000 for item 5, and none of them for item 1.
struct SourceCase
{
    int storedRec;
    int comboId;
    bool rhythmOn, backingOn;
    int expectedRec;
};

// The combo and the switches write separate bits of one value. Item 2 with rhythm on and backing
// off gives 0x30000 | 0x1 = 0x30001. Item 1 with both switches off would leave 0, which is stored
// as the default 0x80003 instead.
TEST_F (RecorderSheet, SourcesComeFromTheComboAndTheTwoOutputSwitches)
{
    const SourceCase cases[] = {
        { 0x3, 3, true, true, 0x50003 },     // input right with both outputs
        { 0x50003, 1, true, true, 0x3 },     // no record leaves the outputs
        { 0x50003, 1, false, false, 0x80003 }, // nothing left: the default sources
        { 0x3, 2, true, false, 0x30001 },    // input left
        { 0x3, 4, false, true, 0x10002 },    // input left & right
        { 0x3, 5, true, true, 0x80003 },     // the effects output
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (c.storedRec) + " item " + juce::String (c.comboId));
        current().rec = c.storedRec;
        auto& s = build();
        // The stored values in the table have both output bits set, so the switches start on, and
        // setting one to true again sends no notification. In such rows the combo alone has to
        // produce the result.
        s.getSourceCombo().setSelectedId (c.comboId, juce::sendNotificationSync);
        s.getRhythmOutputSwitch().setToggleState (c.rhythmOn, juce::sendNotificationSync);
        s.getBackingOutputSwitch().setToggleState (c.backingOn, juce::sendNotificationSync);
        EXPECT_EQ (current().rec, c.expectedRec);
        // This matters in the third row: 0x80003 would read back as item 5 in a new sheet, yet the
        // open one stays on item 1.
        EXPECT_EQ (s.getSourceCombo().getSelectedId(), c.comboId) << "the combo keeps its item";
        EXPECT_TRUE (settings->isModified());
        // Cleared so that the next row's check cannot pass on the change made by this one.
        settings->setModified (false);
    }
}

// Reads the encoding in the other direction. The last row, 0x70001, contains the bits of both item
// 2 (0x30000) and item 3 (0x50000), and item 2 takes precedence.
TEST_F (RecorderSheet, InitialValuesFollowTheStoredSettingsWithoutWritingThem)
{
    struct Row
    {
        int rec, item;
    };
    for (const auto& r : { Row { 0x30000, 2 }, Row { 0x50000, 3 }, Row { 0x10000, 4 }, Row { 0x80000, 5 }, Row { 0x3, 1 },
                           Row { 0x70001, 2 } })
    {
        SCOPED_TRACE (juce::String::toHexString (r.rec));
        current().rec = r.rec;
        // 0x24 is 0x20 | 0x4: stopping playback and opening the file location are on, while
        // copying the path (0x8) is off.
        current().post = 0x24;
        // Cleared just before building, so a flag found set afterwards can only come from the
        // construction.
        settings->setModified (false);
        auto& s = build();
        EXPECT_EQ (s.getSourceCombo().getSelectedId(), r.item);
        EXPECT_EQ (s.getRhythmOutputSwitch().getToggleState(), (r.rec & 0x1) != 0);
        EXPECT_EQ (s.getBackingOutputSwitch().getToggleState(), (r.rec & 0x2) != 0);
        EXPECT_TRUE (findSwitch ("Stop any playback")->getToggleState());
        EXPECT_TRUE (findSwitch ("Open the recording file location")->getToggleState());
        EXPECT_FALSE (findSwitch ("Copy the recording path to Clipboard")->getToggleState());
        EXPECT_FALSE (settings->isModified()) << "building the sheet changes nothing";
    }
}

// Runs each switch among cleared and among set neighbours, so that both a stray set and a stray
// clear of another bit would show.
TEST_F (RecorderSheet, EachPostSwitchSetsAndClearsOnlyItsOwnBit)
{
    struct Row
    {
        const char* text;
        int bit;
    };
    const Row rows[] = { { "Start the rhythm playback", 0x40 },         { "Start the backing track playback", 0x10 },
                         { "Stop any playback", 0x20 },                 { "Show 'Recording history' window", 0x1 },
                         { "Play the recorded audio", 0x2 },            { "Open the recording file location", 0x4 },
                         { "Copy the recording path to Clipboard", 0x8 } };
    for (const int others : { 0, 0x7f })
        for (const auto& r : rows)
        {
            SCOPED_TRACE (juce::String (r.text) + " among " + juce::String::toHexString (others));
            // The switch's own bit starts cleared, otherwise turning it on would be no change and
            // send nothing. For 0x20 among 0x7f the value goes from 0x5f to 0x7f and back to 0x5f.
            current().post = others & ~r.bit;
            build();
            auto* button = findSwitch (r.text);
            ASSERT_NE (button, nullptr);
            button->setToggleState (true, juce::sendNotificationSync);
            EXPECT_EQ (current().post, (others & ~r.bit) | r.bit);
            EXPECT_TRUE (settings->isModified());
            button->setToggleState (false, juce::sendNotificationSync);
            EXPECT_EQ (current().post, others & ~r.bit);
        }
}

// Combo ids are the index in the list of names plus one, since JUCE reserves id 0 for no
// selection. Building the sheet replaces an unknown stored format with the first name in the
// preset itself, not just in the combo.
TEST_F (RecorderSheet, FormatChoicesAndAnUnknownStoredFormat)
{
    const auto names = settings->getFormatNames();
    ASSERT_GE (names.size(), 2);
    current().format = "No such format";
    auto& s = build();
    EXPECT_EQ (s.getFormatCombo().getNumItems(), names.size());
    EXPECT_EQ (s.getFormatCombo().getSelectedId(), 1) << "an unknown format becomes the first";
    EXPECT_EQ (current().format, names[0]);

    s.getFormatCombo().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (current().format, names[1]);
    // Clearing the selection names no format, so the preset must keep the last valid one.
    s.getFormatCombo().setSelectedId (0, juce::sendNotificationSync); // no selection
    EXPECT_EQ (current().format, names[1]);

    current().format = names[1];
    EXPECT_EQ (build().getFormatCombo().getSelectedId(), 2);
}

// Item 1 stands for naming from the folder and template, item 2 for asking. Hiding the rows
// shortens the page, and showing them again must restore exactly the former height.
TEST_F (RecorderSheet, AskingForNamesHidesTheFolderAndTemplateRowsAndMovesNothingAbove)
{
    current().naming = true;
    auto& s = build();
    juce::Component* rows[] = { &s.getFolderLabel(), &s.getFolderEditor(), &s.getBrowseButton(),
                                &s.getTemplateLabel(), &s.getTemplateEditor(), &s.getTemplateHelpButton() };
    juce::Component* above[] = { &s.getFormatLabel(), &s.getFormatCombo(), &s.getNamingLabel(), &s.getNamingCombo() };
    // Bounds are copied here because the components are laid out anew when the choice changes.
    std::vector<juce::Rectangle<int>> before;
    for (auto* c : above)
        before.push_back (c->getBounds());
    const auto heightWithRows = s.getContent (1)->getHeight();

    s.getNamingCombo().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_FALSE (current().naming);
    // isVisible reports the component's own flag, so this works although the page is not the
    // current tab.
    for (auto* c : rows)
        EXPECT_FALSE (c->isVisible());
    for (size_t i = 0; i < std::size (above); ++i)
        EXPECT_EQ (above[i]->getBounds(), before[i]);
    EXPECT_LT (s.getContent (1)->getHeight(), heightWithRows);

    s.getNamingCombo().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_TRUE (current().naming);
    for (auto* c : rows)
        EXPECT_TRUE (c->isVisible());
    EXPECT_EQ (s.getContent (1)->getHeight(), heightWithRows);

    current().naming = false;
    EXPECT_FALSE (build().getFolderEditor().isVisible()) << "the stored choice shows from the start";
}

// The preset receives the trimmed text, or the default for an empty one, while the editor's own
// text is left alone.
TEST_F (RecorderSheet, TypedFolderAndTemplateAreStoredTrimmedAndEmptyMeansTheDefault)
{
    auto& s = build();
    s.getFolderEditor().setText ("  Music/Takes ", true);
    s.getTemplateEditor().setText (" take %H-%M ", true);
    // Waits for both values together, as the two editors report separately.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return current().folder == "Music/Takes" && current().fileTemplate == "take %H-%M"; }));
    EXPECT_EQ (settings->getRecordingFolder(),
               juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Music/Takes"));

    s.getFolderEditor().setText ({}, true);
    s.getTemplateEditor().setText ({}, true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] {
        return current().folder == settings->getDefaultFolder() && current().fileTemplate == settings->getDefaultTemplate();
    }));
    EXPECT_TRUE (s.getFolderEditor().getText().isEmpty()) << "the editor keeps showing what was typed";
}

TEST_F (RecorderSheet, TheFolderDialogAsksForAFolderAndOnlyItsLatestAnswerCounts)
{
    auto service = std::make_unique<test::FakeDialogService>();
    // The installed service takes over ownership, so this pointer is good until another service is
    // installed, which happens in TearDown.
    auto* dialogs = service.get();
    QorFileDialogService::install (std::move (service));
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto chosen = home.getChildFile ("Chosen takes");
    ASSERT_TRUE (chosen.createDirectory());

    current().folder = "Takes";
    auto& s = build();
    // triggerClick only posts the click, so the request appears once messages are pumped.
    s.getBrowseButton().triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return dialogs->requests.size() == 1; }));
    const auto& request = dialogs->requests[0].request;
    EXPECT_EQ (request.title, "Recording folder");
    EXPECT_EQ (request.flags, QorFileDialogService::openMode | QorFileDialogService::canSelectDirectories);
    EXPECT_EQ (request.startFile, home.getChildFile ("Takes")) << "a relative folder lies in the home folder";

    dialogs->requests[0].answer (std::nullopt); // cancel
    // Nothing is expected to change, so there is no condition to wait for; the queue is emptied
    // before checking that the folder stayed.
    flushSheetPosts();
    EXPECT_EQ (current().folder, "Takes");
    EXPECT_EQ (s.getFolderEditor().getText(), "Takes");

    // Two requests: the first one's late answer is ignored.
    s.getBrowseButton().triggerClick();
    // Both clicks are queued before either request is answered, giving requests 1 and 2. Answering
    // 1 after 2 was made must leave the folder alone.
    s.getBrowseButton().triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return dialogs->requests.size() == 3; }));
    dialogs->requests[1].answer (cmn::FileURL (home.getChildFile ("Replaced")));
    flushSheetPosts();
    EXPECT_EQ (current().folder, "Takes");
    dialogs->requests[2].answer (cmn::FileURL (chosen));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return current().folder == chosen.getFullPathName(); }));
    EXPECT_EQ (s.getFolderEditor().getText(), chosen.getFullPathName());

    // An answer after the sheet is gone.
    s.getBrowseButton().triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return dialogs->requests.size() == 4; }));
    // The answer callback outlives the sheet here, so it must not touch the destroyed sheet or
    // write to the settings that are still alive.
    sheet.reset();
    dialogs->requests[3].answer (cmn::FileURL (home));
    flushSheetPosts();
    EXPECT_EQ (current().folder, chosen.getFullPathName());
}

TEST_F (RecorderSheet, TemplateHelpListsTheCodes)
{
    juce::StringArray lines;
    lines.addLines (QorRecorderSheet::makeTemplateHelpText());
    ASSERT_EQ (lines.size(), 20);
    EXPECT_EQ (lines[0], "The template may consist of one or more codes.");
    EXPECT_EQ (lines[2], "Characters that do not begin with % are copied unchanged to the file name.");
    EXPECT_EQ (lines[3], " ");
    EXPECT_EQ (lines[4], "- %a is replaced by the abbreviated weekday name.");
    EXPECT_TRUE (lines[19].startsWith ("- %Y "));
    const auto codes = juce::String ("aAbBcxXdHImMpSyY");
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE (lines[4 + i].startsWith ("- %" + codes.substring (i, i + 1) + " ")) << lines[4 + i];
    // The wording is compared literally, here and in the bubble test below, so a change to the
    // text has to be made in these places too.
    EXPECT_EQ (lines[16], "- %p is replaced by the either AM or PM");
}

TEST_F (RecorderSheet, TemplateHelpPointsAtItsButton)
{
    auto& s = build();
    // A tabbed component has just its current page as a child, so the button gets its real screen
    // position only when page 1 is selected.
    s.setCurrentTabIndex (1);
    s.getTemplateHelpButton().triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([] { return cmn::CallOutDialog::getModalCallOuts().size() == 1; }));
    auto& bubble = *cmn::CallOutDialog::getModalCallOuts().getFirst();
    EXPECT_EQ (bubble.getName(), "File name template ");
    EXPECT_EQ (bubble.getTargetArea(), s.getTemplateHelpButton().getScreenBounds());
    auto* help = dynamic_cast<cmn::HelpCalloutComp*> (&bubble.getContent());
    ASSERT_NE (help, nullptr);
    EXPECT_EQ (help->getLines().size(), 20);
    EXPECT_EQ (help->getLines()[16], "- %p is replaced by the either AM or PM");
    // Cancelling finishes on the message loop, so the test waits until no modal component is left
    // before the sheet is destroyed.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    EXPECT_TRUE (test::pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
}

TEST_F (RecorderSheet, LayoutAtUnitSixteen)
{
    auto& s = build();
    const auto u = lf->unitHeight, w = lf->unitWidth;
    // At u = 16 these are 6.4 rounded to 6, then 3, and 27.2 rounded to 27. The terms 2 * half and
    // gap agree only because gap is even; they are not interchangeable.
    const auto gap = (int) std::nearbyintf (0.4f * (float) u), half = gap / 2, rowH = (int) std::nearbyintf (1.7f * (float) u);
    EXPECT_EQ (s.getTabBarDepth(), 24);
    EXPECT_EQ (s.accentThickness, 3);

    int tabs = 0;
    // The content must be wide enough for the tab names, each rounded up on its own and padded by
    // three unit widths, and is at least 650 wide.
    for (const auto& name : s.getTabbedButtonBar().getTabNames())
        tabs += (int) std::ceil (lf->baseFont.getStringWidthFloat (name)) + (int) std::nearbyintf (3.0f * (float) w);
    const auto contentWidth = juce::jmax (650, tabs);
    EXPECT_EQ (s.getContentWidth(), contentWidth);

    EXPECT_EQ (s.getEffectsChainLabel().getBounds(), juce::Rectangle<int> (w, 2 * gap + half, contentWidth - w - 160, rowH));
    EXPECT_EQ (s.getSourceCombo().getBounds(), juce::Rectangle<int> (contentWidth - 160, 2 * gap + half, 160, rowH));
    EXPECT_EQ (s.getBackingOutputSwitch().getBounds(), juce::Rectangle<int> (w, 2 * gap + 2 * half + rowH, contentWidth - w, rowH));
    EXPECT_EQ (s.getRhythmOutputSwitch().getY(), s.getBackingOutputSwitch().getBottom());
    EXPECT_EQ (s.getContent (0)->getBounds().getWidth(), contentWidth);
    EXPECT_EQ (s.getContent (0)->getHeight(), s.getRhythmOutputSwitch().getBottom() + 2 * gap);

    // Two rows lie above the folder row: 12 + 3 + 27 + 3 + 27 + 6 = 78.
    const auto folderY = 2 * gap + half + rowH + half + rowH + 2 * half;
    const auto space = contentWidth - w - rowH - 2;
    // The editor takes 380 when there is room and otherwise leaves 20 for the label. With a
    // content width of 650 the editor then starts at 650 - 27 - 2 - 380 = 241.
    const auto editorWidth = space >= 400 ? 380 : space - 20;
    EXPECT_EQ (s.getBrowseButton().getBounds(), juce::Rectangle<int> (contentWidth - rowH, folderY, rowH, rowH));
    EXPECT_EQ (s.getFolderEditor().getBounds(), juce::Rectangle<int> (contentWidth - rowH - 2 - editorWidth, folderY, editorWidth, rowH));
    EXPECT_EQ (s.getFolderLabel().getBounds(), juce::Rectangle<int> (w, folderY, s.getFolderEditor().getX() - w, rowH));
    EXPECT_EQ (s.getTemplateHelpButton().getBounds(), juce::Rectangle<int> (contentWidth - rowH, folderY + rowH + 2 * half, rowH, rowH));
    EXPECT_EQ (s.getContent (1)->getHeight(), s.getTemplateLabel().getBottom() + half + gap);

    for (auto* button : { &s.getBrowseButton(), &s.getTemplateHelpButton() })
    {
        auto* svg = dynamic_cast<cmn::SvgDrawableButton*> (button);
        ASSERT_NE (svg, nullptr);
        EXPECT_EQ (svg->getStyle(), juce::DrawableButton::ImageOnButtonBackground);
        EXPECT_FLOAT_EQ (svg->imageOpacity, 0.75f);
    }
    // The loop above has established the type, so the reference casts cannot throw.
    EXPECT_EQ (dynamic_cast<cmn::SvgDrawableButton&> (s.getBrowseButton()).resourceIndex, 1570);
    EXPECT_EQ (dynamic_cast<cmn::SvgDrawableButton&> (s.getTemplateHelpButton()).resourceIndex, 1634);

    // A sheet narrower than the content scrolls its pages sideways.
    s.setBounds (0, 0, 400, 300);
    EXPECT_TRUE (s.getPage (0)->getHorizontalScrollBar().isVisible());
    s.setBounds (0, 0, contentWidth + 40, 300);
    EXPECT_FALSE (s.getPage (0)->getHorizontalScrollBar().isVisible());
}

TEST_F (RecorderSheet, DisablingReachesEveryControlOfEveryPage)
{
    auto& s = build();
    s.setControlsEnabled (false);
    // A component also counts as disabled when its parent is, so this holds whichever of the two
    // the sheet disables.
    for (int page = 0; page < 4; ++page)
        for (auto* child : s.getContent (page)->getChildren())
            EXPECT_FALSE (child->isEnabled()) << page << " " << child->getName();
    EXPECT_FALSE (s.getBrowseButton().isEnabled());
    EXPECT_FALSE (s.getTemplateHelpButton().isEnabled());
    s.setControlsEnabled (true);
    for (int page = 0; page < 4; ++page)
        for (auto* child : s.getContent (page)->getChildren())
            EXPECT_TRUE (child->isEnabled());
}

} // namespace
} // namespace qor
