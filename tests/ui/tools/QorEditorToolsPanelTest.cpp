/*
 * Drives a whole editor screen with its tools panel and checks docking, folding, key handling,
 * file drops and the online browser mode. Each test calls make(), which builds the screen from
 * services whose callbacks create the panel and pass dropped files on to it. The tests then act on
 * the screen or the panel and flush or pump messages where the result arrives later. The fixture
 * owns the screen but only watches the panel, and TearDown() releases the screen before the base
 * fixture's own teardown.
 */
#include "tests/ui/main/EditorScreenFixture.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorLeftSideBar.h"
#include "ui/main/QorRightSideBar.h"
#include "ui/tools/QorPlayerEditor.h"
#include "ui/tools/QorToolsManager.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace qor::test
{
namespace
{
/** The editor screen with its tools panel, wired as the application wires it. */
class EditorToolsPanel : public EditorScreenFixture
{
public:
    // The browser factory is static, so one set by a test would carry over into the next. The
    // screen is released before the base class tears down, and the flush in between delivers
    // messages that are still queued.
    void TearDown() override
    {
        QorEditorManager::setOnlineBrowserFactory ({});
        screen.reset();
        flushMessages();
        EditorScreenFixture::TearDown();
    }

    QorEditorManager& make (int width = 1200, int height = 900)
    {
        QorEditorManager::Services services;
        services.transport = transport;
        // The shared pointer is handed to the caller and the fixture keeps only a SafePointer,
        // which turns null once the panel is deleted. That is why the drop callback below tests it
        // first.
        services.createToolsPanel = [this] (QorEditorManager& s)
        {
            auto panel = std::make_shared<QorToolsManager> (&s, QorToolsEditor::Services { transport, manager.get(), nullptr });
            tools = panel.get();
            return std::static_pointer_cast<cmn::BaseDockingPanel> (panel);
        };
        services.openDroppedAudioFile = [this] (const juce::File& f)
        {
            if (tools != nullptr)
                tools->handleDroppedAudioFile (f);
        };
        screen = std::make_shared<QorEditorManager> (manager, services);
        screen->setSize (width, height);
        return *screen;
    }

    // Writes 441 silent stereo frames, 10 ms at 44.1 kHz. The writer takes over the released
    // stream, and its destructor completes the file on return, so callers get a finished WAV.
    juce::File writeWav (const juce::String& name) const
    {
        auto file = app->getRoot().getChildFile (name);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.createOutputStream().release(), 44100.0, 2, 16, {}, 0));
        juce::AudioBuffer<float> block (2, 441);
        block.clear();
        writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
        return file;
    }

    std::shared_ptr<QorEditorManager> screen;
    juce::Component::SafePointer<QorToolsManager> tools;
};

// After any mix of folding, unfolding and resizing, every panel stays inside the screen, a folded
// panel is only its strip, and the screen's children leave no part of it unpainted.
TEST_F (EditorToolsPanel, FoldingUnfoldingAndResizingLeaveNoPanelOutsideAndNoAreaUnpainted)
{
    using Panel = cmn::BaseDockingPanel;
    auto& s = make (1280, 758);
    flushMessages();
    const int strip = Panel::getStripThickness();
    // The steps below address the panels by index: 0 is left, 1 is right, 2 is tools.
    Panel* const panels[] = { s.getLeftSideBar(), s.getRightSideBar(), s.getToolsPanel() };
    for (auto* panel : panels)
        ASSERT_NE (panel, nullptr);

    const auto check = [&] (const juce::String& step)
    {
        SCOPED_TRACE (step);
        flushMessages();
        const auto screenArea = s.getLocalBounds();
        for (auto* panel : panels)
        {
            if (! panel->isVisible())
                continue;
            EXPECT_TRUE (screenArea.contains (panel->getBounds())) << panel->getBounds().toString();
            // A panel still animating may have any thickness between its two states, so the strip
            // size is only demanded once it is at rest.
            if (panel->getPanelState() == Panel::collapsed && ! panel->isAnimating())
            {
                EXPECT_EQ (panel->getSide() == Panel::bottom ? panel->getHeight() : panel->getWidth(), strip) << panel->getBounds().toString();
            }
        }
        // Starts with the whole screen and cuts out the bounds of each visible child; whatever is
        // left is an area no child covers.
        juce::RectangleList<int> unpainted (screenArea);
        for (auto* child : s.getChildren())
            if (child->isVisible())
                unpainted.subtract (child->getBounds());
        EXPECT_TRUE (unpainted.isEmpty()) << unpainted.getBounds().toString();
        EXPECT_GT (s.getBpmEditor()->getWidth(), 0);
        EXPECT_GT (s.getCentreEditor()->getWidth(), 0);
    };

    struct Step
    {
        const char* name;
        std::function<void()> run;
    };
    // The inner lambda copies the panel pointer and the state, because it runs long after this
    // call has returned.
    const auto state = [] (Panel* panel, int newState) { return [panel, newState] { panel->setPanelState (newState, false, true); }; };
    // The steps build on each other, so their order is part of the test. The shrink to 720 x 420,
    // for example, happens with both side bars unfolded and the tools folded, and the last one
    // narrows the screen with all three unfolded.
    const std::vector<Step> steps {
        { "start at 1280", [] {} },
        { "left folded", state (panels[0], Panel::collapsed) },
        { "right unfolded", state (panels[1], Panel::expanded) },
        { "left unfolded", state (panels[0], Panel::expanded) },
        { "tools folded", state (panels[2], Panel::collapsed) },
        { "shrunk to the minimum", [&] { s.setSize (720, 420); } },
        { "right folded", state (panels[1], Panel::collapsed) },
        { "enlarged to 1366", [&] { s.setSize (1366, 758); } },
        { "tools unfolded", state (panels[2], Panel::expanded) },
        { "left folded again", state (panels[0], Panel::collapsed) },
        { "wide", [&] { s.setSize (1920, 1040); } },
        { "right unfolded again", state (panels[1], Panel::expanded) },
        { "left unfolded again", state (panels[0], Panel::expanded) },
        { "narrow again", [&] { s.setSize (1024, 700); } },
    };
    for (const auto& step : steps)
    {
        step.run();
        check (step.name);
    }
}

TEST_F (EditorToolsPanel, IsDockedAlongTheBottomAndFloatsOnLowScreens)
{
    auto& s = make (1200, 900);
    ASSERT_NE (tools.getComponent(), nullptr);
    EXPECT_EQ (s.getToolsPanel(), tools.getComponent());
    EXPECT_EQ (tools->getSide(), (int) cmn::BaseDockingPanel::bottom);
    EXPECT_EQ (tools->getBottom(), 900);
    EXPECT_EQ (tools->getHeight(), 240);
    EXPECT_EQ (tools->getWidth(), 1200);
    EXPECT_FALSE (tools->isOverlapMode());
    EXPECT_LE (s.getCentreEditor()->getBottom(), tools->getY());

    // The minimum height itself still docks the panel; one pixel less makes it float over the
    // content.
    s.setSize (1200, s.getMinimumHeight() - 1);
    EXPECT_TRUE (tools->isOverlapMode());
    s.setSize (1200, s.getMinimumHeight());
    EXPECT_FALSE (tools->isOverlapMode());
}

TEST_F (EditorToolsPanel, SpaceReachesThePanelOnlyWhileItShows)
{
    auto& s = make();
    const juce::KeyPress space (juce::KeyPress::spaceKey);
    EXPECT_FALSE (s.keyPressed (space)) << "off screen the panel does not show";
    EXPECT_FALSE (transport->getRhythmPlayer()->isStarted());

    s.addToDesktop (0);
    s.setVisible (true);
    EXPECT_TRUE (s.keyPressed (space));
    EXPECT_TRUE (transport->getRhythmPlayer()->isStarted());
    EXPECT_FALSE (s.keyPressed (juce::KeyPress ('a')));

    // With the panel hidden the key is refused and the player keeps running, so space neither
    // stops nor restarts it.
    tools->setVisible (false);
    EXPECT_FALSE (s.keyPressed (space));
    EXPECT_TRUE (transport->getRhythmPlayer()->isStarted());
    s.removeFromDesktop();
}

TEST_F (EditorToolsPanel, ADroppedAudioFileReachesTheBackingTrackEvenWithTheDeviceClosed)
{
    auto& s = make();
    const auto wav = writeWav ("take.wav");
    manager->closeDevice();

    bool frameSeen = false;
    // Paints the overlay into a cleared image and samples one pixel near the left edge. The flag
    // is sticky: a frame seen during the drag or after the drop would fail the final check.
    const auto lookForFrame = [&s, &frameSeen]
    {
        juce::Image image (juce::Image::ARGB, s.getWidth(), s.getHeight(), true);
        juce::Graphics g (image);
        s.paintOverChildren (g);
        frameSeen = frameSeen || image.getPixelAt (1, 150).getARGB() == QorEditorManager::dropFrameColour;
    };
    ASSERT_TRUE (s.isInterestedInFileDrag ({ wav.getFullPathName() }));
    s.fileDragEnter ({ wav.getFullPathName() }, 5, 5);
    lookForFrame();
    s.filesDropped ({ wav.getFullPathName() }, 5, 5);
    lookForFrame();

    auto* player = transport->getAudioPlayer().get();
    // The file is loaded after filesDropped() has returned, so messages are pumped until the
    // player has it. The length of 441 expected below is the frame count from writeWav().
    ASSERT_TRUE (pumpMessagesUntil ([player] { return player->getAudioFile() != nullptr; }, 20000));
    EXPECT_EQ (player->getAudioFile()->url.getLocalFile(), wav);
    EXPECT_EQ (player->getTotalLength(), 441);
    EXPECT_EQ (tools->getPages().getCurrentTabIndex(), 1);
    EXPECT_FALSE (frameSeen);
}

TEST_F (EditorToolsPanel, TheOnlineBrowserLeavesTheToolsPanelAsItFoundIt)
{
    QorEditorManager::setOnlineBrowserFactory ([] (QorEditorManager&, int) { return std::make_shared<juce::Component>(); });
    auto& s = make (1000, 900);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return s.getShownCell() >= 0; }));
    // Tab 2 is chosen before the browser opens, so it is both the stored value and the tab to come
    // back to.
    tools->getPages().setCurrentTabIndex (2, true);
    flushMessages();

    s.handleCurrentModeStartChange (0, QorEditorMode::OnlineBrowser);
    ASSERT_EQ (s.getMode(), QorEditorMode::OnlineBrowser);
    EXPECT_FALSE (tools->persistState);
    s.resized(); // the next layout lays the panel over the content
    EXPECT_TRUE (tools->isOverlapMode());
    // These changes are made while persistState is false. They must neither overwrite the stored
    // tab nor survive the return to the editor, which restores tab 2 and the unfolded panel.
    tools->getPages().setCurrentTabIndex (0, true);
    tools->setPanelState (cmn::BaseDockingPanel::collapsed, false, true);
    flushMessages();
    EXPECT_EQ (app->getSettings()->getIntValue ("tools.sidebar.tab", -1), 2) << "nothing is stored while the browser shows";

    s.handleCurrentModeStartChange (0, QorEditorMode::Editor);
    flushMessages();
    EXPECT_EQ (s.getMode(), QorEditorMode::Editor);
    EXPECT_TRUE (tools->persistState);
    EXPECT_EQ (tools->getPanelState(), (int) cmn::BaseDockingPanel::expanded);
    EXPECT_EQ (tools->getPages().getCurrentTabIndex(), 2);
    EXPECT_FALSE (tools->isOverlapMode());
}
} // namespace
} // namespace qor::test
