// The online preset browser in the real program, as a player reaches it: the player's own key for
// "Online presets" opens it over the editor page with the scratch cell current, the key for the
// editor closes it, the cell the player came from comes back, and the program quits cleanly with
// the stored current preset unchanged. Against a closed loopback port the browser opens and
// closes all the same; against the fake forum program it lists the presets the forum shares,
// plays the selected one, and its page buttons and tools answer real pointer clicks.
#include "tests/app/EndToEndSandbox.h"
#include "tests/app/FakeForumProgram.h"
#include "common/core/ResourceStore.h"
#include "effects/model/QorEffectFactory.h"
#include "engine/QorFileManager.h"
#include "engine/QorPresetContainer.h"
#include "engine/QorPresetManager.h"
#include "engine/device/QorPresetData.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <csignal>

namespace
{
using qor::test::bandLevels;
using qor::test::capturedSamples;
using qor::test::ChildProgram;
using qor::test::clickNamedControl;
using qor::test::FakeForumProgram;
using qor::test::inputSeconds;
using qor::test::rate;
using qor::test::readCapture;
using qor::test::spectrumDistance;
using qor::test::waitForCapture;
using qor::test::lineTimeoutMs;
using qor::test::Sandbox;
using qor::test::waitForLineFrom;
using qor::test::waitForMainWindow;
using qor::test::writeInput;

/** Stores the current cell 0, the online guide as seen and the player's own keys for "Online
    presets" (Ctrl+Shift+F10) and the editor (Ctrl+Shift+F11), which have none by default. */
void storeOnlineSettings (const Sandbox& sandbox)
{
    juce::PropertiesFile stored (sandbox.settingsFile(), {});
    stored.setValue ("qor.curr.preset", 0);
    stored.setValue ("qor.dont.show.online-guide", true);
    juce::XmlElement keys ("KEYMAPPINGS");
    keys.setAttribute ("basedOnDefaults", "1");
    const auto map = [&keys] (int command, const char* description, const char* key) {
        auto* mapping = keys.createNewChildElement ("MAPPING");
        mapping->setAttribute ("commandId", juce::String::toHexString (command));
        mapping->setAttribute ("description", description);
        mapping->setAttribute ("key", key);
    };
    map (10001, "Online presets", "ctrl + shift + F10");
    map (10000, "Editor", "ctrl + shift + F11");
    stored.setValue ("sortcuts", &keys);
    EXPECT_TRUE (stored.save());
}

TEST (ApplicationEndToEndOnlineBrowser, TheOnlineKeyOpensTheBrowserOnTheScratchCellAndTheEditorKeyPutsTheCellBack)
{
    qor::test::XTestKeyboard keyboard;
    ASSERT_TRUE (keyboard.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    storeOnlineSettings (sandbox);
    writeInput (sandbox.input);

    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    const auto lines = [&] { return app.getLines().joinIntoString ("\n"); };
    int at = waitForLineFrom (app, "page editor", 0);
    ASSERT_GE (at, 0) << lines();
    const int cellZero = waitForLineFrom (app, "cell 0 ", 0, true);
    ASSERT_GE (cellZero, 0) << lines();
    const auto cellZeroLine = app.getLines()[cellZero];
    const auto window = waitForMainWindow (app, keyboard);
    ASSERT_NE (window, 0u) << "the program's window never showed";
    ASSERT_TRUE (keyboard.focusWindow (window));

    at = app.getLines().size();
    ASSERT_TRUE (keyboard.pressKey ("F10", { "Control_L", "Shift_L" }));
    ASSERT_GE (at = waitForLineFrom (app, "online browser opened", at), 0) << lines();
    ASSERT_GE (waitForLineFrom (app, "cell 128", at, true), 0) << lines();
    // The browser has slid in: the editor screen takes mode changes again.
    ASSERT_GE (waitForLineFrom (app, "editor mode online", at), 0) << lines();

    at = app.getLines().size();
    ASSERT_TRUE (keyboard.pressKey ("F11", { "Control_L", "Shift_L" }));
    ASSERT_GE (waitForLineFrom (app, "online browser closed", at), 0) << lines();
    ASSERT_GE (waitForLineFrom (app, "editor mode editor", at), 0) << lines();
    const int back = waitForLineFrom (app, "cell 0 ", at, true);
    ASSERT_GE (back, 0) << lines();
    EXPECT_EQ (app.getLines()[back], cellZeroLine);

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << lines();

    juce::PropertiesFile stored (sandbox.settingsFile(), {});
    EXPECT_EQ (stored.getIntValue ("qor.curr.preset", -1), 0) << sandbox.settingsFile().loadFileAsString();
}

/** A factory preset as the forum shares it: the cell's factory container written again as a
    one-record container of this version, and the name of its preset. */
struct SharedPreset
{
    juce::MemoryBlock bytes;
    juce::String name;
};

SharedPreset sharedFactoryPreset (int cell)
{
    SharedPreset shared;
    juce::MemoryBlock stored;
    if (! cmn::loadResource (qor::QorPresetManager::firstFactoryResource + cell, stored))
        return shared;
    juce::MemoryInputStream in (stored, false);
    qor::QorPresetInfoList records;
    qor::QorPresetContainer::ReadResult header;
    if (qor::QorPresetContainer::read (in, records, header, nullptr).failed() || records.empty())
        return shared;
    records.resize (1);
    shared.bytes = qor::QorPresetContainer::compose (records, qor::QorFileManager::getCurrentVersionNumber(), false, {});
    shared.name = qor::QorPresetData (std::make_shared<qor::QorEffectFactory> (nullptr), records.front()->rawData).name;
    return shared;
}

/** A thread as the forum sends it; its first post holds the one attachment (none for id 0), may
    be liked and has a page of its own. */
juce::var forumThread (int threadId, int attachmentId, const juce::String& fileName)
{
    const auto object = [] (std::initializer_list<std::pair<const char*, juce::var>> values) {
        auto* made = new juce::DynamicObject();
        for (const auto& [name, value] : values)
            made->setProperty (name, value);
        return juce::var (made);
    };
    const auto page = "http://127.0.0.1/forums/threads/" + juce::String (threadId) + "/";
    juce::Array<juce::var> attachments;
    if (attachmentId > 0)
        attachments.add (object ({ { "attachment_id", attachmentId },
                                   { "filename", fileName },
                                   { "post_id", threadId * 10 },
                                   { "links", object ({ { "data", "/forums/attachments/" + juce::String (attachmentId) + "/data" } }) } }));
    const auto post = object ({ { "post_id", threadId * 10 },
                                { "thread_id", threadId },
                                { "post_body", "Preset " + juce::String (threadId) },
                                { "post_update_date", 1600000000 },
                                { "post_is_first_post", true },
                                { "attachments", attachments },
                                { "links", object ({ { "permalink", page } }) },
                                { "permissions", object ({ { "view", true }, { "like", true }, { "report", false } }) } });
    return object ({ { "thread_id", threadId },
                     { "forum_id", 3 },
                     { "thread_title", "Thread " + juce::String (threadId) },
                     { "thread_update_date", 1600000000 },
                     { "thread_post_count", 1 },
                     { "first_post", post },
                     { "links", object ({ { "permalink", page } }) } });
}

/** The forum's fixtures in a folder: page 1 (20 threads a page) holds a factory preset other than
    cell 0's, a picture and a broken container under preset file names, then threads without
    attachments; page 2 holds one more preset. */
struct ForumFixtures
{
    explicit ForumFixtures (const Sandbox& sandbox) : folder (sandbox.root.getChildFile ("forum"))
    {
        const auto attachmentsFolder = folder.getChildFile ("attachments");
        attachmentsFolder.createDirectory();
        const auto attach = [&] (int id, const void* data, size_t size) {
            return attachmentsFolder.getChildFile (juce::String (id)).replaceWithData (data, size);
        };
        juce::Array<juce::var> threads;
        ready = first.bytes.getSize() > 0 && second.bytes.getSize() > 0 && first.name.isNotEmpty()
                && attach (101, first.bytes.getData(), first.bytes.getSize());
        threads.add (forumThread (1, 101, "Shared one.vndvo"));

        juce::MemoryOutputStream picture;
        juce::Image image (juce::Image::ARGB, 8, 8, true);
        image.setPixelAt (2, 2, juce::Colours::orange);
        ready = ready && juce::PNGImageFormat().writeImageToStream (image, picture)
                && attach (102, picture.getData(), picture.getDataSize());
        threads.add (forumThread (2, 102, "Picture.vndvo"));

        // The first preset's container cut short: its header reads, its record does not.
        ready = ready && attach (103, first.bytes.getData(), first.bytes.getSize() / 2);
        threads.add (forumThread (3, 103, "Broken.vndvo"));

        for (int id = 4; id <= 20; ++id)
            threads.add (forumThread (id, 0, {}));
        ready = ready && attach (121, second.bytes.getData(), second.bytes.getSize());
        threads.add (forumThread (21, 121, "Shared two.vndvo"));
        ready = ready && folder.getChildFile ("threads.json").replaceWithText (juce::JSON::toString (juce::var (threads)));
    }

    juce::File folder;
    SharedPreset first = sharedFactoryPreset (4);
    SharedPreset second = sharedFactoryPreset (2);
    bool ready = false;
};

/** The real program against the fake forum program, on the editor page with cell 0 current and
    its window taking the keyboard. A hostile forum answers in the way named (FakeForum::makeHostile);
    with updateCheck, the program finds the internet there, so its start-up update check runs
    against it. */
struct OnlineRun
{
    explicit OnlineRun (const juce::String& hostile = {}, bool updateCheck = false) : forum (sandbox, fixtures.folder, hostile)
    {
        storeOnlineSettings (sandbox);
        if (updateCheck)
        {
            juce::PropertiesFile stored (sandbox.settingsFile(), {});
            stored.setValue ("qor.check.updates.on.startup", true);
            EXPECT_TRUE (stored.save());
        }
        keyStored = FakeForumProgram::storeApiKey (sandbox);
        writeInput (sandbox.input);
        auto environment = sandbox.environment();
        environment.set ("QOR_VENDOR_SITES", forum.base);
        if (updateCheck)
            environment.set ("QOR_PUBLIC_SITES", forum.base + "/_check_online.txt");
        openerReady = sandbox.addFakeOpener (environment);
        app = std::make_unique<ChildProgram> (QOR_APP_BINARY, juce::StringArray(), environment, sandbox.root);
    }

    /** Waits for the editor page, cell 0 and the window; false when one never came. */
    bool start (qor::test::XTestKeyboard& keyboard)
    {
        if (! fixtures.ready || forum.base.isEmpty() || ! keyStored || ! openerReady || ! app->isStarted()
            || waitForLineFrom (*app, "page editor", 0) < 0)
            return false;
        const int cellZero = waitForLineFrom (*app, "cell 0 ", 0, true);
        if (cellZero < 0)
            return false;
        cellZeroLine = app->getLines()[cellZero];
        window = waitForMainWindow (*app, keyboard);
        return window != 0 && keyboard.focusWindow (window);
    }

    juce::String lines() const { return app->getLines().joinIntoString ("\n") + "\nforum:\n" + forum.getRequests().joinIntoString ("\n"); }

    Sandbox sandbox;
    ForumFixtures fixtures { sandbox };
    FakeForumProgram forum;
    bool keyStored = false;
    bool openerReady = false;
    std::unique_ptr<ChildProgram> app;
    juce::String cellZeroLine;
    unsigned long window = 0; ///< the program's main window, once it showed
};

// The forum's shared presets heard as a player hears them: the browser signs in and lists only the
// thread whose attachment reads as a preset; the Down key selects it and the output takes its
// sound; the editor key closes the browser, cell 0 comes back with its sound, and the stored
// current preset stays.
TEST (ApplicationEndToEndOnlineBrowser, TheSelectedSharedPresetIsHeardAndClosingBringsBackTheCellsSound)
{
    qor::test::XTestKeyboard keyboard;
    ASSERT_TRUE (keyboard.isUsable()) << "no X display with the XTEST extension";
    OnlineRun run;
    ASSERT_TRUE (run.start (keyboard)) << run.lines();
    auto& app = *run.app;

    // One whole loop of the input on cell 0, half a second after it showed: each stretch below
    // hears every part of the loop once, so stretches of one preset have nearly one spectrum.
    const auto loop = (juce::int64) (rate * inputSeconds);
    const auto settle = (juce::int64) (rate * 0.5);
    const auto beforeStart = capturedSamples (run.sandbox.capture) + settle;
    ASSERT_TRUE (waitForCapture (app, run.sandbox.capture, beforeStart + loop));

    int at = app.getLines().size();
    ASSERT_TRUE (keyboard.pressKey ("F10", { "Control_L", "Shift_L" }));
    ASSERT_GE (at = waitForLineFrom (app, "online browser opened", at), 0) << run.lines();
    const int opened = at;
    for (const auto* action : { "auth", "user_info", "get_threads", "attachment_data" })
        EXPECT_TRUE (run.forum.waitForRequest (app, action)) << action << "\n" << run.lines();
    ASSERT_GE (waitForLineFrom (app, "online rows 1", at), 0) << run.lines();
    // The player picks a row once the browser has slid in (its page may be listed before).
    ASSERT_GE (waitForLineFrom (app, "editor mode online", opened), 0) << run.lines();

    at = app.getLines().size();
    ASSERT_TRUE (keyboard.pressKey ("Down"));
    ASSERT_GE (waitForLineFrom (app, "cell 128 " + run.fixtures.first.name, at), 0) << run.lines();
    const auto onlineStart = capturedSamples (run.sandbox.capture) + settle;
    ASSERT_TRUE (waitForCapture (app, run.sandbox.capture, onlineStart + loop));

    // The browser's centre editor lies over the screen's, their meters under the same names: the
    // one on top is reported when it moves, not each in turn at every look.
    int meterLines = 0;
    for (int i = opened; i < app.getLines().size(); ++i)
        meterLines += app.getLines()[i].startsWith ("bounds input-meter ") ? 1 : 0;
    EXPECT_LE (meterLines, 3) << run.lines();

    at = app.getLines().size();
    ASSERT_TRUE (keyboard.pressKey ("F11", { "Control_L", "Shift_L" }));
    ASSERT_GE (waitForLineFrom (app, "online browser closed", at), 0) << run.lines();
    const int back = waitForLineFrom (app, "cell 0 ", at, true);
    ASSERT_GE (back, 0) << run.lines();
    EXPECT_EQ (app.getLines()[back], run.cellZeroLine);
    const auto afterStart = capturedSamples (run.sandbox.capture) + settle;
    ASSERT_TRUE (waitForCapture (app, run.sandbox.capture, afterStart + loop));

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << run.lines();
    EXPECT_EQ (run.forum.stop(), 0);
    juce::PropertiesFile stored (run.sandbox.settingsFile(), {});
    EXPECT_EQ (stored.getIntValue ("qor.curr.preset", -1), 0) << run.sandbox.settingsFile().loadFileAsString();

    const auto captured = readCapture (run.sandbox.capture);
    ASSERT_GE ((juce::int64) captured.getNumSamples(), afterStart + loop);
    const float* left = captured.getReadPointer (0);
    const auto before = bandLevels (left, (int) beforeStart, (int) loop);
    const auto online = bandLevels (left, (int) onlineStart, (int) loop);
    const auto after = bandLevels (left, (int) afterStart, (int) loop);
    const double changed = spectrumDistance (before, online);
    const double restored = spectrumDistance (before, after);
    std::cerr << "spectrum distance, online preset " << changed << " dB, back on cell 0 " << restored << " dB\n";
    EXPECT_GT (changed, 1.0) << "the shared preset did not change the sound";
    EXPECT_GT (changed, 4.0 * restored) << "cell 0's sound did not come back";
}

// The browser's page buttons and tools under real pointer clicks: page 2 lists its own preset,
// "Like" reaches the forum and shows "Unlike", "Share" opens the share form whose tile opens the
// service with the preset's page, the output key silences the output and brings it back with the
// toolbar's switch following, and "Log Out" leaves the browser for cell 0.
TEST (ApplicationEndToEndOnlineBrowser, PageButtonsAndToolsAnswerPointerClicks)
{
    qor::test::XTestKeyboard keyboard;
    ASSERT_TRUE (keyboard.isUsable()) << "no X display with the XTEST extension";
    OnlineRun run;
    ASSERT_TRUE (run.start (keyboard)) << run.lines();
    auto& app = *run.app;

    int at = app.getLines().size();
    ASSERT_TRUE (keyboard.pressKey ("F10", { "Control_L", "Shift_L" }));
    const int opened = waitForLineFrom (app, "online browser opened", at);
    ASSERT_GE (opened, 0) << run.lines();
    ASSERT_GE (waitForLineFrom (app, "online rows 1", opened), 0) << run.lines();

    // Page 2: its one preset is listed and selected with the keyboard.
    at = app.getLines().size();
    ASSERT_TRUE (clickNamedControl (app, keyboard, "forum-page-2", opened)) << run.lines();
    ASSERT_GE (waitForLineFrom (app, "online rows 1", at), 0) << run.lines();
    at = app.getLines().size();
    ASSERT_TRUE (keyboard.pressKey ("Down"));
    ASSERT_GE (waitForLineFrom (app, "cell 128 " + run.fixtures.second.name, at), 0) << run.lines();

    // Like: the forum hears it and "Unlike" takes the button's place.
    at = app.getLines().size();
    ASSERT_TRUE (clickNamedControl (app, keyboard, "online-like", opened)) << run.lines();
    EXPECT_TRUE (run.forum.waitForRequest (app, " like")) << run.lines();
    ASSERT_GE (waitForLineFrom (app, "bounds online-unlike ", at, true), 0) << run.lines();

    // Share: the form's first tile opens its service with the preset's page; Cancel closes it.
    at = app.getLines().size();
    ASSERT_TRUE (clickNamedControl (app, keyboard, "online-share", opened)) << run.lines();
    ASSERT_GE (at = waitForLineFrom (app, "popup window ", at, true), 0) << run.lines();
    ASSERT_TRUE (clickNamedControl (app, keyboard, "share-tile-0", at)) << run.lines();
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) qor::test::scaledTimeoutMs (lineTimeoutMs);
    while (run.sandbox.opened.loadFileAsString().isEmpty() && juce::Time::getMillisecondCounter() < deadline)
        app.readFor (50);
    const auto address = run.sandbox.opened.loadFileAsString().trim();
    EXPECT_TRUE (address.startsWith ("https://") || address.startsWith ("http://")) << address;
    EXPECT_TRUE (juce::URL::removeEscapeChars (address).contains ("http://127.0.0.1/forums/threads/21/")) << address;
    const int cancel = app.waitForLineMatching ([] (const juce::String& l) { return l.startsWith ("popup-item ") && l.endsWith (" Cancel"); },
                                                lineTimeoutMs, at);
    ASSERT_GE (cancel, 0) << run.lines();
    const auto words = juce::StringArray::fromTokens (app.getLines()[cancel], " ", {});
    const juce::Rectangle<int> cancelArea (words[1].getIntValue(), words[2].getIntValue(), words[3].getIntValue(), words[4].getIntValue());
    ASSERT_TRUE (keyboard.click (cancelArea.getCentreX(), cancelArea.getCentreY()));
    ASSERT_GE (waitForLineFrom (app, "popup closed", at), 0) << run.lines();

    // The output key: the online toolbar's switch follows it, the output falls silent, and the
    // key again brings it back. Each stretch starts half a second after where the capture stood
    // when the switch followed, and holds a whole loop of the input.
    const auto loop = (juce::int64) (rate * inputSeconds);
    const auto settle = (juce::int64) (rate * 0.5);
    // The share form took the keyboard with it: the window gets it back first.
    ASSERT_TRUE (keyboard.focusWindow (run.window));
    at = app.getLines().size();
    ASSERT_TRUE (keyboard.pressKey ("m", { "Control_L" }));
    ASSERT_GE (waitForLineFrom (app, "toolbar output muted", at), 0) << run.lines();
    const auto mutedAt = qor::test::reportedCapturePosition (app, at);
    ASSERT_GE (mutedAt, 0) << run.lines();
    ASSERT_TRUE (waitForCapture (app, run.sandbox.capture, mutedAt + settle + loop));
    at = app.getLines().size();
    ASSERT_TRUE (keyboard.pressKey ("m", { "Control_L" }));
    ASSERT_GE (waitForLineFrom (app, "toolbar output on", at), 0) << run.lines();
    const auto soundAt = qor::test::reportedCapturePosition (app, at);
    ASSERT_GE (soundAt, 0) << run.lines();
    ASSERT_TRUE (waitForCapture (app, run.sandbox.capture, soundAt + settle + loop));

    // Log Out leaves the browser: cell 0 comes back.
    at = app.getLines().size();
    ASSERT_TRUE (clickNamedControl (app, keyboard, "online-logout", opened)) << run.lines();
    ASSERT_GE (waitForLineFrom (app, "online browser closed", at), 0) << run.lines();
    const int back = waitForLineFrom (app, "cell 0 ", at, true);
    ASSERT_GE (back, 0) << run.lines();
    EXPECT_EQ (app.getLines()[back], run.cellZeroLine);

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << run.lines();
    EXPECT_EQ (run.forum.stop(), 0);

    // The capture is whole once the program has ended.
    const auto captured = readCapture (run.sandbox.capture);
    ASSERT_GE ((juce::int64) captured.getNumSamples(), soundAt + settle + loop);
    EXPECT_LT (captured.getRMSLevel (0, (int) (mutedAt + settle), (int) loop), 1.0e-5) << "the output key did not silence the output";
    EXPECT_GT (captured.getRMSLevel (0, (int) (soundAt + settle), (int) loop), 1.0e-3) << "the output key did not bring it back";
}

//==============================================================================
// Hostile forum and update replies as a player meets them in the real program. Each case starts
// the program against a fake forum that answers one request in one hostile way; whatever it
// sends, the program goes on, says what it must, contacts no other host and quits cleanly.
enum class HostileOutcome
{
    Listed,          ///< the browser lists the shared preset all the same (the avatar is the default one)
    Told,            ///< the table says "Unexpected server response" where the presets would be
    QuitCancels,     ///< the reply never completes: a quit request ends the program at once
    UpdateCheckEnds  ///< the start-up update check ends without a newer version
};

struct HostileCase
{
    const char* name; ///< the fake forum's hostile way
    HostileOutcome outcome;
};

class ApplicationEndToEndHostileForum : public ::testing::TestWithParam<HostileCase>
{
};

TEST_P (ApplicationEndToEndHostileForum, TheProgramGoesOnSaysWhatItMustAndContactsNoOtherHost)
{
    const auto& c = GetParam();
    qor::test::XTestKeyboard keyboard;
    ASSERT_TRUE (keyboard.isUsable()) << "no X display with the XTEST extension";
    const bool updateCase = c.outcome == HostileOutcome::UpdateCheckEnds;
    OnlineRun run (c.name, updateCase);
    ASSERT_TRUE (run.start (keyboard)) << run.lines();
    auto& app = *run.app;

    if (updateCase)
    {
        EXPECT_TRUE (run.forum.waitForRequest (app, qor::test::FakeForum::updatePath)) << run.lines();
        ASSERT_GE (waitForLineFrom (app, "update check finished status ", 0, true), 0) << run.lines();
    }
    else
    {
        int at = app.getLines().size();
        ASSERT_TRUE (keyboard.pressKey ("F10", { "Control_L", "Shift_L" }));
        ASSERT_GE (at = waitForLineFrom (app, "online browser opened", at), 0) << run.lines();
        ASSERT_TRUE (run.forum.waitForRequest (app, "get_threads")) << run.lines();
        if (c.outcome == HostileOutcome::Listed)
        {
            EXPECT_GE (waitForLineFrom (app, "online rows 1", at), 0) << run.lines();
        }
        else if (c.outcome == HostileOutcome::Told)
        {
            EXPECT_GE (waitForLineFrom (app, "online message Unexpected server response", at), 0) << run.lines();
        }
    }

    // A quit request is taken at once, also while a reply still trickles in.
    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << run.lines();
    EXPECT_FALSE (run.forum.hasRequestContaining ("/elsewhere/")) << "another host was contacted\n" << run.lines();
    EXPECT_EQ (run.forum.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P (
    Replies, ApplicationEndToEndHostileForum,
    ::testing::Values (HostileCase { "nested-json", HostileOutcome::Told },
                       HostileCase { "garbage", HostileOutcome::Told },
                       HostileCase { "truncated", HostileOutcome::Told },
                       HostileCase { "status-500", HostileOutcome::Told },
                       HostileCase { "trickle", HostileOutcome::QuitCancels },
                       HostileCase { "huge-avatar", HostileOutcome::Listed },
                       HostileCase { "wide-avatar", HostileOutcome::Listed },
                       HostileCase { "off-host-avatar", HostileOutcome::Listed },
                       HostileCase { "nested-update", HostileOutcome::UpdateCheckEnds },
                       HostileCase { "redirect-update", HostileOutcome::UpdateCheckEnds }),
    [] (const auto& info) {
        auto name = std::string (info.param.name);
        std::replace (name.begin(), name.end(), '-', '_');
        return name;
    });
} // namespace

namespace
{
// The first sign-in, made by the browser's first page load: once it is through (auth, the user's
// record and the avatar), the tools column shows the user's name and the forum's picture, in this
// opening already, not only in the next one.
TEST (ApplicationEndToEndOnlineBrowser, TheToolsColumnShowsTheUserOnceTheFirstSignInCompletes)
{
    qor::test::XTestKeyboard keyboard;
    ASSERT_TRUE (keyboard.isUsable()) << "no X display with the XTEST extension";
    OnlineRun run;
    ASSERT_TRUE (run.start (keyboard)) << run.lines();
    auto& app = *run.app;

    const int before = app.getLines().size();
    ASSERT_TRUE (keyboard.pressKey ("F10", { "Control_L", "Shift_L" }));
    const int opened = waitForLineFrom (app, "online browser opened", before);
    ASSERT_GE (opened, 0) << run.lines();
    // Nobody has signed in yet when the column is made.
    const int empty = waitForLineFrom (app, "online user ", before, true);
    ASSERT_GE (empty, 0) << run.lines();
    EXPECT_EQ (app.getLines()[empty], "online user none avatar default") << run.lines();
    for (const auto* action : { "auth", "user_info" })
        EXPECT_TRUE (run.forum.waitForRequest (app, action)) << action << "\n" << run.lines();
    ASSERT_GE (waitForLineFrom (app, "online rows 1", opened), 0) << run.lines();

    const auto signedIn = juce::String ("online user ") + qor::test::FakeForum::userName + " avatar forum";
    EXPECT_GE (waitForLineFrom (app, signedIn, empty + 1), 0) << run.lines();

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << run.lines();
    EXPECT_EQ (run.forum.stop(), 0);
}
} // namespace
