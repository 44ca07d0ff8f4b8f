/*
 * Builds the docked tools panel: it creates the four tool pages, adds them as tabs and turns key
 * presses, MIDI commands and dropped audio files into calls on a page or on the shared transport.
 * One number ties the parts together, since the tool type doubles as the tab index in getPage,
 * createPages, createTabButton and the drop handling. Each tool tab's button listens to its page
 * and caches the started state, which picks the icon it paints. The panel owns the pages while the
 * buttons hold weak references, so pages may go first. MIDI commands and drops are handled on the
 * message thread, and a drop finishes in two later steps that each check that the panel still
 * exists.
 */
#include "ui/tools/QorToolsManager.h"

#include "common/app/TestControlNames.h"
#include "common/core/FileURL.h"
#include "common/ui/DelayedCall.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/ResourceImage.h"
#include "common/ui/panels/TabbedPagesBar.h"
#include "engine/midi/QorToolNames.h"
#include "ui/tools/QorToolHelpers.h"
#include "ui/tools/QorLooperEditor.h"
#include "ui/tools/QorRecorderEditor.h"
#include "ui/tools/QorRhythmEditor.h"
#include "ui/tools/QorPlayerEditor.h"

#include <algorithm>
#include <cmath>

namespace qor
{
namespace
{
/** Look-and-feel unit products: single precision, halves to even. */
int toolsPanelRound (float value) noexcept
{
    // nearbyintf follows the floating-point rounding mode in force; in the default mode 2.5 gives
    // 2 and 3.5 gives 4.
    return (int) std::nearbyintf (value);
}

constexpr int toolsPanelEscapeKeyCode = 27;
} // namespace

//==============================================================================
QorToolsManager::ToolsPagesButton::ToolsPagesButton (QorToolsManager& owner, QorToolsEditor& toolPage,
                                                      const juce::String& name, cmn::TabbedPagesBar& bar)
    : cmn::TabbedPagesButton (name, bar), manager (owner), page (&toolPage)
{
    // The destructor takes this registration back. The listener call only reports changes, so the
    // state is also read once here for a page that is already running.
    toolPage.addListener (this);
    updateStartedState();
}

QorToolsManager::ToolsPagesButton::~ToolsPagesButton()
{
    // The manager's destructor deletes the pages before its base class is torn down, so a button
    // can outlive its page. The weak reference is null then and there is nothing to unregister
    // from.
    if (auto* p = dynamic_cast<QorToolsEditor*> (page.get()))
        p->removeListener (this);
}

void QorToolsManager::ToolsPagesButton::updateStartedState()
{
    if (auto* p = dynamic_cast<QorToolsEditor*> (page.get()))
    {
        // Painting uses this cached flag and not the page, so it stays valid after the page has
        // gone.
        pageStarted = p->isStarted();
        repaint();
    }
}

void QorToolsManager::ToolsPagesButton::toolsEditorStateChanged (QorToolsEditor*)
{
    updateStartedState();
}

int QorToolsManager::ToolsPagesButton::getBestTabLength (int newDepth)
{
    // getTextArea and getIconArea have no depth parameter and work from this stored value; until
    // the first call it is 0 and the icon area has no width. At depth 30 the tab grows by 18
    // pixels to make room for the icon.
    depth = newDepth;
    return cmn::TabbedPagesButton::getBestTabLength (newDepth) + toolsPanelRound (0.6f * (float) newDepth);
}

juce::Rectangle<int> QorToolsManager::ToolsPagesButton::getTextArea()
{
    // Moves the text by half of the extra length, 9 of the 18 pixels at depth 30, without changing
    // its size.
    return cmn::TabbedPagesButton::getTextArea().translated (toolsPanelRound (0.3f * (float) depth), 0);
}

juce::Rectangle<int> QorToolsManager::ToolsPagesButton::getIconArea() const
{
    const auto area = getActiveArea();
    const auto h = area.getHeight();
    // Margins derive from the depth. At depth 30, a is 8, b is 9 and c is 7, so an active area of
    // at least 30 by exactly 30 gives an icon 30 - 16 = 14 wide and 30 - 9 - 7 = 14 high.
    const auto a = toolsPanelRound (0.26f * (float) depth);
    const auto b = toolsPanelRound (1.1f * (float) a);
    const auto c = toolsPanelRound (0.9f * (float) a);
    const auto cw = std::min (area.getWidth(), depth);
    // The std::min limits here and below keep width and height from going negative in a small
    // area: with h at 5, top takes all 5 and the icon height is 0.
    const auto top = std::min (h, b);
    const auto rest = h - top;
    return { area.getX(), area.getY() + top, cw - std::min (2 * a, cw), rest - std::min (c, rest) };
}

void QorToolsManager::ToolsPagesButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    cmn::TabbedPagesButton::paintButton (g, isMouseOver, isMouseDown);

    const auto icon = getIconArea().toFloat();
    if (pageStarted)
    {
        // A white square over the middle 40 % of the icon area, 5.6 pixels wide for a 14 pixel
        // icon. It is filled before the image is drawn, so it lies beneath it.
        const auto inset = 0.3f * icon.getWidth();
        g.setColour (juce::Colour (0xffffffff));
        g.fillRect (icon.getX() + inset, icon.getY() + inset, std::max (0.0f, icon.getWidth() - 2.0f * inset),
                    std::max (0.0f, icon.getHeight() - 2.0f * inset));
    }

    const auto& image = manager.getIcon (pageStarted);
    // The size checks also protect the divisions below. The image is stretched to the icon area on
    // each axis separately, so its proportions are not kept.
    if (! image.isValid() || image.getWidth() <= 0 || image.getHeight() <= 0 || g.getClipBounds().isEmpty())
        return;
    g.drawImageTransformed (image,
                            juce::AffineTransform::scale (icon.getWidth() / (float) image.getWidth(),
                                                          icon.getHeight() / (float) image.getHeight())
                                .translated (icon.getX(), icon.getY()));
}

//==============================================================================
QorToolsManager::QorToolsManager (juce::Component* parent, QorToolsEditor::Services toUse, QorMidiCtrlManager* midi)
    : cmn::BaseDockingPanel (parent), services (std::move (toUse)), midiManager (midi)
{
    setOpaque (true);
    stoppedIcon = cmn::loadResourceImage (stoppedIconResource);
    startedIcon = cmn::loadResourceImage (startedIconResource);

    // The pages are given the member, because toUse has already been moved from. createPages adds
    // only pages that exist, so they must be made before it runs.
    rhythmPage = std::make_unique<QorRhythmEditor> (services);
    playerPage = std::make_unique<QorPlayerEditor> (services);
    recorderPage = std::make_unique<QorRecorderEditor> (services);
    looperPage = std::make_unique<QorLooperEditor> (services);

    if (midiManager != nullptr)
        midiManager->addListener (this);
}

QorToolsManager::~QorToolsManager()
{
    // Unregistering comes first, so that no command arrives while the pages are being deleted. The
    // pointer is not owned, and the MIDI manager must outlive this panel.
    if (midiManager != nullptr)
        midiManager->removeListener (this);
    stoppedIcon = {};
    startedIcon = {};
    looperPage.reset();
    recorderPage.reset();
    playerPage.reset();
    rhythmPage.reset();
}

const juce::String& QorToolsManager::getToolName (int toolType)
{
    // Built once, on the first call. Both statics are needed because a reference is returned; a
    // negative or too large type gets the shared empty string.
    static const juce::String names[] = { getToolDisplayName (0), getToolDisplayName (1), getToolDisplayName (2),
                                          getToolDisplayName (3) };
    static const juce::String none;
    return juce::isPositiveAndBelow (toolType, 4) ? names[toolType] : none;
}

int QorToolsManager::computeThickness()
{
    const auto u = (float) cmn::getLookAndFeelUnitHeight();
    // With a unit height of 20, b is 35; the sum below is 4 + 96 + 140 + 16 = 256, where b / 4 is
    // an integer division giving 8, and 15 units give 300, which wins.
    const auto b = toolsPanelRound (0.03333f * u + (float) toolsPanelRound (1.7f * u));
    return std::max (toolsPanelRound (15.0f * u),
                     toolsPanelRound (0.2f * u) + 4 * toolsPanelRound (1.2f * u) + 4 * b + 2 * (b / 4));
}

QorToolsEditor* QorToolsManager::getPage (int toolType) const noexcept
{
    // The order here must match the tab order. A new page also needs the loop bound in createPages
    // and the table in getToolName extended.
    switch (toolType)
    {
        case 0: return rhythmPage.get();
        case 1: return playerPage.get();
        case 2: return recorderPage.get();
        case 3: return looperPage.get();
        default: return nullptr;
    }
}

void QorToolsManager::createPages()
{
    // Adding in type order is what makes tab index and tool type equal; a skipped page would shift
    // every later tab by one.
    for (int type = 0; type < 4; ++type)
        if (auto* page = getPage (type))
            addTab (page->getTitle(), page, false);
}

const juce::String& QorToolsManager::getSettingsKey() const
{
    static const juce::String key ("tools.sidebar");
    return key;
}

std::unique_ptr<cmn::TabbedPagesButton> QorToolsManager::createTabButton (cmn::TabbedPagesBar& bar, const juce::String& name)
{
    // The bar makes a tab's button before counting the tab in.
    const auto index = bar.getNumTabs();
    std::unique_ptr<cmn::TabbedPagesButton> button;
    // The tab count is therefore the new tab's index and its tool type. The title is compared as
    // well, so a tab that does not match its page gets a plain button without a started icon.
    auto* page = getPage (index);
    if (page != nullptr && page->getTitle() == name)
        button = std::make_unique<ToolsPagesButton> (*this, *page, name, bar);
    else
        button = std::make_unique<cmn::TabbedPagesButton> (name, bar);
    button->setWantsKeyboardFocus (false);
    cmn::TestControlNames::set (*button, "tools tab " + juce::String (index));
    return button;
}

bool QorToolsManager::keyPressed (const juce::KeyPress& key)
{
    // The page in front has first call on the key, Escape included, so a page that uses Escape
    // keeps the panel open. A collapsed panel offers its page nothing.
    if (getPanelState() != collapsed)
        if (auto* page = dynamic_cast<QorToolsEditor*> (getPages().getCurrentContentComponent()))
            if (page->keyPressed (key))
                return true;

    if (key.getKeyCode() == toolsPanelEscapeKeyCode && isOverlapMode())
    {
        collapseRequested();
        return true;
    }
    return false;
}

float QorToolsManager::midiValueToLevelDb (int value) noexcept
{
    // Linear in dB: 0 gives -100, 64 about -46.6, 120 about 0.2 and 127 gives 6. Values above 127
    // are not limited here.
    const auto x = (float) value / 127.0f * 106.0f - 100.0f;
    if (x <= -100.0f)
        return -100.0f;
    // Converting to gain and back returns x apart from rounding; the limit stops rounding from
    // going below the floor.
    return std::max (-100.0f, 20.0f * std::log10 (std::pow (10.0f, x / 20.0f)));
}

void QorToolsManager::midiCtrlCommand (int commandId, int value)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (commandId < globalOutputOnOff || commandId > stopLooper)
        return;

    // Only the full value counts as a press, so a control that sends 127 and then 0 toggles once.
    // The two level commands ignore this flag and use the whole range.
    const bool pressed = value == 127;
    const auto& transport = services.transport;
    switch (commandId)
    {
        case globalOutputOnOff:
            if (pressed && transport != nullptr)
                transport->setOutputMute (! transport->isOutputMuted(), true);
            return;

        case toggleRhythmPlayback:
            if (pressed && transport != nullptr)
                if (auto player = transport->getRhythmPlayer())
                    transport->isRhythmPlaybackStarted() ? player->stop() : player->start();
            return;

        case rhythmPlaybackLevel:
            if (rhythmPage != nullptr)
            {
                const auto dB = (double) midiValueToLevelDb (value);
                // Both patterns take the level, so it also holds after a change between metronome
                // and drums; only the current pattern is handed to the player.
                rhythmPage->metronomePattern.gainDb = dB;
                rhythmPage->drumsPattern.gainDb = dB;
                if (auto pageTransport = rhythmPage->getTransport())
                    QorToolHelpers::setPattern (pageTransport->getRhythmPlayer().get(), rhythmPage->getCurrentPattern());
            }
            return;

        case toggleMetronome:
        case toggleDrums:
        case tapTempo:
            if (pressed && rhythmPage != nullptr)
            {
                if (commandId == toggleMetronome)
                    rhythmPage->toggleMetronome();
                else if (commandId == toggleDrums)
                    rhythmPage->toggleDrums();
                else
                    rhythmPage->tapTempo();
            }
            return;

        case toggleBackingTrackPlayback:
            if (pressed && transport != nullptr)
                QorToolHelpers::toggleBackingTrackPlayback (transport->getAudioPlayer().get(), transport->isAudioPlaybackStarted());
            return;

        case backingTrackLevel:
            if (playerPage != nullptr && playerPage->getGainLevelMeter() != nullptr)
            {
                const auto dB = midiValueToLevelDb (value);
                auto* meter = playerPage->getGainLevelMeter();
                // The slider moves without notifying, so the page's handler is called directly to
                // act on the new level.
                meter->setGainSliderValueDB (dB, juce::dontSendNotification);
                playerPage->meterGainChanged (meter, dB);
            }
            return;

        case toggleIdeasRecording:
            if (pressed && transport != nullptr)
                if (auto recorder = transport->getRecorder())
                    transport->isRecordingStarted() ? recorder->stop() : recorder->start();
            return;

        case toggleLooperRecPlay:
        case stopLooper:
            // Each press of the first command calls start() without checking the looper's state,
            // unlike the recorder toggle above.
            if (pressed && transport != nullptr)
                if (auto looper = transport->getLooper())
                    commandId == toggleLooperRecPlay ? looper->start() : looper->stop();
            return;

        // Every case above returns, so only the commands without a case of their own get past this
        // switch.
        default:
            break;
    }

    // 108..114: the backing-track page's transport commands.
    if (! pressed || playerPage == nullptr)
        return;
    switch (commandId)
    {
        case restartFromBeginning: playerPage->cmdAudioRestartFromBeginning(); break;
        case toggleAudioLoop: playerPage->cmdAudioToggleLoop(); break;
        case assignLoopStart: playerPage->cmdAudioAssignStartLoop(); break;
        case assignLoopEnd: playerPage->cmdAudioAssignEndLoop(); break;
        case resetLoop: playerPage->cmdAudioResetLoop(); break;
        case gotoStart: playerPage->cmdAudioGotoStart(); break;
        case gotoEnd: playerPage->cmdAudioGotoEnd(); break;
        default: break;
    }
}

void QorToolsManager::handleDroppedAudioFile (const juce::File& file)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // Topmost first, each with result 0.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();

    // Becomes null when the panel is deleted, which can happen before either of the delayed steps
    // below runs.
    juce::Component::SafePointer<QorToolsManager> self (this);
    const auto path = file.getFullPathName();
    // Posted as a later message, so the cancelled modal components can finish closing before the
    // tab changes.
    juce::MessageManager::callAsync ([self, path]
    {
        if (self == nullptr)
            return;
        if (self->getPages().getCurrentTabIndex() != 1)
            self->getPages().setCurrentTabIndex (1, true);
        // Nothing cancels an earlier pending load: two drops in quick succession each get their
        // own.
        cmn::callAfterDelay (droppedFileDelayMs, [self, path]
        {
            if (self != nullptr)
                self->loadDroppedFile (path);
        });
    });
}

void QorToolsManager::loadDroppedFile (const juce::String& path)
{
    // Focus moves to the page even if the file turns out to be missing.
    if (playerPage != nullptr)
        playerPage->grabKeyboardFocus();
    const juce::File file (path);
    if (! file.existsAsFile())
        return; // gone since the drop
    // Without a transport or an audio player the drop ends here silently, with the tab already
    // changed.
    if (services.transport != nullptr)
        if (auto player = services.transport->getAudioPlayer())
            player->tryToLoadAudioFile (cmn::FileURL (file));
}
} // namespace qor
