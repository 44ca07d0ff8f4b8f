/*
 * Writes settings files, loads them through QorRhythmSettings and compares the resulting records,
 * then goes the other way by saving records and reading the raw keys back. The helpers use
 * juce::PropertySet directly, so a key misnamed in both load and save would still show. The
 * fixture builds a new application and file path for each test, and the table-driven tests reuse
 * it to try one stored key at a time.
 */
#include "ui/tools/QorRhythmSettings.h"

#include "common/core/WriteDataToFile.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "transport/QorRhythmPatterns.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace qor
{
namespace
{
void writeText (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (cmn::writeDataToFile (file, text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

/** A settings file holding the given keys, as the properties file writes it. */
void writeSettings (const juce::File& file, const juce::StringPairArray& values)
{
    juce::PropertySet set;
    for (const auto& key : values.getAllKeys())
        set.setValue (key, values[key]);
    writeText (file, set.createXml ("PROPERTIES")->toString());
}

juce::PropertySet readBack (const juce::File& file)
{
    juce::PropertySet set;
    if (auto xml = juce::parseXML (file))
        set.restoreFromXml (*xml);
    return set;
}

class RhythmSettings : public ::testing::Test
{
protected:
    // Members are built in this order, so the application exists before the default file is asked
    // for and is destroyed after it.
    std::unique_ptr<test::TestApp> app = test::TestApp::create();
    juce::File file = QorRhythmSettings::getDefaultFile();
};

TEST_F (RhythmSettings, TheFileIsRhythmCfgInTheApplicationsDataFolder)
{
    EXPECT_EQ (file, app->getAppDataFile ("rhythm", "cfg", false));
    EXPECT_EQ (file.getFileName(), "rhythm.cfg");
    EXPECT_TRUE (file.isAChildOf (app->getRoot()));
}

TEST_F (RhythmSettings, DefaultsAreTheMetronomeAt120AndTheFirstGroove)
{
    const QorRhythmSettings s;
    EXPECT_EQ (s.typeId, 1);
    EXPECT_EQ (s.metronome.id, 101);
    EXPECT_EQ (s.metronome.bpm, 120);
    EXPECT_EQ (s.metronome.numerator, 4);
    EXPECT_EQ (s.metronome.denominator, 4);
    EXPECT_TRUE (s.metronome.accent);
    EXPECT_EQ (s.drums.id, 1201);
    for (const auto* p : { &s.metronome, &s.drums })
    {
        EXPECT_EQ (p->gainDb, 0.0);
        EXPECT_EQ (p->pan, 0.0f);
        EXPECT_EQ (p->reverb, 0.0f);
        EXPECT_EQ (p->bassDb, 0.0);
        EXPECT_EQ (p->trebleDb, 0.0);
    }
}

// One stored key with its text, and the field it must end up in. The expected value is a double so
// that whole numbers, switches and decibels fit one table.
struct LoadCase
{
    const char* key;
    const char* stored;
    std::function<double (const QorRhythmSettings&)> read;
    double expected;
};

class RhythmSettingsLoad : public RhythmSettings, public ::testing::WithParamInterface<LoadCase>
{
};

// The file holds just the key under test, so load must also succeed when the other keys are
// absent.
TEST_P (RhythmSettingsLoad, ClampsAndFallsBackAsEachKeyAllows)
{
    const auto& c = GetParam();
    juce::StringPairArray values;
    values.set (c.key, c.stored);
    writeSettings (file, values);

    QorRhythmSettings s;
    ASSERT_TRUE (s.load (file));
    EXPECT_DOUBLE_EQ (c.read (s), c.expected) << c.key << " = " << c.stored;
}

// An unknown type goes back to the default instead of the nearest one: a stored 3 gives 1, not 2,
// and 0 gives 1 too.
const auto typeId = [] (const QorRhythmSettings& s) { return (double) s.typeId; };
// The id has to belong to the metronome patterns: 201 is kept, while the drum id 1201 and the
// unknown 7 both give the default 101.
const auto metroId = [] (const QorRhythmSettings& s) { return (double) s.metronome.id; };
// Tempo is clamped to 30 to 320: 10 becomes 30, 31 stays and 500 becomes 320.
const auto metroBpm = [] (const QorRhythmSettings& s) { return (double) s.metronome.bpm; };
const auto metroNum = [] (const QorRhythmSettings& s) { return (double) s.metronome.numerator; };
// The denominator is rounded down to a power of two and held between 1 and 32: 3 gives 2, 6 gives
// 4, 15 gives 8 and 33 gives 32, while 0 and -8 give 1.
const auto metroDen = [] (const QorRhythmSettings& s) { return (double) s.metronome.denominator; };
const auto metroAccent = [] (const QorRhythmSettings& s) { return s.metronome.accent ? 1.0 : 0.0; };
const auto metroGain = [] (const QorRhythmSettings& s) { return s.metronome.gainDb; };
// Pan and reverb are floats widened to double. The rows use values such as 0.25 and 0.5 that a
// float holds exactly; 0.1 would differ once widened and fail the comparison.
const auto metroPan = [] (const QorRhythmSettings& s) { return (double) s.metronome.pan; };
const auto drumsId = [] (const QorRhythmSettings& s) { return (double) s.drums.id; };
const auto drumsGain = [] (const QorRhythmSettings& s) { return s.drums.gainDb; };
const auto drumsPan = [] (const QorRhythmSettings& s) { return (double) s.drums.pan; };
const auto drumsReverb = [] (const QorRhythmSettings& s) { return (double) s.drums.reverb; };
const auto drumsBass = [] (const QorRhythmSettings& s) { return s.drums.bassDb; };
const auto drumsTreble = [] (const QorRhythmSettings& s) { return s.drums.trebleDb; };

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, RhythmSettingsLoad, ::testing::Values (
    LoadCase { "type.id", "2", typeId, 2 },
    LoadCase { "type.id", "3", typeId, 1 },
    LoadCase { "type.id", "0", typeId, 1 },
    LoadCase { "metro.id", "201", metroId, 201 },
    LoadCase { "metro.id", "1201", metroId, 101 },
    LoadCase { "metro.id", "7", metroId, 101 },
    LoadCase { "metro.bpm", "10", metroBpm, 30 },
    LoadCase { "metro.bpm", "31", metroBpm, 31 },
    LoadCase { "metro.bpm", "500", metroBpm, 320 },
    LoadCase { "metro.ts.num", "0", metroNum, 1 },
    LoadCase { "metro.ts.num", "7", metroNum, 7 },
    LoadCase { "metro.ts.num", "40", metroNum, 32 },
    LoadCase { "metro.ts.den", "6", metroDen, 4 },
    LoadCase { "metro.ts.den", "3", metroDen, 2 },
    LoadCase { "metro.ts.den", "15", metroDen, 8 },
    LoadCase { "metro.ts.den", "16", metroDen, 16 },
    LoadCase { "metro.ts.den", "33", metroDen, 32 },
    LoadCase { "metro.ts.den", "0", metroDen, 1 },
    LoadCase { "metro.ts.den", "-8", metroDen, 1 },
    LoadCase { "metro.accent", "0", metroAccent, 0 },
    LoadCase { "metro.gain.db", "-300", metroGain, -100 },
    LoadCase { "metro.gain.db", "-6.5", metroGain, -6.5 },
    LoadCase { "metro.gain.db", "40", metroGain, 12 },
    LoadCase { "metro.pan", "-3", metroPan, -1 },
    LoadCase { "metro.pan", "0.25", metroPan, 0.25 },
    LoadCase { "drums.id", "1104", drumsId, 1104 },
    LoadCase { "drums.id", "301", drumsId, 1201 },
    LoadCase { "drums.id", "101", drumsId, 1201 },
    LoadCase { "drums.gain.db", "13", drumsGain, 12 },
    LoadCase { "drums.pan", "2", drumsPan, 1 },
    LoadCase { "drums.reverb", "1.5", drumsReverb, 1 },
    LoadCase { "drums.reverb", "-0.5", drumsReverb, 0 },
    LoadCase { "drums.reverb", "0.5", drumsReverb, 0.5 },
    LoadCase { "drums.bass.db", "-50", drumsBass, -50 },
    LoadCase { "drums.bass.db", "-150", drumsBass, -100 },
    LoadCase { "drums.treb.db", "20", drumsTreble, 12 }));
// clang-format on

TEST_F (RhythmSettings, AStoredPatternBringsItsCatalogueValuesAndTheStoredOnesFollow)
{
    juce::StringPairArray values;
    values.set ("metro.id", "301");
    values.set ("metro.bpm", "90");
    values.set ("drums.id", "1104");
    writeSettings (file, values);

    QorRhythmSettings s;
    ASSERT_TRUE (s.load (file));
    // The stored id brings in the whole catalogue record first, and the stored tempo is laid over
    // it. The other order would lose the 90, and starting from the default record would keep
    // values of pattern 101.
    auto expectedMetronome = QorRhythmPatterns::getPatternById (301);
    expectedMetronome.bpm = 90;
    EXPECT_EQ (s.metronome, expectedMetronome);
    EXPECT_EQ (s.drums, QorRhythmPatterns::getPatternById (1104));
}

TEST_F (RhythmSettings, MissingFolderOrUnreadableFilesLeaveTheDefaults)
{
    const QorRhythmSettings defaults;

    QorRhythmSettings missing;
    EXPECT_FALSE (missing.load (file));
    EXPECT_EQ (missing.metronome, defaults.metronome);

    // A directory at the file's path exists but can be neither read nor replaced as a file. load
    // and save both report false, and the directory must survive.
    ASSERT_TRUE (file.createDirectory());
    QorRhythmSettings folder;
    EXPECT_FALSE (folder.load (file));
    EXPECT_EQ (folder.drums, defaults.drums);
    EXPECT_FALSE (folder.save (file));
    EXPECT_TRUE (file.isDirectory());
    EXPECT_TRUE (app->alerts().shown.empty());
}

TEST_F (RhythmSettings, ADamagedFileIsKeptAsideWithOneMessage)
{
    // The text stops inside the VALUE tag, so the parse fails although type.id is already visible;
    // the 2 must not leak into the record.
    writeText (file, "<PROPERTIES><VALUE name=\"type.id\" val=\"2\"");
    QorRhythmSettings s;
    EXPECT_FALSE (s.load (file));
    EXPECT_EQ (s.typeId, 1);
    // The damaged file is moved with its content unchanged, which leaves the normal name free for
    // the next save.
    EXPECT_FALSE (file.exists());
    const auto bad = file.getSiblingFile ("rhythm.cfg.bad");
    ASSERT_TRUE (bad.existsAsFile());
    EXPECT_EQ (bad.loadFileAsString(), "<PROPERTIES><VALUE name=\"type.id\" val=\"2\"");
    // The message is posted to the message thread.
    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return ! app->alerts().shown.empty(); }));
    EXPECT_EQ (app->alerts().shown.size(), 1u);
}

TEST_F (RhythmSettings, SavingWritesTheFourteenKeysAndReadsBackTheSameRecords)
{
    QorRhythmSettings s;
    s.typeId = 2;
    s.metronome = QorRhythmPatterns::getPatternById (201);
    s.metronome.bpm = 77;
    s.metronome.numerator = 7;
    s.metronome.denominator = 8;
    s.metronome.accent = false;
    s.metronome.gainDb = -3.5;
    s.metronome.pan = -0.25f;
    s.drums = QorRhythmPatterns::getPatternById (1104);
    s.drums.gainDb = -6.0;
    s.drums.pan = 0.5f;
    s.drums.reverb = 0.25f;
    s.drums.bassDb = -50.0;
    s.drums.trebleDb = 3.0;
    ASSERT_TRUE (s.save (file));

    auto stored = readBack (file);
    const juce::StringArray expectedKeys { "type.id", "metro.id", "metro.bpm", "metro.ts.num", "metro.ts.den", "metro.accent", "metro.gain.db",
                                           "metro.pan", "drums.id", "drums.gain.db", "drums.pan", "drums.reverb", "drums.bass.db", "drums.treb.db" };
    // Equal counts plus the presence of each expected key prove that the two sets match, with no
    // extra key written.
    EXPECT_EQ (stored.getAllProperties().size(), expectedKeys.size());
    for (const auto& key : expectedKeys)
        EXPECT_TRUE (stored.containsKey (key)) << key;
    EXPECT_EQ (stored.getIntValue ("drums.id"), 1104);
    EXPECT_FALSE (stored.getBoolValue ("metro.accent", true));

    QorRhythmSettings back;
    ASSERT_TRUE (back.load (file));
    EXPECT_EQ (back.typeId, 2);
    EXPECT_EQ (back.metronome, s.metronome);
    EXPECT_EQ (back.drums, s.drums);
}

TEST_F (RhythmSettings, SavingWritesOnlyWhenAValueChangedAndKeepsOtherKeys)
{
    juce::StringPairArray values;
    values.set ("someone.else", "kept");
    writeSettings (file, values);

    QorRhythmSettings s;
    ASSERT_TRUE (s.load (file));
    // The file holds none of the rhythm keys yet, so this save has something to write even though
    // the record still equals the defaults.
    ASSERT_TRUE (s.save (file));
    EXPECT_EQ (readBack (file).getValue ("someone.else"), "kept");

    // Unchanged: the file is not touched.
    const auto written = file.getLastModificationTime();
    // Moving the time back an hour makes a rewrite visible even where the file system's clock is
    // coarse.
    ASSERT_TRUE (file.setLastModificationTime (written - juce::RelativeTime::hours (1)));
    // The false here means that nothing needed writing, not that writing failed.
    EXPECT_FALSE (s.save (file));
    EXPECT_EQ (file.getLastModificationTime(), written - juce::RelativeTime::hours (1));

    s.metronome.bpm = 121;
    EXPECT_TRUE (s.save (file));
    EXPECT_EQ (readBack (file).getIntValue ("metro.bpm"), 121);
}
} // namespace
} // namespace qor
