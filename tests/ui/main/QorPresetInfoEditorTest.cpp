/*
 * Checks how the preset strip shows the current cell, sizes its number, reports edits and sends
 * its commands, in both the offline and the online form. Tests build the strip through make(),
 * which also registers one recording listener, then drive the strip and compare what the listener
 * or a command target has recorded. Change messages, clicks and menus go through the message
 * queue, so messages are pumped before a record is read. Tests that need commands create a TestApp
 * first and destroy the strip before they detach the client or clear the commands.
 */
#include "tests/ui/main/PanelTestFixture.h"

#include "common/ui/lookandfeel/QorDravoLookAndFeel.h"
#include "engine/QorCommandId.h"
#include "engine/QorPresetManager.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/support/TestApp.h"
#include "ui/main/QorPopupMenus.h"
#include "ui/main/QorPresetInfoEditor.h"

#include <cmath>
#include <vector>

namespace qor::test
{
namespace
{
// Takes both listener roles in one object, so a test can tell the edits of each field, kept in
// order with their text, from the change messages, which carry no content and are only counted.
class PresetInfoRecordingListener : public QorPresetInfoEditor::Listener, public juce::ChangeListener
{
public:
    void presetNameChanged (const juce::String& n) override { names.add (n); }
    void presetDescriptionChanged (const juce::String& d) override { descriptions.add (d); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changeMessages; }
    juce::StringArray names, descriptions;
    int changeMessages = 0;
};

/** The main window's stand-in: records the commands that reach it. */
class CommandClient : public juce::Component, public juce::ApplicationCommandTarget
{
public:
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        for (auto command : { QorCommandId::SaveChainAsPreset, QorCommandId::PrevPreset, QorCommandId::NextPreset })
            ids.add (toCommandID (command));
    }
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override {}
    bool perform (const InvocationInfo& info) override
    {
        // Appending keeps the order of arrival, so a test can compare the sequence of commands and
        // not just which ones came.
        performed.push_back (toCommand (info.commandID));
        return true;
    }
    std::vector<QorCommandId> performed;
};

// Holds the listener as a fixture member, so it outlives the strips, which the tests keep as
// locals, and a strip never calls a listener that is gone.
class QorPresetInfoEditorTest : public PanelFixture
{
public:
    // The components are created before the size is set, because the size change is what makes
    // JUCE call for a layout. The listeners are added last, so callbacks made while the strip is
    // being built are not recorded.
    std::unique_ptr<QorPresetInfoEditor> make (bool online)
    {
        auto strip = std::make_unique<QorPresetInfoEditor> (*manager, online);
        strip->createComponents();
        strip->setSize (700, QorPresetInfoEditor::getPreferredHeight());
        strip->addListener (&listener);
        strip->addChangeListener (&listener);
        return strip;
    }

    PresetInfoRecordingListener listener;
};
} // namespace

// Runs all cases on one strip, going from numbered cells to the scratch cell and back to a
// numbered one, so visibility left over from the case before would fail the next. A numbered cell
// shows the title and both step buttons, the scratch cell only the save button. At either end of
// the range, the step that would leave it is disabled but stays visible.
TEST_F (QorPresetInfoEditorTest, CellDecidesTitleButtonsAndSteps)
{
    auto strip = make (false);

    struct Case
    {
        int cell;
        bool numbered; // false: the scratch cell, shown without a number
        // Compared for numbered cells only: the step buttons are hidden on the scratch cell, so
        // the values in its row have no effect.
        bool previousEnabled, nextEnabled;
    };
    // Taken from the manager's count, so the end case follows the number of cells; 128 cells give
    // 127.
    const auto last = manager->getNumCells() - 1;
    const Case cases[] = {
        { 5, true, true, true },
        { 0, true, false, true },
        { last, true, true, false },
        { QorDevice::scratchCell, false, true, false },
        { 64, true, true, true },
    };

    for (const auto& c : cases)
    {
        // The 1 is a numbering format, the same value that NumberFollowsTheNumberingSetting stores
        // under numberFormatKey. The scratch cell is passed an empty text.
        const auto text = c.numbered ? QorPresetManager::formatPresetNumber (c.cell, 1) : juce::String();
        strip->setCurrentCell (c.cell, text);

        EXPECT_EQ (strip->getTitleLabel().isVisible(), c.numbered) << c.cell;
        EXPECT_EQ (strip->getSaveButton()->isVisible(), ! c.numbered) << c.cell;
        EXPECT_EQ (strip->getPreviousButton()->isVisible(), c.numbered) << c.cell;
        EXPECT_EQ (strip->getNextButton()->isVisible(), c.numbered) << c.cell;
        if (c.numbered)
        {
            EXPECT_EQ (strip->getPreviousButton()->isEnabled(), c.previousEnabled) << c.cell;
            EXPECT_EQ (strip->getNextButton()->isEnabled(), c.nextEnabled) << c.cell;
        }
    }
}

// Lays the same strip out twice, numbered and then scratch, and compares positions instead of
// fixed coordinates, so the test holds for other box sizes too.
TEST_F (QorPresetInfoEditorTest, ScratchCellPutsSaveInTheBoxAndMovesTheFieldsLeft)
{
    auto strip = make (false);
    strip->setCurrentCell (3, QorPresetManager::formatPresetNumber (3, 1));
    // Both positions must be read now, since the switch to the scratch cell below lays the fields
    // out anew.
    const auto numberedNameX = strip->getNameLabel().getX();
    const auto numberedDescriptionX = strip->getDescriptionLabel().getX();

    strip->setCurrentCell (QorDevice::scratchCell, {});
    const auto box = strip->getNumberBox();
    // The margin is an eighth of the box's width in whole pixels, so a box 101 wide gives 12. The
    // same margin is taken off all four sides, whatever the box's height.
    const auto m = box.getWidth() / 8;

    EXPECT_EQ (strip->getSaveButton()->getBounds(), box.reduced (m));
    EXPECT_LT (strip->getNameLabel().getX(), numberedNameX);
    // Both fields move by the same distance, so the space between the name and the description
    // does not change.
    EXPECT_EQ (numberedNameX - strip->getNameLabel().getX(), numberedDescriptionX - strip->getDescriptionLabel().getX());
    EXPECT_GE (strip->getNameLabel().getX(), box.getRight()) << "the fields stay right of the number box";
    EXPECT_LE (strip->getNameLabel().getRight(), strip->getMenuButton().getX());
}

// Tests the scale by its definition, not by fixed results, since glyph widths depend on the
// installed font. Scales run from 0.475 to 0.75 in steps of 0.025. A result above the lower limit
// has to fit, and a result below the upper limit has to be followed by a step that does not.
TEST_F (QorPresetInfoEditorTest, NumberFontIsTheLargestThatFits)
{
    const auto bold = juce::Font (15.0f, juce::Font::bold);
    // The shapes push towards both limits. The 12 x 100 box leaves 4 px for three letters at least
    // 46 px high, so only the lower limit can come back; the 200 x 20 box has width to spare for
    // its low text.
    const std::pair<int, int> boxes[] = { { 101, 70 }, { 40, 70 }, { 200, 20 }, { 12, 100 }, { 60, 46 } };

    // The text may use the box's height less 2 and its width less 8, and its width is rounded up
    // to whole pixels first. For 101 x 70 at 0.75 that is a font 51 px high whose "DDD" may take
    // 93 px.
    auto fits = [&bold] (float k, int bw, int bh)
    { return std::ceil (bold.withHeight ((float) (bh - 2) * k).getStringWidthFloat ("DDD")) <= (float) (bw - 8); };

    for (auto [bw, bh] : boxes)
    {
        const auto k = QorPresetInfoEditor::chooseNumberScale (bold, bw, bh);
        EXPECT_GE (k, 0.475f - 1e-6f);
        EXPECT_LE (k, 0.75f + 1e-6f);
        // The lower limit is returned even when the text is too wide for the box, so a fit can be
        // demanded only above it.
        if (k > 0.475f + 1e-6f)
        {
            EXPECT_TRUE (fits (k, bw, bh)) << bw << "x" << bh;
        }
        // One step more has to be too wide, which shows that the search did not stop early. At the
        // upper limit there is no further step to try.
        if (k < 0.75f - 1e-6f)
        {
            EXPECT_FALSE (fits (k + 0.025f, bw, bh)) << bw << "x" << bh;
        }
    }

    auto strip = make (false);
    const auto box = strip->getNumberBox();
    // An empty box would leave the height comparison below without meaning, so the test stops
    // here.
    ASSERT_FALSE (box.isEmpty());
    // The strip's own font has to follow the same rule for its real box: a box 70 px high at scale
    // 0.75 would give a height of 51.
    EXPECT_NEAR (strip->getNumberFont().getHeight(),
                 (float) (box.getHeight() - 2) * QorPresetInfoEditor::chooseNumberScale (strip->getNumberFont(), box.getWidth(), box.getHeight()),
                 0.01f);
}

// Separates values pushed in by the program, which must stay silent, from edits made in the
// labels, which must be reported. Were a push reported, showing a preset would look like the user
// changing it.
TEST_F (QorPresetInfoEditorTest, EditsReachTheListenersAndPushesDoNot)
{
    auto strip = make (false);

    strip->setPresetName ("Pushed");
    strip->setPresetDescription ("Pushed text");
    flushMessages();
    EXPECT_TRUE (listener.names.isEmpty());
    EXPECT_TRUE (listener.descriptions.isEmpty());
    EXPECT_EQ (listener.changeMessages, 0);
    EXPECT_EQ (strip->getDescriptionLabel().getTooltip(), "Pushed text");

    // A synchronous notification calls the label's listeners at once, as a finished edit does, so
    // the strip takes this for user input.
    strip->getNameLabel().setText ("Clean lead", juce::sendNotificationSync);
    strip->getDescriptionLabel().setText ("Bright and dry", juce::sendNotificationSync);
    flushMessages();
    EXPECT_EQ (listener.names, juce::StringArray { "Clean lead" });
    EXPECT_EQ (listener.descriptions, juce::StringArray { "Bright and dry" });
    // A ChangeBroadcaster keeps at most one message pending, so two edits before the flush arrive
    // as one, while the named callbacks above came once for each field.
    EXPECT_EQ (listener.changeMessages, 1) << "the two requests coalesce";

    // With this flag set, even a label edit has to stay silent in both ways, so the counts remain
    // at the 1 reached above.
    strip->notificationsSuppressed = true;
    strip->getNameLabel().setText ("Quiet", juce::sendNotificationSync);
    flushMessages();
    EXPECT_EQ (listener.names.size(), 1);
    EXPECT_EQ (listener.changeMessages, 1);
}

TEST_F (QorPresetInfoEditorTest, FieldsTakeTheirLengthLimits)
{
    auto strip = make (false);
    // A label's editor takes the keyboard focus, which JUCE gives only to components showing on
    // screen, so the strip needs a desktop window here.
    strip->addToDesktop (0);
    strip->setVisible (true);

    struct Case
    {
        QorPresetInfoEditor::EditableLabel* label;
        int limit;
    };
    const Case cases[] = { { &strip->getNameLabel(), QorPresetInfoEditor::maxPresetNameLength },
                           { &strip->getDescriptionLabel(), QorPresetInfoEditor::maxDescriptionLength } };

    for (const auto& c : cases)
    {
        c.label->showEditor();
        auto* editor = c.label->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        // Offers twice the permitted length: a limit of 10 would get 20 characters and keep the
        // first 10. The surplus has to be cut off, not the whole insertion refused.
        editor->insertTextAtCaret (juce::String::repeatedString ("ab", c.limit));
        EXPECT_EQ (editor->getText().length(), c.limit);
        EXPECT_EQ (editor->getText(), juce::String::repeatedString ("ab", c.limit).substring (0, c.limit));
        // True discards the typed text, so closing the editor does not count as an edit of the
        // label.
        c.label->hideEditor (true);
    }

    strip->removeFromDesktop();
}

TEST_F (QorPresetInfoEditorTest, NumberFollowsTheNumberingSetting)
{
    auto strip = make (false);
    const int cell = 6;
    // The strip is not told the cell directly; the number it shows after a settings change has to
    // come from the device's current cell.
    device->setCurrentCell (cell, nullptr);
    auto* settings = manager->getSettings();
    ASSERT_NE (settings, nullptr);

    // The settings announce a change by a posted message. The second flush delivers whatever the
    // handling of that message may have queued in turn.
    settings->setValue (QorPresetManager::numberFormatKey, 1);
    flushMessages();
    flushMessages();
    const auto bankLetter = strip->getNumberText();
    EXPECT_EQ (bankLetter, QorPresetManager::formatPresetNumber (cell, 1));

    settings->setValue (QorPresetManager::numberFormatKey, 0);
    flushMessages();
    flushMessages();
    EXPECT_EQ (strip->getNumberText(), QorPresetManager::formatPresetNumber (cell, 0));
    EXPECT_NE (strip->getNumberText(), bankLetter);

    // Another broadcaster's change message is not the settings.
    strip->setCurrentCell (cell, "other");
    // A refresh would replace "other" with a formatted number, so the text staying as it is shows
    // that the strip checks which broadcaster is calling.
    juce::ChangeBroadcaster other;
    strip->changeListenerCallback (&other);
    flushMessages();
    EXPECT_EQ (strip->getNumberText(), "other");
    // A new numbering is not an edit of the preset, so the strip's own listeners hear nothing of
    // it.
    EXPECT_TRUE (listener.names.isEmpty());
    EXPECT_EQ (listener.changeMessages, 0);
}

TEST_F (QorPresetInfoEditorTest, StepAndSaveButtonsPostTheirCommands)
{
    auto app = TestApp::create();
    CommandClient client;
    app->setMainClient (&client);
    auto strip = make (false);

    // triggerClick() only posts the click. All three clicks are therefore handled after cell 5 is
    // shown, when the save button is hidden again, and its command still has to arrive first. Cell
    // 5 has neighbours on both sides, so both step buttons are enabled.
    strip->setCurrentCell (QorDevice::scratchCell, {});
    strip->getSaveButton()->triggerClick();
    strip->setCurrentCell (5, QorPresetManager::formatPresetNumber (5, 1));
    strip->getPreviousButton()->triggerClick();
    strip->getNextButton()->triggerClick();

    ASSERT_TRUE (pumpMessagesUntil ([&] { return client.performed.size() >= 3; }));
    // Waiting stops at the third command; this flush lets a surplus one arrive, which the exact
    // comparison would then catch.
    flushMessages();
    EXPECT_EQ (client.performed, (std::vector<QorCommandId> { QorCommandId::SaveChainAsPreset, QorCommandId::PrevPreset,
                                                              QorCommandId::NextPreset }));
    strip.reset();
    // The client is declared after the app and so is destroyed before it. Detaching it keeps the
    // app from holding a pointer to a dead component.
    app->setMainClient (nullptr);
}

TEST_F (QorPresetInfoEditorTest, OnlineFormIsReadOnly)
{
    auto app = TestApp::create();
    CommandClient client;
    app->setMainClient (&client);
    auto strip = make (true);
    // Chooses the cell that shows the save button in the offline form. Online, the save and step
    // buttons do not exist at all, so setCurrentCell() has to manage without them.
    strip->setCurrentCell (QorDevice::scratchCell, {});

    EXPECT_EQ (strip->getSaveButton(), nullptr);
    EXPECT_EQ (strip->getPreviousButton(), nullptr);
    EXPECT_EQ (strip->getNextButton(), nullptr);
    EXPECT_FALSE (strip->getMenuButton().isVisible());
    ASSERT_NE (strip->getEditButton(), nullptr);
    EXPECT_EQ (strip->getEditButton()->getButtonText(), "Edit");

    for (auto* label : { &strip->getNameLabel(), &strip->getDescriptionLabel() })
    {
        EXPECT_FALSE (label->isEditableOnSingleClick());
        EXPECT_FALSE (label->isEditableOnDoubleClick());
    }

    strip->getEditButton()->triggerClick();
    // The first flush handles the posted click and the second whatever that click posted, so a
    // command or change message would have been recorded by the checks below.
    flushMessages();
    flushMessages();
    EXPECT_TRUE (client.performed.empty());
    EXPECT_EQ (listener.changeMessages, 0);
    strip.reset();
    app->setMainClient (nullptr);
}
} // namespace qor::test

namespace qor::test
{
namespace
{
// Gives the preset menu commands to list. Only their registration matters, so perform() accepts
// each one and does nothing.
class PresetMenuCommands : public juce::ApplicationCommandTarget
{
public:
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        for (auto command : { QorCommandId::RenamePreset, QorCommandId::EditPresetDescription,
                              QorCommandId::ImportPresetData, QorCommandId::ClearCurrentPreset })
            ids.add (toCommandID (command));
    }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        // The id makes each name distinct, and flags of 0 leave the command enabled.
        info.setInfo ("Command " + juce::String (id), {}, "Preset", 0);
    }
    bool perform (const InvocationInfo&) override { return true; }
};
} // namespace

TEST_F (QorPresetInfoEditorTest, MenuButtonOpensThePresetMenuOnceCommandsExist)
{
    auto app = TestApp::create();
    auto strip = make (false);
    strip->addToDesktop (0);
    strip->setVisible (true);
    strip->setCurrentCell (2, QorPresetManager::formatPresetNumber (2, 1));

    strip->getMenuButton().triggerClick();
    flushMessages();
    // Returns true if a menu was open, so the call is both the check and the clean-up. The same
    // call after the registration has to return true.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "no commands registered: no menu";

    PresetMenuCommands commands;
    app->getCommandManager().registerAllCommandsForTarget (&commands);
    strip->getMenuButton().triggerClick();
    flushMessages();
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    // Closing a menu ends its modal state through a posted message, which is delivered here while
    // the strip still exists.
    flushMessages();

    strip->removeFromDesktop();
    strip.reset();
    app->getCommandManager().clearCommands();
}
} // namespace qor::test

namespace qor::test
{
namespace
{
/** The preset menu's commands with keys, as the main window registers them, so that items show
    shortcut texts. */
class PresetMenuCommandsWithKeys : public juce::ApplicationCommandTarget
{
public:
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        for (const auto& command : commands)
            ids.add (toCommandID (command.id));
    }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        // An id that is not in the table leaves the info untouched.
        for (const auto& command : commands)
            if (toCommandID (command.id) == id)
            {
                info.setInfo (command.name, {}, "Preset", 0);
                info.addDefaultKeypress (command.key, command.modifiers);
            }
    }
    bool perform (const InvocationInfo&) override { return true; }

private:
    struct Command
    {
        QorCommandId id;
        const char* name;
        int key;
        juce::ModifierKeys modifiers;
    };
    // Long names beside shortcut texts make wide items, so a menu squeezed for lack of room would
    // show in the test's width check.
    const std::vector<Command> commands {
        { QorCommandId::RenamePreset, "Rename the preset", juce::KeyPress::F2Key, {} },
        { QorCommandId::ImportPresetData, "Import the preset data from a file", 'I', juce::ModifierKeys::commandModifier },
        { QorCommandId::CopyPresetData, "Copy the preset data and put it on the Clipboard", 'C',
          juce::ModifierKeys::commandModifier },
        { QorCommandId::ClearCurrentPreset, "Clear current preset", juce::KeyPress::deleteKey,
          juce::ModifierKeys::commandModifier },
    };
};

/** The desktop window that was not there before. */
juce::Component* findNewDesktopWindow (const juce::Array<juce::Component*>& before)
{
    // Compares pointers and passes over windows that are not showing yet, so a caller can poll it
    // until the menu is up; null means nothing new so far.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); ! before.contains (c) && c->isShowing())
            return c;
    return nullptr;
}

/** The rightmost column left of the frame's right edge that holds a pixel other than the menu's
    background, -1 when none. */
int rightmostInkColumn (const juce::Image& image, juce::Colour background)
{
    // Starts one column inside the right edge and leaves out the top and bottom rows, so the frame
    // itself is not taken for ink. Going leftwards, the first hit is the answer.
    for (int x = image.getWidth() - 2; x > 0; --x)
        for (int y = 1; y < image.getHeight() - 1; ++y)
        {
            const auto c = image.getPixelAt (x, y);
            // Adds up the differences of the three channels to let slight shading pass: 8 in each
            // gives 24 and is still background, while 9, 8 and 8 give 25 and count as ink.
            if (std::abs (c.getRed() - background.getRed()) + std::abs (c.getGreen() - background.getGreen())
                    + std::abs (c.getBlue() - background.getBlue())
                > 24)
                return x;
        }
    return -1;
}
} // namespace

TEST_F (QorPresetInfoEditorTest, PresetMenuAtTheDisplaysRightEdgeStaysInsideItsUserArea)
{
    auto app = TestApp::create();
    // The product's look, as the application makes it the default.
    QorDravoLookAndFeel lf;
    lf.updateColourScheme();
    // Declared after lf, so its scope ends first, while the look it refers to still exists.
    const ScopedDefaultLookAndFeel look (lf);
    PresetMenuCommandsWithKeys commands;
    app->getCommandManager().registerAllCommandsForTarget (&commands);

    // The box's right edge on the right edge of the display's user area, where the menu has no
    // room to open to the right of its button.
    const auto userArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    auto strip = make (false);
    // In a user area 1920 wide starting at 0, a strip 700 wide goes to x = 1220 and ends exactly
    // at the edge.
    strip->setTopLeftPosition (userArea.getRight() - strip->getWidth(), userArea.getY() + 40);
    strip->setCurrentCell (2, QorPresetManager::formatPresetNumber (2, 1));
    strip->setWantsKeyboardFocus (true);
    strip->addToDesktop (0);
    strip->setVisible (true);
    // An open menu closes itself unless one of the program's components has the keyboard focus.
    strip->grabKeyboardFocus();
    // The system hands over the focus in its own time, so the test waits for it; true also accepts
    // focus on a child of the strip.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return strip->hasKeyboardFocus (true); }));

    // Recorded after the strip has its own window, so that window is not mistaken for the menu.
    juce::Array<juce::Component*> before;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        before.add (juce::Desktop::getInstance().getComponent (i));

    strip->getMenuButton().triggerClick();
    juce::Component* menu = nullptr;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return (menu = findNewDesktopWindow (before)) != nullptr; }))
        << "the menu opens in a window of its own, not inside the box's window";

    const auto bounds = menu->getScreenBounds();
    EXPECT_TRUE (userArea.contains (bounds)) << bounds.toString() << " in " << userArea.toString();
    EXPECT_GE (bounds.getWidth(), 200) << "the menu is not squeezed";

    // The shortcut texts end right-aligned in the items, clear of the frame.
    const auto image = menu->createComponentSnapshot (menu->getLocalBounds());
    const auto inkRight = rightmostInkColumn (image, juce::Colour (lf.menuColours.background));
    const auto frameX = image.getWidth() - 1;
    // A snapshot without any ink gives -1 and fails here as well.
    EXPECT_GT (inkRight, frameX - 30) << "the shortcut texts are drawn at the right";
    // Counts the clear columns between the two, without either of them: a frame at 299 and ink at
    // 295 leave 299 - 295 - 1 = 3.
    EXPECT_GE (frameX - inkRight - 1, 3) << "pixels between the shortcut texts and the frame";

    juce::PopupMenu::dismissAllActiveMenus();
    flushMessages();
    strip->removeFromDesktop();
    strip.reset();
    app->getCommandManager().clearCommands();
}
} // namespace qor::test
