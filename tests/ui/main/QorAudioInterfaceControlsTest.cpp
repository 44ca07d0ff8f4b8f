// The centre editor's audio set-up parts: the warning bubble (its shape, what it lets through,
// its painting with the cached shadow), the About message it opens with its two buttons, the
// input route menu and the "MIDI" button.
#include "common/app/SystemOpener.h"
#include "common/core/NetworkProbes.h"
#include "common/ui/dialogs/FullClientDialog.h"
#include "tests/common/ui/SyntheticMouse.h"
#include "tests/ui/main/EditorScreenFixture.h"
#include "ui/main/QorEditorManager.h"

#include <mutex>

namespace qor::test
{
namespace
{
/** Records the two commands these parts post, with the short names the application gives. */
class AudioSetupCommandTarget : public juce::ApplicationCommandTarget
{
public:
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    // Registration in SetUp asks for these ids first and then calls getCommandInfo for each, so a
    // command missing here is neither described nor routed to this target.
    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        ids.add (toCommandID (QorCommandId::AudioDevices));
        ids.add (toCommandID (QorCommandId::ControllerAssign));
    }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        // Any id other than ControllerAssign gets the second name, which is enough while
        // getAllCommands lists just two. The first name is also the tooltip the "MIDI" button test
        // expects, so the two strings must change together.
        info.setInfo (id == toCommandID (QorCommandId::ControllerAssign) ? "Controller assign" : "Audio devices", "", "Test", 0);
    }
    bool perform (const InvocationInfo& info) override
    {
        // Returning true tells the command manager that the command was handled. The raw number is
        // kept, not the enum value, so the tests also pin the numeric ids, such as 10009 for the
        // audio settings.
        performed.push_back (info.commandID);
        return true;
    }
    std::vector<int> performed;
};

/** The arguments the desktop opener was asked to start, across threads. */
struct RecordingLauncher
{
    RecordingLauncher()
    {
        // The launcher is shared by the whole process and captures this object, so the recorder
        // must stay in scope for as long as something may be opened. No real program starts;
        // returning true reports a successful launch.
        cmn::SystemOpener::setLauncher ([this] (const juce::StringArray& args) {
            const std::scoped_lock lock (mutex);
            launched.push_back (args);
            return true;
        });
    }
    // Takes the capturing lambda out before the mutex and the list it writes to are destroyed.
    ~RecordingLauncher() { cmn::SystemOpener::setLauncher (nullptr); }
    std::vector<juce::StringArray> get()
    {
        // Returns a copy made under the lock, so a test can inspect it while another thread adds
        // an entry.
        const std::scoped_lock lock (mutex);
        return launched;
    }
    std::mutex mutex;
    std::vector<juce::StringArray> launched;
};

class AudioInterfaceControlsTest : public EditorScreenFixture
{
public:
    void SetUp() override
    {
        // The base SetUp opens the device and installs its own command target, so it has to run
        // first. The later setFirstCommandTarget call then wins, and the commands posted in these
        // tests arrive at audioTarget.
        EditorScreenFixture::SetUp();
        auto& commands = app->getCommandManager();
        commands.registerAllCommandsForTarget (&audioTarget);
        commands.setFirstCommandTarget (&audioTarget);
        client.setSize (1200, 700);
    }

    void TearDown() override
    {
        // A failed assertion can leave a dialog or a menu open, so both are closed here before the
        // next test. Modal callbacks arrive as messages, which the flush below delivers while the
        // application object still exists.
        if (auto* dialog = app->getOpenFullClientDialog())
            dialog->exitModalState (0);
        juce::PopupMenu::dismissAllActiveMenus();
        // The screen was built on the device manager and the transport, both of which the base
        // TearDown resets, so it is released before them.
        screen.reset();
        // The application was given a plain pointer to a member of this fixture, so it is cleared
        // before that member dies.
        app->setMainClient (nullptr);
        flushMessages();
        EditorScreenFixture::TearDown();
    }

    // Builds the whole screen and returns its centre editor. The reference belongs to the screen,
    // so it is valid until TearDown or the next call, which replaces the screen. A transport set
    // by the caller is overwritten with the fixture's; the other services are passed on as given.
    QorPresetEffectsEditor& makeCentre (QorEditorManager::Services services = {})
    {
        services.transport = transport;
        screen = std::make_shared<QorEditorManager> (manager, services);
        screen->setSize (1400, 800);
        // Delivers what the construction and the resize posted, so that tests start from a settled
        // screen.
        flushMessages();
        return *screen->getCentreEditor();
    }

    /** The component painted on a transparent image of its size. */
    static juce::Image render (juce::Component& c)
    {
        // The last argument clears the image, so a pixel that nothing painted keeps alpha 0. The
        // shadow test depends on this for the corner outside the bubble.
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
        return image;
    }

    AudioSetupCommandTarget audioTarget;
    juce::Component client;
    std::shared_ptr<QorEditorManager> screen;
};

TEST_F (AudioInterfaceControlsTest, TheWarningTakesClicksOnlyInsideItsBubble)
{
    QorPresetEffectsEditor::ConnectAudioInterfaceWarning warning;
    EXPECT_EQ (warning.getBounds(), juce::Rectangle<int> (0, 0, 236, 82));
    // The text area spans x 24 to 223 and y 6 to 69 of the 236 by 82 component. What is left holds
    // the arrow on the left and the shadow on the right and below.
    EXPECT_EQ (warning.getTextArea(), juce::Rectangle<int> (24, 6, 200, 64));
    EXPECT_FALSE (warning.isOpaque());
    EXPECT_EQ (warning.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    struct Case
    {
        juce::Point<int> at;
        bool inside;
    };
    // The points straddle the outline. (222, 70) is one row below the text area yet still in the
    // bubble, while (120, 80) is inside the component's 82 rows but in the shadow strip, so it
    // must not take the click. (8, 21) and (8, 60) share a column, and only the first meets the
    // arrow.
    for (const auto& c : { Case { { 120, 40 }, true }, Case { { 25, 7 }, true }, Case { { 222, 70 }, true },
                           Case { { 8, 21 }, true }, // in the arrow, near its tip
                           Case { { 2, 2 }, false }, Case { { 8, 60 }, false }, Case { { 233, 80 }, false },
                           Case { { 120, 80 }, false } })
        EXPECT_EQ (warning.hitTest (c.at.x, c.at.y), c.inside) << c.at.toString();
}

TEST_F (AudioInterfaceControlsTest, AClickBesideTheBubbleReachesWhatIsBehindIt)
{
    auto& centre = makeCentre();
    auto* warning = centre.getAudioInterfaceWarning();
    ASSERT_NE (warning, nullptr);
    // getComponentAt skips hidden children and searches from the front, so the warning must be
    // visible and topmost. Otherwise the misses below could pass for the wrong reason.
    warning->setVisible (true);
    warning->toFront (false);
    const auto origin = warning->getPosition();
    EXPECT_EQ (centre.getComponentAt (origin + juce::Point<int> (120, 40)), warning);
    // Whatever lies behind may answer here; the test only requires that the warning does not.
    EXPECT_NE (centre.getComponentAt (origin + juce::Point<int> (2, 2)), warning);
    EXPECT_NE (centre.getComponentAt (origin + juce::Point<int> (8, 60)), warning);
}

TEST_F (AudioInterfaceControlsTest, TheShadowIsMadeOnceAndDroppedOnEveryResize)
{
    QorPresetEffectsEditor::ConnectAudioInterfaceWarning warning;
    EXPECT_TRUE (warning.getShadowCache().isNull());
    const auto first = render (warning);
    // Copying a juce::Image shares its pixel data. Holding this copy keeps the first shadow alive,
    // so a newly made one could not appear at the same address and pass for it.
    const auto shadow = warning.getShadowCache();
    ASSERT_TRUE (shadow.isValid());
    EXPECT_EQ (shadow.getBounds(), warning.getLocalBounds());
    render (warning);
    // Image equality compares the shared pixel data object, not the pixels, so a shadow drawn
    // again with identical content would fail here.
    EXPECT_TRUE (warning.getShadowCache() == shadow) << "the second paint reuses the shadow";

    // The outline in the text colour, the body in the panel colour, the shadow below and right
    // of the bubble, nothing above its top edge at the far left.
    const juce::Colour outline (QorPresetEffectsEditor::ConnectAudioInterfaceWarning::textColour);
    EXPECT_EQ (first.getPixelAt (120, 2), outline);
    EXPECT_EQ (first.getPixelAt (120, 66), lookAndFeel->panelColour);
    EXPECT_GT (first.getPixelAt (231, 70).getAlpha(), 0) << "the shadow";
    EXPECT_EQ (first.getPixelAt (1, 1).getAlpha(), 0);
    EXPECT_LT (first.getPixelAt (231, 70).getBrightness(), 0.1f);

    // The size has to differ from 82 rows, because setting an unchanged size does not trigger
    // resized(). The cache must be empty straight after the resize, and the next paint fills it at
    // the new height.
    warning.setSize (236, 90);
    EXPECT_TRUE (warning.getShadowCache().isNull());
    render (warning);
    EXPECT_EQ (warning.getShadowCache().getHeight(), 90);
}

TEST_F (AudioInterfaceControlsTest, AClickOnTheBubbleOpensTheAboutMessageSizedWithinTheClient)
{
    app->setMainClient (&client);
    QorPresetEffectsEditor::AboutAudioInterfaceMessage probe;
    const int bw = probe.getButtonWidth();
    const auto font = lookAndFeel->baseFont;
    // The wider of the two labels, rounded up, sets the width of both buttons. With labels 80 and
    // 100 pixels wide, the button is 150, and the message below becomes 405 by 162.
    EXPECT_EQ (bw, juce::roundToInt (1.5 * juce::jmax (std::ceil (font.getStringWidthFloat ("Learn more...")),
                                                       std::ceil (font.getStringWidthFloat ("Audio I/O setup...")))));
    const int w = juce::roundToInt (bw * 2.7);

    struct Case
    {
        juce::Point<int> clientSize;
        juce::Point<int> expected;
    };
    // The large client leaves the preferred size alone. The small one caps the width at its own
    // 150 and the height at 100 - 48 = 52.
    for (const auto& c : { Case { { 1200, 700 }, { w, juce::roundToInt (w * 0.4) } },
                           Case { { 150, 100 }, { 150, 100 - 48 } } })
    {
        // The client is sized before the click because the message takes its limits from it when
        // it opens.
        client.setSize (c.clientSize.x, c.clientSize.y);
        QorPresetEffectsEditor::ConnectAudioInterfaceWarning warning;
        sendMouseDown (warning, { 120.0f, 40.0f });
        auto* dialog = app->getOpenFullClientDialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), "About Audio Interface");
        auto* message = dynamic_cast<QorPresetEffectsEditor::AboutAudioInterfaceMessage*> (dialog->getContent());
        ASSERT_NE (message, nullptr);
        EXPECT_EQ (juce::Point<int> (message->getWidth(), message->getHeight()), c.expected);
        // Each round closes its dialog and delivers the closing messages, so the next lookup finds
        // the new dialog and not this one.
        dialog->exitModalState (0);
        flushMessages();
    }
}

TEST_F (AudioInterfaceControlsTest, TheAboutMessagesButtonsShareTheBottomRowInEqualGaps)
{
    QorPresetEffectsEditor::AboutAudioInterfaceMessage message;
    EXPECT_EQ (QorPresetEffectsEditor::AboutAudioInterfaceMessage::getMessageText(),
               "Audio interface is the hardware that connects your guitar to your computer.");
    EXPECT_FALSE (message.getLearnMoreButton().getWantsKeyboardFocus());
    EXPECT_TRUE (message.getLearnMoreButton().getTooltip().isEmpty());
    const int bw = message.getButtonWidth();
    message.setSize (juce::roundToInt (bw * 2.7), juce::roundToInt (bw * 2.7 * 0.4));
    const auto learn = message.getLearnMoreButton().getBounds();
    const auto setup = message.getAudioSetupButton().getBounds();
    // The margins are half the base look-and-feel's units, 13 wide and 16 high, which
    // EditorScreenFixture asserts.
    const int mx = juce::roundToInt (13 * 0.5), my = juce::roundToInt (16 * 0.5);
    EXPECT_EQ (learn.getHeight(), 29);
    EXPECT_EQ (setup.getHeight(), 29);
    EXPECT_EQ (learn.getWidth(), bw);
    EXPECT_EQ (setup.getWidth(), bw);
    EXPECT_EQ (learn.getBottom(), message.getHeight() - my);
    EXPECT_EQ (setup.getY(), learn.getY());
    // The width left after both margins and both buttons is split in three. For a button width of
    // 100 and a margin of 6, that is 270 - 12 - 200 = 58, giving gaps of 19, 19 and 20. Whole
    // pixels leave a remainder of up to 2, hence the tolerance on the right gap.
    const int leftGap = learn.getX() - mx, midGap = setup.getX() - learn.getRight(),
              rightGap = message.getWidth() - mx - setup.getRight();
    EXPECT_EQ (leftGap, midGap);
    EXPECT_NEAR (rightGap, midGap, 2);
    // The text stops 29 pixels, one button height, above the button row.
    EXPECT_EQ (message.getTextArea(), juce::Rectangle<int> (mx, my, message.getWidth() - 2 * mx, learn.getY() - my - 29));

    // Too small for both: nothing goes outside, nothing goes negative.
    message.setSize (40, 20);
    for (auto* b : { &message.getLearnMoreButton(), &message.getAudioSetupButton() })
    {
        EXPECT_GE (b->getWidth(), 0);
        // An empty button passes separately, since one squeezed to nothing draws nothing wherever
        // it is placed.
        EXPECT_TRUE (message.getLocalBounds().contains (b->getBounds()) || b->getBounds().isEmpty());
    }
    EXPECT_GE (message.getTextArea().getHeight(), 0);
}

TEST_F (AudioInterfaceControlsTest, TheAboutButtonsCloseTheDialogThenOpenTheHelpPageOrTheAudioSettings)
{
    RecordingLauncher launcher;
    // The only candidate is on the local machine, so looking for the site does not depend on an
    // outside host.
    cmn::NetworkProbes::setVendorCandidates ({ "http://127.0.0.1:9" });
    app->setMainClient (&client);

    QorPresetEffectsEditor::AboutAudioInterfaceMessage::show();
    auto* dialog = app->getOpenFullClientDialog();
    ASSERT_NE (dialog, nullptr);
    auto* message = dynamic_cast<QorPresetEffectsEditor::AboutAudioInterfaceMessage*> (dialog->getContent());
    ASSERT_NE (message, nullptr);
    // triggerClick is asynchronous, so both the closing and the command have to be pumped for.
    message->getAudioSetupButton().triggerClick();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return app->getOpenFullClientDialog() == nullptr; }));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! audioTarget.performed.empty(); }));
    EXPECT_EQ (audioTarget.performed, std::vector<int> { 10009 });
    // The set-up button must not start the desktop opener as well.
    EXPECT_TRUE (launcher.get().empty());

    QorPresetEffectsEditor::AboutAudioInterfaceMessage::show();
    // The first dialog has closed, so the old dialog and message pointers are stale and both are
    // fetched again.
    dialog = app->getOpenFullClientDialog();
    ASSERT_NE (dialog, nullptr);
    message = dynamic_cast<QorPresetEffectsEditor::AboutAudioInterfaceMessage*> (dialog->getContent());
    ASSERT_NE (message, nullptr);
    message->getLearnMoreButton().triggerClick();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return app->getOpenFullClientDialog() == nullptr; }));
    // This must be an assertion that stops the test, as front() on an empty list below would be
    // undefined.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! launcher.get().empty(); }));
    // The expected address is built from the same lookup, so the check covers the path added to
    // the base rather than which base was found.
    const auto base = cmn::findVendorSite();
    EXPECT_EQ (launcher.get().front(), juce::StringArray (juce::String ("xdg-open"), base + "/help/audio-interface"));
    // Still one command, the one from the first dialog: "Learn more..." posts none.
    EXPECT_EQ (audioTarget.performed.size(), 1u);
}

TEST_F (AudioInterfaceControlsTest, TheHelpPageOpensOnlyUnderABaseTheOpenerTakes)
{
    RecordingLauncher launcher;
    using Message = QorPresetEffectsEditor::AboutAudioInterfaceMessage;
    struct Case
    {
        const char* base;
        bool opens;
    };
    for (const auto& c : { Case { "https://127.0.0.1:8443", true }, Case { "", false }, Case { "file:///etc", false },
                           Case { "javascript:alert(1)", false } })
    {
        // The recorder collects over all cases, so each is judged by the growth of the list: one
        // entry for an accepted base, none for a refused one. No pumping is needed, as the launch
        // happens within the call.
        const auto before = launcher.get().size();
        EXPECT_EQ (Message::openHelpPage (c.base), c.opens) << c.base;
        ASSERT_EQ (launcher.get().size(), before + (c.opens ? 1u : 0u)) << c.base;
        if (c.opens)
        {
            EXPECT_EQ (launcher.get().back(), juce::StringArray (juce::String ("xdg-open"), juce::String (c.base) + "/help/audio-interface"));
        }
    }
}

TEST_F (AudioInterfaceControlsTest, TheRouteMenuTicksTheCurrentModeAndEndsWithTheAudioSettings)
{
    auto& centre = makeCentre();
    for (int mode = 0; mode < 3; ++mode)
    {
        // The mode is set before the menu is built, because the ticks are fixed at that moment.
        manager->setInputMode (mode);
        std::vector<std::tuple<int, juce::String, bool, bool>> items;
        const auto menu = centre.makeInputModeMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            // Each item becomes id, text, ticked and enabled. A separator has no text, so "-"
            // stands for it and its place in the order is checked too.
            items.emplace_back (item.itemID, item.isSeparator ? juce::String ("-") : item.text, item.isTicked, item.isEnabled);
        }
        // Route ids are the mode plus one, because a popup menu reports 0 when it is dismissed. In
        // mode 1 the ticked item is therefore id 2.
        const std::vector<std::tuple<int, juce::String, bool, bool>> expected {
            { 1, "L:R->L:R", mode == 0, true }, { 2, "L->L:R", mode == 1, true }, { 3, "R->L:R", mode == 2, true },
            { 0, "-", false, true },            { 1025, "Audio I/O setup...", false, true }
        };
        EXPECT_EQ (items, expected) << "mode " << mode;
    }
}

TEST_F (AudioInterfaceControlsTest, RouteChoicesGoToTheMainWindowAndTheSetupOpensTheAudioSettings)
{
    std::vector<int> modes;
    QorEditorManager::Services services;
    services.onInputModeChanged = [&] (int mode) { modes.push_back (mode); };
    auto& centre = makeCentre (services);

    // Results 3, 1, 2 and 2 arrive as modes 2, 0, 1 and 1. The dismissal value 0 and the unknown
    // ids 4 and -1 are dropped.
    for (int result : { 3, 1, 2, 2, 0, 4, -1 })
        centre.inputModeMenuResult (result);
    EXPECT_EQ (modes, (std::vector<int> { 2, 0, 1, 1 })) << "the ticked route goes again, nothing else goes";
    // A command posted by mistake would still be queued, so messages are delivered before the list
    // is checked for emptiness.
    flushMessages();
    EXPECT_TRUE (audioTarget.performed.empty());

    centre.inputModeMenuResult (1025);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! audioTarget.performed.empty(); }));
    EXPECT_EQ (audioTarget.performed, std::vector<int> { 10009 });
    // The count stays at four, so the set-up id was not also passed on as a route.
    EXPECT_EQ (modes.size(), 4u);

    // Without a main window the choice is dropped.
    centre.setMainWindowHooks ({});
    centre.inputModeMenuResult (3);
    EXPECT_EQ (modes.size(), 4u);
}

TEST_F (AudioInterfaceControlsTest, TheRouteButtonOpensTheMenuAndADismissedMenuDoesNothing)
{
    std::vector<int> modes;
    QorEditorManager::Services services;
    services.onInputModeChanged = [&] (int mode) { modes.push_back (mode); };
    auto& centre = makeCentre (services);
    juce::Component window;
    window.setBounds (0, 0, 1400, 800);
    window.addAndMakeVisible (*screen);
    // The menu needs a real native window here: the route button must be showing, and the window
    // must be able to hold the focus.
    window.addToDesktop (0);
    window.setVisible (true);

    // An open menu closes itself while none of the program's windows has the focus.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return centre.getInputRouteButton()->isShowing(); }));
    window.setWantsKeyboardFocus (true);
    window.toFront (true);
    window.grabKeyboardFocus();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); }));
    auto* modal = juce::ModalComponentManager::getInstance();
    // Starting from zero modal components means that the one counted after the click is the menu.
    EXPECT_EQ (modal->getNumModalComponents(), 0);
    centre.getInputRouteButton()->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return modal->getNumModalComponents() == 1; }));
    // Returns true only if a menu was open to dismiss.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return modal->getNumModalComponents() == 0; }));
    flushMessages();
    EXPECT_TRUE (modes.empty());
    EXPECT_TRUE (audioTarget.performed.empty());
    // The fixture owns the screen, which outlives this local window, so it is detached before the
    // window goes out of scope.
    window.removeChildComponent (screen.get());
}

TEST_F (AudioInterfaceControlsTest, TheMidiButtonShowsTheCommandsNameClearsItsHoverAndPostsOnce)
{
    auto& centre = makeCentre();
    auto* button = centre.getMidiButton();
    ASSERT_NE (button, nullptr);
    // The text comes from the command's short name in AudioSetupCommandTarget, not from a string
    // set on the button.
    EXPECT_EQ (button->getTooltip(), "Controller assign");
    EXPECT_FALSE (button->getWantsKeyboardFocus());

    // At 60 by 27 the last column is 59 and the last row 26, so the four samples below lie on the
    // four edges of the frame.
    button->setSize (60, 27);
    const auto image = render (*button);
    EXPECT_EQ (image.getPixelAt (0, 13), lookAndFeel->frameColour);
    EXPECT_EQ (image.getPixelAt (59, 13), lookAndFeel->frameColour);
    EXPECT_EQ (image.getPixelAt (30, 0), lookAndFeel->frameColour);
    EXPECT_EQ (image.getPixelAt (30, 26), lookAndFeel->frameColour);
    // Looks for one pixel of the exact text colour inside the frame. Blended glyph edges do not
    // count, and no glyph position is assumed.
    bool textDrawn = false;
    for (int y = 2; y < 25 && ! textDrawn; ++y)
        for (int x = 2; x < 58 && ! textDrawn; ++x)
            textDrawn = image.getPixelAt (x, y) == lookAndFeel->textColour;
    EXPECT_TRUE (textDrawn);

    // No real pointer is over the button, so the hover state is forced to show that the click
    // itself clears it.
    button->setState (juce::Button::buttonOver);
    button->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! audioTarget.performed.empty(); }));
    // Lets a second posted command arrive, so that the comparison with a single entry proves the
    // click posts once.
    flushMessages();
    EXPECT_EQ (button->getState(), juce::Button::buttonNormal);
    EXPECT_EQ (audioTarget.performed, std::vector<int> { 10047 });
}
} // namespace
} // namespace qor::test
