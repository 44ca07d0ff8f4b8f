/*
 * Covers the application object's life from data folders and settings file through theme and
 * single instance to shutdown, including what happens when the settings file is damaged. A test
 * that needs a stored file writes it at the path the application computes, fills the defaults, and
 * only then calls getSettings or initialise, because the file is read and the defaults are
 * registered on first use. The owning pointer deletes the instance at the end of a test, which
 * lets the next one create its own. Error boxes are posted, so the message queue is pumped before
 * the recorded alerts are examined.
 */
#include "common/core/GuardedXmlReader.h"
#include "common/core/Version.h"
#include "common/ui/lookandfeel/DarkGrayLookAndFeel.h"
#include "common/ui/lookandfeel/StandardLookAndFeel.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

namespace
{
using qor::test::TestApp;

// A test instance whose vendor folder and settings defaults a test can choose.
class ConfigurableApp : public TestApp
{
public:
    // The accessor returns an existing instance without running the factory, so no other
    // application may be alive here: the cast relies on the object being a ConfigurableApp.
    // Ownership passes to the returned pointer.
    static std::unique_ptr<ConfigurableApp> create (juce::String vendorName = "Morvik")
    {
        auto* created = cmn::AppBase::getOrCreateInstance ([&] { return new ConfigurableApp (vendorName); });
        return std::unique_ptr<ConfigurableApp> (static_cast<ConfigurableApp*> (created));
    }

    juce::String getVendorFolderName() const override { return vendor; }

    // Runs while the settings are first loaded, so a test must fill the map before its first call
    // to getSettings or initialise. Later changes to the map have no effect on the settings
    // already loaded.
    void registerDefaultSettings (juce::PropertiesFile& s) override
    {
        for (auto& [key, value] : defaults)
            s.setValue (key, value);
    }

    void settingsLoaded (juce::PropertiesFile&) override { ++loadedCalls; }

    std::map<juce::String, juce::String> defaults;
    int loadedCalls = 0;

private:
    explicit ConfigurableApp (juce::String vendorName) : vendor (std::move (vendorName)) {}
    juce::String vendor;
};

// The suffix may come with or without its dot, and an extension already in the name is replaced:
// "a.old" with ".new" gives "a.new". The shared flag swaps the product folder for "Shared".
TEST (AppBaseFolders, DataFileNamesFollowVendorProductAndSuffix)
{
    auto app = ConfigurableApp::create();
    const auto root = app->getRoot();
    EXPECT_EQ (app->getAppDataFile ("x", ".tmp", true), root.getChildFile ("Morvik/Shared/x.tmp"));
    EXPECT_EQ (app->getAppDataFile ("x", ".tmp", false), root.getChildFile ("Morvik/Vantrel Dravo/x.tmp"));
    EXPECT_EQ (app->getAppDataFile ("looper", "cfg", false), root.getChildFile ("Morvik/Vantrel Dravo/looper.cfg"));
    EXPECT_EQ (app->getAppDataFile ("a.old", ".new", false), root.getChildFile ("Morvik/Vantrel Dravo/a.new"));
    // An empty suffix still leaves the dot, so "a" becomes "a.". The paths are compared as text
    // here.
    EXPECT_EQ (app->getAppDataFile ("a", "", false).getFullPathName(), root.getChildFile ("Morvik/Vantrel Dravo").getFullPathName() + "/a.");
    EXPECT_FALSE (root.getChildFile ("Morvik").exists()) << "nothing is created on disk";
}

TEST (AppBaseFolders, EmptyVendorLeavesTheProductOrSharedFolderAlone)
{
    // With no vendor name that folder level disappears, so the file is "Shared/x.cfg" directly
    // below the root.
    auto app = ConfigurableApp::create ("");
    EXPECT_EQ (app->getDataFolderName (false), "Vantrel Dravo");
    EXPECT_EQ (app->getDataFolderName (true), "Shared");
    EXPECT_EQ (app->getAppDataFile ("x", "cfg", true), app->getRoot().getChildFile ("Shared/x.cfg"));
}

TEST (AppBaseFolders, ConfigHomeFromTheEnvironmentWins)
{
    // Derives straight from cmn::AppBase, so the data root comes from that class and not from the
    // test application.
    class RootApp : public cmn::AppBase
    {
    public:
        juce::String getEditionCode() const override { return "t"; }
    };

    const auto old = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    setenv ("XDG_CONFIG_HOME", "/tmp/qor-config-home", 1);
    EXPECT_EQ (RootApp().getDataRoot(), juce::File ("/tmp/qor-config-home"));
    // A relative path is not accepted as a config home, and the root falls back to JUCE's
    // application data directory.
    setenv ("XDG_CONFIG_HOME", "relative/path", 1);
    EXPECT_EQ (RootApp().getDataRoot(), juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
    // The environment belongs to the whole process, so the former value is put back for later
    // tests. An empty former value is treated as not set, and the variable is removed.
    if (old.isEmpty())
        unsetenv ("XDG_CONFIG_HOME");
    else
        setenv ("XDG_CONFIG_HOME", old.toRawUTF8(), 1);
}

TEST (AppBaseSettings, StoredValueWinsOverRegisteredDefault)
{
    juce::File settingsFile;
    {
        auto app = ConfigurableApp::create();
        settingsFile = app->getAppDataFile (app->getSettingsFileName(), app->getSettingsFileSuffix(), false);
        ASSERT_TRUE (settingsFile.create().wasOk());
        juce::PropertiesFile::Options options;
        // A separate PropertiesFile puts the value on disk before the application first reads its
        // settings.
        juce::PropertiesFile writer (settingsFile, options);
        writer.setValue ("qor.stored", "from file");
        ASSERT_TRUE (writer.save());

        // One key is in the file and one is not: qor.stored keeps "from file", while qor.missing
        // takes the registered default.
        app->defaults = { { "qor.stored", "default" }, { "qor.missing", "default" } };
        auto* settings = app->getSettings();
        EXPECT_EQ (settings->getValue ("qor.stored"), "from file");
        EXPECT_EQ (settings->getValue ("qor.missing"), "default");
        EXPECT_EQ (app->loadedCalls, 1);
        EXPECT_EQ (app->getSettings(), settings) << "created once";
        EXPECT_EQ (settingsFile.getFileName(), "Vantrel Dravo.cfg");
    }
}

TEST (AppBaseSettings, KeysAreCaseSensitive)
{
    auto app = TestApp::create();
    auto* settings = app->getSettings();
    settings->setValue ("Dark.Theme", "upper");
    EXPECT_FALSE (settings->containsKey ("dark.theme"));
    EXPECT_EQ (settings->getValue ("Dark.Theme"), "upper");
}

TEST (AppBaseSettings, ChangesAreSavedByTheDelayTimerOrAtOnceOnRequest)
{
    auto app = TestApp::create();
    auto* settings = app->getSettings();
    const auto file = settings->getFile();
    settings->setValue ("qor.value", 42);
    EXPECT_TRUE (settings->needsToBeSaved());
    // The change exists only in memory at this point. The test does not wait for the save timer;
    // saveSettings below writes the file at once.
    EXPECT_FALSE (file.existsAsFile()) << "not written before the save delay";

    app->saveSettings();
    EXPECT_FALSE (settings->needsToBeSaved());
    ASSERT_TRUE (file.existsAsFile());
    // A second object reads the value back from disk, so the check does not rely on what the first
    // holds in memory.
    juce::PropertiesFile reader (file, {});
    EXPECT_EQ (reader.getIntValue ("qor.value"), 42);

    settings->setValue ("qor.value", 42);
    EXPECT_FALSE (settings->needsToBeSaved()) << "setting the same value changes nothing";
}

TEST (AppBaseSettings, DefaultWindowPositionIsCentredAndCapped)
{
    EXPECT_EQ (cmn::AppBase::defaultWindowPosition ({ 0, 0, 1280, 720 }), "0 0 1280 720");
    // The size is capped at 1366 by 800 and the rest is halved: (1920 - 1366) / 2 = 277 and (1080
    // - 800) / 2 = 140.
    EXPECT_EQ (cmn::AppBase::defaultWindowPosition ({ 0, 0, 1920, 1080 }), "277 140 1366 800");
    // The odd sizes leave 555 and 281, whose halves round down to 277 and 140 again. The origin of
    // the area, 100 and 50, does not enter the result.
    EXPECT_EQ (cmn::AppBase::defaultWindowPosition ({ 100, 50, 1921, 1081 }), "277 140 1366 800");
}

TEST (AppBaseSettings, StoredWindowPositionIsReturnedUnchanged)
{
    auto app = TestApp::create();
    // The text is stored as given, without being parsed or normalised, and comes back the same
    // through the getter and through the "wnd.pos" key.
    app->saveWindowPosition ("fs 10 20 300 400");
    EXPECT_EQ (app->getWindowPosition(), "fs 10 20 300 400");
    EXPECT_EQ (app->getSettings()->getValue ("wnd.pos"), "fs 10 20 300 400");
}

TEST (AppBaseLifecycle, DarkThemeIsTheDefaultWhenNothingIsStored)
{
    auto app = TestApp::create();
    app->initialise();
    auto* lf = cmn::getAppLookAndFeel();
    ASSERT_NE (lf, nullptr);
    EXPECT_NE (dynamic_cast<cmn::DarkGrayLookAndFeel*> (lf), nullptr);
    EXPECT_TRUE (lf->isDarkScheme());
    EXPECT_EQ (lf->findColour (juce::ResizableWindow::backgroundColourId), juce::Colour (0xff171717));
    EXPECT_EQ (lf->menuColours.background, 0xff171717u); // the colour scheme has been derived
    EXPECT_EQ (cmn::getLookAndFeelUnitHeight(), 16);
    EXPECT_EQ (app->getDefaultBarHeight(), 42);

    EXPECT_EQ (app->setDarkTheme (false), 0);
    // Switching the theme installs another look-and-feel, so it is fetched again instead of being
    // read through lf.
    EXPECT_NE (dynamic_cast<cmn::StandardLookAndFeel*> (cmn::getAppLookAndFeel()), nullptr);
    EXPECT_EQ (cmn::getAppLookAndFeel()->menuColours.highlightedBackground, 0xffd7e2f3u);
    EXPECT_FALSE (cmn::getAppLookAndFeel()->isDarkScheme());
    EXPECT_EQ (cmn::getAppLookAndFeel()->findColour (juce::ResizableWindow::backgroundColourId), juce::Colour (0xfff2f2f2));
    EXPECT_EQ (app->setDarkTheme (true), 2);
}

TEST (AppBaseLifecycle, StoredLightThemeIsChosen)
{
    auto app = ConfigurableApp::create();
    // The theme is chosen during initialise, so this value has to be in place before that call.
    app->defaults = { { "dark.theme", "0" } };
    app->initialise();
    EXPECT_NE (dynamic_cast<cmn::StandardLookAndFeel*> (cmn::getAppLookAndFeel()), nullptr);
    EXPECT_FALSE (cmn::getAppLookAndFeel()->isDarkScheme());
}

TEST (AppBaseLifecycle, ShutdownSavesOnceAndReleasesTheServices)
{
    auto app = TestApp::create();
    app->initialise();
    EXPECT_FALSE (app->isTornDown());
    app->getSettings()->setValue ("qor.x", "1");
    // The path is taken before the shutdown, so the checks that follow need no settings object.
    const auto file = app->getSettings()->getFile();

    app->shutdown();
    EXPECT_TRUE (app->isTornDown());
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (juce::PropertiesFile (file, {}).getValue ("qor.x"), "1");

    // With the file gone, a second save would create it again and be noticed.
    ASSERT_TRUE (file.deleteFile());
    app->shutdown();
    EXPECT_FALSE (file.existsAsFile()) << "a second shutdown does nothing";
}

TEST (AppBaseInstance, AccessorPublishesOneInstanceAndRefusesReentry)
{
    EXPECT_EQ (cmn::AppBase::getInstance(), nullptr);

    class ReentrantApp : public TestApp
    {
    public:
        ReentrantApp()
        {
            // The nested call arrives while the outer one is still creating the object. It must
            // return null without running its factory, otherwise this constructor would call
            // itself without end.
            seenDuringCreation = cmn::AppBase::getOrCreateInstance ([] { return new ReentrantApp(); });
        }
        // Starts as a value that is neither null nor a real object. The constructor body then
        // overwrites it, so a null found later can only have come from the nested call.
        cmn::AppBase* seenDuringCreation = reinterpret_cast<cmn::AppBase*> (1);
    };

    // The result is held as a plain pointer because deleteInstance below destroys the object.
    auto* created = cmn::AppBase::getOrCreateInstance ([] { return new ReentrantApp(); });
    ASSERT_NE (created, nullptr);
    EXPECT_EQ (static_cast<ReentrantApp*> (created)->seenDuringCreation, nullptr);
    EXPECT_EQ (cmn::AppBase::getInstance(), created);
    // An instance exists by now, so this factory does not run and the first object is returned.
    EXPECT_EQ (cmn::AppBase::getOrCreateInstance ([] { return new ReentrantApp(); }), created);
    cmn::AppBase::deleteInstance();
    EXPECT_EQ (cmn::AppBase::getInstance(), nullptr);
}
} // namespace

namespace
{
TEST (AppBaseNames, NamesAndVersionComeFromTheVersionRecord)
{
    class SuffixApp : public TestApp
    {
    public:
        juce::String getBuildSuffix() const override { return "beta"; }
    };

    // Built while no application exists, so it holds the version text without a suffix, the base
    // for the comparison below.
    const cmn::Version before;
    EXPECT_EQ (before.buildSuffix, "");
    {
        auto* created = cmn::AppBase::getOrCreateInstance ([] { return new SuffixApp(); });
        std::unique_ptr<cmn::AppBase> app (created);
        EXPECT_EQ (app->getProductName(), "Vantrel Dravo");
        EXPECT_EQ (app->getApplicationName(), "Vantrel Dravo");
        EXPECT_EQ (app->getVersionText(), before.versionText + " beta");
        // A Version picks up the suffix when it is constructed, from the application alive at that
        // moment, so a new one is made for this check.
        EXPECT_EQ (cmn::Version().buildSuffix, "beta");
    }
    EXPECT_EQ (cmn::Version().buildSuffix, "") << "no service object, no suffix";
}
} // namespace

namespace
{
TEST (AppBaseSettings, UnreadableFileLeavesTheDefaults)
{
    auto app = ConfigurableApp::create();
    const auto file = app->getAppDataFile (app->getSettingsFileName(), app->getSettingsFileSuffix(), false);
    ASSERT_TRUE (file.create().wasOk());
    // The text breaks off inside an attribute value, so it cannot be parsed as XML.
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"qor.a\" val=\"trunc"));

    app->defaults = { { "qor.a", "default" } };
    EXPECT_EQ (app->getSettings()->getValue ("qor.a"), "default");
}
} // namespace

namespace
{
// Delivers everything posted so far: a marker posted last arrives after it.
void deliverPostedMessages()
{
    bool done = false;
    juce::MessageManager::callAsync ([&done] { done = true; });
    // A failed assertion leaves only this helper; the calling test carries on.
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&done] { return done; }));
}

struct DamagedSettingsCase
{
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // or underscores.
    const char* name;
    std::string bytes;
};

// Builds 30000 nested opening tags in one of two forms. As real elements they make the file itself
// deep, and they are never closed. Escaped inside a value they leave the file well formed and
// shallow, and the depth appears only when the value is read as XML. JUCE's PropertiesFile does
// that on saving, since it tries to parse each value and stores one that parses as a child
// element.
std::string deepSettings (bool escapedInAValue)
{
    std::string nesting;
    for (int i = 0; i < 30000; ++i)
        nesting += escapedInAValue ? "&lt;a&gt;" : "<a>";
    if (escapedInAValue)
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"audio.device.state\" val=\""
             + nesting + "\"/>\n</PROPERTIES>\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + nesting;
}

// The value goes into the attribute as it is, so the caller must already have escaped it.
std::string settingsWithValue (const std::string& escapedValue)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"qor.c\" val=\"" + escapedValue
         + "\"/>\n</PROPERTIES>\n";
}

// Markup nested to the given depth, escaped in one value with one entity a level: the file
// itself is shallow and holds few entities.
std::string nestedInAValue (int depth)
{
    // Each opening tag gets its closing one, so the value is well formed and only its depth can
    // count against it. Depth 2 reads as <a><a></a></a>.
    std::string open, close;
    for (int i = 0; i < depth; ++i)
    {
        open += "&lt;a>";
        close += "&lt;/a>";
    }
    return settingsWithValue (open + close);
}

// The root element adds one to the count, so the file holds count + 1 elements.
std::string manyEntries (int count)
{
    std::string text = "<PROPERTIES>";
    for (int i = 0; i < count; ++i)
        text += "<VALUE name=\"qor.k" + std::to_string (i) + "\" val=\"1\"/>";
    return text + "</PROPERTIES>";
}

class DamagedSettingsFile : public ::testing::TestWithParam<DamagedSettingsCase>
{
};

// A damaged settings file must neither crash the start nor be replaced silently at the next save:
// the defaults are used, the user's bytes are kept as a ".bad" sibling, one message names the file.
TEST_P (DamagedSettingsFile, IsKeptAsideTheDefaultsAreUsedAndOneMessageNamesIt)
{
    const auto& bytes = GetParam().bytes;
    auto app = ConfigurableApp::create();
    const auto file = app->getAppDataFile (app->getSettingsFileName(), app->getSettingsFileSuffix(), false);
    ASSERT_TRUE (file.create().wasOk());
    // JUCE's replaceWithData deletes the file when it is given no bytes, so the empty case keeps
    // the zero-length file made by create.
    if (! bytes.empty())
    {
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    }

    app->defaults = { { "qor.a", "default" } };
    auto* settings = app->getSettings();
    EXPECT_EQ (settings->getValue ("qor.a"), "default");

    // The suffix is added after the existing extension, which gives a name such as "Vantrel
    // Dravo.cfg.bad".
    const auto bad = file.getSiblingFile (file.getFileName() + ".bad");
    juce::MemoryBlock kept;
    ASSERT_TRUE (bad.loadFileAsData (kept));
    EXPECT_EQ (std::string (static_cast<const char*> (kept.getData()), kept.getSize()), bytes) << "the user's file is kept byte for byte";

    // This save writes a new file at the original path. It must neither fail because of the
    // earlier damage nor touch the copy kept aside.
    settings->setValue ("qor.b", "new");
    app->saveSettings();
    EXPECT_EQ (juce::PropertiesFile (file, {}).getValue ("qor.b"), "new");
    // Loading appends to the block, so without the reset the size would come out doubled.
    kept.reset();
    ASSERT_TRUE (bad.loadFileAsData (kept));
    EXPECT_EQ (kept.getSize(), bytes.size()) << "saving leaves the kept file alone";

    deliverPostedMessages();
    // The application was not put through start here, so the box is not held back and appears as
    // soon as the messages are delivered.
    ASSERT_EQ (app->alerts().shown.size(), 1u);
    EXPECT_EQ (app->alerts().shown[0].alert.kind, cmn::AlertPresenter::Kind::error);
    EXPECT_TRUE (app->alerts().shown[0].alert.message.contains (file.getFullPathName()));
    EXPECT_TRUE (app->alerts().shown[0].alert.message.contains (bad.getFileName()));
}

// Two cases sit one past the limits of GuardedXmlReader: nesting of maxDepth + 1 inside a value,
// and maxElements entries, which the root element takes to maxElements + 1. In the cases named
// "InAValue" the outer file is well formed and only the unescaped text of a value is refused. The
// last argument turns each case's name into the test's suffix.
INSTANTIATE_TEST_SUITE_P (Files, DamagedSettingsFile,
                          ::testing::Values (DamagedSettingsCase { "Empty", "" },
                                             DamagedSettingsCase { "Garbage", std::string ("PROP\xff\xff\xff\x7f\x01\x02", 10) },
                                             DamagedSettingsCase { "Truncated", "<PROPERTIES><VALUE name=\"qor.a\" val=\"trunc" },
                                             DamagedSettingsCase { "OtherRoot", "<impulses/>" },
                                             DamagedSettingsCase { "DeeplyNested", deepSettings (false) },
                                             DamagedSettingsCase { "DeeplyNestedInAValue", deepSettings (true) },
                                             DamagedSettingsCase { "NestedOneTooDeepInAValue", nestedInAValue (cmn::GuardedXmlReader::maxDepth + 1) },
                                             DamagedSettingsCase { "DocumentTypeInAValue", settingsWithValue ("  &lt;!DOCTYPE a [&lt;!ENTITY e 'x'&gt;]&gt;&lt;a&gt;&amp;e;&lt;/a&gt;") },
                                             DamagedSettingsCase { "UnclosedMarkupInAValue", settingsWithValue ("&lt;a&gt;&lt;b&gt;") },
                                             DamagedSettingsCase { "TooManyEntries", manyEntries (cmn::GuardedXmlReader::maxElements) }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (AppBaseSettings, DeeplyNestedDeviceStateValueIsSetAsideAndTheDevicesStillOpen)
{
    auto app = TestApp::create();
    const auto file = app->getAppDataFile (app->getSettingsFileName(), app->getSettingsFileSuffix(), false);
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    const auto text = deepSettings (true);
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

    // The stored device state is text that would nest 30000 deep when the settings are saved.
    EXPECT_EQ (app->getSettings()->getValue ("audio.device.state"), "");
    // The device manager is requested after the stored state was dropped, so it has to come up
    // without one.
    auto* manager = cmn::AppBase::getAudioDeviceManager();
    ASSERT_NE (manager, nullptr);
    EXPECT_TRUE (file.getSiblingFile (file.getFileName() + ".bad").existsAsFile());
    // Saving is the step that would parse the nested value, so it has to complete as well.
    app->saveSettings();
}

// Text that only looks like markup further in, or sound XML in a value, stays where it is.
TEST (AppBaseSettings, ValuesThatReadAsSoundXmlOrPlainTextKeepTheFile)
{
    auto app = ConfigurableApp::create();
    const auto file = app->getAppDataFile (app->getSettingsFileName(), app->getSettingsFileSuffix(), false);
    ASSERT_TRUE (file.create().wasOk());
    // Three forms that must be accepted: plain text with a tag in the middle, a complete element
    // in escaped form, and an element stored as a child, which is how JUCE itself writes a value
    // that parses as XML.
    const auto text = "<PROPERTIES><VALUE name=\"qor.a\" val=\"a &lt;b&gt; c\"/>"
                      "<VALUE name=\"qor.b\" val=\"&lt;EQ gain=&quot;1&quot;/&gt;\"/>"
                      "<VALUE name=\"qor.c\"><MAP><KEY id=\"1\"/></MAP></VALUE></PROPERTIES>";
    ASSERT_TRUE (file.replaceWithText (text));

    auto* settings = app->getSettings();
    EXPECT_EQ (settings->getValue ("qor.a"), "a <b> c");
    EXPECT_EQ (settings->getValue ("qor.b"), "<EQ gain=\"1\"/>");
    // Only the start is compared, because the value is the child element written out again as
    // text.
    EXPECT_TRUE (settings->getValue ("qor.c").startsWith ("<MAP>"));
    EXPECT_FALSE (file.getSiblingFile (file.getFileName() + ".bad").exists());
    deliverPostedMessages();
    EXPECT_TRUE (app->alerts().shown.empty());
}

// The start-up keeps the message thread busy for a while: an error box raised meanwhile (the
// settings file, read before the main window is made) waits for the first editor page, so that
// it is drawn at once and whole. Boxes raised later show at once.
TEST (AppBaseSettings, ErrorBoxRaisedBeforeTheStartUpEndsWaitsForIt)
{
    auto app = ConfigurableApp::create();
    const auto file = app->getAppDataFile (app->getSettingsFileName(), app->getSettingsFileSuffix(), false);
    ASSERT_TRUE (file.create().wasOk());
    ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"qor.a\" val=\"trunc"));

    // The damaged file is read here, before start is called, so the error has to be kept until
    // startUpFinished releases it.
    app->getSettings();
    app->start ({});
    deliverPostedMessages();
    EXPECT_TRUE (app->alerts().shown.empty()) << "shown while the start-up runs";

    app->startUpFinished();
    deliverPostedMessages();
    ASSERT_EQ (app->alerts().shown.size(), 1u);
    EXPECT_TRUE (app->alerts().shown[0].alert.message.contains (file.getFullPathName()));

    // The start-up is over, so this box needs only the delivery of messages to appear as the
    // second one.
    app->showErrorMessage (juce::Result::fail ("later"));
    deliverPostedMessages();
    ASSERT_EQ (app->alerts().shown.size(), 2u);
    EXPECT_EQ (app->alerts().shown[1].alert.message, "later");
}

TEST (AppBaseSettings, SoundFileRaisesNoMessage)
{
    auto app = ConfigurableApp::create();
    const auto file = app->getAppDataFile (app->getSettingsFileName(), app->getSettingsFileSuffix(), false);
    {
        // There is no explicit save: the destructor of PropertiesFile writes pending changes. The
        // block must therefore end before the application reads the file.
        ASSERT_TRUE (file.create().wasOk());
        juce::PropertiesFile writer (file, {});
        writer.setValue ("qor.a", "stored");
    }
    EXPECT_EQ (app->getSettings()->getValue ("qor.a"), "stored");
    deliverPostedMessages();
    EXPECT_TRUE (app->alerts().shown.empty());
    EXPECT_FALSE (file.getSiblingFile (file.getFileName() + ".bad").exists());
}
} // namespace
