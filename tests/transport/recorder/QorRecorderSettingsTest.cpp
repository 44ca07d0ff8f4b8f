// The recorder settings: stored form, bad input, the offered formats and the names of new
// recording files.
#include "tests/transport/recorder/RecorderTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace qor;
using namespace qor::test;

namespace
{
// Checks how the recorder settings travel between memory and the XML text kept under settingsKey
// in the rig's properties, and how they turn into recording files. The storage tests either save
// and parse the text, or plant a text, load it and ask the getters, which fill in defaults for
// what is missing or unusable. The RecorderFileNames tests set a template or folder and call
// makeOutputFile, with clock and locale fixed so that the expected names are constant.
juce::Time fifthOfMarch2024At1407()
{
    // Months count from 0, so 2 is March; the last argument makes this local time.
    return juce::Time (2024, 2, 5, 14, 7, 0, 0, true);
}

// Gives null when nothing is stored or the text is not valid XML, so callers check the root before
// using it.
std::unique_ptr<juce::XmlElement> storedSettings (juce::PropertiesFile& properties)
{
    return juce::parseXML (properties.getValue (QorRecorderSettings::settingsKey));
}

TEST (QorRecorderSettings, DefaultsAreStoredAsNumbers)
{
    RecorderRig rig;
    auto settings = rig.makeSettings();
    // Nothing is stored yet, so load returns false and the defaults stay in place for save to
    // write.
    EXPECT_FALSE (settings->load());
    ASSERT_TRUE (settings->save());

    const auto root = storedSettings (*rig.properties);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "rec_settings");
    const auto* current = root->getFirstChildElement();
    ASSERT_NE (current, nullptr);
    EXPECT_EQ (current->getTagName(), "current");
    // 524291 is 0x80003, the default that the stored cases further down write in hex.
    EXPECT_EQ (current->getStringAttribute ("rec"), "524291");
    EXPECT_EQ (current->getStringAttribute ("post"), "1");
    EXPECT_EQ (current->getStringAttribute ("naming"), "1");
    EXPECT_EQ (current->getStringAttribute ("format"), "WAV file");
    EXPECT_EQ (current->getStringAttribute ("template"), "Recording %m-%d-%y at %I-%M %p");
    EXPECT_EQ (current->getStringAttribute ("folder"),
               rig.home.folder.getChildFile ("Music/QOR Recordings").getFullPathName());
    EXPECT_TRUE (juce::File (current->getStringAttribute ("folder")).isDirectory());
}

TEST (QorRecorderSettings, OffersTheWritableFormatsInItsOwnOrder)
{
    RecorderRig rig;
    auto settings = rig.makeSettings();
    EXPECT_EQ (settings->getFormatNames(),
               (juce::StringArray { "WAV file", "AIFF file", "Ogg-Vorbis file", "FLAC file" }));
    EXPECT_EQ (settings->getFormatExtension(), ".wav");
}

// One stored text and what loading it must give: loads is the result of load(), while rec, post
// and format are the values expected afterwards, not the stored ones.
struct StoredCase
{
    const char* name;
    const char* stored;   // the "rec_settings" value; null for none
    bool loads;
    int rec, post;
    const char* format;
};

class QorRecorderSettingsStored : public ::testing::TestWithParam<StoredCase>
{
};

TEST_P (QorRecorderSettingsStored, ReadsWhatItCanAndDefaultsTheRest)
{
    const auto param = GetParam();
    RecorderRig rig;
    if (param.stored != nullptr)
        rig.properties->setValue (QorRecorderSettings::settingsKey, juce::String (param.stored));
    auto settings = rig.makeSettings();
    EXPECT_EQ (settings->load(), param.loads);
    EXPECT_EQ (settings->getSourceFlags(), param.rec);
    EXPECT_EQ (settings->getPostFlags(), param.post);
    EXPECT_EQ (settings->getCurrent().format, param.format);
    // Filling in defaults, such as WAV for an unknown format, does not count as a change by the
    // user.
    EXPECT_FALSE (settings->isModified());
}

// Element names match in any case, but format names must match exactly, so "flac FILE" falls back
// to WAV. Text that is not a number reads as 0: for post that 0 stands, while a rec of 0 means no
// sources and becomes 0x80003. Only absent or malformed XML makes load fail. The lambda turns the
// name field into the test name, so names must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P (
    Cases, QorRecorderSettingsStored,
    ::testing::Values (
        StoredCase { "absent", nullptr, false, 0x80003, 1, "WAV file" },
        StoredCase { "notXml", "<rec_settings><current rec=", false, 0x80003, 1, "WAV file" },
        StoredCase { "noFormat", "<rec_settings><current rec=\"65536\" post=\"4\"/></rec_settings>", true, 0x10000, 4,
                     "WAV file" },
        StoredCase { "caseOfNames", "<REC_SETTINGS><Current rec=\"2\" format=\"FLAC file\"/></REC_SETTINGS>", true, 2,
                     1, "FLAC file" },
        StoredCase { "unknownFormat", "<rec_settings><current format=\"MP3 file\"/></rec_settings>", true, 0x80003, 1,
                     "WAV file" },
        StoredCase { "formatCaseDiffers", "<rec_settings><current format=\"flac FILE\"/></rec_settings>", true,
                     0x80003, 1, "WAV file" },
        StoredCase { "nonNumeric", "<rec_settings><current rec=\"lots\" post=\"some\"/></rec_settings>", true,
                     0x80003, 0, "WAV file" },
        StoredCase { "recZero", "<rec_settings><current rec=\"0\"/></rec_settings>", true, 0x80003, 1, "WAV file" }),
    [] (const auto& info) { return std::string (info.param.name); });

// The rule that rec is never 0 is kept in two places: the getter replaces a 0 written straight
// into the field, and the setter stores the default instead of a 0.
TEST (QorRecorderSettings, RecOfZeroReadsBackAsTheDefaultThroughTheGetters)
{
    RecorderRig rig;
    auto settings = rig.makeSettings();
    settings->getCurrent().rec = 0;
    EXPECT_EQ (settings->getSourceFlags(), 524291);
    settings->setSourceFlags (0);
    EXPECT_EQ (settings->getCurrent().rec, 524291);
}

TEST (QorRecorderSettings, RoundTripKeepsPresetsAndAnExistingRecentFolder)
{
    RecorderRig rig;
    const auto recent = rig.home.folder.getChildFile ("Chosen");
    // The folder has to exist, because a recent folder that is missing is dropped.
    ASSERT_TRUE (recent.createDirectory());
    rig.properties->setValue (QorRecorderSettings::settingsKey,
                              juce::String ("<rec_settings><current rec=\"65536\" naming=\"false\" folder=\"/x\" template=\"t\" "
                                            "post=\"2\" recent=\"")
                                  + recent.getFullPathName()
                                  + "\"/><preset name=\"Loud\" rec=\"1\"/><PRESET name=\"Soft\" naming=\"yes\"/>"
                                    "</rec_settings>");
    {
        auto settings = rig.makeSettings();
        ASSERT_TRUE (settings->load());
        EXPECT_FALSE (settings->getCurrent().naming);
        EXPECT_EQ (settings->getRecentFolder(), recent.getFullPathName());
        ASSERT_EQ (settings->getPresets().size(), 2u);
        EXPECT_EQ (settings->getPresets()[1]->name, "Soft");
        EXPECT_TRUE (settings->getPresets()[1]->naming);
        // Loading leaves the settings unmodified, so they are marked as changed to have them
        // written when the block ends. Otherwise the second load might merely read the planted
        // text again.
        settings->setModified();
    } // saved as it goes

    auto reread = rig.makeSettings();
    ASSERT_TRUE (reread.get()->load());
    // Unlike the recent folder, the recording folder is kept as stored, without a check that it
    // exists.
    EXPECT_EQ (reread->getCurrent().folder, "/x");
    EXPECT_EQ (reread->getCurrent().fileTemplate, "t");
    EXPECT_EQ (reread->getCurrent().post, 2);
    EXPECT_EQ (reread->getRecentFolder(), recent.getFullPathName());
    ASSERT_EQ (reread->getPresets().size(), 2u);
    EXPECT_EQ (reread->getPresets()[0]->name, "Loud");
    EXPECT_EQ (reread->getPresets()[0]->rec, 1);
}

TEST (QorRecorderSettings, RecentFolderThatDoesNotExistIsIgnored)
{
    RecorderRig rig;
    rig.properties->setValue (QorRecorderSettings::settingsKey,
                              juce::String ("<rec_settings><current recent=\"/no/such/folder\"/></rec_settings>"));
    auto settings = rig.makeSettings();
    // A missing recent folder is no reason for load to fail; only that one value falls back to the
    // default folder.
    ASSERT_TRUE (settings->load());
    EXPECT_EQ (settings->getRecentFolder(), settings->getDefaultFolder());
}

//==============================================================================
class RecorderFileNames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The name is copied into a std::string because a later setlocale call may overwrite the
        // text this pointer refers to. The "C" locale makes %p give "PM"; some other locales give
        // nothing.
        previousLocale = std::setlocale (LC_TIME, nullptr);
        std::setlocale (LC_TIME, "C");
        settings = rig.makeSettings();
        settings->setClock (fifthOfMarch2024At1407);
    }
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    void TearDown() override { std::setlocale (LC_TIME, previousLocale.c_str()); }

    RecorderRig rig;
    std::shared_ptr<QorRecorderSettings> settings;
    std::string previousLocale;
};

// 14:07 on 5 March 2024 gives %m-%d-%y = 03-05-24, %I-%M = 02-07 and %p = PM.
TEST_F (RecorderFileNames, DefaultTemplateNamesAndNumbersFiles)
{
    const auto folder = rig.home.folder.getChildFile ("Music/QOR Recordings");
    for (const auto* expected : { "Recording 03-05-24 at 02-07 PM.wav", "Recording 03-05-24 at 02-07 PM (1).wav",
                                  "Recording 03-05-24 at 02-07 PM (2).wav" })
    {
        const auto file = settings->makeOutputFile (false);
        EXPECT_EQ (file, folder.getChildFile (expected));
        // Creating the file takes its name, which makes the next call move on to the next number.
        ASSERT_TRUE (file.create().wasOk());
    }
}

TEST_F (RecorderFileNames, ForbiddenCharactersBecomeDashes)
{
    // "%%" first becomes a single "%" and then a dash, and the final "?" and backslash give the
    // two dashes at the end. The dot is replaced as well, so a template cannot bring its own
    // extension.
    settings->setFileNameTemplate ("a/b:c.d %% x&y*z?\\");
    EXPECT_EQ (settings->makeOutputFile (false).getFileName(), "a-b-c-d - x-y-z--.wav");
    // A blank template brings back the default one.
    settings->setFileNameTemplate ("  ");
    EXPECT_EQ (settings->getCurrent().fileTemplate, "Recording %m-%d-%y at %I-%M %p");
}

// Spaces around the typed name are cut off, a relative name and "~" both lead to the home folder,
// and an empty text selects the default folder.
TEST_F (RecorderFileNames, TypedFolderLiesInTheHomeFolderAndIsMade)
{
    settings->setFolder (" Takes ");
    const auto file = settings->makeOutputFile (false);
    EXPECT_EQ (file.getParentDirectory(), rig.home.folder.getChildFile ("Takes"));
    EXPECT_TRUE (rig.home.folder.getChildFile ("Takes").isDirectory());

    settings->setFolder ("~/Tilde");
    EXPECT_EQ (settings->makeOutputFile (false).getParentDirectory(), rig.home.folder.getChildFile ("Tilde"));
    settings->setFolder ("");
    EXPECT_EQ (settings->makeOutputFile (false).getParentDirectory().getFullPathName(), settings->getDefaultFolder());
}

TEST_F (RecorderFileNames, FolderThatCannotBeMadeIsReportedAndGivesNoFile)
{
    // A plain file stands where a parent folder is needed, so making "sub" fails whatever the
    // user's permissions.
    const auto blocker = rig.home.folder.getChildFile ("plain");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    settings->setFolder (blocker.getChildFile ("sub").getFullPathName());
    EXPECT_EQ (settings->makeOutputFile (false), juce::File());
    EXPECT_EQ (settings->makeOutputFile (true), juce::File());
    ASSERT_EQ (rig.services->errors.size(), 2);
    EXPECT_TRUE (rig.services->errors[0].startsWith ("Recording error: Unable to create folder "
                                                     + blocker.getChildFile ("sub").getFullPathName() + "\n"))
        << rig.services->errors[0];
    // Only asks for some reason after the line break, as its wording may differ between systems.
    EXPECT_GT (rig.services->errors[0].fromFirstOccurrenceOf ("\n", false, false).length(), 0);
}

TEST_F (RecorderFileNames, WhenEveryNumberIsTakenNoFileIsGiven)
{
    // A template without time codes gives the same base name on every call.
    settings->setFileNameTemplate ("take");
    const auto folder = settings->getRecordingFolder();
    ASSERT_TRUE (folder.getChildFile ("take.wav").create().wasOk());
    // With "take.wav" this takes 10000 names, up to the highest number tried, which is the one the
    // error names.
    for (int i = 1; i <= 9999; ++i)
        ASSERT_TRUE (folder.getChildFile ("take (" + juce::String (i) + ").wav").create().wasOk());

    EXPECT_EQ (settings->makeOutputFile (false), juce::File());
    ASSERT_EQ (rig.services->errors.size(), 1);
    EXPECT_EQ (rig.services->errors[0],
               "Recording error: Unable to create the file '" + folder.getChildFile ("take (9999).wav").getFullPathName() + "'.");
}

TEST_F (RecorderFileNames, TemporaryFilesAreNewHiddenFilesInTheRecordingFolder)
{
    const auto first = settings->makeOutputFile (true);
    const auto second = settings->makeOutputFile (true);
    EXPECT_NE (first, second);
    for (const auto& file : { first, second })
    {
        // A temporary file already exists when its name is returned, so the second call cannot be
        // given the same one.
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_TRUE (file.getFileName().startsWithChar ('.'));
        EXPECT_EQ (file.getParentDirectory(), settings->getRecordingFolder());
    }
}
} // namespace
