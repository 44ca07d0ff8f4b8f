// Hostile settings files in the real program: the players' files, the audition's, the impulse
// index and the effect ranks, each in the shapes that crashed a start, slowed it down by seconds or
// were overwritten without a word. Started twice each: both starts reach the editor page and
// quit cleanly; a refused file is kept as ".bad" byte for byte with one message naming it, and the
// second start neither tells again nor touches the kept file. Files named in the audition's file
// that are not its own (a pipe, a file outside the data folder) are left alone.
#include "tests/app/EndToEndSandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <functional>
#include <string>

namespace hostile_settings_files
{
using qor::test::ChildProgram;
using qor::test::lineTimeoutMs;
using qor::test::Sandbox;

std::string repeated (const std::string& piece, int count)
{
    std::string s;
    s.reserve (piece.size() * (size_t) count);
    for (int i = 0; i < count; ++i)
        s += piece;
    return s;
}

std::string propertiesWith (const std::string& entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n" + entries + "</PROPERTIES>\n";
}

std::string entry (const std::string& name, const std::string& escapedValue)
{
    return "  <VALUE name=\"" + name + "\" val=\"" + escapedValue + "\"/>\n";
}

/** Where each file lies in the sandbox, and the key its own values are stored under. */
struct FileKind
{
    const char* name;
    std::function<juce::File (const Sandbox&)> locate;
    bool propertiesForm; ///< the toolkit's XML properties form (values parsed again)
    const char* key;
};

juce::File dataFolder (const Sandbox& s) { return s.settingsFile().getParentDirectory(); }
juce::File sharedFolder (const Sandbox& s) { return dataFolder (s).getSiblingFile ("Shared"); }

const FileKind kinds[] = {
    { "looper", [] (const Sandbox& s) { return dataFolder (s).getChildFile ("looper.cfg"); }, true, "looper.layers" },
    { "audition", [] (const Sandbox& s) { return dataFolder (s).getChildFile ("audition.cfg"); }, true, "file" },
    { "recording", [] (const Sandbox& s) { return dataFolder (s).getChildFile ("recording.cfg"); }, true, "qor.rec.history" },
    { "impulse index", [] (const Sandbox& s) { return sharedFolder (s).getChildFile ("impulses_dravo").getChildFile ("impulses.idx"); },
      false, nullptr },
    { "effect ranks", [] (const Sandbox& s) { return sharedFolder (s).getChildFile ("Dravo.rank"); }, false, nullptr },
};

struct Shape
{
    const char* name;
    std::function<std::string (const FileKind&)> make;
    bool onlyPropertiesForm;
};

const Shape shapes[] = {
    // 100,000 unclosed elements: the toolkit's parser descends one stack frame for each.
    { "deep nesting", [] (const FileKind&) { return "<PROPERTIES>" + repeated ("<a>", 100000); }, false },
    // 200,000 entity references in one value: seconds of copying at every start.
    { "entity flood",
      [] (const FileKind& k) {
          return k.propertiesForm ? propertiesWith (entry (k.key, repeated ("&amp;", 200000)))
                                  : "<known_values x=\"" + repeated ("&amp;", 200000) + "\"/>";
      },
      false },
    { "garbage",
      [] (const FileKind&) {
          std::string bytes;
          juce::Random random (161);
          for (int i = 0; i < 4096; ++i)
              bytes += (char) random.nextInt (256);
          return bytes;
      },
      false },
    // A shallow file whose value holds escaped markup nested 30,000 deep, parsed again as XML.
    { "nested XML in a value",
      [] (const FileKind& k) { return propertiesWith (entry (k.key, repeated ("&lt;a&gt;", 30000) + repeated ("&lt;/a&gt;", 30000))); },
      true },
};

struct Case
{
    std::string name;
    const FileKind* kind;
    std::string bytes;
    bool setAside;
    /** Makes what the file names (a pipe, a file elsewhere); none for most. */
    std::function<void (const Sandbox&)> prepare;
};

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (const auto& kind : kinds)
        for (const auto& shape : shapes)
            if (kind.propertiesForm || ! shape.onlyPropertiesForm)
                all.push_back ({ std::string (kind.name) + ", " + shape.name, &kind, shape.make (kind), true, {} });

    // The audition restores the loop its file names: only its own, a regular file in the data
    // folder, is opened. A pipe would block the start; a file elsewhere is not the audition's.
    const auto& audition = kinds[1];
    const auto namingFile = [&audition] (const std::string& name, const std::string& placeholder,
                                         std::function<void (const Sandbox&)> prepare) {
        return Case { std::string ("audition, ") + name, &audition, propertiesWith (entry (audition.key, placeholder)), false,
                      std::move (prepare) };
    };
    all.push_back (namingFile ("a pipe in its own folder", "@DATA@/AuditionFiles/audition_pipe.aiff", [] (const Sandbox& s) {
        const auto folder = dataFolder (s).getChildFile ("AuditionFiles");
        folder.createDirectory();
        ::mkfifo (folder.getChildFile ("audition_pipe.aiff").getFullPathName().toRawUTF8(), 0600);
    }));
    all.push_back (namingFile ("a pipe elsewhere", "@ROOT@/pipe.aiff", [] (const Sandbox& s) {
        ::mkfifo (s.root.getChildFile ("pipe.aiff").getFullPathName().toRawUTF8(), 0600);
    }));
    all.push_back (namingFile ("a device", "/dev/zero", {}));
    return all;
}

/** The case's bytes with the sandbox's folders put in. */
std::string bytesFor (const Case& c, const Sandbox& sandbox)
{
    return juce::String (c.bytes)
        .replace ("@DATA@", dataFolder (sandbox).getFullPathName())
        .replace ("@ROOT@", sandbox.root.getFullPathName())
        .toStdString();
}

juce::StringArray alertsNaming (const ChildProgram& app, const juce::File& file)
{
    juce::StringArray found;
    for (const auto& line : app.getLines())
        if (line.startsWith ("alert ") && line.contains (file.getFullPathName()))
            found.add (line);
    return found;
}

/** The ".bad" files kept beside the file. */
juce::Array<juce::File> keptBeside (const juce::File& file)
{
    return file.getParentDirectory().findChildFiles (juce::File::findFiles, false, file.getFileName() + "*.bad");
}

class HostileSettingsFile : public ::testing::TestWithParam<size_t>
{
};

TEST_P (HostileSettingsFile, StartsTwiceAndQuitsCleanlyKeepingARefusedFileAsideWithOneMessage)
{
    const auto all = cases();
    const auto& c = all[GetParam()];
    SCOPED_TRACE (c.name);

    Sandbox sandbox;
    qor::test::writeInput (sandbox.input);
    const auto file = c.kind->locate (sandbox);
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    const auto bytes = bytesFor (c, sandbox);
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    if (c.prepare)
        c.prepare (sandbox);
    const auto bad = file.getSiblingFile (file.getFileName() + ".bad");

    for (int start = 1; start <= 2; ++start)
    {
        SCOPED_TRACE ("start " + juce::String (start));
        ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
        ASSERT_TRUE (app.isStarted());
        const auto lines = [&app] { return app.getLines().joinIntoString ("\n"); };
        ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << lines();
        if (c.setAside && start == 1)
        {
            // The box waits for the editor page.
            ASSERT_GE (app.waitForLineMatching ([&file] (const juce::String& l) {
                           return l.startsWith ("alert ") && l.contains (file.getFullPathName());
                       },
                                                lineTimeoutMs),
                       0)
                << lines();
        }
        ASSERT_TRUE (app.sendSignal (SIGINT));
        EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << lines();
        EXPECT_TRUE (app.getLines().contains ("shutdown")) << lines();

        const auto messages = alertsNaming (app, file);
        if (c.setAside && start == 1)
        {
            ASSERT_EQ (messages.size(), 1) << lines();
            EXPECT_TRUE (messages[0].contains (bad.getFileName())) << messages[0];
        }
        else
        {
            EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
        }

        if (c.setAside)
        {
            // Kept byte for byte, once, and never written over.
            juce::MemoryBlock kept;
            ASSERT_TRUE (bad.loadFileAsData (kept));
            EXPECT_TRUE (kept.matches (bytes.data(), bytes.size())) << "the refused file is kept byte for byte";
            EXPECT_EQ (keptBeside (file).size(), 1);
        }
        else
        {
            // A file that reads is not refused, and what it names is not the audition's.
            EXPECT_TRUE (keptBeside (file).isEmpty());
            juce::MemoryBlock stored;
            ASSERT_TRUE (file.loadFileAsData (stored));
            EXPECT_TRUE (stored.matches (bytes.data(), bytes.size()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P (EveryKindAndShape, HostileSettingsFile, ::testing::Range<size_t> (0, cases().size()),
                          [] (const ::testing::TestParamInfo<size_t>& info) {
                              auto name = juce::String (cases()[info.param].name);
                              juce::String id;
                              for (auto word : juce::StringArray::fromTokens (name, " ,", {}))
                                  id += word.substring (0, 1).toUpperCase() + word.substring (1);
                              return id.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").toStdString();
                          });
} // namespace hostile_settings_files
