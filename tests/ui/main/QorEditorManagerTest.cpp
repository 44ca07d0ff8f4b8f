/*
 * Puts a QorEditorManager screen on top of the device, transport and settings of
 * EditorScreenFixture and checks what it does to its panels, its mode and the transport. Tests
 * call make() for a sized screen, drive it through its public methods or through the device, and
 * then read the panels' state. Much of the screen's work is posted to the message queue, so a test
 * pumps messages before it checks a posted result and checks directly where the effect must come
 * at once. Files handed to the screen's open service collect in one vector, which the drop tests
 * compare. The screen has to go before the fixture's own objects do, and the online browser
 * factory, set through a static call, has to be cleared after each test.
 */
#include "common/ui/panels/BaseDockingPanel.h"
#include "effects/model/QorEffectInfoSet.h"
#include "engine/device/QorPresetData.h"
#include "tests/ui/main/EditorScreenFixture.h"
#include "ui/main/BaseRecorderHistoryComp.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorLeftSideBar.h"
#include "ui/main/QorRightSideBar.h"
#include "ui/main/QorUndoManager.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace qor::test
{
namespace
{
/** Hears the screen's change messages (mode changes end with one). */
struct ChangeCounter : juce::ChangeListener
{
    // JUCE merges change messages that are still pending into one callback, so this counts
    // deliveries and not sends. Tests must pump messages before they read a new count.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// Holds the screen under test and the files it was asked to open. Each test gets a fresh instance
// from googletest, so neither carries over to the next test.
class EditorManagerTest : public EditorScreenFixture
{
public:
    void TearDown() override
    {
        // The factory is set through a static call and so outlives the screen. OnlineBrowserTest
        // installs a lambda that captures its own test object, which would dangle in the next test
        // if it stayed set.
        QorEditorManager::setOnlineBrowserFactory ({});
        // The screen goes first because it was built on the fixture's manager and transport.
        // Flushing afterwards delivers what its destruction left in the queue while those objects
        // still exist.
        screen.reset();
        flushMessages();
        EditorScreenFixture::TearDown();
    }

    // Setting the size runs the first layout, but the panels are filled later, from the message
    // queue. The returned reference is valid until screen is reset or make() is called again.
    QorEditorManager& make (int width = 1200, int height = 800)
    {
        QorEditorManager::Services services;
        services.transport = transport;
        // Stands in for loading a backing track: the path is just recorded, so a test can tell
        // exactly which files got through the screen's checks.
        services.openDroppedAudioFile = [this] (const juce::File& f) { opened.push_back (f); };
        screen = std::make_shared<QorEditorManager> (manager, services);
        screen->setSize (width, height);
        return *screen;
    }

    /** A short stereo WAV file in the test's data folder. */
    juce::File writeWav (const juce::String& name) const
    {
        auto file = app->getRoot().getChildFile (name);
        juce::WavAudioFormat wav;
        // A writer that was created owns the stream released to it. It is destroyed as this method
        // returns, which completes the file before the caller can open it.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.createOutputStream().release(), 44100.0, 2, 16, {}, 0));
        // 441 frames at 44100 Hz are 10 ms. A new AudioBuffer holds undefined samples, so it is
        // cleared to give silence.
        juce::AudioBuffer<float> block (2, 441);
        block.clear();
        writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
        return file;
    }

    /** Collapses the right side bar to its strip (notifying, so the overlap rule runs again):
        the left bar's layout tests then see the right bar as the 28-pixel strip it becomes. */
    void collapseRightBar()
    {
        auto* right = screen->getRightSideBar();
        ASSERT_NE (right, nullptr);
        right->setPanelState (cmn::BaseDockingPanel::collapsed, false, true);
        flushMessages();
        // A failed ASSERT leaves just this helper, and the calling test carries on. The macro also
        // needs the void return type.
        ASSERT_EQ (QorEditorManager::getEffectiveWidth (right), cmn::BaseDockingPanel::getStripThickness());
    }

    std::shared_ptr<QorEditorManager> screen;
    // Paths in the order in which the screen opened them; an ignored drop adds no entry.
    std::vector<juce::File> opened;
};

TEST_F (EditorManagerTest, MinimumSizesComeFromTheLookAndFeelUnits)
{
    auto& s = make();
    EXPECT_EQ (s.getMinimumCentreWidth(), 720); // round (55.384617 * 13)
    EXPECT_EQ (s.getMinimumHeight(), 752);      // round (47 * 16)

    // Recomputed on a look-and-feel change: the units of another default.
    auto other = makeLookAndFeel (LookAndFeelKind::Base);
    // Both factors stay the same and just the units change: 55.384617 * 10 rounds to 554 and 47 *
    // 20 gives 940.
    other->unitWidth = 10;
    other->unitHeight = 20;
    {
        ScopedDefaultLookAndFeel scope (*other);
        s.sendLookAndFeelChange();
        EXPECT_EQ (s.getMinimumCentreWidth(), 554); // round (553.84617)
        EXPECT_EQ (s.getMinimumHeight(), 940);
    }
    // The inner scope has ended, so this recomputation must find the 13-unit width again and
    // return to 720.
    s.sendLookAndFeelChange();
    EXPECT_EQ (s.getMinimumCentreWidth(), 720);
}

struct OverlapCase
{
    // left and right are the widths the bars take from the centre, so a collapsed bar counts as
    // its 28-pixel strip and an absent one as 0.
    int screenWidth, left, right;
    bool overlap;
};

class OverlapRuleTest : public ::testing::TestWithParam<OverlapCase>
{
};

TEST_P (OverlapRuleTest, SideBarsFloatWhenTheCentreWouldBeNarrowerThanItsMinimum)
{
    const auto& c = GetParam();
    // The minimum is passed in as a plain 720, so the rule is tested without a screen or a
    // look-and-feel.
    EXPECT_EQ (QorEditorManager::sideBarsOverlap (c.screenWidth, c.left, c.right, 720), c.overlap);
}

// The comparison is strict: 1000 - 280 leaves exactly 720 and stays docked, while 1000 - 281
// leaves 719 and floats. The last two cases have no bars at all, so there the screen width alone
// decides.
INSTANTIATE_TEST_SUITE_P (Layout, OverlapRuleTest,
                          ::testing::Values (OverlapCase { 1000, 200, 200, true },  // 600 < 720
                                             OverlapCase { 1000, 200, 28, false },  // 772
                                             OverlapCase { 1000, 280, 0, false },   // exactly 720
                                             OverlapCase { 1000, 281, 0, true },
                                             OverlapCase { 700, 0, 0, true },
                                             OverlapCase { 720, 0, 0, false }));

TEST_F (EditorManagerTest, TheEffectiveWidthCountsTheStripForACollapsedOrFloatingBar)
{
    auto& s = make();
    auto* bar = s.getLeftSideBar();
    ASSERT_NE (bar, nullptr);
    const int strip = cmn::BaseDockingPanel::getStripThickness();
    EXPECT_EQ (strip, 28);
    EXPECT_EQ (QorEditorManager::getEffectiveWidth (nullptr), 0);

    // The last argument is false, so no notification runs the overlap rule, and the mode set by
    // hand on the next line stays in force for the check.
    bar->setPanelState (cmn::BaseDockingPanel::expanded, false, false);
    bar->setOverlapMode (false);
    EXPECT_EQ (QorEditorManager::getEffectiveWidth (bar), bar->thickness);
    bar->setOverlapMode (true);
    EXPECT_EQ (QorEditorManager::getEffectiveWidth (bar), strip);
    bar->setOverlapMode (false);
    bar->setPanelState (cmn::BaseDockingPanel::collapsed, false, false);
    EXPECT_EQ (QorEditorManager::getEffectiveWidth (bar), strip);
}

TEST_F (EditorManagerTest, TheLayoutStacksToolbarStripsAndCentreBesideTheLeftBar)
{
    auto& s = make (1200, 800);
    auto* bar = s.getLeftSideBar();
    ASSERT_NE (bar, nullptr);
    // The right bar goes to its strip first: at 1200 px beside an expanded right bar the left bar
    // floats, and a floating bar folds itself away when the keyboard focus moves.
    collapseRightBar();
    bar->setPanelState (cmn::BaseDockingPanel::expanded, false, false);
    // The state was set without notifying, so the layout has to be run by hand before the bounds
    // are read.
    s.resized();

    EXPECT_EQ (s.getToolbar()->getBounds(), juce::Rectangle<int> (0, 0, 1200, 42));
    // With the right bar at 28 pixels the left bar may be up to 1200 - 28 - 720 = 452 pixels thick
    // and still dock.
    ASSERT_FALSE (bar->isOverlapMode()) << "1200 - " << bar->thickness << " - 28 >= 720";
    // The toolbar takes the top 42 pixels, which leaves 800 - 42 = 758 for everything below it.
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (0, 42, bar->thickness, 758));
    const int right = cmn::BaseDockingPanel::getStripThickness();
    EXPECT_EQ (s.getRightSideBar()->getRight(), 1200);

    // The preset info and the BPM editor share one row, and the taller of the two sets its height
    // for both.
    const int strip = std::max (QorPresetInfoEditor::getPreferredHeight(), QorBpmEditor::getPreferredHeight());
    const int x = bar->thickness;
    const int end = 1200 - right;
    const int bpmWidth = s.getBpmEditor()->getPreferredWidth();
    // The BPM editor keeps its preferred width and ends at 1200 - 28 = 1172. The preset info takes
    // what is left between it and the left bar.
    EXPECT_EQ (s.getBpmEditor()->getBounds(), juce::Rectangle<int> (end - bpmWidth, 42, bpmWidth, strip));
    EXPECT_EQ (s.getPresetInfoEditor()->getBounds(), juce::Rectangle<int> (x, 42, end - bpmWidth - x, strip));
    EXPECT_EQ (s.getCentreEditor()->getBounds(), juce::Rectangle<int> (x, 42 + strip, end - x, 758 - strip));
}

TEST_F (EditorManagerTest, ANarrowScreenFloatsTheLeftBarAndAWideOneDocksIt)
{
    auto& s = make (1200, 800);
    auto* bar = s.getLeftSideBar();
    const int strip = cmn::BaseDockingPanel::getStripThickness();
    collapseRightBar();   // first, so that the left bar is expanded docked (see above)
    bar->setPanelState (cmn::BaseDockingPanel::expanded, false, false);

    // Narrower than the minimum centre plus the bar and the right strip: the bar floats and the
    // centre starts after the strip.
    s.setSize (720 + bar->thickness + strip - 1, 800);
    // The size is one pixel short of docking. With a bar 280 thick, for example, the screen is
    // 1027 wide and a docked bar would leave 1027 - 280 - 28 = 719.
    EXPECT_TRUE (bar->isOverlapMode());
    EXPECT_EQ (s.getCentreEditor()->getX(), strip);
    EXPECT_EQ (bar->getWidth(), bar->thickness) << "a floating bar keeps its width over the content";

    s.setSize (1200, 800);
    EXPECT_FALSE (bar->isOverlapMode());
    EXPECT_EQ (s.getCentreEditor()->getX(), bar->thickness);
}

TEST_F (EditorManagerTest, CollapsingAFloatingBarDocksItAgainWithTheStripsWidth)
{
    auto& s = make (1200, 800);
    auto* bar = s.getLeftSideBar();
    const int strip = cmn::BaseDockingPanel::getStripThickness();
    collapseRightBar();   // first, so that the left bar is expanded docked (see above)
    bar->setPanelState (cmn::BaseDockingPanel::expanded, false, false);
    s.setSize (720 + bar->thickness + strip - 1, 800);
    ASSERT_TRUE (bar->isOverlapMode());

    // The width the bar is going to counts, not the one it has: the centre keeps the screen less
    // both strips.
    bar->setPanelState (cmn::BaseDockingPanel::collapsed, false, true);
    // The rule runs again from the message queue, so the bar is still floating when setPanelState
    // returns.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! bar->isOverlapMode(); }));
    EXPECT_EQ (s.getCentreEditor()->getX(), strip);
    // With a bar 280 thick, for example, the 1027-pixel screen leaves 1027 - 56 = 971 for the
    // centre. That is above 720, so the collapsed bar can dock.
    EXPECT_EQ (s.getCentreEditor()->getWidth(), s.getWidth() - 2 * strip);

    // Expanding it again in the narrow screen floats it again.
    bar->setPanelState (cmn::BaseDockingPanel::expanded, false, true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return bar->isOverlapMode(); }));
    EXPECT_EQ (s.getCentreEditor()->getX(), strip);
}

TEST_F (EditorManagerTest, TheFirstFillArrivesAfterConstructionAndFillsThePanels)
{
    // The cell and its name are set before the screen exists, and the flush uses up their
    // notifications. What the screen shows later then comes from its own first fill.
    device->setCurrentCell (5, nullptr);
    manager->setCellName (5, "Lead Tone");
    flushMessages();
    auto& s = make();
    EXPECT_EQ (s.getShownCell(), -1) << "the first fill is posted";
    ASSERT_TRUE (pumpMessagesUntil ([&] { return s.getShownCell() == 5; }));
    EXPECT_EQ (s.getPresetInfoEditor()->getNameLabel().getText(), "Lead Tone");
    EXPECT_EQ (s.getPresetListEditor()->getCurrentCell(), 5);
    juce::StringArray names;
    for (const auto& effect : QorEffectInfoSet::collectEffects (device->getEditedPreset()->chain, true))
        names.add (effect->name);
    // Without this check, two empty lists would compare equal below and prove nothing.
    EXPECT_FALSE (names.isEmpty());
    EXPECT_EQ (chainItemNames (*s.getCentreEditor()), names);
    EXPECT_EQ (s.getCentreEditor()->getSelectedItemIndex(), device->getEditedPreset()->chainSelection) << "the stored selection";
    auto edited = s.getCentreEditor()->getEditedPresetData();
    ASSERT_NE (edited, nullptr);
    // The centre editor works on its own object, so the pointers must differ although the contents
    // match.
    EXPECT_NE (edited, device->getEditedPreset()) << "a copy";
    EXPECT_EQ (edited->name, "Lead Tone");

    // A cell chosen in the list becomes the device's current cell and is shown.
    s.cellSelected (9);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return s.getShownCell() == 9; }));
    EXPECT_EQ (manager->getCurrentCell(), 9);
}

TEST_F (EditorManagerTest, AnEditReachesTheUndoHistoryAndTheToolbar)
{
    auto& s = make();
    // The edit below needs a filled screen: until the first fill the shown cell is -1.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return s.getShownCell() == manager->getCurrentCell(); }));
    auto* toolbar = s.getToolbar();
    auto* save = toolbar->getButton (QorCommandId::SaveChanges);
    EXPECT_TRUE (toolbar->isItemHidden (save));

    s.presetNameChanged ("Renamed");
    // The name and the undo history change within the call, so they are checked without pumping.
    // The toolbar follows through the message queue.
    EXPECT_EQ (manager->getCellName (s.getShownCell()), "Renamed");
    EXPECT_TRUE (s.getUndoManager()->canUndo());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! toolbar->isItemHidden (save); }));
    EXPECT_TRUE (toolbar->getButton (QorCommandId::UndoLastChange)->isEnabled());
}

TEST_F (EditorManagerTest, ToolbarTooltipsFollowKeysRemappedWhileTheLobbyWasShown)
{
    auto& s = make();
    auto* help = s.getToolbar()->getButton (QorCommandId::Help);
    EXPECT_EQ (help->getTooltip(), "Help");

    const juce::KeyPress key (juce::KeyPress::F1Key);
    app->getCommandManager().getKeyMappings()->addKeyPress (toCommandID (QorCommandId::Help), key);
    // The new mapping alone is not expected to change the tooltip. It is rebuilt when the lobby is
    // hidden, which here gives "Help [F1]".
    s.lobbyVisibilityChanged (true);
    EXPECT_EQ (help->getTooltip(), "Help") << "the lobby is still shown";
    s.lobbyVisibilityChanged (false);
    EXPECT_EQ (help->getTooltip(), "Help [" + key.getTextDescription() + "]");
    EXPECT_TRUE (s.canLeaveDocument (false));
}

TEST_F (EditorManagerTest, OnlyReadableAudioFilesAreAcceptedAndOpened)
{
    auto& s = make();
    const auto wav = writeWav ("take.wav");
    const auto text = app->getRoot().getChildFile ("notes.wav");
    // The name ends in .wav but the content is text, so a check of the extension alone would
    // wrongly accept it.
    ASSERT_TRUE (text.replaceWithText ("not audio"));

    struct Case
    {
        juce::StringArray files;
        bool accepted;
    };
    // In the two mixed lists the first path decides: WAV then text is accepted, text then WAV is
    // not. A bare file name, a missing file and an empty list are refused as well.
    for (const auto& c : { Case { { wav.getFullPathName() }, true },
                           Case { { wav.getFullPathName(), text.getFullPathName() }, true },
                           Case { { text.getFullPathName() }, false },
                           Case { { text.getFullPathName(), wav.getFullPathName() }, false },
                           Case { { "take.wav" }, false },
                           Case { { app->getRoot().getChildFile ("missing.wav").getFullPathName() }, false },
                           Case { {}, false } })
        EXPECT_EQ (s.isInterestedInFileDrag (c.files), c.accepted) << c.files.joinIntoString (";");

    s.fileDragEnter ({ wav.getFullPathName() }, 10, 10);
    EXPECT_TRUE (s.isDropHighlighted());
    s.fileDragExit ({ wav.getFullPathName() });
    EXPECT_FALSE (s.isDropHighlighted());

    // The highlight is switched on again so that the check after the drop shows the drop itself
    // clearing it, with no exit call in between.
    s.fileDragEnter ({ wav.getFullPathName() }, 10, 10);
    s.filesDropped ({ wav.getFullPathName() }, 10, 10);
    EXPECT_FALSE (s.isDropHighlighted());
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_EQ (opened[0], wav);

    // The drop is sent without asking isInterestedInFileDrag first, so filesDropped has to check
    // the file itself.
    s.filesDropped ({ text.getFullPathName() }, 10, 10);
    EXPECT_EQ (opened.size(), 1u) << "a dropped path that is no audio file is ignored";
}

TEST_F (EditorManagerTest, ARecordingDraggedFromTheHistoryOpensAsTheBackingTrack)
{
    auto& s = make (400, 300);
    const auto wav = writeWav ("history take.wav");
    cmn::BaseRecorderHistoryComp::HistoryTreeView historyTree;
    juce::TreeView otherTree;
    using Details = juce::DragAndDropTarget::SourceDetails;
    // The drag description is the full path and the source component is the history tree. The same
    // path from an ordinary TreeView is refused, so the source's type matters as well as the text.
    const Details fromHistory (wav.getFullPathName(), &historyTree, {});
    EXPECT_TRUE (s.isInterestedInDragSource (fromHistory));
    EXPECT_FALSE (s.isInterestedInDragSource (Details (wav.getFullPathName(), &otherTree, {})));

    s.itemDragEnter (fromHistory);
    EXPECT_TRUE (s.isDropHighlighted());
    s.itemDropped (fromHistory);
    EXPECT_FALSE (s.isDropHighlighted());
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_EQ (opened[0], wav);
}

TEST_F (EditorManagerTest, TheRedFrameIsDrawnOnlyWhileAnAcceptedDragHovers)
{
    auto& s = make (400, 300);
    // Paints just the overlay into a transparent image, so 0 means that nothing was drawn. The
    // point (1, 150) lies at the left edge, halfway down the 300-pixel height, where a frame must
    // cover it.
    auto pixelAfterOverlay = [&s] {
        juce::Image image (juce::Image::ARGB, s.getWidth(), s.getHeight(), true);
        juce::Graphics g (image);
        s.paintOverChildren (g);
        return image.getPixelAt (1, 150).getARGB();
    };
    EXPECT_EQ (pixelAfterOverlay(), 0u);
    // The list may be empty because JUCE calls fileDragEnter after isInterestedInFileDrag has
    // agreed, and entering does not look at the files again.
    s.fileDragEnter ({}, 0, 0);
    EXPECT_EQ (pixelAfterOverlay(), QorEditorManager::dropFrameColour);
    EXPECT_EQ (juce::Colours::red.darker (0.4f).getARGB(), QorEditorManager::dropFrameColour);
    s.fileDragExit ({});
    EXPECT_EQ (pixelAfterOverlay(), 0u);

    // Without an open device no frame is drawn.
    s.fileDragEnter ({}, 0, 0);
    // The highlight was switched on just before, so an empty pixel now is due to the closed device
    // and not to a missing drag.
    manager->closeDevice();
    EXPECT_EQ (pixelAfterOverlay(), 0u);
}

class OnlineBrowserTest : public EditorManagerTest
{
public:
    void SetUp() override
    {
        EditorManagerTest::SetUp();
        // Installed before a test makes its screen. It notes the cell each browser is made for and
        // returns a plain component in place of a real browser.
        QorEditorManager::setOnlineBrowserFactory ([this] (QorEditorManager&, int cell) {
            cells.push_back (cell);
            auto made = std::make_shared<juce::Component>();
            browser = made;
            return made;
        });
    }

    std::vector<int> cells;
    // Weak, so that the test does not keep the browser alive by accident. A test that looks at it
    // after the screen has let go must lock it first.
    std::weak_ptr<juce::Component> browser;
    ChangeCounter changes;
};

TEST_F (OnlineBrowserTest, WithoutAnimationTheModesChangeAtOnce)
{
    auto& s = make (1000, 800);
    s.addChangeListener (&changes);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return s.getShownCell() >= 0; }));

    s.handleCurrentModeStartChange (0, QorEditorMode::Editor);
    flushMessages();
    EXPECT_EQ (changes.count, 0) << "the return does nothing in the editor mode";
    EXPECT_TRUE (cells.empty());

    // The first argument is 0 here, and the mode has changed by the time the call returns. The
    // slide test passes 1 and has to wait.
    s.handleCurrentModeStartChange (0, QorEditorMode::OnlineBrowser);
    EXPECT_EQ (s.getMode(), QorEditorMode::OnlineBrowser);
    EXPECT_EQ (cells, std::vector<int> { s.getShownCell() });
    // This reference keeps the component alive after the screen drops it, so its missing parent
    // can be checked further down.
    auto shown = browser.lock();
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getParentComponent(), &s);
    // The browser covers the toolbar too but leaves the bottom 28 pixels of the screen free.
    EXPECT_EQ (shown->getBounds(), juce::Rectangle<int> (0, 0, 1000, 800 - 28));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return changes.count == 1; }));

    // Nothing is accepted while the browser is shown.
    const auto wav = writeWav ("take.wav");
    EXPECT_FALSE (s.isInterestedInFileDrag ({ wav.getFullPathName() }));
    // Called directly, as if the drag check had been skipped: the drop itself must also refuse
    // while the browser is shown.
    s.filesDropped ({ wav.getFullPathName() }, 1, 1);
    EXPECT_TRUE (opened.empty());

    s.handleCurrentModeStartChange (0, QorEditorMode::Editor);
    EXPECT_EQ (s.getMode(), QorEditorMode::Editor);
    EXPECT_EQ (s.getOnlineBrowser(), nullptr);
    EXPECT_EQ (shown->getParentComponent(), nullptr);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return changes.count == 2; }));
    EXPECT_TRUE (s.isInterestedInFileDrag ({ wav.getFullPathName() }));

    // The return cell, when set, is the one the browser is made for; a pending cell is not.
    s.setPendingCell (17);
    s.handleCurrentModeStartChange (0, QorEditorMode::OnlineBrowser);
    // Pending cell 17 is passed over in favour of the device's current cell. Return cell 21, set
    // below, takes precedence over that.
    EXPECT_EQ (cells.back(), s.getDeviceManager()->getCurrentCell());
    s.handleCurrentModeStartChange (0, QorEditorMode::Editor);
    s.setReturnCell (21);
    s.handleCurrentModeStartChange (0, QorEditorMode::OnlineBrowser);
    EXPECT_EQ (cells.back(), 21);
    s.removeChangeListener (&changes);
}

TEST_F (OnlineBrowserTest, TheSlideEndsInTheNewModeAndAScreenDestroyedMidwayLeavesTheBrowserInPlace)
{
    auto& s = make (1000, 800);
    // A component counts as showing when it is visible and has a window, so the screen goes on the
    // desktop before the slide is tested.
    s.addToDesktop (0);
    s.setVisible (true);
    ASSERT_TRUE (s.isShowing());

    s.handleCurrentModeStartChange (1, QorEditorMode::OnlineBrowser);
    EXPECT_EQ (s.getMode(), QorEditorMode::Editor) << "the slide runs first";
    EXPECT_EQ (s.getTargetMode(), QorEditorMode::OnlineBrowser);
    EXPECT_TRUE (s.getAnimator().isAnimating());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return s.getMode() == QorEditorMode::OnlineBrowser; }));
    EXPECT_EQ (browser.lock()->getBounds(), juce::Rectangle<int> (0, 0, 1000, 772));

    // The return slides up out of view; the screen goes while it runs.
    s.handleCurrentModeStartChange (1, QorEditorMode::Editor);
    ASSERT_TRUE (s.getAnimator().isAnimating());
    // Holds the browser beyond the screen's life, so its final bounds and parent can still be
    // read.
    auto kept = browser.lock();
    screen.reset();
    // The slide ends one full screen height up, at y = -800, with the size unchanged at 1000 by
    // 772. Destroying the screen must put the browser there and detach it.
    EXPECT_EQ (kept->getBounds(), juce::Rectangle<int> (0, -800, 1000, 772)) << "moved to its final place first";
    EXPECT_EQ (kept->getParentComponent(), nullptr);
    flushMessages();
}

TEST_F (EditorManagerTest, TheCentreEditorAppliesTheOutputRuleOnceMadeAndAtEveryDeviceStart)
{
    // A transport that has not started a device yet takes its input for a microphone.
    ASSERT_FALSE (transport->isInputNotMicrophone());
    struct Case
    {
        bool check;
        bool muted;
    };
    for (const auto& c : { Case { true, true }, Case { false, false } })
    {
        app->getSettings()->setValue (QorPresetEffectsEditor::checkConnectionKey, c.check);
        // Starts from the opposite of the expected state, so the rule has to act in both cases.
        // With the check on, a microphone input is muted; with it off, the output is opened.
        transport->setOutputMute (! c.muted, false);
        auto& s = make();
        EXPECT_EQ (transport->isOutputMuted(), ! c.muted) << "posted, not at once";
        ASSERT_TRUE (pumpMessagesUntil ([&] { return transport->isOutputMuted() == c.muted; })) << c.check;
        auto* warning = s.getCentreEditor()->getAudioInterfaceWarning();
        ASSERT_NE (warning, nullptr);
        EXPECT_EQ (warning->isVisible(), c.muted) << "the warning shows exactly while the rule mutes";
        EXPECT_EQ (warning->getWidth(), 236);
        EXPECT_EQ (warning->getHeight(), 4 * 16 + 18);

        transport->setOutputMute (! c.muted, false);
        // This path works within the call, unlike the posted first run, so the mute state is read
        // without pumping.
        s.getCentreEditor()->deviceAboutToStart();
        EXPECT_EQ (transport->isOutputMuted(), c.muted) << c.check;

        // The setting switched the other way applies at once, without a device start.
        app->getSettings()->setValue (QorPresetEffectsEditor::checkConnectionKey, ! c.check);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return transport->isOutputMuted() == ! c.muted; })) << c.check;
        EXPECT_EQ (warning->isVisible(), ! c.muted);
        // The old screen must be gone before the next round changes the setting and the mute
        // state, or its centre editor could react to them too.
        screen.reset();
        flushMessages();
    }
}

TEST_F (EditorManagerTest, ThePanelsGoWithTheScreenAndLaterNotificationsAreHarmless)
{
    auto& s = make();
    // A SafePointer turns null when its component is deleted, so it can be asked about the panel
    // after the screen has gone.
    juce::Component::SafePointer<QorPresetListEditor> list (s.getPresetListEditor());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return s.getShownCell() >= 0; }));
    screen.reset();
    EXPECT_EQ (list.getComponent(), nullptr) << "the panels go with the screen";

    // Notifications of every source after the screen has gone: none may reach it.
    manager->triggerAsyncNotifyAboutDeviceChanges (QorChangeFlags (0xffff), nullptr);
    transport->setOutputMute (false, true);
    // Unmuting first makes this call a real change, whatever state the transport began in.
    transport->setOutputMute (true, true);
    device->setCurrentCell (4, nullptr);
    // Delivers everything posted above. A listener or callback still tied to the destroyed screen
    // would run here.
    flushMessages();
}
} // namespace
} // namespace qor::test
